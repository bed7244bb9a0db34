#!/usr/bin/env bash
# Simple QLS test with --avail (each variant on the samples that have a
# call, the relatedness restricted to them) against --qls alone, its
# limit: 200 trios (600 samples, bench/make_trios.py: 1% of the calls
# missing) on chromosomes 1-6, 20 and 546 variants, with the empirical
# relatedness (the default; not positive definite on so few variants) and
# with twice the pedigree kinship (--kinship).  The peer of the kinship run
# is numpy solving each variant's restricted matrix anew with LAPACK
# (bench/qls_avail_numpy.py, one BLAS thread: the 600 x 600 solves run no
# faster on more of a shared machine's threads), whose statistics are
# compared with ours.
# korvan's times include reading the fileset and making the relatedness.
# OLD=<korvan binary> also times an older build's --qls --avail on the 20
# variants (one run each: the 546 took minutes there).
# Usage: bash bench/run_qls_avail.sh [threads=4] [reps=3]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-4}
REPS=${2:-3}
WORK=${BENCH_DIR:-build/bench_qls_avail}
. bench/lib.sh
bench_prepare
if [ ! -f "$WORK/t546.bed" ]; then
	/usr/bin/python3 bench/make_trios.py "$WORK/t546" 200 546
	# chromosomes 1-6, 91 variants each
	awk 'BEGIN { OFS = "\t" } { $1 = 1 + int((NR - 1) * 6 / 546); print }' "$WORK/t546.bim" >"$WORK/t546.bim.tmp"
	mv "$WORK/t546.bim.tmp" "$WORK/t546.bim"
	awk 'NR <= 20 { print $2 }' "$WORK/t546.bim" >"$WORK/first20.txt"
	plink1.9 --bfile "$WORK/t546" --extract "$WORK/first20.txt" --make-bed --out "$WORK/t20" >/dev/null
fi

K=./build/korvan
machine_load
for set in "t20 20 " "t546 546 " "t546 546 --kinship"; do
	read -r F NV REL <<<"$set"
	read -r T0 _ < <(best $K --bed "$WORK/$F" --qls $REL --thread "$THREADS" --out "$WORK/q")
	read -r TA _ < <(best $K --bed "$WORK/$F" --qls --avail $REL --thread "$THREADS" --out "$WORK/qa")
	$K --bed "$WORK/$F" --qls --avail $REL --thread 1 --out "$WORK/qa1" >/dev/null 2>&1
	same=identical; cmp -s "$WORK/qa.simple.qls.res" "$WORK/qa1.simple.qls.res" || same=DIFFERENT
	line="qls --avail 600 x $NV (${REL:-empirical relatedness}): --qls ${T0}s | --qls --avail ${TA}s | ratio $(ratio "$TA" "$T0") (threads $THREADS; tables at --thread 1 and $THREADS $same)"
	if [ -n "$REL" ]; then
		read -r TP _ < <(OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1 \
			best /usr/bin/python3 bench/qls_avail_numpy.py "$WORK/$F" "$WORK/numpy.stat")
		D=$(awk -F'\t' 'NR == FNR { s[$1] = $2; next } FNR > 1 && $5 != "NA" && s[$2] != "NA" {
				d = ($5 - s[$2]) / s[$2]; if (d < 0) d = -d; if (d > m) m = d } END { printf "%.2g", m }' \
			"$WORK/numpy.stat" "$WORK/qa.simple.qls.res")
		line="$line | numpy per-variant solve (one BLAS thread) ${TP}s, ratio numpy/korvan $(ratio "$TP" "$TA"), largest relative STAT difference $D (six digits)"
	fi
	echo "$line"
	if [ -n "${OLD:-}" ] && [ "$F" = t20 ]; then
		read -r TO _ < <(REPS=1 best "$OLD" --bed "$WORK/$F" --qls --avail --thread "$THREADS" --out "$WORK/qo")
		cmp -s "$WORK/qo.simple.qls.res" "$WORK/qa.simple.qls.res" && so=identical || so=DIFFERENT
		echo "  older build $OLD: --qls --avail ${TO}s (tables $so)"
	fi
done
echo "peer: $(/usr/bin/python3 -c 'import numpy; print("numpy", numpy.__version__)')"
