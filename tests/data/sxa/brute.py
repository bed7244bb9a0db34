#!/usr/bin/python3
# The best removal set of every case of cases.tsv by brute force: the set
# variance SV(S) = tr(K_SR K_RR^-1 K_RS) (R the complement of S, by
# np.linalg.solve on K_RR) of every set of T = N - --nsamp samples, the
# smallest value and how many sets reach it (within 1e-9 times the largest
# diagonal element of K).  K as in make_ref.py: twice the pedigree kinship
# for --kinship (its families share no entries, so the complement's inverse
# is the family-block one), the committed --cor files otherwise.
# Writes brute.tsv: CASE, T, SETS, MIN_SV, N_BEST, BEST (the first best set
# in lexicographic order of rows, as IIDs).
# Run: /usr/bin/python3 brute.py (in this folder; minutes for ped_12).
import itertools, os
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np
from make_ref import kinship2


def fam(pre):
    return [l.split()[:4] for l in open(pre + ".fam")]


def matrix(name, opt):
    f = fam(name)
    if "--kinship" in opt:
        return f, kinship2([(a, b, c, d, 0) for a, b, c, d in f])
    return f, np.loadtxt(opt.split()[1])


def sv_batch(K, sets):
    N = K.shape[0]
    S = np.array(sets)
    mask = np.zeros((len(sets), N), bool)
    np.put_along_axis(mask, S, True, axis=1)
    R = np.array([np.flatnonzero(~m) for m in mask])
    KRR = K[R[:, :, None], R[:, None, :]]
    KRS = K[R[:, :, None], S[:, None, :]]
    X = np.linalg.solve(KRR, KRS)
    return np.einsum("bij,bij->b", KRS, X)


rows = []
for line in open("cases.tsv"):
    tag, name, opt, n, _ = line.rstrip("\n").split("\t")
    f, K = matrix(name, opt)
    N = K.shape[0]
    T = N - int(n)
    tol = 1e-9 * np.abs(np.diag(K)).max()
    best, nbest, first, count = np.inf, 0, None, 0
    it = itertools.combinations(range(N), T)
    while True:
        chunk = list(itertools.islice(it, 50000))
        if not chunk:
            break
        v = sv_batch(K, chunk)
        count += len(chunk)
        m = v.min()
        if m < best - tol:
            best, nbest, first = m, 0, chunk[int(np.flatnonzero(v <= m + tol)[0])]
        nbest += int((np.abs(v - best) <= tol).sum())
    rows.append("%s\t%d\t%d\t%.12g\t%d\t%s" % (tag, T, count, best, nbest, ",".join(f[i][1] for i in first)))
    print(rows[-1], flush=True)
with open("brute.tsv", "w") as h:
    h.write("CASE\tT\tSETS\tMIN_SV\tN_BEST\tBEST\n")
    h.write("\n".join(rows) + "\n")
