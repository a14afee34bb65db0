# Set-up, build and test of the interpreter.  `make` builds, `make run` starts the interpreter,
# `make test` runs the whole suite, `make bench` runs the benchmarks (`make bench AGAINST=DIR`
# also times the build in DIR, the previous one say, beside this one), `make fuzz` the
# differential fuzzer of the decoded forms.  Each target first makes sure the Debian packages
# below are present (installing them when run as root).

PACKAGES := cmake ninja-build g++ pkg-config diffutils tmux python3 \
            libgtest-dev libgmock-dev libbenchmark-dev \
            libncurses-dev libsdl2-dev libpng-dev console-setup-linux

# Only the benchmarks need these.
BENCH_PACKAGES := hyperfine lua5.4 time

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= ON
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps bench-deps install-packages configure build run test bench fuzz clean

all: build

deps:
	@$(MAKE) --no-print-directory install-packages LIST="$(PACKAGES)"

bench-deps:
	@$(MAKE) --no-print-directory install-packages LIST="$(BENCH_PACKAGES)"

install-packages:
	@missing=""; \
	for p in $(LIST); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBASIC_WERROR=$(WERROR)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/basic

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build bench-deps
	./bench/run.sh $(if $(AGAINST),--against $(AGAINST)) $(BUILD_DIR)

# New seeds: COUNT programs (1000 when neither is given) or TIME seconds, from seed START (else
# one from the clock); SEED=n runs that one again.  Each failure is reduced to a few lines and
# printed with both outputs and the seed that regenerates it.
fuzz: build
	python3 tests/fuzz/differential_fuzz.py --binary $(BUILD_DIR)/basic --jobs $(JOBS) \
	  $(if $(COUNT),--count $(COUNT)) $(if $(TIME),--time $(TIME)) \
	  $(if $(START),--start $(START)) $(if $(SEED),--seed $(SEED))

clean:
	rm -rf $(BUILD_DIR)
