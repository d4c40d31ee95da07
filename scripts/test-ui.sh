#!/usr/bin/env bash
# Page tests: type check, lint (the page's import layers among its rules), then Vitest.
set -euo pipefail
cd "$(dirname "$0")/../ui"
npx tsc -b
npx eslint .
npx vitest run
