// Centring and scaling of covariate rows: a row constant to rounding level
// (whose computed mean is not its value to the bit) is constant and goes to
// 0; a row of tiny spread about a large offset, or of huge units, is not,
// and comes out with mean 0 (to the rounding of its values) and spread
// within a factor 2 of 1, its scale a power of two; a design without an
// intercept row is left as it is.
#include <gtest/gtest.h>
#include "utils/covscale.h"

#include <cmath>
#include <vector>

using namespace PRAXEL;

TEST(CovScale, ConstantToRoundingLevelAndScaledRows)
{
	const uint32_t n = 40;
	std::vector<double> z(n);
	for (uint32_t i = 0; i < n; i++) z[i] = std::sin(1.0 + i);	/* spread near 0.7 */
	struct xCase { const char* S; double R_off, R_sd; bool B_const; };
	const xCase Xa[] = {
		{ "0.1 everywhere", 0.1, 0.0, true },
		{ "7.25 everywhere", 7.25, 0.0, true },
		{ "1 + 1e-7 z", 1.0, 1e-7, false },
		{ "1e9 z + 3e10", 3e10, 1e9, false },
		{ "z", 0.0, 1.0, false },
	};
	const double R_tol = fitRoundingLevel(2, n);
	for (const xCase& X : Xa) {
		std::vector<double> x(n);
		for (uint32_t i = 0; i < n; i++) x[i] = X.R_off + X.R_sd * z[i];
		double R_m, R_f;
		EXPECT_EQ(centreScaleRow(x.data(), n, R_tol, &R_m, &R_f), !X.B_const) << X.S;
		double R_s = 0, R_ss = 0;
		for (double v : x) { R_s += v; R_ss += v * v; }
		if (X.B_const) {
			EXPECT_EQ(R_ss, 0.0) << X.S;
			continue;
		}
		int N_e = 0;
		EXPECT_EQ(std::frexp(R_f, &N_e), 0.5) << X.S << ": the scale is not a power of two";
		/* the mean 0 to the rounding of the values, in the new units */
		EXPECT_LT(std::fabs(R_s / n), R_tol * (std::fabs(X.R_off) + X.R_sd) * R_f) << X.S;
		const double R_sd = std::sqrt(R_ss / n);
		EXPECT_GE(R_sd, 0.5) << X.S;
		EXPECT_LT(R_sd, 1.0) << X.S;
	}
	/* a design whose row 0 is not an intercept stays as it is */
	std::vector<double> a(n, 2.0), b(z);
	double* Ra_rows[2] = { a.data(), b.data() };
	EXPECT_FALSE(centreScaleDesign(Ra_rows, 2, n));
	EXPECT_EQ(b, z);
}
