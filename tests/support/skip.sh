#!/bin/bash
# A test that cannot run here, in place of its command: says why and ends
# as CTest's skip (the test's SKIP_RETURN_CODE, 77).
#
#   skip.sh REASON
set -uo pipefail
source "$(dirname "$0")/results.sh"
skip_test "$1"
