"""What the page tests share: a headless Chromium through ChromeDriver with downloads into a
folder and a 1280 by 800 screen, the checks that count and report, and waiting for the page.

Chromium and ChromeDriver are looked for in TREL_CHROMIUM and TREL_CHROMEDRIVER, then on PATH.
Where a browser cannot be had or started, skip() prints one line starting with SKIPPED and
exits 77, which CTest counts as skipped.
"""
import os
import shutil
import sys
import time

SKIP = 77


def skip(page, reason):
    print("SKIPPED: the %s in a browser: %s" % (page, reason))
    sys.exit(SKIP)


def webdriver_modules(page):
    """selenium's webdriver, its exception and its Chrome service, or a skip."""
    try:
        from selenium import webdriver
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        skip(page, "no WebDriver client for Python (Debian's python3-selenium): %s" % e)
    return webdriver, WebDriverException, Service


class Checks:
    """Counts checks; a failed one is reported and the run goes on."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def equal(self, got, expected, what):
        if got == expected:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: %s: got %r, expected %r" % (what, got, expected))

    def true(self, condition, what):
        self.equal(bool(condition), True, what)

    def near(self, got, expected, tolerance, what):
        """Each number of `got` within `tolerance` of the one of `expected`."""
        if len(got) == len(expected) and all(
            abs(g - e) <= tolerance for g, e in zip(got, expected)
        ):
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: %s: got %r, expected %r within %g" % (what, got, expected, tolerance))


def find(setting, names):
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def start_browser(page, downloads, profile):
    webdriver, WebDriverException, Service = webdriver_modules(page)
    chromium = find("TREL_CHROMIUM", ["chromium", "chromium-browser", "google-chrome"])
    driver_path = find("TREL_CHROMEDRIVER", ["chromedriver"])
    if not chromium:
        skip(page, "no Chromium (Debian's chromium; or set TREL_CHROMIUM)")
    if not driver_path:
        skip(page, "no ChromeDriver (Debian's chromium-driver; or set TREL_CHROMEDRIVER)")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    # No network: the page needs none, and the browser's own background traffic has nowhere
    # to go.
    for flag in [
        "--headless=new",
        "--disable-gpu",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
        "--user-data-dir=" + profile,
        "--window-size=1280,800",
    ]:
        options.add_argument(flag)
    # Chromium will not start as root with its sandbox; the project's users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option(
        "prefs",
        {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
        },
    )
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    try:
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
    except WebDriverException as e:
        skip(page, "Chromium did not start: " + (e.msg or str(e)).strip().splitlines()[0])
    driver.execute_cdp_cmd(
        "Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads}
    )
    # The page as a 1280 by 800 screen shows it.
    driver.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride",
        {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False},
    )
    return driver


def wait_for(condition, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return condition()


def severe_console_messages(driver):
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
