// Weighted sums of chi-square variables: closed forms (equal weights give a
// scaled chi-square, weights (1,1,2,2) a difference of exponentials), the
// mpmath table of tests/data/numerics2 (Imhof inversion, Liu-Tang-Zhang and
// saddlepoint computed independently at 30 digits), the deep tails of the
// refined Davies inversion against the mpmath table of make_chisqtail.py,
// the fault values, the fatal bracket errors of the saddlepoint, and
// concurrent calls.
#include <gtest/gtest.h>
#include "childrun.h"
#include "utils/davies.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace PRAXEL;

namespace {

/* P(Q > q) for n equal weights w, 1 df each (n = 1, 2, 4) */
double equalTail(double q, double w, int n)
{
	double y = q / w;
	switch (n) {
	case 1:	return std::erfc(std::sqrt(y / 2));
	case 2:	return std::exp(-y / 2);
	case 4:	return std::exp(-y / 2) * (1 + y / 2);
	}
	return NAN;
}

/* Weights (1, 1, 2, 2): X_2 + 2 Y_2 with exponential laws of means 2, 4 */
double tail1122(double q) { return 2 * std::exp(-q / 4) - std::exp(-q / 2); }

struct xChisqRef {
	std::string			S_kind;
	double				R_q;
	std::vector<double>	Ra_w;
	double				R_val;
};

std::vector<xChisqRef> loadRef()
{
	std::vector<xChisqRef> Xa;
	std::ifstream H(KORVAN_TEST_DATA "/numerics2/chisqsum_ref.tsv");
	std::string S_line;
	while (std::getline(H, S_line)) {
		if (S_line.empty() || S_line[0] == '#') continue;
		std::istringstream I(S_line);
		xChisqRef X;
		std::string S_w;
		I >> X.S_kind >> X.R_q >> S_w >> X.R_val;
		std::istringstream W(S_w);
		std::string S_v;
		while (std::getline(W, S_v, ',')) X.Ra_w.push_back(std::stod(S_v));
		Xa.push_back(X);
	}
	return Xa;
}

bool allPositive(const std::vector<double>& Ra)
{
	for (double v : Ra) if (v <= 0) return false;
	return true;
}

} // namespace

TEST(ChisqSum, ClosedFormsOfEqualWeightsAndOf1122)
{
	struct { double w; int n; double q; } Xa[] = {
		{ 1, 1, 3.84 }, { 2.5, 1, 1.0 }, { 0.3, 2, 0.9 }, { 2, 2, 9 },
		{ 1, 4, 2 }, { 4, 4, 30 }, { 0.01, 4, 0.2 },
	};
	for (auto& c : Xa) {
		SCOPED_TRACE(testing::Message() << "w=" << c.w << " n=" << c.n << " q=" << c.q);
		std::vector<double> Ra_w(c.n, c.w);
		double R_exact = equalTail(c.q, c.w, c.n);
		EXPECT_NEAR(davies(c.q, Ra_w.data(), c.n), R_exact, 1e-4);
		/* Equal weights: Ruben's series is the chi-square itself */
		EXPECT_NEAR(farebrother(c.q, Ra_w.data(), c.n), R_exact, 1e-12);
		/* ... and so are the moment fits */
		EXPECT_NEAR(liuEV(c.q, Ra_w.data(), c.n), R_exact, 1e-9);
		EXPECT_NEAR(pchisqsum(c.q, 1, Ra_w.data(), c.n, 0, 0), R_exact, 1e-9);
		double R_df;
		EXPECT_DOUBLE_EQ(satterthwaite(Ra_w.data(), c.n, 3, &R_df), c.w);
		EXPECT_DOUBLE_EQ(R_df, 3.0 * c.n);
	}
	double Ra_w[] = { 1, 1, 2, 2 };
	for (double q : { 0.1, 0.5, 2.0, 6.0, 15.0, 30.0, 60.0 }) {
		SCOPED_TRACE(q);
		EXPECT_NEAR(davies(q, Ra_w, 4), tail1122(q), 1e-4);
		EXPECT_NEAR(farebrother(q, Ra_w, 4), tail1122(q), 1e-9);
		EXPECT_NEAR(pchisqsum(q, 1, Ra_w, 4, 0, 1), tail1122(q), 1e-9);
		EXPECT_NEAR(pchisqsum(q, 1, Ra_w, 4, 1, 1), 1 - tail1122(q), 1e-9);
	}
	/* Two degrees of freedom per weight: (1, 2) repeated twice is 1122 */
	double Ra_12[] = { 1, 2 };
	double R_satt = pchisqsum(15.0, 2, Ra_12, 2, 0, 0);
	double Ra_rep[] = { 1, 2, 1, 2 };
	EXPECT_DOUBLE_EQ(R_satt, pchisqsum(15.0, 1, Ra_rep, 4, 0, 0));
	std::vector<double> Ra_c(Ra_rep, Ra_rep + 4);
	EXPECT_DOUBLE_EQ(pchisqsum(15.0, 2, Ra_12, 2, 0, 2), saddlepoint(15.0, Ra_c.data(), 4));
}

TEST(ChisqSum, MatchesTheMpmathTable)
{
	std::vector<xChisqRef> Xa = loadRef();
	ASSERT_GT(Xa.size(), 80u);
	for (const xChisqRef& X : Xa) {
		SCOPED_TRACE(testing::Message() << X.S_kind << " q=" << X.R_q << " w0=" << X.Ra_w[0]);
		std::vector<double> Ra_w = X.Ra_w;
		unsigned int n = (unsigned int)Ra_w.size();
		if (X.S_kind == "exact") {
			/* Davies to its accuracy 1e-4; the series to 1e-8 (the
			 * reference quadrature itself is good to about 1e-9) */
			EXPECT_NEAR(davies(X.R_q, Ra_w.data(), n), X.R_val, 1e-4);
			if (allPositive(Ra_w)) {
				EXPECT_NEAR(farebrother(X.R_q, Ra_w.data(), n), X.R_val, 1e-8);
				EXPECT_NEAR(pchisqsum(X.R_q, 1, Ra_w.data(), n, 0, 1), X.R_val, 1e-8);
			} else {
				EXPECT_TRUE(std::isnan(farebrother(X.R_q, Ra_w.data(), n)));
				/* Method 1 takes Davies when a weight is not positive */
				EXPECT_EQ(pchisqsum(X.R_q, 1, Ra_w.data(), n, 0, 1),
					davies(X.R_q, Ra_w.data(), n));
			}
		} else if (X.S_kind == "liu") {
			EXPECT_NEAR(liuEV(X.R_q, Ra_w.data(), n), X.R_val, 1e-9 + 1e-7 * X.R_val);
		} else if (X.S_kind == "saddle") {
			EXPECT_NEAR(saddlepoint(X.R_q, Ra_w.data(), n), X.R_val, 1e-8 + 1e-7 * X.R_val);
		}
	}
}

/* Deep tails against tests/data/numerics2/chisqtail_ref.tsv (mpmath
 * inversion along the saddlepoint line, 20 digits): down to 1e-10 Davies'
 * bound is refined to 1e-4 of the p-value; below, near the rounding floor
 * of the inversion, 1e-2 of it where the inversion reaches that, else the
 * saddlepoint approximation (within some per cent, where Liu's moment
 * match is off by orders of magnitude) */
TEST(ChisqSum, DaviesKeepsItsRelativeAccuracyInTheTail)
{
	std::ifstream H(KORVAN_TEST_DATA "/numerics2/chisqtail_ref.tsv");
	std::string S_line;
	int N_rows = 0, N_deep = 0;
	while (std::getline(H, S_line)) {
		if (S_line.empty() || S_line[0] == '#') continue;
		std::istringstream I(S_line);
		double q, R_ref;
		std::string S_w, S_v;
		I >> q >> S_w >> R_ref;
		std::vector<double> Ra_w;
		std::istringstream W(S_w);
		while (std::getline(W, S_v, ',')) Ra_w.push_back(std::stod(S_v));
		SCOPED_TRACE(testing::Message() << "q=" << q << " w=" << S_w << " ref=" << R_ref);
		N_rows++;
		std::vector<double> Ra_c = Ra_w;
		double p = daviesRel(q, Ra_c.data(), (unsigned int)Ra_c.size());
		EXPECT_EQ(Ra_c, Ra_w);	/* the weights are left as they are */
		double R_tol = R_ref >= 1e-10 ? 1e-4 : 0.15;
		EXPECT_NEAR(p, R_ref, R_tol * R_ref);
		/* the fixed accuracy 1e-4 of davies() is no relative accuracy */
		if (R_ref < 1e-6) {
			EXPECT_GT(std::fabs(davies(q, Ra_c.data(), (unsigned int)Ra_c.size()) - R_ref), 0.5 * R_ref);
		}
		N_deep += R_ref < 1e-5;
	}
	EXPECT_EQ(N_rows, 24);
	EXPECT_GE(N_deep, 15);
}

TEST(ChisqSum, RefinedDaviesEdgeCases)
{
	/* No terms, zero weights: the point decides, as in davies() */
	EXPECT_EQ(daviesRel(1.0, nullptr, 0), 0.0);
	EXPECT_EQ(daviesRel(-1.0, nullptr, 0), 1.0);
	double Ra_zero[] = { 0, 0 };
	EXPECT_EQ(daviesRel(0.5, Ra_zero, 2), 0.0);
	EXPECT_EQ(daviesRel(-0.5, Ra_zero, 2), 1.0);
	/* A first inversion that faults reports -1, for the caller's fallback */
	double Ra_wide[] = { 1, 1e-8, 1e-8 };
	EXPECT_EQ(daviesRel(1e-6, Ra_wide, 3), -1.0);
	/* p near 1 and in the middle: within 1e-4 of it, and of davies() */
	double Ra_p[] = { 1, 0.5, 0.25 };
	for (double q : { 0.05, 0.5, 2.0, 6.0 }) {
		double p = daviesRel(q, Ra_p, 3);
		EXPECT_NEAR(p, davies(q, Ra_p, 3), 1e-4);
		EXPECT_NEAR(p, farebrother(q, Ra_p, 3), 1e-4 * p + 1e-9);
	}
	/* Far past the range of any inversion: the saddlepoint's tail, where
	 * davies() gives 0 */
	double Ra_w[] = { 1, 0.5 };
	double R_far = daviesRel(1000, Ra_w, 2);
	std::vector<double> Ra_wc(Ra_w, Ra_w + 2);
	EXPECT_EQ(R_far, saddlepoint(1000, Ra_wc.data(), 2));
	EXPECT_GT(R_far, 0.0);
	EXPECT_LT(R_far, 1e-200);
	EXPECT_TRUE(std::isnan(saddlepointTail(0.5, Ra_w, 2)));	/* below the mean */
	EXPECT_EQ(Ra_w[0], 1.0);
}

TEST(ChisqSum, DaviesEdgeCasesAndFaults)
{
	/* No terms: the point decides */
	EXPECT_EQ(davies(1.0, nullptr, 0), 0.0);
	EXPECT_EQ(davies(0.0, nullptr, 0), 1.0);
	EXPECT_EQ(davies(-1.0, nullptr, 0), 1.0);
	double Ra_one[] = { 1 };
	EXPECT_NEAR(davies(3.84, Ra_one, 1), 0.05, 1e-4);
	/* All weights 0: the standard deviation is 0 */
	double Ra_zero[] = { 0, 0 };
	EXPECT_EQ(davies(0.5, Ra_zero, 2), 0.0);
	EXPECT_EQ(davies(-0.5, Ra_zero, 2), 1.0);
	/* Far outside the range found by the cut-off search */
	double Ra_w[] = { 1, 0.5 };
	EXPECT_EQ(davies(1000, Ra_w, 2), 0.0);

	/* More integration terms than the limit allows: -1, and the run goes on */
	double Ra_wide[] = { 1, 1e-8, 1e-8 };
	EXPECT_EQ(davies(1e-6, Ra_wide, 3), -1.0);
	double Ra_nc[] = { 0, 0, 0 }, Ra_tr[7], R_c = 1e-6;
	int Na_df[] = { 1, 1, 1 }, N_fault = -1;
	EXPECT_TRUE(std::isnan(qfc(Ra_wide, Ra_nc, Na_df, 3, 0, &R_c, 10000, 1e-4, Ra_tr, &N_fault)));
	EXPECT_EQ(N_fault, 1);

	/* Running out of evaluations abandons only that call */
	R_c = 0.5;
	double Ra_p[] = { 1, 0.5, 0.25 };
	EXPECT_TRUE(std::isnan(qfc(Ra_p, Ra_nc, Na_df, 3, 0, &R_c, 5, 1e-4, Ra_tr, &N_fault)));
	EXPECT_EQ(N_fault, 4);
	EXPECT_EQ(Ra_tr[6], 6.0);	/* the sixth evaluation exceeded the limit 5 */
	double R_ok = qfc(Ra_p, Ra_nc, Na_df, 3, 0, &R_c, 10000, 1e-4, Ra_tr, &N_fault);
	EXPECT_EQ(N_fault, 0);
	EXPECT_NEAR(R_ok, davies(0.5, Ra_p, 3), 0);
	EXPECT_GT(Ra_tr[1], 0);	/* integration terms were used */

	/* Invalid degrees of freedom or noncentrality: fault 3 */
	int Na_bad[] = { 1, -1, 1 };
	EXPECT_TRUE(std::isnan(qfc(Ra_p, Ra_nc, Na_bad, 3, 0, &R_c, 10000, 1e-4, Ra_tr, &N_fault)));
	EXPECT_EQ(N_fault, 3);
	double Ra_badnc[] = { 0, -0.5, 0 };
	EXPECT_TRUE(std::isnan(qfc(Ra_p, Ra_badnc, Na_df, 3, 0, &R_c, 10000, 1e-4, Ra_tr, &N_fault)));
	EXPECT_EQ(N_fault, 3);

	/* A normal term alone: P(sigma Z > c) */
	R_c = 1.0;
	double R_n = qfc(Ra_p, Ra_nc, Na_df, 0, 1.0, &R_c, 10000, 1e-4, Ra_tr, &N_fault);
	EXPECT_NEAR(R_n, 0.5 * std::erfc(1 / std::sqrt(2.0)), 1e-4);
}

TEST(ChisqSum, LiuEdgeCases)
{
	/* One weight: the 1-df tail at q / lambda */
	double Ra_one[] = { 2.5 };
	EXPECT_NEAR(liuEV(6.0, Ra_one, 1), std::erfc(std::sqrt(6.0 / 2.5 / 2)), 1e-12);
	double Ra_zero[] = { 0, 0, 0 };
	EXPECT_TRUE(std::isnan(liuEV(1.0, Ra_zero, 3)));
	/* A transform beyond the largest double gives 0 */
	double Ra_w[] = { 1, 0.5 };
	EXPECT_EQ(liuEV(HUGE_VAL, Ra_w, 2), 0.0);
	EXPECT_EQ(liuEV(1e308, Ra_w, 2), 0.0);
}

TEST(ChisqSum, RubenFaults)
{
	double Ra_w[] = { 1, 0.5, 2 }, Ra_d[] = { 0, 0, 0 }, R_mode = 1, R_eps = 1e-9, R_dens;
	int Na_m[] = { 1, 1, 1 }, N_maxit = 100000, N_fault;
	EXPECT_TRUE(std::isnan(ruben(Ra_w, Na_m, Ra_d, 3, 0.0, &R_mode, &N_maxit, &R_eps, &R_dens, &N_fault)));
	EXPECT_EQ(N_fault, 2);
	EXPECT_TRUE(std::isnan(ruben(Ra_w, Na_m, Ra_d, 0, 1.0, &R_mode, &N_maxit, &R_eps, &R_dens, &N_fault)));
	EXPECT_EQ(N_fault, 2);
	double R_e0 = 0;
	EXPECT_TRUE(std::isnan(ruben(Ra_w, Na_m, Ra_d, 3, 1.0, &R_mode, &N_maxit, &R_e0, &R_dens, &N_fault)));
	EXPECT_EQ(N_fault, 2);
	double Ra_w0[] = { 1, 0, 2 };
	EXPECT_TRUE(std::isnan(ruben(Ra_w0, Na_m, Ra_d, 3, 1.0, &R_mode, &N_maxit, &R_eps, &R_dens, &N_fault)));
	EXPECT_EQ(N_fault, -2);
	int Na_m0[] = { 1, 1, 0 };
	EXPECT_TRUE(std::isnan(ruben(Ra_w, Na_m0, Ra_d, 3, 1.0, &R_mode, &N_maxit, &R_eps, &R_dens, &N_fault)));
	EXPECT_EQ(N_fault, -3);
	double Ra_dn[] = { -1, 0, 0 };
	EXPECT_TRUE(std::isnan(ruben(Ra_w, Na_m, Ra_dn, 3, 1.0, &R_mode, &N_maxit, &R_eps, &R_dens, &N_fault)));
	EXPECT_EQ(N_fault, -1);
	/* A completed series reports 4 (the code of the published routine) and
	 * a positive density */
	double R_p = ruben(Ra_w, Na_m, Ra_d, 3, 2.0, &R_mode, &N_maxit, &R_eps, &R_dens, &N_fault);
	EXPECT_EQ(N_fault, 4);
	EXPECT_GT(R_dens, 0);
	EXPECT_NEAR(1 - R_p, farebrother(2.0, Ra_w, 3), 0);
	/* The harmonic-mean choice of beta (mode <= 0) converges to the same */
	double R_m0 = 0;
	EXPECT_NEAR(ruben(Ra_w, Na_m, Ra_d, 3, 2.0, &R_m0, &N_maxit, &R_eps, &R_dens, &N_fault), R_p, 1e-8);
	/* Noncentral terms: one term with delta is the noncentral chi-square
	 * (P(chi2_1(d) < c) = Phi(sqrt c - sqrt d) - Phi(-sqrt c - sqrt d)) */
	double Ra_one[] = { 1 }, Ra_d1[] = { 2.0 };
	int Na_one[] = { 1 };
	double R_nc = ruben(Ra_one, Na_one, Ra_d1, 1, 3.0, &R_mode, &N_maxit, &R_eps, &R_dens, &N_fault);
	double R_sd = std::sqrt(2.0), R_sc = std::sqrt(3.0);
	double R_ex = 0.5 * (std::erfc(-(R_sc - R_sd) / std::sqrt(2.0)) - std::erfc((R_sc + R_sd) / std::sqrt(2.0)));
	EXPECT_NEAR(R_nc, R_ex, 1e-8);
}

TEST(ChisqSum, DispatcherFallsBackToSatterthwaite)
{
	double Ra_w[] = { 1, 0.5, 0.25 };
	/* The saddlepoint is not a number for some points next to the mean
	 * (root near 0): those take the Satterthwaite value */
	int N_nan = 0;
	for (int k = -20; k <= 20; k++) {
		double x = 1.75 + k * 1e-10;
		std::vector<double> Ra_c(Ra_w, Ra_w + 3);
		if (!std::isnan(saddlepoint(x, Ra_c.data(), 3))) continue;
		N_nan++;
		EXPECT_EQ(pchisqsum(x, 1, Ra_w, 3, 0, 2), pchisqsum(x, 1, Ra_w, 3, 0, 0));
		EXPECT_EQ(pchisqsum(x, 1, Ra_w, 3, 1, 2), pchisqsum(x, 1, Ra_w, 3, 1, 0));
	}
	EXPECT_GT(N_nan, 0);
	/* Complements with lower_tail */
	for (char m : { 0, 1, 2 })
		EXPECT_NEAR(pchisqsum(3.0, 1, Ra_w, 3, 1, m), 1 - pchisqsum(3.0, 1, Ra_w, 3, 0, m), 1e-15);
	/* A Davies fault under method 1 is not passed on as a probability */
	double Ra_wide[] = { 1, 1e-8, -1e-8 };
	EXPECT_EQ(davies(1e-6, Ra_wide, 3), -1.0);
	double R_m1 = pchisqsum(1e-6, 1, Ra_wide, 3, 0, 1);
	EXPECT_EQ(R_m1, pchisqsum(1e-6, 1, Ra_wide, 3, 0, 0));
	EXPECT_EQ(pchisqsum(1e-6, 1, Ra_wide, 3, 1, 1), pchisqsum(1e-6, 1, Ra_wide, 3, 1, 0));
}

TEST(ChisqSum, SaddlepointBracketErrorsAreFatal)
{
	struct { std::vector<double> w; double x; const char* S_msg; } Xa[] = {
		/* Only negative weights: scaled by the (negative) largest one the
		 * point turns negative and the bracket empty */
		{ { -1, -2 }, 1.0, "lower < upper  is not fulfilled" },
		{ { 1, 2 }, -1.0, "lower < upper  is not fulfilled" },
		{ { 1, -1 }, 2e5, "f() values at end points not of opposite sign" },
		{ { 1, 2 }, NAN, "lower < upper  is not fulfilled" },
	};
	for (auto& c : Xa) {
		SCOPED_TRACE(c.S_msg);
		std::vector<double> Ra_w = c.w;
		xChildResult X = runChild([&] { saddlepoint(c.x, Ra_w.data(), (unsigned int)Ra_w.size()); });
		EXPECT_EQ(X.N_status, 1);
		EXPECT_NE(X.S_err.find("HALTED in [uniroot]"), std::string::npos) << X.S_err;
		EXPECT_NE(X.S_err.find(c.S_msg), std::string::npos) << X.S_err;
	}
}

TEST(ChisqSum, ConcurrentCallsGiveTheSequentialValues)
{
	std::vector<double> Ra_q;
	for (int i = 1; i <= 40; i++) Ra_q.push_back(0.25 * i);
	double Ra_w[] = { 3, 1, -0.5, 0.25, 0.1 }, Ra_p[] = { 3, 1, 0.5, 0.25, 0.1 };
	auto H_eval = [&](double q) {
		std::vector<double> Ra_c(Ra_p, Ra_p + 5);
		return davies(q, Ra_w, 5) + 3 * liuEV(q, Ra_w, 5) + 5 * farebrother(q, Ra_p, 5)
			+ 7 * saddlepoint(q, Ra_c.data(), 5);
	};
	std::vector<double> Ra_seq;
	for (double q : Ra_q) Ra_seq.push_back(H_eval(q));
	std::vector<std::vector<double>> Ra_thr(4, std::vector<double>(Ra_q.size()));
	std::vector<std::thread> Xa_t;
	for (int t = 0; t < 4; t++)
		Xa_t.emplace_back([&, t] {
			for (size_t i = 0; i < Ra_q.size(); i++) {
				size_t j = (i + 7 * t) % Ra_q.size();
				Ra_thr[t][j] = H_eval(Ra_q[j]);
			}
		});
	for (auto& T : Xa_t) T.join();
	for (int t = 0; t < 4; t++)
		for (size_t i = 0; i < Ra_q.size(); i++) EXPECT_EQ(Ra_thr[t][i], Ra_seq[i]);
}
