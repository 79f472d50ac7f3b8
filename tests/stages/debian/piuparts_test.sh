#!/bin/bash
# The piuparts stage: Debian's own check of how a package installs, run on
# the program's package (build/, make package) in a clean Debian 12 root:
# installed with its dependencies from Debian's archive, removed and purged,
# with nothing left behind and nothing broken on the way.
#
#   piuparts_test.sh PACKAGE STAGE-DIR
#
# The clean root's starting point, a debootstrap of Debian 12 that piuparts
# makes, is kept in the cache folder as roots/piuparts-bookworm.tgz and
# made anew when a day old (STUNDENPLAN_ROOT_MAX_AGE seconds, as the Debian
# stages' roots); each run starts from a fresh copy of it. Needs root and
# the network (the dependencies come from the archive). STAGE-DIR keeps
# piuparts' log.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
export STUNDENPLAN_CACHE=${STUNDENPLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stundenplan}
# shellcheck source-path=SCRIPTDIR source=asroot.sh
. "$here/asroot.sh"
as_root "The piuparts stage" "$0" "$@"
package=$(realpath "$1")
mkdir -p "$2" "$STUNDENPLAN_CACHE/roots"
dir=$(cd "$2" && pwd)
"$src/scripts/install-packages.sh" "the piuparts stage" "piuparts debootstrap flock" \
    piuparts debootstrap util-linux || exit 1

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
base=$STUNDENPLAN_CACHE/roots/piuparts-bookworm.tgz
max_age=${STUNDENPLAN_ROOT_MAX_AGE:-86400}
started=$SECONDS

[ -f "$package" ] || {
    echo "FAIL (piuparts): no package $1 (make package builds it)" >&2
    exit 1
}

# One run at a time with the base: the one that makes it anew holds it alone.
exec {lock}>"$base.lock"
flock -x "$lock"
if [ -f "$base" ] && [ $(($(date +%s) - $(stat -c %Y "$base"))) -lt "$max_age" ]; then
    start=(--basetgz="$base")
    base_figure="the base of $(date -u -d "@$(stat -c %Y "$base")" +%F) used"
else
    rm -f "$base"
    start=(--save="$base")
    base_figure="the base made anew"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
piuparts --no-eatmydata --distribution=bookworm --mirror="$mirror" "${start[@]}" \
    --tmpdir="$work" "$package" >"$dir/piuparts.log" 2>&1
status=$?
flock -u "$lock"

if [ $status != 0 ]; then
    # What went wrong, for the test's output; the whole of it stays in the log.
    grep -E 'ERROR:|FAIL' "$dir/piuparts.log" | head -20 >&2
    echo "FAIL (piuparts): $(basename "$package") (log: $dir/piuparts.log)" >&2
    exit $status
fi
echo "[figures] piuparts: $(basename "$package") installed, removed and purged in a clean Debian 12 root, nothing left; $base_figure; $((SECONDS - started)) s"
