#!/bin/bash
# The piuparts stage of `make test`: Debian's own check of how a package
# installs, run on the program's package (build/, make package) in a clean
# Debian 12 root: installed with its dependencies from Debian's archive,
# removed and purged, with nothing left behind and nothing broken on the way.
#
#   piuparts_test.sh PACKAGE STAGE-DIR
#
# The clean root's starting point, a debootstrap of Debian 12 that piuparts
# makes, is kept in the cache folder as roots/piuparts-bookworm.tgz and
# made anew when a day old (STUNDENPLAN_ROOT_MAX_AGE seconds, as the Debian
# stages' roots); each run starts from a fresh copy of it. Needs root and
# the network (the dependencies come from the archive). STAGE-DIR keeps
# piuparts' log, results.log for the summary of make test, and figures.txt.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
package=$(realpath "$1")
mkdir -p "$2"
dir=$(cd "$2" && pwd)
rm -f "$dir/figures.txt" "$dir/skipped.log" "$dir/results.log"
export STUNDENPLAN_CACHE=${STUNDENPLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stundenplan}
mkdir -p "$STUNDENPLAN_CACHE/roots"
# shellcheck source-path=SCRIPTDIR source=asroot.sh
. "$here/asroot.sh"
as_root "piuparts stage" piuparts-stage "$dir" "$0" "$@"
"$src/scripts/install-packages.sh" "the piuparts stage" "piuparts debootstrap flock" \
    piuparts debootstrap util-linux || exit 1

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
base=$STUNDENPLAN_CACHE/roots/piuparts-bookworm.tgz
max_age=${STUNDENPLAN_ROOT_MAX_AGE:-86400}
started=$SECONDS

[ -f "$package" ] || {
    echo "FAIL (piuparts): no package $1 (make package builds it)" >&2
    printf 'Test: piuparts\nno package %s\nTest Failed.\n' "$1" >"$dir/results.log"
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

{
    echo "Test: piuparts"
    grep -E 'INFO:|ERROR:|FAIL' "$dir/piuparts.log"
    [ $status = 0 ] && echo "Test Passed." || echo "Test Failed."
} >"$dir/results.log"
if [ $status != 0 ]; then
    grep -E 'ERROR:|FAIL' "$dir/piuparts.log" | head -20 >&2
    echo "FAIL (piuparts): $(basename "$package") (log: $dir/piuparts.log)" >&2
fi
echo "[figures] piuparts: $(basename "$package") $([ $status = 0 ] && echo passed || echo FAILED): installed, removed and purged in a clean Debian 12 root, nothing left; $base_figure; $((SECONDS - started)) s" |
    tee "$dir/figures.txt"
exit $status
