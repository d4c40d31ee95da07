#!/usr/bin/env bash
# Renders Kelvra's pictures from the SVG sources beside this script: the sound
# tiles, the logo, the word mark and the application icon in every packaged size.
# The results are committed; CI does not run this.
#
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert; uses optipng when
# it is installed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
public="$here/../../ui/public"
icons="$here/../../packaging/icons"
mkdir -p "$public" "$icons"

render() { # svg width height out.png
  rsvg-convert --width "$2" --height "$3" --keep-aspect-ratio "$here/$1" --output "$4"
}

for tile in brownnoise rain water nature; do
  render "$tile.svg" 544 544 "$public/$tile.png"
done
render fire.svg 600 600 "$public/fire.png"
render name.svg 369 140 "$public/name.png"
cp "$here/justlogo.svg" "$public/justlogo.svg"

# Small sizes come from a drawing made for the pixel grid; the rest from the full one.
cp "$here/kelvra.svg" "$icons/kelvra.svg"
for n in 16 24 32; do render kelvra-small.svg "$n" "$n" "$icons/${n}x${n}.png"; done
for n in 48 64 128 256 512; do render kelvra.svg "$n" "$n" "$icons/${n}x${n}.png"; done
cp "$icons/256x256.png" "$icons/128x128@2x.png"
convert "$icons/256x256.png" "$icons/128x128.png" "$icons/64x64.png" "$icons/48x48.png" \
  "$icons/32x32.png" "$icons/16x16.png" "$icons/icon.ico"

if command -v optipng >/dev/null; then
  optipng -quiet -o5 -strip all "$public"/*.png "$icons"/*.png
fi
ls -l "$public"/*.png "$public"/*.svg "$icons"
