#!/usr/bin/python3
"""References of the family QLS and MQLS tests on fam (make_fixture.py),
from the published definitions, with numpy (independently of the program).

K: twice the kinship of the pedigree (recursive kinship, parents before
children), prevalence K = 0.1, heritability h2 = 0.5, t with P(Z > t) = K.
Genotype g: copies of the first allele, flipped to the second when its
founder frequency exceeds 0.5; a missing g is 2 p_all (all-sample
frequency).  Phenotype y: 2 case -> 1, 1 control -> 0, -9 missing.

MQLS (Thornton & McPeek 2007, prevalence coding): Y = 1 case, -K/(1-K)
control, 0 missing; p = w'g/2 with w = K^-1 1/(1'K^-1 1) (BLUE);
T = (g - 2p 1)'Y / sqrt(2p(1-p) (Y'KY - (1'Y)^2/(1'K^-1 1))).
With samples missing g (exact mode), over the genotyped o only, with Y_o
replaced by Y_o + K_oo^-1 K_om Y_m.

FQLS: the same statistic of a family phenotype: adjusted phenotype (case
1, control 0, missing K) minus the probability of being affected under
the liability-threshold model l ~ N(0, h2 R + I) given the relatives:
  type I  - each member given the other phenotyped members of its family
            (a member of a family with at most one phenotyped member: K);
  type II - non-probands given the probands (probands: adj - K; missing
            phenotype: 0).
Members are taken founders first, then layer by layer, each layer in IID
order (the approximation depends on the order).  The moments of the
conditioning liabilities (mu_O, V_O) follow the
sequential approximation: whiten S = L L', u = L^-1 t 1, truncate each
whitened liability (lambda = phi/(1-Phi) case, -phi/Phi control, variance
1 - lambda^2 + lambda u), mean L lambda, covariance L diag(v) L'; a single
member likewise (its S = h2 R_ii + 1).  The member's mean is
c'M^-1 mu_O and its variance s - c'(M^-1 - M^-1 V_O M^-1)c.

Writes ref_fast.tsv (missing g replaced, all samples), ref_exact.tsv
(exact mode) with VARIANT NMISS MQLS FQLS FQLSPRO (NA: not formed) and
moments.txt: those moments against 10^6 simulated liabilities.
Run: /usr/bin/python3 make_ref.py
"""
import math
import os
from statistics import NormalDist
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
PREV, H2 = 0.1, 0.5
ND = NormalDist()
T = ND.inv_cdf(1 - PREV)


def pdf(x):
    return math.exp(-0.5 * x * x) / math.sqrt(2 * math.pi)


def read_bed(name):
    """fam and bim rows and the samples x variants copies of the first
    allele (NaN missing) of the fileset HERE/name"""
    fam = [l.split() for l in open(os.path.join(HERE, name + ".fam"))]
    bim = [l.split() for l in open(os.path.join(HERE, name + ".bim"))]
    n, M = len(fam), len(bim)
    raw = np.fromfile(os.path.join(HERE, name + ".bed"), dtype=np.uint8)
    nb = (n + 3) // 4
    code = np.array([2.0, np.nan, 1.0, 0.0])
    G = np.empty((n, M))
    for j in range(M):
        blk = raw[3 + j * nb: 3 + (j + 1) * nb]
        G[:, j] = [code[(blk[i // 4] >> (2 * (i % 4))) & 3] for i in range(n)]
    return fam, bim, G


def read():
    fam, bim, G = read_bed("fam")
    tr = {}
    for l in list(open(os.path.join(HERE, "traits.txt")))[1:]:
        f = l.split()
        tr[(f[0], f[1])] = (int(f[2]), int(f[3]))
    return fam, bim, G, tr


def kinship2(fam):
    n = len(fam)
    key = {(f[0], f[1]): i for i, f in enumerate(fam)}
    par = [(key.get((f[0], f[2])), key.get((f[0], f[3]))) for f in fam]
    phi = np.zeros((n, n))
    for i in range(n):
        a, b = par[i]
        for j in range(i):
            v = 0.0
            if a is not None:
                v = 0.5 * (phi[a, j] + phi[b, j])
            phi[i, j] = phi[j, i] = v
        phi[i, i] = 0.5 * (1 + (phi[a, b] if a is not None else 0.0))
    return 2 * phi


def moments(idx, y, R):
    S = H2 * R[np.ix_(idx, idx)] + np.eye(len(idx))
    L = np.linalg.cholesky(S)
    u = np.linalg.solve(L, np.full(len(idx), T))
    lam = np.array([pdf(ui) / (1 - ND.cdf(ui)) if y[i] == 1 else -pdf(ui) / ND.cdf(ui)
                    for ui, i in zip(u, idx)])
    v = 1 - lam ** 2 + lam * u
    return L @ lam, L @ np.diag(v) @ L.T


def cond(i, O, y, R):
    M = H2 * R[np.ix_(O, O)] + np.eye(len(O))
    c = H2 * R[i, O]
    s = H2 * R[i, i] + 1
    mu_o, V = moments(O, y, R)
    Mi = np.linalg.inv(M)
    return c @ Mi @ mu_o, s - c @ (Mi - Mi @ V @ Mi) @ c


def traversal(fam):
    """Members of each family in the order the conditioning uses (the
    sequential approximation depends on it): founders first, then layer
    by layer away from them, each layer in IID (byte) order, each once"""
    fams = {}
    for i, f in enumerate(fam):
        fams.setdefault(f[0], []).append(i)
    kids = {i: [j for j in mem if fam[j][1] != fam[i][1] and fam[i][1] in (fam[j][2], fam[j][3])]
            for mem in fams.values() for i in mem}
    order = {}
    for fid, mem in fams.items():
        seen, out = set(), []
        layer = sorted((i for i in mem if fam[i][2] == "0"), key=lambda i: fam[i][1].encode())
        while layer:
            nxt = {}
            for i in layer:
                if i in seen:
                    continue
                seen.add(i)
                out.append(i)
                for c in kids[i]:
                    if c not in seen:
                        nxt[fam[c][1]] = c
            layer = [nxt[k] for k in sorted(nxt, key=lambda k: k.encode())]
        order[fid] = out
    return order


def family_pheno(fam, y, pro, R):
    n = len(fam)
    adj = np.where(np.isnan(y), PREV, y)
    t1, t2 = np.zeros(n), np.zeros(n)
    for mem in traversal(fam).values():
        ph = [i for i in mem if not np.isnan(y[i])]
        for i in mem:
            O = [j for j in ph if j != i]
            if len(mem) < 2 or len(ph) <= 1:
                t1[i] = adj[i] - PREV
            else:
                mu, var = cond(i, O, y, R)
                t1[i] = adj[i] - (1 - ND.cdf((T - mu) / math.sqrt(var)))
        P = [i for i in mem if pro[i]]
        for k in mem:
            if np.isnan(y[k]):
                t2[k] = 0.0
            elif pro[k]:
                t2[k] = adj[k] - PREV
            else:
                mu, var = cond(k, P, y, R)
                t2[k] = adj[k] - (1 - ND.cdf((T - mu) / math.sqrt(var)))
    return t1, t2


def stat(K, g, Y):
    Ki = np.linalg.inv(K)
    one = np.ones(len(g))
    tot = one @ Ki @ one
    p = (Ki @ one / tot) @ g / 2
    if p <= 0:
        return float("nan")
    var = 2 * p * (1 - p) * (Y @ K @ Y - (one @ Y) ** 2 / tot)
    if not var > 0:
        return float("nan")
    return (g - 2 * p) @ Y / math.sqrt(var)


def fmt(x):
    return "NA" if math.isnan(x) else "%.10g" % x


def simulate(out):
    rng = np.random.default_rng(7)
    N = 1000000
    out.write("# moments of a relative's liability given the others' status, "
              "formula vs 1e6 simulated liabilities (h2 0.5, K 0.1)\n")
    out.write("case\tformula_mean\tsim_mean\tformula_var\tsim_var\n")
    # two relatives (R 0.5), the other a case; three: parents and child
    for name, R, y, i in (("pair_case", np.array([[1, .5], [.5, 1]]), [np.nan, 1], 0),
                          ("pair_control", np.array([[1, .5], [.5, 1]]), [np.nan, 0], 0),
                          ("trio_child_given_case_control", np.array([[1, 0, .5], [0, 1, .5], [.5, .5, 1]]),
                           [1, 0, np.nan], 2)):
        m = len(y)
        S = H2 * R + np.eye(m)
        l = rng.multivariate_normal(np.zeros(m), S, N)
        keep = np.ones(N, bool)
        O = [j for j in range(m) if j != i]
        for j in O:
            keep &= (l[:, j] > T) == (y[j] == 1)
        mu, var = cond(i, O, np.array(y), R)
        out.write("%s\t%.4f\t%.4f\t%.4f\t%.4f\n" % (name, mu, l[keep, i].mean(), var, l[keep, i].var()))


def main():
    fam, bim, G, tr = read()
    n, M = G.shape
    founder = np.array([f[2] == "0" for f in fam])
    obs = ~np.isnan(G)
    pf = np.nansum(G[founder], 0) / (2 * obs[founder].sum(0))
    G[:, pf > 0.5] = 2 - G[:, pf > 0.5]
    pall = np.nansum(G, 0) / (2 * obs.sum(0))
    aff = np.array([tr[(f[0], f[1])][0] for f in fam], float)
    y = np.where(aff == 2, 1.0, np.where(aff == 1, 0.0, np.nan))
    pro = np.array([tr[(f[0], f[1])][1] for f in fam])
    K = kinship2(fam)
    Ymq = np.where(np.isnan(y), 0.0, np.where(y == 1, 1.0, -PREV / (1 - PREV)))
    t1, t2 = family_pheno(fam, y, pro, K)
    with open(os.path.join(HERE, "ref_fast.tsv"), "w") as fo, \
            open(os.path.join(HERE, "ref_exact.tsv"), "w") as fe:
        for o in (fo, fe):
            o.write("VARIANT\tNMISS\tMQLS\tFQLS\tFQLSPRO\n")
        for j in range(M):
            g = np.where(obs[:, j], G[:, j], 2 * pall[j])
            nm = int((~obs[:, j]).sum())
            r = [stat(K, g, Y) for Y in (Ymq, t1, t2)]
            fo.write("%s\t%d\t%s\n" % (bim[j][1], nm, "\t".join(fmt(x) for x in r)))
            o_ = obs[:, j]
            if nm:
                m_ = ~o_
                Kom = K[np.ix_(o_, m_)]
                Koo = K[np.ix_(o_, o_)]
                Yo = Ymq[o_] + np.linalg.inv(Koo) @ Kom @ Ymq[m_]
                r = [stat(Koo, G[o_, j], Y) for Y in (Yo, t1[o_], t2[o_])]
            fe.write("%s\t%d\t%s\n" % (bim[j][1], nm, "\t".join(fmt(x) for x in r)))
    with open(os.path.join(HERE, "moments.txt"), "w") as o:
        o.write("# numpy %s\n" % np.__version__)
        simulate(o)


if __name__ == "__main__":
    main()
