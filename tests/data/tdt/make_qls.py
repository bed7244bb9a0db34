#!/usr/bin/python3
"""References of the simple QLS test, from its definition, with numpy
(independently of the program):

fx.kin        the relatedness K of fx (make_fixture.py): twice the kinship
              of the pedigree (1 on the diagonal, 0.5 parent-child and full
              sibs, 0 otherwise), a square text matrix in .fam order
qls_ref.tsv   VARIANT, MISSRATE and STAT / P of four forms, K = fx.kin:
              DEF (all samples with a phenotype), AVAIL (--avail), INDEP
              (--indep, K = I) and INDEP_AVAIL (--indep --avail)
null.bed/.bim/.fam   400 unrelated samples, 2000 variants, a 0/1 trait
              (30% cases) independent of every genotype, 1% missing

Definition.  y: the .fam status (2 case -> 1, 1 control -> 0) of the
samples whose status is not -9; genotype g: copies of the counted allele
(the first .bim allele unless its founder frequency exceeds 0.5, then the
second); p: founder frequency (A + 0.5) / (N + 1), A the counted alleles
and N twice the founders with a genotype; P = K^-1 - K^-1 1 1'K^-1 /
(1'K^-1 1), w = P y, q = y'P y, STAT = w.g / sqrt(2 p (1 - p) q),
P = 2 Phi(-|STAT|).
  DEF:   K over the samples with y, a missing g replaced by 2 times the
         all-sample frequency; NA when the variant's missing rate over all
         samples exceeds 0.05 (--genemiss)
  AVAIL: per variant, the samples with y and a known g, K restricted to
         them and inverted
  INDEP: DEF with K = I; INDEP_AVAIL: AVAIL with K = I
Run: /usr/bin/python3 make_qls.py (writes the files beside it).
"""
import math
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def read_bed(pre):
    bim = [l.split() for l in open(pre + ".bim")]
    fam = [l.split() for l in open(pre + ".fam")]
    n, M = len(fam), len(bim)
    raw = np.fromfile(pre + ".bed", dtype=np.uint8)
    assert raw[0] == 0x6C and raw[1] == 0x1B and raw[2] == 1
    nb = (n + 3) // 4
    code = np.array([2.0, np.nan, 1.0, 0.0])   # copies of the first allele
    G = np.empty((n, M))
    for j in range(M):
        blk = raw[3 + j * nb: 3 + (j + 1) * nb]
        bits = np.array([(blk[i // 4] >> (2 * (i % 4))) & 3 for i in range(n)])
        G[:, j] = code[bits]
    return bim, fam, G


def qls(Kinv, y, g, p):
    one = np.ones(len(y))
    a, b = Kinv @ one, Kinv @ y
    w = b - a * (one @ b) / (one @ a)
    q = w @ y
    s = (w @ g) / math.sqrt(2 * p * (1 - p) * q)
    return s, math.erfc(abs(s) / math.sqrt(2))


def main():
    bim, fam, G = read_bed(os.path.join(HERE, "fx"))
    n, M = G.shape
    founder = np.array([f[2] == "0" and f[3] == "0" for f in fam])
    obs = ~np.isnan(G)
    pf = np.nansum(G[founder], 0) / (2 * obs[founder].sum(0))
    G[:, pf > 0.5] = 2 - G[:, pf > 0.5]
    A = np.nansum(G[founder], 0)
    Nf = 2 * obs[founder].sum(0)
    ppp = (A + 0.5) / (Nf + 1)
    pall = np.nansum(G, 0) / (2 * obs.sum(0))

    # pedigree relatedness: 2 x kinship
    key = {(f[0], f[1]): i for i, f in enumerate(fam)}
    K = np.eye(n)
    for i, f in enumerate(fam):
        if f[2] != "0":
            for par in (key[(f[0], f[2])], key[(f[0], f[3])]):
                K[i, par] = K[par, i] = 0.5
            for j, h in enumerate(fam):
                if j != i and h[0] == f[0] and h[2] == f[2] and h[3] == f[3]:
                    K[i, j] = 0.5
    np.savetxt(os.path.join(HERE, "fx.kin"), K, fmt="%g", delimiter=" ")

    status = np.array([float(f[5]) for f in fam])
    has = status != -9
    y = status[has] - 1
    Kinv = np.linalg.inv(K[np.ix_(has, has)])
    Iinv = np.eye(has.sum())
    with open(os.path.join(HERE, "qls_ref.tsv"), "w") as out:
        out.write("VARIANT\tMISSRATE\tSTAT_DEF\tP_DEF\tSTAT_AVAIL\tP_AVAIL\tSTAT_INDEP\tP_INDEP"
                  "\tSTAT_INDEP_AVAIL\tP_INDEP_AVAIL\n")
        for j in range(M):
            rate = (~obs[:, j]).sum() / n
            g = np.where(obs[:, j], G[:, j], 2 * pall[j])[has]
            cells = []
            for Ki in (Kinv, Iinv):
                cells.append(qls(Ki, y, g, ppp[j]) if rate <= 0.05 else (float("nan"),) * 2)
            use = has & obs[:, j]
            sel = use[has]
            Ka = np.linalg.inv(K[np.ix_(use, use)])
            av = qls(Ka, y[sel], G[use, j], ppp[j])
            avi = qls(np.eye(use.sum()), y[sel], G[use, j], ppp[j])
            vals = [cells[0], av, cells[1], avi]
            out.write(bim[j][1] + "\t%.6g" % rate + "".join(
                "\tNA\tNA" if math.isnan(s) else "\t%.12g\t%.12g" % (s, pv) for s, pv in vals) + "\n")

    # null fixture
    rng = np.random.default_rng(11)
    n0, M0 = 400, 2000
    with open(os.path.join(HERE, "null.fam"), "w") as f:
        for i in range(n0):
            f.write("N%03d I 0 0 %d %d\n" % (i, 1 + (i % 2), 2 if rng.random() < 0.3 else 1))
    with open(os.path.join(HERE, "null.bim"), "w") as f:
        for j in range(M0):
            f.write("%d\tn%d\t0\t%d\tA\tC\n" % (1 + j // 1000, j + 1, 100 * (j + 1)))
    nb = (n0 + 3) // 4
    code = {2: 0, 1: 2, 0: 3, -1: 1}
    with open(os.path.join(HERE, "null.bed"), "wb") as f:
        f.write(bytes([0x6C, 0x1B, 1]))
        for j in range(M0):
            p = rng.uniform(0.05, 0.5)
            g = rng.binomial(2, p, n0)
            g[rng.random(n0) < 0.01] = -1
            blk = bytearray(nb)
            for i in range(n0):
                blk[i // 4] |= code[int(g[i])] << (2 * (i % 4))
            f.write(bytes(blk))


main()
