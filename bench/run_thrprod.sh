#!/usr/bin/env bash
# Times the threaded row-split products sseThrRowMM (A B) and sseThrRowSS
# (S T, symmetric operands) on seeded 1000 x 1000 and 2000 x 2000 matrices
# with 1, 2, 4 and 8 pool threads against OpenBLAS dgemm doing A B on the
# same number of threads, and prints the kernel kind, the library file, our
# time, the peer's time and the ratio (ours / peer; below 1 is faster) with
# the thread count.  Installs libopenblas-dev and Google Benchmark when
# missing.
# Usage: bash bench/run_thrprod.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
source "$ROOT/bench/blas_env.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target bench_thrprod >/dev/null
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
"$BUILD/bench/bench_thrprod" --benchmark_format=json --benchmark_min_time=1 >"$OUT" 2>/dev/null
python3 - "$OUT" "$(nproc)" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
runs = {b["name"].split("/real_time")[0]: b["real_time"] for b in doc["benchmarks"]
        if "error_occurred" not in b}
print("our kernel: %s" % doc["context"]["gemm_kernel"])
print("OpenBLAS:   %s" % doc["context"]["openblas"])
print("cores: %s (thread counts above it run on fewer threads)" % sys.argv[2])
print("%-8s %6s %8s %12s %12s %8s" % ("product", "n", "threads", "ours(ms)", "dgemm(ms)", "ratio"))
for ours in ("ThrRowMM", "ThrRowSS"):
    for n in (1000, 2000):
        for t in (1, 2, 4, 8):
            a = runs["BM_%s/%d/%d" % (ours, n, t)]
            peer = runs.get("BM_dgemm/%d/%d" % (n, t))
            if peer is None:
                print("%-8s %6d %8d %12.1f %12s %8s" % (ours, n, t, a, "-", "-"))
            else:
                print("%-8s %6d %8d %12.1f %12.1f %8.3f" % (ours, n, t, a, peer, a / peer))
PY
