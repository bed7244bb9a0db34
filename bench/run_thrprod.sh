#!/usr/bin/env bash
# Times the threaded row-split products sseThrRowMM (A B) and sseThrRowSS
# (S T, symmetric operands) on seeded 1000 x 1000 and 2000 x 2000 matrices
# with 1, 2, 4 and 8 pool threads, against the reference BLAS dgemm
# (single-threaded) doing A B, and prints our time, the peer's time and the
# ratio (ours / peer; below 1 is faster) with the thread count.
# Usage: bash bench/run_thrprod.sh [build-dir]   (default build-bench)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build-bench}"
bash "$ROOT/scripts/deps.sh"
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
	SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
	$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y libbenchmark-dev </dev/null
fi
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVAN_BENCH=ON -DKORVAN_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target bench_thrprod >/dev/null
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
OMP_NUM_THREADS=1 "$BUILD/bench/bench_thrprod" --benchmark_format=json --benchmark_min_time=1 >"$OUT" 2>/dev/null
python3 - "$OUT" "$(nproc)" <<'PY'
import json, sys
runs = {b["name"].split("/real_time")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
print("cores: %s (thread counts above it run on fewer threads)" % sys.argv[2])
print("%-8s %6s %8s %12s %12s %8s" % ("product", "n", "threads", "ours(ms)", "dgemm(ms)", "ratio"))
for ours in ("ThrRowMM", "ThrRowSS"):
    for n in (1000, 2000):
        peer = runs["BM_dgemm/%d" % n]
        for t in (1, 2, 4, 8):
            a = runs["BM_%s/%d/%d" % (ours, n, t)]
            print("%-8s %6d %8d %12.1f %12.1f %8.3f" % (ours, n, t, a, peer, a / peer))
PY
