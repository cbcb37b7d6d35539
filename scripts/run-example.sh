#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds trel-compare (dev preset) and
# identifies a shipped probe against the sample catalogue of 200 synthetic individuals. The
# probe shows ind-113 (examples/catalogue/truth.json), which ranks first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target trel-compare -j6
build/dev/tool/trel-compare identify examples/catalogue/probes/probe-00.json \
  examples/catalogue/references
