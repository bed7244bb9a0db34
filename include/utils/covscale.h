// Centring and scaling of covariate rows before a fit.
//
// A fit of an intercept and covariates decides the rank of its design and
// solves its normal equations in floating point: a covariate of tiny spread
// about a large offset (1 + 1e-7 z) looks like a copy of the intercept, and
// one in huge units (1e9 z + 3e10) makes its cross products lose the digits
// of the others.  Centred on its mean and multiplied by the power of two
// nearest to 1 / its standard deviation, every covariate has spread near 1
// and no offset: the column space with the intercept is the same, the
// scaling is exact (a power of two), and a coefficient comes back to the
// covariate's own units exactly (b_own = b f, the intercept b0 - sum b_own
// m).  A covariate whose largest deviation from its mean is at rounding
// level of its values is constant: it has no row to scale.
//
// Cost: two passes over the n values.  No state; safe on any thread.
#ifndef KORVAN_UTILS_COVSCALE_H
#define KORVAN_UTILS_COVSCALE_H

#include <cstdint>

namespace PRAXEL {

/* The rounding level of a fit of p design rows over n samples: p n
 * epsilon (p epsilon max(n, p)) */
double	fitRoundingLevel(uint32_t p, uint32_t n);

/* Rows 1 .. q-1 of a q x n design whose row 0 is all 1 (an intercept) to
 * centreScaleRow() at fitRoundingLevel(q, n), the shifts and scales into
 * Ra_shift and Ra_scale (q values each, entry 0 for the intercept: 0 and
 * 1), when they are given; a design without an intercept row is left as
 * it is (returns false) */
bool	centreScaleDesign(double** Ra_X, uint32_t q, uint32_t n, double* Ra_shift = nullptr,
			double* Ra_scale = nullptr);

/* The mean *Rp_shift of the n values x and the power of two *Rp_scale
 * nearest to 1 / their standard deviation (over n); returns false (scale
 * 1) when the values are constant to rounding level: their largest
 * deviation from the mean at most R_tol times their largest magnitude (a
 * fit of p rows over n samples takes p n epsilon, its own rounding level) */
bool	covariateScaling(const double* x, uint32_t n, double R_tol, double* Rp_shift, double* Rp_scale);

/* Row x (n values) to (x - shift) scale in place, as covariateScaling()
 * gives them, 0 everywhere when it is constant; returns whether it is not */
bool	centreScaleRow(double* x, uint32_t n, double R_tol, double* Rp_shift, double* Rp_scale);

} // namespace PRAXEL

#endif
