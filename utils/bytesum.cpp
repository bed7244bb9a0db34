// Row sums over tables of byte codes (see include/utils/bytesum.h).
//
// A row's sum is bound by the loads of its table rows and the latency of
// its additions (one chain per value): the AVX2 kernel takes two rows at
// once where the registers hold both, whose chains are independent, each
// row's own chain the same as alone.  (AVX-512 vectors, the last one
// masked to a row's end, were slower on the widths the products use.)
#include "utils/bytesum.h"
#include "utils/gemm.h"

#include <immintrin.h>

namespace PRAXEL {

/* The kernels take 256-bit vectors only inside their own bodies */
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

/* Any width, one row at a time */
void bytePlain(const uint8_t* Na_b, uint32_t N_nq, const double* Ra_tab, uint32_t N_w, double* Ra_acc)
{
	for (uint32_t j = 0; j < N_nq; j++) {
		const double* Ra_r = Ra_tab + ((size_t)256 * j + Na_b[j]) * N_w;
		for (uint32_t c = 0; c < N_w; c++) Ra_acc[c] += Ra_r[c];
	}
}

/* AVX2: NV vectors of four a row, R rows */
template <uint32_t NV, uint32_t R>
__attribute__((target("avx2"))) void byteAvx2(const uint8_t* Na_b, size_t N_stride, uint32_t N_nq,
	const double* Ra_tab, double* const* Ra_acc, uint32_t N_off)
{
	const uint32_t N_w = 4 * NV;
	__m256d X_a[R][NV];
	for (uint32_t q = 0; q < R; q++)
		for (uint32_t v = 0; v < NV; v++) X_a[q][v] = _mm256_loadu_pd(Ra_acc[q] + N_off + 4 * v);
	for (uint32_t j = 0; j < N_nq; j++) {
		const double* Ra_t = Ra_tab + (size_t)256 * j * N_w;
		for (uint32_t q = 0; q < R; q++) {
			const double* Ra_r = Ra_t + (size_t)Na_b[q * N_stride + j] * N_w;
			for (uint32_t v = 0; v < NV; v++) X_a[q][v] = _mm256_add_pd(X_a[q][v], _mm256_loadu_pd(Ra_r + 4 * v));
		}
	}
	for (uint32_t q = 0; q < R; q++)
		for (uint32_t v = 0; v < NV; v++) _mm256_storeu_pd(Ra_acc[q] + N_off + 4 * v, X_a[q][v]);
}

typedef void (*tRows)(const uint8_t*, size_t, uint32_t, const double*, double* const*, uint32_t);

/* The kernel of several rows and that of one, for a width */
struct xKernels {
	tRows		H_many;
	tRows		H_one;
	uint32_t	N_many;
};

/* Two rows while the registers hold both rows' sums, else one */
template <uint32_t NV>
xKernels avx2For()
{
	const uint32_t R = NV <= 6 ? 2 : 1;
	return { byteAvx2<NV, R>, byteAvx2<NV, 1>, R };
}

bool kernelsFor(uint32_t N_w, xKernels& X)
{
	if (N_w % 4 || N_w < 4 || N_w > 32) return false;
	if (gemmKind() >= GEMM_AVX2) {
		switch (N_w / 4) {
		case 1: X = avx2For<1>(); return true;
		case 2: X = avx2For<2>(); return true;
		case 3: X = avx2For<3>(); return true;
		case 4: X = avx2For<4>(); return true;
		case 5: X = avx2For<5>(); return true;
		case 6: X = avx2For<6>(); return true;
		case 7: X = avx2For<7>(); return true;
		case 8: X = avx2For<8>(); return true;
		}
	}
	return false;
}

__attribute__((target("avx2"))) void byteTableAvx2(const double* Ra_lo, const double* Ra_hi, uint32_t N_w,
	double* Ra_tab)
{
	for (uint32_t h = 0; h < 16; h++)
		for (uint32_t l = 0; l < 16; l++) {
			double* Ra_r = Ra_tab + (size_t)(16 * h + l) * N_w;
			const double* Ra_a = Ra_lo + (size_t)l * N_w;
			const double* Ra_b = Ra_hi + (size_t)h * N_w;
			for (uint32_t c = 0; c < N_w; c += 4)
				_mm256_storeu_pd(Ra_r + c, _mm256_add_pd(_mm256_loadu_pd(Ra_a + c), _mm256_loadu_pd(Ra_b + c)));
		}
}

__attribute__((target("avx2"))) void pairTableAvx2(const double* Ra_x1, const double Ra_v1[4], const double* Ra_x2,
	const double Ra_v2[4], uint32_t N_c, uint32_t N_w, double* Ra_tab)
{
	uint32_t c = 0;
	for (; c + 4 <= N_c; c += 4) {
		__m256d X_a[4], X_b[4];
		__m256d X_1 = Ra_x1 ? _mm256_loadu_pd(Ra_x1 + c) : _mm256_setzero_pd();
		__m256d X_2 = Ra_x2 ? _mm256_loadu_pd(Ra_x2 + c) : _mm256_setzero_pd();
		for (uint32_t f = 0; f < 4; f++) {
			X_a[f] = Ra_x1 ? _mm256_mul_pd(_mm256_set1_pd(Ra_v1[f]), X_1) : _mm256_setzero_pd();
			X_b[f] = Ra_x2 ? _mm256_mul_pd(_mm256_set1_pd(Ra_v2[f]), X_2) : _mm256_setzero_pd();
		}
		for (uint32_t f2 = 0; f2 < 4; f2++)
			for (uint32_t f1 = 0; f1 < 4; f1++)
				_mm256_storeu_pd(Ra_tab + (size_t)(f1 + 4 * f2) * N_w + c, _mm256_add_pd(X_a[f1], X_b[f2]));
	}
	for (uint32_t f2 = 0; f2 < 4; f2++)
		for (uint32_t f1 = 0; f1 < 4; f1++) {
			double* Ra_r = Ra_tab + (size_t)(f1 + 4 * f2) * N_w;
			for (uint32_t k = c; k < N_c; k++) {
				double a = Ra_x1 ? Ra_v1[f1] * Ra_x1[k] : 0.0;
				double b = Ra_x2 ? Ra_v2[f2] * Ra_x2[k] : 0.0;
				Ra_r[k] = a + b;
			}
			for (uint32_t k = N_c; k < N_w; k++) Ra_r[k] = 0.0;
		}
}

} // namespace

void byteSumRows(const uint8_t* Na_b, size_t N_stride, uint32_t N_rows, uint32_t N_nq, const double* Ra_tab,
	uint32_t N_w, double* const* Ra_acc, uint32_t N_off)
{
	xKernels X;
	if (!kernelsFor(N_w, X)) {
		for (uint32_t q = 0; q < N_rows; q++) bytePlain(Na_b + q * N_stride, N_nq, Ra_tab, N_w, Ra_acc[q] + N_off);
		return;
	}
	uint32_t q = 0;
	for (; q + X.N_many <= N_rows; q += X.N_many)
		X.H_many(Na_b + q * N_stride, N_stride, N_nq, Ra_tab, Ra_acc + q, N_off);
	for (; q < N_rows; q++) X.H_one(Na_b + q * N_stride, N_stride, N_nq, Ra_tab, Ra_acc + q, N_off);
}

void byteTable(const double* Ra_lo, const double* Ra_hi, uint32_t N_w, double* Ra_tab)
{
	if (N_w % 4 == 0 && gemmKind() >= GEMM_AVX2) {
		byteTableAvx2(Ra_lo, Ra_hi, N_w, Ra_tab);
		return;
	}
	for (uint32_t h = 0; h < 16; h++)
		for (uint32_t l = 0; l < 16; l++) {
			double* Ra_r = Ra_tab + (size_t)(16 * h + l) * N_w;
			for (uint32_t c = 0; c < N_w; c++) Ra_r[c] = Ra_lo[(size_t)l * N_w + c] + Ra_hi[(size_t)h * N_w + c];
		}
}

void pairTable(const double* Ra_x1, const double Ra_v1[4], const double* Ra_x2, const double Ra_v2[4], uint32_t N_c,
	uint32_t N_w, double* Ra_tab)
{
	if (gemmKind() >= GEMM_AVX2) {
		pairTableAvx2(Ra_x1, Ra_v1, Ra_x2, Ra_v2, N_c, N_w, Ra_tab);
		return;
	}
	for (uint32_t f2 = 0; f2 < 4; f2++)
		for (uint32_t f1 = 0; f1 < 4; f1++) {
			double* Ra_r = Ra_tab + (size_t)(f1 + 4 * f2) * N_w;
			for (uint32_t c = 0; c < N_c; c++) {
				double a = Ra_x1 ? Ra_v1[f1] * Ra_x1[c] : 0.0;
				double b = Ra_x2 ? Ra_v2[f2] * Ra_x2[c] : 0.0;
				Ra_r[c] = a + b;
			}
			for (uint32_t c = N_c; c < N_w; c++) Ra_r[c] = 0.0;
		}
}

} // namespace PRAXEL
