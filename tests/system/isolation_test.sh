#!/bin/bash
# The tests leave the desktop of whoever runs them as they found it: the
# sessions that switch accessibility on, start a screen reader or a
# compositor run here with a HOME of a user's shape, which must be
# byte-identical afterwards, and no process that any of them started may
# outlive it: each runs in a PID namespace of its own (session.sh), and this
# test in one around them, in which it lists what is left.
#
#   isolation_test.sh PROGRAM NOFORM-PROGRAM WMDELETE [ORCA] [SEAT-MODULE]
#
# Without ORCA or SEAT-MODULE (their tools left out) those sessions are not
# run; the test says so.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/session.sh"
own_namespace "$@"
source "$here/../support/results.sh"
program=$1
noform=$2
wmdelete=$3
orca=${4:-}
seat=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL (isolation): $*" >&2
    exit 1
}

# A user's home as a desktop has it, with settings of their own that a test
# must not touch, the accessibility switch among them (off).
home=$work/home
mkdir -p "$home/.config/dconf" "$home/.cache" "$home/.local/share" "$home/.local/state"
printf 'export EDITOR=vi\n' >"$home/.bashrc"
printf '[Settings]\ngtk-theme-name=Adwaita\n' >"$home/.config/gtk-3.0.ini"

# Every file and folder with its type, permissions and contents.
snapshot() {
    (cd "$1" && find . -printf '%p %y %m %s\n' | sort &&
        find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}
snapshot "$home" >"$work/before"

# The processes of this script's namespace but the script itself (the
# namespace's first process) and the shell that lists them: what a session
# left behind. Each session runs in a namespace of its own inside this one,
# and this one sees their processes too.
left_behind() {
    local entry pid state
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        { [ "$pid" = 1 ] || [ "$pid" = "$BASHPID" ]; } && continue
        state=
        read -r _ _ state _ 2>/dev/null <"$entry/stat"
        { [ -z "$state" ] || [ "$state" = Z ]; } && continue
        printf ' %s %s' "$pid" "$(tr '\0' ' ' <"$entry/cmdline" 2>/dev/null)"
    done
}

# A session: nothing of this test's desktop but the home above, and nothing
# of it left running once it has ended.
runs=()
run() {
    local name=$1 status left
    shift
    env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
        -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
        HOME="$home" "$@" >"$work/$name.log" 2>&1
    status=$?
    if [ $status != 0 ]; then
        cat "$work/$name.log" >&2
        check_failed "$name session" "the session failed (exit code $status)"
        fail "the $name session failed (exit code $status)"
    fi
    left=$(left_behind)
    if [ -n "$left" ]; then
        check_failed "$name session" "processes outlived it:$left"
        fail "processes outlived the $name session:$left"
    fi
    check_passed "$name session"
    runs+=("$name")
}

run accessibility "$here/program_test.sh" introspect "$program"
run program "$here/program_test.sh" --noform "$noform" --wmdelete "$wmdelete" window "$program"
if [ -n "$orca" ]; then
    cat >"$work/steps.txt" <<'EOF'
[stundenplan]
start => Stundenplan frame. | Stundenplan für Kim Platzhalter. | table with 8 rows 5 columns.
c =>
exit 0 =>
EOF
    run orca "$here/orca_test.sh" "$orca" "$program" "$noform" "$work/steps.txt"
else
    check_skipped "orca session" "the screen reader test is left out, so is its session here"
fi
if [ -n "$seat" ]; then
    run wayland "$here/program_test.sh" --on wayland --seat "$seat" window "$program"
    run xwayland "$here/program_test.sh" --on xwayland --seat "$seat" window "$program"
else
    check_skipped "weston sessions" "the tests under weston are left out, so are their sessions here"
fi

snapshot "$home" >"$work/after"
if ! diff -u "$work/before" "$work/after" >"$work/diff"; then
    cat "$work/diff" >&2
    check_failed "home unchanged" "the sessions changed HOME"
    fail "the sessions changed HOME"
fi
check_passed "home unchanged"
echo "PASS (isolation): HOME byte-identical and no process left after the ${runs[*]} sessions"
