#!/usr/bin/env bash
# Installs, from Debian's packages, what the build and the tests need, and the packages named
# as arguments (a stage's own needs). Does nothing for packages already installed, so it is
# cheap to run every time.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  libxml2-dev
  libcairo2-dev librsvg2-dev fonts-dejavu-core
  openjdk-17-jdk-headless junit5
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
