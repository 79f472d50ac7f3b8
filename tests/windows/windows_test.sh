#!/bin/bash
# The Windows stage of `make test`: the program cross-built for 64-bit
# Windows, checked as a PE file, then run under Wine on its own Xvfb server
# and driven as the Linux build is (xdotool, xclip, xwininfo).
#
#   windows_test.sh WINDOWS-DIR
#
# In WINDOWS-DIR (build-windows, see windows.mk): stundenplan/, the folder a
# Windows user gets, the installer and the zip made from it (checked by
# downloads.sh, sourced at the end), and build/tests-folder/, the test
# programs. The stage keeps its Wine prefix in wine/, set up on first use
# (about 30 s), and leaves screenshot.png and figures.txt there; the figures
# go to stdout too.
set -uo pipefail

dir=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
folder=$dir/stundenplan
tests=$dir/build/tests-folder
started=$SECONDS
rm -f "$dir/figures.txt"
# What the stage proved, in the shape of a CTest log, for make test's summary
# (tests/support/summary.py): each check and each QtTest run a test.
results=$dir/results.log
: >"$results"
# record NAME Passed|Failed [QTTEST-OUTPUT-FILE] [TEXT]
record() {
    {
        echo "Test: windows.$1"
        [ -n "${3:-}" ] && tr -d '\r' <"$3" 2>/dev/null
        [ -n "${4:-}" ] && echo "$4"
        echo "Test $2."
    } >>"$results"
}

export WINEPREFIX=$dir/wine
export WINEDEBUG=-all
# Neither the .NET runtime nor the HTML engine: the prefix never asks to
# download them. No winemenubuilder: it would turn the installer's Start
# menu shortcuts into launchers in the home folder's menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset QT_QPA_PLATFORM WINEPATH

work=$(mktemp -d)
log=$work/program.log
touch "$log"
checks=0
app=

fail() {
    echo "FAIL (windows): $*" >&2
    [ -n "${recorded:-}" ] || record "check-$((checks + 1))" Failed "" "$*"
    if [ -s "$log" ]; then
        echo "--- the program's output:" >&2
        cat "$log" >&2
    fi
    exit 1
}

pass() {
    checks=$((checks + 1))
    echo "PASS (windows): $*"
    record "check-$checks" Passed "" "$*"
}

cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    if [ -d "$WINEPREFIX" ]; then
        timeout 20 wineserver -k 2>/dev/null
    fi
    stop_session
    rm -rf "$work"
}
screen_size=2560x1600 # room for the window at 200 %
source "$(dirname "$0")/../support/session.sh"
source "$(dirname "$0")/../support/errordialog.sh"
source "$(dirname "$0")/../support/windowdriver.sh"
driver_log=$work/tools.log
driver_timeout=30 # a program's first start in the prefix takes longest
# Wine hands the program's text to X11 with LF where the program wrote CR LF.
row_end=$'\n'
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
# The executable as a file: 64-bit, a GUI program, and its resources, read
# with icoutils' wrestool and MinGW's objdump.
exe=$folder/stundenplan.exe
headers=$(x86_64-w64-mingw32-objdump -p "$exe") || fail "objdump cannot read $exe"
grep -qE '^Magic[[:space:]]+020b' <<<"$headers" || fail "not a PE32+ (64-bit) file"
x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'architecture: i386:x86-64' ||
    fail "not built for x86-64"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" ||
    fail "subsystem is not Windows GUI: $(grep Subsystem <<<"$headers")"
pass "PE32+ for x86-64, GUI subsystem (no console window)"

# What the resources must hold is written once, for this stage and for
# tst_winresources: the words after KIND on each of its lines.
expected_resources=$source_dir/tests/support/winresources.txt
expected() {
    sed -n "s/^$1 //p" "$expected_resources"
}
# Fails with the difference unless $1 (what is) equals $2 (what is expected).
same() {
    [ "$1" = "$2" ] || fail "$3 differs (< expected, > found):$(diff <(echo "$2") <(echo "$1") | sed 's/^/ /')"
}

resources=$(wrestool -l "$exe" | sed -E 's/ --language=[0-9]+//; s/ \[.*//' | sort)
# wrestool quotes a resource's name, not its number.
expected=$(expected resource | while read -r type name; do
    [[ $name =~ ^[0-9]+$ ]] || name="'$name'"
    echo "--type=$type --name=$name"
done | sort)
[ -n "$expected" ] || fail "no resources in $expected_resources"
same "$resources" "$expected" "the list of resources"
pass "resources: $(wc -l <<<"$resources"), as expected: the icon group MAINICON, its images, the manifest; no version resource"

# The icon group as an icon file: sizes and colour depth from its directory,
# and which images are stored as PNG (the first eight bytes of each).
wrestool -x --type=14 --name=MAINICON "$exe" -o "$work/main.ico" || fail "cannot extract MAINICON"
icons=$(icotool -l "$work/main.ico" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2 \3 bpp/')
formats=
for ((index = 0; index < $(wc -l <<<"$icons"); index++)); do
    offset=$(od -An -tu4 -j$((6 + 16 * index + 12)) -N4 "$work/main.ico" | tr -d ' ')
    if [ "$(od -An -tx1 -j"$offset" -N8 "$work/main.ico" | tr -d ' ')" = 89504e470d0a1a0a ]; then
        formats+="png "
    else
        formats+="bmp "
    fi
done
icons=$(paste -d' ' <(echo "$icons") <(tr ' ' '\n' <<<"${formats% }"))
same "$icons" "$(expected icon | awk '{ print $1 "x" $1, $2, "bpp", $3 }')" "the images of MAINICON"
pass "MAINICON: $(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $1 " " $4 }' <<<"$icons"), all as expected"

# The manifest's elements in the form of the expected ones: the path from
# the root, the attributes sorted (no namespace declarations, and not the
# identity's name, which is the program's own).
manifest_elements() {
    awk 'BEGIN { RS = "<" }
    NR > 1 && !/^[?!]/ {
        if (/^\//) { depth--; next }
        tag = $0
        sub(/>.*/, "", tag)
        name = tag
        sub(/[ \t\n\/].*/, "", name)
        stack[++depth] = name
        path = stack[1]
        for (i = 2; i <= depth; i++) path = path "/" stack[i]
        n = 0
        rest = tag
        while (match(rest, /[A-Za-z:]+="[^"]*"/)) {
            pair = substr(rest, RSTART, RLENGTH)
            rest = substr(rest, RSTART + RLENGTH)
            key = pair
            sub(/=.*/, "", key)
            sub(/^[^=]*="/, "", pair)
            sub(/"$/, "", pair)
            if (key ~ /^xmlns/ || (key == "name" && depth <= 2)) continue
            attribute[++n] = key "=" pair
            for (i = n; i > 1 && attribute[i - 1] > attribute[i]; i--) {
                swap = attribute[i]; attribute[i] = attribute[i - 1]; attribute[i - 1] = swap
            }
        }
        line = path "["
        for (i = 1; i <= n; i++) line = line (i > 1 ? "," : "") attribute[i]
        print line "]"
        if (tag ~ /\/$/) depth--
    }' "$1"
}
wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest.xml" || fail "no manifest"
cmp -s "$work/manifest.xml" "$source_dir/resources/stundenplan.manifest" ||
    fail "manifest 1 differs from resources/stundenplan.manifest"
same "$(manifest_elements "$work/manifest.xml")" "$(expected manifest)" "manifest 1"
pass "manifest 1: its $(expected manifest | wc -l) elements and their attributes as expected (asInvoker, Common-Controls 6.0.0.0); nothing else"

# ---------------------------------------------------------------------------
# The Wine prefix, once per build folder. A real Windows has Arial; here it is
# Liberation Sans under Arial's name, which has Arial's metrics.
start_session || fail "no X server or session bus"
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
# home it finds when it makes the prefix: the session's own, which is gone
# when the session ends (before sessions had homes of their own it was the
# real user's, into which the stage unpacked the zip). They are folders of
# the prefix instead, in a prefix made earlier too.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
    [ -L "$link" ] || continue
    rm -f "$link" && mkdir -p "$link" || fail "cannot make $link a folder of the prefix"
done
# A persistent server makes each program start in about a second.
timeout 20 wineserver -p || fail "wineserver did not start"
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
# The display's DPI, which Wine takes from LogPixels as Windows takes it from
# its display settings; a new DPI needs a new server. 96 DPI is 100 %.
set_dpi() {
    timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1 && timeout 60 wineserver -k && timeout 20 wineserver -p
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
    (cd "$tests" && timeout 300 wine "$name.exe" "$@" -o "$result,txt" >>"$log" 2>&1)
    local status=$?
    totals=$(grep -m1 '^Totals:' "$result" 2>/dev/null)
    if [ "$status" != 0 ] || [ -z "$totals" ]; then
        cat "$result" >&2 2>/dev/null
        record "$name${1:+.$1}" Failed "$result"
        recorded=1
        fail "$name $* ended with $status"
    fi
    record "$name${1:+.$1}" Passed "$result"
    qt_passed=$((qt_passed + $(sed -E 's/Totals: ([0-9]+) passed.*/\1/' <<<"$totals")))
    echo "$name $*: ${totals#Totals: }"
}

run_suite tst_windows
font=$(sed -n 's/.*default GUI font: \(.*\)$/\1/p' "$work/tst_windows.txt")
title=$(sed -n 's/.*title in \(.*\)$/\1/p' "$work/tst_windows.txt")
pass "tst_windows: windows platform, windowsvista style, default GUI font, tick count, title whole"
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
# The program itself, from the folder a user gets.
start() {
    : >"$log"
    (cd "$(dirname "$1")" && exec wine "$(basename "$1")") >"$log" 2>&1 &
    app=$!
}

# Waits up to 20 s for the program to end; sets $status.
wait_exit() {
    wait_process "$app" 20 || fail "the program did not end"
    app=
}

# What the tools said last, for a failure report.
tools_said() {
    echo "the tools said: $(tail -3 "$driver_log" 2>/dev/null | tr '\n' ' ')"
}

# Waits for the window titled Stundenplan of the program just started, until
# it has painted and answers (windowdriver.sh); sets $window to its id, and
# the client area's corner for click. $1 names the program in the messages.
program_window() {
    window=$(wait_window '^Stundenplan$' "$app") || fail "$1: $window"
    wait_answer "$window" || fail "$1: the window does not answer; $(tools_said)"
}


# The program driven as a user drives it: the window where it belongs, the
# two timetable commands read through the clipboard, and each way out, every
# one with exit code 0. EXE is the program to start, WHERE names it in the
# messages; SCREENSHOT, if given, gets the window after "Stundenplan erzeugen".
drive_program() {
    local exe=$1 where=$2 screenshot=${3:-} window x y w h first second letters route
    start "$exe"
    program_window "$where"
    read -r x y w h < <(client_geometry "$window")
    [ "$x $y $w $h" = "$(stored_geometry)" ] || fail "$where: client area at $x,$y size ${w}x$h"
    pass "$where: the window's client area at (524, 226), 446 x 515"

    read_lessons "" "$where: at start"
    click_on generate
    read_lessons "[A-J]" "$where: after Stundenplan erzeugen"
    first=$copied
    letters=$(tr -cd 'A-J' <<<"$first" | wc -c)
    click_on generate
    read_lessons "[A-J]" "$where: after a second Stundenplan erzeugen"
    second=$copied
    [ "$first" != "$second" ] || fail "$where: two clicks gave the same timetable"
    if [ -n "$screenshot" ]; then
        timeout 20 import -window root -crop 500x570+500+200 "$screenshot" || fail "no screenshot"
    fi
    click_on clear
    read_lessons " " "$where: after Stundenplan löschen"
    pass "$where: Stundenplan erzeugen: $letters letters A to J through the clipboard, new ones each click; Stundenplan löschen blanks them"

    xdotool key c
    wait_exit
    [ "$status" = 0 ] || fail "$where: exit code $status after c, expected 0"
    # The other ways out, each in a fresh run.
    for route in alt-c close-button; do
        start "$exe"
        program_window "$where ($route)"
        case $route in
        alt-c) xdotool key alt+c ;;
        close-button) click_on close ;;
        esac
        wait_exit
        [ "$status" = 0 ] || fail "$where: exit code $status after $route, expected 0"
    done
    pass "$where: c, Alt+C and the Close button close with exit code 0"
}

drive_program "$exe" folder "$dir/screenshot.png"

# A start-up failure: the program without its window description.
for answer in Return Escape; do
    start "$tests/stundenplan_noform.exe"
    dialog=$(wait_window '^stundenplan_noform$' "$app") || fail "no error dialog: $dialog"
    if xdotool search --onlyvisible --name '^Stundenplan$' >/dev/null 2>&1; then
        fail "the main window was shown"
    fi
    focus "$dialog" || fail "the error dialog did not get the focus"
    # A Qt message box copies its caption and text with Ctrl+C.
    copy ctrl+c || fail "Ctrl+C in the error dialog copied nothing; $(tools_said)"
    text=$copied
    missing=$(missing_dialog_text "$text")
    [ -z "$missing" ] || fail "dialog text lacks: $missing (got: $text)"
    xdotool key "$answer"
    wait_exit
    [ "$status" = 217 ] || fail "exit code $status after $answer in the error dialog, expected 217"
done
pass "start-up failure: the error dialog, exit code 217 after OK and after Cancel"

# Where Arial is missing the title takes the fallback face, which is wider.
set_arial missing || fail "cannot take Arial away"
run_suite tst_windows titleShownWhole
title_missing=$(sed -n 's/.*title in \(.*\)$/\1/p' "$work/tst_windows.txt")
set_arial replaced || fail "cannot give the prefix its Arial back"
pass "title without Arial checked: $title_missing"

# The desktop at 150 % and 200 % (the display's DPI, which Wine takes from
# LogPixels as Windows from its display settings): the window scales as one,
# its client area the stored one times the factor, both grids whole.
scaled=
for dpi in 144 192; do
    set_dpi "$dpi" || fail "cannot set the DPI to $dpi"
    run_suite tst_windows
    grep -q "system DPI $dpi," "$work/tst_windows.txt" || fail "Wine did not take the DPI $dpi"
    start "$exe"
    program_window "at $dpi DPI"
    read -r x y w h < <(client_geometry "$window")
    expected=$(stored_geometry $((dpi * 100 / 96)))
    [ "$x $y $w $h" = "$expected" ] ||
        fail "at $dpi DPI the client area is at $x,$y size ${w}x$h, expected $expected"
    client_screenshot "$window" "$dir/screenshot-$dpi.png" || fail "no screenshot at $dpi DPI"
    xdotool key c
    wait_exit
    [ "$status" = 0 ] || fail "exit code $status after c at $dpi DPI, expected 0"
    scaled+="$dpi DPI ${w}x$h at ($x, $y); "
done
set_dpi 96 || fail "cannot set the DPI back to 96"
pass "at 144 and 192 DPI: tst_windows (default font, both grids whole, title whole), the client area scaled, c closes with 0"

# The installer and the zip.
source "$(dirname "$0")/downloads.sh"

elapsed=$((SECONDS - started))
summary=(
    "[figures] windows: $checks stage checks passed under $wine_version in ${elapsed} s; $qt_passed QtTest checks on the windows platform"
    "[figures] windows: stundenplan.exe PE32+ GUI, $(wc -l <<<"$resources") resources (MAINICON $(wc -l <<<"$icons") images, manifest 1), folder $files files $size MiB"
    "[figures] windows: default GUI font $font; title with Arial: $title; without: $title_missing"
    "[figures] windows: scaled: ${scaled%; }"
    "${downloads_figures[@]}"
)
printf '%s\n' "${summary[@]}" | tee "$dir/figures.txt"
exit 0
