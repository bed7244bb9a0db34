// Dense matrix kernels (element-wise, symmetric, block-diagonal, sparse and
// vector forms, reductions) against naive double loops on awkward sizes,
// plus the edge cases and dimension errors the kernels document.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"

using namespace PRAXEL;

namespace {

// Used where a kernel may add terms in another order than the plain loops do. Where both sides
// perform the same operations on an element, the tests ask for exact equality instead.
const double TOL = 1e-10;
// Handed to deallocMatrix as its last argument throughout these tests. The row count beside it has
// to be the allocated one, which differs from r for padded or transposed results.
void* const ALIGNED = (void*)1;

// Draws row by row from the shared generator, so adding or reordering calls changes the matrices
// that follow. The caller releases the result with deallocMatrix.
double** randM(uint32_t r, uint32_t c, std::mt19937& g)
{
	std::uniform_real_distribution<double> u(-2.0, 2.0);
	double** M = _sseMatrix(r, c);
	for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) M[i][j] = u(g);
	return M;
}

// Fills the lower triangle only, diagonal included. Elements with j > i must not be read from the
// result directly; sAt() maps them to their mirror.
double** randS(uint32_t n, std::mt19937& g)
{
	std::uniform_real_distribution<double> u(-2.0, 2.0);
	double** S = _sseSymMat(n);
	for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) S[i][j] = u(g);
	return S;
}

// Reads a symmetric matrix as if it were full: a request above the diagonal, such as (0, 2), is
// answered from S[2][0].
double sAt(double** S, uint32_t i, uint32_t j) { return j <= i ? S[i][j] : S[j][i]; }

/* Plain product of two element accessors */
template <typename FA, typename FB>
std::vector<double> naive(uint32_t m, uint32_t k, uint32_t n, FA a, FB b)
{
	// The result is one row-major array of m rows and n columns, so element (i, j) is at i * n +
	// j. Since a and b are functions, a caller can pass a transposed, symmetric or block-diagonal
	// operand without building it. k is the shared inner size.
	std::vector<double> C((size_t)m * n, 0.0);
	for (uint32_t i = 0; i < m; i++)
		for (uint32_t j = 0; j < n; j++) {
			double s = 0;
			for (uint32_t p = 0; p < k; p++) s += a(i, p) * b(p, j);
			C[(size_t)i * n + j] = s;
		}
	return C;
}

// Sizes of 1 and odd sizes leave elements that do not fill a vector register, 8 fills registers
// evenly, and 33 leaves one element over.
const uint32_t Na_sizes[] = { 1, 2, 3, 5, 8, 33 };

} // namespace

TEST(MatOp, ElementWise)
{
	// The fixed seed makes a failure repeat with the same numbers.
	std::mt19937 g(21);
	for (uint32_t r : Na_sizes)
		for (uint32_t c : Na_sizes) {
			double** A = randM(r, c, g);
			double** B = randM(r, c, g);
			// Two extra rows and three extra columns leave room for the writes at an offset below.
			// The largest offset, (2, 3), then ends exactly at the last row and column.
			double** O = _sseMatrix(r + 2, c + 3);
			// A scale of 0 means no scaling, so the plain sum is expected here and not a matrix of
			// zeros.
			sseMaM(A, B, O, r, c, 0.0);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[i][j], A[i][j] + B[i][j]);
			sseMaM(A, B, O, r, c, 2.0);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[i][j], (A[i][j] + B[i][j]) * 2.0);
			// The overload with 1 and 2 ahead of the sizes writes the result from row 1 and column
			// 2 of O onwards.
			sseMsM(A, B, O, 1, 2, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[1 + i][2 + j], A[i][j] - B[i][j]);
			sseMsM(A, B, O, r, c, 3.0);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[i][j], (A[i][j] - B[i][j]) * 3.0);
			sseMsMsq(A, B, O, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) {
				double d = A[i][j] - B[i][j]; ASSERT_EQ(O[i][j], d * d); }
			sseMp1p(A, O, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[i][j], A[i][j] * (1 - A[i][j]));
			sseMpC(A, 1.5, O, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[i][j], A[i][j] * 1.5);
			sseMsC(A, 1.5, O, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[i][j], A[i][j] - 1.5);
			sseMaC(A, r, c, 0.5, O, 2, 3);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(O[2 + i][3 + j], A[i][j] + 0.5);
			// v has one value per row and w one per column. Mixing them up would read past the
			// shorter one whenever r and c differ.
			std::vector<double> v(r), w(c);
			for (uint32_t i = 0; i < r; i++) v[i] = i * 0.5 - 1;
			for (uint32_t j = 0; j < c; j++) w[j] = 1 - j * 0.25;
			sseMsVsq(A, v.data(), O, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) {
				double d = A[i][j] - v[i]; ASSERT_EQ(O[i][j], d * d); }
			// Both calls allocate their result, which is why P and Q are freed at the end of the
			// loop together with the inputs.
			double** P = sseMpD(A, r, c, w.data());
			double** Q = sseMsq(A, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) {
				ASSERT_EQ(P[i][j], A[i][j] * w[j]); ASSERT_EQ(Q[i][j], A[i][j] * A[i][j]); }
			/* Rank-one updates, in place */
			double** A0 = _sseMatrix(r, c, A);
			// A is overwritten from here on, so A0 keeps the old values. Each element gains v[i] *
			// w[j].
			sseMaVtV(A, v.data(), w.data(), r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(A[i][j], A0[i][j] + w[j] * v[i]);
			// Subtracting the same product need not restore the last bit, for the addition was
			// already rounded. Hence the tolerance here and exact equality above.
			sseMsVtV(A, v.data(), w.data(), r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_NEAR(A[i][j], A0[i][j], TOL);
			/* In place with out = A: block update of A */
			double** A1 = _sseMatrix(r, c, A0);
			// Input and output are the same matrix, so the expected sum has to come from the copy
			// A1. The scale is left out.
			sseMaM(A0, B, A0, r, c);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(A0[i][j], A1[i][j] + B[i][j]);
			// Without an output argument the constant is added to A0 itself, on top of the sum
			// just stored there.
			sseMaC(A0, r, c, 1.0);
			for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) ASSERT_EQ(A0[i][j], (A1[i][j] + B[i][j]) + 1.0);
			deallocMatrix(A1, r, ALIGNED);
			for (double** X : { A, B, A0, P, Q }) deallocMatrix(X, r, ALIGNED);
			deallocMatrix(O, r + 2, ALIGNED);
		}
}

TEST(MatOp, ScaleConventions)
{
	double a0[2] = { 1, 2 }, b0[2] = { 3, 4 }, o0[2];
	double *A[1] = { a0 }, *B[1] = { b0 }, *O[1] = { o0 };
	// NaN is not taken as a request for no scaling: it multiplies through and makes both results
	// NaN.
	sseMaM(A, B, O, 1, 2, KORVAN_NAN);
	EXPECT_TRUE(std::isnan(o0[0]) && std::isnan(o0[1]));
	sseMaM(A, B, O, 1, 2, 0.0);
	EXPECT_EQ(o0[0], 4); EXPECT_EQ(o0[1], 6);
	/* Block form with out = A updates the block of A at the offsets */
	double r0[3] = { 1, 1, 1 }, r1[3] = { 1, 1, 1 }, s0[1] = { 5 };
	double *R[2] = { r0, r1 }, *S[1] = { s0 };
	// The 1 x 1 matrix S is added at row 1, column 1 + 1 = 2 at most. Only r1[2] is expected to
	// become 1 + 5 = 6, so its left and upper neighbours must keep their 1.
	sseMaM(R, S, R, 1, 2, 1, 1);
	EXPECT_EQ(r1[2], 6); EXPECT_EQ(r1[1], 1); EXPECT_EQ(r0[2], 1);
	// An offset has no meaning without an output matrix, so the combination of NULL and row offset
	// 1 ends the program.
	EXPECT_EXIT(sseMaC(A, 1, 2, 1.0, NULL, 1, 0), ::testing::ExitedWithCode(1), "ERR");
}

TEST(MatOp, SymmetricElementWise)
{
	std::mt19937 g(22);
	for (uint32_t n : Na_sizes) {
		double** S = randS(n, g);
		double** T = randS(n, g);
		double** M = randM(n, n, g);
		double** O = _sseMatrix(n, n);
		sseMaS(M, S, O, n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) ASSERT_EQ(O[i][j], M[i][j] + sAt(S, i, j));
		sseMsS(M, S, O, n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) ASSERT_EQ(O[i][j], M[i][j] - sAt(S, i, j));
		// A column count of -1 stands for square. The call after the loop shows the other side:
		// sizes 1 and 2 given explicitly are refused.
		sseSsM(S, M, O, n, (uint32_t)-1, 2.0);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) ASSERT_EQ(O[i][j], (sAt(S, i, j) - M[i][j]) * 2.0);
		// Results that are symmetric themselves go into triangular storage, so only j <= i is
		// compared for L and Q.
		double** L = _sseSymMat(n);
		sseSsS(S, T, L, n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) ASSERT_EQ(L[i][j], S[i][j] - T[i][j]);
		sseSpC(S, 3.0, L, n);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) ASSERT_EQ(L[i][j], S[i][j] * 3.0);
		double** Q = sseSsq(S, n);
		double** F = sseSym2Mat(S, n);
		std::vector<double> d(n);
		for (uint32_t i = 0; i < n; i++) d[i] = 0.5 + i;
		// Multiplying by a diagonal on the right scales column j by d[j]. That breaks the
		// symmetry, so SD is a full matrix and is checked in both triangles.
		double** SD = sseSpD(S, n, d.data());
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				if (j <= i) { ASSERT_EQ(Q[i][j], S[i][j] * S[i][j]); }
				ASSERT_EQ(F[i][j], sAt(S, i, j));
				ASSERT_EQ(SD[i][j], sAt(S, i, j) * d[j]);
			}
		for (double** X : { M, O, F, SD }) deallocMatrix(X, n, ALIGNED);
		for (double** X : { S, T, L, Q }) deallocMatrix(X, n, ALIGNED);
	}
	double a[1] = { 1 }; double* A[1] = { a };
	EXPECT_EXIT(sseSsM(A, A, A, 1, 2), ::testing::ExitedWithCode(1), "SsM must be square");
}

TEST(MatOp, SymmetricProducts)
{
	std::mt19937 g(23);
	for (uint32_t n : Na_sizes) {
		double** S = randS(n, g);
		double** T = randS(2, g);
		// M has one row more than columns, so a transposed access shows up as a wrong value or
		// shape.
		double** M = randM(n + 1, n, g);
		std::vector<double> d(n);
		for (uint32_t i = 0; i < n; i++) d[i] = 1.0 + 0.1 * i;
		/* L'L of the stored triangle */
		double** LL = sseStS(S, n);
		std::vector<double> R = naive(n, n, n,
			[&](uint32_t i, uint32_t p) { return p >= i ? S[p][i] : 0.0; },
			[&](uint32_t p, uint32_t j) { return p >= j ? S[p][j] : 0.0; });
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) ASSERT_NEAR(LL[i][j], R[i * n + j], TOL);
		/* S D S */
		double** SDS = sseSpDpSt(S, n, d.data());
		R = naive(n, n, n, [&](uint32_t i, uint32_t p) { return sAt(S, i, p) * d[p]; },
			[&](uint32_t p, uint32_t j) { return sAt(S, p, j); });
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) ASSERT_NEAR(SDS[i][j], R[i * n + j], TOL);
		/* M'S, M S, S M' */
		double** M2 = randM(n, n + 2, g);
		// M2 is n x (n + 2), so the transposed product has n + 2 rows and must be freed with that
		// count.
		double** MtS2 = sseMtS(M2, n, n + 2, S, n);
		R = naive(n + 2, n, n, [&](uint32_t i, uint32_t p) { return M2[p][i]; },
			[&](uint32_t p, uint32_t j) { return sAt(S, p, j); });
		for (uint32_t i = 0; i < n + 2; i++) for (uint32_t j = 0; j < n; j++) ASSERT_NEAR(MtS2[i][j], R[i * n + j], TOL);
		double** MS = multMS(M, n + 1, n, S, n);
		R = naive(n + 1, n, n, [&](uint32_t i, uint32_t p) { return M[i][p]; },
			[&](uint32_t p, uint32_t j) { return sAt(S, p, j); });
		for (uint32_t i = 0; i < n + 1; i++) for (uint32_t j = 0; j < n; j++) ASSERT_NEAR(MS[i][j], R[i * n + j], TOL);
		double** SMt = multSMt(S, n, M, n + 1, n);
		R = naive(n, n, n + 1, [&](uint32_t i, uint32_t p) { return sAt(S, i, p); },
			[&](uint32_t p, uint32_t j) { return M[j][p]; });
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n + 1; j++) ASSERT_NEAR(SMt[i][j], R[i * (n + 1) + j], TOL);
		/* Kronecker product of two symmetric matrices */
		double** K = sseSkS(S, n, T, 2);
		// With a 2 x 2 matrix on the right, I / 2 picks the element of S and I % 2 the one of T.
		// For I = 3 and J = 0 that is S(1, 0) * T(1, 0).
		for (uint32_t I = 0; I < 2 * n; I++)
			for (uint32_t J = 0; J <= I; J++)
				ASSERT_EQ(K[I][J], sAt(S, I / 2, J / 2) * sAt(T, I % 2, J % 2));
		/* Traces and sums */
		double tSS = 0, tST = 0, sum = 0;
		// The references visit the full matrix, so each stored value off the diagonal counts
		// twice, as it must in the kernels that read just one triangle.
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t j = 0; j < n; j++) {
				tSS += sAt(S, i, j) * sAt(S, j, i);
				tST += sAt(S, i, j) * sAt(LL, j, i);
				sum += sAt(S, i, j);
			}
		EXPECT_NEAR(sseTrSS(S, n), tSS, TOL);
		// The entries of LL are themselves sums of products, so their rounding errors add to those
		// of the trace and the tolerance is wider.
		EXPECT_NEAR(sseTrSS(S, n, LL), tST, 1e-9);
		EXPECT_NEAR(sseSsum(S, n), sum, TOL);
		double tot = 0;
		double* rs = sseSsumR(S, n, &tot);
		double* rm = sseSmeanR(S, n);
		for (uint32_t i = 0; i < n; i++) {
			double s = 0;
			for (uint32_t j = 0; j < n; j++) s += sAt(S, i, j);
			EXPECT_NEAR(rs[i], s, TOL);
			EXPECT_NEAR(rm[i], s / n, TOL);
		}
		EXPECT_NEAR(tot, sum, TOL);
		free(rs); free(rm);
		// Of these five only MS has n + 1 rows. The matrices with yet other row counts are freed
		// one by one below.
		for (double** X : { S, LL, SDS, MS, SMt }) deallocMatrix(X, X == MS ? n + 1 : n, ALIGNED);
		deallocMatrix(MtS2, n + 2, ALIGNED);
		deallocMatrix(M, n + 1, ALIGNED);
		deallocMatrix(M2, n, ALIGNED);
		deallocMatrix(K, 2 * n, ALIGNED);
		deallocMatrix(T, 2, ALIGNED);
	}
	// One 1 x 2 array can serve as all operands, because the calls are expected to stop at their
	// size checks.
	double a[2] = { 1, 2 }; double* A[1] = { a };
	EXPECT_EXIT(sseMtS(A, 1, 2, A, 2), ::testing::ExitedWithCode(1),
		"Dimension error on \\[matrix multiplication\\], source wants \\[1\\] but target have \\[2\\]");
	EXPECT_EXIT(multSMt(A, 1, A, 1, 2), ::testing::ExitedWithCode(1), "matrix multiplication");
	EXPECT_EXIT(multMS(A, 1, 2, A, 1), ::testing::ExitedWithCode(1),
		"Column size of first matrix \\[2\\] is not match");
}

TEST(MatOp, BlockDiagonalProducts)
{
	std::mt19937 g(24);
	for (uint32_t n : { 1u, 2u, 3u })
		for (uint32_t rep : { 1u, 2u, 3u }) {
			// The dense form has N rows and columns, rep copies of B along the diagonal. Element
			// (i, j) is nonzero only if i / n and j / n name the same copy.
			uint32_t N = n * rep;
			double** B = randM(n, n, g);
			/* Dense form of the block-diagonal matrix */
			auto bd = [&](uint32_t i, uint32_t j) { return i / n == j / n ? B[i % n][j % n] : 0.0; };
			double** M = randM(4, N, g);
			double** P = sseMpB(M, 4, N, B, n, rep);
			std::vector<double> R = naive(4, N, N, [&](uint32_t i, uint32_t p) { return M[i][p]; }, bd);
			for (uint32_t i = 0; i < 4; i++) for (uint32_t j = 0; j < N; j++) ASSERT_NEAR(P[i][j], R[i * N + j], TOL);
			// Only the block is transposed, not M, so the reference swaps the indices given to bd.
			double** Pt = sseMpBt(M, 4, N, B, n, rep);
			R = naive(4, N, N, [&](uint32_t i, uint32_t p) { return M[i][p]; },
				[&](uint32_t p, uint32_t j) { return bd(j, p); });
			for (uint32_t i = 0; i < 4; i++) for (uint32_t j = 0; j < N; j++) ASSERT_NEAR(Pt[i][j], R[i * N + j], TOL);
			double** Mr = randM(N, 3, g);
			double** BM = sseBpM(B, n, rep, Mr, N, 3);
			R = naive(N, N, 3, bd, [&](uint32_t p, uint32_t j) { return Mr[p][j]; });
			for (uint32_t i = 0; i < N; i++) for (uint32_t j = 0; j < 3; j++) ASSERT_NEAR(BM[i][j], R[i * 3 + j], TOL);
			// M is 4 x N and enters transposed, so the product has N rows and 4 columns.
			double** BMt = sseBpMt(B, n, rep, M, 4, N);
			R = naive(N, N, 4, bd, [&](uint32_t p, uint32_t j) { return M[j][p]; });
			for (uint32_t i = 0; i < N; i++) for (uint32_t j = 0; j < 4; j++) ASSERT_NEAR(BMt[i][j], R[i * 4 + j], TOL);
			double** S = randS(N, g);
			double** SB = sseSpB(S, N, B, n, rep);
			R = naive(N, N, N, [&](uint32_t i, uint32_t p) { return sAt(S, i, p); }, bd);
			for (uint32_t i = 0; i < N; i++) for (uint32_t j = 0; j < N; j++) ASSERT_NEAR(SB[i][j], R[i * N + j], TOL);
			/* One entry per block: the operand repeats over each block */
			double** m1 = randM(2, rep, g);
			double** Q = sseMpB(m1, 2, rep, B, n, rep);
			R = naive(2, N, N, [&](uint32_t i, uint32_t p) { return m1[i][p / n]; }, bd);
			for (uint32_t i = 0; i < 2; i++) for (uint32_t j = 0; j < N; j++) ASSERT_NEAR(Q[i][j], R[i * N + j], TOL);
			double** m2 = randM(rep, 2, g);
			double** Q2 = sseBpM(B, n, rep, m2, rep, 2);
			R = naive(N, N, 2, bd, [&](uint32_t p, uint32_t j) { return m2[p / n][j]; });
			for (uint32_t i = 0; i < N; i++) for (uint32_t j = 0; j < 2; j++) ASSERT_NEAR(Q2[i][j], R[i * 2 + j], TOL);
			double** Q3 = sseBpMt(B, n, rep, m1, 2, rep);
			R = naive(N, N, 2, bd, [&](uint32_t p, uint32_t j) { return m1[j][p / n]; });
			for (uint32_t i = 0; i < N; i++) for (uint32_t j = 0; j < 2; j++) ASSERT_NEAR(Q3[i][j], R[i * 2 + j], TOL);
			/* Sums */
			double tot = -1, bs = 0;
			for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j < n; j++) bs += B[i][j];
			double* rs = sseBsumR(B, n, N, &tot);
			EXPECT_NEAR(tot, rep * bs, TOL);
			double* cs = sseBsumC(B, n, N, &tot);
			EXPECT_NEAR(tot, rep * bs, TOL);
			for (uint32_t i = 0; i < N; i++) {
				double r = 0, c = 0;
				for (uint32_t j = 0; j < N; j++) { r += bd(i, j); c += bd(j, i); }
				EXPECT_NEAR(rs[i], r, TOL); EXPECT_NEAR(cs[i], c, TOL);
			}
			EXPECT_NEAR(sseBsum(B, n, rep), rep * bs, TOL);
			free(rs); free(cs);
			// Q and m1 have two rows while P and Pt have four. The count has to follow the matrix,
			// not the loop.
			for (double** X : { P, Pt, Q, m1 }) deallocMatrix(X, X == m1 || X == Q ? 2 : 4, ALIGNED);
			for (double** X : { Mr, BM, BMt, S, SB, Q2, Q3 }) deallocMatrix(X, N, ALIGNED);
			deallocMatrix(m2, rep, ALIGNED);
			deallocMatrix(M, 4, ALIGNED);
			deallocMatrix(B, n, ALIGNED);
		}
	double b[3] = { 1, 2, 3 }; double* B[1] = { b };
	// Three columns match neither the full size 1 * 2 nor one entry per block, which would be 2 as
	// well.
	EXPECT_EXIT(sseMpB(B, 1, 3, B, 1, 2), ::testing::ExitedWithCode(1),
		"Column of first matrix\\[3\\] should be dimension of second block matrix\\[1\\] times repeatition\\[2\\]");
	EXPECT_EXIT(sseBpM(B, 1, 2, B, 3, 1), ::testing::ExitedWithCode(1), "Incompatible dimension");
	EXPECT_EXIT(sseSpB(B, 3, B, 1, 2), ::testing::ExitedWithCode(1), "Size of first matrix\\[3\\]");
}

TEST(MatOp, BlockProductWithOneEntryPerBlock)
{
	/* c = rep = 2, n = 3: the first three columns are M[i][0] times the
	 * column sums of B */
	double b0[3] = { 1, 2, 3 }, b1[3] = { 4, 5, 6 }, b2[3] = { 7, 8, 9 }, m0[2] = { 2, -1 };
	// The column sums of B are 12, 15 and 18. The entry 2 turns them into 24, 30, 36 and the entry
	// -1 into -12, -15, -18.
	double *B[3] = { b0, b1, b2 }, *M[1] = { m0 };
	double** P = sseMpB(M, 1, 2, B, 3, 2);
	double e[6] = { 24, 30, 36, -12, -15, -18 };
	for (int j = 0; j < 6; j++) EXPECT_EQ(P[0][j], e[j]);
	deallocMatrix(P, 1, ALIGNED);
}

TEST(MatOp, SparseAndVectorProducts)
{
	std::mt19937 g(25);
	/* 3-row sparse matrix with row ends (1, 1, 3): row 1 is empty */
	double val[3] = { 2, -1, 4 };
	// Row 0 holds 2 in column 2, and row 2 holds -1 in column 0 and 4 in column 3. The start of a
	// row is the end of the one before it.
	uint32_t ends[3] = { 1, 1, 3 }, cols[3] = { 2, 0, 3 };
	// Looks an element up by scanning its row and returns 0 if the column is not stored. For the
	// empty row 1, start and end are both 1 and the loop does not run.
	auto p = [&](uint32_t i, uint32_t j) {
		double s = 0; uint32_t st = i ? ends[i - 1] : 0;
		for (uint32_t q = st; q < ends[i]; q++) if (cols[q] == j) s = val[q];
		return s;
	};
	double** M = randM(5, 3, g);
	double** MP = multMP(M, 5, 3, val, 3, 4, ends, cols);
	std::vector<double> R = naive(5, 3, 4, [&](uint32_t i, uint32_t k) { return M[i][k]; }, p);
	for (uint32_t i = 0; i < 5; i++) for (uint32_t j = 0; j < 4; j++) ASSERT_NEAR(MP[i][j], R[i * 4 + j], TOL);
	EXPECT_EXIT(multMP(M, 5, 3, val, 2, 4, ends, cols), ::testing::ExitedWithCode(1),
		"is not match with row size of second sparase matrix \\[2\\]");
	deallocMatrix(MP, 5, ALIGNED);
	deallocMatrix(M, 5, ALIGNED);
	for (uint32_t r : Na_sizes)
		for (uint32_t c : Na_sizes) {
			double** A = randM(r, c, g);
			// v is used with c values in M v and with r values in v M, so it needs the larger of
			// the two lengths. w has two values for each row.
			std::vector<double> v(std::max(r, c)), w(2 * r);
			for (size_t i = 0; i < v.size(); i++) v[i] = 0.3 * i - 1;
			for (size_t i = 0; i < w.size(); i++) w[i] = 1 - 0.2 * i;
			double* Mv = sseMpV(A, r, c, v.data(), 2.0);
			double* vM = sseVpM(v.data(), r, A, r, c);
			double* Mtv = sseMtV(A, r, c, v.data(), r);
			double* Mtw = sseMtV(A, r, c, w.data(), 2 * r);
			// The expected value comes from the library's own dot product, so exact equality ties
			// the two kernels together rather than to a plain loop.
			for (uint32_t i = 0; i < r; i++) ASSERT_EQ(Mv[i], sseVV(A[i], c, v.data()) * 2.0);
			for (uint32_t j = 0; j < c; j++) {
				double s = 0, t = 0;
				// When the vector is twice as long as M has rows, row i stands for two equal rows
				// and meets w[2i] + w[2i + 1].
				for (uint32_t i = 0; i < r; i++) { s += A[i][j] * v[i]; t += A[i][j] * (w[2 * i] + w[2 * i + 1]); }
				ASSERT_EQ(vM[j], s);
				ASSERT_EQ(Mtv[j], s);
				ASSERT_NEAR(Mtw[j], t, TOL);
			}
			free(Mv); free(vM); free(Mtv); free(Mtw);
			deallocMatrix(A, r, ALIGNED);
		}
	/* Broadcasting with fewer vector values than rows */
	double** A = randM(4, 3, g);
	double v2[2] = { 2, -3 };
	// Two values for four rows: the first covers rows 0 and 1, the second rows 2 and 3. The call
	// below uses three rows, which two values cannot share evenly, and exits.
	double* t = sseMtV(A, 4, 3, v2, 2);
	for (uint32_t j = 0; j < 3; j++) EXPECT_NEAR(t[j], 2 * (A[0][j] + A[1][j]) - 3 * (A[2][j] + A[3][j]), TOL);
	free(t);
	EXPECT_EXIT(sseMtV(A, 3, 3, v2, 2), ::testing::ExitedWithCode(1),
		"Dimension error on \\[matrix-vector multiplication\\], source wants \\[3\\] but target have \\[2\\]");
	EXPECT_EXIT(sseVpM(v2, 2, A, 4, 3), ::testing::ExitedWithCode(1),
		"Can't do matrix multplication, C\\(mat1\\)=\\[2\\] != \\[4\\]=R\\(mat2\\)");
	double* mean = NULL;
	// The means come back in an array that the call allocates and the caller frees. With a single
	// result row there is one mean, taken over the three columns.
	double* vm = sseVpM(v2, 2, A, 2, 3, &mean);
	EXPECT_NEAR(mean[0], (vm[0] + vm[1] + vm[2]) / 3, TOL);
	free(vm); free(mean);
	deallocMatrix(A, 4, ALIGNED);
}

TEST(MatOp, SubBlockPlainProducts)
{
	std::mt19937 g(26);
	double** A = randM(6, 7, g);
	double** B = randM(8, 5, g);
	// The product is added to what C already holds, so the comparison with the bare sum depends on
	// C starting at zero.
	double** C = _sseEmptyMatrix(5, 6);
	/* C[1 + i][2 + k] += sum_j A[2 + i][1 + j] B[3 + j][1 + k], 3 x 4 x 3 */
	multMpM(A, 5, 5, 2, 1, B, 7, 4, 3, 1, C, 0, 0, 1, 2);
	// The sizes given to the call are exclusive ends, followed by the starts. Rows 2 to 4 and
	// columns 1 to 4 of A meet rows 3 to 6 and columns 1 to 3 of B.
	for (uint32_t i = 0; i < 3; i++)
		for (uint32_t k = 0; k < 3; k++) {
			double s = 0;
			for (uint32_t j = 0; j < 4; j++) s += A[2 + i][1 + j] * B[3 + j][1 + k];
			ASSERT_NEAR(C[1 + i][2 + k], s, TOL);
		}
	double* means = NULL;
	double** D = multMpMt(A, 6, 7, A, 6, 7, &means);
	for (uint32_t i = 0; i < 6; i++) {
		double m = 0;
		for (uint32_t k = 0; k < 6; k++) {
			double s = 0;
			for (uint32_t l = 0; l < 7; l++) s += A[i][l] * A[k][l];
			// Exact equality holds the kernel to the plain order of summation; adding the terms in
			// another order could change the last bits.
			ASSERT_EQ(D[i][k], s);
			m += s;
		}
		EXPECT_NEAR(means[i], m / 6, TOL);
	}
	// This array is released with delete[], unlike the means from sseVpM above, which go to
	// free().
	delete[] means;
	EXPECT_EXIT(multMpMt(A, 6, 7, B, 8, 5), ::testing::ExitedWithCode(1), "DIMERR");
	// Starting B at row 4 instead of 3 leaves three rows for the four columns of A.
	EXPECT_EXIT(multMpM(A, 5, 5, 2, 1, B, 7, 4, 4, 1, C, 0, 0, 1, 2), ::testing::ExitedWithCode(1),
		"C\\(mat1\\)=\\[4\\] != \\[3\\]=R\\(mat2\\)");
	deallocMatrix(A, 6, ALIGNED); deallocMatrix(B, 8, ALIGNED);
	deallocMatrix(C, 5, ALIGNED); deallocMatrix(D, 6, ALIGNED);
}

TEST(MatOp, Reductions)
{
	std::mt19937 g(27);
	for (uint32_t r : Na_sizes)
		for (uint32_t c : Na_sizes) {
			double** M = randM(r, c, g);
			// Plants one missing value per matrix. The loops below recognise it as -9, which the
			// random values between -2 and 2 cannot reach. The plain sums and means treat it as an
			// ordinary number.
			M[0][0] = KORVAN_NA_REAL;
			double tot = -1, all = 0, sq = 0;
			double* rs = sseMsumR(M, r, c, &tot);
			double* ss = sseMssR(M, r, c);
			double* cs = sseMsumC(M, r, c);
			double* as = sseMasumC(M, r, c);
			double* rm = sseMmeanR(M, r, c);
			double* cm = sseMmeanC(M, r, c);
			double* ra = sseMmeanRavail(M, r, c);
			double* ca = sseMmeanCavail(M, r, c);
			for (uint32_t i = 0; i < r; i++) {
				double s = 0, q = 0, a = 0;
				for (uint32_t j = 0; j < c; j++) {
					s += M[i][j]; q += M[i][j] * M[i][j];
					if (M[i][j] != -9) a += M[i][j];
				}
				EXPECT_NEAR(rs[i], s, TOL); EXPECT_NEAR(ss[i], q, TOL);
				// The row version skips the missing value in the sum but still divides by all c
				// columns. The column version below divides by the number of values present.
				EXPECT_NEAR(rm[i], s / c, TOL); EXPECT_NEAR(ra[i], a / c, TOL);
				all += s; sq += q;
			}
			for (uint32_t j = 0; j < c; j++) {
				double s = 0, a = 0, v = 0; uint32_t n = 0;
				for (uint32_t i = 0; i < r; i++) {
					s += M[i][j]; a += std::fabs(M[i][j]);
					if (M[i][j] != -9) { v += M[i][j]; n++; }
				}
				EXPECT_NEAR(cs[j], s, TOL); EXPECT_NEAR(as[j], a, TOL);
				EXPECT_NEAR(cm[j], s / r, TOL);
				// With a single row, column 0 holds nothing but the missing value, and its mean is
				// NaN.
				if (n) { EXPECT_NEAR(ca[j], v / n, TOL); } else { EXPECT_TRUE(std::isnan(ca[j])); }
			}
			EXPECT_NEAR(tot, all, 1e-9);
			// These two kernels take the column count before the row count, the reverse of the
			// calls above.
			EXPECT_NEAR(sseMsum(M, c, r), all, 1e-9);
			EXPECT_NEAR(sseMsqsum(M, c, r), sq, 1e-9);
			for (double* X : { rs, ss, cs, as, rm, cm, ra, ca }) free(X);
			deallocMatrix(M, r, ALIGNED);
		}
	/* Documented edge cases */
	double tot = -1;
	// With zero rows the NULL matrix is not read. The sums are 0 and the total is overwritten,
	// while the mean below is NaN, having nothing to divide by.
	double* z = sseMsumC(NULL, 0, 3, &tot);
	EXPECT_EQ(z[0], 0); EXPECT_EQ(z[2], 0); EXPECT_EQ(tot, 0);
	free(z);
	z = sseMmeanC(NULL, 0, 2);
	EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1]));
	free(z);
	double a0[2] = { -1, 2 }, a1[2] = { 3, -4 }; double* A[2] = { a0, a1 };
	z = sseMasumC(A, 2, 2, &tot);
	EXPECT_EQ(z[0], 4); EXPECT_EQ(z[1], 6); EXPECT_EQ(tot, 10);
	free(z);
	double b0[3] = { 1, -9, 3 }; double* B[1] = { b0 };
	// The sum of the present values is 1 + 3 = 4, divided by the full width 3 and not by 2.
	z = sseMmeanRavail(B, 1, 3);
	EXPECT_DOUBLE_EQ(z[0], 4.0 / 3.0);
	free(z);
	double c0[3] = { 1, 2, 3 }, c1[3] = { 4, 5, 6 }, c2[3] = { 7, 8, 9 }; double* C[3] = { c0, c1, c2 };
	EXPECT_EQ(sseMsum(C, 3, (uint32_t)-1), 45);
	/* c = -1 means square */
	z = sseMsumR(C, 3, (uint32_t)-1);
	EXPECT_EQ(z[2], 24);
	free(z);
	// Only the first two rows of C take part. Column 2 holds 3 and 6 there, so the last element is
	// 0.5 * (9 + 36) = 22.5. The result is 3 x 3, hence three rows to free.
	double** T = sseMtM(C, 2, 5 - 2, 0.5);
	EXPECT_EQ(T[2][2], 0.5 * (9 + 36));
	deallocMatrix(T, 3, ALIGNED);
}
