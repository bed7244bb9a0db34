// Dense products against naive loops on awkward sizes.  Row-accumulating
// products must equal the plain row-accumulating loop bit for bit; dot-
// product forms must equal the two-lane dot product bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "utils/matop.h"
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

/* Row-accumulating reference: C row i = sum over k of A[i][k] B[k][:] */
std::vector<double> naiveMpM(double** A, uint32_t m, uint32_t k, double** B, uint32_t n,
	bool transA = false)
{
	std::vector<double> C((size_t)m * n, 0.0);
	for (uint32_t i = 0; i < m; i++)
		for (uint32_t p = 0; p < k; p++) {
			double a = transA ? A[p][i] : A[i][p];
			for (uint32_t j = 0; j < n; j++) C[(size_t)i * n + j] += a * B[p][j];
		}
	return C;
}

/* Two-lane dot product */
double dot2(const double* a, const double* b, uint32_t n)
{
	double e = 0, o = 0;
	uint32_t m = n & ~1u;
	for (uint32_t i = 0; i < m; i += 2) { e += a[i] * b[i]; o += a[i + 1] * b[i + 1]; }
	double s = e + o;
	if (n & 1) s += a[m] * b[m];
	return s;
}

const uint32_t Na_sizes[] = { 1, 2, 3, 5, 8, 13, 64, 67, 259, 300 };

} // namespace

TEST(MatProd, MpMEqualsRowAccumulation)
{
	std::mt19937 g(11);
	for (uint32_t m : { 1u, 2u, 3u, 7u, 70u, 131u })
		for (uint32_t k : { 1u, 2u, 5u, 260u, 513u })
			for (uint32_t n : { 1u, 3u, 6u, 13u, 1541u }) {
				if ((size_t)m * k * n > 30000000) continue;
				Mat A(m, k, g), B(k, n, g);
				double* Ra_means = NULL;
				double** C = sseMpM(A.p, m, k, B.p, k, n, &Ra_means);
				std::vector<double> R = naiveMpM(A.p, m, k, B.p, n);
				for (uint32_t i = 0; i < m; i++) {
					for (uint32_t j = 0; j < n; j++)
						ASSERT_EQ(C[i][j], R[(size_t)i * n + j]) << m << "x" << k << "x" << n;
					EXPECT_DOUBLE_EQ(Ra_means[i], sseVsum(C[i], n) / n);
				}
				free(Ra_means);
				deallocMatrix(C, m, (void*)1);
			}
}

TEST(MatProd, MtMForms)
{
	std::mt19937 g(12);
	for (uint32_t r : Na_sizes)
		for (uint32_t c : Na_sizes) {
			Mat M(r, c, g), B(r, c + 1, g);
			std::vector<double> R = naiveMpM(M.p, c, r, M.p, c, true);
			/* lower triangle of M'M, scaled */
			double** S = sseMtM(M.p, r, c, 0.0);
			double** S2 = sseMtM(M.p, r, c, 0.5);
			for (uint32_t i = 0; i < c; i++)
				for (uint32_t j = 0; j <= i; j++) {
					ASSERT_EQ(S[i][j], R[(size_t)i * c + j]);
					ASSERT_EQ(S2[i][j], R[(size_t)i * c + j] * 0.5);
				}
			deallocMatrix(S, c, (void*)1);
			deallocMatrix(S2, c, (void*)1);
			/* A'B full */
			std::vector<double> R2 = naiveMpM(M.p, c, r, B.p, c + 1, true);
			double** F = sseMtM(M.p, r, c, B.p, r, c + 1);
			for (uint32_t i = 0; i < c; i++)
				for (uint32_t j = 0; j <= c; j++) ASSERT_EQ(F[i][j], R2[(size_t)i * (c + 1) + j]);
			deallocMatrix(F, c, (void*)1);
			/* sym_sseMtM: lower triangle of A'A */
			double** L = sym_sseMtM(M.p, r, c, M.p, r, c);
			for (uint32_t i = 0; i < c; i++)
				for (uint32_t j = 0; j <= i; j++) ASSERT_EQ(L[i][j], R[(size_t)i * c + j]);
			deallocMatrix(L, c, (void*)1);
		}
}

TEST(MatProd, SymMpMLeavesUpperZero)
{
	std::mt19937 g(13);
	for (uint32_t r : { 1u, 5u, 67u })
		for (uint32_t n : { 1u, 4u, 259u }) {
			Mat A(r, n, g), B(n, r + 2, g);
			double** C = sym_sseMpM(A.p, r, n, B.p, n, r + 2);
			std::vector<double> R = naiveMpM(A.p, r, n, B.p, r + 2);
			for (uint32_t i = 0; i < r; i++)
				for (uint32_t j = 0; j < r + 2; j++)
					ASSERT_EQ(C[i][j], j <= i ? R[(size_t)i * (r + 2) + j] : 0.0);
			deallocMatrix(C, r, (void*)1);
		}
}

TEST(MatProd, MpMtFormsUseTwoLaneDots)
{
	std::mt19937 g(14);
	for (uint32_t r : Na_sizes)
		for (uint32_t c : { 1u, 2u, 3u, 9u, 300u }) {
			Mat A(r, c, g), B(r + 3, c, g);
			double* Ra_means = NULL;
			double** C = sseMpMt(A.p, r, c, B.p, r + 3, c, &Ra_means);
			for (uint32_t i = 0; i < r; i++) {
				for (uint32_t j = 0; j < r + 3; j++) ASSERT_EQ(C[i][j], dot2(A.p[i], B.p[j], c));
				EXPECT_DOUBLE_EQ(Ra_means[i], sseVsum(C[i], r + 3) / (r + 3));
			}
			delete[] Ra_means;
			deallocMatrix(C, r, (void*)1);
			double** F = sseMpMt(A.p, r, c);
			double** L = sym_sseMpMt(A.p, r, c);
			double** L2 = sym_sseMpMt(A.p, r, c, B.p, r, c);
			for (uint32_t i = 0; i < r; i++)
				for (uint32_t j = 0; j < r; j++) {
					ASSERT_EQ(F[i][j], dot2(A.p[i], A.p[j], c));
					if (j <= i) {
						ASSERT_EQ(L[i][j], F[i][j]);
						ASSERT_EQ(L2[i][j], dot2(A.p[i], B.p[j], c));
					}
				}
			deallocMatrix(F, r, (void*)1);
			deallocMatrix(L, r, (void*)1);
			deallocMatrix(L2, r, (void*)1);
		}
}
