// Inline row primitives of the decompositions and solvers: dot products and
// scaled additions of rows that may start at any offset of an aligned row
// (unaligned loads), which the triangular and trailing-block loops need.
// Unlike the vector kernels (utils/vecop.h) they inline into the loops.
//
// They are written on a four-double vector type.  Compiled for the baseline
// instruction set a vector is two SSE2 pairs; a caller may compile its hot
// loop a second time for AVX2 (rowopsAvx2() says whether that may run),
// where a vector is one register.  Both do the same operations on the same
// lanes in the same order and neither fuses multiply-adds, so they give the
// same bits on every machine.
//
// rowDot accumulates lanes k mod 8 in two four-lane sums, adds them lane by
// lane, sums the four lanes as (0 + 1) + (2 + 3), then adds the tail.
#ifndef KORVAN_UTILS_ROWOPS_H
#define KORVAN_UTILS_ROWOPS_H

#include <cstdint>
#include <cstring>

namespace PRAXEL {

/* The primitives are always inlined, so the vector type never crosses a
 * call; the compiler's note on the AVX calling convention (given at the end
 * of each translation unit) does not apply */
#pragma GCC diagnostic ignored "-Wpsabi"

typedef double xRowV4 __attribute__((vector_size(32)));
#define KORVAN_ROWOP static inline __attribute__((always_inline))

KORVAN_ROWOP xRowV4 rowLd4(const double* Ra_p) { xRowV4 X; memcpy(&X, Ra_p, sizeof(X)); return X; }
KORVAN_ROWOP void rowSt4(double* Ra_p, const xRowV4& X) { memcpy(Ra_p, &X, sizeof(X)); }
KORVAN_ROWOP xRowV4 rowBc4(double R_a) { xRowV4 X = { R_a, R_a, R_a, R_a }; return X; }
KORVAN_ROWOP double rowHsum4(const xRowV4& X) { return (X[0] + X[1]) + (X[2] + X[3]); }

/* sum a[k] b[k] */
KORVAN_ROWOP double rowDot(const double* Ra_a, const double* Ra_b, uint32_t N_len)
{
	xRowV4 X_s0 = rowBc4(0.0), X_s1 = rowBc4(0.0);
	uint32_t k = 0;
	for ( ; k + 8 <= N_len; k += 8) {
		X_s0 += rowLd4(Ra_a + k) * rowLd4(Ra_b + k);
		X_s1 += rowLd4(Ra_a + k + 4) * rowLd4(Ra_b + k + 4);
	}
	if (k + 4 <= N_len) { X_s0 += rowLd4(Ra_a + k) * rowLd4(Ra_b + k); k += 4; }
	double R_s = rowHsum4(X_s0 + X_s1);
	for ( ; k < N_len; k++) R_s += Ra_a[k] * Ra_b[k];
	return R_s;
}

/* y[k] += x[k] a */
KORVAN_ROWOP void rowAxpy(double* Ra_y, const double* Ra_x, double R_a, uint32_t N_len)
{
	const xRowV4 X_a = rowBc4(R_a);
	uint32_t k = 0;
	for ( ; k + 4 <= N_len; k += 4) rowSt4(Ra_y + k, rowLd4(Ra_y + k) + rowLd4(Ra_x + k) * X_a);
	for ( ; k < N_len; k++) Ra_y[k] += Ra_x[k] * R_a;
}

/* z[k] += s v[k], returning sum z[k] w[k] over the updated z */
KORVAN_ROWOP double rowAxpyDot(double* Ra_z, const double* Ra_v, double R_s, const double* Ra_w,
	uint32_t N_len)
{
	const xRowV4 X_a = rowBc4(R_s);
	xRowV4 X_d = rowBc4(0.0);
	uint32_t k = 0;
	for ( ; k + 4 <= N_len; k += 4) {
		xRowV4 X_z = rowLd4(Ra_z + k) + rowLd4(Ra_v + k) * X_a;
		rowSt4(Ra_z + k, X_z);
		X_d += X_z * rowLd4(Ra_w + k);
	}
	double R_d = rowHsum4(X_d);
	for ( ; k < N_len; k++) {
		double R_z = Ra_z[k] + Ra_v[k] * R_s;
		Ra_z[k] = R_z;
		R_d += R_z * Ra_w[k];
	}
	return R_d;
}

/* Whether code compiled a second time with target("avx2") may run here
 * (decided once per process) */
bool rowopsAvx2();

} // namespace PRAXEL

#endif
