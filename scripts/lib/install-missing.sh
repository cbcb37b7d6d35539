#!/usr/bin/env bash
# Installs with apt-get those of the Debian packages named as arguments that are not installed
# yet (NAME or NAME:ARCH), and does nothing when every one is: cheap to run every time. What
# scripts/install-deps.sh and scripts/install-windows-deps.sh share.
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
