# Front door: every target does its own set-up, so a fresh clone needs only `make run` or `make test`.
# The program's own targets (build, run, install, package) configure without the tests and need
# only the build tools; `make test` turns the tests on in the same build directory.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps test-deps configure build run test bench install uninstall package clean

all: build

deps:
	@sh tools/install-deps build

test-deps:
	@sh tools/install-deps test

$(BUILD)/CMakeCache.txt:
	@sh tools/install-deps build
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target duelsort
	$(abspath $(BUILD))/duelsort $(ARGS)

test: test-deps configure
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@sh tools/install-deps bench
	$(abspath $(BUILD))/bench/presenter_bench
	$(abspath $(BUILD))/bench/keyboard_bench $(abspath $(BUILD))/duelsort
	python3 bench/session_bench.py --bin $(BUILD)/duelsort

install: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target duelsort
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

uninstall:
	cmake -DMANIFEST=$(abspath $(BUILD))/install_manifest.txt -DPREFIX=$(PREFIX) -P cmake/Uninstall.cmake

package: configure
	@sh tools/install-deps package
	cmake --build $(BUILD) -j $(JOBS) --target duelsort
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
