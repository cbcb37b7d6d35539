#!/usr/bin/env bash
# The review and annotation pages in a real browser: installs Debian's Chromium, ChromeDriver
# and Selenium for Python, and the pages' checkers (axe-core and the W3C Nu validator, which
# runs on Java) from npm into tools/checkers/node_modules as its lockfile pins them, then runs
# the browser tests of the ci build (building it if need be). Where the browser cannot start,
# the tests say SKIPPED and why, and the stage passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh chromium chromium-driver python3-selenium ||
  echo "could not install the browser; the test below will say what is missing"
command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
npm ci --prefix tools/checkers --no-audit --no-fund --loglevel=error >/dev/null ||
  echo "could not install the checkers; the test below will say so"

cmake --preset ci >/dev/null
cmake --build --preset ci -j4
ctest --preset ci -L browser --output-on-failure
