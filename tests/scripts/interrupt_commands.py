"""Ctrl-C during a comparison that would run for minutes (a 400-element print and its near
copy), for every command that compares: each stops at once with status 130, writes nothing to
its standard output and leaves no output file; and --timeout gives such a comparison up.

The signal is sent once the process has installed its handler (its SigCgt in /proc shows it),
not after a sleep. A run that does not end within a minute is reported as hung.

Usage: interrupt_commands.py TREL_COMPARE SCRATCH_DIR"""

import csv
import json
import math
import os
import random
import shutil
import signal
import subprocess
import sys
import time

tool, scratch = sys.argv[1], sys.argv[2]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)


def near_copies():
    """Two prints of 400 elements, the second the first moved by up to 0.05."""
    rng = random.Random(4)
    centres = []
    while len(centres) < 400:
        x, y = rng.uniform(50, 1950), rng.uniform(50, 1950)
        if all((x - a) ** 2 + (y - b) ** 2 >= 60**2 for a, b, _, _, _ in centres):
            centres.append((x, y, rng.uniform(5, 15), rng.uniform(0.3, 0.9), rng.uniform(0, 3)))

    def print_of(jitter):
        elements = []
        for x, y, size, ratio, turn in centres:
            dx, dy = size * math.cos(turn), size * math.sin(turn)
            bx, by = -dy * ratio, dx * ratio
            jx, jy = rng.uniform(-jitter, jitter), rng.uniform(-jitter, jitter)
            elements.append(
                {
                    "axis1": [[x - dx + jx, y - dy + jy], [x + dx + jx, y + dy + jy]],
                    "axis2": [[x - bx + jx, y - by + jy], [x + bx + jx, y + by + jy]],
                    "value": 1,
                }
            )
        return {"anchors": [[0, 0], [2000, 0], [0, 2000]], "elements": elements}

    return print_of(0), print_of(0.05)


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(value, f)


reference, probe = near_copies()
ref, prb = os.path.join(scratch, "ref.json"), os.path.join(scratch, "probe.json")
write_json(ref, reference)
write_json(prb, probe)
# A catalogue of two individuals, one seen twice: duplicates compares them, leave-one-out the
# two encounters of one.
catalogue = os.path.join(scratch, "catalogue")
write_json(os.path.join(catalogue, "Ana", "enc-0.json"), reference)
write_json(os.path.join(catalogue, "Ana", "enc-1.json"), probe)
write_json(os.path.join(catalogue, "Bo", "enc-0.json"), probe)
results = os.path.join(scratch, "results.csv")
with open(results, "w", newline="") as f:
    writer = csv.writer(f)
    writer.writerow(["probe", "rank", "individual", "encounter", "score", "pairs"])
    writer.writerow([prb, 1, "ref", ref, "0.1", 400])


def ready(pid, threads):
    """True once the process catches SIGINT and runs `threads` threads."""
    status = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.strip()
    except FileNotFoundError:
        return False
    catches = int(status.get("SigCgt", "0"), 16) & (1 << (signal.SIGINT - 1)) != 0
    return catches and int(status.get("Threads", "0")) >= threads


failed = 0


def check(condition, what):
    global failed
    if not condition:
        failed += 1
        print("FAILED: " + what)


def interrupted(name, args, outputs, threads=1):
    process = subprocess.Popen(
        [tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True
    )
    # Until the handler is in place; the comparison then runs for minutes.
    give_up = time.monotonic() + 30
    while process.poll() is None and not ready(process.pid, threads):
        if time.monotonic() > give_up:
            process.kill()
            process.communicate()
            check(False, name + ": never catches SIGINT")
            return
    process.send_signal(signal.SIGINT)
    try:
        out, err = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        check(False, name + ": still running a minute after Ctrl-C")
        return
    check(
        process.returncode == 130, "%s: status %s, not 130 (%s)" % (name, process.returncode, err)
    )
    check(out == "", name + ": wrote to its output: " + out[:200])
    check("interrupted" in err, name + ": says nothing of the interruption: " + err)
    for path in outputs:
        check(not os.path.exists(path), name + ": left " + path)


out = os.path.join(scratch, "out")
interrupted("compare", ["compare", ref, prb, "--threads", "1"], [])
interrupted("render", ["render", ref, prb, "-o", out + ".svg", "--threads", "1"], [out + ".svg"])
interrupted("review", ["review", results, "-o", out + "-site"], [out + "-site"])
# Comparing once three threads run: the command's, its Ctrl-C watcher and the one worker.
interrupted("duplicates", ["duplicates", catalogue, "--below", "1", "--threads", "1"], [], 3)
interrupted(
    "evaluate",
    ["evaluate", catalogue, "--leave-one-out", "-o", out + "-eval", "--threads", "1"],
    [out + "-eval"],
    3,
)

# --timeout gives the comparison up: one line, status 2, nothing written.
for name, args, path in [
    ("compare", ["compare", ref, prb], None),
    ("render", ["render", ref, prb, "-o", out + ".png"], out + ".png"),
]:
    run = subprocess.run(
        [tool] + args + ["--timeout", "0.2", "--threads", "1"],
        capture_output=True,
        text=True,
        timeout=60,
    )
    check(run.returncode == 2, "%s --timeout: status %d (%s)" % (name, run.returncode, run.stderr))
    check(
        run.stderr
        == "the comparison took longer than --timeout 0.2 s and was given up; nothing written\n",
        name + " --timeout: " + run.stderr,
    )
    check(run.stdout == "", name + " --timeout wrote: " + run.stdout)
    check(path is None or not os.path.exists(path), name + " --timeout left " + str(path))

# In the searches --timeout gives one comparison up and says so: the rest is the output, status 1.
for name, args, said in [
    ("duplicates", ["duplicates", catalogue, "--below", "1"], "comparisons given up at --timeout"),
    (
        "evaluate",
        ["evaluate", catalogue, "--leave-one-out", "-o", out + "-timed"],
        "comparisons given up at --timeout 0.2 s and ranked last",
    ),
]:
    run = subprocess.run(
        [tool] + args + ["--timeout", "0.2", "--threads", "1"],
        capture_output=True,
        text=True,
        timeout=120,
    )
    check(run.returncode == 1, "%s --timeout: status %d (%s)" % (name, run.returncode, run.stderr))
    check(said in run.stderr, name + " --timeout does not say so: " + run.stderr)

print("interrupt_commands: %s" % ("all passed" if failed == 0 else "%d failed" % failed))
sys.exit(1 if failed else 0)
