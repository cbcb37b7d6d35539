#!/usr/bin/env bash
# R reading the capture-history files and the catalogue's views: installs Debian's r-base-core
# and r-cran-rsqlite, then runs the tests of the ci build labelled r (building them if need be).
# Where R cannot be installed, the tests say SKIPPED and why, and the stage passes.
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-deps.sh r-base-core r-cran-rsqlite ||
  echo "could not install R; the test below will say it is missing"

# Configured afresh so that the build finds an Rscript installed just now.
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci -L '^r$'
