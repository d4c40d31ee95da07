#!/usr/bin/env bash
# Page tests: type check, lint (the page's import layers among its rules), the Prettier check of
# ui, e2e and bench (Prettier is installed with the page's tools), then Vitest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=lib/node.sh
. "$root/scripts/lib/node.sh"
cd "$root/ui"
npx tsc -b
npx eslint .
npm run --silent format:check
npx vitest run
