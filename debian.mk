# The Debian stages of `make test`: the program built and its system tests
# run on Debian 13 (trixie, Qt 6.8) and on Debian testing (the newest Qt), each
# in a Debian root that debootstrap makes once and that is kept outside the
# clone, shared by its clones, in $(STUNDENPLAN_CACHE)/roots/<suite>.
# Included by the Makefile.
#
#   make test-debian13        the Debian 13 stage alone
#   make test-debian-testing  the Debian testing stage alone
#                             (both tests/stages/debian/stage_test.sh, which
#                             says what a stage does and needs)
#   make test-piuparts        the package checked by piuparts in a clean
#                             Debian 12 root
#   make clean-debian-stages  removes build-debian13/ and build-debian-testing/,
#                             the builds made inside the roots
#   make clean-debian-roots   removes the roots and their compiler caches
#
# `make clean` keeps the roots: making one anew takes minutes and the network.

DEBIAN13_DIR := build-debian13
DEBIAN_TESTING_DIR := build-debian-testing
PIUPARTS_DIR := build-piuparts
DEBIAN_STAGE := env JOBS=$(JOBS) STUNDENPLAN_CACHE="$(STUNDENPLAN_CACHE)" tests/stages/debian/stage_test.sh
# The package as Debian checks its own, with piuparts in a clean Debian 12
# root (tests/stages/debian/piuparts_test.sh).
PIUPARTS_STAGE = env STUNDENPLAN_CACHE="$(STUNDENPLAN_CACHE)" tests/stages/debian/piuparts_test.sh \
	$(BUILD_DIR)/stundenplan_$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(BUILD_DIR)/CMakeCache.txt)_amd64.deb \
	$(PIUPARTS_DIR)

.PHONY: test-debian13 test-debian-testing test-piuparts clean-debian-stages clean-debian-roots

AS_ROOT_RM = if [ "$$(id -u)" = 0 ]; then rm -rf --one-file-system $(1); \
	else sudo rm -rf --one-file-system $(1); fi

test-piuparts: package
	$(PIUPARTS_STAGE)

# Each installs Debian 12's package from build/ too, which make package makes.
test-debian13: package
	$(DEBIAN_STAGE) trixie $(DEBIAN13_DIR)

test-debian-testing: package
	$(DEBIAN_STAGE) testing $(DEBIAN_TESTING_DIR)

# A root inside a stage's folder (build-debian13/root/), which no stage uses
# (the roots live in the cache folder), goes too.
clean-debian-stages:
	@for dir in $(DEBIAN13_DIR) $(DEBIAN_TESTING_DIR) $(PIUPARTS_DIR); do \
		[ ! -d $$dir ] || { $(call AS_ROOT_RM,$$dir); }; \
	done

clean-debian-roots:
	@for dir in "$(STUNDENPLAN_CACHE)"/roots "$(STUNDENPLAN_CACHE)"/ccache-*; do \
		[ ! -d "$$dir" ] || { $(call AS_ROOT_RM,"$$dir"); }; \
	done
