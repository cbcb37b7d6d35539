#!/usr/bin/env bash
# Builds everything and runs every test, installing what is missing first: the Linux build with
# warnings as errors, then each further stage in scripts/stages/ in the order of the numbers
# their names begin with (each installs what it needs and says so when it has to skip).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --workflow --preset ci --fresh

shopt -s nullglob
for stage in scripts/stages/*.sh; do
  echo "== ${stage}"
  bash "${stage}"
done
