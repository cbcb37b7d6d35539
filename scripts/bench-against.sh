#!/usr/bin/env bash
# This tree's benchmarks against those of an earlier revision, side by side in one run on one
# machine: both are built with the bench preset's options, then run ROUNDS times (the best of
# each kept), the single-threaded comparisons of both at the same time and the rest in turns,
# so that a busy spell of the machine weighs on both alike. Prints a
# table of the figures and their ratios:
#   - per triple, the fast path on the five workloads of compare_bench;
#   - the literal/fast ratio on 60/300 (compare_bench's Reference against Fast, in both trees,
#     and BASE's Reference against this tree's Fast);
#   - identify_bench on one thread and on all of them;
#   each with the lowest and highest ratio of one round's pair of runs, which shows how far the
#   machine moved the figures;
#   - catalogue_bench's load of 10,000 print files from a folder (where BASE has the program);
#   - the catalogue's own workload through each tree's trel-compare, one thread each, both at the
#     same time on cores of their own: identify of 5 probes against 20,000 references from a
#     catalogue file, and the duplicate search over 3,000 encounters (shard 1/20), as processor
#     seconds (user time), which a busy host disturbs far less than wall time.
# Usage: scripts/bench-against.sh [BASE [ROUNDS]]   (default 9182bc5, the main before the
# refinement's second round, and 3 rounds). BASE's build is kept in build/bench-against/.
set -euo pipefail
cd "$(dirname "$0")/.."

base="${1:-9182bc5}"
rounds="${2:-3}"
programs=(compare_bench identify_bench catalogue_bench trel-compare)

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
  for p in "${programs[@]}"; do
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
"$here_tool" synth -o "$out/identify" --individuals 20000 --probes 5 >/dev/null
"$here_tool" synth -o "$out/duplicates" --individuals 3000 --probes 0 --seed 2 >/dev/null
# Each tree imports the same prints into a catalogue file of its own: an older tree reads
# none of a later layout.
for side in here there; do
  tool=${side}_tool
  if [ -x "${!tool}" ]; then
    for w in identify duplicates; do
      "${!tool}" catalogue import "$out/$w/references" -o "$out/$w/cat.$side.sqlite" >/dev/null
    done
  fi
done
# The user time of a command, to a file.
user_seconds() {
  local file=$1
  shift
  local TIMEFORMAT=%U
  { time "$@" >/dev/null 2>&1; } 2>"$file"
}
for r in $(seq "$rounds"); do
  # The single-threaded comparisons of both trees at the same time, each on a core of its own:
  # whatever the host does to one in that minute it does to the other.
  for side in here there; do
    dir=${!side}
    {
      "$dir/compare_bench" --benchmark_filter='^Fast/' --benchmark_format=json \
        >"$out/compare.$side.$r.json" 2>/dev/null
      "$dir/compare_bench" --benchmark_filter='^Reference/typical' --benchmark_format=json \
        >"$out/literal.$side.$r.json" 2>/dev/null
    } &
  done
  wait
  # The catalogue's workload, one thread each, both trees at the same time.
  if [ -x "$there_tool" ]; then
    for side in here there; do
      tool=${side}_tool
      core=$([ "$side" = here ] && echo 12 || echo 2)
      {
        user_seconds "$out/workload-identify.$side.$r.txt" taskset -c "$core" "${!tool}" \
          identify "$out/identify/probes" "$out/identify/cat.$side.sqlite" --threads 1 \
          --format csv
        user_seconds "$out/workload-duplicates.$side.$r.txt" taskset -c "$core" "${!tool}" \
          duplicates "$out/duplicates/cat.$side.sqlite" --below 50 --shard 1/20 --threads 1 \
          --format csv
      } &
    done
    wait
  fi
  # The rest use several threads, so one tree at a time.
  for side in here there; do
    dir=${!side}
    "$dir/identify_bench" --benchmark_format=json >"$out/identify.$side.$r.json" 2>/dev/null
    if [ -x "$dir/catalogue_bench" ]; then
      "$dir/catalogue_bench" 10000 1 >"$out/catalogue.$side.$r.txt" 2>/dev/null
    fi
  done
done

python3 - "$out" "$rounds" "$base" <<'PY'
import glob, json, re, sys
out, rounds, base = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def runs(kind, side):
    return [json.load(open(f)) for f in sorted(glob.glob(f"{out}/{kind}.{side}.*.json"))]

def best(kind, side, key, pick=min):
    table = {}
    for run in runs(kind, side):
        for b in run["benchmarks"]:
            if key in b:
                table.setdefault(b["name"], []).append(b[key])
    return {name: pick(values) for name, values in table.items()}

def spread(kind, key, ratio):
    """The lowest and highest of the rounds' own ratios, round r here against round r there."""
    table = {}
    for here, there in zip(runs(kind, "here"), runs(kind, "there")):
        then = {b["name"]: b[key] for b in there["benchmarks"] if key in b}
        for b in here["benchmarks"]:
            if key in b and b["name"] in then:
                table.setdefault(b["name"], []).append(ratio(then[b["name"]], b[key]))
    return {name: (min(v), max(v)) for name, v in table.items()}

print(f"Side by side, {rounds} rounds, best of each; this tree against {base}. The last column: "
      "the lowest and highest ratio of one round's pair of runs.\n")
print("| Workload | per triple, " + base + " | per triple, now | speed-up | rounds |")
print("|---|---:|---:|---:|---:|")
then, now = best("compare", "there", "per_triple"), best("compare", "here", "per_triple")
rounds_of = spread("compare", "per_triple", lambda t, n: t / n)
for name in now:
    if name in then:
        label = name.replace("Fast/", "").replace("/manual_time", "")
        lo, hi = rounds_of[name]
        print(f"| {label} | {then[name] * 1e6:.2f} us | {now[name] * 1e6:.2f} us | "
              f"{then[name] / now[name]:.2f}x | {lo:.2f}-{hi:.2f}x |")

def typical(side):
    fast = next(v for k, v in best("compare", side, "real_time").items()
                if k.startswith("Fast/typical"))
    literal = next(iter(best("literal", side, "real_time").values()))
    return literal, fast
(ref_now, fast_now), (ref_then, fast_then) = typical("here"), typical("there")
print(f"\nliteral / fast on 60/300: the reference path over the fast path, now {ref_now / fast_now:.1f}x "
      f"({base}: {ref_then / fast_then:.1f}x); {base}'s reference over the fast path now: "
      f"{ref_then / fast_now:.1f}x")

print("\n| identify, 1,000 references | refs/s, " + base + " | refs/s, now | ratio | rounds |")
print("|---|---:|---:|---:|---:|")
then, now = best("identify", "there", "refs/s", max), best("identify", "here", "refs/s", max)
rounds_of = spread("identify", "refs/s", lambda t, n: n / t)
for name in now:
    if name in then:
        threads = re.search(r"/(\d+)", name).group(1)
        lo, hi = rounds_of[name]
        print(f"| {threads} threads | {then[name]:.0f} | {now[name]:.0f} | "
              f"{now[name] / then[name]:.2f}x | {lo:.2f}-{hi:.2f}x |")

def load(side):
    seconds = []
    for f in glob.glob(f"{out}/catalogue.{side}.*.txt"):
        m = re.search(r"load from the folder of JSON files\s+([0-9.]+) s", open(f).read())
        if m:
            seconds.append(float(m.group(1)))
    return min(seconds) if seconds else None

then, now = load("there"), load("here")
if then and now:
    print(f"\nloading 10,000 print files from a folder: {then:.3f} s ({base}), {now:.3f} s now, "
          f"{then / now:.2f}x")

def user(kind, side):
    return [float(open(f).read().split()[-1])
            for f in sorted(glob.glob(f"{out}/workload-{kind}.{side}.*.txt"))]

rows = [("identify, 5 probes against 20,000 references", "identify"),
        ("duplicates over 3,000 encounters, shard 1/20", "duplicates")]
if user("identify", "there"):
    print("\n| one thread, processor seconds | " + base + " | now | ratio | rounds |")
    print("|---|---:|---:|---:|---:|")
    for label, kind in rows:
        then, now = user(kind, "there"), user(kind, "here")
        ratios = [t / n for t, n in zip(then, now)]
        print(f"| {label} | {min(then):.2f} s | {min(now):.2f} s | {min(then) / min(now):.2f}x | "
              f"{min(ratios):.2f}-{max(ratios):.2f}x |")
PY
