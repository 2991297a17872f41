# Entry points: `make test` (sanitized build, whole suite), `make demo` (optimised build, renders a clip),
# `make bench` (optimised build, benchmarks), `make fuzz` (clang build, every parser under libFuzzer
# for FUZZ_SECONDS each). Each one installs missing packages first.

JOBS ?= $(shell nproc)
TEST_DIR ?= build/test
RELEASE_DIR ?= build/release
FUZZ_DIR ?= build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps test release demo bench fuzz clean

all: demo

deps:
	@scripts/install-deps

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMSOLEN_SANITIZE=ON -DTAMSOLEN_BUILD_BENCH=OFF
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure --no-tests=error -j $(JOBS)

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DTAMSOLEN_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

demo: release
	@scripts/demo $(RELEASE_DIR)

bench: release
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target run_benchmarks

fuzz:
	@scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTAMSOLEN_FUZZ=ON -DTAMSOLEN_BUILD_TESTS=OFF -DTAMSOLEN_BUILD_BENCH=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	scripts/fuzz $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf build
