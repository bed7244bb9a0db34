// P-value wrappers: every test turns its statistic into a p-value here, so
// that all analyses give the same p-value for the same statistic.
//
// PVchisq (upper chi-square tail, central or noncentral), norprobP (lower
// normal tail), LRtest (likelihood-ratio statistic and p-value), pT (lower
// Student-t tail), ptdist (two-sided Student-t p-value through the
// incomplete beta continued fraction) and ltqnorm (Acklam's normal
// quantile).  None allocates or keeps state; all are reentrant.
//
// Error values: PVchisq, norprobP and LRtest give 1 when the distribution
// routine reports an error (an invalid statistic or parameter), ltqnorm
// gives 0 for p outside [0, 1].  The optional last argument receives the
// status so that a caller can tell such a value from a computed one: the
// STATUS of the distribution routine (0 computed, -4 negative statistic,
// -5 df <= 0, -6 negative noncentrality or sd <= 0, 10 undeterminable),
// and for ltqnorm -2 when p lies outside [0, 1].  A NaN statistic gives NaN
// with status 0.
#ifndef KORVAN_UTILS_PVALUE_H
#define KORVAN_UTILS_PVALUE_H

namespace PRAXEL {

/* Upper tail P(X > x) of the chi-square (R_ncp null) or noncentral
 * chi-square (*R_ncp) distribution with R_df degrees of freedom */
double	PVchisq(double R_x, double R_df, double* R_ncp = nullptr,
	char B_flag = 0, int* Np_status = nullptr);
/* Lower tail P(X <= x) of the normal distribution */
double	norprobP(double R_x, double R_mean, double R_sd, int* Np_status = nullptr);
/* stat = -2 (ll0 - ll1) and its upper-tail chi-square p-value on R_df df;
 * either pointer may be null; returns stat */
double	LRtest(double R_ll0, double R_ll1, double* Rp_stat, double* Rp_pval,
	double R_df, int* Np_status = nullptr);
/* Lower tail P(T <= t) of Student's t; NaN when df <= 0 */
double	pT(double R_t, double R_df);
/* Two-sided p-value P(|T| >= |t|) of Student's t */
double	ptdist(double* Rp_t, double* Rp_df);
/* Numerical Recipes incomplete beta I_x(a, b) and its continued fraction;
 * fatal for x outside [0, 1] and for non-convergence */
double	betai(double R_a, double R_b, double R_x);
double	betacf(double R_a, double R_b, double R_x);
/* Standard normal quantile (relative error about 1.15e-9) */
double	ltqnorm(double R_p, int* Np_status = nullptr);

} // namespace PRAXEL

#endif
