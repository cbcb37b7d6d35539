#!/usr/bin/env bash
# Installs, from Debian's packages, what the Windows builds and their tests need: the mingw-w64
# cross compilers (posix thread model) and wine, whose 32-bit half needs the i386 architecture.
# Does nothing for packages already installed.
set -euo pipefail

packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine64 wine32:i386
)
# Before the package lists are read; already there wherever wine32 is installed.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
exec bash "$(dirname "$0")/lib/install-missing.sh" "${packages[@]}"
