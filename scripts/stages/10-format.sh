#!/usr/bin/env bash
# Every tracked C++ file laid out as .clang-format says: each place that differs is printed and
# fails the stage. `clang-format -i FILE` lays a file out.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh clang-format

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "format: the ${#files[@]} C++ files are laid out as .clang-format says ($(clang-format --version))"

# Layers run one way: the tool stands on the library rooms, so no room may include the tool.
# Only the tool itself and what tests, times or fuzzes it may.
if upward=$(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tool/' -- \
    '*.cpp' '*.h' ':!tool/' ':!tests/' ':!bench/' ':!fuzz/'); then
    echo "format: a library room includes the tool; move what it needs into the room or below"
    echo "(files/ holds the file formats every room shares):"
    echo "$upward"
    exit 1
fi
echo "format: no library room includes tool/"
