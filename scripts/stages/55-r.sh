#!/usr/bin/env bash
# R reading the capture-history files: installs Debian's r-base-core, then runs the tests of the
# ci build labelled r (building them if need be). Where R cannot be installed, the test says
# SKIPPED and why, and the stage passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh r-base-core ||
  echo "could not install R; the test below will say it is missing"

# Configured afresh so that the build finds an Rscript installed just now.
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -L '^r$'
