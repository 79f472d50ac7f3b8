# shellcheck shell=bash
# Sourced after session.sh by the scripts that run the program under a real
# Wayland compositor: a headless weston of its own, with Xwayland where
# asked for, the seat of tests/stages/wayland/headlessseat.c (keyboard and
# pointer) and a private D-Bus session bus, with nothing taken over from the
# session that runs the tests. The environment is a Wayland session's:
# WAYLAND_DISPLAY and XDG_SESSION_TYPE=wayland, and DISPLAY as well with
# Xwayland; WESTON_SEAT_FIFO names the seat's command FIFO.
#
#   start_weston_session VAR SEAT-MODULE [xwayland] [SCALE]
#                   starts it all (the output scaled by SCALE, 1 unless
#                   given: 1280 x 1024 logical pixels, that many times as many
#                   on the output), exports the variables above and
#                   DBUS_SESSION_BUS_ADDRESS, and sets VAR to the session's
#                   folder (the XDG_RUNTIME_DIR, holding the session's own
#                   home, as start_session's)
#   weston_startup DIR
#                   how long weston took to serve clients, and Xwayland after
#                   it (seconds; empty without Xwayland)
#   stop_weston_session DIR
#                   ends the bus and weston (which ends Xwayland and its own
#                   clients) and removes DIR; safe to call twice, and with
#                   DIR empty; what else the session started ends with the
#                   script's namespace (session.sh)
#   kill_compositor DIR
#                   kills weston outright
#   seat_command COMMAND...
#                   one command to the seat (see headlessseat.c)
#   seat_windows    the shown toplevels, one a line, tab-separated:
#                   title x y width height activated pid offset-x offset-y
#                   surface-width surface-height content-width content-height
#                   (see headlessseat.c)
#   seat_move_over TITLE X Y
#                   the pointer to X, Y, once the toplevel titled TITLE is
#                   there to take a click (seat_pointer: the one under it)
#   seat_shot TITLE FILE
#                   the content of the toplevel titled TITLE in the pixels
#                   of its buffer, as a PPM image; fails when there is none
#
# Headless weston (10 on Debian 12, 14 on Debian 13, 16 on testing) starts
# without a seat: nothing is ever activated and no input reaches a client
# unless a module gives it one.

weston_now() { date +%s.%N; }
weston_since() { awk -v a="$1" -v b="$(weston_now)" 'BEGIN { printf "%.2f", b - a }'; }

# Whether weston, process $2, serves clients on socket $1 (its seat
# answers), or has ended.
weston_ready() {
    { [ -S "$1" ] && [ -p "$WESTON_SEAT_FIFO" ] && seat_answers; } || ! kill -0 "$2" 2>/dev/null
}

# Whether weston's log $1 names the X display it listens on; it goes into
# the variable $2.
xwayland_named() {
    printf -v "$2" '%s' "$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$1" | tail -1)"
    [ -n "${!2}" ]
}

start_weston_session() {
    local module=$2 with_x=${3:-} scale=${4:-1} dir t0 socket=wayland-stundenplan display pid
    [ -f "$module" ] || {
        echo "no seat module at '$module'" >&2
        return 1
    }
    printf -v "$1" '%s' "$(mktemp -d)"
    dir=${!1}
    # libwayland refuses a runtime directory that others may enter.
    chmod 0700 "$dir"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY WAYLAND_SOCKET DISPLAY AT_SPI_BUS_ADDRESS
    start_private_home "$dir"
    export XDG_SESSION_TYPE=wayland
    export WESTON_SEAT_FIFO=$dir/seat
    if [ "$with_x" = xwayland ] && [ ! -d /tmp/.X11-unix ]; then
        # Weston binds the X display's socket itself and crashes when its
        # directory is missing, as on a machine where no X server ever ran.
        mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    fi
    local xwayland=()
    [ "$with_x" = xwayland ] && xwayland=(--xwayland)
    t0=$(weston_now)
    weston --backend=headless-backend.so --use-pixman --width=$((1280 * scale)) \
        --height=$((1024 * scale)) --scale="$scale" --idle-time=0 --no-config --socket="$socket" --log="$dir/weston.log" --modules="$module" \
        "${xwayland[@]}" >"$dir/weston.out" 2>&1 &
    pid=$!
    echo "$pid" >"$dir/weston.pid"
    # The socket appears once the backend is up, but clients are served only
    # when weston enters its event loop, after every module has loaded: the
    # seat's first answer proves that, as the seat is served by the same loop.
    if ! wait_for 10 "weston to serve its seat" weston_ready "$dir/$socket" "$pid"; then
        echo "weston does not answer:" >&2
        cat "$dir/weston.log" >&2
        return 1
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "weston ended at start:" >&2
        cat "$dir/weston.log" "$dir/weston.out" >&2
        rm -f "$dir/weston.pid"
        return 1
    fi
    export WAYLAND_DISPLAY=$socket
    weston_since "$t0" >"$dir/weston-startup"
    if [ "$with_x" = xwayland ]; then
        # Weston names the X display in its log and starts Xwayland at the
        # first X connection, which xdpyinfo makes.
        display=
        wait_for 5 "weston to name its X display" xwayland_named "$dir/weston.log" display || {
            echo "weston names no X display:" >&2
            cat "$dir/weston.log" >&2
            return 1
        }
        t0=$(weston_now)
        DISPLAY=$display timeout 10 xdpyinfo >/dev/null 2>&1 || {
            echo "Xwayland does not answer on $display:" >&2
            cat "$dir/weston.log" >&2
            return 1
        }
        # A window mapped before weston's X window manager is up is never
        # managed; the log says "created wm" once it is.
        wait_for 5 "weston's X window manager" grep -q 'created wm' "$dir/weston.log" || {
            echo "weston's X window manager did not start:" >&2
            cat "$dir/weston.log" >&2
            return 1
        }
        weston_since "$t0" >"$dir/xwayland-startup"
        export DISPLAY=$display
    fi
    start_session_bus "$dir"
}

weston_startup() {
    echo "$(cat "$1/weston-startup" 2>/dev/null) $(cat "$1/xwayland-startup" 2>/dev/null)"
}

stop_weston_session() {
    local dir=$1
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    stop_pid "$dir/bus.pid"
    stop_pid "$dir/weston.pid" 5
    rm -rf "$dir"
}

kill_compositor() {
    local pid
    pid=$(cat "$1/weston.pid")
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    rm -f "$1/weston.pid"
}

seat_command() {
    echo "$*" >"$WESTON_SEAT_FIFO"
}

# Whether the seat's answer is in file $1, or weston has ended.
answered() { [ -e "$1" ] || ! kill -0 "$2" 2>/dev/null; }

# Waits up to 2 s for the seat's answer in file $1, while weston runs.
seat_answer() {
    local weston
    weston=$(cat "$XDG_RUNTIME_DIR/weston.pid" 2>/dev/null)
    wait_for 2 "the seat's answer" answered "$1" "$weston" 2>/dev/null
    [ -e "$1" ]
}

# The seat's answer to COMMAND, which writes it into the file named after it.
seat_query() {
    local out=$XDG_RUNTIME_DIR/$1.$RANDOM
    seat_command "$1" "$out"
    seat_answer "$out"
    cat "$out" 2>/dev/null
    rm -f "$out"
}

seat_windows() { seat_query windows; }

# The FIFO's writer would block while no one reads it: the write is given a
# time-out, as weston may have ended.
seat_answers() {
    local out=$XDG_RUNTIME_DIR/answer.$RANDOM
    timeout 2 bash -c 'echo "windows $2" >"$1"' - "$WESTON_SEAT_FIFO" "$out" &&
        seat_answer "$out" && rm -f "$out"
}

# The title of the toplevel under the pointer, empty over none.
seat_pointer() { seat_query pointer; }

# Moves the pointer to X Y and waits up to 20 s until it is over the
# toplevel titled TITLE, where a click then goes. After weston's start its
# desktop shell fades the desktop in from a black curtain of its own, which
# lies over every window until then: a click meanwhile goes to the curtain,
# not to the window below (and weston 16 crashes on it). On a busy machine
# the curtain outlasts the window's activation.
# Whether the pointer, moved again to X Y (the focus is picked when the
# pointer moves), is over the toplevel titled TITLE; what it is over goes
# into the variable over.
pointer_over() {
    seat_command move "$2" "$3"
    over=$(seat_pointer)
    [ "$over" = "$1" ]
}

seat_move_over() {
    local over=
    wait_for 20 "the pointer over '$1'" pointer_over "$@" 2>/dev/null && return 0
    echo "at $2,$3 the pointer is over '${over}', not '$1'" >&2
    return 1
}

seat_shot() {
    rm -f "$2"
    seat_command shot "$1" "$2"
    seat_answer "$2"
}
