#!/usr/bin/python3
# Dosage fixtures and the reference of their value distribution: a seeded
# BEAGLE table of 12 samples x 40 variants (values with five decimals, some
# NA) with its r-squared companion, and the bin counts that the published
# definition gives: each value kept to four decimals (value x 10,000 + 0.5,
# truncated), binned at 0.001 (x 1,000 + 0.5, truncated).  Written
# independently of the reader; run once, the outputs are committed.
import random
random.seed(122)
N, M = 12, 40
ids = ["S%02d" % i for i in range(1, N + 1)]
rows = []
with open("dos_beagle.dose", "w") as f:
    f.write("marker alleleA alleleB " + " ".join(ids) + "\n")
    for j in range(M):
        vals = []
        for i in range(N):
            if random.random() < 0.08:
                vals.append("NA" if random.random() < 0.5 else "na")
            else:
                vals.append("%.5f" % random.uniform(0, 2))
        # values whose bin depends on the four-decimal rounding
        if j == 0:
            vals[0] = "1.23449"
            vals[1] = "0.00049"
        rows.append(vals)
        f.write("m%d A G %s\n" % (j + 1, " ".join(vals)))
with open("dos_beagle.r2", "w") as f:
    for j in range(M):
        if j % 10 == 9:
            continue          # not in the companion: r2 counts as 0
        f.write("m%d %.3f\n" % (j + 1, 0.25 if j % 4 == 1 else 0.8))

def keep(v):
    # the four-decimal fixed point, as an integer
    return int(float(v) * 10000 + 0.5)

def binof(x):
    # x / 10000 * 1000 + 0.5, truncated (values are not negative here)
    return (x + 5) // 10

vals = [(i, keep(v)) for r in rows for i, v in enumerate(r) if v.lower() != "na"]
lo = min(binof(x) for _, x in vals)
hi = max(binof(x) for _, x in vals)
tot = [0] * (hi - lo + 1)
per = [[0] * (hi - lo + 1) for _ in range(N)]
for i, x in vals:
    tot[binof(x) - lo] += 1
    per[i][binof(x) - lo] += 1
with open("dos_beagle.entire.ref", "w") as f:
    for b in range(lo, hi + 1):
        f.write("%g\t%d\n" % (b / 1000.0, tot[b - lo]))
with open("dos_beagle.sample.ref", "w") as f:
    f.write("\t".join("%g" % (b / 1000.0) for b in range(lo, hi + 1)) + "\n")
    for i in range(N):
        f.write("%s:%s\t%s\n" % (ids[i], ids[i], "\t".join(str(c) for c in per[i])))
