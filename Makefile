# The user commands: `make run`, `make run-recorder` and `make test`. Both first install any missing Debian package.
SHELL := /bin/sh
JOBS ?= $(shell nproc)
TEST_BUILD := build/test
RUN_BUILD := build/release
BENCH_BUILD := build/bench
FUZZ_BUILD := build/fuzz

.PHONY: setup test run run-recorder bench fuzz clean

setup:
	@sh scripts/setup.sh

test: setup
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPVX_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

run: setup
	cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPVX_BUILD_TESTS=OFF
	cmake --build $(RUN_BUILD) -j $(JOBS)
	$(RUN_BUILD)/workbench/app/pdf

run-recorder: setup
	cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPVX_BUILD_TESTS=OFF
	cmake --build $(RUN_BUILD) -j $(JOBS) --target Corvanta
	$(RUN_BUILD)/recorder/app/Corvanta

bench: setup
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DPVX_BUILD_TESTS=OFF -DPVX_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	sh bench/load_bench.sh
	$(BENCH_BUILD)/bench/drawing_bench
	sh bench/extract_memory_bench.sh
	sh bench/save_bench.sh
	sh bench/render_bench.sh

# A longer fuzzing campaign with libFuzzer (clang), FUZZ_SECONDS per target; findings land in build/fuzz.
FUZZ_SECONDS ?= 120
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPVX_BUILD_TESTS=OFF -DPVX_BUILD_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus/object_parser $(FUZZ_BUILD)/corpus/document_load $(FUZZ_BUILD)/corpus/ccitt \
	  $(FUZZ_BUILD)/corpus/jbig2
	$(FUZZ_BUILD)/fuzz/fuzz_object_parser -max_total_time=$(FUZZ_SECONDS) $(FUZZ_BUILD)/corpus/object_parser fuzz/corpus/object_parser
	$(FUZZ_BUILD)/fuzz/fuzz_document_load -max_total_time=$(FUZZ_SECONDS) -max_len=262144 $(FUZZ_BUILD)/corpus/document_load ../shared/testdata/pdf
	$(FUZZ_BUILD)/fuzz/fuzz_ccitt -max_total_time=$(FUZZ_SECONDS) $(FUZZ_BUILD)/corpus/ccitt fuzz/corpus/ccitt
	$(FUZZ_BUILD)/fuzz/fuzz_jbig2 -max_total_time=$(FUZZ_SECONDS) -timeout=10 $(FUZZ_BUILD)/corpus/jbig2 ../shared/testdata/jbig2

clean:
	rm -rf build
