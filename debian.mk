# The folders of the Debian stages (tests/stages/debian): the builds made in
# the roots, build-debian13/ and build-debian-testing/, piuparts' folder,
# build-piuparts/, and the roots themselves with their compiler caches, in
# $(STUNDENPLAN_CACHE)/roots/<suite> and $(STUNDENPLAN_CACHE)/ccache-<suite>.
# Included by the Makefile.
#
#   make clean-debian-stages  removes the builds made inside the roots
#   make clean-debian-roots   removes the roots and their compiler caches
#
# `make clean` keeps them: making a root anew takes minutes and the network.

.PHONY: clean-debian-stages clean-debian-roots

AS_ROOT_RM = if [ "$$(id -u)" = 0 ]; then rm -rf --one-file-system $(1); \
	else sudo rm -rf --one-file-system $(1); fi

clean-debian-stages:
	@for dir in build-debian13 build-debian-testing build-piuparts; do \
		[ ! -d $$dir ] || { $(call AS_ROOT_RM,$$dir); }; \
	done

clean-debian-roots:
	@for dir in "$(STUNDENPLAN_CACHE)"/roots "$(STUNDENPLAN_CACHE)"/ccache-*; do \
		[ ! -d "$$dir" ] || { $(call AS_ROOT_RM,"$$dir"); }; \
	done
