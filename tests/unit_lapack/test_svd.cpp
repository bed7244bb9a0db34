// Singular value decomposition and pseudo-inverses against LAPACK's
// dgesvd: singular values, the reconstruction U diag(w) V', the
// pseudo-inverses with their cut-offs, the one-column decomposition and the
// transposition helpers.
#include <gtest/gtest.h>
#include "oracle.h"
#include "../unit/childrun.h"

#include "utils/svd.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "global/common.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace PRAXEL;

namespace {

/* max |(U diag(w) V')_ij - A_ij| */
double reconstructionError(double** U, const double* w, double** V, double** A, uint32_t n)
{
	double R_err = 0;
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) {
			double s = 0;
			// Column k of U pairs with w[k] and column k of V, so the sum is the same in whatever
			// order the singular values come. V is read as V[j][k], which means it is held
			// untransposed.
			for (uint32_t k = 0; k < n; k++) s += U[i][k] * w[k] * V[j][k];
			R_err = std::max(R_err, std::fabs(s - A[i][j]));
		}
	return R_err;
}

/* max |M'M - I| */
double orthoError(double** M, uint32_t n)
{
	double R_err = 0;
	for (uint32_t k = 0; k < n; k++)
		for (uint32_t l = 0; l < n; l++) {
			double s = 0;
			// This is the dot product of columns k and l, so the columns are tested for
			// orthonormality, not the rows.
			for (uint32_t i = 0; i < n; i++) s += M[i][k] * M[i][l];
			R_err = std::max(R_err, std::fabs(s - (k == l ? 1.0 : 0.0)));
		}
	return R_err;
}

/* A general (not symmetric) test matrix */
double** general(uint32_t n, uint32_t N_seed)
{
	std::mt19937_64 G(N_seed);
	std::uniform_real_distribution<double> U(-1.0, 1.0);
	double** A = _sseMatrix(n, n);
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) A[i][j] = U(G);
	return A;
}

} // namespace

TEST(Svd, DecompositionMatchesLapack)
{
	// X_kind counts only where B_sym is set; the other cases take their matrix from general().
	struct { bool B_sym; testmat::Kind X_kind; uint32_t n; } Xa[] = {
		{ false, testmat::RANDOM, 1 }, { false, testmat::RANDOM, 2 },
		{ false, testmat::RANDOM, 7 }, { false, testmat::RANDOM, 80 },
		{ true, testmat::RANDOM, 45 }, { true, testmat::PSD_LOWRANK, 30 },
		{ true, testmat::GRADED, 20 },
	};
	uint32_t N_seed = 100;
	for (auto& X : Xa) {
		SCOPED_TRACE("n " + std::to_string(X.n));
		const uint32_t n = X.n;
		double** A = X.B_sym ? testmat::make(X.X_kind, n, N_seed++) : general(n, N_seed++);
		std::vector<double> s = oracle::singularValues(A, (int)n);
		// The decomposition overwrites its first argument with U, so it works on a copy and A
		// stays intact for the reconstruction.
		double** U = _sseMatrix(n, n, A);
		double** V = _sseMatrix(n, n);
		double* w = _sseVector(n);
		ASSERT_TRUE(SingularValueDecomposition(U, (int)n, w, V));
		// Only a copy is sorted, largest first to line up with LAPACK's order. w itself must keep
		// its order, because w[k] belongs to column k of U and V.
		std::vector<double> ws(w, w + n);
		for (double v : ws) EXPECT_GE(v, 0.0);
		std::sort(ws.rbegin(), ws.rend());
		// The tolerance grows with the order and the largest singular value s[0]: for n = 80 it is
		// 8e-12 times s[0].
		for (uint32_t k = 0; k < n; k++) EXPECT_NEAR(ws[k], s[k], 1e-13 * n * s[0]);
		EXPECT_LE(reconstructionError(U, w, V, A, n), 1e-13 * n * s[0]);
		// The reconstruction can't vouch for a column whose w[k] is 0, since that column drops out
		// of the sum. V is therefore checked separately.
		EXPECT_LE(orthoError(V, n), 1e-12 * n);
		/* the same through the other entry points */
		double** U2 = _sseMatrix(n, n, A);
		double** V2 = _sseMatrix(n, n);
		double* w2 = _sseVector(n);
		EXPECT_EQ(SVDcmp(U2, w2, V2, (int)n), 1);
		// Exact equality without sorting: this entry point must give the same values in the same
		// order.
		for (uint32_t k = 0; k < n; k++) EXPECT_EQ(w2[k], w[k]);
		// Of the orders listed above, only 1, 2 and 7 get here.
		if (n <= 11) {
			double** U3 = _sseMatrix(n, n, A);
			double** V3 = _sseMatrix(n, n);
			double* w3 = _sseVector(n);
			EXPECT_EQ(SVDcmp2(U3, w3, V3, (int)n), 1);
			for (uint32_t k = 0; k < n; k++) EXPECT_EQ(w3[k], w[k]);
			testmat::release(U3, n); testmat::release(V3, n); free(w3);
		}
		testmat::release(U2, n); testmat::release(V2, n); free(w2);
		testmat::release(U, n); testmat::release(V, n); free(w);
		testmat::release(A, n);
	}
}

TEST(Svd, DiagonalWithNegativeEntry)
{
	double** A = _sseEmptyMatrix(2, 2);
	// Singular values are not negative, so -2 must come out as 2, with the sign carried by a
	// column of U or V.
	A[0][0] = 3; A[1][1] = -2;
	double** U = _sseMatrix(2, 2, A);
	double** V = _sseMatrix(2, 2);
	double w[2];
	ASSERT_TRUE(SingularValueDecomposition(U, 2, w, V));
	std::vector<double> ws = { w[0], w[1] };
	std::sort(ws.begin(), ws.end());
	EXPECT_EQ(ws[0], 2.0);
	EXPECT_EQ(ws[1], 3.0);
	EXPECT_LE(reconstructionError(U, w, V, A, 2), 1e-15);
	testmat::release(A, 2); testmat::release(U, 2); testmat::release(V, 2);
}

TEST(Svd, PseudoInverseCases)
{
	/* [1 2; 2 4]: (1/25) [1 2; 2 4], rank 1 */
	double** A = _sseMatrix(2, 2);
	A[0][0] = 1; A[0][1] = 2; A[1][0] = 2; A[1][1] = 4;
	double** P = NULL;
	uint32_t N_rank = 0;
	// The matrix is 5 v v' with v = (1, 2) / sqrt(5), so its pseudo-inverse is v v' / 5, which is
	// the matrix divided by 25.
	EXPECT_TRUE(SVDinverse(A, 2, &P, &N_rank));
	EXPECT_EQ(N_rank, 1u);
	EXPECT_NEAR(P[0][0], 1.0 / 25, 1e-16); EXPECT_NEAR(P[0][1], 2.0 / 25, 1e-16);
	EXPECT_NEAR(P[1][0], 2.0 / 25, 1e-16); EXPECT_NEAR(P[1][1], 4.0 / 25, 1e-16);
	EXPECT_EQ(A[1][1], 4.0);	/* the input is unchanged */
	testmat::release(P, 2);
	/* the generalised inverse of the same: lower triangle, log value -ln 5 */
	double R_log = 0;
	// The type of the last argument picks the overload: a double receives the log value, a
	// uint32_t the rank. Each call hands back a new matrix through P, so the previous one is
	// released first.
	EXPECT_TRUE(symSVDinverse(A, 2, &P, &R_log));
	// The one non-zero singular value is 5, and its reciprocal gives ln(1/5) = -ln 5. The zero
	// value adds nothing.
	EXPECT_NEAR(R_log, -std::log(5.0), 1e-14);
	EXPECT_NEAR(P[0][0], 1.0 / 25, 1e-16); EXPECT_NEAR(P[1][0], 2.0 / 25, 1e-16);
	EXPECT_NEAR(P[1][1], 4.0 / 25, 1e-16);
	testmat::release(P, 2);
	EXPECT_TRUE(symSVDinverse(A, 2, &P, &N_rank));
	EXPECT_EQ(N_rank, 1u);
	testmat::release(P, 2);
	testmat::release(A, 2);

	/* diag(1, 1e-17): 1e-17 is below 2^-52 */
	double** D = _sseEmptyMatrix(2, 2);
	D[0][0] = 1; D[1][1] = 1e-17;
	SVDinverse(D, 2, &P, &N_rank);
	EXPECT_EQ(N_rank, 1u);
	// A dropped value leaves an exact 0 here, where inverting it would give 1e17.
	EXPECT_EQ(P[1][1], 0.0);
	EXPECT_NEAR(P[0][0], 1.0, 1e-16);
	testmat::release(P, 2);

	/* the generalised inverse's cut-off t = w_max eps^(2/3): a value of
	 * exactly t is inverted, one just below is not */
	const double t = 3.666852862501036e-11;
	for (double R_v : { t, std::nextafter(t, 0.0) }) {
		D[1][1] = R_v;
		symSVDinverse(D, 2, &P, &N_rank);
		EXPECT_EQ(N_rank, R_v == t ? 2u : 1u);
		testmat::release(P, 2);
	}
	/* the zero matrix: the zero pseudo-inverse, rank 0 (no reciprocal of 0) */
	D[0][0] = D[1][1] = 0;
	SVDinverse(D, 2, &P, &N_rank);
	EXPECT_EQ(N_rank, 0u);
	for (int i = 0; i < 2; i++) for (int j = 0; j < 2; j++) EXPECT_EQ(P[i][j], 0.0);
	testmat::release(P, 2);
	symSVDinverse(D, 2, &P, &R_log);
	// With no singular value kept, the log value is an empty sum.
	EXPECT_EQ(R_log, 0.0);
	for (int i = 0; i < 2; i++) for (int j = 0; j <= i; j++) EXPECT_EQ(P[i][j], 0.0);
	testmat::release(P, 2);
	testmat::release(D, 2);
}

TEST(Svd, PseudoInverseOfSingularMatrixSatisfiesPenrose)
{
	const uint32_t n = 36;
	double** A = testmat::make(testmat::PSD_LOWRANK, n, 120);
	for (int N_form = 0; N_form < 2; N_form++) {
		double** P = NULL;
		uint32_t N_rank = 0;
		if (N_form == 0) SVDinverse(A, n, &P, &N_rank);
		else {
			double** L = NULL;
			symSVDinverse(A, n, &L, &N_rank);
			P = _sseMatrix(n, n);
			// The symmetric form is only read in its lower triangle, so it is mirrored to a full
			// matrix before the products below.
			for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) P[i][j] = P[j][i] = L[i][j];
			testmat::release(L, n);
		}
		// The low-rank kind has half its order as rank: 18 of 36.
		EXPECT_EQ(N_rank, n / 2);
		/* A P A = A and P A P = P */
		std::vector<double> AP(n * n, 0), PA(n * n, 0);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
			for (uint32_t k = 0; k < n; k++) {
				AP[i * n + j] += A[i][k] * P[k][j];
				PA[i * n + j] += P[i][k] * A[k][j];
			}
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
			double s = 0, q = 0;
			for (uint32_t k = 0; k < n; k++) { s += AP[i * n + k] * A[k][j]; q += PA[i * n + k] * P[k][j]; }
			EXPECT_NEAR(s, A[i][j], 1e-11);
			EXPECT_NEAR(q, P[i][j], 1e-9);
		}
		testmat::release(P, n);
	}
	testmat::release(A, n);
}

TEST(Svd, OneColumn)
{
	// The sign of w is opposite to that of the first element: (3, 4) has length 5, so w = -5 and u
	// = x / w = (-0.6, -0.8). A zero column gives w = 0 and the first unit vector.
	struct { std::vector<double> x; double w; std::vector<double> u; } Xa[] = {
		{ { 3, 4 }, -5, { -0.6, -0.8 } },
		{ { -3, 4 }, 5, { -0.6, 0.8 } },
		{ { 0, 0, 0 }, 0, { 1, 0, 0 } },
	};
	for (auto& X : Xa) {
		std::vector<double> x = X.x;
		// 99 is no expected result, so a call that left w unwritten would show, even for the zero
		// column.
		double w = 99;
		EXPECT_EQ(dsvd(x.data(), (int)x.size(), &w), 1);
		EXPECT_NEAR(w, X.w, 1e-6);
		for (size_t k = 0; k < x.size(); k++) EXPECT_NEAR(x[k], X.u[k], 1e-6);
	}
	xChildResult X = runChild([] { double w; dsvd(NULL, 0, &w); });
	EXPECT_EQ(X.N_status, 0);
	EXPECT_NE(X.S_err.find("#rows must be > #cols"), std::string::npos);
}

TEST(Svd, Transposes)
{
	double** M = _sseMatrix(2, 3);
	// Every element gets a different value (0, 1, 2, 10, 11, 12), so a misplaced one can't go
	// unnoticed.
	for (int i = 0; i < 2; i++) for (int j = 0; j < 3; j++) M[i][j] = 10 * i + j;
	double** T = transpose(M, 2, 3);
	for (int i = 0; i < 2; i++) for (int j = 0; j < 3; j++) EXPECT_EQ(T[j][i], M[i][j]);
	// The transpose of a 2 x 3 matrix has three rows to release.
	testmat::release(T, 3);
	const uint32_t n = 70;	/* more than one tile */
	double** S = general(n, 130);
	double** C = _sseMatrix(n, n, S);
	transposeSelf(S, n, n);
	// ASSERT stops at the first mismatch instead of reporting up to 4900 of them.
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) ASSERT_EQ(S[i][j], C[j][i]);
	testmat::release(S, n); testmat::release(C, n);
	xChildResult X = runChild([&] { transposeSelf(M, 2, 3); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Can't do self-transpose[2 x 3]"), std::string::npos) << X.S_err;
	// Order 0 must end the process with the message, so this too runs in a child.
	X = runChild([] { SVDcmp(NULL, NULL, NULL, 0); });
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("Internal problem in SVD function (no observations left?)"),
		std::string::npos);
	testmat::release(M, 2);
}
