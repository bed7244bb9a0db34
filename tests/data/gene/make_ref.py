#!/usr/bin/python3
# References of the gene-level statistics on the related fixture, computed
# here from the published definitions with dense numpy/scipy algebra (no
# code of the program):
#   ref_bin.tsv   B with --prevalence 0.1 (case 0.9, control -0.1), K the
#                 --cor matrix kin.txt, unit weights, AGE a covariate:
#                 CMC and collapsing (burden scores against the centred
#                 phenotype r = Y - (1'Y) K^-1 1 / (1'K^-1 1) over their
#                 variance), ClpAVY, the family CMC (Hotelling T^2 of the
#                 collapsed variables times (nCase nCtrl / n)^2 / z'Kz),
#                 Pedgene (Schaid et al. 2013: burden Z and kernel Q with its
#                 p-value by Imhof's inversion of the characteristic function)
#                 and the variable-threshold statistic (Price et al. 2010:
#                 the largest z over ascending frequency thresholds of the
#                 OLS residuals of Y on 1 and AGE) with its threshold
#   ref_qt.tsv    Q (continuous) under the null polygenic model fitted here
#                 (REML, K, covariate AGE) on traits_miss.txt: the sample
#                 without AGE is left out; CMC and collapsing of the
#                 mixed-model residual y - BLUP - Xb; the family VT's Zmax
#                 and correlation matrix (written to famvt_R.txt for R's
#                 mvtnorm::pmvnorm, make_famvt.R)
#   ref_adjf1.tsv, ref_adjf2.tsv  the family QLS phenotypes of ../fqls
#                 (--adjf1, --adjf2): CMC, collapsing, Pedgene statistics
#                 and the variable-threshold statistic
#   ref_long.tsv  three continuous phenotypes of ../fqls's samples under
#                 --longitudinal (long_traits.txt, long_cov.txt): CMC,
#                 collapsing, Pedgene and VT statistics over the stacked
#                 phenotype and the family VT p-value through the Kronecker
#                 projection Q_X (x) Sigma^-1
# Variants monomorphic over all samples are not in the dataset; a missing
# genotype counts as twice the variant's frequency over all samples.
# Run: /usr/bin/python3 make_ref.py [section ...] (in this folder).
import sys

import numpy as np
from scipy import integrate, stats

bim = [l.split() for l in open("gene.bim")]
fam = [l.split() for l in open("gene.fam")]
n, m = len(fam), len(bim)
raw = np.fromfile("gene.bed", dtype=np.uint8)[3:]
nb = (n + 3) // 4
G = np.full((n, m), np.nan)
lut = np.array([0.0, np.nan, 1.0, 2.0])
for v in range(m):
    by = raw[v * nb:(v + 1) * nb]
    codes = (by[np.arange(n) // 4] >> (2 * (np.arange(n) % 4))) & 3
    G[:, v] = lut[codes]
K = np.loadtxt("kin.txt")
genes = [l.split() for l in open("genes.txt")]
name_idx = {b[1]: i for i, b in enumerate(bim)}
present = np.nansum(G, 0) > 0


def traits(path):
    t = {}
    for l in list(open(path))[1:]:
        f = l.split()
        t[(f[0], f[1])] = (int(f[2]), float(f[3]), float(f[4]))
    return [t[(f[0], f[1])] for f in fam]


def gene_mat(g, rows):
    idx = [name_idx[x] for x in g[1:] if present[name_idx[x]]]
    X = G[:, idx]
    f = np.nanmean(X, 0) / 2
    Xi = np.where(np.isnan(X), 2 * f, X)
    return idx, X[rows], Xi[rows], f


def burden(Kk, Y):
    Ki = np.linalg.inv(Kk)
    a = Ki.sum(1) / Ki.sum()
    r = Y - Y.sum() * a
    v = Y @ Kk @ Y - Y.sum() ** 2 / Ki.sum()
    return a, r, v


def imhof(q, lam):
    lam = lam[lam > 0]
    def f(u):
        th = 0.5 * np.sum(np.arctan(lam * u)) - 0.5 * q * u
        rho = np.prod((1 + (lam * u) ** 2) ** 0.25)
        return np.sin(th) / (u * rho)
    # the integrand oscillates and decays like u^(-1 - m/2): integrate
    # between its zeros' scale in pieces, then the tail
    val, lo = 0.0, 0.0
    for hi in np.geomspace(0.01, 1e6, 200) / max(lam.max(), 1e-300):
        val += integrate.quad(f, lo, hi, limit=200, epsabs=1e-13)[0]
        lo = hi
    return 0.5 + val / np.pi


def autosomal_genes(rows):
    """each gene on chromosome 1 with its matrices over the given rows"""
    for g in genes:
        idx, X, Xi, f = gene_mat(g, rows)
        if all(bim[i][0] == "1" for i in idx):
            yield g, X, Xi, f


def cmc_clp(a, r, v, X, Xi):
    """CMC statistic of the carriers, collapsing statistic and score of the
    allele sums (scaled by their sample sd).  The carrier frequency is 1,
    and the CMC statistic not formed, when the non-carriers weigh nothing:
    a is 0 for the non-founders of a pedigree in exact arithmetic, so a
    weight within rounding (1e-12 of the weights' sum) counts as 0"""
    car = np.any(~np.isnan(X) & (X > 0), 1).astype(float)
    fa = a @ car
    fn = a @ (1 - car)
    if fn <= 1e-12 * np.abs(a).sum():
        cmc = None
    else:
        cmc = (r @ (car / np.sqrt(fa * fn))) ** 2 / v
    qs = Xi.sum(1)
    T = r @ (qs / qs.std(ddof=1))
    return cmc, T * T / v, T


def pedgene_scores(Xi, f, Y, cq):
    """Pedgene's burden Z, kernel Q and the kernel's covariance C (unit
    weights)"""
    Rm = np.corrcoef(Xi.T)
    u = np.sqrt(f * (1 - f))
    C = cq * np.outer(u, u) * Rm
    t = Xi.T @ Y
    return t.sum() / np.sqrt(C.sum()), (t ** 2).sum(), C


def vt_stat(Xi, f, rvt):
    """largest z over ascending frequency thresholds and its threshold"""
    s = Xi.T @ rvt
    ss = (Xi ** 2).sum(0)
    best, thr = -np.inf, None
    for tt in sorted(set(f)):
        sel = f <= tt
        zz = s[sel].sum() / np.sqrt(ss[sel].sum())
        if zz > best:
            best, thr = zz, tt
    return best, thr


def fmt(x):
    return "NA" if x is None or not np.isfinite(x) else "%.10g" % x


# Sections to run: all by default, or those named on the command line
# (bin, qt, adjf, long)
SECTIONS = set(sys.argv[1:]) or {"bin", "qt", "adjf", "long"}

# --- dichotomous, --prevalence 0.1 -----------------------------------------
if "bin" in SECTIONS:
    tb = traits("traits.txt")
    case = np.array([t[0] == 2 for t in tb])
    age = np.array([t[2] for t in tb])
    Y = np.where(case, 0.9, -0.1)
    rows = np.arange(n)
    a, r, v = burden(K, Y)
    Xc = np.column_stack([np.ones(n), age])
    rvt = Y - Xc @ np.linalg.lstsq(Xc, Y, rcond=None)[0]
    rvt = rvt - rvt.mean()
    nCa, nCt = case.sum(), (~case).sum()
    z = case - nCa / n
    qz = z @ K @ z
    M = 2 * K / np.sqrt(np.outer(np.diag(K), np.diag(K)))
    cq = Y @ M @ Y
    out = ["GENE\tSTAT_CMC\tSTAT_CLP\tClpAVY\tSTAT_PEDCMC\tPEDdf\tSTAT_BDPG\tSTAT_KNPG\tP_KNPG\tSTAT_VT\tVTthr"]
    for g, X, Xi, f in autosomal_genes(rows):
        cmc, clp, T = cmc_clp(a, r, v, X, Xi)
        common = f >= 0.01
        V = Xi[:, common]
        if (~common).any():
            V = np.column_stack([V, np.any(~np.isnan(X[:, ~common]) & (X[:, ~common] != 0), 1)])
        if V.shape[1] >= 2:
            d = V[case].mean(0) - V[~case].mean(0)
            Sp = ((nCa - 1) * np.cov(V[case].T) + (nCt - 1) * np.cov(V[~case].T)) / (n - 2)
            T2 = d @ np.linalg.pinv(Sp, rcond=1e-10, hermitian=True) @ d
            ped = (nCa * nCt / n) ** 2 * T2 / qz
            pdf = np.linalg.matrix_rank(Sp, tol=1e-10 * np.abs(np.linalg.eigvalsh(Sp)).max())
        else:
            # one collapsed variable: the 2 x 2 table, Yates' chi-square or
            # Fisher's p-value as a 1-df chi-square, scaled by relatedness
            c1 = V[:, 0] != 0
            tab = np.array([[np.sum(c1 & case), np.sum(c1 & ~case)], [np.sum(~c1 & case), np.sum(~c1 & ~case)]])
            chi, _, _, ex = stats.chi2_contingency(tab, correction=True)
            x = chi if ex.min() >= 5 else stats.chi2.isf(stats.fisher_exact(tab)[1], 1)
            ped = (nCa * nCt / n) / qz * x
            pdf = 1
        # Pedgene, unit weights; VT
        Z, Q, C = pedgene_scores(Xi, f, Y, cq)
        lam = np.linalg.eigvalsh(C)[::-1]
        pk = imhof(Q, lam)
        best, thr = vt_stat(Xi, f, rvt)
        out.append("\t".join([g[0]] + [fmt(x) for x in (cmc, clp, T, ped, pdf, Z, Q, pk, best, thr)]))
    open("ref_bin.tsv", "w").write("\n".join(out) + "\n")

# --- continuous Q, null polygenic model, one sample without AGE -------------
if "qt" in SECTIONS:
    tq = traits("traits_miss.txt")
    keep = np.array([t[2] != -9 for t in tq])
    rows = np.where(keep)[0]
    y = np.array([t[1] for t in tq])[keep]
    X = np.column_stack([np.ones(keep.sum()), np.array([t[2] for t in tq])[keep]])
    Kk = K[np.ix_(keep, keep)]
    N, P = X.shape


    def reml_neg(ld):
        dl = np.exp(ld)
        H = Kk + dl * np.eye(N)
        Hi = np.linalg.inv(H)
        XtHi = X.T @ Hi
        Pm = Hi - XtHi.T @ np.linalg.solve(XtHi @ X, XtHi)
        s = y @ Pm @ y / (N - P)
        return 0.5 * ((N - P) * np.log(s) + np.linalg.slogdet(H)[1] + np.linalg.slogdet(XtHi @ X)[1])


    grid = np.linspace(-6, 6, 121)
    i0 = int(np.argmin([reml_neg(x) for x in grid]))
    lo, hi = grid[max(i0 - 1, 0)], grid[min(i0 + 1, 120)]
    gr = (np.sqrt(5) - 1) / 2
    c1, d1 = hi - gr * (hi - lo), lo + gr * (hi - lo)
    while hi - lo > 1e-11:
        if reml_neg(c1) < reml_neg(d1):
            hi, d1 = d1, c1
            c1 = hi - gr * (hi - lo)
        else:
            lo, c1 = c1, d1
            d1 = lo + gr * (hi - lo)
    dl = np.exp((lo + hi) / 2)
    H = Kk + dl * np.eye(N)
    Hi = np.linalg.inv(H)
    XtHi = X.T @ Hi
    Pm = Hi - XtHi.T @ np.linalg.solve(XtHi @ X, XtHi)
    sg = y @ Pm @ y / (N - P)
    s2 = dl * sg
    Vi = np.linalg.inv(sg * Kk + s2 * np.eye(N))
    b = np.linalg.solve(X.T @ Vi @ X, X.T @ Vi @ y)
    blup = sg * Kk @ Vi @ (y - X @ b)
    Yq = y - blup - X @ b
    a, r, v = burden(Kk, Yq)
    Pp = Vi - Vi @ X @ np.linalg.solve(X.T @ Vi @ X, X.T @ Vi)
    yP = Pp @ y
    out = ["GENE\tSTAT_CMC\tSTAT_CLP\tFV_ZMAX\tFV_N"]
    Rs = []
    for g, Xg, Xi, f in autosomal_genes(rows):
        cmc, clp, _ = cmc_clp(a, r, v, Xg, Xi)
        o = np.argsort(f, kind="stable")
        Go = Xi[:, o]
        E = Go.T @ Pp @ Go
        Cc = np.cumsum(np.cumsum(E, 0), 1)
        T = np.cumsum(Go.T @ yP)
        k = np.diag(Cc) > 0
        zz = T[k] / np.sqrt(np.diag(Cc)[k])
        R = Cc[np.ix_(k, k)] / np.sqrt(np.outer(np.diag(Cc)[k], np.diag(Cc)[k]))
        Rs.append((g[0], np.abs(zz).max(), R))
        out.append("\t".join([g[0], fmt(cmc), fmt(clp), fmt(np.abs(zz).max()), "%d" % k.sum()]))
    open("ref_qt.tsv", "w").write("\n".join(out) + "\n")
    with open("famvt_R.txt", "w") as h:
        for name, zm, R in Rs:
            h.write("%s %.12g %d %s\n" % (name, zm, R.shape[0], " ".join("%.12g" % x for x in R.ravel())))
# --- family QLS phenotypes (--adjf1, --adjf2) on the pedigree fixture ------
# ../fqls (make_fixture.py): K 0.1, h2 0.5, Phi the pedigree relatedness
# (twice the kinship); Y the type-I or type-II family phenotype of every
# sample, built by that folder's independent reference (make_ref.py);
# genotypes count the founder-minor allele, a missing one 2 p_all; genes
# fam_genes.txt; unit weights.  Writes ref_adjf1.tsv, ref_adjf2.tsv
import importlib.util  # noqa: E402
spec = importlib.util.spec_from_file_location("fqlsref", "../fqls/make_ref.py")
fq = importlib.util.module_from_spec(spec)
spec.loader.exec_module(fq)
ffam, fbim, FG, ftr = fq.read()
fn = len(ffam)
fobs = ~np.isnan(FG)
ffounder = np.array([f[2] == "0" for f in ffam])
fpf = np.nansum(FG[ffounder], 0) / (2 * fobs[ffounder].sum(0))
FG[:, fpf > 0.5] = 2 - FG[:, fpf > 0.5]
fpall = np.nansum(FG, 0) / (2 * fobs.sum(0))
faff = np.array([ftr[(f[0], f[1])][0] for f in ffam], float)
fy = np.where(faff == 2, 1.0, np.where(faff == 1, 0.0, np.nan))
fpro = np.array([ftr[(f[0], f[1])][1] for f in ffam])
FK = fq.kinship2(ffam)
ft1, ft2 = fq.family_pheno(ffam, fy, fpro, FK)
fidx = {b[1]: i for i, b in enumerate(fbim)}
FM = 2 * FK / np.sqrt(np.outer(np.diag(FK), np.diag(FK)))


def fam_genes():
    """each gene of fam_genes.txt with its variants present in the fixture:
    the genotypes, with a missing one as 2 p_all, and the frequencies"""
    for l in open("fam_genes.txt"):
        g = l.split()
        idx = [fidx[x] for x in g[1:] if np.nansum(FG[:, fidx[x]]) > 0]
        X = FG[:, idx]
        f = fpall[idx]
        yield g, X, np.where(np.isnan(X), 2 * f, X), f


if "adjf" in SECTIONS:
    for tag, Yf in (("adjf1", ft1), ("adjf2", ft2)):
        a, r, v = burden(FK, Yf)
        rvt = Yf - Yf.mean()
        cq = Yf @ FM @ Yf
        out = ["GENE\tSTAT_CMC\tSTAT_CLP\tClpAVY\tSTAT_BDPG\tSTAT_KNPG\tSTAT_VT\tVTthr"]
        for g, X, Xi, f in fam_genes():
            cmc, clp, T = cmc_clp(a, r, v, X, Xi)
            Z, Q, _ = pedgene_scores(Xi, f, Yf, cq)
            best, thr = vt_stat(Xi, f, rvt)
            out.append("\t".join([g[0]] + [fmt(x) for x in (cmc, clp, T, Z, Q, best, thr)]))
        open("ref_%s.tsv" % tag, "w").write("\n".join(out) + "\n")

# --- several continuous phenotypes (--longitudinal) on the pedigree fixture -
if "long" in SECTIONS:
    # long_traits.txt (make_long.py): L1, L2, L3 and AGE of ../fqls's samples;
    # a sample lacking any phenotype is left out.  Y stacks the NP = 3 values of
    # each sample in turn (N NP values), every genotype standing in each of its
    # sample's slots (G (x) 1); relatedness is the identity over the slots, so
    # CMC, collapsing and Pedgene are their independent-sample forms over the
    # stacked vectors.  VT: each phenotype's OLS residuals on 1 and AGE,
    # stacked.  Family VT: P = Q_X (x) Sigma^-1, Q_X = I - X(X'X)^-1 X', Sigma
    # the covariance file long_cov.txt, with P y of the raw values; its p-value
    # is 1 - P(|Z_i| <= Zmax) for Z ~ N(0, R) by scipy's multivariate normal
    # distribution function.  Unit weights.  Writes ref_long.tsv
    lt = {}
    for l in list(open("long_traits.txt"))[1:]:
        f = l.split()
        lt[(f[0], f[1])] = [float(x) for x in f[2:]]
    LY = np.array([lt[(f[0], f[1])][:3] for f in ffam])
    lage = np.array([lt[(f[0], f[1])][3] for f in ffam])
    lkeep = np.all(LY != -9, 1)
    NP = 3
    Yl = LY[lkeep]
    Ys = Yl.ravel()
    Nl = lkeep.sum()
    Sig = np.loadtxt("long_cov.txt")
    ones = np.ones((NP, 1))
    al = np.full(Nl * NP, 1.0 / (Nl * NP))
    rl = Ys - Ys.mean()
    vl = Ys @ Ys - Ys.sum() ** 2 / (Nl * NP)
    Xl = np.column_stack([np.ones(Nl), lage[lkeep]])
    QX = np.eye(Nl) - Xl @ np.linalg.solve(Xl.T @ Xl, Xl.T)
    Pl = np.kron(QX, np.linalg.inv(Sig))
    yPl = Pl @ Ys
    rvl = np.column_stack([QX @ Yl[:, p] for p in range(NP)]).ravel()
    rvl = rvl - rvl.mean()
    cql = 2 * Ys @ Ys
    out = ["GENE\tSTAT_CMC\tSTAT_CLP\tClpAVY\tSTAT_BDPG\tSTAT_KNPG\tSTAT_VT\tVTthr\tP_FAMVT"]
    for g, X, Xi, f in fam_genes():
        Xs, Xis = np.kron(X[lkeep], ones), np.kron(Xi[lkeep], ones)
        cmc, clp, T = cmc_clp(al, rl, vl, Xs, Xis)
        Z, Q, _ = pedgene_scores(Xis, f, Ys, cql)
        best, thr = vt_stat(Xis, f, rvl)
        o = np.argsort(f, kind="stable")
        Go = Xis[:, o]
        Cc = np.cumsum(np.cumsum(Go.T @ Pl @ Go, 0), 1)
        Tc = np.cumsum(Go.T @ yPl)
        k = np.diag(Cc) > 0
        zz = Tc[k] / np.sqrt(np.diag(Cc)[k])
        zm = np.abs(zz).max()
        R = Cc[np.ix_(k, k)] / np.sqrt(np.outer(np.diag(Cc)[k], np.diag(Cc)[k]))
        mk = R.shape[0]
        pf = 2 * stats.norm.sf(zm) if mk == 1 else 1 - stats.multivariate_normal(np.zeros(mk), R, allow_singular=True).cdf(
            np.full(mk, zm), lower_limit=np.full(mk, -zm))
        out.append("\t".join([g[0]] + [fmt(x) for x in (cmc, clp, T, Z, Q, best, thr, pf)]))
    open("ref_long.tsv", "w").write("\n".join(out) + "\n")
open("make_ref.version", "w").write("numpy %s scipy %s\n" % (np.__version__, __import__("scipy").__version__))
