// Sample loops of the per-variant regressions: the pass of one
// Newton-Raphson step of a logistic fit, and several dot products of one
// row in a single pass.
//
// Both walk the samples in chunks of 256 so that the rows of a chunk stay
// in the first-level cache while every sum over them is formed; each sum
// is accumulated in a fixed order (four lanes per chunk, chunks in sample
// order), so a result depends only on the data, never on the thread that
// computes it.  Where the processor has AVX2 and FMA the loops run in
// 256-bit registers with a vector exponential (Cephes' rational form,
// within 2 ulp of exp); elsewhere the same loops run on scalars with exp().
// No state; safe on any number of threads at once.
#ifndef KORVAN_UTILS_LOGISTIC_H
#define KORVAN_UTILS_LOGISTIC_H

#include <cstdint>

namespace PRAXEL {

/* Samples per chunk of the loops */
const uint32_t LOGISTIC_CHUNK = 256;

/* One Newton-Raphson pass of a logistic fit of y (n values, 1/0) on the
 * design X (p rows of n values) at the coefficients beta: writes
 * mu_i = 1 / (1 + exp(-beta' x_i)), w_i = mu_i (1 - mu_i), the information
 * matrix X W X' (Ra_info, p x p row-major, both triangles) and the score
 * X (y - mu) (Ra_score, p values).  Ra_work: p x LOGISTIC_CHUNK + 3 x
 * LOGISTIC_CHUNK doubles of scratch */
void	logisticPass(uint32_t N_samp, uint32_t N_col, double* const* Ra_X, const double* Ra_y,
			const double* Ra_beta, double* Ra_mu, double* Ra_w, double* Ra_info, double* Ra_score,
			double* Ra_work);

/* Ra_out[k] = a . T[k] for K rows T of n values, in one pass over a */
void	multiDot(const double* Ra_a, double* const* Ra_T, uint32_t N_K, uint32_t N_sz, double* Ra_out);

} // namespace PRAXEL

#endif
