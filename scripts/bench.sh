#!/usr/bin/env bash
# Benchmarks; each prints ratios against a baseline measured in the same run.
# Usage: scripts/bench.sh [build-dir]   (default build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"

# One private desktop for every benchmark that drives the window keeps the figures apart from
# whatever the desktop is doing.
# shellcheck source=lib/node.sh
. "$root/scripts/lib/node.sh"
# shellcheck source=lib/desktop.sh
source "$root/scripts/lib/desktop.sh"
start_desktop 2048x1536x24
[ -n "${PULSE_SERVER:-}" ] || start_sound_server

[ -d "$root/e2e/node_modules" ] || (cd "$root/e2e" && npm ci --no-audit --no-fund --loglevel=error)
# The start-up floors: the app's page with its app module replaced by React alone, and by React
# with the router, each served by its own build of the host. Start-up times spread widely (the
# host and web processes take 0.4–1 s to start), hence more rounds than the other benchmarks.
floors="$build/bench-floor"
ln -sfn ../../../ui/node_modules "$root/bench/startup/floor/node_modules"
for floor in react router; do
  (cd "$root/bench/startup/floor" && KELVRA_FLOOR=$floor npx vite build --config vite.config.mjs \
    --outDir "$floors/$floor" --logLevel error)
done
cmake -S "$root" -B "$build" -DKELVRA_BUILD_BENCH=ON -DKELVRA_BENCH_FLOOR_DIR="$floors" >/dev/null
cmake --build "$build" -j2 --target sql_bench bench_asset_handler kelvra_floor_react kelvra_floor_router >/dev/null

echo "== start-up and idle memory (host with the page vs. a one-line page, React alone, React + router)"
node "$root/bench/startup/run.mjs" "$build/kelvra" "${KELVRA_BENCH_STARTUP_RUNS:-9}" \
  "react=$build/kelvra_floor_react" "react+router=$build/kelvra_floor_router"

echo "== where the page's start-up time goes (its timeline after the time origin)"
node "$root/bench/startup/timeline.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-5}"

echo "== SQL bridge: the page's insert through Bridge::handle vs. the same statement in-process"
"$build/host/src/sql/sql_bench"

echo "== asset handler: the largest asset through AssetHandler::handle vs. a bare Brotli decode"
"$build/host/src/assets/bench_asset_handler"

echo "== page round trip: load + execute through the command channel vs. the same insert in-process"
node "$root/bench/page/roundtrip.mjs" "$build/kelvra" "$build/host/src/sql/sql_bench" 500

echo "== fetchAllTasks: invoke to the page's Task array vs. sqlite3 -json, and the web process's memory"
node "$root/bench/page/fetch-all.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-5}"

echo "== home screen: 500 of today's tasks vs. none, and scrolling them"
node "$root/bench/page/home-render.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-5}"

echo "== statistics screen: 100,000 tasks, click to chart vs. the select alone"
node "$root/bench/page/stats.mjs" "$build/kelvra" 3

echo "== ambient sounds: PSS with all five playing above the idle app (bound 150 MB)"
node "$root/bench/page/sounds-memory.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-3}"
