# The two commands of the README:
#   make run   installs what is missing, builds the release and starts the program
#   make test  installs what is missing, builds with the sanitizers and runs every test
# and `make test-release`, the same tests built as the release is built (CI runs
# both),
# and, beside them, `make bench` for the benchmarks, `make fuzz` for the fuzzers,
# `make tsan` for the tests that share objects between threads under ThreadSanitizer
# and `make docs-pictures` for the README's pictures.

JOBS ?= $(shell nproc)
GEN  := -G Ninja

.PHONY: run test test-release bench fuzz fuzz-run tsan docs-pictures deps release clean

deps:
	@tools/install-deps.sh

release: deps
	cmake -S . -B build/release $(GEN) -DCMAKE_BUILD_TYPE=Release -DZUVI_TESTS=OFF
	cmake --build build/release -j $(JOBS)

# Without an X display to show the program on, tools/run.sh stops before
# the build with a message saying how to start it under xvfb-run. The
# program starts in the user's home folder.
run: deps
	@tools/run.sh --check
	@$(MAKE) --no-print-directory release
	@tools/run.sh build/release/lumbra

# Debug information at level 1: the sanitizers' reports still name each
# frame's function, file and line, while the compiler spends a sixth less
# time and the objects are a third smaller (the linker reads less). A
# debugger's view of local variables needs -g: configure build/test with
# -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" for that.
test: deps
	cmake -S . -B build/test $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DZUVI_SANITIZE=ON -DZUVI_FORMAT_CHECK=ON
	cmake --build build/test -j $(JOBS)
	cd build/test && ctest --output-on-failure -j $(JOBS) --timeout 300

# The tests against the library and the program built as users run them:
# optimised, without the sanitizers, whose allocator keeps freed memory
# aside where the C library's hands it back at once (a freed record's
# address is the next one's). Release, as `make release` builds, without
# debug information, which is most of what an optimised build writes and
# links. The checks that do not run the build's code (the format, the
# include directions, refused class declarations, the suite runner against
# its probe) are built and run once, by `make test`.
test-release: deps
	cmake -S . -B build/test-release $(GEN) -DCMAKE_BUILD_TYPE=Release -DZUVI_SOURCE_CHECKS=OFF
	cmake --build build/test-release -j $(JOBS)
	cd build/test-release && ctest --output-on-failure -j $(JOBS) --timeout 300

# The README's pictures (docs/*.png), taken from the release program under
# Xvfb and openbox by tools/docs_pictures.sh.
docs-pictures: release
	@tools/install-deps.sh xdotool x11-utils imagemagick
	tools/docs_pictures.sh build/release/lumbra docs

bench: deps
	cmake -S . -B build/bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DZUVI_TESTS=OFF -DZUVI_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/*_bench; do echo "== $$b"; $$b; done

# The tests whose threads share handles, zones and the global lock, the
# collector (which the loop wakes from its thread), and the page view's
# drawing performer (in test_app), which shares the view too.
TSAN_TESTS := Thread|ObjectRef|MemZone|CallFrame|Exception|Collector

tsan: deps
	cmake -S . -B build/tsan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DZUVI_TSAN=ON
	cmake --build build/tsan -j $(JOBS) --target test_si test_app
	cd build/tsan && TSAN_OPTIONS=suppressions=$(CURDIR)/tools/tsan.supp \
		ctest --output-on-failure -j $(JOBS) --timeout 300 -R '$(TSAN_TESTS)'

fuzz: deps
	cmake -S . -B build/fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZUVI_TESTS=OFF -DZUVI_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)

# Runs every fuzz target for FUZZ_TIME seconds with FUZZ_JOBS workers each,
# FUZZ_PARALLEL targets at a time (under nice), from seed corpora:
# fuzz_seeds writes those of the archive and storage targets (with records
# that are well formed but harmful, which the message target gets too) and
# the dictionary of the format's tags and class and field names that the
# targets in FUZZ_DICT_TARGETS mutate with; the
# targets named in FUZZ_SEED_SWITCHES write their own when the variable given there names a folder (each is run
# once on an empty input for it); the others start from their corpus. What
# the runs find is kept in build/fuzz/corpus and crashes in
# build/fuzz/artifacts. Each target's log is build/fuzz/<target>.log. The
# build makes undefined behaviour fatal: in fork mode only a worker that
# stopped keeps its output. An input that takes one target longer than
# FUZZ_TIMEOUT seconds counts as found (a number in a file that costs the
# interpreter without bound); the targets in FUZZ_SLOW_TARGETS, whose inputs
# cost up to a fixed bound of their own (a message or a storage record of
# the largest size, a GIF of the most frames, a whole document of drawings
# each at its bound, such as brush strokes of 10,000 copies), get
# FUZZ_SLOW_TIMEOUT; the targets of one drawing at a time keep the second.
FUZZ_TIME ?= 600
FUZZ_TIMEOUT ?= 1
FUZZ_SLOW_TIMEOUT ?= 10
FUZZ_SLOW_TARGETS = message_fuzz storage_fuzz gif_fuzz docrender_fuzz
FUZZ_JOBS ?= 1
FUZZ_PARALLEL ?= 4
FUZZ_TARGETS = $(notdir $(basename $(wildcard fuzz/*_fuzz.cpp)))
FUZZ_DICT_TARGETS = storage_fuzz message_fuzz archive_fuzz document_fuzz graobjects_fuzz \
	viewtree_fuzz docrender_fuzz definitions_fuzz polyobjects_fuzz shapes_fuzz grouptext_fuzz \
	panes_fuzz dialog_fuzz command_fuzz samples_fuzz ravona_fuzz graport_fuzz clipboard_fuzz
FUZZ_SEED_SWITCHES = clipboard_fuzz=CLIPBOARD_FUZZ_SEEDS command_fuzz=COMMAND_FUZZ_SEEDS definitions_fuzz=DEFINITIONS_FUZZ_SEEDS \
	docrender_fuzz=DOCRENDER_FUZZ_SEEDS dialog_fuzz=DIALOG_FUZZ_SEEDS document_fuzz=DOCUMENT_FUZZ_SEEDS \
	fontlist_fuzz=FONTLIST_FUZZ_SEEDS \
	graobjects_fuzz=GRAOBJECTS_FUZZ_SEEDS grouptext_fuzz=GROUPTEXT_FUZZ_SEEDS iconsheet_fuzz=ICONSHEET_FUZZ_SEEDS \
	message_fuzz=MESSAGE_FUZZ_SEED_DIR names_fuzz=NAMES_FUZZ_SEEDS \
	polyobjects_fuzz=POLY_FUZZ_SEEDS samples_fuzz=SAMPLES_FUZZ_SEEDS shapes_fuzz=SHAPES_FUZZ_SEEDS \
	ravona_fuzz=RAVONA_FUZZ_SEEDS viewtree_fuzz=VIEWTREE_FUZZ_SEEDS panes_fuzz=PANES_FUZZ_SEEDS

fuzz-run: fuzz
	@rm -rf build/fuzz/seeds
	@mkdir -p build/fuzz/seeds/archive_fuzz build/fuzz/seeds/storage_fuzz build/fuzz/artifacts
	build/fuzz/fuzz/fuzz_seeds build/fuzz/seeds/archive_fuzz build/fuzz/seeds/storage_fuzz \
	    build/fuzz/seeds/storage.dict
	@: > build/fuzz/seeds/empty
	@for s in $(FUZZ_SEED_SWITCHES); do \
	  t=$${s%%=*}; v=$${s#*=}; mkdir -p build/fuzz/seeds/$$t; \
	  env $$v=build/fuzz/seeds/$$t build/fuzz/fuzz/$$t build/fuzz/seeds/empty \
	      > build/fuzz/$$t.seeds.log 2>&1 || echo "$$t: writing its seeds failed (build/fuzz/$$t.seeds.log)"; \
	  echo "$$t: $$(ls build/fuzz/seeds/$$t | wc -l) seeds"; \
	done
	@cp build/fuzz/seeds/storage_fuzz/found-* build/fuzz/seeds/message_fuzz/
	@for t in $(FUZZ_TARGETS); do mkdir -p build/fuzz/corpus/$$t build/fuzz/seeds/$$t; done
	@printf '%s\n' $(FUZZ_TARGETS) | xargs -P $(FUZZ_PARALLEL) -I{} sh -c \
	  'cd build/fuzz && d=; case " $(FUZZ_DICT_TARGETS) " in *" {} "*) d=-dict=seeds/storage.dict;; esac; \
	  t=$(FUZZ_TIMEOUT); case " $(FUZZ_SLOW_TARGETS) " in *" {} "*) t=$(FUZZ_SLOW_TIMEOUT);; esac; \
	  nice -n 19 fuzz/{} -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_TIME) $$d \
	      -timeout=$$t -rss_limit_mb=2048 -artifact_prefix=artifacts/{}- \
	      corpus/{} seeds/{} > {}.log 2>&1; echo "{}: exit $$?" >> {}.log'
	@for t in $(FUZZ_TARGETS); do echo "== $$t"; grep -E '^#[0-9]+' build/fuzz/$$t.log | tail -1; tail -1 build/fuzz/$$t.log; done

clean:
	rm -rf build
