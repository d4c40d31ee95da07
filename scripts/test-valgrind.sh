#!/usr/bin/env bash
# Starts the real program under valgrind's memcheck on a private X display, waits until the page
# has created its database, closes the window as a user would (Alt+F4) and fails on any memcheck
# error or definite leak that scripts/valgrind.supp does not name. Only the host process is
# checked; WebKit's own web and network processes are not traced.
# Usage: scripts/test-valgrind.sh [path/to/kelvra]   (default build/kelvra)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$root/build/kelvra}")"
[ -x "$bin" ] || { echo "test-valgrind: $bin is not an executable; run make build" >&2; exit 1; }

# shellcheck source=lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
start_desktop 1280x1024x24

home="$tmp/home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache"
log="$root/build-valgrind.log"
started=$(date +%s)
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
  --suppressions="$root/scripts/valgrind.supp" --child-silent-after-fork=yes --num-callers=40 \
  --error-exitcode=99 --log-file="$log" "$bin" &
app=$!
pids+=($app)

# The page's start-up loads the database, which creates test.db in the app's folder of the
# otherwise empty config home: then host, page and bridge ran. Under memcheck the host starts
# 20-50 times slower, and minutes slower again on a loaded machine: it gets 10 minutes.
db=""
for _ in $(seq 1200); do
  db="$(find "$home/.config" -name test.db -print -quit)"
  [ -n "$db" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.5
done
[ -n "$db" ] || { echo "test-valgrind: the page never created its database" >&2; tail -30 "$log" >&2; exit 1; }
echo "valgrind: the page created its database $(( $(date +%s) - started )) s after the start"
window="$(xdotool search --onlyvisible --name '^Kelvra$' | head -1)"
sleep 2
xdotool windowactivate --sync "$window"
xdotool key --clearmodifiers alt+F4

status=0
for _ in $(seq 240); do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$app" 2>/dev/null; then
  echo "test-valgrind: the program did not end after its window was closed" >&2
  exit 1
fi
wait "$app" || status=$?
grep -E "definitely lost:|indirectly lost:|ERROR SUMMARY" "$log" | sed 's/^==[0-9]*== /valgrind: /'
echo "valgrind: start and close took $(( $(date +%s) - started )) s; full log in $log"
if [ "$status" -ne 0 ]; then
  echo "test-valgrind: exit status $status (99: memcheck found errors)" >&2
  exit 1
fi
