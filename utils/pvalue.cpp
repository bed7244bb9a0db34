// P-value wrappers over the distribution routines, the incomplete beta of
// the t p-value and Acklam's normal quantile.
//
// The chi-square p-value is the upper tail Q computed directly by the
// incomplete gamma ratio (never 1 - P), so it stays accurate far into the
// tail: 1380 on 1 df gives 4.66e-302, and tails below the smallest normal
// double come out subnormal or 0, never negative.
#include "utils/pvalue.h"
#include "utils/cdflib.h"
#include "utils/incratio.h"
#include "global/common.h"

#include <cfloat>
#include <cmath>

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
	__halt("betacf", "a or b too big, or MAXIT too small in betacf");
}

double betai(double R_a, double R_b, double R_x)
{
	double bt;
	if (R_x < 0.0 || R_x > 1.0) __halt("betai", "Bad x in routine betai");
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

} // namespace PRAXEL
