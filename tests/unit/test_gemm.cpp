// Dense products against a naive triple loop, on every kernel kind this
// processor runs (forced through the test hook), on sizes that are not
// multiples of the tile and block sizes.  Every element must be the running
// sum over the inner index in order, term by term: "s + a b" for the base
// kind and fma(a, b, s) for the fused kinds, so the comparison is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "utils/gemm.h"
#include "utils/matop.h"
#include "utils/matrices/sym.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"

using namespace PRAXEL;

namespace {

struct Mat {
	uint32_t r, c;
	double** p;
	Mat(uint32_t r_, uint32_t c_, std::mt19937& g) : r(r_), c(c_), p(_sseMatrix(r_, c_)) {
		std::uniform_real_distribution<double> u(-2.0, 2.0);
		for (uint32_t i = 0; i < r; i++) for (uint32_t j = 0; j < c; j++) p[i][j] = u(g);
	}
	~Mat() { deallocMatrix(p, r, (void*)1); }
};

struct Sym {
	uint32_t n;
	double** p;
	Sym(uint32_t n_, std::mt19937& g) : n(n_), p(_sseSymMat(n_)) {
		std::uniform_real_distribution<double> u(-2.0, 2.0);
		for (uint32_t i = 0; i < n; i++) for (uint32_t j = 0; j <= i; j++) p[i][j] = u(g);
	}
	~Sym() { deallocMatrix(p, n, (void*)1); }
	double at(uint32_t i, uint32_t j) const { return j <= i ? p[i][j] : p[j][i]; }
};

typedef std::function<double(uint32_t, uint32_t)> tElem;

/* The naive product of the kind's arithmetic: m x n, running sums over k */
std::vector<double> naive(uint32_t m, uint32_t n, uint32_t k, const tElem& a, const tElem& b,
	bool B_fused)
{
	std::vector<double> C((size_t)m * n);
	for (uint32_t i = 0; i < m; i++)
		for (uint32_t j = 0; j < n; j++) {
			double s = 0.0;
			for (uint32_t p = 0; p < k; p++)
				s = B_fused ? std::fma(a(i, p), b(p, j), s) : s + a(i, p) * b(p, j);
			C[(size_t)i * n + j] = s;
		}
	return C;
}

/* C equals the reference bit for bit; lower: only j <= i is compared, and
 * with B_zeroUpper the rest must be 0 */
::testing::AssertionResult sameAs(double** C, const std::vector<double>& R, uint32_t m,
	uint32_t n, bool B_lower = false, bool B_zeroUpper = false)
{
	for (uint32_t i = 0; i < m; i++)
		for (uint32_t j = 0; j < n; j++) {
			double R_want = R[(size_t)i * n + j];
			if (B_lower && j > i) {
				if (!B_zeroUpper) continue;
				R_want = 0.0;
			}
			if (C[i][j] != R_want)
				return ::testing::AssertionFailure() << "(" << i << "," << j << ") of " << m
					<< "x" << n << ": " << C[i][j] << " != " << R_want;
		}
	return ::testing::AssertionSuccess();
}

/* Runs the test body once per kernel kind the processor supports */
class Gemm : public ::testing::Test
{
protected:
	eGemmKind X_saved = GEMM_BASE;
	void SetUp() override { X_saved = gemmKind(); }
	void TearDown() override { gemmForceKind(X_saved); }
	void forEachKind(const std::function<void(bool)>& body)
	{
		for (eGemmKind X : { GEMM_BASE, GEMM_AVX2, GEMM_AVX512 }) {
			if (!gemmKindSupported(X)) continue;
			gemmForceKind(X);
			ASSERT_EQ(gemmKind(), X);
			SCOPED_TRACE(gemmKindName(X));
			body(X != GEMM_BASE);
			if (HasFatalFailure()) return;
		}
	}
};

/* (m, k, n): the sizes 1, 7, 33 and 1000, shapes across the tile (4 x 6,
 * 6 x 8, 8 x 24) and block (256 inner, 256 or 504 rows, 96 or 240 and 1536
 * to 2064 columns) sizes, and results of two rows or two columns (the
 * narrow kernels of every kind) */
struct { uint32_t m, k, n; } Xa_shape[] = {
	{ 1, 1, 1 }, { 7, 7, 7 }, { 33, 33, 33 }, { 1, 1000, 1 }, { 1000, 7, 33 },
	{ 33, 1000, 7 }, { 7, 33, 1000 }, { 15, 257, 17 }, { 131, 520, 45 }, { 127, 3, 129 },
	{ 510, 259, 9 }, { 9, 259, 250 }, { 5, 3, 2100 }, { 37, 300, 2 }, { 2, 300, 37 },
};

} // namespace

TEST_F(Gemm, KindsAndHook)
{
	EXPECT_TRUE(gemmKindSupported(GEMM_BASE));
	EXPECT_STREQ(gemmKindName(GEMM_AVX512), "AVX-512+FMA");
	/* The hook refuses a kind the processor lacks and keeps the current one */
	eGemmKind X_now = gemmKind();
	for (eGemmKind X : { GEMM_AVX2, GEMM_AVX512 })
		if (!gemmKindSupported(X)) {
			EXPECT_EQ(gemmForceKind(X), X_now);
			EXPECT_EQ(gemmKind(), X_now);
		}
	EXPECT_EQ(gemmForceKind(GEMM_BASE), X_now);
	EXPECT_EQ(gemmKind(), GEMM_BASE);
}

TEST_F(Gemm, GeneralProductsEqualTheNaiveLoop)
{
	std::mt19937 g(11);
	for (auto& S : Xa_shape) {
		Mat A(S.m, S.k, g), B(S.k, S.n, g), At(S.k, S.m, g), Bt(S.n, S.k, g);
		tElem a = [&](uint32_t i, uint32_t p) { return A.p[i][p]; };
		tElem b = [&](uint32_t p, uint32_t j) { return B.p[p][j]; };
		tElem at = [&](uint32_t i, uint32_t p) { return At.p[p][i]; };
		tElem bt = [&](uint32_t p, uint32_t j) { return Bt.p[j][p]; };
		forEachKind([&](bool B_fused) {
			SCOPED_TRACE(testing::Message() << S.m << "x" << S.k << "x" << S.n);
			std::vector<double> R = naive(S.m, S.n, S.k, a, b, B_fused);
			double* Ra_means = NULL;
			double** C = sseMpM(A.p, S.m, S.k, B.p, S.k, S.n, &Ra_means);
			ASSERT_TRUE(sameAs(C, R, S.m, S.n));
			for (uint32_t i = 0; i < S.m; i++)
				EXPECT_DOUBLE_EQ(Ra_means[i], sseVsum(C[i], S.n) / S.n);
			free(Ra_means);
			deallocMatrix(C, S.m, (void*)1);
			/* sym_sseMpM: the lower part of A B, zeros above */
			C = sym_sseMpM(A.p, S.m, S.k, B.p, S.k, S.n);
			ASSERT_TRUE(sameAs(C, R, S.m, S.n, true, true));
			deallocMatrix(C, S.m, (void*)1);

			/* A'B */
			R = naive(S.m, S.n, S.k, at, b, B_fused);
			C = sseMtM(At.p, S.k, S.m, B.p, S.k, S.n);
			ASSERT_TRUE(sameAs(C, R, S.m, S.n));
			deallocMatrix(C, S.m, (void*)1);

			/* A B' */
			R = naive(S.m, S.n, S.k, a, bt, B_fused);
			Ra_means = NULL;
			C = sseMpMt(A.p, S.m, S.k, Bt.p, S.n, S.k, &Ra_means);
			ASSERT_TRUE(sameAs(C, R, S.m, S.n));
			for (uint32_t i = 0; i < S.m; i++)
				EXPECT_DOUBLE_EQ(Ra_means[i], sseVsum(C[i], S.n) / S.n);
			delete[] Ra_means;
			deallocMatrix(C, S.m, (void*)1);
		});
	}
}

TEST_F(Gemm, SymmetricResultsEqualTheNaiveLoop)
{
	std::mt19937 g(12);
	for (auto& S : Xa_shape) {
		uint32_t r = S.m, c = S.k;
		if ((size_t)r * r * c > 12000000 || (size_t)c * c * r > 12000000) continue;
		Mat M(r, c, g), B(r, c, g);
		tElem m = [&](uint32_t i, uint32_t p) { return M.p[i][p]; };
		tElem mt = [&](uint32_t p, uint32_t j) { return M.p[j][p]; };
		tElem bt = [&](uint32_t p, uint32_t j) { return B.p[j][p]; };
		tElem tm = [&](uint32_t i, uint32_t p) { return M.p[p][i]; };
		tElem tb = [&](uint32_t p, uint32_t j) { return B.p[p][j]; };
		forEachKind([&](bool B_fused) {
			SCOPED_TRACE(testing::Message() << r << "x" << c);
			/* M M' full and lower, A B' lower */
			std::vector<double> R = naive(r, r, c, m, mt, B_fused);
			double** F = sseMpMt(M.p, r, c);
			ASSERT_TRUE(sameAs(F, R, r, r));
			deallocMatrix(F, r, (void*)1);
			F = sym_sseMpMt(M.p, r, c);
			ASSERT_TRUE(sameAs(F, R, r, r, true));
			deallocMatrix(F, r, (void*)1);
			R = naive(r, r, c, m, bt, B_fused);
			F = sym_sseMpMt(M.p, r, c, B.p, r, c);
			ASSERT_TRUE(sameAs(F, R, r, r, true));
			deallocMatrix(F, r, (void*)1);

			/* M'M lower, scaled; A'B lower */
			R = naive(c, c, r, tm, [&](uint32_t p, uint32_t j) { return M.p[p][j]; }, B_fused);
			F = sseMtM(M.p, r, c, 0.0);
			ASSERT_TRUE(sameAs(F, R, c, c, true));
			deallocMatrix(F, c, (void*)1);
			F = sseMtM(M.p, r, c, 0.5);
			for (auto& x : R) x *= 0.5;
			ASSERT_TRUE(sameAs(F, R, c, c, true));
			deallocMatrix(F, c, (void*)1);
			R = naive(c, c, r, tm, tb, B_fused);
			F = sym_sseMtM(M.p, r, c, B.p, r, c);
			ASSERT_TRUE(sameAs(F, R, c, c, true));
			deallocMatrix(F, c, (void*)1);
		});
	}
}

TEST_F(Gemm, ProductsWithSymmetricOperandsEqualTheNaiveLoop)
{
	std::mt19937 g(13);
	struct { uint32_t n, c; } Xa_case[] = { { 1, 1 }, { 7, 33 }, { 33, 7 }, { 270, 17 }, { 15, 1000 } };
	for (auto& X : Xa_case) {
		uint32_t n = X.n, c = X.c;
		Sym S(n, g), T(n, g);
		Mat M(c, n, g), N(n, c, g), Q(n, n, g);
		tElem s = [&](uint32_t i, uint32_t j) { return S.at(i, j); };
		tElem t = [&](uint32_t i, uint32_t j) { return T.at(i, j); };
		tElem m = [&](uint32_t i, uint32_t j) { return M.p[i][j]; };
		tElem mt = [&](uint32_t i, uint32_t j) { return M.p[j][i]; };
		tElem nn = [&](uint32_t i, uint32_t j) { return N.p[i][j]; };
		tElem nt = [&](uint32_t i, uint32_t j) { return N.p[j][i]; };
		tElem q = [&](uint32_t i, uint32_t j) { return Q.p[i][j]; };
		forEachKind([&](bool B_fused) {
			SCOPED_TRACE(testing::Message() << n << " " << c);
			double** C = sseSpS(S.p, n, T.p, n);
			ASSERT_TRUE(sameAs(C, naive(n, n, n, s, t, B_fused), n, n));
			deallocMatrix(C, n, (void*)1);
			C = sseSpS(S.p, n);
			ASSERT_TRUE(sameAs(C, naive(n, n, n, s, s, B_fused), n, n, true));
			deallocMatrix(C, n, (void*)1);
			C = sseSpM(S.p, n, N.p, n, c);
			ASSERT_TRUE(sameAs(C, naive(n, c, n, s, nn, B_fused), n, c));
			deallocMatrix(C, n, (void*)1);
			C = sseSpMt(S.p, n, M.p, c, n);
			ASSERT_TRUE(sameAs(C, naive(n, c, n, s, mt, B_fused), n, c));
			deallocMatrix(C, n, (void*)1);
			C = sseMpS(M.p, c, n, S.p, n);
			ASSERT_TRUE(sameAs(C, naive(c, n, n, m, s, B_fused), c, n));
			deallocMatrix(C, c, (void*)1);
			C = sseMtS(N.p, n, c, S.p, n);
			ASSERT_TRUE(sameAs(C, naive(c, n, n, nt, s, B_fused), c, n));
			deallocMatrix(C, c, (void*)1);
			C = sym_sseMS(Q.p, n, n, S.p, n);
			ASSERT_TRUE(sameAs(C, naive(n, n, n, q, s, B_fused), n, n, true));
			deallocMatrix(C, n, (void*)1);
		});
	}
}

TEST_F(Gemm, FusedKindsAgreeAndStayCloseToTheBaseKind)
{
	/* The fused kinds compute the same sums; the base kind differs in the
	 * last bits only */
	std::mt19937 g(14);
	const uint32_t m = 61, k = 777, n = 53;
	Mat A(m, k, g), B(k, n, g);
	std::vector<double**> Xa_res;
	std::vector<eGemmKind> Xa_kind;
	forEachKind([&](bool) {
		Xa_res.push_back(sseMpM(A.p, m, k, B.p, k, n));
		Xa_kind.push_back(gemmKind());
	});
	for (size_t q = 1; q < Xa_res.size(); q++)
		for (uint32_t i = 0; i < m; i++)
			for (uint32_t j = 0; j < n; j++) {
				if (Xa_kind[q] != GEMM_BASE && Xa_kind[q - 1] != GEMM_BASE)
					ASSERT_EQ(Xa_res[q][i][j], Xa_res[q - 1][i][j]);
				else
					ASSERT_NEAR(Xa_res[q][i][j], Xa_res[q - 1][i][j], 1e-11 * k);
			}
	for (double** C : Xa_res) deallocMatrix(C, m, (void*)1);
}

TEST_F(Gemm, EmptyInnerDimensionGivesZeros)
{
	std::mt19937 g(15);
	Mat A(5, 1, g), B(1, 4, g);
	forEachKind([&](bool) {
		double** C = sseMpM(A.p, 5, 0, B.p, 0, 4);
		for (uint32_t i = 0; i < 5; i++)
			for (uint32_t j = 0; j < 4; j++) ASSERT_EQ(C[i][j], 0.0);
		deallocMatrix(C, 5, (void*)1);
		C = sseMpMt(A.p, 5, 0, A.p, 5, 0);
		for (uint32_t i = 0; i < 5; i++)
			for (uint32_t j = 0; j < 5; j++) ASSERT_EQ(C[i][j], 0.0);
		deallocMatrix(C, 5, (void*)1);
	});
	EXPECT_EXIT(sseMpM(A.p, 5, 1, B.p, 2, 4), ::testing::ExitedWithCode(1),
		"Can't do matrix multplication");
}
