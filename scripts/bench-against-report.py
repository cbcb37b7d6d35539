"""The table of scripts/bench-against.sh: its runs' files read back, the figures of this tree
beside BASE's, and the results of the catalogue's workload held equal between the two.

Usage: bench-against-report.py OUT ROUNDS BASE, OUT being the folder of the runs. Exit status 1
when the two trees gave different results, 0 otherwise."""

import csv
import glob
import json
import os
import re
import sys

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


print(
    f"Side by side, {rounds} rounds, best of each; this tree against {base}. The column of "
    "rounds: the lowest and highest ratio of one round's pair of runs.\n"
)

if runs("compare", "here") and runs("compare", "there"):
    print("| Workload | per triple, " + base + " | per triple, now | speed-up | rounds |")
    print("|---|---:|---:|---:|---:|")
    then, now = best("compare", "there", "per_triple"), best("compare", "here", "per_triple")
    rounds_of = spread("compare", "per_triple", lambda t, n: t / n)
    for name in now:
        if name in then:
            label = name.replace("Fast/", "").replace("/manual_time", "")
            lo, hi = rounds_of[name]
            print(
                f"| {label} | {then[name] * 1e6:.2f} us | {now[name] * 1e6:.2f} us | "
                f"{then[name] / now[name]:.2f}x | {lo:.2f}-{hi:.2f}x |"
            )

    def typical(side):
        fast = next(
            v for k, v in best("compare", side, "real_time").items() if k.startswith("Fast/typical")
        )
        literal = next(iter(best("literal", side, "real_time").values()))
        return literal, fast

    (ref_now, fast_now), (ref_then, fast_then) = typical("here"), typical("there")
    print(
        f"\nliteral / fast on 60/300: the reference path over the fast path, now "
        f"{ref_now / fast_now:.1f}x ({base}: {ref_then / fast_then:.1f}x); {base}'s reference "
        f"over the fast path now: {ref_then / fast_now:.1f}x"
    )

if runs("identify", "here") and runs("identify", "there"):
    print("\n| identify, 1,000 references | refs/s, " + base + " | refs/s, now | ratio | rounds |")
    print("|---|---:|---:|---:|---:|")
    then, now = best("identify", "there", "refs/s", max), best("identify", "here", "refs/s", max)
    rounds_of = spread("identify", "refs/s", lambda t, n: n / t)
    for name in now:
        if name in then:
            threads = re.search(r"/(\d+)", name).group(1)
            lo, hi = rounds_of[name]
            print(
                f"| {threads} threads | {then[name]:.0f} | {now[name]:.0f} | "
                f"{now[name] / then[name]:.2f}x | {lo:.2f}-{hi:.2f}x |"
            )


def load(side):
    seconds = []
    for f in glob.glob(f"{out}/catalogue.{side}.*.txt"):
        m = re.search(r"load from the folder of JSON files\s+([0-9.]+) s", open(f).read())
        if m:
            seconds.append(float(m.group(1)))
    return min(seconds) if seconds else None


then, now = load("there"), load("here")
if then and now:
    print(
        f"\nloading 10,000 print files from a folder: {then:.3f} s ({base}), {now:.3f} s now, "
        f"{then / now:.2f}x"
    )

# --- The catalogue's workload ---------------------------------------------------------------


def table(name):
    """The runs of one table: (label, pair, set, command, option, description)."""
    with open(f"{out}/{name}.tsv") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def read(path):
    with open(path) as f:
        return f.read()


def comparisons(command, messages):
    """How many comparisons a run made, from what it wrote at its end."""
    if command.startswith("identify"):
        m = re.search(r"ranked (\d+) probes? against (\d+) references", messages)
        return int(m.group(1)) * int(m.group(2)) if m else None
    if command == "evaluate":
        # Each probe against every other encounter.
        m = re.search(r"evaluated (\d+) probes? against (\d+) encounters", messages)
        return int(m.group(1)) * (int(m.group(2)) - 1) if m else None
    m = re.search(r"(\d+) comparisons", messages)
    return int(m.group(1)) if m else None


def outcome(file, command):
    """What one run left: None where the tool cannot make it, else (failed, comparisons)."""
    if os.path.exists(f"{file}.lacks"):
        return None
    if not os.path.exists(f"{file}.err"):
        return None
    failed = os.path.exists(f"{file}.failed")
    return failed, comparisons(command, read(f"{file}.err"))


def results(file, command):
    """The rows the two trees must agree on, or None where the run left none."""
    path = f"{file}.eval/ranks.csv" if command == "evaluate" else f"{file}.out"
    if os.path.exists(f"{file}.failed") or not os.path.exists(path):
        return None
    with open(path, newline="") as f:
        rows = [row for row in csv.reader(f) if row and not row[0].startswith("#")]
    if command.startswith("identify"):
        return [row[:7] for row in rows]  # probe to margin; later columns are newer fields
    if command == "evaluate":
        return [row[:6] for row in rows]  # probe to best_wrong_score, without the scope
    # The pairs and their scores, whatever order of equal scores.
    return [row[:6] for row in rows[:1]] + sorted(row[:6] for row in rows[1:])


differences = []
failures = []


def check(description, here_file, there_file, command):
    mine, theirs = results(here_file, command), results(there_file, command)
    if mine is None or theirs is None:
        return
    if mine != theirs:
        first = next(
            (i for i, (a, b) in enumerate(zip(mine, theirs)) if a != b), min(len(mine), len(theirs))
        )
        differences.append(
            f"{description}: {len(mine)} rows now, {len(theirs)} at {base}; first difference at "
            f"row {first + 1}: {mine[first] if first < len(mine) else 'none'} against "
            f"{theirs[first] if first < len(theirs) else 'none'}"
        )


def lacking(side, command, option):
    """What a table shows for a run a tree's tool cannot make."""
    what = command.split(":")[0] + ("" if option == "-" else f" {option}")
    return f"({base} has no {what})" if side == "there" else f"(no {what})"


def last_line(path):
    return read(path).strip().splitlines()[-1].split()


workloads = table("workloads")
if workloads:
    print(
        "\nThe catalogue's workload, one thread each, both trees at the same time: processor "
        "seconds (user time), comparisons per processor-second and peak memory (resident).\n"
    )
    print(
        f"| one thread | comparisons | {base} | now | ratio | rounds | per processor-second, "
        f"{base} | now | peak memory, {base} | now |"
    )
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")


def timings(label, command, description):
    """Per side: the user seconds and peak kilobytes of each round, the comparisons of a run,
    and what became of the runs that gave no figures ("lacks" or "failed")."""
    figures = {}
    for side in ("here", "there"):
        seconds, memory, count, state = [], [], None, None
        for r in range(1, rounds + 1):
            file = f"{out}/{label}.{side}.{r}"
            got = outcome(file, command)
            if got is None:
                state = state or "lacks"
                continue
            failed, n = got
            if failed:
                failures.append(f"{description} ({side}, round {r}): {read(file + '.err').strip()}")
                state = "failed"
                continue
            user, kb = last_line(f"{file}.time")
            seconds.append(float(user))
            memory.append(int(kb))
            count = n
        figures[side] = (seconds, memory, count, state)
    return figures


for label, _, _, command, option, description in workloads:
    figures = timings(label, command, description)
    check(description, f"{out}/{label}.here.{rounds}", f"{out}/{label}.there.{rounds}", command)
    (now, _, count, _), (then, _, count_then, _) = figures["here"], figures["there"]
    count = count or count_then

    def cells(side):
        """Processor seconds, comparisons per processor-second, peak memory."""
        seconds, memory, _, state = figures[side]
        if not seconds:
            return ["failed" if state == "failed" else lacking(side, command, option), "", ""]
        rate = f"{count / min(seconds):,.0f}" if count and min(seconds) > 0 else ""
        return [f"{min(seconds):.2f} s", rate, f"{max(memory) / 1024:.0f} MB"]

    ratio = rounds_of = ""
    if now and then:
        ratio = f"{min(then) / min(now):.2f}x"
        each = [t / n for t, n in zip(then, now)]
        rounds_of = f"{min(each):.2f}-{max(each):.2f}x"
    mine, theirs = cells("here"), cells("there")
    print(
        f"| {description} | {count or 0:,} | {theirs[0]} | {mine[0]} | {ratio} | {rounds_of} | "
        f"{theirs[1]} | {mine[1]} | {theirs[2]} | {mine[2]} |"
    )


def instructions(file):
    """The instructions cachegrind counted in a run, or None."""
    if not os.path.exists(f"{file}.valgrind"):
        return None
    m = re.search(r"I\s+refs:\s+([0-9,]+)", read(f"{file}.valgrind"))
    return int(m.group(1).replace(",", "")) if m else None


counted = table("counted")
if counted:
    print(
        "\nInstructions (cachegrind) of cut-down runs, whole runs, starting the tool and loading "
        "included; per comparison, the difference of the two runs of a workload over the "
        "difference of their comparisons.\n"
    )
    print(f"| cut-down run | comparisons | {base} | now | ratio |")
    print("|---|---:|---:|---:|---:|")
counts = {}
for label, pair, _, command, option, description in counted:
    row = {}
    for side in ("here", "there"):
        file = f"{out}/{label}.{side}.counted"
        got = outcome(file, command)
        if got is None:
            row[side] = lacking(side, command, option)
        elif got[0] or instructions(file) is None:
            failures.append(
                f"{description} ({side}, under valgrind): {read(file + '.err').strip()}"
            )
            row[side] = "failed"
        else:
            row[side] = (instructions(file), got[1])
    check(description, f"{out}/{label}.here.counted", f"{out}/{label}.there.counted", command)
    counts.setdefault(pair, []).append((description, row))
    shown = {s: f"{v[0] / 1e6:,.0f} M" if isinstance(v, tuple) else v for s, v in row.items()}
    ratio = ""
    if all(isinstance(v, tuple) for v in row.values()):
        ratio = f"{row['there'][0] / row['here'][0]:.2f}x"
    count = next((v[1] for v in row.values() if isinstance(v, tuple)), None)
    print(f"| {description} | {count or 0:,} | {shown['there']} | {shown['here']} | {ratio} |")
for pair, members in counts.items():
    if pair == "-" or len(members) != 2:
        continue
    (_, small), (_, large) = members
    per = {}
    for side in ("here", "there"):
        if isinstance(small[side], tuple) and isinstance(large[side], tuple):
            extra = large[side][1] - small[side][1]
            if extra > 0:
                per[side] = (large[side][0] - small[side][0]) / extra
    if per:
        then = f"{per['there'] / 1e3:,.1f} k" if "there" in per else ""
        now = f"{per['here'] / 1e3:,.1f} k" if "here" in per else ""
        ratio = f"{per['there'] / per['here']:.2f}x" if len(per) == 2 else ""
        print(f"| {pair}, per comparison | | {then} | {now} | {ratio} |")

for line in failures:
    print(f"\nFAILED: {line}", file=sys.stderr)
if differences:
    print(f"\nTHE RESULTS OF THE TWO TREES DIFFER ({base} against now):", file=sys.stderr)
    for line in differences:
        print(f"  {line}", file=sys.stderr)
elif workloads or counted:
    print(f"\nThe results of both trees are the same wherever both ran.")
sys.exit(1 if differences or failures else 0)
