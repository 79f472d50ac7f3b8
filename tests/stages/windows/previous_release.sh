#!/bin/bash
# The previous release's Windows installer, as its users got it, for the
# upgrade from it (downloads_test.sh): the release before this one in the
# Debian changelog, built from the commit that gave the project that version,
# with that commit's own build and the Qt for Windows it was released with
# (its Makefile names the archive in ../shared). Built once into DIR and kept
# there while the commit is the same.
#
#   previous_release.sh DIR
#
# DIR gets setup.exe, and version, the release's version. The build runs on
# this machine (a Debian 12 host, whose moc, rcc and uic that release used).
# Where the release's Qt for Windows is missing the test is skipped, unless
# STUNDENPLAN_REQUIRE_WINDOWS is set.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
source "$source_dir/tests/support/results.sh"
dir=$1
mkdir -p "$dir"

version=$(sed -n 's/^stundenplan (\([^)]*\)).*/\1/p' "$source_dir/resources/debian/changelog" | sed -n 2p)
[ -n "$version" ] || { echo "resources/debian/changelog names no release before this one" >&2; exit 1; }
# The first commit whose project() has that version; sed reads git's whole
# list, where head would end the pipe early and fail it under pipefail.
commit=$(git -C "$source_dir" log --reverse --format=%H \
    -G "^project\(stundenplan VERSION ${version//./\\.} " -- CMakeLists.txt | sed -n 1p)
[ -n "$commit" ] || { echo "no commit gave the project the version $version" >&2; exit 1; }
if [ "$(cat "$dir/commit" 2>/dev/null)" = "$commit" ] && [ -f "$dir/setup.exe" ]; then
    echo "The installer of $version (commit ${commit:0:12}) is there: $dir/setup.exe"
    exit 0
fi

# The release's tree beside a link to ../shared, where its Makefile looks
# for the Qt for Windows it was built with.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/stundenplan-$version
mkdir -p "$tree"
git -C "$source_dir" archive "$commit" | tar -x -C "$tree"
ln -s "$source_dir/../shared" "$work/shared"
qt=$(sed -n 's|^WINDOWS_QT_ARCHIVE ?= .*/shared/\(.*\))$|\1|p' "$tree/windows.mk")
if [ -z "$qt" ] || [ ! -f "$work/shared/$qt" ]; then
    reason="no Qt for Windows of release $version at ../shared/${qt:-?}"
    [ -z "${STUNDENPLAN_REQUIRE_WINDOWS:-}" ] || { echo "$reason" >&2; exit 1; }
    skip_test "$reason"
fi
echo "Building the installer of $version (commit ${commit:0:12}) with ../shared/$qt"
time=$(git -C "$source_dir" log -1 --format=%ct "$commit")
make -C "$tree" --no-print-directory windows-installer SOURCE_DATE_EPOCH="$time" \
    >"$work/build.log" 2>&1 || {
    tail -30 "$work/build.log" >&2
    echo "the installer of $version could not be built" >&2
    exit 1
}
cp "$tree/build-windows/stundenplan-$version-setup.exe" "$dir/setup.exe"
echo "$version" >"$dir/version"
echo "$commit" >"$dir/commit"
echo "[figures] the previous release's installer: $version from commit ${commit:0:12}, with ../shared/$qt, $(stat -c %s "$dir/setup.exe") bytes"
