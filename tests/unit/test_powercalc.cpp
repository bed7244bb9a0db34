// Closed-form inverse of the multi-phenotype covariance and its product.
#include "analyses/powercalc.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace PRAXEL;

namespace {

/* Dense V of the layout: 1 diagonal, c same phenotype, e same sample */
std::vector<double> denseV(uint32_t n, uint32_t P, double c, double e)
{
	size_t N = (size_t)n * P;
	std::vector<double> V(N * N, 0.0);
	for (size_t i = 0; i < N; i++)
		for (size_t j = 0; j < N; j++) {
			bool B_ph = i / n == j / n, B_sm = i % n == j % n;
			V[i * N + j] = i == j ? 1.0 : B_ph ? c : B_sm ? e : 0.0;
		}
	return V;
}

std::vector<double> denseVinv(uint32_t n, uint32_t P, const xVinv& X)
{
	size_t N = (size_t)n * P;
	std::vector<double> W(N * N);
	for (size_t i = 0; i < N; i++)
		for (size_t j = 0; j < N; j++) {
			bool B_ph = i / n == j / n, B_sm = i % n == j % n;
			W[i * N + j] = i == j ? X.vDiag : B_ph ? X.vSamePheno : B_sm ? X.vSameSample : X.vOther;
		}
	return W;
}

struct xVcase { uint32_t n, P; double rhoPheno, sig2g, e; };

} // namespace

TEST(PowerCalc, ClosedFormInverseIsExactOnEveryShape)
{
	/* c = rhoPheno·sig2g; includes c = 0, e = 0, one phenotype, one sample */
	const xVcase Xa[] = {
		{ 30, 3, 0.1, 0.4975, -0.2975 },
		{ 7, 2, 0.0, 0.5, 0.3 },
		{ 12, 4, 0.3, 0.6, 0.0 },
		{ 9, 1, 0.5, 0.4, 0.7 },
		{ 1, 3, 0.2, 0.5, 0.25 },
	};
	for (const xVcase& C : Xa) {
		xVinv X;
		double R_min = _getVinv(C.n, C.P, C.rhoPheno, C.sig2g, C.e, X);
		ASSERT_GT(R_min, 0) << C.n << "x" << C.P;
		double c = C.rhoPheno * C.sig2g, e = C.P < 2 ? 0 : C.e;
		std::vector<double> V = denseV(C.n, C.P, c, e), W = denseVinv(C.n, C.P, X);
		size_t N = (size_t)C.n * C.P;
		double R_err = 0;
		for (size_t i = 0; i < N; i++)
			for (size_t j = 0; j < N; j++) {
				/* Accumulated in extended precision so that the check adds
				 * no rounding of its own */
				long double s = 0;
				for (size_t k = 0; k < N; k++) s += (long double)V[i * N + k] * W[k * N + j];
				R_err = std::max(R_err, (double)std::fabs(s - (i == j ? 1.0L : 0.0L)));
			}
		EXPECT_LE(R_err, 5e-16) << C.n << "x" << C.P;
		EXPECT_TRUE(std::isfinite(X.vDiag + X.vSamePheno + X.vSameSample + X.vOther));

		/* The product from the four values equals the dense product */
		std::vector<double> r(N), out(N);
		for (size_t i = 0; i < N; i++) r[i] = std::sin(1.0 + 3.7 * (double)i);
		_get_pStarVinv(r.data(), C.n, C.P, X, out.data());
		for (size_t i = 0; i < N; i++) {
			double s = 0;
			for (size_t k = 0; k < N; k++) s += W[i * N + k] * r[k];
			EXPECT_NEAR(out[i], s, 1e-12);
		}
	}
}

TEST(PowerCalc, IndefiniteCovarianceReportsItsNegativeEigenvalue)
{
	/* P = 5 with c = 0.04975, e = -0.2975: 1 - c + 4e = -0.24 */
	xVinv X;
	double R_min = _getVinv(100, 5, 0.1, 0.4975, -0.2975, X);
	EXPECT_NEAR(R_min, 1 - 0.04975 - 4 * 0.2975, 1e-12);
	EXPECT_LT(R_min, 0);
}
