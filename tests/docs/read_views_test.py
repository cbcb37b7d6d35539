#!/usr/bin/env python3
"""Runs the Python block of docs/reading-from-r-and-python.md on a catalogue imported from a
manifest with every field, and checks what it read: the views give the fields and the summary.

Usage: read_views_test.py SOURCE_DIR TREL_COMPARE WORK_DIR. Where pandas is missing it prints
one line, "SKIPPED: ...", and exits 0.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path


def main():
    source, tool, work = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    try:
        import pandas  # noqa: F401
    except ImportError:
        print("SKIPPED: python3-pandas is not installed (scripts/install-deps.sh installs it)")
        return 0
    page = (source / "docs" / "reading-from-r-and-python.md").read_text()
    block = re.search(r"```python\n(.*?)```", page, re.S).group(1)

    shutil.rmtree(work, ignore_errors=True)
    (work / "prints").mkdir(parents=True)
    for name in ["a.json", "b.json", "c.json"]:
        shutil.copy(source / "examples" / "reference.json", work / "prints" / name)
    (work / "manifest.csv").write_text(
        "path,individual,eventDate,locationID,decimalLatitude,decimalLongitude,side,observer,quality\n"
        "a.json,Ash,2024-05-01T21:40-03:00,A,-41.3,174.8,left,J. Smith,2\n"
        "b.json,Ash,2024-06-02,B,,,right,,\n"
        "c.json,Dune,,,,,,,\n"
    )
    subprocess.run(
        [
            tool,
            "catalogue",
            "import",
            "prints",
            "-o",
            "catalogue.sqlite",
            "--manifest",
            "manifest.csv",
        ],
        cwd=work,
        check=True,
    )

    # The block names the file as a reader in its folder would.
    os.chdir(work)
    names = {}
    exec(compile(block, "reading-from-r-and-python.md", "exec"), names)
    encounters, individuals = names["encounters"], names["individuals"]

    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: read {got!r}, expected {wanted!r}")

    expect("encounters", len(encounters), 3)
    ash = encounters[encounters.path == "a.json"].iloc[0]
    expect("individual", ash.individual, "Ash")
    expect("date", ash.date, "2024-05-01T21:40-03:00")
    expect("day", str(ash.day.date()), "2024-05-01")
    expect("site", ash.site, "A")
    expect("latitude", ash.latitude, -41.3)
    expect("longitude", ash.longitude, 174.8)
    expect("side", ash.side, "left")
    expect("observer", ash.observer, "J. Smith")
    expect("quality", ash.quality, 2)
    dune = encounters[encounters.path == "c.json"].iloc[0]
    expect("an empty date", dune.date, None)
    summary = individuals.set_index("individual")
    expect("Ash's encounters", summary.loc["Ash", "encounters"], 2)
    expect("Ash's first date", summary.loc["Ash", "first_date"], "2024-05-01")
    expect("Ash's last date", summary.loc["Ash", "last_date"], "2024-06-02")
    expect("Ash's sites", summary.loc["Ash", "sites"], 2)
    expect("Ash's sides", summary.loc["Ash", "sides"], "left,right")
    expect("Dune's sides", summary.loc["Dune", "sides"], None)
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
