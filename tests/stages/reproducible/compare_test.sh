#!/bin/bash
# One file of a build and the same file built again in another folder
# (build_again.sh) are the same to the byte; where they differ, diffoscope
# says where first.
#
#   compare_test.sh FIRST SECOND
#
# Without FIRST (no Windows downloads where there is no Qt for Windows) the
# test is skipped, with its reason.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/results.sh"
first=$1
second=$2

[ -f "$first" ] || skip_test "no $first: its build did not make it"
[ -f "$second" ] || {
    echo "FAIL (reproducible): no $second: the build again did not make it" >&2
    exit 1
}
if cmp -s "$first" "$second"; then
    echo "PASS (reproducible): $(basename "$first") the same to the byte when built again in $(dirname "$second")"
    exit 0
fi
echo "FAIL (reproducible): $(basename "$first") differs when built again in $(dirname "$second"); diffoscope says first:" >&2
diffoscope --text - --max-text-report-size 4000 "$first" "$second" 2>&1 | head -40 >&2
exit 1
