# The two commands a new user runs: `make demo` and `make test`.
PRESET ?= release
BUILD_DIR := build/$(PRESET)

.PHONY: deps configure build test demo deb bench clean format browser-test

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

# Only what the gallery needs (the command, its desktop host and the translations): no test or
# benchmark is built.
demo: configure
	@cmake --build --preset $(PRESET) --target tarnix-widgets
	@$(BUILD_DIR)/tarnix-widgets gallery --containers examples/group-containers --out out

# The Debian package, built as Debian builds it (debian/), left in build/deb/. dpkg-buildpackage
# writes beside the source tree; its own build folder (obj-*) is cleaned after.
DEB_VERSION = $(shell dpkg-parsechangelog -S Version)
deb:
	@scripts/install-deps --package
	@rm -rf build/deb && mkdir -p build/deb
	@DEB_BUILD_OPTIONS="parallel=$${DEB_JOBS:-4}" dpkg-buildpackage -us -uc -b
	@for f in ../tarnix-widgets_$(DEB_VERSION)_*.deb ../tarnix-widgets-dbgsym_$(DEB_VERSION)_*.deb \
	          ../tarnix-widgets_$(DEB_VERSION)_*.buildinfo ../tarnix-widgets_$(DEB_VERSION)_*.changes; do \
	  [ -e "$$f" ] && mv "$$f" build/deb/; \
	done; true
	@debian/rules clean
	@ls build/deb/*.deb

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
