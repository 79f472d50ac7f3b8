#!/bin/bash
# Runs all benchmarks and prints their figures beside their targets; fails
# when one of them misses its target (docs/testing.md names them).
#   run.sh BUILD-DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-15}
# Our own X server, so that nothing else draws or takes the input; in a
# namespace of its own, which runs this script again from the start.
source "$(dirname "$0")/../tests/support/session.sh"
own_namespace "$@"

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo 6), $(uname -sr)"
echo

echo "Libraries the program links:"
readelf -d "$build/src/program/stundenplan" | sed -n 's/.*Shared library: \[\(.*\)\]/  \1/p'
missed=
if readelf -d "$build/src/program/stundenplan" | grep -q Test; then
    echo "  (links a test library: target MISSED)"
    missed=1
fi
echo

session=
trap 'stop_session "$session"' EXIT
start_session session

"$build/bench/startbench" "$runs" "stundenplan=$build/src/program/stundenplan" \
    "baseline=$build/bench/baseline" "label=$build/bench/labelbaseline" || missed=1
echo

# The commands' instructions: commandcost writes one callgrind dump for each
# measured stretch, the mean of 20 runs.
echo "Instructions of \"Stundenplan erzeugen\", mean of 20 runs, under callgrind:"
counts=$(mktemp -d)
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$counts/out" \
    "$build/bench/commandcost" >/dev/null 2>&1
for dump in "$counts"/out.*; do
    name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
    total=$(sed -n 's/^summary: //p' "$dump")
    per_run=$((total / 20))
    case $name in
    handler) target=30000 ;;
    *) target=1700000 ;;
    esac
    verdict=met
    [ "$per_run" -le "$target" ] || { verdict=MISSED; missed=1; }
    printf '  %-20s %10d   target at most %d (%s)\n' "$name" "$per_run" "$target" "$verdict"
done
rm -rf "$counts"
echo
QT_QPA_PLATFORM=offscreen "$build/bench/commandbench"
[ -z "$missed" ] || { echo "A target was missed (above)." >&2; exit 1; }
