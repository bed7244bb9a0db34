// Row sums over tables of byte codes give the bits of the plain running
// sums in byte order at every kernel kind, for every width the vector
// kernels take and one they leave to the plain loop, for row counts that
// fill the several-row kernel or leave a last row, with an offset into the
// result rows; the tables themselves are the sums as written.
#include "utils/bytesum.h"
#include "utils/gemm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace PRAXEL;

namespace {

class ByteSum : public ::testing::Test
{
protected:
	eGemmKind X_saved = GEMM_BASE;
	void SetUp() override { X_saved = gemmKind(); }
	void TearDown() override { gemmForceKind(X_saved); }
};

/* Values of every scale and sign, so that the order of the additions
 * shows in the bits */
double wide(std::mt19937_64& G)
{
	std::uniform_real_distribution<double> U(-1.0, 1.0);
	return std::ldexp(U(G), (int)(G() % 40) - 20);
}

} // namespace

TEST_F(ByteSum, KernelsGiveThePlainRunningSums)
{
	std::mt19937_64 G(11);
	const uint32_t N_nq = 37, N_stride = 48, N_off = 3;
	for (uint32_t N_w : { 4u, 8u, 12u, 20u, 24u, 28u, 32u, 6u })
		for (uint32_t N_rows : { 1u, 2u, 5u }) {
			SCOPED_TRACE(testing::Message() << "width " << N_w << ", rows " << N_rows);
			std::vector<double> Ra_tab((size_t)256 * N_nq * N_w);
			for (double& R : Ra_tab) R = wide(G);
			std::vector<uint8_t> Na_b((size_t)N_rows * N_stride);
			for (uint8_t& b : Na_b) b = (uint8_t)G();
			std::vector<double> Ra_start((size_t)N_rows * (N_w + N_off + 2));
			for (double& R : Ra_start) R = wide(G);
			/* the running sums, value by value in byte order */
			std::vector<double> Ra_want = Ra_start;
			for (uint32_t q = 0; q < N_rows; q++)
				for (uint32_t c = 0; c < N_w; c++) {
					double& R = Ra_want[q * (N_w + N_off + 2) + N_off + c];
					for (uint32_t j = 0; j < N_nq; j++)
						R += Ra_tab[((size_t)256 * j + Na_b[q * N_stride + j]) * N_w + c];
				}
			for (eGemmKind X : { GEMM_BASE, GEMM_AVX2, GEMM_AVX512 }) {
				if (!gemmKindSupported(X)) continue;
				gemmForceKind(X);
				SCOPED_TRACE(gemmKindName(X));
				std::vector<double> Ra_got = Ra_start;
				std::vector<double*> Ra_acc(N_rows);
				for (uint32_t q = 0; q < N_rows; q++) Ra_acc[q] = Ra_got.data() + q * (N_w + N_off + 2);
				byteSumRows(Na_b.data(), N_stride, N_rows, N_nq, Ra_tab.data(), N_w, Ra_acc.data(), N_off);
				/* the same bits, and nothing written outside the columns */
				EXPECT_EQ(0, memcmp(Ra_got.data(), Ra_want.data(), sizeof(double) * Ra_got.size()));
			}
		}
}

TEST_F(ByteSum, TablesAreTheSumsAsWritten)
{
	std::mt19937_64 G(5);
	const double Ra_v1[4] = { 2.0, 0.0, 1.0, 0.0 }, Ra_v2[4] = { -1.25, 0.0, 0.5, 3.0 };
	for (uint32_t N_w : { 4u, 8u, 20u, 6u })
		for (uint32_t N_c : { N_w, N_w - 1, 1u })
			for (int N_null = 0; N_null < 3; N_null++) {
				SCOPED_TRACE(testing::Message() << "width " << N_w << ", values " << N_c << ", null " << N_null);
				std::vector<double> Ra_x1(N_w), Ra_x2(N_w);
				for (double& R : Ra_x1) R = wide(G);
				for (double& R : Ra_x2) R = wide(G);
				const double* Ra_p1 = N_null == 1 ? NULL : Ra_x1.data();
				const double* Ra_p2 = N_null == 2 ? NULL : Ra_x2.data();
				std::vector<double> Ra_want(16 * N_w);
				for (uint32_t f2 = 0; f2 < 4; f2++)
					for (uint32_t f1 = 0; f1 < 4; f1++)
						for (uint32_t c = 0; c < N_w; c++) {
							double a = Ra_p1 ? Ra_v1[f1] * Ra_x1[c] : 0.0;
							double b = Ra_p2 ? Ra_v2[f2] * Ra_x2[c] : 0.0;
							Ra_want[(f1 + 4 * f2) * N_w + c] = c < N_c ? a + b : 0.0;
						}
				std::vector<double> Ra_hi(16 * N_w);
				for (double& R : Ra_hi) R = wide(G);
				std::vector<double> Ra_quad(256 * N_w);
				for (uint32_t c = 0; c < 256; c++)
					for (uint32_t k = 0; k < N_w; k++)
						Ra_quad[c * N_w + k] = Ra_want[(c & 15) * N_w + k] + Ra_hi[(c >> 4) * N_w + k];
				for (eGemmKind X : { GEMM_BASE, GEMM_AVX2, GEMM_AVX512 }) {
					if (!gemmKindSupported(X)) continue;
					gemmForceKind(X);
					SCOPED_TRACE(gemmKindName(X));
					std::vector<double> Ra_got(16 * N_w, -7.0);
					pairTable(Ra_p1, Ra_v1, Ra_p2, Ra_v2, N_c, N_w, Ra_got.data());
					EXPECT_EQ(0, memcmp(Ra_got.data(), Ra_want.data(), sizeof(double) * Ra_got.size()));
					std::vector<double> Ra_q(256 * N_w, -7.0);
					byteTable(Ra_want.data(), Ra_hi.data(), N_w, Ra_q.data());
					EXPECT_EQ(0, memcmp(Ra_q.data(), Ra_quad.data(), sizeof(double) * Ra_q.size()));
				}
			}
}
