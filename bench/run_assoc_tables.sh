#!/usr/bin/env bash
# Large per-variant and per-pair association tables against their peers, the
# same thread count, on one seeded fileset of 1,000 samples x 300,000
# variants (plink1.9 --simulate, half cases; a seeded quantitative trait in a
# copy of the .fam), no covariates:
#   linear    korvan --regression (quantitative trait) vs plink1.9 --linear
#   linear2   the same vs plink2 --glm allow-no-covars
#   logistic  korvan --regression (case/control) vs plink1.9 --logistic
#   logistic2 the same vs plink2 --glm no-firth allow-no-covars
#   fisher    korvan --fisher vs plink1.9 --model fisher (P_FISHER is its DOM)
#   trend     korvan --trend vs plink1.9 --model (TREND, ALLELIC, GENO)
#   score     korvan --scoretest (relatedness, null fit, score test) vs
#             gemma -gk 1 followed by gemma -lmm 3, both steps timed
#   gxg_lin   korvan --regression --gxg on two genes of 1,000 variants
#             (1 million pairs, quantitative trait) vs plink1.9 --epistasis
#             set-by-set --epi1 1 (a row for every pair)
#   gxg_log   the same on the case/control trait
# Every table is 12-65 MB of text; korvan formats its rows on the pool with
# its own number formatter (printf's bytes).  Prints each tool's best wall
# time over REPS alternating rounds, the peak memory of one more run of each
# and the time ratio.  With PERF=1 (and perf installed) also the share of
# korvan's profile (every thread's samples) spent formatting numbers and
# building rows (goal: at most 10%); with CHECK=1 korvan's table at
# --thread 1 is compared with the one at the benchmark's thread count
# (the same bytes); KORVAN=path times another build of korvan.
#
# Usage: bash bench/run_assoc_tables.sh [threads=8] [reps=3] [rows=all]
#   rows: a comma-separated list of the names above
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-8}
REPS=${2:-3}
WHAT=${3:-all}
WORK=${BENCH_DIR:-build/bench_assoc}
KORVAN=${KORVAN:-./build/korvan}
. bench/lib.sh
bench_prepare
bench_prepare_plink2
command -v gemma >/dev/null || apt-get install -y gemma >/dev/null
bench_simulate 1000 300000
F=$WORK/sim
# the quantitative trait, seeded, in a copy of the .fam (every tool reads it
# from there); GEMMA reads a fileset's own .fam, so it gets a directory of
# its own with the same .bed and .bim
awk 'BEGIN { srand(5) } { u1 = rand(); u2 = rand(); if (u1 < 1e-12) u1 = 1e-12
	printf "%s %s %s %s %s %.6f\n", $1, $2, $3, $4, $5, sqrt(-2 * log(u1)) * cos(6.283185307 * u2) }' \
	"$F.fam" >"$WORK/q.fam"
mkdir -p "$WORK/g"
ln -sf "$(realpath "$F.bed")" "$WORK/g/q.bed"
ln -sf "$(realpath "$F.bim")" "$WORK/g/q.bim"
cp "$WORK/q.fam" "$WORK/g/q.fam"
# two genes of 1,000 variants: korvan's list form and plink's set file
awk 'NR <= 2000 { g = NR <= 1000 ? "GA" : "GB"; a[g] = a[g] " " $2 } END { print "GA" a["GA"]; print "GB" a["GB"] }' \
	"$F.bim" >"$WORK/genes.txt"
awk '{ print $1; for (i = 2; i <= NF; i++) print $i; print "END"; print "" }' "$WORK/genes.txt" >"$WORK/genes.set"

# fmt_share <perf data>: percent of samples in number formatting and row
# building: our formatter, printf's, string appends, and the row builders
# themselves (leaf samples; the copies they call are not counted)
FMT_RE='quickG|fmtGp|fmtE|fmtF|fmtInt|fmtUint|keptDigits|quickDigits|shortestDigits|roundDigits|fmtRealNA|appendRealNA|appendInt|appendUint|appendG|digitWord|storeText|putExp|viaPrintf|to_chars|printf_fp|vfprintf|hack_digit|__mpn_|_IO_default_xsputn|_IO_str|vsnprintf|_M_append|_M_mutate|_M_replace|textHasNonFinite|appendf'
ROW_RE='pvalText|appendPvalText|appendVariantCols|putVariantKey|writeVariantKey|formatCount|putCount|regrRowText|regrRowPieces|formatRows|appendPairVariant|scoreRow|famTestRow|fqlsRow|rowPieces|getChrName2'
fmt_share() {
	perf report -i "$1" --no-children --sort sym --stdio 2>/dev/null |
		awk -v fmt="$FMT_RE|$ROW_RE" '/^ +[0-9.]+%/ { p = $1; sub("%", "", p); if ($0 ~ fmt) t += p }
			END { printf "%.1f", t }'
}

# GEMMA's two steps, one after the other, in its directory (one command, so
# that /usr/bin/time times both)
printf '#!/bin/sh\ncd "%s" && gemma -bfile q -gk 1 -o k >/dev/null && gemma -bfile q -k output/k.cXX.txt -lmm 3 -o s >/dev/null\n' \
	"$(realpath "$WORK/g")" >"$WORK/gemma_both.sh"

echo "$(peer_versions) | $(gemma 2>&1 | head -1 | cut -c1-24)"
echo "1000 samples x 300000 variants (gxg: 1,000,000 pairs), $THREADS threads, best of $REPS alternating rounds"
printf "%-10s %9s %10s   %-34s %9s %10s %7s\n" table "korvan(s)" "peak(KiB)" peer "time(s)" "peak(KiB)" ratio
while IFS='|' read -r name kopt popt; do
	want "$name" || continue
	K="$KORVAN --bed $F.bed $kopt --thread $THREADS --out $WORK/k_$name"
	case $popt in
	gemma) P="sh $WORK/gemma_both.sh"; PL="gemma -gk 1 + -lmm 3" ;;
	plink2*) P="plink2 --bed $F.bed --bim $F.bim ${popt#plink2 } --threads $THREADS --out $WORK/p_$name"; PL=$popt ;;
	*) P="plink1.9 --bfile $F $popt --threads $THREADS --out $WORK/p_$name"; PL="plink1.9 $popt" ;;
	esac
	read -r KT PT < <(best_alternating "$K" "$P")
	# shellcheck disable=SC2086
	read -r _ KM < <(peak $K)
	if [ "$popt" = gemma ]; then
		read -r _ PM1 < <(cd "$WORK/g" && WORK=.. peak gemma -bfile q -gk 1 -o k)
		read -r _ PM2 < <(cd "$WORK/g" && WORK=.. peak gemma -bfile q -k output/k.cXX.txt -lmm 3 -o s)
		PM=$((PM1 > PM2 ? PM1 : PM2))
	else
		# shellcheck disable=SC2086
		read -r _ PM < <(peak $P)
	fi
	PL=${PL//$WORK\//}
	printf "%-10s %9.2f %10d   %-34s %9.2f %10d %7s\n" "$name" "$KT" "$KM" "${PL:0:34}" "$PT" "$PM" "$(ratio "$KT" "$PT")"
	echo "  korvan$kopt"
	if [ "${PERF:-0}" = 1 ] && command -v perf >/dev/null; then
		# shellcheck disable=SC2086
		perf record -g -o "$WORK/perf.$name" $K >/dev/null 2>&1
		echo "  formatting share of korvan's profile: $(fmt_share "$WORK/perf.$name")%"
	fi
	if [ "${CHECK:-0}" = 1 ]; then
		# shellcheck disable=SC2086
		$KORVAN --bed $F.bed $kopt --thread 1 --out "$WORK/k1_$name" >/dev/null 2>&1
		for f in "$WORK"/k1_"$name".*.res; do
			case $f in *poly.est.res) continue ;; esac
			g=$WORK/k_$name.${f#"$WORK"/k1_"$name".}
			if cmp -s "$f" "$g"; then echo "  $(basename "$g"): the same bytes at 1 and $THREADS threads"
			else echo "  $(basename "$g"): DIFFERS between 1 and $THREADS threads"; fi
		done
	fi
	rm -f "$WORK"/k_"$name".*.res "$WORK"/k1_"$name".*.res "$WORK"/p_"$name".*
done <<TABLE
linear| --fam $WORK/q.fam --regression|--fam $WORK/q.fam --linear
linear2| --fam $WORK/q.fam --regression|plink2 --fam $WORK/q.fam --glm allow-no-covars
logistic| --regression|--logistic
logistic2| --regression|plink2 --fam $F.fam --glm no-firth allow-no-covars
fisher| --fisher|--model fisher
trend| --trend|--model
score| --fam $WORK/q.fam --scoretest|gemma
gxg_lin| --fam $WORK/q.fam --set $WORK/genes.txt --regression --gxg|--fam $WORK/q.fam --epistasis set-by-set --set $WORK/genes.set --epi1 1
gxg_log| --set $WORK/genes.txt --regression --gxg|--epistasis set-by-set --set $WORK/genes.set --epi1 1
TABLE
machine_load
