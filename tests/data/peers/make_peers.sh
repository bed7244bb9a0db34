#!/bin/bash
# The peers' figures behind the definitions of docs/peers.md and the
# filter counts of tests/e2e/test_usermsgs.sh (run once; peers.txt and
# peer.versions committed).  Needs plink1.9, plink2, gemma and numpy/scipy
# (/usr/bin/python3), and a korvan binary as $1.
#   bash make_peers.sh /path/to/korvan      (run in this folder)
# peers.txt: one "name<TAB>value" line a figure.
set -e
K=$(readlink -f "$1")
HERE=$(pwd)
D=$HERE/..
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
out() { printf '%s\t%s\n' "$1" "$2" >>"$HERE/peers.txt"; }
: >"$HERE/peers.txt"

# 1. The filters: plink1.9 on tests/data/plink/rnd (37 founders) without its
#    phenotype (PLINK's --hwe reads controls only in a case/control set)
cp "$D/plink/rnd.bed" "$D/plink/rnd.bim" .
awk '{ $6 = -9; print }' "$D/plink/rnd.fam" >rnd.fam
for f in "hwe 0.01" "geno 0.05" "maf 0.2"; do
	plink1.9 --bfile rnd --$f --make-bed --out pf >/dev/null 2>&1
	out "plink1.9 --$f" "$(grep -oE '[0-9]+ variants removed' pf.log | grep -oE '^[0-9]+')"
done
plink1.9 --bfile rnd --mind 0.05 --make-bed --out pf >/dev/null 2>&1
out "plink1.9 --mind 0.05" "$(grep -oE '[0-9]+ people removed' pf.log | grep -oE '^[0-9]+')"

# 2. h^2 and GEMMA's PVE of one fit (tests/data/gemma, GEMMA's centred matrix)
G=$D/gemma
"$K" --bed "$G/fx" --sampvar "$G/fx.pheno" --pname Y --cname C1,C2 --cor "$G/fx.cXX.txt.gz" \
	--heritability --out h >/dev/null 2>&1
out "korvan h^2" "$(awk '$1 == "h^2" { print $2 }' h.poly.est.res)"
/usr/bin/python3 - "$G" >>"$HERE/peers.txt" <<'PY'
import gzip, sys
import numpy as np
G = sys.argv[1]
K = np.loadtxt(gzip.open(G + "/fx.cXX.txt.gz"))
ids = [tuple(l.split()[:2]) for l in open(G + "/fx.fam")]
ph = {tuple(l.split()[:2]): l.split()[2:] for l in list(open(G + "/fx.pheno"))[1:]}
keep = [i for i, k in enumerate(ids) if k in ph and all(v not in ("-9", "NA") for v in ph[k])]
null = {l.split("=")[0].strip("# ").strip(): l.split("=")[1].strip() for l in open(G + "/gemma_null.txt") if "=" in l}
null = {k: float(v) for k, v in null.items() if k.endswith("null model")}
vg, ve = null["vg estimate in the null model"], null["ve estimate in the null model"]
d = np.trace(K[np.ix_(keep, keep)]) / len(keep)
print("gemma vg\t%g\ngemma ve\t%g\ngemma pve\t%g" % (vg, ve, null["pve estimate in the null model"]))
print("vg / (vg + ve)\t%.6f\nmean diagonal of the analysed samples\t%.6f" % (vg / (vg + ve), d))
print("vg d / (vg d + ve)\t%.6f" % (vg * d / (vg * d + ve)))
PY

# 3. The relatedness matrix's frequency: plink2 --make-rel and GEMMA -gk 1,
#    -gk 2 against their formulas, and korvan's pseudo-count
cp "$G/fx.bed" "$G/fx.bim" "$G/fx.fam" .
plink2 --bfile fx --make-rel square --out p2 >/dev/null 2>&1
awk '{ $6 = 1; print }' "$G/fx.fam" >g.fam; cp fx.bed g.bed; cp fx.bim g.bim
gemma -bfile g -gk 1 -o g1 >/dev/null 2>&1
gemma -bfile g -gk 2 -o g2 >/dev/null 2>&1
"$K" --bed fx --makecor --cormaf "[0,1]" --out kc >/dev/null 2>&1
/usr/bin/python3 - >>"$HERE/peers.txt" <<'PY'
import numpy as np
fam = [l.split() for l in open("fx.fam")]
n, m = len(fam), sum(1 for _ in open("fx.bim"))
b = np.fromfile("fx.bed", dtype=np.uint8)[3:].reshape(m, (n + 3) // 4)
lut = np.array([2.0, np.nan, 1.0, 0.0])
X = np.array([lut[(b[:, i // 4] >> (2 * (i % 4))) & 3] for i in range(n)])
fo = np.array([f[2] == "0" and f[3] == "0" for f in fam])
iu = np.triu_indices(n, 1)
def std(p, M):
    ok = (p > 0) & (p < 1)
    Z = (X[:, ok] - 2 * p[ok]) / np.sqrt(2 * p[ok] * (1 - p[ok]))
    return Z @ Z.T / M
c, N = X[fo].sum(0), 2 * fo.sum()
P2 = np.loadtxt("p2.rel")
R = std(c / N, m)
print("plink2 --make-rel - founders count/2n, all variants: max |diff|\t%.2g" % np.abs(P2 - R).max())
Kk = np.loadtxt("kc.empi.cor", skiprows=1)
R = std((c + 0.5) / (N + 1), m)
print("korvan off-diagonal - founders (count + 0.5)/(2n + 1): max |diff|\t%.2g" % np.abs(Kk[iu] - R[iu]).max())
print("korvan - plink2 off-diagonal: max |diff|\t%.2g" % np.abs(Kk[iu] - P2[iu]).max())
p = (c + 0.5) / (N + 1)
dg = 1 + ((X ** 2 - (1 + 2 * p) * X + 2 * p ** 2) / (2 * p * (1 - p))).sum(1) / m
print("korvan diagonal - GCTA's 1 + sum (x^2 - (1 + 2p) x + 2p^2) / (2p(1 - p)) / M: max |diff|\t%.2g" %
      np.abs(np.diag(Kk) - dg).max())
C = X - X.mean(0); sd = C.std(0); poly = sd > 0
K1 = np.loadtxt("output/g1.cXX.txt"); K2 = np.loadtxt("output/g2.sXX.txt")
print("gemma -gk 1 - centred X X'/p (all samples, polymorphic): max |diff|\t%.2g" %
      np.abs(K1 - C[:, poly] @ C[:, poly].T / poly.sum()).max())
Z = C[:, poly] / sd[poly]
print("gemma -gk 2 - standardised Z Z'/p: max |diff|\t%.2g" % np.abs(K2 - Z @ Z.T / poly.sum()).max())
PY

# 4. P_SCORE of --gemma: F(1, n - c - 1) against GEMMA's p_score
"$K" --bed "$G/fx" --sampvar "$G/fx.pheno" --pname Y --cname C1,C2 --cor "$G/fx.cXX.txt.gz" \
	--gemma --out gm >/dev/null 2>&1
/usr/bin/python3 - "$G" >>"$HERE/peers.txt" <<'PY'
import sys
import numpy as np
from scipy import stats
g = {l.split()[0]: float(l.split()[8]) for l in open(sys.argv[1] + "/gemma_assoc.tsv") if l[0] not in "#r"}
dF, dC = [], []
for l in list(open("gm.gemma.res"))[1:]:
    f = l.split("\t")
    if f[9] == "NA" or f[1] not in g: continue
    s = float(f[9])
    dF.append(abs(np.log10(stats.f.sf(s, 1, 287 - 3 - 1)) - np.log10(g[f[1]])))
    dC.append(abs(np.log10(stats.chi2.sf(s, 1)) - np.log10(g[f[1]])))
print("P_SCORE: max |log10 F(1, n-c-1) p - log10 gemma p_score|\t%.2g" % max(dF))
print("P_SCORE: max |log10 chi2(1) p - log10 gemma p_score|\t%.2g" % max(dC))
PY

# 5. SE = |BETA / STAT| of --regression against plink1.9 --linear --ci
"$K" --bed "$G/fx" --sampvar "$G/fx.pheno" --pname Y --cname C1,C2 --regression --out rg >/dev/null 2>&1
plink1.9 --bfile fx --pheno "$G/fx.pheno" --pheno-name Y --covar "$G/fx.pheno" --covar-name C1,C2 \
	--linear hide-covar --ci 0.95 --allow-no-sex --out pl >/dev/null 2>&1
/usr/bin/python3 - >>"$HERE/peers.txt" <<'PY'
rows = [l.rstrip("\n").split("\t") for l in open("rg.linear.regr.res")]
h = rows[0]
k = {r[1]: abs(float(r[h.index("BETA")]) / float(r[h.index("STAT")])) for r in rows[1:] if r[h.index("BETA")] != "NA"}
d = [abs(k[f[1]] - float(f[7])) / float(f[7]) for f in (l.split() for l in open("pl.assoc.linear"))
     if f[0] != "CHR" and f[7] != "NA" and f[1] in k]
print("|BETA/STAT| - plink1.9 SE: max relative diff (plink prints 4 digits)\t%.2g" % max(d))
PY

# 6. STAT_CALPHA and STAT_BURDEN with the phenotype times 10
S=$D/skat/gene
awk 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "Q") q = i; print; next } { $q = $q * 10; print }' \
	"$S/traits.txt" >t10.txt
"$K" --bed "$S/gene" --sampvar "$S/traits.txt" --set "$S/genes.txt" --pname Q --cor "$S/kin.txt" --skato --out s1 >/dev/null 2>&1
"$K" --bed "$S/gene" --sampvar t10.txt --set "$S/genes.txt" --pname Q --cor "$S/kin.txt" --skato --out s10 >/dev/null 2>&1
col() { awk -F'\t' -v c="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == c) k = i; next } NR == 2 { print $k }' "$1"; }
for c in STAT_CALPHA STAT_BURDEN P_CALPHA P_BURDEN; do
	out "$c of the first gene, Q and 10 Q" "$(col s1.gene.res $c) $(col s10.gene.res $c)"
done

# 7. LD pruning against plink1.9 --indep-pairwise 50 5 0.2: variants in one
#    list only
for f in plink/rnd pca/fam pca/pop; do
	"$K" --bed "$D/$f" --prunepw 50,5,0.2 --out kp >/dev/null 2>&1
	plink1.9 --bfile "$D/$f" --indep-pairwise 50 5 0.2 --out pp >/dev/null 2>&1
	out "prune $f: variants, founders, in one list only" "$(wc -l <"$D/$f.bim") $(awk '$3 == 0 && $4 == 0' "$D/$f.fam" | wc -l) \
$(comm -3 <(sort kp.prune.in.lst) <(sort pp.prune.in) | wc -l)"
done

# 7b. The same rule written out (sim_prune.py), with a tie in MAF broken
#     both ways, against both lists of tests/data/pca/fam (7 founders)
"$K" --bed "$D/pca/fam" --prunepw 50,5,0.2 --out kp >/dev/null 2>&1
plink1.9 --bfile "$D/pca/fam" --indep-pairwise 50 5 0.2 --out pp >/dev/null 2>&1
/usr/bin/python3 "$HERE/sim_prune.py" "$D/pca/fam" kp.prune.in.lst pp.prune.in >>"$HERE/peers.txt"

# 8. Fisher's test at a founders' MAF of 0.5 (40 samples: cases GG 8, GA 8,
#    AA 4, controls GG 2, GA 12, AA 6; A1 = G in the .bim): plink1.9 --model fisher counts A1,
#    korvan the allele that sorts first (A)
awk 'BEGIN { for (i = 0; i < 40; i++) {
		g = i < 8 ? "G G" : i < 16 ? "G A" : i < 20 ? "A A" : i < 22 ? "G G" : i < 34 ? "G A" : "A A"
		print "F" i, "I" i, 0, 0, 1, (i < 20 ? 2 : 1), g } }' >f.ped
echo "1 v1 0 100" >f.map
echo "v1 G" >a1.txt
plink1.9 --file f --make-bed --out f0 >/dev/null 2>&1
plink1.9 --bfile f0 --a1-allele a1.txt 2 1 --make-bed --out fisher05 >/dev/null 2>&1
plink1.9 --bfile fisher05 --model fisher --out pm >/dev/null 2>&1
"$K" --bed fisher05 --fisher --out kf >/dev/null 2>&1
out "plink1.9 --model fisher DOM, REC" "$(awk '$5 == "DOM" || $5 == "REC" { printf "%s ", $8 }' pm.model)"
out "korvan P_FISHER" "$(awk 'NR == 2 { print $6 }' kf.fisher.res)"

{ plink1.9 --version | head -1; plink2 --version | head -1; gemma 2>&1 | grep -m1 GEMMA; } >"$HERE/peer.versions"
