#!/bin/bash
# The typical run end to end (relatedness, eigendecomposition, null-model fit
# and score test) against GEMMA (Debian package): `gemma -gk 1` (centred
# relatedness) followed by `gemma -lmm 3` (score test) on the same seeded
# fileset and phenotype.  Prints our wall time and peak memory, GEMMA's
# (both steps summed), the ratio and the thread count.
#   N_SAMP (5000), N_VAR (100000), THREADS (4), REPS (1)
set -eu
cd "$(dirname "$0")/.."
N_SAMP=${N_SAMP:-5000}
N_VAR=${N_VAR:-100000}
THREADS=${THREADS:-4}
REPS=${REPS:-1}
WORK=${WORK:-/tmp/korvan_bench_score}
. bench/lib.sh
bench_prepare
command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
bench_simulate "$N_SAMP" "$N_VAR"
# a quantitative trait, seeded
awk 'BEGIN { srand(7); print "FID IID Y" } { u = rand(); v = rand();
	printf "%s %s %.6f\n", $1, $2, sqrt(-2 * log(u + 1e-12)) * cos(6.283185307 * v) }' \
	"$WORK/sim.fam" >"$WORK/traits.txt"
awk 'NR > 1 { print $3 }' "$WORK/traits.txt" >"$WORK/y.txt"
mkdir -p "$WORK/g"
cp "$WORK/sim.bed" "$WORK/sim.bim" "$WORK/g/"
paste -d' ' <(cut -d' ' -f1-5 "$WORK/sim.fam") "$WORK/y.txt" >"$WORK/g/sim.fam"

read -r T_OURS M_OURS < <(best build/korvan --bed "$WORK/sim" --sampvar "$WORK/traits.txt" --pname Y \
	--scoretest --thread "$THREADS" --out "$WORK/res")
cd "$WORK/g"
read -r T_GK M_GK < <(best gemma -bfile sim -gk 1 -o k)
read -r T_LMM M_LMM < <(best gemma -bfile sim -k output/k.cXX.txt -lmm 3 -o s)
cd - >/dev/null
T_PEER=$(awk -v a="$T_GK" -v b="$T_LMM" 'BEGIN { print a + b }')
echo "score test, $N_SAMP samples x $N_VAR variants, --thread $THREADS"
echo "korvan: ${T_OURS}s, ${M_OURS} KiB"
# where our time went (the log of the last run)
awk '/Data file loaded/ { match($0, /\[[0-9.a-z]*sec\.\]/); l = substr($0, RSTART, RLENGTH) }
	/Correlation calculated/ { match($0, /\[[0-9.a-z]*sec\.\]/); g = substr($0, RSTART, RLENGTH) }
	/Eigendecomposition \[/ { match($0, /\[[0-9.a-z]*sec\.\]/); e = substr($0, RSTART, RLENGTH) }
	/Null model fitted/ { match($0, /\[[0-9.a-z]*sec\.\]/); f = substr($0, RSTART, RLENGTH) }
	/varinats tested/ { match($0, /\[[0-9.a-z]*sec\.\] taken/); s = substr($0, RSTART, RLENGTH - 6) }
	END { printf "  split: load %s, relatedness %s, eigendecomposition %s, fit %s, score test %s\n", l, g, e, f, s }' \
	"$WORK/res.log"
echo "$(gemma 2>&1 | head -1 | cut -c1-40): -gk 1 ${T_GK}s + -lmm 3 ${T_LMM}s = ${T_PEER}s, peak ${M_LMM} KiB"
awk -v a="$T_OURS" -v b="$T_PEER" 'BEGIN { printf "ratio (ours / GEMMA): %.3f\n", a / b }'
