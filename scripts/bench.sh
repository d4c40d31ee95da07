#!/usr/bin/env bash
# Benchmarks; each prints ratios against a baseline measured in the same run.
# Usage: scripts/bench.sh [build-dir]   (default build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"

# A private Xvfb (with openbox) keeps the figures apart from whatever the desktop is doing.
echo "== start-up and idle memory (host with the page vs. a one-line page)"
[ -d "$root/e2e/node_modules" ] || (cd "$root/e2e" && npm ci --no-audit --no-fund --loglevel=error)
env -u DISPLAY node "$root/bench/startup/run.mjs" "$build/kelvra" "${KELVRA_BENCH_RUNS:-5}"

echo "== SQL bridge: the page's insert through Bridge::handle vs. the same statement in-process"
cmake -S "$root" -B "$build" -DKELVRA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target sql_bench >/dev/null
"$build/host/src/sql/sql_bench"
