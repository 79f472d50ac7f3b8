# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run   installs what the program needs, builds it, starts the window
#   make test  installs the test tools too, builds everything, runs every test
# make bench installs the benchmark tools and runs the benchmarks.

# Build directories come from CMakePresets.json: build/ for the program,
# build-sanitize/ for the AddressSanitizer and UBSan build of everything.
BUILD_DIR := build
SANITIZE_DIR := build-sanitize
JOBS ?= $(shell nproc)

# Debian packages, and the commands that tell on another system whether
# what they bring is there. ccache is installed with the program's packages,
# and every build compiles through it where it is there (CMakeLists.txt).
RUN_PACKAGES := cmake g++ make qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev \
	qt6-qpa-plugins fonts-liberation2 dpkg-dev ccache
RUN_COMMANDS := cmake c++ make dpkg-buildflags
TEST_PACKAGES := $(RUN_PACKAGES) xvfb xdotool xclip imagemagick x11-utils libx11-dev dbus-daemon dbus-bin diffoscope-minimal \
	strace binutils-mingw-w64-x86-64 desktop-file-utils appstream devscripts file lintian clang-format \
	fonts-dejavu-core fonts-dejavu-extra at-spi2-core libglib2.0-bin x11-xserver-utils orca speech-dispatcher-espeak-ng openbox \
	weston xwayland qt6-wayland libweston-10-dev pkg-config debootstrap piuparts shellcheck
TEST_COMMANDS := $(RUN_COMMANDS) ccache Xvfb xdotool xclip xwininfo xdpyinfo import dbus-daemon dbus-send diffoscope strace \
	x86_64-w64-mingw32-windres desktop-file-validate appstreamcli dpkg-deb hardening-check lintian clang-format \
	gdbus xrdb orca speech-dispatcher openbox xprop python3 weston Xwayland pkg-config \
	debootstrap piuparts shellcheck
BENCH_PACKAGES := $(RUN_PACKAGES) xvfb x11-utils dbus-daemon libbenchmark-dev libxtst-dev \
	pkg-config valgrind
BENCH_COMMANDS := $(RUN_COMMANDS) Xvfb xdpyinfo dbus-daemon valgrind pkg-config

INSTALL := scripts/install-packages.sh

# What stays between runs and is shared by the clones of one user: the
# compiler cache of the host's builds (ccache/), the Debian stages' roots
# (roots/) and their compiler caches (ccache-<suite>/). Worked out here, as
# the user who runs make; the tests' CMake takes it from the environment.
export STUNDENPLAN_CACHE ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/stundenplan
export CCACHE_DIR ?= $(STUNDENPLAN_CACHE)/ccache

.PHONY: all build run build-tests test bench package format clean mutants

all: build

# The program alone. A first `make run` configures build/ without the tests
# and benchmarks, so that it asks for nothing they need; a build/ that
# `make test` configured keeps its tests. Its make runs as a make of its own
# (no MAKEFLAGS, no MAKELEVEL), which does not announce every folder it
# enters. BUILD_OPTIONS: more CMake options for build/.
build:
	@$(INSTALL) "the program" "$(RUN_COMMANDS)" $(RUN_PACKAGES)
	@echo "Building the program in $(BUILD_DIR)/ (make test builds the tests)"
	@cmake --preset default $(if $(wildcard $(BUILD_DIR)/CMakeCache.txt),,-DBUILD_TESTING=OFF -DSTUNDENPLAN_BENCH=OFF) \
		$(BUILD_OPTIONS) >/dev/null
	@MAKEFLAGS= MAKELEVEL= cmake --build --preset default -j $(JOBS) --target stundenplan

run: build
	./$(BUILD_DIR)/src/program/stundenplan

# Everything that the tests run: build/ with every test and stage, and
# build-sanitize/, whose tests the stage sanitizer runs. A tool that a test
# needs and that is missing is an error here.
build-tests:
	@$(INSTALL) "the tests" "$(TEST_COMMANDS)" $(TEST_PACKAGES)
	@$(INSTALL) "the Windows stage" "$(WINDOWS_COMMANDS)" $(WINDOWS_PACKAGES)
	cmake --preset default -DBUILD_TESTING=ON -DSTUNDENPLAN_REQUIRE_TESTS=ON -DSTUNDENPLAN_REQUIRE_BENCH=OFF
	cmake --build --preset default -j $(JOBS)
	cmake --preset sanitize -DSTUNDENPLAN_REQUIRE_TESTS=ON
	cmake --build --preset sanitize -j $(JOBS)

# Every test, the stages included, by one ctest; then what the run proved,
# read from the results it left (tests/support/summary.py, which leaves out
# what an earlier run left there): for the build
# and each stage the tests, the checks passed, failed and skipped, each skip
# with its reason, and the figures that the tests report. With
# STUNDENPLAN_STRICT_SKIPS=1 (as .ci/run sets) a skip that tests/skips.txt
# does not list fails the run. The exit status says whether anything failed.
RESULTS := $(BUILD_DIR)/Testing/results
test:
	@started=$$(date +%s) && $(MAKE) --no-print-directory build-tests && \
	{ status=0; ctest --preset default -j $(JOBS) --output-junit $(CURDIR)/$(RESULTS)/ctest.xml || status=1; \
	tests/support/summary.py --allowed tests/skips.txt $(if $(STUNDENPLAN_STRICT_SKIPS),--strict) \
		--started "$$started" $(RESULTS) || status=1; exit $$status; }

bench:
	@$(INSTALL) "the benchmarks" "$(BENCH_COMMANDS)" $(BENCH_PACKAGES)
	cmake --preset default -DSTUNDENPLAN_REQUIRE_BENCH=ON
	cmake --build --preset default -j $(JOBS)
	bench/run.sh $(BUILD_DIR)

# The program broken on purpose, one change at a time (tests/mutants.txt),
# each of which some test must notice; in a copy in build-mutants/.
mutants:
	@$(INSTALL) "the tests" "$(TEST_COMMANDS)" $(TEST_PACKAGES)
	tests/mutants.py

# From build/, which the default preset makes with Debian's build flags.
package: build
	cd $(BUILD_DIR) && ../scripts/stamped.sh cpack -G DEB

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# The Debian stages' builds and roots stay (make clean-debian-stages and
# make clean-debian-roots remove them), and so does the compiler cache.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(WINDOWS_DIR) build-reproducible build-mutants

# The Windows build.
include windows.mk
# The Debian stages' folders.
include debian.mk
