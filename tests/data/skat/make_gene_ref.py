#!/usr/bin/python3
"""Reference gene.res columns of the kernel tests on the gene-level fixture
(tests/data/gene: 200 samples in 50 families, 30 genes, --cor kin.txt),
computed with numpy/scipy from the published definitions in SAMPLE space
(functions of make_skat_ref.py), independently of korvan.  The only input
taken from korvan is the variance-component fit of its null model (sigma2
and sigma2_g of poly.est.res, copied here as est_Q.txt and est_B.txt); the
fixed effects are the GLS estimates at those variances, and the BLUP is
sigma2_g Phi V^-1 (y - X b).

Runs (the e2e test repeats them):
  cont   --pname Q --cname AGE --skat --skato --makerodvel --betaweight 1,25
         (FV_COVAR: the covariance of the scores FV_STATS)
  wu     --pname Q --indep --nolmm --skat --betaweight 1,25: SKAT of Wu et
         al. 2011 (Q / s2 with s2 = sum (y - ybar)^2 / (N - 1), lambda of
         W G' P0 G W), on the genes without missing genotypes
  rodvel --pname B --genetest --rodvel --makerodvel --betaweight 1,25
         (score-covariance route: kernel W R_rho W J, residual of
         Z = J^(1/2) W)
  rodvelx --pname B --genetest --rodvelx (gene G29 on X; Brown's
         combination with Var = 8 n_d + 2 sum_{i>j} T_ij)
Writes ref_<run>.tsv (GENE and the gene.res columns).
Run once: /usr/bin/python3 make_gene_ref.py
"""
import os
import sys
import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_skat_ref as R   # noqa: E402

DATA = os.path.join(HERE, 'gene')   # a copy of tests/data/gene (its make_gene.py)
DEF_RHO = R.DEF_RHO


def read_bed():
    fam = [l.split() for l in open(os.path.join(DATA, 'gene.fam'))]
    bim = [l.split() for l in open(os.path.join(DATA, 'gene.bim'))]
    n, m = len(fam), len(bim)
    raw = np.fromfile(os.path.join(DATA, 'gene.bed'), dtype=np.uint8)[3:]
    per = (n + 3) // 4
    G = np.full((n, m), np.nan)
    for v in range(m):
        by = raw[v * per:(v + 1) * per]
        for i in range(n):
            c = (by[i // 4] >> (2 * (i % 4))) & 3
            G[i, v] = {0: 0, 2: 1, 3: 2, 1: np.nan}[c]
    return fam, bim, G


def main():
    fam, bim, G0 = read_bed()
    n = len(fam)
    tr = [l.split() for l in open(os.path.join(DATA, 'traits.txt'))][1:]
    Bv = np.array([float(t[2]) - 1 for t in tr])
    Qv = np.array([float(t[3]) for t in tr])
    age = np.array([float(t[4]) for t in tr])
    Phi = np.loadtxt(os.path.join(DATA, 'kin.txt'))
    genes = [l.split() for l in open(os.path.join(DATA, 'genes.txt'))]
    vidx = {b[1]: k for k, b in enumerate(bim)}
    chrom = np.array([int(b[0]) for b in bim])
    founder = np.array([f[2] == '0' and f[3] == '0' for f in fam])
    sex = np.array([int(f[4]) for f in fam])
    # frequencies: all samples (imputation) and founders (weights)
    f_all = np.nanmean(G0, axis=0) / 2
    f_fnd = np.nanmean(G0[founder], axis=0) / 2
    Gimp = np.where(np.isnan(G0), 2 * f_all, G0)
    miss = np.isnan(G0)
    wts = stats.beta.pdf(f_fnd, 1, 25)

    # the dataset keeps no variant without a second allele in any sample
    in_data = np.nansum(G0, axis=0) > 0

    def kept(g, x_only=False):
        out = []
        for v in (vidx[s] for s in g[1:] if in_data[vidx[s]]):
            poly = np.nansum(G0[:, v] > 0) > 0
            if poly or (chrom[v] == 23 if x_only else 1 <= chrom[v] <= 22):
                out.append(v)
        return out

    def est(name):
        d = dict(l.split('\t')[:2] for l in open(os.path.join(HERE, name)) if '\t' in l)
        return float(d['sig2']), float(d['sig2g'])

    def lmm(y, X, s2, s2g):
        V = s2g * Phi + s2 * np.eye(n)
        Vi = np.linalg.inv(V)
        b = np.linalg.solve(X.T @ Vi @ X, X.T @ Vi @ y)
        blup = s2g * Phi @ Vi @ (y - X @ b)
        A = Vi @ X
        P = Vi - A @ np.linalg.inv(X.T @ Vi @ X) @ A.T
        return y - blup - X @ b, (P + P.T) / 2, b

    def fmtv(x):
        return 'NA' if not np.isfinite(x) else '%.10g' % x

    def fv_cols(K, Y, Phi_):
        # --makerodvel: names, counts, scores u = G (Y - (1'Y) c Phi^-1 1)
        # and their covariance: with genotypes of covariance J Phi over the
        # samples, Var(u) = (Y'Phi Y - c (1'Y)^2) J, J the genotype
        # covariance (divisor N - 1)
        Pi1 = np.linalg.solve(Phi_, np.ones(n))
        c = 1 / Pi1.sum()
        U = Y - Y.sum() * c * Pi1
        Gk = Gimp[:, K]
        st = Gk.T @ U
        C = (Y @ Phi_ @ Y - c * Y.sum() ** 2) * np.cov(Gk.T, ddof=1).reshape(len(K), len(K))
        return [','.join('%.10g' % x for x in st),
                ','.join('%.10g' % C[i, j] for i in range(len(K)) for j in range(i + 1))]

    out = {}
    # ---- continuous: SKAT over Phi on the mixed-model residual, SKAT-O on P y
    s2, s2g = est('est_Q.txt')
    X = np.column_stack([np.ones(n), age])
    Y, P, b = lmm(Qv, X, s2, s2g)
    print('cont: sigma2 %g sigma2_g %g GLS b %s' % (s2, s2g, b))
    Phalf = R.psd_sqrt(P)
    yP = P @ Qv
    Pi1 = np.linalg.solve(Phi, np.ones(n))
    c = 1 / Pi1.sum()
    s0 = Y @ Phi @ Y - c * Y.sum() ** 2
    rows = []
    for g in genes:
        K = kept(g)
        w = wts[K]
        Gk = Gimp[:, K]
        gh = np.array([np.sum(np.where(miss[:, v], 0, G0[:, v]) * c * Pi1) for v in K])
        Dm = (Gk - gh) * w
        S = Dm.T @ Y
        Qs = S @ S
        lam = np.linalg.eigvalsh(np.cov(Dm.T, ddof=1).reshape(len(K), len(K)))
        p = R.imhof(Qs / s0, lam[lam > 1e-12 * lam.max()])
        row = [g[0], fmtv(Qs), fmtv(p)]
        recs, best, pO, _, _ = R.skato_sample_space(Gk * w, P, Phalf, yP, DEF_RHO)
        r0, r1 = recs[0], recs[-1]
        row += [fmtv(r0[1]), fmtv(r0[0]), fmtv(r0[2]['l']), fmtv(r1[1]), fmtv(r1[0]), fmtv(r1[2]['l']),
                fmtv(best), fmtv(pO)]
        row += fv_cols(K, Y, Phi)
        rows.append(row)
    out['cont'] = (['GENE', 'STAT_SKAT', 'P_SKAT', 'P_CALPHA', 'STAT_CALPHA', 'cAlphaDf', 'P_BURDEN',
                    'STAT_BURDEN', 'Burden_df', 'RHO_SKATO', 'P_SKATO', 'FV_STATS', 'FV_COVAR'], rows)

    # ---- Wu et al. with independent samples, no covariates, raw phenotype
    rows = []
    yc = Qv - Qv.mean()
    s2w = yc @ yc / (n - 1)
    P0 = np.eye(n) - np.ones((n, n)) / n
    for g in genes:
        K = kept(g)
        if miss[:, K].any():
            continue
        GW = Gimp[:, K] * wts[K]
        Qw = yc @ GW @ GW.T @ yc / s2w
        lam = np.linalg.eigvalsh(GW.T @ P0 @ GW)
        rows.append([g[0], fmtv(R.imhof(Qw, lam[lam > 1e-12 * lam.max()]))])
    out['wu'] = (['GENE', 'P_SKAT'], rows)

    # ---- RODVEL: score covariance
    s2, s2g = est('est_B.txt')
    Xb = np.ones((n, 1))
    Yb, _, b = lmm(Bv, Xb, s2, s2g)
    print('rodvel: sigma2 %g sigma2_g %g GLS b %s' % (s2, s2g, b))
    U = Yb - Yb.sum() * c * Pi1
    sB = Yb @ Phi @ Yb - c * Yb.sum() ** 2
    rows = []
    for g in genes:
        K = kept(g)
        Gk = Gimp[:, K]
        w = wts[K]
        m = len(K)
        u = (Gk.T @ U) * w
        J = np.cov(Gk.T, ddof=1).reshape(m, m)
        Jh = R.psd_sqrt(J)
        recs = []
        for r in DEF_RHO:
            Kr = np.diag(w) @ ((1 - r) * np.eye(m) + r * np.ones((m, m))) @ np.diag(w)
            lam = np.linalg.eigvalsh(Jh @ Kr @ Jh)
            L = R.liu_from_lambda(lam)
            Qr = ((1 - r) * np.sum(u * u) + r * np.sum(u) ** 2) / sB
            recs.append((Qr, R.liu_p(Qr, L), L))
        best = int(np.argmin([x[1] for x in recs]))
        # the residual of Z = J^(1/2) W through the sample-space routine with
        # P = I over an m-dimensional "sample": Z = I Z
        Z = Jh @ np.diag(w)
        _, _, pO, _, _ = R.skato_sample_space(Z, np.eye(m), np.eye(m), np.zeros(m), DEF_RHO,
                                              given=(recs, best))
        r0, r1 = recs[0], recs[-1]
        rows.append([g[0], fmtv(r0[1]), fmtv(r0[0]), fmtv(r0[2]['l']), fmtv(r1[1]), fmtv(r1[0]),
                     fmtv(r1[2]['l']), fmtv(DEF_RHO[best]), fmtv(pO)] + fv_cols(K, Yb, Phi))
    out['rodvel'] = (['GENE', 'P_RODVELC', 'STAT_RODVELC', 'cAlphaDf', 'P_RODVELB', 'STAT_RODVELB',
                      'Burden_df', 'RHO_RODVELO', 'P_RODVELO', 'FV_STATS', 'FV_COVAR'], rows)

    # ---- RODVELX on the X gene
    nd, dx = 5, 0.5
    divs = [k / (nd - 1) for k in range(nd)]
    wv = np.where(sex == 2, 2.0, 1.0)
    Phii = np.linalg.inv(Phi)
    PiW = Phii @ wv
    iww = 1 / (wv @ PiW)
    Sm = Phi - iww * np.outer(wv, wv)
    Mproj = np.eye(n) - iww * np.outer(wv, PiW)
    fv = np.where(sex[founder] == 2, 2 * dx, 1.0)
    fd = np.diag(Phi)[founder]
    fw = fv / fd
    fnorm = 1 / np.sum(fv * fv / fd)
    rows = []
    for g in genes:
        K = kept(g, x_only=True)
        if not any(chrom[v] == 23 for v in K) or not K:
            continue
        Gk = Gimp[:, K].T            # K x N
        ph = (Gk[:, founder] @ fw) * fnorm
        wt = stats.beta.pdf(ph, 1, 25)
        A = Gk @ Phii
        bb = A @ wv
        C = (A @ Gk.T - iww * np.outer(bb, bb)) / (n - 1)
        M = np.diag(wt) @ C @ np.diag(wt)
        lam = np.linalg.eigvalsh(M)
        sumM, tr2, sumM2 = M.sum(), np.trace(M @ M.T), (M @ M.T).sum()
        ys, ss = [], []
        row = [g[0]]
        pv = []
        for d in divs:
            y = Yb.copy()
            y[sex == 2] *= d
            q = y @ Sm @ y
            s = np.sqrt(1 / q)
            r = y @ Mproj
            t = s * (np.diag(wt) @ Gk) @ r
            Qc, Qb = np.sum(t * t), np.sum(t) ** 2
            pb = stats.chi2.sf(Qb / sumM, 1)
            pc = R.imhof(Qc, lam[lam > 1e-12 * lam.max()])
            # SKAT-O of the division: the score-covariance route with t, M
            Mh = R.psd_sqrt(M)
            recs = []
            for rho in DEF_RHO:
                Rr = (1 - rho) * np.eye(len(K)) + rho * np.ones((len(K), len(K)))
                L = R.liu_from_lambda(np.linalg.eigvalsh(Mh @ Rr @ Mh))
                Qr = (1 - rho) * Qc + rho * Qb
                recs.append((Qr, R.liu_p(Qr, L), L))
            best = int(np.argmin([x[1] for x in recs]))
            _, _, po, _, _ = R.skato_sample_space(Mh, np.eye(len(K)), np.eye(len(K)), np.zeros(len(K)),
                                                  DEF_RHO, given=(recs, best))
            row += [fmtv(pb), fmtv(pc), fmtv(po)]
            pv += [pc, pb]
            ys.append(y)
            ss.append(s)
        N2 = 2 * nd
        cm = np.zeros((N2, N2))
        for i in range(N2):
            for j in range(N2):
                a, b2 = i // 2, j // 2
                v = 1.0 if a == b2 else (ys[a] @ Sm @ ys[b2]) * ss[a] * ss[b2]
                ki, kj = i % 2 == 0, j % 2 == 0
                cm[i, j] = v * (tr2 if ki and kj else (sumM ** 2 if not ki and not kj else sumM2))
        rr = cm / np.sqrt(np.outer(np.diag(cm), np.diag(cm)))
        L = np.sum(np.log(pv))
        for coef in ([3.279, 0.711, 0], [3.263, 0.710, 0.027]):
            T = sum(coef[0] * rr[i, j] + coef[1] * rr[i, j] ** 2 + coef[2] * rr[i, j] ** 3
                    for i in range(N2) for j in range(i))
            var = 8 * nd + 2 * T
            E = 4 * nd
            row.append(fmtv(stats.chi2.sf(-2 * L / (var / (2 * E)), 2 * E * E / var)))
        rows.append(row)
    hdr = ['GENE']
    for d in divs:
        hdr += ['P_RODVELXB_%g' % d, 'P_RODVELXC_%g' % d, 'P_RODVELXO_%g' % d]
    out['rodvelx'] = (hdr + ['P_RODVEL_R1', 'P_RODVEL_R2'], rows)

    for k, (h, rows) in out.items():
        with open(os.path.join(HERE, 'ref_%s.tsv' % k), 'w') as H:
            H.write('\t'.join(h) + '\n')
            for r in rows:
                H.write('\t'.join(r) + '\n')
        print('%s: %d genes' % (k, len(rows)))


if __name__ == '__main__':
    main()
