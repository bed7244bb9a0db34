// The symmetric eigensolvers against LAPACK's dsyev: eigenvalues after the
// clipping of negative and negligible values and the descending sort,
// eigenvectors up to sign, the pseudo-inverse and square roots built on the
// decomposition, the other solvers, and the failure path.
#include <gtest/gtest.h>
#include "oracle.h"
#include "../unit/childrun.h"

#include "utils/eigen.h"
#include "utils/svd.h"
#include "utils/memmgr.h"
#include "global/option.h"
#include "global/common.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

// 2^-52, the distance from 1 to the next larger double.
const double EPS = 2.220446049250313e-16;

/* LAPACK's eigenvalues as EIGENDECOMPOSITION reports them: descending, then
 * values below max|lambda| eps set to 0 */
std::vector<double> expectedValues(const std::vector<double>& w)
{
	// LAPACK's values ascend, so reading them backwards gives the descending order.
	std::vector<double> e(w.rbegin(), w.rend());
	double g = 0;
	for (double v : e) g = std::max(g, std::fabs(v));
	// A negative value is always below the positive cut, so this one test clips both kinds: for {
	// -1, 3 } the list becomes { 3, 0 }. When g is 0 there is nothing to cut.
	if (g != 0) for (double& v : e) if (v < g * EPS) v = 0.0;
	return e;
}

// The scale of the matrix for the tolerances. It is taken from LAPACK's unclipped values, because
// the largest one in size may be negative and would be reported as 0.
double maxAbs(const std::vector<double>& w)
{
	double g = 0;
	for (double v : w) g = std::max(g, std::fabs(v));
	return g;
}

// The arguments of testmat::make. The seed fixes the matrix, so a failing case can be built again
// from its table row.
struct xCase {
	testmat::Kind	X_kind;
	uint32_t		n;
	uint32_t		N_seed;
};

// RANDOM brings negative values to clip, PSD_LOWRANK many values near zero, CLUSTERED repeated
// ones, and GRADED values of very different size.
const xCase Xa_cases[] = {
	{ testmat::RANDOM, 1, 1 },		{ testmat::RANDOM, 2, 2 },
	{ testmat::RANDOM, 3, 3 },		{ testmat::RANDOM, 17, 4 },
	{ testmat::RANDOM, 64, 5 },		{ testmat::RANDOM, 201, 6 },
	{ testmat::PSD_LOWRANK, 40, 7 },	{ testmat::PSD_LOWRANK, 150, 8 },
	{ testmat::SPD, 33, 9 },		{ testmat::CLUSTERED, 30, 10 },
	{ testmat::GRADED, 25, 11 },	{ testmat::RANDOM, 97, 12 },
	/* past the unblocked order, not a multiple of a panel */
	{ testmat::RANDOM, 600, 13 },	{ testmat::CLUSTERED, 257, 14 },
	{ testmat::PSD_LOWRANK, 300, 15 },
};

} // namespace

TEST(Eigen, ValuesAndVectorsMatchLapack)
{
	for (const xCase& C : Xa_cases) {
		SCOPED_TRACE("kind " + std::to_string(C.X_kind) + " n " + std::to_string(C.n));
		const uint32_t n = C.n;
		double** A = testmat::make(C.X_kind, n, C.N_seed);
		// The solver reads a lower triangle while LAPACK gets full rows. A stays as the reference
		// for the residuals and for the check that S is unchanged.
		double** S = testmat::lower(A, n);
		std::vector<double> w;
		std::vector<std::vector<double>> vec;
		oracle::symEigen(A, (int)n, w, vec);
		std::vector<double> exp = expectedValues(w);
		// The error allowed grows with the order and the largest eigenvalue: for n = 100 and g = 1
		// it is about 1.4e-12. The floor of 1e-300 keeps it above zero for a zero matrix.
		const double g = maxAbs(w), tol = 64.0 * n * EPS * std::max(g, 1e-300);

		double** V = NULL;
		// With the first of the two switches at 0, eigenvector k is the row V[k]; the loops below
		// rely on that.
		double* e = EIGENDECOMPOSITION(S, (int)n, &V, 0, 0);
		ASSERT_NE(e, nullptr);
		for (uint32_t k = 0; k < n; k++) {
			EXPECT_NEAR(e[k], exp[k], tol) << "value " << k;
			EXPECT_GE(e[k], 0.0);
			if (k) { EXPECT_GE(e[k - 1], e[k]); }
		}
		/* eigenvectors up to sign where the eigenvalue is isolated */
		for (uint32_t k = 0; k < n; k++) {
			uint32_t kl = n - 1 - k;	/* LAPACK is ascending */
			// Starting from infinity means a missing neighbour sets no limit, so the single vector
			// of a 1 x 1 matrix is still compared.
			double gap = KORVAN_INF;
			// The gaps come from the unclipped values, so two eigenvalues that are both reported
			// as 0 can still be told apart. Their vectors must therefore follow the order the
			// values had before clipping.
			if (kl > 0) gap = std::min(gap, w[kl] - w[kl - 1]);
			if (kl + 1 < n) gap = std::min(gap, w[kl + 1] - w[kl]);
			// For close or repeated eigenvalues, any rotation within their common space is as good
			// an answer, so the single vectors cannot be compared. The orthogonality and residual
			// checks still cover them.
			if (gap < 1e-6 * std::max(g, 1e-300)) continue;
			double d = 0;
			for (uint32_t i = 0; i < n; i++) d += V[k][i] * vec[kl][i];
			// Two unit vectors have a dot product of 1 or -1 exactly when they are equal or
			// opposite, which leaves the sign free.
			EXPECT_NEAR(std::fabs(d), 1.0, 1e-8) << "vector " << k;
		}
		/* orthonormal rows, and A v = lambda v for the values kept */
		for (uint32_t k = 0; k < n; k++) {
			for (uint32_t l = 0; l <= k; l++) {
				double d = 0;
				for (uint32_t i = 0; i < n; i++) d += V[k][i] * V[l][i];
				EXPECT_NEAR(d, k == l ? 1.0 : 0.0, 1e-12 * n) << k << "," << l;
			}
			// A reported 0 may stand for a negative eigenvalue, and then A v = 0 does not hold, so
			// clipped values have no residual to test.
			if (e[k] == 0.0) continue;
			double r = 0;
			for (uint32_t i = 0; i < n; i++) {
				// Starts at -lambda v[i] and adds row i of A v, so s ends as one component of the
				// residual A v - lambda v.
				double s = -e[k] * V[k][i];
				for (uint32_t j = 0; j < n; j++) s += A[i][j] * V[k][j];
				r = std::max(r, std::fabs(s));
			}
			EXPECT_LE(r, tol) << "residual " << k;
		}
		/* transposeV gives the same vectors as columns; the input is unchanged */
		double** Vt = NULL;
		double* e2 = EIGENDECOMPOSITION(S, (int)n, &Vt, 1, 0);
		for (uint32_t k = 0; k < n; k++) {
			EXPECT_EQ(e2[k], e[k]);
			// Exact equality: the switch may only change the layout, not a single bit of the
			// vectors.
			for (uint32_t i = 0; i < n; i++) ASSERT_EQ(Vt[i][k], V[k][i]);
		}
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) ASSERT_EQ(S[i][j], A[i][j]);
		/* values only: the same values */
		double* e3 = EIGENDECOMPOSITION(S, (int)n);
		// Leaving out the vectors must not change the arithmetic on the values, hence equality
		// without a tolerance.
		for (uint32_t k = 0; k < n; k++) EXPECT_EQ(e3[k], e[k]);
		// The caller owns all results: value arrays go back with free, matrices with
		// testmat::release and their row count.
		free(e); free(e2); free(e3);
		testmat::release(V, n); testmat::release(Vt, n);
		testmat::release(A, n); testmat::release(S, n);
	}
}

TEST(Eigen, NoSortKeepsIterationOrderAndFinalCut)
{
	const uint32_t n = 30;
	// The seed is part of the test: the check further down needs a matrix whose values do not
	// happen to come out in descending order.
	double** A = testmat::make(testmat::RANDOM, n, 21);
	double** S = testmat::lower(A, n);
	char B_flag = 0;
	double** V = NULL;
	// The last argument 1 turns the sorting off; the call below without it gives the sorted values
	// to compare with.
	double* e = EIGENDECOMPOSITION(S, (int)n, &B_flag, &V, 0, 1);
	ASSERT_NE(e, nullptr);
	// In this family the flag is 1 on success, the reverse of eigenDecomp and eigen, which set
	// theirs to 0.
	EXPECT_EQ(B_flag, 1);
	double* es = EIGENDECOMPOSITION(S, (int)n);
	std::vector<double> a(e, e + n), b(es, es + n);
	bool B_sorted = std::is_sorted(a.rbegin(), a.rend());
	EXPECT_FALSE(B_sorted) << "the iteration order of a random matrix is not descending";
	// Once sorted, the values must equal those of the sorting call bit for bit, so the switch
	// affects their order and nothing else.
	std::sort(a.rbegin(), a.rend());
	for (uint32_t k = 0; k < n; k++) EXPECT_EQ(a[k], b[k]);
	for (double v : a) EXPECT_GE(v, 0.0);
	free(e); free(es);
	testmat::release(V, n); testmat::release(A, n); testmat::release(S, n);
}

TEST(Eigen, SmallCases)
{
	// The order n is the length of Ra_vals, so Ra_packed must hold n(n + 1) / 2 numbers. Entry (i,
	// j) with j <= i sits at i(i + 1) / 2 + j.
	struct xSmall {
		std::vector<double>	Ra_packed;	/* lower triangle, row by row */
		std::vector<double>	Ra_vals;
	};
	// The first case is [[2, 1], [1, 2]] with values 2 + 1 and 2 - 1, the second gives 1 + 2 and 1
	// - 2. The last is diag(4, 0, 1), whose values have to be moved into descending order.
	const xSmall Xa[] = {
		{ { 2, 1, 2 }, { 3, 1 } },
		{ { 1, 2, 1 }, { 3, 0 } },			/* -1 is clipped to 0 */
		{ { 1, 0, 1e-20 }, { 1, 0 } },		/* below 1 * eps */
		{ { -4 }, { 0 } },
		{ { 4, 0, 0, 0, 0, 1 }, { 4, 1, 0 } },
	};
	for (const xSmall& X : Xa) {
		uint32_t n = (uint32_t)X.Ra_vals.size();
		double** S = _sseSymMat(n);
		// p runs on across the rows, so the packed list is read straight through.
		for (uint32_t i = 0, p = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) S[i][j] = X.Ra_packed[p++];
		double** V = NULL;
		double* e = EIGENDECOMPOSITION(S, (int)n, &V, 1, 0);
		for (uint32_t k = 0; k < n; k++) EXPECT_NEAR(e[k], X.Ra_vals[k], 1e-14) << k;
		free(e);
		// Ra_packed[1] is the off-diagonal entry S[1][0], used here to recognise the case.
		if (n == 2 && X.Ra_packed[1] == 1) {
			/* (1, 1)/sqrt 2 and (1, -1)/sqrt 2 as columns, signs free */
			const double r = 1.0 / std::sqrt(2.0);
			EXPECT_NEAR(std::fabs(V[0][0]), r, 1e-15);
			// Column 0 has equal components and column 1 opposite ones. Comparing the components
			// with each other keeps the check independent of the sign the solver picks.
			EXPECT_NEAR(V[0][0], V[1][0], 1e-15);
			EXPECT_NEAR(V[0][1], -V[1][1], 1e-15);
		}
		if (n == 2 && X.Ra_packed[1] == 2) {
			/* the clipped eigenvalue keeps its eigenvector (1, -1)/sqrt 2 */
			EXPECT_NEAR(V[0][1], -V[1][1], 1e-15);
			EXPECT_NEAR(std::fabs(V[0][1]), 1.0 / std::sqrt(2.0), 1e-15);
		}
		// Holds for the value -4 too: the eigenvalue is clipped to 0, but its vector keeps length
		// 1.
		if (n == 1) { EXPECT_EQ(std::fabs(V[0][0]), 1.0); }
		testmat::release(V, n); testmat::release(S, n);
	}
}

TEST(Eigen, NonConvergenceReturnsNullWithFlag)
{
	double** S = _sseSymMat(3);
	S[0][0] = 1; S[1][0] = 2; S[1][1] = KORVAN_NAN; S[2][0] = 0; S[2][1] = 1; S[2][2] = 3;
	char B_flag = 7;
	double** V = NULL;
	// The form that takes a flag returns null when the iteration fails on the NaN, and V stays
	// null, so only S is left to release. The form without a flag halts the program, as the next
	// test shows.
	EXPECT_EQ(EIGENDECOMPOSITION(S, 3, &B_flag, &V, 0, 0), nullptr);
	EXPECT_EQ(V, nullptr);
	testmat::release(S, 3);
}

TEST(Eigen, NonConvergenceDumpsAndHalts)
{
	std::string S_pfx = testmat::tempPrefix();
	xChildResult X = runChild([&] {
		OPTION()->S_out = (char*)S_pfx.c_str();
		double** S = _sseSymMat(3);
		S[0][0] = 1; S[1][0] = 2; S[1][1] = KORVAN_NAN; S[2][0] = 0; S[2][1] = 1; S[2][2] = 3;
		EIGENDECOMPOSITION(S, 3);
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Eigendecomposition failed of dimension [3] matrix"), std::string::npos)
		<< X.S_err;
	EXPECT_NE(X.S_err.find("EIGENDECOMPOSITION"), std::string::npos);
	// The lower triangle is written out as full symmetric rows, with a tab after each value and
	// the NaN as "NA".
	EXPECT_EQ(testmat::slurp(S_pfx + ".eigen.failed.mat"),
		"1\t2\t0\t\n2\tNA\t1\t\n0\t1\t3\t\n");
}

TEST(Eigen, PseudoInverseAndSquareRoots)
{
	/* EDinverse of diag(4, 0, 1) is diag(1/4, 0, 1), rank 2 */
	{
		double** S = _sseEmptySymMat(3);
		S[0][0] = 4; S[2][2] = 1;
		double** P = NULL;
		uint32_t N_rank = 0;
		EXPECT_EQ(EDinverse(S, 3, &P, &N_rank), 1);
		EXPECT_EQ(N_rank, 2u);
		// Each non-zero eigenvalue is replaced by its reciprocal while the zero stays 0, and the
		// rank counts the non-zero ones. Only the lower triangle of P is read.
		const double Ra_exp[3][3] = { { 0.25, 0, 0 }, { 0, 0, 0 }, { 0, 0, 1 } };
		for (int i = 0; i < 3; i++) for (int j = 0; j <= i; j++) EXPECT_NEAR(P[i][j], Ra_exp[i][j], 1e-15);
		testmat::release(P, 3); testmat::release(S, 3);
	}
	/* sqrtMatrix of diag(4, 9) is diag(2, 3) in full storage */
	{
		double** S = _sseEmptySymMat(2);
		S[0][0] = 4; S[1][1] = 9;
		double** R = sqrtMatrix(S, 2);
		EXPECT_NEAR(R[0][0], 2, 1e-15); EXPECT_NEAR(R[1][1], 3, 1e-15);
		EXPECT_NEAR(R[0][1], 0, 1e-15); EXPECT_NEAR(R[1][0], 0, 1e-15);
		testmat::release(R, 2); testmat::release(S, 2);
	}
	/* a zero matrix has the zero pseudo-inverse (no reciprocal of 0) */
	{
		double** S = _sseEmptySymMat(3);
		double** P = NULL;
		// Starts at a value no 3 x 3 matrix can have as rank, so the 0 expected below must have
		// been written by the call.
		uint32_t N_rank = 9;
		EDinverse(S, 3, &P, &N_rank);
		EXPECT_EQ(N_rank, 0u);
		for (int i = 0; i < 3; i++) for (int j = 0; j <= i; j++) EXPECT_EQ(P[i][j], 0.0);
		testmat::release(P, 3); testmat::release(S, 3);
	}
	/* SPD: A A+ = I, sqrt(A)^2 = A; PSD of low rank: A A+ A = A */
	for (testmat::Kind K : { testmat::SPD, testmat::PSD_LOWRANK }) {
		const uint32_t n = 40;
		double** A = testmat::make(K, n, 31);
		double** S = testmat::lower(A, n);
		double** P = NULL;
		uint32_t N_rank = 0;
		EDinverse(S, n, &P, &N_rank);
		/* the rank of X X' / p is p = n / 2 (the exact zeros come out of the
		 * iteration near 1e-16 and fall under the cut-off) */
		EXPECT_EQ(N_rank, K == testmat::SPD ? n : n / 2);
		// P is stored as a lower triangle; this swaps the indices above the diagonal so the
		// products can use it as a full matrix.
		auto Pf = [&](uint32_t i, uint32_t j) { return i >= j ? P[i][j] : P[j][i]; };
		std::vector<double> AP(n * n, 0.0);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
			for (uint32_t k = 0; k < n; k++) AP[i * n + j] += A[i][k] * Pf(k, j);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
			// A matrix of full rank must give A A+ = I. The low-rank one has no inverse, so it
			// goes on to the weaker condition A A+ A = A.
			if (K == testmat::SPD) { EXPECT_NEAR(AP[i * n + j], i == j ? 1.0 : 0.0, 1e-10); continue; }
			double s = 0;
			for (uint32_t k = 0; k < n; k++) s += AP[i * n + k] * A[k][j];
			EXPECT_NEAR(s, A[i][j], 1e-10);
		}
		double** R = sqrtMatrix(S, n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
			double s = 0;
			for (uint32_t k = 0; k < n; k++) s += R[i][k] * R[k][j];
			EXPECT_NEAR(s, A[i][j], 1e-10);
			// R R = A alone would also allow roots that are not symmetric, so symmetry is checked
			// separately.
			EXPECT_NEAR(R[i][j], R[j][i], 1e-13);
		}
		/* from a given decomposition: the same as the direct forms */
		double** V = NULL;
		double* e = EIGENDECOMPOSITION(S, (int)n, &V, 1, 0);
		// Each of the two functions below gets its own copy of the eigenvalues, so a change made
		// by one cannot reach the other.
		double* e2 = _sseVector(n, e);
		double** R2 = sqrtMatrixEV(V, e, n);
		double** L = eigenInvSymMatrix(V, e2, n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
			EXPECT_NEAR(R2[i][j], R[i][j], 1e-13);
			// eigenInvSymMatrix returns full rows with zeros above the diagonal, while P has no
			// entries there to compare with.
			EXPECT_NEAR(L[i][j], j <= i ? P[i][j] : 0.0, 1e-13);
		}
		free(e); free(e2);
		testmat::release(R2, n); testmat::release(L, n); testmat::release(V, n);
		testmat::release(R, n); testmat::release(P, n);
		testmat::release(A, n); testmat::release(S, n);
	}
}

TEST(Eigen, PublishedPairMatchesLapack)
{
	for (uint32_t n : { 1u, 2u, 5u, 60u }) {
		double** A = testmat::make(testmat::RANDOM, n, 40 + n);
		std::vector<double> w;
		std::vector<std::vector<double>> vec;
		oracle::symEigen(A, (int)n, w, vec);
		double** z = _sseMatrix(n, n, A);
		double* d = _sseVector(n);
		double* e = _sseVector(n);
		// The reduction has to come first: it leaves the tridiagonal form in d and e and the
		// transformation in z, which tqli_dbl then turns into the eigenvalues in d and the
		// eigenvectors in the columns of z.
		tred2_dbl(z, (int)n, d, e);
		EXPECT_EQ(tqli_dbl(d, e, (int)n, z), 0);
		/* unsorted: match each value to the oracle's, vectors as columns */
		for (uint32_t k = 0; k < n; k++) {
			uint32_t best = 0;
			for (uint32_t l = 1; l < n; l++) if (std::fabs(w[l] - d[k]) < std::fabs(w[best] - d[k])) best = l;
			EXPECT_NEAR(d[k], w[best], 1e-12 * n);
			double s = 0;
			for (uint32_t i = 0; i < n; i++) s += z[i][k] * vec[best][i];
			// There is no gap test here, so this relies on the seeded matrices having well
			// separated eigenvalues.
			EXPECT_NEAR(std::fabs(s), 1.0, 1e-9);
		}
		/* eigenvalues only */
		double** B = _sseMatrix(n, n, A);
		double* d1 = _sseVector(n);
		double* e1 = _sseVector(n);
		tred1((int)n, B, d1, e1);
		EXPECT_EQ(tqli1((int)n, d1, e1), 0);
		std::vector<double> wa(w);
		// tqli1, eigen and eigenDecomp order by size without regard to sign: -3 comes before 2.
		// LAPACK's values are sorted the same way before comparing.
		std::sort(wa.begin(), wa.end(), [](double a, double b) { return std::fabs(a) > std::fabs(b); });
		for (uint32_t k = 0; k < n; k++) EXPECT_NEAR(d1[k], wa[k], 1e-12 * n);
		/* eigen(): the same values, n + 1 long */
		double** C = _sseMatrix(n, n, A);
		// Starts at neither 0 nor 1, so the 0 expected after the call must have been written by
		// it.
		char B_fail = 9;
		double* ev = eigen(C, (int)n, &B_fail);
		EXPECT_EQ(B_fail, 0);
		for (uint32_t k = 0; k < n; k++) EXPECT_NEAR(ev[k], wa[k], 1e-12 * n);
		/* eigenDecomp: by descending absolute value, rows or columns */
		double** Vr = NULL;
		// A is passed without a copy and used for the residuals right after, so eigenDecomp must
		// leave it unchanged. The vectors come back as rows here.
		double* ed = eigenDecomp(A, (int)n, &B_fail, &Vr, 1, 0);
		EXPECT_EQ(B_fail, 0);
		for (uint32_t k = 0; k < n; k++) {
			EXPECT_NEAR(ed[k], wa[k], 1e-12 * n);
			double r = 0;
			for (uint32_t i = 0; i < n; i++) {
				// Negative eigenvalues are kept in this form, so the residual is tested for each
				// k, with none left out.
				double s = -ed[k] * Vr[k][i];
				for (uint32_t j = 0; j < n; j++) s += A[i][j] * Vr[k][j];
				r = std::max(r, std::fabs(s));
			}
			EXPECT_LE(r, 1e-12 * n);
		}
		free(d); free(e); free(d1); free(e1); free(ev); free(ed);
		testmat::release(z, n); testmat::release(B, n); testmat::release(C, n);
		testmat::release(Vr, n); testmat::release(A, n);
	}
}

TEST(Eigen, SecondFormAndGetEvEx)
{
	const uint32_t n = 50;
	double** A = testmat::make(testmat::RANDOM, n, 51);
	double** S = testmat::lower(A, n);
	std::vector<double> w;
	std::vector<std::vector<double>> vec;
	oracle::symEigen(A, (int)n, w, vec);
	char B_fail = 9;
	double** V = NULL;
	double* e = eigenDecomp2(A, (int)n, &B_fail, &V, 0, 0);
	EXPECT_EQ(B_fail, 0);
	/* unsorted, vectors as columns, negative values kept */
	for (uint32_t k = 0; k < n; k++) {
		double r = 0;
		for (uint32_t i = 0; i < n; i++) {
			// The indices are the other way round from the earlier tests, because here the vectors
			// are columns.
			double s = -e[k] * V[i][k];
			for (uint32_t j = 0; j < n; j++) s += A[i][j] * V[j][k];
			r = std::max(r, std::fabs(s));
		}
		EXPECT_LE(r, 1e-12 * n);
	}
	std::vector<double> a(e, e + n);
	std::sort(a.begin(), a.end());
	// Nothing is clipped, so after sorting the values can be compared directly with LAPACK's
	// ascending list.
	for (uint32_t k = 0; k < n; k++) EXPECT_NEAR(a[k], w[k], 1e-12 * n);
	/* clipNegative */
	double* ec = eigenDecomp2(A, (int)n, &B_fail, NULL, 0, 1);
	// Clipping must act on the finished values only: same order, same bits, with 0 in place of the
	// negative ones.
	for (uint32_t k = 0; k < n; k++) EXPECT_EQ(ec[k], e[k] < 0 ? 0.0 : e[k]);
	/* trdg + getEvEx without vectors give the same values */
	double** W = _sseMatrix(n, n, A);
	double* d = _sseVector(n);
	double* ee = _sseVector(n);
	// trdg reduces its matrix in place, hence the copy W. It must run before getEvEx, which takes
	// d and ee and leaves the eigenvalues in d.
	trdg(W, (int)n, d, ee);
	EXPECT_EQ(getEvEx(NULL, d, ee, (int)n, 0, 1), 0);
	for (uint32_t k = 0; k < n; k++) EXPECT_EQ(d[k], e[k]);
	EXPECT_EQ(eigenDecomp2(A, 0, &B_fail, NULL, 0, 0), nullptr);
	free(e); free(ec); free(d); free(ee);
	testmat::release(W, n); testmat::release(V, n); testmat::release(A, n); testmat::release(S, n);
}

TEST(Eigen, SquareRootOfClippedMatrix)
{
	/* eigenInvMatrix: V diag(sqrt(max(lambda, 0))) V' */
	const uint32_t n = 20;
	// SPD adds the identity, so the eigenvalues are at least 1 up to rounding. None is clipped,
	// and the square of R must give back A itself.
	double** A = testmat::make(testmat::SPD, n, 61);
	double** R = eigenInvMatrix(A, (int)n);
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
		double s = 0;
		for (uint32_t k = 0; k < n; k++) s += R[i][k] * R[k][j];
		EXPECT_NEAR(s, A[i][j], 1e-11);
	}
	testmat::release(R, n); testmat::release(A, n);
}

TEST(Eigen, JacobiPowerLanczos)
{
	const uint32_t n = 12;
	double** A = testmat::make(testmat::SPD, n, 71);
	std::vector<double> w;
	std::vector<std::vector<double>> vec;
	oracle::symEigen(A, (int)n, w, vec);
	std::vector<double> desc(w.rbegin(), w.rend());

	double** J = _sseMatrix(n, n, A);
	double* d = NULL;
	// jcbi works on a copy, allocates d for the caller to free, and returns 1 when it succeeds.
	// Its values come unsorted, so they are sorted before the comparison.
	EXPECT_EQ(jcbi(J, &d, (int)n, 1e-14, 100000), 1);
	std::vector<double> a(d, d + n);
	std::sort(a.rbegin(), a.rend());
	for (uint32_t k = 0; k < n; k++) EXPECT_NEAR(a[k], desc[k], 1e-12);
	free(d);

	double** P = _sseMatrix(n, n, A);
	double* p = EVpower(P, (int)n, 2, 1e-12);
	// In a positive definite matrix the largest eigenvalue is also the largest in size, which is
	// the one power iteration converges to. Only this first value is checked, with a wider
	// tolerance.
	EXPECT_NEAR(p[0], desc[0], 1e-6);
	free(p);

	uint32_t N_cnt = 0;
	double* l = EVlanczos(A, (int)n, (int)n, &N_cnt, (uint32_t)-1, 1e-8);
	// Empties the stdout buffer here, so text still held in it cannot turn up later among other
	// output.
	fflush(stdout);
	// Stops the test when no value was found, since l[0] would then have no meaning.
	ASSERT_GE(N_cnt, 1u);
	EXPECT_NEAR(l[0], desc[0], 1e-8);
	free(l);
	testmat::release(J, n); testmat::release(P, n); testmat::release(A, n);
}

TEST(Eigen, ThirtyIterationQLDumpsAndHalts)
{
	std::string S_pfx = testmat::tempPrefix();
	xChildResult X = runChild([&] {
		OPTION()->S_out = (char*)S_pfx.c_str();
		double d[3] = { 1, KORVAN_NAN, 2 }, e[3] = { 0.5, 0.5, 0 };
		tqli2(d, e, 3, NULL, 0);
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Too many iterations in tqli()"), std::string::npos) << X.S_err;
	// The two arrays go to separate files. The test asks only that they are not empty, since their
	// contents depend on where the iteration stopped.
	EXPECT_NE(testmat::slurp(S_pfx + ".d.tqli2"), "");
	EXPECT_NE(testmat::slurp(S_pfx + ".e.tqli2"), "");
	/* a tridiagonal matrix that converges: the values of its full form */
	double d[3] = { 2, 2, 2 }, e[3] = { 1, 1, 0 };
	// The matrix is [[2, 1, 0], [1, 2, 1], [0, 1, 2]], with eigenvalues 2 - sqrt(2), 2 and 2 +
	// sqrt(2). The couplings sit in e[0] and e[1]. The null matrix asks for values only, which
	// replace d in place.
	EXPECT_EQ(tqli2(d, e, 3, NULL, 0), 0);
	std::vector<double> a(d, d + 3);
	std::sort(a.begin(), a.end());
	EXPECT_NEAR(a[0], 2 - std::sqrt(2.0), 1e-14);
	EXPECT_NEAR(a[1], 2.0, 1e-14);
	EXPECT_NEAR(a[2], 2 + std::sqrt(2.0), 1e-14);
}
