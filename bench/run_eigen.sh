#!/usr/bin/env bash
# Times EIGENDECOMPOSITION with eigenvectors on seeded relatedness-like
# matrices of order 500, 1000 and 2000 against LAPACK's dsyevd (divide and
# conquer) on the same input, best of three runs each, at 1 and 8 threads,
# and prints our time, the peer's, the ratio (ours / peer; below 1 is
# faster) and the files each run loaded.  The peer is OpenBLAS (installed
# here as libopenblas-dev and loaded by its own path, not through Debian's
# liblapack.so.3 alternative, which points to OpenBLAS or to the netlib
# reference depending on what is installed); the netlib reference LAPACK
# with the reference BLAS is a second line at 1 thread.  The machine's load
# average is printed with each table: on a loaded machine the peer's
# spinning threads (and our barriers) lose their processors, and the
# 8-thread readings are not to be trusted.
# Goal: at most 2x OpenBLAS at n = 2000 on 1 thread, at most 1x on 8.
# Usage: bash bench/run_eigen.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
# the build dependencies (the netlib reference LAPACK and BLAS among them),
# Google Benchmark and OpenBLAS
source "$ROOT/bench/blas_env.sh"
ARCH="$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)"
LIB="/usr/lib/$ARCH"
OPENBLAS=""
for d in openblas-pthread openblas-openmp openblas-serial; do
	[ -e "$LIB/$d/liblapack.so.3" ] && { OPENBLAS="$LIB/$d/liblapack.so.3"; break; }
done
[ -n "$OPENBLAS" ] || { echo "OpenBLAS's liblapack.so.3 not found under $LIB" >&2; exit 1; }
NETLIB="$LIB/lapack/liblapack.so.3"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target bench_eigen >/dev/null
echo "OpenBLAS: $(dpkg-query -W -f='${Package} ${Version}' libopenblas0-pthread 2>/dev/null || true)"

run() {	# label threads library [extra env...]
	local label="$1" thr="$2" lib="$3"; shift 3
	env "$@" OPENBLAS_NUM_THREADS="$thr" OMP_NUM_THREADS="$thr" \
		"$BUILD/bench/bench_eigen" "$lib" "$thr" 500 1000 2000 2>/dev/null |
	awk -v label="$label" -v thr="$thr" '
		/^lapack / { getline la < "/proc/loadavg"; close("/proc/loadavg");
			printf "%s, %d thread(s): loaded %s (BLAS %s); load average %s\n", label, thr, $2, $4, la;
			printf "%6s %8s %12s %12s %8s\n", "n", "threads", "ours(ms)", "peer(ms)", "ratio"; next }
		{ printf "%6d %8d %12.1f %12.1f %8.3f\n", $1, thr, $2, $3, $2 / $3 }'
}
run "OpenBLAS dsyevd" 1 "$OPENBLAS"
run "OpenBLAS dsyevd" 8 "$OPENBLAS"
if [ -e "$NETLIB" ] && [ -e "$LIB/blas/libblas.so.3" ]; then
	# the reference LAPACK resolves its BLAS through the library path first
	run "netlib dsyevd (reference BLAS)" 1 "$NETLIB" LD_LIBRARY_PATH="$LIB/blas:$LIB/lapack"
fi
