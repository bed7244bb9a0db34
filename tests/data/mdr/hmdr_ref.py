#!/usr/bin/python3
# Independent reference of hierarchical MDR in the all mode (--hmdrall),
# written from the definition: start from the --top best pairs of the
# exhaustive search (value (TP + TN) / all on every sample, a cell
# high-risk when its cases outnumber its controls, float32, ties in
# enumeration order); per level, every entry but the last is a base B,
# merged with each later entry (the variants of E not in B added) and
# extended by every variant not in B; a candidate is kept when its value
# beats B's and, strictly, the lowest value accepted for its size in the
# last level that accepted one (minP); per base, when its merge pool is
# not empty, the best S1 merges and best S2 extensions not seen before are
# findings (pools sorted by decreasing value, equal values in scan order).
# Levels go on until a combination of at least --hmdr variants was found
# or a level finds nothing.
# Usage: hmdr_ref.py PREFIX OUT --order 2 --top T --hmdr N --hmdrall S1,S2
#   [--minp strict|ge|off]   (ge/off: variants of the rule, to show that
#   a fixture depends on it)
# Writes OUT.hmdr.res.
import argparse, itertools
import numpy as np

ap = argparse.ArgumentParser()
ap.add_argument("prefix"); ap.add_argument("out")
ap.add_argument("--order", type=int, default=2)
ap.add_argument("--top", type=int, default=1000)
ap.add_argument("--hmdr", type=int, required=True)
ap.add_argument("--hmdrall", required=True)
ap.add_argument("--minp", default="strict", choices=["strict", "ge", "off"])
a = ap.parse_args()
S1, S2 = (list(map(int, a.hmdrall.split(","))) + [1, 1])[:2]

fam = [l.split() for l in open(a.prefix + ".fam")]
bim = [l.split() for l in open(a.prefix + ".bim")]
n, V = len(fam), len(bim)
raw = np.fromfile(a.prefix + ".bed", dtype=np.uint8)[3:]
nb = (n + 3) // 4
alt = {0b00: 0, 0b10: 1, 0b11: 2, 0b01: -9}     # copies of the second allele
G = np.array([[alt[(int(raw[j * nb + i // 4]) >> (2 * (i % 4))) & 3] for i in range(n)]
              for j in range(V)])
case = np.array([int(f[5]) == 2 for f in fam])
names = [b[1] for b in bim]

def value(comb):
    ok = np.all(G[list(comb)] >= 0, axis=0)
    cells = {}
    for i in np.where(ok)[0]:
        key = tuple(G[j, i] for j in comb)
        c = cells.setdefault(key, [0, 0]); c[0 if case[i] else 1] += 1
    good = sum(x if x > y else y for x, y in cells.values())
    return np.float32(good) / np.float32(int(ok.sum()))

pairs = [(list(c), value(c)) for c in itertools.combinations(range(V), a.order)]
ent = sorted(pairs, key=lambda e: -e[1])[:a.top]          # stable
key = lambda c: "".join("%d," % v for v in c)
minP = [0.0] * 20
out = open(a.out + ".hmdr.res", "w")
out.write("COMBIN\tBAL_ACC\n")
nmax, nfilt = 0, []
while True:
    seen = {key(c) for c, _ in ent}
    best = [1.0] * 20; found = []; filt = 0
    for p in range(len(ent) - 1):
        bc, bv = ent[p]
        pool = [[], []]
        cands = [(0, [v for v in e[0] if v not in bc]) for e in ent[p + 1:]] if S1 else []
        if S2: cands += [(1, [k]) for k in range(V) if k not in bc]
        for w, new in cands:
            if not new: continue
            c = sorted(new + bc); s = len(c); v = value(c)
            if not v > bv: continue
            if a.minp == "off" or (v > minP[s] if a.minp == "strict" else v >= minP[s]):
                best[s] = min(best[s], float(v)); pool[w].append((c, v))
            else:
                filt += 1
        if pool[0]:
            for w, sw in ((0, S1), (1, S2)):
                for c, v in sorted(pool[w], key=lambda e: -e[1])[:sw]:
                    if key(c) not in seen: seen.add(key(c)); found.append((c, v))
    for s in range(20):
        if best[s] != 1: minP[s] = best[s]
    nfilt.append(filt)
    for c, v in found:
        out.write(",".join(names[j] for j in c) + "\t%g\n" % float(v))
    ent = found
    if not ent: break
    nmax = max([nmax] + [len(c) for c, _ in ent])
    if nmax >= a.hmdr: break
out.close()
print("filtered by minP per level:", nfilt)
