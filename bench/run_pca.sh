#!/usr/bin/env bash
# Principal components against plink2 --pca, same thread count, on two
# seeded filesets of 5,000 samples x 50,000 variants (all founders):
#   null        plink1.9 --simulate (bench/lib.sh): no structure, the
#               leading eigenvalues lie close together, the worst case of
#               an iteration (the run warns that they are not separated)
#   structured  bench/make_structured.py: eleven populations, the ten leading
#               components stand out, as in the data a PCA is run on
# and for each:
#   korvan --pca --npc 10             (block Krylov iteration)
#   korvan --pca --npc 10 --fullpca   (full decomposition)
#   plink2 --pca 10
# Each time is a whole run, load included; the load alone (--bed only) is
# printed too.  Prints the best wall time and peak memory over REPS runs
# and the ratios (goal: at most 0.5 against plink2 on 10,000 samples x
# 100,000 variants at 8 threads, every component converged).
#
# Usage: bash bench/run_pca.sh [threads=4] [reps=3] [samples=5000] [variants=50000]
set -euo pipefail
cd "$(dirname "$0")/.."
T=${1:-4}
REPS=${2:-3}
NSAMP=${3:-5000}
NVRT=${4:-50000}
WORK=${BENCH_DIR:-build/bench_pca}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
bench_simulate "$NSAMP" "$NVRT"
if [ ! -f "$WORK/str.bed" ] || [ "$(cat "$WORK/str.size" 2>/dev/null)" != "$NSAMP $NVRT" ]; then
	/usr/bin/python3 bench/make_structured.py "$WORK/str" "$NSAMP" "$NVRT"
	echo "$NSAMP $NVRT" >"$WORK/str.size"
fi

echo "filesets: $NSAMP samples x $NVRT variants, $T threads, best of $REPS runs"
peer_versions
printf "%-11s %-24s %10s %12s %10s\n" data run "time(s)" "peak(MiB)" "/plink2"
for D in sim str; do
	NAME=$([ $D = sim ] && echo null || echo structured)
	read -r P2 P2M < <(best plink2 --bfile "$WORK/$D" --pca 10 --threads "$T" --out "$WORK/p2")
	read -r L LM < <(best ./build/korvan --bed "$WORK/$D.bed" --thread "$T" --out "$WORK/load")
	printf "%-11s %-24s %10.2f %12d %10s\n" $NAME "plink2 --pca 10" "$P2" $((P2M / 1024)) "1.00"
	printf "%-11s %-24s %10.2f %12d %10s\n" $NAME "korvan load only" "$L" $((LM / 1024)) "$(ratio "$L" "$P2")"
	for OPT in "" "--fullpca"; do
		O="$WORK/k_${D}${OPT:+_full}"
		# shellcheck disable=SC2086
		read -r K KM < <(best ./build/korvan --bed "$WORK/$D.bed" --pca --npc 10 $OPT --thread "$T" --out "$O")
		printf "%-11s %-24s %10.2f %12d %10s\n" $NAME "korvan --pca ${OPT:-(block Krylov)}" "$K" $((KM / 1024)) \
			"$(ratio "$K" "$P2")"
	done
	# Convergence of the iteration, and each of its components against the
	# full decomposition's (|corr| of the scores; 1 up to the rounding where
	# the spectrum separates the components)
	sed -n 's/.*\[powerMethod\] *//p' "$WORK/k_$D.log" | sed 's/^/            /'
	/usr/bin/python3 - "$WORK/k_$D.pca.res" "$WORK/k_${D}_full.pca.res" <<'PY'
import sys
import numpy as np
a = np.loadtxt(sys.argv[1], skiprows=1, usecols=range(2, 12))
b = np.loadtxt(sys.argv[2], skiprows=1, usecols=range(2, 12))
r = [abs(np.corrcoef(a[:, c], b[:, c])[0, 1]) for c in range(a.shape[1])]
print("            |corr| with the full decomposition, PC1..PC10: " + " ".join("%.6f" % x for x in r))
PY
done
echo "goal: korvan/plink2 <= 0.5 on 10,000 x 100,000 at 8 threads (bash bench/run_pca.sh 8 1 10000 100000)"
