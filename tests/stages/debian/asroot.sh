# shellcheck shell=bash
# Sourced by the scripts of the Debian stages, which need root: debootstrap,
# namespaces, chroots.
#
#   as_root TITLE SCRIPT ARGUMENT...
#                   returns where the script already runs as root. Otherwise
#                   it runs SCRIPT with ARGUMENTs again through sudo, where
#                   sudo can ask (a terminal) or need not ask, with JOBS and
#                   the STUNDENPLAN_ settings and nothing else of the
#                   caller's environment. Without either the test is skipped
#                   (results.sh), with STUNDENPLAN_REQUIRE_DEBIAN_STAGES=1 (as
#                   .ci/run sets) that is an error. Either way this process
#                   ends.

# shellcheck source-path=SCRIPTDIR source=../../support/results.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../support/results.sh"

as_root() {
    local title=$1 settings
    shift
    [ "$(id -u)" = 0 ] && return 0
    if command -v sudo >/dev/null && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
        mapfile -t settings < <(env | grep -E '^STUNDENPLAN_[A-Z0-9_]+=[^ ]*$')
        [ -z "$RESULT_FILE" ] || settings+=("STUNDENPLAN_RESULT_FILE=$RESULT_FILE")
        exec sudo env JOBS="${JOBS:-2}" "${settings[@]}" "$@"
    fi
    if [ -n "${STUNDENPLAN_REQUIRE_DEBIAN_STAGES:-}" ]; then
        echo "$title: needs root (run as root or with sudo)" >&2
        exit 1
    fi
    skip_test "$title needs root (run as root or with sudo)"
}
