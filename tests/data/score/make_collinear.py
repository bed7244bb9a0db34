#!/usr/bin/python3
# traits_gcov.txt: the traits of make_score.py with one more covariate, G60,
# the genotype of snp60 (no missing genotype), so that the variant lies in
# the column space of the design and its score has no variance.
n, v = 360, 60
raw = open("fam.bed", "rb").read()[3:]
per = (n + 3) // 4
blk = raw[v * per:(v + 1) * per]
val = {0b00: 0, 0b10: 1, 0b11: 2}
g = [val[(blk[i // 4] >> (2 * (i % 4))) & 3] for i in range(n)]
lines = open("traits.txt").read().split("\n")
out = [lines[0] + " G60"] + ["%s %d" % (l, g[i]) for i, l in enumerate(lines[1:]) if l]
open("traits_gcov.txt", "w").write("\n".join(out) + "\n")
