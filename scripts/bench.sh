#!/usr/bin/env bash
# Benchmarks; each prints ratios against a baseline measured in the same run.
# Usage: scripts/bench.sh [build-dir]   (default build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"

# One private Xvfb (with openbox) for every benchmark that drives the window keeps the figures
# apart from whatever the desktop is doing. It takes a display number from 90 up rather than
# Xvfb's first free one, which other X users of a shared machine also reach for.
pids=()
tmp="$(mktemp -d)"
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 2048x1536x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo -display ":$n" >/dev/null 2>&1 && break; sleep 0.05; done
DISPLAY=":$n" openbox >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"

echo "== start-up and idle memory (host with the page vs. a one-line page)"
[ -d "$root/e2e/node_modules" ] || (cd "$root/e2e" && npm ci --no-audit --no-fund --loglevel=error)
node "$root/bench/startup/run.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-5}"

echo "== where the page's start-up time goes (its timeline after the time origin)"
node "$root/bench/startup/timeline.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-5}"

echo "== SQL bridge: the page's insert through Bridge::handle vs. the same statement in-process"
cmake -S "$root" -B "$build" -DKELVRA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target sql_bench bench_asset_handler >/dev/null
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
