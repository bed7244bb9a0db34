#!/bin/bash
# The --testmatrix developer self-test at its full sizes (1000 to 5000),
# with the dense product M1 M2 of each size timed beside numpy's matmul on
# the same number of threads.  Prints, per size: korvan's time of sseMpM,
# numpy's, the ratio, and every distance the self-test printed (all must be
# close to 0).  Usage: bash bench/run_selftest_matrix.sh [threads]
set -eu
cd "$(dirname "$0")/.."
T=${1:-1}
WORK=${WORK:-/tmp/korvan_bench_selftest}
mkdir -p "$WORK"
[ -x build/korvan ] || bash scripts/build.sh >/dev/null
/usr/bin/time -f "%e %M" -o "$WORK/time.txt" build/korvan --testmatrix --thread "$T" \
	--out "$WORK/tm" >/dev/null 2>"$WORK/tm.err"
read -r WALL MEM <"$WORK/time.txt"
sed -e 's/\x1b\[[0-9;]*m//g' "$WORK/tm.err" | tr -d '\241\277' >"$WORK/tm.txt"
echo "korvan --testmatrix --thread $T: ${WALL}s wall, peak ${MEM} KiB"
echo "distances printed (squared Frobenius; trMSMt: trace difference):"
grep -E "diff|Diff" "$WORK/tm.txt" | sed 's/^\[test_matrix\] */  /' | sort | uniq -c | sort -rn | head -20
# numpy on the same sizes and thread count (its OpenBLAS with the default
# kernel choice: the machine's OPENBLAS_CORETYPE pin is lifted here only)
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS="$T" /usr/bin/python3 - "$WORK/tm.txt" <<'PY'
import re, sys, time, numpy as np
txt = open(sys.argv[1]).read()
sizes = [int(s) for s in re.findall(r"--- SIZE (\d+) ---", txt)]
ours = re.findall(r"time\(M1M2\)\s+(\S+)", txt)
def ms(s):
    m = re.match(r"(?:(\d+)min\.)?([\d.e+-]+)(msec|sec)\.", s)
    v = float(m.group(2)) * (1 if m.group(3) == "msec" else 1000)
    return v + (int(m.group(1)) * 60000 if m.group(1) else 0)
print("numpy %s" % np.__version__)
try:
    from threadpoolctl import threadpool_info
    print("BLAS: %s" % ", ".join("%s %s (%s)" % (i.get("internal_api"), i.get("version"), i.get("architecture")) for i in threadpool_info()))
except Exception:
    pass
print("%6s %12s %12s %8s" % ("size", "korvan ms", "numpy ms", "ratio"))
rng = np.random.default_rng(1)
for n, o in zip(sizes, ours):
    a, b = rng.integers(0, 100000, (n, n)) / 1000.0, rng.integers(0, 100000, (n, n)) / 1000.0
    best = None
    for _ in range(3):
        t = time.perf_counter(); a @ b; e = (time.perf_counter() - t) * 1000
        best = e if best is None else min(best, e)
    print("%6d %12.1f %12.1f %8.2f" % (n, ms(o), best, ms(o) / best))
PY
