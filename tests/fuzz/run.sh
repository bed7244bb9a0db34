#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz/) and runs each for a
# bounded time on a corpus seeded from the test fixtures.
#
# Usage: bash tests/fuzz/run.sh [SECONDS [RUNS]] [target ...]
#   SECONDS  time per target (default 5); RUNS caps the executions per target
#            instead when given as a second number (e.g. 0 1000000 runs a
#            million executions each, without a time limit)
#   target   names without the fuzz_ prefix (default: all)
# Environment: KORVAN_JOBS targets run at a time and build jobs (default 4).
# Exit status 0 when no target found anything; otherwise 1, with the
# reproducer of each finding in build-fuzz/findings/.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$ROOT/build-fuzz"
JOBS="${KORVAN_JOBS:-4}"
SECS=5
RUNS=-1
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then SECS=$1; shift; fi
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then RUNS=$1; shift; fi

# clang and its fuzzer runtime
bash "$ROOT/scripts/deps.sh" clang libclang-rt-dev

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DKORVAN_FUZZ=ON -DKORVAN_TESTS=OFF >/dev/null
readers="plink ped tped lgen vcf vcfgz dosage expression sampvar cor corgz corbin set geneset meta runas"
all="$readers condition regex"
targets="${*:-$all}"
# shellcheck disable=SC2086
cmake --build "$BUILD" -j"$JOBS" --target $(printf 'fuzz_%s ' $targets) >/dev/null

# Seed corpora: a reader's input is one byte choosing the file, then the
# file (the file order is that of the kind's table in fuzz_reader.cpp)
D="$ROOT/tests/data"
S="$ROOT/tests/fuzz/seeds"
seed() {	# seed <target> <file index> <file>
	mkdir -p "$BUILD/seeds/$1"
	{ printf "\\x0$2"; cat "$3"; } >"$BUILD/seeds/$1/$2.$(basename "$3")"
}
rm -rf "$BUILD/seeds"
seed plink 0 "$D/plink/fx.bed"; seed plink 1 "$D/plink/fx.bim"; seed plink 2 "$D/plink/fx.fam"
seed plink 0 "$D/plink/fx_sm.bed"
seed ped 0 "$D/pedinput/fx.ped"; seed ped 1 "$D/pedinput/fx.map"
seed tped 0 "$D/pedinput/fx.tped"; seed tped 1 "$D/pedinput/fx.tfam"
seed lgen 0 "$D/pedinput/fx.lgen"; seed lgen 1 "$D/pedinput/fx.map"; seed lgen 2 "$D/pedinput/fx.fam"
gunzip -c "$D/vcf/interop.vcf.gz" >"$BUILD/interop.vcf"
seed vcf 0 "$BUILD/interop.vcf"
seed vcfgz 0 "$D/vcf/interop.vcf.gz"
seed dosage 0 "$D/vcf/dos_beagle.dose"
seed expression 0 "$S/expression.txt"
seed sampvar 0 "$D/sampvar/traits.txt"; seed sampvar 0 "$D/sampvar/traits2.csv"
seed sampvar 0 "$D/sampvar/traits_nohdr.txt"
seed cor 0 "$D/gene/kin.txt"
seed corgz 0 "$D/rel/peer_gz.grm.gz"; seed corgz 1 "$D/rel/peer_gz.grm.id"
seed corbin 0 "$D/rel/peer_grm.grm.bin"; seed corbin 1 "$D/rel/peer_grm.grm.id"
seed set 0 "$D/gene/genes.txt"; seed set 0 "$D/gene/small_genes.txt"
seed geneset 0 "$S/geneset.map"
seed meta 0 "$D/meta/study1.txt"; seed meta 1 "$D/meta/study2.txt"; seed meta 0 "$D/meta/rv1.txt"
seed runas 0 "$S/runas.opt"
mkdir -p "$BUILD/seeds/condition" "$BUILD/seeds/regex"
cp "$S"/condition*.txt "$BUILD/seeds/condition/"
cp "$S"/regex*.txt "$BUILD/seeds/regex/"

# Each target in a folder of its own (an options file may name outputs)
mkdir -p "$BUILD/findings" "$BUILD/corpus" "$BUILD/logs"
runOne() {
	local t=$1 dir="$BUILD/fuzzruns/$1"
	mkdir -p "$dir" "$BUILD/corpus/$t"
	local lim=(-max_total_time="$SECS")
	[ "$RUNS" -ge 0 ] && lim=(-runs="$RUNS")
	[ "$RUNS" -ge 0 ] && [ "$SECS" -gt 0 ] && lim+=(-max_total_time="$SECS")
	# leaks: objects of a halted run are abandoned with it (see harness.h)
	( cd "$dir" && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
		"$BUILD/tests/fuzz/fuzz_$t" "${lim[@]}" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
		-print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" \
		"$BUILD/corpus/$t" "$BUILD/seeds/$t" >"$BUILD/logs/$t.log" 2>&1 )
}
export -f runOne
export BUILD SECS RUNS
start=$(date +%s)
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "$JOBS" -I{} bash -c 'runOne {} && echo "ok {}" || echo "FAILED {}"' \
	>"$BUILD/logs/summary.txt" || true
status=0
for t in $targets; do
	execs=$(awk '/stat::number_of_executed_units/ { print $2; exit }' "$BUILD/logs/$t.log")
	cov=$(grep -ao 'cov: [0-9]*' "$BUILD/logs/$t.log" | tail -1 | awk '{print $2}' || true)
	if grep -q "^FAILED $t\$" "$BUILD/logs/summary.txt"; then
		status=1
		echo "fuzz_$t: FINDING (see $BUILD/logs/$t.log)"
		grep -a -m3 -E 'ERROR|runtime error|SUMMARY|Test unit written|deadly signal' "$BUILD/logs/$t.log" || true
	else
		echo "fuzz_$t: ${execs:-?} executions, coverage ${cov:-?}, nothing found"
	fi
done
echo "fuzzing took $(( $(date +%s) - start )) s"
exit $status
