#!/usr/bin/env bash
# Times EIGENDECOMPOSITION with eigenvectors on seeded relatedness-like
# matrices of order 500, 1000 and 2000 against the reference LAPACK dsyev
# and dsyevd on the same input, single-threaded (best of three runs each),
# and prints our time, the peers' times and the ratios (ours / peer; below 1
# is faster).  Goal: within 2x of dsyevd at n = 2000.
# Usage: bash bench/run_eigen.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target bench_eigen >/dev/null
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
OMP_NUM_THREADS=1 "$BUILD/bench/bench_eigen" --benchmark_format=json >"$OUT" 2>/dev/null
python3 - "$OUT" <<'PY'
import json, sys
best = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "aggregate":
        continue
    name = b["name"].split("/iterations")[0].split("/repeats")[0]
    best[name] = min(best.get(name, float("inf")), b["real_time"])
print("threads: 1")
print("%6s %12s %12s %12s %10s %10s" % ("n", "ours(ms)", "dsyev(ms)", "dsyevd(ms)",
      "/dsyev", "/dsyevd"))
for n in (500, 1000, 2000):
    o, a, d = (best["BM_%s/%d" % (k, n)] for k in ("EIGENDECOMPOSITION", "dsyev", "dsyevd"))
    print("%6d %12.1f %12.1f %12.1f %10.3f %10.3f" % (n, o, a, d, o / a, o / d))
PY
