// The diagonal, block-diagonal, identity, zero, ones and sparse kinds, each
// operation checked against the same operation on the equivalent dense
// matrix (plain loops over std::vector rows).
#include <gtest/gtest.h>
#include "densetest.h"

#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/zro.h"
#include "utils/matrices/one.h"
#include "utils/matrices/sps.h"
#include "utils/memmgr.h"
#include "global/common.h"
#include "global/option.h"

#include <cmath>
#include <vector>

using namespace PRAXEL;

using namespace densetest;


/*
 * Diagonal
 */

TEST(DiagMatrix, InterfaceAgainstDense)
{
	// The values are exact in binary, so sums can be compared with EXPECT_EQ: 2 - 1 + 0.5 + 4 + 3
	// = 8.5. The -1 is there for the square root further down, which has no real result for it.
	std::vector<double> d = { 2, -1, 0.5, 4, 3 };
	cDiagMatrix D(toVec(d));
	tDense X = ofDiag(d);
	checkInterface(D, X);
	EXPECT_TRUE(D.sym());
	EXPECT_EQ(D.tr(), 8.5);
	expectVec(D.diag(), d);
	// The factor 10 scales the returned row sums only. Row 0 gives 2 * 10 = 20, while the total
	// written through the pointer stays at 8.5.
	double R_t = 0;
	cVector V = D.sumR(&R_t, 10.0);
	EXPECT_EQ(R_t, 8.5);	/* the total is not scaled */
	EXPECT_EQ(V.get()[0], 20.0);
	std::vector<double> v = { 1, 2, 3, 4, 5 };
	expectVec(D * toVec(v), mulV(X, v));
	// EXPECT_EXIT runs the statement in a child process, so the exit(1) of the library ends only
	// that child and D is still usable afterwards.
	EXPECT_EXIT(D * toVec({ 1, 2 }), ::testing::ExitedWithCode(1),
		"Dimension error on \\[matrix-vector multiplication\\], source wants \\[5\\] but target have \\[2\\]");

	// The inverse is a new object that the caller deletes. It holds reciprocals, 1 / 2 = 0.5 and 1
	// / -1 = -1, and D keeps its own values.
	cDiagMatrix* Dp = D.inv();
	EXPECT_EQ(Dp->get()[0][0], 0.5);
	EXPECT_EQ(Dp->get()[0][1], -1.0);
	delete Dp;
	// The square root is taken per value with no exit on a negative one: -1 turns into NaN and 4
	// into 2.
	cDiagMatrix* Dq = D.sqrt();
	EXPECT_TRUE(std::isnan(Dq->get()[0][1]));
	EXPECT_EQ(Dq->get()[0][3], 2.0);
	delete Dq;
	// Writing 100 into the clone and then reading 2 from D proves that the two do not share an
	// array.
	cDiagMatrix* Dc = D.clone();
	Dc->get()[0][0] = 100;
	EXPECT_EQ(D.get()[0][0], 2.0);
	delete Dc;
	// This changes D in place (3 + 1 = 4), so it has to come after the checks that compare D with
	// X or d.
	D.addDiag(1.0);
	EXPECT_EQ(D.get()[0][4], 4.0);
	EXPECT_EXIT(D.setR("x"), ::testing::ExitedWithCode(1), "R support");
	EXPECT_EXIT(D.file("x", NULL, NULL, 0), ::testing::ExitedWithCode(1), "This should not be called");
}

TEST(DiagMatrix, ScalarOperatorsActOnTheDiagonal)
{
	// On this kind a scalar touches the diagonal alone, so the result is again a cDiagMatrix and
	// the zeros beside the diagonal stay zero. The block-diagonal kind below behaves differently
	// and fills the whole matrix.
	cDiagMatrix D(toVec({ 1, 2 }));
	cDiagMatrix* Dp = D + 3.0;
	cDiagMatrix* Dm = D - 1.0;
	cDiagMatrix* Dt = D * 2.0;
	EXPECT_EQ(Dp->get()[0][1], 5.0);
	EXPECT_EQ(Dm->get()[0][0], 0.0);
	EXPECT_EQ(Dt->get()[0][1], 4.0);
	delete Dp;
	delete Dm;
	delete Dt;
	// The order matters for the expected values: (1 + 1) * 2 = 4 and (2 + 1) * 2 = 6.
	D += 1.0;
	D *= 2.0;
	EXPECT_EQ(D.get()[0][0], 4.0);
	EXPECT_EQ(D.get()[0][1], 6.0);
}

TEST(DiagMatrix, ProductsAgainstDense)
{
	// M is 3 x 4 and N is 5 x 3, so a swap of rows and columns changes the shape of a product and
	// cannot go unnoticed. S is symmetric of size 3.
	std::vector<double> d = { 2, -1, 3 }, e = { 0.5, 4, -2 };
	cDiagMatrix D(toVec(d)), E(toVec(e));
	tDense XD = ofDiag(d), XE = ofDiag(e);
	tDense M = randDense(3, 4, 1), N = randDense(5, 3, 2), S = randSymDense(3, 3);

	expectNear(ofStd(D * toStd(M)), mul(XD, M));
	// mt() multiplies by the transpose of its argument: the 5 x 3 matrix N enters as 3 x 5.
	expectNear(ofStd(D.mt(toStd(N))), mul(XD, trans(N)));
	expectNear(ofStd(D * toSym(S)), mul(XD, S));
	// Both sides are plain dense values here. The line pins the reference product to hand-worked
	// numbers: 2 * 0.5 = 1, -1 * 4 = -4 and 3 * -2 = -6.
	expectNear(ofDiag({ 1, -4, -6 }), mul(XD, XE));
	cDiagMatrix DE = D * E;
	EXPECT_EQ(DE.get()[0][2], -6.0);
	cDiagMatrix DpE = D + E;
	EXPECT_EQ(DpE.get()[0][1], 3.0);
	// The reference negates S and then adds d to its diagonal, which equals D - S. The lambda is
	// called at once, so the copy R leaves S untouched for the checks below.
	expectNear(ofSym(D - toSym(S)), [&] {
		tDense R = S;
		for (auto& r : R) for (auto& x : r) x = -x;
		for (int i = 0; i < 3; i++) R[i][i] += d[i];
		return R; }());
	// MMt(S) is D S D'. A diagonal matrix is its own transpose, so the dense form multiplies by XD
	// on both sides.
	expectNear(ofSym(D.MMt(toSym(S))), mul(mul(XD, S), XD));
	// With a diagonal argument the result stays diagonal and has the values d * d * e, here 2, 4
	// and -18.
	cDiagMatrix DED = D.MMt(E);
	for (int i = 0; i < 3; i++) EXPECT_EQ(DED.get()[0][i], d[i] * d[i] * e[i]);
	std::vector<double> v = { 1, 2, 3 };
	// MV applies both matrices to the vector: D E v is 1 * 1, -4 * 2 and -6 * 3, that is 1, -8 and
	// -18.
	expectVec(D.MV(E, toVec(v)), mulV(mul(XD, XE), v));
	EXPECT_NEAR(D.trMMt(toSym(S)), [&] {
		tDense P = mul(mul(XD, S), XD);
		return P[0][0] + P[1][1] + P[2][2]; }(), 1e-9);
	EXPECT_EXIT(D.MMt(toSym(randSymDense(2, 4))), ::testing::ExitedWithCode(1),
		"Dimension does not match");
	EXPECT_EXIT(D * toStd(randDense(2, 2, 1)), ::testing::ExitedWithCode(1), "Incorrect dimension");

	// The compound operators change D itself, so they come last. The first value goes 2 * 0.5 = 1
	// and then 1 + 0.5 = 1.5.
	D *= E;
	EXPECT_EQ(D.get()[0][0], 1.0);
	D += E;
	EXPECT_EQ(D.get()[0][0], 1.5);
}

TEST(DiagMatrix, EdgeCasesOfTheDiagonalOperations)
{
	// The zero in the middle separates the two inverses: inv2() leaves it at 0, while inv()
	// divides by it and yields infinity. Neither one exits.
	cDiagMatrix D(toVec({ 2, 0, 4 }));
	cDiagMatrix G = D.inv2();
	EXPECT_EQ(G.get()[0][0], 0.5);
	EXPECT_EQ(G.get()[0][1], 0.0);
	EXPECT_EQ(G.get()[0][2], 0.25);
	cDiagMatrix* Dinv = D.inv();
	EXPECT_TRUE(std::isinf(Dinv->get()[0][1]));
	delete Dinv;

	// Eigenvalues come back in descending order, so 1, 3, 2 becomes 3, 2, 1. The rows of V are the
	// matching unit vectors: row 0 has its 1 at position 1, where the value 3 stood.
	cDiagMatrix E(toVec({ 1, 3, 2 }));
	cStdMatrix V;
	cVector L = E.eigen(V);
	expectVec(L, { 3, 2, 1 });
	expectNear(ofStd(V), { { 0, 1, 0 }, { 0, 0, 1 }, { 1, 0, 0 } });
	expectVec(E.eigen(), { 3, 2, 1 });

	cDiagMatrix F(toVec({ 5, 6, 7 }));
	// The mask form keeps the positions whose mask entry equals the second argument. Value 1
	// selects 5 and 7, value 0 selects the 6 that was left out.
	const char Ba_m[3] = { 1, 0, 1 };
	cDiagMatrix* Fs = F.subset(Ba_m, 1);
	expectVec(Fs->diag(), { 5, 7 });
	delete Fs;
	Fs = F.subset(Ba_m, 0);
	expectVec(Fs->diag(), { 6 });
	delete Fs;
	cDiagMatrix Fr = F.subset(1u, 2u);
	expectVec(Fr.diag(), { 6, 7 });
	EXPECT_EXIT(F.subset(1u, 3u), ::testing::ExitedWithCode(1),
		"SYSERR : Subset range \\(1~3\\) overflow \\(>3\\)");

	// The Kronecker product with the identity on the right repeats each value in place: 1, 2
	// becomes 1, 1, 2, 2. With the identity on the left the whole diagonal would repeat instead.
	cDiagMatrix K(toVec({ 1, 2 }));
	cDiagMatrix KI = K.krnk(cIdtMatrix(2));
	expectVec(KI.diag(), { 1, 1, 2, 2 });
	// A negative value has no real logarithm, so detL() is NaN, yet Lsum() returns 0 for the same
	// diagonal. tr2() adds squares, 1 + 1 = 2.
	cDiagMatrix N(toVec({ 1, -1 }));
	EXPECT_TRUE(std::isnan(N.detL()));
	EXPECT_EQ(N.Lsum(), 0.0);
	EXPECT_EQ(N.prod(), -1.0);
	EXPECT_EQ(N.tr2(), 2.0);
	// NaN counts as nonzero because it compares unequal to 0, so NaN and 3 give a count of 2.
	cDiagMatrix Z(toVec({ 0, KORVAN_NAN, 3 }));
	EXPECT_EQ(Z.nn0(), 2u);
	cDiagMatrix Empty(0, (char)0);
	EXPECT_EQ(Empty.prod(), 1.0);
	// Each value d becomes d / (d + 1) for the argument 1: 5 / 6 for the first and 7 / 8 for the
	// last.
	cDiagMatrix Vk = F.v_kv(1.0);
	EXPECT_DOUBLE_EQ(Vk.get()[0][0], 5.0 / 6.0);
	EXPECT_DOUBLE_EQ(Vk.get()[0][2], 7.0 / 8.0);
}

TEST(DiagMatrix, OwnershipOfWrappedMovedAndCopiedValues)
{
	// The test owns this buffer for its whole length and releases it with free() at the end. The
	// objects built on it must not free it, or the later reads and that free() would hit released
	// memory.
	double* Ra_buf = _sseVector(3);
	Ra_buf[0] = 1; Ra_buf[1] = 2; Ra_buf[2] = 3;
	{
		cDiagMatrix D(3, Ra_buf, 1);	/* wraps, never frees */
		EXPECT_EQ(D.get()[0], Ra_buf);
	}
	EXPECT_EQ(Ra_buf[2], 3.0);
	{
		cDiagMatrix A(toVec({ 4, 5 }));
		// After the move both objects point at one array but only one may release it. A was
		// declared first and is destroyed after B, so its destructor must leave the array alone.
		cDiagMatrix B(std::move(A));
		EXPECT_EQ(A.get()[0], B.get()[0]);	/* the source still reads them */
		cDiagMatrix C;
		C = B;	/* a copy */
		EXPECT_NE(C.get()[0], B.get()[0]);
		EXPECT_EQ(C.get()[0][1], 5.0);
		cDiagMatrix W(3, Ra_buf, 1);
		cDiagMatrix X(std::move(W));	/* the move keeps the caller's ownership */
	}
	EXPECT_EQ(Ra_buf[1], 2.0);
	free(Ra_buf);
}

/*
 * Block-diagonal
 */

TEST(BlkMatrix, EdgeCasesOfThePart)
{
	tDense B = { { 1, 2 }, { 3, 4 } };
	// The rows are released before M is used, so the checks below can only pass if M holds its own
	// copy of the block.
	double** Ra_b = toRows(B);
	cBlkMatrix M(Ra_b, 2, 3, 0);
	deallocMatrix(Ra_b, 2, (void*)1);	/* the block is copied */
	EXPECT_EQ(M.row(), 6u);
	// Three copies of a block with sum 10 and trace 5 give 30 and 15.
	EXPECT_EQ(M.sum(), 30.0);
	EXPECT_EQ(M.tr(), 15.0);
	expectVec(M.diag(), { 1, 4, 1, 4, 1, 4 });
	// The vector has one value per block instead of six. Each value multiplies the row sums 3 and
	// 7 of its block: 1 gives 3, 7, then 0 gives 0, 0, and 2 gives 6, 14.
	expectVec(M * toVec({ 1, 0, 2 }), { 3, 7, 0, 0, 6, 14 });
	EXPECT_EXIT(M.eigen(), ::testing::ExitedWithCode(1),
		"Eigendecomposition of block-diagonal matrix\\] feature is not implemented");
	EXPECT_EXIT(M.subset("abc", 1), ::testing::ExitedWithCode(1),
		"Subsetting of block-diagonal matrix");
	EXPECT_EXIT(M.sqrt(), ::testing::ExitedWithCode(1),
		"Square root of block matrix with nonsymmetric matrix");
	EXPECT_EXIT(M.addDiag(1.0), ::testing::ExitedWithCode(1), "This function is still not supported!");
	// Four values fit neither the full size 6 nor the block count 3, so the product exits.
	EXPECT_EXIT(M * toVec({ 1, 2, 3, 4 }), ::testing::ExitedWithCode(1), "Incorrect dimension");
}

TEST(BlkMatrix, InterfaceAndProductsAgainstDense)
{
	tDense B = randDense(3, 3, 31);
	double** Ra_b = toRows(B);
	cBlkMatrix M(Ra_b, 3, 2, 0);
	deallocMatrix(Ra_b, 3, (void*)1);
	tDense X = ofBlk(B, 2);
	checkInterface(M, X);
	EXPECT_FALSE(M.sym());
	std::vector<double> v = { 1, -2, 3, 0.5, 2, -1 };
	expectVec(M * toVec(v), mulV(X, v));

	tDense G = randDense(6, 4, 32), H = randDense(5, 6, 33);
	cStdMatrix* P = M * toStd(G);
	expectNear(ofStd(*P), mul(X, G));
	delete P;
	expectNear(ofStd(M.mt(toStd(H))), mul(X, trans(H)));
	/* One column per block stands for the column repeated over its block */
	tDense H2 = randDense(4, 2, 34), H2e = zeros(4, 6);
	// j / 3 maps columns 0 to 2 to the first block and 3 to 5 to the second, which spreads the two
	// columns of H2 over the full width.
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 6; j++) H2e[i][j] = H2[i][j / 3];
	expectNear(ofStd(M.mt(toStd(H2))), mul(X, trans(H2e)));

	// get() of the inverse yields just the one 3 x 3 block. MATDEALLOC_NONE keeps the temporary
	// wrapper from freeing it, as Mi still owns it. The tolerance is wider because inverting a
	// random block magnifies rounding errors.
	cBlkMatrix* Mi = M.inv();
	expectNear(mul(ofBlk(ofStd(cStdMatrix(3, 3, Mi->get(), MATDEALLOC_NONE)), 2), X),
		ofDiag({ 1, 1, 1, 1, 1, 1 }), 1e-8);
	delete Mi;
	cBlkMatrix* Mx = M * 2.0;
	checkInterface(*Mx, ofBlk(mul(B, ofDiag({ 2, 2, 2 })), 2));
	delete Mx;

	/* Adding a scalar adds it to every element, the zeros between the
	 * blocks too */
	cMatrix* Mp = M + 1.0;
	tDense Xp = X;
	for (auto& r : Xp) for (auto& x : r) x += 1.0;
	// The block is not symmetric, so the result arrives as a general matrix behind a cMatrix
	// pointer, which is what makes this cast valid.
	expectNear(ofStd(*(cStdMatrix*)Mp), Xp);
	delete Mp;
	cMatrix* Mm = M - 0.5;
	// All 36 elements lose 0.5, including the 18 zeros outside the blocks.
	EXPECT_NEAR(Mm->sum(), total(X) - 0.5 * 36, 1e-9);
	delete Mm;

	/* The general matrix with the block-diagonal one */
	tDense A = randDense(6, 6, 35);
	// SA is changed step by step. Adding and then subtracting M brings it back to A, so the last
	// product can be compared with A X. The steps cannot be reordered without new references.
	cStdMatrix SA = toStd(A);
	expectNear(ofStd(SA * M), mul(A, X));
	SA += M;
	tDense ApX = A;
	for (int i = 0; i < 6; i++) for (int j = 0; j < 6; j++) ApX[i][j] += X[i][j];
	expectNear(ofStd(SA), ApX);
	SA -= M;
	expectNear(ofStd(SA), A);
	SA *= M;
	expectNear(ofStd(SA), mul(A, X));
	/* The vector's quadratic forms, full size and one value per block */
	std::vector<double> w = { 2, 1, -1, 3, 0, 1 };
	EXPECT_NEAR(toVec(v).qf(M), [&] { auto t = mulV(X, v); double s = 0;
		for (int i = 0; i < 6; i++) s += v[i] * t[i]; return s; }(), 1e-9);
	EXPECT_NEAR(toVec(v).qf(M, toVec(w)), [&] { auto t = mulV(X, w); double s = 0;
		for (int i = 0; i < 6; i++) s += v[i] * t[i]; return s; }(), 1e-9);
	// With one value per block, 2 and -1 stand for 2, 2, 2, -1, -1, -1. The three values tried
	// afterwards match neither 6 nor 2 and exit.
	std::vector<double> vb = { 2, -1 }, vbe = { 2, 2, 2, -1, -1, -1 };
	EXPECT_NEAR(toVec(vb).qf(M), [&] { auto t = mulV(X, vbe); double s = 0;
		for (int i = 0; i < 6; i++) s += vbe[i] * t[i]; return s; }(), 1e-9);
	EXPECT_EXIT(toVec({ 1, 2, 3 }).qf(M), ::testing::ExitedWithCode(1), "Quadratic form");
}

TEST(BlkMatrix, SymmetricBlockSqrtAndDifference)
{
	// This block is symmetric with a positive determinant, 4 * 3 - 1 = 11, and a positive trace,
	// so it has a real square root. R R must give B back.
	tDense B = { { 4, 1 }, { 1, 3 } };
	double** Ra_b = toRows(B);
	cBlkMatrix M(Ra_b, 2, 2, 1);
	deallocMatrix(Ra_b, 2, (void*)1);
	EXPECT_TRUE(M.sym());
	cBlkMatrix* R = M.sqrt();
	tDense Rb = { { R->get()[0][0], R->get()[0][1] }, { R->get()[1][0], R->get()[1][1] } };
	expectNear(mul(Rb, Rb), B, 1e-10);
	delete R;
	tDense S = randSymDense(4, 41);
	cSymMatrix* D = M - toSym(S);
	tDense X = ofBlk(B, 2);
	for (int i = 0; i < 4; i++) for (int j = 0; j < 4; j++) X[i][j] -= S[i][j];
	expectNear(ofSym(*D), X);
	delete D;
	// The product of two symmetric matrices is in general not symmetric, hence the full matrix on
	// the left side.
	cSymMatrix SS = toSym(randSymDense(4, 42));
	expectNear(ofStd(SS * M), mul(ofSym(SS), ofBlk(B, 2)));
	// A symmetric block keeps the filled result symmetric. The sum is 2 * 9 for the blocks plus 2
	// * 16 for the added scalar, 50 in all.
	cMatrix* P = M + 2.0;
	EXPECT_TRUE(P->sym());
	EXPECT_NEAR(P->sum(), 2 * (4 + 1 + 1 + 3) + 2.0 * 16, 1e-12);
	delete P;
}

/*
 * Identity, zero, ones
 */

TEST(IdtZroOne, ClosedFormsAgainstDense)
{
	cIdtMatrix I(3);
	checkInterface(I, ofDiag({ 1, 1, 1 }));
	EXPECT_DOUBLE_EQ(I.mean(), 1.0 / 3);
	// Scaling keeps the zeros, so the result is diagonal. Adding or subtracting a scalar below
	// changes the zeros too (0 - 0.5 = -0.5) and therefore needs a symmetric matrix.
	cDiagMatrix* D = I * 2.0;
	expectVec(D->diag(), { 2, 2, 2 });
	delete D;
	cSymMatrix* Sm = I - 0.5;
	expectNear(ofSym(*Sm), { { 0.5, -0.5, -0.5 }, { -0.5, 0.5, -0.5 }, { -0.5, -0.5, 0.5 } });
	delete Sm;
	cSymMatrix* Sp = I + 1.0;
	expectNear(ofSym(*Sp), { { 2, 1, 1 }, { 1, 2, 1 }, { 1, 1, 2 } });
	delete Sp;
	cZroMatrix Z = cIdtMatrix(2) - cIdtMatrix(2);
	EXPECT_EQ(Z.row(), 2u);
	EXPECT_EXIT(cIdtMatrix(2) - cIdtMatrix(3), ::testing::ExitedWithCode(1), "Incorrect dimension");
	// normF is the sum of squared differences without a root: 0 + 4 + 9 + 0 = 13 here, and 1 + 1 +
	// 1 + 0 = 3 for the symmetric argument.
	EXPECT_EQ(cIdtMatrix(2).normF(toStd({ { 1, 2 }, { 3, 1 } })), 13.0);
	EXPECT_EQ(cIdtMatrix(2).normF(toSym({ { 2, 1 }, { 1, 1 } })), 3.0);
	expectVec(I * toVec({ 1, 2, 3 }), { 1, 2, 3 });
	// Repeated calls return the same rows, which belong to I. The wrapper below must therefore not
	// free them.
	double** Ra = I.get();
	EXPECT_EQ(Ra, I.get());
	expectNear(ofStd(cStdMatrix(3, 3, Ra, MATDEALLOC_NONE)), ofDiag({ 1, 1, 1 }));
	cStdMatrix V;
	expectVec(I.eigen(V), { 1, 1, 1 });
	expectNear(ofStd(V), ofDiag({ 1, 1, 1 }));

	tDense S = randSymDense(3, 51), M = randDense(2, 3, 52), N = randDense(3, 2, 53);
	tDense ImS = S;
	for (auto& r : ImS) for (auto& x : r) x = -x;
	for (int i = 0; i < 3; i++) ImS[i][i] += 1;
	expectNear(ofSym(I - toSym(S)), ImS);
	cSymMatrix* IS = I * toSym(S);
	expectNear(ofSym(*IS), S);
	delete IS;
	cStdMatrix* IMt = I.mt(toStd(M));
	expectNear(ofStd(*IMt), trans(M));
	delete IMt;
	cDiagMatrix KD = cIdtMatrix(2).krnk(cDiagMatrix(toVec({ 1, 2, 3 })));
	expectVec(KD.diag(), { 1, 2, 3, 1, 2, 3 });
	// rmerge puts N to the right, so column 4 of the result is column 1 of N. bmerge puts M
	// underneath, so row 4 is row 1 of M.
	cStdMatrix R = I.rmerge(toStd(N));
	EXPECT_EQ(R.col(), 5u);
	EXPECT_EQ(R.get()[2][2], 1.0);
	EXPECT_EQ(R.get()[2][4], N[2][1]);
	cStdMatrix Bm = I.bmerge(toStd(M));
	EXPECT_EQ(Bm.row(), 5u);
	EXPECT_EQ(Bm.get()[4][1], M[1][1]);
	const char Ba_m[3] = { 1, 0, 1 };
	cIdtMatrix* Is = I.subset(Ba_m, 1);
	EXPECT_EQ(Is->row(), 2u);
	delete Is;
	EXPECT_EXIT(I.addDiag(1), ::testing::ExitedWithCode(1), "This function is still not supported!");
	EXPECT_EXIT(I.setR("x"), ::testing::ExitedWithCode(1), "R functionality required");

	cSymMatrix SI = toSym(S);
	SI += I;
	expectNear(ofSym(SI), [&] { tDense T = S; for (int i = 0; i < 3; i++) T[i][i] += 1;
		return T; }());
	expectNear(ofSym(toSym(S) - I), [&] { tDense T = S; for (int i = 0; i < 3; i++) T[i][i] -= 1;
		return T; }());
	cSymMatrix* SK = toSym({ { 1, 2 }, { 2, 3 } }).krnk(cIdtMatrix(2));
	expectNear(ofSym(*SK), { { 1, 0, 2, 0 }, { 0, 1, 0, 2 }, { 2, 0, 3, 0 }, { 0, 2, 0, 3 } });
	delete SK;

	cZroMatrix Z3(3);
	checkInterface(Z3, zeros(3, 3));
	EXPECT_EXIT(Z3.inv(), ::testing::ExitedWithCode(1), "An inversion of null matrix was attempted");
	cSymMatrix* Zp = Z3 + 2.0;
	expectNear(ofSym(*Zp), { { 2, 2, 2 }, { 2, 2, 2 }, { 2, 2, 2 } });
	delete Zp;
	expectNear(ofStd(cStdMatrix(3, 3, Z3.get(), MATDEALLOC_NONE)), zeros(3, 3));
	expectVec(Z3.eigen(V), { 0, 0, 0 });
	cZroMatrix* Zs = Z3.subset(Ba_m, 0);
	EXPECT_EQ(Zs->row(), 1u);
	delete Zs;

	cOneMatrix J(2, 3);
	tDense XJ = { { 1, 1, 1 }, { 1, 1, 1 } };
	checkInterface(J, XJ);
	expectVec(J.sumR(), { 3, 3 });
	expectVec(J.sumC(), { 2, 2, 2 });
	expectVec(J * toVec({ 1, 2, 3 }), { 6, 6 });
	EXPECT_FALSE(J.sym());
	EXPECT_EXIT(J.inv(), ::testing::ExitedWithCode(1), "An inversion of 1 matrix was attempted");
	EXPECT_EXIT(J.tr(), ::testing::ExitedWithCode(1), "Cannot get trace of non-square matrix");
	// The six elements become 1 - 3 = -2, which sums to -12. The 2 x 3 shape must survive.
	cMatrix* Jm = J - 3.0;
	EXPECT_EQ(Jm->row(), 2u);
	EXPECT_EQ(Jm->col(), 3u);
	EXPECT_EQ(Jm->sum(), -12.0);
	delete Jm;
	cOneMatrix J3(3, 3);
	EXPECT_EQ(J3.tr(), 3.0);
	cMatrix* Jq = J3.sqrt();
	tDense Q = ofSym(*(cSymMatrix*)Jq);
	expectNear(mul(Q, Q), { { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } }, 1e-12);
	delete Jq;
	// The eigenvalue 0 occurs twice, so its eigenvectors are not unique and V cannot be compared
	// with fixed numbers. Instead J V must equal the columns of V times their eigenvalues, and
	// those columns must be orthonormal.
	cVector Ev = J3.eigen(V);
	expectVec(Ev, { 3, 0, 0 });
	tDense XV = ofStd(V);
	tDense XJ3 = { { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } };
	tDense JV = mul(XJ3, XV);
	for (int i = 0; i < 3; i++)
		for (int k = 0; k < 3; k++) EXPECT_NEAR(JV[i][k], Ev.get()[k] * XV[i][k], 1e-12);
	expectNear(mul(trans(XV), XV), ofDiag({ 1, 1, 1 }), 1e-12);
	cOneMatrix* Js = J3.subset(Ba_m, 1);
	EXPECT_EQ(Js->row(), 2u);
	EXPECT_EQ(Js->col(), 2u);
	delete Js;
	EXPECT_EXIT(J.subset(Ba_m, 1), ::testing::ExitedWithCode(1), "Incorrect dimension");
}

/*
 * Sparse
 */

TEST(SpsMatrix, EdgeCasesOfThePart)
{
	cStdMatrix D = toStd({ { 1, 0 }, { 0, 2 }, { 3, 4 } });
	cSpsMatrix P(D);
	EXPECT_EQ(P.size(), 4u);
	// A row end is the running count of stored values, so row i spans from the previous end up to
	// its own: row 2 holds entries 2 and 3. Values lie in row order, 1 to 4.
	const uint32_t Na_end[3] = { 1, 2, 4 }, Na_col[4] = { 0, 1, 0, 1 };
	for (int i = 0; i < 3; i++) EXPECT_EQ(P.getRowEnds()[i], Na_end[i]);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(P.getColIdxs()[i], Na_col[i]);
		EXPECT_EQ(P.get()[0][i], (double)(i + 1));
	}
	expectNear(ofStd(P.toStd()), ofStd(D));
	expectVec(P * toVec({ 1, 1 }), { 1, 2, 7 });
	double R_t = 0;
	expectVec(P.sumR(&R_t), { 1, 2, 7 });
	EXPECT_EQ(R_t, 10.0);
	// R_t still holds 10 from the row sums. Reading 10 again, not 20, shows that the call sets the
	// total and does not add to it.
	expectVec(P.sumC(&R_t), { 4, 6 });
	EXPECT_EQ(R_t, 10.0);

	cSpsMatrix Q(toStd({ { 5, 1 }, { 0, 7 } }));
	EXPECT_EQ(Q.tr(), 12.0);
	expectVec(Q.diag(), { 5, 7 });
	cSpsMatrix R(toStd({ { 0, 1 }, { 2, 0 } }));
	EXPECT_EQ(R.tr(), 0.0);
	expectVec(R.diag(), { 0, 0 });

	// The zero on the diagonal is not stored. Row 1 is empty, which shows as an end equal to the
	// previous one: 1, 1, 2.
	cSpsMatrix E(cDiagMatrix(toVec({ 2, 0, 3 })));
	EXPECT_EQ(E.size(), 2u);
	EXPECT_EQ(E.getRowEnds()[0], 1u);
	EXPECT_EQ(E.getRowEnds()[1], 1u);
	EXPECT_EQ(E.getRowEnds()[2], 2u);
	EXPECT_EQ(E.getColIdxs()[1], 2u);

	cSpsMatrix F(toStd({ { 1, 2, 0 }, { 0, 3, 0 }, { 4, 0, 5 } }));
	const char Ba_m[3] = { 1, 0, 1 };
	// Rows and columns 0 and 2 remain and are renumbered, so the 5 from column 2 is now in column
	// 1.
	cSpsMatrix* Fs = F.subset(Ba_m, 1);
	EXPECT_EQ(Fs->getRowEnds()[0], 1u);
	EXPECT_EQ(Fs->getRowEnds()[1], 3u);
	EXPECT_EQ(Fs->getColIdxs()[0], 0u);
	EXPECT_EQ(Fs->getColIdxs()[1], 0u);
	EXPECT_EQ(Fs->getColIdxs()[2], 1u);
	expectNear(ofStd(Fs->toStd()), { { 1, 0 }, { 4, 5 } });
	delete Fs;
	EXPECT_EXIT(P.subset(Ba_m, 1), ::testing::ExitedWithCode(1), "subset\\(\\) requires square matrix");
	EXPECT_EXIT(P.inv(), ::testing::ExitedWithCode(1), "This operation is not supported!");
	EXPECT_EXIT(P + 1.0, ::testing::ExitedWithCode(1), "This operation is not supported!");
	EXPECT_EXIT(P.eigen(), ::testing::ExitedWithCode(1), "This operation is not supported!");
}

TEST(SpsMatrix, FillWarningThresholds)
{
	// The limit is strict: 10 of 100 values is exactly 10% and stays silent, 11 triggers the
	// warning.
	struct { uint32_t nnz; bool warn; } Xa_case[] = { { 10, false }, { 11, true } };
	for (auto& X : Xa_case) {
		tDense A = zeros(10, 10);
		// The first ten values land in ten different rows. The eleventh returns to row 0 but in
		// column (30 + 1) % 10 = 1, beside column 0 of the first. No position repeats and no value
		// is 0, so the stored count equals nnz.
		for (uint32_t k = 0; k < X.nnz; k++) A[k % 10][(k * 3 + k / 10) % 10] = 1.0 + k;
		cStdMatrix M = toStd(A);
		::testing::internal::CaptureStderr();
		cSpsMatrix P(M);
		std::string S_err = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ(P.size(), X.nnz);
		EXPECT_EQ(S_err.find("A sparse matrix over 10% filled was made") != std::string::npos,
			X.warn) << S_err;
	}
	/* Symmetric source: 2 of the 10 lower-triangle values */
	tDense S = zeros(4, 4);
	S[2][1] = S[1][2] = 3.0;
	S[3][3] = 1.0;
	::testing::internal::CaptureStderr();
	cSpsMatrix Q(toSym(S));
	std::string S_err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(S_err.find("A symmetric sparse matrix over 10% filled was made"), std::string::npos);
	/* Both triangles are stored: the sparse matrix is S itself */
	EXPECT_EQ(Q.size(), 3u);
	expectNear(ofStd(Q.toStd()), S);
}

TEST(SpsMatrix, OperationsAgainstDense)
{
	tDense A = zeros(5, 4);
	A[0][1] = 2; A[0][3] = -1; A[2][0] = 4; A[3][2] = 0.5; A[4][3] = 3; A[4][0] = -2;
	cSpsMatrix P(toStd(A));
	checkInterface(P, A);
	EXPECT_NEAR(P.mean(), total(A) / 20.0, 1e-15);	/* zeros not stored count */
	std::vector<double> v = { 1, -1, 2, 3 };
	expectVec(P * toVec(v), mulV(A, v));
	tDense G = randDense(4, 3, 61);
	expectNear(ofStd(P * toStd(G)), mul(A, G));
	cSpsMatrix PD = P * cDiagMatrix(toVec({ 1, 2, 3, 4 }));
	expectNear(ofStd(PD.toStd()), mul(A, ofDiag({ 1, 2, 3, 4 })));
	cSpsMatrix PI = P * cIdtMatrix(4);
	expectNear(ofStd(PI.toStd()), A);
	cSpsMatrix* Px = P * 2.0;
	EXPECT_EQ(Px->sum(), 2 * total(A));
	delete Px;
	cSpsMatrix* Pc = P.clone();
	expectNear(ofStd(Pc->toStd()), A);
	delete Pc;
	expectNear(ofStd(cStdMatrix(P)), A);
	/* The same structure with other values */
	const double Ra_v[6] = { 1, 1, 1, 1, 1, 1 };
	// The six values replace the six stored ones of P in the same positions, so the array must be
	// as long as P's stored count. P keeps its own sum afterwards.
	cSpsMatrix PV(P, Ra_v);
	EXPECT_EQ(PV.sum(), 6.0);
	EXPECT_EQ(P.sum(), total(A));
	{
		cSpsMatrix PM(std::move(PV));
		EXPECT_EQ(PM.sum(), 6.0);
		EXPECT_EQ(PV.sum(), 6.0);	/* the source reads them while PM lives */
	}

	/* The vector with a square sparse matrix */
	tDense B = zeros(4, 4);
	B[0][0] = 1; B[0][2] = 2; B[1][3] = -1; B[3][1] = 5; B[2][2] = 3;
	cSpsMatrix Q(toStd(B));
	std::vector<double> w = { 2, 1, -1, 0.5 };
	// A row vector times B equals the transpose of B times that vector, which lets the dense
	// helper serve as reference.
	std::vector<double> wB = mulV(trans(B), w);
	expectVec(toVec(w) * Q, wB);
	double R_q = 0;
	for (int i = 0; i < 4; i++) R_q += wB[i] * w[i];
	EXPECT_NEAR(toVec(w).qf(Q), R_q, 1e-12);
	cVector W = toVec(w);
	W *= Q;
	expectVec(W, wB);
	EXPECT_EXIT(toVec({ 1, 2 }) * Q, ::testing::ExitedWithCode(1), "Vector-matrix multiplication");
	cVector V5 = toVec({ 1, 2, 3, 4, 5 });
	EXPECT_EXIT(V5 *= P, ::testing::ExitedWithCode(1), "Vector-matrix multiplication");
}

TEST(SpsMatrix, DoNotDeallocKeepsTheArrays)
{
	cSpsMatrix* Pp = new cSpsMatrix(toStd({ { 1, 0 }, { 0, 2 } }));
	cSpsMatrix View(std::move(*Pp));	/* View owns, *Pp reads */
	// *Pp still points at the arrays that View owns. Without this call before the delete, View
	// would depend on the destructor of a moved-from object leaving them alone.
	Pp->setDontDealloc();
	delete Pp;	/* releases nothing */
	EXPECT_EQ(View.sum(), 3.0);
}

/*
 * The vector and the general and symmetric matrices with the diagonal and
 * identity kinds
 */

TEST(CrossKind, VectorAndGeneralWithDiagonalAndIdentity)
{
	std::vector<double> d = { 2, -1, 3 }, v = { 1, 2, -2 }, w = { 0.5, 1, 4 };
	cDiagMatrix D(toVec(d));
	cIdtMatrix I(3);
	expectVec(toVec(v) * D, { 2, -2, -6 });
	expectVec(toVec(v) * I, v);
	cVector V = toVec(v);
	V *= D;
	expectVec(V, { 2, -2, -6 });
	V *= I;
	expectVec(V, { 2, -2, -6 });
	// Worked by hand as the sum of v * d * v: 2 - 4 + 12 = 10. With w as the second vector it is 1
	// - 2 - 24 = -25.
	EXPECT_NEAR(toVec(v).qf(D), 2 * 1 - 4 + 3 * 4, 1e-12);
	EXPECT_NEAR(toVec(v).qf(D, toVec(w)), 2 * 0.5 - 2 - 24, 1e-12);
	EXPECT_NEAR(toVec(v).qf(I), 9, 1e-12);
	EXPECT_NEAR(toVec(v).qf(I, toVec(w)), 0.5 + 2 - 8, 1e-12);
	EXPECT_EXIT(toVec({ 1, 2 }).qf(D), ::testing::ExitedWithCode(1), "Quadratic form");
	EXPECT_EXIT(toVec({ 1, 2 }) * D, ::testing::ExitedWithCode(1), "Vector-matrix multiplication");

	tDense M = randDense(3, 3, 71), N = randDense(4, 3, 72);
	cStdMatrix SM = toStd(M);
	expectNear(ofStd(toStd(N) * D), mul(N, ofDiag(d)));
	// Adding and subtracting D restores M up to rounding, so the product that follows is compared
	// with M times D, which scales columns.
	SM += D;
	tDense MpD = M;
	for (int i = 0; i < 3; i++) MpD[i][i] += d[i];
	expectNear(ofStd(SM), MpD);
	SM -= D;
	expectNear(ofStd(SM), M);
	SM *= D;
	expectNear(ofStd(SM), mul(M, ofDiag(d)));
	cStdMatrix SN = toStd(N);
	EXPECT_EXIT(SN += D, ::testing::ExitedWithCode(1), "Incorrect dimension");

	tDense S = randSymDense(3, 73);
	// Adding a diagonal keeps the matrix symmetric. Multiplying by one scales the columns
	// differently, so that result is read as a general matrix.
	expectNear(ofSym(toSym(S) + D), [&] { tDense T = S; for (int i = 0; i < 3; i++) T[i][i] += d[i];
		return T; }());
	expectNear(ofStd(toSym(S) * D), mul(S, ofDiag(d)));
}
