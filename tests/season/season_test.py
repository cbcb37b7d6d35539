#!/usr/bin/env python3
"""A field season from import to apply, with the built tool and the review page in headless
Chromium, as a researcher works it.

synth writes a season (individuals of 1 to 7 encounters with photographs, a batch of probes of
which some show animals not in the catalogue, one of them seen twice); catalogue import reads
it with its manifest; identify ranks the batch by individual and compares its probes among
themselves (--within-batch); review writes the site, which finds the photographs through the
catalogue. In the page, by keys: the best candidate matched for each known probe, a new
individual named for each new animal seen once, the new animal seen twice left unnamed (apply
joins it), one known probe unsure. The exported decisions.csv is applied (--by tester,
--join-below). Then the catalogue holds every matched probe under its true individual with its
photograph, the animal seen twice as one individual of two encounters, each other new animal
once, the unsure probe pending and absent; history lists import and apply with who and when;
undo gives back an export identical, byte for byte, to the one before the apply.

    season_test.py --tool build/ci/tool/trel-compare --work DIR

Chromium and ChromeDriver are looked for in TREL_CHROMIUM and TREL_CHROMEDRIVER, then on PATH.
Where a browser cannot be had or started, prints one line starting with SKIPPED and exits 77.
"""
import argparse
import csv
import filecmp
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_session import Checks, skip, start_browser, wait_for

PAGE = "season"

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError as e:
    skip(PAGE, "no WebDriver client for Python (Debian's python3-selenium): %s" % e)

# The threshold between a match and a new animal on this synthetic season: true matches score
# well below it, different animals far above.
THRESHOLD = "7"
TESTER = "tester"


def run(args, cwd):
    result = subprocess.run(args, capture_output=True, text=True, cwd=cwd)
    if result.returncode != 0:
        sys.exit("%s exited %d: %s" % (" ".join(args), result.returncode, result.stderr))
    return result


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def export(tool, catalogue, folder, cwd):
    """The catalogue exported into a new `folder`; returns the manifest's rows."""
    shutil.rmtree(os.path.join(cwd, folder), ignore_errors=True)
    run([tool, "catalogue", "export", catalogue, "-o", folder], cwd)
    return read_csv(os.path.join(cwd, folder, "manifest.csv"))


def same_tree(a, b):
    """True iff the two folders hold the same files with the same bytes."""

    def files(root):
        found = []
        for folder, _, names in os.walk(root):
            found += [os.path.relpath(os.path.join(folder, n), root) for n in names]
        return sorted(found)

    names = files(a)
    if names != files(b):
        return False
    match, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
    return not mismatch and not errors


def press(driver, key):
    driver.find_element(By.TAG_NAME, "body").send_keys(key)


def text(driver, selector):
    return driver.find_element(By.CSS_SELECTOR, selector).text


def take_decisions(driver, check, site, probes, plan):
    """Decides each probe of the page by keys as `plan` says; returns the page's export."""
    driver.get("file://" + os.path.join(site, "index.html"))
    wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
    reviewer = driver.find_element(By.ID, "reviewer")
    reviewer.clear()
    reviewer.send_keys(TESTER)
    driver.execute_script("document.activeElement && document.activeElement.blur()")
    # The page opens where it was left; the review starts from the first probe.
    press(driver, Keys.HOME)
    for i, probe in enumerate(probes):
        check.equal(text(driver, "#probe-name"), probe, "probe %d is shown in batch order" % i)
        action, argument = plan[probe]
        if action == "match":
            # The best candidate is the one shown first.
            check.true(
                "#1 %s" % argument in text(driver, "#facts"),
                "%s: its true individual first" % probe,
            )
            press(driver, "1")
        elif action == "unsure":
            press(driver, "3")
        else:
            field = driver.find_element(By.ID, "new-name")
            field.clear()
            if argument:
                field.send_keys(argument + Keys.ENTER)
            else:
                driver.execute_script("document.activeElement && document.activeElement.blur()")
                press(driver, "2")
            driver.execute_script("document.activeElement && document.activeElement.blur()")
    check.equal(
        text(driver, "#progress"),
        "%d of %d decided" % (len(probes), len(probes)),
        "every probe decided",
    )
    downloads = driver.downloads
    exported = os.path.join(downloads, "decisions.csv")
    driver.find_element(By.ID, "export").click()
    wait_for(lambda: os.path.isfile(exported) and os.path.getsize(exported) > 0)
    return exported


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    check = Checks()

    # The season, and the catalogue imported from it.
    run(
        [tool, "synth", "-o", "season", "--individuals", "150", "--encounters", "1-7"]
        + ["--probes", "16", "--new-fraction", "0.25", "--repeat-new", "1", "--photos"],
        work,
    )
    run(
        [tool, "catalogue", "import", "season/references"]
        + ["--manifest", "season/references.csv", "-o", "season.sqlite", "--by", TESTER],
        work,
    )
    with open(os.path.join(work, "season", "truth.json")) as f:
        truth = {t["probe"]: t for t in json.load(f)}
    probes = sorted(os.path.join("season", p) for p in truth)
    individual = {p: truth[os.path.relpath(p, "season")]["individual"] for p in probes}
    animal = {p: truth[os.path.relpath(p, "season")].get("animal") for p in probes}
    new = [p for p in probes if individual[p] is None]
    seen_twice = [p for p in new if sum(animal[q] == animal[p] for q in new) == 2]
    check.equal(len(seen_twice), 2, "one new animal is seen twice in the batch")
    check.true(len(new) > len(seen_twice), "other new animals are seen once")

    # identify by individual (the default on a catalogue of several encounters each), the
    # batch's probes compared among themselves.
    identified = run(
        [tool, "identify", "season/probes", "season.sqlite", "--top", "3"]
        + ["--new-above", THRESHOLD, "--within-batch", "--format", "csv", "-o", "results.csv"],
        work,
    )
    check.true(
        "of probes alike within the batch" in identified.stderr,
        "identify says how many probes look alike: " + identified.stderr.strip(),
    )
    rows = read_csv(os.path.join(work, "results.csv"))
    ranked = {}
    for row in rows:
        if not row["looks_like"]:
            ranked.setdefault(row["probe"], []).append(row)
    check.equal(sorted(ranked), probes, "every probe ranked")
    for probe in probes:
        names = [r["individual"] for r in ranked[probe]]
        check.equal(len(set(names)), len(names), "%s: one row per individual" % probe)
        suggested = ranked[probe][0]["decision"]
        check.equal(suggested, "new" if individual[probe] is None else "match", probe)
        if individual[probe] is not None:
            check.equal(names[0], individual[probe], "%s: its individual first" % probe)
    alike = sorted((r["probe"], r["looks_like"]) for r in rows if r["looks_like"])
    check.true(
        (seen_twice[0], seen_twice[1]) in alike and (seen_twice[1], seen_twice[0]) in alike,
        "the two probes of one new animal look like each other",
    )
    check.true(
        all(individual[a] == individual[b] for a, b in alike if a not in seen_twice),
        "the other probes alike are of one known individual: %r" % alike,
    )

    # The review site finds the photographs through the catalogue alone.
    run([tool, "review", "results.csv", "-o", "site", "--catalogue", "season.sqlite"], work)

    known = [p for p in probes if individual[p] is not None]
    unsure = known[-1]
    plan = {}
    for probe in known:
        plan[probe] = ("unsure", None) if probe == unsure else ("match", individual[probe])
    names = {}
    for k, probe in enumerate(p for p in new if p not in seen_twice):
        names[probe] = "Season %d" % (k + 1)
        plan[probe] = ("new", names[probe])
    for probe in seen_twice:
        plan[probe] = ("new", "")

    profile = tempfile.mkdtemp(prefix="trel-season-profile-")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    try:
        driver = start_browser(PAGE, downloads, profile)
        driver.downloads = downloads
        try:
            driver.get("file://" + os.path.join(work, "site", "index.html"))
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
            # The look-alike shown beside the candidates of the first probe seen twice.
            for chip in driver.find_elements(By.CSS_SELECTOR, "#probes .chip"):
                if int(chip.get_attribute("data-index")) == probes.index(seen_twice[0]):
                    chip.click()
                    break
            check.true(
                "looks like probe " + seen_twice[1] in text(driver, "#looks-like"),
                "the page shows the look-alike of a new animal seen twice",
            )
            decisions_file = take_decisions(driver, check, os.path.join(work, "site"), probes, plan)
        finally:
            driver.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if not os.path.isfile(decisions_file):
        print("FAILED: no decisions.csv downloaded")
        return 1
    decisions = {r["probe"]: r for r in read_csv(decisions_file)}
    check.equal(sorted(decisions), probes, "decisions.csv has every probe")
    check.equal(
        {r["reviewer"] for r in decisions.values()}, {TESTER}, "decisions.csv names the reviewer"
    )
    shutil.copy(decisions_file, os.path.join(work, "decisions.csv"))

    # Applied, by the file the page exported, as it is.
    before = export(tool, "season.sqlite", "before", work)
    applied = run(
        [tool, "catalogue", "apply", "season.sqlite", "decisions.csv"]
        + ["--by", TESTER, "--join-below", THRESHOLD],
        work,
    )
    matched = len(known) - 1
    check.equal(
        applied.stderr,
        "applied: %d matches, %d new individuals (1 of them seen more than once, %d encounters "
        "in all), 1 pending\n" % (matched, len(names) + 1, len(new)),
        "apply's summary",
    )
    check.true(unsure in applied.stdout, "the unsure probe is listed as pending")

    after = export(tool, "season.sqlite", "after", work)
    check.equal(len(after), len(before) + len(probes) - 1, "one encounter more per decided probe")

    def encounter_of(probe):
        found = [r for r in after if r["path"].endswith("/" + os.path.basename(probe))]
        return found[0] if len(found) == 1 else None

    for probe in known:
        row = encounter_of(probe)
        if probe == unsure:
            check.equal(row, None, "the unsure probe is not in the catalogue")
            continue
        check.true(
            row and row["individual"] == individual[probe],
            "%s under its true individual %s" % (probe, individual[probe]),
        )
        if row:
            # The export carries the photograph, named from the folder as the manifest names it.
            photograph = os.path.join(work, "after", row["image"])
            check.true(
                row["image"]
                and os.path.isfile(photograph)
                and filecmp.cmp(photograph, os.path.join(work, probe[:-5] + ".png")),
                "%s with its photograph" % probe,
            )
    for probe, name in names.items():
        row = encounter_of(probe)
        check.true(row and row["individual"] == name, "%s is the new individual %s" % (probe, name))
        check.equal(
            sum(r["individual"] == name for r in after), 1, "%s seen once, one encounter" % name
        )
    twice = [encounter_of(p) for p in seen_twice]
    check.true(
        all(twice) and twice[0]["individual"] == twice[1]["individual"],
        "the new animal seen twice is one individual",
    )
    if all(twice):
        joined = twice[0]["individual"]
        check.true(re.fullmatch(r"new-\d{4}-\d{3}", joined), "named by the pattern: " + joined)
        check.equal(sum(r["individual"] == joined for r in after), 2, "of two encounters")

    # The log: the import and the apply, each with who and when.
    history = read_csv_text(
        run([tool, "catalogue", "history", "season.sqlite", "--format", "csv"], work).stdout
    )
    steps = {}
    for row in history:
        steps.setdefault(row["change"], row)
    check.equal([s["what"] for s in steps.values()], ["import", "apply"], "history's steps")
    for step in steps.values():
        check.equal(step["by"], TESTER, "change %s by the tester" % step["change"])
        check.true(
            re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", step["at"]),
            "change %s says when: %r" % (step["change"], step["at"]),
        )
    logged = {r["encounter"]: r["individual"] for r in history if r["what"] == "apply"}
    # Each match taken on the page is logged with what the ranking said of it: the best.
    matched = [r for r in history if r["what"] == "apply" and r["rank"]]
    check.true(matched, "the apply logs its matches' ranks")
    check.equal({r["rank"] for r in matched}, {"1"}, "each match is of the best candidate")
    check.true(all(r["score"] and r["pairs"] for r in matched), "with its score and pairs")
    check.equal(
        logged,
        {r["path"]: r["individual"] for r in after if r["path"] not in by_before(before)},
        "every encounter the apply added is logged under its individual",
    )

    # Undone: the export before the apply, byte for byte.
    run([tool, "catalogue", "undo", "season.sqlite", "--by", TESTER], work)
    export(tool, "season.sqlite", "undone", work)
    check.true(
        same_tree(os.path.join(work, "before"), os.path.join(work, "undone")),
        "undo gives back the export before the apply, byte for byte",
    )
    history = read_csv_text(
        run([tool, "catalogue", "history", "season.sqlite", "--format", "csv"], work).stdout
    )
    check.equal(history[-1]["what"], "undo", "the undo is a step of the log")

    print("%d checks passed, %d failed" % (check.passed, check.failed))
    return 1 if check.failed else 0


def by_before(rows):
    return {r["path"] for r in rows}


def read_csv_text(text):
    return list(csv.DictReader(text.splitlines()))


if __name__ == "__main__":
    sys.exit(main())
