#!/bin/bash
# The two Windows downloads, from the portable folder that `make windows`
# lays out (run by `make windows-installer`):
#
#   windows-installer.sh [--setup-only] FOLDER VERSION OUTDIR [makensis option...]
#
# OUTDIR/stundenplan-VERSION-setup.exe        the installer
#                                             (resources/windows/stundenplan.nsi)
# OUTDIR/stundenplan-VERSION-windows-x64.zip  the folder as
#                                             stundenplan-VERSION-windows-x64/
#
# --setup-only leaves the zip out; the makensis options (-DNAME, -X...) go
# before the script, for variants of the installer that the tests build.
# Every file gets the time of the last commit (or SOURCE_DATE_EPOCH): NSIS
# stores the files' times in the installer and zip in the archive, so that
# the same folder gives the same two files, wherever and whenever built.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
zip=yes
if [ "${1:-}" = --setup-only ]; then
    zip=
    shift
fi
if [ $# -lt 3 ]; then
    echo "usage: $0 [--setup-only] FOLDER VERSION OUTDIR [makensis option...]" >&2
    exit 2
fi
folder=$(cd "$1" && pwd)
version=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
shift 3

[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "version '$version' is not three numbers" >&2; exit 1; }
[ -f "$folder/stundenplan.exe" ] || { echo "$folder holds no stundenplan.exe" >&2; exit 1; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) || {
        echo "No git history in $source_dir: set SOURCE_DATE_EPOCH to the release's time" >&2
        exit 1
    }
fi

top=stundenplan-$version-windows-x64
setup=$out/stundenplan-$version-setup.exe
archive=$out/$top.zip

# One copy of the folder for both, under the name it has in the zip.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -r "$folder" "$stage/$top"
find "$stage/$top" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

cmake -DFOLDER="$stage/$top" -DOUTPUT="$stage/lists" -P "$source_dir/cmake/nsisfiles.cmake" >/dev/null
rm -f "$setup"
makensis -V2 -WX -NOCD -DVERSION="$version" -DFILES="$stage/lists" \
    -DICON="$source_dir/resources/stundenplan.ico" -DOUTFILE="$setup" "$@" \
    "$source_dir/resources/windows/stundenplan.nsi"
echo "$setup: $(stat -c %s "$setup") bytes"

if [ -n "$zip" ]; then
    # In a fixed order, without directory entries and Unix owners and modes
    # (-D -X), the DOS times in UTC.
    rm -f "$archive"
    (cd "$stage" && find "$top" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -9 -D "$archive" -@)
    echo "$archive: $(stat -c %s "$archive") bytes"
fi
