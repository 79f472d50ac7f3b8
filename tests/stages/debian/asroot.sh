# shellcheck shell=bash
# Sourced by the scripts of the Debian stages, which need root: debootstrap,
# namespaces, chroots.
#
#   as_root TITLE LABEL STAGE-DIR SCRIPT ARGUMENT...
#                   returns where the script already runs as root. Otherwise
#                   it runs SCRIPT with ARGUMENTs again through sudo, where
#                   sudo can ask (a terminal) or need not ask, with JOBS,
#                   STUNDENPLAN_CACHE and the other STUNDENPLAN_ settings
#                   and nothing else of the caller's environment. Without
#                   either the stage is skipped with a note, and a skip line
#                   in STAGE-DIR/skipped.log for the summary of make test;
#                   with STUNDENPLAN_REQUIRE_DEBIAN_STAGES=1 (as .ci/run sets)
#                   that is an error. Either way this process ends.
as_root() {
    local title=$1 label=$2 dir=$3
    shift 3
    [ "$(id -u)" = 0 ] && return 0
    if command -v sudo >/dev/null && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
        exec sudo env JOBS="${JOBS:-2}" STUNDENPLAN_CACHE="$STUNDENPLAN_CACHE" \
            $(env | grep -E '^STUNDENPLAN_[A-Z0-9_]+=[^ ]*$' | grep -v '^STUNDENPLAN_CACHE=' | tr '\n' ' ') \
            "$@"
    fi
    if [ -n "${STUNDENPLAN_REQUIRE_DEBIAN_STAGES:-}" ]; then
        echo "$title: needs root (run as root or with sudo)"
        exit 1
    fi
    echo "$title skipped: it needs root (run as root or with sudo)"
    echo "SKIP   : $label it needs root (run as root or with sudo)" >"$dir/skipped.log"
    exit 0
}
