#!/usr/bin/env bash
# Builds the whole Windows program and its installer (scripts/build-windows.sh) and runs every
# Windows test under wine64: the core's unit tests, the shell's (against a double of the WebView2
# runtime, and kelvra.exe itself, also with the tests' stand-in runtime driving a real Chromium)
# with a display of their own, the installer's, and then the page's end-to-end tests against the
# release kelvra.exe with the stand-in beside it (scripts/test-e2e.sh, which skips what
# e2e/lib/platform.js lists as Linux only).
# Usage: scripts/test-windows.sh [build-dir]   (default build-windows)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)"
jobs="${JOBS:-2}"

command -v Xvfb >/dev/null || { echo "test-windows: Xvfb is missing (Debian package xvfb)" >&2; exit 1; }
# The stand-in runtime's browser (KELVRA_STANDIN_CHROMIUM names another).
[ -x "${KELVRA_STANDIN_CHROMIUM:-/usr/bin/chromium}" ] ||
  { echo "test-windows: ${KELVRA_STANDIN_CHROMIUM:-/usr/bin/chromium} is missing (Debian package chromium)" >&2; exit 1; }
"$root/scripts/build-windows.sh" "$out"

step() {
  local start=$SECONDS
  "$@"
  echo "test-windows: $(basename "$1") ${2:-} took $((SECONDS - start)) s"
}

# wineserver outlives the tests for a few seconds; stop this prefix's own when done.
trap 'WINEPREFIX="$out/core/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
step ctest --test-dir "$out/core" --output-on-failure --no-tests=error -j"$jobs"

version="$(sed -n 's/^project(kelvra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
step "$root/windows/test-installer.sh" "$out/kelvra-setup-$version.exe" \
  "$out/core/host/src/platform/win32/kelvra_exe_tests.exe" "$out/installer-wine"

step "$root/scripts/test-e2e.sh" "$out/core/kelvra.exe"
