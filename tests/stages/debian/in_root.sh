#!/bin/bash
# Runs a command as root inside the Debian root of a Debian stage: the step
# into the root of each of the stage's tests.
#
#   in_root.sh [--net] [--src DIR] [--build DIR] [--ccache DIR] [--results DIR]
#              [--bind DIR] [--bind-ro DIR] [--overlay] [--install PACKAGE]
#              ROOT|--release RELEASE COMMAND [ARG...]
#
# The command runs in mount, PID, IPC, UTS and (without --net) network
# namespaces of its own: every mount made here (/proc, /sys, /dev, a private
# /dev/shm and /tmp, the sources, the build folder) and every process started
# inside (Xvfb, dbus-daemon, the program) ends with the command, and with
# this script when it is killed, even with SIGKILL. Nothing stays mounted on
# the host and nothing is left running.
#
#   --release RELEASE
#                the root of RELEASE (releases.sh) in the cache folder
#                (make_root.sh makes it), held with its lock shared, so that
#                no refresh changes it meanwhile, and its compiler cache
#                (--ccache); run as a user, the script runs itself again
#                through sudo, or the test is skipped (asroot.sh)
#   --net        the host's network, for apt-get; without it the command has
#                a loopback of its own and nothing else, so that Xvfb's and
#                D-Bus's abstract sockets never meet the host's
#   --src DIR    DIR is seen read-only as /src inside
#   --build DIR  DIR is seen writable as /build inside
#   --ccache DIR DIR is seen writable as /ccache inside, ccache's folder
#                there (CCACHE_DIR): one per release, kept outside the root
#                so that making a root anew keeps the compiled objects
#   --results DIR
#                DIR is seen writable as /results inside, where the build
#                inside leaves its tests' results (tests/CMakeLists.txt)
#   --bind DIR, --bind-ro DIR
#                DIR is seen at its own path inside, writable or read-only,
#                for a build whose files name the paths of the host (the
#                Windows build); each may be given more than once
#   --overlay    the root and the build folder are seen with a layer of this
#                command's own on top, which ends with it: what it installs
#                or writes there is its alone, and other commands in the
#                same root and build meanwhile see none of it
#   --install PACKAGE
#                the Debian package file PACKAGE installed with apt-get
#                before the command (with --overlay, into its layer)
#
# The STUNDENPLAN_* variables of the caller go in (but STUNDENPLAN_CACHE, a
# folder of the host) and SOURCE_DATE_EPOCH, for the builds that write
# times, and CCACHE_DIR with --ccache; nothing else of its environment does.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
arguments=("$@")
isolate_net=--net
src=
build=
ccache=
results=
overlay=
install=
release=
binds=
while [ $# -gt 0 ]; do
    case $1 in
    --net)
        isolate_net=
        shift
        ;;
    --src | --build | --ccache | --results | --install | --release)
        [ $# -ge 2 ] || { echo "in_root.sh: $1 needs a value" >&2; exit 2; }
        case $1 in
        --src) src=$(realpath "$2") ;;
        --build) build=$2 ;;
        --ccache) ccache=$2 ;;
        --results) results=$2 ;;
        --install) install=$(realpath "$2") ;;
        --release) release=$2 ;;
        esac
        shift 2
        ;;
    --bind | --bind-ro)
        [ $# -ge 2 ] || { echo "in_root.sh: $1 needs a value" >&2; exit 2; }
        mkdir -p "$2"
        binds+="${1#--bind}=$(realpath "$2") "
        shift 2
        ;;
    --overlay)
        overlay=1
        shift
        ;;
    *) break ;;
    esac
done

if [ -n "$release" ]; then
    RELEASE=$release
    # shellcheck source-path=SCRIPTDIR source=releases.sh
    . "$here/releases.sh"
    # shellcheck source-path=SCRIPTDIR source=asroot.sh
    . "$here/asroot.sh"
    export STUNDENPLAN_CACHE=${STUNDENPLAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stundenplan}
    as_root "The $title stage" "$0" "${arguments[@]}"
    root=$STUNDENPLAN_CACHE/roots/$suite
    [ -n "$ccache" ] || ccache=$STUNDENPLAN_CACHE/ccache-$suite
    [ -f "$root/.made" ] || {
        echo "in_root.sh: no $title root at $root (make_root.sh $RELEASE makes it)" >&2
        exit 1
    }
    # The lock is inherited by the command's processes, and let go with them.
    exec {lock}>"$root.lock"
    flock -s "$lock"
else
    root=$1
    shift
fi
root=$(realpath "$root")
[ -x "$root/usr/bin/apt-get" ] || {
    echo "in_root.sh: no Debian root at $root" >&2
    exit 1
}
[ $# -gt 0 ] || set -- /bin/bash
for dir in build ccache results; do
    if [ -n "${!dir}" ]; then
        mkdir -p "${!dir}"
        printf -v "$dir" '%s' "$(realpath "${!dir}")"
    fi
done
[ -z "$install" ] || [ -f "$install" ] || {
    echo "in_root.sh: no package $install" >&2
    exit 1
}

# PID 1 of the new namespaces. Propagation is made private first, so that no
# mount reaches the host where / is a shared mount. The command runs as a
# child rather than in this shell's place: PID 1 inherits every orphaned
# process, and bash reaps them while it waits, where ctest would leave them
# as zombies that still answer `kill -0`.
inner='
set -e
root=$1 src=$2 build=$3 ccache=$4 results=$5 overlay=$6 install=$7 isolated=$8 binds=$9
shift 9
mount --make-rprivate /
if [ -n "$overlay" ]; then
    # The layers on a tmpfs over /mnt, which only this namespace sees.
    layers=/mnt
    mount -t tmpfs -o mode=0755 layers "$layers"
    for layer in root build; do
        lower=$root
        [ $layer = root ] || lower=$build
        [ -n "$lower" ] || continue
        mkdir -p "$layers/$layer/upper" "$layers/$layer/work" "$layers/$layer/merged"
        mount -t overlay overlay -o "lowerdir=$lower,upperdir=$layers/$layer/upper,workdir=$layers/$layer/work" \
            "$layers/$layer/merged"
    done
    root=$layers/root/merged
    [ -z "$build" ] || build=$layers/build/merged
else
    # The root a mount point of its own, as / is: inside, unshare can then
    # make a namespace of its own with a /proc of its own (session.sh).
    mount --bind "$root" "$root"
fi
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
for pair in "build=$build" "ccache=$ccache" "results=$results"; do
    dir=${pair#*=}
    [ -n "$dir" ] || continue
    mkdir -p "$root/${pair%%=*}"
    mount --bind "$dir" "$root/${pair%%=*}"
done
for bind in $binds; do
    dir=${bind#*=}
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
    [ "${bind%%=*}" != -ro ] || mount -o remount,bind,ro "$root$dir"
done
[ -z "$ccache" ] || STAGE_ENV="$STAGE_ENV CCACHE_DIR=/ccache"
if [ -n "$isolated" ]; then
    ip link set lo up 2>/dev/null || true
else
    cp /etc/resolv.conf "$root/etc/resolv.conf"
fi
run() {
    chroot "$root" /usr/bin/env -i \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
        $STAGE_ENV "$@"
}
if [ -n "$install" ]; then
    cp "$install" "$root/tmp/"
    run apt-get install -y -q "/tmp/$(basename "$install")" >"$root/tmp/install.log" 2>&1 || {
        cat "$root/tmp/install.log" >&2
        echo "in_root.sh: apt-get cannot install $(basename "$install") here" >&2
        exit 1
    }
fi
set +e
run "$@" &
child=$!
wait $child
'
STAGE_ENV=$(env | grep -E '^(STUNDENPLAN_[A-Z0-9_]+|SOURCE_DATE_EPOCH)=[^ ]*$' |
    grep -v '^STUNDENPLAN_CACHE=' | tr '\n' ' ' || true)
export STAGE_ENV
# --kill-child: when this script ends, PID 1 inside gets SIGKILL, and with it
# every process of the namespace; the mounts go with the namespace.
exec unshare --mount --pid --ipc --uts $isolate_net --fork --kill-child \
    bash -c "$inner" in-root "$root" "$src" "$build" "$ccache" "$results" "$overlay" "$install" \
    "$isolate_net" "$binds" "$@"
