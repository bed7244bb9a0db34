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
# Goal: at most 2x OpenBLAS at n = 2000 on 1 thread, at most 1x on 8; and
# at most 1x at n = 10,000 on 8 threads (the order of the relatedness of
# 10,000 samples):
#   EIGEN_SIZES=10000 LAPACK_THREADS=8 LAPACK_NETLIB=0 BENCH_REPS=1 bash bench/run_eigen.sh
# (one such decomposition takes minutes; run it on a quiet machine).
# Usage: bash bench/run_eigen.sh [build-dir]   (default build-bench)
#   EIGEN_SIZES: the orders (default "500 1000 2000")
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
source "$ROOT/bench/lapack_bench.sh"
lapack_bench bench_eigen "${EIGEN_SIZES:-500 1000 2000}" dsyevd
