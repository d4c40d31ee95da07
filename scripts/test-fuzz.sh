#!/usr/bin/env bash
# Builds the libFuzzer targets of host/fuzz with clang in build-fuzz and runs each for a bounded
# time, starting from the seeds in host/fuzz/corpus/<target>/ (which it never writes to).
# Usage: scripts/test-fuzz.sh [seconds-per-target] [target...]   (default 20, all of them; up to
# $JOBS targets run at once)
# A crash, a broken invariant, a leak or a hang (one input over 10 s) fails the run and leaves
# the input in build-fuzz/artifacts/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-20}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(router_fuzz asset_handler_fuzz bind_values_fuzz answer_script_fuzz bridge_args_fuzz
  connection_string_fuzz)
jobs="${JOBS:-2}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVRA_BUILD_FUZZERS=ON -DKELVRA_BUILD_TESTS=OFF \
  -DKELVRA_UI_DIST="$root/host/tests/assets/fixture_dist" >/dev/null
cmake --build "$build" -j"$jobs" --target kelvra_fuzzers

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/host/fuzz/lsan.supp"
mkdir -p "$build/artifacts"

# One target's bounded run; its output goes to build-fuzz/<target>.log and its exit status to
# build-fuzz/<target>.status. Each run is one thread, so up to $jobs of them run at once.
fuzz_one() {
  local target="$1"
  local seeds="$root/host/fuzz/corpus/$target"
  local work="$build/corpus/$target"
  mkdir -p "$work"
  local extra=()
  [ -f "$root/host/fuzz/$target.dict" ] && extra+=("-dict=$root/host/fuzz/$target.dict")
  # A leak scan after each input walks JavaScriptCore's whole heap and cuts this target's speed
  # by two thirds; the code it drives only builds strings.
  [ "$target" = answer_script_fuzz ] && extra+=("-detect_leaks=0")
  local code=0
  "$build/fuzz/$target" "$work" "$seeds" "${extra[@]}" -max_total_time="$seconds" -timeout=10 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
    >"$build/$target.log" 2>&1 || code=$?
  echo "$code" >"$build/$target.status"
}

rm -f "$build"/*.status
running=0
for target in "${targets[@]}"; do
  echo "fuzz: $target for ${seconds}s"
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
summary=()
for target in "${targets[@]}"; do
  log="$build/$target.log"
  if [ "$(cat "$build/$target.status" 2>/dev/null || echo 1)" != 0 ]; then
    status=1
    echo "fuzz: $target FAILED; the input is in $build/artifacts/" >&2
    grep -E -A40 'ERROR: |invariant broken|deadly signal|timeout' "$log" | head -80 >&2 || tail -40 "$log" >&2
  fi
  runs="$(sed -nE 's/^Done ([0-9]+) runs.*/\1/p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1)"
  cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")"
  ft="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")"
  corp="$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$last")"
  summary+=("$(printf '%-20s runs: %-9s cov: %-6s ft: %-6s corpus: %s' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}")")
done
printf '%s\n' "${summary[@]}"
exit $status
