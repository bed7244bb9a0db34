#!/usr/bin/env bash
# Principal components against plink2 --pca, same thread count, on two
# seeded filesets of 5,000 samples x 50,000 variants (all founders):
#   null        plink1.9 --simulate (bench/lib.sh): no structure, the
#               leading eigenvalues lie close together, the worst case of
#               power iteration (1000 passes per component)
#   structured  bench/make_structured.py: eleven populations, the ten leading
#               components stand out, as in the data a PCA is run on
# and for each:
#   korvan --pca --npc 10             (power iteration)
#   korvan --pca --npc 10 --fullpca   (full decomposition)
#   plink2 --pca 10
# Each time is a whole run, load included; the load alone (--bed only) is
# printed too.  Prints the best wall time and peak memory over REPS runs
# and the ratios (goal: at most 1 against plink2 at 4 threads).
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
		# shellcheck disable=SC2086
		read -r K KM < <(best ./build/korvan --bed "$WORK/$D.bed" --pca --npc 10 $OPT --thread "$T" --out "$WORK/k")
		printf "%-11s %-24s %10.2f %12d %10s\n" $NAME "korvan --pca ${OPT:-(power)}" "$K" $((KM / 1024)) \
			"$(ratio "$K" "$P2")"
	done
done
echo "goal: korvan/plink2 <= 1 at 4 threads"
