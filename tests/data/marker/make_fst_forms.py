#!/usr/bin/python3
"""F_ST of every variant of fst.bed by two published forms, for
tests/e2e/test_docs.sh (run once in this folder; writes fst_forms.txt):
  ALLELE  Weir and Cockerham's mean-square form on alleles: group sizes
          n_g in genotyped alleles, MSP = sum n_g (p_g - p)^2 / (G - 1),
          MSW = sum n_g p_g (1 - p_g) / (N - G),
          n_c = (N - sum n_g^2 / N) / (G - 1),
          F = (MSP - MSW) / (MSP + (n_c - 1) MSW)
  WC84    Weir and Cockerham (1984), eq. 2-4: sample sizes n_i in
          individuals and the observed heterozygosity h_i,
          theta = a / (a + b + c)
The groups are the POP column of pop.txt; the .bed is read directly."""
pop = {}
for l in open("pop.txt").read().split("\n")[1:]:
    if l.strip():
        f = l.split()
        pop[(f[0], f[1])] = f[2]
fam = [tuple(l.split()[:2]) for l in open("fst.fam") if l.strip()]
bim = [l.split()[1] for l in open("fst.bim") if l.strip()]
groups = sorted(set(pop[s] for s in fam))
data = open("fst.bed", "rb").read()
assert data[:3] == b"\x6c\x1b\x01"
nb = (len(fam) + 3) // 4


def calls(j):
    row = data[3 + j * nb: 3 + (j + 1) * nb]
    for i in range(len(fam)):
        c = (row[i // 4] >> (2 * (i % 4))) & 3
        # 00 two copies of the first allele, 10 one, 11 none, 01 missing
        yield i, {0: 2, 2: 1, 3: 0, 1: None}[c]


def allele_form(cnt):
    G = len(cnt)
    n = [2.0 * c[0] for c in cnt]
    p = [c[1] / (2.0 * c[0]) for c in cnt]
    N = sum(n)
    pb = sum(n[g] * p[g] for g in range(G)) / N
    msp = sum(n[g] * (p[g] - pb) ** 2 for g in range(G)) / (G - 1)
    msw = sum(n[g] * p[g] * (1 - p[g]) for g in range(G)) / (N - G)
    nc = (N - sum(x * x for x in n) / N) / (G - 1)
    return (msp - msw) / (msp + (nc - 1) * msw)


def wc84(cnt):
    r = len(cnt)
    n = [float(c[0]) for c in cnt]
    p = [c[1] / (2.0 * c[0]) for c in cnt]
    h = [c[2] / c[0] for c in cnt]
    nt = sum(n)
    nb_ = nt / r
    nc = (nt - sum(x * x for x in n) / nt) / (r - 1)
    pb = sum(n[i] * p[i] for i in range(r)) / nt
    s2 = sum(n[i] * (p[i] - pb) ** 2 for i in range(r)) / ((r - 1) * nb_)
    hb = sum(n[i] * h[i] for i in range(r)) / nt
    a = nb_ / nc * (s2 - 1 / (nb_ - 1) * (pb * (1 - pb) - (r - 1) / r * s2 - hb / 4))
    b = nb_ / (nb_ - 1) * (pb * (1 - pb) - (r - 1) / r * s2 - (2 * nb_ - 1) / (4 * nb_) * hb)
    c = hb / 2
    return a / (a + b + c)


with open("fst_forms.txt", "w") as o:
    o.write("VARIANT\tALLELE\tWC84\n")
    for j, name in enumerate(bim):
        cnt = {g: [0, 0, 0] for g in groups}
        for i, x in calls(j):
            if x is None:
                continue
            c = cnt[pop[fam[i]]]
            c[0] += 1
            c[1] += x
            c[2] += x == 1
        cl = [cnt[g] for g in groups]
        tot = sum(c[1] for c in cl)
        if tot == 0 or tot == 2 * sum(c[0] for c in cl):
            o.write("%s\tNA\tNA\n" % name)
        else:
            o.write("%s\t%.10g\t%.10g\n" % (name, allele_form(cl), wc84(cl)))
