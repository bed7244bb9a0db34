#!/usr/bin/env bash
# The three timings of the common path on the simulated fileset of 10,000
# samples x 100,000 variants (bench/lib.sh), at THREADS threads pinned to
# the CPUs of PIN, each job alternated with its peer or limit, REPS rounds,
# best and median wall time:
#   load    korvan --freq against reading the .bed from the page cache
#           (cat; goal: at most 3x), plink1.9 and plink2 --freq
#   select  --selsamp of every second sample + --freq (the kept samples'
#           calls repacked) against plink2 --keep + --freq (goal: at most 1)
#   vcfgz   --makevcf --gz against plink2 --export vcf bgz (goal: at most
#           0.65); with BASE=<an earlier korvan>, the .vcf.gz compared byte
#           for byte with that build's (same --out name, so the same
#           ##KORVANcommand line)
# The ratios are of the best times and, after the slash, of the medians;
# the machine's load is printed with each part: on a shared machine only
# runs of similar load compare.
#
# Usage: bash bench/run_load_speed.sh [threads=4] [reps=7] [parts=load,select,vcfgz]
#        (PIN="taskset -c 0-3" by default; PIN= for none)
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-7}
WHAT=${3:-load,select,vcfgz}
WORK=${BENCH_DIR:-build/bench_bed}
PIN=${PIN-taskset -c 0-3}
K=${KORVAN:-./build/korvan}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate 10000 100000
T=$THREADS
echo "fileset: simulated 10,000 x 100,000; $T threads; pinned: ${PIN:-no}; best and median of $REPS alternating rounds"
peer_versions
row() { printf "%-40s best %6.3f s  median %6.3f s\n" "$1" "$2" "$3"; }

if want load; then
	machine_load
	read -r KB KM CB CM P1B P1M P2B P2M < <(alternate_ms \
		"$K --bed $WORK/sim.bed --freq --thread $T --out $WORK/k" \
		"cat $WORK/sim.bed" \
		"plink1.9 --bfile $WORK/sim --freq --threads $T --out $WORK/p1" \
		"plink2 --bfile $WORK/sim --freq --threads $T --out $WORK/p2")
	row "korvan --freq" "$KB" "$KM"
	row "cat of the .bed (page cache)" "$CB" "$CM"
	row "plink1.9 --freq" "$P1B" "$P1M"
	row "plink2 --freq" "$P2B" "$P2M"
	echo "load: korvan/cat $(ratio "$KB" "$CB") / $(ratio "$KM" "$CM") (goal <= 3);" \
		"korvan/plink1.9 $(ratio "$KB" "$P1B") / $(ratio "$KM" "$P1M");" \
		"korvan/plink2 $(ratio "$KB" "$P2B") / $(ratio "$KM" "$P2M")"
fi

if want select; then
	awk 'NR % 2 == 1 { print $1, $2 }' "$WORK/sim.fam" >"$WORK/half.keep"
	awk 'NR % 2 == 1 { printf "%s%s", (NR > 1 ? "," : ""), $2 }' "$WORK/sim.fam" >"$WORK/half.iid"
	machine_load
	read -r KB KM PB PM < <(alternate_ms \
		"$K --bed $WORK/sim.bed --selsamp \$(cat $WORK/half.iid) --freq --thread $T --out $WORK/ks" \
		"plink2 --bfile $WORK/sim --keep $WORK/half.keep --freq --threads $T --out $WORK/p2s")
	row "korvan --selsamp (half) --freq" "$KB" "$KM"
	row "plink2 --keep (half) --freq" "$PB" "$PM"
	echo "select: korvan/plink2 $(ratio "$KB" "$PB") / $(ratio "$KM" "$PM") (goal <= 1)"
fi

if want vcfgz; then
	machine_load
	read -r KB KM PB PM < <(alternate_ms \
		"$K --bed $WORK/sim.bed --makevcf --gz --thread $T --out $WORK/kv" \
		"plink2 --bfile $WORK/sim --export vcf bgz --threads $T --out $WORK/pv")
	row "korvan --makevcf --gz" "$KB" "$KM"
	row "plink2 --export vcf bgz" "$PB" "$PM"
	echo "vcfgz: korvan/plink2 $(ratio "$KB" "$PB") / $(ratio "$KM" "$PM") (goal <= 0.65)"
	if [ -n "${BASE:-}" ]; then
		mv "$WORK/kv.vcf.gz" "$WORK/kv.new.vcf.gz"
		$PIN "$BASE" --bed "$WORK/sim.bed" --makevcf --gz --thread "$T" --out "$WORK/kv" >/dev/null 2>&1
		if cmp -s "$WORK/kv.vcf.gz" "$WORK/kv.new.vcf.gz"; then echo "vcfgz: the same bytes as $BASE"
		else echo "vcfgz: the file DIFFERS from $BASE's"; fi
		rm -f "$WORK/kv.new.vcf.gz"
	fi
	rm -f "$WORK/kv.vcf.gz" "$WORK/pv.vcf.gz"
fi
machine_load
