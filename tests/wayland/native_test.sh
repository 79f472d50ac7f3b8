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
#   scale-200   the output at scale 2 (weston --scale=2): the window as large
#               on the desktop as at scale 1, frame included, drawn by the
#               program at twice the pixels (its buffer twice its surface,
#               the client area 892 x 1030 of them), and, scaled back, its
#               client area looking as at scale 1 in a run just before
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
reference=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    stop_weston_session
    [ -n "$reference" ] && rm -rf "$reference"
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

# Waits for the program's activated toplevel; sets the window geometry (Qt's
# frame included) $wx $wy $ww $wh, the client area's corner $cx $cy, Qt's
# frame ($border, $title_bar), the window geometry's corner in the surface
# ($ox $oy), and the surface's size ($sw $sh) and its content's ($pw $ph).
# Weston gives an activated window the keyboard focus in the same step, and
# tells the client of the focus before any key: from then on keys and clicks
# reach the program in order.
line=
activated_window() {
    line=$(seat_windows | awk -F'\t' -v pid="$app" '$1 == "Stundenplan" && $7 == pid && $6 == 1')
    [ -n "$line" ] || ! kill -0 "$app" 2>/dev/null
}
wait_activated() {
    until_true 10 activated_window
    [ -n "$line" ] || fail "no activated window of the program's own; weston shows: $(seat_windows | tr '\t\n' ' |')"
    shown=$(weston_since "$started")
    read -r _ wx wy ww wh _ _ ox oy sw sh pw ph <<<"$(tr '\t' ' ' <<<"$line")"
    # Qt's frame: a border of one width on the left, right and bottom, and the
    # title bar above.
    border=$(((ww - 446) / 2))
    title_bar=$((wh - 515 - border))
    cx=$((wx + border))
    cy=$((wy + title_bar))
    [ "$border" -ge 0 ] && [ "$title_bar" -ge "$border" ] ||
        fail "the window, ${ww}x$wh with Qt's frame, cannot hold the 446x515 client area"
}

# The client area as the program drew it, in the pixels of its buffer (its
# content is $pw / $sw times as large as its surface), into the PNG file $1.
# Taken once two shots in a row are alike: the program has then drawn what
# the activation changes (the focus, the frame's colours).
previous=
stable_shot() {
    local shot=$session_dir/shot.$RANDOM.ppm
    seat_shot Stundenplan "$shot" || return 1
    if [ -n "$previous" ] && cmp -s "$previous" "$shot"; then
        rm -f "$previous"
        previous=$shot
        return 0
    fi
    rm -f "$previous"
    previous=$shot
    return 1
}
client_shot() {
    local factor=$((pw / sw))
    previous=
    until_true 10 stable_shot || fail "the window's content does not settle (or weston takes no shot of it)"
    convert "$previous" -crop "$((446 * factor))x$((515 * factor))+$(((ox + border) * factor))+$(((oy + title_bar) * factor))" \
        +repage "$1" || fail "the shot could not be cut to the client area"
}

if [[ $scenario == scale-* ]]; then
    percent=${scenario#scale-}
    # The window at scale 1, as the scaled one is to look, in a weston of
    # its own, as weston scales an output from its start on.
    reference=$(mktemp -d)
    start_weston_session "$seat_module" || fail "no weston or session bus"
    env -u DISPLAY "$program" >"$session_dir/program.log" 2>&1 &
    app=$!
    started=$(weston_now)
    wait_activated
    unscaled_size="${ww}x$wh"
    client_shot "$reference/100.png"
    seat_command key $KEY_C
    wait_process "$app" 10 || fail "still running 10 s later, at scale 1"
    app=
    [ "$status" = 0 ] || fail "exit code $status at scale 1, expected 0"
    stop_weston_session
    weston_scale=$((percent / 100))
fi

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
wait_activated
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
    seat_move_over Stundenplan $((cx + 372)) $((cy + 477)) || fail "the close button cannot be reached"
    seat_command button $BTN_LEFT
    ;;
close-box)
    # The close box at the title bar's right end, as high as it is wide.
    seat_move_over Stundenplan $((wx + ww - border - title_bar / 2)) $((wy + title_bar / 2)) ||
        fail "the close box cannot be reached"
    seat_command button $BTN_LEFT
    ;;
compositor-close)
    seat_command close Stundenplan
    ;;
scale-*)
    factor=$((percent / 100))
    # As large on the desktop as at scale 1: weston scales it, not Qt twice.
    [ "${ww}x$wh" = "$unscaled_size" ] ||
        fail "the window is ${ww}x$wh with Qt's frame at $percent %, $unscaled_size at 100 %"
    # Drawn at the output's scale: every logical pixel of the surface is
    # factor x factor pixels of the program's buffer.
    [ "$pw $ph" = "$((sw * factor)) $((sh * factor))" ] ||
        fail "the program drew ${pw}x$ph pixels for its ${sw}x$sh surface, expected $((sw * factor))x$((sh * factor)) at $percent %"
    client_shot "$session_dir/scaled.png"
    size=$(identify -format '%wx%h' "$session_dir/scaled.png")
    [ "$size" = "$((446 * factor))x$((515 * factor))" ] ||
        fail "the client area is $size pixels at $percent %, expected $((446 * factor))x$((515 * factor))"
    # Scaled back to 100 %, it looks as at 100 %.
    error=$(scaled_back_error "$session_dir/scaled.png" "$reference/100.png" "$session_dir")
    [ -n "$error" ] || fail "the shots could not be compared"
    awk -v e="$error" 'BEGIN { exit !(e <= 0.03) }' ||
        fail "scaled back to 100 %, the client area differs from it by $error (RMSE), more than 0.03"
    echo "[figures] Wayland: at $percent % the window is ${ww}x$wh on the desktop, ${pw}x$ph pixels drawn, the client area $size; scaled back, it differs from 100 % by $(awk -v e="$error" 'BEGIN { printf "%.1f", e * 100 }') % (RMSE)"
    seat_command key $KEY_C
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
