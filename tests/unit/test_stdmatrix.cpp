// The general matrix: ownership modes (what each object frees), init option
// bits, moves and assignments, the interface slots, operators against the
// kernels, the named products with general operands and the dimension and
// kind errors.  Ownership cases are meant to run under the sanitizer build.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "utils/matrices/std.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"

using namespace PRAXEL;

namespace {

// Checks the general matrix by following row pointers and the N_dealloc mode through construction,
// moves and assignments, then comparing arithmetic with literal values, plain loops or the raw
// kernels. Small helpers build matrices from lists or random draws and compare them element by
// element. Kernel results are bare row arrays, which the tests release through deallocMatrix with
// the row count and this marker. Failing calls end the process, so they run inside EXPECT_EXIT,
// whose child process leaves the objects of the parent untouched.
void* const ALIGNED = (void*)1;

// Fills row by row: with c = 3, the value at k = 4 goes to row 1, column 1. The list must not hold
// more than r * c values, as nothing here checks the bound.
cStdMatrix fromList(uint32_t r, uint32_t c, std::initializer_list<double> L)
{
	cStdMatrix M(r, c);
	uint32_t k = 0;
	for (double x : L) { M.get()[k / c][k % c] = x; k++; }
	return M;
}

cStdMatrix randStd(uint32_t r, uint32_t c, std::mt19937& g)
{
	std::uniform_real_distribution<double> u(-1, 1);
	cStdMatrix M(r, c);
	for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) M.get()[i][j] = u(g);
	return M;
}

// A failed ASSERT leaves this helper only, not the calling test. Checking the size first keeps the
// loop from reading outside the matrix.
void expectMat(const cStdMatrix& M, uint32_t r, uint32_t c, std::initializer_list<double> L)
{
	ASSERT_EQ(M.row(), r);
	ASSERT_EQ(M.col(), c);
	uint32_t k = 0;
	for (double x : L) { EXPECT_DOUBLE_EQ(M.get()[k / c][k % c], x) << k; k++; }
}

void expectVec(const cVector& V, std::initializer_list<double> L)
{
	ASSERT_EQ(V.size(), L.size());
	uint32_t i = 0;
	for (double x : L) EXPECT_DOUBLE_EQ(V.get()[i++], x);
}

} // namespace

TEST(StdMatrix, ConstructionAndOptions)
{
	cStdMatrix E;
	EXPECT_EQ(E.row(), 0u); EXPECT_EQ(E.get(), (double**)NULL);
	// An empty matrix counts as square, having 0 rows and 0 columns, but not as sane.
	EXPECT_TRUE(E.sqr()); EXPECT_FALSE(E.sane());
	EXPECT_EQ(E.kind(), MATTYPE_STD);
	expectMat(cStdMatrix(2, 3), 2, 3, { 0, 0, 0, 0, 0, 0 });
	expectMat(cStdMatrix(2, 2, 1.5), 2, 2, { 1.5, 1.5, 1.5, 1.5 });
	// The char type of the third argument selects the random fill. A double there, as in the line
	// above, is the constant to fill with.
	cStdMatrix R(3, 4, (char)1);
	for (uint32_t i = 0; i < 3; i++)
		for (uint32_t j = 0; j < 4; j++) {
			EXPECT_GE(R.get()[i][j], -500); EXPECT_LE(R.get()[i][j], 499);
		}
	EXPECT_EQ((uintptr_t)R.get()[1] % 16, 0u);
	/* Transposed copy */
	cStdMatrix A = fromList(2, 3, { 1, 2, 3, 4, 5, 6 });
	// The sizes given are those of the source, so 2 x 3 data gives a 3 x 2 object. It owns its new
	// rows and does not depend on A.
	cStdMatrix T(MATOPT_TRANSPOSE, 2, 3, A.get());
	expectMat(T, 3, 2, { 1, 4, 2, 5, 3, 6 });
	EXPECT_EQ(T.N_dealloc, MATDEALLOC_ALL);
	expectMat(A.transpose(), 3, 2, { 1, 4, 2, 5, 3, 6 });
	cStdMatrix* Tp = A.transposeNew();
	expectMat(*Tp, 3, 2, { 1, 4, 2, 5, 3, 6 });
	delete Tp;
	/* Re-initialisation replaces the storage */
	A.init(MATOPT_FILL, 1, 2, 7.0);
	expectMat(A, 1, 2, { 7, 7 });
	A.init(2, 1);
	expectMat(A, 2, 1, { 0, 0 });
	EXPECT_EXIT(cStdMatrix(MATOPT_TRANSPOSE, 2, 2, NULL), ::testing::ExitedWithCode(1),
		"A pointer of data for \\[matrix to be transposed\\] should exists");
	EXPECT_EXIT(cStdMatrix(MATOPT_RAND, 1, 2, A.get()), ::testing::ExitedWithCode(1),
		"Invalid error code");
}

TEST(StdMatrix, OwnershipModes)
{
	/* Mode 2: the caller's rows are never released */
	double** Ra_rows = _sseMatrix(2, 2);
	Ra_rows[0][0] = 1; Ra_rows[0][1] = 2; Ra_rows[1][0] = 3; Ra_rows[1][1] = 4;
	{
		// V works directly on the caller's rows, so Ra_rows must outlive it. Reading Ra_rows[1][1]
		// after the scope ends confirms that they were left in place.
		cStdMatrix V(2, 2, Ra_rows, MATDEALLOC_NONE);
		EXPECT_EQ(V.get(), Ra_rows);
		EXPECT_EQ(V.N_dealloc, MATDEALLOC_NONE);
	}
	EXPECT_EQ(Ra_rows[1][1], 4);
	/* Mode 1: only the pointer array is released, the rows stay */
	{
		// The pointer array comes from new [], apart from the rows it points to. Its entries are
		// swapped, so element (0, 0) of V is 3, the start of the second row of Ra_rows.
		double** Ra_ptr = new double*[2];
		Ra_ptr[0] = Ra_rows[1]; Ra_ptr[1] = Ra_rows[0];
		cStdMatrix V(2, 2, Ra_ptr, MATDEALLOC_PTR);
		EXPECT_EQ(V.get()[0][0], 3);
	}
	EXPECT_EQ(Ra_rows[0][0], 1);
	/* A null data pointer with mode 2 gives an owned zero matrix */
	{
		// The requested mode cannot hold here, because the object has to allocate its own rows;
		// N_dealloc therefore changes to MATDEALLOC_ALL.
		cStdMatrix Z(2, 3, (double**)NULL, MATDEALLOC_NONE);
		EXPECT_EQ(Z.N_dealloc, MATDEALLOC_ALL);
		EXPECT_EQ(Z.get()[1][2], 0.0);
	}
	/* Mode 0 adopts and releases */
	{
		// This block has to come last: O takes over Ra_rows and releases it on leaving the scope,
		// after which the pointer must not be used.
		cStdMatrix O(2, 2, Ra_rows);
		EXPECT_EQ(O.sum(), 10);
	}
}

TEST(StdMatrix, MovesAndAssignments)
{
	cStdMatrix A = fromList(2, 2, { 1, 2, 3, 4 });
	double** p = A.get();
	// The storage changes owner without being copied. A keeps its size and pointer but may be read
	// only while the new owner keeps the rows alive.
	cStdMatrix B(std::move(A));
	EXPECT_EQ(B.get(), p);
	EXPECT_EQ(A.get(), p);				/* the source is a view now */
	EXPECT_EQ(A.row(), 2u);
	EXPECT_EQ(A.N_dealloc, MATDEALLOC_NONE);
	EXPECT_EQ(B.N_dealloc, MATDEALLOC_ALL);
	A.rem();							/* releases nothing */
	EXPECT_EQ(B.get()[1][1], 4);
	/* Move assignment releases the old storage and takes the new */
	cStdMatrix C = fromList(1, 1, { 9 });
	// The rows first made for A now belong to C, and B becomes a view like A before it. Exactly
	// one object may own them, or they would be released twice.
	C = std::move(B);
	EXPECT_EQ(C.get(), p);
	EXPECT_EQ(B.N_dealloc, MATDEALLOC_NONE);
	/* Copy assignment is an owned deep copy: both can be destroyed */
	cStdMatrix D;
	D = C;
	EXPECT_NE(D.get(), C.get());
	expectMat(D, 2, 2, { 1, 2, 3, 4 });
	D.get()[0][0] = -1;
	EXPECT_EQ(C.get()[0][0], 1);
	// Self-assignment must not release the rows before copying from them. The -1 written above
	// shows that the current contents survive.
	D = D;
	expectMat(D, 2, 2, { -1, 2, 3, 4 });
	/* An empty matrix moves like any other */
	cStdMatrix E;
	cStdMatrix F(std::move(E));
	EXPECT_EQ(F.row(), 0u);
	EXPECT_EQ(F.get(), (double**)NULL);
}

TEST(StdMatrix, InterfaceSlots)
{
	cStdMatrix A = fromList(2, 2, { 1, 2, 3, 4 });
	EXPECT_EQ(A.sum(), 10);
	EXPECT_FALSE(A.sym());
	EXPECT_DOUBLE_EQ(A.mean(), 2.5);
	EXPECT_EQ(A.tr(), 5);
	expectVec(A.diag(), { 1, 4 });
	double tot = 0;
	expectVec(A.sumR(&tot), { 3, 7 });
	EXPECT_EQ(tot, 10);
	// The factor scales both the row sums and the total: 3 and 7 become 6 and 14, and tot goes
	// from 10 to 20. tot is overwritten, not added to.
	expectVec(A.sumR(&tot, 2.0), { 6, 14 });
	EXPECT_EQ(tot, 20);
	expectVec(A.sumC(&tot, 0.5), { 2, 3 });
	EXPECT_EQ(tot, 5);
	// These operators return new heap objects through the base pointer, unlike the matrix
	// operators that return by value. The caller deletes them, as the loop below does.
	cMatrix* Xs[] = { A - 1.0, A + 1.0, A * 2.0, A.clone() };
	expectMat(*(cStdMatrix*)Xs[0], 2, 2, { 0, 1, 2, 3 });
	expectMat(*(cStdMatrix*)Xs[1], 2, 2, { 2, 3, 4, 5 });
	expectMat(*(cStdMatrix*)Xs[2], 2, 2, { 2, 4, 6, 8 });
	expectMat(*(cStdMatrix*)Xs[3], 2, 2, { 1, 2, 3, 4 });
	for (cMatrix* X : Xs) delete X;
	cVector V(1.0, 2);
	expectVec(A * V, { 3, 7 });
	cStdMatrix W = fromList(2, 3, { 1, 1, 1, 1, 1, 1 });
	// On a matrix that is not square the diagonal stops at the shorter side, so a 2 x 3 matrix
	// changes at (0, 0) and (1, 1) only.
	W.addDiag(1.0);
	expectMat(W, 2, 3, { 2, 1, 1, 1, 2, 1 });
	/* subset: rows and columns whose mask byte is non-zero (mode 1) */
	cStdMatrix S = fromList(3, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
	char mask[3] = { 1, 0, 1 };
	cStdMatrix* S1 = S.subset(mask, 1);
	// Mode 0 takes the complement: only index 1 has a zero byte, which leaves the single element
	// 5.
	cStdMatrix* S0 = S.subset(mask, 0);
	expectMat(*S1, 2, 2, { 1, 3, 7, 9 });
	expectMat(*S0, 1, 1, { 5 });
	delete S1; delete S0;
	/* Sweep inverse */
	cStdMatrix I = fromList(2, 2, { 4, 7, 2, 6 });
	cStdMatrix* Ip = I.inv();
	// The determinant is 4*6 - 7*2 = 10, so the inverse is (6, -7; -2, 4) divided by 10.
	expectMat(*Ip, 2, 2, { 0.6, -0.7, -0.2, 0.4 });
	delete Ip;
	EXPECT_EXIT(W.inv(), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(cStdMatrix(2, 2).inv(), ::testing::ExitedWithCode(1), "Singular matrix");
	EXPECT_EXIT(W * cVector(1.0, 2), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(W.tr(), ::testing::ExitedWithCode(1), "Cannot get trace of non-square matrix");
	EXPECT_EXIT(W.diag(), ::testing::ExitedWithCode(1), "Cannot get trace of non-square matrix");
	EXPECT_EXIT(W.subset(mask, 1), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(A.sqrt(), ::testing::ExitedWithCode(1),
		"Unsupported feature \\[Square root of normal matrix\\]");
	EXPECT_EXIT(A.eigen(), ::testing::ExitedWithCode(1), "Eigendecomposition failed");
	EXPECT_EXIT(W.eigen(), ::testing::ExitedWithCode(1), "Non-square matrix eigen\\(\\) called");
	EXPECT_EXIT(A.setR("x"), ::testing::ExitedWithCode(1), "USE_R is required");
}

TEST(StdMatrix, OperatorsAgainstKernels)
{
	std::mt19937 g(41);
	// Odd sizes leave a remainder beside the pairs of doubles that an SSE register holds; size 1
	// is nothing but remainder.
	for (uint32_t r : { 1u, 2u, 3u, 7u, 40u })
		for (uint32_t c : { 1u, 4u, 9u }) {
			// C has r + 1 columns, so A * C is never square and a mix-up of rows and columns shows
			// in the result size.
			cStdMatrix A = randStd(r, c, g), B = randStd(r, c, g), C = randStd(c, r + 1, g);
			cStdMatrix D = A - B;
			cStdMatrix P = A * C;
			double** K = sseMpM(A.get(), r, c, C.get(), c, r + 1);
			for (uint32_t i = 0; i < r; i++) {
				for (uint32_t j = 0; j < c; j++) ASSERT_EQ(D.get()[i][j], A.get()[i][j] - B.get()[i][j]);
				// Exact equality is meant: the operator has to give the very numbers of the
				// kernel, not merely close ones.
				for (uint32_t j = 0; j <= r; j++) ASSERT_EQ(P.get()[i][j], K[i][j]);
			}
			deallocMatrix(K, r, ALIGNED);
			cStdMatrix E; E = A;
			// Adding and then taking away the same operand cancels up to rounding, so only the
			// factor 3 remains. Hence the comparison below uses a tolerance.
			E += B;
			E -= B;
			E += 2.0;
			E -= 2.0;
			E *= 3.0;
			for (uint32_t i = 0; i < r; i++)
				for (uint32_t j = 0; j < c; j++) ASSERT_NEAR(E.get()[i][j], A.get()[i][j] * 3.0, 1e-12);
			// The in-place product changes the shape of E from r x c to r x (r + 1), so its old
			// storage cannot simply be reused.
			E *= C;
			ASSERT_EQ(E.row(), r); ASSERT_EQ(E.col(), r + 1);
			for (uint32_t i = 0; i < r; i++)
				for (uint32_t j = 0; j <= r; j++) ASSERT_NEAR(E.get()[i][j], P.get()[i][j] * 3.0, 1e-12);
			/* M'B, M B', M'v */
			cStdMatrix TM = A.tM(B), MT = A.Mt(B);
			double** K1 = sseMtM(A.get(), r, c, B.get(), r, c);
			double** K2 = sseMpMt(A.get(), r, c, B.get(), r, c);
			for (uint32_t i = 0; i < c; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(TM.get()[i][j], K1[i][j]);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < r; j++) ASSERT_EQ(MT.get()[i][j], K2[i][j]);
			// The row counts differ: M'B has c rows, while M B' has r.
			deallocMatrix(K1, c, ALIGNED); deallocMatrix(K2, r, ALIGNED);
			cVector V(1.5, r);
			cVector TV = A.tV(V);
			for (uint32_t j = 0; j < c; j++) {
				double s = 0;
				for (uint32_t i = 0; i < r; i++) s += A.get()[i][j] * 1.5;
				ASSERT_NEAR(TV.get()[j], s, 1e-12);
			}
			/* M B v and M B C */
			cVector W(0.5, r + 1);
			// The product with a vector comes back as a one-column matrix, not as a cVector.
			cStdMatrix MV = A.MV(C, W);
			ASSERT_EQ(MV.col(), 1u);
			cStdMatrix CtA = C.transpose();
			// With a general middle matrix the last operand is used as given, not transposed: r x
			// c times c x (r + 1) times (r + 1) x c gives r x c.
			cStdMatrix MBC = A.MMt(C, CtA);
			for (uint32_t i = 0; i < r; i++) {
				double s = 0;
				for (uint32_t j = 0; j <= r; j++) s += P.get()[i][j] * 0.5;
				ASSERT_NEAR(MV.get()[i][0], s, 1e-12);
			}
			ASSERT_EQ(MBC.row(), r); ASSERT_EQ(MBC.col(), c);
			/* Frobenius norms */
			double n1 = 0, n2 = 0;
			for (uint32_t i = 0; i < r; i++)
				for (uint32_t j = 0; j < c; j++) {
					n1 += A.get()[i][j] * A.get()[i][j];
					n2 += (A.get()[i][j] - B.get()[i][j]) * (A.get()[i][j] - B.get()[i][j]);
				}
			// normF returns the sum of squares without taking the root; with an argument it does
			// the same for the difference.
			EXPECT_NEAR(A.normF(), n1, 1e-12);
			EXPECT_NEAR(A.normF(B), n2, 1e-12);
		}
	cStdMatrix A = fromList(1, 2, { 1, 2 }), B = fromList(2, 1, { 3, 4 });
	expectMat(A.krnk(B), 2, 2, { 3, 6, 4, 8 });
	EXPECT_EXIT(A - B, ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(A * A, ::testing::ExitedWithCode(1), "Incorrect dimension");
	// tM needs equal row counts, here 1 against 2. Mt below needs equal column counts, and tV a
	// vector as long as the matrix has rows.
	EXPECT_EXIT(A.tM(A.transpose()), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(A.Mt(B), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(A.tV(cVector(1.0, 2)), ::testing::ExitedWithCode(1), "Incorrect dimension");
	EXPECT_EXIT(A.normF(B), ::testing::ExitedWithCode(1), "Dimension mismatch \\[1\\*2\\] and \\[2\\*1\\]");
	cStdMatrix E; E = A;
	EXPECT_EXIT(E += B, ::testing::ExitedWithCode(1), "Incorrect dimension");
}
