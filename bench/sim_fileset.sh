# Shared part of the fileset benchmarks (sourced, not run): the peers
# installed, korvan built, the seeded simulated fileset made once, and the
# timing helper.
#
# Expects NSAMP, NVRT and REPS; sets WORK (the fileset is $WORK/sim.*).
command -v plink1.9 >/dev/null && command -v plink2 >/dev/null || {
	SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
	DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y plink1.9 plink2 >/dev/null </dev/null
}
[ -x build/korvan ] || bash scripts/build.sh >/dev/null

WORK=${BENCH_DIR:-build/bench_bed}
mkdir -p "$WORK"
if [ ! -f "$WORK/sim.bed" ] || [ "$(cat "$WORK/sim.size" 2>/dev/null)" != "$NSAMP $NVRT" ]; then
	echo "$NVRT null 0.05 0.5 1 1" >"$WORK/sim.txt"
	plink1.9 --simulate "$WORK/sim.txt" --simulate-ncases $((NSAMP / 2)) \
		--simulate-ncontrols $((NSAMP - NSAMP / 2)) --seed 1 --make-bed --out "$WORK/sim" >/dev/null
	echo "$NSAMP $NVRT" >"$WORK/sim.size"
fi

# best <cmd...>: best wall time (s) over REPS runs and the peak memory (KiB)
# of that run
best() {
	local bt="" bm=""
	for _ in $(seq "$REPS"); do
		/usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >/dev/null 2>&1
		read -r t m <"$WORK/time.txt"
		if [ -z "$bt" ] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; bm=$m; fi
	done
	echo "$bt $bm"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "inf" }'; }

peer_versions() {
	echo "peers: $(plink1.9 --version 2>/dev/null | head -1) | $(plink2 --version 2>/dev/null | head -1)"
}
