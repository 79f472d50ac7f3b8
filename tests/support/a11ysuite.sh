#!/bin/bash
# Runs an in-process suite that talks to the window over the accessibility
# bus (tst_accessibilityfuzz) in a session of its own (session.sh) with the
# accessibility bus and accessibility switched on (a11ysession.sh);
# everything started here ends with the script. A crash is reported with the
# request that caused it: the suite writes each request to the file that
# STUNDENPLAN_A11Y_LOG names before it sends it.
#
#   a11ysuite.sh SUITE [ARGUMENTS...]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
own_namespace "$@"
source "$here/a11ysession.sh"

suite=$1
shift

session=
cleanup() {
    stop_a11y "$session"
    stop_session "$session"
}
trap cleanup EXIT
start_session session || { echo "FAIL: the session did not start" >&2; exit 1; }
start_a11y "$session" || { echo "FAIL: cannot switch accessibility on" >&2; exit 1; }

requests=$session/requests.log
STUNDENPLAN_A11Y_LOG=$requests "$suite" "$@"
status=$?
if [ $status -ge 128 ]; then
    echo "[figures] accessibility: crash found (exit status $status) at $(tail -1 "$requests")"
elif [ $status = 86 ] || [ $status = 87 ]; then
    echo "[figures] accessibility: sanitizer report (exit status $status), last request: $(tail -1 "$requests")"
fi
exit $status
