# Tarvio: `make run` starts the editor, `make test` runs every test.
# Both install what is missing first (Debian packages, npm dev packages).

BUILD ?= build
JOBS  ?= $(shell nproc)
TARVIO = $(BUILD)/shell/tarvio

.PHONY: all deps build run test test-page test-e2e test-shell test-window bench install clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# With a display the desktop window opens; without one the browser mode is
# served on the loopback address and its address printed.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(TARVIO); else exec $(TARVIO) serve; fi

test: build
	$(MAKE) -k --no-print-directory test-page test-shell test-e2e test-window

test-page:
	node --test tests/page/

test-e2e:
	@if ls tests/e2e/*.test.js >/dev/null 2>&1; then node --test --test-concurrency=1 tests/e2e/; fi

test-shell:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-window:
	@if [ -x tests/window/run.sh ]; then tests/window/run.sh $(TARVIO); fi

bench: build
	@for b in bench/*.bench.js; do [ -e "$$b" ] && node --expose-gc "$$b"; done; true

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
