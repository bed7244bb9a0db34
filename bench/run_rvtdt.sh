#!/usr/bin/env bash
# Rare-variant TDT permutations (--rvtdt) against the vectorised numpy
# reference bench/rvtdt_ref.py (the same shuffle, recount, burden,
# variable-threshold and WSS steps over all trios at once per shuffle) on a
# seeded trio fileset (bench/make_trios.py): N_TRIOS trios, genes of 20
# consecutive variants, --nperm 1000, korvan on one thread (the analysis
# runs on the main thread by design).  Prints the seconds per gene of
# both, the ratio, and the permutation p-values of the genes both timed
# (numpy draws its own random numbers: they agree within Monte Carlo error).
#
# Usage: bash bench/run_rvtdt.sh [genes=100] [numpy genes=3] [trios=1000] [reps=1]
set -euo pipefail
cd "$(dirname "$0")/.."
NG=${1:-100}
NGREF=${2:-3}
NTRIO=${3:-1000}
REPS=${4:-1}
WORK=${BENCH_DIR:-build/bench_rvtdt}
. bench/lib.sh
[ -x build/korvan ] || bash scripts/build.sh >/dev/null
mkdir -p "$WORK"
/usr/bin/python3 -c "import numpy" || { echo "needs numpy for /usr/bin/python3"; exit 1; }
NV=$((20 * NG))
if [ ! -f "$WORK/trio.bed" ] || [ "$(cat "$WORK/trio.size" 2>/dev/null)" != "$NTRIO $NV" ]; then
	/usr/bin/python3 bench/make_trios.py "$WORK/trio" "$NTRIO" "$NV"
	echo "$NTRIO $NV" >"$WORK/trio.size"
fi
awk '{ printf "g%03d %s\n", int((NR - 1) / 20) + 1, $2 }' "$WORK/trio.bim" >"$WORK/genes.txt"

read -r KT KM < <(best ./build/korvan --bed "$WORK/trio.bed" --set "$WORK/genes.txt" --rvtdt --nperm 1000 \
	--seed 1 --thread 1 --out "$WORK/k")
read -r KL _ < <(best ./build/korvan --bed "$WORK/trio.bed" --set "$WORK/genes.txt" --thread 1 --out "$WORK/kl")
/usr/bin/python3 bench/rvtdt_ref.py "$WORK/trio" 20 "$NGREF" 1000 >"$WORK/ref.txt"
PT=$(awk '/^per gene/ { print $3 }' "$WORK/ref.txt")
KG=$(awk -v t="$KT" -v l="$KL" -v n="$NG" 'BEGIN { printf "%.3f", (t - l) / n }')

echo "trios: $NTRIO; $NG genes x 20 variants; --nperm 1000; korvan --thread 1 (best of $REPS)"
echo "peer: numpy $(/usr/bin/python3 -c 'import numpy; print(numpy.__version__)') (bench/rvtdt_ref.py, $NGREF genes)"
printf "korvan --rvtdt     : %7.2f s total, load %.2f s, %s s per gene, peak %s KiB\n" "$KT" "$KL" "$KG" "$KM"
printf "numpy reference    : %s s per gene\n" "$PT"
printf "ratio korvan/numpy : %s\n" "$(ratio "$KG" "$PT")"
echo "permutation p-values (BRVG01 BRVG05 VTBRV WSSG), korvan | numpy:"
awk -F'\t' 'NR==FNR { if ($1 ~ /^gene/) { split($1, a, " "); r[a[2]] = $3 "\t" $4 "\t" $5 "\t" $6 } next }
	FNR > 1 && FNR - 1 in r { print $1 "\t" $6 "\t" $7 "\t" $8 "\t" $9 "\t|\t" r[FNR - 1] }' "$WORK/ref.txt" "$WORK/k.rvtdt.res"
