# Thin wrappers over cmake and ctest. See README.md.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CATALOGUE ?=

# Clean clones in other folders share one compiler cache: paths are hashed relative to the checkout.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_MAXSIZE ?= 5G
PREFIX ?= $(HOME)/.local

.PHONY: all deps configure build run test bench format clean install

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/wynkiv $(if $(CATALOGUE),--catalogue $(CATALOGUE))

# Installs wynkiv, kiv, kivbot, the user guide, the desktop entry, the icon and kivbot's systemd user
# units (share/systemd/user) under PREFIX (default ~/.local).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	-@update-desktop-database $(PREFIX)/share/applications >/dev/null 2>&1 || true
	-@gtk-update-icon-cache -q -t $(PREFIX)/share/icons/hicolor >/dev/null 2>&1 || true

# The PostgreSQL catalogue's tests run against a server of their own, started here and stopped
# when ctest ends, also when it fails; they find it through KIV_TEST_PG.
PG_URI_FILE := $(abspath $(BUILD_DIR))/pg-test.uri
test: build
	@trap '$(CURDIR)/scripts/pg-test-server.sh stop $(PG_URI_FILE)' EXIT; \
	$(CURDIR)/scripts/pg-test-server.sh start $(PG_URI_FILE) >/dev/null && \
	export KIV_TEST_PG="$$(cat $(PG_URI_FILE))" && \
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BUILD_DIR)/bin/bench_*; do echo "== $$b"; $$b || exit 1; done
	@if [ -x bench/run.sh ]; then bench/run.sh $(BUILD_DIR); fi

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
