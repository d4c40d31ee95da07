#!/usr/bin/env bash
# Proves the README's commands on a fresh Debian 12: a minimal root made by debootstrap gets a
# clean clone of this repository's committed HEAD and runs the README's test command in it (as
# root, then setup once more as a user with sudo), builds the .deb, checks `make run` without a
# display, then installs the .deb in a second fresh root with apt-get and hears the installed
# program play its first sound into a null sink.
#
# Usage (as root): scripts/fresh-debian-check.sh [--rebootstrap] [--keep]
#   --rebootstrap  make the pristine Debian 12 root again instead of reusing the one kept in the
#                  work folder from an earlier run (it is never entered, only copied)
#   --keep         keep the two roots afterwards (they take a few GB)
# Work folder: $KELVRA_FRESH_DIR (default /var/tmp/kelvra-fresh). Every step's output goes to
# <work>/check.log, which ends, like the terminal, with one line per step and the total time.
# Downloaded .deb files are kept in <work>/apt-archives for the next run (the roots stay fresh).
#
# Each root is entered in its own PID and mount namespace: the kernel ends every process started
# inside when the step ends, and the mounts (/proc, /dev, /dev/shm, /tmp) exist only inside it;
# the trap below ends a step still running and checks that nothing stays mounted under the work
# folder.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
work="$(realpath -m "${KELVRA_FRESH_DIR:-/var/tmp/kelvra-fresh}")"
# The roots use the Debian archives this system itself installs from (its own apt sources), for
# the release, its updates and its security archive, so no address is written here.
archive_of() {
  apt-get indextargets --format '$(CODENAME) $(REPO_URI)' 'Identifier: Packages' 2>/dev/null |
    awk -v c="$1" '$1 == c { sub("/$", "", $2); print $2; exit }'
}
rebootstrap=0
keep=0
for arg in "$@"; do
  case "$arg" in
    --rebootstrap) rebootstrap=1 ;;
    --keep) keep=1 ;;
    *) echo "usage: $0 [--rebootstrap] [--keep]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian-check: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
mirror="$(archive_of bookworm)"
[ -n "$mirror" ] ||
  { echo "fresh-debian-check: this system's apt sources name no Debian 12 (bookworm) archive" >&2; exit 1; }

mkdir -p "$work/apt-archives/partial"
log="$work/check.log"
: >"$log"
rm -f "$log.levels"
pristine="$work/debootstrap"
test_root="$work/root-test"
deb_root="$work/root-deb"
started=$(date +%s)
summary=()
failed=0
step_pid=""

say() { echo "$*" | tee -a "$log"; }

mounted_under_work() { findmnt -rn -o TARGET | grep -E "^$work(/|$)" || true; }

finish() {
  local status=$?
  if [ -n "$step_pid" ] && kill -0 "$step_pid" 2>/dev/null; then
    kill -TERM "$step_pid" 2>/dev/null || true
    wait "$step_pid" 2>/dev/null || true
  fi
  local left
  left="$(mounted_under_work)"
  if [ -n "$left" ]; then
    say "fresh-debian-check: unmounting what is left under $work:"
    say "$left"
    sort -r <<<"$left" | while read -r target; do umount -l "$target" || true; done
  fi
  if [ "$keep" -eq 0 ] && [ -z "$(mounted_under_work)" ]; then
    rm -rf --one-file-system "$test_root" "$deb_root"
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

# in_root ROOT SCRIPT: runs the bash SCRIPT as root inside ROOT, with /proc, /dev, /dev/shm and
# /tmp mounted in a mount namespace of its own and every process in a PID namespace of its own.
in_root() {
  local r="$1" script="$2"
  unshare --fork --pid --mount --propagation private --kill-child bash -euc '
    r="$1"
    mount -t proc proc "$r/proc"
    mount --bind /dev "$r/dev"
    mount -t tmpfs -o mode=1777 shm "$r/dev/shm"
    mount -t tmpfs -o mode=1777 tmp "$r/tmp"
    mount --bind "$2" "$r/var/cache/apt/archives"
    exec chroot "$r" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      NODE_EXTRA_CA_CERTS=/etc/ssl/host-ca.crt bash -euo pipefail -c "$3"
  ' in_root "$r" "$work/apt-archives" "$script" >>"$log" 2>&1 &
  step_pid=$!
  local status=0
  wait "$step_pid" || status=$?
  step_pid=""
  return "$status"
}

# step NAME COMMAND...: runs one step, notes PASS or FAIL with its time; later steps that need
# it check `failed`.
step() {
  local name="$1"
  shift
  local t0 status=0
  t0=$(date +%s)
  say "== $name ($(date +%H:%M:%S))"
  "$@" || status=$?
  local line
  line="$(printf '%-58s %s in %ss' "$name" "$([ "$status" -eq 0 ] && echo PASS || echo "FAIL ($status)")" $(($(date +%s) - t0)))"
  summary+=("$line")
  say "$line"
  [ "$status" -eq 0 ] || failed=1
  return "$status"
}

# A root as a Debian 12 installation has it: the release with its updates and security archives,
# the host's name server, and the host's CA bundle for npm (the registry is reached through it).
new_root() {
  local r="$1"
  [ -n "$r" ] && rm -rf --one-file-system "$r" && cp -a "$pristine" "$r" || return 1
  local suite uri
  for suite in bookworm bookworm-updates bookworm-security; do
    uri="$(archive_of "$suite")"
    [ -z "$uri" ] || printf 'deb %s %s main\n' "$uri" "$suite"
  done >"$r/etc/apt/sources.list" &&
    cp /etc/resolv.conf "$r/etc/resolv.conf" &&
    mkdir -p "$r/etc/ssl" &&
    cp /etc/ssl/certs/ca-certificates.crt "$r/etc/ssl/host-ca.crt"
}

make_pristine() {
  if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >>"$log" 2>&1 || return 1
  fi
  rm -rf --one-file-system "$pristine" && debootstrap --variant=minbase bookworm "$pristine" "$mirror" >>"$log" 2>&1
}

prepare_test_root() {
  new_root "$test_root" && git clone --quiet --no-hardlinks "$repo" "$test_root/root/kelvra" >>"$log" 2>&1
}

test_command() {
  # The README's test command, exactly as a user types it in the clone.
  in_root "$test_root" 'cd /root/kelvra && ./kelvra.sh test'
}

deb_package() {
  in_root "$test_root" 'cd /root/kelvra && ./kelvra.sh deb' &&
    cp "$test_root"/root/kelvra/build/kelvra_*_amd64.deb "$work/" &&
    ls "$work"/kelvra_*_amd64.deb >>"$log"
}

run_without_display() {
  in_root "$test_root" '
    cd /root/kelvra
    set +e
    ./kelvra.sh run >/tmp/run.out 2>&1
    status=$?
    set -e
    tail -n 3 /tmp/run.out
    echo "exit status $status"
    [ "$status" -ne 0 ]
    grep -x "error while running Kelvra application: .*" /tmp/run.out
  '
}

# A user who may use sudo, on the same root with make and one test tool removed again: the
# README's first step must install both through sudo, and the project's Node as that user.
setup_as_sudo_user() {
  in_root "$test_root" '
    apt-get install -y -qq sudo >/dev/null
    id dev >/dev/null 2>&1 || useradd -m -s /bin/bash -G sudo dev
    echo "dev ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/dev
    apt-get remove -y -qq make xdotool >/dev/null
    rm -rf /home/dev/kelvra
    cp -a /root/kelvra /home/dev/kelvra
    rm -rf /home/dev/kelvra/.tools /home/dev/kelvra/build*
    chown -R dev:dev /home/dev/kelvra
    su dev -c "cd ~/kelvra && NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS ./kelvra.sh setup-test"
    make --version | sed -n 1p
    dpkg-query -W -f="\${Package} \${Version}\n" xdotool
    su dev -c "~/kelvra/.tools/node/node_modules/.bin/node --version"
    test "$(stat -c %U /home/dev/kelvra/.tools/node)" = dev
  '
}

install_deb() {
  new_root "$deb_root"
  cp "$work"/kelvra_*_amd64.deb "$deb_root/root/"
  in_root "$deb_root" '
    apt-get update -qq
    cd /root
    before=$(dpkg-query -W -f="\${Package}\n" | wc -l)
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./kelvra_*_amd64.deb >/dev/null
    echo "apt-get install ./kelvra_*.deb: $(( $(dpkg-query -W -f="\${Package}\n" | wc -l) - before )) packages added"
    dpkg-query -W -f="\${Package} \${Version}\n" kelvra gstreamer1.0-libav gstreamer1.0-plugins-good
    command -v kelvra
  '
}

# The installed program under Xvfb: the test desktop and sound server of scripts/lib/desktop.sh
# (the tools for them installed only after the .deb, so they cannot stand in for its
# dependencies), the header's Sound button and then the first sound tile clicked with xdotool
# at their places in the 800x600 window, and the null sink's monitor recorded before and after.
hear_installed_program() {
  cp "$repo/scripts/lib/desktop.sh" "$deb_root/root/desktop.sh"
  in_root "$deb_root" '
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      xvfb xauth openbox x11-utils xdotool pulseaudio pulseaudio-utils sox >/dev/null
    source /root/desktop.sh
    start_desktop 1280x1024x24
    start_sound_server
    home="$tmp/home"
    mkdir -p "$home"
    HOME="$home" kelvra >"$tmp/kelvra.log" 2>&1 &
    pids+=($!)
    # GTK also makes a hidden 10x10 window of the same name: take the 800x600 one.
    window=""
    for _ in $(seq 300); do
      for id in $(xdotool search --onlyvisible --name "^Kelvra$" 2>/dev/null); do
        xdotool getwindowgeometry "$id" | grep -q "Geometry: 800x600" && window="$id"
      done
      [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] || { echo "no 800x600 Kelvra window"; cat "$tmp/kelvra.log"; exit 1; }
    # One recording of the monitor of the sink from before the clicks to 10 s after them, in
    # 10 ms chunks (parec keeps larger buffers to itself when it is ended).
    parec -d kelvra_null.monitor --latency-msec=10 --raw --format=s16le --rate=48000 --channels=2 >"$tmp/sink.raw" &
    pids+=($!)
    second=$((48000 * 2 * 2))
    # Two seconds of the idle page (drawn by then) before the first click.
    for _ in $(seq 150); do [ "$(stat -c %s "$tmp/sink.raw")" -ge $((2 * second)) ] && break; sleep 0.1; done
    quiet_bytes=$(stat -c %s "$tmp/sink.raw")
    xdotool mousemove --window "$window" 36 20 click 1
    sleep 1.5 # the sidebar slides open
    xdotool mousemove --window "$window" 64 88 click 1
    sleep 10
    kill "${pids[-1]}"
    wait "${pids[-1]}" || true
    # The overall RMS level in dBFS (sox prints it first, then one per channel).
    level() { sox -t raw -r 48000 -e signed -b 16 -c 2 - -n stats 2>&1 | awk "/^RMS lev dB/ { print \$4 }"; }
    total_bytes=$(stat -c %s "$tmp/sink.raw")
    echo "recorded $((quiet_bytes / second)) s before the clicks, $(((total_bytes - quiet_bytes) / second)) s after"
    [ "$quiet_bytes" -ge "$second" ] && [ $((total_bytes - quiet_bytes)) -ge $((9 * second)) ] ||
      { echo "the sink recording is too short"; exit 1; }
    before=$(head -c "$quiet_bytes" "$tmp/sink.raw" | level)
    # The last three seconds: by then the first play has fetched and decoded its loop.
    after=$(tail -c $((3 * second)) "$tmp/sink.raw" | level)
    echo "null sink RMS: $before dB before the clicks, $after dB in the last 3 s (of 11.5 s after the first click)"
    echo "kelvra printed $(wc -l <"$tmp/kelvra.log") lines:"
    cat "$tmp/kelvra.log"
    [ "$before" = "-inf" ] || awk -v b="$before" "BEGIN { exit !(b + 0 < -70) }" ||
      { echo "the sink was not silent before the clicks"; exit 1; }
    [ "$after" != "-inf" ] && awk -v a="$after" "BEGIN { exit !(a + 0 > -40) }" ||
      { echo "no sound after clicking the first sound tile"; exit 1; }
  '
}

say "fresh-debian-check: $(git -C "$repo" rev-parse --short HEAD) of $repo ($(git -C "$repo" log -1 --format=%s | cut -c1-70)), work folder $work"
[ -z "$(git -C "$repo" status --porcelain)" ] || say "fresh-debian-check: note: uncommitted changes in $repo are not part of the clone"

if [ "$rebootstrap" -eq 1 ] || [ ! -x "$pristine/usr/bin/apt-get" ]; then
  step "debootstrap --variant=minbase bookworm" make_pristine || exit 1
else
  say "fresh-debian-check: reusing the pristine root debootstrapped $(stat -c %y "$pristine/var/lib/dpkg/status" | cut -d. -f1) (--rebootstrap makes it again)"
fi
step "fresh root with a clean clone" prepare_test_root || exit 1
step "./kelvra.sh test (the README's test command)" test_command || true
grep -E "^make test: |^[0-9]+% tests passed|^(router|asset_handler|bind_values|answer_script|[a-z_]+_fuzz) +runs:|^valgrind: |Test Files |^ +Tests |^# (tests|pass|fail|cancelled|skipped) " "$log" | sed 's/^/    /' | tee -a "$log.levels" >/dev/null || true
if [ "$failed" -eq 0 ]; then
  step "./kelvra.sh deb" deb_package || true
  step "./kelvra.sh run without a display: one line, non-zero" run_without_display || true
  step "./kelvra.sh setup-test as a user with sudo" setup_as_sudo_user || true
fi
if ls "$work"/kelvra_*_amd64.deb >/dev/null 2>&1 && [ "$failed" -eq 0 ]; then
  step "apt-get install ./kelvra_*.deb in a second fresh root" install_deb || true
  [ "$failed" -ne 0 ] || step "installed kelvra under Xvfb plays its first tile" hear_installed_program || true
fi

total=$(($(date +%s) - started))
say ""
say "== fresh-debian-check summary ($(date -u +%Y-%m-%dT%H:%M:%SZ))"
for line in "${summary[@]}"; do say "$line"; done
if [ -s "$log.levels" ]; then
  say "what the test command reported:"
  cat "$log.levels" | tee -a "$log"
  rm -f "$log.levels"
fi
say "total $((total / 60)) min $((total % 60)) s; full log $log"
if [ "$failed" -eq 0 ]; then say "fresh-debian-check: PASSED"; else say "fresh-debian-check: FAILED"; fi
exit "$failed"
