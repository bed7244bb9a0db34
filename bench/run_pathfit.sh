#!/usr/bin/env bash
# One QUINTAR fit and one GeSCA fit on 2,000 samples, 20 pathways x 10 genes,
# one phenotype, single-threaded, against the numpy reimplementation of the
# same fits from the same start (best of 7 each); prints our time, numpy's,
# the ratio and the iterations / sweeps of both.
# Goals: run_QUINTAR <= 10 ms, do_GeSCA <= 15 ms.
# Usage: bash bench/run_pathfit.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target bench_pathfit >/dev/null
TMP="$(mktemp -d)"; trap 'rm -rf "$TMP"' EXIT
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1
/usr/bin/python3 "$ROOT/bench/pathfit_numpy.py" "$TMP/d.bin" 2000 20 10 > "$TMP/peer.txt"
"$BUILD/bench/bench_pathfit" "$TMP/d.bin" 2000 20 10 > "$TMP/ours.txt"
head -1 "$TMP/peer.txt"
printf "%-8s %10s %10s %8s %8s %8s\n" fit "ours(ms)" "numpy(ms)" ratio "it/ours" "it/numpy"
join <(sort "$TMP/ours.txt") <(grep -v numpy "$TMP/peer.txt" | sort) |
	awk '{ printf "%-8s %10.2f %10.2f %8.3f %8d %8d\n", $1, $2, $4, $2 / $4, $3, $5 }'
echo "threads: 1"
