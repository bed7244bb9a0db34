#!/usr/bin/env bash
# Times the dense products sseMpM, sseMpMt, sseMtM (A'B and M'M) on seeded
# 1000 x 1000 and 2000 x 2000 matrices against the reference BLAS doing the
# same product (dgemm, dsyrk), single-threaded, and prints our time, the
# peer's time and the ratio (ours / peer; below 1 is faster).
# Usage: bash bench/run_gemm.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
bash "$ROOT/scripts/deps.sh"
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
	SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
	$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y libbenchmark-dev </dev/null
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target bench_gemm >/dev/null
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
OMP_NUM_THREADS=1 "$BUILD/bench/bench_gemm" --benchmark_format=json --benchmark_min_time=1 >"$OUT" 2>/dev/null
python3 - "$OUT" <<'PY'
import json, sys
runs = {b["name"].split("/real_time")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
pairs = [("sseMpM", "dgemm_NN", "A B"), ("sseMpMt", "dgemm_TN", "A B'"),
         ("sseMtM_AB", "dgemm_NT", "A'B"), ("sseMtM_sym", "dsyrk", "M'M (lower)")]
print("threads: 1")
print("%-12s %-12s %6s %12s %12s %8s" % ("product", "peer", "n", "ours(ms)", "peer(ms)", "ratio"))
for ours, peer, what in pairs:
    for n in (1000, 2000):
        a = runs["BM_%s/%d" % (ours, n)]; b = runs["BM_%s/%d" % (peer, n)]
        print("%-12s %-12s %6d %12.1f %12.1f %8.3f" % (what, peer, n, a, b, a / b))
PY
