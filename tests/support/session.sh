# shellcheck shell=bash
# Sourced by the scripts that run the program the way a desktop does: an X
# server of their own and a private D-Bus session bus, with nothing taken
# over from the session that runs the tests (its bus, its accessibility bus,
# its Wayland display). A session is a folder, the session's own: its
# runtime folder and home, its logs, and the process ids of its servers.
# The environment describes it to whatever starts inside: DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, HOME and XDG_RUNTIME_DIR (the folder).
#
#   start_session VAR [SCREEN]
#                   starts Xvfb (SCREEN pixels, 1280x1024 unless given) and
#                   the bus, exports their variables and sets VAR to the
#                   session's folder
#   stop_session DIR
#                   ends both and every process the session started, and
#                   removes DIR; safe to call twice, and with DIR empty
#   kill_display DIR
#                   kills the session's X server outright
#   stop_pid FILE [SECONDS]
#                   ends the process whose id FILE holds, for good after
#                   SECONDS
#   start_private_home DIR, start_session_bus DIR, end_session_processes
#                   the steps of a session, for sessions of another kind
#                   (westonsession.sh)
#   marked_processes [NAME=VALUE]
#                   the processes whose environment holds that entry (the
#                   session's mark unless given)
#   wait_process PID SECONDS VAR
#                   waits for a process to end and sets VAR to its exit
#                   code; returns 1 if it still runs after SECONDS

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
            for _ in $(seq 50); do
                if DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; then
                    export DISPLAY=":$display"
                    return 0
                fi
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
        else
            exec {fd}>&-
        fi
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
# environment from the bus. And every process started from here on carries
# the session's mark, by which stop_session finds them all, the ones that
# detach themselves included.
start_private_home() {
    local dir=$1
    export HOME=$dir/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
    export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
    export XDG_RUNTIME_DIR=$dir
    unset XDG_CONFIG_DIRS XDG_DATA_DIRS SESSION_MANAGER DBUS_SESSION_BUS_PID
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
    export STUNDENPLAN_SESSION_MARK=session.$$.$(date +%s%N)
}

# The processes whose environment holds the entry $1 (NAME=VALUE), but for
# this shell: by default this session's mark. Only shell built-ins read the
# environments, so that no helper of this script is among them; a zombie has
# ended and is no longer listed.
marked_processes() {
    local mark=${1:-STUNDENPLAN_SESSION_MARK=${STUNDENPLAN_SESSION_MARK:-}} entry pid var state
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        [ "$pid" = $$ ] && continue
        [ "$pid" = "$BASHPID" ] && continue
        state=
        read -r _ _ state _ 2>/dev/null <"$entry/stat"
        [ "$state" = Z ] && continue
        while IFS= read -r -d '' var; do
            if [ "$var" = "$mark" ]; then
                echo "$pid"
                break
            fi
        done 2>/dev/null <"$entry/environ"
    done
    return 0
}

# Ends whatever the session started that is still there: politely first,
# then for good after two seconds.
end_session_processes() {
    local pids pid
    [ -n "${STUNDENPLAN_SESSION_MARK:-}" ] || return 0
    for _ in $(seq 20); do
        pids=$(marked_processes)
        [ -z "$pids" ] && return 0
        for pid in $pids; do kill "$pid" 2>/dev/null || true; done
        sleep 0.1
    done
    for pid in $(marked_processes); do kill -9 "$pid" 2>/dev/null || true; done
}

start_session() {
    printf -v "$1" '%s' "$(mktemp -d)"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS
    start_private_home "${!1}"
    start_xvfb "${!1}" "${2:-1280x1024}" && start_session_bus "${!1}"
}

stop_session() {
    local dir=$1
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    stop_pid "$dir/bus.pid"
    stop_pid "$dir/xvfb.pid"
    end_session_processes
    rm -rf "$dir"
}

# The helpers of this file also serve scripts that run with set -e: what
# ends a process that may have ended already does not fail.

# Waits up to SECONDS (a decimal number) for process PID to end, and reaps it
# when it is a child of the caller, setting VAR to its exit code (127 for a
# process of another parent). Returns 1 if it still runs.
wait_process() {
    local _tries _code
    _tries=$(awk -v seconds="$2" 'BEGIN { print int(seconds * 20) }')
    for _ in $(seq "$_tries"); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1" 2>/dev/null
            _code=$?
            printf -v "$3" '%s' "$_code"
            return 0
        fi
        sleep 0.05
    done
    return 1
}
