#!/usr/bin/env bash
# Times the dense products on seeded 1000 x 1000 and 2000 x 2000 matrices
# against OpenBLAS doing the same product on the same number of threads:
# sseMpM, sseMpMt, sseMtM (A'B and M'M) on one thread against dgemm/dsyrk,
# and the row-split sseThrRowMM on 1 and 8 threads against dgemm on 1 and 8;
# the netlib reference dgemm is a second line.  Prints the processor's
# vector features, the kernel kind chosen, the library file each peer run
# loaded, our time, the peer's time and the ratio (ours / peer; below 1 is
# faster).  Installs libopenblas-dev and Google Benchmark when missing.
# Usage: bash bench/run_gemm.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
source "$ROOT/bench/blas_env.sh"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j4 --target bench_gemm >/dev/null
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
"$BUILD/bench/bench_gemm" --benchmark_format=json --benchmark_min_time=1 --benchmark_repetitions=3 \
	--benchmark_report_aggregates_only=true >"$OUT" 2>/dev/null
python3 - "$OUT" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
ctx = doc["context"]
runs = {}
for b in doc["benchmarks"]:
    if b.get("aggregate_name") == "median" and "error_occurred" not in b:
        runs[b["run_name"].split("/real_time")[0]] = b["real_time"]
print("our kernel:   %s" % ctx["gemm_kernel"])
print("OpenBLAS:     %s" % ctx["openblas"])
print("netlib:       %s" % ctx["netlib"])
print("(median of 3, ms)")
print("%-12s %-18s %6s %7s %10s %10s %7s" % ("product", "peer", "n", "threads", "ours", "peer", "ratio"))
def line(what, ours, peer, n, t):
    a = runs.get(ours); b = runs.get(peer)
    if a is None or b is None:
        print("%-12s %-18s %6d %7d %10s %10s %7s" % (what, peer.split("/")[0], n, t,
              "-" if a is None else "%.1f" % a, "-" if b is None else "%.1f" % b, "-"))
        return
    print("%-12s %-18s %6d %7d %10.1f %10.1f %7.3f" % (what, peer.split("/")[0], n, t, a, b, a / b))
for n in (1000, 2000):
    line("A B", "sseMpM/%d" % n, "openblas_dgemm_NN/%d/1" % n, n, 1)
    line("A B'", "sseMpMt/%d" % n, "openblas_dgemm_TN/%d/1" % n, n, 1)
    line("A'B", "sseMtM_AB/%d" % n, "openblas_dgemm_NT/%d/1" % n, n, 1)
    line("M'M (lower)", "sseMtM_sym/%d" % n, "openblas_dsyrk/%d/1" % n, n, 1)
    for t in (1, 8):
        line("ThrRowMM", "ThrRowMM/%d/%d" % (n, t), "openblas_dgemm_NN/%d/%d" % (n, t), n, t)
    line("A B", "sseMpM/%d" % n, "netlib_dgemm_NN/%d/1" % n, n, 1)
PY
