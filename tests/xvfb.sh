# Sourced by the scripts that need an X server of their own: starts Xvfb on
# a free display, waits until it answers, and exports DISPLAY. Sets $xvfb to
# its process id; the caller kills it.
start_xvfb() {
    local attempt fd display
    for attempt in 1 2 3; do
        exec {fd}<> <(:)
        Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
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
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    done
    echo "Xvfb did not start" >&2
    return 1
}
