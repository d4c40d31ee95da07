#!/usr/bin/env bash
# The installer under wine, in a fresh prefix: a silent install (/S) puts kelvra.exe, the
# WebView2 loader, the uninstaller, a Start-menu shortcut and the uninstall entry in place; the
# installed kelvra.exe starts to its window and, wine having no WebView2 runtime, to the runtime
# message (the program's own tests, kelvra_exe_tests, run against it); a silent uninstall removes
# all of it again, with the program's start at login.
# Usage: windows/test-installer.sh <kelvra-setup.exe> <kelvra_exe_tests.exe> <wine-prefix>
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: test-installer.sh <kelvra-setup.exe> <kelvra_exe_tests.exe> <wine-prefix>" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
installer="$1"
tests="$2"
prefix="$3"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine="$(command -v wine64)"
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver)"

passed=0
failed=0
check() {
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "test-installer: FAILED: $what" >&2
  fi
}
run() {
  env -u DISPLAY WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64 \
    "$wine" "$@"
}
# Until every process of the prefix has ended: NSIS's uninstaller finishes in a copy of itself.
settle() { WINEPREFIX="$prefix" "$server" -w; }
trap 'WINEPREFIX="$prefix" "$server" -k 2>/dev/null || true' EXIT

[ -f "$installer" ] || { echo "test-installer: no installer at $installer" >&2; exit 1; }
rm -rf "$prefix"
check "the silent install succeeds" run "$installer" /S
settle
programs="$(find "$prefix/drive_c/users" -type d -path '*/AppData/Local/Programs/Kelvra' | head -n1)"
menu="$(find "$prefix/drive_c/users" -type d -path '*/Start Menu/Programs' | head -n1)"
check "the program is installed per user under LocalAppData\\Programs\\Kelvra" test -n "$programs"
programs="${programs:-$prefix/missing}"
for file in kelvra.exe WebView2Loader.dll uninstall.exe; do
  check "$file is installed" test -s "$programs/$file"
done
check "the Start menu has a shortcut" test -f "$menu/Kelvra.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\app.kelvra.Kelvra'
check "the uninstall entry is registered" run reg query "$key" /v QuietUninstallString
settle

# The installed program, started as from its shortcut.
check "the installed kelvra.exe starts to its window and the runtime message" \
  env KELVRA_EXE="$programs/kelvra.exe" "$here/wine-run-display.sh" "$prefix" "$tests" --gtest_brief=1

# Start at login turned on as the program turns it on, and then off in Task Manager.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
approved_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
installed_exe="$(run winepath -w "$programs/kelvra.exe" 2>/dev/null | tr -d '\r')"
check "start at login can be turned on" run reg add "$run_key" /v Kelvra /t REG_SZ /d "\"$installed_exe\"" /f
check "Task Manager's choice can be recorded" run reg add "$approved_key" /v Kelvra /t REG_BINARY /d 030000000000000000000000 /f
check "the start at login is there before the uninstall" run reg query "$run_key" /v Kelvra
settle

check "the silent uninstall succeeds" run "$programs/uninstall.exe" /S
settle
check "the uninstall removes the program's folder" test ! -e "$programs"
check "the uninstall removes the shortcut" test ! -e "$menu/Kelvra.lnk"
entry_gone() { ! run reg query "$key" >/dev/null 2>&1; }
check "the uninstall removes its entry" entry_gone
run_value_gone() { ! run reg query "$run_key" /v Kelvra >/dev/null 2>&1; }
approved_value_gone() { ! run reg query "$approved_key" /v Kelvra >/dev/null 2>&1; }
check "the uninstall removes the start at login" run_value_gone
check "the uninstall removes Task Manager's choice for it" approved_value_gone
settle

echo "test-installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
