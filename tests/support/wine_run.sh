#!/bin/bash
# Runs a Windows program of the build under Wine: the emulator of a Windows
# build's tests (CMAKE_CROSSCOMPILING_EMULATOR, tests/CMakeLists.txt). The
# program runs in the prefix WINEPREFIX, which the test's fixture made, on
# an X server of its own (Wine draws its windows there), in a PID namespace
# of its own (session.sh), so that the prefix's server ends with it. The
# exit status is the program's.
#
#   wine_run.sh PROGRAM [ARGUMENT...]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/session.sh"
own_namespace "$@"
source "$here/wineserver.sh"

[ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || {
    echo "wine_run.sh: no Wine prefix at '${WINEPREFIX:-}' (the Windows stage's fixtures make them)" >&2
    exit 1
}
session=
trap 'wine_server_end; stop_session "$session"' EXIT
# Room for the window at 200 %.
start_session session 2560x1600 || exit 1
wine "$@"
