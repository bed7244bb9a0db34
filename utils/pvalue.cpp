// P-value wrappers over the distribution routines, the incomplete beta of
// the t p-value and Acklam's normal quantile.
//
// The chi-square p-value is the upper tail Q computed directly by the
// incomplete gamma ratio (never 1 - P), so it stays accurate far into the
// tail: 1380 on 1 df gives 4.66e-302, and tails below the smallest normal
// double come out subnormal or 0, never negative.
//
// Beyond that the log-scale tails take over: R's log-scale normal and
// incomplete gamma (utils/stat.h), and for t and F the incomplete beta
// I_x(a, b) = x^a y^b / (a B(a, b)) * CF, the prefactor summed as logs and
// the continued fraction (modified Lentz) of order 1, so that nothing
// underflows; checked against mpmath far below the double range
// (tests/data/degen_pvals/logtails.tsv).
#include "utils/pvalue.h"
#include "utils/numfmt.h"
#include "utils/cdflib.h"
#include "utils/incratio.h"
#include "utils/stat.h"
#include "utils/message.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

static inline void setStatus(int* Np_status, int N_value)
{
	if (Np_status) *Np_status = N_value;
}

double PVchisq(double R_x, double R_df, double* R_ncp, char B_flag,
	int* Np_status)
{
	(void)B_flag;	/* kept for the callers' interface */
	setStatus(Np_status, 0);
	if (std::isnan(R_x) || std::isnan(R_df)) return KORVAN_NAN;
	if (R_x > DBL_MAX) return 0.0;

	int N_which = 1, N_status = 0;
	double R_p = KORVAN_NAN, R_q = KORVAN_NAN, R_bound = 0.0;
	if (R_ncp) {
		double R_nc = *R_ncp;
		cdfchn(&N_which, &R_p, &R_q, &R_x, &R_df, &R_nc, &N_status, &R_bound);
	} else
		cdfchi(&N_which, &R_p, &R_q, &R_x, &R_df, &N_status, &R_bound);
	setStatus(Np_status, N_status);
	if (N_status != 0) return 1.0;
	return R_q;
}

double norprobP(double R_x, double R_mean, double R_sd, int* Np_status)
{
	int N_which = 1, N_status = 0;
	double R_p = KORVAN_NAN, R_q = KORVAN_NAN, R_bound = 0.0;
	cdfnor(&N_which, &R_p, &R_q, &R_x, &R_mean, &R_sd, &N_status, &R_bound);
	setStatus(Np_status, N_status);
	if (N_status != 0) return 1.0;
	return R_p;
}

double LRtest(double R_ll0, double R_ll1, double* Rp_stat, double* Rp_pval,
	double R_df, int* Np_status)
{
	double R_stat = -2.0 * (R_ll0 - R_ll1), R_pv;
	setStatus(Np_status, 0);
	if (std::isnan(R_stat) || std::isnan(R_df))
		R_pv = KORVAN_NAN;
	else if (R_stat > DBL_MAX)
		R_pv = 0.0;
	else {
		int N_which = 1, N_status = 0;
		double R_p = KORVAN_NAN, R_q = KORVAN_NAN, R_bound = 0.0;
		cdfchi(&N_which, &R_p, &R_q, &R_stat, &R_df, &N_status, &R_bound);
		setStatus(Np_status, N_status);
		R_pv = N_status == 0 ? R_q : 1.0;
	}
	if (Rp_stat) *Rp_stat = R_stat;
	if (Rp_pval) *Rp_pval = R_pv;
	return R_stat;
}

double pT(double R_t, double R_df)
{
	double R_res = KORVAN_NAN, R_q = KORVAN_NAN, R_bound = 0.0;
	int N_which = 1, N_status = 0;
	cdft(&N_which, &R_res, &R_q, &R_t, &R_df, &N_status, &R_bound);
	return R_res;
}

double betacf(double R_a, double R_b, double R_x)
{
	const int N_maxIt = 100;
	const double R_eps = 1e-10, R_fpmin = 1e-60;
	double qab = R_a + R_b, qap = R_a + 1.0, qam = R_a - 1.0;
	double c = 1.0, d = 1.0 - qab * R_x / qap, aa, del, h;
	if (fabs(d) < R_fpmin) d = R_fpmin;
	d = 1.0 / d;
	h = d;
	for (int m = 1; m <= N_maxIt; m++) {
		int m2 = 2 * m;
		/* even step */
		aa = m * (R_b - m) * R_x / ((qam + m2) * (R_a + m2));
		d = 1.0 + aa * d;
		if (fabs(d) < R_fpmin) d = R_fpmin;
		c = 1.0 + aa / c;
		if (fabs(c) < R_fpmin) c = R_fpmin;
		d = 1.0 / d;
		h *= d * c;
		/* odd step */
		aa = -(R_a + m) * (qab + m) * R_x / ((R_a + m2) * (qap + m2));
		d = 1.0 + aa * d;
		if (fabs(d) < R_fpmin) d = R_fpmin;
		c = 1.0 + aa / c;
		if (fabs(c) < R_fpmin) c = R_fpmin;
		d = 1.0 / d;
		del = d * c;
		h *= del;
		if (fabs(del - 1.0) < R_eps) return h;
	}
	utilHalt("betacf", "a or b too big, or MAXIT too small in betacf");
}

double betai(double R_a, double R_b, double R_x)
{
	double bt;
	if (R_x < 0.0 || R_x > 1.0) utilHalt("betai", "Bad x in routine betai");
	if (R_x == 0.0 || R_x == 1.0)
		bt = 0.0;
	else {
		double R_ab = R_a + R_b, R_aa = R_a, R_bb = R_b;
		bt = exp(alngam(&R_ab) - alngam(&R_aa) - alngam(&R_bb) +
			R_a * log(R_x) + R_b * log(1.0 - R_x));
	}
	if (R_x < (R_a + 1.0) / (R_a + R_b + 2.0))
		return bt * betacf(R_a, R_b, R_x) / R_a;
	return 1.0 - bt * betacf(R_b, R_a, 1.0 - R_x) / R_b;
}

double ptdist(double* Rp_t, double* Rp_df)
{
	double R_df = *Rp_df, R_t = *Rp_t;
	return betai(R_df / 2.0, 0.5, R_df / (R_df + R_t * R_t));
}

double ltqnorm(double R_p, int* Np_status)
{
	static const double a[6] = {
		-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
		1.383577518672690e+02, -3.066479806614716e+01, 2.506628277459239e+00 };
	static const double b[5] = {
		-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
		6.680131188771972e+01, -1.328068155288572e+01 };
	static const double c[6] = {
		-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
		-2.549732539343734e+00, 4.374664141464968e+00, 2.938163982698783e+00 };
	static const double d[4] = {
		7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
		3.754408661907416e+00 };
	const double R_low = 0.02425, R_high = 1.0 - R_low;
	double q, r;

	setStatus(Np_status, 0);
	if (R_p < 0.0 || R_p > 1.0) {
		setStatus(Np_status, -2);
		return 0.0;
	}
	if (R_p == 0.0) return -KORVAN_INF;
	if (R_p == 1.0) return KORVAN_INF;
	if (R_p < R_low) {
		q = sqrt(-2.0 * log(R_p));
		return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
			((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
	}
	if (R_p > R_high) {
		q = sqrt(-2.0 * log(1.0 - R_p));
		return -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
			((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
	}
	q = R_p - 0.5;
	r = q * q;
	return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
		(((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

/*
 * Log-scale tails
 */

double logPVnorm(double R_z)
{
	if (std::isnan(R_z)) return KORVAN_NAN;
	return pnorm(R_z, 0.0, 1.0, 0, 1);
}

double logPVchisq(double R_x, double R_df)
{
	if (std::isnan(R_x) || std::isnan(R_df) || R_df <= 0 || R_x < 0) return KORVAN_NAN;
	return pgamma(R_x, R_df / 2.0, 2.0, 0, 1);
}

/* Continued fraction of I_x(a, b) (modified Lentz); converges for
 * x < (a + 1) / (a + b + 2), in about sqrt(max(a, b)) steps */
static double betaCF(double a, double b, double x)
{
	const double R_tiny = 1e-300;
	const int N_maxIt = 1000000;
	double qab = a + b, qap = a + 1.0, qam = a - 1.0;
	double c = 1.0, d = 1.0 - qab * x / qap;
	if (fabs(d) < R_tiny) d = R_tiny;
	d = 1.0 / d;
	double h = d;
	for (int m = 1; m <= N_maxIt; m++) {
		double m2 = 2.0 * m;
		double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
		d = 1.0 + aa * d;
		if (fabs(d) < R_tiny) d = R_tiny;
		c = 1.0 + aa / c;
		if (fabs(c) < R_tiny) c = R_tiny;
		d = 1.0 / d;
		h *= d * c;
		aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
		d = 1.0 + aa * d;
		if (fabs(d) < R_tiny) d = R_tiny;
		c = 1.0 + aa / c;
		if (fabs(c) < R_tiny) c = R_tiny;
		d = 1.0 / d;
		double del = d * c;
		h *= del;
		if (fabs(del - 1.0) <= DBL_EPSILON) break;
	}
	return h;
}

double logIncBeta(double R_x, double R_y, double R_lx, double R_ly, double R_a, double R_b)
{
	if (std::isnan(R_x) || std::isnan(R_y) || !(R_a > 0) || !(R_b > 0)) return KORVAN_NAN;
	if (R_x <= 0) return -KORVAN_INF;
	if (R_y <= 0) return 0.0;
	/* the fraction converges on the side below (a + 1) / (a + b + 2); on
	 * the other side the complement is the small one */
	if (R_x * (R_a + R_b + 2.0) < R_a + 1.0)
		return R_a * R_lx + R_b * R_ly - lbeta(R_a, R_b) - log(R_a) + log(betaCF(R_a, R_b, R_x));
	double R_lc = R_b * R_ly + R_a * R_lx - lbeta(R_a, R_b) - log(R_b) + log(betaCF(R_b, R_a, R_y));
	return R_lc > -M_LN2 ? log(-expm1(R_lc)) : log1p(-exp(R_lc));
}

double logPVt2(double R_t, double R_df)
{
	if (std::isnan(R_t) || std::isnan(R_df) || !(R_df > 0)) return KORVAN_NAN;
	double R_tt = R_t * R_t;
	if (std::isinf(R_df)) return M_LN2 + logPVnorm(fabs(R_t));
	/* P(|T| >= |t|) = I_x(df / 2, 1 / 2), x = df / (df + t^2) */
	double R_r = R_tt / R_df, R_x, R_y, R_lx, R_ly;
	if (std::isfinite(R_r)) {
		R_x = 1.0 / (1.0 + R_r);
		R_y = R_r / (1.0 + R_r);
		R_lx = -log1p(R_r);
		R_ly = R_r < 1.0 ? log(R_r) - log1p(R_r) : -log1p(1.0 / R_r);
	} else {
		/* t^2 / df beyond the double range: log x from the logarithms */
		R_x = 0.0;
		R_y = 1.0;
		R_lx = log(R_df) - 2.0 * log(fabs(R_t));
		R_ly = 0.0;
		if (std::isinf(R_lx)) return -KORVAN_INF;
	}
	if (R_x == 0.0) {
		/* the fraction is 1 in the limit x -> 0 */
		return R_df / 2.0 * R_lx - lbeta(R_df / 2.0, 0.5) - log(R_df / 2.0);
	}
	return logIncBeta(R_x, R_y, R_lx, R_ly, R_df / 2.0, 0.5);
}

double logPVf(double R_f, double R_df1, double R_df2)
{
	if (std::isnan(R_f) || std::isnan(R_df1) || std::isnan(R_df2) || !(R_df1 > 0) || !(R_df2 > 0))
		return KORVAN_NAN;
	if (R_f <= 0) return 0.0;
	if (std::isinf(R_df2)) {
		if (std::isinf(R_df1)) return R_f > 1.0 ? -KORVAN_INF : 0.0;
		return logPVchisq(R_f * R_df1, R_df1);
	}
	/* P(F > f) = I_x(df2 / 2, df1 / 2), x = df2 / (df2 + df1 f) */
	if (std::isinf(R_df1)) {
		/* P(F > f) = P(chi-square on df2 < df2 / f) */
		double R_lc = logPVchisq(R_df2 / R_f, R_df2);
		return R_lc > -M_LN2 ? log(-expm1(R_lc)) : log1p(-exp(R_lc));
	}
	double R_r = R_df1 * R_f / R_df2;
	double a = R_df2 / 2.0, b = R_df1 / 2.0;
	if (!std::isfinite(R_r)) {
		double R_lx = log(R_df2) - log(R_df1) - log(R_f);
		if (std::isinf(R_lx)) return -KORVAN_INF;
		return a * R_lx - lbeta(a, b) - log(a);
	}
	double R_x = 1.0 / (1.0 + R_r), R_y = R_r / (1.0 + R_r);
	double R_lx = -log1p(R_r);
	double R_ly = R_r < 1.0 ? log(R_r) - log1p(R_r) : -log1p(1.0 / R_r);
	if (R_x == 0.0) return a * R_lx - lbeta(a, b) - log(a);
	return logIncBeta(R_x, R_y, R_lx, R_ly, a, b);
}

/*
 * p-value cells
 */

double pvalCell(double R_logp)
{
	if (std::isnan(R_logp)) return KORVAN_NAN;
	if (R_logp >= 0) return 1.0;
	if (R_logp >= PVAL_LOGMIN) return exp(R_logp);
	return R_logp == -KORVAN_INF ? 0.0 : R_logp;
}

double pvalLog(double R_cell)
{
	if (std::isnan(R_cell)) return KORVAN_NAN;
	return pvalIsLog(R_cell) ? R_cell : log(R_cell);
}

double pvalKeep(double R_p, double R_logp)
{
	if (std::isnan(R_p) || R_p >= DBL_MIN) return R_p;
	return pvalCell(R_logp);
}

double pvalScale(double R_cell, double R_f)
{
	if (std::isnan(R_cell)) return R_cell;
	if (!pvalIsLog(R_cell)) {
		double R_v = std::min(1.0, R_f * R_cell);
		if (R_v >= DBL_MIN || R_cell == 0) return R_v;
	}
	return pvalCell(std::min(0.0, log(R_f) + pvalLog(R_cell)));
}

/* The plain value, or the log-scale tail when it lies below DBL_MIN and
 * the statistic is finite (an infinite statistic has the exact tail 0) */
template <class F>
static inline double keepOrLog(double R_p, double R_stat, F H_log)
{
	if (std::isnan(R_p) || R_p >= DBL_MIN) return R_p;
	if (std::isinf(R_stat)) return 0.0;
	return pvalCell(H_log());
}

double PVchisqCell(double R_x, double R_df)
{
	int N_status = 0;
	double R_p = PVchisq(R_x, R_df, nullptr, 0, &N_status);
	if (N_status != 0) return R_p;
	return keepOrLog(R_p, R_x, [&] { return logPVchisq(R_x, R_df); });
}

double ptdistCell(double R_t, double R_df)
{
	double R_p = ptdist(&R_t, &R_df);
	return keepOrLog(R_p, R_t, [&] { return logPVt2(R_t, R_df); });
}

double pfCell(double R_f, double R_df1, double R_df2)
{
	double R_p = pf(R_f, R_df1, R_df2, 0);
	return keepOrLog(R_p, R_f, [&] { return logPVf(R_f, R_df1, R_df2); });
}

double PVnorm2Cell(double R_z)
{
	double R_p = 2.0 * norprobP(-fabs(R_z), 0.0, 1.0);
	return keepOrLog(R_p, R_z, [&] { return M_LN2 + logPVnorm(fabs(R_z)); });
}

double PVnormCell(double R_z)
{
	double R_p = pnorm(R_z, 0.0, 1.0, 0, 0);
	return keepOrLog(R_p, R_z, [&] { return logPVnorm(R_z); });
}

double chisqOfPval(double R_cell)
{
	if (std::isnan(R_cell)) return KORVAN_NAN;
	if (R_cell == 0.0) return KORVAN_INF;
	if (R_cell >= 1.0) return 0.0;
	/* P(X > x) = 2 P(Z > sqrt x) for one degree of freedom */
	if (R_cell < 0.0 && !pvalIsLog(R_cell)) return KORVAN_NAN;
	/* the log scale well before p / 2 leaves the normal doubles */
	if (R_cell >= 1e-300) {
		double R_z = qnorm(0.5 * R_cell, 0.0, 1.0, 0, 0);
		return R_z * R_z;
	}
	/* The log-scale quantile loses digits far out (relative 1e-10 at
	 * log p = -1000, 1e-3 at -10000): Newton steps on log P(Z > z), whose
	 * derivative is -phi(z) / P(Z > z), bring it to the accuracy of the
	 * log-scale tail itself */
	const double R_lt = pvalLog(R_cell) - M_LN2;
	double R_z = qnorm(R_lt, 0.0, 1.0, 0, 1);
	for (int k = 0; k < 8 && std::isfinite(R_z); k++) {
		double R_lq = logPVnorm(R_z);
		double R_step = (R_lq - R_lt) / exp(-0.5 * R_z * R_z - 0.5 * log(2.0 * M_PI) - R_lq);
		R_z += R_step;
		if (fabs(R_step) <= 1e-15 * R_z) break;
	}
	return R_z * R_z;
}

int pvalText(char* S_buf, unsigned long N_sz, double R_cell)
{
	if (!std::isfinite(R_cell)) return snprintf(S_buf, N_sz, "NA");
	if (!pvalIsLog(R_cell)) {
		if (N_sz <= NUMFMT_REAL) return snprintf(S_buf, N_sz, "%g", R_cell);
		char* Sp_end = fmtG(S_buf, R_cell);
		*Sp_end = '\0';
		return (int)(Sp_end - S_buf);
	}
	/* p = m 10^e with 1 <= m < 10, from log10 p; six significant digits
	 * as "%g" gives them, trailing zeros dropped */
	double R_l10 = R_cell / M_LN10;
	double R_e = floor(R_l10);
	double R_m = pow(10.0, R_l10 - R_e);
	char S_m[32];
	snprintf(S_m, sizeof(S_m), "%.5f", R_m);
	if (S_m[0] == '1' && S_m[1] == '0') {
		/* the mantissa rounded up to 10 */
		R_e += 1;
		snprintf(S_m, sizeof(S_m), "%.5f", R_m / 10.0);
	}
	size_t N_len = strlen(S_m);
	while (N_len > 1 && S_m[N_len - 1] == '0') S_m[--N_len] = 0;
	if (N_len > 1 && S_m[N_len - 1] == '.') S_m[--N_len] = 0;
	return snprintf(S_buf, N_sz, "%se%.0f", S_m, R_e);
}

double pvalFromText(const char* S_text, double R_parsed)
{
	if (!(R_parsed >= 0) || R_parsed >= DBL_MIN || !S_text) return R_parsed;
	/* the mantissa alone: up to the exponent mark */
	const char* Sp_e = S_text;
	while (*Sp_e && *Sp_e != 'e' && *Sp_e != 'E') Sp_e++;
	if (!*Sp_e) return R_parsed;
	std::string S_m(S_text, Sp_e - S_text);
	char* Sp_end = NULL;
	double R_m = strtod(S_m.c_str(), &Sp_end);
	if (*Sp_end || !(R_m > 0) || !std::isfinite(R_m)) return R_parsed;
	char* Sp_x = NULL;
	long N_e = strtol(Sp_e + 1, &Sp_x, 10);
	if (Sp_x == Sp_e + 1) return R_parsed;
	return pvalCell(log(R_m) + (double)N_e * M_LN10);
}

void appendPvalText(std::string& S_row, double R_cell)
{
	char S_p[64];
	pvalText(S_p, sizeof(S_p), R_cell);
	S_row += S_p;
}

} // namespace PRAXEL
