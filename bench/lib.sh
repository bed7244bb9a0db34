# Helpers of the benchmark scripts that time korvan against PLINK 1.9 and 2
# (sourced; the script sets REPS and WORK first).

# PLINK 1.9 from the Debian package, and korvan built
bench_prepare() {
	command -v plink1.9 >/dev/null || {
		local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
		$SUDO apt-get install -y plink1.9 >/dev/null
	}
	[ -x build/korvan ] || bash scripts/build.sh >/dev/null
	mkdir -p "$WORK"
}

# best <cmd...>: best wall time (s) over REPS runs and the peak memory (KiB)
# of that run
best() {
	local bt="" bm="" t m
	for _ in $(seq "$REPS"); do
		/usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >/dev/null 2>&1
		read -r t m <"$WORK/time.txt"
		if [ -z "$bt" ] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; bm=$m; fi
	done
	echo "$bt $bm"
}

# bench_simulate N_SAMPLES N_VARIANTS [acgt [FMIN FMAX]]: the seeded
# fileset $WORK/sim (plink1.9 --simulate, half cases; with acgt, A/C/G/T
# alleles; allele frequencies uniform on [FMIN, FMAX], by default
# [0.05, 0.5]), made again only when one of these changed
bench_simulate() {
	local stamp="$1 $2 ${3:-} ${4:-0.05} ${5:-0.5}"
	if [ ! -f "$WORK/sim.bed" ] || [ "$(cat "$WORK/sim.size" 2>/dev/null)" != "$stamp" ]; then
		echo "$2 null ${4:-0.05} ${5:-0.5} 1 1" >"$WORK/sim.txt"
		plink1.9 --simulate "$WORK/sim.txt" ${3:-} --simulate-ncases $(($1 / 2)) \
			--simulate-ncontrols $(($1 - $1 / 2)) --seed 1 --make-bed --out "$WORK/sim" >/dev/null
		echo "$stamp" >"$WORK/sim.size"
	fi
}

# bench_panel: the seeded fileset $WORK/panel of the size of a reference
# panel subset, 368 samples x 54,051 variants (plink1.9 --simulate, half
# cases), named as real data are: rs identifiers, the variants spread over
# chromosomes 1-22 at increasing positions with A/C/G/T alleles, family and
# sample identifiers of the panel's kind; made again only when missing
bench_panel() {
	[ -f "$WORK/panel.bed" ] && [ -f "$WORK/panel.bim" ] && [ -f "$WORK/panel.fam" ] && return
	echo "54051 null 0.05 0.5 1 1" >"$WORK/panel.txt"
	plink1.9 --simulate "$WORK/panel.txt" --simulate-ncases 184 --simulate-ncontrols 184 \
		--seed 1 --make-bed --out "$WORK/panel.sim" >/dev/null
	cp "$WORK/panel.sim.bed" "$WORK/panel.bed"
	awk 'BEGIN { srand(7); split("A C G T", B, " ") }
		{ c = 1 + int((NR - 1) * 22 / 54051); if (c != pc) { pos = 10000 + int(rand() * 50000); pc = c }
		  pos += 1 + int(rand() * 60000); a = B[1 + (NR % 4)]; b = B[1 + ((NR + 1 + NR % 3) % 4)]
		  if ($5 == "D") { x = a; a = b; b = x }
		  printf "%d\trs%d\t%.6g\t%d\t%s\t%s\n", c, 1000000 + NR * 17 + int(rand() * 17), pos / 1e6, pos, a, b }' \
		"$WORK/panel.sim.bim" >"$WORK/panel.bim"
	awk '{ printf "FAM%05d\tHG%05d\t0\t0\t%d\t%d\n", NR, NR + 95, 1 + NR % 2, $6 }' \
		"$WORK/panel.sim.fam" >"$WORK/panel.fam"
	rm -f "$WORK"/panel.sim.* "$WORK"/panel.sim-temporary.*
}

# bench_gene_fileset: the seeded rare-variant fileset $WORK/sim of the
# gene-level benchmarks (5,000 samples, half cases, 20,000 variants of
# frequency 0.001-0.05) and $WORK/genes.txt, 1,000 genes of 20
# consecutive variants
bench_gene_fileset() {
	bench_simulate 5000 20000 "" 0.001 0.05
	awk '{ g = int((NR - 1) / 20); a[g] = a[g] " " $2 } END { for (i = 0; i < 1000; i++) printf "GENE%04d%s\n", i, a[i] }' \
		"$WORK/sim.bim" >"$WORK/genes.txt"
}

# PLINK 2 from the Debian package as a second peer
bench_prepare_plink2() {
	command -v plink2 >/dev/null || {
		local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
		$SUDO apt-get install -y plink2 >/dev/null
	}
}

# ratio A B: A / B with two decimals
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "inf" }'; }

# The versions of the PLINK peers, one line
peer_versions() {
	echo "peers: $(plink1.9 --version 2>/dev/null | head -1) | $(plink2 --version 2>/dev/null | head -1)"
}

# The machine's load and processor, one line each: on a shared machine the
# times are only comparable between runs of similar load
machine_load() {
	echo "load average (1/5/15 min): $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores;" \
		"$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
}

# best_alternating CMD...: each command (one string each, run by eval) once
# per round, the commands one after another, REPS rounds; prints the best
# wall time (s) of each command, in order, on one line.  On a shared
# machine the load changes from second to second: alternating puts every
# tool under the same conditions
best_alternating() {
	local -a bt=()
	local i t
	for _ in $(seq "$REPS"); do
		for i in $(seq 0 $(($# - 1))); do
			local c=$(( i + 1 ))
			eval "/usr/bin/time -f %e -o \"\$WORK/time.txt\" ${!c}" >/dev/null 2>&1
			read -r t <"$WORK/time.txt"
			if [ -z "${bt[$i]:-}" ] || awk -v a="$t" -v b="${bt[$i]}" 'BEGIN { exit !(a < b) }'; then bt[$i]=$t; fi
		done
	done
	echo "${bt[*]}"
}

# best_alternating_ms CMD...: as best_alternating, timed to the millisecond
# by the shell (runs of a small fileset last a few hundredths of a second,
# below the resolution of /usr/bin/time)
best_alternating_ms() {
	local -a bt=()
	local i t TIMEFORMAT=%3R
	for _ in $(seq "$REPS"); do
		for i in $(seq 0 $(($# - 1))); do
			local c=$(( i + 1 ))
			t=$( { time eval "${!c}" >/dev/null 2>&1; } 2>&1 )
			if [ -z "${bt[$i]:-}" ] || awk -v a="$t" -v b="${bt[$i]}" 'BEGIN { exit !(a < b) }'; then bt[$i]=$t; fi
		done
	done
	echo "${bt[*]}"
}

# want ROW: the row is asked for by the script's WHAT list ("all": every row)
want() { [ "$WHAT" = all ] || [[ ",$WHAT," == *",$1,"* ]]; }

# peak <cmd...>: "wall_seconds peak_KiB" of one run (status 1 when it fails;
# called in a process substitution, so the script's own run goes on)
peak() {
	/usr/bin/time -v -o "$WORK/timev.$$.txt" "$@" >/dev/null 2>&1 </dev/null || {
		echo "failed: $*" >&2; tail -5 "$WORK/timev.$$.txt" >&2; return 1; }
	awk -F': ' '/Maximum resident set size/ { m = $2 }
		/Elapsed \(wall clock\)/ { n = split($2, a, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + a[i] }
		END { printf "%.2f %d\n", s, m }' "$WORK/timev.$$.txt"
}

# alternate_stats CMD...: each command (one string each, run by eval, so it
# may hold quotes) once per round, one after another, REPS rounds; prints
# per command "best median peakKiB" (the peak resident size of its best
# run), the commands' figures one after another on one line.  Alternating
# puts every tool under the same load of a shared machine; the median
# says how much that load moved the times
alternate_stats() {
	local -a ts=() ms=()
	local i t m r
	for r in $(seq "$REPS"); do
		for i in $(seq 0 $(($# - 1))); do
			local c=$(( i + 1 ))
			eval "/usr/bin/time -f '%e %M' -o \"\$WORK/time.txt\" ${!c}" >/dev/null 2>&1 || {
				echo "failed: ${!c}" >&2; return 1; }
			read -r t m <"$WORK/time.txt"
			ts[$i]="${ts[$i]:-} $t"
			ms[$i]="${ms[$i]:-} $t:$m"
		done
	done
	local out=""
	for i in $(seq 0 $(($# - 1))); do
		out="$out $(echo "${ms[$i]}" | tr ' ' '\n' | grep . | sort -t: -k1,1g | awk -F: '
			{ t[NR] = $1; m[NR] = $2 }
			END { med = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2;
				printf "%s %s %s", t[1], med, m[1] }')"
	done
	echo "${out# }"
}

# bench_quarter_half N M: beside bench_simulate's fileset of N samples x M
# variants, its first quarter of the variants (q25) and every second sample
# (h50) as filesets of their own, made once
bench_quarter_half() {
	local N=$1 M=$2
	if [ ! -f "$WORK/q25.bed" ] || [ "$(cat "$WORK/q25.size" 2>/dev/null)" != "$N $M" ]; then
		awk -v q=$((M / 4)) 'NR <= q { print $2 }' "$WORK/sim.bim" >"$WORK/q25.snps"
		plink1.9 --bfile "$WORK/sim" --extract "$WORK/q25.snps" --make-bed --out "$WORK/q25" >/dev/null
		awk 'NR % 2 == 1 { print $1, $2 }' "$WORK/sim.fam" >"$WORK/h50.keep"
		plink1.9 --bfile "$WORK/sim" --keep "$WORK/h50.keep" --make-bed --out "$WORK/h50" >/dev/null
		echo "$N $M" >"$WORK/q25.size"
	fi
}

# alternate_ms CMD...: as alternate_stats, timed to the millisecond by the
# shell (each command one string, run by eval, under $PIN when it is set,
# e.g. PIN="taskset -c 0-3"); prints per command "best median" in seconds,
# the commands' figures one after another on one line
alternate_ms() {
	local -a ts=()
	local i t r TIMEFORMAT=%3R
	for r in $(seq "$REPS"); do
		for i in $(seq 0 $(($# - 1))); do
			local c=$(( i + 1 ))
			t=$( { time eval "${PIN:-} ${!c}" >/dev/null 2>&1; } 2>&1 )
			ts[$i]="${ts[$i]:-} $t"
		done
	done
	local out=""
	for i in $(seq 0 $(($# - 1))); do
		out="$out $(echo "${ts[$i]}" | tr ' ' '\n' | grep . | sort -g | awk '
			{ t[NR] = $1 }
			END { med = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.3f %.3f", t[1], med }')"
	done
	echo "${out# }"
}
