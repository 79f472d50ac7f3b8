#!/bin/bash
# Installs those of the named Debian packages that are missing, as root or
# through sudo. Where there is no apt, it checks the named commands instead
# and says which are missing.
#
#   install-packages.sh PURPOSE "COMMAND ..." PACKAGE ...
set -euo pipefail

purpose=$1
commands=$2
shift 2

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    missing=
    for command in $commands; do
        command -v "$command" >/dev/null || missing="$missing $command"
    done
    if [ -n "$missing" ]; then
        echo "No apt-get here to install what $purpose needs; missing:$missing. Install them with your system's tools (with Qt 6's development files), or build with CMake alone as README.md describes under \"Plain CMake\"." >&2
        exit 1
    fi
    exit 0
fi

missing=$(for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        echo "$package"
done | tr '\n' ' ')
missing=${missing% }
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    echo "Missing Debian packages for $purpose: $missing. Installing them needs root; as root run: apt-get update && apt-get install $missing" >&2
    exit 1
fi
echo "Installing for $purpose: $missing"
# Another installation that runs (a stage's, started beside this one) is
# waited for.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" apt-get "${wait_for_lock[@]}" update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -q \
    --no-install-recommends $missing
