// The vector class: ownership (what each object frees), operators against
// the kernels and naive loops, index operations, forms and dimension errors.
// Ownership cases are meant to be run under the sanitizer build too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

#include "utils/vector.h"
#include "utils/vecop.h"
#include "utils/matop.h"
#include "utils/memmgr.h"
#include "utils/sort.h"
#include "utils/matrices/std.h"

using namespace PRAXEL;

namespace {

// Values come from a + step * i, not from repeated addition, so no rounding error builds up along
// the vector. seq(5, 2, 0.5) gives 2, 2.5, 3, 3.5, 4, all exact in binary.
cVector seq(uint32_t n, double a = 1.0, double step = 1.0)
{
	cVector V(n);
	for (uint32_t i = 0; i < n; i++) V.get()[i] = a + step * i;
	return V;
}

void expectVec(const cVector& V, std::initializer_list<double> L)
{
	// The size check must be an ASSERT: it leaves the helper at once, so a vector shorter than the
	// list is not read past its end. It ends the helper alone, and the calling test goes on.
	ASSERT_EQ(V.size(), L.size());
	uint32_t i = 0;
	for (double x : L) EXPECT_DOUBLE_EQ(V.get()[i++], x) << "element " << i - 1;
}

const char* DIM137 = "Dimension error on \\[%s\\]";

} // namespace

TEST(Vector, ConstructionAndStorage)
{
	cVector E;
	EXPECT_EQ(E.size(), 0u);
	EXPECT_EQ(E.get(), (double*)NULL);
	EXPECT_EQ(E.sum(), 0.0);
	EXPECT_EQ(E.ss(), 0.0);
	EXPECT_TRUE(std::isnan(E.mean()));
	EXPECT_EQ(E.isAnyNeg(), 0);
	// The type of the first argument picks the constructor: a double is a fill value followed by
	// the count, an unsigned number is the size. Dropping the u suffix below could therefore
	// select another overload.
	expectVec(cVector(2.5, 3), { 2.5, 2.5, 2.5 });
	expectVec(cVector(3u), { 0, 0, 0 });
	// The second argument asks for random content. The checks accept whole numbers from -500 to
	// 499.
	cVector R(50u, 1);
	for (uint32_t i = 0; i < 50; i++) {
		EXPECT_GE(R.get()[i], -500); EXPECT_LE(R.get()[i], 499);
		EXPECT_EQ(R.get()[i], std::floor(R.get()[i]));
	}
	cVector S = seq(3);
	// Each element is repeated in place, giving 1, 1, 2, 2, 3, 3 and not 1, 2, 3, 1, 2, 3.
	expectVec(cVector(S, 2), { 1, 1, 2, 2, 3, 3 });
	// The values are taken in array order. The indices 5 and 1 neither sort nor place them.
	xRealSort X[2] = { { 5, 7.5 }, { 1, -2.0 } };
	expectVec(cVector(X, 2), { 7.5, -2.0 });
	/* 16-byte aligned buffers */
	EXPECT_EQ((uintptr_t)cVector(5u).get() % 16, 0u);
	cVector T = seq(4);
	T.set(3.0);
	expectVec(T, { 3, 3, 3, 3 });
	T.set0();
	expectVec(T, { 0, 0, 0, 0 });
	double v = 9;
	T.init(2, NULL, &v);
	expectVec(T, { 9, 9 });
	// rem() drops the buffer but keeps the size at 2, so size() does not tell whether storage
	// exists. The set0() below has to cope with a null buffer of non-zero size.
	T.rem();
	EXPECT_EQ(T.get(), (double*)NULL);
	EXPECT_EQ(T.size(), 2u);
	T.set0();	/* nothing to clear */
}

TEST(Vector, OwnershipOfWrappedAndMovedBuffers)
{
	/* A caller's buffer wrapped with the flag set is never released */
	double* Ra_mine = _sseVector(3);
	Ra_mine[0] = 1; Ra_mine[1] = 2; Ra_mine[2] = 3;
	{
		// The wrapped buffer is let go in several ways: by rem(), by move assignment, by copy
		// assignment and by the end of the scope. If one of them released it, the read of
		// Ra_mine[2] and the free() after the scope would touch freed memory.
		cVector V(Ra_mine, 3, 1);
		V.rem();
		V.init(3, Ra_mine, NULL, 0, 1);
		V = seq(2);			/* move-assign: the wrapped buffer stays */
		cVector W(Ra_mine, 3, 1);
		W = V;				/* copy-assign */
		expectVec(W, { 1, 2 });
	}
	EXPECT_EQ(Ra_mine[2], 3.0);
	free(Ra_mine);
	/* Moves hand the buffer over; the source still reads it, frees nothing */
	cVector A = seq(3);
	// The address is kept because equal contents would not tell a transfer from a copy.
	double* p = A.get();
	cVector B(std::move(A));
	EXPECT_EQ(B.get(), p);
	EXPECT_EQ(A.get(), p);
	EXPECT_EQ(A.size(), 3u);
	cVector C;
	C = std::move(B);
	EXPECT_EQ(C.get(), p);
	/* A and B are destroyed first and must not free p */
	{
		// D becomes the last owner, and its life ends with this inner scope. A, B and C live on
		// until the end of the test, so their destructors must leave the old address alone.
		cVector D(std::move(C));
		expectVec(D, { 1, 2, 3 });
	}
	/* Self-assignment keeps the contents */
	cVector F = seq(3);
	// An assignment that released the target before copying would read its own freed buffer here.
	F = F;
	expectVec(F, { 1, 2, 3 });
	/* Move from an empty-buffer vector gives zero-filled storage of its size */
	cVector G = seq(2);
	G.rem();
	cVector H;
	H = std::move(G);
	expectVec(H, { 0, 0 });
	/* divide() re-initialises rest, releasing its old buffer */
	cVector I = seq(5, 10);
	cVector Rest = seq(7);
	uint32_t idx[2] = { 3, 1 };
	// The indices 3 and 1 pick 13 and 11, returned in index order as 11, 13. Rest enters with 7
	// elements and must leave with the 3 that were not picked.
	cVector J = I.divide(idx, 2, &Rest);
	expectVec(J, { 11, 13 });
	expectVec(Rest, { 10, 12, 14 });
}

TEST(Vector, CloneSubsetAndErrors)
{
	cVector V = seq(4);
	expectVec(V.clone(), { 1, 2, 3, 4 });
	expectVec(V.clone(4), { 1, 2, 3, 4 });
	expectVec(V.clone(2), { 1, 2 });
	// The arguments are start and count, so subset(1, 3) covers indices 1 to 3.
	expectVec(V.subset(1, 3), { 2, 3, 4 });
	EXPECT_EQ(cVector().clone().size(), 0u);
	// EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
	// program. A length of 4 was accepted above, which makes 5 the first length refused.
	EXPECT_EXIT(V.clone(5), ::testing::ExitedWithCode(1),
		"Dimension error on \\[Vector cloning with length\\], source wants \\[4\\] but target have \\[5\\]");
	// The message shows the last index, 2 + 3 - 1 = 4, which is already outside a vector of 4
	// elements.
	EXPECT_EXIT(V.subset(2, 3), ::testing::ExitedWithCode(1),
		"SYSERR : Subset range \\(2~4\\) overflow \\(>4\\)");
	(void)DIM137;
}

TEST(Vector, InPlaceArithmetic)
{
	// The steps form a chain: each expected list starts from the result of the line before, so one
	// wrong operator also fails the lines after it. W stays 2, 2.5, 3, 3.5, 4 throughout.
	cVector V = seq(5), W = seq(5, 2, 0.5);
	V += 1.0;		expectVec(V, { 2, 3, 4, 5, 6 });
	V += 2u;		expectVec(V, { 4, 5, 6, 7, 8 });
	V -= 1.0;		expectVec(V, { 3, 4, 5, 6, 7 });
	V += W;			expectVec(V, { 5, 6.5, 8, 9.5, 11 });
	V -= W;			expectVec(V, { 3, 4, 5, 6, 7 });
	V *= 2.0;		expectVec(V, { 6, 8, 10, 12, 14 });
	V *= W;			expectVec(V, { 12, 20, 30, 42, 56 });
	V /= W;			expectVec(V, { 6, 8, 10, 12, 14 });
	V /= 2.0;		expectVec(V, { 3, 4, 5, 6, 7 });
	// subFrom computes W - V and stores it in V: the first element is 2 - 3 = -1.
	V.subFrom(W);	expectVec(V, { -1, -1.5, -2, -2.5, -3 });
	V.neg();		expectVec(V, { 1, 1.5, 2, 2.5, 3 });
	// With an argument, neg() subtracts the vector from it: 1 - 1 = 0 at the front and 1 - 3 = -2
	// at the end.
	V.neg(1.0);		expectVec(V, { 0, -0.5, -1, -1.5, -2 });
	// The two arguments are factor and addend: -2 * -2 + 1 = 5 for the last element.
	V.mul(-2.0, 1.0); expectVec(V, { 1, 2, 3, 4, 5 });
	// KORVAN_NAN as the addend means that nothing is added. Used as a number it would turn the
	// whole vector into NaN.
	V.mul(2.0, KORVAN_NAN); expectVec(V, { 2, 4, 6, 8, 10 });
	V.inv();		expectVec(V, { 0.5, 0.25, 1.0 / 6, 0.125, 0.1 });
	cVector M = seq(4, -1);
	// M is -1, NaN, 1, 2 here. Both calls replace a NaN by the limit, which a plain comparison
	// could leave in place, because comparisons with NaN are false.
	M.get()[1] = KORVAN_NAN;
	M.minSelf(1.5);	expectVec(M, { -1, 1.5, 1, 1.5 });
	M.get()[1] = KORVAN_NAN;
	M.maxSelf(0.5);	expectVec(M, { 0.5, 0.5, 1, 1.5 });
	// Q is -4, -1, 2, and the expected roots are those of the absolute values, so negative input
	// gives no NaN.
	cVector Q = seq(3, -4, 3);
	Q.selfSqrt();	expectVec(Q, { 2, 1, std::sqrt(2.0) });
	/* Scalar division multiplies the pairs by the reciprocal */
	cVector D = seq(3);
	D /= 3.0;
	EXPECT_EQ(D.get()[0], 1.0 * (1.0 / 3.0));
	EXPECT_EQ(D.get()[2], 3.0 / 3.0);
	cVector S = seq(3);
	EXPECT_EXIT(S += seq(2), ::testing::ExitedWithCode(1),
		"Dimension error on \\[Vector addition\\], source wants \\[3\\] but target have \\[2\\]");
	EXPECT_EXIT(S -= seq(2), ::testing::ExitedWithCode(1), "\\[Vector subtraction\\]");
	EXPECT_EXIT(S *= seq(2), ::testing::ExitedWithCode(1), "\\[Vector multiplication\\]");
	EXPECT_EXIT(S /= seq(2), ::testing::ExitedWithCode(1), "\\[Vector division\\]");
	// subFrom reports a mismatch with the general message, which carries no operation name, unlike
	// the operators above.
	EXPECT_EXIT(S.subFrom(seq(2)), ::testing::ExitedWithCode(1),
		"Invalid dimension match, source wants \\[3\\] but target have \\[2\\]");
}

TEST(Vector, NewVectorsAgainstKernels)
{
	// The fixed seed makes a failure repeatable. The range 0.1 to 0.9 keeps the divisors away from
	// zero.
	std::mt19937 g(31);
	std::uniform_real_distribution<double> u(0.1, 0.9);
	// The lengths cover the empty vector, a single element, even sizes and odd sizes, where one
	// element remains after the pairs.
	for (uint32_t n : { 0u, 1u, 2u, 3u, 7u, 64u, 101u }) {
		cVector V(n), W(n);
		for (uint32_t i = 0; i < n; i++) { V.get()[i] = u(g); W.get()[i] = u(g); }
		const double* v = V.get(); const double* w = W.get();
		// R and e are matched by position, so a new case must go into both lists at the same
		// place. Note that sq(W) is v * v * w, and logit() is exp(v) / (1 + exp(v)).
		cVector R[] = { V + 0.5, V + W, V - 0.5, V - W, V * 3.0, V * W, V / 4.0, V / W,
			V.sq(), V.sq(W), V.cb(), V.sqrt(), V.exp(), V.log1exp(), V.logit(), V.p1p(), V.p21p2() };
		for (uint32_t i = 0; i < n; i++) {
			double e[] = { v[i] + 0.5, v[i] + w[i], v[i] - 0.5, v[i] - w[i], v[i] * 3.0,
				v[i] * w[i], 0, v[i] / w[i], v[i] * v[i], v[i] * v[i] * w[i], v[i] * v[i] * v[i],
				std::sqrt(v[i]), std::exp(v[i]), std::log(1 + std::exp(v[i])),
				std::exp(v[i]) / (1 + std::exp(v[i])), v[i] * (1 - v[i]),
				v[i] * v[i] * (1 - v[i]) * (1 - v[i]) };
			// Fills slot 6, the division by 4, left at 0 in the list. Paired elements are
			// multiplied by the reciprocal, while the last element of an odd length, such as i = 6
			// for n = 7, is divided directly.
			e[6] = (n & 1) && i == n - 1 ? v[i] / 4.0 : v[i] * 0.25;
			for (size_t k = 0; k < sizeof(e) / sizeof(e[0]); k++) {
				ASSERT_EQ(R[k].size(), n);
				ASSERT_NEAR(R[k].get()[i], e[k], 1e-14) << "case " << k << " n=" << n;
			}
		}
		/* Reductions follow the kernels exactly */
		double ss = 0;
		// One call returns the sum and also stores the sum of squares through the pointer.
		EXPECT_EQ(V.sum(&ss), sseVsum(v, n));
		EXPECT_EQ(ss, sseVV(v, n));
		EXPECT_EQ(V.sum(W), sseVV(v, n, w));
		EXPECT_EQ(V.sum(w, n), sseVV(v, n, w));
		EXPECT_EQ(V.ss(), sseVV(v, n));
		EXPECT_EQ(V.asum(), sseVasum(v, n));
		EXPECT_EQ(V.VV(w, w, n), sseVVV(v, w, w, n));
		double a = 0, b = 0, c = 0, d = 0;
		for (uint32_t i = 0; i < n; i++) {
			a += std::fabs(v[i] - w[i]); b += std::fabs(std::fabs(v[i]) - std::fabs(w[i]));
			c += v[i] - w[i]; d += v[i] * v[i] * w[i];
		}
		EXPECT_NEAR(V.asum(W), a, 1e-12); EXPECT_NEAR(V.aasum(W), b, 1e-12);
		EXPECT_NEAR(V.ssum(W), c, 1e-12); EXPECT_NEAR(V.V2(w, n), d, 1e-12);
		// The result is n times the usual weighted mean: values 1, 2 with weights 1, 3 give 7 * 2
		// / 4 = 3.5, not 1.75. The empty vector is left out because the expected value would be 0
		// / 0.
		if (n) { EXPECT_NEAR(V.wMean(w, n), sseVV(v, n, w) * n / sseVsum(w, n), 1e-12); }
	}
	cVector V = seq(3);
	EXPECT_EXIT(V.sum(seq(2)), ::testing::ExitedWithCode(1), "\\[vector-vector sum\\]");
	EXPECT_EXIT(V.wMean(V.get(), 2), ::testing::ExitedWithCode(1),
		"Invalid dimension match, source wants \\[3\\] but target have \\[2\\]");
	// These weights add up to 0, so the division has no finite result. The test accepts either NaN
	// or infinity.
	double z[3] = { 1, -1, 0 };
	EXPECT_TRUE(std::isnan(V.wMean(z, 3)) || std::isinf(V.wMean(z, 3)));
	cVector N = seq(3, -0.0, 0);
	// seq() cannot deliver the negative zero, since -0.0 + 0 * 0 gives +0.0, so it is stored by
	// hand. Neither -0.0 nor NaN is below zero, and a test of the sign bit alone would report the
	// first one.
	N.get()[0] = -0.0; N.get()[1] = KORVAN_NAN;
	EXPECT_EQ(N.isAnyNeg(), 0);
	N.get()[2] = -1e-300;
	EXPECT_EQ(N.isAnyNeg(), 1);
}

TEST(Vector, IntoGivenVectors)
{
	// The results go to O and V is left unchanged, so each expected list is worked out from 1, 2,
	// 3. The target must already have the right size, as the Small cases show.
	cVector V = seq(3), O(3u);
	V.mul(2.0, O);				expectVec(O, { 2, 4, 6 });
	V.mul(2.0, 1.0, O);			expectVec(O, { 3, 5, 7 });
	V.mul(2.0, KORVAN_NAN, O);	expectVec(O, { 2, 4, 6 });
	V.sub(seq(3, 0.5), O);		expectVec(O, { 0.5, 0.5, 0.5 });
	cVector Small(2u);
	EXPECT_EXIT(V.mul(2.0, Small), ::testing::ExitedWithCode(1), "\\[Vector-scalar multiplication\\]");
	EXPECT_EXIT(V.sub(seq(3), Small), ::testing::ExitedWithCode(1), "\\[Vector subtraction\\]");
}

TEST(Vector, IndexOperations)
{
	cVector V = seq(5, 10);
	// Element i of the result is V[idx[i]]. This order is not its own inverse: the opposite
	// reading would give 11, 13, 14, 12, 10, so a mix-up of the two directions fails.
	uint32_t idx[5] = { 4, 0, 3, 1, 2 };
	expectVec(V.permute(idx), { 14, 10, 13, 11, 12 });
	expectVec(V.reorder(idx), { 14, 10, 13, 11, 12 });
	/* Unsorted list: listed elements in ascending index order */
	uint32_t pick[3] = { 4, 0, 2 };
	cVector Rest;
	expectVec(V.divide(pick, 3, &Rest), { 10, 12, 14 });
	expectVec(Rest, { 11, 13 });
	expectVec(V.divide(pick, 3), { 10, 12, 14 });
	double vals[3] = { -1, -2, -3 };
	cVector W = V.clone();
	// The values follow ascending index order and not the order of the list: -1 goes to index 0,
	// -2 to 2 and -3 to 4, although pick starts with 4.
	W.replace(pick, 3, vals);
	expectVec(W, { -1, 11, -2, 13, -3 });
	W = V.clone();
	// The last argument turns the selection round: the unlisted indices 1 and 3 receive -1 and -2,
	// and the third value is not used.
	W.replace(pick, 3, vals, 1);
	expectVec(W, { 10, -1, 12, -2, 14 });
	/* A random permutation keeps the multiset and reproduces under a seed */
	srand(7);
	cVector P1 = V.permute();
	srand(7);
	cVector P2 = V.permute();
	double s = 0;
	for (uint32_t i = 0; i < 5; i++) { EXPECT_EQ(P1.get()[i], P2.get()[i]); s += P1.get()[i]; }
	EXPECT_EQ(s, 60);
	EXPECT_EQ(cVector().permute().size(), 0u);
	// Each element on the left scales the whole right vector: 1 * (1, 2, 3) followed by 2 * (1, 2,
	// 3).
	expectVec(seq(2).krnk(seq(3)), { 1, 2, 3, 2, 4, 6 });
}

TEST(Vector, ProductsWithGeneralMatrices)
{
	std::mt19937 g(32);
	std::uniform_real_distribution<double> u(-1, 1);
	for (uint32_t r : { 1u, 2u, 3u, 8u })
		for (uint32_t c : { 1u, 3u, 4u }) {
			cStdMatrix M(r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) M.get()[i][j] = u(g);
			cVector V(r), W(c);
			for (uint32_t i = 0; i < r; i++) V.get()[i] = u(g);
			for (uint32_t j = 0; j < c; j++) W.get()[j] = u(g);
			// V * M treats V as a row and yields c values. W.Mt(M) is M times W and yields r
			// values, although the vector is the object called.
			cVector VM = V * M, MW = W.Mt(M);
			double* k1 = sseVpM(V.get(), r, M.get(), r, c);
			double* k2 = sseMpV(M.get(), r, c, W.get());
			for (uint32_t j = 0; j < c; j++) EXPECT_EQ(VM.get()[j], k1[j]);
			for (uint32_t i = 0; i < r; i++) EXPECT_EQ(MW.get()[i], k2[i]);
			// The kernels return plain buffers that belong to the caller.
			free(k1); free(k2);
			cStdMatrix O = V.tV(W, 2.0), C = W.colP(M), K = V.krnkV(M), T = V.toMt();
			EXPECT_EQ(O.row(), r); EXPECT_EQ(O.col(), c);
			EXPECT_EQ(K.row(), r * r); EXPECT_EQ(T.row(), 1u); EXPECT_EQ(T.col(), r);
			for (uint32_t i = 0; i < r; i++) {
				EXPECT_EQ(T.get()[0][i], V.get()[i]);
				for (uint32_t j = 0; j < c; j++) {
					EXPECT_EQ(O.get()[i][j], V.get()[i] * W.get()[j] * 2.0);
					EXPECT_EQ(C.get()[i][j], M.get()[i][j] * W.get()[j]);
					// K stacks r copies of M, the i-th scaled by V[i]. For r = 2, row 3 is row 1
					// of M times V[1].
					for (uint32_t k = 0; k < r; k++)
						EXPECT_EQ(K.get()[i * r + k][j], M.get()[k][j] * V.get()[i]);
				}
			}
			EXPECT_EQ(O.N_dealloc, MATDEALLOC_ALL);
		}
	cStdMatrix M(3, 2);
	cVector V = seq(2);
	EXPECT_EXIT(V * M, ::testing::ExitedWithCode(1),
		"Can't do matrix multplication, C\\(mat1\\)=\\[2\\] != \\[3\\]=R\\(mat2\\)");
	// Mt needs one element per column, here 2. The length 3 equals the row count, so a check
	// against the wrong dimension would let it pass.
	EXPECT_EXIT(seq(3).Mt(M), ::testing::ExitedWithCode(1), "\\[Vector-matrix multiplication\\]");
	EXPECT_EXIT(seq(3).colP(M), ::testing::ExitedWithCode(1),
		"\\[Vector-matrix column-wise product\\], source wants \\[3\\] but target have \\[2\\]");
}
