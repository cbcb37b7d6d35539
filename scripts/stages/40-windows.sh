#!/usr/bin/env bash
# The Windows stage: cross-builds trel_compare.dll for 32- and 64-bit Windows and runs its tests
# under wine. Where the tools cannot be had, each build says SKIPPED and why; a build that
# runs and fails fails the stage.
set -uo pipefail
cd "$(dirname "$0")/../.."

bash scripts/install-windows-deps.sh ||
  echo "could not install the Windows tools; the Windows builds below will say what is missing"

# Prints why a preset cannot run here, or nothing.
missing_for() {
  local triplet=$1 wine_half=$2
  command -v "${triplet}-g++-posix" >/dev/null || { echo "${triplet}-g++-posix not installed"; return; }
  command -v wine >/dev/null || { echo "wine not installed"; return; }
  [[ -x /usr/lib/wine/${wine_half} ]] || echo "/usr/lib/wine/${wine_half} not installed"
}

failed=0
for preset in win32 win64; do
  case ${preset} in
    win32) reason=$(missing_for i686-w64-mingw32 wine) ;;
    win64) reason=$(missing_for x86_64-w64-mingw32 wine64) ;;
  esac
  if [[ -n ${reason} ]]; then
    echo "SKIPPED: the ${preset} DLL and its tests under wine: ${reason}"
    continue
  fi
  start=${SECONDS}
  if cmake --workflow --preset "${preset}" --fresh; then
    echo "${preset}: built and tested in $((SECONDS - start)) s"
  else
    echo "${preset}: FAILED after $((SECONDS - start)) s"
    failed=1
  fi
done
exit ${failed}
