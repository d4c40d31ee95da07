#!/usr/bin/env bash
# Runs a Windows program under wine64 with a display of its own: a private Xvfb, as the tests of
# windows need. The prefix should be one that only such runs use (wine's desktop process keeps
# the display it was started with).
# Usage: windows/wine-run-display.sh <wine-prefix> <program.exe> [arguments...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: wine-run-display.sh <wine-prefix> <program.exe> [arguments...]" >&2; exit 2; }
prefix="$1"
shift
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || true)"
[ -n "$wine" ] || { echo "wine-run-display: wine64 is not installed (Debian package wine64)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "wine-run-display: Xvfb is not installed (Debian package xvfb)" >&2; exit 2; }

# Xvfb picks a free display number itself and writes it to the given descriptor.
fifo_dir="$(mktemp -d)"
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_dir/display" 2>/dev/null &
xvfb=$!
read -r number <"$fifo_dir/display"
rm -rf "$fifo_dir"
stop() {
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap stop EXIT
export DISPLAY=":$number" WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WAYLAND_DISPLAY
"$wine" "$@"
