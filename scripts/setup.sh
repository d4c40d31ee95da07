#!/usr/bin/env bash
# Installs what building, running and testing Kelvra needs on Debian 12, skipping what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

build_pkgs="cmake g++ pkg-config dpkg-dev libwebkit2gtk-4.1-dev libbrotli-dev libsqlite3-dev nlohmann-json3-dev libgtest-dev"
run_pkgs="gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav"
test_pkgs="webkit2gtk-driver xvfb xauth x11-utils xdotool openbox sqlite3 pulseaudio pulseaudio-utils sox libsox-fmt-all imagemagick desktop-file-utils appstream dbus-daemon python3-gi ffmpeg clang-format"

want="$build_pkgs $run_pkgs"
[ "${1:-}" = "--test" ] && want="$want $test_pkgs"

missing=()
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null || [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci only when the lock file changed since the last install.
for dir in ui e2e; do
  [ -f "$dir/package-lock.json" ] || continue
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
