// The general matrix and the vector with the other kinds: in-place and
// by-value operators, the named products (sandwich products, transposed
// operands, chains, traces and diagonals, least squares, projection) and the
// vector's products and forms, each against the same operation on the
// equivalent dense matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/sps.h"
#include "utils/memmgr.h"

using namespace PRAXEL;

namespace {

// Compares structured matrix operations with a reference made by a plain triple loop. Random
// operands are built together with a dense twin, the operation runs on the structured object, and
// the expected value comes from chaining dense() over the twins. Comparison helpers then check
// sizes before elements, reading only the lower triangle for symmetric results. Generators use
// fixed seeds, so draws depend on call order: adding a draw changes the operands that follow it.
// This tolerance is absolute and applies unless a caller passes another.
const double TOL = 1e-9;

cStdMatrix randStd(uint32_t r, uint32_t c, std::mt19937& g)
{
	std::uniform_real_distribution<double> u(-1, 1);
	cStdMatrix M(r, c);
	for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) M.get()[i][j] = u(g);
	return M;
}

/* A random symmetric matrix and its dense twin */
cSymMatrix randSym(uint32_t n, std::mt19937& g, cStdMatrix& D)
{
	std::uniform_real_distribution<double> u(-1, 1);
	double** Ra_s = _sseSymMat(n);
	D.init(n, n);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j <= i; j++) D.get()[i][j] = D.get()[j][i] = Ra_s[i][j] = u(g);
	return cSymMatrix(Ra_s, n);
}

/* Plain dense product */
cStdMatrix dense(const cStdMatrix& A, const cStdMatrix& B)
{
	cStdMatrix C(A.row(), B.col());
	for (uint32_t i = 0; i < A.row(); i++)
		for (uint32_t j = 0; j < B.col(); j++) {
			double s = 0;
			for (uint32_t k = 0; k < A.col(); k++) s += A.get()[i][k] * B.get()[k][j];
			C.get()[i][j] = s;
		}
	return C;
}

cStdMatrix denseT(const cStdMatrix& A)
{
	return A.transpose();
}

void expectSame(const cStdMatrix& A, const cStdMatrix& B, double tol = TOL)
{
	ASSERT_EQ(A.row(), B.row());
	ASSERT_EQ(A.col(), B.col());
	for (uint32_t i = 0; i < A.row(); i++)
		for (uint32_t j = 0; j < A.col(); j++) ASSERT_NEAR(A.get()[i][j], B.get()[i][j], tol) << i << "," << j;
}

// Row i of a symmetric matrix is read only up to column i. Going further could run past the stored
// triangle.
void expectSameSym(const cSymMatrix& S, const cStdMatrix& B, double tol = TOL)
{
	ASSERT_EQ(S.row(), B.row());
	ASSERT_EQ(B.row(), B.col());
	for (uint32_t i = 0; i < B.row(); i++)
		for (uint32_t j = 0; j <= i; j++) ASSERT_NEAR(S.get()[i][j], B.get()[i][j], tol) << i << "," << j;
}

void expectSameVec(const cVector& V, const cStdMatrix& B, double tol = TOL)
{
	/* B holds the values as one column or one row */
	uint32_t n = B.row() * B.col();
	ASSERT_EQ(V.size(), n);
	// The shape of B decides how it is read; a 1 x 1 matrix counts as a column, which gives the
	// same element.
	for (uint32_t i = 0; i < n; i++)
		ASSERT_NEAR(V.get()[i], B.col() == 1 ? B.get()[i][0] : B.get()[0][i], tol);
}

cStdMatrix col(const cVector& V)
{
	cStdMatrix C(V.size(), 1);
	for (uint32_t i = 0; i < V.size(); i++) C.get()[i][0] = V.get()[i];
	return C;
}

} // namespace

TEST(StdMatrixKinds, OperatorsWithSymmetricDiagonalAndBlock)
{
	std::mt19937 g(51);
	for (uint32_t n : { 1u, 2u, 3u, 6u, 11u }) {
		cStdMatrix Sd, M = randStd(n, n, g), R = randStd(3, n, g);
		cSymMatrix S = randSym(n, g, Sd);
		cVector d(n);
		// The diagonal values differ and none is zero, so scaling by the wrong entry shows up.
		for (uint32_t i = 0; i < n; i++) d.get()[i] = 0.5 + i;
		cDiagMatrix D(d);
		cStdMatrix Dd(n, n);
		for (uint32_t i = 0; i < n; i++) Dd.get()[i][i] = d.get()[i];
		/* += / -= */
		cStdMatrix X; X = M;
		// The structured operand is added and its dense twin taken away, so X returns to M only if
		// both operators treat the same elements alike. The unstored upper half of S is covered
		// this way too.
		X += S; X -= Sd;
		expectSame(X, M);
		X += D; X -= Dd;
		expectSame(X, M);
		X -= D; X += Dd;
		expectSame(X, M);
		/* products */
		expectSame(R * S, dense(R, Sd));
		expectSame(R * D, dense(R, Dd));
		cStdMatrix Y; Y = R;
		Y *= S;
		expectSame(Y, dense(R, Sd));
		cStdMatrix Z; Z = M;
		Z *= D;
		expectSame(Z, dense(M, Dd));
		/* block-diagonal of blocks 1 x 1 (n reps) and n x n (one rep) */
		double** Ra_b = _sseMatrix(n, n, M.get());
		cBlkMatrix B(Ra_b, n, 1, 0);
		// The rows are released before B is used, so B must hold its own copy of the block. With
		// one repetition B equals M.
		deallocMatrix(Ra_b, n, (void*)1);
		expectSame(M * B, dense(M, M));
		cStdMatrix W; W = M;
		W += B; W -= M;
		expectSame(W, M);
		W *= B;
		expectSame(W, dense(M, M));
		/* Vector with the kinds */
		cVector v(n);
		for (uint32_t i = 0; i < n; i++) v.get()[i] = 1.0 - 0.3 * i;
		cStdMatrix vr(1, n);
		for (uint32_t i = 0; i < n; i++) vr.get()[0][i] = v.get()[i];
		// A vector on the left acts as a row, so the reference uses the 1 x n matrix vr. S and D
		// are symmetric and would not reveal a transposed product.
		expectSameVec(v * S, dense(vr, Sd));
		expectSameVec(v * D, dense(vr, Dd));
		cIdtMatrix I(n);
		expectSameVec(v * I, vr);
		// q is the reference for v S v'. The overloads below must reach it from packed, dense,
		// raw-pointer and sparse forms of S, and with v passed as a second vector.
		double q = dense(dense(vr, Sd), col(v)).get()[0][0];
		EXPECT_NEAR(v.qf(S), q, TOL);
		EXPECT_NEAR(v.qf(Sd), q, TOL);
		EXPECT_NEAR(v.qf(Sd.get(), n), q, TOL);
		EXPECT_NEAR(v.qf(S, v), q, TOL);
		EXPECT_NEAR(v.qf(D), dense(dense(vr, Dd), col(v)).get()[0][0], TOL);
		// With the identity in the middle the quadratic form reduces to the sum of squares of v.
		EXPECT_NEAR(v.qf(I), v.ss(), TOL);
		EXPECT_NEAR(v.qf(B), dense(dense(vr, M), col(v)).get()[0][0], TOL);
		cSpsMatrix P(Sd);
		EXPECT_NEAR(v.qf(P), q, TOL);
		expectSameVec(v * P, dense(vr, Sd));
		// The result is the outer product of v with itself times 2. The brackets below matter:
		// equality is exact, and another order of multiplication could round differently.
		cSymMatrix T = v.tV(2.0);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j <= i; j++) EXPECT_EQ(T.get()[i][j], v.get()[j] * (2.0 * v.get()[i]));
		cVector w; w = v;
		w *= D;
		expectSameVec(w, dense(vr, Dd));
		// Multiplying by the identity must leave w as it was, so the expected value is still that
		// of the diagonal product.
		w *= I;
		expectSameVec(w, dense(vr, Dd));
	}
}

TEST(StdMatrixKinds, NamedProducts)
{
	std::mt19937 g(52);
	for (uint32_t r : { 1u, 2u, 5u })
		for (uint32_t c : { 1u, 3u, 8u }) {
			cStdMatrix M = randStd(r, c, g), Mt = denseT(M), Sd, Bsq = randStd(c, c, g);
			cSymMatrix S = randSym(c, g, Sd);
			cVector d(c);
			for (uint32_t i = 0; i < c; i++) d.get()[i] = 0.25 + i;
			cDiagMatrix D(d);
			cStdMatrix Dd(c, c);
			for (uint32_t i = 0; i < c; i++) Dd.get()[i][i] = d.get()[i];
			// Bsq is not symmetric, so neither is the full product, yet the result type holds one
			// triangle. Only that lower triangle is compared.
			expectSameSym(M.MMt(Bsq), dense(dense(M, Bsq), Mt));
			expectSameSym(M.MMt(S), dense(dense(M, Sd), Mt));
			expectSameSym(M.MMt(D), dense(dense(M, Dd), Mt));
			// The overload taking a bare vector as the diagonal returns a heap object that the
			// caller deletes, while its neighbours return by value.
			cSymMatrix* Wp = M.MMt(d);
			expectSameSym(*Wp, dense(dense(M, Dd), Mt));
			delete Wp;
			// The cast selects the overload taking the base class, which has to find the kind of
			// its operand at run time. It takes symmetric, general and identity operands, but ends
			// the process for a diagonal one.
			expectSameSym(M.MMt((const cMatrix&)S), dense(dense(M, Sd), Mt));
			expectSameSym(M.MMt((const cMatrix&)Bsq), dense(dense(M, Bsq), Mt));
			cIdtMatrix I(c);
			expectSameSym(M.MMt((const cMatrix&)I), dense(M, Mt));
			EXPECT_EXIT(M.MMt((const cMatrix&)D), ::testing::ExitedWithCode(1), "Incorrect matrix type");
			expectSameSym(M.Mt(), dense(M, Mt));
			expectSameSym(M.Mts(M), dense(M, Mt));
			// A factor of 0 gives the unscaled M'M, not a zero matrix, whereas 2 doubles it.
			expectSameSym(M.tM(0.0), dense(Mt, M));
			cStdMatrix T2 = dense(Mt, M);
			T2 *= 2.0;
			expectSameSym(M.tM(2.0), T2);
			cStdMatrix Q = randStd(4, c, g);
			// Q has 4 rows, so the result is r x 4 and the transposition of the last operand shows
			// in its size.
			expectSame(M.MMt(D, Q), dense(dense(M, Dd), denseT(Q)));
			cStdMatrix C = randStd(c, c, g);
			expectSame(M.MMt(S, C), dense(dense(M, Sd), denseT(C)));
			cSpsMatrix P(C);
			// Unlike the dense operand above, a sparse last operand is not transposed: the
			// reference multiplies by C itself.
			expectSame(M.MMt(S, P), dense(dense(M, Sd), C));
			cStdMatrix Sr; cSymMatrix S2 = randSym(r, g, Sr);
			expectSame(M.tM(S2), dense(Mt, Sr));
			cVector dr(r);
			for (uint32_t i = 0; i < r; i++) dr.get()[i] = 1 + i;
			cDiagMatrix Dr(dr);
			cStdMatrix Drd(r, r);
			for (uint32_t i = 0; i < r; i++) Drd.get()[i][i] = dr.get()[i];
			expectSame(M.tM(Dr), dense(Mt, Drd));
			cVector v(c);
			for (uint32_t i = 0; i < c; i++) v.get()[i] = 0.5 - i;
			expectSameVec(M.MV(D, v), dense(dense(M, Dd), col(v)));
			expectSameVec(M.MV(S, v), dense(dense(M, Sd), col(v)));
			cStdMatrix MSMt = dense(dense(M, Sd), Mt), MtSM = dense(dense(Mt, Sr), M);
			double t1 = 0, t2 = 0;
			for (uint32_t i = 0; i < r; i++) t1 += MSMt.get()[i][i];
			for (uint32_t i = 0; i < c; i++) t2 += MtSM.get()[i][i];
			// The two traces need middle matrices of different size: S is c x c for M S M', and S2
			// is r x r for M' S2 M.
			EXPECT_NEAR(M.trMSMt(S), t1, TOL);
			EXPECT_NEAR(M.trMtSM(S2), t2, TOL);
			// The side of the product depends on the operand: a symmetric one gives the diagonal
			// of M' S2 M, of length c, and the diagonal one below gives that of M D M', of length
			// r.
			cVector dg = M.diag(S2);
			for (uint32_t i = 0; i < c; i++) EXPECT_NEAR(dg.get()[i], MtSM.get()[i][i], TOL);
			cStdMatrix MDMt = dense(dense(M, Dd), Mt);
			cVector dd = M.diag(D);
			for (uint32_t i = 0; i < r; i++) EXPECT_NEAR(dd.get()[i], MDMt.get()[i][i], TOL);
		}
	/* Block-diagonal sandwich: one column per block, and full size */
	double b0[2] = { 1, 2 }, b1[2] = { 3, 4 }; double* Ra_b[2] = { b0, b1 };
	cBlkMatrix B(Ra_b, 2, 3, 0);
	std::mt19937 g2(53);
	cStdMatrix M3 = randStd(4, 3, g2), M6 = randStd(4, 6, g2), Bd(6, 6);
	// Writes the 2 x 2 block three times along the diagonal. Equal i / 2 and j / 2 mean the same
	// repetition, and the remainders give the place inside it: (3, 2) lies in the second one and
	// takes 3.
	for (uint32_t i = 0; i < 6; i++) for (uint32_t j = 0; j < 6; j++)
		Bd.get()[i][j] = i / 2 == j / 2 ? Ra_b[i % 2][j % 2] : 0.0;
	cStdMatrix Me(4, 6);
	// With one column per block, that column serves for both positions in the block. Column j of
	// the widened matrix is therefore column j / 2 of M3, turning 3 columns into 6.
	for (uint32_t i = 0; i < 4; i++) for (uint32_t j = 0; j < 6; j++) Me.get()[i][j] = M3.get()[i][j / 2];
	expectSameSym(M3.MMt(B), dense(dense(Me, Bd), denseT(Me)));
	expectSameSym(M6.MMt(B), dense(dense(M6, Bd), denseT(M6)));
}

TEST(StdMatrixKinds, TraceOfMSMtOverSeveralBlocksOfRows)
{
	/* the trace is formed a block of rows at a time: more rows than one
	 * block, the last one partial, against the plain sum of m_i' S m_i */
	std::mt19937 g(61);
	for (uint32_t r : { 511u, 1100u }) {
		const uint32_t c = 9;
		cStdMatrix M = randStd(r, c, g), Sd;
		cSymMatrix S = randSym(c, g, Sd);
		double R_exp = 0, R_abs = 0;
		for (uint32_t i = 0; i < r; i++)
			for (uint32_t j = 0; j < c; j++)
				for (uint32_t k = 0; k < c; k++) {
					double t = M.get()[i][j] * Sd.get()[j][k] * M.get()[i][k];
					R_exp += t;
					// Signed terms may cancel and leave a small trace with comparatively large
					// rounding error. The sum of magnitudes gives a tolerance that follows the
					// size of the terms instead.
					R_abs += std::fabs(t);
				}
		EXPECT_NEAR(M.trMSMt(S), R_exp, 1e-13 * R_abs) << r << " rows";
	}
}

TEST(StdMatrixKinds, LeastSquaresAndProjection)
{
	std::mt19937 g(54);
	cStdMatrix X = randStd(5, 2, g), Y = randStd(5, 1, g);
	// The flag 1 says that observations are in rows: 5 observations of 2 variables give a 2 x 1
	// solution.
	cStdMatrix Bh = X.mldivide(Y, 1);
	ASSERT_EQ(Bh.row(), 2u); ASSERT_EQ(Bh.col(), 1u);
	/* Normal equations: X'(Y - X b) = 0 */
	cStdMatrix Res = Y - X * Bh;
	cStdMatrix N = X.tM(Res);
	EXPECT_NEAR(N.get()[0][0], 0, 1e-10);
	EXPECT_NEAR(N.get()[1][0], 0, 1e-10);
	// With flag 0 the same X is read as 5 variables over 2 observations, which does not fit the 5
	// rows of Y.
	EXPECT_EXIT(X.mldivide(Y, 0), ::testing::ExitedWithCode(1), "Incorrect dimension");
	cVector y(5);
	for (uint32_t i = 0; i < 5; i++) y.get()[i] = Y.get()[i][0];
	cVector bv = X.mldivide(y, 1);
	EXPECT_NEAR(bv.get()[0], Bh.get()[0][0], 1e-12);
	EXPECT_NEAR(bv.get()[1], Bh.get()[1][0], 1e-12);
	cStdMatrix Xt = X.transpose();
	/* Variables by observations */
	cStdMatrix B0 = Xt.mldivide(Y, 0);
	EXPECT_NEAR(B0.get()[0][0], Bh.get()[0][0], 1e-12);
	EXPECT_NEAR(B0.get()[1][0], Bh.get()[1][0], 1e-12);
	cStdMatrix O(1, 2, 1.0);
	// The result is I - O'(OO')^-1 O. For a row of two ones OO' is 2, so 1/2 is taken from each
	// element of I, leaving 0.5 on the diagonal and -0.5 beside it.
	cSymMatrix P = O.proj();
	EXPECT_NEAR(P.get()[0][0], 0.5, 1e-12);
	EXPECT_NEAR(P.get()[1][0], -0.5, 1e-12);
	EXPECT_NEAR(P.get()[1][1], 0.5, 1e-12);
}
