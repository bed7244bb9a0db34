# Helpers of the benchmark scripts that time korvan against PLINK 1.9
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
