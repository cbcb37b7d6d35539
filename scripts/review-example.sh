#!/usr/bin/env bash
# Reviewing the sample batch on a fresh machine: installs what is missing, builds trel-compare
# (dev preset), identifies the three shipped probes against the sample catalogue file as CSV,
# and writes the review site of that batch to build/review-example/site. Open its index.html
# in a browser; the page needs no server and no network.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target trel-compare -j6
tool=build/dev/tool/trel-compare
out=build/review-example
mkdir -p "${out}"
"${tool}" identify examples/catalogue/probes examples/catalogue/catalogue.sqlite \
  --format csv --top 5 >"${out}/results.csv"
# The catalogue file keeps its photographs' paths relative to the folder it was imported from.
"${tool}" review "${out}/results.csv" --catalogue examples/catalogue/catalogue.sqlite \
  --images examples/catalogue/references -o "${out}/site"
