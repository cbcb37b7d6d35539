#!/usr/bin/env bash
# Installs, from Debian's packages, what the build and the tests need, and the packages named
# as arguments (a stage's own needs). Does nothing for packages already installed, so it is
# cheap to run every time.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  libsqlite3-dev sqlite3 libcsv-dev libdeflate-dev libxlsxwriter-dev python3 python3-openpyxl
  python3-pandas
  libxml2-dev
  libcairo2-dev librsvg2-dev fonts-dejavu-core
  libproj-dev libexiv2-dev exiv2
  libopencv-dev
  openjdk-17-jdk-headless junit5
  "$@"
)
exec bash "$(dirname "$0")/lib/install-missing.sh" "${packages[@]}"
