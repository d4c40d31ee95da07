#!/usr/bin/env bash
# Renders Kelvra's sounds (synth.mjs), levels them and encodes them as AAC-LC in
# ADTS at 48 kHz into ui/public. The results are committed; CI does not run this.
#
#   assets/sounds/make-sounds.sh            render, level, encode, verify
#   assets/sounds/make-sounds.sh --check    also write spectrograms to $KELVRA_SOUND_CHECK (default /tmp/kelvra-sounds)
#
# Needs node, ffmpeg (its native aac encoder) and sox.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
public="$here/../../ui/public"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
check_dir=""
[ "${1:-}" = "--check" ] && check_dir="${KELVRA_SOUND_CHECK:-/tmp/kelvra-sounds}" && mkdir -p "$check_dir"

# Every loop is levelled to the same integrated loudness, so switching between
# them or mixing several needs no trip to the sliders. -23 LUFS leaves room for
# five at once and for the timer's cues on top.
LOOP_LUFS=-23
mkdir -p "$public"

# name  bitrate
loops=(
  "brownnoise 96k"
  "rain 128k"
  "water 128k"
  "nature 80k"
  "fire 112k"
)
cues=(
  "check 128k"
  "timetostart 128k"
  "click 128k"
)

# Integrated loudness and true peak of any input ffmpeg can read, as "I TP".
measure() {
  ffmpeg -hide_banner -nostats "$@" -af loudnorm=print_format=json -f null - 2>&1 |
    sed -n '/^{/,/^}/p' |
    node -e 'const j=JSON.parse(require("fs").readFileSync(0,"utf8")); console.log(j.input_i, j.input_tp)'
}

encode() { # name channels bitrate gain_db
  ffmpeg -hide_banner -loglevel error -y -f f32le -ar 48000 -ac "$2" -i "$work/$1.f32" \
    -af "volume=${4}dB" -c:a aac -b:a "$3" -ar 48000 -f adts "$public/$1.aac"
}

manifest="$here/loops.json"
echo "{" >"$manifest.tmp"
printf '%-12s %3s %8s %8s %7s %6s %6s %8s %s\n' sound ch seconds loopSmp LUFS dBTP peak bytes "period corr (exact, 8 off)"
first=1
for entry in "${loops[@]}" "${cues[@]}"; do
  read -r name rate <<<"$entry"
  meta="$(node "$here/synth.mjs" "$name" "$work/$name.f32")"
  ch="$(node -p "JSON.parse(process.argv[1]).channels" "$meta")"
  loop_samples="$(node -p "JSON.parse(process.argv[1]).loopSamples" "$meta")"
  guard="$(node -p "JSON.parse(process.argv[1]).guard" "$meta")"
  if [ "$loop_samples" -gt 0 ]; then
    read -r in_i _ < <(measure -f f32le -ar 48000 -ac "$ch" -i "$work/$name.f32")
    gain="$(node -p "($LOOP_LUFS - ($in_i)).toFixed(2)")"
  else
    gain=0 # cues are rendered at their own peak level
  fi
  encode "$name" "$ch" "$rate" "$gain"
  # Verify what a listener gets: decode the AAC again and measure that.
  ffmpeg -hide_banner -loglevel error -y -i "$public/$name.aac" -f f32le -c:a pcm_f32le "$work/$name.dec"
  read -r out_i out_tp < <(measure -i "$public/$name.aac")
  peak="$(sox -t f32 -r 48000 -c "$ch" "$work/$name.dec" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}')"
  secs="$(node -p "($(stat -c%s "$work/$name.dec") / 4 / $ch / 48000).toFixed(3)")"
  corr=""
  if [ "$loop_samples" -gt 0 ]; then
    corr="$(node "$here/seam-check.mjs" "$work/$name.dec" "$ch" "$loop_samples" "$guard")" || {
      echo "make-sounds: $name does not repeat after $loop_samples samples: $corr" >&2
      exit 1
    }
  fi
  printf '%-12s %3s %8s %8s %7s %6s %6s %8s %s\n' "$name" "$ch" "$secs" "$loop_samples" "$out_i" "$out_tp" "$peak" "$(stat -c%s "$public/$name.aac")" "$corr"
  if [ "$loop_samples" -gt 0 ]; then
    [ $first -eq 1 ] || echo "," >>"$manifest.tmp"
    first=0
    printf '  "%s": { "channels": %s, "loopSamples": %s, "guard": %s, "lufs": %s }' \
      "$name" "$ch" "$loop_samples" "$guard" "$out_i" >>"$manifest.tmp"
  fi
  if node -e "process.exit(($peak) > -1 ? 0 : 1)"; then
    echo "make-sounds: $name peaks at $peak dBFS, above -1 dBFS" >&2
    exit 1
  fi
  if [ -n "$check_dir" ]; then
    sox -t f32 -r 48000 -c "$ch" "$work/$name.dec" -n remix - spectrogram -x 1600 -y 513 -z 90 \
      -t "$name" -o "$check_dir/$name.png"
    sox -t f32 -r 48000 -c "$ch" "$work/$name.dec" -n stats 2>"$check_dir/$name.stats"
  fi
done
printf '\n}\n' >>"$manifest.tmp"
mv "$manifest.tmp" "$manifest"
