#!/usr/bin/env bash
# Every tracked C++ file laid out as .clang-format says: each place that differs is printed and
# fails the stage. `clang-format -i FILE` lays a file out.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh clang-format

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "format: the ${#files[@]} C++ files are laid out as .clang-format says ($(clang-format --version))"
