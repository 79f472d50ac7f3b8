# Sourced by the scripts that need an X server of their own: starts Xvfb on
# a free display, waits until it answers, and exports DISPLAY. Sets $xvfb to
# its process id; the caller ends it with stop_xvfb. The server runs with
# -noreset: it would otherwise reset when the readiness probe disconnects,
# and refuse a client that connects in that moment.
start_xvfb() {
    local attempt fd display
    for attempt in 1 2 3; do
        exec {fd}<> <(:)
        Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        xvfb=$!
        if read -r -t 10 -u "$fd" display; then
            exec {fd}>&-
            for _ in $(seq 50); do
                if DISPLAY=":$display" xdpyinfo >/dev/null 2>&1; then
                    export DISPLAY=":$display"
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
    echo "Xvfb did not start" >&2
    return 1
}

# Ends the server and waits until it is gone, so that it has given up its
# display before the next test starts a server of its own.
stop_xvfb() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
}
