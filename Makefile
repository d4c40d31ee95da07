# Kelvra: native host (CMake) + web UI (npm). See README.md.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The project's own Node, when scripts/setup.sh installed one, comes first for every recipe.
export PATH := $(shell root='$(CURDIR)'; . '$(CURDIR)/scripts/lib/node.sh'; printf '%s' "$$PATH")

.PHONY: all setup setup-test ui build run test check-layers check-format format test-unit test-ui test-e2e test-sanitizers test-fuzz test-valgrind test-windows windows-installer bench install deb clean

all: build

setup:
	scripts/setup.sh

setup-test:
	scripts/setup.sh --test

ui:
	cd ui && npm run build

build: ui
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j$(JOBS)

run:
	$(MAKE) setup
	$(MAKE) build
	./$(BUILD)/kelvra

# Runs one step of `make test` and closes it with one line and its time, so that a long run's
# log ends in a summary that can be read at a glance.
define step
	@start=$$(date +%s); if $(MAKE) --no-print-directory $(1); then \
	  echo "make test: $(firstword $(1)) passed in $$(( $$(date +%s) - start )) s"; \
	else echo "make test: $(firstword $(1)) FAILED after $$(( $$(date +%s) - start )) s"; exit 1; fi
endef

test:
	$(call step,setup-test)
	$(call step,check-layers)
	$(call step,check-format)
	$(call step,build CMAKE_FLAGS="$(CMAKE_FLAGS) -DKELVRA_WERROR=ON")
	$(call step,test-unit)
	$(call step,test-sanitizers)
	$(call step,test-fuzz)
	$(call step,test-valgrind)
	$(call step,test-ui)
	$(call step,test-e2e)

# The host's layers: each #include of host/src keeps to its module's floor (the floors are written
# once, in the script).
check-layers:
	scripts/check-layers.sh

# Every C++ file as the project's .clang-format says (clang-format 14, Debian 12's), and ui, e2e
# and bench as Prettier says (.prettierrc.json; Prettier is installed with the page's tools);
# `format` rewrites the ones that differ.
check-format:
	scripts/check-format.sh
	cd ui && npm run --silent format:check

format:
	scripts/check-format.sh --fix
	cd ui && npm run --silent format

test-unit:
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j$(JOBS)

test-ui:
	scripts/test-ui.sh

test-e2e:
	scripts/test-e2e.sh $(BUILD)/kelvra

# The C++ unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan.
test-sanitizers:
	JOBS=$(JOBS) scripts/test-sanitizers.sh build-asan

# The libFuzzer targets of host/fuzz, built with clang in build-fuzz, FUZZ_SECONDS each.
FUZZ_SECONDS ?= 20
test-fuzz:
	JOBS=$(JOBS) scripts/test-fuzz.sh $(FUZZ_SECONDS)

# The Windows program, its tests and its installer cross-built in build-windows and the tests run
# under wine64 (docs/windows.md). Not part of `make test`: see docs/windows.md for its time.
test-windows:
	scripts/setup.sh --windows
	JOBS=$(JOBS) scripts/test-windows.sh build-windows

# build-windows/kelvra-setup-<version>.exe, with the version of CMakeLists.txt.
windows-installer:
	scripts/setup.sh --windows
	JOBS=$(JOBS) scripts/build-windows.sh build-windows

# A start and close of the program under valgrind's memcheck (about a minute).
test-valgrind:
	scripts/test-valgrind.sh $(BUILD)/kelvra

# The benchmarks, in build-bench: the floor hosts they compare against stay out of $(BUILD).
bench: ui
	JOBS=$(JOBS) scripts/bench.sh build-bench

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# $(BUILD)/kelvra_<version>_amd64.deb, installing under /usr.
deb: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) ui/dist
