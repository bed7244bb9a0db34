#!/usr/bin/env bash
# Large text tables against PLINK 1.9, same thread count:
#   korvan --boost --quickepi (qepi.res, a row for nearly every pair)
#       vs plink1.9 --fast-epistasis --epi1 1 (a row per pair), on a seeded
#       fileset of 2,000 samples x 3,000 variants (4.5 million pairs,
#       about 220 MB of text each);
#   korvan --boost (boost.interaction.res: the pairs past the screen's
#       threshold) vs plink1.9 --fast-epistasis boost on the same fileset;
#   korvan --ld --ldbin 9 (ld.res, r, r2 and D' of each variant with the
#       next nine) vs plink1.9 --r2 dprime --ld-window 10 --ld-window-kb
#       1000000 --ld-window-r2 0, on the fileset of the size of a reference
#       panel subset (368 samples x 54,051 variants, bench/lib.sh).
# Both programs format every row; korvan formats them on the pool, each
# thread into its own text, with its own number formatter (printf's bytes).
# Prints each tool's best wall time over REPS alternating rounds, the peak
# memory of one more run of each, and the time ratio (goal: at most 0.5).
# With PERF=1 (and perf installed) also the share of korvan's profile spent
# formatting numbers and building rows (goal: at most 10%; fmt_share).
#
# Usage: bash bench/run_tables.sh [threads=8] [reps=3]
set -euo pipefail
cd "$(dirname "$0")/.."
THREADS=${1:-8}
REPS=${2:-3}
WORK=${BENCH_DIR:-build/bench_tables}
. bench/lib.sh
bench_prepare
bench_simulate 2000 3000
bench_panel

# fmt_share <perf data>: percent of samples in number formatting and row
# building: a sample whose innermost function formats numbers or joins row
# texts (our formatter, printf's, string appends), or copies bytes
# (memcpy, memmove, memset) for one of those or for a row builder of the
# pool (ldRange, boostRange: the names put into a row); the call chains
# (recorded with DWARF unwinding) tell a copy's caller
FMT_RE='quickG|fmtGp|fmtE|fmtF|fmtInt|fmtUint|keptDigits|quickDigits|shortestDigits|roundDigits|fmtRealNA|appendRealNA|appendInt|appendUint|appendG|digitWord|storeText|putExp|viaPrintf|to_chars|printf_fp|vfprintf|hack_digit|__mpn_|_IO_default_xsputn|_IO_str|vsnprintf|_M_append|_M_mutate|_M_replace|textHasNonFinite|appendf'
fmt_share() {
	perf script -i "$1" -F ip,sym 2>/dev/null |
		awk -v fmt="$FMT_RE" -v row='ldRange|boostRange' '
			function done() { if (n) { t++; if (hit) f++ } n = 0; hit = 0; copy = 0 }
			/^[ \t]*$/ { done(); next }
			{ sym = $2; for (i = 3; i <= NF; i++) sym = sym " " $i
			  n++
			  if (n == 1) { if (sym ~ fmt) hit = 1; else if (sym ~ /mem(move|cpy|set)/) copy = 1; next }
			  if (copy == 1) { if (sym ~ /mem(move|cpy|set)/) next
				  if (sym ~ fmt || sym ~ row) hit = 1; copy = 2 } }
			END { done(); printf "%.1f", t ? 100 * f / t : 0 }'
}

echo "$(peer_versions)"
echo "$THREADS threads, best of $REPS alternating rounds"
printf "%-34s %9s %10s   %-44s %9s %10s %7s\n" korvan "time(s)" "peak(KiB)" peer "time(s)" "peak(KiB)" ratio
while IFS='|' read -r name kopt set popt; do
	K="./build/korvan --bed $WORK/$set.bed $kopt --thread $THREADS --out $WORK/k_$name"
	P="plink1.9 --bfile $WORK/$set $popt --threads $THREADS --out $WORK/p_$name"
	read -r KT PT < <(best_alternating "$K" "$P")
	# shellcheck disable=SC2086
	read -r _ KM < <(peak $K)
	# shellcheck disable=SC2086
	read -r _ PM < <(peak $P)
	printf "%-34s %9.2f %10d   %-44s %9.2f %10d %7s\n" "$kopt" "$KT" "$KM" "$popt" "$PT" "$PM" "$(ratio "$KT" "$PT")"
	if [ "${PERF:-0}" = 1 ] && command -v perf >/dev/null; then
		# shellcheck disable=SC2086
		perf record -F 2000 --call-graph dwarf,2048 -o "$WORK/perf.$name" $K >/dev/null 2>&1
		echo "  formatting share of korvan's profile: $(fmt_share "$WORK/perf.$name")%"
	fi
	rm -f "$WORK"/k_"$name".*.res "$WORK"/p_"$name".epi.* "$WORK"/p_"$name".boost.* "$WORK"/p_"$name".ld
done <<'TABLE'
qepi|--boost --quickepi|sim|--fast-epistasis --epi1 1
boost|--boost|sim|--fast-epistasis boost
ld|--ld --ldbin 9|panel|--r2 dprime --ld-window 10 --ld-window-kb 1000000 --ld-window-r2 0
TABLE
machine_load
