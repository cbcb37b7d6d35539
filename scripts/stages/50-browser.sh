#!/usr/bin/env bash
# The review and annotation pages in a real browser: installs Debian's Chromium, ChromeDriver
# and Selenium for Python, and axe-core (the accessibility checker) from npm as its lockfile
# pins it, then runs the browser tests of the ci build (building it if need be). Where the
# browser cannot start, the tests say SKIPPED and why, and the stage passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh chromium chromium-driver python3-selenium ||
  echo "could not install the browser; the test below will say what is missing"

command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
npm ci --prefix tools/browser --no-audit --no-fund --loglevel=error >/dev/null

cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -L browser
