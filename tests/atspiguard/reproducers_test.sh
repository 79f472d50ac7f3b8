#!/bin/bash
# Runs the reproducer of every row of the AT-SPI guard's fault table
# (reproducers.txt, through reproduce.sh) and holds what each shows against
# the table: a row in force with the running Qt must show its fault, a row
# not in force (fixed before the running Qt) must not. Where they disagree,
# the table needs a change for this Qt, and the test says which.
#
#   reproducers_test.sh QTTABLE-PROGRAM FAULTROWS-PROGRAM
#
# One line for each row either way, then the figures.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# = 2 ] || {
    echo "usage: reproducers_test.sh QTTABLE-PROGRAM FAULTROWS-PROGRAM" >&2
    exit 2
}
qttable=$1
faultrows=$2

rows=$("$faultrows") || {
    echo "FAIL: $faultrows did not run"
    exit 1
}
qt=$(sed -nE '1s/^Qt\t//p' <<<"$rows")
rows=$(sed 1d <<<"$rows")
if [ -z "$qt" ] || [ -z "$rows" ]; then
    echo "FAIL: $faultrows printed no table"
    exit 1
fi

# Whether version $1 is newer than version $2 ("not yet" is newer than any).
newer() {
    [ "$1" != "$2" ] && [ "$2" != "not yet" ] &&
        { [ "$1" = "not yet" ] || [ "$(printf '%s\n' "$1" "$2" | sort -V | tail -1)" = "$1" ]; }
}

failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# The reproducers and the rows name each other one to one.
reproduced=$(grep -vE '^(#|$)' "$here/reproducers.txt" | sed 's/ | .*//' | sort)
named=$(cut -f1 <<<"$rows" | sort)
for guard in $(comm -23 <(echo "$named") <(echo "$reproduced")); do
    fail "$guard: the row has no reproducer; give it a line in tests/atspiguard/reproducers.txt"
done
for guard in $(comm -13 <(echo "$named") <(echo "$reproduced")); do
    fail "$guard: reproducers.txt has a line for a row that the fault table does not have"
done
for guard in $(uniq -d <<<"$reproduced"); do
    fail "$guard: reproducers.txt has more than one line for the row"
done

count=0
shown_in_force=0
in_force=0
shown_out_of_force=0
out_of_force=0
while IFS=$'\t' read -r guard seen fixed force; do
    grep -qE "^$guard \| " "$here/reproducers.txt" || continue
    count=$((count + 1))
    output=$("$here/reproduce.sh" "$qttable" "$guard")
    status=$?
    outcome=$(grep -E '^(fault shown|fault gone|could not run): ' <<<"$output" | tail -1)
    ran_with=$(sed -nE '1s/^program: .* \(Qt (.*)\), accessibility on$/\1/p' <<<"$output")
    row="(seen in $seen, fixed $fixed)"
    if [ "$status" = 2 ] || [ -z "$outcome" ]; then
        fail "$guard: the reproducer could not be run: ${outcome:-no outcome}"
        echo "    ${output//$'\n'/$'\n'    }"
        continue
    fi
    if [ "$ran_with" != "$qt" ]; then
        fail "$guard: the plain program ran with Qt ${ran_with:-unknown}, faultrows with Qt $qt"
        continue
    fi
    if [ "$force" = "in force" ]; then
        in_force=$((in_force + 1))
        if [ "$status" = 0 ]; then
            shown_in_force=$((shown_in_force + 1))
            note=
            newer "$qt" "$seen" && note=" (the row may now say seen in $qt)"
            echo "ok   $guard: in force $row; $outcome$note"
        elif newer "$seen" "$qt"; then
            fail "$guard: Qt $qt does not show the fault, which the row has seen in the newer" \
                "Qt $seen: either the reproducer misses it here or the fault came later, which" \
                "the table cannot say (src/atspiguard/README.md). $outcome"
            echo "    ${output//$'\n'/$'\n'    }"
        else
            fail "$guard: Qt $qt no longer shows the fault; give the row fixed $qt" \
                "(src/atspiguard/README.md, when a new Qt comes). $outcome"
            echo "    ${output//$'\n'/$'\n'    }"
        fi
    else
        out_of_force=$((out_of_force + 1))
        if [ "$status" = 1 ]; then
            echo "ok   $guard: not in force $row; $outcome"
        else
            shown_out_of_force=$((shown_out_of_force + 1))
            fail "$guard: Qt $qt still shows the fault although the row says fixed in $fixed;" \
                "give the row seen in $qt, and fixed the first Qt seen without it or not yet" \
                "(src/atspiguard/README.md). $outcome"
            echo "    ${output//$'\n'/$'\n'    }"
        fi
    fi
done <<<"$rows"

if [ "$shown_in_force" = "$in_force" ]; then
    where_in_force="$shown_in_force faults shown where the table has them in force"
else
    where_in_force="$shown_in_force faults shown of the $in_force the table has in force"
fi
if [ "$shown_out_of_force" = 0 ]; then
    where_not="none where it does not"
else
    where_not="$shown_out_of_force of the $out_of_force it has out of force"
fi
echo "[figures] AT-SPI guard: $count reproducers against Qt $qt: $where_in_force, $where_not"
[ "$failures" = 0 ]
