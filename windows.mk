# The Windows build: cross-compiled with MinGW-w64 against a Qt for Windows
# (scripts/windows-build.sh says where it comes from), and the downloads
# made from it. Included by the Makefile.
#
#   make windows            build-windows/stundenplan/, the folder that runs on
#                           Windows as is
#   make windows-installer  build-windows/stundenplan-<version>-setup.exe and
#                           build-windows/stundenplan-<version>-windows-x64.zip,
#                           both from that folder
#
# The Windows stage of `make test` builds the same with its tests
# (tests/stages/windows, `ctest --preset default -L windows`). Without a Qt
# for Windows it is skipped with a note; with STUNDENPLAN_REQUIRE_WINDOWS=1
# (as .ci/run sets) its absence is an error.

WINDOWS_DIR := build-windows
WINDOWS_BUILD := $(WINDOWS_DIR)/build

# The cross build; the host's Qt of the same release provides moc, rcc, uic;
# ccache, as for every build.
WINDOWS_PACKAGES := cmake ninja-build g++-mingw-w64-x86-64-posix \
	qt6-base-dev qt6-tools-dev qt6-tools-dev-tools ccache nsis zip
WINDOWS_COMMANDS := cmake ninja x86_64-w64-mingw32-g++-posix makensis zip
# The stage: Wine, the X tools that drive it, icoutils (wrestool) and
# MinGW's objdump to read the executable and the installer, unzip for the zip.
WINDOWS_TEST_PACKAGES := wine wine64 icoutils binutils-mingw-w64-x86-64 \
	xvfb xdotool xclip x11-utils imagemagick fonts-liberation2 unzip
WINDOWS_TEST_COMMANDS := wine wrestool x86_64-w64-mingw32-objdump Xvfb xdotool xclip xwininfo import \
	unzip

.PHONY: windows windows-installer

windows:
	@$(INSTALL) "the Windows build" "$(WINDOWS_COMMANDS)" $(WINDOWS_PACKAGES)
	STUNDENPLAN_REQUIRE_WINDOWS=1 scripts/windows-build.sh $(WINDOWS_BUILD) -DBUILD_TESTING=OFF -- deploy

windows-installer:
	@$(INSTALL) "the Windows build" "$(WINDOWS_COMMANDS)" $(WINDOWS_PACKAGES)
	STUNDENPLAN_REQUIRE_WINDOWS=1 scripts/windows-build.sh $(WINDOWS_BUILD) -DBUILD_TESTING=OFF -- installer
