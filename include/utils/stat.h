// Densities, distribution functions and quantiles of the normal,
// chi-square, gamma, binomial, beta, F and hypergeometric distributions,
// with the gamma and beta functions on the log scale and the helpers
// beneath them, in the argument order and tail/log conventions of R's
// mathematics library: the point first, then the parameters, then
// lower_tail (non-zero: P(X <= x)) and log_p/give_log (non-zero: the value
// as its natural logarithm).
//
// Domain errors give NaN (nothing is printed); boundary probabilities
// honour both flags.  Every function is a pure function of its arguments
// over read-only tables and may run on any number of threads at once.
#ifndef KORVAN_UTILS_STAT_H
#define KORVAN_UTILS_STAT_H

namespace PRAXEL {

/* Normal */
double	pnorm(double x, double mu, double sigma, int lower_tail, int log_p);
void	pnorm_both(double x, double* cum, double* ccum, int i_tail, int log_p);
double	qnorm(double p, double mu, double sigma, int lower_tail, int log_p);
double	dnorm(double x, double mu, double sigma, int give_log);
/* Chi-square and gamma */
double	dchisq(double x, double df, int give_log);
double	dgamma(double x, double shape, double scale, int give_log);
double	pgamma(double x, double alph, double scale, int lower_tail, int log_p);
double	qgamma(double p, double alpha, double scale, int lower_tail, int log_p);
double	pgamma_raw(double x, double alph, int lower_tail, int log_p);
double	qchisq_appr(double p, double nu, double g, int lower_tail, int log_p,
	double tol);
/* Binomial, Poisson, beta, F, hypergeometric */
double	dbinom(double x, double n, double p, int give_log);
double	dbinom_raw(double x, double n, double p, double q, int give_log);
double	dpois_raw(double x, double lambda, int give_log);
double	dpois_wrap(double x_plus_1, double lambda, int give_log);
double	dbeta(double x, double a, double b, int give_log);
/* Beta distribution over the incomplete beta ratio; log_p is refused */
double	betaP(double x, double a, double b, int lower_tail, int log_p);
double	pf(double x, double df1, double df2, int lower_tail);
double	phyper(unsigned int x, unsigned int NR, unsigned int NB, unsigned int n,
	int lower_tail, int log_p);
double	dhyper(double x, double r, double b, double n, int give_log);
double	pdhyper(double x, double NR, double NB, double n, int log_p);
/* Gamma and beta functions */
double	gammafn(double x);
double	lgammafn(double x);
double	lgammafn_sign(double x, int* sgn);
double	lgammacor(double x);
double	lgamma1p(double a);
double	lbeta(double a, double b);
double	stirlerr(double n);
double	bd0(double x, double np);
/* Helpers */
double	chebyshev_eval(double x, const double* a, int n);
double	log1pmx(double x);
double	logcf(double x, double i, double d, double eps);
double	pd_lower_cf(double y, double d);
double	logspace_add(double logx, double logy);
double	logspace_sub(double logx, double logy);
double	util_log1p(double x);
double	util_expm1(double x);
int		imin2(int x, int y);
double	fmin2(double x, double y);
double	fmax2(double x, double y);

} // namespace PRAXEL

#endif
