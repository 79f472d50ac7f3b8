#!/bin/bash
# Checks what the Debian package declares and what it holds, unpacks it into
# a scratch root and runs the installed program under Xvfb.
#
#   package_test.sh PACKAGE VERSION
#
# VERSION is the project's, which the package must carry.
set -euo pipefail

deb=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
app_id=de.stundenplan.stundenplan

fail() {
    echo "FAIL (package): $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[ -f "$deb" ] || fail "no package $deb (make package builds it)"

# The project's version, as the changelog and the AppStream data have it
# (the test version).
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
    fail "the package's version is $(dpkg-deb -f "$deb" Version), the project's $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6uitools6 qt6-qpa-plugins fonts-liberation2; do
    grep -qE "(^|[ ,|])$needed([ ,(]|$)" <<<"$depends" || fail "does not depend on $needed"
done
# Qt's Wayland plugin, for a Wayland session without Xwayland, comes along
# unless left out on purpose: X11 alone needs none.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -qE "(^|[ ,|])qt6-wayland([ ,(]|$)" <<<"$recommends" || fail "does not recommend qt6-wayland"
grep -qE "(^|[ ,|])qt6-wayland([ ,(]|$)" <<<"$depends" && fail "depends on qt6-wayland, which X11 does not need"
# Every dependency is satisfied on this machine (the first of alternatives).
while read -r name; do
    [ -z "$name" ] && continue
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" ||
        fail "dependency $name is not installed here"
done < <(tr ',' '\n' <<<"$depends" | sed 's/|.*//; s/(.*)//; s/ //g')

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/stundenplan \
    ./usr/share/doc/stundenplan/copyright \
    ./usr/share/doc/stundenplan/changelog.gz \
    ./usr/share/man/man1/stundenplan.1.gz \
    ./usr/share/applications/$app_id.desktop \
    ./usr/share/metainfo/$app_id.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg \
    $(for size in 16 32 48 64 128 256; do
        echo "./usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
    done); do
    grep -qxF "$file" <<<"$contents" || fail "package lacks $file"
done
if grep -qE 'tst_|stundenplan_noform|wmdelete' <<<"$contents"; then
    fail "package carries test programs"
fi

# dpkg would install it here: the dependencies check out (no changes made).
if [ "$(id -u)" = 0 ]; then
    dpkg --no-act -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i refuses it"; }
fi

dpkg-deb -x "$deb" "$work/root"
# The desktop entry and the AppStream metainfo as the source has them, which
# the tests desktop.validate and metainfo.validate check.
resources=$(cd "$here/../../resources" && pwd)
for file in applications/$app_id.desktop metainfo/$app_id.metainfo.xml; do
    cmp -s "$work/root/usr/share/$file" "$resources/$(basename "$file")" ||
        fail "the package's $file is not resources/$(basename "$file")"
done
program="$work/root/usr/bin/stundenplan"
if ldd "$program" | grep -q Qt6Test; then
    fail "the program links the test library"
fi
file "$program" | grep -q ', stripped' || fail "the program is not stripped: $(file "$program")"
if readelf -d "$program" | grep -qE 'RPATH|RUNPATH'; then
    fail "the program carries a library search path: $(readelf -d "$program" | grep -E 'RPATH|RUNPATH')"
fi
# Built as Debian builds a package (cmake/debianbuildflags.cmake): every
# feature hardening-check looks for is there, none "no".
# Debian 12's C start files (Scrt1.o, crti.o) carry no CET marker, so the
# linker gives none to any program there, however its own code is compiled;
# where they carry it, control-flow protection is required too.
waived=()
if ! readelf -n "$(c++ -print-file-name=Scrt1.o)" | grep -q IBT; then
    waived=(--nocfprotection)
    echo "control-flow protection not required: the C start files have no CET marker"
fi
hardening=0
hardening-check "${waived[@]}" "$program" >"$work/hardening.log" 2>&1 || hardening=$?
sed "s|$work/root||" "$work/hardening.log"
if [ "${#waived[@]}" != 0 ]; then
    sed -i '/Control flow integrity:/d' "$work/hardening.log"
fi
if [ "$hardening" != 0 ] || grep -qE ':[[:space:]]+no\b' "$work/hardening.log"; then
    fail "hardening-check finds features missing (status $hardening)"
fi
grep -q '^License: MIT' "$work/root/usr/share/doc/stundenplan/copyright" ||
    fail "the copyright file does not name the MIT licence"
# Debian's own check of the package: any tag it reports, information
# included, fails the test (its remarks on stderr, such as running as root,
# are not tags).
lintian --display-info --fail-on error,warning,info "$deb" >"$work/lintian.log" 2>"$work/lintian.err" ||
    { cat "$work/lintian.log" "$work/lintian.err"; fail "lintian reports tags"; }
if [ -s "$work/lintian.log" ]; then
    cat "$work/lintian.log"
    fail "lintian reports something"
fi
echo "lintian: nothing to report"
# The installed program, as a user starts it.
env -u STUNDENPLAN_PROGRAM "$here/program_test.sh" window "$program"
echo "PASS (package): $(basename "$deb")"
