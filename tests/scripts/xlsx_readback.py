"""The workbooks of identify, duplicates, catalogue list and history read back cell for cell,
by openpyxl or, with --libreoffice, by LibreOffice converting them to CSV: names that a spreadsheet would
take for a number, a formula, a truth value or a date stay text exactly as typed, numbers are
numbers, and every cell says what the CSV of the same run says. A name that is not UTF-8 reads
as the tables show it, quoted with \\xHH for each bad byte.

Usage: xlsx_readback.py TREL_COMPARE SCRATCH_DIR [--libreoffice]
Where openpyxl (Debian's python3-openpyxl) or, with --libreoffice, soffice is missing, prints
one line starting with SKIPPED and exits 77."""
import csv
import io
import math
import os
import shutil
import subprocess
import sys

SKIP = 77
tool, scratch = os.path.abspath(sys.argv[1]), sys.argv[2]
libreoffice = "--libreoffice" in sys.argv[3:]
if libreoffice:
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if soffice is None:
        print("SKIPPED: no LibreOffice (soffice) on the PATH to convert the workbooks")
        sys.exit(SKIP)
else:
    try:
        import openpyxl
    except ImportError as e:
        print(f"SKIPPED: no openpyxl for Python (Debian's python3-openpyxl): {e}")
        sys.exit(SKIP)

shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)
os.chdir(scratch)


def run(*args, status=0):
    result = subprocess.run([tool, *args], capture_output=True)
    if result.returncode != status:
        sys.exit(f"{args[:2]} exited {result.returncode}: {result.stderr.decode(errors='replace')}")
    # Names are bytes; the ones that are not UTF-8 come back as lone surrogates.
    return result.stdout.decode("utf-8", "surrogateescape"), result.stderr.decode("utf-8")


def shown(field):
    """What the workbook holds for a CSV field that is a name."""
    try:
        field.encode("utf-8")
        return field
    except UnicodeEncodeError:
        assert '"' not in field and "\\" not in field, field
        return (
            '"'
            + "".join(
                f"\\x{ord(c) - 0xDC00:02x}" if "\udc80" <= c <= "\udcff" else c for c in field
            )
            + '"'
        )


# Individuals a spreadsheet would read as a number, a formula, a truth value, a negative
# number, a mention, a date; spaces at both ends (kept in the path, trimmed from the name); a
# name that is not UTF-8 (Latin-1 "café").
names = ["0412", "=1+2", "TRUE", "-3", "+1", "@x", "2024-05-01", " padded ", "caf\udce9"]
run("synth", "-o", "synth", "--individuals", str(len(names)), "--probes", "2", "--seed", "4")
os.makedirs("source")
for index, name in enumerate(names):
    os.makedirs(os.path.join("source", name))
    shutil.copy(
        os.path.join("synth", "references", f"ind-{index:03d}.json"),
        os.path.join("source", name, "enc, 0.json"),
    )
# A probe that is a reference itself scores 0, so its margin is infinite; a tab in a name.
os.makedirs("probes")
shutil.copy(
    os.path.join("synth", "references", "ind-001.json"), os.path.join("probes", "=2+3.json")
)
shutil.copy(
    os.path.join("synth", "probes", "probe-00.json"), os.path.join("probes", "tab\there.json")
)
# Who made a change is a name too.
run("catalogue", "import", "source", "-o", "cat.sqlite", "--by", "@reviewer")
# An encounter with fields: a date-time with its offset and a site a spreadsheet would read as a
# formula stay text in identify's rows.
run(
    "catalogue",
    "add",
    "cat.sqlite",
    os.path.join("synth", "probes", "probe-01.json"),
    "--individual",
    "0412",
    "--as",
    "0412/enc-1.json",
    "--date",
    "2024-05-01T10:00+02:00",
    "--site",
    "=A1",
    "--side",
    "left",
    "--by",
    "@reviewer",
)
# The copy entered as an individual of its own is a duplicate (a tab is no individual's name).
os.makedirs("copy")
shutil.copy(os.path.join("probes", "=2+3.json"), "copy")
run("catalogue", "import", "copy", "-o", "dup.sqlite")
run("catalogue", "import", "source", "-o", "dup.sqlite")

RESULTS = ["probe", "rank", "individual", "encounter", "score", "pairs", "margin", "decision"]
RESULTS += ["date", "site", "side", "scope"]
WHOLE = {"rank", "pairs", "pairs_ab", "pairs_ba", "encounters", "change"}
REAL = {"score", "margin", "score_ab", "score_ba"}
outputs = {
    "identify": ["identify", "probes", "cat.sqlite", "--top", "0", "--new-above", "5"],
    "scoped": ["identify", "probes", "cat.sqlite", "--where", "side=left"],
    "duplicates": ["duplicates", "dup.sqlite", "--below", "1000"],
    "list": ["catalogue", "list", "cat.sqlite"],
    "history": ["catalogue", "history", "cat.sqlite"],
}


def sheet_rows(path):
    """The workbook's rows as lists of values: str, int, float or None for an empty cell."""
    if not libreoffice:
        sheet = openpyxl.load_workbook(path).active
        return [list(row) for row in sheet.iter_rows(values_only=True)]
    # Field separator, text quote, UTF-8, from line 1, ..., the stored values, not as shown.
    options = "44,34,76,1,,0,false,true,false,false,false"
    subprocess.run(
        [
            soffice,
            "--headless",
            "--norestore",
            "-env:UserInstallation=file://" + os.path.abspath("lo-profile"),
            "--convert-to",
            "csv:Text - txt - csv (StarCalc):" + options,
            "--outdir",
            "converted",
            path,
        ],
        check=True,
        capture_output=True,
        timeout=300,
    )
    converted = os.path.join("converted", os.path.basename(path)[:-5] + ".csv")
    with open(converted, newline="", encoding="utf-8") as f:
        return [[v if v != "" else None for v in row] for row in csv.reader(f)]


def same_number(csv_text, cell):
    if csv_text in ("inf", "-inf", "nan"):
        return cell == csv_text  # no spreadsheet number is infinite or not a number
    if libreoffice:
        cell = float(cell)
    elif type(cell) not in (int, float):
        return False
    # libxlsxwriter keeps 16 significant digits, LibreOffice writes 15; CSV keeps every bit.
    return math.isclose(cell, float(csv_text), rel_tol=1e-14)


checked = 0
for what, args in outputs.items():
    text, _ = run(*args, "--format", "csv")
    expected = list(csv.reader(io.StringIO(text, newline="")))
    workbook = f"{what}.xlsx"
    run(*args, "--format", "xlsx", "-o", workbook)
    got = sheet_rows(workbook)
    assert got[0] == expected[0], (what, got[0], expected[0])
    assert len(got) == len(expected), (what, len(got), len(expected))
    for row, (cells, fields) in enumerate(zip(got[1:], expected[1:]), start=2):
        cells = cells + [None] * (len(fields) - len(cells))
        for column, cell, field in zip(expected[0], cells, fields):
            where = (what, row, column, cell, field)
            if field == "":
                assert cell is None, where
            elif column in WHOLE:
                assert (int(cell) if libreoffice else cell) == int(field), where
                assert libreoffice or type(cell) is int, where
            elif column in REAL:
                assert same_number(field, cell), where
            else:
                assert cell == shown(field), where
                assert type(cell) is str, where
            checked += 1
    if what == "identify":
        assert expected[0] == RESULTS, expected[0]
        # The awkward names are all there, as text, and so is the infinite margin.
        assert {shown(n.strip()) for n in names} <= {r[2] for r in got[1:]}, got
        assert "probes/=2+3.json" in {r[0] for r in got[1:]} and "inf" in {
            r[6] for r in got[1:]
        }, got
        assert "probes/tab\there.json" in {r[0] for r in got[1:]}, got
        assert ["2024-05-01T10:00+02:00", "=A1", "left"] in [r[8:11] for r in got[1:]], got
        assert {r[11] for r in got[1:]} == {"all encounters"}, got
    if what == "scoped":
        assert {tuple(r[7:11]) for r in got[1:]} == {
            ("2024-05-01T10:00+02:00", "=A1", "left", "where side=left")
        }, got
    if what == "history":
        assert {r[2] for r in got[1:]} == {"@reviewer"}, got

if libreoffice:
    print(
        f"1 passed, 0 failed: {checked} cells of {len(outputs)} workbooks read back through "
        "LibreOffice"
    )
    sys.exit(0)

# A workbook goes to a file only; a failed run leaves the file it was to replace as it was.
out, err = run("identify", "probes", "cat.sqlite", "--format", "xlsx", status=2)
assert out == "", out
assert (
    err == "identify: --format xlsx writes a workbook, which needs a file: give -o FILE.xlsx\n"
), err
before = open("identify.xlsx", "rb").read()
run("identify", "probes", "missing.sqlite", "--format", "xlsx", "-o", "identify.xlsx", status=2)
assert open("identify.xlsx", "rb").read() == before
os.makedirs("folder.xlsx")
_, err = run("catalogue", "list", "cat.sqlite", "--format", "xlsx", "-o", "folder.xlsx", status=2)
assert err == "folder.xlsx: cannot write it: Is a directory\n", err
# A device is written in place, as the link it may be is followed.
run("catalogue", "list", "cat.sqlite", "--format", "csv", "-o", "/dev/null")
left = [n for n in os.listdir(".") if n.startswith(".")]
assert left == [], left
print(f"1 passed, 0 failed: {checked} cells of {len(outputs)} workbooks read back through openpyxl")
