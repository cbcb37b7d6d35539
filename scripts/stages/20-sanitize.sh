#!/usr/bin/env bash
# The whole C++ suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and the Java
# suite once on the stock JVM against that library (the ASan runtime preloaded): any access
# outside a buffer or undefined behaviour fails the run at its source line.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset sanitize --fresh

# The fault tests (tests/tool/FaultsTest.cpp, tests/catalogue/CatalogueIntegrityTest.cpp) mount
# small tmpfs file systems for a full and a read-only disk where they may; run as root, as CI
# runs this stage, none of them may have skipped.
if [ "$(id -u)" = 0 ] && grep -q "cannot mount a small tmpfs" build/sanitize/Testing/Temporary/LastTest.log; then
  echo "sanitize: the full-disk tests skipped although running as root" >&2
  exit 1
fi
