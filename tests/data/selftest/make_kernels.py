#!/usr/bin/python3
# Reference results for the matrix kernels the --testmatrix self-test
# compares with each other, and for the --testmatfunc probability, computed
# with numpy.  Run once with /usr/bin/python3; kernels.txt is committed.
#
# Format: "name rows cols" then the rows, values in %.17g.  Symmetric inputs
# are written in full; the test takes their lower triangles.
import numpy as np

rng = np.random.default_rng(20261215)
n = 7
def rnd(shape):
    # values like the self-test's: integers 0..99999 divided by 1000
    return rng.integers(0, 100000, size=shape) / 1000.0
M1, M2 = rnd((n, n)), rnd((n, n))
L1, L2 = np.tril(rnd((n, n))), np.tril(rnd((n, n)))
S1 = L1 + np.tril(L1, -1).T
S2 = L2 + np.tril(L2, -1).T
L_m2 = np.tril(M2) + np.tril(M2, -1).T	# M2's lower triangle as a symmetric matrix
out = {
    "M1": M1, "M2": M2, "S1": S1, "S2": S2,
    "MM": M1 @ M2, "MtS": M2.T @ S1, "MMt": M1 @ M2.T, "AAt": M2 @ M2.T,
    "SM": S1 @ M2, "SMt": S1 @ M2.T, "MS": M1 @ S2, "SS": S1 @ S2, "SS11": S1 @ S1,
    "MMtinv": np.linalg.inv(M1 @ M1.T),
    "trMSMt": np.array([[np.trace(M1 @ L_m2 @ M1.T)]]),
    # Student's t lower tail at 2 with 1 degree of freedom: 1/2 + atan(2)/pi
    "pT_2_1": np.array([[0.5 + np.arctan(2.0) / np.pi]]),
}
with open("kernels.txt", "w") as f:
    f.write("# numpy %s\n" % np.__version__)
    for k, v in out.items():
        f.write("%s %d %d\n" % (k, v.shape[0], v.shape[1]))
        for row in v:
            f.write(" ".join("%.17g" % x for x in row) + "\n")
