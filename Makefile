# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD     ?= build
ASAN      ?= build-asan
FUZZ      ?= build-fuzz
DEMO_PORT ?= 8787
BASE_URL  ?= http://127.0.0.1:$(DEMO_PORT)
RETURN_URL ?= $(BASE_URL)/billing/return
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: all setup build asan fuzz-build fuzz test run bench demo-server package clean

all: build

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DVELMAR_BASE_URL=$(BASE_URL) \
	  -DVELMAR_BILLING_RETURN_URL=$(RETURN_URL) >/dev/null
	@cmake --build $(BUILD)

asan: setup
	@cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMAR_SANITIZE=ON -DVELMAR_CORE_ONLY=OFF >/dev/null
	@cmake --build $(ASAN)

# The fuzz targets, built with clang (the program itself stays on g++).
fuzz-build: setup
	@cmake -S . -B $(FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMAR_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null
	@cmake --build $(FUZZ)

# Each target for a million executions or ten minutes; reports executions and crashes.
fuzz: fuzz-build
	@scripts/fuzz $(FUZZ)

# The sanitizer build's tests run as one test of the main build (see CMakeLists.txt).
test: build asan
	@cmake -S . -B $(BUILD) -DVELMAR_SANITIZER_BUILD=$(abspath $(ASAN)) >/dev/null
	@cd $(BUILD) && ctest --output-on-failure -j2

run: build
	@scripts/run-demo $(BUILD) $(DEMO_PORT)

demo-server: setup
	@cd demo-server && exec node --import tsx src/main.ts --port $(DEMO_PORT) --control-port $$(($(DEMO_PORT) + 1))

# The Debian package of this build (a demo build unless BASE_URL is https),
# checked by the distribution's validators.
package: build
	@rm -f $(BUILD)/package/*.deb
	@cd $(BUILD) && cpack --config CPackConfig.cmake >/dev/null
	@packaging/validate $(BUILD)/package/*.deb
	@echo "package: $$(ls $(BUILD)/package/*.deb)"

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
