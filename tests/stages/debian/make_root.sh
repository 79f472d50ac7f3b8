#!/bin/bash
# Makes the Debian root of a Debian stage, or brings it up to date when it is
# stale; a root that is neither is used as it is, without the network.
#
#   make_root.sh RELEASE ROOT
#
# RELEASE (trixie or testing) says the suite, the sources and the packages
# (releases.sh). The root keeps what it is in three files:
#
#   ROOT/.made       debootstrap's two stages went through
#   ROOT/.installed  the packages last installed completely (sorted, one line)
#   ROOT/.refreshed  its time: the last apt-get update and dist-upgrade that
#                    went through (a root without it, made before the file
#                    existed, counts from the time of .installed)
#
# A root without .made, one whose making was cut short, is made anew:
# debootstrap --variant=minbase in two stages (the second inside the root
# through in_root.sh, with dpkg's fsyncs off and documentation left out), then
# the packages. A root last refreshed more than a day ago
# (STUNDENPLAN_ROOT_MAX_AGE seconds, 86400 unless set), or whose sources have
# changed, is refreshed: apt-get update, dist-upgrade and the packages. A root
# whose package list has changed gets what is missing. Any other root is used
# as it is: that costs no network and well under a second. A run of dpkg or
# apt-get that was cut short is finished by the next run that uses apt-get.
# Without the network a complete root with the wanted packages is used as it
# is, with a note.
#
# The caller holds the root's lock (stage_test.sh). Needs root, debootstrap
# and util-linux's unshare on the host. The last line of the output says what
# the root was: "[root] made in N s", "[root] refreshed in N s", "[root]
# packages added in N s" or "[root] used as it was (refreshed 3 h ago)".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
RELEASE=$1
root=$2
# shellcheck source-path=SCRIPTDIR source=releases.sh
. "$here/releases.sh"
max_age=${STUNDENPLAN_ROOT_MAX_AGE:-86400}
started=$SECONDS

in_root() { "$here/in_root.sh" "$@"; }

# "40 min", "3 h", "2 days": how long ago a time in seconds was.
ago() {
    local seconds=$(($(date +%s) - $1))
    if [ "$seconds" -lt 3600 ]; then
        echo "$((seconds / 60)) min ago"
    elif [ "$seconds" -lt 172800 ]; then
        echo "$((seconds / 3600)) h ago"
    else
        echo "$((seconds / 86400)) days ago"
    fi
}

if [ ! -f "$root/.made" ]; then
    echo "Making the $title root in $root (debootstrap, a few minutes)"
    rm -rf --one-file-system "$root"
    mkdir -p "$root"
    debootstrap --variant=minbase --foreign --arch=amd64 "$suite" "$root" "$mirror"

    # In place before the second stage, so that it runs with them already:
    # no fsync after every file (the root can be made anew), no manuals,
    # documentation or translations.
    mkdir -p "$root/etc/dpkg/dpkg.cfg.d" "$root/etc/apt/apt.conf.d"
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/90unsafe-io"
    cat >"$root/etc/dpkg/dpkg.cfg.d/91nodoc" <<'END'
path-exclude=/usr/share/doc/*
path-include=/usr/share/doc/*/copyright
path-exclude=/usr/share/man/*
path-exclude=/usr/share/info/*
path-exclude=/usr/share/locale/*
END
    in_root --net "$root" /debootstrap/debootstrap --second-stage
    # No service starts inside the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod +x "$root/usr/sbin/policy-rc.d"
    rm -f "$root/.installed" "$root/.refreshed"
    touch "$root/.made"
    how=made
fi

# The sources and apt's settings are written on every run, so that a root
# follows a change of releases.sh; changed sources make the root stale.
{
    cat <<'END'
APT::Install-Recommends "false";
APT::Install-Suggests "false";
APT::Keep-Downloaded-Packages "false";
Acquire::Languages "none";
Acquire::Retries "3";
Dpkg::Use-Pty "false";
END
    [ -z "$apt_options" ] || echo "$apt_options"
} >"$root/etc/apt/apt.conf.d/90stage"
wanted_sources=$(printf '%s\n' "${sources[@]}")
if [ "$(cat "$root/etc/apt/sources.list" 2>/dev/null)" != "$wanted_sources" ]; then
    echo "$wanted_sources" >"$root/etc/apt/sources.list"
    rm -f "$root/.refreshed"
    sources_changed=yes
fi

wanted=$(printf '%s\n' "${packages[@]}" | sort -u | tr '\n' ' ')
installed=$(cat "$root/.installed" 2>/dev/null || true)
if [ -f "$root/.refreshed" ]; then
    refreshed=$(stat -c %Y "$root/.refreshed")
elif [ -z "${sources_changed:-}" ] && [ -f "$root/.installed" ]; then
    refreshed=$(stat -c %Y "$root/.installed")
else
    refreshed=0
fi
age=$(($(date +%s) - refreshed))

if [ -z "${how:-}" ]; then
    if [ "$age" -ge "$max_age" ] || [ "$age" -lt 0 ]; then
        how=refreshed
    elif [ "$installed" != "$wanted" ]; then
        how="packages added"
    else
        echo "[root] used as it was (refreshed $(ago "$refreshed"))"
        exit 0
    fi
fi

if [ "$how" = "packages added" ]; then
    steps='
    dpkg --configure -a
    apt-get -q update
    apt-get -q -y -f install
    apt-get -q -y install "$@"
    apt-get clean'
else
    steps='
    dpkg --configure -a
    apt-get -q update
    apt-get -q -y -f install
    apt-get -q -y -o Dpkg::Options::=--force-confold dist-upgrade
    apt-get -q -y install "$@"
    apt-get -q -y autoremove --purge
    apt-get clean'
fi
# The packages last installed completely are recorded in ROOT/.installed.
if ! in_root --net "$root" /bin/sh -ec "$steps" sh "${packages[@]}"; then
    if [ "$how" = made ] || [ "$installed" != "$wanted" ]; then
        echo "The $title root could not be made: apt-get failed (see above)" >&2
        exit 1
    fi
    echo "Note: apt-get failed (no network?); the $title root is used as it was"
    echo "[root] used as it was (refreshed $(ago "$refreshed"); this refresh failed)"
    exit 0
fi
echo "$wanted" >"$root/.installed"
[ "$how" = "packages added" ] || touch "$root/.refreshed"
echo "[root] $how in $((SECONDS - started)) s"
