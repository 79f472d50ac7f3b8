# Sourced by the scripts that run the program the way a desktop does: an X
# server of their own and a private D-Bus session bus, with nothing taken
# over from the session that runs the tests (its bus, its accessibility bus,
# its Wayland display).
#
#   start_session   starts both, exports DISPLAY and DBUS_SESSION_BUS_ADDRESS,
#                   and sets $session_dir, $display_socket, $bus_socket; the
#                   screen is $screen_size (1280x1024 unless set before)
#   stop_session    ends both and removes $session_dir; safe to call twice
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

start_session() {
    session_dir=$(mktemp -d)
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS
    export XDG_RUNTIME_DIR="$session_dir"
    start_xvfb && start_session_bus
}

stop_session() {
    stop_session_bus
    stop_xvfb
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
