#!/usr/bin/env python3
"""Pedigree fixture of the founder allele-frequency (PPP) tests, and the
values the published definition gives for it, computed here by hand
independently of the program.

ped.bed/.bim/.fam   11 samples with data: a full trio-family A (A1 x A2,
                    children A3, A4), a family B whose parents B1 and B2 have
                    no line (missing founders) and two children, a family C
                    with a father C1 with data, a missing mother C2 and a
                    daughter, and three unrelated founders (U3 of unknown
                    sex); 5 autosomal variants (v5 monomorphic among the
                    samples whose parent columns are 0), 2 on X (males
                    coded 0/2), 1 on Y (females missing); a few missing genotypes.  Genotype codes count
                    the first .bim allele, the minor one among the founders
                    of every variant, so the dataset keeps them as they are.
ppp_<mode>.tsv      VARIANT and PPP for the default (founders with data, B3
                    and B4 among them: both their parents lack a line),
                    --empiall (every sample with data) and --usemf (family
                    terms of the nuclear families with missing founders)
imputed_usemf.tsv   IID of each missing founder (IID order) and its imputed
                    genotypes under --usemf, -9 where nothing informs them
nrm_default.tsv     the standardised genotypes of the default: one row per
                    sample in .fam order, (x - 2p)/sd on the autosomal
                    variants with p in (0.05, 1], 0 elsewhere and for a
                    missing x

Definition (per variant, sums S_k and counts N_k of the included samples'
genotypes by sex class k = male, female, other; on X and Y a male's call,
coded 0/2, counts one copy of one (S_m is his copies, N_m his calls) and a
heterozygous call of his is no call, as PLINK counts copies):
  X:     A = S_m + S_f,        N = N_m + 2 N_f,              m = 1
  Y:     A = S_m,              N = N_m,                      m = 1
  other: A = S_m + S_f + S_o,  N = 2 (N_m + N_f + N_o),      m = 2
  p = (A + 0.5 + fs) / (N + 1 + fn),  sd = sqrt(m p (1 - p))
--usemf: every nuclear family with a missing founder parent (both parents
founders) and c = 2 - [F missing] - [M missing] + (children with data) > 0
adds fn += 1 + d and fs += (1 - d) * (its parent with data, if any, plus its
children with data), d = h/(1+h), h = floor(c/2) for odd c, (c-1)/(c+1) for
even c.
Run: python3 make_ppp.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

FAM = [
    ("A", "A1", "0", "0", "1", "1"),
    ("A", "A2", "0", "0", "2", "1"),
    ("A", "A3", "A1", "A2", "1", "2"),
    ("A", "A4", "A1", "A2", "2", "2"),
    ("B", "B3", "B1", "B2", "1", "2"),
    ("B", "B4", "B1", "B2", "2", "1"),
    ("C", "C1", "0", "0", "1", "1"),
    ("C", "C3", "C1", "C2", "2", "2"),
    ("U", "U1", "0", "0", "1", "1"),
    ("U", "U2", "0", "0", "2", "2"),
    ("U", "U3", "0", "0", "0", "1"),
]
BIM = [
    ("1", "v1", "0", "100", "A", "G"),
    ("1", "v2", "0", "200", "C", "T"),
    ("1", "v3", "0", "300", "G", "A"),
    ("1", "v4", "0", "400", "T", "C"),
    ("1", "v5", "0", "500", "A", "C"),
    ("23", "x1", "0", "100", "A", "G"),
    ("23", "x2", "0", "200", "C", "T"),
    ("24", "y1", "0", "100", "G", "T"),
]
M = None  # missing
# one row per sample (FAM order), one value per variant (BIM order): copies
# of the first allele
GENO = [
    [1, 0, 0, 0, 0, 2, 0, 2],   # A1 male
    [0, 1, 0, M, 0, 1, 0, M],   # A2 female
    [1, 1, 0, 0, 0, 0, 2, 2],   # A3 male
    [0, 0, 1, 0, 0, 1, 1, M],   # A4 female
    [2, 1, 0, 1, 1, 2, 0, 0],   # B3 male
    [1, M, 1, 0, 0, 1, 0, M],   # B4 female
    [0, 0, 1, 1, 0, 0, 2, 0],   # C1 male
    [1, 2, 0, M, 1, 1, 2, M],   # C3 female
    [0, 1, 0, 0, 0, 0, 0, 0],   # U1 male
    [1, 0, M, 1, 0, 0, 1, M],   # U2 female
    [0, 0, 1, 0, 0, 1, 0, M],   # U3 unknown
]
ids = [f[1] for f in FAM]
sex = {f[1]: int(f[4]) for f in FAM}
founders = [f[1] for f in FAM if f[2] == "0" and f[3] == "0"]
# without --usemf a sample whose two parents both lack a line of their own
# (B3, B4) counts as a founder too, as if its parent columns held 0
lined = {f[1] for f in FAM}
founders_default = founders + [f[1] for f in FAM
                               if f[2] != "0" and f[2] not in lined and f[3] not in lined]
row = {s: GENO[i] for i, s in enumerate(ids)}
nv = len(BIM)


def chrclass(c):
    return "X" if c == "23" else ("Y" if c == "24" else "A")


def ppp(included, usemf):
    out = []
    fams = []
    if usemf:
        # nuclear families of the fixture with a missing founder parent
        fams = [("B1", "B2", ["B3", "B4"]), ("C1", "C2", ["C3"])]
    for j in range(nv):
        S = {1: 0.0, 2: 0.0, 0: 0.0}
        N = {1: 0, 2: 0, 0: 0}
        for s in included:
            g = row[s][j]
            if g is None:
                continue
            k = sex[s] if sex[s] in (1, 2) else 0
            if k == 1 and chrclass(BIM[j][0]) != "A":
                # a male carries one copy of X and Y: his 0/2 call counts
                # one of one, a heterozygous call of his none
                if g == 1:
                    continue
                g = g / 2
            S[k] += g
            N[k] += 1
        cc = chrclass(BIM[j][0])
        if cc == "X":
            A, n, m = S[1] + S[2], N[1] + 2 * N[2], 1
        elif cc == "Y":
            A, n, m = S[1], N[1], 1
        else:
            A, n, m = S[1] + S[2] + S[0], 2 * (N[1] + N[2] + N[0]), 2
        fn = fs = 0.0
        for F, Mo, kids in fams:
            fmis, mmis = F not in row, Mo not in row
            if not fmis and not mmis:
                continue
            withdata = [k for k in kids if k in row]
            c = 2 - fmis - mmis + len(withdata)
            if c == 0:
                continue
            d = (c // 2) / (1 + c // 2) if c % 2 else (c - 1) / (c + 1)
            fn += 1 + d
            members = ([F] if not fmis else ([Mo] if not mmis else [])) + withdata
            fs += (1 - d) * sum(row[x][j] for x in members if row[x][j] is not None)
        p = (A + 0.5 + fs) / (n + 1 + fn)
        out.append((p, math.sqrt(m * p * (1 - p))))
    return out


def imputed(S, S_male):
    fam = {"B1": ("B1", "B2", ["B3", "B4"]), "B2": ("B1", "B2", ["B3", "B4"]),
           "C2": ("C1", "C2", ["C3"])}[S]
    F, Mo, kids = fam
    other = Mo if Mo in row else (F if F in row else None)
    res = []
    for j in range(nv):
        E, n = 0.0, 0
        cc = chrclass(BIM[j][0])
        for k in kids:
            g = row[k][j]
            if g is None:
                continue
            o = row[other][j] if other else None
            son = sex[k] == 1
            if cc == "X":
                if S_male:
                    if son:
                        continue
                    t = 2 * g - o if o is not None else g / 2
                else:
                    t = 2 * g - o if o is not None else g
            elif cc == "Y":
                if not S_male or not son:
                    continue
                t = g
            else:
                t = 2 * g - o if o is not None else g
            E += t
            n += 1
        res.append(E / n if n else -9)
    return res


def write_fileset():
    with open(os.path.join(HERE, "ped.fam"), "w") as f:
        for r in FAM:
            f.write(" ".join(r) + "\n")
    with open(os.path.join(HERE, "ped.bim"), "w") as f:
        for r in BIM:
            f.write(" ".join(r) + "\n")
    code = {2: 0, 1: 2, 0: 3, None: 1}
    out = bytearray([0x6C, 0x1B, 0x01])
    for j in range(nv):
        byte, nb = 0, 0
        for i in range(len(FAM)):
            byte |= code[GENO[i][j]] << (2 * nb)
            nb += 1
            if nb == 4:
                out.append(byte)
                byte, nb = 0, 0
        if nb:
            out.append(byte)
    with open(os.path.join(HERE, "ped.bed"), "wb") as f:
        f.write(out)


write_fileset()
# the first allele must stay the minor one among the founders
for fs in (founders, founders_default):
    for j in range(nv):
        gs = [row[s][j] for s in fs if row[s][j] is not None]
        assert sum(gs) / (2 * len(gs)) < 0.5, BIM[j][1]
withdata = ids
modes = {"default": ppp(founders_default, False), "empiall": ppp(withdata, False),
         "usemf": ppp(founders, True)}
for name, vals in modes.items():
    with open(os.path.join(HERE, "ppp_%s.tsv" % name), "w") as f:
        f.write("VARIANT\tPPP\tSD\n")
        for j in range(nv):
            f.write("%s\t%.12g\t%.12g\n" % (BIM[j][1], vals[j][0], vals[j][1]))
with open(os.path.join(HERE, "imputed_usemf.tsv"), "w") as f:
    for S, male in (("B1", True), ("B2", False), ("C2", False)):
        f.write(S + "\t" + "\t".join("%.12g" % v for v in imputed(S, male)) + "\n")
vals = modes["default"]
with open(os.path.join(HERE, "nrm_default.tsv"), "w") as f:
    for s in ids:
        z = []
        for j in range(nv):
            p, sd = vals[j]
            usable = chrclass(BIM[j][0]) == "A" and 0.05 < p <= 1
            x = row[s][j]
            z.append(0.0 if (not usable or x is None) else (x - 2 * p) / sd)
        f.write("\t".join("%.9g" % v for v in z) + "\n")
