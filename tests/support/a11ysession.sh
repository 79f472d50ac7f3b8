# Sourced after session.sh by the scripts that need the accessibility bus as
# a screen reader's user has it: the AT-SPI bus and registry, which the
# session's private bus starts on demand, and accessibility switched on.
# The bus launcher keeps its socket under XDG_RUNTIME_DIR, which session.sh
# points into the session's own directory.

# The process id of the owner of a bus name: pid_of BUS-OPTION NAME, where
# BUS-OPTION is --session or --address=ADDRESS.
pid_of() {
    gdbus call "$1" --timeout 10 --dest org.freedesktop.DBus --object-path / \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$2" 2>/dev/null |
        sed -E 's/^\(uint32 ([0-9]+),\)$/\1/'
}

# The registry's answer to a method of its root object.
registry() {
    gdbus call --address "$a11y_address" --timeout 10 --dest org.a11y.atspi.Registry \
        --object-path /org/a11y/atspi/accessible/root --method "org.a11y.atspi.Accessible.$1"
}

# Switches accessibility on, which starts the bus launcher, and starts the
# registry. Sets $a11y_address and $a11y_pids (for stop_a11y).
start_a11y() {
    gdbus call --session --timeout 10 --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' \
        >/dev/null || return 1
    a11y_address=$(gdbus call --session --timeout 10 --dest org.a11y.Bus \
        --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
        sed -E "s/^\('(.*)',\)$/\1/")
    [ -n "$a11y_address" ] || return 1
    registry GetChildCount >/dev/null 2>&1
    a11y_pids=("$(pid_of --session org.a11y.Bus)"
        "$(pid_of --address="$a11y_address" org.a11y.atspi.Registry)")
}

# Ends what start_a11y started (stop_session ends only the session bus).
stop_a11y() {
    local pid
    for pid in "${a11y_pids[@]}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
}

# The accessibility bus name of the application with process id $1, once it
# has registered with the registry; empty after 10 s without.
a11y_name_of() {
    local candidate
    for _ in $(seq 100); do
        for candidate in $(registry GetChildren 2>/dev/null | grep -o "':[0-9.]*'" | tr -d "'"); do
            if [ "$(pid_of --address="$a11y_address" "$candidate")" = "$1" ]; then
                echo "$candidate"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}
