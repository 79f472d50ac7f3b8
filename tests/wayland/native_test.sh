#!/bin/bash
# Runs the program natively on Wayland, under a headless weston of its own
# with the seat of headlessseat.c (westonsession.sh), in a Wayland session's
# environment without an X display, and checks what it shows and how it
# ends. Input goes through the seat, as from a keyboard and a mouse.
#
#   native_test.sh SEAT-MODULE SCENARIO PROGRAM [ARGUMENTS...]
#
# Scenarios:
#   window      a toplevel of the program's own process (a native Wayland
#               client: an X window's process would be Xwayland), activated,
#               titled Stundenplan, holding the 446 x 515 client area in Qt's
#               own frame; closed with the key c
#   alt-c       closed with Alt+C
#   tab-enter   Tab to the close button, Enter
#   mouse       a click on the close button
#   close-box   a click on the close box of the title bar Qt draws
#   compositor-close
#               the compositor's close request (xdg_toplevel.close), as a
#               taskbar or a window menu sends it
#   lost-compositor
#               weston killed under the running program: it ends at once
#               (the test allows 5 s, room for a busy machine, and reports
#               the time) with exit code 217 and one line on standard error
#   fallback    DISPLAY names an X display without a server: the program
#               shows on Wayland, the second of the platforms it starts with
#   user-choice weston with Xwayland and QT_QPA_PLATFORM=wayland, which the
#               user set: the program shows natively, not through Xwayland
#   suite       PROGRAM is a QtTest suite of window tests, run in-process on
#               Qt's wayland platform with ARGUMENTS; its exit code counts
set -uo pipefail

seat_module=$1
scenario=$2
program=$3
shift 3

here=$(dirname "$0")
source "$here/../support/session.sh"
source "$here/../support/westonsession.sh"
source "$here/../support/windowdriver.sh"

app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    stop_weston_session
}
trap cleanup EXIT

fail() {
    echo "FAIL (native $scenario): $*" >&2
    if [ -s "${session_dir:-}/program.log" ]; then
        echo "--- the program's output:" >&2
        cat "$session_dir/program.log" >&2
    fi
    exit 1
}

# Linux input event codes.
KEY_C=46 KEY_LEFTALT=56 KEY_TAB=15 KEY_ENTER=28 BTN_LEFT=272

start_weston_session "$seat_module" $([ "$scenario" = user-choice ] && echo xwayland) ||
    fail "no weston or session bus"
[ "$scenario" = window ] && echo "[figures] Wayland: weston ready after $weston_startup s"
log=$session_dir/program.log

if [ "$scenario" = suite ]; then
    # As the in-process tests run elsewhere: no session bus, so that Qt's
    # accessibility bridge starts nothing outside.
    env -u DISPLAY QT_QPA_PLATFORM=wayland DBUS_SESSION_BUS_ADDRESS=disabled: \
        "$program" "$@" &
    app=$!
    wait "$app"
    status=$?
    app=
    exit "$status"
fi

case $scenario in
fallback)
    # A display number that no X server holds.
    number=50
    while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    DISPLAY=":$number" "$program" >"$log" 2>&1 &
    ;;
user-choice)
    QT_QPA_PLATFORM=wayland "$program" >"$log" 2>&1 &
    ;;
*)
    env -u DISPLAY "$program" >"$log" 2>&1 &
    ;;
esac
app=$!
started=$(weston_now)

# Waits for the program's activated toplevel; sets the window geometry (Qt's
# frame included) $wx $wy $ww $wh and the client area's corner $cx $cy.
# Weston gives an activated window the keyboard focus in the same step, and
# tells the client of the focus before any key: from then on keys and clicks
# reach the program in order.
line=
activated_window() {
    line=$(seat_windows | awk -F'\t' -v pid="$app" '$1 == "Stundenplan" && $7 == pid && $6 == 1')
    [ -n "$line" ] || ! kill -0 "$app" 2>/dev/null
}
until_true 10 activated_window
[ -n "$line" ] || fail "no activated window of the program's own; weston shows: $(seat_windows | tr '\t\n' ' |')"
shown=$(weston_since "$started")
read -r _ wx wy ww wh _ <<<"$(tr '\t' ' ' <<<"$line")"
# Qt's frame: a border of one width on the left, right and bottom, and the
# title bar above.
border=$(((ww - 446) / 2))
title_bar=$((wh - 515 - border))
cx=$((wx + border))
cy=$((wy + title_bar))
[ "$border" -ge 0 ] && [ "$title_bar" -ge "$border" ] ||
    fail "the window, ${ww}x$wh with Qt's frame, cannot hold the 446x515 client area"
if [ "$scenario" = user-choice ] &&
    xdotool search --onlyvisible --name '^Stundenplan$' >/dev/null 2>&1; then
    fail "the program shows an X window, with QT_QPA_PLATFORM=wayland"
fi

# Waits up to SECONDS for the program to end; $status is its exit code.
ends_within() {
    wait_process "$app" "$1" || fail "still running $1 s later"
    app=
}

case $scenario in
window | fallback | user-choice)
    [ "$scenario" = window ] &&
        echo "[figures] Wayland: window shown and activated after $shown s, ${ww}x$wh with Qt's frame, placed by weston at $wx,$wy"
    seat_command key $KEY_C
    ;;
alt-c)
    seat_command keydown $KEY_LEFTALT
    seat_command key $KEY_C
    seat_command keyup $KEY_LEFTALT
    ;;
tab-enter)
    seat_command key $KEY_TAB $KEY_ENTER
    ;;
mouse)
    # The close button's middle: client (372, 477).
    seat_command move $((cx + 372)) $((cy + 477))
    seat_command button $BTN_LEFT
    ;;
close-box)
    # The close box at the title bar's right end, as high as it is wide.
    seat_command move $((wx + ww - border - title_bar / 2)) $((wy + title_bar / 2))
    seat_command button $BTN_LEFT
    ;;
compositor-close)
    seat_command close Stundenplan
    ;;
lost-compositor)
    [ -s "$log" ] && fail "the program wrote to standard error before the compositor went"
    gone=$(now_us)
    kill -KILL "$weston"
    wait "$weston" 2>/dev/null
    weston=
    ends_within 5
    took=$((($(now_us) - gone) / 1000))
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    lines=$(wc -l <"$log")
    [ "$lines" = 1 ] || fail "$lines lines on standard error, expected one"
    grep -q "Wayland connection broke" "$log" || fail "the line does not say that the compositor went"
    echo "PASS (native $scenario): ended after $took ms with exit code 217, said: $(cat "$log")"
    echo "[figures] Wayland: the program ended $took ms after the compositor went"
    exit 0
    ;;
*)
    fail "unknown scenario"
    ;;
esac
ends_within 10
[ "$status" = 0 ] || fail "exit code $status, expected 0"
echo "PASS (native $scenario): exit code 0"
