# The Debian 13 stage of `make test`: the program built and its system tests
# run on Debian 13 (trixie) with its Qt 6.8, in a Debian root that
# debootstrap makes in build-debian13/root/ (kept between runs, brought up to
# date on each). Included by the Makefile.
#
#   make test-debian13   the stage alone (tests/debian13/debian13_test.sh)
#   make clean-debian13  removes build-debian13/, the root with it
#
# The stage needs root, as root or through sudo; without either `make test`
# skips it with a note, and with STUNDENPLAN_REQUIRE_DEBIAN13=1 (as .ci/run
# sets) that is an error. `make clean` keeps the root: making it anew takes
# minutes and the network.

DEBIAN13_DIR := build-debian13
DEBIAN13_PACKAGES := debootstrap util-linux
DEBIAN13_COMMANDS := debootstrap unshare flock

.PHONY: test-debian13 clean-debian13

# Root, or sudo where it can ask (a terminal) or need not ask.
DEBIAN13_AS_ROOT = $(shell if [ "$$(id -u)" = 0 ]; then echo run; \
	elif command -v sudo >/dev/null && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then echo sudo; fi)

test-debian13:
	@rm -f $(DEBIAN13_DIR)/figures.txt $(DEBIAN13_DIR)/skipped.log
	@case "$(DEBIAN13_AS_ROOT)" in \
	run) $(INSTALL) "the Debian 13 stage" "$(DEBIAN13_COMMANDS)" $(DEBIAN13_PACKAGES) && \
		JOBS=$(JOBS) tests/debian13/debian13_test.sh $(DEBIAN13_DIR) ;; \
	sudo) $(INSTALL) "the Debian 13 stage" "$(DEBIAN13_COMMANDS)" $(DEBIAN13_PACKAGES) && \
		sudo env JOBS=$(JOBS) $$(env | grep -E '^STUNDENPLAN_[A-Z0-9_]+=[^ ]*$$' | tr '\n' ' ') \
			tests/debian13/debian13_test.sh $(DEBIAN13_DIR) ;; \
	*) if [ -n "$(STUNDENPLAN_REQUIRE_DEBIAN13)" ]; then \
		echo "Debian 13 stage: needs root (run as root or with sudo)"; exit 1; fi; \
		echo "Debian 13 stage skipped: it needs root (run as root or with sudo)"; \
		mkdir -p $(DEBIAN13_DIR); \
		echo "SKIP   : debian13-stage it needs root (run as root or with sudo)" >$(DEBIAN13_DIR)/skipped.log ;; \
	esac

clean-debian13:
	@if [ -d $(DEBIAN13_DIR) ]; then \
		if [ "$$(id -u)" = 0 ]; then rm -rf --one-file-system $(DEBIAN13_DIR); \
		else sudo rm -rf --one-file-system $(DEBIAN13_DIR); fi; \
	fi
