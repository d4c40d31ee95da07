#!/usr/bin/env bash
# End-to-end tests: the real executable driven through WebKitWebDriver, on a private test
# desktop (Xvfb with openbox) with a private sound server whose null sink the sound tests record.
# Usage: scripts/test-e2e.sh [path/to/kelvra [test files…]]   (default build/kelvra, every file)
# Test files are named relative to e2e/, e.g. tests/sound.test.js. A test file (and with it every
# suite, test and hook in it) that runs past 10 minutes fails (`--test-timeout`, e2e/package.json).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$root/build/kelvra}")"
shift $(( $# > 0 ? 1 : 0 ))
[ -x "$bin" ] || { echo "test-e2e: $bin is not an executable; run make build" >&2; exit 1; }

# shellcheck source=lib/node.sh
. "$root/scripts/lib/node.sh"
# shellcheck source=lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
start_desktop 2048x1536x24
start_sound_server

cd "$root/e2e"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
if [ $# -gt 0 ]; then
  KELVRA_BIN="$bin" npm test -- "$@"
else
  KELVRA_BIN="$bin" npm test -- tests/
fi
