// Inline row primitives of the decompositions and solvers: the dot product
// and the scaled addition of two rows, in pairs of doubles (SSE2) with a
// scalar tail.  Unlike the vector kernels (utils/vecop.h) they accept rows
// that start at any offset of an aligned row (unaligned loads), which the
// triangular and trailing-block loops need, and they inline into the loops.
//
// rowDot accumulates the even- and odd-indexed terms of the paired part in
// separate sums (two pairs at a time), adds them, then the tail.
#ifndef KORVAN_UTILS_ROWOPS_H
#define KORVAN_UTILS_ROWOPS_H

#include <cstdint>
#include <emmintrin.h>

namespace PRAXEL {

/* sum a[k] b[k] */
static inline double rowDot(const double* Ra_a, const double* Ra_b, uint32_t N_len)
{
	__m128d X_s0 = _mm_setzero_pd(), X_s1 = _mm_setzero_pd();
	uint32_t k = 0;
	for ( ; k + 4 <= N_len; k += 4) {
		X_s0 = _mm_add_pd(X_s0, _mm_mul_pd(_mm_loadu_pd(Ra_a + k), _mm_loadu_pd(Ra_b + k)));
		X_s1 = _mm_add_pd(X_s1, _mm_mul_pd(_mm_loadu_pd(Ra_a + k + 2),
			_mm_loadu_pd(Ra_b + k + 2)));
	}
	if (k + 2 <= N_len) {
		X_s0 = _mm_add_pd(X_s0, _mm_mul_pd(_mm_loadu_pd(Ra_a + k), _mm_loadu_pd(Ra_b + k)));
		k += 2;
	}
	X_s0 = _mm_add_pd(X_s0, X_s1);
	double Ra_t[2];
	_mm_storeu_pd(Ra_t, X_s0);
	double R_s = Ra_t[0] + Ra_t[1];
	for ( ; k < N_len; k++) R_s += Ra_a[k] * Ra_b[k];
	return R_s;
}

/* y[k] += x[k] a */
static inline void rowAxpy(double* Ra_y, const double* Ra_x, double R_a, uint32_t N_len)
{
	__m128d X_a = _mm_set1_pd(R_a);
	uint32_t k = 0;
	for ( ; k + 2 <= N_len; k += 2)
		_mm_storeu_pd(Ra_y + k, _mm_add_pd(_mm_loadu_pd(Ra_y + k),
			_mm_mul_pd(_mm_loadu_pd(Ra_x + k), X_a)));
	for ( ; k < N_len; k++) Ra_y[k] += Ra_x[k] * R_a;
}

} // namespace PRAXEL

#endif
