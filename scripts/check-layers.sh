#!/usr/bin/env bash
# Checks the host's layers over the `#include` lines of host/src and host/tools, and names each
# include that breaks one. Every module library exports all of host/src as its include path, so
# the compiler alone would accept any include.
# Usage: scripts/check-layers.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# The floors, lowest first: each module includes its own headers and those of the modules listed
# after it, nothing else. `platform` is the seam (host/src/platform/*.hpp) and every platform
# layer beside it (platform/gtk, platform/win32): a platform layer also includes the seam, never
# another platform. host/tools belongs to assets; main.cpp composes them all.
declare -A floor=(
  [text]=""
  [assets]="text"
  [channel]="text"
  [sql]="text channel"
  [app]="text channel"
  [platform]="text assets channel app"
)
# A toolkit's headers stay in its own platform layer.
declare -A toolkit=(
  [gtk]="gtk/ gdk/ gdk-pixbuf/ gio/ libsoup/ webkit2/ jsc/ JavaScriptCore/"
  [win32]="WebView2.h WebView2EnvironmentOptions.h wrl.h wrl/ windows.media.h windows.storage.streams.h SystemMediaTransportControlsInterop.h"
)

# The module of a path under host/src: its first folder, or platform/<name> for a platform layer.
module_of() {
  case "$1" in
    platform/*/*) local rest="${1#platform/}"; echo "platform/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# What `$1` may include, in words, for the message.
rule_of() {
  local module="$1" base="${1%%/*}"
  if [ "$module" != "$base" ]; then
    echo "$module includes its own headers, the platform seam (platform/*.hpp) and ${floor[$base]// /, }"
  elif [ -z "${floor[$module]}" ]; then
    echo "$module is the bottom floor and includes only its own headers"
  else
    echo "$module includes its own headers and ${floor[$module]// /, } only"
  fi
}

broken=0
report() {
  echo "check-layers: $1:$2: #include $3: $4" >&2
  broken=$((broken + 1))
}

while IFS=: read -r file line text; do
  relative="${file#host/src/}"
  case "$file" in
    host/src/main.cpp) continue ;;
    host/tools/*) module=assets ;;
    *) module="$(module_of "$relative")" ;;
  esac
  [ -n "$module" ] || continue
  base="${module%%/*}"
  [ -n "${floor[$base]+set}" ] || { report "$file" "$line" "$text" "$base is not a module this check knows (add it to scripts/check-layers.sh)"; continue; }

  [[ "$text" =~ include[[:space:]]*([<\"])([^>\"]*) ]] || continue
  name="${BASH_REMATCH[2]}"
  if [ "${BASH_REMATCH[1]}" = "<" ]; then
    include="<$name>"
    for owner in "${!toolkit[@]}"; do
      for prefix in ${toolkit[$owner]}; do
        if [[ "$name" == "$prefix"* && "$module" != "platform/$owner" ]]; then
          report "$file" "$line" "$include" "only platform/$owner includes its toolkit's headers ($prefix)"
        fi
      done
    done
    continue
  fi
  include="\"$name\""

  target="$(module_of "$name")"
  # A name without a folder is a file beside this one (host/tools).
  [ -n "$target" ] && [ "$target" != "$module" ] || continue
  allowed=" ${floor[$base]} "
  [ "$module" != "$base" ] && allowed+="platform "
  [[ "$allowed" == *" $target "* ]] || report "$file" "$line" "$include" "$(rule_of "$module")"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' host/src host/tools | LC_ALL=C sort)

if [ "$broken" -gt 0 ]; then
  [ "$broken" -eq 1 ] && what="1 include breaks" || what="$broken includes break"
  echo "check-layers: $what the host's layers (the floors are listed in scripts/check-layers.sh and the README)" >&2
  exit 1
fi
echo "check-layers: the host's includes keep to their floors"
