# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, and starts the window
#   make test  installs what is missing, builds, and runs every test headless

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Debian packages the build, the tests and the window need.
PACKAGES := cmake g++ make qt6-base-dev qt6-tools-dev qt6-tools-dev-tools \
	qt6-qpa-plugins libgl-dev fonts-liberation2 xvfb xdotool xclip \
	imagemagick x11-utils libx11-dev clang-format \
	binutils-mingw-w64-x86-64 desktop-file-utils appstream dpkg-dev file strace

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build run test package format clean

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

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/stundenplan

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	@echo "Figures from the tests:"
	@grep -ho '\[figures\].*' $(BUILD_DIR)/Testing/Temporary/LastTest.log || true

package: build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	clang-format -i src/*.cpp src/*.h tests/*.cpp tests/*.h

clean:
	rm -rf $(BUILD_DIR)
