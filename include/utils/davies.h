// Tail probabilities of weighted sums Q = sum_j lambda_j X_j of independent
// chi-square variables.
//
//   davies        Davies' characteristic-function inversion (AS 155) for
//                 one-df central terms at the absolute accuracy 1e-4; -1
//                 when the method faults
//   daviesRel     the same with the accuracy refined to a small fraction
//                 of the p-value (1e-4 of it; 1e-2 at the rounding floor
//                 of the inversion near p = 1e-12, the saddlepoint below)
//   liuEV         Liu-Tang-Zhang moment-matched noncentral chi-square
//   farebrother   Ruben's series (AS 204, Farebrother), positive weights
//   saddlepoint   Kuonen's saddlepoint approximation
//   satterthwaite scaled chi-square with matched mean and variance
//   pchisqsum     dispatcher over the above, Satterthwaite as the fallback
//
// Results are upper tails P(Q > q) unless a lower tail is asked for.  Every
// routine is reentrant: the Davies evaluation record, the series arrays and
// the repeated weights belong to the call.  A Davies computation that runs
// out of evaluations is abandoned by an exception thrown and caught inside
// qfc; nothing crosses its boundary (the auxiliary routines davies_counter,
// davies_cfe, davies_errbd, davies_ctff, davies_truncation, davies_findu and
// davies_integrate are private to davies.cpp for that reason).  Fatal errors: allocation failures,
// and an unusable root bracket in saddlepoint ("uniroot").
#ifndef KORVAN_UTILS_DAVIES_H
#define KORVAN_UTILS_DAVIES_H

namespace PRAXEL {

/* Evaluation record of one qfc call (what AS 155 keeps at module level) */
struct xDaviesEval {
	int		r;			/* number of terms */
	int		lim;		/* evaluation limit */
	double	c;			/* point */
	double*	lb;			/* weights */
	int*	n;			/* degrees of freedom */
	double*	nc;			/* noncentralities */
	int*	th;			/* term indices by decreasing |weight| */
	char	ndtsrt;		/* the order is still to be built */
	char	fail;		/* convergence factor fault */
	int		count;		/* evaluations so far */
	double	sigsq;		/* variance of the normal term plus tausq */
	double	lmax, lmin, mean;
	double	intl;		/* running integral */
	double	ersm;		/* running absolute error sum */
};

/* P(Q > q) for one-df central terms; -1 on a fault (not clamped) */
double	davies(double q, double* lambda, unsigned int n);
/* P(Q > q) as davies(), refined until its error bound is 1e-4 of the value
 * (a p-value of 1e-8 gets an accuracy near 1e-12 instead of 1e-4); past the
 * reach of the inversion the saddlepoint approximation; -1 when the first
 * inversion faults, as davies(); the weights are left as they are */
double	daviesRel(double q, double* lambda, unsigned int n);
/* Liu-Tang-Zhang approximation of P(Q > q) */
double	liuEV(double q, double* lambda, unsigned int n);
/* P(Q > x), or P(Q <= x) with lower_tail; every weight carries df degrees
 * of freedom; method 1 Davies/Farebrother, 2 saddlepoint, other
 * Satterthwaite */
double	pchisqsum(double x, double df, double* a, unsigned int n, char lower_tail,
	char method);

/* AS 155: 1 - P(Q < c) for Q = sum lb_j chi2(df_j, nc_j) + sigma Z, or NaN
 * on failure; trace (7 values) and ifault as AS 155 defines them */
double	qfc(double* lb, double* nc, int* df, int r, double sigma, double* c,
	int lim, double acc, double* trace, int* ifault);
/* 1 minus the AS 204 lower tail, weights all 1-df, positive */
double	farebrother(double q, double* lambda, unsigned int n);
/* AS 204: P(Q < c), or NaN on faults 2, -k and 3 */
double	ruben(double* lambda, int* mult, double* delta, int n, double c,
	double* mode, int* maxit, double* eps, double* density, int* ifault);
/* Scale of the matched scaled chi-square; its df in *dfOut */
double	satterthwaite(const double* a, unsigned int n, unsigned int df,
	double* dfOut);
/* Saddlepoint P(Q > x); the weights are scaled in place */
double	saddlepoint(double x, double* lambda, unsigned int n);
/* The same above the mean (x > sum of the weights, some weight positive),
 * weights untouched; NaN elsewhere and where its root bracket fails,
 * instead of halting */
double	saddlepointTail(double x, const double* lambda, unsigned int n);

} // namespace PRAXEL

#endif
