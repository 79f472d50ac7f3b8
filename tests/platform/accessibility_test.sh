#!/bin/bash
# Runs a program against the accessibility bus (see a11ysession.sh), in a
# session of its own (session.sh); everything started here ends with the
# script.
#
#   accessibility_test.sh fuzz TEST-PROGRAM
#       the fuzz test (tst_accessibilityfuzz); a crash is reported with the
#       request that caused it
#   accessibility_test.sh introspect PROGRAM
#       the program itself: `gdbus introspect` (which reads every property
#       with Properties.GetAll) on every object that it exports, after
#       which the program must still run and close with exit code 0
set -uo pipefail

source "$(dirname "$0")/../support/session.sh"
source "$(dirname "$0")/../support/a11ysession.sh"
source "$(dirname "$0")/../support/windowdriver.sh"

scenario=$1
program=$2

log=$(mktemp)
requests=$(mktemp)
app=
a11y_pids=()
fail() {
    echo "FAIL ($scenario): $*" >&2
    echo "--- the program's output:" >&2
    cat "$log" >&2
    exit 1
}

cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    stop_a11y
    stop_session
    rm -f "$log" "$requests"
}
trap cleanup EXIT
start_session || fail "the session did not start"
start_a11y || fail "cannot switch accessibility on"

case $scenario in
fuzz)
    STUNDENPLAN_A11Y_LOG=$requests "$program" >"$log" 2>&1
    status=$?
    cat "$log"
    if [ $status -ge 128 ]; then
        echo "[figures] accessibility: crash found (exit status $status) at $(tail -1 "$requests")"
        exit 1
    fi
    if [ $status = 86 ] || [ $status = 87 ]; then
        echo "[figures] accessibility: sanitizer report (exit status $status), last request: $(tail -1 "$requests")"
        exit 1
    fi
    exit $status
    ;;
introspect)
    "$program" >"$log" 2>&1 &
    app=$!
    name=$(a11y_name_of "$app") ||
        fail "the program did not register with the accessibility registry"
    # Every accessible object: the tree from the application's root.
    queue=(/org/a11y/atspi/accessible/root)
    objects=0
    while [ ${#queue[@]} -gt 0 ]; do
        path=${queue[0]}
        queue=("${queue[@]:1}")
        timeout 10 gdbus introspect --address "$a11y_address" --dest "$name" --object-path "$path" \
            >/dev/null 2>&1 || fail "gdbus introspect failed on $path"
        kill -0 "$app" 2>/dev/null || fail "the program ended after introspecting $path"
        objects=$((objects + 1))
        children=$(timeout 10 gdbus call --address "$a11y_address" --dest "$name" \
            --object-path "$path" --method org.a11y.atspi.Accessible.GetChildren |
            grep -o "'/org/a11y/atspi/accessible/[^']*'" | tr -d "'")
        for child in $children; do
            queue+=("$child")
        done
    done
    # The rest of what the program exports, from "/" down.
    timeout 10 gdbus introspect --address "$a11y_address" --dest "$name" --object-path / \
        --recurse >/dev/null 2>&1 || fail "gdbus introspect --recurse failed"
    kill -0 "$app" 2>/dev/null || fail "the program ended after introspecting /"
    window=$(wait_window '^Stundenplan$' "$app") || fail "$window"
    focus "$window" || fail "the window did not get the focus"
    xdotool key c
    wait_process "$app" 10 || fail "the program did not end on the key c"
    app=
    [ "$status" = 0 ] || fail "exit code $status, expected 0"
    echo "PASS ($scenario): $objects accessible objects introspected, program still ran, exit code 0"
    echo "[figures] accessibility: gdbus introspect on $objects objects, the program kept running"
    ;;
*)
    fail "unknown scenario"
    ;;
esac
