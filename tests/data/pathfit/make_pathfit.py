#!/usr/bin/python3
# Independent numpy reference of the pathway model fits, and the toy data
# they run on.  Run once with /usr/bin/python3 (numpy); writes
#   pathfit_data.txt   the toy data (300 samples, 4 pathways x 5 genes with
#                      one gene in two pathways, a covariate, two continuous
#                      phenotypes (the second anti-correlated) and a 0/1 one)
#   pathfit_expect.txt the reference results of every case
# Records: "name count" on one line, the values on the next.
#
# QUINTAR starting values come from MT19937 seeded like the program's generator
# (init_genrand(seed), uniform on [0,1] as int32 / (2^32 - 1)), drawn in the
# documented order, so each reference fit starts where the program's does.
#
# QUINTAR: penalised GLM of pathway scores, alternating ridge-weight and
# penalised IRLS coefficient steps (normal/identity and binomial/logit
# families), solved here directly with numpy.linalg.solve.
# Each converged pathway is turned so that the sum of its genes' inner
# products with its score is positive (the sign of a score and of its
# coefficients is not identified), or, when that sum vanishes against its
# terms, so that its weight of largest magnitude is positive.
# GeSCA: alternating least squares of Hwang & Takane (2004, Psychometrika
# 69:81-99) with the ridge terms of Hwang (2009, Psychometrika 74:517-530),
# every step the exact minimiser of the penalised criterion f over its
# block: the weights of a component among those of score sum of squares N,
# w = (lw I + t KK')^-1 K (h' R_l Zs)' with t > -lw/e_max found by
# scipy.optimize.brentq on the eigendecomposition of KK' (numpy.linalg.eigh),
# so no sweep raises f; loadings without ridge; paths with lambda_B; sweeps
# accelerated by SQUAREM (an extrapolation kept only when it lowers f); the
# fit stops when a sweep moves no free estimate by more than 1e-10 (relative
# to max(1, |value|)), or after 5000 sweeps; each component with
# free weights is turned so that its manifest variables' inner products
# with its score sum to > 0 (the weight largest in magnitude decides when
# the sum vanishes); FIT = 1 - f/|Psi|^2, AFIT = 1 - (1-FIT) NJ/(NJ-T).
# A GeSCA fit starts from equally weighted components (no draw).
import numpy as np
from scipy.optimize import brentq

OUT = {}


def rec(name, v):
    OUT[name] = np.atleast_1d(np.asarray(v, dtype=float)).ravel()


class Unif:
    def __init__(self, seed):
        self.bg = np.random.MT19937()
        self.bg._legacy_seeding(seed)

    def __call__(self):
        return int(self.bg.random_raw()) / 4294967295.0


# ---------------------------------------------------------------- toy data
rng = np.random.default_rng(20261215)
N = 300
PW = [[0, 1, 2, 3, 4], [5, 6, 7, 8, 9], [10, 11, 12, 13, 14], [14, 15, 16, 17, 18]]
G = 19
X = rng.normal(size=(G, N))
cov = rng.normal(size=N)
lin = 0.6 * X[0:5].mean(0) - 0.4 * X[5:10].mean(0) + 0.5 * X[10:14].mean(0) + 0.3 * X[15:19].mean(0)
y = lin + 0.2 * cov + rng.normal(size=N)
y2 = -0.5 * y + 0.5 * X[0:5].mean(0) + rng.normal(size=N)
yb = (rng.uniform(size=N) < 1 / (1 + np.exp(-(1.5 * lin)))).astype(float)
for nm, v in [("X", X), ("cov", cov), ("y", y), ("y2", y2), ("yb", yb)]:
    rec(nm, v)

THR = 1e-4
CAP = 200


# ---------------------------------------------------------------- QUINTAR
def quintar_start(u, Xg, pw):
    K = len(pw)
    W = np.zeros((Xg.shape[0], K))
    for p in range(K):
        for g in pw[p]:
            W[g, p] = u()
    S = W.T @ Xg
    S *= np.sqrt(Xg.shape[1] / (S ** 2).sum(1))[:, None]
    return W, S


def mu_of(eta, fam):
    return eta.copy() if fam == 1 else 1 / (1 + np.exp(-eta))


def v_of(mu, fam):
    if fam == 1:
        return np.ones_like(mu)
    m = np.where(mu < 1e-4, mu + 1e-4, np.where(mu == 1.0, mu - 1e-4, mu))
    return m * (1 - m)


def qi_of(yv, mu, fam):
    if fam == 1:
        return -0.5 * ((yv - mu) ** 2).sum()
    return (yv * np.log(mu) + (1 - yv) * np.log(1 - mu)).sum()


def quintar_orient(Xg, W, S, pw):
    """The pathways whose weights, score and coefficients are to be negated"""
    turn = []
    for p, L in enumerate(pw):
        d = Xg[L] @ S[p]
        if abs(d.sum()) > 1e-12 * np.abs(d).sum():
            turn.append(d.sum() < 0)
        else:
            w = W[L, p]
            turn.append(w[np.argmax(np.abs(w))] < 0)
    return turn


def quintar1(seed, lg, lp, Xg, yv, fam, pw):
    u = Unif(seed)
    W, S = quintar_start(u, Xg, pw)
    K, n = S.shape
    B = np.linalg.solve(S @ S.T, S @ yv)
    a = yv.mean()
    eta = B @ S + a
    mu = mu_of(eta, fam)
    v = v_of(mu, fam)
    z = eta + (yv - mu) / v
    T = sum(len(l) for l in pw)
    prev = np.concatenate([np.zeros(T), [1.0], B])
    for it in range(CAP):
        for p in range(K):
            L = pw[p]
            Xp = Xg[L]
            r = z - a - sum(B[q] * S[q] for q in range(K) if q != p)
            A = B[p] ** 2 * (Xp * v) @ Xp.T + lg * np.eye(len(L))
            w = np.linalg.solve(A, B[p] * (Xp * v) @ r)
            s = w @ Xp
            w = w * np.sqrt(n / (s ** 2).sum())
            W[L, p] = w
            S[p] = w @ Xp
        D = np.vstack([np.ones(n), S])
        M = (D * v) @ D.T + lp * np.eye(K + 1)
        s = np.linalg.solve(M, (D * v) @ z)
        a, B = s[0], s[1:]
        eta = s @ D
        mu = mu_of(eta, fam)
        v = v_of(mu, fam)
        z = eta + (yv - mu) / v
        cur = np.concatenate([np.concatenate([W[l, p] for p, l in enumerate(pw)]), [a], B])
        crit = np.abs(cur - prev).sum()
        prev = cur
        if crit <= THR:
            for p, t in enumerate(quintar_orient(Xg, W, S, pw)):
                if t:
                    W[pw[p], p] *= -1
                    S[p] *= -1
                    B[p] *= -1
            cur = np.concatenate([np.concatenate([W[l, p] for p, l in enumerate(pw)]), [a], B])
            sc = W.T @ Xg
            dev = -2 * qi_of(yv, mu_of(B @ sc + a, fam), fam) + 1e-5
            return it + 1, B, cur[:T], dev, a
    raise RuntimeError("no convergence")


def quintar_multi(seed, lg, lp, Xg, Y, pw):
    u = Unif(seed)
    W, S = quintar_start(u, Xg, pw)
    K, n = S.shape
    P = Y.shape[0]
    B = np.linalg.solve(S @ S.T, S @ Y.T)           # K x P
    a = Y.mean(1)
    T = sum(len(l) for l in pw)
    prev = np.concatenate([np.zeros(T), np.ones(P), B.ravel()])
    for it in range(CAP):
        R0 = Y - a[:, None]
        for p in range(K):
            L = pw[p]
            Xp = Xg[L]
            s2 = (B[p] ** 2).sum()
            Bz = B.copy()
            Bz[p] = 0
            Rp = R0 - Bz.T @ S
            w = np.linalg.solve(s2 * Xp @ Xp.T + lg * np.eye(len(L)), Xp @ Rp.sum(0))
            s = w @ Xp
            w = w * np.sqrt(n / (s ** 2).sum())
            W[L, p] = w
            S[p] = w @ Xp
        D = np.vstack([np.ones(n), S])
        M = D @ D.T + lp * np.eye(K + 1)
        R = np.linalg.solve(M, D @ Y.T)
        a, B = R[0], R[1:]
        cur = np.concatenate([np.concatenate([W[l, p] for p, l in enumerate(pw)]), a, B.ravel()])
        crit = np.abs(cur - prev).sum()
        prev = cur
        if crit <= THR:
            E = Y - R.T @ D
            for p, t in enumerate(quintar_orient(Xg, W, S, pw)):
                if t:
                    W[pw[p], p] *= -1
                    S[p] *= -1
                    B[p] *= -1
            cur = np.concatenate([np.concatenate([W[l, p] for p, l in enumerate(pw)]), a, B.ravel()])
            rc = E @ E.T / (n - K - 1)
            Mi = np.linalg.inv(M)
            var = np.diag(Mi @ M @ Mi)
            sc = W.T @ Xg
            dev = ((Y - a[:, None] - B.T @ sc) ** 2).sum()
            return it + 1, B.T.ravel(), cur[:T], dev, var, rc
    raise RuntimeError("no convergence")


# ---------------------------------------------------------------- GeSCA
def scaled_weights(M, r, lw, n):
    """argmin lw |w|^2 - 2 w'r over w'Mw = n"""
    e, V = np.linalg.eigh(M)
    g = V.T @ r
    e = np.maximum(e, 0)
    if lw == 0:
        keep = e > 1e-12 * e.max()
        w = V[:, keep] @ (g[keep] / e[keep])
        return w * np.sqrt(n / (w @ M @ w))

    def phi(t):
        return (e * g ** 2 / (lw + t * e) ** 2).sum() - n
    lo = -lw / e.max()
    hi = max(1.0, (g ** 2).sum() / (2 * lw * n))
    while phi(hi) > 0:
        hi *= 2
    a = lo + 1e-13 * (hi - lo)
    if phi(a) <= 0:
        raise RuntimeError("no interior root of the secular equation")
    t = brentq(phi, a, hi, xtol=1e-300, rtol=1e-15, maxiter=500)
    w = V @ (g / (lw + t * e))
    return w * np.sqrt(n / (w @ M @ w))


def gesca(seed, lb, lw, Z, W0, B0, C0, wpat, bpat, cpat, n):
    # the start: equal free weights (scaled to score sum of squares N), the
    # free loadings and paths from their steps on those scores; seed unused
    J, Nn = Z.shape
    nB = W0.shape[0]
    off = J if nB > n else 0
    W, B, C = W0.copy(), B0.copy(), C0.copy()
    hasL = C0.shape[0] > 0
    Zs = Z - Z.mean(1, keepdims=True)
    Zs = Zs / Zs.std(1, ddof=1, keepdims=True) * np.sqrt(Nn / (Nn - 1))
    for i in range(n):
        if wpat[i]:
            sc = np.ones(len(wpat[i])) @ Zs[wpat[i]]
            W[off + i, wpat[i]] = np.sqrt(Nn / (sc @ sc))
    F0 = W @ Zs
    if hasL:
        for j in range(J):
            L = [k for k in range(nB) if C0[j, k] == 99]
            if L:
                C[j, L] = np.linalg.solve(F0[L] @ F0[L].T, F0[L] @ Zs[j])
    for t in range(nB):
        Q = [k for k in range(nB) if B0[t, k] == 99]
        if Q:
            B[t, Q] = np.linalg.solve(F0[Q] @ F0[Q].T + lb * np.eye(len(Q)), F0[Q] @ F0[t])

    def mats():
        A = np.vstack([C, B]) if hasL else B.copy()
        V = np.vstack([np.eye(J), W]) if hasL else W.copy()
        return A, V
    def sweep():
        for l in range(nB):
            if l < off or len(wpat[l - off]) == 0:
                continue
            P = wpat[l - off]
            rl = J + l if hasL else l
            A, V = mats()
            e = np.zeros(A.shape[0])
            e[rl] = 1
            h = e - A[:, l]
            Rl = (A @ W - V) - np.outer(A[:, l], W[l]) + np.outer(e, W[l])
            K = Zs[P]
            W[l, P] = scaled_weights(K @ K.T, K @ (h @ Rl @ Zs), lw, Nn)
        F = W @ Zs
        if hasL:
            for j in range(J):
                L = [k for k in range(nB) if C0[j, k] == 99]
                if L:
                    Gm = F[L]
                    C[j, L] = np.linalg.solve(Gm @ Gm.T, Gm @ Zs[j])
        for t in range(nB):
            Q = [k for k in range(nB) if B0[t, k] == 99]
            if Q:
                Gm = F[Q]
                B[t, Q] = np.linalg.solve(Gm @ Gm.T + lb * np.eye(len(Q)), Gm @ F[t])
        A, V = mats()
        penw = sum((W[off + i, wpat[i]] ** 2).sum() for i in range(n))
        penb = sum(B[p // nB, p % nB] ** 2 for p in bpat)
        return ((V @ Zs - A @ F) ** 2).sum() + lb * penb + lw * penw

    def state():
        return np.concatenate([W.ravel(), B.ravel(), C.ravel()])

    def put(t):
        nw, nb = W.size, B.size
        W[:] = t[:nw].reshape(W.shape)
        B[:] = t[nw:nw + nb].reshape(B.shape)
        C[:] = t[nw + nb:].reshape(C.shape)

    def moved(a, b):
        return (np.abs(b - a) > 1e-10 * np.maximum(1, np.abs(b))).any()

    # SQUAREM, scheme S3 with backtracking of the step length towards -1
    # (Varadhan & Roland 2008, Scand J Stat 35:335-353): two sweeps from
    # t0, the extrapolated point (weights rescaled) followed by one sweep,
    # kept when that sweep ends at or below f(t2)
    sweeps, prev = 0, 1e15
    t0 = state()
    while True:
        f = sweep()
        sweeps += 1
        assert f <= prev * (1 + 1e-12), "the criterion rose in sweep %d" % sweeps
        prev = f
        t1 = state()
        if sweeps >= 5000 or not moved(t0, t1):
            break
        f = sweep()
        sweeps += 1
        assert f <= prev * (1 + 1e-12), "the criterion rose in sweep %d" % sweeps
        prev = f
        t2 = state()
        if sweeps >= 5000 or not moved(t1, t2):
            break
        f2 = f
        r, v = t1 - t0, t2 - 2 * t1 + t0
        a = -np.sqrt((r @ r) / (v @ v)) if v @ v > 0 else -1.0
        took = False
        while a < -1 and sweeps < 5000:
            put(t0 - 2 * a * r + a * a * v)
            for i in range(n):
                if wpat[i]:
                    K = Zs[wpat[i]]
                    sc = W[off + i, wpat[i]] @ K
                    W[off + i, wpat[i]] *= np.sqrt(Nn / (sc @ sc))
            fx = sweep()
            sweeps += 1
            if fx <= f2:
                f, took = fx, True
                break
            a = (a - 1) / 2
        if not took:
            put(t2)
            f = f2
        prev = f
        t0 = state()
        if sweeps >= 5000:
            break
    F = W @ Zs
    A, V = mats()
    Psi = V @ Zs
    fit = 1 - f / (Psi ** 2).sum()
    nL = int((C0 == 99).sum()) if hasL else 0
    T = sum(len(l) for l in wpat) + len(bpat) + nL
    afit = 1 - (1 - fit) * (Nn * J) / (Nn * J - T)
    lr2 = ((B @ F) ** 2).sum(1) / (F ** 2).sum(1)
    mr2 = ((C @ F) ** 2).sum(1) / (Zs ** 2).sum(1) if hasL else None
    # orientation: the manifest variables of a component go with its score
    for i in range(n):
        l = off + i
        if not wpat[i]:
            continue
        d = Zs[wpat[i]] @ F[l]
        if abs(d.sum()) > 1e-12 * np.abs(d).sum():
            turn = d.sum() < 0
        else:
            wl = W[l, wpat[i]]
            turn = wl[np.argmax(np.abs(wl))] < 0
        if turn:
            W[l, wpat[i]] *= -1
            for k in range(nB):
                if B0[l, k] == 99:
                    B[l, k] *= -1
                if B0[k, l] == 99:
                    B[k, l] *= -1
            if hasL:
                for j in range(J):
                    if C0[j, l] == 99:
                        C[j, l] *= -1
    wts = np.concatenate([W[off + i, wpat[i]] for i in range(n)])
    pth = np.array([B[p // nB, p % nB] for p in bpat])
    ld = np.zeros(J)
    q = 0
    if hasL:
        for j in range(J):
            for l in cpat[j]:
                ld[q] = C[j, l]
                q += 1
    return sweeps, fit, afit, wts, pth, ld, lr2, mr2


def gesca_case(name, seed, lb, lw, phen, loads, gg):
    """Genes, covariate and phenotype rows; components: 4 pathways, the
    covariate, the phenotype; paths pathway/covariate -> phenotype"""
    Z = np.vstack([X, cov[None, :]] + [p[None, :] for p in phen])
    J = Z.shape[0]
    n = 6
    ph = list(range(G + 1, J))
    wpat = [list(l) for l in PW] + [[], ph if len(ph) > 1 else []]
    Wm = np.zeros((n, J))
    for i, l in enumerate(PW):
        Wm[i, l] = 99
    Wm[4, G] = 1
    if len(ph) > 1:
        Wm[5, ph] = 99
    else:
        Wm[5, ph[0]] = 1
    off = J if gg else 0
    nB = off + n
    W0 = np.zeros((nB, J))
    if gg:
        W0[:J, :J] = np.eye(J)
    W0[off:] = Wm
    B0 = np.zeros((nB, nB))
    bpat = []
    if gg:
        B0[1, 0] = 99
        bpat.append(1 * nB + 0)
    for s in range(5):
        B0[off + 5, off + s] = 99
        bpat.append((off + 5) * nB + off + s)
    cpat = [[] for _ in range(J)]
    if loads == "phen":
        C0 = np.zeros((J, nB))
        for j in ph:
            C0[j, off + 5] = 99
            cpat[j] = [off + 5]
    elif loads == "genes":
        C0 = np.zeros((J, nB))
        for i, l in enumerate(PW):
            for g in l:
                if not cpat[g]:
                    C0[g, off + i] = 99
                    cpat[g] = [off + i]
    else:
        C0 = np.zeros((0, nB))
    sw, fit, afit, wts, pth, ld, lr2, mr2 = gesca(seed, lb, lw, Z, W0, B0, C0, wpat, bpat,
                                                  cpat, n)
    rec(name + ".sweeps", sw)
    rec(name + ".fit", fit)
    rec(name + ".afit", afit)
    rec(name + ".weights", wts)
    rec(name + ".paths", pth)
    rec(name + ".loadings", ld)
    rec(name + ".latentR2", lr2)
    if mr2 is not None:
        rec(name + ".manifestR2", mr2)


if __name__ == "__main__":
    for name, seed, fam, yv in [("q1", 11, 1, y), ("q2", 12, 2, yb)]:
        it, B, w, dev, a = quintar1(seed, 0.5, 2.0, X, yv, fam, PW)
        rec(name + ".iter", it)
        rec(name + ".coef", B)
        rec(name + ".weights", w)
        rec(name + ".dev", dev)
    it, B, w, dev, var, rc = quintar_multi(13, 0.5, 2.0, X, np.vstack([y, y2]), PW)
    rec("qm.iter", it)
    rec("qm.coef", B)
    rec("qm.weights", w)
    rec("qm.dev", dev)
    rec("qm.var", var)
    rec("qm.rescov", rc)
    gesca_case("gf", 21, 1.0, 2.0, [y], None, False)
    gesca_case("gr", 22, 1.0, 2.0, [y], "genes", False)
    gesca_case("gm", 23, 1.0, 2.0, [y, y2], "phen", False)
    gesca_case("gg", 24, 1.0, 2.0, [y], None, True)
    # no weight penalty (the rescaled least-squares weights), and penalties
    # large enough to pull the weights off the least-squares direction
    gesca_case("g0", 25, 1.0, 0.0, [y], None, False)
    gesca_case("gl", 26, 100.0, 1000.0, [y], "genes", False)
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    data = {k: v for k, v in OUT.items() if "." not in k}
    exp = {k: v for k, v in OUT.items() if "." in k}
    for fn, d in [("pathfit_data.txt", data), ("pathfit_expect.txt", exp)]:
        with open(os.path.join(here, fn), "w") as fh:
            fh.write("# made by make_pathfit.py with numpy %s\n" % np.__version__)
            for k, v in d.items():
                fh.write("%s %d\n%s\n" % (k, v.size, " ".join("%.17g" % x for x in v)))
