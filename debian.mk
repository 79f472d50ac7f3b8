# The Debian stages of `make test`: the program built and its system tests
# run on Debian 13 (trixie, Qt 6.8) and on Debian testing (the newest Qt), each
# in a Debian root that debootstrap makes once and that is kept outside the
# clone, shared by its clones, in $(STUNDENPLAN_CACHE)/roots/<suite>.
# Included by the Makefile.
#
#   make test-debian13        the Debian 13 stage alone
#   make test-debian-testing  the Debian testing stage alone
#                             (both tests/debian/stage_test.sh)
#   make clean-debian-stages  removes build-debian13/ and build-debian-testing/,
#                             the builds made inside the roots
#   make clean-debian-roots   removes the roots and their compiler caches
#
# A root is refreshed (apt-get update, dist-upgrade) when its last refresh is
# a day old and otherwise used as it is, without the network; what each
# release needs is in tests/debian/releases.sh. The stages need root, as root
# or through sudo; without either `make test` skips them with a note, and
# with STUNDENPLAN_REQUIRE_DEBIAN_STAGES=1 (as .ci/run sets) that is an error.
# `make clean` keeps the roots: making one anew takes minutes and the network.

DEBIAN13_DIR := build-debian13
DEBIAN_TESTING_DIR := build-debian-testing
DEBIAN_STAGE_PACKAGES := debootstrap util-linux
DEBIAN_STAGE_COMMANDS := debootstrap unshare flock

.PHONY: test-debian13 test-debian-testing clean-debian-stages clean-debian-roots

# Root, or sudo where it can ask (a terminal) or need not ask.
DEBIAN_AS_ROOT = $(shell if [ "$$(id -u)" = 0 ]; then echo run; \
	elif command -v sudo >/dev/null && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then echo sudo; fi)
AS_ROOT_RM = if [ "$$(id -u)" = 0 ]; then rm -rf --one-file-system $(1); \
	else sudo rm -rf --one-file-system $(1); fi

# $(call debian_stage,RELEASE,STAGE-DIR,TITLE): one stage. The cache folder is
# made here, as the user who runs make, so that it stays theirs when the
# stage makes the roots in it through sudo.
define debian_stage
	@rm -f $(2)/figures.txt $(2)/skipped.log
	@case "$(DEBIAN_AS_ROOT)" in \
	run|sudo) $(INSTALL) "the Debian stages" "$(DEBIAN_STAGE_COMMANDS)" $(DEBIAN_STAGE_PACKAGES) && \
		mkdir -p "$(STUNDENPLAN_CACHE)" && \
		$(if $(filter sudo,$(DEBIAN_AS_ROOT)),sudo) env JOBS=$(JOBS) STUNDENPLAN_CACHE="$(STUNDENPLAN_CACHE)" \
			$$(env | grep -E '^STUNDENPLAN_[A-Z0-9_]+=[^ ]*$$' | grep -v '^STUNDENPLAN_CACHE=' | tr '\n' ' ') \
			tests/debian/stage_test.sh $(1) $(2) ;; \
	*) if [ -n "$(STUNDENPLAN_REQUIRE_DEBIAN_STAGES)" ]; then \
		echo "$(3) stage: needs root (run as root or with sudo)"; exit 1; fi; \
		echo "$(3) stage skipped: it needs root (run as root or with sudo)"; \
		mkdir -p $(2); \
		echo "SKIP   : $(patsubst build-%,%,$(2))-stage it needs root (run as root or with sudo)" >$(2)/skipped.log ;; \
	esac
endef

test-debian13:
	$(call debian_stage,trixie,$(DEBIAN13_DIR),Debian 13)

test-debian-testing:
	$(call debian_stage,testing,$(DEBIAN_TESTING_DIR),Debian testing)

# build-debian13/root/, the root of the time before the shared roots, goes too.
clean-debian-stages:
	@for dir in $(DEBIAN13_DIR) $(DEBIAN_TESTING_DIR); do \
		[ ! -d $$dir ] || { $(call AS_ROOT_RM,$$dir); }; \
	done

clean-debian-roots:
	@for dir in "$(STUNDENPLAN_CACHE)"/roots "$(STUNDENPLAN_CACHE)"/ccache-*; do \
		[ ! -d "$$dir" ] || { $(call AS_ROOT_RM,"$$dir"); }; \
	done
