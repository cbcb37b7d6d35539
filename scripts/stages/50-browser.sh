#!/usr/bin/env bash
# The review page in a real browser: installs Debian's Chromium, ChromeDriver and Selenium for
# Python, then runs the browser test of the ci build (building it if need be). Where the
# browser cannot start, the test says SKIPPED and why, and the stage passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh chromium chromium-driver python3-selenium ||
  echo "could not install the browser; the test below will say what is missing"

cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -L browser
