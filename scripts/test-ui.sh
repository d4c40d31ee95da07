#!/usr/bin/env bash
# Page tests: type check, lint (the page's import layers and React's rules among its rules; a
# warning fails it too), then Vitest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=lib/node.sh
. "$root/scripts/lib/node.sh"
cd "$root/ui"
npx tsc -b
npx eslint --max-warnings 0 .
npx vitest run
