#!/usr/bin/env python3
"""The review page in a real browser: headless Chromium driven through ChromeDriver.

Makes a small batch with the tool itself (synthetic catalogue with photographs, a catalogue
file, identify as CSV, review), opens the site from disk and checks that every probe and every
candidate is shown, that the decision keys decide, that decisions survive a reload, and that the
exported decisions.csv says what was decided. Leaves a screenshot of the page at 1280 by 800 in
the work folder.

    review_page_test.py --tool build/ci/tool/trel-compare --work build/ci/tests/review/review-page

Chromium and ChromeDriver are looked for in TREL_CHROMIUM and TREL_CHROMEDRIVER, then on PATH.
Where a browser cannot be had or started, prints one line starting with SKIPPED and exits 77.
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from browser_session import Checks, skip, start_browser, wait_for, severe_console_messages

PAGE = "review page"

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError as e:
    skip(PAGE, "no WebDriver client for Python (Debian's python3-selenium): %s" % e)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("%s exited %d: %s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


def make_site(tool, work):
    """The batch and its review site; returns the site's folder and the results' rows."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    cat = os.path.join(work, "cat")
    run([tool, "synth", "-o", cat, "--individuals", "20", "--probes", "3", "--photos"])
    sqlite = os.path.join(work, "cat.sqlite")
    run([tool, "catalogue", "import", os.path.join(cat, "references"), "-o", sqlite])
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
    site = os.path.join(work, "site")
    run(
        [
            tool,
            "review",
            results,
            "-o",
            site,
            "--catalogue",
            sqlite,
            "--images",
            os.path.join(cat, "references"),
        ]
    )
    with open(results, newline="") as f:
        rows = list(csv.DictReader(f))
    return site, rows


OBJECT_NAMES = ["__proto__", "constructor", "toString", "hasOwnProperty", "valueOf"]


def make_named_site(tool, work):
    """A site for probes named as the properties of every plain object; their files are
    missing, so each is shown with its problem. Returns the site's folder."""
    results = os.path.join(work, "named.csv")
    with open(results, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["probe", "rank", "individual", "encounter", "score", "pairs"])
        for name in OBJECT_NAMES:
            writer.writerow([name, 1, "ind-000", "references/ind-000.json", "1.0", 5])
    site = os.path.join(work, "named-site")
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)

    site, rows = make_site(args.tool, work)
    probes = []
    for row in rows:
        if not probes or probes[-1][0] != row["probe"]:
            probes.append((row["probe"], []))
        probes[-1][1].append(row)

    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    check = Checks()
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(PAGE, downloads, profile)
        try:
            driver.get("file://" + os.path.join(site, "index.html"))
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))

            # Every probe, each with every candidate, in the results' order.
            for i, (probe, candidates) in enumerate(probes):
                check.equal(text(driver, "#probe-name"), probe, "probe %d's name" % i)
                check.equal(
                    text(driver, "#position"),
                    "Probe %d of %d" % (i + 1, len(probes)),
                    "probe %d's position" % i,
                )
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

            # Decide: match the first probe with its best candidate, unsure of the second's
            # runner-up, a new individual for the third. Each decision moves on.
            expected = {}
            press(driver, "1")
            expected[probes[0][0]] = ("match", probes[0][1][0]["individual"])
            check.equal(
                text(driver, "#position"),
                "Probe 2 of %d" % len(probes),
                "a decision moves to the next probe",
            )
            press(driver, Keys.ARROW_DOWN)
            press(driver, "3")
            expected[probes[1][0]] = ("unsure", probes[1][1][1]["individual"])
            press(driver, "2")
            expected[probes[2][0]] = ("new", "")
            check.equal(
                text(driver, "#decision"),
                "Decided: new individual",
                "the last probe's decision is shown",
            )
            check.equal(text(driver, "#progress"), "3 of 3 decided", "progress")

            # Kept across a reload.
            driver.refresh()
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
            check.equal(text(driver, "#progress"), "3 of 3 decided", "progress after a reload")
            chips = driver.find_elements(By.CSS_SELECTOR, "#probes .chip")
            check.equal(
                [c.get_attribute("class").split()[-1] for c in chips],
                ["decided-match", "decided-unsure", "decided-new"],
                "each probe's decision after a reload",
            )
            chips[0].click()
            check.equal(
                text(driver, "#decision"),
                "Decided: match " + probes[0][1][0]["individual"],
                "the first probe's decision after a reload",
            )

            driver.save_screenshot(os.path.join(work, "review-page.png"))

            # Exported and read back.
            driver.find_element(By.ID, "export").click()
            exported = os.path.join(downloads, "decisions.csv")
            wait_for(lambda: os.path.isfile(exported) and os.path.getsize(exported) > 0)
            check.true(os.path.isfile(exported), "decisions.csv is downloaded")
            if os.path.isfile(exported):
                with open(exported, newline="") as f:
                    reader = csv.reader(f)
                    header = next(reader)
                    decided = {row[0]: (row[1], row[2]) for row in reader}
                check.equal(header, ["probe", "decision", "individual"], "decisions.csv header")
                check.equal(decided, expected, "decisions.csv rows")

            # Probes named as the properties every plain object has: none is decided on a fresh
            # page, and a decision on "__proto__" is kept like any other.
            named = make_named_site(args.tool, work)
            driver.get("file://" + os.path.join(named, "index.html"))
            wait_for(lambda: driver.execute_script("return document.body.dataset.probeIndex"))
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
            chips = driver.find_elements(By.CSS_SELECTOR, "#probes .chip")
            check.equal(
                ["decided-new" in c.get_attribute("class") for c in chips],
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
            check.equal(severe_console_messages(driver), [], "errors in the browser's console")
        finally:
            driver.quit()

    print("review page: %d passed, %d failed" % (check.passed, check.failed))
    print("screenshot: " + os.path.join(work, "review-page.png"))
    return 1 if check.failed else 0


if __name__ == "__main__":
    sys.exit(main())
