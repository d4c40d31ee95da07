#!/usr/bin/env bash
# Page tests: type check, then Vitest.
set -euo pipefail
cd "$(dirname "$0")/../ui"
npx tsc -b
npx vitest run
