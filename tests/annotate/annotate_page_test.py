#!/usr/bin/env python3
"""The annotation page in a real browser: headless Chromium driven through ChromeDriver.

Makes synthetic photographs with the tool itself (synth --photos, a little blurred),
writes their annotation site, opens it from disk and works on the first photograph as a person
would: clicks the three anchors, each prompted by its name; accepts one proposal and deletes
another; draws two elements, one pixel for pixel and one zoomed in four times; finishes; reloads
(the work is kept); exports prints.json. The exported print must hold exactly the clicked and
drawn coordinates (within half a pixel), the accepted proposal and not the deleted one; split
and catalogue import must read it. The console must stay clean, and axe-core must report no
serious or critical violation. Leaves a screenshot of the page at 1280 by 800 in the work folder.

    annotate_page_test.py --tool build/ci/tool/trel-compare --work DIR [--axe axe.min.js]

Chromium and ChromeDriver are looked for in TREL_CHROMIUM and TREL_CHROMEDRIVER, then on PATH.
Where a browser cannot be had or started, prints one line starting with SKIPPED and exits 77.
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_session import (
    Checks,
    axe_violations,
    severe_console_messages,
    skip,
    start_browser,
    wait_for,
)

PAGE = "annotation page"

try:
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.by import By
except ImportError as e:
    skip(PAGE, "no WebDriver client for Python (Debian's python3-selenium): %s" % e)


def run(args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("%s exited %d: %s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


class Page:
    """The page as the test sees it: its view, and the screen points of photograph pixels."""

    def __init__(self, driver):
        self.driver = driver

    def text(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector).text

    def press(self, key):
        self.driver.find_element(By.TAG_NAME, "body").send_keys(key)

    def view(self):
        return self.driver.execute_script(
            "const s = document.getElementById('stage'), r = s.getBoundingClientRect();"
            "const i = document.getElementById('photo').getBoundingClientRect();"
            "return {x: +s.dataset.viewX, y: +s.dataset.viewY, scale: +s.dataset.scale,"
            " left: r.left, top: r.top, imageLeft: i.left, imageTop: i.top, imageWidth: i.width};"
        )

    def screen(self, x, y):
        """The whole CSS pixel nearest to photograph point (x, y), and the photograph point
        that screen pixel stands for."""
        v = self.view()
        sx = round(v["left"] + (x - v["x"]) * v["scale"])
        sy = round(v["top"] + (y - v["y"]) * v["scale"])
        return (sx, sy), [
            v["x"] + (sx - v["left"]) / v["scale"],
            v["y"] + (sy - v["top"]) / v["scale"],
        ]

    def gesture(self, points):
        """Pointer down at the first screen point, through the others, up at the last."""
        builder = ActionBuilder(self.driver)
        builder.pointer_action.move_to_location(*points[0])
        builder.pointer_action.pointer_down()
        for p in points[1:]:
            builder.pointer_action.move_to_location(*p)
        builder.pointer_action.pointer_up()
        builder.perform()

    def drag(self, a, b):
        steps = [
            (round(a[0] + (b[0] - a[0]) * k / 6), round(a[1] + (b[1] - a[1]) * k / 6))
            for k in range(7)
        ]
        self.gesture(steps)

    def elements(self, kind):
        """The centres of the ellipses of one kind ("proposal", "accepted") on show."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#overlay ellipse." + kind + "')]"
            ".map((e) => [+e.getAttribute('cx'), +e.getAttribute('cy')]);"
        )


def draw(page, a, b, across):
    """Draws an element: its long axis from a to b (photograph points), then its short axis by
    a drag of `across` pixels square to it through the centre. Returns the element expected:
    the long axis's ends and the short axis's, at the screen pixels actually used."""
    (sa, pa), (sb, pb) = page.screen(*a), page.screen(*b)
    page.drag(sa, sb)
    c = [(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2]
    length = math.hypot(pb[0] - pa[0], pb[1] - pa[1])
    n = [-(pb[1] - pa[1]) / length, (pb[0] - pa[0]) / length]
    h = across / 2
    (sc, pc), (sd, pd) = page.screen(c[0] - h * n[0], c[1] - h * n[1]), page.screen(
        c[0] + h * n[0], c[1] + h * n[1]
    )
    page.drag(sc, sd)
    half = abs((pd[0] - pc[0]) * n[0] + (pd[1] - pc[1]) * n[1]) / 2
    return (
        pa + pb + [c[0] - half * n[0], c[1] - half * n[1], c[0] + half * n[0], c[1] + half * n[1]]
    )


def flat(element):
    return [v for point in element["axis1"] + element["axis2"] for v in point]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--axe", default="")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tool = args.tool

    cat = os.path.join(work, "cat")
    run(
        [
            tool,
            "synth",
            "-o",
            cat,
            "--individuals",
            "2",
            "--probes",
            "0",
            "--photos",
            "--frame",
            "700",
            "--min-axis",
            "14",
            "--max-axis",
            "30",
            "--min-spacing",
            "40",
            "--blur",
            "0.8",
        ]
    )
    site = os.path.join(work, "site")
    run(
        [
            tool,
            "annotate",
            os.path.join(cat, "references"),
            "-o",
            site,
            "--anchor-names",
            "snout,left eye,tail",
        ]
    )
    with open(os.path.join(cat, "references", "ind-000.json")) as f:
        truth = json.load(f)

    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    check = Checks()
    with tempfile.TemporaryDirectory() as profile:
        driver = start_browser(PAGE, downloads, profile)
        page = Page(driver)
        try:
            driver.get("file://" + os.path.join(site, "index.html"))
            wait_for(lambda: driver.execute_script("return document.body.dataset.photoIndex"))
            check.equal(page.text("#position"), "Photograph 1 of 2", "position")

            # The view the test reckons with is the one on the screen: the photograph's
            # corner and width where the view says.
            v = page.view()
            check.near(
                [v["imageLeft"], v["imageTop"], v["imageWidth"]],
                [
                    v["left"] - v["x"] * v["scale"],
                    v["top"] - v["y"] * v["scale"],
                    truth_width(site) * v["scale"],
                ],
                0.51,
                "the photograph where the view says",
            )

            # The anchors, each prompted by its name.
            anchors = []
            for k, name in enumerate(["snout", "left eye", "tail"]):
                check.equal(
                    page.text("#prompt"),
                    "Click anchor %d of 3: %s" % (k + 1, name),
                    "the prompt for anchor %d" % (k + 1),
                )
                s, p = page.screen(truth["anchors"][k][0], truth["anchors"][k][1])
                page.gesture([s])
                anchors.append(p)
            check.equal(
                driver.execute_script("return document.body.dataset.anchors"),
                "3",
                "three anchors placed",
            )

            # Proposals: accept the selected one, delete another clicked on.
            proposals = page.elements("proposal")
            check.true(len(proposals) >= 5, "proposals on show")
            first = driver.execute_script(
                "const e = document.querySelector('#overlay ellipse.selected');"
                "return [+e.getAttribute('cx'), +e.getAttribute('cy')];"
            )
            page.press("a")
            check.true(first in page.elements("accepted"), "A accepts the selected proposal")
            others = [p for p in page.elements("proposal") if p != first]
            deleted = others[-1]
            page.gesture([page.screen(*deleted)[0]])
            page.press("d")
            check.true(
                deleted not in page.elements("proposal") + page.elements("accepted"),
                "D deletes the proposal clicked on",
            )
            page.press("\ue00c")  # Escape: nothing selected, so that a drag draws

            # Two elements drawn: pixel for pixel, then four times zoomed in.
            width = truth_width(site)
            page.press("1")
            check.equal(page.view()["scale"], 1, "1 shows the photograph pixel for pixel")
            centre = [page.view()["x"] + 200, page.view()["y"] + 150]
            drawn1 = draw(
                page, [centre[0] - 12, centre[1] - 5], [centre[0] + 13, centre[1] + 6], 10
            )
            page.press("\ue00c")
            page.press("+")
            page.press("+")
            check.equal(page.view()["scale"], 4, "+ twice zooms in four times")
            v = page.view()
            spot = [v["x"] + 60.3, v["y"] + 40.6]
            drawn2 = draw(page, [spot[0] - 6.2, spot[1] + 3.1], [spot[0] + 5.4, spot[1] - 2.7], 4.5)
            page.press("\ue00c")
            check.true(width > 0, "the photograph's width")

            page.press("f")
            check.equal(page.text("#progress"), "1 of 2 finished", "F finishes the print")
            check.equal(page.text("#position"), "Photograph 2 of 2", "and moves on")

            driver.refresh()
            wait_for(lambda: driver.execute_script("return document.body.dataset.photoIndex"))
            check.equal(page.text("#progress"), "1 of 2 finished", "kept across a reload")
            driver.find_elements(By.CSS_SELECTOR, "#photos .chip")[0].click()
            check.true(page.text("#counts").startswith("3 accepted"), "the work after a reload")
            page.press("0")
            driver.save_screenshot(os.path.join(work, "annotate-page.png"))

            driver.find_element(By.ID, "export").click()
            exported = os.path.join(downloads, "prints.json")
            wait_for(lambda: os.path.isfile(exported) and os.path.getsize(exported) > 0)
            check.true(os.path.isfile(exported), "prints.json is downloaded")
            with open(exported) as f:
                prints = json.load(f)["prints"]
            check.equal(len(prints), 1, "one finished print")
            p = prints[0]
            check.equal(p["print"], "ind-000.json", "the print's file name")
            check.true(
                os.path.samefile(p["image"], os.path.join(cat, "references", "ind-000.png")),
                "the print names its photograph",
            )
            for k in range(3):
                check.near(p["anchors"][k], anchors[k], 0.5, "anchor %d" % k)
            elements = [flat(e) for e in p["elements"]]
            check.equal(len(elements), 3, "the accepted and the two drawn elements")
            for name, expected in [("pixel for pixel", drawn1), ("zoomed in", drawn2)]:
                near = [
                    e
                    for e in elements
                    if abs(e[0] - expected[0]) < 3 and abs(e[1] - expected[1]) < 3
                ]
                check.true(near, "the element drawn %s is exported" % name)
                if near:
                    check.near(near[0], expected, 0.5, "the element drawn %s" % name)
            centres = [[(e[0] + e[2]) / 2, (e[1] + e[3]) / 2] for e in elements]
            check.true(any(math.dist(c, first) < 0.01 for c in centres), "the accepted proposal")
            check.true(
                not any(math.dist(c, deleted) < 0.01 for c in centres), "not the deleted proposal"
            )

            # The export read back by split and catalogue import.
            out = os.path.join(work, "prints")
            run([tool, "split", exported, "-o", out])
            imported = run(
                [tool, "catalogue", "import", out, "-o", os.path.join(work, "cat.sqlite")]
            )
            check.equal(imported.split(" into ")[0], "imported 1 encounter", "catalogue import")

            check.equal(severe_console_messages(driver), [], "errors in the browser's console")

            if args.axe and os.path.isfile(args.axe):
                check.equal(
                    axe_violations(driver, args.axe),
                    [],
                    "serious or critical accessibility violations",
                )
            else:
                print(
                    "NOTE: axe-core not found (npm ci --prefix tools/checkers): accessibility "
                    "not checked"
                )
        finally:
            driver.quit()

    print("annotate page: %d passed, %d failed" % (check.passed, check.failed))
    print("screenshot: " + os.path.join(work, "annotate-page.png"))
    return 1 if check.failed else 0


def truth_width(site):
    with open(os.path.join(site, "photos.js")) as f:
        text = f.read()
    data = json.loads(text[text.index("=") + 1 : text.rindex(";")])
    return data["photos"][0]["width"]


if __name__ == "__main__":
    sys.exit(main())
