#!/bin/bash
# The build of a Debian stage, run inside its root (in_root.sh): the sources
# (/src) configured and built in /build through ccache, with every test of
# the build required, so that a tool missing in the root fails rather than
# leaving its tests out; the checks that are the same on every system stay
# with the host's build. Says what it built with, and what ccache found.
#
#   build.sh LABEL JOBS
set -euo pipefail

label=$1
jobs=$2
gcc=$(g++ --version | sed -n '1s/.*) //p')
cmake_version=$(cmake --version | sed -n '1s/.* //p')
echo "[figures] $label: Debian $(cat /etc/debian_version), Qt $(qtpaths6 --qt-version), GCC $gcc, CMake $cmake_version"
started=$SECONDS
cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTUNDENPLAN_BENCH=OFF \
    -DSTUNDENPLAN_REQUIRE_TESTS=ON -DSTUNDENPLAN_HOST_CHECKS=OFF -DSTUNDENPLAN_STAGES=OFF \
    -DSTUNDENPLAN_RESULTS_DIR=/results
ccache -z >/dev/null
cmake --build /build -j "$jobs"
# Hits and misses of this build, as ccache counts them (4.x and 3.x words).
hits=$(ccache -s 2>/dev/null | awk '
    /^ *Hits:/ && !hits { hits = $2 } /^ *Misses:/ && !misses { misses = $2 }
    /^cache hit \((direct|preprocessed)\)/ { hits += $NF } /^cache miss/ { misses += $NF }
    END { if (hits != "" || misses != "") printf "ccache %d hits, %d misses", hits, misses }')
echo "[figures] $label: configured and built in $((SECONDS - started)) s${hits:+ ($hits)}"
