#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64 in the build's own wine prefix, quietly: the
# emulator of the cross build, for build-time tools and the unit tests alike.
# Usage: windows/wine-run.sh <wine-prefix> <program.exe> [arguments...]
# wine creates the prefix on first use.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: wine-run.sh <wine-prefix> <program.exe> [arguments...]" >&2; exit 2; }
prefix="$1"
shift
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64 || true)"
[ -n "$wine" ] || { echo "wine-run: wine64 is not installed (Debian package wine64)" >&2; exit 2; }
# No Mono or Gecko download prompts, no display, no debug chatter.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
exec "$wine" "$@"
