#!/bin/bash
# Starts the built program under its own Xvfb server, drives it as a user
# would, and checks how it ends.
#
#   program_test.sh SCENARIO PROGRAM [NOFORM-PROGRAM WMDELETE OUTPUT-DIR]
#
# Scenarios:
#   window      window at its place, screenshot, closed with the key c
#   alt-c       closed with Alt+C
#   tab-enter   Tab to the close button, Enter
#   mouse       a click on the close button
#   close-box   the window manager's close request
#   generate    a click on "Stundenplan erzeugen" fills the timetable; then c
#   strace      under strace: uses all four commands, closes with c, and
#               checks that the program wrote no file and opened no socket
#               but the display's (what Qt itself does is named and allowed)
#   noform-ok / noform-cancel
#               the program without its window description: the error
#               dialog, its text, and the exit code after OK or Cancel
set -uo pipefail

scenario=$1
program=$2
noform=${3:-}
wmdelete=${4:-}
outdir=${5:-.}

log=$(mktemp)
fail() {
    echo "FAIL ($scenario): $*" >&2
    echo "--- the program's output:" >&2
    cat "$log" >&2
    exit 1
}

# Our own server, on a display number that Xvfb picks.
source "$(dirname "$0")/xvfb.sh"
start_xvfb || fail "Xvfb did not start"
display=${DISPLAY#:}
unset QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    stop_xvfb
    rm -rf "$XDG_RUNTIME_DIR" "$log"
}
trap cleanup EXIT

# Waits for the visible window whose title matches $1; prints its id.
wait_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to 10 s for the program to end; sets $status.
wait_exit() {
    for _ in $(seq 100); do
        if ! kill -0 "$app" 2>/dev/null; then
            wait "$app"
            status=$?
            app=
            return 0
        fi
        sleep 0.1
    done
    fail "the program did not end"
}

focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    sleep 0.3
}

# Client area position and size, as the X server reports them.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'
}

case $scenario in
noform-ok | noform-cancel)
    "$noform" >"$log" 2>&1 &
    app=$!
    title=$(basename "$noform")
    dialog=$(wait_window "^$title\$") || fail "no error dialog titled $title"
    if xdotool search --onlyvisible --name '^Stundenplan$' >/dev/null 2>&1; then
        fail "the main window was shown"
    fi
    focus "$dialog"
    # A Qt message box copies its caption and text with Ctrl+C.
    xdotool key ctrl+c
    sleep 0.3
    text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r')
    for expected in \
        "Form resource Tfstundenplan not found. For resourceless forms CreateNew constructor must be used. See the global variable RequireDerivedFormResource." \
        "Press OK to ignore and risk data corruption." \
        "Press Cancel to kill the program."; do
        grep -qF "$expected" <<<"$text" || fail "dialog text lacks: $expected (got: $text)"
    done
    if [ "$scenario" = noform-ok ]; then xdotool key Return; else xdotool key Escape; fi
    wait_exit
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    echo "PASS ($scenario): dialog shown, exit code $status"
    exit 0
    ;;
esac

if [ "$scenario" = strace ]; then
    trace=$(mktemp)
    strace -f -qq -o "$trace" \
        -e trace=execve,open,openat,creat,mkdir,rmdir,rename,renameat,renameat2,unlink,unlinkat,link,symlink,truncate,socket,socketpair,connect,bind \
        "$program" >"$log" 2>&1 &
else
    "$program" >"$log" 2>&1 &
fi
app=$!
window=$(wait_window '^Stundenplan$') || fail "no window titled Stundenplan"
sleep 0.5
focus "$window"

case $scenario in
window)
    read -r x y w h < <(geometry "$window")
    [ "$x $y $w $h" = "524 226 446 515" ] || fail "client area at $x,$y size ${w}x$h"
    import -window root -crop 500x570+500+200 "$outdir/screenshot.png" ||
        fail "no screenshot"
    xdotool key c
    ;;
alt-c)
    xdotool key alt+c
    ;;
tab-enter)
    xdotool key Tab Return
    ;;
mouse)
    # The close button's middle: client (372, 477).
    xdotool mousemove $((524 + 372)) $((226 + 477)) click 1
    ;;
close-box)
    "$wmdelete" "$window" || fail "could not send the close request"
    ;;
generate)
    # "Stundenplan erzeugen" at client (115, 304), then Ctrl+C copies the
    # first lesson, which must be a subject letter.
    xdotool mousemove $((524 + 115)) $((226 + 304)) click 1
    sleep 0.3
    xdotool mousemove $((524 + 31 + 100)) $((226 + 55 + 30)) click 1
    sleep 0.3
    xdotool key ctrl+c
    sleep 0.3
    lesson=$(xclip -o -selection clipboard 2>/dev/null)
    [[ "$lesson" =~ ^[A-J]$'\r'?$ ]] || fail "first lesson reads '$lesson'"
    xdotool key c
    ;;
strace)
    for button in "115 304" "295 304" "115 350" "295 350"; do
        read -r bx by <<<"$button"
        xdotool mousemove $((524 + bx)) $((226 + by)) click 1
        sleep 0.2
    done
    xdotool key c
    ;;
*)
    fail "unknown scenario"
    ;;
esac

wait_exit
[ "$status" = 0 ] || fail "exit code $status, expected 0"

if [ "$scenario" = strace ]; then
    # What Qt does on its own in a session without a D-Bus session bus: its
    # accessibility bridge asks libdbus for the session bus, which tries to
    # start "dbus-launch --autolaunch" (the child opens /dev/null, then its
    # exec fails), and Qt makes sure $XDG_RUNTIME_DIR exists (mkdir).
    qt_own="^exec [^ ]*/dbus-launch dbus-launch --autolaunch\$|^write /dev/null\$|^mkdir $XDG_RUNTIME_DIR\$"
    display_socket="/tmp/.X11-unix/X$display"
    problems=$(awk -v socket="$display_socket" '
        / execve\(/ && NR > 1 { split($0, a, "\""); print "exec " a[2] " " ($0 ~ /--autolaunch/ ? "dbus-launch --autolaunch" : ""); next }
        /(open|openat)\(/ && /O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND/ && !/= -1/ {
            split($0, a, "\""); print "write " a[2]; next }
        / (creat|rename|renameat|renameat2|unlink|unlinkat|link|symlink|truncate|rmdir)\(/ && !/= -1/ {
            split($0, a, "\""); print "change " a[2]; next }
        / mkdir\(/ { split($0, a, "\""); print "mkdir " a[2]; next }
        / (socket|socketpair)\(/ && !/AF_UNIX/ { print "socket " $0; next }
        / connect\(/ && !/= -1/ && index($0, socket) == 0 { print "connect " $0; next }
        / bind\(/ { print "bind " $0 }
    ' "$trace")
    ours=$(grep -vE "$qt_own" <<<"$problems" || true)
    [ -z "$ours" ] || { echo "$problems"; fail "the program touched more than the display: $ours"; }
    reads=$(grep -cE '(open|openat)\(.*O_RDONLY' "$trace" || true)
    named=$(grep -cE "$qt_own" <<<"$problems" || true)
    echo "[figures] strace: $reads files opened for reading, no file written, one socket (the X display $display_socket); $named actions of Qt's own (D-Bus autolaunch, XDG_RUNTIME_DIR check)"
    rm -f "$trace"
fi
echo "PASS ($scenario): exit code 0"
