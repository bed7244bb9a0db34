// Sample loops of the per-variant regressions (see utils/logistic.h): a
// baseline form on scalars and an AVX2/FMA form chosen once at run time.
#include "utils/logistic.h"

#include <cmath>
#include <immintrin.h>

namespace PRAXEL {

// Both features are required, because the AVX2 forms also use fused multiply-add instructions.
// Both entry points ask here, so they take the same form throughout a process.
static bool logisticAvx2()
{
	/* decided once per process */
	static const bool B_avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
	return B_avx2;
}

/*
 * Baseline forms
 */

static void multiDotBase(const double* a, double* const* T, uint32_t K, uint32_t n, double* Ra_out)
{
	for (uint32_t k = 0; k < K; k++) {
		const double* t = T[k];
		// Four partial sums stand for the four lanes of the vector form and are joined in the same
		// order as in hsum(). With n = 10, eight products go through them and the last two are
		// added to r.
		double s[4] = { 0, 0, 0, 0 };
		uint32_t i = 0;
		for (; i + 4 <= n; i += 4)
			for (uint32_t l = 0; l < 4; l++) s[l] += a[i + l] * t[i + l];
		double r = (s[0] + s[1]) + (s[2] + s[3]);
		for (; i < n; i++) r += a[i] * t[i];
		Ra_out[k] = r;
	}
}

static inline double dotBase(const double* a, const double* b, uint32_t n)
{
	double s[4] = { 0, 0, 0, 0 };
	uint32_t i = 0;
	for (; i + 4 <= n; i += 4)
		for (uint32_t l = 0; l < 4; l++) s[l] += a[i + l] * b[i + l];
	double r = (s[0] + s[1]) + (s[2] + s[3]);
	for (; i < n; i++) r += a[i] * b[i];
	return r;
}

// One pass at the given beta: mu is the fitted probability, w = mu (1 - mu), Ra_info the p by p
// sum of w x_j x_l, and Ra_score the sum of x_j (y - mu). X[j] points to the n values of column j.
// Ra_work holds p weighted rows of LOGISTIC_CHUNK values, then the linear predictor and the
// residuals.
static void logisticPassBase(uint32_t n, uint32_t p, double* const* X, const double* y,
	const double* beta, double* Ra_mu, double* Ra_w, double* Ra_info, double* Ra_score, double* Ra_work)
{
	const uint32_t CH = LOGISTIC_CHUNK;
	double* Ra_wx = Ra_work;
	double* Ra_eta = Ra_work + (size_t)p * CH;
	double* Ra_r = Ra_eta + CH;
	// Cleared once before the chunks, since each chunk adds its share.
	for (uint32_t j = 0; j < p * p; j++) Ra_info[j] = 0.0;
	for (uint32_t j = 0; j < p; j++) Ra_score[j] = 0.0;
	for (uint32_t c0 = 0; c0 < n; c0 += CH) {
		const uint32_t m = n - c0 < CH ? n - c0 : CH;
		for (uint32_t i = 0; i < m; i++) Ra_eta[i] = 0.0;
		for (uint32_t j = 0; j < p; j++) {
			const double b = beta[j], *x = X[j] + c0;
			for (uint32_t i = 0; i < m; i++) Ra_eta[i] += b * x[i];
		}
		for (uint32_t i = 0; i < m; i++) {
			// For eta = 0 this gives mu = 0.5 and w = 0.25, and with y = 1 a residual of 0.5.
			double mu = 1.0 / (1.0 + exp(-Ra_eta[i]));
			Ra_mu[c0 + i] = mu;
			Ra_w[c0 + i] = (1.0 - mu) * mu;
			Ra_r[i] = y[c0 + i] - mu;
		}
		// Weighting each row once per chunk leaves a plain dot product for each pair of columns
		// below.
		for (uint32_t l = 0; l < p; l++) {
			const double* x = X[l] + c0;
			double* wx = Ra_wx + (size_t)l * CH;
			for (uint32_t i = 0; i < m; i++) wx[i] = Ra_w[c0 + i] * x[i];
		}
		for (uint32_t j = 0; j < p; j++) {
			const double* x = X[j] + c0;
			// The matrix is symmetric, so only l <= j is summed; the loop after the last chunk
			// mirrors it into the upper half.
			for (uint32_t l = 0; l <= j; l++) Ra_info[j * p + l] += dotBase(x, Ra_wx + (size_t)l * CH, m);
			Ra_score[j] += dotBase(x, Ra_r, m);
		}
	}
	for (uint32_t j = 0; j < p; j++)
		for (uint32_t l = 0; l < j; l++) Ra_info[l * p + j] = Ra_info[j * p + l];
}

/*
 * AVX2 forms
 */

__attribute__((target("avx2,fma")))
static inline double hsum(__m256d v)
{
	__m128d lo = _mm256_castpd256_pd128(v), hi = _mm256_extractf128_pd(v, 1);
	/* (l0 + l1) + (l2 + l3), as the baseline */
	__m128d s01 = _mm_add_sd(lo, _mm_unpackhi_pd(lo, lo));
	// Upper pair of lanes, l2 + l3.
	__m128d s23 = _mm_add_sd(hi, _mm_unpackhi_pd(hi, hi));
	return _mm_cvtsd_f64(_mm_add_sd(s01, s23));
}

/* 1 / (1 + exp(-eta)) of four values.  exp(x), x = -eta held to
 * [-708, 709], by Cephes' reduction x = n ln 2 + r and rational form
 * exp(r) = (q + p) / (q - p) on |r| <= ln 2 / 2; the logistic then is
 * (q - p) / ((q - p) + 2^n (q + p)), one division */
__attribute__((target("avx2,fma")))
static inline __m256d logitAvx2(__m256d eta)
{
	__m256d x = _mm256_sub_pd(_mm256_setzero_pd(), eta);
	// The limits keep the exponent built below in range: 709 gives n = 1023 and the field 1023 +
	// 1023 = 2046, the largest for a finite double, and -708 gives n = -1021 and the field 2,
	// still a normal number.
	x = _mm256_min_pd(_mm256_max_pd(x, _mm256_set1_pd(-708.0)), _mm256_set1_pd(709.0));
	__m256d n = _mm256_round_pd(_mm256_mul_pd(x, _mm256_set1_pd(1.4426950408889634073599)),
		_MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
	// ln 2 is taken off in a large and a small part, because a single double is not close enough
	// to it once multiplied by a large n.
	x = _mm256_fnmadd_pd(n, _mm256_set1_pd(6.93145751953125E-1), x);
	x = _mm256_fnmadd_pd(n, _mm256_set1_pd(1.42860682030941723212E-6), x);
	__m256d xx = _mm256_mul_pd(x, x);
	__m256d px = _mm256_fmadd_pd(_mm256_set1_pd(1.26177193074810590878E-4), xx,
		_mm256_set1_pd(3.02994407707441961300E-2));
	px = _mm256_fmadd_pd(px, xx, _mm256_set1_pd(9.99999999999999999910E-1));
	// px is the odd part of the rational form and qx the even one. For eta = 0, n and px are 0 and
	// qx is 2, so num = 2, den = 1 * 2 + 2 = 4 and the result is 0.5.
	px = _mm256_mul_pd(px, x);
	__m256d qx = _mm256_fmadd_pd(_mm256_set1_pd(3.00198505138664455042E-6), xx,
		_mm256_set1_pd(2.52448340349684104192E-3));
	qx = _mm256_fmadd_pd(qx, xx, _mm256_set1_pd(2.27265548208155028766E-1));
	qx = _mm256_fmadd_pd(qx, xx, _mm256_set1_pd(2.00000000000000000009E0));
	// n is already a whole number, so the conversion is exact. The 64-bit lanes are needed to
	// shift it into the exponent bits of a double.
	__m256i k = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n));
	k = _mm256_slli_epi64(_mm256_add_epi64(k, _mm256_set1_epi64x(1023)), 52);
	__m256d num = _mm256_sub_pd(qx, px);
	__m256d den = _mm256_fmadd_pd(_mm256_castsi256_pd(k), _mm256_add_pd(qx, px), num);
	return _mm256_div_pd(num, den);
}

/* acc[k] += x . src[k] over groups of four, for NK sums held in registers */
template <int NK>
__attribute__((target("avx2,fma")))
static inline void accumulate(const double* x, const double* const* Ra_src, uint32_t m4, __m256d* acc)
{
	__m256d a[NK];
	for (int k = 0; k < NK; k++) a[k] = _mm256_setzero_pd();
	for (uint32_t i = 0; i < m4; i += 4) {
		__m256d xv = _mm256_loadu_pd(x + i);
		for (int k = 0; k < NK; k++) a[k] = _mm256_fmadd_pd(xv, _mm256_loadu_pd(Ra_src[k] + i), a[k]);
	}
	// acc is overwritten, not added to; the callers do the adding. m4 must be a multiple of 4, and
	// 0 gives zero sums.
	for (int k = 0; k < NK; k++) acc[k] = a[k];
}

// Turns a run-time count into the compile-time one. nk must be 1 to 8, as any other value lands in
// the case for eight and would use eight entries of Ra_src and acc.
__attribute__((target("avx2,fma")))
static void accumulateN(uint32_t nk, const double* x, const double* const* Ra_src, uint32_t m4, __m256d* acc)
{
	switch (nk) {
	case 1: accumulate<1>(x, Ra_src, m4, acc); break;
	case 2: accumulate<2>(x, Ra_src, m4, acc); break;
	case 3: accumulate<3>(x, Ra_src, m4, acc); break;
	case 4: accumulate<4>(x, Ra_src, m4, acc); break;
	case 5: accumulate<5>(x, Ra_src, m4, acc); break;
	case 6: accumulate<6>(x, Ra_src, m4, acc); break;
	case 7: accumulate<7>(x, Ra_src, m4, acc); break;
	default: accumulate<8>(x, Ra_src, m4, acc); break;
	}
}

__attribute__((target("avx2,fma")))
static void multiDotAvx2(const double* a, double* const* T, uint32_t K, uint32_t n, double* Ra_out)
{
	const uint32_t n4 = n & ~3u;
	/* Up to eight rows per pass over a */
	for (uint32_t k0 = 0; k0 < K; k0 += 8) {
		// K = 10 is done as a pass of eight rows and one of two.
		const uint32_t nk = K - k0 < 8 ? K - k0 : 8;
		__m256d s[8];
		accumulateN(nk, a, T + k0, n4, s);
		for (uint32_t k = 0; k < nk; k++) {
			double r = hsum(s[k]);
			const double* t = T[k0 + k];
			// The one to three values past the last group of four are added singly.
			for (uint32_t j = n4; j < n; j++) r += a[j] * t[j];
			Ra_out[k0 + k] = r;
		}
	}
}

// Fills the same outputs as the baseline form, but Ra_work needs one more chunk row, (p + 3) *
// LOGISTIC_CHUNK values in all.
__attribute__((target("avx2,fma")))
static void logisticPassAvx2(uint32_t n, uint32_t p, double* const* X, const double* y,
	const double* beta, double* Ra_mu, double* Ra_w, double* Ra_info, double* Ra_score, double* Ra_work)
{
	const uint32_t CH = LOGISTIC_CHUNK;
	double* Ra_wx = Ra_work;
	double* Ra_eta = Ra_work + (size_t)p * CH;
	double* Ra_r = Ra_eta + CH;
	// Holds mu for whole groups of four, padding included, which Ra_mu has no room for at the end
	// of the samples.
	double* Ra_mc = Ra_r + CH;
	for (uint32_t j = 0; j < p * p; j++) Ra_info[j] = 0.0;
	for (uint32_t j = 0; j < p; j++) Ra_score[j] = 0.0;
	const __m256d one = _mm256_set1_pd(1.0);
	for (uint32_t c0 = 0; c0 < n; c0 += CH) {
		const uint32_t m = n - c0 < CH ? n - c0 : CH;
		// For m = 10, m4 is 8 and mUp is 12. LOGISTIC_CHUNK must be a multiple of 4, or mUp would
		// pass the end of a chunk row.
		const uint32_t m4 = m & ~3u, mUp = (m + 3) & ~3u;
		/* linear predictor; the lanes past the end are 0 */
		for (uint32_t i = 0; i < m4; i += 4) {
			__m256d s = _mm256_setzero_pd();
			for (uint32_t j = 0; j < p; j++)
				s = _mm256_fmadd_pd(_mm256_set1_pd(beta[j]), _mm256_loadu_pd(X[j] + c0 + i), s);
			_mm256_storeu_pd(Ra_eta + i, s);
		}
		for (uint32_t i = m4; i < mUp; i++) {
			double s = 0.0;
			// Padding lanes read no sample. fma() rounds once per step like the vector loop, so a
			// sample's value does not depend on which loop handles it.
			if (i < m)
				for (uint32_t j = 0; j < p; j++) s = fma(beta[j], X[j][c0 + i], s);
			Ra_eta[i] = s;
		}
		for (uint32_t i = 0; i < mUp; i += 4)
			_mm256_storeu_pd(Ra_mc + i, logitAvx2(_mm256_loadu_pd(Ra_eta + i)));
		/* mu, w, residuals and the weighted rows */
		for (uint32_t i = 0; i < m4; i += 4) {
			__m256d mu = _mm256_loadu_pd(Ra_mc + i);
			__m256d w = _mm256_mul_pd(_mm256_sub_pd(one, mu), mu);
			_mm256_storeu_pd(Ra_mu + c0 + i, mu);
			_mm256_storeu_pd(Ra_w + c0 + i, w);
			_mm256_storeu_pd(Ra_r + i, _mm256_sub_pd(_mm256_loadu_pd(y + c0 + i), mu));
			for (uint32_t l = 0; l < p; l++)
				_mm256_storeu_pd(Ra_wx + (size_t)l * CH + i, _mm256_mul_pd(w, _mm256_loadu_pd(X[l] + c0 + i)));
		}
		// Runs to m and not mUp, so the padding results are dropped and nothing is written past
		// the last sample.
		for (uint32_t i = m4; i < m; i++) {
			double mu = Ra_mc[i], w = (1.0 - mu) * mu;
			Ra_mu[c0 + i] = mu;
			Ra_w[c0 + i] = w;
			Ra_r[i] = y[c0 + i] - mu;
			for (uint32_t l = 0; l < p; l++) Ra_wx[(size_t)l * CH + i] = w * X[l][c0 + i];
		}
		/* Row j against the weighted rows l <= j and the residuals, one
		 * pass over row j per group of eight sums */
		for (uint32_t j = 0; j < p; j++) {
			const double* x = X[j] + c0;
			// Row j needs j + 2 sums: j + 1 for the matrix and one for the score. For j = 6 that
			// is one pass of eight; for j = 7 a second pass handles the residuals alone.
			for (uint32_t l0 = 0; l0 <= j + 1; l0 += 8) {
				/* sums l0 .. l0 + nk - 1; index j + 1 stands for the residuals */
				const uint32_t nk = j + 2 - l0 < 8 ? j + 2 - l0 : 8;
				const double* Ra_src[8];
				for (uint32_t k = 0; k < nk; k++)
					Ra_src[k] = l0 + k <= j ? Ra_wx + (size_t)(l0 + k) * CH : Ra_r;
				__m256d acc[8];
				accumulateN(nk, x, Ra_src, m4, acc);
				for (uint32_t k = 0; k < nk; k++) {
					double R_s = hsum(acc[k]);
					for (uint32_t i = m4; i < m; i++) R_s += x[i] * Ra_src[k][i];
					if (l0 + k <= j) Ra_info[j * p + l0 + k] += R_s;
					else Ra_score[j] += R_s;
				}
			}
		}
	}
	// Copies the lower half into the upper one, once the chunks are all added.
	for (uint32_t j = 0; j < p; j++)
		for (uint32_t l = 0; l < j; l++) Ra_info[l * p + j] = Ra_info[j * p + l];
}

/*
 * Entry points
 */

void logisticPass(uint32_t N_samp, uint32_t N_col, double* const* Ra_X, const double* Ra_y,
	const double* Ra_beta, double* Ra_mu, double* Ra_w, double* Ra_info, double* Ra_score,
	double* Ra_work)
{
	if (logisticAvx2())
		logisticPassAvx2(N_samp, N_col, Ra_X, Ra_y, Ra_beta, Ra_mu, Ra_w, Ra_info, Ra_score, Ra_work);
	else
		logisticPassBase(N_samp, N_col, Ra_X, Ra_y, Ra_beta, Ra_mu, Ra_w, Ra_info, Ra_score, Ra_work);
}

// Sets Ra_out[k] to the dot product of Ra_a with row k of Ra_T, over N_sz values, for N_K rows.
// Earlier contents of Ra_out are replaced.
void multiDot(const double* Ra_a, double* const* Ra_T, uint32_t N_K, uint32_t N_sz, double* Ra_out)
{
	if (logisticAvx2()) multiDotAvx2(Ra_a, Ra_T, N_K, N_sz, Ra_out);
	else multiDotBase(Ra_a, Ra_T, N_K, N_sz, Ra_out);
}

} // namespace PRAXEL
