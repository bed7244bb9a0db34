// Cholesky factors against LAPACK's dpotrf, determinants by the pivots, the
// reassembly L diag(d) L', the failure dump "chol.fail.mat", the squared
// Frobenius norms and the sparse products.
#include <gtest/gtest.h>
#include "oracle.h"
#include "../unit/childrun.h"

#include "utils/chol.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"

#include <cmath>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

// Takes the width from the first row, so Xa must hold at least one row and no row may be longer
// than the first. The caller owns the matrix and gives it back with testmat::release, naming the
// same number of rows.
double** fromRows(const std::vector<std::vector<double>>& Xa)
{
	uint32_t n = (uint32_t)Xa.size();
	double** A = _sseMatrix(n, (uint32_t)Xa[0].size());
	for (uint32_t i = 0; i < n; i++) for (size_t j = 0; j < Xa[i].size(); j++) A[i][j] = Xa[i][j];
	return A;
}

} // namespace

TEST(Chol, FactorMatchesLapackAndRebuilds)
{
	// The seed changes with the order, so each size has its own matrix, and the same one on every
	// run.
	for (uint32_t n : { 1u, 2u, 9u, 80u }) {
		double** A = testmat::make(testmat::SPD, n, 700 + n);
		std::vector<double> L = oracle::cholesky(A, (int)n);
		ASSERT_FALSE(L.empty());
		// chol replaces its argument with the factor, so it gets a copy. A itself is needed below
		// to check the product and to start the determinants.
		double** F = _sseMatrix(n, n, A);
		chol(F, n);
		// The whole square is compared, not only the lower half. L has zeros above the diagonal,
		// so chol must clear that part of F as well.
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
			EXPECT_NEAR(F[i][j], L[i * n + j], 1e-13) << i << "," << j;
		/* L diag(1) L' = A; with d the factor rebuilds L D L' */
		std::vector<double> d(n, 1.0);
		double** R = _sseMatrix(n, n);
		sseLDLt(F, n, d.data(), R);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++)
			EXPECT_NEAR(R[i][j], A[i][j], 1e-13);
		// The weights 0.5, 1.5, 2.5, ... all differ, so a column paired with the wrong weight
		// shows up, which the unit weights above would hide.
		for (uint32_t i = 0; i < n; i++) d[i] = 0.5 + i;
		// R still holds the first product here. The call has to overwrite it; adding to it would
		// fail the comparison.
		sseLDLt(F, n, d.data(), R);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) {
			double s = 0;
			// The expected value uses LAPACK's L instead of F, so an error in the factor cannot
			// cancel out of both sides.
			for (uint32_t k = 0; k < n; k++) s += L[i * n + k] * d[k] * L[j * n + k];
			EXPECT_NEAR(R[i][j], s, 1e-12);
		}
		/* log-determinant and determinant */
		double R_ld = 0;
		// det A is the product of the squared diagonal entries of L, hence twice the sum of their
		// logarithms.
		for (uint32_t i = 0; i < n; i++) R_ld += 2 * std::log(L[i * n + i]);
		// Each determinant form gets a fresh copy of A, so whatever the first call leaves in its
		// matrix cannot reach the second.
		double** C = _sseMatrix(n, n, A);
		EXPECT_NEAR(determinantCholesky(C, n), R_ld, 1e-12 * n);
		testmat::release(C, n);
		C = _sseMatrix(n, n, A);
		// The tolerance is multiplied by the determinant itself, which makes it relative: a fixed
		// bound would mean little for a value that changes so much with n.
		EXPECT_NEAR(detCholesky(C, n), std::exp(R_ld), 1e-12 * n * std::exp(R_ld));
		testmat::release(C, n); testmat::release(R, n); testmat::release(F, n); testmat::release(A, n);
	}
}

TEST(Chol, SmallCases)
{
	// By hand: 2 = sqrt(4), then 2 / 2 = 1, then sqrt(5 - 1 * 1) = 2. Each step is exact in
	// floating point, so the checks ask for equality.
	double** A = fromRows({ { 4, 2 }, { 2, 5 } });
	chol(A, 2);
	EXPECT_EQ(A[0][0], 2); EXPECT_EQ(A[0][1], 0); EXPECT_EQ(A[1][0], 1); EXPECT_EQ(A[1][1], 2);
	double d[2] = { 1, 1 };
	double** R = _sseMatrix(2, 2);
	sseLDLt(A, 2, d, R);
	EXPECT_EQ(R[0][0], 4); EXPECT_EQ(R[0][1], 2); EXPECT_EQ(R[1][0], 2); EXPECT_EQ(R[1][1], 5);
	// A zero weight removes the first column (2, 1) from the product. What remains is the column
	// (0, 2), which reaches only the last entry: 2 * 2 = 4.
	d[0] = 0;
	sseLDLt(A, 2, d, R);
	EXPECT_EQ(R[0][0], 0); EXPECT_EQ(R[0][1], 0); EXPECT_EQ(R[1][0], 0); EXPECT_EQ(R[1][1], 4);
	testmat::release(A, 2); testmat::release(R, 2);

	// The product 2 * 3 * 4 is 24. Both forms run on the same D, so the first call must leave a
	// diagonal matrix in a state from which the second still gets log 24.
	double** D = fromRows({ { 2, 0, 0 }, { 0, 3, 0 }, { 0, 0, 4 } });
	EXPECT_DOUBLE_EQ(detCholesky(D, 3), 24.0);
	EXPECT_DOUBLE_EQ(determinantCholesky(D, 3), std::log(24.0));
	testmat::release(D, 3);
	/* a negative second pivot: NaN */
	double** N = fromRows({ { 1, 2 }, { 2, 1 } });
	// The second pivot is 1 - 2 * 2 = -3. This form returns to its caller, while
	// determinantCholesky halts on the same matrix in the next test.
	EXPECT_TRUE(std::isnan(detCholesky(N, 2)));
	testmat::release(N, 2);
	/* one element */
	double** O = fromRows({ { 7 } });
	EXPECT_EQ(detCholesky(O, 1), 7.0);
	testmat::release(O, 1);
}

TEST(Chol, FailuresDumpAndHalt)
{
	std::string S_pfx = testmat::tempPrefix();
	// Calls that are expected to halt run through runChild, which hands back the exit status and
	// the error text, so the test itself can go on.
	xChildResult X = runChild([&] {
		// S_out points into the buffer of S_pfx, so the string must stay alive and unchanged while
		// the option is in use. The dump's name is this prefix plus ".chol.fail.mat".
		OPTION()->S_out = (char*)S_pfx.c_str();
		double** A = fromRows({ { 1, 2 }, { 2, 1 } });
		chol(A, 2);
	});
	EXPECT_EQ(X.N_status, 1);
	EXPECT_NE(X.S_err.find("choldc failed"), std::string::npos) << X.S_err;
	EXPECT_NE(X.S_err.find("[chol]"), std::string::npos);
	/* the first column divided by 1, the diagonal and upper part unchanged */
	EXPECT_EQ(testmat::slurp(S_pfx + ".chol.fail.mat"), "1\t2\t\n2\t1\t\n");

	// N_form 0 calls detCholesky and 1 calls determinantCholesky. The cases are a zero first
	// pivot, a second pivot of -3, and a determinant of 1e200 * 1e200 = 1e400, beyond the largest
	// double of about 1.8e308.
	struct { std::vector<std::vector<double>> A; int N_form; const char* S_msg; } Xa[] = {
		{ { { 0, 1 }, { 1, 2 } }, 0, "choldc failed" },
		{ { { 1, 2 }, { 2, 1 } }, 1, "choldc failed" },
		{ { { 1e200, 0 }, { 0, 1e200 } }, 0, "Too large determinant for det()" },
	};
	for (auto& C : Xa) {
		X = runChild([&] {
			double** A = fromRows(C.A);
			if (C.N_form == 0) detCholesky(A, 2);
			else determinantCholesky(A, 2);
		});
		EXPECT_EQ(X.N_status, 1);
		EXPECT_NE(X.S_err.find(C.S_msg), std::string::npos) << X.S_err;
	}
}

TEST(Chol, FrobeniusNorms)
{
	double** S = _sseSymMat(2);
	S[0][0] = 1; S[1][0] = 2; S[1][1] = 3;
	// Symmetric storage holds the off-diagonal 2 once, but it counts for both halves: 1 + 2 * 4 +
	// 9 = 18. No square root is taken.
	EXPECT_EQ(normFrobenius(S, 2), 18.0);
	double** M = fromRows({ { 1, 2 }, { 2, 3 } });
	EXPECT_EQ(normFrobenius(M, 2, 2), 18.0);
	EXPECT_EQ(compSMfrobenius(S, 2, M, 2, 2), 0.0);
	M[0][1] = 4;
	// Only the upper entry of M was changed, so the difference counts once: (4 - 2)^2 = 4. The
	// comparison therefore has to read both halves of the full matrix.
	EXPECT_EQ(compSMfrobenius(S, 2, M, 2, 2), 4.0);
	EXPECT_EQ(compMMfrobenius(M, 2, 2, M, 2, 2), 0.0);
	double** T = _sseSymMat(2);
	T[0][0] = 1; T[1][0] = 0; T[1][1] = 3;
	// Both operands are triangles here, so the one differing entry counts twice: 2 * (2 - 0)^2 =
	// 8.
	EXPECT_EQ(compSSfrobenius(S, 2, T, 2), 8.0);
	struct { int N_form; const char* S_msg; } Xa[] = {
		{ 0, "Dimension mismatch [2*2] and [3*2]" },
		{ 1, "Dimension mismatch [2*2] and [3*3]" },
		{ 2, "Dimension mismatch [2*2] and [2*3]" },
	};
	// The sizes passed here go beyond the real matrices, so the dimension check has to come before
	// the first element is read.
	for (auto& C : Xa) {
		xChildResult X = runChild([&] {
			if (C.N_form == 0) compSMfrobenius(S, 2, M, 3, 2);
			else if (C.N_form == 1) compSSfrobenius(S, 2, T, 3);
			else compMMfrobenius(M, 2, 2, M, 2, 3);
		});
		EXPECT_EQ(X.N_status, 1);
		EXPECT_NE(X.S_err.find(C.S_msg), std::string::npos) << X.S_err;
	}
	testmat::release(S, 2); testmat::release(T, 2); testmat::release(M, 2);
}

TEST(Chol, RowsSubMatricesAndSparseProducts)
{
	// Each entry is 4 * row + column, so a wrong value tells which position was read instead.
	double** M = fromRows({ { 0, 1, 2, 3 }, { 4, 5, 6, 7 }, { 8, 9, 10, 11 } });
	// Row 1 is 4, 5, 6, 7; leaving out column 0 closes the gap and gives 5, 6, 7. Without the last
	// argument, as below, the full row is copied.
	double* r = sseRowMatrix(M, 4, 1, 0);
	EXPECT_EQ(r[0], 5); EXPECT_EQ(r[1], 6); EXPECT_EQ(r[2], 7);
	free(r);
	r = sseRowMatrix(M, 4, 2);
	EXPECT_EQ(r[3], 11);
	free(r);

	double** S = _sseSymMat(3);
	for (uint32_t i = 0; i < 3; i++) for (uint32_t j = 0; j <= i; j++) S[i][j] = 10 * i + j;
	uint32_t Na_idx[2] = { 0, 2 };
	// Picks rows and columns 0 and 2. With entries 10 * i + j, B[1][0] comes from S[2][0] = 20 and
	// B[1][1] from S[2][2] = 22.
	double** B = sseSymSbsMatrix(S, 3, Na_idx, 2);
	EXPECT_EQ(B[0][0], 0); EXPECT_EQ(B[1][0], 20); EXPECT_EQ(B[1][1], 22);
	testmat::release(B, 2);

	/* P (3 x 4) with rows {0: (1, 2.0)}, {1: nothing}, {2: (0, 3.0), (3, -1.0)} */
	const double Ra_val[] = { 2.0, 3.0, -1.0 };
	// Na_end[i] is one past the last entry of row i, and a row starts where the one before it
	// ended. The equal ends 1, 1 make row 1 empty; row 2 covers entries 1 and 2.
	const uint32_t Na_col[] = { 1, 0, 3 }, Na_end[] = { 1, 1, 3 };
	double P[3][4] = { { 0, 2, 0, 0 }, { 0, 0, 0, 0 }, { 3, 0, 0, -1 } };
	double** MPt = multMPt(M, 3, 4, Ra_val, 3, 4, Na_end, Na_col);
	double** MtP = multMtP(M, 3, 4, Ra_val, 3, 4, Na_end, Na_col);
	for (uint32_t j = 0; j < 3; j++) for (uint32_t i = 0; i < 3; i++) {
		double s = 0;
		for (uint32_t k = 0; k < 4; k++) s += M[j][k] * P[i][k];
		EXPECT_EQ(MPt[j][i], s);
	}
	for (uint32_t j = 0; j < 4; j++) for (uint32_t q = 0; q < 4; q++) {
		double s = 0;
		for (uint32_t i = 0; i < 3; i++) s += M[i][j] * P[i][q];
		EXPECT_EQ(MtP[j][q], s);
	}
	/* v'P v for a square sparse P (the first three columns of P) */
	const uint32_t Na_colSq[] = { 1, 0, 2 };
	const double v[3] = { 1, 2, 3 };
	const double Ra_sq[] = { 2.0, 3.0, -1.0 };
	// The last entry moves from column 3 to column 2 to fit a square matrix. The rows keep their
	// entry counts, so Na_end serves again. The form is 1 * 2 * 2 + 3 * 3 * 1 - 1 * 3 * 3 = 4.
	double Psq[3][3] = { { 0, 2, 0 }, { 0, 0, 0 }, { 3, 0, -1 } };
	double R_exp = 0;
	for (int i = 0; i < 3; i++) for (int j = 0; j < 3; j++) R_exp += v[i] * Psq[i][j] * v[j];
	EXPECT_EQ(sseVpPpV(v, 3, Ra_sq, 3, Na_end, Na_colSq), R_exp);
	testmat::release(MPt, 3); testmat::release(MtP, 4); testmat::release(S, 3);
	testmat::release(M, 3);
	double** U = sseVarCovRow(NULL, 3, 2);
	testmat::release(U, 3);

	// A 1 x 2 matrix fits neither product with the 3 x 4 P. multMPt compares column counts, 2
	// against 4, and multMtP below compares row counts, 1 against 3.
	xChildResult X = runChild([&] {
		double** Z = fromRows({ { 1, 2 } });
		multMPt(Z, 1, 2, Ra_val, 3, 4, Na_end, Na_col);
	});
	EXPECT_NE(X.S_err.find("Column size of first matrix [2] is not match with column size of "
		"second sparase matrix [4]"), std::string::npos) << X.S_err;
	X = runChild([&] {
		double** Z = fromRows({ { 1, 2 } });
		multMtP(Z, 1, 2, Ra_val, 3, 4, Na_end, Na_col);
	});
	EXPECT_NE(X.S_err.find("Row size of first matrix [1] is not match with row size of second "
		"sparase matrix [3]"), std::string::npos) << X.S_err;
}
