# The two everyday commands are `make demo` and `make test`; the rest are for
# developers. Everything builds under build/ and nothing outside it changes.
PRESET ?= dev
BUILD := build/$(PRESET)

.PHONY: all setup configure build test demo asan fuzz bench pictures clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

demo: build
	@scripts/demo.sh $(BUILD)

asan:
	@$(MAKE) --no-print-directory PRESET=asan test

fuzz: setup
	@scripts/fuzz.sh

bench: setup
	@scripts/bench.sh

pictures: build
	@scripts/pictures.sh $(BUILD)

clean:
	rm -rf build
