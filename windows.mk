# The Windows build: cross-compiled with MinGW-w64 against a Qt for Windows
# in the Debian 13 root of the Debian stages, whose moc, rcc and uic are of
# that Qt's release (scripts/windows-build.sh says where the Qt comes from),
# and the downloads made from it. Included by the Makefile.
#
#   make windows            build-windows/stundenplan/, the folder that runs on
#                           Windows as is
#   make windows-installer  build-windows/stundenplan-<version>-setup.exe and
#                           build-windows/stundenplan-<version>-windows-x64.zip,
#                           both from that folder
#   make windows-qt         the Qt for Windows itself, built again from Debian 13's
#                           source packages in the Debian 13 root
#                           (scripts/windows-qt.sh), into
#                           $(STUNDENPLAN_CACHE)/windows-qt/
#
# Each needs root, as the Debian stages do: run as a user, through sudo. The
# Windows stage of `make test` builds the same with its tests
# (tests/stages/windows, `ctest --preset default -L windows`). Without a Qt
# for Windows it is skipped with a note; with STUNDENPLAN_REQUIRE_WINDOWS=1
# (as .ci/run sets) its absence is an error.

WINDOWS_DIR := build-windows
WINDOWS_BUILD := $(WINDOWS_DIR)/build

# This machine builds the previous release's installer for the stage's
# upgrade from it, as that release was built: cross-compiled here against
# its Qt for Windows with this machine's moc, rcc and uic.
WINDOWS_PACKAGES := cmake ninja-build g++-mingw-w64-x86-64-posix \
	qt6-base-dev qt6-tools-dev qt6-tools-dev-tools ccache nsis zip
WINDOWS_COMMANDS := cmake ninja x86_64-w64-mingw32-g++-posix makensis zip
# The root of the Windows build.
WINDOWS_ROOT_PACKAGES := debootstrap util-linux
WINDOWS_ROOT_COMMANDS := debootstrap unshare flock

.PHONY: windows windows-installer

windows:
	@$(INSTALL) "the Windows build" "$(WINDOWS_ROOT_COMMANDS)" $(WINDOWS_ROOT_PACKAGES)
	tests/stages/debian/make_root.sh trixie
	STUNDENPLAN_REQUIRE_WINDOWS=1 scripts/windows-build.sh $(WINDOWS_BUILD) -DBUILD_TESTING=OFF -- deploy

windows-installer:
	@$(INSTALL) "the Windows build" "$(WINDOWS_ROOT_COMMANDS)" $(WINDOWS_ROOT_PACKAGES)
	tests/stages/debian/make_root.sh trixie
	STUNDENPLAN_REQUIRE_WINDOWS=1 scripts/windows-build.sh $(WINDOWS_BUILD) -DBUILD_TESTING=OFF -- installer

# The Qt for Windows, built again from the sources that cmake/windows-qt.env
# names, which also holds the sha256 of the archive they give
# (scripts/windows-qt.sh), into the cache folder, where the Windows build
# takes it from. UiTools comes from Debian's qt6-tools, or where the mirror
# lacks its files from the git archive of qttools kept in ../shared
# (WINDOWS_QT_TOOLS_TARBALL), or one made from a clone of Qt's qttools
# (WINDOWS_QT_TOOLS_GIT); WINDOWS_QT_TOOLS_FROM=debian or fallback takes the
# one named. WINDOWS_QT_WORK keeps the build's logs.
include cmake/windows-qt.env
WINDOWS_QT_WORK ?= build-windows-qt
WINDOWS_QT_TOOLS_TARBALL ?= $(abspath $(CURDIR)/../shared/qt6-mingw/src/$(WINDOWS_QT_TOOLS_FALLBACK))
WINDOWS_QT_TOOLS_GIT ?=
WINDOWS_QT_TOOLS_FROM ?= auto

.PHONY: windows-qt
windows-qt:
	env JOBS=$(JOBS) scripts/windows-qt.sh \
		--tools-tarball "$(WINDOWS_QT_TOOLS_TARBALL)" $(if $(WINDOWS_QT_TOOLS_GIT),--tools-git "$(WINDOWS_QT_TOOLS_GIT)") \
		--tools-from $(WINDOWS_QT_TOOLS_FROM) "$(WINDOWS_QT_WORK)" "$(STUNDENPLAN_CACHE)/windows-qt"
