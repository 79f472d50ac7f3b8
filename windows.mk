# The Windows build: cross-compiled with MinGW-w64 against a Qt for Windows
# (WINDOWS_QT_ARCHIVE or WINDOWS_QT_DIR, below), the downloads made from it,
# and its stage in `make test`, which runs the result under Wine on Xvfb.
# Included by the Makefile.
#
#   make windows            build-windows/stundenplan/, the folder that runs on
#                           Windows as is
#   make windows-installer  build-windows/stundenplan-<version>-setup.exe and
#                           build-windows/stundenplan-<version>-windows-x64.zip,
#                           both from that folder
#   make test-windows       the Windows stage alone (tests/stages/windows/windows_test.sh)
#
# Without the Qt for Windows `make test` skips the stage with a note; with
# STUNDENPLAN_REQUIRE_WINDOWS=1 (as .ci/run sets) its absence is an error.

WINDOWS_DIR := build-windows
WINDOWS_BUILD := $(WINDOWS_DIR)/build

# The Qt for Windows: an archive that unpacks to qt6-mingw/ and is unpacked
# into build-windows/ (by default the one in ../shared, whose README says how
# it was built), or WINDOWS_QT_DIR, one already unpacked or installed. Either
# must be Qt 6.4.2, the release of the host's moc, rcc and uic, built for
# MinGW-w64 x86-64 on Linux, so that its bin/qt-cmake cross-compiles.
WINDOWS_QT_ARCHIVE ?= $(abspath $(CURDIR)/../shared/qt6-mingw/qt6.4.2-mingw-w64-x86_64.tar.xz)
WINDOWS_QT_DIR ?=
ifeq ($(WINDOWS_QT_DIR),)
WINDOWS_QT := $(WINDOWS_DIR)/qt6-mingw
WINDOWS_QT_FROM := $(WINDOWS_QT_ARCHIVE)
else
WINDOWS_QT := $(abspath $(WINDOWS_QT_DIR))
WINDOWS_QT_FROM := $(WINDOWS_QT)/bin/qt-cmake
endif

# The cross build; the host's Qt of the same release provides moc, rcc, uic;
# ccache, as for every build (the Makefile's COMPILER_LAUNCHER).
WINDOWS_PACKAGES := cmake ninja-build g++-mingw-w64-x86-64-posix \
	qt6-base-dev qt6-tools-dev qt6-tools-dev-tools ccache
# The stage: Wine, the X tools that drive it, icoutils (wrestool) and
# MinGW's objdump to read the executable and the installer, unzip for the zip.
WINDOWS_TEST_PACKAGES := wine wine64 icoutils binutils-mingw-w64-x86-64 \
	xvfb xdotool xclip x11-utils imagemagick fonts-liberation2 unzip

# The downloads: NSIS for the installer, zip for the portable folder.
WINDOWS_INSTALLER_PACKAGES := nsis zip

WINDOWS_COMMANDS := cmake ninja x86_64-w64-mingw32-g++-posix
WINDOWS_TEST_COMMANDS := wine wrestool x86_64-w64-mingw32-objdump Xvfb xdotool xclip xwininfo import \
	unzip
WINDOWS_INSTALLER_COMMANDS := makensis zip

# Strip writes the time of the build into each DLL and exe it shrinks unless
# SOURCE_DATE_EPOCH names another: the last commit's time (the Makefile's
# STAMPED) makes the folder, and with it the downloads, the same on every
# build of one commit.

# The program's version, as CMake's project() has it, from the configured build.
WINDOWS_VERSION = $(shell sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS_BUILD)/CMakeCache.txt)

.PHONY: windows windows-deps windows-test-deps windows-installer windows-installer-deps test-windows

windows-deps:
	@$(INSTALL) "the Windows build" "$(WINDOWS_COMMANDS)" $(WINDOWS_PACKAGES)

windows-test-deps:
	@$(INSTALL) "the Windows stage" "$(WINDOWS_TEST_COMMANDS)" $(WINDOWS_TEST_PACKAGES)

windows-installer-deps:
	@$(INSTALL) "the Windows downloads" "$(WINDOWS_INSTALLER_COMMANDS)" $(WINDOWS_INSTALLER_PACKAGES)

ifeq ($(WINDOWS_QT_DIR),)
$(WINDOWS_QT)/bin/qt-cmake: $(wildcard $(WINDOWS_QT_ARCHIVE))
	@[ -f "$(WINDOWS_QT_ARCHIVE)" ] || { echo "No Qt for Windows at $(WINDOWS_QT_ARCHIVE)"; exit 1; }
	rm -rf $(WINDOWS_QT)
	mkdir -p $(WINDOWS_DIR)
	tar -xJf $(WINDOWS_QT_ARCHIVE) -C $(WINDOWS_DIR)
	touch $@
else
$(WINDOWS_QT)/bin/qt-cmake:
	@echo "No Qt for Windows at $(WINDOWS_QT_DIR): it has no bin/qt-cmake"; exit 1
endif

windows: windows-deps $(WINDOWS_QT)/bin/qt-cmake
	$(WINDOWS_QT)/bin/qt-cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DQT_HOST_PATH=/usr \
		-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSTUNDENPLAN_BENCH=OFF \
		-DSTUNDENPLAN_WINDOWS_TESTS=ON -DSTUNDENPLAN_DEPLOY_DIR=$(CURDIR)/$(WINDOWS_DIR)/stundenplan \
		$(COMPILER_LAUNCHER)
	$(STAMPED) cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target deploy

windows-installer: windows windows-installer-deps
	@[ -n "$(WINDOWS_VERSION)" ] || { echo "No project version in $(WINDOWS_BUILD)/CMakeCache.txt"; exit 1; }
	$(STAMPED) scripts/windows-installer.sh \
		$(WINDOWS_DIR)/stundenplan $(WINDOWS_VERSION) $(WINDOWS_DIR)

test-windows:
	@rm -f $(WINDOWS_DIR)/figures.txt $(WINDOWS_DIR)/results.log $(WINDOWS_DIR)/skipped.log
	@if [ -f "$(WINDOWS_QT_FROM)" ]; then \
		$(MAKE) --no-print-directory windows-test-deps windows-installer && \
		$(STAMPED) cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target deploy_tests && \
		tests/stages/windows/windows_test.sh $(WINDOWS_DIR) $(BUILD_DIR); \
	elif [ -n "$(STUNDENPLAN_REQUIRE_WINDOWS)" ]; then \
		echo "Windows stage: no Qt for Windows at $(WINDOWS_QT_FROM)"; exit 1; \
	else \
		echo "Windows stage skipped: no Qt for Windows at $(WINDOWS_QT_FROM)"; \
		mkdir -p $(WINDOWS_DIR); \
		echo "SKIP   : windows-stage no Qt for Windows at $(WINDOWS_QT_FROM)" >$(WINDOWS_DIR)/skipped.log; \
	fi
