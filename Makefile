# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, and starts the window
#   make test  installs what is missing, builds, and runs every test headless

# Build directories come from CMakePresets.json: build/ for the program,
# build-sanitize/ for the AddressSanitizer and UBSan build of everything.
BUILD_DIR := build
SANITIZE_DIR := build-sanitize
JOBS ?= $(shell nproc)

# Debian packages the build, the tests and the window need.
PACKAGES := cmake g++ make qt6-base-dev qt6-tools-dev qt6-tools-dev-tools \
	qt6-qpa-plugins libgl-dev fonts-liberation2 xvfb xdotool xclip \
	imagemagick x11-utils libx11-dev clang-format \
	binutils-mingw-w64-x86-64 desktop-file-utils appstream dpkg-dev file strace libbenchmark-dev libxtst-dev pkg-config \
	dbus-daemon at-spi2-core libglib2.0-bin

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build build-sanitize run test bench package format clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
		dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) apt-get update -q && \
		DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/stundenplan

test: build build-sanitize
	ctest --preset default -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)
	@echo "Figures from the tests:"
	@grep -ho '\[figures\].*' $(BUILD_DIR)/Testing/Temporary/LastTest.log || true
	@grep -ho '\[figures\].*' $(SANITIZE_DIR)/Testing/Temporary/LastTest.log | sed 's/^\[figures\]/[figures] sanitizer build:/' || true
	@echo "[figures] sanitizer build: $$(ctest --preset sanitize -N | sed -n 's/Total Tests: //p') test runs under AddressSanitizer, UBSan and LeakSanitizer, no report"

bench: build
	bench/run.sh $(BUILD_DIR)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	clang-format -i src/*.cpp src/*.h tests/*.cpp tests/*.h

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
