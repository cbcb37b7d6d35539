#!/usr/bin/env bash
# Every tracked C++, JavaScript and Python file laid out by its formatter: clang-format as
# .clang-format says, prettier (pinned by tools/format/package-lock.json) as .prettierrc.json
# says, black as pyproject.toml says. Each file that differs is printed and fails the stage.
# To lay files out: `clang-format -i FILE`, `tools/format/node_modules/.bin/prettier --write
# FILE`, `black FILE`.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh clang-format black
# node and npm as the machine has them (a node of its own carries its npm); Debian's otherwise.
command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
npm ci --prefix tools/format --no-audit --no-fund --loglevel=error >/dev/null

mapfile -t cpp < <(git ls-files -- '*.cpp' '*.h')
clang-format --dry-run --Werror "${cpp[@]}"
echo "format: the ${#cpp[@]} C++ files are laid out as .clang-format says ($(clang-format --version))"

prettier=tools/format/node_modules/.bin/prettier
mapfile -t js < <(git ls-files -- '*.js')
"${prettier}" --check --log-level=warn "${js[@]}"
echo "format: the ${#js[@]} JavaScript files are laid out as .prettierrc.json says (prettier $("${prettier}" --version))"

mapfile -t py < <(git ls-files -- '*.py')
black --check --quiet "${py[@]}"
echo "format: the ${#py[@]} Python files are laid out as pyproject.toml says ($(black --version | head -n 1))"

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
