#!/usr/bin/env bash
# Cross-builds the whole Windows program (the host's core, the Win32 + WebView2 shell, kelvra.exe),
# its tests and its installer for 64-bit Windows with Debian's MinGW-w64 and NSIS:
# <build-dir>/core/kelvra.exe and <build-dir>/kelvra-setup-<version>.exe.
# Usage: scripts/build-windows.sh [build-dir]   (default build-windows)
# SQLite and Brotli are built from Debian's source packages (apt-get source, which needs a
# deb-src entry: scripts/setup.sh --windows adds one), GoogleTest from /usr/src/googletest; all of
# it, and wine's prefix, stays under the build directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)"
jobs="${JOBS:-2}"
sources="$out/deb-src"
prefix="$out/prefix"

die() {
  echo "build-windows: $*" >&2
  exit 1
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  die "x86_64-w64-mingw32-g++-posix is missing (Debian package g++-mingw-w64-x86-64-posix)"
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || die "wine64 is missing (Debian package wine64)"
command -v dpkg-source >/dev/null || die "dpkg-source is missing (Debian package dpkg-dev)"
command -v makensis >/dev/null || die "makensis is missing (Debian package nsis)"
command -v dotnet >/dev/null || die "dotnet is missing: it fetches the WebView2 SDK from NuGet"

# Unpacks Debian's source package $1 into $sources/$1 once. The newest version comes first; when
# the archive lists a version whose files it does not serve (a security update without its
# sources), the release's own version is taken.
unpack() {
  local package="$1" codename dsc
  [ -d "$sources/$package" ] && return
  mkdir -p "$sources/download"
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  (cd "$sources/download" && {
    apt-get source -o APT::Sandbox::User=root --download-only -qq "$package" 2>/dev/null ||
      apt-get source -o APT::Sandbox::User=root --download-only -qq "$package/$codename"
  }) || die "apt-get source $package failed: is there a deb-src entry for Debian's archive? (scripts/setup.sh --windows adds one)"
  dsc="$(ls -t "$sources/download/${package}"_*.dsc | head -n1)"
  dpkg-source --no-check -x "$dsc" "$sources/$package" >/dev/null
}

step() {
  local start=$SECONDS
  "$@"
  echo "build-windows: $(basename "$1") ${2:-} took $((SECONDS - start)) s"
}

unpack sqlite3
unpack brotli

# The page that kelvra.exe embeds, built into this build folder: the Linux build's ui/dist may be
# rebuilt meanwhile (CI runs the two side by side). `make test-ui` type-checks the same sources.
# shellcheck source=lib/node.sh
. "$root/scripts/lib/node.sh"
page="$out/ui-dist"
build_page() { (cd "$root/ui" && npx vite build --outDir "$page" --emptyOutDir --logLevel warn); }
step build_page

# The libraries, once per build directory (ExternalProject keeps its own stamps).
cmake -S "$root/windows/dependencies" -B "$out/dependencies" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DKELVRA_SQLITE_SOURCE="$sources/sqlite3" -DKELVRA_BROTLI_SOURCE="$sources/brotli" >/dev/null
step cmake --build "$out/dependencies" -j"$jobs"

# -O2 as on Linux: at -O3, GCC 12 warns of a std::string copy that cannot overlap (-Wrestrict).
cmake -S "$root" -B "$out/core" -DCMAKE_TOOLCHAIN_FILE="$root/windows/toolchain-mingw-w64.cmake" \
  -DKELVRA_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DKELVRA_WERROR=ON -DKELVRA_INSTALLER_DIR="$out" -DKELVRA_UI_DIST="$page" >/dev/null
# The packer runs under wine during the build; its wineserver outlives it for a few seconds.
trap 'WINEPREFIX="$out/core/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
step cmake --build "$out/core" -j"$jobs"
step cmake --build "$out/core" --target kelvra_installer
