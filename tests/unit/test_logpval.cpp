// Log-scale upper tails and p-value cells: the normal, chi-square,
// two-sided t and F tails and Fisher's exact test against the mpmath table of
// tests/data/degen_pvals (make_logtails.py), from ordinary p-values to far
// below the smallest double; the cells keep every ordinary p-value to the
// bit, carry the logarithm below DBL_MIN and print it with the digits and
// decimal exponent of the reference; the scaling of the corrections.
#include <gtest/gtest.h>
#include "utils/exacttest.h"
#include "utils/pvalue.h"
#include "utils/stat.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

struct xTailRef {
	std::string	S_dist;
	double		R_stat, R_df1, R_df2, R_logp;
	std::string	S_text;
	int			Na_tab[4];	/* fisher: the table a, b, c, d */
};

std::vector<xTailRef> readTails()
{
	std::vector<xTailRef> Xa;
	std::ifstream H(KORVAN_TEST_DATA "/degen_pvals/logtails.tsv");
	std::string S_line;
	std::getline(H, S_line);
	while (std::getline(H, S_line)) {
		std::istringstream I(S_line);
		xTailRef X;
		std::string S_stat, S_df1;
		I >> X.S_dist >> S_stat >> S_df1 >> X.R_df2 >> X.R_logp >> X.S_text;
		X.R_stat = strtod(S_stat.c_str(), NULL);
		X.R_df1 = strtod(S_df1.c_str(), NULL);
		if (X.S_dist == "fisher")
			sscanf((S_stat + "," + S_df1).c_str(), "%d,%d,%d,%d", &X.Na_tab[0], &X.Na_tab[1], &X.Na_tab[2],
				&X.Na_tab[3]);
		Xa.push_back(X);
	}
	return Xa;
}

double logTail(const xTailRef& X)
{
	if (X.S_dist == "fisher") return pvalLog(fisherCell(X.Na_tab[0], X.Na_tab[1], X.Na_tab[2], X.Na_tab[3]));
	if (X.S_dist == "norm") return logPVnorm(X.R_stat);
	if (X.S_dist == "chisq") return logPVchisq(X.R_stat, X.R_df1);
	if (X.S_dist == "t") return logPVt2(X.R_stat, X.R_df1);
	return logPVf(X.R_stat, X.R_df1, X.R_df2);
}

double cellOf(const xTailRef& X)
{
	if (X.S_dist == "fisher") return fisherCell(X.Na_tab[0], X.Na_tab[1], X.Na_tab[2], X.Na_tab[3]);
	if (X.S_dist == "norm") return PVnormCell(X.R_stat);
	if (X.S_dist == "chisq") return PVchisqCell(X.R_stat, X.R_df1);
	if (X.S_dist == "t") return ptdistCell(X.R_stat, X.R_df1);
	return pfCell(X.R_stat, X.R_df1, X.R_df2);
}

/* The plain routine's value of the same tail */
double plainOf(const xTailRef& X)
{
	double t = X.R_stat, df = X.R_df1;
	if (X.S_dist == "fisher") return fisher(X.Na_tab[0], X.Na_tab[1], X.Na_tab[2], X.Na_tab[3]);
	if (X.S_dist == "norm") return pnorm(t, 0, 1, 0, 0);
	if (X.S_dist == "chisq") return PVchisq(t, df);
	if (X.S_dist == "t") return ptdist(&t, &df);
	return pf(t, X.R_df1, X.R_df2, 0);
}

std::string text(double R_cell)
{
	char S[64];
	pvalText(S, sizeof(S), R_cell);
	return S;
}

} // namespace

/* log p within 1e-10 absolute (the printed mantissa to ~1e-10 relative)
 * down to ln p = -5000, and 1e-13 relative beyond */
TEST(LogPval, TailsMatchMpmath)
{
	std::vector<xTailRef> Xa = readTails();
	ASSERT_GE(Xa.size(), 40u);
	for (const xTailRef& X : Xa) {
		double R_l = logTail(X);
		double R_tol = std::max(1e-10, 1e-13 * std::fabs(X.R_logp));
		/* Fisher's plain routine (kept where it is a normal double) is good
		 * to 1e-6 relative when the observed table is far in the tail */
		if (X.S_dist == "fisher" && X.R_logp > std::log(DBL_MIN)) R_tol = 1e-6;
		EXPECT_NEAR(R_l, X.R_logp, R_tol) << X.S_dist << " " << X.R_stat << " " << X.R_df1 << " " << X.R_df2;
	}
}

/* Cells: the plain value where it is a normal double, else the log form
 * printed as the reference prints it; never 0 */
TEST(LogPval, CellsKeepPlainValuesAndPrintTails)
{
	for (const xTailRef& X : readTails()) {
		double R_plain = plainOf(X), R_c = cellOf(X);
		SCOPED_TRACE(X.S_dist + " " + std::to_string(X.R_stat) + " " + std::to_string(X.R_df1));
		EXPECT_NE(R_c, 0.0);
		if (R_plain >= DBL_MIN) {
			EXPECT_EQ(R_c, R_plain);
			EXPECT_FALSE(pvalIsLog(R_c));
		} else {
			/* log form exactly where the tail lies below DBL_MIN (the
			 * plain t routine also underflows for t = 1e200 on 1 df,
			 * whose tail 6.4e-201 is a double) */
			EXPECT_EQ(pvalIsLog(R_c), X.R_logp < std::log(DBL_MIN));
			EXPECT_EQ(text(R_c), X.S_text);
		}
		EXPECT_NEAR(pvalLog(R_c), X.R_logp, X.S_dist == "fisher" ? 1e-6 : std::max(1e-8, 1e-13 * std::fabs(X.R_logp)));
	}
}

TEST(LogPval, CellEdges)
{
	struct { double R_cell; const char* S_text; } Xa[] = {
		{ 0.05, "0.05" }, { 1.0, "1" }, { 0.0, "0" }, { 3e-300, "3e-300" },
		{ NAN, "NA" }, { INFINITY, "NA" }, { -INFINITY, "NA" },
		{ -1000.0 * std::log(10.0), "1e-1000" },
		/* a mantissa that rounds up to 10 moves the exponent */
		{ (std::log10(9.9999996) - 800) * std::log(10.0), "1e-799" },
	};
	for (auto& X : Xa) EXPECT_EQ(text(X.R_cell), X.S_text) << X.R_cell;
	/* the cell of a log p: plain above DBL_MIN, 0 only for log 0 */
	EXPECT_EQ(pvalCell(std::log(0.25)), 0.25);
	EXPECT_EQ(pvalCell(-INFINITY), 0.0);
	EXPECT_EQ(pvalCell(-800.0), -800.0);
	EXPECT_TRUE(std::isnan(pvalCell(NAN)));
	/* infinite statistics have the exact tail 0; NaN stays missing */
	EXPECT_EQ(PVchisqCell(INFINITY, 1), 0.0);
	EXPECT_EQ(ptdistCell(-INFINITY, 10), 0.0);
	EXPECT_TRUE(std::isnan(PVchisqCell(NAN, 1)));
	/* the two-sided normal: 2 P(Z > |z|) on both sides */
	EXPECT_NEAR(pvalLog(PVnorm2Cell(-40.0)), std::log(2.0) - 804.60844201375378817, 1e-10);
	EXPECT_EQ(PVnorm2Cell(1.0), PVnorm2Cell(-1.0));
}

/* min(1, f p) of the corrections: the plain product where it is a normal
 * double, log f + log p below */
TEST(LogPval, Scale)
{
	EXPECT_EQ(pvalScale(0.01, 3.0), 3.0 * 0.01);
	EXPECT_EQ(pvalScale(0.5, 3.0), 1.0);
	EXPECT_EQ(pvalScale(0.0, 3.0), 0.0);
	EXPECT_DOUBLE_EQ(pvalScale(-800.0, 1000.0), -800.0 + std::log(1000.0));
	/* a log cell that the factor brings back into the double range */
	EXPECT_NEAR(pvalScale(std::log(1e-310), 1e10) / 1e-300, 1.0, 1e-12);
	/* a plain value whose product falls below DBL_MIN cannot occur for
	 * f >= 1; a subnormal input is still carried on the log scale */
	EXPECT_TRUE(pvalIsLog(pvalScale(1e-320, 2.0)));
	EXPECT_TRUE(std::isnan(pvalScale(NAN, 2.0)));
}


/* The 1-df chi-square of a p-value, what a t test hands to the
 * corrections: its tail gives the p-value back, on the log scale far
 * beyond the double range too (where the log-scale normal quantile alone
 * is off by a relative 1e-3 at log p = -10000) */
TEST(LogPval, ChisqOfPval)
{
	/* the upper 1-df quantiles of scipy.stats.chi2.isf(p, 1) */
	const struct { double p, x; } Xa_q[] = {
		{ 0.05, 3.8414588206941285 }, { 0.5, 0.4549364231195724 }, { 1e-10, 41.82145636476129 },
		{ 2.98e-5, 17.430536037679556 } };
	for (const auto& X : Xa_q) EXPECT_NEAR(chisqOfPval(X.p) / X.x, 1.0, 1e-12) << X.p;
	EXPECT_EQ(chisqOfPval(1.0), 0.0);
	EXPECT_EQ(chisqOfPval(0.0), INFINITY);
	EXPECT_TRUE(std::isnan(chisqOfPval(NAN)));
	EXPECT_TRUE(std::isnan(chisqOfPval(-9.0)));
	for (double R_lp : { -0.1, -3.0, -50.0, -690.0, -700.0, -708.0, -710.0, -1000.0, -1743.0, -10000.0,
			-1.0e5, -2.5e5 }) {
		double R_back = pvalLog(PVchisqCell(chisqOfPval(pvalCell(R_lp)), 1.0));
		EXPECT_NEAR(R_back, R_lp, 1e-13 * fabs(R_lp) + 1e-15) << R_lp;
	}
	/* a t p-value below the double range: the same cell back */
	double R_t = ptdistCell(1368.59, 298.0);
	ASSERT_TRUE(pvalIsLog(R_t));
	EXPECT_NEAR(pvalLog(PVchisqCell(chisqOfPval(R_t), 1.0)) / R_t, 1.0, 1e-13);
}
