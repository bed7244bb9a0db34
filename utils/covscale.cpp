// Centring and scaling of covariate rows (see utils/covscale.h).
#include "utils/covscale.h"

#include <algorithm>
#include <cmath>

namespace PRAXEL {

double fitRoundingLevel(uint32_t p, uint32_t n)
{
	return (double)p * 2.220446049250313e-16 * (double)(n > p ? n : p);
}

// Works in place on rows 1 to q - 1. Row 0 has to be exactly 1.0 throughout; otherwise the rows
// stay untouched and the outputs keep shift 0 and scale 1.
bool centreScaleDesign(double** Ra_X, uint32_t q, uint32_t n, double* Ra_shift, double* Ra_scale)
{
	if (Ra_shift) for (uint32_t l = 0; l < q; l++) Ra_shift[l] = 0.0;
	if (Ra_scale) for (uint32_t l = 0; l < q; l++) Ra_scale[l] = 1.0;
	if (!q || !n) return false;
	for (uint32_t i = 0; i < n; i++)
		if (Ra_X[0][i] != 1.0) return false;
	const double R_tol = fitRoundingLevel(q, n);
	for (uint32_t l = 1; l < q; l++) {
		double R_m, R_f;
		// The result is ignored: a constant row becomes zeros and the design still counts as
		// scaled.
		centreScaleRow(Ra_X[l], n, R_tol, &R_m, &R_f);
		if (Ra_shift) Ra_shift[l] = R_m;
		if (Ra_scale) Ra_scale[l] = R_f;
	}
	return true;
}

bool covariateScaling(const double* x, uint32_t n, double R_tol, double* Rp_shift, double* Rp_scale)
{
	*Rp_shift = 0.0;
	*Rp_scale = 1.0;
	if (!n) return false;
	double R_sum = 0.0, R_max = 0.0;
	for (uint32_t k = 0; k < n; k++) {
		R_sum += x[k];
		// The largest magnitude makes the constancy test below relative to the size of the data.
		R_max = std::max(R_max, fabs(x[k]));
	}
	const double R_m = R_sum / n;
	double R_ss = 0.0, R_dev = 0.0;
	for (uint32_t k = 0; k < n; k++) {
		double d = x[k] - R_m;
		R_ss += d * d;
		R_dev = std::max(R_dev, fabs(d));
	}
	*Rp_shift = R_m;
	/* constant to rounding level (NaN values count as constant too) */
	if (!(R_dev > R_tol * R_max)) return false;
	// A power of two scales without rounding in the normal range: deviation 10 is 0.625 * 2^4, so
	// the factor is 1/16 and the scaled deviation 0.625.
	int N_e = 0;
	frexp(sqrt(R_ss / n), &N_e);
	*Rp_scale = ldexp(1.0, -N_e);
	return true;
}

bool centreScaleRow(double* x, uint32_t n, double R_tol, double* Rp_shift, double* Rp_scale)
{
	if (!covariateScaling(x, n, R_tol, Rp_shift, Rp_scale)) {
		// Exact zeros replace the rounding residue that centring would leave.
		for (uint32_t k = 0; k < n; k++) x[k] = 0.0;
		return false;
	}
	const double R_m = *Rp_shift, R_f = *Rp_scale;
	for (uint32_t k = 0; k < n; k++) x[k] = (x[k] - R_m) * R_f;
	return true;
}

} // namespace PRAXEL
