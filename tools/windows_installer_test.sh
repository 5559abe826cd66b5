#!/usr/bin/env bash
# Makes the Windows installer and the portable zip (CPack, in build/windows-cross, which
# tools/windows_cross_test.sh has built) and tries the installer under wine, in a wine prefix of
# its own: a silent install, its files, Start-menu entry and registry keys, the .quob
# association's command line, quob.exe --version from the install folder, the zip's files, and a
# silent uninstall that leaves no file and no key behind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows-cross
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
package=Quorvane-Quob-$version-win64
started=$SECONDS

(cd "$build" && cpack -G "NSIS;ZIP" >/dev/null)
[ -f "$build/$package.exe" ] && [ -f "$build/$package.zip" ]

wine="$(sed -n 's/^QUOB_WINE:FILEPATH=//p' "$build/CMakeCache.txt")"
export WINEPREFIX="$PWD/$build/installer-prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineserver -k 2>/dev/null || true
wineserver -w
rm -rf "$WINEPREFIX"
# The one server is started before the prefix is made, so that wineboot uses it: a server that
# wineboot started itself would linger for some seconds and keep "wineserver -p" from starting.
# The server only needs the prefix's folder; it writes the registry there when it ends.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
"$wine" wineboot --init </dev/null >/dev/null 2>&1

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The value of a registry entry (the key's default with no name), or nothing when it is missing.
reg_value() {
    local key=$1 name=${2:-}
    local select=(/ve)
    [ -n "$name" ] && select=(/v "$name")
    "$wine" reg query "$key" "${select[@]}" 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *[^ ].*REG_SZ    //p' | head -n 1
}
reg_exists() {
    "$wine" reg query "$1" >/dev/null 2>&1
}

program_files="$WINEPREFIX/drive_c/Program Files"
folder="$program_files/Quorvane Quob"
windows_folder='C:\Program Files\Quorvane Quob'
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane Quob ${version%.*}"
classes='HKLM\Software\Classes'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane Quob'
vendor_key='HKLM\Software\The Quorvane Quob developers'
keys=("$classes\\.quob" "$classes\\QuorvaneQuob.Archive" "$uninstall_key" "$vendor_key")
installed=(bin/quob.exe bin/quob-gui.exe bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll
    bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll bin/qt.conf
    bin/platforms/qwindows.dll bin/styles/qwindowsvistastyle.dll
    bin/translations/qtbase_ru.qm LICENSE.txt Uninstall.exe)

"$wine" "$build/$package.exe" /S </dev/null >/dev/null 2>&1 || fail "the installer failed"
for file in "${installed[@]}"; do
    [ -f "$folder/$file" ] || fail "not installed: $file"
done
[ -f "$start_menu/Quorvane Quob.lnk" ] || fail "no Start-menu entry in $start_menu"
[ "$(reg_value "$classes\\.quob")" = QuorvaneQuob.Archive ] || fail ".quob names no ProgID"
[ "$(reg_value "$classes\\QuorvaneQuob.Archive\\DefaultIcon")" = "$windows_folder\\bin\\quob-gui.exe,1" ] ||
    fail "the ProgID has not the files' icon"
expected_command="\"$windows_folder\\bin\\quob-gui.exe\" \"%1\""
command="$(reg_value "$classes\\QuorvaneQuob.Archive\\shell\\open\\command")"
[ "$command" = "$expected_command" ] ||
    fail "open command is '$command', not '$expected_command'"
[ "$(reg_value "$uninstall_key" DisplayName)" = "Quorvane Quob ${version%.*}" ] ||
    fail "not listed in Programs and Features"
[ "$(reg_value "$uninstall_key" UninstallString)" = "\"$windows_folder\\Uninstall.exe\"" ] ||
    fail "the uninstaller is not registered"
"$wine" "$folder/bin/quob.exe" --version </dev/null 2>/dev/null | tr -d '\r' | head -n 1 |
    grep -qx "quob (Quorvane Quob) $version" || fail "quob.exe --version from the install folder"

# The zip holds the same programs under a folder of its name.
zip_listing="$(unzip -Z1 "$build/$package.zip")"
for file in "${installed[@]}"; do
    [ "$file" = Uninstall.exe ] && continue
    grep -qx "$package/$file" <<<"$zip_listing" || fail "not in the zip: $file"
done

# The uninstaller copies itself away and runs from there: wait for the folder to go.
"$wine" "$folder/Uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
for _ in $(seq 1 60); do
    [ -e "$folder" ] || break
    sleep 1
done
[ ! -e "$folder" ] || fail "left behind: $(cd "$folder" && find . -mindepth 1 | head -n 5)"
[ ! -e "$start_menu" ] || fail "the Start-menu entry is left"
for key in "${keys[@]}"; do
    ! reg_exists "$key" || fail "the key $key is left"
done

if [ "$failures" -ne 0 ]; then
    echo "installer: $failures check(s) failed"
    exit 1
fi
echo "installer: installs, associates .quob, runs and uninstalls cleanly ($((SECONDS - started)) s)"
