# Two commands for a fresh Debian 12 machine:
#   make run   installs what is missing, builds, and starts Sorvane with the
#              local stand-in service
#   make test  installs what is missing, builds, and runs every test
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
SANITIZE_DIR ?= build-sanitize
RUN_DIR ?= build-run
FUZZ_DIR ?= build-fuzz
# `make fuzz`: seconds each harness runs, and how many run at once;
# `make fuzz-one HARNESS=<name>` runs one.
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= 1
HARNESS ?=
STANDIN_PORT ?= 48620
STANDIN_IM_PORT ?= 48621
# The test build's client talks to a stand-in that the end-to-end test starts
# on these ports, below the range the system hands out to other sockets.
E2E_PORT ?= 28631
E2E_IM_PORT ?= 28632
STANDIN_ARGS ?=
# `make run CLIENTS=2` starts a second client on a profile of its own.
CLIENTS ?= 1
JOBS ?= $(shell nproc)

# `make soak`: rounds of the desktop roads under load and a drawn reply lag;
# SOAK_SANITIZE=0 soaks the plain test build instead of the sanitizer build.
SOAK_ROUNDS ?= 10
SOAK_LAG_MS ?= 0-40
SOAK_SANITIZE ?= 1

.PHONY: run test build deps configure bench sanitize sanitize-build soak fuzz fuzz-one fuzz-build format clean

deps:
	@./scripts/install-deps.sh

E2E_SERVICE = -DSORVANE_API_BASE_URL=http://127.0.0.1:$(E2E_PORT)/api/v1 \
	    -DSORVANE_PUBLIC_WEB_BASE_URL=http://127.0.0.1:$(E2E_PORT) \
	    -DSORVANE_IM_SERVICE_URL=ws://127.0.0.1:$(E2E_IM_PORT)

# Configuring every time is cheap and picks up folders that joined the build.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(E2E_SERVICE) -DSORVANE_WARNINGS_AS_ERRORS=ON \
	    > $(BUILD_DIR).configure.log 2>&1 || (cat $(BUILD_DIR).configure.log; exit 1)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The client built against the local stand-in service on fixed loopback ports
# (the API base and the IM service's WebSocket are fixed at build time); the
# stand-in runs while the window is open.
run: deps
	@cmake -S . -B $(RUN_DIR) -G Ninja -DSORVANE_BUILD_TESTS=OFF \
	    -DSORVANE_API_BASE_URL=http://127.0.0.1:$(STANDIN_PORT)/api/v1 \
	    -DSORVANE_PUBLIC_WEB_BASE_URL=http://127.0.0.1:$(STANDIN_PORT) \
	    -DSORVANE_IM_SERVICE_URL=ws://127.0.0.1:$(STANDIN_IM_PORT) \
	    > $(RUN_DIR).configure.log 2>&1 || (cat $(RUN_DIR).configure.log; exit 1)
	cmake --build $(RUN_DIR) -j $(JOBS)
	@CLIENTS=$(CLIENTS) ./scripts/run-with-standin.sh $(RUN_DIR) $(STANDIN_PORT) $(STANDIN_IM_PORT) $(STANDIN_ARGS)

test: build
	./scripts/run-tests.sh $(BUILD_DIR) $(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in its
# own build folder; a leak or an undefined behaviour fails its test.
sanitize: sanitize-build
	./scripts/run-tests.sh $(SANITIZE_DIR) $(JOBS)

sanitize-build: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DSORVANE_SANITIZE=ON $(E2E_SERVICE) \
	    > $(SANITIZE_DIR).configure.log 2>&1 || (cat $(SANITIZE_DIR).configure.log; exit 1)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

# The desktop roads SOAK_ROUNDS times with a busy loop per core and every
# answer lagged by a time drawn from SOAK_LAG_MS, under the sanitizers unless
# SOAK_SANITIZE=0; not part of `make test`.
soak: $(if $(filter 0,$(SOAK_SANITIZE)),build,sanitize-build)
	./scripts/soak.sh $(if $(filter 0,$(SOAK_SANITIZE)),$(BUILD_DIR),$(SANITIZE_DIR)) \
	    $(SOAK_ROUNDS) $(SOAK_LAG_MS)

# The fuzz harnesses (fuzz/) as libFuzzer programs, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer in their own folder; only the
# libraries they need are built. Each runs FUZZ_SECONDS; what it finds is kept
# under $(FUZZ_DIR)/fuzz-findings/.
fuzz-build:
	@./scripts/install-deps.sh --fuzz
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 \
	    -DSORVANE_BUILD_TESTS=OFF -DSORVANE_FUZZ=ON \
	    > $(FUZZ_DIR).configure.log 2>&1 || (cat $(FUZZ_DIR).configure.log; exit 1)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(if $(HARNESS),fuzz_$(HARNESS),sorvane_fuzzers)

fuzz: fuzz-build
	./scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) -j $(FUZZ_JOBS)

fuzz-one:
	@test -n "$(HARNESS)" || (echo "usage: make fuzz-one HARNESS=<name> (names: fuzz/harnesses/<name>_fuzz.cpp)"; exit 2)
	@$(MAKE) --no-print-directory fuzz-build HARNESS=$(HARNESS)
	./scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(HARNESS)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVANE_BUILD_TESTS=OFF -DSORVANE_BUILD_BENCHMARKS=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	./scripts/run-benchmarks.sh $(BENCH_DIR)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) $(RUN_DIR) $(FUZZ_DIR)
