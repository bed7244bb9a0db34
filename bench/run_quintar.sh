#!/usr/bin/env bash
# The pathway run end to end: 20 pathways x 10 genes x 10 variants on 2,000
# samples, one continuous phenotype, --nperm 1000 --cv 5, the default
# two-penalty search, --thread 4: wall time of --quintar and of --gesca
# (goals 10 s and 15 s).  The peer is the numpy reimplementation of the
# fits (bench/pathfit_numpy.py, single-threaded BLAS): its time of one fit
# times the 1,001 fits of the permutation run (true fit and permutations;
# the penalty search is not counted on its side).
# Best of REPS (default 3) runs; the machine's load is printed with them.
# Usage: bash bench/run_quintar.sh   (from the source tree, korvan in build/)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
WORK="${WORK:-$ROOT/build/bench_quintar}"
REPS="${REPS:-3}"
. bench/lib.sh
[ -x build/korvan ] || bash scripts/build.sh >/dev/null
mkdir -p "$WORK"
THR="${THR:-4}"

# Seeded data: genotypes Binomial(2, f), f in [0.05, 0.5); Y from 3 pathways
/usr/bin/python3 - "$WORK" <<'EOF'
import sys, numpy as np
w = sys.argv[1]
rng = np.random.default_rng(11)
N, K, Gp, V = 2000, 20, 10, 10
M = K * Gp * V
f = rng.uniform(0.05, 0.45, M)
g = rng.binomial(2, f, size=(N, M))
y = g[:, :3 * Gp * V].sum(1) * 0.02 + rng.normal(size=N)
with open(w + '/q.fam', 'w') as o:
    for i in range(N): o.write('S%d S%d 0 0 1 %.5f\n' % (i, i, y[i]))
with open(w + '/q.bim', 'w') as o:
    for j in range(M): o.write('1 v%d 0 %d A G\n' % (j, j + 1))
code = np.array([0b11, 0b10, 0b00], dtype=np.uint8)
with open(w + '/q.bed', 'wb') as o:
    o.write(bytes([0x6c, 0x1b, 0x01]))
    for j in range(M):
        c = code[2 - g[:, j]]                       # count of A (A1) copies
        c = np.concatenate([c, np.zeros((-N) % 4, np.uint8)]).reshape(-1, 4)
        o.write((c[:, 0] | c[:, 1] << 2 | c[:, 2] << 4 | c[:, 3] << 6).astype(np.uint8).tobytes())
with open(w + '/genes.txt', 'w') as o:
    for k in range(K * Gp): o.write('g%d %s\n' % (k, ' '.join('v%d' % (k * V + v) for v in range(V))))
with open(w + '/sets.txt', 'w') as o:
    for p in range(K): o.write('p%d %s\n' % (p, ' '.join('g%d' % (p * Gp + k) for k in range(Gp))))
EOF

ARGS=(--bed "$WORK/q.bed" --set "$WORK/genes.txt" --geneset "$WORK/sets.txt" --nperm 1000 --cv 5
	--thread "$THR" --seed 1)
read -r TQ MQ < <(best build/korvan "${ARGS[@]}" --quintar --out "$WORK/q")
read -r TG MG < <(best build/korvan "${ARGS[@]}" --gesca --out "$WORK/g")

# numpy: one fit each, best of 7, on data of the same shape
OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 MKL_NUM_THREADS=1 /usr/bin/python3 bench/pathfit_numpy.py "$WORK/np.bin" 2000 20 10 >"$WORK/peer.txt"
PQ=$(awk '$1 == "quintar" { printf "%.1f", $2 * 1001 / 1000 }' "$WORK/peer.txt")
PG=$(awk '$1 == "gesca" { printf "%.1f", $2 * 1001 / 1000 }' "$WORK/peer.txt")

printf "%-10s %10s %10s %12s %8s\n" run "ours(s)" "peak(KiB)" "numpy(s)" ratio
printf "%-10s %10s %10s %12s %8s\n" quintar "$TQ" "$MQ" "$PQ" "$(ratio "$TQ" "$PQ")"
printf "%-10s %10s %10s %12s %8s\n" gesca "$TG" "$MG" "$PG" "$(ratio "$TG" "$PG")"
echo "threads: ours $THR, numpy 1 (numpy $(/usr/bin/python3 -c 'import numpy; print(numpy.__version__)'))"
grep -h 'Optimal lambda' "$WORK/q.log" "$WORK/g.log" | sed 's/\x1b\[[0-9;]*m//g' || true
machine_load
