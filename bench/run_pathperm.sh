#!/usr/bin/env bash
# GeSCA permutation run (observed fit + 1,000 permutations) and one default
# two-penalty QUINTAR penalty search (--cv 5: 4 stages x 25 points x 5
# folds) on 2,000 samples, 20 pathways x 10 genes, one phenotype, with
# --thread 1 and 4; prints both times, the speed-up, and the numpy
# reimplementation's single-threaded time (GeSCA from 50 fits, the search
# from its first stage, both scaled to the whole work).
# Goal: --thread 4 at least 3x faster than --thread 1.
# Usage: bash bench/run_pathperm.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target bench_pathperm >/dev/null
TMP="$(mktemp -d)"; trap 'rm -rf "$TMP"' EXIT
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1
/usr/bin/python3 "$ROOT/bench/pathfit_numpy.py" "$TMP/d.bin" 2000 20 10 > /dev/null
"$BUILD/bench/bench_pathperm" "$TMP/d.bin" 2000 20 10 1 1000 2>/dev/null > "$TMP/t1.txt"
"$BUILD/bench/bench_pathperm" "$TMP/d.bin" 2000 20 10 4 1000 2>/dev/null > "$TMP/t4.txt"
/usr/bin/python3 "$ROOT/bench/pathperm_numpy.py" "$TMP/d.bin" 2000 20 10 1000 50 > "$TMP/peer.txt"
head -1 "$TMP/peer.txt"
printf "%-15s %10s %10s %8s %10s %10s\n" work "t1(s)" "t4(s)" "t1/t4" "numpy(s)" "numpy/t4"
join <(sort "$TMP/t1.txt") <(sort "$TMP/t4.txt") | join - <(grep -v numpy "$TMP/peer.txt" | sort) |
	awk '{ printf "%-15s %10.2f %10.2f %8.2f %10.2f %10.2f\n", $1, $2, $3, $2 / $3, $4, $4 / $3 }'
echo "threads: 1 and 4 (numpy: 1)"
