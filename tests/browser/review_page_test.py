#!/usr/bin/env python3
"""The review page in a real browser: headless Chromium driven through ChromeDriver.

Makes a small batch with the tool itself (synthetic catalogue with photographs, a catalogue
file with metadata, identify as CSV, review with a threshold), opens the site from disk and
checks that every probe and every candidate is shown with its facts and metadata, that the
decision keys decide, that decisions survive a reload, that the exported decisions.csv says what
was decided and by whom, that a decisions.csv loads back, that the list sorts and filters, that
the pictures zoom and show without the overlay, that look-alikes within the batch are shown, and
that a duplicates CSV is reviewed pair by pair. axe-core (no serious or critical violation) and
the W3C Nu validator (no error) check the pages. Leaves a screenshot of the page at 1280 by 800
in the work folder.

    review_page_test.py --tool build/ci/tool/trel-compare --work build/ci/tests/review/review-page \
        --checkers tools/checkers/node_modules

Chromium and ChromeDriver are looked for in TREL_CHROMIUM and TREL_CHROMEDRIVER, then on PATH.
Where a browser cannot be had or started, prints one line starting with SKIPPED and exits 77.
"""
import argparse
import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_session import Checkers, Checks, skip, start_browser, wait_for

PAGE = "review page"

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError as e:
    skip(PAGE, "no WebDriver client for Python (Debian's python3-selenium): %s" % e)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("%s exited %d: %s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


def review(tool, results, site, work, *more):
    """The review site of these results against the batch's catalogue file."""
    catalogue = ["--catalogue", os.path.join(work, "cat.sqlite")]
    images = ["--images", os.path.join(work, "cat", "references")]
    run([tool, "review", results, "-o", site] + catalogue + images + list(more))


def make_site(tool, work):
    """The batch and its review site; returns the site's folder and the results' rows."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    cat = os.path.join(work, "cat")
    run([tool, "synth", "-o", cat, "--individuals", "20", "--probes", "3", "--photos"])
    sqlite = os.path.join(work, "cat.sqlite")
    # Each encounter with metadata, which the page shows under the candidate.
    manifest = os.path.join(work, "manifest.csv")
    with open(manifest, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["path", "individual", "date", "site", "side"])
        for name in sorted(os.listdir(os.path.join(cat, "references"))):
            if name.endswith(".json"):
                stem = name[: -len(".json")]
                writer.writerow([name, stem, "2024-05-01", "bay-" + stem, "left"])
    run(
        [
            tool,
            "catalogue",
            "import",
            os.path.join(cat, "references"),
            "-o",
            sqlite,
            "--manifest",
            manifest,
        ]
    )
    results = os.path.join(work, "results.csv")
    with open(results, "w") as out:
        out.write(
            run(
                [
                    tool,
                    "identify",
                    os.path.join(cat, "probes"),
                    sqlite,
                    "--format",
                    "csv",
                    "--top",
                    "3",
                ]
            )
        )
    with open(results, newline="") as f:
        rows = list(csv.DictReader(f))
    # A threshold between the best scores: the probe of the lowest is suggested a match, the
    # others new individuals.
    best = sorted(float(r["score"]) for r in rows if r["rank"] == "1")
    threshold = (best[0] + best[1]) / 2
    site = os.path.join(work, "site")
    review(tool, results, site, work, "--new-above", repr(threshold))
    return site, rows, threshold


def make_look_alike_site(tool, work, rows):
    """The batch's results with a row of another probe that the first one looks like, as
    identify --within-batch writes them; returns the site's folder."""
    results = os.path.join(work, "within.csv")
    probes = []
    for row in rows:
        if row["probe"] not in probes:
            probes.append(row["probe"])
    with open(results, "w", newline="") as out:
        writer = csv.writer(out)
        columns = list(rows[0].keys()) + ["looks_like"]
        writer.writerow(columns)
        for row in rows:
            writer.writerow([row[c] for c in columns[:-1]] + [""])
            if row["probe"] == probes[0] and row["rank"] == "1":
                alike = {"probe": probes[0], "rank": "1", "score": "3.25", "pairs": "9"}
                alike.update(looks_like=probes[1], scope=row["scope"])
                writer.writerow([alike.get(c, "") for c in columns])
    site = os.path.join(work, "within-site")
    review(tool, results, site, work)
    return site


def make_duplicates_site(tool, work):
    """The duplicate search's first two pairs, as CSV, and their review site; returns the site's
    folder and the pairs' rows."""
    sqlite = os.path.join(work, "cat.sqlite")
    found = run([tool, "duplicates", sqlite, "--below", "1000", "--format", "csv"]).splitlines()
    pairs = os.path.join(work, "duplicates.csv")
    with open(pairs, "w", newline="") as out:
        out.write("\n".join(found[:3]) + "\n")
    site = os.path.join(work, "duplicates-site")
    review(tool, pairs, site, work)
    with open(pairs, newline="") as f:
        return site, list(csv.DictReader(f))


OBJECT_NAMES = ["__proto__", "constructor", "toString", "hasOwnProperty", "valueOf"]


def make_named_site(tool, work, names, tag):
    """A site for probes of these names; their files are missing, so each is shown with its
    problem. Returns the site's folder."""
    results = os.path.join(work, tag + ".csv")
    with open(results, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["probe", "rank", "individual", "encounter", "score", "pairs"])
        for name in names:
            writer.writerow([name, 1, "ind-000", "references/ind-000.json", "1.0", 5])
    site = os.path.join(work, tag + "-site")
    # Status 1: the probes' files are missing, which the site shows.
    subprocess.run([tool, "review", results, "-o", site], capture_output=True, check=False)
    return site


def local_path(url):
    """The file a file:// URL names."""
    parsed = urllib.parse.urlparse(url)
    return urllib.parse.unquote(parsed.path) if parsed.scheme == "file" else ""


def text(driver, selector):
    return driver.find_element(By.CSS_SELECTOR, selector).text


def press(driver, key):
    driver.find_element(By.TAG_NAME, "body").send_keys(key)


def live_html(driver, path):
    """The page as the script left it, as a file the validator can read."""
    with open(path, "w") as f:
        f.write(
            "<!DOCTYPE html>\n" + driver.execute_script("return document.documentElement.outerHTML")
        )
    return path


def open_page(driver, site):
    driver.get("file://" + os.path.join(site, "index.html"))
    wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))


def chip_states(driver):
    """Each listed probe as (its batch position, its decision class or "")."""
    states = []
    for chip in driver.find_elements(By.CSS_SELECTOR, "#probes .chip"):
        decided = [c for c in chip.get_attribute("class").split() if c.startswith("decided-")]
        states.append((int(chip.get_attribute("data-index")), decided[0] if decided else ""))
    return states


def blur(driver):
    driver.execute_script("document.activeElement && document.activeElement.blur()")


def choose(driver, select_id, value):
    Select(driver.find_element(By.ID, select_id)).select_by_value(value)


def export(driver, downloads):
    """Clicks export; returns the rows of the downloaded decisions.csv (header first)."""
    exported = os.path.join(downloads, "decisions.csv")
    if os.path.exists(exported):
        os.remove(exported)
    driver.find_element(By.ID, "export").click()
    wait_for(lambda: os.path.isfile(exported) and os.path.getsize(exported) > 0)
    if not os.path.isfile(exported):
        return []
    with open(exported, newline="") as f:
        return list(csv.reader(f))


def current_chip_in_view(driver):
    return driver.execute_script(
        """
        const chip = document.querySelector("#probes .current");
        const list = document.querySelector("#probe-list nav").getBoundingClientRect();
        if (!chip) return false;
        const box = chip.getBoundingClientRect();
        return box.top >= list.top - 1 && box.bottom <= list.bottom + 1;
        """
    )


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checkers", default="", help="the node_modules folder of tools/checkers")
    args = parser.parse_args()
    work = os.path.abspath(args.work)

    site, rows, threshold = make_site(args.tool, work)
    probes = []
    for row in rows:
        if not probes or probes[-1][0] != row["probe"]:
            probes.append((row["probe"], []))
        probes[-1][1].append(row)
    suggested_new = [float(c[0]["score"]) > threshold for _, c in probes]
    duplicates_site, pairs = make_duplicates_site(args.tool, work)
    within_site = make_look_alike_site(args.tool, work, rows)
    checkers = Checkers(os.path.abspath(args.checkers) if args.checkers else "")

    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    check = Checks()
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(PAGE, downloads, profile)
        driver.set_script_timeout(60)
        try:
            open_page(driver, site)
            check.equal(len(driver.find_elements(By.TAG_NAME, "h1")), 1, "one h1")

            # Every probe, each with every candidate, in the results' order.
            for i, (probe, candidates) in enumerate(probes):
                check.equal(text(driver, "#probe-name"), probe, "probe %d's name" % i)
                check.equal(
                    text(driver, "#position"),
                    "Probe %d of %d" % (i + 1, len(probes)),
                    "probe %d's position" % i,
                )
                check.equal(
                    text(driver, "#suggestion"),
                    "Suggested: new individual"
                    if suggested_new[i]
                    else "Suggested: match " + candidates[0]["individual"],
                    "probe %d's suggested decision" % i,
                )
                check.true(
                    "suggested-" in driver.find_element(By.ID, "suggestion").get_attribute("class"),
                    "probe %d's suggestion is coloured" % i,
                )
                with open(probe) as f:
                    elements = len(json.load(f)["elements"])
                cards = driver.find_elements(By.CSS_SELECTOR, ".candidate")
                check.equal(
                    [
                        (c.get_attribute("data-rank"), c.get_attribute("data-individual"))
                        for c in cards
                    ],
                    [(r["rank"], r["individual"]) for r in candidates],
                    "probe %d's candidates" % i,
                )
                for k, card in enumerate(cards):
                    thumbnail = card.find_elements(By.CSS_SELECTOR, "object.thumbnail")
                    check.true(
                        thumbnail
                        and os.path.isfile(local_path(thumbnail[0].get_attribute("data"))),
                        "probe %d candidate %d has its picture" % (i, k),
                    )
                    check.true(
                        thumbnail and thumbnail[0].get_attribute("aria-label"),
                        "probe %d candidate %d's picture is labelled" % (i, k),
                    )
                    check.true(
                        "bay-" + candidates[k]["individual"] in card.text,
                        "probe %d candidate %d's metadata under it" % (i, k),
                    )
                    check.true(
                        re.search(r"\b\d+ of %d elements paired" % elements, card.text),
                        "probe %d candidate %d: k of n elements paired" % (i, k),
                    )
                # Each candidate in turn, drawn large with its facts.
                for k, row in enumerate(candidates):
                    check.true(
                        "#%s %s" % (row["rank"], row["individual"]) in text(driver, "#facts"),
                        "probe %d candidate %d's facts" % (i, k),
                    )
                    check.true(
                        os.path.isfile(
                            local_path(driver.find_element(By.ID, "picture").get_attribute("data"))
                        ),
                        "probe %d candidate %d drawn large" % (i, k),
                    )
                    press(driver, Keys.ARROW_DOWN)
                for _ in candidates:
                    press(driver, Keys.ARROW_UP)
                check.true("#1 " in text(driver, "#facts"), "arrow up back to the best")
                press(driver, Keys.ARROW_RIGHT)
            check.equal(
                text(driver, "#position"),
                "Probe %d of %d" % (len(probes), len(probes)),
                "arrow right stops at the last probe",
            )
            for _ in probes:
                press(driver, Keys.ARROW_LEFT)
            check.equal(
                text(driver, "#position"),
                "Probe 1 of %d" % len(probes),
                "arrow left goes back to the first probe",
            )

            # Aligned and back.
            press(driver, "a")
            check.true(
                driver.find_element(By.ID, "picture")
                .get_attribute("data")
                .endswith("-aligned.svg"),
                "A shows the probe aligned on the candidate",
            )
            press(driver, "a")

            # Zoom, and the photographs without the overlay.
            press(driver, "+")
            check.equal(text(driver, "#zoom"), "150%", "+ zooms in")
            check.equal(
                driver.find_element(By.ID, "picture").get_attribute("style"),
                "width: 150%; height: 150%;",
                "the picture is drawn at 150%",
            )
            press(driver, "0")
            check.equal(text(driver, "#zoom"), "100%", "0 zooms back to fit")
            press(driver, "o")
            check.true(driver.find_element(By.ID, "plain").is_displayed(), "O: photographs only")
            check.true(
                not driver.find_element(By.ID, "picture").is_displayed(),
                "O hides the drawn picture",
            )
            for side in ["plain-probe", "plain-candidate"]:
                check.true(
                    wait_for(
                        lambda: driver.execute_script(
                            "const i = document.getElementById(arguments[0]);"
                            "return i.complete && i.naturalWidth > 0 && i.alt !== ''",
                            side,
                        )
                    ),
                    "%s: its photograph, loaded and labelled" % side,
                )
            press(driver, "o")
            check.true(driver.find_element(By.ID, "picture").is_displayed(), "O again: the overlay")

            # The reviewer's name: typed keys are not commands.
            reviewer = driver.find_element(By.ID, "reviewer")
            reviewer.clear()
            reviewer.send_keys("Reviewer 2")
            blur(driver)
            check.equal(
                text(driver, "#progress"), "0 of 3 decided", "typing a name decides nothing"
            )

            # Decide: match the first probe with its best candidate, unsure of the second's
            # runner-up, a new individual named in the field for the third. Each decision
            # moves on.
            expected = {}
            press(driver, "1")
            expected[probes[0][0]] = ["match", probes[0][1][0]["individual"], "", "Reviewer 2"]
            check.equal(
                text(driver, "#position"),
                "Probe 2 of %d" % len(probes),
                "a decision moves to the next probe",
            )
            press(driver, Keys.ARROW_DOWN)
            press(driver, "3")
            expected[probes[1][0]] = ["unsure", probes[1][1][1]["individual"], "", "Reviewer 2"]
            name = driver.find_element(By.ID, "new-name")
            name.send_keys("Hope 3" + Keys.ENTER)
            blur(driver)
            expected[probes[2][0]] = ["new", "", "Hope 3", "Reviewer 2"]
            check.equal(
                text(driver, "#decision"),
                "Decided: new individual named Hope 3 (by Reviewer 2)",
                "the last probe's decision is shown with its name and reviewer",
            )
            check.equal(text(driver, "#progress"), "3 of 3 decided", "progress")

            # Kept across a reload.
            driver.refresh()
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
            check.equal(text(driver, "#progress"), "3 of 3 decided", "progress after a reload")
            check.equal(
                chip_states(driver),
                [(0, "decided-match"), (1, "decided-unsure"), (2, "decided-new")],
                "each probe's decision after a reload",
            )
            check.equal(
                driver.find_element(By.ID, "reviewer").get_attribute("value"),
                "Reviewer 2",
                "the reviewer's name is kept",
            )
            driver.find_elements(By.CSS_SELECTOR, "#probes .chip")[0].click()
            check.equal(
                text(driver, "#decision"),
                "Decided: match %s (by Reviewer 2)" % probes[0][1][0]["individual"],
                "the first probe's decision after a reload",
            )

            # Sorted by margin and filtered.
            margins = [float(c[0]["margin"]) for _, c in probes]
            choose(driver, "order", "margin")
            check.equal(
                [i for i, _ in chip_states(driver)],
                sorted(range(len(probes)), key=lambda i: margins[i]),
                "probes by smallest margin first",
            )
            choose(driver, "order", "margin-desc")
            check.equal(
                [i for i, _ in chip_states(driver)],
                sorted(range(len(probes)), key=lambda i: -margins[i]),
                "probes by largest margin first",
            )
            choose(driver, "order", "batch")
            choose(driver, "filter", "unsure")
            check.equal(chip_states(driver), [(1, "decided-unsure")], "only the unsure probe")
            choose(driver, "filter", "suggested-new")
            check.equal(
                [i for i, _ in chip_states(driver)],
                [i for i, new in enumerate(suggested_new) if new],
                "only the probes suggested new",
            )
            choose(driver, "filter", "undecided")
            check.equal(chip_states(driver), [], "no probe is undecided")
            choose(driver, "filter", "all")
            blur(driver)

            driver.save_screenshot(os.path.join(work, "review-page.png"))
            violations = checkers.axe_violations(driver)
            check.equal(violations, [], "axe-core: serious or critical violations of the page")
            pages = [
                os.path.join(site, "index.html"),
                live_html(driver, os.path.join(work, "live.html")),
            ]

            # Exported and read back.
            exported = export(driver, downloads)
            check.true(exported, "decisions.csv is downloaded")
            if exported:
                check.equal(
                    exported[0],
                    ["probe", "decision", "individual", "name", "reviewer"]
                    + ["rank", "score", "pairs", "margin"],
                    "decisions.csv header",
                )
                check.equal({r[0]: r[1:5] for r in exported[1:]}, expected, "decisions.csv rows")
                # A match carries what the ranking said of its candidate, every digit of it.
                numbers = {r[0]: r[5:] for r in exported[1:]}
                best = probes[0][1][0]
                check.equal(
                    numbers[probes[0][0]],
                    [
                        best["rank"],
                        repr(float(best["score"])),
                        best["pairs"],
                        repr(float(best["margin"])),
                    ],
                    "a match's rank, score, pairs and margin",
                )
                check.equal(numbers[probes[2][0]], ["", "", "", ""], "a new individual has none")

            # Loaded back into a fresh page: another reviewer's file, with a row of another
            # batch and a name that looks like markup, which stays text.
            driver.execute_script("localStorage.clear()")
            driver.refresh()
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
            check.equal(text(driver, "#progress"), "0 of 3 decided", "a fresh page")
            loaded_file = os.path.join(work, "second-reviewer.csv")
            markup = '<img src="x" id="injected">'
            with open(loaded_file, "w", newline="") as f:
                writer = csv.writer(f)
                writer.writerow(["probe", "decision", "individual", "name", "reviewer"])
                writer.writerow([probes[0][0], "match", probes[0][1][0]["individual"], "", "Bo"])
                writer.writerow([probes[1][0], "", "", "", ""])
                writer.writerow([probes[2][0], "new", "", markup, "Bo"])
                writer.writerow(["elsewhere/probe-99.json", "new", "", "", "Bo"])
                writer.writerow([probes[1][0], "maybe", "", "", "Bo"])
            driver.find_element(By.ID, "load").send_keys(loaded_file)
            wait_for(lambda: text(driver, "#load-report"))
            check.equal(
                text(driver, "#load-report"),
                "second-reviewer.csv: loaded 2 decisions; 1 row not of this batch; "
                "1 with an unknown decision, left out",
                "what the load says",
            )
            check.equal(
                chip_states(driver),
                [(0, "decided-match"), (1, ""), (2, "decided-new")],
                "the loaded decisions",
            )
            check.equal(
                driver.find_elements(By.ID, "injected"), [], "a loaded name is never markup"
            )
            broken = os.path.join(work, "broken.csv")
            with open(broken, "w") as f:
                f.write('probe,decision\n"%s,unsure\n' % probes[0][0])
            driver.find_element(By.ID, "load").send_keys(broken)
            wait_for(lambda: text(driver, "#load-report").startswith("broken.csv"))
            check.equal(
                text(driver, "#load-report"),
                "broken.csv: not a decisions.csv (no header row, or a quote left open)",
                "a file that is no CSV is said to be none",
            )
            check.equal(
                chip_states(driver),
                [(0, "decided-match"), (1, ""), (2, "decided-new")],
                "a file that is no CSV changes nothing",
            )
            driver.find_elements(By.CSS_SELECTOR, "#probes .chip")[2].click()
            check.equal(
                text(driver, "#decision"),
                "Decided: new individual named %s (by Bo)" % markup,
                "the loaded name shown as text",
            )
            exported = export(driver, downloads)
            check.equal(
                [r[:5] for r in exported[1:]] if exported else [],
                [
                    [probes[0][0], "match", probes[0][1][0]["individual"], "", "Bo"],
                    [probes[1][0], "", "", "", ""],
                    [probes[2][0], "new", "", markup, "Bo"],
                ],
                "the loaded decisions exported again as they were",
            )

            # A probe that looks like another of the batch says so, and leads to it.
            # (The same batch as the first site: its decisions, and the probe last shown, hold.)
            open_page(driver, within_site)
            press(driver, Keys.HOME)
            looks = driver.find_elements(By.CSS_SELECTOR, "#looks-like-list li")
            check.equal(
                [li.text for li in looks],
                ["looks like probe %s (score 3.2500, 9 pairs)" % probes[1][0]],
                "looks like probe X beside the candidates",
            )
            if looks:
                looks[0].find_element(By.TAG_NAME, "button").click()
                check.equal(
                    text(driver, "#position"), "Probe 2 of 3", "the look-alike is one click away"
                )

            # A duplicate search's pairs, one on each screen, decided same or different.
            open_page(driver, duplicates_site)
            check.equal(text(driver, "h1"), "Review duplicate pairs", "the duplicates page's title")
            for i, pair in enumerate(pairs):
                check.equal(
                    text(driver, "#position"), "Pair %d of %d" % (i + 1, len(pairs)), "pair %d" % i
                )
                check.equal(
                    text(driver, "#probe-name"),
                    "%s (%s) and %s (%s)"
                    % (
                        pair["encounter_a"],
                        pair["individual_a"],
                        pair["encounter_b"],
                        pair["individual_b"],
                    ),
                    "pair %d's encounters" % i,
                )
                check.true(
                    os.path.isfile(
                        local_path(driver.find_element(By.ID, "picture").get_attribute("data"))
                    ),
                    "pair %d drawn" % i,
                )
                press(driver, "1" if i == 0 else "2")
            check.equal(text(driver, "#progress"), "2 of 2 decided", "both pairs decided")
            check.equal(
                checkers.axe_violations(driver),
                [],
                "axe-core: serious or critical violations of the duplicates page",
            )
            pages.append(live_html(driver, os.path.join(work, "live-duplicates.html")))
            exported = export(driver, downloads)
            check.equal(
                exported,
                [
                    [
                        "encounter_a",
                        "individual_a",
                        "encounter_b",
                        "individual_b",
                        "decision",
                        "reviewer",
                    ]
                ]
                + [
                    [
                        p["encounter_a"],
                        p["individual_a"],
                        p["encounter_b"],
                        p["individual_b"],
                        d,
                        "",
                    ]
                    for p, d in zip(pairs, ["same", "different"])
                ],
                "the pairs' decisions.csv",
            )
            # Loaded back into a fresh page of the same pairs.
            if exported:
                pairs_file = os.path.join(work, "pairs-decided.csv")
                with open(pairs_file, "w", newline="") as f:
                    csv.writer(f).writerows(exported)
                driver.execute_script("localStorage.clear()")
                driver.refresh()
                wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
                driver.find_element(By.ID, "load").send_keys(pairs_file)
                wait_for(lambda: text(driver, "#load-report"))
                check.equal(
                    chip_states(driver),
                    [(0, "decided-same"), (1, "decided-different")],
                    "the pairs' decisions loaded back",
                )

            # Three hundred probes: the current one kept in view of the list, Home and End.
            many = make_named_site(
                args.tool, work, ["probe-%03d.json" % i for i in range(300)], "many"
            )
            open_page(driver, many)
            press(driver, Keys.END)
            check.equal(text(driver, "#position"), "Probe 300 of 300", "End: the last probe")
            check.true(current_chip_in_view(driver), "the last probe in view in the list")
            for _ in range(5):
                press(driver, Keys.ARROW_LEFT)
            check.true(current_chip_in_view(driver), "probe 295 in view in the list")
            press(driver, Keys.HOME)
            check.equal(text(driver, "#position"), "Probe 1 of 300", "Home: the first probe")
            check.true(current_chip_in_view(driver), "the first probe in view in the list")

            # Probes named as the properties every plain object has: none is decided on a fresh
            # page, and a decision on "__proto__" is kept like any other.
            named = make_named_site(args.tool, work, OBJECT_NAMES, "named")
            open_page(driver, named)
            check.equal(
                text(driver, "#progress"),
                "0 of %d decided" % len(OBJECT_NAMES),
                "no probe named as an object property is decided on a fresh page",
            )
            check.equal(text(driver, "#probe-name"), "__proto__", "the first of them is shown")
            press(driver, "2")
            driver.refresh()
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
            check.equal(
                text(driver, "#progress"),
                "1 of %d decided" % len(OBJECT_NAMES),
                "the decision on __proto__ is kept across a reload",
            )
            check.equal(
                [state == "decided-new" for _, state in chip_states(driver)],
                [True] + [False] * (len(OBJECT_NAMES) - 1),
                "only __proto__ is decided",
            )

            # Decisions an earlier page kept as a plain object are read over.
            driver.execute_script(
                "localStorage.setItem('trel-review:' + window.TREL_REVIEW.id, JSON.stringify("
                "{decisions: {constructor: {decision: 'unsure', individual: 'ind-000',"
                " encounter: 'references/ind-000.json'}}, at: 0}))"
            )
            driver.refresh()
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
            chips = driver.find_elements(By.CSS_SELECTOR, "#probes .chip")
            check.equal(
                ["decided-unsure" in c.get_attribute("class") for c in chips],
                [False, True] + [False] * (len(OBJECT_NAMES) - 2),
                "a decision kept by an earlier page is read",
            )

            # The page asked for nothing it could not have.
            problems = [
                entry["message"]
                for entry in driver.get_log("browser")
                if entry["level"] in ("SEVERE", "WARNING")
            ]
            check.equal(problems, [], "errors and warnings in the browser's console")
        finally:
            driver.quit()

    check.equal(checkers.html_errors(pages), [], "the Nu validator's errors in the site's HTML")
    print("review page: %d passed, %d failed" % (check.passed, check.failed))
    print("screenshot: " + os.path.join(work, "review-page.png"))
    if check.failed:
        return 1
    if checkers.missing:
        skip(PAGE, "the checks passed, but not checked by " + " and ".join(checkers.missing))
    return 0


if __name__ == "__main__":
    sys.exit(main())
