# Sourced by the scripts that run the program the way a desktop does: an X
# server of their own and a private D-Bus session bus, with nothing taken
# over from the session that runs the tests (its bus, its accessibility bus,
# its Wayland display).
#
#   start_session   starts both, exports DISPLAY and DBUS_SESSION_BUS_ADDRESS,
#                   and sets $session_dir, $display_socket, $bus_socket; the
#                   screen is $screen_size (1280x1024 unless set before)
#   stop_session    ends both and every process the session started, and
#                   removes $session_dir; safe to call twice
#   start_private_home, end_session_processes
#                   the same two steps for sessions of another kind
#                   (westonsession.sh)
#   marked_processes [NAME=VALUE]
#                   the processes whose environment holds that entry (the
#                   session's mark unless given)
#   wait_process PID SECONDS
#                   waits for a process to end; sets $status to its exit code

# Starts Xvfb on a free display, waits until it answers, and exports DISPLAY.
# The server runs with -noreset: it would otherwise reset when the readiness
# probe disconnects, and refuse a client that connects in that moment.
start_xvfb() {
    local attempt fd display
    for attempt in 1 2 3; do
        exec {fd}<> <(:)
        Xvfb -displayfd "$fd" -screen 0 "${screen_size:-1280x1024}x24" -nolisten tcp -noreset \
            >"$session_dir/xvfb.log" 2>&1 &
        xvfb=$!
        if read -r -t 10 -u "$fd" display; then
            exec {fd}>&-
            for _ in $(seq 50); do
                if DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; then
                    export DISPLAY=":$display"
                    display_socket="/tmp/.X11-unix/X$display"
                    return 0
                fi
                kill -0 "$xvfb" 2>/dev/null || break
                sleep 0.1
            done
        else
            exec {fd}>&-
        fi
        stop_xvfb
    done
    echo "Xvfb did not start:" >&2
    cat "$session_dir/xvfb.log" >&2
    return 1
}

# Ends the server and waits until it is gone, so that it has given up its
# display before the next test starts a server of its own.
stop_xvfb() {
    [ -n "${xvfb:-}" ] || return 0
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=
}

# A session bus of our own, listening on a socket in $session_dir.
start_session_bus() {
    local fd pid
    bus_socket="$session_dir/bus"
    exec {fd}<> <(:)
    dbus-daemon --session --address="unix:path=$bus_socket" --nofork --print-pid="$fd" \
        >"$session_dir/bus.log" 2>&1 &
    bus=$!
    if ! read -r -t 10 -u "$fd" pid; then
        exec {fd}>&-
        echo "dbus-daemon did not start:" >&2
        cat "$session_dir/bus.log" >&2
        return 1
    fi
    exec {fd}>&-
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_socket"
}

stop_session_bus() {
    [ -n "${bus:-}" ] || return 0
    kill "$bus" 2>/dev/null
    wait "$bus" 2>/dev/null
    bus=
}

# Nothing of the caller's desktop is read or written: the session has a home
# of its own, with its configuration, cache, data and state, and
# XDG_RUNTIME_DIR is the session's directory. It must be set before any
# service starts: what the session bus activates (the accessibility bus,
# dconf, which stores the accessibility switch in ~/.config/dconf/user)
# takes its environment from the bus. And every process started from here
# on carries the session's mark, by which stop_session finds them all, the
# ones that detach themselves included.
start_private_home() {
    export HOME=$session_dir/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
    export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
    export XDG_RUNTIME_DIR=$session_dir
    unset XDG_CONFIG_DIRS XDG_DATA_DIRS SESSION_MANAGER DBUS_SESSION_BUS_PID
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
    export STUNDENPLAN_SESSION_MARK=session.$$.$(date +%s%N)
}

# The processes whose environment holds the entry $1 (NAME=VALUE), but for
# this shell: by default this session's mark. Only shell built-ins read the
# environments, so that no helper of this script is among them; a zombie has
# ended and is no longer listed.
marked_processes() {
    local mark=${1:-STUNDENPLAN_SESSION_MARK=$STUNDENPLAN_SESSION_MARK} entry pid var state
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
}

# Ends whatever the session started that is still there: politely first,
# then for good after two seconds.
end_session_processes() {
    local pids pid
    [ -n "${STUNDENPLAN_SESSION_MARK:-}" ] || return 0
    for _ in $(seq 20); do
        pids=$(marked_processes)
        [ -z "$pids" ] && return 0
        for pid in $pids; do kill "$pid" 2>/dev/null; done
        sleep 0.1
    done
    for pid in $(marked_processes); do kill -9 "$pid" 2>/dev/null; done
}

start_session() {
    session_dir=$(mktemp -d)
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS
    start_private_home
    start_xvfb && start_session_bus
}

stop_session() {
    stop_session_bus
    stop_xvfb
    end_session_processes
    [ -n "${session_dir:-}" ] && rm -rf "$session_dir"
    session_dir=
}

# Waits up to SECONDS (a decimal number) for process PID to end, and reaps it
# when it is a child of the caller, setting $status to its exit code (127 for
# a process of another parent). Returns 1 if it still runs.
wait_process() {
    local pid=$1 tries
    tries=$(awk -v seconds="$2" 'BEGIN { print int(seconds * 20) }')
    for _ in $(seq "$tries"); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null
            status=$?
            return 0
        fi
        sleep 0.05
    done
    return 1
}
