# Tarvio: `make run` starts the editor, `make test` runs every test.
# Both install what is missing first (Debian packages, npm dev packages).

BUILD ?= build
HEADLESS ?= build-headless
ASAN  ?= build-asan
JOBS  ?= $(shell nproc)
TARVIO = $(BUILD)/shell/tarvio

.PHONY: all deps build build-headless build-asan run test test-checks test-page test-e2e test-shell test-cli test-asan test-window test-package bench install package clean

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

# The headless program once more, with AddressSanitizer and
# UndefinedBehaviorSanitizer: a fault in memory or undefined behaviour stops
# the program with a report instead of passing unseen.
# WHY: -fno-sanitize-recover=all makes every UBSan finding fatal, so a test
# fails on it rather than printing a line nobody reads.
# WHY: a debug build at -O1 keeps the assertions and compiles much faster
# than the optimised ones; the reports still name every line.
ASAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
build-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DTARVIO_DESKTOP=OFF \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS) -O1" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)" >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

# With a display the desktop window opens; without one the browser mode is
# served on the loopback address and its address printed.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(TARVIO); else exec $(TARVIO) serve; fi

test: build build-headless
	$(MAKE) -k --no-print-directory test-checks test-page test-shell test-cli test-asan test-e2e test-window test-package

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

# The unit tests and the design commands under the sanitizers.
# WHY: the JavaScript engine is a system library whose caches outlive the
# process; the suppressions hide its leaks and no others.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/shell/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test-asan: build-asan
	$(ASAN_ENV) ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)
	$(ASAN_ENV) TARVIO_BIN=$(ASAN)/shell/tarvio node --test tests/cli/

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
	rm -rf $(BUILD) $(HEADLESS) $(ASAN)
