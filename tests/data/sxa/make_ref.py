#!/usr/bin/python3
# Fixtures of the study-design sample selection (--sxa) and the references
# an independent numpy implementation of its definitions gives for them.
#
# The definitions, evaluated literally:
#   SV(S)  = tr(K_SR K_RR^-1 K_RS), R the complement of S (np.linalg.solve)
#   condvar_i = K_ii - k_i' K_(-i)^-1 k_i
#   effective size of m samples = 1 + (m-1)(1 - v/m), v the sample variance
#     (divisor m-1) of the eigenvalues of their block of K (np.linalg.eigvalsh,
#     values below 2^-52 times the largest set to 0); 1 for one sample
# and the search: every start in the order of increasing conditional
# variance, growing by the best addition up to the target size and dropping
# a member whenever the smaller set beats the best set of its size seen from
# that start (sets of one size compared, never of two), then at the target
# size the best exchange of a member for an outside row while one lowers SV;
# the best set of the target size (else the largest); candidates within 2 of
# the target size completed to it by the best 1- or 2-subset; a Monte Carlo
# completion and the random-set expectations, with the random rows drawn by
# the C library's rand() (through ctypes, seeded like the program with
# srand(--seed)).  Two values closer than 1e-9 times the largest diagonal
# element of K count as equal; equal conditional variances rank by row.
#
# Fixtures (fam files; relatedness from --kinship or a --cor square file):
#   iden   10 unrelated founders (K = I)
#   sibs   5 sib pairs (0.5 within a pair, sibs.cor) and 2 unrelated
#   ped    23 samples: a nuclear family with four children, a three-
#          generation family with a half-sib and first cousins, a trio and
#          an unrelated founder (--kinship)
#   dense  14 samples, a dense relatedness G G'/40 + 0.05 I (dense.cor)
# Output: expect/<case>.<file> for the files the program writes, and
# cases.tsv (case, input options, --nsamp, --seed).
#
# Usage: make_ref.py            fixtures and references (run once, committed)
#        make_ref.py bench DIR  the benchmark fixture and timings of the
#                               step-wise search alone, each set variance
#                               from one inverse and by the definition,
#                               extrapolated from the first 4 starts (1 by
#                               the definition) to all of them
#                               (bench/run_sxa.sh)
import ctypes, itertools, os, sys, time
# one BLAS thread: the matrices are small (and the benchmark times one thread)
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
os.environ.setdefault("OMP_NUM_THREADS", "1")
import numpy as np

libc = ctypes.CDLL(None)

def write_fam_bed(pre, fam, nvar=4, seed=1):
    rng = np.random.default_rng(seed)
    n = len(fam)
    with open(pre + ".fam", "w") as f:
        for fid, iid, pat, mat, sex in fam:
            f.write("%s %s %s %s %d %g\n" % (fid, iid, pat, mat, sex, rng.normal()))
    with open(pre + ".bim", "w") as f:
        for v in range(nvar):
            f.write("1\tv%d\t0\t%d\tA\tG\n" % (v + 1, 1000 * (v + 1)))
    with open(pre + ".bed", "wb") as f:
        f.write(bytes([0x6C, 0x1B, 0x01]))
        code = {0: 0b00, 1: 0b10, 2: 0b11}
        for v in range(nvar):
            g = rng.integers(0, 3, n)
            out = bytearray((n + 3) // 4)
            for i in range(n):
                out[i // 4] |= code[int(g[i])] << (2 * (i % 4))
            f.write(bytes(out))

def kinship2(fam):
    # twice the kinship by the recursive definition, parents listed first
    idx = {iid: i for i, (_, iid, _, _, _) in enumerate(fam)}
    n = len(fam)
    K = np.zeros((n, n))
    for i, (_, iid, pat, mat, _) in enumerate(fam):
        for j in range(i):
            v = 0.0
            if pat != "0":
                v = 0.5 * K[idx[pat], j] + 0.5 * K[idx[mat], j]
            K[i, j] = K[j, i] = v
        K[i, i] = 1.0 + (0.5 * K[idx[pat], idx[mat]] if pat != "0" else 0.0)
    return K

class Sxa:
    def __init__(self, K, trace_form=False):
        self.K = K
        self.N = K.shape[0]
        self.tol = 1e-9 * np.abs(np.diag(K)).max()
        self.trace_form = trace_form
        if trace_form:
            self.P = np.linalg.inv(K)
        self.nsv = 0

    def sv(self, S):
        self.nsv += 1
        S = list(S)
        R = [i for i in range(self.N) if i not in set(S)]
        if not S or not R:
            return 0.0
        if self.trace_form:
            # the same value from one inverse: tr(K_SS) - tr((P_SS)^-1)
            return np.trace(self.K[np.ix_(S, S)]) - np.trace(np.linalg.inv(self.P[np.ix_(S, S)]))
        KSR = self.K[np.ix_(S, R)]
        return float(np.trace(KSR @ np.linalg.solve(self.K[np.ix_(R, R)], KSR.T)))

    def less(self, a, b):
        return a < b - self.tol

    def condvar(self):
        out = np.zeros(self.N)
        for i in range(self.N):
            o = [j for j in range(self.N) if j != i]
            k = self.K[o, i]
            out[i] = self.K[i, i] - k @ np.linalg.solve(self.K[np.ix_(o, o)], k)
        return out

    def effsize(self, rows):
        m = len(rows)
        if m < 2:
            return float(m)
        e = np.linalg.eigvalsh(self.K[np.ix_(rows, rows)])
        e[e < 2.0 ** -52 * e.max()] = 0.0
        v = e.var(ddof=1)
        return 1 + (m - 1) * (1 - v / m)

    def sort(self, cv):
        order = sorted(range(self.N), key=lambda i: (cv[i], i))
        out, i = [], 0
        while i < self.N:
            j = i + 1
            while j < self.N and not self.less(cv[order[i]], cv[order[j]]):
                j += 1
            out += sorted(order[i:j])
            i = j
        return out

    def first_min(self, vals):
        # position of the first value equal (within the tolerance) to the minimum
        m = min(v for _, v in vals)
        for p, v in vals:
            if not self.less(m, v):
                return p, v

    def one_start(self, s0, cv, T):
        # sets of one size are compared: the best addition is always taken
        # up to T members, and after each addition members are dropped while
        # the smaller set beats the best set of its size seen in this start
        S, banned = [s0], set()
        cur = start = self.K[s0, s0] - cv[s0]
        best_at = {1: cur}
        while len(S) < T:
            adds = [(j, self.sv(S + [j])) for j in range(self.N) if j not in S and j not in banned]
            if not adds:
                break
            j, v = self.first_min(adds)
            S.append(j)
            cur = v
            best_at[len(S)] = min(best_at.get(len(S), np.inf), v)
            while len(S) >= 2:
                k, v = self.first_min([(k, self.sv(S[:k] + S[k + 1:])) for k in range(len(S))])
                if not self.less(v, best_at.get(len(S) - 1, np.inf)):
                    break
                banned.add(S[k])
                del S[k]
                cur = v
                best_at[len(S)] = v
        # at T members: the best exchange of a member for an outside row
        # while one lowers SV (members in order, rows ascending)
        while len(S) == T:
            sw = [((k, j), self.sv(S[:k] + S[k + 1:] + [j])) for k in range(len(S))
                  for j in range(self.N) if j not in S]
            if not sw:
                break
            (k, j), v = self.first_min(sw)
            if not self.less(v, cur):
                break
            S = S[:k] + S[k + 1:] + [j]
            cur = v
        return S, start, self.sv(S)

    def stepwise(self, T, order, cv):
        best, bestv = [], 999999999.0
        cands = []
        for s in range(self.N):
            S, start, cur = self.one_start(order[s], cv, T)
            if abs(len(S) - T) <= 2:
                cands.append((S, cur))
            # nearer the target size first, then the smaller SV
            if len(S) <= T and (len(S) > len(best) or (len(S) == len(best) and self.less(cur, bestv))):
                best, bestv = S, cur
        exact = len(best) == T
        finals = []
        for C, vc in cands:
            # the best completion to exactly T (vc is of another size)
            run, rset, upd = (vc if len(C) == T else np.inf), None, False
            d = abs(T - len(C))
            if len(C) > T:
                for D in itertools.combinations(range(len(C)), d):
                    X = [C[k] for k in range(len(C)) if k not in D]
                    v = self.sv(X)
                    if self.less(v, run):
                        run, rset, upd = v, X, True
            elif len(C) < T:
                O = [r for r in range(self.N) if r not in C]
                for D in itertools.combinations(O, d):
                    X = C + list(D)
                    v = self.sv(X)
                    if self.less(v, run):
                        run, rset, upd = v, X, True
            finals.append(run)
            if upd:
                if self.less(run, bestv) or not exact:
                    best, bestv = rset, run
                exact = True
        if not exact:
            base, bestv = best, float("nan")
            for _ in range(1000):
                X = list(base)
                while len(X) < T:
                    r = libc.rand() % self.N
                    if r not in X:
                        X.append(r)
                v = self.sv(X)
                if np.isnan(bestv) or self.less(v, bestv):
                    best, bestv = X, v
        return best, bestv, finals, cands

    def expect(self, c, order):
        vals, effs = [], []
        for _ in range(1000):
            X = []
            while len(X) < c:
                r = order[libc.rand() % self.N]
                if r not in X:
                    X.append(r)
            vals.append(self.sv(X))
            effs.append(self.effsize([i for i in range(self.N) if i not in X]))
        return vals, float(np.mean(vals)), float(np.mean(effs))

def run_case(name, fam, K, nsamp, seed, out):
    libc.srand(seed)
    x = Sxa(K)
    N = x.N
    T = N - nsamp
    cv = x.condvar()
    order = x.sort(cv)
    with open(out + ".sampvar.res", "w") as f:
        f.write("FID\tIID\tCONDVAR\n")
        for i in range(N):
            f.write("%s\t%s\t%.12g\n" % (fam[i][0], fam[i][1], cv[i]))
    with open(out + ".top.sampvar.res", "w") as f:
        f.write("RANK\tFID\tIID\tCONDVAR\n")
        for r, i in enumerate(order):
            f.write("%d\t%s\t%s\t%.12g\n" % (r + 1, fam[i][0], fam[i][1], cv[i]))
    with open(out + ".top.sampvar.lst", "w") as f:
        for i in order[:T]:
            f.write("%s\t%s\n" % (fam[i][0], fam[i][1]))
    R, VR, finals, cands = x.stepwise(T, order, cv)
    with open(out + ".top.sampvar2.lst", "w") as f:
        for i in R:
            f.write("%s\t%s\n" % (fam[i][0], fam[i][1]))
    if cands:
        with open(out + ".var.res", "w") as f:
            f.write("".join("%.12g\t" % v for v in finals) + "\n")
    ex_vals, ex, eff_ex = x.expect(len(R), order)
    in_vals, inc, eff_in = x.expect(nsamp, order)
    with open(out + ".exp.var.res", "w") as f:
        f.write("".join("%.12g\t" % v for v in in_vals) + "\n")
    sel = [i for i in range(N) if i not in R]
    with open(out + ".sampsel.res", "w") as f:
        f.write("N_SELSAMP\t%d\n" % len(sel))
        f.write("IID_SELSAMP\t%s\n" % ",".join(fam[i][1] for i in sel))
        for k, v in (("VAR_REMSAMP", VR), ("LAMBDAX_REMSAMP", 1 - VR / T),
                     ("ALL_EFFSAMP", x.effsize(list(range(N)))), ("SEL_EFFSAMP", x.effsize(sel)),
                     ("NSEL_EFFSAMP", x.effsize(R)), ("EXP_EXCL", ex), ("EFFSAMP_EXCL", eff_ex),
                     ("LAMBDAX_EXCL", 1 - ex / len(R)), ("EXP_INCL", inc), ("EFFSAMP_INCL", eff_in),
                     ("LAMBDAX_INCL", 1 - inc / nsamp)):
            f.write("%s\t%.12g\n" % (k, v))
    path = "exact" if len(cands) and any(len(c) == T for c, _ in cands) else ""
    print("%s nsamp %d: removal %s VR %.6g, %d candidates, %d SV evaluations" %
          (name, nsamp, [fam[i][1] for i in R], VR, len(cands), x.nsv))

def write_cor(path, K):
    with open(path, "w") as f:
        for row in K:
            f.write(" ".join("%.17g" % v for v in row) + "\n")

def fixtures():
    iden = [("I%d" % i, "U%d" % i, "0", "0", 1 + i % 2) for i in range(10)]
    sibs = []
    for p in range(5):
        sibs += [("S%d" % p, "A%d" % p, "0", "0", 1), ("S%d" % p, "B%d" % p, "0", "0", 2)]
    sibs += [("X1", "X1", "0", "0", 1), ("X2", "X2", "0", "0", 2)]
    Ks = np.eye(12)
    for p in range(5):
        Ks[2 * p, 2 * p + 1] = Ks[2 * p + 1, 2 * p] = 0.5
    ped = [("F1", "P1", "0", "0", 1), ("F1", "M1", "0", "0", 2),
           ("F1", "C1", "P1", "M1", 1), ("F1", "C2", "P1", "M1", 2),
           ("F1", "C3", "P1", "M1", 1), ("F1", "C4", "P1", "M1", 2),
           ("F2", "G1", "0", "0", 1), ("F2", "G2", "0", "0", 2), ("F2", "D1", "G1", "G2", 1),
           ("F2", "D2", "G1", "G2", 2), ("F2", "S1", "0", "0", 2), ("F2", "S2", "0", "0", 2),
           ("F2", "S3", "0", "0", 1),
           ("F2", "K1", "D1", "S1", 1), ("F2", "K2", "D1", "S1", 2), ("F2", "K3", "D1", "S1", 1),
           ("F2", "H1", "D1", "S2", 2), ("F2", "L1", "S3", "D2", 1), ("F2", "L2", "S3", "D2", 2),
           ("F3", "T1", "0", "0", 1), ("F3", "T2", "0", "0", 2), ("F3", "T3", "T1", "T2", 1),
           ("F4", "U1", "0", "0", 2)]
    dense = [("D%d" % i, "E%d" % i, "0", "0", 1 + i % 2) for i in range(14)]
    rng = np.random.default_rng(35)
    G = rng.normal(size=(14, 40))
    Kd = G @ G.T / 40 + 0.05 * np.eye(14)
    write_fam_bed("iden", iden, seed=1)
    write_fam_bed("sibs", sibs, seed=2)
    write_fam_bed("ped", ped, seed=3)
    write_fam_bed("dense", dense, seed=4)
    write_cor("sibs.cor", Ks)
    write_cor("dense.cor", Kd)
    os.makedirs("expect", exist_ok=True)
    cases = [("iden", "--kinship", 7, 11), ("sibs", "--cor sibs.cor", 10, 12),
             ("ped", "--kinship", 15, 13), ("ped", "--kinship", 19, 14), ("ped", "--kinship", 12, 15),
             ("dense", "--cor dense.cor", 9, 16), ("dense", "--cor dense.cor", 11, 17),
             ("dense", "--cor dense.cor", 4, 18)]
    mats = {"iden": (iden, np.eye(10)), "sibs": (sibs, Ks), "ped": (ped, kinship2(ped)), "dense": (dense, Kd)}
    with open("cases.tsv", "w") as f:
        for name, opt, n, seed in cases:
            tag = "%s_%d" % (name, n)
            f.write("%s\t%s\t%s\t%d\t%d\n" % (tag, name, opt, n, seed))
            fam, K = mats[name]
            run_case(tag, fam, K, n, seed, "expect/" + tag)

BENCH_STARTS = 4


def bench(folder):
    # 20 nuclear families of 10 (two parents, eight children), --nsamp 150
    fam = []
    for f in range(20):
        fam += [("B%d" % f, "B%dP" % f, "0", "0", 1), ("B%d" % f, "B%dM" % f, "0", "0", 2)]
        fam += [("B%d" % f, "B%dC%d" % (f, c), "B%dP" % f, "B%dM" % f, 1 + c % 2) for c in range(8)]
    write_fam_bed(os.path.join(folder, "bench"), fam, nvar=10, seed=5)
    K = kinship2(fam)
    # each set variance from one inverse, then by the definition
    for tag, trace in (("", True), ("_direct", False)):
        x = Sxa(K, trace_form=trace)
        cv = x.condvar()
        order = x.sort(cv)
        # the first starts only (each costs seconds here), the whole search
        # taken as their mean times the number of starts
        t0 = time.time()
        n = BENCH_STARTS if trace else 1
        for s in range(n):
            x.one_start(order[s], cv, x.N - 150)
        t = (time.time() - t0) / n * x.N
        print("numpy%s_stepwise_seconds\t%.3f\nnumpy%s_sv_evaluations\t%d\nnumpy%s_starts_timed\t%d" %
              (tag, t, tag, x.nsv * x.N // n, tag, n))

if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[1] == "bench":
        bench(sys.argv[2])
    else:
        os.chdir(os.path.dirname(os.path.abspath(__file__)))
        fixtures()
