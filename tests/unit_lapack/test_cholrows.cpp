// The Cholesky kernels on rows (factor, envelope and kept-pivot factors,
// inverse columns, inverses, solves, blocked factor and inverse) against LAPACK's
// dpotrf and dgetri, and the pseudo-inverse by eigenvalues.
#include <gtest/gtest.h>
#include "oracle.h"

#include "utils/chol.h"
#include "utils/inverse.h"
#include "utils/memmgr.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace PRAXEL;

namespace {

typedef std::vector<double> vec;

vec flat(double** A, uint32_t n)
{
	vec r((size_t)n * n);
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) r[(size_t)i * n + j] = A[i][j];
	return r;
}

double** rowsFrom(const vec& a, uint32_t n)
{
	double** A = _sseEmptyMatrix(n ? n : 1, n ? n : 1);
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) A[i][j] = a[(size_t)i * n + j];
	return A;
}

/* Runs the ranges of [0, N) in three pieces, the last first */
void threePieces(uint32_t N, fnCholChunk H_fn, void* Vp)
{
	uint32_t a = N / 3, b = 2 * N / 3;
	H_fn(2, b, N, Vp);
	H_fn(0, 0, a, Vp);
	H_fn(1, a, b, Vp);
}

} // namespace

/* Positive definite matrices of several orders: the factor by rows and the
 * blocked factor (both panel kinds, serial and split) against dpotrf; the
 * two inverse routes bit for bit equal and against dgetri; the solves
 * against the inverse */
TEST(CholRows, FactorInverseAndSolvesMatchLapack)
{
	for (uint32_t n : { 1u, 2u, 9u, 70u }) {
		double** A = testmat::make(testmat::SPD, n, 900 + n);
		std::vector<double> Lref = oracle::cholesky(A, (int)n), Iref = oracle::inverse(A, (int)n);
		ASSERT_FALSE(Lref.empty());
		vec a = flat(A, n), L = a;
		ASSERT_EQ(cholRows(xRows(L.data(), n), n), n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) EXPECT_NEAR(L[i * n + j], Lref[i * n + j], 1e-12) << n << ": " << i << "," << j;
		/* the part above the diagonal is never touched */
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = i + 1; j < n; j++) EXPECT_EQ(L[i * n + j], a[i * n + j]);
		double R_ld = 0;
		for (uint32_t i = 0; i < n; i++) R_ld += 2 * std::log(Lref[i * n + i]);
		EXPECT_NEAR(cholLogDet(xRows(L.data(), n), n), R_ld, 1e-12 * n);

		/* blocked, 16-column blocks: against LAPACK, and the split runs give
		 * the serial bits */
		for (bool B_recip : { false, true }) {
			double** B1 = rowsFrom(a, n);
			double** B2 = rowsFrom(a, n);
			ASSERT_TRUE(cholBlocked(B1, n, 16, B_recip));
			ASSERT_TRUE(cholBlocked(B2, n, 16, B_recip, threePieces));
			for (uint32_t i = 0; i < n; i++)
				for (uint32_t j = 0; j <= i; j++) {
					EXPECT_NEAR(B1[i][j], Lref[i * n + j], 1e-12) << n << ": " << i << "," << j;
					EXPECT_EQ(B1[i][j], B2[i][j]);
				}
			/* the blocked inverse from the factor (zeros above it), serial
			 * and split: against dgetri, the same bits */
			for (uint32_t i = 0; i < n; i++)
				for (uint32_t j = i + 1; j < n; j++) B1[i][j] = B2[i][j] = 0.0;
			cholInverseBlocked(B1, n, 16);
			cholInverseBlocked(B2, n, 16, threePieces);
			for (uint32_t i = 0; i < n; i++)
				for (uint32_t j = 0; j < n; j++) {
					EXPECT_NEAR(B1[i][j], Iref[i * n + j], 1e-11 * std::max(1.0, std::fabs(Iref[i * n + j])))
						<< n << ": " << i << "," << j;
					EXPECT_EQ(B1[i][j], B2[i][j]);
				}
			testmat::release(B1, n ? n : 1);
			testmat::release(B2, n ? n : 1);
		}

		/* inverse by the columns of L^-1 and in place: the same bits */
		vec Y(n * n), I1(n * n), I2(n * n), M = L;
		cholInverse(xRows(L.data(), n), n, xRows(Y.data(), n), xRows(I1.data(), n));
		cholInverseOverL(xRows(M.data(), n), n, xRows(I2.data(), n));
		for (size_t k = 0; k < I1.size(); k++) {
			EXPECT_NEAR(I1[k], Iref[k], 1e-11 * std::max(1.0, std::fabs(Iref[k]))) << n << ": " << k;
			EXPECT_EQ(I1[k], I2[k]) << n << ": " << k;
		}
		M = L;
		cholInverseOverL(xRows(M.data(), n), n, xRows(I2.data(), n), 0, true);
		for (size_t k = 0; k < I1.size(); k++) EXPECT_NEAR(I2[k], Iref[k], 1e-11 * std::max(1.0, std::fabs(Iref[k])));
		/* invPosDef = factor + inverse */
		vec F = a, I3(n * n);
		ASSERT_TRUE(invPosDef(xRows(F.data(), n), n, xRows(Y.data(), n), xRows(I3.data(), n)));
		EXPECT_EQ(I3, I1);

		/* A x = b by both back substitutions */
		vec b(n);
		for (uint32_t i = 0; i < n; i++) b[i] = 1.0 + 0.25 * i;
		for (bool B_axpy : { false, true }) {
			vec x = b;
			cholForward(xRows(L.data(), n), n, x.data());
			cholBackward(xRows(L.data(), n), n, x.data(), B_axpy);
			for (uint32_t i = 0; i < n; i++) {
				double s = 0;
				for (uint32_t j = 0; j < n; j++) s += Iref[i * n + j] * b[j];
				EXPECT_NEAR(x[i], s, 1e-10 * std::max(1.0, std::fabs(s))) << n << ": " << i;
			}
		}
		testmat::release(A, n);
	}
}

/* A block-diagonal matrix with leading zeros in its rows: the envelope
 * factor finds each row's first non-zero column and has the plain
 * factor's bits; a forward solve from a right side's first non-zero value
 * has the plain solve's bits */
TEST(CholRows, EnvelopeSkipsLeadingZerosWithSameBits)
{
	const uint32_t n = 12;
	double** A = testmat::make(testmat::SPD, n, 41);
	vec a = flat(A, n);
	/* blocks [0, 4), [4, 9), [9, 12) */
	auto blk = [](uint32_t i) { return i < 4 ? 0 : i < 9 ? 1 : 2; };
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++)
			if (blk(i) != blk(j)) a[i * n + j] = 0.0;
	vec Lp = a, Le = a;
	std::vector<uint32_t> F(n);
	ASSERT_EQ(cholRows(xRows(Lp.data(), n), n), n);
	ASSERT_EQ(cholRows(xRows(Le.data(), n), n, xCholRule(), F.data()), n);
	for (uint32_t i = 0; i < n; i++) EXPECT_EQ(F[i], i < 4 ? 0u : i < 9 ? 4u : 9u) << i;
	EXPECT_EQ(Lp, Le);
	vec xp(n, 0.0), xe(n, 0.0);
	for (uint32_t i = 5; i < n; i++) xp[i] = xe[i] = 0.5 - 0.1 * i;
	cholForward(xRows(Lp.data(), n), n, xp.data());
	cholForward(xRows(Le.data(), n), n, xe.data(), F.data(), 5);
	for (uint32_t i = 5; i < n; i++) EXPECT_EQ(xp[i], xe[i]) << i;
	/* the envelope inverse is the plain one */
	vec Y(n * n), Ip(n * n), Ie(n * n);
	cholInverse(xRows(Lp.data(), n), n, xRows(Y.data(), n), xRows(Ip.data(), n));
	cholInverse(xRows(Le.data(), n), n, xRows(Y.data(), n), xRows(Ie.data(), n), F.data());
	EXPECT_EQ(Ip, Ie);
	testmat::release(A, n);
}

/* Matrices of rank r < n (r columns in general position first): the
 * factor with a relative cut stops at row r, the kept factor leaves the
 * n - r later columns out and inverts the leading r x r block (0 beyond),
 * with that block's log-determinant */
TEST(CholRows, RankDeficientStopsOrKeepsTheIndependentColumns)
{
	const uint32_t n = 9, r = 4;
	std::vector<std::vector<double>> X(n, std::vector<double>(r));
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t k = 0; k < r; k++) X[i][k] = std::sin(1.0 + 3.0 * i + 7.0 * k * k + i * k);
	vec a(n * n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) {
			double s = 0;
			for (uint32_t k = 0; k < r; k++) s += X[i][k] * X[j][k];
			a[i * n + j] = s;
		}
	xCholRule X_rule;
	X_rule.R_rel = n * DBL_EPSILON * n;
	vec L = a;
	EXPECT_EQ(cholRows(xRows(L.data(), n), n, X_rule), r);

	vec K = a, Y(n * n), I(n * n);
	std::vector<char> Ba_drop(n);
	double R_ld = 0;
	EXPECT_EQ(invKept(xRows(K.data(), n), n, xRows(Y.data(), n), xRows(I.data(), n), X_rule, Ba_drop.data(), &R_ld),
		n - r);
	for (uint32_t i = 0; i < n; i++) EXPECT_EQ(Ba_drop[i], i >= r ? 1 : 0) << i;
	double** S = _sseEmptyMatrix(r, r);
	for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < r; j++) S[i][j] = a[i * n + j];
	std::vector<double> Iref = oracle::inverse(S, (int)r), Lref = oracle::cholesky(S, (int)r);
	ASSERT_FALSE(Lref.empty());
	double R_ldRef = 0;
	for (uint32_t i = 0; i < r; i++) R_ldRef += 2 * std::log(Lref[i * r + i]);
	EXPECT_NEAR(R_ld, R_ldRef, 1e-10);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) {
			double e = i < r && j < r ? Iref[i * r + j] : 0.0;
			EXPECT_NEAR(I[i * n + j], e, 1e-8 * std::max(1.0, std::fabs(e))) << i << "," << j;
		}
	/* the rows left out are 0 in the factor, up to and with the diagonal */
	for (uint32_t i = r; i < n; i++)
		for (uint32_t j = 0; j <= i; j++) EXPECT_EQ(K[i * n + j], 0.0) << i << "," << j;
	testmat::release(S, r);

	/* the pseudo-inverse: A A+ A = A, rank r */
	vec P(n * n);
	uint32_t N_rank = 0;
	ASSERT_TRUE(invPseudoEigen(a.data(), n, P.data(), &N_rank));
	EXPECT_EQ(N_rank, r);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) {
			double s = 0;
			for (uint32_t k = 0; k < n; k++)
				for (uint32_t l = 0; l < n; l++) s += a[i * n + k] * P[k * n + l] * a[l * n + j];
			EXPECT_NEAR(s, a[i * n + j], 1e-10);
		}
}

/* The pivot rules and the smallest orders: which row fails */
TEST(CholRows, PivotRulesAndSmallOrders)
{
	const double R_inf = std::numeric_limits<double>::infinity();
	struct xCase {
		const char*	S_name;
		vec			a;
		double		R_rel, R_abs;
		bool		B_finite;
		uint32_t	N_ok;
	} Xa[] = {
		{ "empty", {}, 0, 0, false, 0 },
		{ "1x1", { 4.0 }, 0, 0, false, 1 },
		{ "1x1 zero", { 0.0 }, 0, 0, false, 0 },
		{ "1x1 negative", { -1.0 }, 0, 0, false, 0 },
		{ "1x1 NaN", { std::nan("") }, 0, 0, false, 0 },
		{ "infinite pivot kept", { 1.0, 0.0, 0.0, R_inf }, 0, 0, false, 2 },
		{ "infinite pivot fails", { 1.0, 0.0, 0.0, R_inf }, 0, 0, true, 1 },
		{ "indefinite", { 1.0, 2.0, 2.0, 1.0 }, 0, 0, false, 1 },
		/* pivot 1 - 0.999999^2 = 2e-6: above 1e-10 of its diagonal, not above 1e-5 */
		{ "relative cut passes", { 1.0, 0.999999, 0.999999, 1.0 }, 1e-10, 0, false, 2 },
		{ "relative cut fails", { 1.0, 0.999999, 0.999999, 1.0 }, 1e-5, 0, false, 1 },
		{ "absolute cut fails", { 1.0, 0.999999, 0.999999, 1.0 }, 0, 1e-5, false, 1 },
		{ "relative cut on a large diagonal", { 1e8, 0.0, 0.0, 1e8 }, 1e-10, 1.0, false, 2 },
	};
	for (const xCase& X : Xa) {
		uint32_t n = (uint32_t)std::lround(std::sqrt((double)X.a.size()));
		vec L = X.a;
		xCholRule R;
		R.R_rel = X.R_rel;
		R.R_abs = X.R_abs;
		R.B_finite = X.B_finite;
		EXPECT_EQ(cholRows(xRows(L.data(), n), n, R), X.N_ok) << X.S_name;
		vec K = X.a, Y(n * n), I(n * n);
		std::vector<char> Ba_drop(n);
		EXPECT_EQ(invKept(xRows(K.data(), n), n, xRows(Y.data(), n), xRows(I.data(), n), R, Ba_drop.data()),
			X.N_ok == n ? 0u : 1u) << X.S_name;
	}
	vec a = { 4.0 }, Y(1), I(1);
	ASSERT_TRUE(invPosDef(xRows(a.data(), 1), 1, xRows(Y.data(), 1), xRows(I.data(), 1)));
	EXPECT_EQ(a[0], 2.0);
	EXPECT_EQ(I[0], 0.25);
	EXPECT_TRUE(cholBlocked(NULL, 0, 16));
}

/* The kernels of the blocked inverse: T^-1 of a lower-triangular block
 * against dgetri, and M' M in place */
TEST(CholRows, TriangularInverseAndGramKernels)
{
	for (uint32_t n : { 1u, 3u, 20u }) {
		double** A = testmat::make(testmat::SPD, n, 60 + n);
		std::vector<double> Lref = oracle::cholesky(A, (int)n);
		ASSERT_FALSE(Lref.empty());
		double** Lr = rowsFrom(Lref, n);
		std::vector<double> Tref = oracle::inverse(Lr, (int)n);
		vec T = Lref;
		triInverseByColumns(xRows(T.data(), n), n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++)
				EXPECT_NEAR(T[i * n + j], Tref[i * n + j], 1e-12 * std::max(1.0, std::fabs(Tref[i * n + j])));
		vec G = Lref, o(n);
		triGramInPlace(xRows(G.data(), n), n, o.data());
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) {
				double s = 0;
				for (uint32_t k = 0; k < n; k++) s += Lref[k * n + i] * Lref[k * n + j];
				EXPECT_NEAR(G[i * n + j], s, 1e-13 * std::max(1.0, std::fabs(s)));
			}
		testmat::release(Lr, n);
		testmat::release(A, n);
	}
}

/* Gauss-Jordan with partial pivoting: a matrix with a zero leading entry
 * (no inverse without row exchanges) against dgetri; a singular one
 * refused */
TEST(CholRows, GaussJordanPivotsAndRefusesSingular)
{
	vec a = { 0.0, 2.0, 1.0, 1.0, 1.0, 0.0, 3.0, 0.0, 1.0 }, I;
	ASSERT_TRUE(invGaussJordan(a, 3, I));
	double** A = rowsFrom(a, 3);
	std::vector<double> Iref = oracle::inverse(A, 3);
	for (size_t k = 0; k < 9; k++) EXPECT_NEAR(I[k], Iref[k], 1e-14) << k;
	testmat::release(A, 3);
	vec s = { 1.0, 2.0, 2.0, 4.0 };
	EXPECT_FALSE(invGaussJordan(s, 2, I));
	EXPECT_FALSE(invGaussJordan({ std::nan("") }, 1, I));
}
