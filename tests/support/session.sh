# shellcheck shell=bash
# Sourced by the scripts that run the program the way a desktop does: an X
# server of their own and a private D-Bus session bus, with nothing taken
# over from the session that runs the tests (its bus, its accessibility bus,
# its Wayland display). A session is a folder, the session's own: its
# runtime folder and home, its logs, and the process ids of its servers.
# The environment describes it to whatever starts inside: DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, HOME and XDG_RUNTIME_DIR (the folder).
#
#   own_namespace "$@"
#                   the first step of a script that starts a session: the
#                   script runs again as the first process of a PID
#                   namespace of its own, with a /proc of its own, so that
#                   every process it starts ends when it ends, those that
#                   detach themselves included, and a search of the
#                   processes (pgrep) sees only its own
#   start_session VAR [SCREEN]
#                   starts Xvfb (SCREEN pixels, 1280x1024 unless given) and
#                   the bus, exports their variables and sets VAR to the
#                   session's folder
#   stop_session DIR
#                   ends both and removes DIR; safe to call twice, and with
#                   DIR empty
#   kill_display DIR
#                   kills the session's X server outright
#   stop_pid FILE [SECONDS]
#                   ends the process whose id FILE holds, for good after
#                   SECONDS
#   start_private_home DIR, start_session_bus DIR
#                   the steps of a session, for sessions of another kind
#                   (westonsession.sh)

# shellcheck source-path=SCRIPTDIR source=wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# Not as root, the namespace is in a user namespace of the same user: that
# is what lets a user make one.
own_namespace() {
    local as_user=()
    [ "$$" = 1 ] && return 0
    [ "$(id -u)" = 0 ] || as_user=(--user --map-current-user)
    exec unshare "${as_user[@]}" --pid --fork --kill-child --mount-proc "$0" "$@"
}

# Whether the X server on display $1 answers.
display_answers() { DISPLAY=$1 xdpyinfo >/dev/null 2>&1; }

# Whether Xvfb of process $2 answers on display $1, or has ended.
xvfb_ready() { display_answers "$1" || ! kill -0 "$2" 2>/dev/null; }

# Starts Xvfb on a free display, waits until it answers, and exports DISPLAY.
# The server runs with -noreset: it would otherwise reset when the readiness
# probe disconnects, and refuse a client that connects in that moment.
start_xvfb() {
    local dir=$1 screen=$2 attempt fd display pid
    for attempt in 1 2 3; do
        exec {fd}<> <(:)
        Xvfb -displayfd "$fd" -screen 0 "${screen}x24" -nolisten tcp -noreset \
            >"$dir/xvfb.log" 2>&1 &
        pid=$!
        echo "$pid" >"$dir/xvfb.pid"
        if read -r -t 10 -u "$fd" display; then
            exec {fd}>&-
            if wait_for 5 "Xvfb to answer on :$display" xvfb_ready ":$display" "$pid" &&
                display_answers ":$display"; then
                export DISPLAY=":$display"
                return 0
            fi
        else
            exec {fd}>&-
        fi
        echo "Xvfb did not start (attempt $attempt)" >&2
        stop_pid "$dir/xvfb.pid"
    done
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
}

# Ends the process whose id the file holds and waits until it is gone (a
# server has then given up its display or socket), then removes the file.
# Given SECONDS, it asks politely and kills for good only after them.
stop_pid() {
    # shellcheck disable=SC2034 # wait_process sets code by its name
    local pid code
    [ -f "$1" ] || return 0
    pid=$(cat "$1")
    kill "$pid" 2>/dev/null || true
    if [ -n "${2:-}" ] && ! wait_process "$pid" "$2" code; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    rm -f "$1"
}

kill_display() {
    local pid
    pid=$(cat "$1/xvfb.pid")
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    rm -f "$1/xvfb.pid"
}

# A session bus of our own, listening on the socket bus in the session's
# folder.
start_session_bus() {
    local dir=$1 fd pid
    exec {fd}<> <(:)
    dbus-daemon --session --address="unix:path=$dir/bus" --nofork --print-pid="$fd" \
        >"$dir/bus.log" 2>&1 &
    echo "$!" >"$dir/bus.pid"
    if ! read -r -t 10 -u "$fd" pid; then
        exec {fd}>&-
        echo "dbus-daemon did not start:" >&2
        cat "$dir/bus.log" >&2
        return 1
    fi
    exec {fd}>&-
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
}

# Nothing of the caller's desktop is read or written: the session has a home
# of its own, with its configuration, cache, data and state, and
# XDG_RUNTIME_DIR is the session's folder. It must be set before any service
# starts: what the session bus activates (the accessibility bus, dconf,
# which stores the accessibility switch in ~/.config/dconf/user) takes its
# environment from the bus.
start_private_home() {
    local dir=$1
    export HOME=$dir/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
    export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
    export XDG_RUNTIME_DIR=$dir
    unset XDG_CONFIG_DIRS XDG_DATA_DIRS SESSION_MANAGER DBUS_SESSION_BUS_PID
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
}

start_session() {
    printf -v "$1" '%s' "$(mktemp -d)"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS
    start_private_home "${!1}"
    start_xvfb "${!1}" "${2:-1280x1024}" && start_session_bus "${!1}"
}

# The servers end here; whatever they started ends with the namespace, when
# the script does.
stop_session() {
    local dir=$1
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    stop_pid "$dir/bus.pid"
    stop_pid "$dir/xvfb.pid"
    rm -rf "$dir"
}
