"""Ctrl-C during a batch identify: the probes ranked by then are written as whole rows, each
probe with all of its rows, and the exit status is 130; a JSON document is still closed.

Usage: interrupt_batch.py TREL_COMPARE SCRATCH_DIR"""
import csv
import io
import json
import os
import shutil
import signal
import subprocess
import sys

tool, scratch = sys.argv[1], sys.argv[2]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
synth = os.path.join(scratch, "synth")
subprocess.run(
    [tool, "synth", "-o", synth, "--individuals", "3000", "--probes", "40"],
    check=True,
    capture_output=True,
)
catalogue = os.path.join(scratch, "cat.sqlite")
subprocess.run(
    [tool, "catalogue", "import", os.path.join(synth, "references"), "-o", catalogue],
    check=True,
    capture_output=True,
)
probes = os.path.join(synth, "probes")
top = 5


def interrupted(fmt, lines_before_signal):
    """Runs the batch on one thread, sends SIGINT once some output has come, returns it."""
    process = subprocess.Popen(
        [tool, "identify", probes, catalogue, "--format", fmt, "--top", str(top), "--threads", "1"],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    head = "".join(process.stdout.readline() for _ in range(lines_before_signal))
    process.send_signal(signal.SIGINT)
    # Read on through the same buffered stream (communicate() would pass its buffer by);
    # standard error holds two lines at most, so it cannot fill its pipe meanwhile.
    rest = process.stdout.read()
    err = process.stderr.read()
    process.wait(timeout=120)
    assert process.returncode == 130, (process.returncode, err)
    assert "interrupted: " in err and " of 40 probes ranked and written" in err, err
    return head + rest


out = interrupted("csv", 1 + top)
assert out.endswith("\n"), out[-80:]
rows = list(csv.reader(io.StringIO(out, newline="")))
assert rows[0][:2] == ["probe", "rank"], rows[0]
body = rows[1:]
assert all(len(row) == len(rows[0]) == 11 for row in body), body
assert len(body) % top == 0 and 0 < len(body) < 40 * top, len(body)
for start in range(0, len(body), top):
    block = body[start : start + top]
    assert len({r[0] for r in block}) == 1, block
    assert [r[1] for r in block] == [str(k + 1) for k in range(top)], block

# Six lines open the document; a probe's line and its rows follow once it is ranked.
document = json.loads(interrupted("json", 6 + 1 + top))
ranked = document["probes"]
assert 0 < len(ranked) < 40 and all(len(p["ranking"]) == top for p in ranked), ranked
print(f"1 passed, 0 failed: interrupted after {len(body) // top} and {len(ranked)} of 40 probes")
