# shellcheck shell=bash
# Sourced by the scripts that start the program without its window
# description: what its error dialog must say.
#
#   missing_dialog_text TEXT   prints the first line that TEXT lacks, if any

missing_dialog_text() {
    local expected
    for expected in \
        "Form resource Tfstundenplan not found. For resourceless forms CreateNew constructor must be used. See the global variable RequireDerivedFormResource." \
        "Press OK to ignore and risk data corruption." \
        "Press Cancel to kill the program."; do
        grep -qF -- "$expected" <<<"$1" || { echo "$expected"; return; }
    done
}
