#!/bin/bash
# Runs a command as root inside the Debian root of a Debian stage.
#
#   in_root.sh [--net] [--src DIR] [--build DIR] [--ccache DIR] ROOT COMMAND [ARG...]
#
# The command runs in mount, PID, IPC, UTS and (without --net) network
# namespaces of its own: every mount made here (/proc, /sys, /dev, a private
# /dev/shm and /tmp, the sources, the build folder) and every process started
# inside (Xvfb, dbus-daemon, the program) ends with the command, and with
# this script when it is killed, even with SIGKILL. Nothing stays mounted on
# the host and nothing is left running.
#
#   --net        the host's network, for apt-get; without it the command has
#                a loopback of its own and nothing else, so that Xvfb's and
#                D-Bus's abstract sockets never meet the host's
#   --src DIR    DIR is seen read-only as /src inside
#   --build DIR  DIR is seen writable as /build inside
#   --ccache DIR DIR is seen writable as /ccache inside, ccache's folder
#                there (CCACHE_DIR): one per release, kept outside the root
#                so that making a root anew keeps the compiled objects
#
# The STUNDENPLAN_* variables of the caller go in (but STUNDENPLAN_CACHE, a
# folder of the host), and CCACHE_DIR with --ccache; nothing else of its
# environment does.
set -euo pipefail

isolate_net=--net
src=
build=
ccache=
while [ $# -gt 0 ]; do
    case $1 in
    --net)
        isolate_net=
        shift
        ;;
    --src)
        src=$(realpath "$2")
        shift 2
        ;;
    --build)
        build=$(realpath "$2")
        shift 2
        ;;
    --ccache)
        mkdir -p "$2"
        ccache=$(realpath "$2")
        shift 2
        ;;
    *) break ;;
    esac
done
root=$(realpath "$1")
shift
[ -x "$root/usr/bin/apt-get" ] || {
    echo "in_root.sh: no Debian root at $root" >&2
    exit 1
}
[ $# -gt 0 ] || set -- /bin/bash

# PID 1 of the new namespaces. Propagation is made private first, so that no
# mount reaches the host where / is a shared mount. The command runs as a
# child rather than in this shell's place: PID 1 inherits every orphaned
# process, and bash reaps them while it waits, where ctest would leave them
# as zombies that still answer `kill -0`.
inner='
set -e
root=$1 src=$2 build=$3 ccache=$4 isolated=$5
shift 5
mount --make-rprivate /
mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
mount -t tmpfs -o nosuid,nodev,mode=1777 tmp "$root/tmp"
if [ -n "$src" ]; then
    mkdir -p "$root/src"
    mount --bind "$src" "$root/src"
    mount -o remount,bind,ro "$root/src"
fi
if [ -n "$build" ]; then
    mkdir -p "$root/build"
    mount --bind "$build" "$root/build"
fi
if [ -n "$ccache" ]; then
    mkdir -p "$root/ccache"
    mount --bind "$ccache" "$root/ccache"
    STAGE_ENV="$STAGE_ENV CCACHE_DIR=/ccache"
fi
if [ -n "$isolated" ]; then
    ip link set lo up 2>/dev/null || true
else
    cp /etc/resolv.conf "$root/etc/resolv.conf"
fi
set +e
chroot "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    $STAGE_ENV "$@" &
child=$!
wait $child
'
STAGE_ENV=$(env | grep -E '^STUNDENPLAN_[A-Z0-9_]+=[^ ]*$' | grep -v '^STUNDENPLAN_CACHE=' | tr '\n' ' ' || true)
export STAGE_ENV
[ -z "$build" ] || mkdir -p "$build"
# --kill-child: when this script ends, PID 1 inside gets SIGKILL, and with it
# every process of the namespace; the mounts go with the namespace.
exec unshare --mount --pid --ipc --uts $isolate_net --fork --kill-child \
    bash -c "$inner" in-root "$root" "$src" "$build" "$ccache" "$isolate_net" "$@"
