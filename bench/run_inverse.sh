#!/usr/bin/env bash
# Times the symmetric inverse invSymMat on seeded relatedness-like matrices
# of order 1000 and 2000 against LAPACK's LU inverse (dgetrf then
# dgetri) on the same input, best of three runs each, at 1 and 8 threads,
# and prints our time, the peer's, the ratio (ours / peer; below 1 is
# faster), the largest difference of the two inverses relative to their
# largest element, and the files each run loaded.  The peer is OpenBLAS
# (installed as libopenblas-dev and loaded by its own path, not through
# Debian's liblapack.so.3 alternative); the netlib reference LAPACK with the
# reference BLAS is a second line at 1 thread.  The load average is printed
# with each table.  No goal is set; the figures say where the inverse
# stands (ours is the unpivoted LU of the documented behaviour, level-2 in
# its column solves).
# Usage: bash bench/run_inverse.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
source "$ROOT/bench/lapack_bench.sh"
lapack_bench bench_inverse "1000 2000" dgetrf+dgetri maxdiff
