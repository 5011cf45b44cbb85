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

bench: build
	@for b in decode_bench load_bench render_bench process_bench; do \
	  [ -x $(BUILD_DIR)/$$b ] && $(BUILD_DIR)/$$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; \
	done; true

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i

clean:
	@rm -rf build out

# The gallery page in headless Chromium (Debian's chromium, driven by playwright-core).
browser-test: build
	@scripts/install-deps --browser
	@cd tests/browser && npm ci --no-audit --no-fund --silent
	@cd tests/browser && TARNIX_WIDGETS=$(CURDIR)/$(BUILD_DIR)/tarnix-widgets node --test gallery.test.mjs
