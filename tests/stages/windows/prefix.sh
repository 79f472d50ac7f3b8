#!/bin/bash
# Makes a Wine prefix of the Windows stage, whose settings then stay as made
# (tests/CMakeLists.txt names the prefixes and which test runs in which).
#
#   prefix.sh DIR
#                   the base prefix: 96 DPI (100 %), Arial, which a real
#                   Windows has, as Liberation Sans, which has Arial's
#                   metrics, and QtTest's text on the standard output (Qt
#                   sends it to the debugger where no console is attached,
#                   and Wine takes no QT_ variable from the environment of
#                   Linux); made with wineboot once (about 30 s) and kept
#                   while the Wine that made it is the one installed and
#                   this script is as it was
#   prefix.sh DIR BASE SETTING...
#                   a copy of the base prefix BASE with the SETTINGs:
#                   dpi=N (the display's DPI, as Windows takes it from its
#                   display settings: 144 is 150 %), arial=missing (the
#                   title takes the fallback face); made anew when BASE is
#                   newer or the settings differ
#
# Wine reads the settings when the prefix's server starts, and the server
# writes them into the prefix when it ends: each is read back from the
# prefix's files.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/session.sh"
own_namespace "$@"
source "$here/../../support/wineserver.sh"

dir=$1
base=${2:-}
shift $(($# < 2 ? $# : 2))
settings="$*"
marker=$dir/.stundenplan-prefix
wine_version=$(wine --version 2>/dev/null) || { echo "prefix.sh: no wine" >&2; exit 1; }
wanted="$wine_version, made by $(cksum <"$0" | cut -d' ' -f1)${base:+ from $base}${settings:+ with $settings}"

fail() {
    echo "FAIL (Wine prefix $dir): $*" >&2
    exit 1
}

if [ -f "$marker" ] && [ "$(cat "$marker")" = "$wanted" ] &&
    { [ -z "$base" ] || [ "$marker" -nt "$base/.stundenplan-prefix" ]; }; then
    echo "The prefix $dir is as wanted: $wanted"
    exit 0
fi

session=
trap 'wine_server_end; stop_session "$session"' EXIT
start_session session || fail "no X server"
export WINEPREFIX=$dir
rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
if [ -z "$base" ]; then
    echo "Making the Wine prefix $dir (about 30 s)"
    timeout 300 wine wineboot --init >"$session/wineboot.log" 2>&1 ||
        { cat "$session/wineboot.log" >&2; fail "wineboot failed"; }
    wine_server_end || fail "the server did not end after wineboot"
    # Wine links the user's Desktop, Documents, Downloads and the like to the
    # home it finds when it makes the prefix: a session's own, which is gone
    # when the session ends. They are folders of the prefix instead.
    for link in "$dir"/drive_c/users/*/*; do
        [ -L "$link" ] || continue
        rm -f "$link" && mkdir -p "$link" || fail "cannot make $link a folder of the prefix"
    done
    timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ \
        /d 'Liberation Sans' /f >/dev/null 2>&1 || fail "cannot give the prefix its Arial"
    timeout 60 wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f \
        >/dev/null 2>&1 || fail "cannot give QtTest the standard output"
    wine_set_dpi 96 || fail "cannot set the DPI to 96"
else
    [ -f "$base/.stundenplan-prefix" ] || fail "no base prefix at $base"
    cp -a "$base" "$dir" || fail "cannot copy $base"
    rm -f "$marker"
    for setting in "$@"; do
        case $setting in
        dpi=*) wine_set_dpi "${setting#dpi=}" || fail "cannot set the DPI to ${setting#dpi=}" ;;
        arial=missing)
            timeout 60 wine reg delete 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /f \
                >/dev/null 2>&1 || fail "cannot take Arial away"
            wine_server_end || fail "the server did not end"
            ! grep -q '^"Arial"=' "$dir/user.reg" || fail "the prefix still replaces Arial"
            ;;
        *) fail "no setting '$setting' (dpi=N, arial=missing)" ;;
        esac
    done
fi
echo "$wanted" >"$marker"
echo "The prefix $dir made: $wanted"
