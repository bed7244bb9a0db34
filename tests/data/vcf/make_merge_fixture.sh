#!/bin/bash
# Merge fixtures: two seeded binary filesets sharing samples (FID and IID)
# and variants (some with the alleles in the other order), with missing
# calls, and PLINK 1.9's merge of them under each of its five merge modes
# (--bmerge --merge-mode 1..5), the reference of --merge --mergemode 1..5.
set -eu
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
import random
random.seed(112)
def write(prefix, samples, variants, geno):
    with open(prefix + ".fam", "w") as f:
        for fid, iid, sex, ph in samples:
            f.write("%s %s 0 0 %d %d\n" % (fid, iid, sex, ph))
    with open(prefix + ".bim", "w") as f:
        for chrom, name, pos, a5, a6 in variants:
            f.write("%d %s 0 %d %s %s\n" % (chrom, name, pos, a5, a6))
    n = len(samples)
    out = bytearray([0x6C, 0x1B, 1])
    for j in range(len(variants)):
        b = [0] * ((n + 3) // 4)
        for i in range(n):
            b[i // 4] |= geno[i][j] << (2 * (i % 4))
        out += bytes(b)
    open(prefix + ".bed", "wb").write(out)
def calls(n, m, pmiss):
    return [[1 if random.random() < pmiss else random.choice([0, 2, 3]) for _ in range(m)] for _ in range(n)]
sa = [("F%d" % (i // 3 + 1), "I%d" % (i % 3 + 1), 1 + i % 2, 1 + (i % 4 > 1)) for i in range(12)]
# the second set: samples 6..11 of the first, and four of its own (one of
# them an IID the first set has in another family)
sb = sa[6:] + [("F9", "I1", 1, 2), ("F9", "I2", 2, 1), ("F10", "I1", 1, 1), ("F1", "I9", 2, 2)]
va = [(1, "v%d" % k, 1000 * (k + 1), "ACGT"[k % 4], "ACGT"[(k + 1) % 4]) for k in range(20)]
vb = []
for k in range(10, 20):
    c, nm, pos, a5, a6 = va[k]
    vb.append((c, nm, pos, a6, a5) if k % 3 == 0 else (c, nm, pos, a5, a6))
vb += [(2, "w%d" % k, 500 * (k + 1), "A", "G") for k in range(6)]
write("mrg_a", sa, va, calls(len(sa), len(va), 0.15))
write("mrg_b", sb, vb, calls(len(sb), len(vb), 0.15))
PY
for m in 1 2 3 4 5; do
	plink1.9 --bfile mrg_a --bmerge mrg_b --merge-mode $m --make-bed --out mrg_ref$m >/dev/null
	rm -f mrg_ref$m.log mrg_ref$m.nosex
done
plink1.9 --version >mrg_plink_version.txt
