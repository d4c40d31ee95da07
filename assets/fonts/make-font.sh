#!/usr/bin/env bash
# Rebuilds ui/src/assets/fonts/sono-variable.ttf (+ its licence) from the npm package
# @fontsource-variable/sono, which ships WOFF2 only. The page serves the font as one plain
# variable TrueType file; the host Brotli-compresses it like every other asset.
# Needs: ui/node_modules (npm ci) and Debian's woff2 package (woff2_decompress).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
pkg="$root/ui/node_modules/@fontsource-variable/sono"
out="$root/ui/src/assets/fonts"
# The Latin subset with the weight axis (200..800) covers every text the page shows.
src="$pkg/files/sono-latin-wght-normal.woff2"

command -v woff2_decompress >/dev/null || { echo "woff2_decompress missing: apt-get install woff2" >&2; exit 1; }
[ -f "$src" ] || { echo "$src missing: run npm ci in ui/" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp "$src" "$tmp/sono.woff2"
woff2_decompress "$tmp/sono.woff2"
mkdir -p "$out"
install -m 0644 "$tmp/sono.ttf" "$out/sono-variable.ttf"
install -m 0644 "$pkg/LICENSE" "$out/OFL.txt"
echo "wrote $out/sono-variable.ttf ($(stat -c %s "$out/sono-variable.ttf") bytes) and OFL.txt"
