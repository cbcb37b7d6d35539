#!/usr/bin/env bash
# Smoke runs of the fuzz targets: each for FUZZ_SECONDS (60 by default), all four at once, one
# job each. Any crash, sanitizer report or failed check fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh clang libclang-rt-14-dev

seconds=${FUZZ_SECONDS:-60}
cmake --preset fuzz --fresh >/dev/null
cmake --build --preset fuzz

pids=()
for target in compare_arrays compare_two print_file encounter_fields image_header; do
  bash scripts/fuzz.sh "${target}" "${seconds}" & pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "${pid}" || status=1; done
exit "${status}"
