#!/bin/bash
# Runs all benchmarks and prints their figures.
#   run.sh BUILD-DIR [RUNS]
set -euo pipefail
build=$1
runs=${2:-15}

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo 6), $(uname -sr)"
echo

echo "Libraries the program links:"
readelf -d "$build/src/stundenplan" | sed -n 's/.*Shared library: \[\(.*\)\]/  \1/p'
if readelf -d "$build/src/stundenplan" | grep -q Test; then
    echo "  (links a test library: target missed)"
fi
echo

# Our own X server, so that nothing else draws or takes the input.
source "$(dirname "$0")/../tests/session.sh"
trap stop_session EXIT
start_session

"$build/bench/startbench" "$runs" "stundenplan=$build/src/stundenplan" "baseline=$build/bench/baseline"
echo
QT_QPA_PLATFORM=offscreen "$build/bench/commandbench"
