# Sourced by the test and benchmark scripts: a scratch folder, a private X desktop (Xvfb with
# openbox, for window frames and Alt+F4), a private sound server, and the end of everything they
# start when the script exits. Processes started in the background are added to `pids`; they are ended in reverse order.
pids=()
tmp="$(mktemp -d)"
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# start_desktop WxHxD: Xvfb takes the first free display number itself (-displayfd), so parallel
# runs never race for one; DISPLAY is exported once openbox manages the screen.
start_desktop() {
  exec 3<> "$tmp/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
  [ -s "$tmp/display" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$tmp/display")"
  openbox >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done
}

# start_sound_server: a private PulseAudio with one null sink, kelvra_null, whose monitor the
# sound tests record; PULSE_SERVER is exported for the programs started afterwards. Without
# PulseAudio installed nothing is started and the tests that need sound skip.
start_sound_server() {
  command -v pulseaudio >/dev/null || return 0
  export PULSE_RUNTIME_PATH="$tmp/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix socket=$PULSE_RUNTIME_PATH/native auth-anonymous=1" \
    --load="module-null-sink sink_name=kelvra_null" >/dev/null 2>&1 &
  pids+=($!)
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
}
