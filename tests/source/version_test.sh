#!/bin/bash
# One version everywhere: the project's in CMakeLists.txt (which the package,
# the Windows installer and its file names take), the newest entry of the
# Debian changelog, and the newest release of the AppStream metadata, which
# also lists its releases newest first. The executable's manifest keeps its
# assembly version 1.0.0.0 and the executable has no version resource: the
# Windows version is the installer's, which the Windows stage checks.
#
#   version_test.sh SOURCE-DIR PROJECT-VERSION
set -uo pipefail

source=$1
project=$2
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

changelog=$(sed -n '1s/^stundenplan (\([^)]*\)).*/\1/p' "$source/resources/debian/changelog")
[ "$changelog" = "$project" ] ||
    fail "the Debian changelog's newest entry is $changelog, the project is $project"

metainfo=$source/resources/de.stundenplan.stundenplan.metainfo.xml
releases=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo")
newest=$(head -1 <<<"$releases" | cut -d' ' -f1)
[ "$newest" = "$project" ] ||
    fail "the AppStream metadata's newest release is ${newest:-none}, the project is $project"
[ "$(cut -d' ' -f2 <<<"$releases")" = "$(cut -d' ' -f2 <<<"$releases" | sort -r)" ] ||
    fail "the AppStream releases are not listed newest first: $(tr '\n' ' ' <<<"$releases")"
# The changelog's entry and the release are of one day.
day=$(date -u -d "$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$source/resources/debian/changelog" | head -1)" +%F)
[ "$day" = "$(head -1 <<<"$releases" | cut -d' ' -f2)" ] ||
    fail "the changelog's entry is of $day, the AppStream release of $(head -1 <<<"$releases" | cut -d' ' -f2)"

[ $status = 0 ] && echo "Version $project in CMakeLists.txt, the Debian changelog and the AppStream metadata"
exit $status
