# Quorvia Session Viewer
#   make demo   start the simulated network and show what the program reads from it, on the
#               command line and in the desktop program
#   make test   install what is missing, build, run every test, then again under ASan+UBSan,
#               and the tests that run collection workers under ThreadSanitizer
#               (the plain run also builds the Debian package and checks it)
#   make package  the Debian package, with CPack
#   make format-check  lists the C++ sources that are not formatted as .clang-format says
#               (make test runs it first; FORMAT_CHECK=0 skips it)

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc)
CTEST_ARGS ?= --output-on-failure -j$(JOBS)

CLI = $(BUILD)/src/cli/quorvia-cli
GUI = $(BUILD)/src/gui/quorvia

.PHONY: all deps build build-asan test test-plain test-asan test-tsan test-tsan-workers demo bench format format-check clean fuzz package

all: build

deps:
	scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The sanitizer trees build no benchmarks: they run only in the optimised tree of make bench.
$(BUILD_ASAN)/build.ninja:
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVIA_SANITIZE=ON \
	  -DQUORVIA_BUILD_BENCH=OFF

$(BUILD_TSAN)/build.ninja:
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVIA_TSAN=ON \
	  -DQUORVIA_BUILD_BENCH=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$(JOBS)

build-asan: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j$(JOBS)

test-plain: build
	cd $(BUILD) && ctest $(CTEST_ARGS)

test-asan: build-asan
	cd $(BUILD_ASAN) && ctest $(CTEST_ARGS)

# Every test under ThreadSanitizer.
test-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j$(JOBS)
	cd $(BUILD_TSAN) && ctest $(CTEST_ARGS)

# The tests that run collection workers (concurrent group runs among them) next to the
# command line's or a test's own thread, under ThreadSanitizer; only what they need is built.
TSAN_TESTS = core_run_tst_worker core_collect_tst_collectors core_run_tst_runcontroller \
  core_hangup_tst_autohangup cli_tst_cli_collect cli_tst_cli_hostile cli_tst_cli_snmpv3 \
  core_history_tst_historystore core_session_tst_sessionhistory core_radius_tst_radiusclient
empty :=
space := $(empty) $(empty)
test-tsan-workers: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j$(JOBS) --target quorvia-cli $(TSAN_TESTS)
	cd $(BUILD_TSAN) && ctest $(CTEST_ARGS) -R '^($(subst $(space),|,$(TSAN_TESTS)))$$'

# The format check runs first (FORMAT_CHECK=0 skips it).
FORMAT_CHECK ?= 1
test: $(if $(filter 1,$(FORMAT_CHECK)),format-check) test-plain test-asan test-tsan-workers

# The Debian package quorvia_VERSION_ARCH.deb, in the build tree.
package: build
	cd $(BUILD) && cpack -G DEB

demo: build
	scripts/demo $(CLI) $(GUI)

# Benchmarks, in an optimised tree of their own. The collection cases run behind a relay that
# adds DELAY ms of round trip, and LOSS percent loss for the lossy group.
DELAY ?= 20
LOSS ?= 1
bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVIA_BUILD_TESTS=OFF
	cmake --build build-bench -j$(JOBS) --target bench_dual_logins bench_collect bench_window bench_history bench_chart quorvia-cli
	build-bench/bench/bench_dual_logins
	build-bench/bench/bench_history
	build-bench/bench/bench_chart
	QT_QPA_PLATFORM=offscreen build-bench/bench/bench_window
	build-bench/bench/bench_collect --cli build-bench/src/cli/quorvia-cli --delay $(DELAY) --loss $(LOSS)

# libFuzzer targets in a clang tree of their own, each run for SECS seconds over a working
# copy of its seed corpus; what they find is left in build-fuzz/crashes/TARGET.
SECS ?= 60
FUZZ_TARGETS = sessionfile groupsfile rulesfile snmpvalue telnet smtp
fuzz:
	scripts/install-deps --fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQUORVIA_FUZZ=ON -DQUORVIA_BUILD_TESTS=OFF -DQUORVIA_BUILD_BENCH=OFF
	cmake --build build-fuzz -j$(JOBS)
	set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t build-fuzz/crashes/$$t; \
	  build-fuzz/fuzz/fuzz_$$t -max_total_time=$(SECS) -rss_limit_mb=2048 \
	    -artifact_prefix=build-fuzz/crashes/$$t/ build-fuzz/corpus/$$t fuzz/corpus/$$t; \
	done

# The C++ sources git tracks in src/, tests/, bench/ and fuzz/, against .clang-format; nothing
# is changed. Lists each file that make format would change, and fails if there is one.
FORMAT_SOURCES = git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
  'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h'
format-check: deps
	@command -v clang-format >/dev/null || { echo "format-check: clang-format is not installed" >&2; exit 1; }
	@bad=$$($(FORMAT_SOURCES) | while read -r f; do \
	  clang-format --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	if [ -n "$$bad" ]; then \
	  echo "format-check: not formatted as .clang-format says (make format fixes them):" >&2; \
	  echo "$$bad" | sed 's/^/  /' >&2; \
	  clang-format --dry-run -Werror $$bad 2>&1 | head -40 >&2; \
	  exit 1; \
	fi; echo "format-check: $$($(FORMAT_SOURCES) | wc -l) files formatted"

format:
	clang-format -i $$($(FORMAT_SOURCES))

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) build-bench build-fuzz
