#!/bin/bash
# Runs an in-process QtTest suite of window tests on Qt's wayland platform,
# under a headless weston of its own with the seat of headlessseat.c
# (tests/support/westonsession.sh), in a Wayland session's environment
# without an X display. The suite's exit code counts.
#
#   suite_test.sh SEAT-MODULE SUITE [ARGUMENTS...]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/session.sh"
own_namespace "$@"
source "$here/../../support/westonsession.sh"

seat=$1
suite=$2
shift 2

session=
trap 'stop_weston_session "$session"' EXIT
start_weston_session session "$seat" || {
    echo "FAIL ($(basename "$suite") on Wayland): no weston or session bus" >&2
    exit 1
}
# As the in-process suites run elsewhere: no session bus, so that Qt's
# accessibility bridge starts nothing outside.
env -u DISPLAY QT_QPA_PLATFORM=wayland DBUS_SESSION_BUS_ADDRESS=disabled: "$suite" "$@"
