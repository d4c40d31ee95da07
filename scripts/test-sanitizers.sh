#!/usr/bin/env bash
# The C++ unit tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/test-sanitizers.sh [build-dir]   (default build-asan)
# The embedded front end is the small fixture the asset tests use: the sanitizers look at our
# code, and packing the real 13 MB front end would only cost time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"
jobs="${JOBS:-2}"

# Every check stops the test at its first report. The vptr check is left out: JavaScriptCore
# (which the answer-script tests run) is built without RTTI, and when it drops a shared_ptr the
# call lands in our instrumented copy of libstdc++'s inline release code, whose vptr check then
# reports the object as having no type. That report cannot be suppressed (it carries no type
# name), and our own polymorphic types are few.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKELVRA_WERROR=ON \
  -DKELVRA_UI_DIST="$root/host/tests/assets/fixture_dist" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

# Leak checking is on: a leak fails the test that made it.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$jobs"
