#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds trel-compare (dev preset) and
# compares the sample probe with the sample reference.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target trel-compare -j6
build/dev/tool/trel-compare compare examples/reference.json examples/probe.json
