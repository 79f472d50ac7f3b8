#!/bin/bash
# The Windows build: these sources cross-built with MinGW-w64 against a Qt
# for Windows, in BUILD-DIR (build-windows/build), with the folder a user
# gets (the target deploy) and the two downloads made from it (installer).
#
#   windows-build.sh BUILD-DIR [CMAKE-OPTION...] [-- TARGET...]
#
# The TARGETs are built (installer unless given; with -DBUILD_TESTING=ON the
# tests too). The Qt for Windows is WINDOWS_QT_DIR, one already unpacked or
# installed, or the archive WINDOWS_QT_ARCHIVE (by default the one in
# ../shared, whose README says how it was built), unpacked beside BUILD-DIR
# as qt6-mingw/. It must be the release of the host's moc, rcc and uic,
# built on Linux for MinGW-w64 x86-64, so that its bin/qt-cmake
# cross-compiles. Without one the build is skipped with exit code 77
# (CTest's skip), unless STUNDENPLAN_REQUIRE_WINDOWS is set, as .ci/run sets
# it. After a change of Qt remove BUILD-DIR: CMake keeps the toolchain of its
# first run.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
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
mkdir -p "$build"
build=$(cd "$build" && pwd)
outer=$(dirname "$build")

# No Qt for Windows: the stage cannot run here.
missing() {
    if [ -n "${STUNDENPLAN_REQUIRE_WINDOWS:-}" ]; then
        echo "No Qt for Windows: $1" >&2
        exit 1
    fi
    echo "The Windows build is skipped: $1"
    exit 77
}

if [ -n "${WINDOWS_QT_DIR:-}" ]; then
    qt=$(cd "$WINDOWS_QT_DIR" 2>/dev/null && pwd) || missing "no folder $WINDOWS_QT_DIR"
    [ -x "$qt/bin/qt-cmake" ] || missing "$WINDOWS_QT_DIR has no bin/qt-cmake"
else
    archive=${WINDOWS_QT_ARCHIVE:-$source_dir/../shared/qt6-mingw/qt6.4.2-mingw-w64-x86_64.tar.xz}
    [ -f "$archive" ] || missing "no archive at $archive"
    qt=$outer/qt6-mingw
    # Unpacked again when the archive is newer than the copy.
    if [ ! -x "$qt/bin/qt-cmake" ] || [ "$archive" -nt "$qt/bin/qt-cmake" ]; then
        rm -rf "$qt"
        tar -xJf "$archive" -C "$outer"
        touch "$qt/bin/qt-cmake"
    fi
fi

"$qt/bin/qt-cmake" -S "$source_dir" -B "$build" -G Ninja -DQT_HOST_PATH=/usr \
    -DCMAKE_BUILD_TYPE=Release -DSTUNDENPLAN_BENCH=OFF \
    -DSTUNDENPLAN_DEPLOY_DIR="$outer/stundenplan" -DSTUNDENPLAN_DOWNLOADS_DIR="$outer" \
    "${options[@]}"
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
