#!/bin/bash
# The reproducible stage of `make test`: the Debian package, the Windows
# installer and the Windows zip built a second time, from a copy of the
# sources in a folder of another name, minutes after the first time, and
# compared with the first build's to the byte. Where two differ, diffoscope
# says where first.
#
#   reproducible_test.sh STAGE-DIR
#
# Run from the top of the sources, after `make package` (build/) and, where
# there is a Qt for Windows, `make windows-installer` (build-windows/). The
# copy lives in STAGE-DIR/stundenplan-again and builds as a user's clone
# builds, through its own Makefile, with SOURCE_DATE_EPOCH (the Makefile's,
# the last commit's) and the compiler cache that the first build filled. The
# first build's files are held to it; STAGE-DIR/results.log holds what the
# stage proved, in the shape of a CTest log, for the summary of make test.
set -uo pipefail

source_dir=$(pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
copy=$dir/stundenplan-again
results=$dir/results.log
: >"$results"
rm -f "$dir/figures.txt"
started=$SECONDS
failed=0

[ -n "${SOURCE_DATE_EPOCH:-}" ] || {
    echo "FAIL (reproducible): SOURCE_DATE_EPOCH is not set (the Makefile sets it from the last commit)" >&2
    exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
deb=stundenplan_${version}_amd64.deb
[ -f "build/$deb" ] || {
    echo "FAIL (reproducible): no build/$deb (make package builds it)" >&2
    exit 1
}

# record NAME Passed|Failed TEXT: one check, for the summary.
record() {
    printf 'Test: reproducible.%s\n%s\nTest %s.\n' "$1" "$3" "$2" >>"$results"
    if [ "$2" = Passed ]; then echo "PASS (reproducible): $3"; else echo "FAIL (reproducible): $3" >&2; fi
}

# The copy: the sources as the work tree has them (what git tracks, and what
# it does not ignore), in a folder of another name; the build folders of an
# earlier run go.
rm -rf "$copy"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp --parents -t "$copy" 2>/dev/null ||
    { echo "FAIL (reproducible): the sources could not be copied" >&2; exit 1; }
echo "The sources copied to $copy; building again there"

t0=$SECONDS
make -C "$copy" --no-print-directory package \
    BUILD_OPTIONS="-DBUILD_TESTING=OFF -DSTUNDENPLAN_BENCH=OFF" >"$dir/package.log" 2>&1 ||
    { tail -20 "$dir/package.log" >&2; record deb Failed "the package could not be built again (log: $dir/package.log)"; failed=1; }
package_time=$((SECONDS - t0))

windows_time=
if [ -f build-windows/stundenplan-$version-setup.exe ]; then
    t0=$SECONDS
    make -C "$copy" --no-print-directory windows-installer \
        WINDOWS_QT_DIR="$source_dir/build-windows/qt6-mingw" >"$dir/windows.log" 2>&1 ||
        { tail -20 "$dir/windows.log" >&2; record windows Failed "the Windows downloads could not be built again (log: $dir/windows.log)"; failed=1; }
    windows_time=$((SECONDS - t0))
    pairs=("deb|build/$deb|$copy/build/$deb"
        "setup|build-windows/stundenplan-$version-setup.exe|$copy/build-windows/stundenplan-$version-setup.exe"
        "zip|build-windows/stundenplan-$version-windows-x64.zip|$copy/build-windows/stundenplan-$version-windows-x64.zip")
else
    pairs=("deb|build/$deb|$copy/build/$deb")
    for name in setup zip; do
        echo "SKIP   : reproducible.$name no Windows downloads in build-windows/ (no Qt for Windows)" >>"$results"
    done
fi

# Each pair the same to the byte; where not, the first difference.
for pair in "${pairs[@]}"; do
    IFS='|' read -r name first second <<<"$pair"
    [ -f "$second" ] || continue
    if cmp -s "$first" "$second"; then
        record "$name" Passed "$(basename "$first") the same to the byte when built again in $copy"
    else
        difference=$(diffoscope --text - --max-text-report-size 4000 "$first" "$second" 2>&1 | head -40)
        record "$name" Failed "$(basename "$first") differs when built again in $copy; diffoscope says first:
$difference"
        failed=1
    fi
done

echo "[figures] reproducible: built again from a copy in another folder: the package in ${package_time} s${windows_time:+, the Windows downloads in ${windows_time} s}; the stage $((SECONDS - started)) s" |
    tee "$dir/figures.txt"
exit $failed
