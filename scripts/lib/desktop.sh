# Sourced by the test and benchmark scripts, the one way they start a test desktop: a scratch
# folder, a private X desktop (Xvfb with openbox, for window frames and Alt+F4), a private sound
# server, and the end of everything they start when the script exits. Processes started in the
# background are added to `pids`; they are ended in reverse order. Each start fails (returns 1,
# with one line on stderr) when what it starts does not come up.
pids=()
tmp="$(mktemp -d)"
cleanup() {
  for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Polls `check` (a command) every 0.1 s for up to `seconds`; true once it succeeds.
wait_until() {
  local seconds="$1"
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# start_desktop WxHxD: Xvfb takes the first free display number itself (-displayfd), so parallel
# runs never race for one; DISPLAY is exported once openbox manages the screen (xdotool's
# windowactivate and the tests' Alt+F4 need the manager in place).
start_desktop() {
  exec 3<> "$tmp/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
  pids+=($!)
  wait_until 10 test -s "$tmp/display" ||
    { echo "$(basename "$0"): Xvfb did not start: $(tail -n1 "$tmp/xvfb.log")" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$tmp/display")"
  openbox >"$tmp/openbox.log" 2>&1 &
  pids+=($!)
  wait_until 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    { echo "$(basename "$0"): the window manager (openbox) did not start on $DISPLAY: $(tail -n1 "$tmp/openbox.log")" >&2; return 1; }
}

# start_sound_server: a private PulseAudio with one null sink, kelvra_null, whose monitor the
# sound tests record; PULSE_SERVER is exported for the programs started afterwards once the
# sink is there.
start_sound_server() {
  command -v pulseaudio >/dev/null ||
    { echo "$(basename "$0"): pulseaudio is not installed (scripts/setup.sh --test installs it)" >&2; return 1; }
  export PULSE_RUNTIME_PATH="$tmp/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix socket=$PULSE_RUNTIME_PATH/native auth-anonymous=1" \
    --load="module-null-sink sink_name=kelvra_null" >"$tmp/pulse.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
  wait_until 10 eval 'pactl list short sinks 2>/dev/null | grep -qw kelvra_null' ||
    { echo "$(basename "$0"): the sound server's null sink kelvra_null did not come up: $(tail -n1 "$tmp/pulse.log")" >&2; return 1; }
}
