# Front door: every target does its own set-up, so a fresh clone needs only `make run` or `make test`.
BUILD ?= build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps test-deps configure build run test bench install clean

all: build

deps:
	@sh tools/install-deps

test-deps:
	@sh tools/install-deps --test

$(BUILD)/CMakeCache.txt:
	@sh tools/install-deps
	cmake -S . -B $(BUILD) $(if $(GENERATOR),-G Ninja) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/duelsort $(ARGS)

test: test-deps configure
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@sh tools/install-deps --bench
	./$(BUILD)/bench/presenter_bench
	./$(BUILD)/bench/keyboard_bench $(CURDIR)/$(BUILD)/duelsort
	python3 bench/session_bench.py --bin $(BUILD)/duelsort

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
