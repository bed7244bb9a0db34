#!/usr/bin/python3
"""Reference values of the kernel and optimal kernel-burden gene tests.

Independent of korvan: everything is computed in SAMPLE space from the
published definitions, with numpy/scipy:
  - SKAT (Wu et al. 2011): Q = (y - ybar)' G W W G' (y - ybar) / s2,
    s2 = sum (y - ybar)^2 / (N - 1), p = P(sum lambda_k chi2_1 > Q) with
    lambda the eigenvalues of W G' P0 G W, by Imhof's inversion integral;
  - SKAT-O (Lee, Wu and Lin 2012): for each rho the kernel
    K_rho = G ((1 - rho) I + rho 1 1') G' over the null projection P,
    mixture weights = eigenvalues of P^(1/2) K_rho P^(1/2),
    Q_rho = (1 - rho) |G' y_P|^2 + rho (1' G' y_P)^2;
    moment matching of Liu, Tang and Zhang (2009), kurtosis-matched
    (a = 1/sqrt(s2), delta = 0) when s1^2 <= s2;
    the residual mixture of Z = P^(1/2) G, zbar the row means of Z,
    Pi = I - zbar zbar' / |zbar|^2, kappa ~ eigenvalues of Pi Z Z' Pi,
    VarRemain = 4 tr((I - Pi) ZZ' Pi ZZ'), tau_rho as in Lee et al.;
    p = 1 - int_0^inf F_kappa(h'(x)) f_chi2_1(x) dx with
    h(x) = min_rho (q_rho - tau_rho x) / (1 - rho) and
    h' = (h - MuQ) sqrt(VarQ - VarRemain) / sqrt(VarQ) + MuQ, F_kappa the
    moment-matched law of the residual, integrated by scipy quad at
    tolerance 1e-12; the reported p is min(1 - I, R pmin), not below pmin;
  - Brown's combination with the Kost-McDermott covariance polynomials.
The cases written for korvan hold what its variant-space routines take
(the weighted score vector t = G' y_P and M = G' P G); the sample-space
results above are what they must reproduce.  Also prints the largest
relative gap between sample-space and variant-space traces.

Run once: /usr/bin/python3 make_skat_ref.py   (writes skato_ref.txt,
skat_ref.txt, brown_ref.txt beside this script; log on stdout)
"""
import os
import numpy as np
from scipy import stats, integrate, linalg

HERE = os.path.dirname(os.path.abspath(__file__))
rng = np.random.default_rng(20261215)
DEF_RHO = [0, 0.01, 0.04, 0.09, 0.16, 0.25, 0.5, 1]


def liu_params(c1, c2, c3, c4):
    sigq = np.sqrt(2 * c2)
    s1 = c3 / c2 ** 1.5
    s2 = c4 / c2 ** 2
    if s1 * s1 > s2:
        a = 1 / (s1 - np.sqrt(s1 * s1 - s2))
        d = s1 * a ** 3 - a * a
        l = a * a - 2 * d
    else:
        a = 1 / np.sqrt(s2)
        d = 0.0
        l = a * a
    return dict(muQ=c1, sigQ=sigq, l=l, d=d, muX=l + d, sigX=np.sqrt(2) * a)


def liu_from_lambda(lam):
    return liu_params(*[np.sum(lam ** k) for k in (1, 2, 3, 4)])


def ncx_sf(x, l, d):
    return stats.chi2.sf(x, l) if d == 0 else stats.ncx2.sf(x, l, d)


def ncx_cdf(x, l, d):
    return stats.chi2.cdf(x, l) if d == 0 else stats.ncx2.cdf(x, l, d)


def ncx_isf(p, l, d):
    return stats.chi2.isf(p, l) if d == 0 else stats.ncx2.isf(p, l, d)


def liu_p(q, L):
    t = (q - L['muQ']) / L['sigQ'] * L['sigX'] + L['muX']
    return ncx_sf(t, L['l'], L['d'])


def imhof(q, lam):
    lam = np.asarray(lam, float)
    c = lam.max()              # scale-free: P(sum lam X > q) = P(sum (lam/c) X > q/c)
    lam, q = lam / c, q / c

    def f(u):
        th = 0.5 * np.sum(np.arctan(lam * u)) - 0.5 * q * u
        rh = np.prod((1 + lam * lam * u * u) ** 0.25)
        return np.sin(th) / (u * rh)
    # finite pieces up to where the integrand's envelope is below 1e-16
    v, u0 = 0.0, 0.0
    for u1 in list(np.arange(5.0, 2000.0, 5.0)):
        d, _ = integrate.quad(f, u0, u1, limit=500, epsabs=1e-14, epsrel=1e-12)
        v += d
        u0 = u1
        env = 1.0 / (u1 * np.prod((1 + lam * lam * u1 * u1) ** 0.25))
        if env < 1e-16:
            break
    return 0.5 + v / np.pi


def psd_sqrt(A):
    e, V = np.linalg.eigh(A)
    e = np.clip(e, 0, None)
    return (V * np.sqrt(e)) @ V.T


def skato_sample_space(G, P, Phalf, yP, rho, given=None):
    """G: N x m weighted genotypes; returns per-rho (stat, p, liu), best, p.
    given: (per-rho records, best index) of a kernel formed elsewhere, the
    residual mixture then comes from Z = Phalf G"""
    N, m = G.shape
    if given is None:
        v = G.T @ yP
        qs, qb = np.sum(v * v), np.sum(v) ** 2
        recs = []
        for r in rho:
            K = (1 - r) * G @ G.T + r * np.outer(G.sum(1), G.sum(1))
            lam = np.linalg.eigvalsh(Phalf @ K @ Phalf)
            L = liu_from_lambda(lam)
            Q = (1 - r) * qs + r * qb
            recs.append((Q, liu_p(Q, L), L, lam))
        ps = [x[1] for x in recs]
        best = int(np.argmin(ps))
    else:
        recs, best = given
        ps = [x[1] for x in recs]
    pmin = ps[best]
    Z = Phalf @ G
    zb = Z.mean(axis=1)
    zz = zb @ zb
    Pi = np.eye(N) - np.outer(zb, zb) / zz
    ZZ = Z @ Z.T
    lam_r = np.linalg.eigvalsh(Pi @ ZZ @ Pi)
    MuQ = np.sum(lam_r)
    VarRemain = 4 * np.trace((np.eye(N) - Pi) @ ZZ @ Pi @ ZZ)
    VarQ = 2 * np.sum(lam_r ** 2) + VarRemain
    Lr = liu_from_lambda(lam_r)
    tau = [r * m * m * zz + (1 - r) * np.sum((Z.T @ zb) ** 2) / zz for r in rho]
    qq = [(ncx_isf(pmin, x[2]['l'], x[2]['d']) - x[2]['muX']) * x[2]['sigQ'] / x[2]['sigX'] + x[2]['muQ']
          for x in recs]
    ratio = np.sqrt(VarQ - VarRemain) / np.sqrt(VarQ)

    def integrand(x):
        h = np.inf
        for q, t, r in zip(qq, tau, rho):
            if r == 1:
                term = np.inf if q - t * x > 0 else -np.inf
            else:
                term = (q - t * x) / (1 - r)
            h = min(h, term)
        if h == -np.inf:
            return 0.0
        hp = (h - MuQ) * ratio + MuQ
        tt = (hp - Lr['muQ']) / Lr['sigQ'] * Lr['sigX'] + Lr['muX']
        F = 0.0 if tt <= 0 else ncx_cdf(tt, Lr['l'], Lr['d'])
        return F * stats.chi2.pdf(x, 1)
    # the integrand vanishes past the point where the rho = 1 bound closes
    ub = np.inf
    for q, t, r in zip(qq, tau, rho):
        if r == 1:
            ub = q / t
    ub = min(ub, 400.0)

    # ... and past the point where h'(x) falls below the residual law's
    # support (F = 0); h is decreasing, so bisect for it and keep quad on
    # the support (its nodes could step over a short one)
    def tt_of(x):
        h = min((np.inf if q - t * x > 0 else -np.inf) if r == 1 else (q - t * x) / (1 - r)
                for q, t, r in zip(qq, tau, rho))
        return ((h - MuQ) * ratio + MuQ - Lr['muQ']) / Lr['sigQ'] * Lr['sigX'] + Lr['muX']
    if tt_of(ub) <= 0:
        lo, hi = 0.0, ub
        for _ in range(200):
            mid = (lo + hi) / 2
            if tt_of(mid) > 0:
                lo = mid
            else:
                hi = mid
        ub = hi
    I, _ = integrate.quad(integrand, 0, ub, limit=4000, epsabs=1e-12, epsrel=1e-12)
    # union bound above; below, the best rho's own p-value
    p = min(max(min(1 - I, len(rho) * pmin), pmin), 1.0)
    return recs, rho[best], p, 1 - I, (Z, ZZ)


def variant_space_traces(M, rho):
    out = []
    for r in rho:
        A = (1 - r) * M + r * np.outer(np.ones(len(M)), M.sum(0))
        A2 = A @ A
        out.append((np.trace(A), np.trace(A2), np.trace(A2 @ A), np.trace(A2 @ A2)))
    return out


def simulate_null_model(N):
    # families of 4 (two parents, two children) plus singletons
    Phi = np.eye(N)
    for f in range(0, N - 3, 8):
        Phi[f + 2, f] = Phi[f + 2, f + 1] = Phi[f + 3, f] = Phi[f + 3, f + 1] = 0.5
        Phi[f + 2, f + 3] = 0.5
        Phi[f, f + 2] = Phi[f + 1, f + 2] = Phi[f, f + 3] = Phi[f + 1, f + 3] = 0.5
        Phi[f + 3, f + 2] = 0.5
    X = np.column_stack([np.ones(N), rng.normal(size=N)])
    s2, s2g = 1.0, 0.6
    V = s2g * Phi + s2 * np.eye(N)
    Vi = np.linalg.inv(V)
    A = Vi @ X
    P = Vi - A @ np.linalg.inv(X.T @ Vi @ X) @ A.T
    P = (P + P.T) / 2
    return P, psd_sqrt(P), X, np.linalg.cholesky(V)


def genotypes(N, m):
    maf = rng.uniform(0.005, 0.2, size=m)
    G = rng.binomial(2, maf, size=(N, m)).astype(float)
    for j in range(m):   # no monomorphic column
        if G[:, j].sum() == 0:
            G[rng.integers(N), j] = 1
    f = G.mean(0) / 2
    w = stats.beta.pdf(f, 1, 25)
    return G, w


def fmt(v):
    return ' '.join('%.17g' % x for x in np.ravel(v))


def main():
    N = 300
    P, Phalf, X, Lv = simulate_null_model(N)
    lines = []
    worst = 0.0
    cases = [(2, DEF_RHO, 0), (3, DEF_RHO, 0), (5, DEF_RHO, 0.0), (8, DEF_RHO, 0.25),
             (12, DEF_RHO, 0), (20, DEF_RHO, 0.15), (6, [0, 0.25, 0.5, 0.75, 1], 0.2),
             (10, [0, 0.5, 1], 0), (15, DEF_RHO, 0.6), (4, [k / 9 for k in range(10)], 0.1),
             (7, [0, 0.3], 0.0), (9, DEF_RHO, 1.2)]
    for ci, (m, rho, beta) in enumerate(cases):
        G, w = genotypes(N, m)
        Gw = G * w
        y = X @ np.array([0.3, 0.2]) + Lv @ rng.normal(size=N)
        y += beta * (G - G.mean(0)).sum(1)
        yP = P @ y
        recs, best, p, p_int, _ = skato_sample_space(Gw, P, Phalf, yP, rho)
        t = Gw.T @ yP
        M = Gw.T @ P @ Gw
        M = (M + M.T) / 2
        for (tr_v, (_, _, _, lam)) in zip(variant_space_traces(M, rho), recs):
            tr_s = [np.sum(lam ** k) for k in (1, 2, 3, 4)]
            worst = max(worst, max(abs(a - b) / abs(b) for a, b in zip(tr_v, tr_s)))
        lines.append('case %d %d %d' % (ci, m, len(rho)))
        lines.append('rho ' + fmt(rho))
        lines.append('t ' + fmt(t))
        lines.append('M ' + fmt(M))
        lines.append('stat ' + fmt([x[0] for x in recs]))
        lines.append('pval ' + fmt([x[1] for x in recs]))
        lines.append('df ' + fmt([x[2]['l'] for x in recs]))
        lines.append('ncp ' + fmt([x[2]['d'] for x in recs]))
        lines.append('best %.17g' % best)
        lines.append('pskato %.17g' % p)
        lines.append('pint %.17g' % p_int)
        print('case %2d m=%2d R=%2d best rho %-6g pmin %.3e  P_SKATO %.6e (1-I %.6e)'
              % (ci, m, len(rho), best, min(x[1] for x in recs), p, p_int))
    with open(os.path.join(HERE, 'skato_ref.txt'), 'w') as H:
        H.write('\n'.join(lines) + '\n')
    print('largest relative gap, sample-space vs variant-space traces: %.2e' % worst)

    # SKAT with independent samples and no covariates (Wu et al. 2011)
    lines = []
    Ns = 200
    for gi, (m, beta) in enumerate([(3, 0), (6, 0.4), (10, 0), (15, 0.25), (2, 0.8)]):
        G, w = genotypes(Ns, m)
        y = rng.normal(size=Ns) + beta * (G - G.mean(0)).sum(1)
        yc = y - y.mean()
        s2 = yc @ yc / (Ns - 1)
        GW = G * w
        Q = yc @ GW @ GW.T @ yc / s2
        P0 = np.eye(Ns) - np.ones((Ns, Ns)) / Ns
        lam = np.linalg.eigvalsh(GW.T @ P0 @ GW)
        p = imhof(Q, lam)
        lines.append('gene %d %d %d' % (gi, Ns, m))
        lines.append('w ' + fmt(w))
        lines.append('G ' + ' '.join('%d' % x for x in G.T.ravel()))
        lines.append('y ' + fmt(y))
        lines.append('Q %.17g' % Q)
        lines.append('p %.17g' % p)
        print('SKAT gene %d m=%2d Q/s2 %.6g  p %.8e' % (gi, m, Q, p))
    with open(os.path.join(HERE, 'skat_ref.txt'), 'w') as H:
        H.write('\n'.join(lines) + '\n')

    # Brown's combination (Kost and McDermott 2002): Var of -2 sum ln p is
    # 4 n + 2 sum_{i>j} cov, cov ~ polynomial in r
    lines = []
    for bi, (n, kind) in enumerate([(2, 'I'), (10, 'I'), (10, 'corr'), (4, 'corr'), (6, 'corr')]):
        if kind == 'I':
            R = np.eye(n)
        else:
            A = rng.normal(size=(n, n + 2))
            C = A @ A.T
            d = np.sqrt(np.diag(C))
            R = C / np.outer(d, d)
        p = rng.uniform(0.001, 0.9, size=n)
        L = np.sum(np.log(p))
        out = []
        for coef in ([3.279, 0.711, 0], [3.263, 0.710, 0.027]):
            T = sum(coef[0] * R[i, j] + coef[1] * R[i, j] ** 2 + coef[2] * R[i, j] ** 3
                    for i in range(n) for j in range(i))
            var = 4 * n + 2 * T
            E = 2 * n
            scale = var / (2 * E)
            f = 2 * E * E / var
            out.append(stats.chi2.sf(-2 * L / scale, f))
        fisher = stats.chi2.sf(-2 * L, 2 * n)
        lines.append('brown %d %d' % (bi, n))
        lines.append('p ' + fmt(p))
        lines.append('r ' + fmt(R))
        lines.append('res ' + fmt(out + [fisher]))
        print('Brown %d n=%2d %-4s R1 %.10g R2 %.10g Fisher %.10g' % (bi, n, kind, out[0], out[1], fisher))
    with open(os.path.join(HERE, 'brown_ref.txt'), 'w') as H:
        H.write('\n'.join(lines) + '\n')
    print('numpy %s scipy %s' % (np.__version__, __import__('scipy').__version__))


if __name__ == '__main__':
    main()
