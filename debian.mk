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
#   make clean-debian-stages  removes build-debian13/ and build-debian-testing/,
#                             the builds made inside the roots
#   make clean-debian-roots   removes the roots and their compiler caches
#
# `make clean` keeps the roots: making one anew takes minutes and the network.

DEBIAN13_DIR := build-debian13
DEBIAN_TESTING_DIR := build-debian-testing
DEBIAN_STAGE := env JOBS=$(JOBS) STUNDENPLAN_CACHE="$(STUNDENPLAN_CACHE)" tests/stages/debian/stage_test.sh

.PHONY: test-debian13 test-debian-testing clean-debian-stages clean-debian-roots

AS_ROOT_RM = if [ "$$(id -u)" = 0 ]; then rm -rf --one-file-system $(1); \
	else sudo rm -rf --one-file-system $(1); fi

test-debian13:
	$(DEBIAN_STAGE) trixie $(DEBIAN13_DIR)

test-debian-testing:
	$(DEBIAN_STAGE) testing $(DEBIAN_TESTING_DIR)

# A root inside a stage's folder (build-debian13/root/), which no stage uses
# (the roots live in the cache folder), goes too.
clean-debian-stages:
	@for dir in $(DEBIAN13_DIR) $(DEBIAN_TESTING_DIR); do \
		[ ! -d $$dir ] || { $(call AS_ROOT_RM,$$dir); }; \
	done

clean-debian-roots:
	@for dir in "$(STUNDENPLAN_CACHE)"/roots "$(STUNDENPLAN_CACHE)"/ccache-*; do \
		[ ! -d "$$dir" ] || { $(call AS_ROOT_RM,"$$dir"); }; \
	done
