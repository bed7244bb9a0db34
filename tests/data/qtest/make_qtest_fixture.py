# Writes the fileset qt (bed/bim/fam), qt.txt (FID IID Y C1) and the gene
# and gene-set files from PLINK's simulated dosage table (argument).
#   qt.set : G1..G7 of 8 variants each, G8 = dup (a copy of r_0, in G1 too
#            as a duplicate), r_1 and mono (no carrier), so that G8 keeps
#            one variant; G9 lists r_2 only
#   qt.gs  : S1 = G1 G2 G3, S2 = G4 G5 NOPE (absent), S3 = G8 G9 (no
#            tested gene), S4 = G6 (one gene), S5 = G9 (none)
# Missing genotypes: 5 calls of r_5 and r_6.
import sys
import numpy as np
raw = [l.split() for l in open(sys.argv[1])]
names = [c.rsplit('_', 1)[0] for c in raw[0][6:]]
G = np.array([[int(x) for x in r[6:]] for r in raw[1:]])
Y = np.array([float(r[5]) for r in raw[1:]])
n = G.shape[0]
rng = np.random.default_rng(31)
C1 = rng.normal(0, 1, n)
Y = Y + 0.5 * C1
G = np.column_stack([G, G[:, names.index('r_0')], np.zeros(n, int)])
names += ['dup', 'mono']
for v, rows in (('r_5', [3, 50, 77, 120, 300]), ('r_6', [10, 11, 200, 201, 399])):
	G[rows, names.index(v)] = -9
m = G.shape[1]
with open('qt.fam', 'w') as f:
	for i in range(n): f.write('F%d I%d 0 0 %d -9\n' % (i, i, 1 + i % 2))
with open('qt.bim', 'w') as f:
	for j in range(m): f.write('1\t%s\t0\t%d\tA\tC\n' % (names[j], 1000 * (j + 1)))
# SNP-major bed: 2 bits per call, counted allele A (the first, a1):
# 00 = two A, 10 = one A, 11 = none, 01 = missing
code = {2: 0b00, 1: 0b10, 0: 0b11, -9: 0b01}
with open('qt.bed', 'wb') as f:
	f.write(bytes([0x6c, 0x1b, 0x01]))
	for j in range(m):
		by = bytearray((n + 3) // 4)
		for i in range(n): by[i // 4] |= code[int(G[i, j])] << (2 * (i % 4))
		f.write(by)
with open('qt.txt', 'w') as f:
	f.write('FID IID Y C1\n')
	for i in range(n): f.write('F%d I%d %.6f %.6f\n' % (i, i, Y[i], C1[i]))
sim = [x for x in names if x not in ('dup', 'mono')]
with open('qt.set', 'w') as f:
	for g in range(7): f.write('G%d %s\n' % (g + 1, ' '.join(sim[8 * g:8 * g + 8] + (['dup'] if g == 0 else []))))
	f.write('G8 dup r_1 mono\nG9 r_2\n')
with open('qt.gs', 'w') as f:
	f.write('S1 G1 G2 G3\nS2 G4 G5 NOPE\nS3 G8 G9\nS4 G6\nS5 G9\n')
