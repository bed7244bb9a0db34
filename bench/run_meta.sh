#!/usr/bin/env bash
# Meta-analysis of result files: korvan --meta against plink1.9
# --meta-analysis on 4 studies x 1,000,000 rows (CHR SNP BP A1 A2 BETA SE P,
# seeded awk tables).  PLINK's fixed and random-effects table and korvan's
# Fisher and Stouffer table are different statistics over the same reading
# and matching work.
# Usage: bash bench/run_meta.sh [reps=1]
set -euo pipefail
cd "$(dirname "$0")/.."
REPS=${1:-1}
WORK=${BENCH_DIR:-build/bench_meta}
. bench/lib.sh
bench_prepare
for s in 1 2 3 4; do
	[ -f "$WORK/s$s.txt" ] || awk -v s=$s 'BEGIN { srand(s); print "CHR SNP BP A1 A2 BETA SE P"
		for (i = 0; i < 1000000; i++) { se = 0.05 + 0.1 * rand(); b = se * (rand() - 0.5) * 4
			printf "%d rs%d %d A G %.5f %.5f %.6g\n", 1 + i % 22, i, 1000 + i, b, se, rand() } }' >"$WORK/s$s.txt"
done
L="$WORK/s1.txt,$WORK/s2.txt,$WORK/s3.txt,$WORK/s4.txt"
read -r KT KM < <(best ./build/korvan --meta "$L" --out "$WORK/korvan")
read -r PT PM < <(best plink1.9 --meta-analysis "$WORK/s1.txt" "$WORK/s2.txt" "$WORK/s3.txt" "$WORK/s4.txt" + qt \
	--out "$WORK/plink")
echo "meta 4 x 1e6 rows: korvan ${KT}s ${KM}KiB | plink1.9 ${PT}s ${PM}KiB | ratio korvan/plink $(ratio "$KT" "$PT")"
peer_versions
