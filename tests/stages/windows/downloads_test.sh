#!/bin/bash
# The Windows stage's checks of the two downloads, the installer and the zip
# (scripts/windows-installer.sh), in the Wine prefix WINEPREFIX, which is
# this test's alone, on an X server of its own. The programs that they
# install or unpack are driven as the folder's is, by the whole-program
# scenarios (tests/system/program_test.sh --on wine).
#
#   downloads_test.sh FOLDER VERSION DOWNLOADS-DIR [PREVIOUS-SETUP]
#
# FOLDER is the folder that the downloads were made from, DOWNLOADS-DIR
# where they are; PREVIOUS-SETUP the previous release's installer
# (previous_release.sh, with the file version beside it), from which this
# one must upgrade. Under Wine every user is an administrator: the installer
# takes a standard user's path only in a variant built with
# -DTEST_STANDARD_USER.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
source "$source_dir/tests/support/session.sh"
own_namespace "$@"
source "$source_dir/tests/support/results.sh"
source "$source_dir/tests/support/windowdriver.sh"
source "$source_dir/tests/support/wineserver.sh"
folder=$(cd "$1" && pwd)
version=$2
downloads=$(cd "$3" && pwd)
previous_setup=${4:-}
exe=$folder/stundenplan.exe
setup=$downloads/stundenplan-$version-setup.exe
archive=$downloads/stundenplan-$version-windows-x64.zip
export DRIVER_TIMEOUT=30
# The installers that this test makes of its own are thrown away: they take
# the time of the one it checks, without git, which the root lacks.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(stat -c %Y "$setup")}

work=$(mktemp -d)
log=$work/program.log
touch "$log"
session=
app=
status=

fail() {
    echo "FAIL (windows downloads): $*" >&2
    if [ -s "$log" ]; then
        echo "--- the output:" >&2
        cat "$log" >&2
    fi
    check_failed "$*" "failed"
    exit 1
}

pass() {
    echo "PASS (windows downloads): $*"
    check_passed "$*"
}

cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    timeout 20 wineserver -k 2>/dev/null
    stop_session "$session"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

for download in "$setup" "$archive"; do
    [ -f "$download" ] || fail "no $download (make windows-installer builds it)"
done

# A program of the prefix started in its folder; sets $app.
start() {
    : >"$log"
    (cd "$(dirname "$1")" && exec wine "$(basename "$1")") >"$log" 2>&1 &
    app=$!
}

# Waits up to 20 s for the program to end; sets $status.
wait_exit() {
    wait_process "$app" 20 status || fail "the program did not end"
    app=
}

# Waits for the window titled Stundenplan of the program PID (the one just
# started unless given), until it has painted and answers (windowdriver.sh);
# sets $window to its id. $1 names the program in the messages.
program_window() {
    window=$(wait_window '^Stundenplan$' "${2:-$app}") || fail "$1: $window"
    wait_answer "$window" || fail "$1: the window does not answer"
}

# A program installed or unpacked, driven as the folder's is: the commands
# through the clipboard, then the close button. The scenarios run in
# sessions of their own, so this session's server ends first and comes
# back after them.
drive_program() {
    local scenario
    wine_server_end || fail "wineserver did not end"
    for scenario in generate mouse; do
        "$source_dir/tests/system/program_test.sh" --on wine "$scenario" "$1" ||
            fail "$2: the scenario $scenario failed"
    done
    wine_server_start || fail "wineserver did not start again"
    pass "$2: the commands through the clipboard, the close button"
}

start_session session || fail "no X server or session bus"
# A server of the prefix that runs on another display (the stage's) ends
# first: Wine's clipboard and windows belong to its first display.
wine_server_start || fail "wineserver did not start"

c=$WINEPREFIX/drive_c
user=$(id -un)
user_programs=$c/users/$user/AppData/Local/Programs/Stundenplan
user_menu="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
all_programs="$c/Program Files/Stundenplan"
all_menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs"
hkcu='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Stundenplan'
hklm='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Stundenplan'
unpacked=$c/users/$user/Downloads/stundenplan-$version-windows-x64

# ---------------------------------------------------------------------------
# The installer as a file: a 64-bit GUI program that asks for no rights, with
# the program's icon and a version resource of its own.
headers=$(x86_64-w64-mingw32-objdump -p "$setup") || fail "objdump cannot read $setup"
grep -qE '^Magic[[:space:]]+020b' <<<"$headers" || fail "the installer is not PE32+"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "the installer is no GUI program"
wrestool -x --raw --type=24 --name=1 "$setup" >"$work/setup-manifest.xml" ||
    fail "the installer has no manifest"
grep -q '<requestedExecutionLevel level="asInvoker"' "$work/setup-manifest.xml" ||
    fail "the installer asks for: $(grep -o 'level="[^"]*"' "$work/setup-manifest.xml")"

# The checksums of an executable's icon images, sorted (resource numbers
# differ between a linker and makensis).
icon_images() {
    local name
    for name in $(wrestool -l --type=3 "$1" | sed -E 's/.*--name=([0-9]+).*/\1/'); do
        wrestool -x --raw --type=3 --name="$name" "$1" | md5sum | cut -c1-32
    done | sort
}
program_icons=$(icon_images "$exe")
[ "$(icon_images "$setup")" = "$program_icons" ] || fail "the installer's icon images are not the program's"
[ "$(wrestool -l --type=14 "$setup" | wc -l)" = 1 ] || fail "the installer has not one icon group"

# The version resource: its strings, and the fixed file and product version,
# each two little-endian DWORDs (major.minor, patch.0) after the signature
# FEEF04BD and the structure version.
wrestool -x --raw --type=16 "$setup" >"$work/setup-version.res" || fail "the installer has no version resource"
strings=$(iconv -f UTF-16LE -t UTF-8 "$work/setup-version.res" 2>/dev/null | tr -c '[:print:]' '\n' |
    grep -v '^$' | tr '\n' '|')
for expected in "ProductName|Stundenplan" "ProductVersion|$version" "FileVersion|$version" \
    "FileDescription|Stundenplan Setup" "CompanyName|The Stundenplan developers"; do
    grep -qF "|$expected|" <<<"|$strings" || fail "the installer's version resource lacks $expected: $strings"
done
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
IFS=. read -r major minor patch <<<"$version"
fixed=$(le32 $((major << 16 | minor)))$(le32 $((patch << 16)))
od -An -tx1 -v "$work/setup-version.res" | tr -d ' \n' | grep -qE "bd04effe.{8}$fixed$fixed" ||
    fail "the installer's fixed version is not $version.0"
pass "installer: PE32+ GUI, asInvoker, the program's $(wc -l <<<"$program_icons") icon images, version $version.0 with its strings"

# ---------------------------------------------------------------------------
# The zip: every file of the folder under stundenplan-VERSION-windows-x64/,
# and nothing else.
top=stundenplan-$version-windows-x64
entries=$(unzip -Z1 "$archive") || fail "unzip cannot read $archive"
expected=$(cd "$folder" && find . -type f | sed "s|^\./|$top/|" | LC_ALL=C sort)
[ "$(LC_ALL=C sort <<<"$entries")" = "$expected" ] ||
    fail "the zip's entries differ:$(diff <(echo "$expected") <(LC_ALL=C sort <<<"$entries") | sed 's/^/ /')"
rm -rf "$unpacked"
unzip -q "$archive" -d "$(dirname "$unpacked")" || fail "cannot unpack $archive"
diff -r "$folder" "$unpacked" >"$work/diff" || fail "the zip's files differ from the folder: $(cat "$work/diff")"
pass "zip: the folder's $(wc -l <<<"$entries") files under $top/, byte for byte"
# Unpacked in Downloads, it runs as the folder does.
drive_program "$unpacked/stundenplan.exe" "zip unpacked in Downloads"
rm -rf "$unpacked"

# ---------------------------------------------------------------------------
# The registry through reg.exe. read_key KEY sets key_values[NAME] for every
# value of the key (REG_DWORD as a number) and fails where there is no key.
declare -A key_values
read_key() {
    local name type value output
    key_values=()
    output=$(timeout 60 wine reg query "$1" 2>/dev/null) || return 1
    while IFS=$'\t' read -r name type value; do
        [ "$type" = REG_DWORD ] && value=$((value))
        key_values[$name]=$value
    done < <(tr -d '\r' <<<"$output" | sed -nE 's/^ +([^ ]+) +(REG_[A-Z_]+) +(.*)$/\1\t\2\t\3/p')
}
# Whether at least $2 windows titled $1 (a regex) are shown.
shows_windows() {
    [ "$(xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l)" -ge "$2" ]
}
key_exists() { timeout 60 wine reg query "$1" >/dev/null 2>&1; }
delete_key() { key_exists "$1" && timeout 60 wine reg delete "$1" /f >/dev/null 2>&1; }

# What a run that failed half-way left in the prefix.
rm -rf "$user_programs" "$all_programs" "$user_menu/Stundenplan.lnk" "$all_menu/Stundenplan.lnk"
delete_key "$hkcu"
delete_key "$hklm"

# Runs the installer (a Unix path) with options; sets $status and the
# seconds it took in $took.
run_setup() {
    local installer=$1 started_at
    shift
    started_at=$(date +%s.%N)
    timeout 120 wine "$installer" "$@" >>"$log" 2>&1
    status=$?
    took=$(awk -v s="$started_at" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
}

# The processes whose command line matches $1 (Wine shows the Windows one):
# this test's alone, as it runs in a PID namespace of its own.
prefix_pids() { pgrep -f -- "$1"; }

# Whether the uninstaller's copy has ended and the key $1 is gone.
uninstalled() { [ -z "$(prefix_pids '\\~nsu[^\\]*\.tmp\\Un')" ] && ! key_exists "$1"; }

# Runs the key's QuietUninstallString as Windows' "Installed apps" does, and
# waits for the end: Uninstall.exe copies itself to %TEMP% (~nsuN.tmp\Un.exe),
# starts the copy and returns at once. Done when the copy has ended and the
# key is gone (the uninstaller's last step); sets $took.
quiet_uninstall() {
    local key=$1 command program arguments started_at
    read_key "$key" || fail "no key $key to uninstall from"
    command=${key_values[QuietUninstallString]}
    program=${command#\"}
    program=${program%%\"*}
    arguments=${command#\""$program"\"}
    started_at=$(date +%s.%N)
    # shellcheck disable=SC2086 # the options as the command line has them
    timeout 120 wine "$program" $arguments >>"$log" 2>&1 || fail "$command ended with $?"
    wait_for 60 "the uninstaller's copy to end and the key to go" uninstalled "$key" ||
        fail "$command: still running or the key still there after 60 s"
    took=$(awk -v s="$started_at" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
}

# Whether the shortcut $2 holds the string $3: with $1 "-a" its target
# (ANSI, in the link information); with "-el" its working folder and icon
# (UTF-16, each after its length, which may read as a character).
shortcut_has() {
    S=$3 awk '$0 == ENVIRON["S"] || substr($0, 2) == ENVIRON["S"] { found = 1 } END { exit !found }' \
        <(x86_64-w64-mingw32-strings "$1" "$2")
}

# The installation in FOLDER (in the prefix) with MENU and KEY, of VERSION
# from SOURCE (a folder as make windows lays it out): exactly its files and
# the uninstaller, the shortcut to the program with its icon, and the key's
# values for "Installed apps".
check_installed() {
    local dir=$1 menu=$2 key=$3 mode=$4 version=$5 source=$6 location exe size lnk name
    diff -r -x Uninstall.exe "$source" "$dir" >"$work/diff" ||
        fail "$mode: the installed files differ: $(cat "$work/diff")"
    [ -f "$dir/Uninstall.exe" ] || fail "$mode: no Uninstall.exe in $dir"
    read_key "$key" || fail "$mode: no key $key"
    location=${key_values[InstallLocation]}
    [ "$(realpath -m "$(timeout 60 wine winepath -u "$location" 2>/dev/null)")" = "$dir" ] ||
        fail "$mode: InstallLocation $location is not $dir"
    exe="$location\\stundenplan.exe"
    size=$(find "$source" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
    local -A expected=(
        [DisplayName]=Stundenplan
        [DisplayIcon]="$exe,0"
        [DisplayVersion]=$version
        [Publisher]="The Stundenplan developers"
        [EstimatedSize]=$size
        [UninstallString]="\"$location\\Uninstall.exe\" /$mode"
        [QuietUninstallString]="\"$location\\Uninstall.exe\" /$mode /S"
        [NoModify]=1
        [NoRepair]=1
    )
    for name in "${!expected[@]}"; do
        [ "${key_values[$name]-}" = "${expected[$name]}" ] ||
            fail "$mode: $name is '${key_values[$name]-}', expected '${expected[$name]}'"
    done
    lnk=$menu/Stundenplan.lnk
    [ -f "$lnk" ] || fail "$mode: no shortcut Stundenplan in $menu"
    shortcut_has -a "$lnk" "$exe" || fail "$mode: the shortcut does not start $exe"
    shortcut_has -el "$lnk" "$location" || fail "$mode: the shortcut does not start in $location"
    # The icon: the program's file, and the index (at offset 0x38) 0.
    shortcut_has -el "$lnk" "$exe" || fail "$mode: the shortcut's icon is not from $exe"
    [ "$(od -An -tu4 -j56 -N4 "$lnk" | tr -d ' ')" = 0 ] || fail "$mode: the shortcut's icon index"
    [ "$(icon_images "$dir/Uninstall.exe")" = "$program_icons" ] ||
        fail "$mode: the uninstaller's icon images are not the program's"
}

# Nothing left of an installation: folder, shortcut, key.
check_gone() {
    local dir=$1 menu=$2 key=$3 mode=$4
    [ ! -e "$dir" ] || fail "$mode: left behind: $(find "$dir" | head -5 | tr '\n' ' ')"
    [ ! -e "$menu/Stundenplan.lnk" ] || fail "$mode: the shortcut is left in $menu"
    ! key_exists "$key" || fail "$mode: the key $key is left"
}

# ---------------------------------------------------------------------------
# For the current user, silently: the files, the shortcut, the key; the
# program from the shortcut and from its installed path; the uninstall.
run_setup "$setup" /S
[ "$status" = 0 ] || fail "the silent install ended with $status"
install_took=$took
check_installed "$user_programs" "$user_menu" "$hkcu" CurrentUser "$version" "$folder"
! key_exists "$hklm" || fail "the install for the current user wrote $hklm"
[ ! -e "$all_programs" ] || fail "the install for the current user wrote $all_programs"
pass "/S for the current user in $install_took s: $(find "$user_programs" -type f | wc -l) files in %LOCALAPPDATA%\\Programs\\Stundenplan, the Start menu shortcut, the key in HKCU with its values"

# As the Start menu starts it: the shell opens the shortcut. The program is
# then no child of ours (start returns at once for a shortcut), so it is
# found by its command line, and its exit code is out of reach.
: >"$log"
timeout 60 wine start /unix "$user_menu/Stundenplan.lnk" >"$log" 2>&1 || fail "start of the shortcut ended with $?"
app=
# Whether the installed program runs; its process id goes into app.
installed_runs() { app=$(prefix_pids 'Programs\\Stundenplan\\stundenplan\.exe' | head -1) && [ -n "$app" ]; }
wait_for 20 "stundenplan.exe from the installed folder" installed_runs ||
    fail "the shortcut started no stundenplan.exe from the installed folder"
[ "$(readlink "/proc/$app/cwd")" = "$user_programs" ] ||
    fail "the program from the shortcut runs in $(readlink "/proc/$app/cwd"), not in its folder"
program_window "the program from the shortcut"
xdotool key c
wait_process "$app" 20 status || fail "the program from the shortcut did not end after c"
app=
pass "the shortcut starts the installed program in its folder; c closes it"
drive_program "$user_programs/stundenplan.exe" "installed for the current user"

quiet_uninstall "$hkcu"
uninstall_took=$took
check_gone "$user_programs" "$user_menu" "$hkcu" CurrentUser
pass "QuietUninstallString for the current user in $uninstall_took s: no file, shortcut or key left"

# ---------------------------------------------------------------------------
# An upgrade: an older version whose folder has a file this one no longer
# has, in a folder of its own, and a program that differs, installed first.
# The installer is built without compression: it is thrown away.
old_version=0.9.0
old=$work/folder-$old_version
cp -r "$folder" "$old"
mkdir "$old/retired"
cp "$folder/platforms/qwindows.dll" "$old/retired/retired.dll"
printf 'older' >>"$old/stundenplan.exe"
"$source_dir/scripts/windows-installer.sh" --setup-only "$old" "$old_version" "$work" -DUNCOMPRESSED \
    >>"$log" 2>&1 || fail "cannot build the installer of $old_version"
old_setup=$work/stundenplan-$old_version-setup.exe

for mode in CurrentUser AllUsers; do
    if [ $mode = CurrentUser ]; then
        place=$user_programs menu=$user_menu key=$hkcu
    else
        place=$all_programs menu=$all_menu key=$hklm
    fi
    run_setup "$old_setup" /S /$mode
    [ "$status" = 0 ] || fail "$mode: the install of $old_version ended with $status"
    check_installed "$place" "$menu" "$key" $mode $old_version "$old"

    # While the program runs, its files cannot be replaced: the installer
    # stops with 2 and changes nothing.
    if [ $mode = CurrentUser ]; then
        start "$place/stundenplan.exe"
        program_window "the installed $old_version"
        run_setup "$setup" /S /$mode
        [ "$status" = 2 ] || fail "$mode: the upgrade while the program runs ended with $status, expected 2"
        check_installed "$place" "$menu" "$key" $mode $old_version "$old"
        focus "$window" || fail "the installed $old_version did not get the focus back"
        xdotool key c
        wait_exit
    fi

    run_setup "$setup" /S /$mode
    [ "$status" = 0 ] || fail "$mode: the upgrade from $old_version ended with $status"
    upgrade_took=$took
    check_installed "$place" "$menu" "$key" $mode "$version" "$folder"
    [ "$(find "$c" -name Stundenplan.lnk | wc -l)" = 1 ] ||
        fail "$mode: shortcuts after the upgrade: $(find "$c" -name Stundenplan.lnk | tr '\n' ' ')"
    if [ $mode = CurrentUser ]; then
        pass "$mode: while $old_version runs the upgrade ends with 2 and changes nothing; then in $upgrade_took s it replaces $old_version: retired/ gone, the program replaced, DisplayVersion $version"
        # A file of the user's in the folder stays, and with it its folders:
        # the uninstaller deletes what it installed, never a whole folder.
        echo mine >"$place/platforms/notes.txt"
        quiet_uninstall "$key"
        left=$(cd "$place" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
        [ "$left" = "./platforms ./platforms/notes.txt " ] || fail "$mode: left after the uninstall: $left"
        rm -r "$place"
        check_gone "$place" "$menu" "$key" $mode
        pass "$mode: the uninstall after the upgrade leaves only a file of the user's and its folder"
    else
        [ ! -e "$c/Program Files (x86)/Stundenplan" ] || fail "AllUsers: installed into Program Files (x86)"
        ! key_exists 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Stundenplan' ||
            fail "AllUsers: the key is in the registry's 32-bit view"
        [ ! -e "$user_menu/Stundenplan.lnk" ] && ! key_exists "$hkcu" ||
            fail "AllUsers: a shortcut or key for the current user"
        quiet_uninstall "$key"
        all_uninstall_took=$took
        check_gone "$place" "$menu" "$key" $mode
        pass "$mode: /S /AllUsers into C:\\Program Files\\Stundenplan, the common Start menu, HKLM (64-bit view); the upgrade from $old_version in $upgrade_took s; QuietUninstallString in $all_uninstall_took s leaves nothing"
    fi
done

# ---------------------------------------------------------------------------
# An upgrade from the previous release, as its users have it installed: its
# own installer, built with the Qt it was released with, then this one. What
# is left is exactly this release's files, none of the old Qt's (its DLLs,
# its plugins, such as another style's), and the program works.
if [ -n "$previous_setup" ] && [ -f "$previous_setup" ]; then
    previous_version=$(cat "$(dirname "$previous_setup")/version")
    run_setup "$previous_setup" /S
    [ "$status" = 0 ] || fail "the install of release $previous_version ended with $status"
    [ -f "$user_programs/stundenplan.exe" ] || fail "release $previous_version installed no program"
    previous_files=$(cd "$user_programs" && find . -type f | LC_ALL=C sort)
    start "$user_programs/stundenplan.exe"
    program_window "release $previous_version"
    xdotool key c
    wait_exit
    run_setup "$setup" /S
    [ "$status" = 0 ] || fail "the upgrade from release $previous_version ended with $status"
    check_installed "$user_programs" "$user_menu" "$hkcu" CurrentUser "$version" "$folder"
    gone=$(comm -23 <(echo "$previous_files") <(cd "$folder" && find . -type f | LC_ALL=C sort) |
        grep -vx './Uninstall.exe' | tr '\n' ' ')
    drive_program "$user_programs/stundenplan.exe" "upgraded from release $previous_version"
    quiet_uninstall "$hkcu"
    check_gone "$user_programs" "$user_menu" "$hkcu" CurrentUser
    pass "upgraded from release $previous_version's installer: only this release's files are left (gone: ${gone:-nothing}), and the program works"
elif [ -n "$previous_setup" ]; then
    check_skipped "the upgrade from the previous release" "no installer of it at $previous_setup"
fi

# A standard user: /AllUsers ends with 740 (ERROR_ELEVATION_REQUIRED, 228
# after Wine's exit status takes it modulo 256) without a message box that
# would wait under /S, and installs nothing; for the user it installs.
"$source_dir/scripts/windows-installer.sh" --setup-only "$folder" "$version" "$work/standard-user" \
    -DUNCOMPRESSED -DTEST_STANDARD_USER >>"$log" 2>&1 || fail "cannot build the standard-user variant"
standard_setup=$work/standard-user/stundenplan-$version-setup.exe
run_setup "$standard_setup" /S /AllUsers
[ "$status" = $((740 % 256)) ] || fail "a standard user's /S /AllUsers ended with $status, expected 740"
[ ! -e "$all_programs" ] && ! key_exists "$hklm" || fail "a standard user's /S /AllUsers installed"
run_setup "$standard_setup" /S
[ "$status" = 0 ] || fail "a standard user's /S ended with $status"
check_installed "$user_programs" "$user_menu" "$hkcu" CurrentUser "$version" "$folder"
quiet_uninstall "$hkcu"
check_gone "$user_programs" "$user_menu" "$hkcu" CurrentUser
pass "a standard user (test variant): /S /AllUsers ends with 740 and installs nothing; /S installs for the user"

# ---------------------------------------------------------------------------
# The pages in the system's language: German for German, English for every
# other. Wine takes the user's language from LC_ALL as Windows from its
# settings; the installer's title tells which pages it shows. Escape, and
# Return on "really cancel?", end it with 1.
languages=
for pair in "de_DE.UTF-8=Installation von Stundenplan" \
    "en_US.UTF-8=Stundenplan Setup" "fr_FR.UTF-8=Stundenplan Setup"; do
    locale=${pair%%=*}
    : >"$log"
    LC_ALL=$locale timeout 60 wine "$setup" >"$log" 2>&1 &
    app=$!
    window=$(wait_window 'Stundenplan' "$app") || fail "$locale: no installer window: $window"
    caption=$(xdotool getwindowname "$window")
    [ "$caption" = "${pair#*=}" ] || fail "$locale: the installer's title is '$caption', expected '${pair#*=}'"
    focus "$window" || fail "$locale: the installer did not get the focus"
    # Escape asks "really cancel?" in a message box under the installer's
    # caption; Return answers it once it is there.
    xdotool key Escape
    wait_for 20 "the question whether to cancel" shows_windows "^${caption}\$" 2 || fail "$locale: Escape asked nothing"
    xdotool key Return
    wait_exit
    [ "$status" = 1 ] || fail "$locale: Cancel ended the installer with $status, expected 1"
    languages+="${locale%%.*} '$caption', "
done
! key_exists "$hkcu" || fail "a cancelled installer wrote $hkcu"
pass "the installer's language: ${languages%, }; Cancel installs nothing"

echo "[figures] installer $(basename "$setup") $(stat -c %s "$setup") bytes, zip $(basename "$archive") $(stat -c %s "$archive") bytes"
echo "[figures] silent install for the current user $install_took s, uninstall $uninstall_took s; upgrade from $old_version $upgrade_took s (all users); uninstall for all users $all_uninstall_took s; languages checked: ${languages%, }"
