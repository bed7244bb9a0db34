#!/usr/bin/env bash
# Peer reference of the one-variant genes of tdt500: plink1.9 --tdt counts
# the transmitted (T) and untransmitted (U) minor alleles of heterozygous
# parents to affected children; ref_tdt500.tsv adds the founder MAF
# (plink1.9 --freq, founders only) and the expected burden p-values: the
# upper normal tail of z = (T - U) / sqrt(T + U), in BRV01 only when the
# MAF is at most 0.01, in BRV05 only when at most 0.05, NA otherwise or
# when T + U = 0.  Run once; the outputs are committed.
set -euo pipefail
cd "$(dirname "$0")"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
plink1.9 --bfile tdt500 --tdt --out "$W/p" >/dev/null
plink1.9 --bfile tdt500 --freq --out "$W/p" >/dev/null
plink1.9 --version >plink_version.txt
/usr/bin/python3 - "$W/p.tdt" "$W/p.frq" >ref_tdt500.tsv <<'PY'
import sys, math
tdt = [l.split() for l in open(sys.argv[1])][1:]
frq = {l.split()[1]: float(l.split()[4]) for l in list(open(sys.argv[2]))[1:]}
genes = {l.split()[1]: l.split()[0] for l in open("genes1.txt")}
print("GENE\tSNP\tT\tU\tCHISQ\tMAF\tBRV01\tBRV05")
for r in tdt:
    snp, a1, t, u, chisq = r[1], r[3], int(r[5]), int(r[6]), r[8]
    assert a1 == "C"
    maf = frq[snp]
    p = "NA"
    if t + u > 0:
        z = (t - u) / math.sqrt(t + u)
        p = "%.10g" % (0.5 * math.erfc(z / math.sqrt(2)))
    print("\t".join([genes[snp], snp, str(t), str(u), chisq, "%g" % maf,
                     p if maf <= 0.01 else "NA", p if maf <= 0.05 else "NA"]))
PY
