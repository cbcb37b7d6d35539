#!/usr/bin/env bash
# Runs one fuzz target for a while: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is compare_arrays, compare_two, print_file, encounter_fields or image_header. Builds the fuzz preset first (clang,
# ASan, UBSan). Starts from the seeds in fuzz/corpus/TARGET and keeps what it finds in
# build/fuzz/corpus/TARGET, so later runs go on from there; the seeds in the repository stay as
# they are. A crash leaves its input in build/fuzz/artifacts/TARGET/ and fails the run: replay
# it with build/fuzz/fuzz/fuzz_TARGET FILE, then make it a case of the ordinary test suite.
# Ends with one line: executions, coverage (edges, features) and corpus size.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# < 2)); then
  echo "usage: $0 compare_arrays|compare_two|print_file|encounter_fields|image_header SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
if [[ ! -d fuzz/corpus/${target} ]]; then
  echo "$0: no fuzz target ${target} (no fuzz/corpus/${target})" >&2
  exit 2
fi

if [[ ! -f build/fuzz/CMakeCache.txt ]]; then cmake --preset fuzz >/dev/null; fi
cmake --build --preset fuzz >/dev/null

work=build/fuzz/corpus/${target}
artifacts=build/fuzz/artifacts/${target}
log=build/fuzz/${target}.log
mkdir -p "${work}" "${artifacts}"

options=(-max_total_time="${seconds}" -timeout=30 -print_final_stats=1
         -artifact_prefix="${artifacts}/")
# The export writes one line on stderr for every call it refuses: drop them, not the reports
# (libFuzzer keeps its own output and the sanitizers' on a copy of stderr).
if [[ ${target} == compare_two ]]; then options+=(-close_fd_mask=2); fi

status=0
"build/fuzz/fuzz/fuzz_${target}" "${options[@]}" "$@" "${work}" "fuzz/corpus/${target}" \
  >"${log}" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${log}" | tail -1)
coverage=$(grep -E '^#[0-9]+.*cov: ' "${log}" | tail -1 | sed -E 's/.*(cov: [0-9]+ ft: [0-9]+ corp: [^ ]+).*/\1/')
if ((status != 0)); then
  tail -60 "${log}" >&2
  echo "${target}: FAILED after ${runs:-?} executions (log ${log}, inputs in ${artifacts}/)" >&2
  exit 1
fi
echo "${target}: ${runs} executions in ${seconds} s, ${coverage}"
