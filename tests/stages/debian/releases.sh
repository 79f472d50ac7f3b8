# shellcheck shell=bash disable=SC2034
# The Debian releases the Debian stages run on, and what each needs: sourced
# by stage_test.sh and make_root.sh with RELEASE set (trixie or testing).
#
# A test that needs a package in the roots adds it to common_packages (or to
# one release's packages where the name differs between them). A changed
# list is installed into the existing roots on the next run; nothing has to
# be made anew. The build in a root configures with every test required
# (STUNDENPLAN_REQUIRE_TESTS), so that a tool missing there fails the stage
# rather than passing with less.
#
# Sets: title (for messages), label (in the figures, and the stage's tests'
# names), suite (also the root's folder name), sources (sources.list),
# apt_options (the root's own apt settings), packages.

mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}

# What the build and the suites need on every release: the program's
# packages, as the Makefile's RUN_PACKAGES (these releases have no
# libqt6opengl6-dev: qt6-base-dev carries the OpenGL module's files), Ninja,
# ccache, and the tools of the suites run there. The checks of the source
# tree and of the package and the home test are the same on every system,
# or about the host's, and stay with the host's build
# (STUNDENPLAN_HOST_CHECKS).
common_packages=(cmake g++ make ninja-build ccache qt6-base-dev qt6-tools-dev libgl-dev qt6-qpa-plugins
    fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra xvfb xdotool xclip imagemagick x11-utils
    libx11-dev dbus-daemon dbus-bin strace at-spi2-core libglib2.0-bin x11-xserver-utils python3
    orca speech-dispatcher-espeak-ng openbox weston xwayland qt6-wayland pkg-config)

# What the Windows build and stage need in the Debian 13 root besides those:
# MinGW-w64 and the root's moc, rcc and uic, which are of the Qt for
# Windows' release (scripts/windows-build.sh, and scripts/windows-qt.sh,
# which builds that Qt here: dpkg-source for apt-get source, xz for the
# sources and the archive); Wine and what drives and reads its programs;
# NSIS and zip for the downloads.
windows_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 qt6-base-dev-tools
    qt6-tools-dev-tools dpkg-dev xz-utils perl wine wine64 icoutils unzip nsis zip)

case ${RELEASE:-} in
trixie)
    title="Debian 13"
    label=debian13
    suite=trixie
    # Its sources too, and the cross compiler: the Windows build runs here,
    # and `make windows-qt` builds the Qt for Windows here from Debian's
    # qt6-base (scripts/windows-qt.sh).
    sources=("deb $mirror trixie main"
        "deb $mirror trixie-updates main"
        "deb $security trixie-security main"
        "deb-src $mirror trixie main"
        "deb-src $mirror trixie-updates main"
        "deb-src $security trixie-security main")
    apt_options=
    packages=("${common_packages[@]}" libweston-14-dev "${windows_packages[@]}")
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
