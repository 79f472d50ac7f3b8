#!/bin/bash
# The package and the Windows downloads built a second time, from a copy of
# the sources in a folder of another name, minutes after the first time: the
# fixture of the reproducible stage's comparisons (compare_test.sh).
#
#   build_again.sh COPY-DIR [WINDOWS-QT-DIR]
#
# The copy holds the sources as the work tree has them (what git tracks, and
# what it does not ignore) and builds as a user's clone builds: the default
# preset, CPack for the package, scripts/windows-build.sh for the downloads
# (with the Qt for Windows that the first build unpacked, where it made
# them; without one only the package). Every time written is the last commit's (scripts/stamped.sh); the
# compiler cache that the first build filled serves the copy too.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
copy=$1
qt=${2:-}
started=$SECONDS

rm -rf "$copy"
mkdir -p "$copy"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -t "$copy")
echo "The sources copied to $copy; building again there"

t0=$SECONDS
(cd "$copy" && cmake --preset default -DBUILD_TESTING=OFF -DSTUNDENPLAN_BENCH=OFF >configure.log &&
    cmake --build --preset default -j "${JOBS:-$(nproc)}" >build.log &&
    cd build && "$source_dir/scripts/stamped.sh" cpack -G DEB >cpack.log) || {
    tail -20 "$copy"/*.log "$copy"/build/cpack.log 2>/dev/null >&2
    echo "the package could not be built again in $copy" >&2
    exit 1
}
package_time=$((SECONDS - t0))

windows_time=
if [ -n "$qt" ] && [ -x "$qt/bin/qt-cmake" ]; then
    t0=$SECONDS
    # Called from the clone by the paths that make windows-installer gives it.
    (cd "$copy" && WINDOWS_QT_DIR=$qt scripts/windows-build.sh build-windows/build \
        -DBUILD_TESTING=OFF -- installer) >"$copy/windows.log" 2>&1 || {
        tail -20 "$copy/windows.log" >&2
        echo "the Windows downloads could not be built again in $copy" >&2
        exit 1
    }
    windows_time=$((SECONDS - t0))
fi
echo "[figures] reproducible: built again from a copy in another folder: the package in ${package_time} s${windows_time:+, the Windows downloads in ${windows_time} s}; $((SECONDS - started)) s in all"
