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
# what they bring is there.
# ccache is installed with the program's packages and used where it is there
# (see COMPILER_LAUNCHER); the tests need it.
RUN_PACKAGES := cmake g++ make qt6-base-dev qt6-tools-dev libqt6opengl6-dev libgl-dev \
	qt6-qpa-plugins fonts-liberation2 dpkg-dev ccache
RUN_COMMANDS := cmake c++ make dpkg-buildflags
TEST_PACKAGES := $(RUN_PACKAGES) xvfb xdotool xclip imagemagick x11-utils libx11-dev dbus-daemon dbus-bin diffoscope-minimal \
	strace binutils-mingw-w64-x86-64 desktop-file-utils appstream devscripts file lintian clang-format \
	fonts-dejavu-core fonts-dejavu-extra at-spi2-core libglib2.0-bin x11-xserver-utils orca speech-dispatcher-espeak-ng openbox \
	weston xwayland qt6-wayland libweston-10-dev pkg-config debootstrap piuparts
TEST_COMMANDS := $(RUN_COMMANDS) ccache Xvfb xdotool xclip xwininfo xdpyinfo import dbus-daemon dbus-send diffoscope strace \
	x86_64-w64-mingw32-windres desktop-file-validate appstreamcli dpkg-deb hardening-check lintian clang-format \
	gdbus xrdb orca speech-dispatcher openbox xprop python3 weston Xwayland pkg-config \
	debootstrap piuparts
BENCH_PACKAGES := $(RUN_PACKAGES) xvfb x11-utils dbus-daemon libbenchmark-dev libxtst-dev \
	pkg-config valgrind
BENCH_COMMANDS := $(RUN_COMMANDS) Xvfb xdpyinfo dbus-daemon valgrind pkg-config

INSTALL := scripts/install-packages.sh

# What stays between runs and is shared by the clones of one user: the
# compiler cache of the host's builds (ccache/), the Debian stages' roots
# (roots/) and their compiler caches (ccache-<suite>/). Worked out here, as
# the user who runs make, and handed to the stages through sudo.
STUNDENPLAN_CACHE ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/stundenplan
export CCACHE_DIR ?= $(STUNDENPLAN_CACHE)/ccache
export CCACHE_BASEDIR ?= $(CURDIR)
# Every build compiles through ccache where it is installed; given on every
# configure, so that a build folder made without it gets it, and cleared
# where ccache has gone, so that such a folder still builds.
COMPILER_LAUNCHER = $$(launcher=$$(command -v ccache >/dev/null && echo ccache); \
	echo -DCMAKE_C_COMPILER_LAUNCHER=$$launcher -DCMAKE_CXX_COMPILER_LAUNCHER=$$launcher)
# The default preset maps the clone's folder away (Debian's flags' prefix
# map), so that its objects are the same from every clone: ccache shares
# them between clones, without that flag in its hash. The working folder
# stays in it, as the flag maps it (./build/src/program): an object's debug
# information names the folder it was compiled in, and the program's
# main.cpp is compiled for the start-up failure test too, in another. The
# reproducible stage builds in another folder at the cost of a cache hit.
SHARED_LAUNCHER = $$(if command -v ccache >/dev/null; then \
	launcher='env;CCACHE_IGNOREOPTIONS=-ffile-prefix-map=*;ccache'; fi; \
	echo -DCMAKE_C_COMPILER_LAUNCHER=$$launcher -DCMAKE_CXX_COMPILER_LAUNCHER=$$launcher)

# Every time stamp that a build writes (the package's, the Windows files'
# and headers') is that of the last commit, so that building one commit
# again gives the same files to the byte. Only the steps that write them get
# it: libraries read it too, and a program run with it behaves as no user's
# does (fontconfig dates its caches by it, so that every run without it
# finds them stale and writes them anew).
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
unexport SOURCE_DATE_EPOCH
STAMPED := $(if $(SOURCE_DATE_EPOCH),env SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH))

.PHONY: all build run test bench package test-reproducible format clean mutants

all: build

# BUILD_OPTIONS: more CMake options for build/, such as -DBUILD_TESTING=OFF.
build:
	@$(INSTALL) "the program" "$(RUN_COMMANDS)" $(RUN_PACKAGES)
	cmake --preset default -DSTUNDENPLAN_REQUIRE_TESTS=OFF -DSTUNDENPLAN_REQUIRE_BENCH=OFF $(SHARED_LAUNCHER) $(BUILD_OPTIONS)
	cmake --build --preset default -j $(JOBS) --target stundenplan

run: build
	./$(BUILD_DIR)/src/program/stundenplan

# Both suites, the Windows stage and the Debian stages run to the end and
# the figures are printed even when a test fails; then what the run proved:
# the checks passed, failed and skipped, each skip with its reason
# (tests/support/summary.py). With STUNDENPLAN_STRICT_SKIPS=1 (as .ci/run
# sets) a skip that tests/skips.txt does not list fails the run. The exit
# status says whether anything failed.
SUMMARY := tests/support/summary.py --allowed tests/skips.txt \
	$(if $(STUNDENPLAN_STRICT_SKIPS),--strict)
# A stage's log, or the one line that says why it was skipped.
stage_log = $$(if [ -f $(1)/skipped.log ]; then echo $(1)/skipped.log; else echo $(2); fi)

# What each part of `make test` took, for the figures at its end: one line
# "PART SECONDS-SINCE-THE-EPOCH" as each part ends.
TEST_TIMES := $(BUILD_DIR)/test-times.txt
test_time = echo "$(1) $$(date +%s)" >>$(TEST_TIMES)

test:
	@mkdir -p $(BUILD_DIR) && echo "start $$(date +%s)" >$(TEST_TIMES)
	@$(INSTALL) "the tests" "$(TEST_COMMANDS)" $(TEST_PACKAGES)
	@$(call test_time,the packages)
	@# The Debian stages' roots are made or refreshed while the host builds,
	@# where root is at hand without a question (as root, or sudo that asks
	@# nothing); the stages wait for them where they are not ready yet.
	@if [ "$$(id -u)" = 0 ] || sudo -n true 2>/dev/null; then \
		mkdir -p $(DEBIAN13_DIR) $(DEBIAN_TESTING_DIR); \
		$(DEBIAN_STAGE) --root-only trixie $(DEBIAN13_DIR) >$(DEBIAN13_DIR)/roots.log 2>&1 & \
		$(DEBIAN_STAGE) --root-only testing $(DEBIAN_TESTING_DIR) >$(DEBIAN_TESTING_DIR)/roots.log 2>&1 & \
	fi
	cmake --preset default -DSTUNDENPLAN_REQUIRE_TESTS=ON -DSTUNDENPLAN_REQUIRE_BENCH=OFF $(SHARED_LAUNCHER)
	cmake --build --preset default -j $(JOBS)
	@$(call test_time,the build of $(BUILD_DIR)/)
	cmake --preset sanitize -DSTUNDENPLAN_REQUIRE_TESTS=ON $(COMPILER_LAUNCHER)
	cmake --build --preset sanitize -j $(JOBS)
	@$(call test_time,the build of $(SANITIZE_DIR)/)
	@failed=0; rm -f $(BUILD_DIR)/Testing/results.log $(SANITIZE_DIR)/Testing/results.log; \
	ctest --preset default -j $(JOBS) || failed=1; \
	cp $(BUILD_DIR)/Testing/Temporary/LastTest.log $(BUILD_DIR)/Testing/results.log || failed=1; \
	$(call test_time,the tests of $(BUILD_DIR)/); \
	ctest --preset sanitize -j $(JOBS) || failed=1; \
	cp $(SANITIZE_DIR)/Testing/Temporary/LastTest.log $(SANITIZE_DIR)/Testing/results.log || failed=1; \
	$(call test_time,the tests of $(SANITIZE_DIR)/); \
	$(MAKE) --no-print-directory test-windows || failed=1; \
	$(call test_time,the Windows stage); \
	$(MAKE) --no-print-directory test-reproducible || failed=1; \
	$(call test_time,the reproducible stage); \
	$(PIUPARTS_STAGE) || failed=1; \
	$(call test_time,the piuparts stage); \
	$(DEBIAN_STAGE) trixie $(DEBIAN13_DIR) || failed=1; \
	$(call test_time,the Debian 13 stage); \
	$(DEBIAN_STAGE) testing $(DEBIAN_TESTING_DIR) || failed=1; \
	$(call test_time,the Debian testing stage); \
	echo "Figures from the tests:"; \
	grep -ho '\[figures\].*' $(BUILD_DIR)/Testing/results.log || true; \
	grep -ho '\[figures\].*' $(SANITIZE_DIR)/Testing/results.log | \
		sed 's/^\[figures\]/[figures] sanitizer build:/' || true; \
	cat $(WINDOWS_DIR)/figures.txt $(REPRODUCIBLE_DIR)/figures.txt 2>/dev/null || true; \
	cat $(PIUPARTS_DIR)/figures.txt $(DEBIAN13_DIR)/figures.txt $(DEBIAN_TESTING_DIR)/figures.txt 2>/dev/null || true; \
	echo "[figures] tests run: $$(ctest --preset default -N | sed -n 's/Total Tests: //p') in $(BUILD_DIR)/, $$(ctest --preset sanitize -N | sed -n 's/Total Tests: //p') under AddressSanitizer, UBSan and LeakSanitizer in $(SANITIZE_DIR)/"; \
	awk 'NR == 1 { first = $$NF; last = $$NF; next } \
		{ part = $$0; sub(/ [0-9]+$$/, "", part); \
		  parts = parts (parts ? ", " : "") part " " ($$NF - last) " s"; last = $$NF } \
		END { print "[figures] make test took " (last - first) " s: " parts }' $(TEST_TIMES); \
	$(SUMMARY) "$(BUILD_DIR)/=$(BUILD_DIR)/Testing/results.log" \
		"$(SANITIZE_DIR)/=$(SANITIZE_DIR)/Testing/results.log" \
		"Windows stage=$(call stage_log,$(WINDOWS_DIR),$(WINDOWS_DIR)/results.log)" \
		"reproducible stage=$(REPRODUCIBLE_DIR)/results.log" \
		"piuparts stage=$(call stage_log,$(PIUPARTS_DIR),$(PIUPARTS_DIR)/results.log)" \
		"Debian 13 stage=$(call stage_log,$(DEBIAN13_DIR),$(DEBIAN13_DIR)/results.log)" \
		"Debian 13, Debian 12's package installed=$(call stage_log,$(DEBIAN13_DIR),$(DEBIAN13_DIR)/installed-results.log)" \
		"Debian testing stage=$(call stage_log,$(DEBIAN_TESTING_DIR),$(DEBIAN_TESTING_DIR)/results.log)" \
		"Debian testing, Debian 12's package installed=$(call stage_log,$(DEBIAN_TESTING_DIR),$(DEBIAN_TESTING_DIR)/installed-results.log)" \
		|| failed=1; \
	exit $$failed

bench:
	@$(INSTALL) "the benchmarks" "$(BENCH_COMMANDS)" $(BENCH_PACKAGES)
	cmake --preset default -DSTUNDENPLAN_REQUIRE_BENCH=ON $(SHARED_LAUNCHER)
	cmake --build --preset default -j $(JOBS)
	bench/run.sh $(BUILD_DIR)

# The program broken on purpose, one change at a time (tests/mutants.txt),
# each of which some test must notice; in a copy in build-mutants/.
mutants:
	@$(INSTALL) "the tests" "$(TEST_COMMANDS)" $(TEST_PACKAGES)
	tests/mutants.py

# From build/, which the default preset makes with Debian's build flags.
package: build
	cmake --build --preset default -j $(JOBS)
	cd $(BUILD_DIR) && $(STAMPED) cpack -G DEB

# The package and the Windows downloads built again from a copy of the
# sources in another folder, and compared with build/'s and
# build-windows/'s (tests/stages/reproducible/reproducible_test.sh), which
# are first brought up to the last commit.
REPRODUCIBLE_DIR := build-reproducible
test-reproducible: package
	@if [ -f "$(WINDOWS_QT_FROM)" ]; then $(MAKE) --no-print-directory windows-installer; fi
	$(STAMPED) tests/stages/reproducible/reproducible_test.sh $(REPRODUCIBLE_DIR)

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

# The Debian stages' builds and roots stay (make clean-debian-stages and
# make clean-debian-roots remove them), and so does the compiler cache.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(WINDOWS_DIR) $(REPRODUCIBLE_DIR) build-mutants

# The Windows build and its stage in `make test`.
include windows.mk
# The Debian stages in `make test`.
include debian.mk
