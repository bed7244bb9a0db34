// Vector kernels.
//
// Element-wise kernels are single passes the compiler turns into paired
// (SSE2) loads and stores; they give the same values as a plain loop.
// Reductions are written with SSE2 intrinsics so that their summation order
// is fixed: one two-lane accumulator holds the sums over the even and the odd
// positions of the paired part, the lanes are added, then the tail element.
// Unaligned loads are used (as fast as aligned ones on aligned data), so a
// caller's pointer into the middle of a row is safe too.
#include "utils/vecop.h"
#include "utils/memmgr.h"
#include "utils/sort.h"

#include <emmintrin.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

// NaN marks an optional x as absent, so 0 and 1 remain ordinary values for it. A caller that
// computes x and ends up with NaN gets the plain form of the kernel.
static inline bool given(double R_x) { return !std::isnan(R_x); }

/* Adds the two lanes of an accumulator (even lane first) */
static inline double laneSum(__m128d X_acc)
{
	double Ra_l[2];
	_mm_storeu_pd(Ra_l, X_acc);
	return Ra_l[0] + Ra_l[1];
}

// Has each bit set except the sign bit, so an AND with it gives the absolute value of both lanes
// at once.
static const __m128d X_absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));

/* ---------------------------------------------------------------- element-wise */

void sseVaV(const double* a, const double* b, double* o, uint32_t n, double x)
{
	// The test on x sits outside the loops, so each loop body stays free of branches. Here x
	// scales the finished sum: 2 and 3 with x = 10 give 50.
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = (a[i] + b[i]) * x;
	else for (uint32_t i = 0; i < n; i++) o[i] = a[i] + b[i];
}

void sseVsV(const double* a, const double* b, double* o, uint32_t n, double x)
{
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = (a[i] - b[i]) * x;
	else for (uint32_t i = 0; i < n; i++) o[i] = a[i] - b[i];
}

void sseVpV(const double* a, const double* b, double* o, uint32_t n, double x)
{
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = a[i] * b[i] * x;
	else for (uint32_t i = 0; i < n; i++) o[i] = a[i] * b[i];
}

void sseVdV(const double* a, const double* b, double* o, uint32_t n, double x)
{
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = a[i] / b[i] * x;
	else for (uint32_t i = 0; i < n; i++) o[i] = a[i] / b[i];
}

void sseAVaV(const double* a, const double* b, double* o, uint32_t n, double x)
{
	// The absolute value is taken of a alone: a = -3 and b = 1 give 4, while b = -1 gives 2.
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = (std::fabs(a[i]) + b[i]) * x;
	else for (uint32_t i = 0; i < n; i++) o[i] = std::fabs(a[i]) + b[i];
}

void sseAVdV(const double* a, const double* b, double* o, uint32_t n)
{
	for (uint32_t i = 0; i < n; i++) o[i] = std::fabs(a[i]) / b[i];
}

void sseVsVsq(const double* a, const double* b, double* o, uint32_t n)
{
	for (uint32_t i = 0; i < n; i++) { double d = a[i] - b[i]; o[i] = d * d; }
}

void sseVsVC(const double* a, const double* b, double* o, uint32_t n, double c)
{
	// The constant scales b and not the difference: a = 5, b = 2 and c = 3 give -1.
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] - b[i] * c;
}

void sseVpVsqrt(const double* a, const double* b, double* o, uint32_t n)
{
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] * std::sqrt(b[i]);
}

void sseVaC(const double* a, double c, double* o, uint32_t n)
{
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] + c;
}

void sseVsC(const double* a, double c, double* o, uint32_t n, double x)
{
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = (a[i] - c) * x;
	else for (uint32_t i = 0; i < n; i++) o[i] = a[i] - c;
}

void sseVpC(const double* a, double c, double* o, uint32_t n, double* Rp_ss)
{
	// Without a place for the sum of squares the plain scaling loop is enough. Otherwise the
	// squares are those of the scaled values: {1, 2, 3} with c = 2 stores {2, 4, 6} and sums 4 +
	// 16 + 36 = 56.
	if (!Rp_ss) {
		for (uint32_t i = 0; i < n; i++) o[i] = a[i] * c;
		return;
	}
	__m128d X_c = _mm_set1_pd(c), X_acc = _mm_setzero_pd();
	// Clearing the lowest bit gives the length of the paired part, 6 for n = 7. After the loop i
	// equals e, the index of the odd tail element.
	uint32_t e = n & ~1u, i = 0;
	for (; i < e; i += 2) {
		__m128d X_v = _mm_mul_pd(_mm_loadu_pd(a + i), X_c);
		_mm_storeu_pd(o + i, X_v);
		X_acc = _mm_add_pd(X_acc, _mm_mul_pd(X_v, X_v));
	}
	double R_ss = laneSum(X_acc);
	if (n & 1) { o[i] = a[i] * c; R_ss += o[i] * o[i]; }
	*Rp_ss = R_ss;
}

void sseVpC(const double* a, double c, double* o, uint32_t n, double x)
{
	// In this overload x is added after the scaling, not multiplied: a = 2, c = 3 and x = 1 give
	// 7.
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = a[i] * c + x;
	else for (uint32_t i = 0; i < n; i++) o[i] = a[i] * c;
}

void sseVpCadd(const double* a, double c, double* o, uint32_t n, double x)
{
	// Accumulates into o, so o must hold valid values before the first call. The term x is added
	// again on each call.
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = o[i] + a[i] * c + x;
	else for (uint32_t i = 0; i < n; i++) o[i] = o[i] + a[i] * c;
}

void sseVsquare(const double* a, uint32_t n, double* o, double x)
{
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = a[i] * a[i] * x;
	else for (uint32_t i = 0; i < n; i++) o[i] = a[i] * a[i];
}

void sseVsquare(const double* a, uint32_t n, double* o, const double* w)
{
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] * a[i] * w[i];
}

void sseVcube(const double* a, uint32_t n, double* o)
{
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] * a[i] * a[i];
}

void sseVsqrt(double* a, uint32_t n, double* o)
{
	// A null output means in place. This works because each element depends on the input at its
	// own index alone.
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = std::sqrt(a[i]);
}

void sseVabsqrt(double* a, uint32_t n, double* o)
{
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = std::sqrt(std::fabs(a[i]));
}

void sseVinv(double* a, uint32_t n, double* o)
{
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = 1.0 / a[i];
}

void sseVp1p(const double* p, uint32_t n, double* o, char B_sq)
{
	// With B_sq set the product is squared: p = 0.5 gives 0.25 without it and 0.0625 with it.
	if (B_sq) for (uint32_t i = 0; i < n; i++) { double t = p[i] * (1.0 - p[i]); o[i] = t * t; }
	else for (uint32_t i = 0; i < n; i++) o[i] = p[i] * (1.0 - p[i]);
}

void sseVneg(double* v, uint32_t n, double* o, double x)
{
	if (!o) o = v;
	// A given x turns negation into subtraction from x, so x = 1 maps 0.2 to 0.8.
	if (given(x)) for (uint32_t i = 0; i < n; i++) o[i] = x - v[i];
	else for (uint32_t i = 0; i < n; i++) o[i] = -v[i];
}

void sseVnegMul(double x, double* v, uint32_t n, double* o)
{
	if (!o) o = v;
	// There is no NaN test here: x is a plain factor, and a NaN x makes each result NaN.
	for (uint32_t i = 0; i < n; i++) o[i] = -v[i] * x;
}

void sseVectorSub(uint32_t n, double* a, const double* b, double* o)
{
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] - b[i];
}

void sseVectorSub(uint32_t n, double* a, double c, double* o)
{
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] - c;
}

void sseVectorMul(uint32_t n, double* a, const double* b, double* o)
{
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] * b[i];
}

void sseVectorMul(uint32_t n, double* a, double c, double* o)
{
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] * c;
}

void sseVectorDiv(uint32_t n, double* a, const double* b, double* o)
{
	if (!o) o = a;
	for (uint32_t i = 0; i < n; i++) o[i] = a[i] / b[i];
}

void sseVectorDiv(uint32_t n, double* a, double c, double* o)
{
	if (!o) o = a;
	double R_inv = 1.0 / c;
	uint32_t e = n & ~1u;
	// The paired part multiplies by the reciprocal while an odd last element is divided, and the
	// two can differ in the last bit. For n = 5, elements 0 to 3 use R_inv and element 4 uses the
	// division; merging the two would change results slightly.
	for (uint32_t i = 0; i < e; i++) o[i] = a[i] * R_inv;
	if (n & 1) o[e] = a[e] / c;
}

void sseVinit(double* a, uint32_t n, double x)
{
	for (uint32_t i = 0; i < n; i++) a[i] = x;
}

void sseVset0(double* a, uint32_t n)
{
	// A double of zero bytes is 0.0, so memset is enough. The test keeps a possibly null pointer
	// of an empty vector away from memset.
	if (n) memset(a, 0, sizeof(double) * n);
}

void sseVpermSelf(double* a, uint32_t n, const uint32_t* idx)
{
	// Values are read from a separate buffer because writing into a would destroy values that a
	// later index still needs. Each idx[i] is the source position for place i and must be below n:
	// {2, 0, 1} puts the third value first.
	double* Ra_tmp = _sseVector(n, a);
	for (uint32_t i = 0; i < n; i++) a[i] = Ra_tmp[idx[i]];
	free(Ra_tmp);
}

void sseMinit(double** M, uint32_t r, uint32_t c, double x)
{
	for (uint32_t i = 0; i < r; i++) sseVinit(M[i], c, x);
}

void sseVstdize(double* a, uint32_t n)
{
	double R_mean = 0.0;
	double R_sd = sseVse(a, n, &R_mean);
	// Centring and scaling share one pass, with 1/sd as the factor: {1, 2, 3} has mean 2 and sd 1
	// and becomes {-1, 0, 1}. For n = 1 the sd is NaN, which sseVsC takes as no factor, so the
	// value is just centred to 0.
	sseVsC(a, R_mean, a, n, 1.0 / R_sd);
}

/* ------------------------------------------------------------------ reductions */

double sseVsum(const double* a, uint32_t n, double* Rp_ss)
{
	__m128d X_s = _mm_setzero_pd(), X_q = _mm_setzero_pd();
	uint32_t e = n & ~1u, i = 0;
	// The squares have a loop of their own, so a caller that wants just the sum does not pay for
	// them. For {1, 2, 3, 4, 5} the lanes hold 1 + 3 and 2 + 4, their total is 10, and the tail
	// makes it 15.
	if (Rp_ss) {
		for (; i < e; i += 2) {
			__m128d X_v = _mm_loadu_pd(a + i);
			X_s = _mm_add_pd(X_s, X_v);
			X_q = _mm_add_pd(X_q, _mm_mul_pd(X_v, X_v));
		}
	} else
		for (; i < e; i += 2) X_s = _mm_add_pd(X_s, _mm_loadu_pd(a + i));
	double R_s = laneSum(X_s);
	if (Rp_ss) {
		double R_q = laneSum(X_q);
		if (n & 1) R_q += a[e] * a[e];
		*Rp_ss = R_q;
	}
	if (n & 1) R_s += a[e];
	return R_s;
}

double sseVasum(const double* a, uint32_t n, double* Rp_ss)
{
	__m128d X_s = _mm_setzero_pd(), X_q = _mm_setzero_pd();
	uint32_t e = n & ~1u;
	for (uint32_t i = 0; i < e; i += 2) {
		__m128d X_v = _mm_loadu_pd(a + i);
		// The mask changes the value that is summed; the squares need none, as the sign drops out
		// of them.
		X_s = _mm_add_pd(X_s, _mm_and_pd(X_v, X_absMask));
		X_q = _mm_add_pd(X_q, _mm_mul_pd(X_v, X_v));
	}
	double R_s = laneSum(X_s), R_q = laneSum(X_q);
	if (n & 1) { R_s += std::fabs(a[e]); R_q += a[e] * a[e]; }
	if (Rp_ss) *Rp_ss = R_q;
	return R_s;
}

double sseVsqsum(const double* a, uint32_t n, double x)
{
	// Without a shift this is the plain sum of squares, which sseVV computes when its second
	// vector is null.
	if (!given(x)) return sseVV(a, n, NULL, KORVAN_NAN);
	__m128d X_x = _mm_set1_pd(x), X_acc = _mm_setzero_pd();
	uint32_t e = n & ~1u;
	for (uint32_t i = 0; i < e; i += 2) {
		// The shift is added, so sseVvar passes the negated mean: {1, 2, 3} with x = -2 gives 1 +
		// 0 + 1 = 2.
		__m128d X_v = _mm_add_pd(_mm_loadu_pd(a + i), X_x);
		X_acc = _mm_add_pd(X_acc, _mm_mul_pd(X_v, X_v));
	}
	double R_s = laneSum(X_acc);
	if (n & 1) { double d = a[e] + x; R_s += d * d; }
	return R_s;
}

// Takes two passes, first the mean and then the squared distances from it, divided by n - 1. {1,
// 2, 3} gives 2 / 2 = 1. At least two values are needed, since n = 1 divides 0 by 0.
double sseVvar(const double* a, uint32_t n, double* Rp_mean)
{
	double R_mean = sseVsum(a, n) / (double)n;
	if (Rp_mean) *Rp_mean = R_mean;
	return sseVsqsum(a, n, -R_mean) / ((double)n - 1.0);
}

double sseVse(const double* a, uint32_t n, double* Rp_mean)
{
	// This is the square root of the sample variance, with no further division by the root of n.
	return std::sqrt(sseVvar(a, n, Rp_mean));
}

double sseVlogsum(const double* a, uint32_t n)
{
	double R_s = 0.0;
	// A zero element makes the sum minus infinity and a negative one makes it NaN; sseVlogasum
	// takes absolute values first to accept negative input.
	for (uint32_t i = 0; i < n; i++) R_s += std::log(a[i]);
	return R_s;
}

double sseVlogasum(const double* a, uint32_t n)
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < n; i++) R_s += std::log(std::fabs(a[i]));
	return R_s;
}

double sseVprod(const double* a, uint32_t n)
{
	// The product of an empty vector is 1.
	double R_p = 1.0;
	for (uint32_t i = 0; i < n; i++) R_p *= a[i];
	return R_p;
}

double sseVaVsum(const double* a, const double* b, uint32_t n, double x)
{
	__m128d X_acc = _mm_setzero_pd();
	uint32_t e = n & ~1u;
	for (uint32_t i = 0; i < e; i += 2)
		X_acc = _mm_add_pd(X_acc, _mm_add_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
	double R_s = laneSum(X_acc);
	if (n & 1) R_s += a[e] + b[e];
	// The factor is applied once to the finished sum, not to each element, which also settles how
	// the result is rounded.
	return given(x) ? R_s * x : R_s;
}

double sseVsVsum(const double* a, const double* b, uint32_t n, char B_sq, double x)
{
	__m128d X_acc = _mm_setzero_pd();
	uint32_t e = n & ~1u;
	double R_s;
	// B_sq selects the sum of squared differences, otherwise signed differences can cancel: {3, 1}
	// against {1, 3} gives 8 with it and 0 without.
	if (B_sq) {
		for (uint32_t i = 0; i < e; i += 2) {
			__m128d X_d = _mm_sub_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i));
			X_acc = _mm_add_pd(X_acc, _mm_mul_pd(X_d, X_d));
		}
		R_s = laneSum(X_acc);
		if (n & 1) { double d = a[e] - b[e]; R_s += d * d; }
	} else {
		for (uint32_t i = 0; i < e; i += 2)
			X_acc = _mm_add_pd(X_acc, _mm_sub_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
		R_s = laneSum(X_acc);
		if (n & 1) R_s += a[e] - b[e];
	}
	return given(x) ? R_s * x : R_s;
}

double sseVsCsum(const double* a, double c, uint32_t n, char B_sq)
{
	__m128d X_c = _mm_set1_pd(c), X_acc = _mm_setzero_pd();
	uint32_t e = n & ~1u;
	double R_s;
	if (B_sq) {
		for (uint32_t i = 0; i < e; i += 2) {
			__m128d X_d = _mm_sub_pd(_mm_loadu_pd(a + i), X_c);
			X_acc = _mm_add_pd(X_acc, _mm_mul_pd(X_d, X_d));
		}
		R_s = laneSum(X_acc);
		if (n & 1) { double d = a[e] - c; R_s += d * d; }
	} else {
		for (uint32_t i = 0; i < e; i += 2)
			X_acc = _mm_add_pd(X_acc, _mm_sub_pd(_mm_loadu_pd(a + i), X_c));
		R_s = laneSum(X_acc);
		if (n & 1) R_s += a[e] - c;
	}
	return R_s;
}

double sseVV(const double* a, uint32_t n, const double* b, double x)
{
	// A null b pairs a with itself, which gives the sum of squares.
	if (!b) b = a;
	__m128d X_acc = _mm_setzero_pd();
	uint32_t e = n & ~1u;
	for (uint32_t i = 0; i < e; i += 2)
		X_acc = _mm_add_pd(X_acc, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
	double R_s = laneSum(X_acc);
	if (n & 1) R_s += a[e] * b[e];
	// Here x scales the total, unlike sseVsqsum, where it shifts each element. {1, 2, 3} and {4,
	// 5, 6} give lanes 4 and 10, then 14 + 18 = 32, or 16 with x = 0.5.
	return given(x) ? R_s * x : R_s;
}

double sseVVV(const double* a, const double* b, const double* c, uint32_t n)
{
	__m128d X_acc = _mm_setzero_pd();
	uint32_t e = n & ~1u;
	for (uint32_t i = 0; i < e; i += 2)
		X_acc = _mm_add_pd(X_acc, _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(a + i),
			_mm_loadu_pd(b + i)), _mm_loadu_pd(c + i)));
	double R_s = laneSum(X_acc);
	if (n & 1) R_s += a[e] * b[e] * c[e];
	return R_s;
}

/* ----------------------------------------------------------------- new storage */

double** sseVtV(const double* a, uint32_t n, double x)
{
	double** Ra_ret = _sseMatrix(n, n);
	bool B_mul = given(x);
	for (uint32_t i = 0; i < n; i++) {
		// Folding x into the row factor saves a multiplication per element. The two-vector
		// overload multiplies a by b first and x last, so the two can differ in the last bit for
		// the same data.
		double R_ai = B_mul ? a[i] * x : a[i];
		double* Ra_r = Ra_ret[i];
		for (uint32_t j = 0; j < n; j++) Ra_r[j] = a[j] * R_ai;
	}
	return Ra_ret;
}

double** sseVtV(const double* a, uint32_t n, const double* b, uint32_t m, double x)
{
	// Rows follow a and columns follow b, so element [i][j] is a[i] * b[j], times x when given.
	double** Ra_ret = _sseMatrix(n, m);
	bool B_mul = given(x);
	for (uint32_t i = 0; i < n; i++) {
		double R_ai = a[i];
		double* Ra_r = Ra_ret[i];
		if (B_mul) for (uint32_t j = 0; j < m; j++) Ra_r[j] = R_ai * b[j] * x;
		else for (uint32_t j = 0; j < m; j++) Ra_r[j] = R_ai * b[j];
	}
	return Ra_ret;
}

double** sseVtV(const double* a, uint32_t n, const double* b, double x)
{
	return sseVtV(a, n, b, n, x);
}

double* sseVrep(const double* a, uint32_t n, uint32_t k)
{
	double* Ra_ret = _sseVector(n * k);
	// Copies the whole vector end to end, so {1, 2} with k = 3 gives 1, 2, 1, 2, 1, 2. For each
	// element repeated in place, use vectorRepeat.
	for (uint32_t r = 0; r < k; r++)
		if (n) memcpy(Ra_ret + (size_t)r * n, a, sizeof(double) * n);
	return Ra_ret;
}

double** sseMrand(uint32_t r, uint32_t c)
{
	double** Ra_ret = _sseMatrix(r, c);
	// Values run from 0 to 99.999 in steps of 0.001. They are drawn row by row from the
	// process-wide rand() sequence, so the seed and earlier calls decide them.
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < c; j++)
			Ra_ret[i][j] = (double)(rand() % 100000) / 1000.0;
	return Ra_ret;
}

double** sseMrand01(uint32_t r, uint32_t c, double p)
{
	double** Ra_ret = _sseMatrix(r, c);
	// The draw is one of 0/999 to 999/999 with both ends included, so p = 1 gives all ones, and p
	// = 0.5 accepts draws 0 to 499, half of the 1000.
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < c; j++)
			Ra_ret[i][j] = (double)(rand() % 1000) / 999.0 <= p ? 1.0 : 0.0;
	return Ra_ret;
}

// Repeats a[j] Na_counts[j] times in place: {5, 7} with counts {2, 1} gives 5, 5, 7. The counts
// must add up to N_sz, and a needs a value for each count; a count of zero skips its value.
double* vectorRepeat(const double* a, const std::vector<int>& Na_counts, uint32_t N_sz)
{
	double* Ra_ret = _sseVector(N_sz);
	uint32_t p = 0;
	for (size_t j = 0; j < Na_counts.size(); j++)
		for (int k = 0; k < Na_counts[j]; k++) {
			// Checked before the write, so counts that add up to too much are caught at the first
			// surplus element. A total that is too small is caught after the loops.
			if (p >= N_sz) utilHalt("vectorRepeat", "SYSERR: This function have an error");
			Ra_ret[p++] = a[j];
		}
	if (p != N_sz)
		utilHalt("vectorRepeat", "SYSERR: Repeated size[%d] != expected size[%d]", (int)p, (int)N_sz);
	return Ra_ret;
}

double* vectorRepeat(const double* a,
	const std::map<std::string, std::vector<std::string> >& Xm_groups, uint32_t N_sz)
{
	double* Ra_ret = _sseVector(N_sz);
	uint32_t p = 0, j = 0;
	// A std::map is walked in key order, so a[j] must belong to the j-th group name in sorted
	// order, not in order of insertion. The member names are not read; just the size of each group
	// counts.
	for (auto it = Xm_groups.begin(); it != Xm_groups.end(); ++it, j++)
		for (size_t k = 0; k < it->second.size(); k++) {
			if (p >= N_sz) utilHalt("vectorRepeat", "SYSERR: This function have an error");
			Ra_ret[p++] = a[j];
		}
	if (p != N_sz)
		utilHalt("vectorRepeat", "SYSERR: Repeated size[%d] != expected size[%d]", (int)p, (int)N_sz);
	return Ra_ret;
}

/* Running maximum along an order: the first value starts it, a later value
 * replaces it only when greater (a NaN never does) */
static double* cummax(const double* a, uint32_t n, const xRealSort* Xa_order, bool B_back)
{
	double* Ra_ret = _sseVector(n);
	double R_max = 0.0;
	for (uint32_t k = 0; k < n; k++) {
		uint32_t N_pos = Xa_order ? Xa_order[k].i : k;
		double R_v = a[N_pos];
		// The test on k lets the first value replace the initial 0, so all-negative input works. A
		// NaN in first place stays to the end, since no comparison with it is true.
		if (k == 0 || R_v > R_max) R_max = R_v;
		// B_back stores the maximum at the element's own position, otherwise at its rank in the
		// order. With a = {1, 3, 2} visited at positions 2, 0, 1 the maxima are 2, 2, 3: stored by
		// rank {2, 2, 3}, stored back {2, 3, 2}.
		Ra_ret[B_back ? N_pos : k] = R_max;
	}
	return Ra_ret;
}

double* vectorCummax(const double* a, uint32_t n, const xRealSort* Xa_order)
{
	// Results follow the visiting order, so entry k belongs to the k-th visited element.
	return cummax(a, n, Xa_order, false);
}

double* vectorCummax2(const double* a, uint32_t n, const xRealSort* Xa_order)
{
	// Results line up with a itself. Without an order this equals vectorCummax, as rank and
	// position are then the same.
	return cummax(a, n, Xa_order, true);
}

} // namespace PRAXEL
