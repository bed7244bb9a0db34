#!/usr/bin/python3
"""Reference SKAT-O columns of the multi-phenotype RODVEL forms (--mfhom,
--mfhet) on the gene-level fixture (gene/, 200 samples, 30 genes, --cor
kin.txt), computed with numpy/scipy from the dense definitions, independently
of korvan:
  F = Y - (Y 1) c (Phi^-1 1)', c = 1 / 1'Phi^-1 1 (P x N), Sigma =
  Y (Phi - c 11') Y', S the m x N genotypes (missing: twice the frequency),
  J their covariance (divisor N - 1), W = diag(Beta(1, 25) weights).
  homogeneous: U = S F'1, K_rho = W ((1 - rho) I + rho 11') W,
    Q_rho = U' K_rho U / 1'Sigma 1, mixture of the eigenvalues of
    J^(1/2) K_rho J^(1/2), residual of Z = J^(1/2) W;
  heterogeneous: v = vec of F S' (variant j, phenotype k at j P + k),
    Jout = J (x) Sigma, D = W (x) I_P, K_rho = D R_rho D with R_rho of
    the full m P dimension, Q_rho = v' K_rho v, eigenvalues of
    Jout^(1/2) K_rho Jout^(1/2), residual of Z = Jout^(1/2) D (the Kronecker
    matrices formed in full).
The SKAT-O integral is that of make_skat_ref.py (1e-12 quadrature).
Runs (the e2e test repeats them; every sample has every value):
  hom   --pname Q,AGE --nolmm --mfhom        (Y raw)
  het   --pname Q,AGE,B --nolmm --mfhet      (B as 0/1)
  pvhom, pvhet --pname B,Q --prevalence 0.1,0.2 --mfhom / --mfhet
        (B: case 0.9, control -0.1; Q continuous, raw)
all with --cor kin.txt --genetest --betaweight 1,25.
Writes ref_mf_<run>.tsv.  Run once: /usr/bin/python3 make_mf_ref.py
"""
import os
import sys
import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_skat_ref as R          # noqa: E402
from make_gene_ref import read_bed  # noqa: E402

DATA = os.path.join(HERE, 'gene')
RHO = R.DEF_RHO


def fmtv(x):
    return 'NA' if not np.isfinite(x) else '%.10g' % x


def skato(t_kernels, Z, m):
    """t_kernels: per rho (Q, eigenvalues); the residual from Z"""
    recs = []
    for Q, lam in t_kernels:
        L = R.liu_from_lambda(lam)
        recs.append((Q, R.liu_p(Q, L), L))
    best = int(np.argmin([x[1] for x in recs]))
    n = Z.shape[0]
    _, _, pO, _, _ = R.skato_sample_space(Z, np.eye(n), np.eye(n), np.zeros(n), RHO, given=(recs, best))
    r0, r1 = recs[0], recs[-1]
    return [fmtv(r0[1]), fmtv(r0[0]), fmtv(r0[2]['l']), fmtv(r1[1]), fmtv(r1[0]), fmtv(r1[2]['l']),
            fmtv(RHO[best]), fmtv(pO)]


def main():
    fam, bim, G0 = read_bed()
    n = len(fam)
    tr = [l.split() for l in open(os.path.join(DATA, 'traits.txt'))][1:]
    col = {'B': np.array([float(t[2]) - 1 for t in tr]),
           'Q': np.array([float(t[3]) for t in tr]),
           'AGE': np.array([float(t[4]) for t in tr])}
    Phi = np.loadtxt(os.path.join(DATA, 'kin.txt'))
    genes = [l.split() for l in open(os.path.join(DATA, 'genes.txt'))]
    vidx = {b[1]: k for k, b in enumerate(bim)}
    chrom = np.array([int(b[0]) for b in bim])
    founder = np.array([f[2] == '0' and f[3] == '0' for f in fam])
    f_all = np.nanmean(G0, axis=0) / 2
    f_fnd = np.nanmean(G0[founder], axis=0) / 2
    Gimp = np.where(np.isnan(G0), 2 * f_all, G0)
    wts = stats.beta.pdf(f_fnd, 1, 25)
    in_data = np.nansum(G0, axis=0) > 0

    def kept(g):
        out = []
        for v in (vidx[s] for s in g[1:] if in_data[vidx[s]]):
            if np.nansum(G0[:, v] > 0) > 0 or 1 <= chrom[v] <= 22:
                out.append(v)
        return out

    Pi1 = np.linalg.solve(Phi, np.ones(n))
    c = 1 / Pi1.sum()
    Pc = Phi - c * np.ones((n, n))
    Bprev = np.where(col['B'] == 1, 0.9, -0.1)
    runs = {'hom': ('hom', [col['Q'], col['AGE']]),
            'het': ('het', [col['Q'], col['AGE'], col['B']]),
            'pvhom': ('hom', [Bprev, col['Q']]),
            'pvhet': ('het', [Bprev, col['Q']])}
    hdr = ['GENE', 'P_CALPHA', 'STAT_CALPHA', 'cAlphaDf', 'P_BURDEN', 'STAT_BURDEN', 'Burden_df',
           'RHO_SKATO', 'P_SKATO']
    for name, (form, ys) in runs.items():
        Y = np.array(ys)                       # P x N
        P = Y.shape[0]
        F = Y - np.outer(Y.sum(1), c * Pi1)
        Sig = Y @ Pc @ Y.T
        rows = []
        for g in genes:
            K = kept(g)
            m = len(K)
            if m == 1:
                rows.append([g[0]] + ['NA'] * 8)
                continue
            S = Gimp[:, K].T                   # m x N
            J = np.cov(S, ddof=1)
            W = np.diag(wts[K])
            kern = []
            if form == 'hom':
                U = S @ F.sum(0)
                s = Sig.sum()
                Jh = R.psd_sqrt(J)
                for r in RHO:
                    Kr = W @ ((1 - r) * np.eye(m) + r * np.ones((m, m))) @ W
                    kern.append((U @ Kr @ U / s, np.linalg.eigvalsh(Jh @ Kr @ Jh)))
                Z = Jh @ W
            else:
                v = (F @ S.T).T.reshape(-1)    # element j P + k
                Jo = np.kron(J, Sig)
                D = np.kron(W, np.eye(P))
                Joh = R.psd_sqrt(Jo)
                d = m * P
                for r in RHO:
                    Kr = D @ ((1 - r) * np.eye(d) + r * np.ones((d, d))) @ D
                    kern.append((v @ Kr @ v, np.linalg.eigvalsh(Joh @ Kr @ Joh)))
                Z = Joh @ D
            rows.append([g[0]] + skato(kern, Z, m))
        with open(os.path.join(HERE, 'ref_mf_%s.tsv' % name), 'w') as H:
            H.write('\t'.join(hdr) + '\n')
            for r in rows:
                H.write('\t'.join(r) + '\n')
        print('%s (%s, %d phenotypes): %d genes' % (name, form, P, len(rows)))


if __name__ == '__main__':
    main()
