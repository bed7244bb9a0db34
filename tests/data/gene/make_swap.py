#!/usr/bin/python3
"""The gene-level fixture with the alleles of every other variant
exchanged: swap.bim lists them the other way round and swap.bed holds the
genotype codes to match (homozygous codes 00 and 11 exchanged, the
heterozygous and missing codes kept), so the same samples carry the same
alleles.  The counted allele of those variants is then the common one, and
the program turns it round again: every gene-level result must be the
same as on gene.bed.  swap.fam is gene.fam.
Run once: /usr/bin/python3 make_swap.py (in this folder).
"""
import shutil
import numpy as np

bim = [l.split('\t') for l in open('gene.bim')]
n = sum(1 for _ in open('gene.fam'))
nb = (n + 3) // 4
raw = np.fromfile('gene.bed', dtype=np.uint8)
head, body = raw[:3], raw[3:].reshape(len(bim), nb).copy()
swap = np.arange(len(bim)) % 2 == 1
for v in np.where(swap)[0]:
    by = body[v]
    out = np.zeros_like(by)
    for k in range(4):
        c = (by >> (2 * k)) & 3
        c = np.where(c == 0, 3, np.where(c == 3, 0, c))
        out |= (c << (2 * k)).astype(np.uint8)
    body[v] = out
np.concatenate([head, body.ravel()]).astype(np.uint8).tofile('swap.bed')
with open('swap.bim', 'w') as h:
    for v, b in enumerate(bim):
        if swap[v]:
            b = b[:4] + [b[5].rstrip('\n'), b[4] + '\n']
        h.write('\t'.join(b))
shutil.copyfile('gene.fam', 'swap.fam')
