#!/usr/bin/env python3
"""A field season's when and where with the built tool, checked against what synth says
happened.

synth writes a season whose manifests carry dates (some with a local time and offset), sites
with their coordinates, sides, observers and qualities, and truth.json names each probe's
animal. The catalogue is imported with its manifest; its listings, a scoped identify, the
duplicate sweep scoped to a site (an animal filed twice by `catalogue move`, found and merged
back by a review's `same`), evaluate scoped to a site and export are checked against the
manifest. Then two surveys of 2026 come in as a researcher brings them in: each survey's prints (the
second's extracted from its photographs) identified against the catalogue, its identifications
written into the survey's spreadsheet of fields and imported. The capture histories of the whole season, scoped to one side, in all four
formats, equal the histories worked out here from the manifests and the truth; R reads the
RMark and secr files and the catalogue's views where it is installed, and Python reads the
views as the documentation shows.

    when_where_test.py --tool build/ci/tool/trel-compare --work DIR [--rscript Rscript]
"""
import argparse
import csv
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "browser"))
from browser_session import Checks  # the checks that count and report; no browser needed

# Between a true match and a new animal on synth's seasons.
THRESHOLD = "7"
SURVEYS = {"survey-1": ("2026-05-01", "2026-06-30"), "survey-2": ("2026-07-01", "2026-09-30")}
FIELDS = ["date", "site", "latitude", "longitude", "side", "observer", "quality"]


def run(args, cwd):
    result = subprocess.run(args, capture_output=True, text=True, cwd=cwd)
    if result.returncode != 0:
        sys.exit("%s exited %d: %s" % (" ".join(args), result.returncode, result.stderr))
    return result


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def csv_text(text):
    return list(csv.DictReader(text.splitlines()))


def write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)


def day(encounter):
    return encounter["date"][:10]


def in_scope(encounter, scope):
    """True iff the encounter meets every condition of `scope` ({field: set of values})."""
    return all(encounter[field] in values for field, values in scope.items())


class Histories:
    """The capture histories of `encounters` on `occasions`, worked out from the truth."""

    def __init__(self, encounters, occasions, scope):
        self.left_out = {"scope": 0, "undated": 0, "outside": 0, "individuals": 0}
        self.counts = {}  # individual: [encounters per occasion]
        self.seen = {}  # individual: [(day, site)] of its counted encounters
        individuals = set()
        for e in encounters:
            if not in_scope(e, scope):
                self.left_out["scope"] += 1
                continue
            individuals.add(e["individual"])
            if not e["date"]:
                self.left_out["undated"] += 1
                continue
            found = [k for k, (_, start, end) in enumerate(occasions) if start <= day(e) <= end]
            if not found:
                self.left_out["outside"] += 1
                continue
            counts = self.counts.setdefault(e["individual"], [0] * len(occasions))
            counts[found[0]] += 1
            self.seen.setdefault(e["individual"], []).append((day(e), e["site"], found[0]))
        self.left_out["individuals"] = len(individuals - set(self.counts))
        self.occasions = occasions

    def ch(self, individual):
        return "".join("1" if n else "0" for n in self.counts[individual])

    def summary(self):
        counted = sum(sum(c) for c in self.counts.values())
        return (
            "%d individuals on %d occasions from %d encounters; left out: %d without a date, "
            "%d outside the occasions, %d %s seen on no occasion, %d outside the scope"
            % (
                len(self.counts),
                len(self.occasions),
                counted,
                self.left_out["undated"],
                self.left_out["outside"],
                self.left_out["individuals"],
                "individual" if self.left_out["individuals"] == 1 else "individuals",
                self.left_out["scope"],
            )
        )


def is_comment(line):
    return line.startswith("#") or (line.startswith("/*") and line.endswith("*/"))


def data_lines(path):
    with open(path) as f:
        return [line for line in f.read().splitlines() if not is_comment(line)]


def comment_lines(path):
    with open(path) as f:
        return [line for line in f.read().splitlines() if is_comment(line)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rscript", default="")
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    check = Checks()

    run(
        [tool, "synth", "-o", "season", "--individuals", "60", "--encounters", "1-6"]
        + ["--probes", "24", "--new-fraction", "0.25", "--repeat-new", "1", "--photos"],
        work,
    )
    catalogued = read_csv(os.path.join(work, "season", "references.csv"))
    probes = {
        os.path.basename(r["path"]): r for r in read_csv(os.path.join(work, "season", "probes.csv"))
    }
    with open(os.path.join(work, "season", "truth.json")) as f:
        for t in json.load(f):
            probes[os.path.basename(t["probe"])]["individual"] = t["individual"] or t["animal"]
    check.true(
        any("T" in r["date"] for r in catalogued) and any(not r["quality"] for r in catalogued),
        "the manifest has dates with a time and encounters not graded",
    )

    imported = run(
        [tool, "catalogue", "import", "season/references"]
        + ["--manifest", "season/references.csv", "-o", "season.sqlite", "--by", "kim"],
        work,
    )
    check.equal(
        imported.stdout, "imported %d encounters into season.sqlite\n" % len(catalogued), "import"
    )

    # The listings give each encounter's fields as the manifest wrote them, and each
    # individual's summary.
    listed = csv_text(
        run(
            [tool, "catalogue", "list", "season.sqlite", "--encounters", "--format", "csv"], work
        ).stdout
    )
    check.equal(
        sorted((r["encounter"], r["individual"]) + tuple(r[f] for f in FIELDS) for r in listed),
        sorted((r["path"], r["individual"]) + tuple(r[f] for f in FIELDS) for r in catalogued),
        "list --encounters: every encounter with its fields as written",
    )
    summary = {}
    for r in catalogued:
        summary.setdefault(r["individual"], []).append(r)
    wanted = {
        name: {
            "encounters": str(len(rows)),
            "first_date": min(day(r) for r in rows),
            "last_date": max(day(r) for r in rows),
            "sites": str(len({r["site"] for r in rows})),
            "sides": ",".join(sorted({r["side"] for r in rows})),
        }
        for name, rows in summary.items()
    }
    got = csv_text(
        run(
            [tool, "catalogue", "list", "season.sqlite", "--individuals", "--format", "csv"], work
        ).stdout
    )
    check.equal({r.pop("individual"): r for r in got}, wanted, "list --individuals: the summaries")

    # Scoped identify: only encounters in scope are candidates, and a true match outside the
    # scope is not ranked, though it is first without the scope.
    scope = {"side": {"left"}, "site": {"Seal Bay", "North Point"}}
    in_scope_paths = {r["path"] for r in catalogued if in_scope(r, scope)}
    scoped = run(
        [tool, "identify", "season/probes", "season.sqlite", "--top", "0", "--where", "side=left"]
        + ["--where", "site=Seal Bay,North Point", "--format", "json"],
        work,
    )
    ranking = json.loads(scoped.stdout)
    check.equal(ranking["scope"], "where site=North Point,Seal Bay; side=left", "JSON's scope")
    check.equal(ranking["references"], len(in_scope_paths), "references in scope")
    ranked = {
        os.path.basename(p["probe"]): [r["individual"] for r in p["ranking"]]
        for p in ranking["probes"]
    }
    check.true(
        all(r["encounter"] in in_scope_paths for p in ranking["probes"] for r in p["ranking"]),
        "a scoped identify ranks only encounters in scope",
    )
    in_scope_individuals = {r["individual"] for r in catalogued if in_scope(r, scope)}
    check.true(
        all(sorted(names) == sorted(in_scope_individuals) for names in ranked.values()),
        "each probe ranks every individual in scope, once",
    )
    check.true(
        scoped.stderr.startswith(
            "ranked %d probes against %d references" % (len(probes), len(in_scope_paths))
        )
        and scoped.stderr.rstrip().endswith("; where site=North Point,Seal Bay; side=left"),
        "identify's closing line counts and names the scope: " + scoped.stderr.strip(),
    )
    outside = [
        p
        for p, r in sorted(probes.items())
        if r["individual"] in summary
        and not any(in_scope(e, scope) for e in summary[r["individual"]])
    ]
    check.true(outside, "a probe whose animal has no encounter in scope")
    whole = json.loads(
        run([tool, "identify", "season/probes", "season.sqlite", "--format", "json"], work).stdout
    )
    first = {os.path.basename(p["probe"]): p["ranking"][0]["individual"] for p in whole["probes"]}
    for probe in outside:
        check.true(
            probes[probe]["individual"] not in ranked[probe], probe + ": its animal not ranked"
        )
        check.equal(first[probe], probes[probe]["individual"], probe + ": first unscoped")
    table = run(
        [tool, "identify", "season/probes", "season.sqlite", "--top", "1", "--where", "side=left"],
        work,
    )
    check.equal(table.stdout.splitlines()[0], "where side=left", "the table states its scope")

    # An animal filed under a second name by mistake, as `catalogue move` files one of its
    # encounters: the duplicate sweep scoped to the site of both finds the pair, one scoped to
    # another site does not, and the review's `same` merges it back.
    at_site = [r for r in catalogued if r["site"] == "Seal Bay"]
    at_site_by = {}
    for r in at_site:
        at_site_by.setdefault(r["individual"], []).append(r)
    twice = sorted(name for name, rows in at_site_by.items() if len(rows) > 1)
    check.true(twice, "an animal seen twice at one site")
    kept, moved = at_site_by[twice[0]][0]["path"], at_site_by[twice[0]][1]["path"]
    run([tool, "catalogue", "move", "season.sqlite", moved, "Split 1", "--by", "kim"], work)
    swept, pairs = {}, {}
    for site in ["Seal Bay", "Gull Rock"]:
        swept[site] = run(
            [tool, "duplicates", "season.sqlite", "--below", "50", "--where", "site=" + site]
            + ["--format", "csv", "-o", "duplicates.csv"],
            work,
        )
        pairs[site] = read_csv(os.path.join(work, "duplicates.csv"))
    check.true(
        "%d of %d encounters searched" % (len(at_site), len(at_site)) in swept["Seal Bay"].stderr
        and swept["Seal Bay"].stderr.rstrip().endswith("where site=Seal Bay"),
        "duplicates searched the site's encounters, and says so: " + swept["Seal Bay"].stderr,
    )
    check.equal(
        [{r["encounter_a"], r["encounter_b"]} for r in pairs["Seal Bay"]],
        [{kept, moved}],
        "the sweep at the site finds the animal filed twice, and nothing else",
    )
    check.equal(pairs["Gull Rock"], [], "the sweep at another site does not")
    found = pairs["Seal Bay"][0] if pairs["Seal Bay"] else {}
    a, b = ("a", "b") if found.get("individual_a") == twice[0] else ("b", "a")
    write_csv(
        os.path.join(work, "duplicates-review.csv"),
        ["encounter_a", "individual_a", "encounter_b", "individual_b", "decision", "reviewer"],
        [
            [found.get("encounter_" + a), twice[0], found.get("encounter_" + b), "Split 1"]
            + ["same", "kim"]
        ],
    )
    merged = run(
        [tool, "catalogue", "apply", "season.sqlite", "duplicates-review.csv", "--by", "kim"], work
    )
    check.true(
        merged.stderr.endswith("applied: 1 merge, 0 kept apart, 0 pending\n"),
        "the review's pair merged: " + merged.stderr,
    )
    again = csv_text(
        run(
            [tool, "catalogue", "list", "season.sqlite", "--individuals", "--format", "csv"], work
        ).stdout
    )
    check.equal({r.pop("individual"): r for r in again}, wanted, "merged back as it was")
    run(
        [tool, "evaluate", "season.sqlite", "--leave-one-out", "--where", "site=Seal Bay"]
        + ["-o", "evaluation"],
        work,
    )
    with open(os.path.join(work, "evaluation", "summary.json")) as f:
        evaluated = json.load(f)
    check.equal(
        (evaluated["scope"], evaluated["encounters"], evaluated["probes"], evaluated["top1"]),
        (
            "where site=Seal Bay",
            len(at_site),
            sum(len(rows) for rows in at_site_by.values() if len(rows) > 1),
            1.0,
        ),
        "leave-one-out at one site",
    )

    # Two surveys of 2026, brought in the two ways a researcher has. The first: its prints and
    # a spreadsheet of their fields (a probe manifest), identified, decided as the review page
    # exports decisions (new animals named, here by synth's labels), and applied with the same
    # manifest. The second: its photographs made into prints by extract, with the anchors a
    # person clicks on the annotation page (here synth's print's, which lie in the photograph's
    # pixels), identified, and imported with a manifest of the survey's fields and the
    # individuals identified.
    season = list(catalogued)
    for survey, (start, end) in SURVEYS.items():
        files = sorted(p for p, r in probes.items() if start <= day(r) <= end)
        folder = os.path.join(work, "surveys", survey)
        os.makedirs(folder)
        for name in files:
            stem = os.path.join(work, "season", "probes", name[: -len(".json")])
            shutil.copy(stem + ".png", folder)
            if survey == "survey-1":
                shutil.copy(stem + ".json", folder)
                continue
            with open(stem + ".json") as f:
                anchors = " ".join("%r,%r" % tuple(point) for point in json.load(f)["anchors"])
            photo = os.path.join(folder, os.path.basename(stem) + ".png")
            run([tool, "extract", photo, "--anchors", anchors, "-o", folder], work)
        fields = os.path.join(folder, "fields.csv")
        write_csv(fields, ["path"] + FIELDS, [[n] + [probes[n][f] for f in FIELDS] for n in files])
        probes_named = ["--probe-manifest", fields] if survey == "survey-1" else [folder]
        run(
            [tool, "identify"]
            + probes_named
            + ["season.sqlite", "--top", "1"]
            + ["--new-above", THRESHOLD, "--format", "csv", "-o", survey + ".csv"],
            work,
        )
        decided = {
            os.path.basename(r["probe"]): r for r in read_csv(os.path.join(work, survey + ".csv"))
        }
        decisions, rows = [], []
        for name in files:
            known = probes[name]["individual"] in {r["individual"] for r in season}
            decision = decided[name]
            check.equal(decision["decision"], "match" if known else "new", survey + "/" + name)
            individual = decision["individual"] if known else probes[name]["individual"]
            check.equal(individual, probes[name]["individual"], survey + "/" + name + "'s animal")
            decisions.append(
                [decision["probe"], decision["decision"]]
                + ([individual, ""] if known else ["", individual])
            )
            rows.append([survey + "/" + name, individual] + [probes[name][f] for f in FIELDS])
            path = individual + "/" + name if survey == "survey-1" else survey + "/" + name
            season.append(dict(probes[name], path=path, individual=individual))
        if survey == "survey-1":
            write_csv(
                os.path.join(work, survey + "-decisions.csv"),
                ["probe", "decision", "individual", "name"],
                decisions,
            )
            applied = run(
                [tool, "catalogue", "apply", "season.sqlite", survey + "-decisions.csv"]
                + ["--probe-manifest", fields, "--by", "kim"],
                work,
            )
            # Each new animal once in this survey, so that each is one named new individual.
            new = [d[3] for d in decisions if d[1] == "new"]
            check.equal(len(set(new)), len(new), survey + ": each new animal seen once")
            check.equal(
                applied.stderr.splitlines()[-1],
                "applied: %d matches, %d new individual%s, 0 pending"
                % (len(files) - len(new), len(new), "" if len(new) == 1 else "s"),
                survey,
            )
            continue
        write_csv(
            os.path.join(work, survey + "-manifest.csv"), ["path", "individual"] + FIELDS, rows
        )
        added = run(
            [tool, "catalogue", "import", "surveys", "--manifest", survey + "-manifest.csv"]
            + ["-o", "season.sqlite", "--by", "kim"],
            work,
        )
        check.equal(
            added.stdout, "imported %d encounters into season.sqlite\n" % len(files), survey
        )

    # Capture histories, one side, by year from 2020 and by survey: 2019 falls outside.
    occasions = [("y%d" % y, "%d-01-01" % y, "%d-12-31" % y) for y in range(2020, 2026)]
    occasions += [(name, start, end) for name, (start, end) in SURVEYS.items()]
    write_csv(os.path.join(work, "occasions.csv"), ["occasion", "start", "end"], occasions)
    truth = Histories(season, occasions, {"side": {"left"}})
    check.true(truth.left_out["outside"] and truth.left_out["individuals"], "some left out")
    check.true(
        any(h.count("1") > 1 for h in map(truth.ch, truth.counts)), "some animals recaptured"
    )
    check.true(
        any(len({site for _, site, _ in seen}) > 1 for seen in truth.seen.values()),
        "some animals seen at several sites",
    )
    outputs = {"mark": "h.inp", "rmark": "h.tsv", "secr": "h", "matrix": "h.csv"}
    for form, output in outputs.items():
        written = run(
            [tool, "histories", "season.sqlite", "--occasions", "occasions.csv"]
            + ["--where", "side=left", "--format", form, "-o", output],
            work,
        )
        check.equal(
            written.stdout.splitlines()[:2], [truth.summary(), "scope: where side=left"], form
        )
    names = sorted(truth.counts)
    check.equal(
        data_lines(os.path.join(work, "h.inp")),
        ["/* %s */ %s 1;" % (name, truth.ch(name)) for name in names],
        "MARK's histories",
    )
    check.true(
        comment_lines(os.path.join(work, "h.inp"))[0].endswith("; where side=left */"),
        "MARK's header states the scope",
    )
    check.equal(
        data_lines(os.path.join(work, "h.tsv")),
        ["ch\tfreq\tindividual"] + ["%s\t1\t%s" % (truth.ch(n), n) for n in names],
        "RMark's table",
    )
    captures = sorted({(n, k + 1, site) for n, seen in truth.seen.items() for _, site, k in seen})
    got = []
    for line in data_lines(os.path.join(work, "h.captures.txt")):
        session, individual, occasion, site = re.fullmatch(
            r'(\S+) (\S+) (\d+) "(.*)"', line
        ).groups()
        got.append((session, individual, int(occasion), site))
    check.equal(sorted(got), [("1",) + c for c in captures], "secr's captures")
    detectors = [
        line.rsplit(" ", 2)[0].strip('"')
        for line in data_lines(os.path.join(work, "h.detectors.txt"))
    ]
    check.equal(detectors, sorted({site for _, _, site in captures}), "secr's detectors")
    matrix = csv_text("\n".join(data_lines(os.path.join(work, "h.csv"))))
    check.equal(
        [list(r.values()) for r in matrix],
        [
            [n]
            + [str(c) for c in truth.counts[n]]
            + [min(d for d, _, _ in truth.seen[n]), max(d for d, _, _ in truth.seen[n])]
            + [str(len({s for _, s, _ in truth.seen[n]}))]
            for n in names
        ],
        "the matrix",
    )

    # Python reads the views as the documentation shows.
    page = open(os.path.join(SOURCE, "docs", "reading-from-r-and-python.md")).read()
    try:
        import pandas  # noqa: F401

        block = re.search(r"```python\n(.*?)```", page, re.S).group(1)
        shutil.copy(os.path.join(work, "season.sqlite"), os.path.join(work, "catalogue.sqlite"))
        here = os.getcwd()
        os.chdir(work)
        read = {}
        exec(compile(block, "reading-from-r-and-python.md", "exec"), read)
        os.chdir(here)
        check.equal(
            sorted(zip(read["encounters"].path, read["encounters"].individual)),
            sorted((r["path"], r["individual"]) for r in season),
            "Python reads every encounter of the season",
        )
        check.equal(
            len(read["individuals"]), len({r["individual"] for r in season}), "and individuals"
        )
    except ImportError:
        print("Python's reading of the views skipped: no pandas (Debian's python3-pandas)")

    # R reads the RMark and secr files, and the views through RSQLite.
    if args.rscript:
        read_by_r(args.rscript, work, page, truth, season, check)
    else:
        print("R's reading skipped: no Rscript")

    # Export in scope; export of the whole season, imported again, exports the same files,
    # photographs included.
    left = run(
        [tool, "catalogue", "export", "season.sqlite", "-o", "left", "--where", "side=left"], work
    )
    check.equal(
        sorted(r["path"] for r in read_csv(os.path.join(work, "left", "manifest.csv"))),
        sorted(r["path"] for r in season if r["side"] == "left"),
        "export in scope: " + left.stderr.strip(),
    )
    run([tool, "catalogue", "export", "season.sqlite", "-o", "export"], work)
    exported = read_csv(os.path.join(work, "export", "manifest.csv"))
    check.true(
        all(os.path.isfile(os.path.join(work, "export", r["image"])) for r in exported),
        "every photograph the export names is in it",
    )
    run(
        [
            tool,
            "catalogue",
            "import",
            "export",
            "--manifest",
            "export/manifest.csv",
            "-o",
            "again.sqlite",
        ],
        work,
    )
    run([tool, "catalogue", "export", "again.sqlite", "-o", "again"], work)
    same = subprocess.run(
        ["diff", "-r", "export", "again"], cwd=work, capture_output=True, text=True
    )
    check.equal(same.stdout, "", "export, import, export: the same files")

    print("%d checks passed, %d failed" % (check.passed, check.failed))
    return 1 if check.failed else 0


def read_by_r(rscript, work, page, truth, season, check):
    script = os.path.join(HERE, "..", "histories", "read_histories.R")
    run([rscript, script, "h.tsv", "h.captures.txt", "h.detectors.txt", "by-r.txt"], work)
    with open(os.path.join(work, "by-r.txt")) as f:
        by_r = [line.rstrip("\n").split("|") for line in f]
    check.equal(
        [line[1:] for line in by_r if line[0] == "rmark"],
        [[truth.ch(n), "1", n] for n in sorted(truth.counts)],
        "R reads RMark's table, leading zeros kept",
    )
    check.equal(
        len([line for line in by_r if line[0] == "capture"]),
        len({(n, k) + (s,) for n, seen in truth.seen.items() for _, s, k in seen}),
        "R reads secr's captures",
    )
    # The matrix as the manual reads it: the occasions keep their names.
    matrix = run(
        [
            rscript,
            "-e",
            'cat(names(read.csv("h.csv", skip = 2, check.names = FALSE)), sep = "\\n")',
        ],
        work,
    )
    check.equal(
        matrix.stdout.split("\n")[:-1],
        ["individual"]
        + [name for name, _, _ in truth.occasions]
        + ["first_seen", "last_seen", "sites"],
        "R reads the matrix's columns by the occasions' names",
    )
    if subprocess.run([rscript, "-e", "library(RSQLite)"], capture_output=True).returncode != 0:
        print("R's reading of the views skipped: no RSQLite (Debian's r-cran-rsqlite)")
        return
    block = re.search(r"```r\n(.*?)```", page, re.S).group(1)
    block += (
        "writeLines(as.character(c(nrow(encounters), nrow(individuals),"
        ' sum(is.na(encounters$quality)))), "views-by-r.txt")\n'
    )
    with open(os.path.join(work, "views.R"), "w") as f:
        f.write(block)
    run([rscript, "views.R"], work)
    with open(os.path.join(work, "views-by-r.txt")) as f:
        got = f.read().split()
    check.equal(
        got,
        [
            str(len(season)),
            str(len({r["individual"] for r in season})),
            str(sum(not r["quality"] for r in season)),
        ],
        "R reads the views: encounters, individuals, ungraded ones as NA",
    )


if __name__ == "__main__":
    sys.exit(main())
