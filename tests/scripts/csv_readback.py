"""identify's CSV and TSV read back with Python's csv module, names with commas, quotes and
spaces included: the fields come back exactly as the catalogue holds them.

Usage: csv_readback.py TREL_COMPARE SCRATCH_DIR"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys

tool, scratch = sys.argv[1], sys.argv[2]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)


def run(*args):
    result = subprocess.run([tool, *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{args[0]} exited {result.returncode}: {result.stderr}")
    return result.stdout


synth = os.path.join(scratch, "synth")
run("synth", "-o", synth, "--individuals", "4", "--probes", "3", "--seed", "5")
names = ["Ana 07", 'Bob, "the big one"', "Cé, ünïcode", "dee'x"]
source = os.path.join(scratch, "source")
for index, name in enumerate(names):
    os.makedirs(os.path.join(source, name))
    shutil.copy(
        os.path.join(synth, "references", f"ind-{index:03d}.json"),
        os.path.join(source, name, "enc, 0.json"),
    )
truth = {
    os.path.basename(t["probe"]): names[int(t["individual"][-8:-5])]
    for t in json.load(open(os.path.join(synth, "truth.json")))
}
probes = []
for index, probe in enumerate(sorted(truth)):
    renamed = os.path.join(scratch, f'probe "{index}", left.json')
    shutil.copy(os.path.join(synth, "probes", probe), renamed)
    probes.append((renamed, truth[probe]))

catalogue = os.path.join(scratch, "cat.sqlite")
run("catalogue", "import", source, "-o", catalogue)
header = ["probe", "rank", "individual", "encounter", "score", "pairs", "margin"]
header += ["date", "site", "side", "scope"]
for fmt, delimiter in (("csv", ","), ("tsv", "\t")):
    for target, encounter in (
        (catalogue, lambda n: f"{n}/enc, 0.json"),
        (source, lambda n: os.path.join(source, n, "enc, 0.json")),
    ):
        out = run("identify", *[p for p, _ in probes], target, "--format", fmt, "--top", "0")
        rows = list(csv.reader(io.StringIO(out, newline=""), delimiter=delimiter))
        assert rows[0] == header, rows[0]
        assert len(rows) == 1 + len(probes) * len(names), len(rows)
        for row in rows[1:]:
            assert len(row) == len(header), row
            assert row[2] in names, row
            assert row[3] == encounter(row[2]), row
            float(row[4]), int(row[5])
            assert row[7:] == ["", "", "", "all encounters"], row
        for index, (probe, individual) in enumerate(probes):
            block = rows[1 + index * len(names) : 1 + (index + 1) * len(names)]
            assert [r[0] for r in block] == [probe] * len(names), block
            assert [r[1] for r in block] == [str(k + 1) for k in range(len(names))], block
            assert block[0][2] == individual, (block[0], individual)
            assert float(block[0][6]) == float(block[1][4]) / float(block[0][4]), block
            assert all(r[6] == "" for r in block[1:]), block
print(f"1 passed, 0 failed: {len(probes)} probes read back from CSV and TSV")
