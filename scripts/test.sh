#!/usr/bin/env bash
# Builds everything and runs every test, installing what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --workflow --preset ci --fresh
