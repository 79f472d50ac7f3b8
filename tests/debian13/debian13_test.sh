#!/bin/bash
# The Debian 13 stage of `make test`: the program and its tests built and run
# on Debian 13 (trixie) with its Qt 6.8, in a Debian root of their own.
#
#   debian13_test.sh STAGE-DIR
#
# STAGE-DIR (build-debian13, see debian13.mk) keeps root/, the Debian 13
# root, made on the first run with debootstrap and brought up to date on
# every later one (make_root.sh), and build/, the build made inside it from
# the sources, which it sees read-only as /src. Inside, the build runs the
# suites that depend on the system: the in-process tests, the random input,
# the real program under Xvfb (on scaled desktops too), accessibility with the
# fuzz test, and the lost display. Only apt-get has the network. Each step
# runs in namespaces of its own (in_root.sh), so an interrupted run leaves no
# mount and no process behind; the next run goes on from where it was.
#
# Needs root. Prints the figures and leaves them in STAGE-DIR/figures.txt.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
root=$dir/root
jobs=${JOBS:-2}
started=$SECONDS

# What the build and the suites need inside: the program's packages, as the
# Makefile's RUN_PACKAGES (trixie has no libqt6opengl6-dev: qt6-base-dev
# carries the OpenGL module's files), Ninja, and the tools of the suites run
# here. The package, format, desktop-file and Windows resource checks are the
# same on every system and stay with the host's build.
packages=(cmake g++ make ninja-build qt6-base-dev qt6-tools-dev libgl-dev qt6-qpa-plugins
    fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra xvfb xdotool xclip imagemagick x11-utils
    libx11-dev dbus-daemon strace at-spi2-core libglib2.0-bin x11-xserver-utils)
# Tests of the host's build left out here, and the groups that must be there.
# The home test is about the home of whoever runs the tests, which the root
# does not share.
left_out='^(layers|format|package|desktop\.validate|metainfo\.validate|tst_winresources|isolation\.home)$'
required=(tst_randomsource tst_stringgrid tst_mainwindow tst_application tst_randominput
    tst_accessibility tst_scaling 'program\.window' 'program\.generate' 'program\.strace'
    'program\.scale-200'
    'accessibility\.fuzz' 'accessibility\.introspect' 'display\.killed-a11y' 'display\.cut')

fail() {
    echo "FAIL (debian13): $*" >&2
    printf '[figures] debian13: FAILED: %s\n' "$*" >>"$dir/figures.txt"
    exit 1
}

[ "$(id -u)" = 0 ] || fail "needs root"
# One stage at a time in a folder; the other one's figures stay.
exec {lock}>"$dir/.lock"
if ! flock -n "$lock"; then
    echo "FAIL (debian13): another Debian 13 stage runs in $dir" >&2
    exit 1
fi
# A log of an earlier run must not stand in for this one's.
rm -f "$dir/figures.txt" "$dir/build/Testing/Temporary/LastTest.log"

in_root() { "$here/in_root.sh" --src "$src" --build "$dir/build" "$root" "$@"; }

# The whole of debootstrap's and apt-get's output goes to root.log; the
# terminal gets what was done.
root_log=$dir/root.log
"$here/make_root.sh" "$root" "${packages[@]}" 2>&1 | tee "$root_log" |
    grep --line-buffered -E '^(Making|Note|I: Base system|E:|W:|\[root\])'
made=${PIPESTATUS[0]}
if [ "$made" != 0 ]; then
    tail -20 "$root_log" >&2
    fail "the Debian 13 root could not be made (log: $root_log)"
fi
root_figure="$(sed -n 's/^\[root\] //p' "$root_log" | tail -1)"

versions=$(in_root /bin/sh -c 'echo "Debian $(cat /etc/debian_version), Qt $(qtpaths6 --qt-version), $(g++ --version | sed -n "1s/.*) //p" | sed "s/^/GCC /"), CMake $(cmake --version | sed -n "1s/.* //p")"') ||
    fail "the Debian 13 root does not answer"
echo "Debian 13 stage: $versions"

t0=$SECONDS
in_root cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTUNDENPLAN_BENCH=OFF -DSTUNDENPLAN_REQUIRE_TESTS=OFF >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    fail "cmake failed to configure in the Debian 13 root"
}
in_root cmake --build /build -j "$jobs" || fail "the build failed in the Debian 13 root"
build_time=$((SECONDS - t0))

listed=$(in_root /bin/sh -c 'cd /build && ctest -N' | sed -n 's/^ *Test *#[0-9]*: //p')
for name in "${required[@]}"; do
    grep -qE "^$name\$" <<<"$listed" ||
        fail "no test $name in the Debian 13 build (configure log: $dir/configure.log)"
done

t0=$SECONDS
in_root /bin/sh -c "cd /build && QT_QPA_PLATFORM=offscreen ctest -j $jobs --output-on-failure \
    -E '$left_out'" | tee "$dir/ctest.log"
status=${PIPESTATUS[0]}
tests_time=$((SECONDS - t0))

summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' \
    "$dir/ctest.log" | tail -1)
read -r failed total <<<"${summary:-? ?}"
size=$(du -sh --one-file-system "$root" | cut -f1)
{
    echo "[figures] debian13: $versions"
    if [ "$failed" = 0 ]; then
        echo "[figures] debian13: $total tests passed in ${tests_time} s: the in-process suites, random input, the program under Xvfb (at 100, 150 and 200 %), accessibility with the fuzz test, the lost display"
    else
        echo "[figures] debian13: $failed of $total tests FAILED (${tests_time} s)"
    fi
    echo "[figures] debian13: root $root_figure ($size), configure and build ${build_time} s, whole stage $((SECONDS - started)) s"
    # What the suites report of themselves, as in the host's build.
    grep -ho '\[figures\].*' "$dir/build/Testing/Temporary/LastTest.log" 2>/dev/null |
        sed 's/^\[figures\]/[figures] debian13:/'
} | tee "$dir/figures.txt"
[ "$status" = 0 ] && [ "$failed" = 0 ] || status=1
exit "$status"
