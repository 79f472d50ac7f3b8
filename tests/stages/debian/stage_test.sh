#!/bin/bash
# A Debian stage of `make test`: the program and its tests built and run on
# another Debian release (Debian 13 with its Qt 6.8, Debian testing with the
# newest Qt) in a Debian root of its own.
#
#   stage_test.sh [--root-only] RELEASE STAGE-DIR
#
# With --root-only it makes or refreshes the root and ends: make test does
# that for both releases while it builds, so that the stages find their
# roots ready.
#
# RELEASE is trixie or testing (releases.sh says what each needs). The root
# is kept outside the clone, shared by every clone of the user, in
# $STUNDENPLAN_CACHE/roots/<suite> (by default ~/.cache/stundenplan): made on
# the first run with debootstrap, refreshed when its last refresh is a day
# old, given the packages that releases.sh adds, and otherwise used as it is
# (make_root.sh). STAGE-DIR (build-debian13, build-debian-testing) keeps
# build/, the build made inside the root from the sources, which it sees
# read-only as /src, through ccache with its objects in
# $STUNDENPLAN_CACHE/ccache-<suite>. Inside, the build runs the suites that
# depend on the system: the in-process tests, the random input, the real
# program under Xvfb (on scaled desktops too), accessibility with the fuzz
# test, and the lost display. Only apt-get has the network. Each step runs in
# namespaces of its own (in_root.sh), so an interrupted run leaves no mount
# and no process behind; the next run goes on from where it was.
#
# Needs root: run as a user, it runs itself again through sudo where sudo
# can ask (a terminal) or need not ask. Without either the stage is skipped
# with a note, in STAGE-DIR/skipped.log in the form of a skip that the
# summary of `make test` counts; with STUNDENPLAN_REQUIRE_DEBIAN_STAGES=1 (as
# .ci/run sets) that is an error. Prints the figures and leaves them in
# STAGE-DIR/figures.txt, and CTest's log with a skip line for each test left
# out (not_yet) in STAGE-DIR/results.log, which the summary reads.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../.." && pwd)
arguments=("$@")
root_only=
if [ "$1" = --root-only ]; then
    root_only=1
    shift
fi
RELEASE=$1
# shellcheck source-path=SCRIPTDIR source=releases.sh
. "$here/releases.sh" || exit 1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
[ -n "$root_only" ] || rm -f "$dir/figures.txt" "$dir/skipped.log"
# The cache folder is made as the user who runs the stage, so that it stays
# theirs when the stage makes the roots in it as root.
export STUNDENPLAN_CACHE=${STUNDENPLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stundenplan}
mkdir -p "$STUNDENPLAN_CACHE"
cache=$STUNDENPLAN_CACHE
jobs=${JOBS:-2}
# shellcheck source-path=SCRIPTDIR source=asroot.sh
. "$here/asroot.sh"
as_root "$title stage" "$label-stage" "$dir" "$0" "${arguments[@]}"
"$src/scripts/install-packages.sh" "the Debian stages" "debootstrap unshare flock" \
    debootstrap util-linux || exit 1

root=$cache/roots/$suite
ccache_dir=$cache/ccache-$suite
started=$SECONDS

fail() {
    echo "FAIL ($label): $*" >&2
    printf '[figures] %s: FAILED: %s\n' "$label" "$*" >>"$dir/figures.txt"
    exit 1
}
# One stage at a time in a folder; the other one's figures stay.
exec {lock}>"$dir/.lock"
if [ -z "$root_only" ] && ! flock -n "$lock"; then
    echo "FAIL ($label): another $title stage runs in $dir" >&2
    exit 1
fi
# A log of an earlier run must not stand in for this one's.
[ -n "$root_only" ] ||
    rm -f "$dir/figures.txt" "$dir/results.log" "$dir/build/Testing/Temporary/LastTest.log"
[ ! -d "$dir/root" ] ||
    echo "$title stage: $dir/root/ is a root that no stage uses (make clean-debian-stages removes it)"

# The root is shared by the clones: the stages that use it hold its lock
# shared, the one that makes or refreshes it holds it alone.
mkdir -p "$cache/roots"
exec {rootlock}>"$root.lock"
if ! flock -n -x "$rootlock"; then
    echo "$title stage: waiting for another stage that uses $root"
    flock -x "$rootlock"
fi

# The whole of debootstrap's and apt-get's output goes to root.log; the
# terminal gets what was done.
root_log=$dir/root.log
"$here/make_root.sh" "$RELEASE" "$root" 2>&1 | tee "$root_log" |
    grep --line-buffered -E '^(Making|Note|I: Base system|E:|W:|\[root\])'
made=${PIPESTATUS[0]}
if [ "$made" != 0 ]; then
    tail -20 "$root_log" >&2
    fail "the $title root could not be made (log: $root_log)"
fi
flock -s "$rootlock"
root_figure="$(sed -n 's/^\[root\] //p' "$root_log" | tail -1)"
[ -z "$root_only" ] || exit 0

# An archive whose index is past its Valid-Until (testing's, while it stands
# still) is used all the same; the stage says so.
index=$(ls "$root"/var/lib/apt/lists/*_dists_"${suite}"_InRelease 2>/dev/null | head -1)
if [ -n "$index" ]; then
    index_date=$(sed -n 's/^Date: //p' "$index" | head -1)
    valid_until=$(sed -n 's/^Valid-Until: //p' "$index" | head -1)
    if [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]; then
        index_note="$title: the archive's index is from $(date -u -d "$index_date" +%F), expired $(date -u -d "$valid_until" +%F); used anyway"
        echo "$index_note"
    fi
fi

in_root() { "$here/in_root.sh" --src "$src" --build "$dir/build" --ccache "$ccache_dir" "$root" "$@"; }

versions=$(in_root /bin/sh -c 'echo "Debian $(cat /etc/debian_version), Qt $(qtpaths6 --qt-version), $(g++ --version | sed -n "1s/.*) //p" | sed "s/^/GCC /"), CMake $(cmake --version | sed -n "1s/.* //p")"') ||
    fail "the $title root does not answer"
echo "$title stage: $versions"

t0=$SECONDS
# The launcher is given on every configure, so that a build made before it
# had one gets it too.
in_root cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DSTUNDENPLAN_BENCH=OFF -DSTUNDENPLAN_REQUIRE_TESTS=OFF -DSTUNDENPLAN_PROGRAM= \
    >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    fail "cmake failed to configure in the $title root"
}
in_root ccache -z >/dev/null 2>&1
in_root cmake --build /build -j "$jobs" || fail "the build failed in the $title root"
build_time=$((SECONDS - t0))
# Hits and misses of this build, as ccache counts them (4.x and 3.x words).
ccache_figure=$(in_root ccache -s 2>/dev/null | awk '
    /^ *Hits:/ && !hits { hits = $2 } /^ *Misses:/ && !misses { misses = $2 }
    /^cache hit \((direct|preprocessed)\)/ { hits += $NF } /^cache miss/ { misses += $NF }
    END { if (hits != "" || misses != "") printf "ccache %d hits, %d misses", hits, misses }')

listed=$(in_root ctest --test-dir /build -N | sed -n 's/^ *Test *#[0-9]*: //p')
for name in "${required[@]}"; do
    grep -qE "^$name\$" <<<"$listed" ||
        fail "no test $name in the $title build (configure log: $dir/configure.log)"
done

# The tests that do not pass here yet are left out too, and said to be.
excluded='^$'
for entry in "${not_yet[@]}"; do
    excluded+="|^${entry%%|*}\$"
done

# Orca reads the installed package below: what it says comes from this
# root's Qt and Orca, so once is enough, and the package is what a user runs.
own_left_out_labels="^(${left_out_labels_list}|orca)\$"
t0=$SECONDS
in_root env QT_QPA_PLATFORM=offscreen ctest --test-dir /build -j "$jobs" --output-on-failure \
    -LE "$own_left_out_labels" -E "$excluded" | tee "$dir/ctest.log"
status=${PIPESTATUS[0]}
tests_time=$((SECONDS - t0))
# What the summary reads: CTest's log, and a skip for each test left out.
{
    cat "$dir/build/Testing/Temporary/LastTest.log" 2>/dev/null
    for entry in "${not_yet[@]}"; do
        printf 'SKIP   : %s %s\n' "${entry%%|*}" "${entry#*|}"
    done
} >"$dir/results.log"

summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' \
    "$dir/ctest.log" | tail -1)
read -r failed total <<<"${summary:-? ?}"

# The package of Debian 12 (build/, make package), installed with apt as on a
# system upgraded from Debian 12, and the tests that drive the program from
# outside run against /usr/bin/stundenplan: a dependency that apt cannot
# meet here, or a program that starts but misbehaves with this Qt, fails.
# While it is installed the root is this stage's alone, and it goes again
# afterwards.
t0=$SECONDS
rm -f "$dir/installed-results.log"
deb=build/stundenplan_$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$src/build/CMakeCache.txt" 2>/dev/null)_amd64.deb
installed_status=1
if [ ! -f "$src/$deb" ]; then
    echo "FAIL ($label): no $deb to install (make package builds it)" >&2
    printf 'Test: installed-package\nno %s to install (make package builds it)\nTest Failed.\n' "$deb" \
        >"$dir/installed-results.log"
else
    flock -x "$rootlock"
    "$here/in_root.sh" --net --src "$src" "$root" apt-get install -y -q "/src/$deb" \
        >"$dir/install.log" 2>&1
    installed=$?
    if [ $installed != 0 ]; then
        cat "$dir/install.log" >&2
        echo "FAIL ($label): apt cannot install $deb here" >&2
        { printf 'Test: installed-package\n'; cat "$dir/install.log"; printf 'Test Failed.\n'; } \
            >"$dir/installed-results.log"
    else
        in_root cmake -S /src -B /build -DSTUNDENPLAN_PROGRAM=/usr/bin/stundenplan \
            >>"$dir/configure.log" 2>&1 &&
            in_root env QT_QPA_PLATFORM=offscreen ctest --test-dir /build -j "$jobs" \
                --output-on-failure -L installable -LE "^(${left_out_labels_list})\$" -E "$excluded" |
            tee "$dir/installed-ctest.log"
        installed_status=${PIPESTATUS[0]}
        cp "$dir/build/Testing/Temporary/LastTest.log" "$dir/installed-results.log" 2>/dev/null
    fi
    # Gone again, and the build's own program the tests' again.
    "$here/in_root.sh" --src "$src" "$root" apt-get purge -y -q stundenplan >>"$dir/install.log" 2>&1
    in_root cmake -S /src -B /build -DSTUNDENPLAN_PROGRAM= >>"$dir/configure.log" 2>&1
    flock -s "$rootlock"
fi
installed_time=$((SECONDS - t0))
installed_summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' \
    "$dir/installed-ctest.log" 2>/dev/null | tail -1)
read -r installed_failed installed_total <<<"${installed_summary:-? ?}"

size=$(du -sh --one-file-system "$root" | cut -f1)
{
    echo "[figures] $label: $versions"
    [ -z "${index_note:-}" ] || echo "[figures] $label: $index_note"
    if [ "$failed" = 0 ]; then
        echo "[figures] $label: $total tests passed in ${tests_time} s: the in-process suites, random input, the program under Xvfb (at 100, 150 and 200 %), accessibility with the fuzz test, the lost display, weston"
    else
        echo "[figures] $label: $failed of $total tests FAILED (${tests_time} s)"
    fi
    if [ "$installed_status" = 0 ] && [ "$installed_failed" = 0 ]; then
        echo "[figures] $label: Debian 12's package installed with apt, and $installed_total tests passed against /usr/bin/stundenplan (the scenarios, the lost display, accessibility, Orca, weston) in ${installed_time} s"
    else
        echo "[figures] $label: Debian 12's package: FAILED, installed or tested ($installed_failed of $installed_total tests failed, ${installed_time} s)"
    fi
    echo "[figures] $label: root $root_figure ($size), configure and build ${build_time} s${ccache_figure:+ ($ccache_figure)}, whole stage $((SECONDS - started)) s"
    # What the suites report of themselves, as in the host's build.
    grep -ho '\[figures\].*' "$dir/results.log" 2>/dev/null |
        sed "s/^\[figures\]/[figures] $label:/"
} | tee "$dir/figures.txt"
[ "$installed_status" = 0 ] && [ "$installed_failed" = 0 ] || status=1
[ "$status" = 0 ] && [ "$failed" = 0 ] || status=1
exit "$status"
