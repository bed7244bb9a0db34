// Liability moments and the per-variant statistic of the family QLS
// tests, against closed forms: a single conditioning member is a normal
// with variance h2 R_ii + 1 truncated at the threshold (its heritability
// must count), and without relatives (R = NULL) a pair's whitened
// liabilities are independent truncated normals of variance 1 + h2.
#include <gtest/gtest.h>
#include "analyses/fqls.h"

#include <cmath>
#include <vector>

using namespace PRAXEL;

namespace {

const double T = 1.2815515655446004;	/* P(Z > T) = 0.1 */

double phi(double x) { return exp(-0.5 * x * x) / sqrt(2 * M_PI); }
double Phi(double x) { return 0.5 * erfc(-x / sqrt(2.0)); }

/* mean and variance of N(0, s2) truncated to (T, inf) (case) or (-inf, T) */
void truncMoments(double s2, bool B_case, double* Rp_m, double* Rp_v)
{
	double s = sqrt(s2), a = T / s;
	double lam = B_case ? phi(a) / (1 - Phi(a)) : -phi(a) / Phi(a);
	*Rp_m = s * lam;
	*Rp_v = s2 * (1 - lam * lam + lam * a);
}

} // namespace

TEST(FqlsMoments, SingleMemberUsesItsHeritability)
{
	std::vector<double> Ra_y = { 1.0, 0.0, -9.0 };
	double Ra_r0[3] = { 1.0, 0.5, 0 }, Ra_r1[3] = { 0.5, 1.0, 0 }, Ra_r2[3] = { 0, 0, 1.0 };
	double* Ra_R[3] = { Ra_r0, Ra_r1, Ra_r2 };
	struct { uint32_t N_idx; double R_h2; } Xa[] = { { 0, 0.5 }, { 1, 0.5 }, { 0, 0.2 }, { 1, 0.8 } };
	for (auto& X : Xa) {
		xProbandStat X_s = getProbandStat(&X.N_idx, 1, Ra_y.data(), X.R_h2, T, Ra_R);
		double m, v;
		truncMoments(1 + X.R_h2, Ra_y[X.N_idx] == 1.0, &m, &v);
		EXPECT_NEAR(X_s.Ra_mean[0], m, 1e-12) << X.N_idx << " h2 " << X.R_h2;
		EXPECT_NEAR(X_s.Ra_cov[0], v, 1e-12) << X.N_idx << " h2 " << X.R_h2;
	}
}

TEST(FqlsMoments, UnrelatedMembersAreIndependent)
{
	std::vector<double> Ra_y = { 1.0, 0.0 };
	uint32_t Na[2] = { 0, 1 };
	xProbandStat X_s = getProbandStat(Na, 2, Ra_y.data(), 0.5, T, NULL);
	double m0, v0, m1, v1;
	truncMoments(1.5, true, &m0, &v0);
	truncMoments(1.5, false, &m1, &v1);
	EXPECT_NEAR(X_s.Ra_mean[0], m0, 1e-12);
	EXPECT_NEAR(X_s.Ra_mean[1], m1, 1e-12);
	EXPECT_NEAR(X_s.Ra_cov[0], v0, 1e-12);
	EXPECT_NEAR(X_s.Ra_cov[3], v1, 1e-12);
	EXPECT_NEAR(X_s.Ra_cov[1], 0.0, 1e-15);
}

TEST(FqlsMoments, RefusesAMissingStatus)
{
	std::vector<double> Ra_y = { 1.0, -9.0 };
	uint32_t Na[2] = { 0, 1 };
	EXPECT_DEATH(getProbandStat(Na, 2, Ra_y.data(), 0.5, T, NULL),
		"Continuous phenotype cannot be handled with this method");
}

TEST(FqlsStat, FormAndUndefinedCases)
{
	/* K = I over 4 samples: w = 1/4, y'Zy = y'y - (1'y)^2 / 4 */
	double Ra_w[4] = { 0.25, 0.25, 0.25, 0.25 }, Ra_y[4] = { 1, -0.5, 0.2, -0.7 };
	double R_sum = 0, R_yy = 0;
	for (double y : Ra_y) { R_sum += y; R_yy += y * y; }
	double R_q = R_yy - R_sum * R_sum / 4;
	struct { double g[4]; double R_want; } Xa[] = {
		{ { 0, 1, 2, 1 }, NAN },		/* filled below */
		{ { 0, 0, 0, 0 }, NAN },		/* b = 0 */
		{ { 2, 2, 2, 2 }, NAN },		/* b = 2: no spread */
	};
	double b = 1.0, num = 0 * 1 + 1 * -0.5 + 2 * 0.2 + 1 * -0.7 - b * R_sum;
	Xa[0].R_want = num / sqrt(R_q * b * (1 - b / 2));
	for (auto& X : Xa) {
		double R_s = fqlsStat(Ra_w, 4, X.g, Ra_y, R_sum, R_q);
		if (std::isnan(X.R_want)) EXPECT_TRUE(std::isnan(R_s));
		else EXPECT_NEAR(R_s, X.R_want, 1e-12);
	}
}
