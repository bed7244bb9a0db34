#!/bin/bash
# References of the missing-call fill on the sex chromosomes, on the
# fixture of make_fixture.py (run in this folder, the Debian packages plink2
# and gemma installed):
#   plink2_sx.tsv / plink2_nosex.tsv  plink2 --glm allow-no-covars no-x-sex
#       --xchr-model 2 of Q (males coded 0/2 on X as this program codes
#       them, no sex covariate): VARIANT OBS_CT T_STAT P.  plink2 takes the
#       males only on Y and leaves a sample without a call out of the
#       variant's fit (as --avail does)
#   plink2_sx_b.tsv  the same for the case-control status B (logistic,
#       no-firth): VARIANT OBS_CT Z_STAT P
#   gemma_sx.tsv / gemma_nosex.tsv  GEMMA -lmm 4 of Q with the relatedness
#       sx.kin.gz (intercept only, -miss 1 -maf 0 so that no variant is
#       filtered): VARIANT P_WALD P_SCORE.  GEMMA fills a missing call
#       with the mean of the variant's calls, so on Y every female takes the
#       males' mean; on X a male's missing call takes the mean of the 0/2
#       and 0/1/2 calls
#   numpy_fill.tsv  least squares of Q on an intercept and the calls with a
#       missing call filled with the mean of the variant's calls (2 x its
#       allele frequency on the 0/2 coding of the males), every sample of
#       the fileset (sx: X variants; nosex: X variants):
#       SET VARIANT T P
#   numpy_qls.tsv  the quasi-likelihood score statistic of the Y variants
#       over the males alone (the only samples that carry Y): w = K^-1 y -
#       K^-1 1 (1'K^-1 y) / (1'K^-1 1), q = w'y, STAT = w'g / sqrt(4 f (1 -
#       f) q) with f = sum(g) / 2n (a male's call is 0 or 2, of variance
#       4 f (1 - f)), K the males' block of sx.kin.gz (KIN cor) or the
#       identity (KIN indep): KIN VARIANT STAT
#   numpy_qlsx.tsv  the quasi-likelihood score statistic of the autosome,
#       X and MT variants over every sample (MODE avail: the samples with a
#       call; fill: a missing call filled with the mean of the calls as
#       coded): w and q as above, the founder frequency p = (copies + 0.5)
#       / (allele number + 1) with a male's 0/2 call on X one copy of one,
#       STAT = w'g / sqrt(2 p (1 - p) q~) with q~ = w'S K S w, S = sqrt(2)
#       for a sample whose calls are coded 0/2 (a male on X, everyone on
#       MT: variance 4 p (1 - p)) and 1 else: KEY (KIN_MODE) VARIANT STAT
#   numpy_gxg.tsv  least squares of Q on 1, g1, g2 and g1 g2 for every pair of
#       variants of two genes of genes.txt (--gxg), a missing call filled
#       with the mean of the variant's calls (on Y: the males'), every
#       sample: VARIANT1 VARIANT2 P (of the product)
set -e
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
for s in sx nosex; do
	plink2 --bfile $s --pheno sx.txt --pheno-name Q --glm allow-no-covars no-x-sex --xchr-model 2 \
		--out "$T/p2_$s" >/dev/null
	awk 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; print "VARIANT\tOBS_CT\tT_STAT\tP"; next }
		{ print $c["ID"] "\t" $c["OBS_CT"] "\t" $c["T_STAT"] "\t" $c["P"] }' "$T/p2_$s.Q.glm.linear" > plink2_$s.tsv
	if [ $s = sx ]; then
		plink2 --bfile sx --pheno sx.txt --pheno-name B --glm allow-no-covars no-x-sex no-firth \
			--xchr-model 2 --out "$T/p2b" >/dev/null
		awk 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; print "VARIANT\tOBS_CT\tZ_STAT\tP"; next }
			{ print $c["ID"] "\t" $c["OBS_CT"] "\t" $c["Z_STAT"] "\t" $c["P"] }' "$T/p2b.B.glm.logistic" \
			> plink2_sx_b.tsv
	fi
	cp $s.bed $s.bim "$T"/
	awk 'NR == FNR { if (FNR > 1) q[$1 " " $2] = $3; next } { $6 = q[$1 " " $2]; print }' sx.txt $s.fam > "$T/$s.fam"
	gunzip -c sx.kin.gz > "$T/k.txt"
	( cd "$T" && gemma -bfile $s -k k.txt -lmm 4 -miss 1 -maf 0 -o g_$s > g_$s.log 2>&1 )
	awk 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; print "VARIANT\tP_WALD\tP_SCORE"; next }
		{ print $c["rs"] "\t" $c["p_wald"] "\t" $c["p_score"] }' "$T/output/g_$s.assoc.txt" > gemma_$s.tsv
done
/usr/bin/python3 - <<'PY'
import numpy as np
from scipy import stats
rows = ["SET\tVARIANT\tT\tP"]
for s in ("sx", "nosex"):
    n = sum(1 for _ in open(s + ".fam"))
    bim = [l.split() for l in open(s + ".bim")]
    raw = np.fromfile(s + ".bed", dtype=np.uint8)[3:]
    per = (n + 3) // 4
    dec = {0b00: 2.0, 0b10: 1.0, 0b11: 0.0, 0b01: np.nan}
    q = {tuple(l.split()[:2]): float(l.split()[2]) for l in open("sx.txt").readlines()[1:]}
    fam = [l.split()[:2] for l in open(s + ".fam")]
    y = np.array([q[tuple(f)] for f in fam])
    for j, b in enumerate(bim):
        if b[0] != "23":
            continue
        by = raw[j * per:(j + 1) * per]
        g = np.array([dec[(by[i // 4] >> (2 * (i % 4))) & 3] for i in range(n)])
        g = np.where(np.isnan(g), np.nanmean(g), g)
        X = np.column_stack([np.ones(n), g])
        beta, rss = np.linalg.lstsq(X, y, rcond=None)[:2]
        df = n - 2
        se = np.sqrt(rss[0] / df * np.linalg.inv(X.T @ X)[1, 1])
        t = beta[1] / se
        rows.append("%s\t%s\t%.10g\t%.10g" % (s, b[1], t, 2 * stats.t.sf(abs(t), df)))
open("numpy_fill.tsv", "w").write("\n".join(rows) + "\n")

# QLS of the Y variants over the males
import gzip
n = sum(1 for _ in open("sx.fam"))
fam = [l.split() for l in open("sx.fam")]
male = np.array([f[4] == "1" for f in fam])
bim = [l.split() for l in open("sx.bim")]
raw = np.fromfile("sx.bed", dtype=np.uint8)[3:]
per = (n + 3) // 4
dec = {0b00: 2.0, 0b10: 1.0, 0b11: 0.0, 0b01: np.nan}
q = {tuple(l.split()[:2]): float(l.split()[2]) for l in open("sx.txt").readlines()[1:]}
y = np.array([q[(f[0], f[1])] for f in fam])[male]
K = np.loadtxt(gzip.open("sx.kin.gz"))[np.ix_(male, male)]
rows = ["KIN\tVARIANT\tSTAT"]
for kin, M in (("indep", np.eye(male.sum())), ("cor", K)):
    Ki = np.linalg.inv(M)
    a, b = Ki @ np.ones(len(y)), Ki @ y
    w = b - a * b.sum() / a.sum()
    qq = w @ y
    for j, bb in enumerate(bim):
        if bb[0] != "24":
            continue
        by = raw[j * per:(j + 1) * per]
        g = np.array([dec[(by[i // 4] >> (2 * (i % 4))) & 3] for i in range(n)])[male]
        # the counted allele is the minor one, as the program counts it
        f = g.sum() / (2 * len(g))
        if f > 0.5:
            g, f = 2 - g, 1 - f
        rows.append("%s\t%s\t%.10g" % (kin, bb[1], w @ g / np.sqrt(4 * f * (1 - f) * qq)))
open("numpy_qls.tsv", "w").write("\n".join(rows) + "\n")

# gene-gene pairs with the mean fill
ya = np.array([q[(f[0], f[1])] for f in fam])
col = {}
for j, bb in enumerate(bim):
    by = raw[j * per:(j + 1) * per]
    g = np.array([dec[(by[i // 4] >> (2 * (i % 4))) & 3] for i in range(n)])
    col[bb[1]] = np.where(np.isnan(g), np.nanmean(g), g)
genes = [l.split() for l in open("genes.txt")]
rows = ["VARIANT1\tVARIANT2\tP"]
for a in range(len(genes)):
    for b in range(a + 1, len(genes)):
        for v1 in genes[a][1:]:
            for v2 in genes[b][1:]:
                X = np.column_stack([np.ones(n), col[v1], col[v2], col[v1] * col[v2]])
                beta, rss = np.linalg.lstsq(X, ya, rcond=None)[:2]
                se = np.sqrt(rss[0] / (n - 4) * np.linalg.inv(X.T @ X)[3, 3])
                rows.append("%s\t%s\t%.10g" % (v1, v2, 2 * stats.t.sf(abs(beta[3] / se), n - 4)))
open("numpy_gxg.tsv", "w").write("\n".join(rows) + "\n")
PY
/usr/bin/python3 - <<'PY'
import gzip
import numpy as np
n = sum(1 for _ in open("sx.fam"))
fam = [l.split() for l in open("sx.fam")]
male = np.array([f[4] == "1" for f in fam])
bim = [l.split() for l in open("sx.bim")]
raw = np.fromfile("sx.bed", dtype=np.uint8)[3:]
per = (n + 3) // 4
dec = {0b00: 2.0, 0b10: 1.0, 0b11: 0.0, 0b01: np.nan}
q = {tuple(l.split()[:2]): float(l.split()[2]) for l in open("sx.txt").readlines()[1:]}
y = np.array([q[(f[0], f[1])] for f in fam])
Kfull = np.loadtxt(gzip.open("sx.kin.gz"))
rows = ["KEY\tVARIANT\tSTAT"]
for kin in ("indep", "cor"):
    for mode in ("avail", "fill"):
        for j, bb in enumerate(bim):
            if bb[0] not in ("1", "23", "26"):
                continue
            by = raw[j * per:(j + 1) * per]
            g = np.array([dec[(by[i // 4] >> (2 * (i % 4))) & 3] for i in range(n)])
            # the counted allele is the minor one of the calls as coded
            if np.nanmean(g) / 2 > 0.5:
                g = 2 - g
            obs = ~np.isnan(g)
            # founder frequency (copies + 0.5) / (allele number + 1), a
            # male's 0/2 call on X one copy of one; MT's calls counted as
            # coded (two per call), its variance that of 0/2 calls
            hap = male if bb[0] == "23" else (np.ones(n, bool) if bb[0] == "26" else np.zeros(n, bool))
            cp = np.where(male, g / 2, g)[obs] if bb[0] == "23" else g[obs]
            an = np.where(male, 1, 2)[obs] if bb[0] == "23" else 2 * np.ones(obs.sum())
            p = (cp.sum() + 0.5) / (an.sum() + 1)
            if mode == "avail":
                use = obs
                gg = g[use]
            else:
                use = np.ones(n, bool)
                gg = np.where(obs, g, np.nanmean(g))
            K = np.eye(use.sum()) if kin == "indep" else Kfull[np.ix_(use, use)]
            Ki = np.linalg.inv(K)
            a, b = Ki @ np.ones(use.sum()), Ki @ y[use]
            w = b - a * b.sum() / a.sum()
            s = np.where(hap[use], np.sqrt(2), 1.0)
            qq = (w * s) @ K @ (w * s)
            rows.append("%s_%s\t%s\t%.10g" % (kin, mode, bb[1], w @ gg / np.sqrt(2 * p * (1 - p) * qq)))
open("numpy_qlsx.tsv", "w").write("\n".join(rows) + "\n")
PY
