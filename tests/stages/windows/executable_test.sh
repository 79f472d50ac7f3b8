#!/bin/bash
# The folder a Windows user gets, read as files: the program a 64-bit GUI
# program (no console window), every DLL that the folder's programs and
# plugins import in the folder or Windows' own (the system32 of the prefix
# WINEPREFIX), every DLL in the folder imported by one of them, every Qt DLL
# of the folder and every plugin in its subfolders of the release QT-VERSION
# that the program was built against (their version resources), and the
# plugins named.
#
#   executable_test.sh FOLDER QT-VERSION PLUGIN...
#
# PLUGINs are paths in the folder (platforms/qwindows.dll).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/results.sh"
folder=$1
qt=$2
shift 2
exe=$folder/stundenplan.exe

fail() {
    echo "FAIL (windows executable): $*" >&2
    exit 1
}

[ -f "$exe" ] || fail "no $exe (make windows builds it)"
headers=$(x86_64-w64-mingw32-objdump -p "$exe") || fail "objdump cannot read $exe"
grep -qE '^Magic[[:space:]]+020b' <<<"$headers" || fail "not a PE32+ (64-bit) file"
x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'architecture: i386:x86-64' ||
    fail "not built for x86-64"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" ||
    fail "subsystem is not Windows GUI: $(grep Subsystem <<<"$headers")"
check_passed "PE32+ for x86-64, GUI subsystem"

system32=${WINEPREFIX:?the Wine prefix}/drive_c/windows/system32
[ -d "$system32" ] || fail "no $system32"
imported=
while IFS= read -r -d '' binary; do
    while read -r name; do
        lower=${name,,}
        imported+="$lower "
        [[ $lower == api-ms-win-* || $lower == ext-ms-* ]] && continue
        [ -n "$(find "$folder" -maxdepth 1 -iname "$name" -print -quit)" ] && continue
        [ -n "$(find "$system32" -maxdepth 1 -iname "$name" -print -quit)" ] && continue
        fail "$(basename "$binary") imports $name, which is neither in the folder nor Windows' own"
    done < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
for dll in "$folder"/*.dll; do
    name=$(basename "$dll")
    grep -qwF -- "${name,,}" <<<"$imported" || fail "$name is in the folder but nothing imports it"
done
check_passed "every import resolves, nothing unused"
# No DLL of another Qt left beside this one's, such as an upgrade could leave.
qt_dlls=0
while IFS= read -r -d '' dll; do
    version=$(x86_64-w64-mingw32-windres -i "$dll" -O rc 2>/dev/null |
        sed -n 's/^ *VALUE "FileVersion", "\([^"]*\)".*/\1/p' | head -1)
    version=${version%.0}
    [ "$version" = "$qt" ] || fail "${dll#"$folder"/} is of Qt ${version:-unknown}, not $qt"
    qt_dlls=$((qt_dlls + 1))
done < <(find "$folder" -type f \( -iname 'Qt6*.dll' -o -path "$folder/*/*" -iname '*.dll' \) -print0)
[ "$qt_dlls" -gt 0 ] || fail "no Qt DLL in the folder"
check_passed "its $qt_dlls Qt DLLs of Qt $qt"
for plugin in "$@"; do
    [ -f "$folder/$plugin" ] || fail "the folder lacks $plugin"
done
check_passed "the plugins: $*"
files=$(find "$folder" -type f | wc -l)
size=$(du -sm "$folder" | cut -f1)
echo "[figures] stundenplan.exe PE32+ GUI, folder $files files $size MiB, Qt $qt; every import resolves, nothing unused"
