#!/bin/bash
# Starts the built program under an X server and a session bus of its own,
# drives it as a user would, and checks how it ends.
#
#   program_test.sh [--xwayland SEAT-MODULE] SCENARIO PROGRAM [NOFORM-PROGRAM WMDELETE SCREENSHOT-DIR]
#
# The X server is Xvfb, with no window manager; with --xwayland it is
# Xwayland under a headless weston (westonsession.sh, with the seat module
# given), in a Wayland session's environment, where weston's X window
# manager frames the window and the close box is the frame's.
#
# Scenarios:
#   window      window at its place, closed with the key c; with SCREENSHOT-DIR
#               given, a screenshot goes there as screenshot.png
#   alt-c       closed with Alt+C
#   tab-enter   Tab to the close button, Enter
#   mouse       a click on the close button
#   close-box   the window manager's close request
#   generate    a click on "Stundenplan erzeugen" fills the 40 lessons with
#               letters A to J, "Stundenplan löschen" blanks them (both read
#               through the clipboard); then c
#   arguments   Qt's own command-line options change nothing: the window at
#               its place, looking pixel for pixel as in a run without them
#   strace      under strace: uses all four commands, closes with c, and
#               checks that the program wrote no file, started nothing and
#               connected to nothing but the display and the session bus
#   noform-ok / noform-cancel
#               the program without its window description: the error
#               dialog, its text, and the exit code after OK or Cancel
#   no-display / unreachable-display
#               DISPLAY unset, or naming a display without a server: one
#               line on standard error and exit code 217
#   scale-150 / scale-200
#               the desktop scaled by Xft.dpi 144 or 192, as GNOME, KDE and
#               Xfce set it: the client area at the place and of the size
#               the scale gives, and the window, scaled back, looking as at
#               100 %
set -uo pipefail

seat_module=
if [ "${1:-}" = --xwayland ]; then
    seat_module=$2
    shift 2
fi
scenario=$1
label=$scenario${seat_module:+ under Xwayland}
program=$2
noform=${3:-}
wmdelete=${4:-}
screenshots=${5:-}

source "$(dirname "$0")/../support/session.sh"
source "$(dirname "$0")/../support/errordialog.sh"
source "$(dirname "$0")/../support/westonsession.sh"
source "$(dirname "$0")/../support/windowdriver.sh"
case $scenario in
scale-*) screen_size=2560x1600 ;; # room for the window at 200 %
esac
app=
tracer=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$tracer" ] && kill "$tracer" 2>/dev/null
    if [ -n "$seat_module" ]; then stop_weston_session; else stop_session; fi
}
trap cleanup EXIT

fail() {
    echo "FAIL ($label): $*" >&2
    if [ -s "${session_dir:-}/program.log" ]; then
        echo "--- the program's output:" >&2
        cat "$session_dir/program.log" >&2
    fi
    exit 1
}

if [ -n "$seat_module" ]; then
    start_weston_session "$seat_module" xwayland || fail "no weston, Xwayland or session bus"
    if [ "$scenario" = window ]; then
        echo "[figures] Xwayland: weston ready after $weston_startup s, Xwayland after $xwayland_startup s more"
    fi
else
    start_session || fail "no X server or session bus"
fi
log=$session_dir/program.log
tools=$session_dir/tools.log
driver_log=$tools

# Runs a test tool, keeping what it says for the failure report.
tool() {
    "$@" 2>>"$tools"
}

# What the tools said last, for a failure report.
tools_said() {
    echo "the tools said: $(tail -3 "$tools" | tr '\n' ' ')"
}

# Waits up to 10 s for the program, our child, to end; sets $status.
wait_exit() {
    wait_process "$app" 10 || fail "the program did not end"
    app=
}

# Waits until the window has the focus and has answered a round trip (see
# windowdriver.sh): it has painted and takes keys.
ready() {
    wait_answer "$1" || fail "the window does not answer; $(tools_said)"
}


# Where the window is: its client area at the stored place under Xvfb, where
# no window manager frames it; under Xwayland weston's window manager puts
# its frame's corner at the place asked for (it takes no account of the
# static gravity by which Qt asks for the client area's place), as window
# managers place a frame, and the client area lies inside that frame. Prints
# what is wrong, or nothing.
place_error() {
    local x y w h title fx fy fw fh
    read -r x y w h < <(client_geometry "$1")
    if [ -z "$seat_module" ]; then
        [ "$x $y $w $h" = "$(stored_geometry)" ] || echo "client area at $x,$y size ${w}x$h"
        return
    fi
    IFS=$'\t' read -r title fx fy fw fh _ < <(seat_windows | grep '^Stundenplan'$'\t')
    [ -n "${title:-}" ] || { echo "weston shows no window titled Stundenplan"; return; }
    if [ "$fx $fy $w $h" != "$(stored_geometry)" ] || [ "$x" -lt "$fx" ] || [ "$y" -lt "$fy" ] ||
        [ $((x + w)) -gt $((fx + fw)) ] || [ $((y + h)) -gt $((fy + fh)) ]; then
        echo "frame ${fw}x$fh at $fx,$fy, client area ${w}x$h at $x,$y"
        return
    fi
    echo "[figures] Xwayland: the frame at $fx,$fy (${fw}x$fh), the client area at $x,$y" >&2
}

# A screenshot of the window's client area, in file $2.
screenshot() {
    client_screenshot "$1" "$2" || fail "no screenshot; $(tools_said)"
}

# The program cannot open its window: exit code 217 and exactly one line on
# standard error, naming the display.
expect_start_failure() {
    local expected=$1
    local lines
    wait_exit
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    lines=$(wc -l <"$log")
    [ "$lines" = 1 ] || fail "$lines lines on standard error, expected one"
    grep -qF -- "$expected" "$log" || fail "the line does not say '$expected': $(cat "$log")"
    echo "PASS ($label): exit code 217, said: $(cat "$log")"
    exit 0
}

# A plain run of the program, its client area shot into file $1 and closed
# with c; $2 says which run in the messages. What a later run is held to.
reference_screenshot() {
    "$program" >"$log" 2>&1 &
    app=$!
    window=$(wait_window '^Stundenplan$' "$app") || fail "$window"
    ready "$window"
    screenshot "$window" "$1"
    tool xdotool key c
    wait_exit
    [ "$status" = 0 ] || fail "exit code $status $2, expected 0"
}

case $scenario in
noform-ok | noform-cancel)
    "$noform" >"$log" 2>&1 &
    app=$!
    title=$(basename "$noform")
    dialog=$(wait_window "^$title\$" "$app") || fail "no error dialog: $dialog"
    if tool xdotool search --onlyvisible --name '^Stundenplan$' >/dev/null; then
        fail "the main window was shown"
    fi
    focus "$dialog" || fail "the dialog did not get the focus"
    # Ctrl+C copies the dialog's caption and text.
    copy ctrl+c || fail "Ctrl+C in the dialog copied nothing; $(tools_said)"
    text=$(tr -d '\r' <<<"$copied")
    missing=$(missing_dialog_text "$text")
    [ -z "$missing" ] || fail "dialog text lacks: $missing (got: $text)"
    if [ "$scenario" = noform-ok ]; then tool xdotool key Return; else tool xdotool key Escape; fi
    wait_exit
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    echo "PASS ($label): dialog shown, exit code $status"
    exit 0
    ;;
no-display)
    env -u DISPLAY "$program" >"$log" 2>&1 &
    app=$!
    expect_start_failure "DISPLAY is not set"
    ;;
unreachable-display)
    # A display number that no server holds.
    number=$((${DISPLAY#:} + 100))
    while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    DISPLAY=":$number" "$program" >"$log" 2>&1 &
    app=$!
    expect_start_failure "\":$number\""
    ;;
scale-*)
    # The window at 100 %, as the scaled one is to look.
    reference_screenshot "$session_dir/100.png" "at 100 %"
    percent=${scenario#scale-}
    echo "Xft.dpi: $((96 * percent / 100))" | tool xrdb -merge || fail "xrdb: $(tail -3 "$tools")"
    "$program" >"$log" 2>&1 &
    app=$!
    ;;
strace)
    trace=$session_dir/trace
    strace -f -q -o "$trace" \
        -e trace=execve,open,openat,creat,mkdir,rmdir,rename,renameat,renameat2,unlink,unlinkat,link,symlink,truncate,socket,socketpair,connect,bind \
        "$program" >"$log" 2>&1 &
    tracer=$!
    # The test waits for the program, not for strace: the process that the
    # trace shows starting it. Not just strace's child: strace forks short
    # probes of the kernel's tracing before it starts the program.
    traced=
    started_traced() {
        traced=$(awk -v call="execve(\"$program\"," 'index($0, call) && / = 0$/ { print $1; exit }' \
            "$trace" 2>/dev/null)
        [ -n "$traced" ]
    }
    until_true 10 started_traced || fail "strace did not start the program"
    ;;
arguments)
    # The window as it is to look: a run without arguments, in this session.
    reference_screenshot "$session_dir/plain.png" "without arguments"
    "$program" -reverse -qwindowgeometry 300x200+10+10 -qwindowtitle Fremd -style windows \
        -display :99 >"$log" 2>&1 &
    app=$!
    ;;
*)
    "$program" >"$log" 2>&1 &
    app=$!
    ;;
esac

window=$(wait_window '^Stundenplan$' "${app:-$traced}") || fail "$window"
if [ -n "$seat_module" ]; then
    # Weston shows the window once its window manager has framed and placed it.
    weston_shows() { seat_windows | grep -q '^Stundenplan'$'\t'; }
    until_true 10 weston_shows || fail "weston does not show the window"
fi
ready "$window"

case $scenario in
window | arguments)
    error=$(place_error "$window")
    [ -z "$error" ] || fail "$error"
    if [ -n "$screenshots" ] && [ "$scenario" = window ]; then
        tool import -window root -crop 500x570+500+200 "$screenshots/screenshot.png" ||
            fail "no screenshot; $(tools_said)"
    fi
    if [ "$scenario" = arguments ]; then
        # Pixel for pixel as without arguments: not mirrored by -reverse,
        # not in the style -style names.
        screenshot "$window" "$session_dir/arguments.png"
        differ=$(compare -metric AE "$session_dir/plain.png" "$session_dir/arguments.png" null: 2>&1)
        [[ $differ =~ ^[0-9.e+]+ ]] || fail "the screenshots could not be compared: $differ"
        [ "${BASH_REMATCH[0]}" = 0 ] ||
            fail "with Qt's options the window looks different: $differ pixels differ"
    fi
    tool xdotool key c
    ;;
alt-c)
    tool xdotool key alt+c
    ;;
tab-enter)
    tool xdotool key Tab Return
    ;;
mouse)
    click_on close
    ;;
close-box)
    if [ -n "$seat_module" ]; then
        # A click on the close box at the right end of weston's title bar,
        # which weston's window manager answers with the close request.
        IFS=$'\t' read -r _ fx fy fw _ < <(seat_windows | grep '^Stundenplan'$'\t')
        tool xdotool mousemove $((fx + fw - 16)) $(((fy + client_y) / 2)) click 1
    else
        tool "$wmdelete" "$window" || fail "could not send the close request: $(tail -3 "$tools")"
    fi
    ;;
generate)
    # The program reads the click before the keys that copy the lessons.
    read_lessons "" "at the start"
    click_on generate
    read_lessons "[A-J]" "after Stundenplan erzeugen"
    echo "the lessons drawn: $(tr -d '\t\r' <<<"$copied" | paste -sd ' ')"
    click_on clear
    read_lessons " " "after Stundenplan löschen"
    tool xdotool key c
    ;;
scale-*)
    # Everything in pixels of the screen, the stored ones times the factor.
    expected=$(stored_geometry "$percent")
    read -r x y w h < <(client_geometry "$window")
    [ "$x $y $w $h" = "$expected" ] ||
        fail "client area at $x,$y size ${w}x$h, expected $expected at $percent %"
    # Scaled back to 100 %, the window looks as at 100 %.
    screenshot "$window" "$session_dir/scaled.png"
    error=$(scaled_back_error "$session_dir/scaled.png" "$session_dir/100.png" "$session_dir")
    [ -n "$error" ] || fail "the screenshots could not be compared"
    awk -v e="$error" 'BEGIN { exit !(e <= 0.03) }' ||
        fail "scaled back to 100 %, the window differs from it by $error (RMSE), more than 0.03"
    echo "[figures] scaling: at $percent % the client area is ${w}x$h at ($x, $y); scaled back, it differs from 100 % by $(awk -v e="$error" 'BEGIN { printf "%.1f", e * 100 }') % (RMSE)"
    tool xdotool key c
    ;;
strace)
    # The four commands. The timetable's read back after the two that change
    # it; the two of the statistics show nothing (the count row is blank
    # before and after), but the key c comes after them through the same
    # queue, so the program has run them before it ends.
    click_on generate
    read_lessons "[A-J]" "after Stundenplan erzeugen"
    click_on statistics
    click_on clear
    read_lessons " " "after Stundenplan löschen"
    click_on clear-statistics
    tool xdotool key c
    ;;
*)
    fail "unknown scenario"
    ;;
esac

if [ "$scenario" != strace ]; then
    wait_exit
    [ "$status" = 0 ] || fail "exit code $status, expected 0"
    echo "PASS ($label): exit code 0"
    exit 0
fi

# The traced program has ended when its process is gone; strace then ends
# at once, unless the program left processes of its own behind.
wait_process "$traced" 10 || fail "the program did not end"
wait_process "$tracer" 2 ||
    fail "the program left processes running: $(pgrep -a -P "$tracer" | tr '\n' ' ')"
tracer=
# strace pads the process ids of its lines to one width.
status=$(sed -n "s/^$traced  *+++ exited with \([0-9]*\) +++\$/\1/p" "$trace")
[ "$status" = 0 ] || fail "exit code '$status', expected 0"

# What a desktop session needs and nothing more: the X display's socket and
# the session bus's, over which Qt offers the window to screen readers.
problems=$(awk -v display="$display_socket" -v bus="$bus_socket" '
    / execve\(/ && NR > 1 { split($0, a, "\""); print "exec " a[2]; next }
    /(open|openat)\(/ && /O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND/ && !/= -1/ {
        split($0, a, "\""); print "write " a[2]; next }
    / (creat|mkdir|rename|renameat|renameat2|unlink|unlinkat|link|symlink|truncate|rmdir)\(/ && !/= -1/ {
        split($0, a, "\""); print "change " a[2]; next }
    / (socket|socketpair)\(/ && !/AF_UNIX/ { print "socket " $0; next }
    / connect\(/ && !/= -1/ {
        if (index($0, "\"" display "\"") || index($0, "\"" bus "\"")) next
        print "connect " $0; next }
    / bind\(/ { print "bind " $0 }
' "$trace")
[ -z "$problems" ] || fail "the program did more than show its window: $problems"
reads=$(grep -cE '(open|openat)\(.*O_RDONLY' "$trace" || true)
connects=$(grep -cE ' connect\(.*= 0' "$trace" || true)
echo "[figures] strace: $reads files opened for reading, none written, no process started; $connects connections, all to the X display or the session bus"
echo "PASS ($label): exit code 0"
