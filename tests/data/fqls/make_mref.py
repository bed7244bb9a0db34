#!/usr/bin/python3
"""Fixture additions and references of the multi-phenotype family QLS test
(extended QLS), from the published definitions, with numpy/scipy
(independently of the program).

Inputs made here (seeded, from the family fixture of make_fixture.py):
  mfam.bed/.bim/.fam  fam with a 41st variant v40 on chromosome 2, a copy
                      of v05 (collinear with it), and v41 on chromosome 3
                      whose minor allele only two samples without a
                      complete phenotype carry, and v42 on chromosome 4,
                      every sample heterozygous
  mtraits.txt         FID IID AFF AFF2 Q1 Q2 AGE PROBAND: AFF as in
                      traits.txt; AFF2 a second liability-threshold trait
                      (prevalence 0.2) sharing v05; Q1, Q2 continuous;
                      AGE a covariate (some missing); family N03 without
                      proband; probands always phenotyped
  mblup.txt           --blup input of AFF (BLUP_AFF, PRED_AFF)
  mgenes.txt          genes: three variants; v05 with its copy v40
                      (singular covariance); v41 alone (all 0 in the
                      analysis samples: nothing kept); one variant; five variants and v39; v42
                      alone (kept, no spread: NA); v10 with v42 (singular)

Definitions.  K: twice the pedigree kinship.  Analysis samples: no tested
phenotype and no covariate missing (--imputepheno: no covariate missing,
a missing phenotype counting 0).  Phenotype matrix Y (P x n): case 1,
control -K_l/(1-K_l) (one phenotype with two prevalences: K by sex);
--blup: the phenotype less its BLUP and prediction; neither: the REML
residual y - X beta - BLUP of a one-component mixed model (K).
Family phenotypes (--fqls), per phenotype l with its K and h2: adj (case
1, control 0, missing K) minus the probability of being affected under
the liability-threshold model l ~ N(0, h2 R + I), each member with its own
threshold (K1 for sex 1, else K2), the moments of the conditioning
members by the sequential approximation with u = L^-1 (t_1 .. t_m)':
  type I  - every member of a family of two or more given its other
            phenotyped members (none: mean 0, variance h2 R_ii + 1);
  type II - non-probands given the probands (no proband: given nothing),
            probands adj - K (own sex), a missing phenotype 0.
Each row of each matrix M is centred by its own sum times
w = Kc^-1 1/(1'Kc^-1 1); V = (M Kc M')^-1.  For a set of q kept variants
(some analysis sample above 0; a missing genotype 2 p_all): D = M G',
d = vec(D) (variant-major), STAT = d'(Sigma^+ (x) V)d with Sigma the
genotype covariance (ddof 1), chi-square on rank(Sigma) P df; one variant
u'Vu / s^2 (s^2 = 0: NA).

Writes mref_*.tsv (statistic, p-value, FQLS pairs; NA: not formed) and
mmoments.txt (the per-member thresholds against simulated liabilities).
Run: /usr/bin/python3 make_mref.py
"""
import math
import os
import sys
from statistics import NormalDist
import numpy as np
import scipy
from scipy.optimize import minimize_scalar
from scipy.stats import chi2

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_ref import kinship2, traversal, pdf, read_bed  # noqa: E402

ND = NormalDist()


def make_inputs():
    rng = np.random.default_rng(20261216)
    fam = [l.split() for l in open(os.path.join(HERE, "fam.fam"))]
    bim = [l.rstrip("\n") for l in open(os.path.join(HERE, "fam.bim"))]
    raw = open(os.path.join(HERE, "fam.bed"), "rb").read()
    n = len(fam)
    nb = (n + 3) // 4
    tr = [l.split() for l in list(open(os.path.join(HERE, "traits.txt")))[1:]]
    # second trait: v05 genotype (codes from the .bed), polygenic noise
    code = np.array([2.0, np.nan, 1.0, 0.0])
    blk = raw[3 + 5 * nb: 3 + 6 * nb]
    g5 = np.array([code[(blk[i // 4] >> (2 * (i % 4))) & 3] for i in range(n)])
    g5 = np.where(np.isnan(g5), 1.0, g5)
    liab = 0.6 * (g5 - g5.mean()) + rng.normal(0, 1, n)
    aff2 = (liab > np.quantile(liab, 0.8)).astype(int) + 1
    # Q1, Q2: polygenic (covariance 0.5 K) plus noise, Q1 with v05 and age
    Kp = kinship2(fam)
    Lp = np.linalg.cholesky(0.5 * Kp + 1e-9 * np.eye(n))
    age = rng.normal(50, 10, n)
    q1 = 0.5 * g5 + 0.05 * (age - 50) + Lp @ rng.normal(0, 1, n) + rng.normal(0, np.sqrt(0.5), n)
    q2 = Lp @ rng.normal(0, 1, n) + rng.normal(0, np.sqrt(0.5), n)
    miss2 = rng.random(n) < 0.06
    missq = rng.random(n) < 0.05
    missa = rng.random(n) < 0.08
    with open(os.path.join(HERE, "mtraits.txt"), "w") as o:
        o.write("FID IID AFF AFF2 Q1 Q2 AGE PROBAND\n")
        for i, f in enumerate(tr):
            pro = int(f[3]) if f[0] != "N03" else 0
            a2 = "-9" if miss2[i] and not pro else str(aff2[i])
            o.write("%s %s %s %s %s %.4f %s %d\n" % (f[0], f[1], f[2], a2, "-9" if missq[i] else "%.4f" % q1[i],
                                                     q2[i], "-9" if missa[i] else "%.2f" % age[i], pro))
    # v41: the minor allele only in the first two founders left out of
    # the two-trait analysis (AFF or AFF2 missing)
    out2 = [l.split() for l in list(open(os.path.join(HERE, "mtraits.txt")))[1:]]
    carriers = [(r[0], r[1]) for r, f in zip(out2, fam) if f[2] == "0" and "-9" in (r[2], r[3])][:2]
    v41 = bytearray(nb)
    for i, f in enumerate(fam):
        v41[i // 4] |= (0b10 if (f[0], f[1]) in carriers else 0b00) << (2 * (i % 4))
    # v42: every sample heterozygous (kept, but no spread)
    v42 = bytes([0b10101010]) * nb
    open(os.path.join(HERE, "mfam.bed"), "wb").write(raw + raw[3 + 5 * nb: 3 + 6 * nb] + bytes(v41) + v42)
    with open(os.path.join(HERE, "mfam.bim"), "w") as o:
        o.write("\n".join(bim) + "\n2\tv40\t0\t500\tA\tG\n3\tv41\t0\t700\tA\tG\n4\tv42\t0\t900\tA\tG\n")
    with open(os.path.join(HERE, "mfam.fam"), "w") as o:
        o.write("".join(open(os.path.join(HERE, "fam.fam"))))
    # --blup input of AFF: BLUP and prediction of every phenotyped sample
    with open(os.path.join(HERE, "mblup.txt"), "w") as o:
        o.write("FID IID BLUP_AFF PRED_AFF\n")
        for k, r in enumerate(out2):
            if r[2] != "-9":
                o.write("%s %s %g 0.05\n" % (r[0], r[1], 0.1 * (k % 3)))
    with open(os.path.join(HERE, "mgenes.txt"), "w") as o:
        o.write("G1 v00 v01 v02\nG2 v05 v40\nG3 v41\nG4 v10\nG5 v20 v21 v22 v23 v24 v39\nG6 v42\nG7 v10 v42\n")


def read():
    fam, bim, G = read_bed("mfam")
    n = len(fam)
    rows = [l.split() for l in list(open(os.path.join(HERE, "mtraits.txt")))[1:]]
    tr = {(r[0], r[1]): r[2:] for r in rows}
    cols = {}
    for k, name in enumerate(["AFF", "AFF2", "Q1", "Q2", "AGE", "PROBAND"]):
        v = np.array([float(tr[(f[0], f[1])][k]) for f in fam])
        v = np.where(v == -9, np.nan, v)
        if name.startswith("AFF"):
            v = v - 1     # 2 case -> 1, 1 control -> 0
        cols[name] = v
    return fam, bim, G, cols


def moments(idx, y, R, h2, t):
    S = h2 * R[np.ix_(idx, idx)] + np.eye(len(idx))
    L = np.linalg.cholesky(S)
    u = np.linalg.solve(L, np.array([t[i] for i in idx]))
    lam = np.array([pdf(ui) / (1 - ND.cdf(ui)) if y[i] == 1 else -pdf(ui) / ND.cdf(ui)
                    for ui, i in zip(u, idx)])
    v = 1 - lam ** 2 + lam * u
    return L @ lam, L @ np.diag(v) @ L.T


def cond(i, O, y, R, h2, t):
    s = h2 * R[i, i] + 1
    if not O:
        return 0.0, s
    M = h2 * R[np.ix_(O, O)] + np.eye(len(O))
    c = h2 * R[i, O]
    mu_o, V = moments(O, y, R, h2, t)
    Mi = np.linalg.inv(M)
    return c @ Mi @ mu_o, s - c @ (Mi - Mi @ V @ Mi) @ c


def family_pheno(fam, y, pro, R, h2, K1, K2):
    """Type I and type II values of one phenotype by the multi-phenotype
    rules (K2 None: one prevalence)"""
    n = len(fam)
    sex = np.array([int(f[4]) for f in fam])
    Kof = np.array([K1 if K2 is None or sex[i] == 1 else K2 for i in range(n)])
    t = np.array([ND.inv_cdf(1 - k) for k in Kof])
    adj = np.where(np.isnan(y), Kof, y)
    t1, t2 = np.zeros(n), np.zeros(n)
    for mem in traversal(fam).values():
        ph = [i for i in mem if not np.isnan(y[i])]
        for i in mem:
            if len(mem) < 2:
                t1[i] = adj[i] - Kof[i]
                continue
            mu, var = cond(i, [j for j in ph if j != i], y, R, h2, t)
            t1[i] = adj[i] - (1 - ND.cdf((t[i] - mu) / math.sqrt(var)))
        P = [i for i in mem if pro[i]]
        for k in mem:
            if np.isnan(y[k]):
                t2[k] = 0.0
            elif pro[k]:
                t2[k] = adj[k] - Kof[k]
            else:
                mu, var = cond(k, P, y, R, h2, t)
                t2[k] = adj[k] - (1 - ND.cdf((t[k] - mu) / math.sqrt(var)))
    return t1, t2


def reml_resid(y, X, K):
    """y - X beta - BLUP of the REML fit of y = X beta + g + e,
    Cov = s2 (lambda K + I): (lambda K + I)^-1 (y - X beta)"""
    d, U = np.linalg.eigh(K)
    yt, Xt = U.T @ y, U.T @ X
    n, p = X.shape

    def fit(logl):
        v = np.exp(logl) * d + 1
        XVX = Xt.T @ (Xt / v[:, None])
        beta = np.linalg.solve(XVX, (Xt / v[:, None]).T @ yt)
        r = yt - Xt @ beta
        s2 = (r * r / v).sum() / (n - p)
        nll = 0.5 * ((n - p) * np.log(s2) + np.log(v).sum() + np.linalg.slogdet(XVX)[1])
        return nll, r, v

    opt = minimize_scalar(lambda x: fit(x)[0], bounds=(-12, 8), method="bounded",
                          options={"xatol": 1e-10})
    _, r, v = fit(opt.x)
    return U @ (r / v)


def simulate(out):
    """A sibling's liability given a case brother (threshold of K 0.1) and a
    control sister (K 0.2), h2 0.5: the sequential moments with u = L^-1 t
    (each member's own threshold) and with every element of row i of L^-1
    multiplied by t_i, against 10^6 simulated liabilities"""
    rng = np.random.default_rng(11)
    N = 1000000
    h2 = 0.5
    R = np.array([[1, .5, .5], [.5, 1, .5], [.5, .5, 1]])
    t = np.array([ND.inv_cdf(0.9), ND.inv_cdf(0.8), ND.inv_cdf(0.9)])
    y = np.array([1, 0, np.nan])
    l = rng.multivariate_normal(np.zeros(3), h2 * R + np.eye(3), N)
    keep = (l[:, 0] > t[0]) & (l[:, 1] <= t[1])
    mu, var = cond(2, [0, 1], y, R, h2, t)
    # the row-scaled form: u_i = t_i sum_j L^-1[i][j]
    O = [0, 1]
    S = h2 * R[np.ix_(O, O)] + np.eye(2)
    L = np.linalg.cholesky(S)
    Li = np.linalg.inv(L)
    u = np.array([t[i] * Li[i].sum() for i in range(2)])
    lam = np.array([pdf(u[0]) / (1 - ND.cdf(u[0])), -pdf(u[1]) / ND.cdf(u[1])])
    v = 1 - lam ** 2 + lam * u
    M = S
    c = h2 * R[2, O]
    Mi = np.linalg.inv(M)
    mu2 = c @ Mi @ (L @ lam)
    var2 = h2 * R[2, 2] + 1 - c @ (Mi - Mi @ (L @ np.diag(v) @ L.T) @ Mi) @ c
    out.write("# a sibling given a case brother (K 0.1) and a control sister (K 0.2), h2 0.5\n")
    out.write("form\tmean\tvar\n")
    out.write("own_thresholds\t%.4f\t%.4f\n" % (mu, var))
    out.write("row_scaled\t%.4f\t%.4f\n" % (mu2, var2))
    out.write("simulated_1e6\t%.4f\t%.4f\n" % (l[keep, 2].mean(), l[keep, 2].var()))


class Setup:
    def __init__(self, fam, G, cols, K, names, prev, heri=None, cov=None, impute=False, lmm=False, blup=None):
        n = len(fam)
        Y = np.array([cols[p] for p in names])
        P = len(names)
        cmiss = np.zeros(n, bool) if cov is None else np.isnan(cols[cov])
        miss = cmiss | np.isnan(Y).any(0)
        ana = np.where(~cmiss if impute else ~miss)[0]
        sex = np.array([int(f[4]) for f in fam])
        code = np.zeros((P, n))
        for l in range(P):
            for i in range(n):
                if np.isnan(Y[l, i]) or lmm or blup is not None:
                    continue
                k = prev[l] if len(prev) == P else (prev[0] if sex[i] == 1 else prev[1])
                code[l, i] = 1.0 if Y[l, i] == 1 else -k / (1 - k)
        if blup is not None:
            # --blup: the phenotype less its BLUP and prediction
            code = np.zeros((P, n))
            for i in range(n):
                if not np.isnan(Y[0, i]):
                    code[0, i] = Y[0, i] - blup[(fam[i][0], fam[i][1])]
        if lmm:
            full = np.where(~miss)[0]
            X = np.ones((len(full), 1))
            if cov is not None:
                X = np.column_stack([X, cols[cov][full]])
            code = np.zeros((P, n))
            for l in range(P):
                code[l, full] = reml_resid(Y[l, full], X, K[np.ix_(full, full)])
        mats = [code]
        if heri is not None:
            pro = cols["PROBAND"]
            pair = len(prev) == 2 * P
            T1, T2 = np.zeros((P, n)), np.zeros((P, n))
            for l in range(P):
                K1, K2 = (prev[2 * l], prev[2 * l + 1]) if pair else (prev[l], None)
                T1[l], T2[l] = family_pheno(fam, Y[l], pro, K, heri[l], K1, K2)
            mats += [T1, T2]
        Kc = K[np.ix_(ana, ana)]
        Ki = np.linalg.inv(Kc)
        w = Ki.sum(1) / Ki.sum()
        self.M, self.V = [], []
        for A in mats:
            A = A[:, ana].copy()
            A -= A.sum(1)[:, None] * w[None, :]
            self.M.append(A)
            self.V.append(np.linalg.inv(A @ Kc @ A.T))
        self.ana, self.P, self.w = ana, P, w
        self.G = G[ana]
        self.Graw = G

    def test(self, vidx):
        P = self.P
        keep = [j for j in vidx if np.nansum(self.G[:, j] > 0) > 0]
        if not keep:
            return 0, 0, [(math.nan, math.nan)] * len(self.M)
        obs = ~np.isnan(self.Graw)
        pall = np.nansum(self.Graw, 0) / (2 * obs.sum(0))
        Gk = np.array([np.where(np.isnan(self.G[:, j]), 2 * pall[j], self.G[:, j]) for j in keep])
        q = len(keep)
        ginv = 0
        if q == 1:
            s2 = Gk[0].var(ddof=1)
            if not s2 > 0:
                return q, 0, [(math.nan, math.nan)] * len(self.M)
            out = []
            for M, V in zip(self.M, self.V):
                u = M @ Gk[0]
                st = u @ V @ u / s2
                out.append((st, chi2.sf(st, P)))
            return q, 0, out
        S = np.cov(Gk, ddof=1)
        rank = np.linalg.matrix_rank(S)
        if rank < q:
            ginv = 1
        Si = np.linalg.pinv(S)
        out = []
        for M, V in zip(self.M, self.V):
            D = M @ Gk.T
            d = D.T.flatten()
            st = d @ np.kron(Si, V) @ d
            out.append((st, chi2.sf(st, rank * P)))
        return q, ginv, out

    def b_s2(self, j):
        obs = ~np.isnan(self.Graw)
        pall = np.nansum(self.Graw, 0) / (2 * obs.sum(0))
        g = np.where(np.isnan(self.G[:, j]), 2 * pall[j], self.G[:, j])
        return self.w @ g, g.var(ddof=1)


def fmt(x):
    return "NA" if isinstance(x, float) and math.isnan(x) else "%.10g" % x


def write(name, head, rows):
    with open(os.path.join(HERE, name), "w") as o:
        o.write("\t".join(head) + "\n")
        for r in rows:
            o.write("\t".join(fmt(x) if not isinstance(x, str) else x for x in r) + "\n")


def main():
    make_inputs()
    fam, bim, G, cols = read()
    founder = np.array([f[2] == "0" for f in fam])
    obs = ~np.isnan(G)
    pf = np.nansum(G[founder], 0) / (2 * obs[founder].sum(0))
    G[:, pf > 0.5] = 2 - G[:, pf > 0.5]
    K = kinship2(fam)
    names = [b[1] for b in bim]
    M = len(bim)
    ver = "# numpy %s, scipy %s" % (np.__version__, scipy.__version__)

    def flat(res):
        r = []
        for st, p in res:
            r += [st, p]
        return r

    # two dichotomous traits with family phenotypes
    s2 = Setup(fam, G, cols, K, ["AFF", "AFF2"], [0.1, 0.2], heri=[0.5, 0.4])
    write("mref_variant.tsv", ["VARIANT", "STAT", "P", "F1", "P1", "F2", "P2"],
          [[names[j]] + flat(s2.test([j])[2]) for j in range(M)])
    genes = [l.split() for l in open(os.path.join(HERE, "mgenes.txt"))]
    rows = []
    for g in genes:
        q, gi, res = s2.test([names.index(v) for v in g[1:]])
        # the gene definitions leave out variants without a minor allele
        szset = sum(1 for v in g[1:] if np.nansum(G[:, names.index(v)]) > 0)
        rows.append([g[0], szset, q, gi] + flat(res))
    write("mref_gene.tsv", ["GENE", "SZSET", "NVAR", "GINV", "STAT", "P", "F1", "P1", "F2", "P2"], rows)
    chr1 = [j for j in range(M) if bim[j][0] == "1"]
    rows = []
    for k in range(len(chr1) - 1):
        q, gi, res = s2.test(chr1[k:k + 2])
        rows.append([names[chr1[k]] + "," + names[chr1[k + 1]], gi] + flat(res))
    write("mref_window.tsv", ["PAIR", "GINV", "STAT", "P", "F1", "P1", "F2", "P2"], rows)
    # one trait, prevalence by sex (male, female) for the family phenotypes
    s1 = Setup(fam, G, cols, K, ["AFF"], [0.1, 0.15], heri=[0.5])
    write("mref_sex.tsv", ["VARIANT", "STAT", "P", "F1", "P1", "F2", "P2"],
          [[names[j]] + flat(s1.test([j])[2]) for j in range(M)])
    # one trait, every sample (--imputepheno): b and s^2 for the identity
    # with the one-phenotype MQLS statistic
    si = Setup(fam, G, cols, K, ["AFF"], [0.1], impute=True)
    write("mref_imp1.tsv", ["VARIANT", "STAT", "P", "B", "S2"],
          [[names[j]] + flat(si.test([j])[2]) + list(si.b_s2(j)) for j in range(M)])
    # two traits, a covariate with missing values, --imputepheno
    sc = Setup(fam, G, cols, K, ["AFF", "AFF2"], [0.1, 0.2], cov="AGE", impute=True)
    write("mref_impcov.tsv", ["VARIANT", "STAT", "P"], [[names[j]] + flat(sc.test([j])[2]) for j in range(M)])
    # one trait adjusted by --blup
    bl = {(r[0], r[1]): float(r[2]) + float(r[3]) for r in
          (l.split() for l in list(open(os.path.join(HERE, "mblup.txt")))[1:])}
    sb = Setup(fam, G, cols, K, ["AFF"], [], blup=bl)
    write("mref_blup.tsv", ["VARIANT", "STAT", "P"], [[names[j]] + flat(sb.test([j])[2]) for j in range(M)])
    # two continuous traits, no prevalence: the REML residuals, AGE in the
    # design
    sl = Setup(fam, G, cols, K, ["Q1", "Q2"], [], cov="AGE", lmm=True)
    write("mref_lmm.tsv", ["VARIANT", "STAT", "P"], [[names[j]] + flat(sl.test([j])[2]) for j in range(M)])
    with open(os.path.join(HERE, "mmoments.txt"), "w") as o:
        o.write(ver + "\n")
        simulate(o)
    with open(os.path.join(HERE, "mref_version.txt"), "w") as o:
        o.write(ver + "\n# analysis samples: two traits %d, --imputepheno with AGE %d\n" % (len(s2.ana), len(sc.ana)))


if __name__ == "__main__":
    main()
