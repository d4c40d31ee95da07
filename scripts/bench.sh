#!/usr/bin/env bash
# Benchmarks; each prints ratios against a baseline measured in the same run.
# Usage: scripts/bench.sh [build-dir]   (default build-bench)
# KELVRA_BENCH_ONLY=startup runs the start-up and timer benchmarks alone.
# The benchmarks have a build folder of their own, configured with KELVRA_BUILD_BENCH, so that the
# floor hosts never become part of the program's own build (build/). It holds its own kelvra, built
# from the same sources and page (run `make ui` first, as `make bench` does).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-bench}")"
jobs="${JOBS:-2}"

# One private desktop for every benchmark that drives the window keeps the figures apart from
# whatever the desktop is doing.
# shellcheck source=lib/node.sh
. "$root/scripts/lib/node.sh"
# shellcheck source=lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
start_desktop 2048x1536x24
[ -n "${PULSE_SERVER:-}" ] || start_sound_server

[ -d "$root/e2e/node_modules" ] || (cd "$root/e2e" && npm ci --no-audit --no-fund --loglevel=error)
# Floors of the start-up and timer benchmarks: the same host serving a one-line page, the timer's
# ring alone, and the app's page with its app module replaced by React alone or by React with the
# router; each also in a build that sees a stand-in GPU, for WebKit's own rendering choice.
# The one-line page also as it ran with the machine's GL loaded (today's floor of the start-up benchmark).
floors="$build/bench-floor"
for floor in react router; do
  (cd "$root/ui" && KELVRA_FLOOR=$floor npx vite build --config ../bench/floors/vite.config.mjs \
    --outDir "$floors/$floor" --logLevel error)
done
cmake -S "$root" -B "$build" -DKELVRA_BUILD_BENCH=ON -DKELVRA_BENCH_FLOOR_DIR="$floors" >/dev/null
hosts="kelvra kelvra_webkit_choice kelvra_software_gpu kelvra_floor_bare_machine_gl"
for floor in bare ring react router; do hosts="$hosts kelvra_floor_$floor kelvra_floor_${floor}_webkit_choice"; done
cmake --build "$build" -j"$jobs" --target sql_bench bench_asset_handler xwatch $hosts >/dev/null

echo "== start-up and idle cost, as a person starts the app, against a one-line page, React alone and React + router"
node "$root/bench/startup/run.mjs" "$build" "${KELVRA_BENCH_STARTUP_RUNS:-5}"

echo "== a running timer, as a person runs it, against the timer's ring alone; five sounds playing"
node "$root/bench/startup/timer.mjs" "$build" "${KELVRA_BENCH_TIMER_RUNS:-3}"

[ "${KELVRA_BENCH_ONLY:-}" != startup ] || exit 0

echo "== SQL bridge: the page's insert through Bridge::handle vs. the same statement in-process"
"$build/host/src/sql/sql_bench"

echo "== asset handler: the largest asset through AssetHandler::handle vs. a bare Brotli decode"
"$build/host/src/assets/bench_asset_handler"

# The page benchmarks drive the page through WebDriver, whose sessions get the same rendering as
# a plain start. Those that draw or hold memory run in both modes: as started, and WebKit's own
# choice (composited; on a machine without a GPU, through Mesa's software rasteriser).
modes=("as started=$build/kelvra" "WebKit's default=$build/kelvra_webkit_choice")

echo "== page round trip: load + execute through the command channel vs. the same insert in-process"
node "$root/bench/page/roundtrip.mjs" "$build/kelvra" "$build/host/src/sql/sql_bench" 500

echo "== fetchAllTasks: invoke to the page's Task array vs. sqlite3 -json, and the web process's memory"
node "$root/bench/page/fetch-all.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-5}"

for mode in "${modes[@]}"; do
  echo "== home screen: 500 of today's tasks vs. none, and scrolling them (${mode%%=*})"
  node "$root/bench/page/home-render.mjs" "${mode#*=}" "${KELVRA_BENCH_RUNS:-5}"
done

echo "== statistics screen: 100,000 tasks, click to chart vs. the select alone"
node "$root/bench/page/stats.mjs" "$build/kelvra" 3

echo "== month history: 100,000 tasks, click to the month before vs. the select it needs, budget x1.5"
node "$root/bench/page/month.mjs" "$build/kelvra" 3

for mode in "${modes[@]}"; do
  echo "== ambient sounds: PSS with all five playing above the idle app, bound 150 MB (${mode%%=*})"
  node "$root/bench/page/sounds-memory.mjs" "${mode#*=}" "${KELVRA_BENCH_RUNS:-3}"
done
