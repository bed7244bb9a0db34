// Constant and all-ones vectors, selection masks and sparse vectors, each
// against the same operation on a dense vector of its elements.
#include <gtest/gtest.h>
#include "densetest.h"

#include "utils/vector.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/sps.h"
#include "utils/memmgr.h"
#include "global/common.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace PRAXEL;

using namespace densetest;

// Compares a four-element constant vector with c, the same vector written out in full. M is square
// for the forms, N (4 x 3) and K (3 x 4) fit the two products, and S is symmetric.
TEST(ValVector, SumsProductsAndFormsAgainstADenseVector)
{
	const double x = 1.5;
	const uint32_t n = 4;
	cValVector C(n, x);
	std::vector<double> c(n, x), w = { 1, -2, 0.5, 3 };
	tDense M = randDense(4, 4, 1), N = randDense(4, 3, 2), K = randDense(3, 4, 3);
	tDense S = symFull(randDense(4, 4, 4));
	double R_ss = 0;
	// Four times 1.5 is 6 and four times 2.25 is 9. Both are exact in binary, so plain equality
	// holds here, while sums over random matrices need a tolerance.
	EXPECT_EQ(C.sum(&R_ss), n * x);
	EXPECT_EQ(R_ss, n * x * x);
	EXPECT_EQ(C.ss(), n * x * x);
	// The elements of w add up to 2.5, so the dot product reduces to 1.5 * 2.5 = 3.75, for a
	// vector object and for a raw pointer with its length.
	EXPECT_NEAR(C.sum(toVec(w)), x * 2.5, 1e-12);
	EXPECT_NEAR(C.sum(toVec(w).get(), n), x * 2.5, 1e-12);

	EXPECT_NEAR(C.qf(toStd(M)), bilinear(c, M, c), 1e-9);
	EXPECT_NEAR(C.qf(toStd(M), toVec(w)), bilinear(c, M, w), 1e-9);
	EXPECT_NEAR(C.qf(toSym(S)), bilinear(c, S, c), 1e-9);
	EXPECT_NEAR(C.qf(toSym(S), toVec(w)), bilinear(c, S, w), 1e-9);
	double** Ra_m = toRows(M);
	EXPECT_NEAR(C.qf(Ra_m, n), bilinear(c, M, c), 1e-9);
	EXPECT_NEAR(C.qf(Ra_m, n, toVec(w).get()), bilinear(c, M, w), 1e-9);
	deallocMatrix(Ra_m, n, (void*)1);
	cDiagMatrix D(toVec(w));
	// XD is D written out with its zeros. The first form is 2.25 * 2.5 = 5.625, the second 1.5 *
	// (1 + 4 + 0.25 + 9) = 21.375.
	tDense XD(4, std::vector<double>(4, 0));
	for (int i = 0; i < 4; i++) XD[i][i] = w[i];
	EXPECT_NEAR(C.qf(D), bilinear(c, XD, c), 1e-12);
	EXPECT_NEAR(C.qf(D, toVec(w)), bilinear(c, XD, w), 1e-12);
	EXPECT_NEAR(C.qf(cIdtMatrix(n)), n * x * x, 1e-12);
	EXPECT_NEAR(C.qf(cIdtMatrix(n), toVec(w)), x * 2.5, 1e-12);
	cSpsMatrix P(toStd(M));
	EXPECT_NEAR(C.qf(P), bilinear(c, M, c), 1e-9);
	EXPECT_NEAR(C.qf(P, toVec(w)), bilinear(c, M, w), 1e-9);
	double** Ra_b = toRows({ { 1, 2 }, { 3, 4 } });
	cBlkMatrix B(Ra_b, 2, 2, 0);
	// The source rows go before B is used, so the forms below hold only if B does not read them
	// after construction.
	deallocMatrix(Ra_b, 2, (void*)1);
	// XB spells out what B stands for: the 2 x 2 block repeated twice along the diagonal, zeros
	// elsewhere. Its elements add up to 20, so the form with c is 2.25 * 20 = 45.
	tDense XB = { { 1, 2, 0, 0 }, { 3, 4, 0, 0 }, { 0, 0, 1, 2 }, { 0, 0, 3, 4 } };
	EXPECT_NEAR(C.qf(B), bilinear(c, XB, c), 1e-12);
	EXPECT_NEAR(C.qf(B, toVec(w)), bilinear(c, XB, w), 1e-12);

	/* Row vector times a matrix and matrix times the vector */
	std::vector<double> cN(3, 0), Kc(3, 0);
	// Each result is x times a column sum of N, which gives three elements from four rows.
	for (int j = 0; j < 3; j++)
		for (int i = 0; i < 4; i++) cN[j] += x * N[i][j];
	// Here the row sums of K count: its four columns must match the vector's size, and its three
	// rows set the length of the result.
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 4; j++) Kc[i] += K[i][j] * x;
	expectVec(C * toStd(N), cN);
	expectVec(C.Mt(toStd(K)), Kc);
	std::vector<double> cS(4, 0);
	for (int j = 0; j < 4; j++)
		for (int i = 0; i < 4; i++) cS[j] += x * S[i][j];
	expectVec(C * toSym(S), cS);
	expectVec(C * D, { x * 1, x * -2, x * 0.5, x * 3 });

	/* Element-wise results */
	expectVec(C + toVec(w), { 2.5, -0.5, 2, 4.5 });
	// The constant is the left operand, so the second element is 1.5 - (-2) = 3.5.
	expectVec(C - toVec(w), { 0.5, 3.5, 1, -1.5 });
	expectVec(C * toVec(w), { 1.5, -3, 0.75, 4.5 });
	expectVec(C / toVec(w), { 1.5, -0.75, 3, 0.5 });
	// W is a named vector so that it can be read after the division; a temporary could not show
	// whether the operator wrote into its operand.
	cVector W = toVec(w);
	cVector R = C / W;
	EXPECT_EQ(W.get()[1], -2.0);	/* w unchanged */

	/* Outer products */
	cSymMatrix T = C.tV(2.0);
	// Symmetric results are read with row >= column throughout these tests. The value is 1.5 * 1.5
	// * 2 = 4.5.
	EXPECT_EQ(T.get()[3][1], x * x * 2.0);
	cSymMatrix T0 = C.tV();
	EXPECT_EQ(T0.get()[2][2], x * x);
	// Rows come from the constant vector and columns from the argument, so the result is 4 x 3 and
	// its last element is 1.5 * 2 * 3 = 9.
	cStdMatrix O = C.tV(toVec({ 1, 2, 3 }), 2.0);
	EXPECT_EQ(O.row(), 4u);
	EXPECT_EQ(O.col(), 3u);
	EXPECT_EQ(O.get()[3][2], x * 2.0 * 3.0);

	/* Size tests */
	EXPECT_EXIT(C.qf(toStd(N)), ::testing::ExitedWithCode(1), "vector-matrix QF");
	// Each exit check runs its statement in a child process, so C stays usable for the next one.
	// The text is a pattern searched for in the child's standard error.
	EXPECT_EXIT(C.qf(toSym(randDense(3, 3, 9))), ::testing::ExitedWithCode(1),
		"vector-symmetric matrix QF");
	EXPECT_EXIT(C.qf(cIdtMatrix(3)), ::testing::ExitedWithCode(1), "vector-identity matrix QF");
	// The matrix fits and only the second vector is too short, which the "#2" in the message tells
	// apart from a wrong matrix.
	EXPECT_EXIT(C.qf(toStd(M), toVec({ 1, 2 })), ::testing::ExitedWithCode(1),
		"vector-matrix QF #2");
	EXPECT_EXIT(C.sum(toVec({ 1, 2 })), ::testing::ExitedWithCode(1), "vector-vector sum");
	EXPECT_EXIT(C * toStd(K), ::testing::ExitedWithCode(1), "vector-matrix multiplication");
}

TEST(ValVector, ConstantResultsAndTheBufferKeptOnce)
{
	cValVector C(3, 2.0);
	// Two calls must return the same address: the buffer is made once and belongs to C, so it is
	// not freed here.
	EXPECT_EQ(C.get(), C.get());
	double* Ra_b = C.get();
	EXPECT_EQ(Ra_b[2], 2.0);
	C.inv();
	EXPECT_EQ(C.val(), 0.5);
	EXPECT_EQ(Ra_b[0], 2.0);	/* the buffer keeps the old value */
	// The sum follows the current value, 3 * 0.5 = 1.5; taken from the stale buffer it would be 6.
	EXPECT_EQ(C.sum(), 1.5);
	// Arithmetic with a scalar returns a new constant vector and leaves C at 0.5, which is why the
	// following lines all start from 0.5.
	EXPECT_EQ((C + 1.0).val(), 1.5);
	EXPECT_EQ((C - 1.0).val(), -0.5);
	EXPECT_EQ((C * 4.0).val(), 2.0);
	EXPECT_EQ((C / 0.25).val(), 2.0);
	EXPECT_EQ(C.sq().val(), 0.25);
	EXPECT_EQ(C.cb().val(), 0.125);
	EXPECT_DOUBLE_EQ(C.sqrt().val(), sqrt(0.5));
	// p1p is p * (1 - p), so 0.5 gives 0.25.
	EXPECT_EQ(C.p1p().val(), 0.25);
	EXPECT_EQ((C * cIdtMatrix(3)).val(), 0.5);
	// The arguments are a start and a count: two elements from index 1.
	cValVector S = C.subset(1, 2);
	EXPECT_EQ(S.size(), 2u);
	EXPECT_EQ(S.val(), 0.5);
	EXPECT_EQ(C.clone().size(), 3u);
	cStdMatrix M = C.toMt();
	EXPECT_EQ(M.row(), 1u);
	EXPECT_EQ(M.get()[0][2], 0.5);
	double R_f = 7.0;
	// The third argument points to the new value, so the vector becomes five elements of 7 with
	// sum 35.
	C.init(5, NULL, &R_f);
	EXPECT_EQ(C.size(), 5u);
	EXPECT_EQ(C.sum(), 35.0);

	// An empty vector sums to 0 whatever its value, and even an empty subset of it is refused.
	cValVector Z(0, 3.0);
	EXPECT_EQ(Z.sum(), 0.0);
	EXPECT_EXIT(Z.subset(0, 0), ::testing::ExitedWithCode(1), "vector subsetting");
	// Start 4 plus count 2 reaches 6, past the size of 5.
	EXPECT_EXIT(C.subset(4, 2), ::testing::ExitedWithCode(1), "vector subsetting");
	// Negative zero compares equal to zero, so inversion has to refuse both signs.
	cValVector Zero(2, 0.0), NegZero(2, -0.0);
	EXPECT_EXIT(Zero.inv(), ::testing::ExitedWithCode(1),
		"Can't take inverse to 0 in size \\[2\\] valvector");
	EXPECT_EXIT(NegZero.inv(), ::testing::ExitedWithCode(1), "Can't take inverse to 0");
	EXPECT_EXIT(C.init(2, NULL, NULL, 1), ::testing::ExitedWithCode(1),
		"Unit vector can't be initiated with random");
	double Ra_d[2] = { 1, 2 };
	EXPECT_EXIT(C.init(2, Ra_d, &R_f), ::testing::ExitedWithCode(1),
		"Unit vector can't be initiated with vector values");

	// The refused init calls above ran in child processes, so C still has five elements of 7 to
	// hand over. C is not used after the move.
	cValVector M2(std::move(C));
	EXPECT_EQ(M2.size(), 5u);
	EXPECT_EQ(M2.val(), 7.0);
}

// In-place changes end the process, even by a scalar, where the result would still be constant;
// the operators that return a new vector are the way to get one. The operands have the matching
// size 3, so a size test cannot be what stops them.
TEST(ValVector, RefusedOperations)
{
	cValVector C(3, 1.0);
	cUnitVector U(3);
	cVector W(3);
	cDiagMatrix D(3, (char)0);
	cIdtMatrix I(3);
	EXPECT_EXIT(C.set0(), ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C += 1.0, ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C -= W, ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C *= D, ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C *= I, ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C /= 2.0, ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C.neg(), ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C = W, ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(C.sub(W, W), ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(U.set0(), ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(U *= 2.0, ::testing::ExitedWithCode(1), "This command cannot be done!");
	EXPECT_EXIT(U *= D, ::testing::ExitedWithCode(1), "This command cannot be done!");
	// W is moved from only inside the child process.
	EXPECT_EXIT(U = std::move(W), ::testing::ExitedWithCode(1), "This command cannot be done!");
	/* Accepted by the all-ones vector */
	U *= I;
	// The inverse of 1 is 1, so the vector returns itself.
	EXPECT_EQ(&U.inv(), &U);
	EXPECT_EQ(U.size(), 3u);
}

TEST(UnitVector, SumsProductsAndFormsAgainstOnes)
{
	const uint32_t n = 3;
	cUnitVector U(n);
	std::vector<double> one(n, 1.0), w = { 2, -1, 4 };
	tDense M = randDense(3, 3, 11), N = randDense(3, 2, 12);
	tDense S = symFull(randDense(3, 3, 13));
	// An all-ones vector has no element buffer, so callers must not read through get().
	EXPECT_EQ(U.get(), (double*)NULL);
	double R_ss = 0;
	EXPECT_EQ(U.sum(&R_ss), 3.0);
	EXPECT_EQ(R_ss, 3.0);
	EXPECT_EQ(U.sum(toVec(w)), 5.0);
	EXPECT_NEAR(U.qf(toStd(M)), bilinear(one, M, one), 1e-9);
	EXPECT_NEAR(U.qf(toStd(M), toVec(w)), bilinear(one, M, w), 1e-9);
	EXPECT_NEAR(U.qf(toSym(S)), bilinear(one, S, one), 1e-9);
	EXPECT_NEAR(U.qf(toSym(S), toVec(w)), bilinear(one, S, w), 1e-9);
	EXPECT_EQ(U.qf(cIdtMatrix(3)), 3.0);
	EXPECT_EQ(U.qf(cIdtMatrix(3), toVec(w)), 5.0);
	cDiagMatrix D(toVec(w));
	EXPECT_EQ(U.qf(D), 5.0);
	// Ones times D gives w, and w with itself gives 4 + 1 + 16 = 21.
	EXPECT_EQ(U.qf(D, toVec(w)), 4 + 1 + 16.0);
	expectVec(U * D, w);
	std::vector<double> cs(2, 0), rs(3, 0);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 2; j++) {
			cs[j] += N[i][j];
			rs[i] += N[i][j];
		}
	expectVec(U * toStd(N), cs);
	// NT is N transposed, so summing its rows through Mt must give the same column sums as U * N.
	cStdMatrix NT = toStd({ { N[0][0], N[1][0], N[2][0] }, { N[0][1], N[1][1], N[2][1] } });
	expectVec(U.Mt(NT), cs);
	expectVec(U + toVec(w), { 3, 0, 5 });
	expectVec(U - toVec(w), { -1, 2, -3 });
	expectVec(U * toVec(w), w);
	// The operator gives the reciprocals of w: 1/2, 1/-1 and 1/4.
	expectVec(U / toVec(w), { 0.5, -1, 0.25 });
	EXPECT_EXIT(U / toVec({ 1, 2 }), ::testing::ExitedWithCode(1), "vector-vector division");
	// 1 * (1 - 1) is 0 for each element.
	expectVec(U.p1p(), { 0, 0, 0 });
	// The result is no longer all ones, so it comes back as a constant vector with a value to ask
	// for: 1 + 2 = 3.
	EXPECT_EQ((U + 2.0).val(), 3.0);
	EXPECT_EQ((U * 2.0).val(), 2.0);
	EXPECT_EQ((U / 4.0).val(), 0.25);
	EXPECT_EQ(U.sq().size(), 3u);
	cSymMatrix T = U.tV();
	EXPECT_EQ(T.get()[2][0], 1.0);
	cSymMatrix T3 = U.tV(3.0);
	EXPECT_EQ(T3.get()[1][1], 3.0);
	cStdMatrix O = U.tV(toVec({ 5, 6 }));
	EXPECT_EQ(O.get()[2][1], 6.0);
	cStdMatrix Mt = U.toMt();
	EXPECT_EQ(Mt.get()[0][2], 1.0);
}

TEST(UnitVector, InitRefusals)
{
	cUnitVector U(2);
	// The scalar is 1 and the values are all ones, yet both are refused: what counts is that they
	// are given, not what they hold.
	double R_f = 1.0, Ra_d[2] = { 1, 1 };
	EXPECT_EXIT(U.init(2, NULL, &R_f), ::testing::ExitedWithCode(1),
		"Unit vector can't be initiated with scalar value");
	EXPECT_EXIT(U.init(2, Ra_d), ::testing::ExitedWithCode(1),
		"Unit vector can't be initiated with vector values");
	EXPECT_EXIT(U.init(2, NULL, NULL, 1), ::testing::ExitedWithCode(1),
		"Unit vector can't be initiated with random");
	U.init(5);
	EXPECT_EQ(U.size(), 5u);
	// Start 5 is one past the last index, and is refused even with a count of 0.
	EXPECT_EXIT(U.subset(5, 0), ::testing::ExitedWithCode(1), "vector subsetting");
	EXPECT_EQ(U.subset(1, 3).size(), 3u);
}

TEST(Mask, MaskedDotProductsAndForms)
{
	// All four elements start selected; after the two clears the mask is {1, 0, 1, 0} and picks
	// elements 0 and 2.
	cMask X(4, 1);
	/* Clear element 1 and 3 */
	memset(X.get() + 1, 0, sizeof(double));
	memset(X.get() + 3, 0, sizeof(double));
	std::vector<double> a = { 1, 2, 3, 4 }, b = { 5, 6, 7, 8 };
	// Selected products are 1 * 5 and 3 * 7, so 26.
	EXPECT_EQ(X.vv(toVec(a), toVec(b)), 5 + 21.0);
	EXPECT_EQ(X.vv(toVec(a)), 1 + 9.0);
	/* A mask of 4 governs vectors of 12 in runs of 3 */
	std::vector<double> a12(12), b12(12);
	double R_exp = 0;
	for (int i = 0; i < 12; i++) {
		a12[i] = i + 1;
		b12[i] = 2 * i - 5;
		// i / 3 is the mask element that governs position i, so positions 0-2 and 6-8 count: -14 +
		// 220 = 206. Whole numbers keep the comparison exact.
		if ((i / 3) % 2 == 0) R_exp += a12[i] * b12[i];
	}
	EXPECT_EQ(X.vv(toVec(a12), toVec(b12)), R_exp);
	// 10 is not a multiple of 4.
	EXPECT_EXIT(X.vv(toVec(std::vector<double>(10, 1.0))), ::testing::ExitedWithCode(1),
		"Source mask size\\[4\\] must equal to target vector\\[10\\] or its exact multiply!");
	EXPECT_EXIT(X.vv(toVec(a), toVec({ 1, 2 })), ::testing::ExitedWithCode(1),
		"must equal to target vector");

	tDense S = symFull(randDense(4, 4, 21));
	std::vector<double> as = a, bs = b;
	// Zeroing the unselected elements turns the masked form into an ordinary one, which the naive
	// helper can compute.
	for (int i : { 1, 3 }) as[i] = bs[i] = 0;
	EXPECT_NEAR(X.qf(toVec(a), toSym(S)), bilinear(as, S, as), 1e-9);
	EXPECT_NEAR(X.qf(toVec(a), toSym(S), toVec(b)), bilinear(as, S, bs), 1e-9);
	EXPECT_EQ(X.qf(toVec(a), cIdtMatrix(4)), 10.0);
	EXPECT_EQ(X.qf(toVec(a), cIdtMatrix(4), toVec(b)), 26.0);
	EXPECT_EXIT(X.qf(toVec({ 1, 2, 3 }), toSym(S)), ::testing::ExitedWithCode(1), "ERR");
	EXPECT_EXIT(X.qf(toVec(a), cIdtMatrix(3)), ::testing::ExitedWithCode(1), "ERR");

	cMask Z(4, 0);
	EXPECT_EQ(Z.vv(toVec(a), toVec(b)), 0.0);
	EXPECT_EQ(Z.qf(toVec(a), toSym(S)), 0.0);
	/* init keeps an existing size; a copy repeats elements; NaN or any
	 * non-zero value selects */
	Z.init(9, 1);
	// The size stays 4 but the fill value is taken, so all elements now count: 1 + 4 + 9 + 16 =
	// 30.
	EXPECT_EQ(Z.size(), 4u);
	EXPECT_EQ(Z.vv(toVec(a)), 30.0);
	cMask R(X, 2);
	EXPECT_EQ(R.size(), 8u);
	EXPECT_EQ(R.vv(toVec({ 1, 1, 1, 1, 1, 1, 1, 1 })), 4.0);
	cMask Src(3, 0);
	Src.get()[0] = KORVAN_NAN;
	Src.get()[2] = 0.25;
	cMask Cp(Src, 1);
	// Elements 0 and 2 are selected with full weight: 1 + 9 = 10, with no scaling by 0.25 and no
	// NaN in the sum.
	EXPECT_EQ(Cp.vv(toVec({ 1, 2, 3 })), 1 + 9.0);
	cMask E;
	EXPECT_EQ(E.size(), 0u);
	E.init(3, 1);
	EXPECT_EQ(E.size(), 3u);
}

TEST(SpsVector, SumsAndP1p)
{
	double* Ra_v = _sseVector(3);
	Ra_v[0] = 0.5; Ra_v[1] = 2; Ra_v[2] = -1;
	uint32_t Na_idx[3] = { 1, 4, 6 };
	// Three stored values at indices 1, 4 and 6 of a vector of length 8; the other elements are
	// zero.
	cSpsVector V(Ra_v, 8, 3, Na_idx);
	double R_ss = 0;
	EXPECT_EQ(V.sum(&R_ss), 1.5);
	EXPECT_EQ(R_ss, 0.25 + 4 + 1);
	std::vector<double> w = { 1, 2, 3, 4, 5, 6, 7, 8 };
	// The indices pick 2, 5 and 7 from w: 1 + 10 - 7 = 4.
	EXPECT_EQ(V.sum(toVec(w)), 0.5 * 2 + 2 * 5 - 7);
	EXPECT_EQ(V.sum(toVec(w).get(), 8), 4.0);
	// The target is measured against the full length 8, not the three stored values.
	EXPECT_EXIT(V.sum(toVec({ 1, 2 })), ::testing::ExitedWithCode(1),
		"Dimension error on \\[vector-vector sum\\], source wants \\[8\\] but target have \\[2\\]");
	// Zero elements stay zero under p * (1 - p), so the result can keep the same positions. The
	// stored values become 0.25, -2 and -2.
	cSpsVector P = V.p1p();
	EXPECT_EQ(P.get()[0], 0.25);
	EXPECT_EQ(P.get()[1], -2.0);
	EXPECT_EQ(P.sum(toVec(w)), 0.25 * 2 - 2 * 5 - 2 * 7);
	Na_idx[0] = 0;	/* p1p copied the indices */
	// Still 0.5 - 10 - 14 = -23.5; a shared index array would now pick w[0] and give -23.75.
	EXPECT_EQ(P.sum(toVec(w)), 0.25 * 2 - 2 * 5 - 2 * 7);
	V.set0();
	EXPECT_EQ(V.sum(), 0.0);
}
