# shellcheck shell=bash
# Sourced by every script of the tests that waits: each wait is for a
# condition, with a deadline, and says what it waits for.
#
#   wait_for SECONDS WHAT COMMAND...
#                   runs COMMAND until it succeeds, every 50 ms; after
#                   SECONDS (a decimal number) it says on standard error
#                   that WHAT did not come and returns 1
#   wait_process PID SECONDS VAR
#                   waits for process PID to end and sets VAR to its exit
#                   code (reaped where it is a child of the caller, 127 for
#                   a process of another parent); returns 1 if it still
#                   runs after SECONDS
#   now_us          the time in microseconds

now_us() { echo "${EPOCHREALTIME//[.,]/}"; }

# Its own variables are named so that a COMMAND that sets a variable of the
# caller's by name does not meet them.
wait_for() {
    local _wait_seconds=$1 _wait_what=$2 _wait_end
    shift 2
    _wait_end=$(($(now_us) + $(awk -v s="$_wait_seconds" 'BEGIN { printf "%d", s * 1000000 }')))
    until "$@"; do
        if [ "$(now_us)" -gt "$_wait_end" ]; then
            echo "waited $_wait_seconds s for $_wait_what" >&2
            return 1
        fi
        # The interval between two looks at the condition.
        sleep 0.05
    done
}

# The process has ended once kill -0 no longer reaches it; a zombie of
# another parent still answers, and counts as ended only when reaped.
process_ended() { ! kill -0 "$1" 2>/dev/null; }

wait_process() {
    local _code
    wait_for "$2" "process $1 to end" process_ended "$1" 2>/dev/null || return 1
    wait "$1" 2>/dev/null
    _code=$?
    printf -v "$3" '%s' "$_code"
}
