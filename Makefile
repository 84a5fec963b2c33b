# The two everyday commands are `make demo` and `make test`; the rest are for
# developers. Everything builds under build/ and nothing outside it changes.
PRESET ?= dev
BUILD := build/$(PRESET)
PREFIX ?= /usr/local

.PHONY: all setup configure build test install demo asan fuzz bench pictures lint lint-changed clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

# The two programs and their manual pages under PREFIX (bin/, share/man/man1/).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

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

# clang-tidy over every source with the committed .clang-tidy, and a check
# that every file is formatted as .clang-format says.
lint: build
	@run-clang-tidy -p $(BUILD) -quiet '$(CURDIR)/src/.*\.cpp$$' >$(BUILD)/lint.txt 2>&1 || { grep -E '(warning|error):' $(BUILD)/lint.txt; exit 1; }
	@clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.hpp')

# The same over only the sources that differ from BASE (default main), and
# the format check over every file: quick enough before each landing; `lint`
# over everything stays the check of record.
BASE ?= main
lint-changed: build
	@files=$$(git diff --name-only --diff-filter=AMR $(BASE) -- 'src/*.cpp'); \
	if [ -n "$$files" ]; then run-clang-tidy -p $(BUILD) -quiet $$(printf '$(CURDIR)/%s ' $$files) >$(BUILD)/lint.txt 2>&1 || { grep -E '(warning|error):' $(BUILD)/lint.txt; exit 1; }; fi
	@clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build
