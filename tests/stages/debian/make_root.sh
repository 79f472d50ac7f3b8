#!/bin/bash
# Makes the Debian root of a Debian stage, or brings it up to date when it is
# stale; a root that is neither is used as it is, without the network. The
# fixture of every test of the stage (tests/stages/debian/CMakeLists.txt).
#
#   make_root.sh RELEASE
#
# RELEASE (trixie or testing) says the suite, the sources and the packages
# (releases.sh). The root is kept outside the clone, shared by every clone
# of the user, in $STUNDENPLAN_CACHE/roots/<suite> (by default
# ~/.cache/stundenplan). It keeps what it is in three files:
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
# While it makes or refreshes the root it holds the root's lock alone; the
# tests that use the root hold it shared (in_root.sh). Needs root (as_root),
# debootstrap and util-linux's unshare on the host. The last line of the
# output says what the root was: "[figures] LABEL: root made in N s", "...
# refreshed in N s", "... packages added in N s" or "... used as it was
# (refreshed 3 h ago)", with its size; an archive whose index has expired
# (testing's, while it stands still) is used all the same, with a figure
# that says so.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
RELEASE=$1
# shellcheck source-path=SCRIPTDIR source=releases.sh
. "$here/releases.sh"
# shellcheck source-path=SCRIPTDIR source=asroot.sh
. "$here/asroot.sh"
export STUNDENPLAN_CACHE=${STUNDENPLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stundenplan}
as_root "The $title stage" "$0" "$@"
"$here/../../../scripts/install-packages.sh" "the Debian stages" "debootstrap unshare flock" \
    debootstrap util-linux
max_age=${STUNDENPLAN_ROOT_MAX_AGE:-86400}
started=$SECONDS
root=$STUNDENPLAN_CACHE/roots/$suite
mkdir -p "$STUNDENPLAN_CACHE/roots"
exec {lock}>"$root.lock"
if ! flock -n -x "$lock"; then
    echo "$title root: waiting for the stages of other clones that use $root"
    flock -x "$lock"
fi

in_root() { "$here/in_root.sh" "$@"; }

# What the root was, with its size, and the archive's index if it expired.
said() {
    local index index_date valid_until
    echo "[figures] $label: root $1 ($(du -sh --one-file-system "$root" | cut -f1))"
    index=$(find "$root"/var/lib/apt/lists -name "*_dists_${suite}_InRelease" 2>/dev/null | head -1)
    [ -n "$index" ] || return 0
    index_date=$(sed -n 's/^Date: //p' "$index" | head -1)
    valid_until=$(sed -n 's/^Valid-Until: //p' "$index" | head -1)
    if [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]; then
        echo "[figures] $label: the archive's index is from $(date -u -d "$index_date" +%F), expired $(date -u -d "$valid_until" +%F); used anyway"
    fi
}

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
        said "used as it was (refreshed $(ago "$refreshed"))"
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
    said "used as it was (refreshed $(ago "$refreshed"); this refresh failed)"
    exit 0
fi
echo "$wanted" >"$root/.installed"
[ "$how" = "packages added" ] || touch "$root/.refreshed"
said "$how in $((SECONDS - started)) s"
