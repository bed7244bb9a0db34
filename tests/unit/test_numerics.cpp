// Distribution functions, p-value wrappers, densities and quantiles, exact
// tests, minimisation and ranks.
//
// Accuracy is checked against committed reference tables made once by
// tests/data/numerics/make_mpmath.py (mpmath, 50 digits) and make_r.R (R);
// each row carries its own tolerance.  The edge cases of the routines'
// contracts, the parameter searches, the fatal paths and concurrent use
// from several threads are checked below the tables.
#include <gtest/gtest.h>
#include "global/common.h"
#include "utils/cdflib.h"
#include "utils/exacttest.h"
#include "utils/incratio.h"
#include "utils/minimize.h"
#include "utils/pvalue.h"
#include "utils/stat.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace PRAXEL;

namespace {

// Checks numeric routines in two ways: table rows are loaded from tab-separated files, dispatched
// by function name to the routine under test and compared within the row's own tolerance, while
// separate tests cover edge cases, error statuses, inverse searches and fatal exits. Many routines
// write their results through pointers, so tests preset the outputs to odd values to see what was
// written. Calls that end the process run as death tests. The last test repeats a mixed workload
// on several threads and requires the same values as a serial run, which fails if a routine keeps
// shared state.
struct xRefRow {
	std::string			S_fn;
	// Arguments in the order the dispatcher reads them. Integer parameters are stored as doubles
	// too and cast at the call.
	std::vector<double>	Ra_arg;
	// The expected value stays available as text so that a row marked nan can be recognised and
	// the message can quote the table.
	std::string			S_exp;
	// The allowed error is the larger of the relative tolerance times the expected value and the
	// absolute tolerance.
	double				R_exp, R_rtol, R_atol;
	// Counted from 1 and including comment lines, so that a failure message points at the line in
	// the table file.
	int					N_line;
};

// Reads rows of five tab-separated fields: name, comma-separated arguments, expected value,
// relative and absolute tolerance. A file that cannot be opened is recorded as a failure but still
// returns an empty list, because ASSERT macros need a void function. The caller has to reject the
// empty list.
std::vector<xRefRow> loadTable(const char* S_name)
{
	std::vector<xRefRow> Xa_rows;
	std::string S_path = std::string(KORVAN_TEST_DATA) + "/numerics/" + S_name;
	std::ifstream H_in(S_path);
	EXPECT_TRUE(H_in.good()) << S_path;
	std::string S_line;
	int N_line = 0;
	while (std::getline(H_in, S_line)) {
		// Counted before the skip below, otherwise comments and blank lines would shift the
		// reported numbers.
		N_line++;
		if (S_line.empty() || S_line[0] == '#') continue;
		std::istringstream H_ls(S_line);
		xRefRow X;
		std::string S_args, S_rt, S_at;
		std::getline(H_ls, X.S_fn, '\t');
		std::getline(H_ls, S_args, '\t');
		std::getline(H_ls, X.S_exp, '\t');
		std::getline(H_ls, S_rt, '\t');
		std::getline(H_ls, S_at, '\t');
		std::istringstream H_as(S_args);
		std::string S_a;
		while (std::getline(H_as, S_a, ',')) X.Ra_arg.push_back(strtod(S_a.c_str(), NULL));
		// strtod accepts inf and nan and does not throw on subnormal values, which std::stod may
		// do.
		X.R_exp = strtod(X.S_exp.c_str(), NULL);
		X.R_rtol = strtod(S_rt.c_str(), NULL);
		X.R_atol = strtod(S_at.c_str(), NULL);
		X.N_line = N_line;
		Xa_rows.push_back(X);
	}
	return Xa_rows;
}

// Target functions for the minimiser, chosen by the int behind Vp. The minima follow from the
// derivatives: 2 for case 1, exp(-2/3) for case 4 and log(4) for the default. Case 3 has a kink at
// 0.3, where its minimum lies.
double brentFn(double x, void* Vp)
{
	switch (*(int*)Vp) {
	case 1: return (x - 2) * (x - 2);
	case 2: return sin(x);
	case 3: return fabs(x - 0.3) + 0.1 * x * x;
	case 4: return x * log(x) - x / 3;
	default: return exp(x) - 4 * x;
	}
}

// Table rows refer to these inputs by position, so the order must be kept. Ranks go by absolute
// value, which makes 0.5 and -0.5 in the last input a tie, as are its -2, 2 and 2.
const std::vector<std::vector<double>> Xa_rankInput = {
	{ 3, -1, 2 }, { 1, -1, 2 }, { 5, 5, 5, 5 }, { 0.5, -2, 2, 0, -0.5, 7, 2, 1e-3, 0 } };

/* Evaluates one table row; false when the function name is unknown */
bool evalRow(const xRefRow& X, double* Rp_got)
{
	const std::vector<double>& a = X.Ra_arg;
	const std::string& f = X.S_fn;
	// Mode 1 asks the distribution routines for P and Q from the other arguments. The selector ind
	// = 0 stands for the closest accuracy in the gamma ratio.
	int N_which = 1, N_st = 0, ierr = 0, ind = 0;
	// P and Q start as NaN so that a routine that leaves them unwritten cannot match a numeric
	// expectation.
	double p = KORVAN_NAN, q = KORVAN_NAN, bd = 0, v0, v1, v2, w, w1;
	if (f == "PVchisq") *Rp_got = PVchisq(a[0], a[1]);
	else if (f == "PVchisqNC") { v0 = a[2]; *Rp_got = PVchisq(a[0], a[1], &v0); }
	else if (f == "cdfchiP") {
		// The routines take their arguments by pointer and the row is const, so they work on local
		// copies.
		v0 = a[0]; v1 = a[1];
		cdfchi(&N_which, &p, &q, &v0, &v1, &N_st, &bd);
		*Rp_got = p;
	}
	else if (f == "gratioP" || f == "gratioQ") {
		v0 = a[0]; v1 = a[1];
		gratio(&v0, &v1, &p, &q, &ind);
		*Rp_got = f == "gratioP" ? p : q;
	}
	else if (f == "bratioW" || f == "bratioW1") {
		v0 = a[0]; v1 = a[1]; v2 = a[2];
		// Forms 1 - x in two steps. The beta routine needs both values and reports an error when
		// they do not add up to 1.
		double y = 0.5 - v2 + 0.5;
		bratio(&v0, &v1, &v2, &y, &w, &w1, &ierr);
		*Rp_got = f == "bratioW" ? w : w1;
	}
	else if (f == "pnormL") *Rp_got = pnorm(a[0], 0, 1, 1, 0);
	else if (f == "pnormU") *Rp_got = pnorm(a[0], 0, 1, 0, 0);
	else if (f == "norprobP") *Rp_got = norprobP(a[0], a[1], a[2]);
	else if (f == "dnorm") *Rp_got = dnorm(a[0], a[1], a[2], 0);
	else if (f == "qnormL") *Rp_got = qnorm(a[0], 0, 1, 1, 0);
	else if (f == "qnormU") *Rp_got = qnorm(a[0], 0, 1, 0, 0);
	else if (f == "ltqnorm") *Rp_got = ltqnorm(a[0]);
	else if (f == "pT") *Rp_got = pT(a[0], a[1]);
	else if (f == "ptdist") { v0 = a[0]; v1 = a[1]; *Rp_got = ptdist(&v0, &v1); }
	else if (f == "alngam") { v0 = a[0]; *Rp_got = alngam(&v0); }
	else if (f == "lgammafn") *Rp_got = lgammafn(a[0]);
	else if (f == "gammafn") *Rp_got = gammafn(a[0]);
	else if (f == "Xgamm") { v0 = a[0]; *Rp_got = Xgamm(&v0); }
	else if (f == "lbeta") *Rp_got = lbeta(a[0], a[1]);
	else if (f == "pgammaL") *Rp_got = pgamma(a[0], a[1], a[2], 1, 0);
	else if (f == "pgammaU") *Rp_got = pgamma(a[0], a[1], a[2], 0, 0);
	else if (f == "qgammaL") *Rp_got = qgamma(a[0], a[1], a[2], 1, 0);
	else if (f == "qgammaU") *Rp_got = qgamma(a[0], a[1], a[2], 0, 0);
	else if (f == "dchisq") *Rp_got = dchisq(a[0], a[1], 0);
	else if (f == "dbeta") *Rp_got = dbeta(a[0], a[1], a[2], 0);
	else if (f == "dbinom") *Rp_got = dbinom(a[0], a[1], a[2], 0);
	else if (f == "pfL") *Rp_got = pf(a[0], a[1], a[2], 1);
	else if (f == "pfU") *Rp_got = pf(a[0], a[1], a[2], 0);
	else if (f == "metaFisher") {
		std::vector<double> Ra(a);
		*Rp_got = metaFisher((unsigned)Ra.size(), Ra.data());
	}
	else if (f == "metaStouffer") {
		std::vector<double> Ra(a);
		*Rp_got = metaStouffer((unsigned)Ra.size(), Ra.data(), NULL);
	}
	else if (f == "fisher") *Rp_got = fisher((int)a[0], (int)a[1], (int)a[2], (int)a[3]);
	else if (f == "phyperL" || f == "phyperU")
		*Rp_got = phyper((unsigned)a[0], (unsigned)a[1], (unsigned)a[2], (unsigned)a[3],
			f == "phyperL", 0);
	else if (f == "test2x2" || f == "test2x2Yates") {
		// The flag starts at 9 so that the check below also proves it was written. It must come
		// back 0, so these rows hold tables whose result does not come from the switch to Fisher's
		// test.
		unsigned N_w = 9;
		*Rp_got = test2x2_PEDCMC((unsigned)a[0], (unsigned)a[1], (unsigned)a[2],
			(unsigned)a[3], f == "test2x2Yates", &N_w);
		EXPECT_EQ(N_w, 0u);
	}
	else if (f == "brent") {
		// The target function reads its choice through this address, so the variable has to live
		// until the minimiser returns.
		int N_id = (int)a[0];
		*Rp_got = Brent_fmin(a[1], a[2], brentFn, &N_id, a[3]);
	}
	else if (f == "rank") {
		// The three arguments are the input's position, the tie rule and the element whose rank is
		// wanted.
		const std::vector<double>& Ra_x = Xa_rankInput[(size_t)a[0]];
		double* Ra_r = sseVarank(Ra_x.data(), (uint32_t)Ra_x.size(), (_xRankTie)(int)a[1]);
		*Rp_got = Ra_r[(size_t)a[2]];
		// The rank array belongs to the caller and is released with free.
		free(Ra_r);
	}
	else return false;
	return true;
}

// Evaluates each row and picks the comparison by the kind of expected value: NaN first, then
// infinity, then finite numbers. An unknown function name stops the whole table, while an ordinary
// mismatch is recorded and the loop goes on.
void checkTable(const char* S_name)
{
	std::vector<xRefRow> Xa_rows = loadTable(S_name);
	ASSERT_FALSE(Xa_rows.empty());
	for (const xRefRow& X : Xa_rows) {
		double R_got = KORVAN_NAN;
		ASSERT_TRUE(evalRow(X, &R_got)) << "unknown function " << X.S_fn;
		std::ostringstream H_ctx;
		// Seventeen digits are enough to reproduce a double exactly, so a failing argument can be
		// copied from the message.
		H_ctx.precision(17);
		H_ctx << S_name << ":" << X.N_line << " " << X.S_fn << "(";
		for (size_t i = 0; i < X.Ra_arg.size(); i++) H_ctx << (i ? "," : "") << X.Ra_arg[i];
		H_ctx << ") got " << R_got << " expected " << X.S_exp;
		// NaN compares unequal to everything, so these rows must leave the loop before the numeric
		// checks.
		if (X.S_exp == "nan") {
			EXPECT_TRUE(std::isnan(R_got)) << H_ctx.str();
			continue;
		}
		ASSERT_FALSE(std::isnan(R_got)) << H_ctx.str();
		// The difference of two equal infinities is NaN, which would fail the tolerance test, so
		// infinity is compared directly.
		if (std::isinf(X.R_exp)) {
			EXPECT_EQ(R_got, X.R_exp) << H_ctx.str();
			continue;
		}
		// For an expected value of 0 the relative part vanishes and the absolute tolerance alone
		// decides.
		double R_tol = std::max(X.R_rtol * fabs(X.R_exp), X.R_atol);
		EXPECT_LE(fabs(R_got - X.R_exp), R_tol) << H_ctx.str() << " rel "
			<< fabs(R_got - X.R_exp) / fabs(X.R_exp);
		/* probabilities never come back negative */
		if (X.R_exp >= 0 && X.S_fn != "lgammafn" && X.S_fn != "alngam" && X.S_fn != "lbeta") {
			EXPECT_GE(R_got, 0.0) << H_ctx.str();
		}
	}
}

} // namespace

TEST(NumericsReference, MpmathTable) { checkTable("mpmath_ref.tsv"); }
TEST(NumericsReference, RTable) { checkTable("r_ref.tsv"); }

/* ---------- incomplete gamma and beta ratios ---------- */

TEST(IncRatio, GratioSpecialValuesAndErrors)
{
	double a, x, p, q;
	int ind = 0;
	// With shape 0 the whole mass sits at 0, so x = 3 gives P = 1. At x = 0 with a positive shape
	// P is 0. For shape 1 the result is 1 - exp(-1).
	struct { double a, x, p, q; } Xa[] = {
		{ 0.5, 1.920729410347062, 0.95, 0.05 }, { 1, 1, 0.6321205588285577, 0.3678794411714423 },
		{ 2.5, 0, 0, 1 }, { 0, 3, 1, 0 } };
	for (auto& c : Xa) {
		a = c.a; x = c.x;
		gratio(&a, &x, &p, &q, &ind);
		EXPECT_NEAR(p, c.p, 1e-15);
		EXPECT_NEAR(q, c.q, 1e-15);
	}
	// Both arguments zero, a negative shape and a negative x are refused: P becomes 2, which no
	// probability can be, and Q keeps its preset 123.
	double Ra_bad[][2] = { { 0, 0 }, { -1, 1 }, { 1, -1 } };
	for (auto& c : Ra_bad) {
		a = c[0]; x = c[1]; q = 123.0;
		gratio(&a, &x, &p, &q, &ind);
		EXPECT_EQ(p, 2.0);
		EXPECT_EQ(q, 123.0);	/* left unchanged */
	}
	a = KORVAN_NAN; x = 1;
	gratio(&a, &x, &p, &q, &ind);
	EXPECT_TRUE(std::isnan(p) && std::isnan(q));
	/* a rough accuracy selector still gives a close value */
	a = 3.3; x = 2.0; ind = 1;
	double p1, q1, p0, q0;
	gratio(&a, &x, &p1, &q1, &ind);
	ind = 0;
	gratio(&a, &x, &p0, &q0, &ind);
	EXPECT_NEAR(p1, p0, 1e-6);
}

TEST(IncRatio, GratioLargeShapeTailIsNotCutToZero)
{
	/* the published cut at a*rlog(x/a) >= 700 would give exactly 0 here */
	double a = 50, x = 895, p, q;
	// The exponent a * rlog(x / a) is 845 - 50 * log(17.9), about 700.76. It lies just past 700,
	// while exp of its negative is still a normal double near 1e-305.
	int ind = 0;
	gratio(&a, &x, &p, &q, &ind);
	EXPECT_GT(q, 1e-308);
	EXPECT_LT(q, 1e-300);
	x = 3000;	/* far below the normal range: 0 or subnormal */
	gratio(&a, &x, &p, &q, &ind);
	EXPECT_GE(q, 0.0);
	EXPECT_LT(q, 2.3e-308);
	EXPECT_EQ(p, 1.0);
}

TEST(IncRatio, BratioSpecialValuesAndErrors)
{
	// The last member is the expected error code: 1 for a negative parameter, 2 for both
	// parameters zero, 3 and 4 for x and y out of range, 5 for x + y unequal to 1, 6 and 7 for a
	// zero parameter at its own end of the interval. For a = 2, b = 3, x = 0.4 the value is 0.3456
	// + 0.1536 + 0.0256 = 0.5248. With tiny parameters it tends to b / (a + b) = 0.75.
	struct { double a, b, x, y, w, w1; int ierr; } Xa[] = {
		{ 1, 1, 0.3, 0.7, 0.3, 0.7, 0 }, { 2, 3, 0.4, 0.6, 0.5248, 0.4752, 0 },
		{ 1, 1, 0.3, 0.6, 0, 0, 5 }, { 0, 0, 0.5, 0.5, 0, 0, 2 }, { -1, 1, 0.5, 0.5, 0, 0, 1 },
		{ 1, 1, -0.1, 1.1, 0, 0, 3 }, { 1, 1, 0.5, 1.5, 0, 0, 4 },
		{ 2, 3, 0, 1, 0, 1, 0 }, { 0, 3, 0, 1, 0, 0, 6 }, { 3, 0, 1, 0, 0, 0, 7 },
		{ 2, 3, 1, 0, 1, 0, 0 }, { 0, 3, 0.5, 0.5, 1, 0, 0 }, { 3, 0, 0.5, 0.5, 0, 1, 0 },
		{ 1e-20, 3e-20, 0.5, 0.5, 0.75, 0.25, 0 } };
	for (auto& c : Xa) {
		// Results start at -1, so the zeros expected with an error code must really have been
		// written.
		double a = c.a, b = c.b, x = c.x, y = c.y, w = -1, w1 = -1;
		int ierr = -1;
		bratio(&a, &b, &x, &y, &w, &w1, &ierr);
		EXPECT_EQ(ierr, c.ierr) << c.a << " " << c.b << " " << c.x;
		EXPECT_NEAR(w, c.w, 1e-15);
		EXPECT_NEAR(w1, c.w1, 1e-15);
	}
}

TEST(IncRatio, MachineConstantsAndLogGamma)
{
	EXPECT_EQ(spmpar(1), 2.220446049250313e-16);
	EXPECT_EQ(spmpar(2), 2.2250738585072014e-308);
	EXPECT_EQ(spmpar(3), 1.7976931348623157e308);
	EXPECT_EQ(spmpar(7), DBL_MAX);
	// The last three are the digits and exponent limits of an IEEE double, the three before them
	// those of a float, and 2147483647 is 2^31 - 1.
	int Na_exp[] = { 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024 };
	for (int i = 1; i <= 10; i++) EXPECT_EQ(ipmpar(&i), Na_exp[i - 1]);
	double x = 0.5;
	EXPECT_NEAR(alngam(&x), 0.5723649429247001, 1e-14);
	x = 10;
	EXPECT_NEAR(alngam(&x), 12.801827480081469, 1e-13);
	// The logarithm of gamma is 0 at 1 and 2, where a relative tolerance would allow no error at
	// all.
	x = 1;
	EXPECT_NEAR(alngam(&x), 0.0, 1e-14);
	x = 2;
	EXPECT_NEAR(alngam(&x), 0.0, 1e-14);
	x = 1000;
	// Where the result would overflow this function returns 0, unlike gammafn, which gives
	// infinity.
	EXPECT_EQ(Xgamm(&x), 0.0);
	/* huge arguments: no integer conversion of the argument itself */
	x = 1e300;
	// For huge x, log gamma approaches x * (log(x) - 1), so the ratio is compared and neither side
	// overflows.
	EXPECT_NEAR(alngam(&x) / (1e300 * (log(1e300) - 1)), 1.0, 1e-14);
	EXPECT_TRUE(std::isnan(stirlerr(KORVAN_NAN)));
}

/* ---------- distribution routines with inversion ---------- */

TEST(Cdflib, ChiSquareModeOneAndArgumentErrors)
{
	// The presets are values that a successful call does not produce, which separates written
	// outputs from untouched ones.
	int w = 1, st = -9;
	double p = -7, q = -7, x = 3.841458820694124, df = 1, bd = -7;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, 0);
	EXPECT_NEAR(q, 0.05, 1e-15);
	EXPECT_EQ(bd, -7);	/* not written on success */
	x = 0;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(p, 0.0);
	EXPECT_EQ(q, 1.0);
	p = q = -7;
	x = -1;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	// A negative status gives the position of the refused argument: -4 is x, -5 the degrees of
	// freedom, -1 the mode. The bound holds the limit that was broken, and P and Q keep their
	// presets.
	EXPECT_EQ(st, -4);
	EXPECT_EQ(bd, 0.0);
	EXPECT_EQ(p, -7);
	EXPECT_EQ(q, -7);
	x = 1; df = 0;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, -5);
	EXPECT_EQ(bd, 0.0);
	w = 0;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, -1);
	EXPECT_EQ(bd, 1.0);
	w = 4;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, -1);
	// The highest valid mode is 3, so asking for 4 reports 3, as asking for 0 reported the lowest,
	// 1.
	EXPECT_EQ(bd, 3.0);
	/* searches: P out of range, Q out of range, P + Q != 1 */
	w = 2; df = 3;
	p = 1.5; q = 0.5;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, -2);
	EXPECT_EQ(bd, 1.0);
	p = 0.5; q = 0.0;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, -3);
	EXPECT_EQ(bd, 0.0);
	// Each value is in range but the sum is 0.9. That is a positive status, not an argument
	// position.
	p = 0.5; q = 0.4;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, 3);
	EXPECT_EQ(bd, 1.0);
}

TEST(Cdflib, ChiSquareUndeterminableRatioIsReported)
{
	/* above about 1e34 df the incomplete gamma ratio cannot be determined
	 * next to the mean: status 10 and NaN, never an unwritten Q */
	int w = 1, st = -9;
	// P and Q hold plausible numbers beforehand, so leaving them unwritten would look like a
	// result. The call has to replace them with NaN.
	double p = 0.25, q = 0.25, df = 1e36, x = df, bd;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, 10);
	EXPECT_TRUE(std::isnan(p));
	EXPECT_TRUE(std::isnan(q));
	int N_st = 0;
	// The wrapper turns the failure into a p-value of 1, so a caller learns of it through the
	// status pointer.
	EXPECT_EQ(PVchisq(1e36, 1e36, nullptr, 0, &N_st), 1.0);
	EXPECT_EQ(N_st, 10);
}

TEST(Cdflib, Searches)
{
	int st, w;
	double p, q, x, df, nc, bd, t, mean, sd;
	/* chi-square: X from P, DF from P and X */
	w = 2; p = 0.95; q = 0.05; df = 1; x = -1;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, 0);
	EXPECT_NEAR(x, 3.841458820694124, 3.841458820694124 * 1e-8);
	w = 2; p = 1e-12; q = 1 - p; df = 5;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, 0);
	double R_pp, R_qq;
	int w1 = 1;
	// Feeding the found X back in mode 1 tests the inversion without a reference value. The
	// tolerance 1e-19 is relative 1e-7 for P = 1e-12.
	cdfchi(&w1, &R_pp, &R_qq, &x, &df, &st, &bd);
	EXPECT_NEAR(R_pp, 1e-12, 1e-19);
	w = 3; p = 0.5; q = 0.5; x = 9.341817765591966;
	cdfchi(&w, &p, &q, &x, &df, &st, &bd);
	EXPECT_EQ(st, 0);
	EXPECT_NEAR(df, 10, 1e-6);
	/* noncentral: X with no Q given, PNONC */
	w = 2; p = 0.95; df = 1; nc = 0;
	cdfchn(&w, &p, NULL, &x, &df, &nc, &st, &bd);
	EXPECT_EQ(st, 0);
	EXPECT_NEAR(x, 3.841458820694124, 3.841458820694124 * 1e-8);
	w = 2; p = 1;
	cdfchn(&w, &p, NULL, &x, &df, &nc, &st, &bd);
	EXPECT_EQ(st, -2);
	// Without Q the routine refuses P = 1, and the bound it reports is the largest P it accepts.
	EXPECT_EQ(bd, 0.9999999999999999);
	p = -0.1;
	cdfchn(&w, &p, NULL, &x, &df, &nc, &st, &bd);
	EXPECT_EQ(st, -2);
	EXPECT_EQ(bd, 0.0);
	/* the truncated series cannot reach this P: the upper search bound */
	w = 2; p = 0.99999999; df = 1; nc = 1;
	cdfchn(&w, &p, NULL, &x, &df, &nc, &st, &bd);
	EXPECT_EQ(st, 2);
	EXPECT_EQ(bd, 1e300);
	EXPECT_EQ(x, 1e300);
	w = 4; p = 0.5; x = 10; df = 2; nc = -1;
	cdfchn(&w, &p, NULL, &x, &df, &nc, &st, &bd);
	EXPECT_EQ(st, 0);
	double R_cum, R_ccum;
	w1 = 1;
	// Mode 1 writes both tails, so it is given a real second output where the searches pass NULL.
	cdfchn(&w1, &R_cum, &R_ccum, &x, &df, &nc, &st, &bd);
	EXPECT_NEAR(R_cum, 0.5, 1e-7);
	w = 3; p = 0.3; x = 8; nc = 2; df = -1;
	cdfchn(&w, &p, NULL, &x, &df, &nc, &st, &bd);
	EXPECT_EQ(st, 0);
	cdfchn(&w1, &R_cum, &R_ccum, &x, &df, &nc, &st, &bd);
	EXPECT_NEAR(R_cum, 0.3, 1e-7);
	/* normal: X, MEAN, SD */
	w = 2; p = 0.975; q = 0.025; mean = 1; sd = 2;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	// P and Q stay fixed over the three normal searches. X is 1 + 2 * 1.96, about 4.92, the mean
	// for X = 5 about 1.08, and the spread for X = 3 and mean 1 is 2 / 1.96, about 1.02.
	EXPECT_NEAR(x, 1 + 2 * 1.959963984540054, 1e-12);
	w = 3; x = 5;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	EXPECT_NEAR(mean, 5 - 2 * 1.959963984540054, 1e-12);
	w = 4; x = 3; mean = 1;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	EXPECT_NEAR(sd, 2 / 1.959963984540054, 1e-12);
	w = 2; p = 0;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	EXPECT_EQ(st, -2);
	/* t: T and DF */
	w = 2; p = 0.975; q = 0.025; df = 10;
	cdft(&w, &p, &q, &t, &df, &st, &bd);
	EXPECT_EQ(st, 0);
	EXPECT_NEAR(t, 2.228138851986274, 1e-7);
	// Reverses the previous search: P and Q are unchanged, and T = 2.228 must lead back to 10
	// degrees of freedom. The tolerance is wider because P changes slowly with the degrees of
	// freedom.
	w = 3; t = 2.228138851986274;
	cdft(&w, &p, &q, &t, &df, &st, &bd);
	EXPECT_EQ(st, 0);
	EXPECT_NEAR(df, 10, 1e-5);
}

TEST(Cdflib, NoncentralSeriesAndCentralLimit)
{
	int w = 1, st;
	double p, q, x = 5, df = 2, nc = 1, bd;
	cdfchn(&w, &p, &q, &x, &df, &nc, &st, &bd);
	EXPECT_EQ(st, 0);
	EXPECT_NEAR(p, 0.8107098, 5e-8);	/* the truncated series */
	/* PNONC 1e-10 takes the central path, 2e-10 the series */
	double pc, qc, p1, q1, p2, q2;
	// The central result serves as the reference for both sides of the switch at 1e-10.
	cdfchi(&w, &pc, &qc, &x, &df, &st, &bd);
	nc = 1e-10;
	cdfchn(&w, &p1, &q1, &x, &df, &nc, &st, &bd);
	// Exact equality holds because both calls take the same path. Just above the limit the series
	// takes over and agrees only to 1e-8.
	EXPECT_EQ(p1, pc);
	EXPECT_EQ(q1, qc);
	nc = 2e-10;
	cdfchn(&w, &p2, &q2, &x, &df, &nc, &st, &bd);
	EXPECT_NEAR(p2, pc, 1e-8);
	/* at X = 1e300 the series misses the Poisson mass beyond its end */
	x = 1e300; df = 1; nc = 1;
	cdfchn(&w, &p, &q, &x, &df, &nc, &st, &bd);
	EXPECT_NEAR(p, 0.99999993780, 1e-10);
	/* never negative and never above 1 */
	for (double R_x : { 1e-3, 1.0, 50.0, 400.0, 5000.0 })
		for (double R_nc : { 0.5, 30.0, 900.0 }) {
			double P, Q;
			x = R_x; nc = R_nc; df = 3;
			cdfchn(&w, &P, &Q, &x, &df, &nc, &st, &bd);
			EXPECT_GE(P, 0.0);
			EXPECT_LE(P, 1.0);
			EXPECT_GE(Q, 0.0);
			EXPECT_LE(Q, 1.0);
		}
}

TEST(Cdflib, NormalAndT)
{
	int w = 1, st;
	double p, q, x, mean = 0, sd = 1, bd, t, df;
	x = 1.959963984540054;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	EXPECT_NEAR(p, 0.975, 1e-15);
	x = 0;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	EXPECT_EQ(p, 0.5);
	EXPECT_EQ(q, 0.5);
	sd = 0;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	// The spread is the sixth argument, hence -6, and it has to lie above the reported bound of 0.
	EXPECT_EQ(st, -6);
	EXPECT_EQ(bd, 0.0);
	sd = 1; x = -40;
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	EXPECT_EQ(p, 0.0);
	EXPECT_EQ(q, 1.0);
	x = -37.6;	/* below 2^-1022: exactly 0 */
	cdfnor(&w, &p, &q, &x, &mean, &sd, &st, &bd);
	EXPECT_EQ(p, 0.0);
	t = 2; df = 1;
	cdft(&w, &p, &q, &t, &df, &st, &bd);
	// One degree of freedom is the Cauchy distribution: 0.5 + atan(2) / pi = 0.85242.
	EXPECT_NEAR(p, 0.8524163823495667, 1e-15);
	t = 0;
	cdft(&w, &p, &q, &t, &df, &st, &bd);
	EXPECT_EQ(p, 0.5);
	EXPECT_EQ(q, 0.5);
	// The preset shows that a refused call leaves P alone.
	p = -3;
	df = 0;
	cdft(&w, &p, &q, &t, &df, &st, &bd);
	EXPECT_EQ(st, -5);
	EXPECT_EQ(p, -3);
}

TEST(CdflibDeath, StartValueOutsideTheSearchBounds)
{
	// The body sits in a lambda because the commas in its declarations would otherwise split the
	// macro's arguments. A NaN P is not answered with a status here: the search ends the process.
	auto H_run = [] {
		int w = 2, st;
		double p = KORVAN_NAN, q = KORVAN_NAN, t = 0, df = 5, bd;
		cdft(&w, &p, &q, &t, &df, &st, &bd);
	};
	EXPECT_EXIT(H_run(), ::testing::ExitedWithCode(1), "HALTED in \\[E0000\\].*\n(.*\n)* SMALL, X, BIG not monotone in INVR");
}

/* ---------- p-value wrappers ---------- */

TEST(PValue, ChiSquareRules)
{
	// The wrapper returns the upper tail, so the 95% point gives 0.05.
	EXPECT_NEAR(PVchisq(3.841458820694124, 1), 0.05, 1e-15);
	double R_nc = 0;
	EXPECT_EQ(PVchisq(3.841458820694124, 1, &R_nc), PVchisq(3.841458820694124, 1));
	EXPECT_TRUE(std::isnan(PVchisq(KORVAN_NAN, 1)));
	EXPECT_TRUE(std::isnan(PVchisq(1, KORVAN_NAN)));
	EXPECT_EQ(PVchisq(KORVAN_INF, 1), 0.0);
	EXPECT_EQ(PVchisq(0, 1), 1.0);
	int N_st = 99;
	// Refused arguments give a p-value of 1, the harmless end of the scale, and the reason goes to
	// the status pointer.
	EXPECT_EQ(PVchisq(-1, 1, nullptr, 0, &N_st), 1.0);
	EXPECT_EQ(N_st, -4);
	EXPECT_EQ(PVchisq(3, 0, nullptr, 0, &N_st), 1.0);
	EXPECT_EQ(N_st, -5);
	R_nc = -1;
	EXPECT_EQ(PVchisq(3, 1, &R_nc, 0, &N_st), 1.0);
	EXPECT_EQ(N_st, -6);
	EXPECT_NEAR(PVchisq(3.841458820694124, 1, nullptr, 1, &N_st), 0.05, 1e-15);
	EXPECT_EQ(N_st, 0);
	/* the far tail: 4.66e-302, then gracefully into the subnormals */
	double R_p = PVchisq(1380, 1);
	EXPECT_NEAR(R_p, 4.66115845567338e-302, 4.7e-302 * 1e-12);
	// The steps run from normal doubles through the subnormal range to plain 0, where rounding
	// could show up as a negative value or NaN.
	for (double R_x = 1300; R_x < 3000; R_x += 7.3) {
		double v = PVchisq(R_x, 1), v2 = PVchisq(R_x, 2), v10 = PVchisq(R_x, 10);
		EXPECT_GE(v, 0.0);
		EXPECT_GE(v2, 0.0);
		EXPECT_GE(v10, 0.0);
		EXPECT_FALSE(std::isnan(v) || std::isnan(v2) || std::isnan(v10));
	}
	/* an infinite df goes to the distribution routine: Q = 1 */
	EXPECT_EQ(PVchisq(5, KORVAN_INF), 1.0);
}

TEST(PValue, NormalLikelihoodRatioAndT)
{
	EXPECT_NEAR(norprobP(1.959963984540054, 0, 1), 0.975, 1e-15);
	int N_st = 0;
	EXPECT_EQ(norprobP(1, 0, 0, &N_st), 1.0);
	EXPECT_EQ(N_st, -6);
	double R_s = 0, R_p = 0;
	// The statistic is twice the gain: 2 * (-7 + 10) = 6. With 2 degrees of freedom its upper tail
	// is exp(-6 / 2).
	EXPECT_DOUBLE_EQ(LRtest(-10, -7, &R_s, &R_p, 2), 6.0);
	EXPECT_DOUBLE_EQ(R_s, 6.0);
	EXPECT_NEAR(R_p, exp(-3.0), 1e-15);
	// With the likelihoods swapped the statistic is -6, which the chi-square routine refuses. The
	// p-value becomes 1 and the statistic keeps its sign.
	EXPECT_DOUBLE_EQ(LRtest(-7, -10, &R_s, &R_p, 2, &N_st), -6.0);
	EXPECT_EQ(R_p, 1.0);
	EXPECT_EQ(N_st, -4);
	EXPECT_TRUE(std::isnan(LRtest(KORVAN_NAN, -7, &R_s, &R_p, 2)));
	EXPECT_TRUE(std::isnan(R_s));
	EXPECT_TRUE(std::isnan(R_p));
	// Both output pointers may be null, and the statistic is still returned.
	EXPECT_DOUBLE_EQ(LRtest(-10, -7, nullptr, nullptr, 2), 6.0);
	EXPECT_NEAR(pT(2, 1), 0.852416, 1e-6);
	EXPECT_TRUE(std::isnan(pT(2, 0)));
	EXPECT_EQ(pT(KORVAN_INF, 3), 1.0);
	double t = 0, df = 10;
	// This function is two-sided, so t = 0 gives 1, whereas pT returns the lower tail.
	EXPECT_EQ(ptdist(&t, &df), 1.0);
	t = 2.228138851986274;
	EXPECT_NEAR(ptdist(&t, &df), 0.05, 1e-10);
	t = KORVAN_INF;
	EXPECT_EQ(ptdist(&t, &df), 0.0);
	t = 1; df = 1;
	EXPECT_NEAR(ptdist(&t, &df), 0.5, 1e-12);
}

TEST(PValue, AcklamQuantile)
{
	EXPECT_EQ(ltqnorm(0.5), 0.0);
	EXPECT_NEAR(ltqnorm(0.975), 1.959963986, 1e-9);
	EXPECT_EQ(ltqnorm(0), -KORVAN_INF);
	EXPECT_EQ(ltqnorm(1), KORVAN_INF);
	int N_st = 0;
	// Outside [0, 1] the result is 0, the same as the quantile of 0.5, so the status is what tells
	// the two apart.
	EXPECT_EQ(ltqnorm(1.5, &N_st), 0.0);
	EXPECT_EQ(N_st, -2);
	EXPECT_EQ(ltqnorm(-0.1, &N_st), 0.0);
	EXPECT_EQ(N_st, -2);
	// A valid call sets the status back to 0, so an earlier error does not linger.
	ltqnorm(0.3, &N_st);
	EXPECT_EQ(N_st, 0);
	EXPECT_TRUE(std::isnan(ltqnorm(KORVAN_NAN)));
	/* p = 0.02425 uses the central formula */
	double q = 0.02425 - 0.5, r = q * q;
	// Repeats the central rational formula term by term. The comparison below is exact, so the
	// order of evaluation matters as well as the coefficients.
	double R_central = (((((-3.969683028665376e+01 * r + 2.209460984245205e+02) * r -
		2.759285104469687e+02) * r + 1.383577518672690e+02) * r - 3.066479806614716e+01) * r +
		2.506628277459239e+00) * q / (((((-5.447609879822406e+01 * r + 1.615858368580409e+02) * r -
		1.556989798598866e+02) * r + 6.680131188771972e+01) * r - 1.328068155288572e+01) * r + 1);
	EXPECT_EQ(ltqnorm(0.02425), R_central);
}

TEST(PValueDeath, IncompleteBetaFatalPaths)
{
	// The two-sided t probability is an incomplete beta ratio at df / (df + t^2). For df = -1 and
	// t = 2 that is -1/3, outside [0, 1]. NaN passes that check and fails later, in the continued
	// fraction.
	auto H_neg = [] { double t = 2, df = -1; ptdist(&t, &df); };
	auto H_nan = [] { double t = 2, df = KORVAN_NAN; ptdist(&t, &df); };
	EXPECT_EXIT(H_neg(), ::testing::ExitedWithCode(1),
		"HALTED in \\[betai\\](.*\n)*Bad x in routine betai");
	EXPECT_EXIT(H_nan(), ::testing::ExitedWithCode(1),
		"HALTED in \\[betacf\\](.*\n)*a or b too big, or MAXIT too small in betacf");
}

/* ---------- densities, probabilities, quantiles ---------- */

TEST(Stat, NormalEdges)
{
	EXPECT_NEAR(pnorm(1.959963984540054, 0, 1, 1, 0), 0.975, 1e-15);
	EXPECT_NEAR(pnorm(5, 0, 1, 0, 0), 2.866515718791946e-07, 1e-20);
	EXPECT_EQ(pnorm(-40, 0, 1, 1, 0), 0.0);
	EXPECT_TRUE(std::isnan(pnorm(KORVAN_NAN, 0, 1, 1, 0)));
	// A spread of 0 puts all the mass on the mean: the lower tail is 0 below it and 1 from the
	// mean upward.
	EXPECT_EQ(pnorm(-1, 0, 0, 1, 0), 0.0);
	EXPECT_EQ(pnorm(0, 0, 0, 1, 0), 1.0);
	EXPECT_EQ(pnorm(-1, 0, 0, 0, 0), 1.0);
	EXPECT_EQ(pnorm(0, 0, 0, 0, 0), 0.0);
	EXPECT_TRUE(std::isnan(pnorm(KORVAN_INF, KORVAN_INF, 1, 1, 0)));
	EXPECT_TRUE(std::isnan(pnorm(0, 0, -1, 1, 0)));
	EXPECT_EQ(pnorm(-1, 0, 0, 1, 1), -KORVAN_INF);
	// The plain value at -40 underflows to 0 above, while the log scale, chosen by the last
	// argument, keeps it.
	EXPECT_NEAR(pnorm(-40, 0, 1, 1, 1), -804.6084420137538, 1e-10);
	double c, cc;
	pnorm_both(-2, &c, &cc, 2, 0);
	EXPECT_NEAR(c + cc, 1.0, 1e-16);
	EXPECT_NEAR(qnorm(0.975, 0, 1, 1, 0), 1.959963984540054, 1e-15);
	EXPECT_EQ(qnorm(0, 0, 1, 1, 0), -KORVAN_INF);
	EXPECT_EQ(qnorm(0, 0, 1, 0, 0), KORVAN_INF);
	EXPECT_TRUE(std::isnan(qnorm(1.2, 0, 1, 1, 0)));
	// For a spread of 0 each quantile is the mean itself.
	EXPECT_EQ(qnorm(0.3, 4, 0, 1, 0), 4.0);
	// With the log flag set, the probability is passed in as its logarithm.
	EXPECT_NEAR(qnorm(log(0.025), 0, 1, 1, 1), -1.959963984540054, 1e-14);
	EXPECT_EQ(dnorm(0, 0, 1, 0), 0.3989422804014327);
	EXPECT_EQ(dnorm(3, 3, 0, 0), KORVAN_INF);
	EXPECT_EQ(dnorm(2, 3, 0, 0), 0.0);
	EXPECT_EQ(dnorm(2, 3, KORVAN_INF, 0), 0.0);
	EXPECT_TRUE(std::isnan(dnorm(KORVAN_INF, KORVAN_INF, 1, 0)));
}

TEST(Stat, DensityEdges)
{
	EXPECT_NEAR(dchisq(1, 1, 0), 0.24197072451914337, 1e-16);
	// At 0 the density depends on the degrees of freedom: infinite below 2, exactly 0.5 at 2 and
	// zero above.
	EXPECT_EQ(dchisq(0, 2, 0), 0.5);
	EXPECT_NEAR(dchisq(0, 2, 1), -log(2.0), 1e-16);
	EXPECT_EQ(dchisq(0, 1, 0), KORVAN_INF);
	EXPECT_EQ(dchisq(0, 3, 0), 0.0);
	EXPECT_EQ(dchisq(-1, 3, 0), 0.0);
	EXPECT_TRUE(std::isnan(dchisq(1, -1, 0)));
	EXPECT_EQ(dchisq(0, 0, 0), KORVAN_INF);
	EXPECT_EQ(dchisq(1, 0, 0), 0.0);
	// C(10, 3) / 2^10 = 120 / 1024 = 0.1171875.
	EXPECT_NEAR(dbinom(3, 10, 0.5, 0), 0.1171875, 1e-15);
	// A fractional count is rounded to the nearest whole number, while a fractional number of
	// trials gives NaN.
	EXPECT_EQ(dbinom(3.4, 10, 0.5, 0), dbinom(3, 10, 0.5, 0));
	EXPECT_TRUE(std::isnan(dbinom(3, 10.5, 0.5, 0)));
	EXPECT_TRUE(std::isnan(dbinom(3, 10, 1.5, 0)));
	EXPECT_EQ(dbinom(0, 10, 0, 0), 1.0);
	EXPECT_EQ(dbinom(2, 10, 0, 0), 0.0);
	EXPECT_EQ(dbinom(-1, 10, 0.3, 0), 0.0);
	EXPECT_EQ(dbinom(KORVAN_INF, 10, 0.3, 0), 0.0);
	// With a = 1 the density is b * (1 - x)^(b - 1), here 25 * 0.9^24, which also explains the 25
	// at x = 0.
	EXPECT_NEAR(dbeta(0.1, 1, 25, 0), 1.9941610769218139, 1e-14);
	EXPECT_EQ(dbeta(0, 1, 25, 0), 25.0);
	EXPECT_NEAR(dbeta(0, 1, 25, 1), log(25.0), 1e-15);
	EXPECT_EQ(dbeta(0, 2, 25, 0), 0.0);
	EXPECT_EQ(dbeta(0, 0.5, 25, 0), KORVAN_INF);
	EXPECT_EQ(dbeta(1, 3, 1, 0), 3.0);
	EXPECT_EQ(dbeta(1.2, 3, 1, 0), 0.0);
	EXPECT_TRUE(std::isnan(dbeta(0.5, 0, 1, 0)));
	EXPECT_EQ(dbeta(0.5, 3, KORVAN_INF, 0), 0.0);
}

TEST(Stat, GammaBetaFAndHypergeometricEdges)
{
	EXPECT_NEAR(pgamma(1, 1, 1, 1, 0), 0.6321205588285577, 1e-16);
	// Shape 0 is a point mass at 0, and at x = 0 itself the lower tail is defined as 0.
	EXPECT_EQ(pgamma(3, 0, 1, 1, 0), 1.0);
	EXPECT_EQ(pgamma(0, 0, 1, 1, 0), 0.0);
	EXPECT_TRUE(std::isnan(pgamma(1, -1, 1, 1, 0)));
	EXPECT_TRUE(std::isnan(pgamma(1, 1, 0, 1, 0)));
	EXPECT_EQ(pgamma(KORVAN_INF, 2, 1, 0, 0), 0.0);
	// For shape 2 the upper tail is exp(-x) * (1 + x), so its logarithm at 1000 is -1000 +
	// log(1001), although the tail itself underflows.
	EXPECT_NEAR(pgamma(1e3, 2, 1, 0, 1), -1000 + log(1001.0), 1e-10);
	EXPECT_NEAR(qgamma(0.95, 1, 2, 1, 0), 5.991464547107982, 2e-15);
	EXPECT_EQ(qgamma(0.5, 0, 1, 1, 0), 0.0);
	EXPECT_EQ(qgamma(1, 2, 1, 1, 0), KORVAN_INF);
	EXPECT_EQ(qgamma(0, 2, 1, 1, 0), 0.0);
	EXPECT_TRUE(std::isnan(qgamma(1.5, 2, 1, 1, 0)));
	EXPECT_NEAR(pf(1, 1, 1, 1), 0.5, 1e-15);
	EXPECT_NEAR(pf(1, 1, 1, 0), 0.5, 1e-15);
	// An infinite denominator df turns F into a chi-square over its own df: 3 * 2.5 = 7.5 with 3
	// df. An infinite numerator df inverts it, so the upper tail of F becomes the lower tail of a
	// chi-square at 8 / 2.5.
	EXPECT_NEAR(pf(2.5, 3, KORVAN_INF, 1), 1 - PVchisq(7.5, 3), 1e-15);
	EXPECT_NEAR(pf(2.5, KORVAN_INF, 8, 0), 1 - PVchisq(8 / 2.5, 8), 1e-15);
	// With both df infinite F is fixed at 1: the tails are 0 on the far sides and 0.5 at 1 itself.
	EXPECT_EQ(pf(0.5, KORVAN_INF, KORVAN_INF, 1), 0.0);
	EXPECT_EQ(pf(1, KORVAN_INF, KORVAN_INF, 1), 0.5);
	EXPECT_EQ(pf(2, KORVAN_INF, KORVAN_INF, 0), 0.0);
	EXPECT_EQ(pf(-1, 3, 4, 1), 0.0);
	EXPECT_EQ(pf(0, 3, 4, 0), 1.0);
	EXPECT_EQ(pf(KORVAN_INF, 3, 4, 1), 1.0);
	EXPECT_TRUE(std::isnan(pf(1, 0, 4, 1)));
	// Four draws from 5 white and 5 black: (5 + 50) / 210 = 0.2619 for at most one white.
	EXPECT_NEAR(phyper(1, 5, 5, 4, 1, 0), 0.2619047619047619, 1e-15);
	EXPECT_EQ(phyper(4, 5, 5, 4, 1, 0), 1.0);
	EXPECT_EQ(phyper(4, 5, 5, 4, 0, 0), 0.0);
	// Five draws from an urn of four cannot happen, so the result is NaN.
	EXPECT_TRUE(std::isnan(phyper(1, 2, 2, 5, 1, 0)));
	EXPECT_NEAR(phyper(1, 5, 5, 4, 1, 1), log(0.2619047619047619), 1e-14);
	EXPECT_NEAR(exp(phyper(3, 5, 5, 4, 0, 1)), 1 - 0.9761904761904762, 1e-15);
	// The sum 0.2646 + 0.0756 + 0.0081 gives 0.3483.
	EXPECT_NEAR(betaP(0.3, 2, 3, 1, 0), 0.3483, 1e-15);
	EXPECT_EQ(betaP(0, 2, 3, 1, 0), 0.0);
	EXPECT_EQ(betaP(1, 2, 3, 0, 0), 0.0);
}

TEST(StatDeath, BetaLogScaleIsRefused)
{
	// Unlike the other distribution functions in these tests, this one ends the process when the
	// log flag is set.
	EXPECT_EXIT(betaP(0.3, 2, 3, 1, 1), ::testing::ExitedWithCode(1),
		"HALTED in \\[betaPraw\\](.*\n)*log_p is not allowed");
}

TEST(Stat, HelpersAgreeWithTheLibrary)
{
	// The values near zero matter most: there 1 + x loses the digits that these helpers have to
	// keep.
	for (double x : { -0.9, -0.3, -1e-9, 1e-12, 1e-5, 0.2, 0.37, 2.0, 100.0 }) {
		EXPECT_NEAR(util_log1p(x), log1p(x), 4e-16 * fabs(log1p(x))) << x;
		EXPECT_NEAR(util_expm1(x), expm1(x), 4e-16 * fabs(expm1(x))) << x;
	}
	EXPECT_EQ(util_log1p(-1), -KORVAN_INF);
	EXPECT_TRUE(std::isnan(util_log1p(-2)));
	for (double a : { -0.4, -0.1, 1e-6, 0.2, 0.49, 0.7, 3.0 })
		EXPECT_NEAR(lgamma1p(a), lgamma(a + 1), 1e-15 + 1e-14 * fabs(lgamma(a + 1))) << a;
	EXPECT_NEAR(logspace_add(log(0.2), log(0.3)), log(0.5), 1e-15);
	EXPECT_NEAR(logspace_sub(log(0.5), log(0.3)), log(0.2), 1e-15);
	EXPECT_EQ(fmin2(1, 2), 1.0);
	EXPECT_EQ(fmax2(1, 2), 2.0);
	EXPECT_EQ(imin2(3, -2), -2);
	EXPECT_TRUE(std::isnan(gammafn(0)));
	EXPECT_TRUE(std::isnan(gammafn(-3)));
	// Overflow gives infinity and underflow 0, whereas the poles at zero and the negative integers
	// give NaN. The log version returns infinity at a pole.
	EXPECT_EQ(gammafn(200), KORVAN_INF);
	EXPECT_EQ(gammafn(-200.5), 0.0);
	EXPECT_EQ(lgammafn(-3), KORVAN_INF);
	int N_sg = 0;
	// Gamma is negative at -2.5, about -0.945, so the sign comes back separately from the
	// logarithm of the absolute value.
	lgammafn_sign(-2.5, &N_sg);
	EXPECT_EQ(N_sg, -1);
	EXPECT_TRUE(std::isnan(lbeta(-1, 2)));
	EXPECT_EQ(lbeta(0, 2), KORVAN_INF);
	EXPECT_EQ(lbeta(2, KORVAN_INF), -KORVAN_INF);
	// The Stirling error is log(n!) - (n + 0.5) * log(n) + n - 0.5 * log(2 pi), so n = 7.5 uses
	// lgamma(8.5) and the factor 8.
	EXPECT_NEAR(stirlerr(7.5), lgamma(8.5) - 8 * log(7.5) + 7.5 - 0.5 * log(2 * KORVAN_PI), 1e-14);
	EXPECT_NEAR(stirlerr(20.3), lgamma(21.3) - 20.8 * log(20.3) + 20.3 - 0.5 * log(2 * KORVAN_PI), 1e-14);
}

/* ---------- exact tests and combinations ---------- */

TEST(ExactTest, FisherEdges)
{
	EXPECT_EQ(fisher(0, 0, 0, 0), 1.0);
	EXPECT_EQ(fisher(0, 0, 4, 9), 1.0);
	// With all margins 4 the first cell runs from 0 to 4 with weights 1, 16, 36, 16 and 1 over 70.
	// Tables no likelier than this one add up to 34 / 70 = 0.4857.
	EXPECT_NEAR(fisher(3, 1, 1, 3), 0.4857142857142857, 1e-12);
	/* symmetric table: both tails counted exactly */
	EXPECT_NEAR(fisher(1, 3, 3, 1), 0.4857142857142857, 1e-12);
	EXPECT_EQ(fisher(2, 2, 2, 2), 1.0);
	/* long scans pass through multiples of 10 (direct recomputation) */
	EXPECT_GE(fisher(60, 40, 35, 70), 0.0);
	xHyperState S = { 0, 0, 0, 0, 0.0 };
	// This call fixes the margins 4 and 4 and the total 8 in the state. The calls below pass zeros
	// for them and depend on that state, so it has to come first. The value is C(4, 3) * C(4, 1) /
	// C(8, 4) = 16 / 70.
	double p0 = hyperProb(&S, 3, 4, 4, 8);
	EXPECT_NEAR(p0, 16.0 / 70.0, 1e-14);
	EXPECT_NEAR(hyperProb(&S, 4, 0, 0, 0), 1.0 / 70.0, 1e-14);
	EXPECT_NEAR(hyperProb(&S, 3, 0, 0, 0), 16.0 / 70.0, 1e-14);
	EXPECT_NEAR(hyperProb(&S, 0, 0, 0, 0), 1.0 / 70.0, 1e-14);
	EXPECT_NEAR(lnfact(10), log(3628800.0), 1e-12);
	EXPECT_EQ(lnfact(1), 0.0);
}

TEST(ExactTestDeath, NegativeCellIsFatal)
{
	EXPECT_EXIT(fisher(-1, 2, 3, 4), ::testing::ExitedWithCode(1),
		"HALTED in \\[fisher\\](.*\n)*Invalid cell value for Fisher's exact test \\[-1,2 ; 3,4\\]!");
	/* also from a worker thread */
	auto H_thr = [] {
		// The halt must end the whole process with status 1, not just the thread that met the bad
		// cell.
		std::thread H([] { fisher(1, -2, 3, 4); });
		H.join();
	};
	EXPECT_EXIT(H_thr(), ::testing::ExitedWithCode(1), "Invalid cell value for Fisher's exact test \\[1,-2 ; 3,4\\]!");
}

TEST(ExactTest, PedcmcAndCombinations)
{
	unsigned N_w = 9;
	// The function returns the statistic, not a p-value: each cell matches its expected 10, and
	// the Yates term (0 - 0.5)^2 / 10 over four cells adds up to 0.1.
	EXPECT_NEAR(test2x2_PEDCMC(10, 10, 10, 10, 1, &N_w), 0.1, 1e-15);
	EXPECT_EQ(N_w, 0u);
	/* expected count 4.9 for the first cell: Fisher's p-value */
	EXPECT_EQ(test2x2_PEDCMC(7, 3, 0, 0, 1, &N_w), fisher(7, 3, 0, 0));
	EXPECT_EQ(N_w, 1u);
	// The first expected count is 7 * 7 / 50 = 0.98, too small for the chi-square, so Fisher's
	// p-value comes back and the flag is set to 1. Callers must read the flag to know which of the
	// two they hold.
	EXPECT_EQ(test2x2_PEDCMC(3, 4, 4, 39, 0, &N_w), fisher(3, 4, 4, 39));
	EXPECT_EQ(N_w, 1u);
	EXPECT_TRUE(std::isnan(test2x2_PEDCMC(0, 0, 0, 0, 1, &N_w)));
	EXPECT_EQ(N_w, 0u);
	double p1[] = { 0.037 };
	EXPECT_NEAR(metaStouffer(1, p1, NULL), 0.037, 1e-14);
	double w1[] = { 2.5 };
	EXPECT_NEAR(metaStouffer(1, p1, w1), 0.037, 1e-14);
	EXPECT_NEAR(metaFisher(1, p1), 0.037, 1e-14);
	double p3[] = { 0.01, 0.2, 0.5 }, w3[] = { 1, 2, 3 };
	// The weighted sum of normal scores is divided by the root of the squared weights, 1 + 4 + 9 =
	// 14.
	double z = (qnorm(0.01, 0, 1, 0, 0) + 2 * qnorm(0.2, 0, 1, 0, 0) + 3 * qnorm(0.5, 0, 1, 0, 0)) /
		sqrt(14.0);
	EXPECT_NEAR(metaStouffer(3, p3, w3), pnorm(z, 0, 1, 0, 0), 1e-15);
	double r0[3] = { 1, 0, 0 }, r1[3] = { 0, 1, 0 }, r2[3] = { 0, 0, 1 };
	double* Ra_r[3] = { r0, r1, r2 };
	// An identity matrix means no correlation, and the method reduces to Fisher's.
	EXPECT_NEAR(metaKost(3, p3, Ra_r), metaFisher(3, p3), 1e-15);
	EXPECT_NEAR(metaKost(1, p1, Ra_r), 0.037, 1e-14);
	/* correlated tests: the scaled chi-square of Kost and McDermott */
	r1[0] = 0.5; r2[0] = 0.2; r2[1] = -0.1;
	double S = 0;
	for (double v : { 0.5, 0.2, -0.1 }) S += 3.263 * v + 0.71 * v * v + 0.027 * v * v * v;
	// The three pairs add up to S = 2.174, so V is about 16.35, the scale c about 1.362 and the
	// degrees of freedom f about 4.404, down from 6 for independent tests.
	double E = 6, V = 12 + 2 * S, c = V / (2 * E), f = 2 * E * E / V;
	double T = -2 * (log(0.01) + log(0.2) + log(0.5));
	EXPECT_NEAR(metaKost(3, p3, Ra_r), PVchisq(T / c, f), 1e-15);
	double p0[] = { 0.0, 0.3 };
	// The logarithm of 0 is minus infinity, and the combined p-value must be 0, not NaN.
	EXPECT_EQ(metaFisher(2, p0), 0.0);
	EXPECT_TRUE(std::isnan(metaKost(0, p0, Ra_r)));
}

/* ---------- minimisation and ranks ---------- */

namespace {
// Passed through the void pointer so that the target function can count its calls and keep the
// first point tried.
struct xCallLog {
	int		N_calls;
	double	R_first;
};
double quadLogged(double x, void* Vp)
{
	xCallLog* X = (xCallLog*)Vp;
	if (X->N_calls++ == 0) X->R_first = x;
	return (x - 2) * (x - 2);
}
// NaN on part of the interval tests the minimiser's handling of points where the function has no
// value.
double nanBelowOne(double x, void*)
{
	return x < 1 ? KORVAN_NAN : (x - 3) * (x - 3);
}
} // namespace

TEST(Minimize, BrentFirstPointAndTolerance)
{
	xCallLog X = { 0, 0 };
	double R_x = Brent_fmin(0, 5, quadLogged, &X, 1e-5);
	EXPECT_NEAR(R_x, 2.0, 1e-5);
	// The first trial point is the golden-section point of the interval, 0.381966 * 5, about
	// 1.9098.
	EXPECT_DOUBLE_EQ(X.R_first, 0 + 0.3819660112501051 * 5);
	/* NaN values of f are treated as the largest double: no hang */
	EXPECT_NEAR(Brent_fmin(0, 6, nanBelowOne, NULL, 1e-6), 3.0, 1e-5);
	EXPECT_TRUE(std::isnan(Brent_fmin(KORVAN_NAN, 1, nanBelowOne, NULL, 1e-6)));
}

TEST(Minimize, RanksAndTieRules)
{
	double Ra_in[] = { 1, 2, 3 };
	double* R = sseVarank(Ra_in, 3, (_xRankTie)7);	/* no ties: rule unused */
	EXPECT_EQ(R[0], 1.0);
	EXPECT_EQ(R[1], 2.0);
	EXPECT_EQ(R[2], 3.0);
	EXPECT_EQ(((uintptr_t)R) % 16, 0u);
	free(R);
	double Ra_neg[] = { -9, 9, 1 };	/* -9 is a value here, not a missing mark */
	R = sseVarank(Ra_neg, 3, RTIE_AVG);
	// Ranks use absolute values: -9 and 9 tie for places 2 and 3 and share their average, 2.5,
	// while 1 takes rank 1.
	EXPECT_EQ(R[0], 2.5);
	EXPECT_EQ(R[1], 2.5);
	EXPECT_EQ(R[2], 1.0);
	free(R);
	// An empty input still returns something that may be passed to free.
	R = sseVarank(Ra_in, 0, RTIE_AVG);
	free(R);
}

TEST(MinimizeDeath, InvalidTieRule)
{
	auto H_run = [] {
		double Ra_in[] = { 1, 1 };
		// The same invalid rule passes above for distinct values. It is refused once a tie makes
		// the function consult it.
		sseVarank(Ra_in, 2, (_xRankTie)7);
	};
	EXPECT_EXIT(H_run(), ::testing::ExitedWithCode(1), "HALTED in \\[sseVarank\\](.*\n)*Invalid rank tie method");
}

/* ---------- reentrancy ---------- */

namespace {
/* One mixed workload; every value is summed into a fingerprint so that
 * concurrent runs can be compared bit for bit with a serial run */
std::vector<double> workload(int N_seed)
{
	std::vector<double> Ra;
	for (int k = 0; k < 40; k++) {
		// The seed shifts the inputs, so concurrent runs work on different numbers and a shared
		// buffer would mix them up.
		double v = 0.37 * (k + 1) + 0.011 * N_seed;
		int w = 1, st;
		double p, q, x, df, nc, bd, t;
		Ra.push_back(PVchisq(v * 9, 1 + (k % 7)));
		nc = v;
		Ra.push_back(PVchisq(v * 4, 2, &nc));
		// These searches are iterative, with running state between steps, which makes them a good
		// probe for variables shared across threads.
		w = 2; p = 0.05 + 0.02 * (k % 40); df = 3; nc = v;
		cdfchn(&w, &p, NULL, &x, &df, &nc, &st, &bd);
		Ra.push_back(x);
		w = 2; p = 0.1 + 0.019 * (k % 40); q = 1 - p; df = 1 + k;
		cdfchi(&w, &p, &q, &x, &df, &st, &bd);
		Ra.push_back(x);
		w = 2; p = 0.2 + 0.01 * (k % 40); q = 1 - p; df = 2 + v;
		cdft(&w, &p, &q, &t, &df, &st, &bd);
		Ra.push_back(t);
		t = v - 3; df = 4 + k;
		Ra.push_back(ptdist(&t, &df));
		Ra.push_back(pf(v, 3, 7 + k, 0));
		Ra.push_back(qgamma(0.01 + 0.02 * k, v, 1, 1, 0));
		Ra.push_back(pnorm(v - 6, 0, 1, 1, 0));
		Ra.push_back(qnorm(0.001 + 0.02 * k, 0, 1, 0, 0));
		Ra.push_back(dbeta(0.02 * (k + 1), 2 + v, 3, 0));
		// k stays below 40, so the second cell is at least 1 and the call cannot reach the fatal
		// check on negative cells.
		Ra.push_back(fisher(k, 40 - k, 20, 25 + N_seed % 5));
		Ra.push_back(phyper(k % 10, 20, 30, 15, 1, 0));
		double a = v, b = 2 * v + 1, xx = 0.3, y = 0.7, ww, ww1;
		int ie;
		bratio(&a, &b, &xx, &y, &ww, &ww1, &ie);
		Ra.push_back(ww);
		// A lambda without captures converts to a plain function pointer, so the target's minimum
		// is passed in through the void pointer.
		struct xArg { double c; } X = { v };
		Ra.push_back(Brent_fmin(0, 10, [](double z, void* Vp) {
			double c = ((xArg*)Vp)->c;
			return (z - c) * (z - c);
		}, &X, 1e-7));
	}
	// Fifteen values for each of 40 steps, 600 in all, kept in call order so that a mismatch can
	// be traced back to one routine.
	return Ra;
}
} // namespace

TEST(Reentrancy, ConcurrentCallsMatchSerialCalls)
{
	const int N_thr = 8;
	// Both lists get their full size before any thread starts, so each thread writes to its own
	// element and nothing is moved.
	std::vector<std::vector<double>> Xa_serial(N_thr), Xa_par(N_thr);
	// The serial runs finish first and serve as the reference for all three rounds.
	for (int i = 0; i < N_thr; i++) Xa_serial[i] = workload(i);
	for (int N_round = 0; N_round < 3; N_round++) {
		std::vector<std::thread> Ha;
		for (int i = 0; i < N_thr; i++)
			Ha.emplace_back([i, &Xa_par] { Xa_par[i] = workload(i); });
		// Joining has to come before the results are read, and destroying a thread that is still
		// joinable would terminate the program.
		for (auto& H : Ha) H.join();
		for (int i = 0; i < N_thr; i++) {
			ASSERT_EQ(Xa_par[i].size(), Xa_serial[i].size());
			for (size_t j = 0; j < Xa_par[i].size(); j++) {
				// NaN never equals itself, so matching NaN results need their own check. Other
				// values must be exactly equal.
				if (std::isnan(Xa_serial[i][j])) EXPECT_TRUE(std::isnan(Xa_par[i][j]));
				else EXPECT_EQ(Xa_par[i][j], Xa_serial[i][j]) << "thread " << i << " value " << j;
			}
		}
	}
}
