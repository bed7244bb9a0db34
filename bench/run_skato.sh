#!/bin/bash
# SKAT-O gene loop against a numpy/scipy variant-space script: 5,000
# samples with a dense relatedness matrix, 1,000 genes of 20 rare variants,
# --skato --betaweight 1,25 --thread 4.  korvan's gene-loop time is the sum
# of its per-gene TIME column; the peer prints its own loop time (P·G for
# blocks of 50 genes as one product, then the moments and integrals).
# Usage: bash bench/run_skato.sh [N] [GENES]  (from the repository root)
set -eu
N=${1:-5000}
NG=${2:-1000}
WORK=${WORK:-/tmp/korvan_bench_skato}
REPS=1
. bench/lib.sh
[ -x build/korvan ] || bash scripts/build.sh >/dev/null
mkdir -p "$WORK"
[ -f "$WORK/b.bed" ] && [ "$(cat "$WORK/size" 2>/dev/null)" = "$N $NG" ] ||
	{ /usr/bin/python3 bench/make_skato.py "$WORK" "$N" "$NG" && echo "$N $NG" >"$WORK/size"; }
read -r T MEM < <(best build/korvan --bed "$WORK/b" --sampvar "$WORK/t.txt" --pname Y --cname AGE \
	--cor "$WORK/grm.txt" --set "$WORK/genes.txt" --skato --betaweight 1,25 --time --thread 4 --out "$WORK/k")
LOOP=$(awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "TIME") c = i; next }
	{ t = $c; if (t ~ /msec/) s += t / 1000; else if (t ~ /min/) { split(t, a, "min."); s += a[1] * 60 + a[2] } else s += t }
	END { printf "%.2f", s }' "$WORK/k.gene.res")
PEER=$(/usr/bin/python3 bench/skato_numpy.py "$WORK" "$WORK/k.poly.est.res" "$WORK/k.gene.res" 2>/dev/null)
PLOOP=$(echo "$PEER" | head -1 | awk '{ print $4 }')
echo "korvan --skato: run ${T} s (peak ${MEM} KiB), gene loop ${LOOP} s, 4 threads"
echo "$PEER"
echo "gene-loop ratio korvan / numpy: $(ratio "$LOOP" "$PLOOP")"
