#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz/) and runs each for a
# bounded time on a corpus seeded from the test fixtures.
#
# Usage: bash tests/fuzz/run.sh [SECONDS [RUNS]] [target ...]
#   SECONDS  time per target (default 5); RUNS caps the executions per target
#            instead when given as a second number (e.g. 0 1000000 runs a
#            million executions each, without a time limit)
#   target   names without the fuzz_ prefix (default: all)
# Environment: KORVAN_JOBS targets run at a time and build jobs (default 4);
#   KORVAN_FUZZ_UNTIL (seconds since the epoch) shares the time up to then
#   among the targets instead of SECONDS each (the long run, see README).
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
F="$ROOT/tests/fuzz/data"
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
seed vcf 0 "$F/small.vcf"
seed vcfgz 0 "$F/small.vcf.gz"
seed dosage 0 "$F/small.dose"
seed expression 0 "$S/expression.txt"
seed sampvar 0 "$D/sampvar/traits.txt"; seed sampvar 1 "$D/sampvar/traits2.csv"
seed sampvar 0 "$D/sampvar/traits_nohdr.txt"
seed cor 0 "$F/kin8.txt"
seed corgz 0 "$F/rel8.grm.gz"; seed corgz 1 "$F/rel8.grm.id"
seed corbin 0 "$F/rel8.grm.bin"; seed corbin 1 "$F/rel8.grm.id"
seed set 0 "$F/genes8.txt"; seed set 0 "$D/gene/small_genes.txt"
seed geneset 0 "$S/geneset.map"
seed meta 0 "$F/study1.txt"; seed meta 1 "$F/study2.txt"; seed meta 0 "$D/meta/rv1.txt"
seed runas 0 "$S/runas.opt"
# seeds added for what a run found (name: <target>-<index>-<what>)
for f in "$S"/*-[0-9]-*; do
	[ -e "$f" ] || continue
	b=$(basename "$f"); t=${b%%-*}; i=${b#*-}; i=${i%%-*}
	seed "$t" "$i" "$f"
done
mkdir -p "$BUILD/seeds/condition" "$BUILD/seeds/regex"
cp "$S"/condition*.txt "$BUILD/seeds/condition/"
cp "$S"/regex*.txt "$BUILD/seeds/regex/"

# The options-file target learns the option names from a dictionary (the
# names are looked up through a hash index, which gives the fuzzer no
# comparisons to learn them from)
grep -o '"--[a-zA-Z0-9_.-]*"' "$ROOT/global/optiontable.cpp" | sort -u >"$BUILD/seeds/runas.dict"

# Longest input per target: a few times its seeds (the binary and
# compressed formats need room for a grown file)
maxlen() {
	case $1 in
		condition|regex|runas|expression|geneset) echo 1024 ;;
		vcf|vcfgz|lgen|meta) echo 8192 ;;
		*) echo 4096 ;;
	esac
}

# Each target in a folder of its own (an options file may name outputs).
# A target runs in segments: when libFuzzer stops early (a finding, or the
# memory limit reached), the finding is kept and the campaign goes on from
# the corpus in a new process until the target's runs or time are used up;
# the executions of all segments are added.  Under KORVAN_FUZZ_UNTIL (a
# time in seconds since the epoch) each target takes its share of the time
# left: what is left divided among the targets not yet started and the
# ones running, so a target that reaches its runs early gives its time to
# the later ones.
mkdir -p "$BUILD/findings" "$BUILD/corpus" "$BUILD/logs"
rm -rf "$BUILD/started"; mkdir -p "$BUILD/started"
NTARGETS=$(printf '%s\n' $targets | wc -l)
runOne() {
	local t=$1 dir="$BUILD/fuzzruns/$1"
	mkdir -p "$dir" "$BUILD/corpus/$t"
	touch "$BUILD/started/$t"
	local t0 secs=$SECS
	t0=$(date +%s)
	if [ -n "${KORVAN_FUZZ_UNTIL:-}" ]; then
		local todo=$(( NTARGETS - $(ls "$BUILD/started" | wc -l) + 1 ))
		secs=$(( (KORVAN_FUZZ_UNTIL - t0) * JOBS / (todo + JOBS - 1) ))
		[ "$secs" -lt 1 ] && secs=1
	fi
	local dict=()
	[ "$t" = runas ] && dict=(-dict="$BUILD/seeds/runas.dict")
	local total=0 seg=0 found=0 oom=0 rc
	: >"$BUILD/logs/$t.log"
	while :; do
		local now left lim=()
		now=$(date +%s)
		left=$(( secs > 0 ? t0 + secs - now : 0 ))
		[ "$secs" -gt 0 ] && [ "$left" -le 0 ] && break
		[ "$secs" -gt 0 ] && lim+=(-max_total_time="$left")
		[ "$RUNS" -ge 0 ] && lim+=(-runs=$(( RUNS - total )))
		seg=$(( seg + 1 ))
		# leaks: objects of a halted run are abandoned with it (see
		# harness.h), so neither the sanitizer nor libFuzzer (which runs an
		# input again when its allocations and releases differ) looks for them
		rc=0
		( cd "$dir" && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
			"$BUILD/tests/fuzz/fuzz_$t" "${lim[@]}" -timeout=20 -rss_limit_mb=2560 -max_len="$(maxlen "$t")" \
			-close_fd_mask=3 -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" \
			"${dict[@]}" "$BUILD/corpus/$t" "$BUILD/seeds/$t" >"$BUILD/logs/$t.seg" 2>&1 ) || rc=$?
		{ echo "=== segment $seg (exit $rc)"; cat "$BUILD/logs/$t.seg"; } >>"$BUILD/logs/$t.log"
		local n
		n=$(awk '/stat::number_of_executed_units/ { print $2; exit }' "$BUILD/logs/$t.seg")
		[ -z "$n" ] && n=$(grep -ao '^#[0-9]*' "$BUILD/logs/$t.seg" | tail -1 | tr -d '#')
		total=$(( total + ${n:-0} ))
		[ "$rc" -eq 0 ] && break
		if grep -aq 'libFuzzer: out-of-memory (used' "$BUILD/logs/$t.seg"; then oom=$(( oom + 1 ))
		else found=$(( found + 1 )); fi
		[ "$RUNS" -ge 0 ] && [ "$total" -ge "$RUNS" ] && break
		# a short run stops at its first finding
		[ -z "${KORVAN_FUZZ_UNTIL:-}" ] && [ "$RUNS" -lt 0 ] && break
	done
	rm -f "$BUILD/logs/$t.seg"
	echo "$t $total $(( $(date +%s) - t0 )) $found $oom $seg" >"$BUILD/logs/$t.result"
	[ "$found" -eq 0 ] && [ "$oom" -eq 0 ]
}
export -f runOne maxlen
export BUILD SECS RUNS JOBS NTARGETS
start=$(date +%s)
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "$JOBS" -I{} bash -c 'runOne {} && echo "ok {}" || echo "FAILED {}"' \
	>"$BUILD/logs/summary.txt" || true
status=0
for t in $targets; do
	read -r _ execs secs found oom seg <"$BUILD/logs/$t.result" || true
	cov=$(grep -ao 'cov: [0-9]*' "$BUILD/logs/$t.log" | tail -1 | awk '{print $2}' || true)
	line="fuzz_$t: ${execs:-?} executions in ${secs:-?} s (${seg:-?} segment(s)), coverage ${cov:-?}"
	if grep -q "^FAILED $t\$" "$BUILD/logs/summary.txt"; then
		status=1
		echo "$line, $found finding(s), $oom stop(s) at the memory limit (see $BUILD/logs/$t.log)"
		grep -a -E 'ERROR|runtime error|SUMMARY|Test unit written|deadly signal' "$BUILD/logs/$t.log" | head -6 || true
	else
		echo "$line, nothing found"
	fi
done
echo "fuzzing took $(( $(date +%s) - start )) s"
exit $status
