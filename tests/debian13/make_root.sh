#!/bin/bash
# Makes the Debian 13 (trixie) root of the Debian 13 stage, or brings an
# existing one up to date.
#
#   make_root.sh ROOT PACKAGE...
#
# First run: debootstrap --variant=minbase in two stages (the second inside
# the root through in_root.sh, with dpkg's fsyncs off and documentation left
# out), then apt-get installs the packages. Later runs: apt-get update,
# upgrade and install of whatever is missing; with nothing to do that takes
# about ten seconds. A root whose making was cut short (no ROOT/.made) is
# made anew; a run of apt-get cut short is finished by the next run. Without
# the network a complete root is used as it is, with a note. Needs root,
# debootstrap and util-linux's unshare on the host.
#
# The last line of the output says what the root was: "[root] made in N s"
# or "[root] brought up to date in N s", or "[root] used as it was".
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$1
shift
packages=("$@")
mirror=${DEBIAN13_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN13_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
suite=trixie
started=$SECONDS

in_root() { "$here/in_root.sh" "$@"; }

if [ ! -f "$root/.made" ]; then
    echo "Making the Debian 13 root in $root (debootstrap, a few minutes)"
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

    cat >"$root/etc/apt/sources.list" <<END
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
END
    cat >"$root/etc/apt/apt.conf.d/90stage" <<'END'
APT::Install-Recommends "false";
APT::Install-Suggests "false";
APT::Keep-Downloaded-Packages "false";
Acquire::Languages "none";
Acquire::Retries "3";
Dpkg::Use-Pty "false";
END
    # No service starts inside the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod +x "$root/usr/sbin/policy-rc.d"
    touch "$root/.made"
    how=made
else
    how="brought up to date"
fi

# The packages last installed completely are recorded in ROOT/.installed. A
# run of dpkg or apt-get that was cut short is finished first.
wanted=$(printf '%s\n' "${packages[@]}" | sort | tr '\n' ' ')
if ! in_root --net "$root" /bin/sh -ec '
    dpkg --configure -a
    apt-get -q update
    apt-get -q -y -f install
    apt-get -q -y -o Dpkg::Options::=--force-confold dist-upgrade
    apt-get -q -y install "$@"
    apt-get -q -y autoremove --purge
    apt-get clean
' sh "${packages[@]}"; then
    if [ "$how" = made ] || [ "$(cat "$root/.installed" 2>/dev/null)" != "$wanted" ]; then
        echo "The Debian 13 root could not be made: apt-get failed (see above)" >&2
        exit 1
    fi
    echo "Note: apt-get failed (no network?); the Debian 13 root is used as it was"
    echo "[root] used as it was"
    exit 0
fi
echo "$wanted" >"$root/.installed"
echo "[root] $how in $((SECONDS - started)) s"
