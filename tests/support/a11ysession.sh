# shellcheck shell=bash
# Sourced after session.sh by the scripts that need the accessibility bus as
# a screen reader's user has it: the AT-SPI bus and registry, which the
# session's private bus starts on demand, and accessibility switched on.
# The bus launcher keeps its socket under XDG_RUNTIME_DIR, the session's
# folder.
#
#   start_a11y DIR  switches accessibility on in the session of folder DIR,
#                   which starts the bus launcher, and starts the registry
#   stop_a11y DIR   ends what start_a11y started (stop_session ends only the
#                   session bus)
#   a11y_address DIR
#                   the accessibility bus's address
#   a11y_name_of DIR PID
#                   the accessibility bus name of the application with
#                   process id PID, once it has registered with the registry;
#                   fails after 10 s without

# The process id of the owner of a bus name: pid_of BUS-OPTION NAME, where
# BUS-OPTION is --session or --address=ADDRESS.
pid_of() {
    gdbus call "$1" --timeout 10 --dest org.freedesktop.DBus --object-path / \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$2" 2>/dev/null |
        sed -E 's/^\(uint32 ([0-9]+),\)$/\1/'
}

# The registry's answer to a method of its root object: registry ADDRESS METHOD.
registry() {
    gdbus call --address "$1" --timeout 10 --dest org.a11y.atspi.Registry \
        --object-path /org/a11y/atspi/accessible/root --method "org.a11y.atspi.Accessible.$2"
}

a11y_address() {
    cat "$1/a11y-address"
}

start_a11y() {
    local dir=$1 address
    gdbus call --session --timeout 10 --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' \
        >/dev/null || return 1
    address=$(gdbus call --session --timeout 10 --dest org.a11y.Bus \
        --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
        sed -E "s/^\('(.*)',\)$/\1/")
    [ -n "$address" ] || return 1
    echo "$address" >"$dir/a11y-address"
    registry "$address" GetChildCount >/dev/null 2>&1
    { pid_of --session org.a11y.Bus; pid_of --address="$address" org.a11y.atspi.Registry; } \
        >"$dir/a11y.pids"
}

stop_a11y() {
    local pid
    [ -f "$1/a11y.pids" ] || return 0
    for pid in $(cat "$1/a11y.pids"); do
        kill "$pid" 2>/dev/null
    done
    rm -f "$1/a11y.pids"
}

# Whether the application with process id $2 has registered on the
# accessibility bus at $1; its bus name goes into the variable $3.
registered() {
    local candidate
    for candidate in $(registry "$1" GetChildren 2>/dev/null | grep -o "':[0-9.]*'" | tr -d "'"); do
        if [ "$(pid_of --address="$1" "$candidate")" = "$2" ]; then
            printf -v "$3" '%s' "$candidate"
            return 0
        fi
    done
    return 1
}

a11y_name_of() {
    local address name=
    address=$(a11y_address "$1") || return 1
    wait_for 10 "process $2 to register for accessibility" registered "$address" "$2" name ||
        return 1
    echo "$name"
}
