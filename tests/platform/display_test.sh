#!/bin/bash
# The program loses its display while it runs: the X server is killed, or
# the server cuts the program's connection (as xkill does). It must end at
# once, with one line on standard error and exit code 217. The test allows
# 5 s, room for a sanitized build on a busy machine, and reports the time.
#
#   display_test.sh killed|cut PROGRAM [a11y]
#
# It runs in a session of its own (session.sh). With a11y, accessibility is
# on (see a11ysession.sh), so that Qt's accessibility bridge and its D-Bus
# thread are up when the display goes; without, the program has no session
# bus at all (libdbus is told not to start one).
set -uo pipefail

how=$1
program=$2
a11y=${3:-}

source "$(dirname "$0")/../support/session.sh"
source "$(dirname "$0")/../support/a11ysession.sh"
source "$(dirname "$0")/../support/windowdriver.sh"

errors=$(mktemp)
app=
a11y_pids=()
fail() {
    echo "FAIL ($how${a11y:+ with accessibility}): $*" >&2
    echo "--- the program's standard error:" >&2
    cat "$errors" >&2
    exit 1
}

cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null && wait "$app" 2>/dev/null
    stop_a11y
    stop_session
    rm -f "$errors"
}
trap cleanup EXIT
start_session || fail "the session did not start"
if [ -n "$a11y" ]; then
    start_a11y || fail "cannot switch accessibility on"
else
    stop_session_bus
    export DBUS_SESSION_BUS_ADDRESS=disabled:
fi

"$program" >/dev/null 2>"$errors" &
app=$!
window=$(wait_window '^Stundenplan$' "$app") || fail "$window"
if [ -n "$a11y" ]; then
    a11y_name_of "$app" >/dev/null || fail "the program did not register for accessibility"
fi
# The display goes while the program waits in its event loop, the window
# painted: it has answered Ctrl+C through the clipboard.
wait_answer "$window" || fail "the window does not answer"
kill -0 "$app" 2>/dev/null || fail "the program ended before the display went"
[ -s "$errors" ] && fail "the program wrote to standard error before the display went"

gone=$(now_us)
case $how in
killed)
    kill -KILL "$xvfb"
    wait "$xvfb" 2>/dev/null
    xvfb=
    ;;
cut)
    xkill -id "$window" >/dev/null || fail "xkill failed"
    ;;
*)
    fail "unknown way to lose the display"
    ;;
esac
wait_process "$app" 5 || fail "still running 5 s after the display went"
app=
took=$((($(now_us) - gone) / 1000))
lines=$(wc -l <"$errors")
[ "$status" = 217 ] || fail "exit code $status, expected 217"
[ "$lines" = 1 ] || fail "$lines lines on standard error, expected one"
grep -q "X11 connection broke" "$errors" || fail "the line does not say that the display went"
echo "PASS ($how${a11y:+ with accessibility}): ended after $took ms with exit code 217 and the line: $(cat "$errors")"
echo "[figures] lost display ($how${a11y:+, accessibility on}): the program ended $took ms after the display went"
