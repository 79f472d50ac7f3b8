#!/bin/bash
# The Qt for Windows that the Windows build cross-compiles against, built
# again from Debian 13's source packages (run by `make windows-qt`):
#
#   windows-qt.sh [--tools-tarball FILE] [--tools-git DIR]
#                 [--tools-from auto|debian|fallback] WORK-DIR OUTPUT-DIR
#
# The versions, and the checksum of the archive they give, are those of
# cmake/windows-qt.env. The build runs in the Debian 13 root of the Debian
# stages ($STUNDENPLAN_CACHE/roots/trixie, made or refreshed by
# tests/stages/debian/make_root.sh, which releases.sh gives the cross
# compiler and the deb-src lines), with the lock that the stages hold on it:
# alone while the root is made, shared while it is used. Only apt-get has the
# network (the root's refresh, apt-get source); the build itself runs
# without (windows-qt-build.sh, inside the root).
#
# qtbase is Debian's qt6-base, UiTools Debian's qt6-tools. The mirror has
# lacked qt6-tools' files: the run says whether it has them, and where not
# (auto, the default) builds UiTools from the git archive of qttools that
# cmake/windows-qt.env names (its sha256 checked): FILE, or one made from
# DIR, a clone of Qt's qttools repository. --tools-from debian fails where
# the mirror lacks them; --tools-from fallback takes the git archive anyway.
# Each of the two gives an archive of its own checksum, both in
# cmake/windows-qt.env.
#
# WORK-DIR (build-windows-qt/) keeps the sources and the build trees while
# it runs, and its logs afterwards; OUTPUT-DIR gets
# qt<version>-mingw-w64-x86_64.tar.xz. The last lines say its sha256 and
# whether that is the repository's; a different archive fails the run (the
# archive stays, to be compared). Needs root: run as a user, it runs itself
# again through sudo, and without root it stops with a note.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
arguments=("$@")
tarball=
tools_git=
tools_from=auto
while [ $# -gt 0 ]; do
    case $1 in
    --tools-tarball)
        tarball=$2
        shift 2
        ;;
    --tools-git)
        tools_git=$2
        shift 2
        ;;
    --tools-from)
        tools_from=$2
        shift 2
        ;;
    *) break ;;
    esac
done
if [ $# != 2 ] || ! [[ $tools_from =~ ^(auto|debian|fallback)$ ]]; then
    echo "usage: $0 [--tools-tarball FILE] [--tools-git DIR] [--tools-from auto|debian|fallback] WORK-DIR OUTPUT-DIR" >&2
    exit 2
fi
# shellcheck source-path=SCRIPTDIR source=../cmake/windows-qt.env
. "$src/cmake/windows-qt.env"
tarball=${tarball:-$src/../shared/qt6-mingw/src/$WINDOWS_QT_TOOLS_FALLBACK}

# Both folders are made as the user who runs the build, so that they stay
# theirs when it goes on as root.
export STUNDENPLAN_CACHE=${STUNDENPLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stundenplan}
mkdir -p "$STUNDENPLAN_CACHE" "$1" "$2"
work=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/stages/debian/asroot.sh
. "$src/tests/stages/debian/asroot.sh"
# A build asked for by name has nothing to skip to: without root it fails,
# as a stage that must run does.
STUNDENPLAN_REQUIRE_DEBIAN_STAGES=1 as_root "The Qt for Windows build" "$0" "${arguments[@]}"
"$src/scripts/install-packages.sh" "the Qt for Windows build" "debootstrap unshare flock" \
    debootstrap util-linux

RELEASE=trixie
# shellcheck source-path=SCRIPTDIR source=../tests/stages/debian/releases.sh
. "$src/tests/stages/debian/releases.sh"
root=$STUNDENPLAN_CACHE/roots/$suite
archive=qt${WINDOWS_QT_VERSION}-mingw-w64-x86_64.tar.xz
base_dir=qt6-base-${WINDOWS_QT_BASE_SOURCE%-*}
logs=$work/logs
started=$SECONDS

# fail MESSAGE: the run ends with what failed.
fail() {
    echo "Qt for Windows: $*" >&2
    exit 1
}

# in_root [OPTION...] COMMAND...: a command in the root, which sees the work
# folder as /build.
in_root() {
    "$src/tests/stages/debian/in_root.sh" --build "$work" "$@"
}

# Everything in the work folder is this script's: one that holds something
# else is not taken, and an earlier run's trees go.
if [ -n "$(ls -A "$work")" ] && [ ! -f "$work/.windows-qt" ]; then
    fail "$work is not empty and is no work folder of make windows-qt; name another (WINDOWS_QT_WORK)"
fi
touch "$work/.windows-qt"
exec {lock}>"$work/.lock"
flock -n "$lock" || fail "another Qt for Windows build runs in $work"
find "$work" -mindepth 1 -maxdepth 1 ! -name .windows-qt ! -name .lock -exec rm -rf --one-file-system {} +
mkdir -p "$logs"

# The root: made or refreshed while no one else uses it (make_root.sh holds
# its lock alone meanwhile, and waits for its other users), then held shared
# until the archive is packed, so that no refresh changes the compilers
# under the build. The whole of debootstrap's and apt-get's output goes to
# root.log; the terminal gets what was done.
t0=$SECONDS
set +e
"$src/tests/stages/debian/make_root.sh" "$RELEASE" 2>&1 | tee "$logs/root.log" |
    grep --line-buffered -E '^(Making|Note|I: Base system|E:|W:|\[figures\]|.* waiting for)'
made=${PIPESTATUS[0]}
set -e
[ "$made" = 0 ] || {
    tail -20 "$logs/root.log" >&2
    fail "the $title root could not be made (log: $logs/root.log)"
}
exec {rootlock}>"$root.lock"
flock -s "$rootlock"
root_time=$((SECONDS - t0))
root_figure="$(sed -n "s/^\[figures\] $label: root //p" "$logs/root.log" | tail -1)"

# qtbase: apt-get source checks the files against the archive's signed
# index, and dpkg-source applies every patch of debian/patches/series.
t0=$SECONDS
in_root --net "$root" /bin/sh -c 'cd /build && apt-get source "qt6-base=$1"' sh \
    "$WINDOWS_QT_BASE_SOURCE" >"$logs/sources.log" 2>&1 || {
    grep -E '^E:' "$logs/sources.log" >&2 || tail -20 "$logs/sources.log" >&2
    fail "apt-get source qt6-base=$WINDOWS_QT_BASE_SOURCE failed in the $title root (log: $logs/sources.log)"
}
[ -f "$work/$base_dir/debian/changelog" ] ||
    fail "apt-get source qt6-base=$WINDOWS_QT_BASE_SOURCE left no $base_dir/ (log: $logs/sources.log)"

# qttools: whether the mirror has Debian's source now is said either way.
tools_note="qt6-tools $WINDOWS_QT_TOOLS_SOURCE:"
if in_root --net "$root" /bin/sh -c 'mkdir -p /build/qt6-tools && cd /build/qt6-tools &&
    apt-get source --download-only "qt6-tools=$1"' sh "$WINDOWS_QT_TOOLS_SOURCE" \
    >"$logs/qt6-tools.log" 2>&1; then
    if [ "$tools_from" = fallback ]; then
        echo "$tools_note the mirror has its source, but UiTools is built from $WINDOWS_QT_TOOLS_FALLBACK, as asked (WINDOWS_QT_TOOLS_FROM=fallback)"
    else
        tools_from=debian
        echo "$tools_note UiTools is built from Debian's source"
    fi
else
    reason=$(grep -oE '[0-9]{3} +Not Found' "$logs/qt6-tools.log" | head -1 | tr -s ' ' || true)
    echo "$tools_note the mirror has no source files of it (apt-get source: ${reason:-failed}; log: $logs/qt6-tools.log)"
    [ "$tools_from" != debian ] || fail "no Debian source of qt6-tools $WINDOWS_QT_TOOLS_SOURCE to build UiTools from (WINDOWS_QT_TOOLS_FROM=debian)"
    tools_from=fallback
    echo "$tools_note UiTools is built from $WINDOWS_QT_TOOLS_FALLBACK instead"
fi
if [ "$tools_from" = debian ]; then
    in_root "$root" /bin/sh -c 'cd /build/qt6-tools && dpkg-source -x ./*.dsc source' \
        >>"$logs/qt6-tools.log" 2>&1 || fail "dpkg-source could not unpack qt6-tools (log: $logs/qt6-tools.log)"
    mv "$work/qt6-tools/source" "$work/qttools-src"
else
    if [ ! -f "$tarball" ] && [ -n "$tools_git" ]; then
        echo "Qt for Windows: $WINDOWS_QT_TOOLS_FALLBACK made from $tools_git"
        tarball=$work/$WINDOWS_QT_TOOLS_FALLBACK
        git -C "$tools_git" archive --format=tar --prefix="${WINDOWS_QT_TOOLS_FALLBACK%.tar.gz}/" \
            "$WINDOWS_QT_TOOLS_FALLBACK_COMMIT" | gzip -n -9 >"$tarball" ||
            fail "git archive of $WINDOWS_QT_TOOLS_FALLBACK_COMMIT failed in $tools_git"
    fi
    [ -f "$tarball" ] ||
        fail "no $tarball: give the qttools source with WINDOWS_QT_TOOLS_TARBALL=FILE, or WINDOWS_QT_TOOLS_GIT=DIR with a clone of Qt's qttools"
    sum=$(sha256sum "$tarball" | cut -d' ' -f1)
    [ "$sum" = "$WINDOWS_QT_TOOLS_FALLBACK_SHA256" ] ||
        fail "$tarball has sha256 $sum, not $WINDOWS_QT_TOOLS_FALLBACK_SHA256 as cmake/windows-qt.env says"
    mkdir -p "$work/qttools-src"
    tar -C "$work/qttools-src" --strip-components=1 -xzf "$tarball"
    # The branch at that commit calls itself the next release's alpha: it is
    # built as the release of qtbase.
    sed -i -e "s/QT_REPO_MODULE_VERSION \"[^\"]*\"/QT_REPO_MODULE_VERSION \"$WINDOWS_QT_VERSION\"/" \
        -e 's/QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT "[^"]*"/QT_REPO_MODULE_PRERELEASE_VERSION_SEGMENT ""/' \
        "$work/qttools-src/.cmake.conf"
    grep -q "QT_REPO_MODULE_VERSION \"$WINDOWS_QT_VERSION\"" "$work/qttools-src/.cmake.conf" ||
        fail "$WINDOWS_QT_TOOLS_FALLBACK has no QT_REPO_MODULE_VERSION in its .cmake.conf"
fi
rm -rf "$work/qt6-tools"
sources_time=$((SECONDS - t0))

# The build, without the network; niced, as it takes every core it gets.
t0=$SECONDS
in_root --src "$src" "$root" nice -n 10 /src/scripts/windows-qt-build.sh "${JOBS:-2}" \
    "$tools_from" "$work" || fail "the build failed in the $title root (logs: $logs)"
build_time=$((SECONDS - t0))

mv "$work/$archive" "$out/$archive"
# What is left is gigabytes of build trees that no later run uses.
find "$work" -mindepth 1 -maxdepth 1 ! -name .windows-qt ! -name .lock ! -name logs \
    -exec rm -rf --one-file-system {} +
# The archive and the logs are the user's who made the folders, run through
# sudo or not.
chown --reference="$out" "$out/$archive"
chown -R --reference="$work" "$work"

sum=$(sha256sum "$out/$archive" | cut -d' ' -f1)
echo "[windows-qt] root: $root_figure, ready after ${root_time} s; sources: ${sources_time} s; build: ${build_time} s; whole run: $((SECONDS - started)) s"
echo "$sum  $out/$archive"
if [ "$tools_from" = debian ]; then
    promised=$WINDOWS_QT_SHA256 name=WINDOWS_QT_SHA256
else
    promised=$WINDOWS_QT_FALLBACK_SHA256 name=WINDOWS_QT_FALLBACK_SHA256
fi
if [ "$sum" = "$promised" ]; then
    echo "The sha256 is $name of cmake/windows-qt.env: the same archive to the byte"
else
    echo "The sha256 is NOT $name of cmake/windows-qt.env ($promised): another archive; diffoscope compares the two" >&2
    exit 1
fi
