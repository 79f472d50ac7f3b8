#!/bin/bash
# The Windows stage of `make test`: the program cross-built for 64-bit
# Windows, checked as a PE file, then run under Wine on an X server of its
# own: the in-process suites on Qt's windows platform, and the
# whole-program scenarios (tests/system/program_test.sh --on wine) that the
# Linux build runs under Xvfb.
#
#   windows_test.sh WINDOWS-DIR HOST-BUILD-DIR
#
# In WINDOWS-DIR (build-windows, see windows.mk): stundenplan/, the folder a
# Windows user gets, the installer and the zip made from it (checked by
# downloads_test.sh, run at the end), and build/tests-folder/, the test
# programs. The stage keeps its Wine prefix in wine/, set up on first use
# (about 30 s), and leaves screenshot.png, results.log (what make test's
# summary reads) and figures.txt there; the figures go to stdout too. From
# HOST-BUILD-DIR (build) it takes the Linux helper that sends the window
# manager's close request.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
dir=$(cd "$1" && pwd)
host_build=$(cd "$2" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
folder=$dir/stundenplan
tests=$dir/build/tests-folder
started=$SECONDS
rm -f "$dir/figures.txt"
results=$dir/results.log
: >"$results"

source "$here/stage.sh"
source "$source_dir/tests/support/session.sh"
source "$source_dir/tests/support/windowdriver.sh"
source "$source_dir/tests/support/wineserver.sh"
wine_environment "$dir"

work=$(mktemp -d)
log=$work/program.log
touch "$log"
session=
recorded=

fail() {
    stage_check "$results" check Failed "$*" "$log" "$recorded"
    exit 1
}

pass() {
    stage_check "$results" check Passed "$*"
}

cleanup() {
    if [ -d "$WINEPREFIX" ]; then
        timeout 20 wineserver -k 2>/dev/null
    fi
    stop_session "$session"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

[ -f "$folder/stundenplan.exe" ] || fail "no $folder/stundenplan.exe (make windows builds it)"
[ -f "$tests/tst_windows.exe" ] || fail "no $tests/tst_windows.exe"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $dir/build/CMakeCache.txt"
setup=$dir/stundenplan-$version-setup.exe
archive=$dir/stundenplan-$version-windows-x64.zip
for download in "$setup" "$archive"; do
    [ -f "$download" ] || fail "no $download (make windows-installer builds it)"
done

# ---------------------------------------------------------------------------
# The executable as a file: 64-bit, a GUI program, read with MinGW's
# objdump.
exe=$folder/stundenplan.exe
headers=$(x86_64-w64-mingw32-objdump -p "$exe") || fail "objdump cannot read $exe"
grep -qE '^Magic[[:space:]]+020b' <<<"$headers" || fail "not a PE32+ (64-bit) file"
x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'architecture: i386:x86-64' ||
    fail "not built for x86-64"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" ||
    fail "subsystem is not Windows GUI: $(grep Subsystem <<<"$headers")"
pass "PE32+ for x86-64, GUI subsystem (no console window)"

# The resources, as the check of the resource script (tests/source/
# tst_winresources, built for the host) holds them: windres writes the
# executable's resources as a .res file, which the same check reads.
x86_64-w64-mingw32-windres -i "$exe" -O res -o "$work/exe.res" 2>"$work/windres.log" ||
    fail "windres cannot read the resources of $exe: $(cat "$work/windres.log")"
resources_check=$host_build/tests/source/tst_winresources
[ -x "$resources_check" ] || fail "no $resources_check (the host's build builds it)"
QT_QPA_PLATFORM=offscreen STUNDENPLAN_RES_FILE=$work/exe.res "$resources_check" -o "$work/resources.txt,txt" >/dev/null 2>&1
resources_status=$?
if [ $resources_status != 0 ]; then
    cat "$work/resources.txt" >&2
    stage_record "$results" tst_winresources Failed "$work/resources.txt"
    recorded=1
    fail "the executable's resources are not as tests/support/winresources.txt says"
fi
stage_record "$results" tst_winresources Passed "$work/resources.txt"
pass "resources of stundenplan.exe as tests/support/winresources.txt says: the icon group MAINICON with its images, the manifest; no version resource"

# ---------------------------------------------------------------------------
# The Wine prefix, once per build folder. A real Windows has Arial; here it is
# Liberation Sans under Arial's name, which has Arial's metrics.
start_session session 2560x1600 || fail "no X server or session bus"
ready=$WINEPREFIX/.stundenplan-ready
if [ ! -f "$ready" ]; then
    echo "Setting up the Wine prefix $WINEPREFIX (once, about 30 s)"
    rm -rf "$WINEPREFIX"
    timeout 300 wine wineboot --init >"$work/wineboot.log" 2>&1 ||
        { cat "$work/wineboot.log" >&2; fail "wineboot failed"; }
    timeout 120 wineserver -w
    touch "$ready"
fi
# Wine links the user's Desktop, Documents, Downloads and the like to the
# home it finds when it makes the prefix: a session's own, which is gone when
# the session ends. They are folders of the prefix instead, whenever the
# prefix was made.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    rm -f "$link" && mkdir -p "$link" || fail "cannot make $link a folder of the prefix"
done
# A persistent server makes each program start in about a second.
wine_server_start || fail "wineserver did not start"
set_arial() {
    if [ "$1" = replaced ]; then
        timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ \
            /d 'Liberation Sans' /f >/dev/null 2>&1
    else
        timeout 60 wine reg delete 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /f \
            >/dev/null 2>&1
    fi
}
set_arial replaced || fail "cannot give the prefix its Arial"
# 96 DPI is 100 %.
set_dpi() {
    wine_set_dpi "$1" && wine_server_start
}
set_dpi 96 || fail "cannot set the DPI to 96"
wine_version=$(wine --version 2>/dev/null)

# Every DLL that the folder's programs and plugins import is in the folder or
# is Windows' own; every DLL in the folder is imported by one of them.
system32=$WINEPREFIX/drive_c/windows/system32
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
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
    [ -f "$folder/$plugin" ] || fail "the folder lacks $plugin"
done
files=$(find "$folder" -type f | wc -l)
size=$(du -sm "$folder" | cut -f1)
pass "folder: $files files, $size MiB; every import resolves, nothing unused"

# ---------------------------------------------------------------------------
# QtTest suites in the real window on the windows platform: the Windows-only
# checks and the suites of the Linux build that do not depend on Linux.
qt_passed=0
# Runs a test program with its arguments; adds its passes to qt_passed.
run_suite() {
    local name=$1 result totals
    shift
    result=$work/$name.txt
    # A suite runs more than once; a run that writes no report of its own
    # must not show the last one's.
    rm -f "$result"
    (cd "$tests" && timeout 300 wine "$name.exe" "$@" -o "$result,txt" >>"$log" 2>&1)
    local status=$?
    totals=$(grep -m1 '^Totals:' "$result" 2>/dev/null)
    if [ "$status" != 0 ] || [ -z "$totals" ]; then
        local how="ended with $status"
        if [ ! -s "$result" ]; then
            how+=", without a report"
        elif [ -n "$totals" ] && ! grep -q '^FAIL!' "$result"; then
            # QtTest exits with the number of failed checks: a run that
            # failed none and ends otherwise ended after its checks.
            how+=" after its checks, which all passed"
        fi
        cat "$result" >&2 2>/dev/null
        stage_record "$results" "$name${1:+.$1}" Failed "$result"
        recorded=1
        fail "$name${*:+ $*} $how"
    fi
    stage_record "$results" "$name${1:+.$1}" Passed "$result"
    qt_passed=$((qt_passed + $(sed -E 's/Totals: ([0-9]+) passed.*/\1/' <<<"$totals")))
    echo "$name $*: ${totals#Totals: }"
}

run_suite tst_windows
font=$(sed -n 's/.*default GUI font: \(.*\)$/\1/p' "$work/tst_windows.txt")
pass "tst_windows: windows platform, windowsvista style, default GUI font, tick count"
run_suite tst_mainwindow
run_suite tst_randomsource
run_suite tst_formloader
# A function of tst_application may end the run, so each has a process.
functions=$(cd "$tests" && timeout 60 wine tst_application.exe -functions 2>/dev/null |
    tr -d '\r' | sed -n 's/()$//p')
[ -n "$functions" ] || fail "tst_application lists no functions"
for function in $functions; do
    run_suite tst_application "$function"
done
pass "QtTest under Wine: $qt_passed checks passed"

# ---------------------------------------------------------------------------
# The whole program, from the folder a user gets: the scenarios that the
# Linux build runs under Xvfb, each in a session of its own with a fresh
# server of the prefix (the stage's comes back after each).
scenario() {
    stage_scenario "$results" "$exe" "$@" || {
        recorded=1
        fail "the scenario $* failed under Wine"
    }
    wine_server_start || fail "wineserver did not start again"
}
scenario window --shot "$dir/screenshot.png"
for name in mouse generate arguments scale-150 scale-200; do
    scenario "$name"
done
scenario close-request --wmdelete "$host_build/tests/system/wmdelete"
for answer in ok cancel; do
    scenario "noform-$answer" --noform "$tests/stundenplan_noform.exe"
done
pass "the whole-program scenarios under Wine: the window at its place, the commands through the clipboard, Qt's options ignored, the desktop at 150 and 200 %, the close button and the close request, the start-up failure"

# The suites that hold what the default GUI font and the scale do to the
# window: at 100 %, without Arial (the title takes the fallback face), and
# at 150 % and 200 % (the display's DPI, which Wine takes from LogPixels as
# Windows from its display settings).
run_suite tst_textfit
set_arial missing || fail "cannot take Arial away"
run_suite tst_textfit
set_arial replaced || fail "cannot give the prefix its Arial back"
for dpi in 144 192; do
    set_dpi "$dpi" || fail "cannot set the DPI to $dpi"
    run_suite tst_windows
    grep -q "system DPI $dpi," "$work/tst_windows.txt" || fail "Wine did not take the DPI $dpi"
    run_suite tst_mainwindow labelsFit
    run_suite tst_textfit
done
set_dpi 96 || fail "cannot set the DPI back to 96"
pass "at 144 and 192 DPI: the default GUI font in pixels of 96 DPI, both grids whole, every text whole; and every text whole without Arial"

# The installer and the zip.
"$here/downloads_test.sh" "$dir" || fail "the downloads' checks failed"

elapsed=$((SECONDS - started))
checks=$(grep -c '^Test Passed\.$' "$results")
summary=(
    "[figures] windows: $checks stage checks passed under $wine_version in ${elapsed} s; $qt_passed QtTest checks on the windows platform"
    "[figures] windows: stundenplan.exe PE32+ GUI, its resources as winresources.txt says, folder $files files $size MiB"
    "[figures] windows: default GUI font $font"
)
printf '%s\n' "${summary[@]}" | tee "$dir/figures.txt"
cat "$dir/downloads-figures.txt" 2>/dev/null | tee -a "$dir/figures.txt"
exit 0
