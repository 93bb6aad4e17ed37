# Tarvio: `make run` starts the editor, `make test` runs every test.
# Both install what is missing first (Debian packages, npm dev packages).

BUILD ?= build
HEADLESS ?= build-headless
JOBS  ?= $(shell nproc)
TARVIO = $(BUILD)/shell/tarvio

.PHONY: all deps build build-headless run test test-checks test-page test-e2e test-shell test-cli test-window test-package bench install package clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The program without the desktop window (no GTK, no WebKit): the browser-mode
# bridge and the design commands, as a server or CI machine builds it.
build-headless: deps
	cmake -S . -B $(HEADLESS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIO_DESKTOP=OFF >/dev/null
	cmake --build $(HEADLESS) -j $(JOBS)

# With a display the desktop window opens; without one the browser mode is
# served on the loopback address and its address printed.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(TARVIO); else exec $(TARVIO) serve; fi

test: build build-headless
	$(MAKE) -k --no-print-directory test-checks test-page test-shell test-cli test-e2e test-window test-package

# The layers and no import circles, the types over the JSDoc, and the lint.
test-checks: deps
	scripts/check-code.sh

test-page:
	node --test tests/page/

test-e2e:
	@if ls tests/e2e/*.test.js >/dev/null 2>&1; then node --test --test-concurrency=1 tests/e2e/; fi

test-shell:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(HEADLESS) --output-on-failure -j $(JOBS)

# The design commands as a shell runs them, on both builds.
test-cli:
	TARVIO_BIN=$(TARVIO) node --test tests/cli/
	TARVIO_BIN=$(HEADLESS)/shell/tarvio node --test tests/cli/

test-window:
	@if [ -x tests/window/run.sh ]; then tests/window/run.sh $(TARVIO); fi

# The Debian package installed, used from the installed paths and removed
# again (as root, or with sudo without a password; skipped otherwise).
test-package: package
	tests/package/run.sh $$(ls -t $(BUILD)/tarvio_*.deb | head -1)

bench: build
	@for b in bench/*.bench.js; do [ -e "$$b" ] && node --expose-gc "$$b"; done; true

install: build
	cmake --install $(BUILD)

# The Debian package of the desktop program: $(BUILD)/tarvio_VERSION_ARCH.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(HEADLESS)
