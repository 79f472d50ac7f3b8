#!/bin/bash
# The build of the Qt for Windows, run by scripts/windows-qt.sh inside the
# Debian 13 root, without the network:
#
#   windows-qt-build.sh JOBS QTTOOLS WORK-DIR-ON-THE-HOST
#
# It sees the clone read-only as /src and the work folder as /build, which
# holds the sources already (qt6-base-VERSION/ from apt-get source,
# qttools-src/), and leaves there logs/ and the archive. QTTOOLS says where
# qttools-src/ came from, for BUILDINFO.txt: "fallback" (the git archive that
# cmake/windows-qt.env names) or "debian" (Debian's qt6-tools). The host's
# folder is named in the messages only.
#
# The work folder is /build on every run, whichever folder the host has, and
# the compiler maps it to /usr/src/qt6-mingw: the paths that Qt's sources
# write into the DLLs (those of Q_ASSERT_X and QTest) are the same from any
# clone. Qt installs into /opt/qt6-mingw, the prefix that its files name: a
# folder of the work folder mounted there for this run alone, as the root is
# shared by the clones and their Debian stages.
set -euo pipefail
umask 022
export LC_ALL=C.UTF-8 TZ=UTC

jobs=$1
tools=$2
shown=$3
# shellcheck source=../cmake/windows-qt.env
. /src/cmake/windows-qt.env
if [ "$tools" = debian ]; then
    tools_origin="qttools: Debian source package qt6-tools $WINDOWS_QT_TOOLS_SOURCE (all Debian patches applied), module UiTools only"
else
    tools_origin="qttools: qt/qttools commit $WINDOWS_QT_TOOLS_FALLBACK_COMMIT (${WINDOWS_QT_VERSION%.*} branch), module UiTools only,
         built as version $WINDOWS_QT_VERSION"
fi

build=/build
prefix=/opt/qt6-mingw
base_dir=$build/qt6-base-${WINDOWS_QT_BASE_SOURCE%-*}
toolchain=/src/cmake/mingw-w64-x86_64.toolchain.cmake
logs=$build/logs
archive=qt${WINDOWS_QT_VERSION}-mingw-w64-x86_64.tar.xz
flags=-ffile-prefix-map=$build=/usr/src/qt6-mingw

# step NAME COMMAND...: runs one step into logs/NAME.log and says how long it
# took; where it fails, the end of its log, and the run ends. The step runs
# in the background so that set -e holds inside it: bash ignores it in a
# command whose status is tested.
step() {
    local name=$1 started=$SECONDS status=0
    shift
    "$@" >"$logs/$name.log" 2>&1 &
    wait $! || status=$?
    if [ "$status" != 0 ]; then
        tail -30 "$logs/$name.log" >&2
        echo "Qt for Windows: $name failed (log: $shown/logs/$name.log)" >&2
        exit 1
    fi
    echo "[windows-qt] $name: $((SECONDS - started)) s"
}

# qtbase as Debian's source package has it, all its patches applied, with the
# modules and features that the program's Windows build needs; MinGW's
# compilers come from the toolchain file, moc, rcc and uic from the root.
configure_qtbase() {
    rm -rf "$build/qtbase-build"
    mkdir -p "$build/qtbase-build"
    cd "$build/qtbase-build"
    "$base_dir/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr \
        -release -shared -nomake examples -nomake tests -no-pkg-config -no-sbom \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre \
        -no-dbus -no-icu -no-openssl -no-opengl -no-vulkan \
        -no-feature-sql -no-feature-printsupport -no-feature-concurrent \
        -no-feature-network -no-feature-tabletevent \
        -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
}

# Of qttools only UiTools (and the headers of UiPlugin): every tool is off.
configure_qttools() {
    local feature off=()
    for feature in assistant designer linguist pixeltool distancefieldgenerator kmap2qmap qdoc \
        clang clangcpp clang-rtti qdbus qev qtattributionsscanner qtdiag qtplugininfo; do
        off+=("-DFEATURE_$feature=OFF")
    done
    rm -rf "$build/qttools-build"
    mkdir -p "$build/qttools-build"
    cd "$build/qttools-build"
    "$prefix/bin/qt-cmake" -S "$build/qttools-src" -B . -G Ninja -DQT_HOST_PATH=/usr \
        -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DQT_GENERATE_SBOM=OFF "${off[@]}" "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
}

# The installed tree made relocatable: it is unpacked anywhere, and takes the
# host's Qt tools from /usr wherever it lies.
finish() {
    local leaks
    # Qt's toolchain file names the MinGW one by the path it was configured
    # with: it gets a copy beside it instead.
    cp "$toolchain" "$prefix/lib/cmake/Qt6/mingw-w64-x86_64.toolchain.cmake"
    sed -i "s|^set(__qt_initially_configured_toolchain_file \"$toolchain\")|set(__qt_initially_configured_toolchain_file \"\${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.toolchain.cmake\")|" \
        "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
    grep -q 'CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.toolchain.cmake' \
        "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
    # qmake's files of the bundled freetype, libjpeg and libpng name their
    # folders in the sources: mapped as the compiler maps them.
    sed -i "s|$build/|/usr/src/qt6-mingw/|g" "$prefix"/mkspecs/modules/qt_ext_*.pri
    sed -i 's|^prefix=/opt/qt6-mingw$|prefix=${pcfiledir}/../..|' "$prefix"/lib/pkgconfig/*.pc
    # qmake runs the host's qmake6, which looks for the Windows Qt relative
    # to this file and for moc, rcc and uic in /usr.
    sed -i -e 's|^HostPrefix=.*|HostPrefix=..|' \
        -e 's|^HostBinaries=.*|HostBinaries=/usr/lib/qt6/bin|' \
        -e 's|^HostLibraries=.*|HostLibraries=/usr/lib/x86_64-linux-gnu|' \
        -e 's|^HostLibraryExecutables=.*|HostLibraryExecutables=/usr/lib/qt6/libexec|' \
        -e 's|^HostData=.*|HostData=.|' "$prefix/bin/target_qt.conf"
    cat >"$prefix/BUILDINFO.txt" <<END
Qt $WINDOWS_QT_VERSION for Windows x86_64, MinGW-w64 GCC (posix threads), shared, release.
qtbase : Debian source package qt6-base $WINDOWS_QT_BASE_SOURCE (all Debian patches applied)
$tools_origin
compiler: GCC $(x86_64-w64-mingw32-g++-posix -dumpfullversion), Debian g++-mingw-w64-x86-64-posix $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
binutils: $(x86_64-w64-mingw32-ld --version | head -1), Debian binutils-mingw-w64-x86-64 $(dpkg-query -W -f='${Version}' binutils-mingw-w64-x86-64)
mingw-w64 runtime: Debian mingw-w64-x86-64-dev $(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
host Qt tools (QT_HOST_PATH=/usr): Debian qt6-base-dev-tools $(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH
Use with: qt6-mingw/bin/qt-cmake -DQT_HOST_PATH=/usr -S <src> -B <build>
END
    # No path of this build may be left, in any file, binaries included.
    if leaks=$(grep -rlE -e "(^|[^[:alnum:]_.-])$build/(qt|prefix|logs)" -e "$toolchain" "$prefix"); then
        echo "Paths of the build are left in:"
        echo "$leaks"
        return 1
    fi
}

# One file for the tree, the same bytes for the same files: names sorted,
# one time, no owners, modes without the umask's say, xz on one thread.
pack() {
    cd "$(dirname "$prefix")"
    tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --mode=u+w,go-w,a+rX -cf - "$(basename "$prefix")" | xz -9 -T1 >"$build/$archive.part"
    mv "$build/$archive.part" "$build/$archive"
}

mkdir -p "$logs"
# The time of Debian's last change to qtbase: ld writes it into the PE
# headers, rcc into the resources, tar onto every file.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$base_dir/debian/changelog" -STimestamp)
export SOURCE_DATE_EPOCH
echo "[windows-qt] SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" +%F), qt6-base's changelog)"

rm -rf "$build/prefix"
mkdir -p "$build/prefix" "$prefix"
mount --bind "$build/prefix" "$prefix"

step qtbase-configure configure_qtbase
step qtbase-build cmake --build "$build/qtbase-build" --parallel "$jobs"
step qtbase-install cmake --install "$build/qtbase-build"
step qttools-configure configure_qttools
step qttools-build cmake --build "$build/qttools-build" --parallel "$jobs"
step qttools-install cmake --install "$build/qttools-build"
step finish finish
step pack pack
