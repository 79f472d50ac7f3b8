# shellcheck shell=bash disable=SC2034
# The Debian releases the Debian stages run on, and what each needs: sourced
# by stage_test.sh and make_root.sh with RELEASE set (trixie or testing).
#
# A test that needs a package in the roots adds it to common_packages (or to
# one release's packages where the name differs between them); a test that
# must run there adds its name to required. A changed list is installed into
# the existing roots on the next run; nothing has to be made anew.
#
# Sets: title (for messages), label (in the figures), suite (also the root's
# folder name), sources (sources.list), apt_options (the root's own apt
# settings), packages, required, left_out_labels_list, not_yet.

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

# What the build and the suites need on every release: the program's
# packages, as the Makefile's RUN_PACKAGES (these releases have no
# libqt6opengl6-dev: qt6-base-dev carries the OpenGL module's files), Ninja,
# ccache, and the tools of the suites run there. The package, format,
# desktop-file and Windows resource checks are the same on every system and
# stay with the host's build.
common_packages=(cmake g++ make ninja-build ccache qt6-base-dev qt6-tools-dev libgl-dev qt6-qpa-plugins
    fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra xvfb xdotool xclip imagemagick x11-utils
    libx11-dev dbus-daemon dbus-bin strace at-spi2-core libglib2.0-bin x11-xserver-utils python3
    orca speech-dispatcher-espeak-ng openbox weston xwayland qt6-wayland pkg-config)

# The tiers of the host's build left out here, by their CTest labels: the
# checks of the source tree are the same on every system, the package is
# Debian 12's, and the home test is about the home of whoever runs the
# tests, which the root does not share.
left_out_labels_list='source|package|isolation'

# The tests that must be in the build on every release (CTest names, as
# regular expressions): a build that configured without one of them fails
# the stage rather than passing with less.
required=(tst_randomsource tst_stringgrid tst_mainwindow tst_application tst_randominput
    tst_accessibility tst_scaling tst_textfit 'program\.window' 'program\.generate'
    'program\.strace' 'program\.scale-200' 'accessibility\.fuzz' 'accessibility\.introspect'
    'accessibility\.orca' 'display\.killed-a11y' 'display\.cut'
    'wayland\.native-window' 'wayland\.native-mouse' 'wayland\.native-close-box'
    'wayland\.native-close-request' 'wayland\.native-scale-200' 'wayland\.xwayland-window'
    'atspiguard\.reproducers')

# Tests that do not pass on a release yet: left out there, each with why, and
# counted as a skip by the summary (so CI lists them in tests/skips.txt).
# Entries are "CTest name|why".
not_yet=()

case ${RELEASE:-} in
trixie)
    title="Debian 13"
    label=debian13
    suite=trixie
    sources=("deb $mirror trixie main"
        "deb $mirror trixie-updates main"
        "deb $security trixie-security main")
    apt_options=
    packages=("${common_packages[@]}" libweston-14-dev)
    ;;
testing)
    title="Debian testing"
    label=debian-testing
    suite=testing
    # Testing has no -updates suite; its security suite is testing-security.
    sources=("deb $mirror testing main"
        "deb $security testing-security main")
    # The archive of testing can stand still past its index's Valid-Until
    # (while the release team holds it): the stage uses it anyway and says so.
    apt_options='Acquire::Check-Valid-Until "false";'
    packages=("${common_packages[@]}" libweston-16-dev)
    ;;
*)
    echo "releases.sh: no Debian release '${RELEASE:-}' (trixie or testing)" >&2
    return 1
    ;;
esac
