# The two commands of the README. Each one prepares a fresh Debian machine first.
#   make run    build and start the application
#   make test   build and pass every test (SANITIZE=1: with ASan and UBSan)

SANITIZE ?= 0
WERROR ?= 0
JOBS ?= $(shell nproc)

ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-sanitize
else
BUILD_DIR ?= build
endif

CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DZORVANTA_SANITIZE=$(if $(filter 1,$(SANITIZE)),ON,OFF) \
	-DZORVANTA_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

.PHONY: run test build deps configure clean install bench

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/apps/zorvanta/zorvanta $(ARGS)

test: build
	@cd $(BUILD_DIR) && ../scripts/with-display ctest --output-on-failure -j $(JOBS) --timeout 300

# Benchmarks and side-by-side comparisons; see bench/README.md.
bench: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target imaging_bench imaging_bench_tool net_bench ui_layout_bench ui_render_bench search_bench searching_screen_bench editor_bench photos_bench host_bench results_browser_bench zorvanta
	@$(BUILD_DIR)/bench/imaging_bench
	@bench/imaging-side-by-side.sh $(BUILD_DIR)
	@$(BUILD_DIR)/bench/net/net_bench
	@bench/net/net-side-by-side.sh $(BUILD_DIR)
	@$(BUILD_DIR)/bench/ui/ui_layout_bench
	@$(BUILD_DIR)/bench/ui/ui_render_bench
	@$(BUILD_DIR)/bench/search/search_bench
	@$(BUILD_DIR)/bench/search/searching_screen_bench
	@$(BUILD_DIR)/bench/editor/editor_bench
	@$(BUILD_DIR)/bench/photos/photos_bench
	@scripts/with-display $(BUILD_DIR)/bench/browser/results_browser_bench
	@scripts/with-display $(BUILD_DIR)/bench/host/host_bench
	@scripts/with-display bench/host/first-frame.sh $(BUILD_DIR)

install: build
	@cmake --install $(BUILD_DIR) --prefix $(or $(PREFIX),$(HOME)/.local)

clean:
	@rm -rf build build-sanitize
