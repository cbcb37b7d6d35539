#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds trel-compare (dev preset) and
# identifies the three shipped probes against the sample catalogue file of 200 synthetic
# individuals, as CSV. Each probe's true individual (examples/catalogue/truth.json) ranks first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target trel-compare -j6
build/dev/tool/trel-compare identify examples/catalogue/probes \
  examples/catalogue/catalogue.sqlite --format csv --top 3
