# Shared part of the benchmarks against LAPACK routines loaded at run time
# (bench/run_eigen.sh, bench/run_inverse.sh); source it, then call
#   lapack_bench TARGET "SIZES" "PEER ROUTINES" [EXTRA COLUMN]
# with BUILD set.  It builds TARGET, finds OpenBLAS's liblapack.so.3 (loaded
# by its own path, not through Debian's liblapack.so.3 alternative, which
# points to OpenBLAS or to the netlib reference depending on what is
# installed) and runs TARGET on the sizes at 1 and 8 threads against it,
# then at 1 thread against the netlib reference LAPACK with the reference
# BLAS, printing per table the files loaded and the load average, and per
# size our time, the peer's, their ratio (ours / peer; below 1 is faster)
# and the target's extra column when it prints one.  LAPACK_THREADS (default
# "1 8") sets the thread counts of the OpenBLAS tables, LAPACK_NETLIB=0
# leaves out the reference table (hours at the largest orders).
# the build dependencies (the netlib reference LAPACK and BLAS among them),
# Google Benchmark and OpenBLAS
source "$ROOT/bench/blas_env.sh"

lapack_bench() {
	local target="$1" sizes="$2" peer="$3" extra="${4:-}"
	local arch lib openblas="" netlib d
	arch="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)"
	lib="/usr/lib/$arch"
	for d in openblas-pthread openblas-openmp openblas-serial; do
		[ -e "$lib/$d/liblapack.so.3" ] && { openblas="$lib/$d/liblapack.so.3"; break; }
	done
	[ -n "$openblas" ] || { echo "OpenBLAS's liblapack.so.3 not found under $lib" >&2; return 1; }
	netlib="$lib/lapack/liblapack.so.3"
	cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
	cmake --build "$BUILD" -j4 --target "$target" >/dev/null
	echo "OpenBLAS: $(dpkg-query -W -f='${Package} ${Version}' libopenblas0-pthread 2>/dev/null || true)"
	local thr
	for thr in ${LAPACK_THREADS:-1 8}; do
		_lapack_run "OpenBLAS $peer" "$thr" "$openblas"
	done
	if [ "${LAPACK_NETLIB:-1}" = 1 ] && [ -e "$netlib" ] && [ -e "$lib/blas/libblas.so.3" ]; then
		# the reference LAPACK resolves its BLAS through the library path first
		_lapack_run "netlib $peer (reference BLAS)" 1 "$netlib" \
			LD_LIBRARY_PATH="$lib/blas:$lib/lapack"
	fi
}

_lapack_run() {	# label threads library [extra env...]
	local label="$1" thr="$2" lapack="$3"; shift 3
	# shellcheck disable=SC2086
	env "$@" OPENBLAS_NUM_THREADS="$thr" OMP_NUM_THREADS="$thr" \
		"$BUILD/bench/$target" "$lapack" "$thr" $sizes 2>/dev/null |
	awk -v label="$label" -v thr="$thr" -v extra="$extra" '
		/^lapack / { getline la < "/proc/loadavg"; close("/proc/loadavg");
			printf "%s, %d thread(s): loaded %s (BLAS %s); load average %s\n", label, thr, $2, $4, la;
			printf "%6s %8s %12s %12s %8s", "n", "threads", "ours(ms)", "peer(ms)", "ratio";
			if (extra != "") printf " %10s", extra;
			printf "\n"; next }
		{ printf "%6d %8d %12.1f %12.1f %8.3f", $1, thr, $2, $3, $2 / $3;
			if (extra != "") printf " %10s", $4;
			printf "\n" }'
}
