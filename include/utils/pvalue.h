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
//
// Tails beyond the double range: logPV* give the natural logarithm of the
// upper tails of the normal, chi-square, Student-t and F distributions,
// accurate where the tail itself underflows (R's log-scale normal and
// incomplete gamma; the incomplete beta as its power prefactor times its
// continued fraction, both on the log scale).  A p-value cell carries such
// a tail through the result arrays and tables: it holds p itself when p is
// 0 or at least DBL_MIN (the smallest normal double), and log(p) otherwise,
// a value below log(DBL_MIN) (about -708.4), so negative.  A cell orders as
// its p-value, compares below every positive threshold as its p-value does,
// and NaN stays missing.  The *Cell functions return exactly the value of
// the plain routine whenever that value is at least DBL_MIN (ordinary
// p-values are unchanged to the bit) and redo the tail on the log scale
// otherwise; 0 only for a probability that is exactly 0 (an infinite
// statistic) or a logarithm beyond the double range.  pvalText writes a cell
// as "%g" does, the log form with the same six significant digits and its
// decimal exponent (6.03797e-774).
#ifndef KORVAN_UTILS_PVALUE_H
#define KORVAN_UTILS_PVALUE_H

#include <string>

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

/* Natural logarithms of upper tails: P(Z > z) of the standard normal,
 * P(X > x) of the chi-square on R_df df, P(|T| >= |t|) of Student's t on
 * R_df df (two-sided), P(F > f) of the F distribution on (R_df1, R_df2) df;
 * NaN for a NaN or invalid argument */
double	logPVnorm(double R_z);
double	logPVchisq(double R_x, double R_df);
double	logPVt2(double R_t, double R_df);
double	logPVf(double R_f, double R_df1, double R_df2);
/* log I_x(a, b) of the regularised incomplete beta, given x, y = 1 - x
 * (both in [0, 1], passed separately so that neither loses digits) and
 * their logarithms */
double	logIncBeta(double R_x, double R_y, double R_lx, double R_ly, double R_a, double R_b);

/* The cell of a p-value given as its natural logarithm (NaN stays NaN,
 * -inf gives 0) */
double	pvalCell(double R_logp);
/* Whether a cell holds a logarithm: below log(DBL_MIN) (other negative
 * values, such as the -9 that marks a missing value, are no cells) */
const double	PVAL_LOGMIN = -708.3964185322641;	/* log(DBL_MIN) */
inline bool	pvalIsLog(double R_cell) { return R_cell < PVAL_LOGMIN; }
/* log p of a cell (-inf for 0, NaN for NaN) */
double	pvalLog(double R_cell);
/* R_p when it is NaN or at least DBL_MIN, else the cell of R_logp; lets a
 * caller keep its ordinary value and add the log-scale tail */
double	pvalKeep(double R_p, double R_logp);
/* The cell of min(1, R_f p) for a factor R_f >= 1 (the multiple-testing
 * corrections): R_f * p as the plain product when p is a plain value and
 * the product is at least DBL_MIN, else on the log scale */
double	pvalScale(double R_cell, double R_f);
/* p-value cells of the tests: the plain routine's value (PVchisq,
 * ptdist, pf upper tail, two-sided normal 2 P(Z > |z|), upper normal
 * P(Z > z)) when it is at least DBL_MIN, else the log-scale tail */
double	PVchisqCell(double R_x, double R_df);
double	ptdistCell(double R_t, double R_df);
double	pfCell(double R_f, double R_df1, double R_df2);
double	PVnorm2Cell(double R_z);
double	PVnormCell(double R_z);
/* The 1-df chi-square statistic whose upper tail is the p-value of a cell
 * (the square of the normal quantile of p / 2, on the log scale for a cell
 * that holds a logarithm): what a test whose statistic is not a 1-df
 * chi-square hands to the multiple-testing correction, so that
 * PVchisqCell(chisqOfPval(p), 1) gives p back.  0 for p >= 1, infinity for
 * p = 0, NaN for NaN or a negative value */
double	chisqOfPval(double R_cell);
/* Text of a cell: "%g" of a plain value, the mantissa and decimal exponent
 * of a logarithm with six significant digits, "NA" for NaN or infinity;
 * returns the length (as snprintf) */
int		pvalText(char* S_buf, unsigned long N_sz, double R_cell);
/* The cell of a p-value read as text: R_parsed (the text's value as
 * strtod gives it) unless it is 0 or subnormal while the text's mantissa
 * is not 0 (6.03797e-774), whose logarithm is then taken from the
 * mantissa and the decimal exponent of the text */
double	pvalFromText(const char* S_text, double R_parsed);
/* Appends a cell's text (pvalText) to a row of a table written by hand */
void	appendPvalText(std::string& S_row, double R_cell);

} // namespace PRAXEL

#endif
