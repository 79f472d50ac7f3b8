#!/bin/sh
# Runs a command with SOURCE_DATE_EPOCH, the time that a build writes into
# its files, set to the time of the last commit, unless it is set already:
# building one commit again then gives the same files to the byte.
#
#   stamped.sh COMMAND [ARGUMENT...]
#
# Only the steps that write times get it (CPack, the Windows folder's strip,
# the installer and the zip): libraries read it too, and a program run with
# it behaves as no user's does (fontconfig dates its caches by it).
set -eu
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$(dirname "$0")/.." log -1 --format=%ct 2>/dev/null) || {
        echo "stamped.sh: no git history here: set SOURCE_DATE_EPOCH to the release's time" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH
exec "$@"
