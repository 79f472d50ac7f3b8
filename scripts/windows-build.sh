#!/bin/bash
# The Windows build: these sources cross-built with MinGW-w64 against the Qt
# for Windows in BUILD-DIR (build-windows/build), with the folder a user gets
# (the target deploy) and the two downloads made from it (installer).
#
#   windows-build.sh BUILD-DIR [CMAKE-OPTION...] [-- TARGET...]
#
# The TARGETs are built (installer unless given; with -DBUILD_TESTING=ON the
# tests too). The build runs in the Debian 13 root of the Debian stages
# (tests/stages/debian, made by make_root.sh trixie): its moc, rcc and uic
# are of the Qt for Windows' release and its MinGW-w64 is the one that built
# it. The sources and BUILD-DIR's folder are seen there at their own paths.
# Needs root: run as a user, it runs itself again through sudo (asroot.sh).
#
# The Qt for Windows is, in this order: WINDOWS_QT_DIR, one unpacked or
# installed; the archive WINDOWS_QT_ARCHIVE; the cache folder's, which make
# windows-qt builds; the one in ../shared, whose README says how it was
# built. An archive is held to the sha256s of cmake/windows-qt.env (the same
# Qt with UiTools from either of its sources), or to the one in a file
# ARCHIVE.sha256 beside WINDOWS_QT_ARCHIVE (sha256sum's line),
# and a different one fails; it is unpacked beside BUILD-DIR as qt6-mingw/.
# Without a Qt for Windows the build is skipped with exit code 77 (CTest's
# skip), unless STUNDENPLAN_REQUIRE_WINDOWS is set, as .ci/run sets it. After
# a change of Qt remove BUILD-DIR: CMake keeps the toolchain of its first
# run.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
debian=$source_dir/tests/stages/debian

# Inside the root: the build itself.
if [ "${1:-}" = --inside ]; then
    shift
    qt=$1 build=$2 outer=$3 jobs=$4
    shift 4
    options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    # Debian's qt6-base leaves out Qt's plugins from its CMake packages
    # unless asked: the deploy step names the plugins' files through them.
    "$qt/bin/qt-cmake" -S "$source_dir" -B "$build" -G Ninja -DQT_HOST_PATH=/usr \
        -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF -DCMAKE_BUILD_TYPE=Release -DSTUNDENPLAN_BENCH=OFF \
        -DSTUNDENPLAN_DEPLOY_DIR="$outer/stundenplan" -DSTUNDENPLAN_DOWNLOADS_DIR="$outer" \
        "${options[@]}"
    exec cmake --build "$build" -j "$jobs" --target "$@"
fi

arguments=("$@")
build=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
done
[ "${1:-}" != -- ] || shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(installer)
# shellcheck source-path=SCRIPTDIR source=../cmake/windows-qt.env
. "$source_dir/cmake/windows-qt.env"
export STUNDENPLAN_CACHE=${STUNDENPLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stundenplan}

# No Qt for Windows: the stage cannot run here.
missing() {
    if [ -n "${STUNDENPLAN_REQUIRE_WINDOWS:-}" ]; then
        echo "No Qt for Windows: $1" >&2
        exit 1
    fi
    echo "The Windows build is skipped: $1"
    exit 77
}

# The archive to unpack, and the sha256s it may have.
archive=
expected="$WINDOWS_QT_SHA256 $WINDOWS_QT_FALLBACK_SHA256"
name=qt$WINDOWS_QT_VERSION-mingw-w64-x86_64.tar.xz
if [ -z "${WINDOWS_QT_DIR:-}" ]; then
    if [ -n "${WINDOWS_QT_ARCHIVE:-}" ]; then
        archive=$WINDOWS_QT_ARCHIVE
        [ -f "$archive" ] || missing "no archive at $archive (WINDOWS_QT_ARCHIVE)"
        [ ! -f "$archive.sha256" ] || expected=$(cut -d' ' -f1 "$archive.sha256")
    elif [ -f "$STUNDENPLAN_CACHE/windows-qt/$name" ]; then
        archive=$STUNDENPLAN_CACHE/windows-qt/$name
    else
        archive=$source_dir/../shared/qt6-mingw/$name
        [ -f "$archive" ] || missing "no $name in $STUNDENPLAN_CACHE/windows-qt/ (make windows-qt builds it) nor in ../shared/qt6-mingw/"
    fi
fi

# shellcheck source-path=SCRIPTDIR source=../tests/stages/debian/asroot.sh
. "$debian/asroot.sh"
STUNDENPLAN_REQUIRE_DEBIAN_STAGES=1 as_root "The Windows build" "$0" "${arguments[@]}"

mkdir -p "$build"
build=$(cd "$build" && pwd)
outer=$(dirname "$build")
if [ -n "${WINDOWS_QT_DIR:-}" ]; then
    qt=$(cd "$WINDOWS_QT_DIR" 2>/dev/null && pwd) || missing "no folder $WINDOWS_QT_DIR"
    [ -x "$qt/bin/qt-cmake" ] || missing "$WINDOWS_QT_DIR has no bin/qt-cmake"
else
    qt=$outer/qt6-mingw
    # Checked at every build (a few milliseconds), and unpacked again when
    # it is another archive than the one unpacked.
    sum=$(sha256sum "$archive" | cut -d' ' -f1)
    if [[ " $expected " != *" $sum "* ]]; then
        echo "$archive has sha256 $sum, not ${expected// / or }: not the Qt for Windows that cmake/windows-qt.env names (an archive of your own carries its sha256 in $archive.sha256)" >&2
        exit 1
    fi
    if [ "$(cat "$qt/.sha256" 2>/dev/null)" != "$sum" ]; then
        echo "Unpacking $archive (sha256 $sum)"
        rm -rf "$qt"
        tar -xJf "$archive" -C "$outer"
        echo "$sum" >"$qt/.sha256"
    fi
fi

# Every time that the build writes is the last commit's (scripts/stamped.sh);
# git is the host's. Inside, this script is called by its whole path: the
# root's command starts in another folder than the caller's.
binds=(--bind-ro "$source_dir" --bind "$outer")
[ -z "${WINDOWS_QT_DIR:-}" ] || binds+=(--bind-ro "$qt")
"$source_dir/scripts/stamped.sh" "$debian/in_root.sh" --release trixie "${binds[@]}" \
    "$source_dir/scripts/windows-build.sh" --inside "$qt" "$build" "$outer" "${JOBS:-$(nproc)}" "${options[@]}" -- "${targets[@]}"
