#!/usr/bin/env bash
# Sanitizer runs of the test suite; any sanitizer report fails its test (the
# sanitizers exit with status 86, which no test expects).
#
# Usage: bash scripts/sanitize.sh [address|thread] [ctest arguments]
#   address (default)  AddressSanitizer + UndefinedBehaviorSanitizer, Debug
#                      build (assertions on) optimised at -O1 in build-asan/,
#                      the whole suite except the one-process passes of the
#                      unit binary (label one_process: the same unit tests
#                      again, which the Release stage of CI runs) and the
#                      end-to-end scripts of the analyses (ANALYSES below)
#   thread             ThreadSanitizer, optimised build with debug lines in
#                      build-tsan/, the threaded tests: the pool, the
#                      threaded products and decoders, and every test that
#                      runs an analysis on the pool (names in THREADED below)
# ctest arguments (e.g. -R 'e2e') replace the default selection.
# Environment: KORVAN_JOBS build and test jobs (default: all cores);
# KORVAN_DEADLINE (seconds since the epoch) the time after which no test
# starts (CI's time bound: the tests left out are listed).
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=address
case "${1:-}" in address|thread) MODE=$1; shift ;; esac
JOBS="${KORVAN_JOBS:-$(nproc)}"
bash scripts/deps.sh

# Tests that start pool jobs: unit suites of the pool, the threaded
# products and decoders, and the analyses' thread-count tests; end-to-end
# scripts that run analyses with --thread above 1
THREADED='Worker|Pool|Thread|ThrProd|StockDistributor|Gemm|Eigen|BedDecode|VariantBlock|PPP|ScoreTest'
THREADED+='|e2e\.test_(threads|pool|determinism|boost|gemma|genetest|marker|mdr|ppp|qtest|regr|rel|rvtdt|skat|tridge|plink|vcfinput)$'
# End-to-end scripts of the analyses, which the address stage leaves out
ANALYSES='determinism|plink|genetest|rel|mdr|skat|quintar|gxg|genesets|regr|powercalc|mfqls|sxa|marker'
ANALYSES+='|fqls|pca|rvtdt|qls|tridge|threads|progress|boost|weight|impute|lasso|ld|tdt|qtest|gemma|ppp|pool|combos|runmsgs'

# Reports also go to BUILD/reports/ (an end-to-end script keeps the
# program's standard error to itself); they are listed when a test fails
if [ "$MODE" = thread ]; then
	BUILD=build-tsan
	REP="$PWD/$BUILD/reports"
	export TSAN_OPTIONS="halt_on_error=1:exitcode=86:second_deadlock_stack=1:log_path=$REP/tsan"
	# the oracle BLAS of the LAPACK tests is not instrumented: one thread
	export OPENBLAS_NUM_THREADS=1
	cmake -S . -B $BUILD -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVAN_SANITIZE=thread >/dev/null
	[ $# -eq 0 ] && set -- -R "$THREADED"
else
	BUILD=build-asan
	REP="$PWD/$BUILD/reports"
	export ASAN_OPTIONS="detect_leaks=1:exitcode=86:log_path=$REP/asan"
	export LSAN_OPTIONS=exitcode=86
	export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86:log_path=$REP/ubsan"
	# -O1 keeps the reports and their source lines and runs the suite
	# faster than an unoptimised build
	cmake -S . -B $BUILD -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
		-DCMAKE_C_FLAGS_DEBUG="-g -O1" -DKORVAN_SANITIZE=ON >/dev/null
	# The end-to-end scripts of the analyses (long numerical runs whose code
	# the unit tests run here in-process) are left to the Release suite and,
	# the threaded ones, to the thread stage, so that the sanitizer stages
	# fit CI's time; the scripts of readers, options, failures, exports and
	# the bad-input table run here
	[ $# -eq 0 ] && set -- -LE one_process -E "e2e\\.test_($ANALYSES)\$"
fi
cmake --build $BUILD -j"$JOBS"
rm -rf "$REP"
mkdir -p "$REP"
# KORVAN_DEADLINE (seconds since the epoch): no test starts after it, the
# longest first by the Release run's timings (what is left out is listed)
if [ -n "${KORVAN_DEADLINE:-}" ]; then
	RUN=(bash scripts/ctest_budget.sh "$BUILD" "$KORVAN_DEADLINE" "$JOBS"
		"$PWD/build/Testing/Temporary/CTestCostData.txt" "$@")
else
	RUN=(ctest --test-dir "$BUILD" -j"$JOBS" --output-on-failure "$@")
fi
if ! "${RUN[@]}"; then
	for f in "$REP"/*; do
		[ -e "$f" ] || continue
		echo "--- sanitizer report $f"
		head -40 "$f"
	done
	exit 1
fi
