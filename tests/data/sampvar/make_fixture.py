#!/usr/bin/env python3
"""Writes the fixtures of the sample-variable tests.

sv.bed/.bim/.fam  variant-major PLINK fileset: 8 samples in 3 families
                  (a trio with twin children), 5 variants on chromosome 1,
                  no missing genotype; rs5 carries no second allele
traits.txt        blank/tab-separated with header: a quantitative (QT)
                  and a dichotomous (DISEASE) phenotype, a real (BMI) and
                  a factor (SITE) covariate, missing values, one line for a
                  sample that is not in the dataset; E2 has no line
traits2.csv       comma-separated with header and CR LF line ends (blanks
                  after some commas): AGE, SMOKE (0/1), the twin column and
                  the population group
traits_nohdr.txt  traits.txt without its header (for --nosampvarhdr)
expect/           the files the end-to-end test compares against, derived
                  here from the tables above
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

FAM = [
    ("F1", "P1", "0", "0", "1", "1"),
    ("F1", "M1", "0", "0", "2", "1"),
    ("F1", "C1", "P1", "M1", "1", "2"),
    ("F1", "C2", "P1", "M1", "2", "2"),
    ("F2", "D1", "0", "0", "2", "2"),
    ("F2", "D2", "0", "0", "1", "-9"),
    ("F3", "E1", "0", "0", "-9", "1"),
    ("F3", "E2", "0", "0", "1", "2"),
]
# chr, name, gdist, pos, col5 (counted allele), col6
BIM = [
    ("1", "rs1", "0", "1000", "A", "G"),
    ("1", "rs2", "0", "2000", "C", "T"),
    ("1", "rs3", "0", "3000", "G", "A"),
    ("1", "rs4", "0", "4000", "T", "C"),
    ("1", "rs5", "0", "5000", "0", "A"),
]
GENO = [  # copies of the counted allele, per sample and variant
    [0, 1, 2, 1, 0],
    [1, 1, 0, 2, 0],
    [1, 2, 1, 1, 0],
    [0, 1, 1, 2, 0],
    [2, 0, 1, 0, 0],
    [1, 0, 0, 1, 0],
    [0, 2, 2, 1, 0],
    [1, 1, 0, 0, 0],
]

MIS = "-9"
T1_HDR = ["FID", "IID", "QT", "DISEASE", "BMI", "SITE"]
T1 = [
    ["F1", "P1", "1.5", "1", "22.5", "north"],
    ["F1", "M1", "2.25", "2", MIS, "south"],
    ["F1", "C1", MIS, "2", "30.1", "north"],
    ["F1", "C2", "0.5", "1", "27", "east"],
    ["F2", "D1", "3", MIS, "24", "south"],
    ["F2", "D2", "-1.25", "1", "19.5", "north"],
    ["F3", "E1", "0.75", "2", "26", MIS],
    ["X9", "NOPE", "1", "1", "1", "north"],
]
T2_HDR = ["FID", "IID", "AGE", "SMOKE", "TWIN", "POP_GROUP"]
T2 = [
    ["F1", "P1", "40", "0", "0", "A"],
    ["F1", "M1", "38", "1", "0", "A"],
    ["F1", "C1", "10", "0", "1", "A"],
    ["F1", "C2", "10", MIS, "1", "A"],
    ["F2", "D1", "55", "1", "0", "B"],
    ["F2", "D2", " 57", " 0", "0", "B"],
    ["F3", "E1", "33", "1", "0", "C"],
    ["F3", "E2", "35", "0", "0", "C"],
]


def pack(codes):
    code = {0: 3, 1: 2, 2: 0, -9: 1}
    out = bytearray((len(codes) + 3) // 4)
    for k, g in enumerate(codes):
        out[k // 4] |= code[g] << (2 * (k % 4))
    return bytes(out)


def write(name, text, mode="w"):
    if "b" in mode:
        with open(os.path.join(HERE, name), mode) as f:
            f.write(text)
        return
    with open(os.path.join(HERE, name), mode, newline="") as f:
        f.write(text)


def value(table, iid, col, hdr):
    """The text of a column for a sample, None when it has no line"""
    for row in table:
        if row[1] == iid:
            return row[hdr.index(col)].strip()
    return None


def num(t):
    return -9.0 if t is None or t == MIS else float(t)


def g(x):
    """printf %g of a double"""
    return "%g" % x


def expected():
    iids = [s[1] for s in FAM]
    # phenotypes QT, DISEASE; dichotomous coded 1 case (2), 0 control (1)
    pheno = []
    for iid in iids:
        qt = num(value(T1, iid, "QT", T1_HDR))
        d = num(value(T1, iid, "DISEASE", T1_HDR))
        d = {2.0: 1.0, 1.0: 0.0}.get(d, d)
        pheno.append((qt, d))
    # covariates BMI, SITE (factor, baseline east: text order first), AGE
    cov = []
    for iid in iids:
        bmi = num(value(T1, iid, "BMI", T1_HDR))
        site = value(T1, iid, "SITE", T1_HDR)
        if site is None or site == MIS:
            north = south = -9.0
        else:
            north = 1.0 if site == "north" else 0.0
            south = 1.0 if site == "south" else 0.0
        age = num(value(T2, iid, "AGE", T2_HDR))
        cov.append((bmi, north, south, age))
    os.makedirs(os.path.join(HERE, "expect"), exist_ok=True)
    out = "FID\tIID\tQT\tDISEASE\n"
    for s, p in zip(FAM, pheno):
        out += "%s\t%s\t%s\t%s\n" % (s[0], s[1], g(p[0]), g(p[1]))
    write("expect/pheno.mat", out)
    out = "FID\tIID\tBMI\tSITE=north\tSITE=south\tAGE\n"
    for s, c in zip(FAM, cov):
        out += "%s\t%s\t%s\n" % (s[0], s[1], "\t".join(g(x) for x in c))
    write("expect/covar.mat", out)
    # final.cov: one row per sample, "%g\t" per value after a header
    out = "BMI\tSITE=north\tSITE=south\tAGE\t\n"
    for c in cov:
        out += "".join(g(x) + "\t" for x in c) + "\n"
    write("expect/final.cov", out)
    out = "FID\tIID\tPAT\tMAT\tSEX\tPHENOTYPE\n"
    for s, p in zip(FAM, pheno):
        out += "%s %s %s %s %s %s\n" % (s[0], s[1], s[2], s[3], s[4], g(p[0]))
    write("expect/sample.lst", out)
    out = "FID\tIID\tSEX\tPHENOTYPE\n"
    for s, p in zip(FAM, pheno):
        if s[2] == "0" and s[3] == "0":
            out += "%s %s %s %s\n" % (s[0], s[1], s[4], g(p[0]))
    write("expect/founder.lst", out)
    out = "NAME\tMAJOR\tMINOR\n"
    for v in BIM:
        # the counted (second) allele is the fifth column
        out += "%s\t%s\t%s\n" % (v[1], v[5], "<NA>" if v[4] == "0" else v[4])
    write("expect/variant.lst", out)
    # family summary: founders, then members by generation in IID order
    out = ""
    for fid in sorted(set(s[0] for s in FAM)):
        mem = [s for s in FAM if s[0] == fid]
        founders = [s for s in mem if s[2] == "0" and s[3] == "0"]
        out += "Family [%s] : %d founders\n" % (fid, len(founders))
        for k, s in enumerate(founders):
            out += "\tFounder %d : %s\n" % (k + 1, s[1])
        gen = sorted(s[1] for s in founders)
        seen, n = set(), 0
        while gen:
            nxt = set()
            for iid in gen:
                if iid in seen:
                    continue
                seen.add(iid)
                n += 1
                s = [x for x in mem if x[1] == iid][0]
                kind = " (Founder)" if s[2] == "0" and s[3] == "0" else " (Nonfounder)"
                out += "\tMember %d : %s%s\n" % (n, iid, kind)
                for c in mem:
                    if (c[2] == iid or c[3] == iid) and c[1] not in seen:
                        nxt.add(c[1])
            gen = sorted(nxt)
    write("expect/structure.fam", out)


def main():
    lines = [" ".join(s) + "\n" for s in FAM]
    write("sv.fam", "".join(lines))
    write("sv.bim", "".join("\t".join(v) + "\n" for v in BIM))
    bed = bytearray(b"\x6c\x1b\x01")
    for j in range(len(BIM)):
        bed += pack([GENO[i][j] for i in range(len(FAM))])
    write("sv.bed", bytes(bed), "wb")
    # traits.txt: blanks, a tab between some fields
    out = " ".join(T1_HDR) + "\n"
    for k, r in enumerate(T1):
        out += ("\t" if k % 2 else " ").join(r) + "\n"
    write("traits.txt", out)
    write("traits_nohdr.txt", out.split("\n", 1)[1])
    out = ",".join(T2_HDR) + "\r\n"
    for r in T2:
        out += ",".join(r) + "\r\n"
    write("traits2.csv", out)
    expected()


if __name__ == "__main__":
    main()
