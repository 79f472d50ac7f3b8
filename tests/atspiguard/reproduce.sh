#!/bin/bash
# Shows one of Qt's faults in its AT-SPI bridge on a plain Qt program,
# without the AT-SPI guard: the evidence for a bug report to Qt.
#
#   reproduce.sh QTTABLE-PROGRAM GUARD-NAME
#
# Starts the plain program (qttable.cpp) in a session of its own with
# accessibility on, sends it the request of the row GUARD-NAME of the fault
# table (reproducers.txt says how a line reads), and prints the program's
# start, the command line it sent, and one line "fault shown: ..." or "fault
# gone: ..." with what happened. Exit status: 0 the fault is shown, 1 it is
# gone, 2 it could not be run.
#
# Several of the faults read memory that Qt never wrote, past the end of an
# argument list. What they find there depends on what the program did before,
# so the program runs with glibc's malloc perturbation (and without its
# per-thread cache, which the perturbation does not reach): fresh memory then
# holds a pattern that is no valid pointer, and such a read crashes every
# time instead of now and then. A program built with AddressSanitizer gets the
# same from its own allocator.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# ---- The session helpers (tests/support): all of this script's use of them.
# shellcheck source=../support/session.sh
source "$here/../support/session.sh"
own_namespace "$@"
# shellcheck source=../support/a11ysession.sh
source "$here/../support/a11ysession.sh"
session=
# An X server, a private session bus and home, and the accessibility bus
# with accessibility switched on.
open_session() { start_session session && start_a11y "$session"; }
close_session() {
    stop_a11y "$session"
    stop_session "$session"
}
# The accessibility bus's address.
accessibility_bus() { a11y_address "$session"; }
# The program's name on that bus, once it has registered (empty after 10 s).
bus_name_of() { a11y_name_of "$session" "$1"; }
# Waits up to SECONDS for the program PID to end; sets $exit_status.
exit_status=
await_exit() {
    wait_process "$1" "$2" exit_status 2>/dev/null
}
# ---- End of the session helpers' use.

usage="usage: reproduce.sh QTTABLE-PROGRAM GUARD-NAME"
[ $# = 2 ] || {
    echo "$usage" >&2
    exit 2
}
program=$1
guard=$2
reproducers=$here/reproducers.txt

# Stops with "could not run", exit status 2.
could_not_run() {
    echo "could not run: $*"
    exit 2
}

[ -x "$program" ] || could_not_run "no program $program"
[[ $guard =~ ^[A-Za-z0-9_]+$ ]] || could_not_run "'$guard' is no guard's name"
for tool in dbus-send gdbus; do
    command -v "$tool" >/dev/null || could_not_run "$tool is missing"
done
line=$(grep -E "^$guard \| " "$reproducers")
[ -n "$line" ] || could_not_run "reproducers.txt has no line for $guard"
[ "$(wc -l <<<"$line")" = 1 ] || could_not_run "reproducers.txt has more than one line for $guard"

# The line's fields; the symptom is the rest of the line, so that its pattern
# may hold anything.
rest=${line#* | }
object=${rest%% | *}
rest=${rest#* | }
request=${rest%% | *}
symptom=${rest#* | }
read -r -a request_words <<<"$request"

# The symptom: its kind, and for some kinds a time, a pattern or a second
# request.
seconds=
pattern=
then_words=()
case $symptom in
ends) kind=ends ;;
"silent "*)
    kind=silent
    seconds=${symptom#silent }
    [[ $seconds =~ ^[0-9]+$ ]] || could_not_run "'$symptom': silent takes whole seconds"
    ;;
"answers "*)
    kind=answers
    pattern=${symptom#answers }
    ;;
"misses "*)
    kind=misses
    pattern=${symptom#misses }
    ;;
"then "*" answers "*)
    kind=followed
    then_request=${symptom#then }
    then_request=${then_request%% answers *}
    pattern=${symptom#then * answers }
    read -r -a then_words <<<"$then_request"
    ;;
*) could_not_run "'$symptom' is no symptom (reproducers.txt says which there are)" ;;
esac

log=$(mktemp)
pid_file=
app=
cleanup() {
    if [ -n "$app" ]; then
        [ -s "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null
        wait "$app" 2>/dev/null
    fi
    close_session
    rm -f "$log"
    [ -z "$pid_file" ] || rm -f "$pid_file"
}
trap cleanup EXIT

open_session >"$log" 2>&1 ||
    could_not_run "the session did not start (Xvfb, dbus-daemon, at-spi2-core): $(tail -3 "$log")"
bus=$(accessibility_bus)

perturbation=glibc.malloc.tcache_count=0:glibc.malloc.perturb=85
# The program runs under a shell of its own that waits for it, and whose
# exit status is the program's: bash's notice of a job that a signal ended
# then goes to the log, not among the script's findings.
pid_file=$(mktemp)
(
    GLIBC_TUNABLES=$perturbation "$program" &
    echo $! >"$pid_file"
    wait $!
) >"$log" 2>&1 &
app=$!
wait_for 5 "the program's process id" test -s "$pid_file" ||
    could_not_run "the program did not start: $(tail -3 "$log")"
name=$(bus_name_of "$(cat "$pid_file")")
[ -n "$name" ] || could_not_run "the program did not register with the accessibility registry: $(tail -3 "$log")"

root=/org/a11y/atspi/accessible/root

# Calls a method with gdbus, for finding the object; prints the answer.
ask() {
    gdbus call --address "$bus" --timeout 10 --dest "$name" --object-path "$1" --method "${@:2}" 2>/dev/null
}
name_of() {
    ask "$1" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name |
        sed -nE "s/^\(<'(.*)'>,\)$/\1/p"
}
children_of() {
    ask "$1" org.a11y.atspi.Accessible.GetChildren |
        grep -oE "'/org/a11y/atspi/accessible/[0-9]+'" | tr -d "'"
}
# The first object whose accessible name is $1, from the root breadth first.
named() {
    local queue=("$root") path
    while [ ${#queue[@]} -gt 0 ]; do
        path=${queue[0]}
        queue=("${queue[@]:1}")
        if [ "$(name_of "$path")" = "$1" ]; then
            echo "$path"
            return 0
        fi
        mapfile -t -O ${#queue[@]} queue < <(children_of "$path")
    done
    return 1
}
# The object that the object named $1 labels (relation type 1, label for).
labelled_by() {
    local label
    label=$(named "$1") || return 1
    ask "$label" org.a11y.atspi.Accessible.GetRelationSet |
        sed -nE "s/.*\(uint32 1, \[\('[^']*', objectpath '([^']+)'.*/\1/p" | grep .
}
find_object() {
    case $object in
    root) echo "$root" ;;
    name=*) named "${object#name=}" ;;
    labelled=*) labelled_by "${object#labelled=}" ;;
    *) return 2 ;;
    esac
}

# The program registers as soon as its bridge is up, which can be before its
# window is in the tree.
case $object in
root | name=* | labelled=*) ;;
*) could_not_run "'$object' is no object (reproducers.txt says which there are)" ;;
esac
path=
object_there() { path=$(find_object) && [ -n "$path" ]; }
wait_for 10 "the program's object $object" object_there 2>/dev/null ||
    could_not_run "the program has no object $object"
qt=$(ask "$root" org.freedesktop.DBus.Properties.Get org.a11y.atspi.Application Version |
    sed -nE "s/^\(<'(.*)'>,\)$/\1/p")

# Sends a request to the object and waits up to $1 ms for the answer: sets
# $answer (dbus-send's output on one line, without the header of a reply),
# $answered (Qt answered, with a value or an error) and $sent (the command
# line).
send() {
    local timeout=$1 command output
    shift
    command=(dbus-send --bus="$bus" --print-reply --reply-timeout="$timeout" --dest="$name" "$path"
        "$@")
    printf -v sent '%q ' "${command[@]}"
    sent=${sent% }
    output=$("${command[@]}" 2>&1)
    answer=$(sed '/^method return time=/d' <<<"$output" | tr -s ' \n\t' '   ' | sed -E 's/^ //; s/ $//')
    # The errors of the bus and of dbus-send's own time-out are no answer
    # of Qt's; any other error is.
    if [[ $output =~ ^Error\ org\.freedesktop\.DBus\.Error\.(NoReply|ServiceUnknown|Disconnected) ]]; then
        answered=
    elif [[ $output =~ ^(method\ return|Error\ ) ]]; then
        answered=yes
    else
        could_not_run "dbus-send did not send the request: $answer"
    fi
}

# What became of the program: sets $state to "ended", "answers" (it answers
# a request sent after the reproducer's) or "busy" (it runs and answers
# nothing), and $ended (how it ended).
observe() {
    local previous=$answer previously_answered=$answered report
    ended=
    if [[ $previous =~ disconnected|ServiceUnknown ]]; then
        state=ended
    else
        send 2000 org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible \
            string:ChildCount
        if [ -n "$answered" ]; then
            state=answers
        elif [[ $answer =~ disconnected|ServiceUnknown ]] || [ "$kind" = ends ]; then
            # A program built with a sanitizer writes its report before it
            # ends, with its connection still open.
            state=ended
        else
            state=busy
        fi
        answer=$previous
        answered=$previously_answered
    fi
    if [ "$state" = ended ]; then
        if await_exit "$app" 10; then
            app=
            if [ "$exit_status" -gt 128 ]; then
                ended="signal $((exit_status - 128)), SIG$(kill -l "$exit_status" 2>/dev/null)"
            else
                ended="exit status $exit_status"
            fi
            # A sanitizer's report says what the signal would have.
            report=$(grep -m1 -oE '(Address|Undefined|Leak)Sanitizer: .*|runtime error: .*' "$log")
            [ -z "$report" ] || ended="$ended, $report"
        else
            state=busy
        fi
    fi
}

echo "program: GLIBC_TUNABLES=$perturbation $program (Qt ${qt:-unknown}), accessibility on"
echo "object:  $object = $path"
timeout=25000
[ "$kind" = silent ] && timeout=$((seconds * 1000))
send "$timeout" "${request_words[@]}"
echo "sent:    $sent"
echo "answer:  ${answer:-(empty)}"
if [ "$kind" = followed ] && [ -n "$answered" ]; then
    send 25000 "${then_words[@]}"
    echo "then:    $sent"
    echo "answer:  ${answer:-(empty)}"
fi
observe
case $state in
ended) program_now="the program ended ($ended)" ;;
answers) program_now="the program still runs and answers other requests" ;;
busy) program_now="the program still runs but answers nothing else" ;;
esac

shown=
case $kind in
ends)
    if [ "$state" = ended ]; then
        shown=yes
        what=$program_now
    elif [ -n "$answered" ]; then
        what="Qt answered (${answer:-empty}); $program_now"
    else
        what="Qt did not answer; $program_now"
    fi
    ;;
silent)
    if [ -n "$answered" ]; then
        what="Qt answered within $seconds s (${answer:-empty}); $program_now"
    elif [ "$state" = ended ]; then
        what="Qt did not answer, but $program_now"
    else
        shown=yes
        what="no answer within $seconds s; $program_now"
    fi
    ;;
answers | followed)
    if [ -n "$answered" ] && [[ $answer =~ $pattern ]]; then
        shown=yes
        what="Qt answered as the fault has it (${answer:-empty})"
    elif [ -n "$answered" ]; then
        what="Qt answered otherwise than /$pattern/ (${answer:-empty}); $program_now"
    else
        what="Qt did not answer; $program_now"
    fi
    ;;
misses)
    if [ -n "$answered" ] && [[ $answer =~ $pattern ]]; then
        what="Qt answered as it should (/$pattern/); $program_now"
    else
        shown=yes
        if [ -n "$answered" ]; then
            what="Qt answered without /$pattern/ (${answer:-empty}); $program_now"
        else
            what="Qt did not answer; $program_now"
        fi
    fi
    ;;
esac
if [ -n "$shown" ]; then
    echo "fault shown: $what"
    exit 0
fi
echo "fault gone: $what"
exit 1
