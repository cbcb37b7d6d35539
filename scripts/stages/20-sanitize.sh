#!/usr/bin/env bash
# The whole C++ suite built with AddressSanitizer and UndefinedBehaviorSanitizer, and the Java
# suite once on the stock JVM against that library (the ASan runtime preloaded): any access
# outside a buffer or undefined behaviour fails the run at its source line.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset sanitize --fresh
