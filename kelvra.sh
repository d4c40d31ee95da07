#!/usr/bin/env bash
# The README's commands on a Debian 12 that has only what its installer put there: installs make
# when it is missing (as root or through sudo), then runs the make target, which installs the rest.
# Usage: ./kelvra.sh run | test | <any other make target>
set -euo pipefail
cd "$(dirname "$0")"
[ $# -gt 0 ] || { echo "usage: ./kelvra.sh run | test | <make target>" >&2; exit 2; }
if ! command -v make >/dev/null; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "kelvra.sh: make is missing, and installing it needs root or sudo" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "kelvra.sh: installing make"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends make >/dev/null
fi
exec make "$@"
