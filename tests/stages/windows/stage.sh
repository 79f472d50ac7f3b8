# shellcheck shell=bash
# What the Windows stage's scripts share (windows_test.sh and
# downloads_test.sh): the Wine prefix's environment, how a check goes into
# the stage's log, and the whole-program scenarios run under Wine.
#
#   wine_environment DIR
#                   exports what every wine command of the stage runs with:
#                   the prefix DIR/wine, no debug output, no downloads
#   stage_record RESULTS NAME Passed|Failed [FILE] [TEXT]
#                   one check in the stage's log RESULTS, in the shape of a
#                   CTest log for make test's summary (tests/support/summary.py),
#                   with the output in FILE and TEXT
#   stage_check RESULTS KIND Passed|Failed TEXT [LOG] [RECORDED]
#                   says how a check of KIND (check, downloads) went, with
#                   the output in LOG where it failed, and records it as the
#                   next of its kind unless RECORDED is not empty (a QtTest
#                   run that recorded itself)
#   stage_scenario RESULTS EXE SCENARIO [OPTIONS...]
#                   tests/system/program_test.sh --on wine with the OPTIONS,
#                   recorded as the check windows.SCENARIO-of-EXE's-folder;
#                   prints its output, fails as it fails

wine_environment() {
    export WINEPREFIX=$1/wine
    export WINEDEBUG=-all
    # Neither the .NET runtime nor the HTML engine: the prefix never asks to
    # download them. No winemenubuilder: it would turn the installer's Start
    # menu shortcuts into launchers in the home folder's menus.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    unset QT_QPA_PLATFORM WINEPATH
}

stage_record() {
    {
        echo "Test: windows.$2"
        [ -n "${4:-}" ] && tr -d '\r' <"$4" 2>/dev/null
        [ -n "${5:-}" ] && echo "$5"
        echo "Test $3."
    } >>"$1"
}

stage_check() {
    local results=$1 kind=$2 status=$3 text=$4 log=${5:-} recorded=${6:-} number
    if [ "$status" = Passed ]; then
        echo "PASS (windows $kind): $text"
    else
        echo "FAIL (windows $kind): $text" >&2
        if [ -s "$log" ]; then
            echo "--- the output:" >&2
            cat "$log" >&2
        fi
    fi
    [ -z "$recorded" ] || return 0
    number=$(($(grep -c "^Test: windows\.$kind-" "$results") + 1))
    stage_record "$results" "$kind-$number" "$status" "" "$text"
}

stage_scenario() {
    local results=$1 exe=$2 scenario=$3 output status name
    shift 3
    output=$(mktemp)
    "$(dirname "${BASH_SOURCE[0]}")/../../system/program_test.sh" --on wine "$@" "$scenario" "$exe" \
        >"$output" 2>&1
    status=$?
    cat "$output"
    name="$scenario-$(basename "$(dirname "$exe")")"
    if [ $status = 0 ]; then
        stage_record "$results" "$name" Passed "$output"
    else
        stage_record "$results" "$name" Failed "$output"
    fi
    rm -f "$output"
    return $status
}
