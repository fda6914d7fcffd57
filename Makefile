# The user commands: `make run`, `make run-recorder` and `make test`. Each first installs any missing Debian package.
SHELL := /bin/sh
JOBS ?= $(shell nproc)
# More options for the test run, e.g. CTEST_FLAGS=--schedule-random or CTEST_FLAGS='-R Recorder'.
CTEST_FLAGS ?=
TEST_BUILD := build/test
RUN_BUILD := build/release
BENCH_BUILD := build/bench
FUZZ_BUILD := build/fuzz

.PHONY: setup test run run-recorder bench fuzz clean

setup:
	@sh scripts/setup.sh

# Line tables (-g1) are all the sanitizers' reports and gdb's backtraces need; full debug information made every
# compile a fifth slower and the objects and links of the sanitized test programs two and a half times larger.
test: setup
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPVX_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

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
	sh bench/delete_bench.sh
	sh bench/render_bench.sh
	sh bench/annotation_pages_bench.sh
	sh bench/thumbnail_bench.sh
	sh bench/tools_bench.sh
	sh bench/merge_bench.sh
	sh bench/hostile_files_bench.sh
	sh bench/soak_bench.sh
	sh bench/workbench_load_bench.sh
	sh bench/window_answer_bench.sh
	sh bench/scan_to_pdf_bench.sh
	sh bench/recorder_rest_bench.sh

# A longer fuzzing campaign with libFuzzer (clang), FUZZ_SECONDS per target; findings land in build/fuzz.
# Each target starts from its seed corpus (what CI replays) and keeps what it finds in build/fuzz/corpus.
FUZZ_SECONDS ?= 120
FUZZ_TARGETS := object_parser document_load ccitt jbig2 content font_program image inline_image cmap xmp \
  postscript direct_access shading workbench_config recorder_settings recordings_list audio_file pkcs12 \
  picture_import
fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPVX_BUILD_TESTS=OFF -DPVX_BUILD_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	for target in $(FUZZ_TARGETS); do \
	  case $$target in \
	    document_load) seeds=../shared/testdata/pdf; options=-max_len=262144 ;; \
	    direct_access) seeds="../shared/testdata/pdf fuzz/corpus/direct_access"; options=-max_len=262144 ;; \
	    jbig2) seeds="../shared/testdata/jbig2 fuzz/corpus/jbig2"; options="" ;; \
	    postscript) seeds=fuzz/corpus/postscript; options=-dict=fuzz/postscript.dict ;; \
	    *) seeds="fuzz/corpus/$$target"; options="" ;; \
	  esac; \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target && \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 $$options \
	    -artifact_prefix=$(FUZZ_BUILD)/$$target- $(FUZZ_BUILD)/corpus/$$target $$seeds || exit 1; \
	done

clean:
	rm -rf build
