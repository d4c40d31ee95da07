#!/usr/bin/env bash
# End-to-end tests: the real executable driven through WebKitWebDriver.
# Usage: scripts/test-e2e.sh [path/to/kelvra [test files…]]   (default build/kelvra, every file)
# Test files are named relative to e2e/, e.g. tests/sound.test.js.
# Without a DISPLAY it starts Xvfb with openbox (for the window frame and Alt+F4) and, when
# PulseAudio is installed, a private sound server with a null sink for the sound tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$root/build/kelvra}")"
shift $(( $# > 0 ? 1 : 0 ))
[ -x "$bin" ] || { echo "test-e2e: $bin is not an executable; run make build" >&2; exit 1; }

# shellcheck source=lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
[ -n "${DISPLAY:-}" ] || start_desktop 2048x1536x24

[ -n "${PULSE_SERVER:-}" ] || start_sound_server

cd "$root/e2e"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
if [ $# -gt 0 ]; then
  KELVRA_BIN="$bin" node --test --test-concurrency=1 "$@"
else
  KELVRA_BIN="$bin" npm test
fi
