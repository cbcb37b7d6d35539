#!/usr/bin/env bash
# Which source lines a fuzz corpus reaches: scripts/fuzz-coverage.sh TARGET [CORPUS_DIR...]
# Runs every input of the corpora (by default the seeds and build/fuzz/corpus/TARGET) once
# through a build with clang's source coverage and prints the coverage of our own sources.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# < 1)); then
  echo "usage: $0 compare_arrays|compare_two|print_file|image_header [CORPUS_DIR...]" >&2
  exit 2
fi
target=$1
shift
corpora=("$@")
if ((${#corpora[@]} == 0)); then
  corpora=("fuzz/corpus/${target}")
  if [[ -d build/fuzz/corpus/${target} ]]; then corpora+=("build/fuzz/corpus/${target}"); fi
fi

bash scripts/install-deps.sh clang libclang-rt-14-dev llvm-14 >/dev/null
cmake --preset fuzz-coverage >/dev/null
cmake --build --preset fuzz-coverage >/dev/null

out=build/fuzz-coverage/profiles
binary=build/fuzz-coverage/fuzz/fuzz_${target}
mkdir -p "${out}"
rm -f "${out}/${target}".*
LLVM_PROFILE_FILE="${out}/${target}.%p.profraw" "${binary}" -runs=0 -close_fd_mask=3 \
  "${corpora[@]}" >/dev/null 2>&1
llvm-profdata-14 merge -sparse "${out}/${target}".*.profraw -o "${out}/${target}.profdata"
# Our sources only: not the standard library, nlohmann or the fuzz harness itself.
llvm-cov-14 report "${binary}" -instr-profile="${out}/${target}.profdata" \
  -ignore-filename-regex='^/usr/|/fuzz/|/tests/'
