#!/bin/bash
# Starts the built program in a desktop session of its own, drives it as a
# user would, and checks what it shows and how it ends. The one place where
# the whole program is driven from outside: the stages run these same
# scenarios on Wayland and under Wine.
#
#   program_test.sh [--on ENVIRONMENT] [--seat SEAT-MODULE] [--a11y]
#                   [--noform PROGRAM] [--wmdelete PROGRAM] [--shot FILE]
#                   [--scaled-prefix WINEPREFIX]
#                   SCENARIO PROGRAM
#
# ENVIRONMENT, where the program runs and how it is driven:
#   xvfb      (the default) an X server of its own without a window manager;
#             keys, clicks and the clipboard through xdotool and xclip
#   xwayland  a headless weston with Xwayland, in a Wayland session's
#             environment, where the program takes X11 and weston's window
#             manager frames the window; driven as under xvfb
#   wayland   the same weston without an X display: the program runs on
#             Qt's wayland platform, keys and clicks go through the seat
#             SEAT-MODULE gives weston (tests/stages/wayland/headlessseat.c)
#   wine      PROGRAM is a Windows executable, started with wine in the
#             prefix WINEPREFIX that the Windows stage made, on an X server
#             of its own; driven as under xvfb. The prefix's settings are
#             its own: a scaled desktop is another prefix (--scaled-prefix)
#
# STUNDENPLAN_PROGRAM, where set, names the program to drive instead of
# PROGRAM: an installed one. --a11y switches accessibility on in the session; --noform names the program
# built without its window description, --wmdelete the helper that sends the
# window manager's close request (tests/support/wmdelete.cpp), --shot a file
# for a shot of the screen around the window (the window scenario).
#
# Scenarios (and the environments they are made for):
#   window      the window shown where it belongs: its client area at the
#               stored place (xvfb, wine), its frame there (xwayland), an
#               activated toplevel of the program's own process holding the
#               client area in Qt's frame (wayland); closed with the key c
#   mouse       a click on the close button                          (all)
#   close-request
#               the desktop's close request: the window manager's
#               (wmdelete; under xwayland a click on weston's close box),
#               or the compositor's (xdg_toplevel.close)              (all)
#   close-box   a click on the close box of the title bar Qt draws (wayland)
#   generate    "Stundenplan erzeugen" fills the 40 lessons with letters A to
#               J, a second click draws others, "Stundenplan löschen" blanks
#               them, each read through the clipboard; then c
#                                                 (xvfb, xwayland, wine)
#   arguments   Qt's own command-line options, and any other arguments,
#               change nothing: the window at its place, looking pixel for
#               pixel as in a run without them
#                                                           (xvfb, wine)
#   strace      under strace: uses all four commands, closes with c, and
#               checks that the program wrote no file, started nothing and
#               connected to nothing but the display and the session bus
#                                                                 (xvfb)
#   noform-ok / noform-cancel
#               the program without its window description: the error
#               dialog, its text, and the exit code after OK or Cancel
#               (xvfb, wine; wayland without the text, which the seat
#               cannot read)
#   no-display / unreachable-display
#               DISPLAY unset, or naming a display without a server: one
#               line on standard error and exit code 217             (xvfb)
#   scale-150 / scale-200
#               the desktop scaled (Xft.dpi 144 or 192, as GNOME, KDE and
#               Xfce set it; Wine's LogPixels; weston's output at scale 2):
#               the window as large as the scale makes it, and, scaled back,
#               looking as at 100 %           (xvfb, wine; scale-200 wayland)
#   display-killed / display-cut
#               the display lost under the running program: the X server or
#               the compositor killed, or the connection cut (xkill): it
#               ends at once (5 s allowed) with exit code 217 and one line
#                                           (xvfb; display-killed wayland)
#   introspect  `gdbus introspect` (which reads every property with
#               Properties.GetAll) on every object the program offers the
#               accessibility bus; it must still run and close with 0 (xvfb)
#   fallback    DISPLAY names an X display without a server: the program
#               shows on Wayland, the second of its platforms       (wayland)
#   user-choice weston with Xwayland and QT_QPA_PLATFORM=wayland, which the
#               user set: the program shows natively            (wayland)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/session.sh"
own_namespace "$@"
on=xvfb
seat=
a11y=
noform=
wmdelete=
shot=
scaled_prefix=
while [ $# -gt 2 ]; do
    case $1 in
    --on) on=$2; shift 2 ;;
    --seat) seat=$2; shift 2 ;;
    --a11y) a11y=1; shift ;;
    --noform) noform=$2; shift 2 ;;
    --wmdelete) wmdelete=$2; shift 2 ;;
    --shot) shot=$2; shift 2 ;;
    --scaled-prefix) scaled_prefix=$2; shift 2 ;;
    *) echo "program_test.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
scenario=$1
# An installed program instead of the build's, for the tests with the label
# installable (tests/CMakeLists.txt).
program=${STUNDENPLAN_PROGRAM:-$2}
[ "$scenario" = introspect ] && a11y=1

source "$here/../support/a11ysession.sh"
source "$here/../support/westonsession.sh"
source "$here/../support/windowdriver.sh"
source "$here/../support/errordialog.sh"
source "$here/../support/wineserver.sh"

label="$scenario${a11y:+ with accessibility}, $on"
session=    # the session's folder
reference=  # a session of scale 1 before a scaled weston's
app=        # the program's process
tracer=     # strace's
status=     # the program's exit code, once it has ended
log=/dev/null
row_end=$'\r\n'

stop_sessions() {
    [ -n "$session" ] && stop_a11y "$session"
    case $on in
    xwayland | wayland) stop_weston_session "$session" ;;
    *) stop_session "$session" ;;
    esac
    session=
}
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    [ -n "$tracer" ] && kill "$tracer" 2>/dev/null
    # The prefix's server ends with this session's display.
    [ "$on" = wine ] && wine_server_end
    stop_sessions
    [ -n "$reference" ] && rm -rf "$reference"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL ($label): $*" >&2
    if [ -s "$log" ]; then
        echo "--- the program's output:" >&2
        cat "$log" >&2
    fi
    exit 1
}

# What the tools said last, for a failure report.
tools_said() {
    echo "the tools said: $(tail -3 "${DRIVER_LOG:-/dev/null}" 2>/dev/null | tr '\n' ' ')"
}

not_here() {
    fail "the scenario is not made for $on"
}

# ---------------------------------------------------------------------------
# The environment: its session, how the program starts in it, and how keys
# and clicks reach the program.

case $on in
xvfb | xwayland | wayland) ;;
wine)
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] ||
        fail "no Wine prefix (the Windows stage makes it and sets WINEPREFIX)"
    # Wine hands the program's text to X11 with LF where the program wrote
    # CR LF; a program's first start in the prefix takes longest.
    row_end=$'\n'
    export DRIVER_TIMEOUT=30
    ;;
*) fail "no environment '$on' (xvfb, xwayland, wayland or wine)" ;;
esac

# Starts the session of the environment, at SCALE (1 unless given: weston's
# output) on a screen of SCREEN pixels (X).
open_session() {
    local scale=${1:-1} screen=1280x1024
    case $scenario in
    scale-* | arguments) screen=2560x1600 ;; # room for the window at 200 %
    esac
    case $on in
    xvfb) start_session session "$screen" || fail "no X server or session bus" ;;
    wine)
        # Wine keeps its clipboard in a process of the prefix's server, on
        # the display of that server's first program: a server of the
        # prefix that runs on another display ends first.
        wine_server_end || fail "wineserver did not end"
        start_session session "$screen" || fail "no X server or session bus"
        ;;
    xwayland) start_weston_session session "$seat" xwayland || fail "no weston, Xwayland or session bus" ;;
    wayland)
        start_weston_session session "$seat" "" "$scale" || fail "no weston or session bus"
        unset DISPLAY
        ;;
    esac
    log=$session/program.log
    : >"$log"
    export DRIVER_LOG=$session/tools.log
    if [ -n "$a11y" ]; then
        start_a11y "$session" || fail "cannot switch accessibility on"
    fi
}

# Starts PROGRAM with ARGUMENTS in the background, its output in the log;
# sets $app.
start() {
    local exe=$1
    shift
    if [ "$on" = wine ]; then
        (cd "$(dirname "$exe")" && exec wine "$(basename "$exe")" "$@") >>"$log" 2>&1 &
    else
        "$exe" "$@" >>"$log" 2>&1 &
    fi
    app=$!
    started=$(now_us)
}

# Waits up to SECONDS (10 unless given) for the program to end; $status is
# its exit code.
wait_exit() {
    wait_process "$app" "${1:-10}" status || fail "the program did not end within ${1:-10} s"
    app=
}

# Waits for the program's window and until it answers. Under X: $window is
# its id, and the window has the focus and has answered a round trip (see
# windowdriver.sh): it has painted and takes keys. On Wayland: the program's
# own activated toplevel; $wx $wy $ww $wh is its window geometry (Qt's frame
# included), $cx $cy the client area's corner, $border and $title_bar Qt's
# frame, $ox $oy the window geometry's corner in the surface, $sw $sh the
# surface's size and $pw $ph its content's. Weston gives an activated window
# the keyboard focus in the same step, and tells the client of the focus
# before any key: from then on keys and clicks reach the program in order.
window=
line=
activated_window() {
    line=$(seat_windows | awk -F'\t' -v pid="$app" '$1 == "Stundenplan" && $7 == pid && $6 == 1')
    [ -n "$line" ] || ! kill -0 "$app" 2>/dev/null
}
weston_shows() { seat_windows | grep -q '^Stundenplan'$'\t'; }
window_ready() {
    if [ "$on" = wayland ]; then
        wait_for 10 "an activated window of the program's own" activated_window
        [ -n "$line" ] || fail "no activated window of the program's own; weston shows: $(seat_windows | tr '\t\n' ' |')"
        shown=$((($(now_us) - started) / 1000))
        read -r _ wx wy ww wh _ _ ox oy sw sh pw ph <<<"$(tr '\t' ' ' <<<"$line")"
        # Qt's frame: a border of one width on the left, right and bottom,
        # and the title bar above.
        read -r client_w client_h < <(client_size)
        border=$(((ww - client_w) / 2))
        title_bar=$((wh - client_h - border))
        cx=$((wx + border))
        cy=$((wy + title_bar))
        [ "$border" -ge 0 ] && [ "$title_bar" -ge "$border" ] ||
            fail "the window, ${ww}x$wh with Qt's frame, cannot hold the ${client_w}x$client_h client area"
        return
    fi
    window=$(wait_window '^Stundenplan$' "${1:-$app}") || fail "$window"
    if [ "$on" = xwayland ]; then
        # Weston shows the window once its window manager has framed and
        # placed it.
        wait_for 10 "weston to show the window" weston_shows || fail "weston does not show the window"
    fi
    wait_answer "$window" || fail "the window does not answer; $(tools_said)"
}

# Linux input event codes, for the seat.
KEY_C=46 KEY_ENTER=28 KEY_ESC=1 BTN_LEFT=272

# Types the key c, which closes the window.
key_c() {
    if [ "$on" = wayland ]; then seat_command key $KEY_C; else driver_tool xdotool key c; fi
}

# A click in the middle of CONTROL (see control_point).
click_control() {
    local x y
    if [ "$on" = wayland ]; then
        read -r x y < <(control_point "$1")
        seat_move_over Stundenplan $((cx + x)) $((cy + y)) || fail "the control $1 cannot be reached"
        seat_command button $BTN_LEFT
    else
        click_on "$window" "$1"
    fi
}

# A shot of the client area into the PNG file $1, in the pixels the program
# drew: under X the screen's, on Wayland those of the program's buffer (its
# content is $pw / $sw times as large as its surface), taken once two shots
# in a row are alike: the program has then drawn what the activation
# changes (the focus, the frame's colours).
previous=
stable_shot() {
    local shot=$session/shot.$RANDOM.ppm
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
    local factor
    if [ "$on" != wayland ]; then
        client_screenshot "$window" "$1" || fail "no screenshot; $(tools_said)"
        return
    fi
    factor=$((pw / sw))
    previous=
    wait_for 10 "two shots of the window alike" stable_shot || fail "the window's content does not settle (or weston takes no shot of it)"
    convert "$previous" -crop "$((client_w * factor))x$((client_h * factor))+$(((ox + border) * factor))+$(((oy + title_bar) * factor))" \
        +repage "$1" || fail "the shot could not be cut to the client area"
}

# Where the window is. Under Xvfb and Wine the client area lies at the
# stored place. Under Xwayland weston's window manager puts its frame's
# corner at the place asked for (it takes no account of the static gravity
# by which Qt asks for the client area's place), as window managers place a
# frame, and the client area lies inside that frame. Prints what is wrong,
# or nothing.
place_error() {
    local x y w h title fx fy fw fh
    read -r x y w h < <(client_geometry "$window")
    if [ "$on" != xwayland ]; then
        [ "$x $y $w $h" = "$(stored_geometry "${1:-100}")" ] || echo "client area at $x,$y size ${w}x$h"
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

# The 40 lessons, read through the clipboard, must each match the regex $1;
# $2 says when, for the messages. Sets $lessons.
lessons=
read_lessons() {
    local error
    copy_lessons lessons "$window" || fail "$2: the lessons could not be copied; $(tools_said)"
    error=$(lessons_error "$lessons" "$1" "$row_end")
    [ -z "$error" ] || fail "$2: $error"
}

# The start-up error dialog on Wayland: an activated toplevel of the
# program's own titled $title, and no main window; answered with the key of
# the scenario (Return for OK, Escape for Cancel), the run ends with 217.
noform_on_wayland() {
    dialog_shown() {
        line=$(seat_windows | awk -F'\t' -v pid="$app" -v title="$title" '$1 == title && $7 == pid && $6 == 1')
        [ -n "$line" ] || ! kill -0 "$app" 2>/dev/null
    }
    wait_for 10 "the error dialog" dialog_shown
    [ -n "$line" ] || fail "no activated error dialog of the program's own; weston shows: $(seat_windows | tr '\t\n' ' |')"
    ! weston_shows || fail "the main window was shown"
    if [ "$scenario" = noform-ok ]; then seat_command key $KEY_ENTER; else seat_command key $KEY_ESC; fi
    wait_exit 20
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    echo "PASS ($label): dialog shown, exit code $status"
    exit 0
}

# The program cannot open its window: exit code 217 and exactly one line on
# standard error, saying $1.
expect_start_failure() {
    local lines
    wait_exit
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    lines=$(wc -l <"$log")
    [ "$lines" = 1 ] || fail "$lines lines on standard error, expected one"
    grep -qF -- "$1" "$log" || fail "the line does not say '$1': $(cat "$log")"
    echo "PASS ($label): exit code 217, said: $(cat "$log")"
    exit 0
}

# A plain run of the program, its client area shot into file $1 and closed
# with c; $2 says which run in the messages. What a later run is held to.
reference_shot() {
    start "$program"
    window_ready
    [ "$on" = wayland ] && unscaled_size="${ww}x$wh"
    client_shot "$1"
    key_c
    wait_exit
    [ "$status" = 0 ] || fail "exit code $status $2, expected 0"
    : >"$log"
}

# ---------------------------------------------------------------------------
# Before the program starts.

case $scenario in
scale-*)
    percent=${scenario#scale-}
    if [ "$on" = wayland ]; then
        # The window at scale 1, as the scaled one is to look, in a weston of
        # its own, as weston scales an output from its start on.
        open_session
        reference=$(mktemp -d)
        reference_shot "$reference/100.png" "at scale 1"
        stop_sessions
        open_session $((percent / 100))
    else
        open_session
        reference=$(mktemp -d)
        reference_shot "$reference/100.png" "at 100 %"
        dpi=$((96 * percent / 100))
        if [ "$on" = wine ]; then
            # A prefix of its own has that DPI, set before its server started.
            [ -n "$scaled_prefix" ] || fail "no prefix at $dpi DPI (--scaled-prefix)"
            wine_server_end || fail "wineserver did not end"
            export WINEPREFIX=$scaled_prefix
        else
            echo "Xft.dpi: $dpi" | driver_tool xrdb -merge || fail "xrdb: $(tools_said)"
        fi
    fi
    ;;
*) open_session ;;
esac

case $scenario in
noform-ok | noform-cancel)
    [ -n "$noform" ] || fail "no program without its window description (--noform)"
    start "$noform"
    title=$(basename "$noform" .exe)
    [ "$on" = wayland ] && noform_on_wayland
    dialog=$(wait_window "^$title\$" "$app") || fail "no error dialog: $dialog"
    if driver_tool xdotool search --onlyvisible --name '^Stundenplan$' >/dev/null; then
        fail "the main window was shown"
    fi
    focus "$dialog" || fail "the dialog did not get the focus"
    # Ctrl+C copies the dialog's caption and text.
    text=
    copy text ctrl+c || fail "Ctrl+C in the dialog copied nothing; $(tools_said)"
    missing=$(missing_dialog_text "$(tr -d '\r' <<<"$text")")
    [ -z "$missing" ] || fail "dialog text lacks: $missing (got: $text)"
    if [ "$scenario" = noform-ok ]; then driver_tool xdotool key Return; else driver_tool xdotool key Escape; fi
    wait_exit 20
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    echo "PASS ($label): dialog shown, exit code $status"
    exit 0
    ;;
no-display)
    [ "$on" = xvfb ] || not_here
    DISPLAY='' start env -u DISPLAY "$program"
    expect_start_failure "DISPLAY is not set"
    ;;
unreachable-display)
    [ "$on" = xvfb ] || not_here
    # A display number that no server holds.
    number=$((${DISPLAY#:} + 100))
    while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    DISPLAY=":$number" start "$program"
    expect_start_failure "\":$number\""
    ;;
strace)
    [ "$on" = xvfb ] || not_here
    trace=$session/trace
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
    wait_for 10 "strace to start the program" started_traced || fail "strace did not start the program"
    ;;
arguments)
    [ "$on" = xvfb ] || [ "$on" = wine ] || not_here
    # The window as it is to look: a run without arguments, in this session.
    reference=$(mktemp -d)
    reference_shot "$reference/plain.png" "without arguments"
    start "$program" -reverse -qwindowgeometry 300x200+10+10 -qwindowtitle Fremd -style windows \
        -platform minimal -display :99 --help datei.txt
    ;;
display-killed | display-cut)
    [ "$on" = xvfb ] || { [ "$on" = wayland ] && [ "$scenario" = display-killed ]; } || not_here
    if [ -z "$a11y" ] && [ "$on" = xvfb ]; then
        # Without accessibility the program has no session bus at all
        # (libdbus is told not to start one).
        stop_pid "$session/bus.pid"
        export DBUS_SESSION_BUS_ADDRESS=disabled:
    fi
    start "$program"
    ;;
fallback)
    [ "$on" = wayland ] || not_here
    # A display number that no X server holds.
    number=50
    while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    DISPLAY=":$number" start "$program"
    ;;
user-choice)
    [ "$on" = wayland ] || not_here
    # Weston again, with Xwayland this time: the program shows natively all
    # the same, as QT_QPA_PLATFORM says.
    stop_sessions
    on=xwayland open_session
    on=wayland
    QT_QPA_PLATFORM=wayland start "$program"
    ;;
close-box)
    [ "$on" = wayland ] || not_here
    start "$program"
    ;;
generate)
    [ "$on" != wayland ] || not_here
    start "$program"
    ;;
*)
    start "$program"
    ;;
esac

window_ready "${traced:-}"
if [ -n "$a11y" ] && [ "$on" != wayland ]; then
    a11y_name=$(a11y_name_of "$session" "${traced:-$app}") ||
        fail "the program did not register for accessibility"
fi
if [ "$scenario" = user-choice ] &&
    xdotool search --onlyvisible --name '^Stundenplan$' >/dev/null 2>&1; then
    fail "the program shows an X window, with QT_QPA_PLATFORM=wayland"
fi

# ---------------------------------------------------------------------------
# The scenario itself.

case $scenario in
window | fallback | user-choice)
    if [ "$on" = wayland ]; then
        [ "$scenario" = window ] &&
            echo "[figures] Wayland: weston ready after $(weston_startup "$session") s; window shown and activated after $shown ms, ${ww}x$wh with Qt's frame, placed by weston at $wx,$wy"
    else
        error=$(place_error)
        [ -z "$error" ] || fail "$error"
        if [ "$on" = xwayland ]; then
            read -r weston xwayland < <(weston_startup "$session")
            echo "[figures] Xwayland: weston ready after $weston s, Xwayland after $xwayland s more"
        fi
    fi
    if [ -n "$shot" ]; then
        driver_tool import -window root -crop 500x570+500+200 "$shot" || fail "no screenshot; $(tools_said)"
    fi
    key_c
    ;;
mouse)
    click_control close
    ;;
close-request)
    case $on in
    xvfb | wine)
        [ -n "$wmdelete" ] || fail "no helper for the close request (--wmdelete)"
        driver_tool "$wmdelete" "$window" || fail "could not send the close request: $(tools_said)"
        ;;
    xwayland)
        # A click on the close box at the right end of weston's title bar,
        # which weston's window manager answers with the close request.
        IFS=$'\t' read -r _ fx fy fw _ < <(seat_windows | grep '^Stundenplan'$'\t')
        read -r _ client_y _ < <(client_geometry "$window")
        driver_tool xdotool mousemove $((fx + fw - 16)) $(((fy + client_y) / 2)) click 1
        ;;
    wayland)
        seat_command close Stundenplan
        ;;
    esac
    ;;
close-box)
    # The close box at the right end of the title bar Qt draws, as high as it
    # is wide.
    seat_move_over Stundenplan $((wx + ww - border - title_bar / 2)) $((wy + title_bar / 2)) ||
        fail "the close box cannot be reached"
    seat_command button $BTN_LEFT
    ;;
generate)
    # The program reads the click before the keys that copy the lessons.
    read_lessons "" "at the start"
    click_control generate
    read_lessons "[A-J]" "after Stundenplan erzeugen"
    first=$lessons
    click_control generate
    read_lessons "[A-J]" "after a second Stundenplan erzeugen"
    [ "$lessons" != "$first" ] || fail "two clicks on Stundenplan erzeugen drew the same lessons"
    echo "the lessons drawn: $(tr -d '\t\r' <<<"$first" | paste -sd ' ')"
    click_control clear
    read_lessons " " "after Stundenplan löschen"
    key_c
    ;;
arguments)
    error=$(place_error)
    [ -z "$error" ] || fail "$error"
    # Pixel for pixel as without arguments: not mirrored by -reverse, not in
    # the style -style names.
    client_shot "$session/arguments.png"
    differ=$(compare -metric AE "$reference/plain.png" "$session/arguments.png" null: 2>&1)
    [[ $differ =~ ^[0-9.e+]+ ]] || fail "the screenshots could not be compared: $differ"
    [ "${BASH_REMATCH[0]}" = 0 ] ||
        fail "with Qt's options the window looks different: $differ pixels differ"
    key_c
    ;;
scale-*)
    factor=$((percent / 100))
    if [ "$on" = wayland ]; then
        # As large on the desktop as at scale 1: weston scales it, not Qt
        # twice; drawn at the output's scale, every logical pixel of the
        # surface factor x factor pixels of the program's buffer.
        [ "${ww}x$wh" = "$unscaled_size" ] ||
            fail "the window is ${ww}x$wh with Qt's frame at $percent %, $unscaled_size at 100 %"
        [ "$pw $ph" = "$((sw * factor)) $((sh * factor))" ] ||
            fail "the program drew ${pw}x$ph pixels for its ${sw}x$sh surface, expected $((sw * factor))x$((sh * factor)) at $percent %"
        size_said="the window is ${ww}x$wh on the desktop, ${pw}x$ph pixels drawn"
    else
        # Everything in pixels of the screen, the stored ones times the
        # factor.
        error=$(place_error "$percent")
        [ -z "$error" ] || fail "$error, expected $(stored_geometry "$percent") at $percent %"
        read -r x y w h < <(client_geometry "$window")
        size_said="the client area is ${w}x$h at ($x, $y)"
    fi
    # Scaled back to 100 %, the window looks as at 100 %.
    client_shot "$session/scaled.png"
    error=$(scaled_back_error "$session/scaled.png" "$reference/100.png" "$session")
    [ -n "$error" ] || fail "the screenshots could not be compared"
    awk -v e="$error" 'BEGIN { exit !(e <= 0.03) }' ||
        fail "scaled back to 100 %, the window differs from it by $error (RMSE), more than 0.03"
    echo "[figures] scaling ($on): at $percent % $size_said; scaled back, it differs from 100 % by $(awk -v e="$error" 'BEGIN { printf "%.1f", e * 100 }') % (RMSE)"
    key_c
    ;;
strace)
    # The four commands. The timetable's read back after the two that change
    # it; the two of the statistics show nothing (the count row is blank
    # before and after), but the key c comes after them through the same
    # queue, so the program has run them before it ends.
    click_control generate
    read_lessons "[A-J]" "after Stundenplan erzeugen"
    click_control statistics
    click_control clear
    read_lessons " " "after Stundenplan löschen"
    click_control clear-statistics
    key_c
    ;;
display-killed | display-cut)
    kill -0 "$app" 2>/dev/null || fail "the program ended before the display went"
    [ -s "$log" ] && fail "the program wrote to standard error before the display went"
    gone=$(now_us)
    case $scenario-$on in
    display-killed-wayland) kill_compositor "$session" ;;
    display-killed-*) kill_display "$session" ;;
    display-cut-*) driver_tool xkill -id "$window" >/dev/null || fail "xkill failed" ;;
    esac
    wait_exit 5
    took=$((($(now_us) - gone) / 1000))
    [ "$status" = 217 ] || fail "exit code $status, expected 217"
    lines=$(wc -l <"$log")
    [ "$lines" = 1 ] || fail "$lines lines on standard error, expected one"
    said="X11 connection broke"
    [ "$on" = wayland ] && said="Wayland connection broke"
    grep -q "$said" "$log" || fail "the line does not say that the display went"
    echo "PASS ($label): ended after $took ms with exit code 217 and the line: $(cat "$log")"
    echo "[figures] lost display ($scenario${a11y:+, accessibility on}, $on): the program ended $took ms after the display went"
    exit 0
    ;;
introspect)
    address=$(a11y_address "$session")
    # Every accessible object: the tree from the application's root.
    queue=(/org/a11y/atspi/accessible/root)
    objects=0
    while [ ${#queue[@]} -gt 0 ]; do
        path=${queue[0]}
        queue=("${queue[@]:1}")
        timeout 10 gdbus introspect --address "$address" --dest "$a11y_name" --object-path "$path" \
            >/dev/null 2>&1 || fail "gdbus introspect failed on $path"
        kill -0 "$app" 2>/dev/null || fail "the program ended after introspecting $path"
        objects=$((objects + 1))
        children=$(timeout 10 gdbus call --address "$address" --dest "$a11y_name" \
            --object-path "$path" --method org.a11y.atspi.Accessible.GetChildren |
            grep -o "'/org/a11y/atspi/accessible/[^']*'" | tr -d "'")
        for child in $children; do
            queue+=("$child")
        done
    done
    # The rest of what the program exports, from "/" down.
    timeout 10 gdbus introspect --address "$address" --dest "$a11y_name" --object-path / \
        --recurse >/dev/null 2>&1 || fail "gdbus introspect --recurse failed"
    kill -0 "$app" 2>/dev/null || fail "the program ended after introspecting /"
    focus "$window" || fail "the window did not get the focus"
    echo "[figures] accessibility: gdbus introspect on $objects objects, the program kept running"
    key_c
    ;;
*)
    fail "unknown scenario"
    ;;
esac

if [ "$scenario" != strace ]; then
    wait_exit 20
    [ "$status" = 0 ] || fail "exit code $status, expected 0"
    echo "PASS ($label): exit code 0"
    exit 0
fi

# The traced program has ended when its process is gone; strace then ends
# at once, unless the program left processes of its own behind.
wait_process "$traced" 10 status || fail "the program did not end"
wait_process "$tracer" 2 status ||
    fail "the program left processes running: $(pgrep -a -P "$tracer" | tr '\n' ' ')"
tracer=
# strace pads the process ids of its lines to one width.
status=$(sed -n "s/^$traced  *+++ exited with \([0-9]*\) +++\$/\1/p" "$trace")
[ "$status" = 0 ] || fail "exit code '$status', expected 0"

# What a desktop session needs and nothing more: the X display's socket and
# the session bus's, over which Qt offers the window to screen readers.
problems=$(awk -v display="/tmp/.X11-unix/X${DISPLAY#:}" -v bus="$session/bus" '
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
