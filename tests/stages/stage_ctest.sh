#!/bin/bash
# Runs the tests of a stage that has a build of its own (the sanitizer
# build, the Windows build) with that build's ctest, which leaves its results
# in RESULTS-DIR as the build/ run leaves its own (tests/CMakeLists.txt).
#
#   stage_ctest.sh BUILD-DIR RESULTS-DIR [CTEST-OPTION...]
#
# A build that its fixture did not make (no Qt for Windows, say) is a skip of
# the stage, with the reason: the fixture's own skip says why.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/results.sh"
build=$1
results=$2
shift 2

[ -f "$build/CTestTestfile.cmake" ] ||
    skip_test "no tests in $build: the build that the stage needs was not made"
mkdir -p "$results"
exec ctest --test-dir "$build" --output-junit "$results/ctest.xml" --no-tests=error \
    --output-on-failure "$@"
