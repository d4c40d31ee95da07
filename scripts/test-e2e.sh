#!/usr/bin/env bash
# End-to-end tests: the real executable driven through WebDriver, on a private test desktop (Xvfb
# with openbox) with a private sound server whose null sink the sound tests record.
# Usage: scripts/test-e2e.sh [path/to/kelvra [test files…]]   (default build/kelvra, every file)
# Test files are named relative to e2e/, e.g. tests/sound.test.js. A test file (and with it every
# suite, test and hook in it) that runs past 10 minutes fails (`--test-timeout`, e2e/package.json).
#
# Given a kelvra.exe, the same tests run against the Windows program under wine64 (those that
# e2e/lib/platform.js lists as Linux only are skipped): the exe and the stand-in WebView2 runtime
# ($KELVRA_STANDIN_LOADER, by default the standin/WebView2Loader.dll beside the exe) are copied into
# an install folder as a user's install has them, a wine prefix is booted once for the run, and
# each test's home is a copy of it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$root/build/kelvra}")"
shift $(( $# > 0 ? 1 : 0 ))
[ -f "$bin" ] || { echo "test-e2e: $bin is not an executable; run make build" >&2; exit 1; }

# shellcheck source=lib/node.sh
. "$root/scripts/lib/node.sh"
# shellcheck source=lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
start_desktop 2048x1536x24
start_sound_server

if [[ "$bin" == *.exe ]]; then
  loader="$(realpath "${KELVRA_STANDIN_LOADER:-$(dirname "$bin")/standin/WebView2Loader.dll}")"
  [ -f "$loader" ] || { echo "test-e2e: no stand-in WebView2 runtime at $loader" >&2; exit 1; }
  for tool in /usr/lib/wine/wine64 /usr/bin/chromium /usr/bin/chromedriver; do
    [ -x "$tool" ] || { echo "test-e2e: $tool is missing (scripts/setup.sh --windows installs it)" >&2; exit 1; }
  done
  mkdir -p "$tmp/Kelvra"
  cp "$bin" "$loader" "$tmp/Kelvra/"
  template="$tmp/wine"
  start=$SECONDS
  WINEPREFIX="$template" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64 DISPLAY='' \
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 ||
    { echo "test-e2e: wineboot could not make a prefix in $template" >&2; exit 1; }
  WINEPREFIX="$template" /usr/lib/wine/wineserver -w
  echo "test-e2e: a wine prefix for the run took $((SECONDS - start)) s"
  export KELVRA_PLATFORM=windows KELVRA_WINE_TEMPLATE="$template"
  bin="$tmp/Kelvra/$(basename "$bin")"
else
  [ -x "$bin" ] || { echo "test-e2e: $bin is not an executable; run make build" >&2; exit 1; }
fi

cd "$root/e2e"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
if [ $# -gt 0 ]; then
  KELVRA_BIN="$bin" npm test -- "$@"
else
  KELVRA_BIN="$bin" npm test -- tests/
fi
