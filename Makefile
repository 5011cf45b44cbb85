# The two commands a new user runs: `make demo` and `make test`.
PRESET ?= release
BUILD_DIR := build/$(PRESET)

.PHONY: deps configure build test demo bench clean format browser-test

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

demo: build
	@$(BUILD_DIR)/tarnix-widgets gallery --containers examples/group-containers --out out

# Repetitions of each benchmark run in random order with those of its yardstick, so that the
# machine's drift falls on both alike and the ratio of their medians holds.
BENCH_FLAGS = --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

bench: build
	@for b in decode_bench load_bench render_bench long_text_bench; do \
	  [ -x $(BUILD_DIR)/$$b ] && $(BUILD_DIR)/$$b $(BENCH_FLAGS); \
	done; \
	[ -x $(BUILD_DIR)/process_bench ] && $(BUILD_DIR)/process_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; \
	/usr/bin/python3 bench/desktop_bench.py $(BUILD_DIR); true

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	@rm -rf build out

# The gallery page in headless Chromium (Debian's chromium, driven by playwright-core).
browser-test: build
	@scripts/install-deps --browser
	@cd tests/browser && npm ci --no-audit --no-fund --silent
	@cd tests/browser && TARNIX_WIDGETS=$(CURDIR)/$(BUILD_DIR)/tarnix-widgets node --test gallery.test.mjs
