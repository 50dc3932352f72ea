# Quick start: `make run` builds and starts the editor; `make test` builds and runs every test.
BUILD ?= build
GENERATOR ?= Ninja
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 30

.PHONY: run test deps configure build bench sanitize fuzz deb clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/yorvane-editor $(FILE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test again, built with the address and undefined-behaviour sanitizers.
sanitize: deps
	@cmake -S . -B build-sanitize -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DYORVANE_SANITIZE=ON -DYORVANE_BENCH=OFF > /dev/null
	@cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure --no-tests=error -j $(JOBS) -L sanitize

# Each libFuzzer target for FUZZ_SECONDS on its corpus.
fuzz: deps
	@scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

# The Debian source and binary packages of the committed tree, made in $(BUILD)/deb by
# dpkg-buildpackage; the binary package is copied to $(BUILD)/yorvane_VERSION_ARCH.deb, the only
# one there, so that `apt-get install ./build/yorvane_*.deb` names one package.
deb: deps
	rm -f $(BUILD)/yorvane_*.deb
	deb=$$(JOBS=$(JOBS) scripts/make-deb.sh $(abspath $(BUILD))/deb) && cp "$$deb" $(BUILD)/

bench: build
	@scripts/run-bench.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
