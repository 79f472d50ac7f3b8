# shellcheck shell=bash
# Sourced by the script tests that report checks of their own: their
# results in JUnit XML, as a QtTest suite writes its own, for the summary of
# a run (tests/support/summary.py). The file is the one that
# STUNDENPLAN_RESULT_FILE names, which CTest gives each test
# (tests/CMakeLists.txt); without it nothing is written. The variable is
# taken from the environment here, so that the scripts this one runs do not
# write the same file.
#
#   check_passed NAME
#   check_failed NAME MESSAGE
#   check_skipped NAME REASON
#                   one check of the test, and how it went
#   skip_test REASON
#                   the test cannot run here: says why, writes it as the
#                   test's reason, and ends the script with 77, the code
#                   that the test's SKIP_RETURN_CODE says is a skip

RESULT_FILE=${STUNDENPLAN_RESULT_FILE:-}
export -n STUNDENPLAN_RESULT_FILE
unset STUNDENPLAN_RESULT_FILE
RESULT_CHECKS=()

# The text with XML's five special characters escaped.
xml_text() {
    local text=$1
    text=${text//&/&amp;}
    text=${text//</&lt;}
    text=${text//>/&gt;}
    text=${text//\"/&quot;}
    printf '%s' "${text//\'/&apos;}"
}

# Writes the checks so far, so that a test that ends half-way leaves those.
write_results() {
    local name
    [ -n "$RESULT_FILE" ] || return 0
    name=$(basename "$RESULT_FILE" .xml)
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n'
        printf '<testsuite name="%s" tests="%d">\n' "$(xml_text "$name")" "${#RESULT_CHECKS[@]}"
        printf '%s\n' "${RESULT_CHECKS[@]}"
        printf '</testsuite>\n'
    } >"$RESULT_FILE.part" && mv "$RESULT_FILE.part" "$RESULT_FILE"
}

check_passed() {
    RESULT_CHECKS+=("  <testcase name=\"$(xml_text "$1")\"/>")
    write_results
}

check_failed() {
    RESULT_CHECKS+=("  <testcase name=\"$(xml_text "$1")\"><failure message=\"$(xml_text "$2")\"/></testcase>")
    write_results
}

check_skipped() {
    echo "skipped: $1: $2"
    RESULT_CHECKS+=("  <testcase name=\"$(xml_text "$1")\"><skipped message=\"$(xml_text "$2")\"/></testcase>")
    write_results
}

skip_test() {
    check_skipped "$(basename "${RESULT_FILE:-test}" .xml)" "$1"
    exit 77
}
