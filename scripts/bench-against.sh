#!/usr/bin/env bash
# This tree's benchmarks against those of an earlier revision, side by side in one run on one
# machine: both are built with the bench preset's options, then run ROUNDS times (the best of
# each kept), the single-threaded runs of both at the same time and the rest in turns, so that
# a busy spell of the machine weighs on both alike. Prints a table of the figures and their
# ratios:
#   - per triple, the fast path on the five workloads of compare_bench;
#   - the literal/fast ratio on 60/300 (compare_bench's Reference against Fast, in both trees,
#     and BASE's Reference against this tree's Fast);
#   - identify_bench on one thread and on all of them;
#   each with the lowest and highest ratio of one round's pair of runs, which shows how far the
#   machine moved the figures;
#   - catalogue_bench's load of 10,000 print files from a folder (where BASE has the program);
#   - the catalogue's own workload through each tree's trel-compare, one thread each, both at the
#     same time on cores of their own, as processor seconds (user time, which a busy host
#     disturbs far less than wall time), comparisons per processor-second and peak memory:
#       identify of 100 probes against 20,000 references and against 100,000, from a catalogue
#       file; evaluate's leave-one-out over some 1,200 encounters of 400 individuals (2 to 4
#       each); the duplicate search over 3,000 encounters, the whole of it.
#     Their results are held equal between the trees: identify's first seven CSV columns, the
#     duplicate search's pairs and scores, evaluate's ranks. A difference is reported at the end
#     and makes the exit status 1. Where BASE lacks a command or option, its column says so.
#     At these sizes one round of the workload takes some 15 minutes (BASE's side the longer).
#
# Usage: scripts/bench-against.sh [--quick] [--workload-only] [--instructions] [BASE [ROUNDS]]
#   BASE defaults to e3ca184 (the revision before the catalogue's workload was made fast),
#   ROUNDS to 3. BASE's build is kept in build/bench-against/.
#   --quick          the workload at its earlier sizes, a minute a round: identify of the first
#                    5 probes against 20,000, leave-one-out over some 300 encounters of 100
#                    individuals, the duplicate search's shard 1/20; no 100,000.
#   --workload-only  the catalogue's workload alone, none of the benchmark programs.
#   --instructions   also the instructions of cut-down runs of each workload, both trees side by
#                    side under valgrind (deterministic, some minutes): identify of 1 and of 3
#                    probes against 20,000 and of 1 against 100,000, leave-one-out over 50 and
#                    over 100 individuals, the duplicate search's shards 1/400 and 1/200; per
#                    comparison, the difference of each pair over the difference of their
#                    comparisons, so that starting the tool and loading weigh on neither.
# Environment:
#   TREL_BENCH_SCALE=N      divides every catalogue's size by N (shards by as much), to try the
#                           script in a moment: TREL_BENCH_SCALE=100 runs 200 references.
#   TREL_BENCH_CORES="A B"  the cores of this tree's and BASE's one-thread runs (default "12 2").
# The synthetic prints and each tree's catalogue files are kept in build/bench-against/workload/
# and made again only when their synth options, or the tool that imported them, change.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
workload_only=0
instructions=0
positional=()
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --workload-only) workload_only=1 ;;
    --instructions) instructions=1 ;;
    -h | --help)
      sed -n '2,/^set -euo/p' "$0" | sed '$d'
      exit 0
      ;;
    -*)
      echo "bench-against.sh: unknown option $arg (see --help)" >&2
      exit 2
      ;;
    *) positional+=("$arg") ;;
  esac
done
base="${positional[0]:-e3ca184}"
rounds="${positional[1]:-3}"
scale="${TREL_BENCH_SCALE:-1}"
read -r here_core there_core <<<"${TREL_BENCH_CORES:-12 2}"
if ! [[ $scale =~ ^[1-9][0-9]*$ && $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "bench-against.sh: ROUNDS and TREL_BENCH_SCALE are whole numbers of at least 1" >&2
  exit 2
fi

# /usr/bin/time gives the peak memory beside the user time; valgrind counts the instructions.
needs=(time)
[ "$instructions" = 0 ] || needs+=(valgrind)
bash scripts/install-deps.sh "${needs[@]}" >/dev/null

programs=(compare_bench identify_bench catalogue_bench trel-compare)
[ "$workload_only" = 0 ] || programs=(trel-compare)

here=build/bench/bench
cmake --preset bench >/dev/null
# Four jobs at most: the machine is shared.
cmake --build --preset bench -j4 --target "${programs[@]}"

there_root="build/bench-against/$(git rev-parse --short "$base")"
there="$there_root/build/bench"
if [ ! -x "$there/compare_bench" ]; then
  rm -rf "$there_root"
  mkdir -p "$there_root/src"
  git archive "$base" | tar -x -C "$there_root/src"
  # The bench preset's options, with the tool whose libraries catalogue_bench links.
  cmake -S "$there_root/src" -B "$there_root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTREL_BUILD_BENCH=ON -DTREL_BUILD_TESTS=OFF -DTREL_BUILD_TOOL=ON -DTREL_BUILD_JNI=OFF \
    >/dev/null
  for p in compare_bench identify_bench catalogue_bench trel-compare; do
    cmake --build "$there_root/build" -j4 --target "$p" >/dev/null 2>&1 || echo "($base has no $p)"
  done
fi

# A cached build of BASE from before the workload was measured lacks the tool.
if [ ! -x "$there_root/build/tool/trel-compare" ]; then
  cmake --build "$there_root/build" -j4 --target trel-compare >/dev/null 2>&1 ||
    echo "($base has no trel-compare)"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
here_tool=build/bench/tool/trel-compare
there_tool="$there_root/build/tool/trel-compare"

# --- The catalogue's workload -------------------------------------------------------------

work=build/bench-against/workload
mkdir -p "$work"

# A size divided by the scale, at least 1.
scaled() {
  local n=$(($1 / scale))
  echo $((n > 0 ? n : 1))
}

# A number as the tables show it, 20,000.
grouped() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }

# prepare NAME SYNTH-OPTIONS...: the synthetic prints in $work/NAME, made again only when the
# options differ from those that made them.
prepare() {
  local name=$1
  shift
  local dir="$work/$name"
  if [ "$(cat "$dir/synth-options" 2>/dev/null)" != "$*" ]; then
    rm -rf "$dir"
    "$here_tool" synth -o "$dir" "$@" >/dev/null
    echo "$*" >"$dir/synth-options"
  fi
}

# How many encounters set NAME holds, as a table shows it.
encounters() { grouped "$(find "$work/$1/references" -name '*.json' | wc -l)"; }

# probes NAME K: $work/NAME/probes-K, a folder of the first K probes of set NAME.
probes() {
  local dir="$work/$1/probes-$2"
  if [ ! -d "$dir" ]; then
    local all
    mapfile -t all < <(find "$work/$1/probes" -maxdepth 1 -name '*.json' | sort)
    rm -rf "$dir.part"
    mkdir -p "$dir.part"
    cp -t "$dir.part" "${all[@]:0:$2}"
    mv "$dir.part" "$dir"
  fi
}

# The tools' identities, for the catalogue files each imported.
here_id=$(sha1sum "$here_tool" | cut -c1-16)
there_id=$([ -x "$there_tool" ] && sha1sum "$there_tool" | cut -c1-16 || echo none)

# Each tree imports the same prints into a catalogue file of its own: an older tree reads none
# of a later layout. A file is imported again when another build of the tool would read it.
import() {
  local dir="$work/$1" side=$2
  local tool=${side}_tool id=${side}_id
  if [ "$(cat "$dir/cat.$side.tool" 2>/dev/null)" != "${!id}" ]; then
    rm -f "$dir/cat.$side.sqlite" "$dir/cat.$side.tool"
    "${!tool}" catalogue import "$dir/references" -o "$dir/cat.$side.sqlite" >/dev/null
    echo "${!id}" >"$dir/cat.$side.tool"
  fi
}

# Whether a side's tool has what a workload needs (an older BASE may lack a command or option).
has() {
  local side=$1 command=$2 option=${3:--}
  local tool=${side}_tool
  [ -x "${!tool}" ] || return 1
  local help
  help=$("${!tool}" "$command" --help 2>/dev/null) || return 1
  [ "$option" = - ] || grep -q -- "$option" <<<"$help"
}

identify_refs=$(scaled 20000)
large_refs=$(scaled 100000)
sweep=$(scaled 3000)
if [ "$quick" = 1 ]; then
  identify_probes=5 loo_individuals=$(scaled 100) shard="1/$(scaled 20)"
else
  identify_probes=100 loo_individuals=$(scaled 400) shard=""
fi
[ "$shard" = 1/1 ] && shard=""

# The runs, one a line: LABEL, PAIR (which two cut-down runs make one figure, "-" for none), the
# set it reads, the command (identify:PROBES, evaluate or duplicates:SHARD), the option the
# tool's help must name ("-" for none) and what it is.
workloads=$out/workloads.tsv
counted=$out/counted.tsv
: >"$workloads"
: >"$counted"
line() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "${@:2}" >>"$1"; }

prepare "identify-$identify_refs" --individuals "$identify_refs" --probes 100
line "$workloads" identify - "identify-$identify_refs" "identify:$identify_probes" - \
  "identify, $identify_probes probes against $(grouped "$identify_refs") references"
if [ "$quick" = 0 ]; then
  prepare "identify-$large_refs" --individuals "$large_refs" --probes 100
  line "$workloads" identify-large - "identify-$large_refs" identify:100 - \
    "identify, 100 probes against $(grouped "$large_refs") references"
fi
loo="evaluate-$loo_individuals"
prepare "$loo" --individuals "$loo_individuals" --probes 0 --encounters 2-4 --seed 3
line "$workloads" evaluate - "$loo" evaluate --leave-one-out "evaluate, leave-one-out over \
$(encounters "$loo") encounters of $(grouped "$loo_individuals") individuals"
prepare "duplicates-$sweep" --individuals "$sweep" --probes 0 --seed 2
line "$workloads" duplicates - "duplicates-$sweep" "duplicates:$shard" \
  "$([ -n "$shard" ] && echo --shard || echo -)" \
  "duplicates over $(grouped "$sweep") encounters${shard:+, shard $shard}"

if [ "$instructions" = 1 ]; then
  for n in 50 100; do
    prepare "evaluate-$(scaled $n)" --individuals "$(scaled $n)" --probes 0 --encounters 2-4 \
      --seed 3
  done
  line "$counted" identify-1 identify "identify-$identify_refs" identify:1 - \
    "identify, 1 probe against $(grouped "$identify_refs") references"
  line "$counted" identify-3 identify "identify-$identify_refs" identify:3 - \
    "identify, 3 probes against $(grouped "$identify_refs") references"
  if [ "$quick" = 0 ]; then
    line "$counted" identify-large-1 - "identify-$large_refs" identify:1 - \
      "identify, 1 probe against $(grouped "$large_refs") references"
  fi
  line "$counted" evaluate-small evaluate "evaluate-$(scaled 50)" evaluate --leave-one-out \
    "evaluate, leave-one-out over $(encounters "evaluate-$(scaled 50)") encounters"
  line "$counted" evaluate-large evaluate "evaluate-$(scaled 100)" evaluate --leave-one-out \
    "evaluate, leave-one-out over $(encounters "evaluate-$(scaled 100)") encounters"
  small_shard=$(scaled 400) large_shard=$(scaled 200)
  [ "$small_shard" = "$large_shard" ] && small_shard=$((large_shard * 2))
  line "$counted" duplicates-small duplicates "duplicates-$sweep" "duplicates:1/$small_shard" \
    --shard "duplicates over $(grouped "$sweep") encounters, shard 1/$small_shard"
  line "$counted" duplicates-large duplicates "duplicates-$sweep" "duplicates:1/$large_shard" \
    --shard "duplicates over $(grouped "$sweep") encounters, shard 1/$large_shard"
fi

sides=(here)
if has there catalogue import; then
  sides+=(there)
else
  echo "($base has no catalogue import: the catalogue's workload runs in this tree alone)"
fi
for set in $(cut -f3 "$workloads" "$counted" | sort -u); do
  for side in "${sides[@]}"; do import "$set" "$side"; done
done
# The probes of each identify run, a folder of the first K of its set's.
while IFS=$'\t' read -r _ _ set command _; do
  case $command in identify:*) probes "$set" "${command#identify:}" ;; esac
done < <(cat "$workloads" "$counted")

# run FILE SIDE SET COMMAND WRAPPER...: one run of the side's tool, one thread, under WRAPPER:
# its output to FILE.out (evaluate's folder: FILE.eval), its messages to FILE.err and, where it
# fails, its exit status to FILE.failed.
run() {
  local file=$1 side=$2 set=$3 command=$4
  shift 4
  local tool=${side}_tool
  local catalogue="$work/$set/cat.$side.sqlite"
  local args
  case $command in
    identify:*)
      args=(identify "$work/$set/probes-${command#identify:}" "$catalogue" --threads 1
        --format csv)
      ;;
    evaluate) args=(evaluate "$catalogue" --leave-one-out -o "$file.eval" --threads 1) ;;
    duplicates:*)
      args=(duplicates "$catalogue" --below 50 --threads 1 --format csv)
      [ -z "${command#duplicates:}" ] || args+=(--shard "${command#duplicates:}")
      # A later tree keeps out pairs of few elements by default; both trees keep every pair
      # below the limit, so that their rows can be held equal.
      if has "$side" duplicates --min-pairs; then args+=(--min-pairs 0); fi
      ;;
  esac
  rm -rf "$file.eval" "$file.failed"
  local status=0
  "$@" "${!tool}" "${args[@]}" </dev/null >"$file.out" 2>"$file.err" || status=$?
  [ "$status" = 0 ] || echo "$status" >"$file.failed"
}

# each TABLE SUFFIX HOW: every run of TABLE on both trees at the same time, each on a core of
# its own (whatever the host does to one in those minutes it does to the other), the next run
# once both are done; HOW is timed or counted, and the files of a run are
# $out/LABEL.SIDE.SUFFIX.*. A run that the side's tool cannot make is marked .lacks.
each() {
  local table=$1 suffix=$2 how=$3
  while IFS=$'\t' read -r label _ set command option _; do
    for side in "${sides[@]}"; do
      local file="$out/$label.$side.$suffix" core=$here_core
      [ "$side" = here ] || core=$there_core
      if ! has "$side" "${command%%:*}" "$option"; then
        touch "$file.lacks"
      elif [ "$how" = timed ]; then
        run "$file" "$side" "$set" "$command" /usr/bin/time -f '%U %M' -o "$file.time" \
          taskset -c "$core" &
      else
        run "$file" "$side" "$set" "$command" taskset -c "$core" valgrind --tool=cachegrind \
          --cache-sim=no --cachegrind-out-file=/dev/null --log-file="$file.valgrind" &
      fi
    done
    wait
  done <"$table"
}

for r in $(seq "$rounds"); do
  if [ "$workload_only" = 0 ]; then
    # The single-threaded comparisons of both trees at the same time, each on a core of its own.
    for side in here there; do
      dir=${!side}
      core=$([ "$side" = here ] && echo "$here_core" || echo "$there_core")
      {
        taskset -c "$core" "$dir/compare_bench" --benchmark_filter='^Fast/' \
          --benchmark_format=json >"$out/compare.$side.$r.json" 2>/dev/null
        taskset -c "$core" "$dir/compare_bench" --benchmark_filter='^Reference/typical' \
          --benchmark_format=json >"$out/literal.$side.$r.json" 2>/dev/null
      } &
    done
    wait
  fi
  each "$workloads" "$r" timed
  if [ "$workload_only" = 0 ]; then
    # The rest use several threads, so one tree at a time.
    for side in here there; do
      dir=${!side}
      "$dir/identify_bench" --benchmark_format=json >"$out/identify.$side.$r.json" 2>/dev/null
      if [ -x "$dir/catalogue_bench" ]; then
        "$dir/catalogue_bench" 10000 1 >"$out/catalogue.$side.$r.txt" 2>/dev/null
      fi
    done
  fi
done
[ "$instructions" = 0 ] || each "$counted" counted counted

python3 scripts/bench-against-report.py "$out" "$rounds" "$base"
