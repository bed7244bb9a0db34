// Q-test building blocks: the null table of the combined minimum (its
// published tail sums through the p3 lookup, the ends of the table), the
// gamma shape of the gamma method, the least-squares fit's refusals and
// the mixture tails of the combined test.
#include <gtest/gtest.h>
#include "analyses/qtest.h"
#include "utils/stat.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>

using namespace PRAXEL;

namespace {

/* p3 at the upper edge of bin i is (1 + tail sum from bin i) / (1e9 + 1) */
double p3AtBin(int i) { return qtestMinP(pow(10.0, -(i - 1) / 1000.0 - 1e-7)); }

TEST(QtestNullTable, PublishedTailSums)
{
	const struct { int i; double tail; } Xa[] = {
		{ 1, 999988054 }, { 1000, 193473319 }, { 2000, 22051728 }, { 3000, 2372107 },
		{ 5000, 24667 }, { 8000, 953 }, { 10000, 953 }, { 14000, 97 },
	};
	for (auto& X : Xa) {
		SCOPED_TRACE(X.i);
		EXPECT_DOUBLE_EQ(p3AtBin(X.i), (1.0 + X.tail) / 1000000001.0);
	}
	/* pmin 1 falls in bin 1 */
	EXPECT_DOUBLE_EQ(qtestMinP(1.0), 999988055.0 / 1000000001.0);
	/* bins past the last non-zero one: only the 1 of the rule remains */
	EXPECT_DOUBLE_EQ(qtestMinP(pow(10.0, -14.379 - 1e-6)), 1.0 / 1000000001.0);
	/* past the table, and a minimum of 0, give the floor */
	EXPECT_DOUBLE_EQ(qtestMinP(pow(10.0, -14.5)), 9.99999999e-10);
	EXPECT_DOUBLE_EQ(qtestMinP(0.0), 9.99999999e-10);
	EXPECT_TRUE(std::isnan(qtestMinP(NAN)));
}

/* d(a) = |1 - G_{Ka}(K q_a) - STT|, the distance the shape minimises */
double shapeDistance(uint32_t K, double a, double R_stt)
{
	double q = qgamma(1.0 - R_stt, a, 1.0, 1, 0);
	return std::fabs(1.0 - pgamma(K * q, K * a, 1.0, 1, 0) - R_stt);
}

TEST(QtestGammaShape, SmallestDistanceOnTheGrid)
{
	for (uint32_t K : { 2u, 5u, 20u, 100u }) {
		for (double R_stt : { 0.2, 0.05 }) {
			SCOPED_TRACE(testing::Message() << "K " << K << " STT " << R_stt);
			double a = getA(K, R_stt);
			double k = a * 199.0;
			EXPECT_NEAR(k, std::round(k), 1e-9);
			EXPECT_GT(a, 0.0);
			EXPECT_LE(a, 1.0);
			/* no grid point lies strictly closer; earlier ones not as close */
			double d = shapeDistance(K, a, R_stt);
			for (int j = 0; j <= 199; j++) {
				double dj = shapeDistance(K, j / 199.0, R_stt);
				EXPECT_GE(dj, d);
				if (j < (int)std::round(k)) { EXPECT_GT(dj, d); }
			}
		}
	}
}

TEST(QtestRegression, FitsAndRefusals)
{
	/* y = 1 + 2 x exactly: beta (1, 2), residuals 0 */
	const double Ra_y[4] = { 1, 3, 5, 7 };
	const double Ra_X[8] = { 1, 1, 1, 1, 0, 1, 2, 3 };
	_xRegression* Xp = cQtestAnalysis::regression(4, Ra_y, 2, Ra_X);
	ASSERT_NE(Xp, nullptr);
	EXPECT_NEAR(Xp->Ra_beta[0], 1.0, 1e-12);
	EXPECT_NEAR(Xp->Ra_beta[1], 2.0, 1e-12);
	for (double e : Xp->Ra_resid) EXPECT_NEAR(e, 0.0, 1e-12);
	delete Xp;
	/* n <= p: no residual variance, no fit */
	EXPECT_EQ(cQtestAnalysis::regression(2, Ra_y, 2, Ra_X), nullptr);
	/* a zero design has rank 0: no fit */
	const double Ra_Z[4] = { 0, 0, 0, 0 };
	EXPECT_EQ(cQtestAnalysis::regression(4, Ra_y, 1, Ra_Z), nullptr);
	/* a repeated predictor falls back to the pseudo-inverse */
	const double Ra_D[12] = { 1, 1, 1, 1, 0, 1, 2, 3, 0, 1, 2, 3 };
	Xp = cQtestAnalysis::regression(4, Ra_y, 3, Ra_D);
	ASSERT_NE(Xp, nullptr);
	EXPECT_NEAR(Xp->Ra_beta[1] + Xp->Ra_beta[2], 2.0, 1e-9);
	delete Xp;
	/* a predictor 2 x + 1 of the others (a pivot of rounding size, not 0):
	 * the fit of the run without it, the residual variance on n - 2
	 * degrees of freedom; the estimable slope b1 + 2 b2 and its variance
	 * those of the slope without it */
	const double Ra_y5[5] = { 1, 3.5, 4.5, 7.2, 8.9 };
	const double Ra_X2[10] = { 1, 1, 1, 1, 1, 0.1, 1.3, 2.2, 2.9, 4.7 };
	double Ra_X3[15];
	for (int i = 0; i < 10; i++) Ra_X3[i] = Ra_X2[i];
	for (int i = 0; i < 5; i++) Ra_X3[10 + i] = 2.0 * Ra_X2[5 + i] + 1.0;
	std::unique_ptr<_xRegression> Xp2(cQtestAnalysis::regression(5, Ra_y5, 2, Ra_X2));
	std::unique_ptr<_xRegression> Xp3(cQtestAnalysis::regression(5, Ra_y5, 3, Ra_X3));
	ASSERT_TRUE(Xp2 && Xp3);
	for (int i = 0; i < 5; i++) EXPECT_NEAR(Xp3->Ra_resid[i], Xp2->Ra_resid[i], 1e-9);
	const std::vector<double>& V3 = Xp3->Ra_coefCov;
	EXPECT_NEAR(Xp3->Ra_beta[1] + 2.0 * Xp3->Ra_beta[2], Xp2->Ra_beta[1], 1e-9);
	EXPECT_NEAR(V3[4] + 4.0 * V3[5] + 4.0 * V3[8], Xp2->Ra_coefCov[3], 1e-9 * Xp2->Ra_coefCov[3]);
}

} // namespace

/* The nine two-term mixture tails of the combined test against mpmath at
 * 40 digits (tests/data/qtest/make_mixture_refs.py), from moderate values
 * down to 1e-22: the combined p3 is looked up by the logarithm of their
 * minimum in bins of 0.1 percent, so each tail must be right relative to
 * its size.  (The absolute-accuracy inversion used before gave 0 for
 * every tail below about 1e-7 and 5.2e-6 for 3.4e-6: a gene with a strong
 * signal got the table's floor 1e-9 as its p3 where the table gives about
 * 1e-6.) */
TEST(QtestMixture, TailsRelativeToTheirSize)
{
	std::ifstream H(KORVAN_TEST_DATA "/qtest/mixture_refs.tsv");
	ASSERT_TRUE(H.good());
	std::string S_hdr;
	std::getline(H, S_hdr);
	double q1, c, w, p, q1Last = -1, cLast = -1;
	double Ra_p[9];
	int N_rows = 0;
	while (H >> q1 >> c >> w >> p) {
		if (q1 != q1Last || c != cLast) {
			qtestMixtureTails(q1, c, Ra_p);
			q1Last = q1;
			cLast = c;
		}
		int k = (int)std::lround(w * 10) - 1;
		SCOPED_TRACE(::testing::Message() << "Q1 " << q1 << " c " << c << " w " << w);
		EXPECT_NEAR(Ra_p[k] / p, 1.0, 1e-9) << Ra_p[k] << " vs " << p;
		N_rows++;
	}
	EXPECT_EQ(N_rows, 54);
	/* a strong signal is looked up in the table, not sent to its floor */
	qtestMixtureTails(25.0, 30.0, Ra_p);
	double R_min = 1.0;
	for (double x : Ra_p) R_min = std::min(R_min, x);
	EXPECT_GT(qtestMinP(R_min), 1e-8);
	/* not a number and infinite statistics */
	qtestMixtureTails(NAN, 1.0, Ra_p);
	for (double x : Ra_p) EXPECT_TRUE(std::isnan(x));
	qtestMixtureTails(INFINITY, 1.0, Ra_p);
	for (double x : Ra_p) EXPECT_EQ(x, 0.0);
}
