#!/usr/bin/env bash
# Checks every C++ file of the project, and the host's C files, against .clang-format and names
# the ones that differ.
# Usage: scripts/check-format.sh [--fix]   (--fix rewrites them in place)
# Formatting differs between clang-format versions; the project follows Debian 12's, version 14.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

tool="$(command -v clang-format-14 || command -v clang-format || true)"
[ -n "$tool" ] || { echo "check-format: clang-format is not installed (scripts/setup.sh --test installs it)" >&2; exit 1; }

mapfile -t files < <(find host bench packaging -name node_modules -prune -o -type f \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -path 'host/*.c' \) -print | LC_ALL=C sort)

if [ "${1:-}" = "--fix" ]; then
  "$tool" -i "${files[@]}"
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  "$tool" --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: ${#unformatted[@]} of ${#files[@]} C++ files are not formatted as .clang-format says ($("$tool" --version)):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "check-format: run scripts/check-format.sh --fix (or make format)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} C++ files formatted"
