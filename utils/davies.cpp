// Weighted sums of chi-square variables: Davies (AS 155), Liu-Tang-Zhang,
// Ruben/Farebrother (AS 204), Kuonen's saddlepoint and Satterthwaite.
//
// AS 155 keeps its state at module level and leaves a computation with a
// long jump; here the state is one xDaviesEval record per qfc call and the
// evaluation counter throws a private exception type that qfc alone
// catches, so every call is reentrant and ends only itself.  All working
// arrays are per call.  daviesRel() asks AS 155 for an absolute accuracy
// that it refines to a fraction of the p-value, so that the deep tail, where
// gene tests decide, is not lost in the fixed bound 1e-4 of davies().
#include "utils/davies.h"
#include "utils/cdflib.h"
#include "utils/stat.h"
#include "utils/message.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace PRAXEL {

namespace {

const double PI_D		= 3.14159265358979;
const double LOG28		= 0.08664339756999316;	/* log(2) / 8 */

/* Thrown by davies_counter when the evaluation limit is exceeded; caught
 * in qfc only */
struct xDaviesAbandon {};

inline double exp1(double x) { return x < -50.0 ? 0.0 : std::exp(x); }
inline double square(double x) { return x * x; }
inline double cube(double x) { return x * x * x; }

/* first: log(1 + x); otherwise log(1 + x) - x */
double log1(double x, bool first)
{
	if (std::fabs(x) > 0.1)
		return first ? std::log(1.0 + x) : (std::log(1.0 + x) - x);
	double y = x / (2.0 + x), term = 2.0 * cube(y), k = 3.0;
	double s = (first ? 2.0 : -x) * y;
	y = square(y);
	for (double s1 = s + term / k; s1 != s; s1 = s + term / k) {
		k = k + 2.0;
		term = term * y;
		s = s1;
	}
	return s;
}

/* Order of the absolute weights, decreasing */
void davies_order(xDaviesEval* X_e)
{
	for (int j = 0; j < X_e->r; j++) {
		double lj = std::fabs(X_e->lb[j]);
		int k;
		for (k = j - 1; k >= 0; k--) {
			if (lj > std::fabs(X_e->lb[X_e->th[k]])) X_e->th[k + 1] = X_e->th[k];
			else break;
		}
		X_e->th[k + 1] = j;
	}
	X_e->ndtsrt = 0;
}

} // namespace

/* Counts calls of errbd, truncation and cfe; abandons the computation once
 * the count exceeds the limit */
static void davies_counter(xDaviesEval* X_e)
{
	X_e->count++;
	if (X_e->count > X_e->lim) throw xDaviesAbandon();
}

/* Bound on the tail probability by the moment generating function; the
 * cut-off point goes to *cx */
static double davies_errbd(xDaviesEval* X_e, double u, double* cx)
{
	davies_counter(X_e);
	double xconst = u * X_e->sigsq;
	double sum1 = u * xconst;
	u = 2.0 * u;
	for (int j = X_e->r - 1; j >= 0; j--) {
		int nj = X_e->n[j];
		double lj = X_e->lb[j], ncj = X_e->nc[j];
		double x = u * lj, y = 1.0 - x;
		xconst = xconst + lj * (ncj / y + nj) / y;
		sum1 = sum1 + ncj * square(x / y) + nj * (square(x) / y + log1(-x, false));
	}
	*cx = xconst;
	return exp1(-0.5 * sum1);
}

/* Cut-off c with P(Q > c) < accx when *upn > 0, P(Q < c) < accx otherwise */
static double davies_ctff(xDaviesEval* X_e, double accx, double* upn)
{
	double u2 = *upn, u1 = 0.0, c1 = X_e->mean, c2, xconst;
	double rb = 2.0 * ((u2 > 0.0) ? X_e->lmax : X_e->lmin);
	double u;
	for (u = u2 / (1.0 + u2 * rb); davies_errbd(X_e, u, &c2) > accx; u = u2 / (1.0 + u2 * rb)) {
		u1 = u2;
		c1 = c2;
		u2 = 2.0 * u2;
	}
	for (u = (c1 - X_e->mean) / (c2 - X_e->mean); u < 0.9; u = (c1 - X_e->mean) / (c2 - X_e->mean)) {
		u = (u1 + u2) / 2.0;
		if (davies_errbd(X_e, u / (1.0 + u * rb), &xconst) > accx) {
			u1 = u;
			c1 = xconst;
		} else {
			u2 = u;
			c2 = xconst;
		}
	}
	*upn = u2;
	return c2;
}

/* Bound on the integration error due to truncation at u */
static double davies_truncation(xDaviesEval* X_e, double u, double tausq)
{
	davies_counter(X_e);
	double sum1 = 0.0, prod2 = 0.0, prod3 = 0.0;
	int s = 0;
	double sum2 = (X_e->sigsq + tausq) * square(u);
	double prod1 = 2.0 * sum2;
	u = 2.0 * u;
	for (int j = 0; j < X_e->r; j++) {
		double lj = X_e->lb[j], ncj = X_e->nc[j];
		int nj = X_e->n[j];
		double x = square(u * lj);
		sum1 = sum1 + ncj * x / (1.0 + x);
		if (x > 1.0) {
			prod2 = prod2 + nj * std::log(x);
			prod3 = prod3 + nj * log1(x, true);
			s = s + nj;
		} else
			prod1 = prod1 + nj * log1(x, true);
	}
	sum1 = 0.5 * sum1;
	prod2 = prod1 + prod2;
	prod3 = prod1 + prod3;
	double x = exp1(-sum1 - 0.25 * prod2) / PI_D;
	double y = exp1(-sum1 - 0.25 * prod3) / PI_D;
	double err1 = (s == 0) ? 1.0 : x * 2.0 / s;
	double err2 = (prod3 > 1.0) ? 2.5 * y : 1.0;
	if (err2 < err1) err1 = err2;
	x = 0.5 * sum2;
	err2 = (x <= y) ? 1.0 : y / x;
	return (err1 < err2) ? err1 : err2;
}

/* u with truncation(u) < accx and truncation(u / 1.2) > accx */
static void davies_findu(xDaviesEval* X_e, double* utx, double accx)
{
	static const double divis[] = { 2.0, 1.4, 1.2, 1.1 };
	double ut = *utx, u = ut / 4.0;
	if (davies_truncation(X_e, u, 0.0) > accx) {
		for (u = ut; davies_truncation(X_e, u, 0.0) > accx; u = ut) ut = ut * 4.0;
	} else {
		ut = u;
		for (u = u / 4.0; davies_truncation(X_e, u, 0.0) <= accx; u = u / 4.0) ut = u;
	}
	for (int i = 0; i < 4; i++) {
		u = ut / divis[i];
		if (davies_truncation(X_e, u, 0.0) <= accx) ut = u;
	}
	*utx = ut;
}

/* Integration with nterm terms at step interv; unless mainx the integrand
 * is multiplied by 1 - exp(-tausq u^2 / 2) */
static void davies_integrate(xDaviesEval* X_e, int nterm, double interv,
	double tausq, char mainx)
{
	double inpi = interv / PI_D;
	for (int k = nterm; k >= 0; k--) {
		double u = (k + 0.5) * interv;
		double sum1 = -2.0 * u * X_e->c;
		double sum2 = std::fabs(sum1);
		double sum3 = -0.5 * X_e->sigsq * square(u);
		for (int j = X_e->r - 1; j >= 0; j--) {
			int nj = X_e->n[j];
			double x = 2.0 * X_e->lb[j] * u;
			double y = square(x);
			sum3 = sum3 - 0.25 * nj * log1(y, true);
			y = X_e->nc[j] * x / (1.0 + y);
			double z = nj * std::atan(x) + y;
			sum1 = sum1 + z;
			sum2 = sum2 + std::fabs(z);
			sum3 = sum3 - 0.5 * x * y;
		}
		double x = inpi * exp1(sum3) / u;
		if (!mainx) x = x * (1.0 - exp1(-0.5 * tausq * square(u)));
		sum1 = std::sin(0.5 * sum1) * x;
		sum2 = 0.5 * sum2 * x;
		X_e->intl = X_e->intl + sum1;
		X_e->ersm = X_e->ersm + sum2;
	}
}

/* Coefficient of tausq in the error when the convergence factor
 * exp(-tausq u^2 / 2) is used at x */
static double davies_cfe(xDaviesEval* X_e, double x)
{
	davies_counter(X_e);
	if (X_e->ndtsrt) davies_order(X_e);
	double axl = std::fabs(x), sxl = (x > 0.0) ? 1.0 : -1.0, sum1 = 0.0;
	for (int j = X_e->r - 1; j >= 0; j--) {
		int t = X_e->th[j];
		if (X_e->lb[t] * sxl > 0.0) {
			double lj = std::fabs(X_e->lb[t]);
			double axl1 = axl - lj * (X_e->n[t] + X_e->nc[t]);
			double axl2 = lj / LOG28;
			if (axl1 > axl2) axl = axl1;
			else {
				if (axl > axl2) axl = axl2;
				sum1 = (axl - axl1) / lj;
				for (int k = j - 1; k >= 0; k--)
					sum1 = sum1 + (X_e->n[X_e->th[k]] + X_e->nc[X_e->th[k]]);
				break;
			}
		}
	}
	if (sum1 > 100.0) {
		X_e->fail = 1;
		return 1.0;
	}
	return std::pow(2.0, (sum1 / 4.0)) / (PI_D * square(axl));
}

double qfc(double* lb, double* nc, int* df, int r, double sigma, double* c1,
	int lim, double acc, double* trace, int* ifault)
{
	static const int rats[] = { 1, 2, 4, 8 };
	xDaviesEval X_e;
	X_e.r		= r;
	X_e.lim		= lim;
	X_e.c		= *c1;
	X_e.lb		= lb;
	X_e.n		= df;
	X_e.nc		= nc;
	X_e.count	= 0;
	X_e.intl	= 0.0;
	X_e.ersm	= 0.0;
	X_e.ndtsrt	= 1;
	X_e.fail	= 0;
	for (int j = 0; j < 7; j++) trace[j] = 0.0;
	*ifault = 0;
	double qfval = -1.0;
	double acc1 = acc;
	double xlim = (double)lim;

	/* One spare entry: no terms is a valid problem */
	size_t N_th = (size_t)(r > 0 ? r : 0) + 1;
	X_e.th = new (std::nothrow) int[N_th];
	if (!X_e.th)
		utilHaltFormat("qfc", FAIL_MEMALLOC_W_SYSMSG, (int)(N_th * sizeof(int)),
			KORVAN_SRCNAME, __LINE__, strerror(ENOMEM));

	try {
		/* Mean, sd, largest and smallest weight; parameter check */
		X_e.sigsq = square(sigma);
		double sd = X_e.sigsq;
		X_e.lmax = 0.0;
		X_e.lmin = 0.0;
		X_e.mean = 0.0;
		bool B_invalid = false;
		for (int j = 0; j < r; j++) {
			int nj = df[j];
			double lj = lb[j], ncj = nc[j];
			if (nj < 0 || ncj < 0.0) {
				B_invalid = true;
				break;
			}
			sd = sd + square(lj) * (2 * nj + 4.0 * ncj);
			X_e.mean = X_e.mean + lj * (nj + ncj);
			if (X_e.lmax < lj) X_e.lmax = lj;
			else if (X_e.lmin > lj) X_e.lmin = lj;
		}
		if (B_invalid) *ifault = 3;
		else if (sd == 0.0)
			qfval = (X_e.c > 0.0) ? 1.0 : 0.0;
		else if (X_e.lmin == 0.0 && X_e.lmax == 0.0 && sigma == 0.0)
			*ifault = 3;
		else {
			sd = std::sqrt(sd);
			double almx = (X_e.lmax < -X_e.lmin) ? -X_e.lmin : X_e.lmax;

			/* Starting values of findu and ctff */
			double utx = 16.0 / sd, up = 4.5 / sd, un = -up;
			/* Truncation point without a convergence factor */
			davies_findu(&X_e, &utx, .5 * acc1);
			/* Does a convergence factor help? */
			if (X_e.c != 0.0 && (almx > 0.07 * sd)) {
				double tausq = .25 * acc1 / davies_cfe(&X_e, X_e.c);
				if (X_e.fail) X_e.fail = 0;
				else if (davies_truncation(&X_e, utx, tausq) < .2 * acc1) {
					X_e.sigsq = X_e.sigsq + tausq;
					davies_findu(&X_e, &utx, .25 * acc1);
					trace[5] = std::sqrt(tausq);
				}
			}
			trace[4] = utx;
			acc1 = 0.5 * acc1;

			for (;;) {
				/* Range of the distribution; stop when c lies outside */
				double d1 = davies_ctff(&X_e, acc1, &up) - X_e.c;
				if (d1 < 0.0) { qfval = 1.0; break; }
				double d2 = X_e.c - davies_ctff(&X_e, acc1, &un);
				if (d2 < 0.0) { qfval = 0.0; break; }
				/* Integration interval */
				double intv = 2.0 * PI_D / ((d1 > d2) ? d1 : d2);
				/* Terms of the main and auxiliary integrations */
				double xnt = utx / intv, xntm = 3.0 / std::sqrt(acc1);
				bool B_main = true;
				if (xnt > xntm * 1.5) {
					if (xntm > xlim) { *ifault = 1; break; }
					int ntm = (int)std::floor(xntm + 0.5);
					double intv1 = utx / ntm, x = 2.0 * PI_D / intv1;
					if (x > std::fabs(X_e.c)) {
						/* Convergence factor */
						double tausq = .33 * acc1 /
							(1.1 * (davies_cfe(&X_e, X_e.c - x) + davies_cfe(&X_e, X_e.c + x)));
						if (!X_e.fail) {
							acc1 = .67 * acc1;
							/* Auxiliary integration */
							davies_integrate(&X_e, ntm, intv1, tausq, 0);
							xlim = xlim - xntm;
							X_e.sigsq = X_e.sigsq + tausq;
							trace[2] = trace[2] + 1;
							trace[1] = trace[1] + ntm + 1;
							/* Truncation point with the new factor */
							davies_findu(&X_e, &utx, .25 * acc1);
							acc1 = 0.75 * acc1;
							B_main = false;
						}
					}
				}
				if (!B_main) continue;

				/* Main integration */
				trace[3] = intv;
				if (xnt > xlim) { *ifault = 1; break; }
				int nt = (int)std::floor(xnt + 0.5);
				davies_integrate(&X_e, nt, intv, 0.0, 1);
				trace[2] = trace[2] + 1;
				trace[1] = trace[1] + nt + 1;
				qfval = 0.5 - X_e.intl;
				trace[0] = X_e.ersm;

				/* Could round-off be significant?  (radix 8 or 16 too) */
				up = X_e.ersm;
				double x = up + acc / 10.0;
				for (int j = 0; j < 4; j++)
					if (rats[j] * x == rats[j] * up) *ifault = 2;
				break;
			}
		}
	} catch (const xDaviesAbandon&) {
		*ifault = 4;
	}
	delete[] X_e.th;
	trace[6] = (double)X_e.count;

	if (*ifault == 1 || *ifault == 3 || *ifault == 4 || qfval < 0.0) return KORVAN_NAN;
	return 1.0 - qfval;
}

namespace {

/* AS 155 bounds the absolute error of its result by the accuracy asked
 * for.  davies() asks 1e-4 with at most 10,000 integration terms;
 * daviesRel() starts there and computes a smaller p again until the bound
 * is DAVIES_REL of it, which
 * takes about 1/acc^0.4 terms (acc 1e-10: some 20,000).  The result is
 * 0.5 plus a sum of terms of order 1, so accuracies below DAVIES_FLOOR are
 * rounding; a p whose bound cannot come within DAVIES_FAR of it there is
 * left to the saddlepoint approximation, whose relative error does not
 * grow in the tail (some per cent) */
const double DAVIES_REL		= 1e-4;
const double DAVIES_FAR		= 1e-2;
const double DAVIES_FLOOR	= 1e-14;
const int DAVIES_LIM		= 10000;
const int DAVIES_LIMREF		= 2000000;

/* 1 - P(Q < q) at accuracy acc, NaN when AS 155 fails; the fault code
 * goes to *Np_fault */
double daviesAt(double q, double* lambda, unsigned int n, double acc, int lim,
	int* Np_fault)
{
	std::vector<int> Na_df(n ? n : 1, 1);
	std::vector<double> Ra_nc(n ? n : 1, 0.0);
	double Ra_trace[7];
	double R_c = q;
	*Np_fault = 0;
	return qfc(lambda, Ra_nc.data(), Na_df.data(), (int)n, 0.0, &R_c, lim, acc,
		Ra_trace, Np_fault);
}

} // namespace

double davies(double q, double* lambda, unsigned int n)
{
	int N_fault = 0;
	double R_res = daviesAt(q, lambda, n, 1e-4, DAVIES_LIM, &N_fault);
	return std::isnan(R_res) ? -1.0 : R_res;
}

double daviesRel(double q, double* lambda, unsigned int n)
{
	int N_fault = 0;
	double R_acc = 1e-4;
	double p = daviesAt(q, lambda, n, R_acc, DAVIES_LIM, &N_fault);
	if (std::isnan(p)) return -1.0;
	/* Refinement: acc down to a small fraction of p.  A p of 0 or below
	 * (q past the cut-off at this accuracy, or rounding) only says that p
	 * is below about acc */
	for (int r = 0; r < 12; r++) {
		if (p > 0 && R_acc <= DAVIES_REL * p) return p;
		/* p below about acc where even the floor could not resolve it */
		if (p <= 0 && R_acc < 1.5 * DAVIES_FLOOR / DAVIES_FAR) break;
		/* at most a hundredfold per step: the terms grow steeply as acc
		 * falls for some spectra (one dominant weight: about 1/acc), and a
		 * step that runs out of terms leaves the finest result so far */
		double R_goal = p > 0 ? 0.5 * DAVIES_REL * p : 1e-4 * R_acc;
		double R_next = std::max(std::max(R_goal, 1e-2 * R_acc), DAVIES_FLOOR);
		if (R_next >= R_acc) break;
		double p2 = daviesAt(q, lambda, n, R_next, DAVIES_LIMREF, &N_fault);
		/* out of terms, or rounding at this accuracy: no further */
		if (std::isnan(p2)) break;
		R_acc = R_next;
		p = p2;
		if (N_fault == 2) break;
	}
	if (p > 0 && R_acc <= DAVIES_FAR * p) return p;
	/* Beyond the reach of the inversion: the saddlepoint approximation when
	 * it is defined there, else the best inversion result */
	double R_sp = saddlepointTail(q, lambda, n);
	if (!std::isnan(R_sp) && R_sp >= 0 && R_sp <= 1) return R_sp;
	return p;
}

/*
 * Liu, Tang and Zhang
 */

double liuEV(double q, double* lambda, unsigned int n)
{
	double c1 = 0, c2 = 0, c3 = 0, c4 = 0;
	for (unsigned int i = 0; i < n; i++) {
		double l = lambda[i], l2 = l * l;
		c1 += l;
		c2 += l2;
		c3 += l2 * l;
		c4 += l2 * l2;
	}
	double s1 = c3 / std::pow(c2, 1.5);
	double s2 = c4 / (c2 * c2);
	double muQ = c1, sigmaQ = std::sqrt(2 * c2);
	double tstar = (q - muQ) / sigmaQ;
	double a, delta, l;
	if (s1 * s1 > s2) {
		a = 1 / (s1 - std::sqrt(s1 * s1 - s2));
		delta = s1 * a * a * a - a * a;
		l = a * a - 2 * delta;
	} else {
		a = 1 / s1;
		delta = 0;
		l = 1 / (s1 * s1);
	}
	double t = std::sqrt(2.0) * a * tstar + (l + delta);
	if (std::isnan(t) || std::isnan(l)) return KORVAN_NAN;
	if (t > DBL_MAX) return 0;
	int N_which = 1, N_status = 0;
	double P = 0, Q = 0, R_bound = 0;
	cdfchn(&N_which, &P, &Q, &t, &l, &delta, &N_status, &R_bound);
	return N_status ? 1.0 : Q;
}

/*
 * Ruben and Farebrother
 */

double ruben(double* lambda, int* mult, double* delta, int n, double c,
	double* mode, int* maxit, double* eps, double* density, int* ifault)
{
	if (n < 1 || c <= 0 || *maxit < 1 || *eps <= 0.0) {
		*ifault = 2;
		return KORVAN_NAN;
	}
	const double tol = -200.0;
	/* Smallest and largest weight; parameter check */
	double sum = lambda[0], bbeta = sum;
	for (int i = 1; i <= n; i++) {
		double hold = lambda[i - 1];
		if (hold <= 0.0 || mult[i - 1] < 1 || delta[i - 1] < 0.0) {
			*ifault = -i;
			return KORVAN_NAN;
		}
		if (bbeta > hold) bbeta = hold;
		if (sum < hold) sum = hold;
	}
	if (*mode > 0.0) bbeta = *mode * bbeta;
	else bbeta = 2.0 / (1.0 / bbeta + 1.0 / sum);

	std::vector<double> Ra_gamma(n), Ra_theta(n), Ra_a(*maxit), Ra_b(*maxit);
	int k = 0;
	sum = 1.0;
	double sum1 = 0.0;
	for (int i = 1; i <= n; i++) {
		double hold = bbeta / lambda[i - 1];
		Ra_gamma[i - 1] = 1.0 - hold;
		sum = sum * std::pow(hold, mult[i - 1]);
		sum1 = sum1 + delta[i - 1];
		k = k + mult[i - 1];
		Ra_theta[i - 1] = 1.0;
	}
	double ao = std::exp(0.5 * (std::log(sum) - sum1));
	if (ao <= 0.0) {
		*density = 0.0;
		*ifault = 1;
		return 0.0;
	}
	/* Probability and density of the chi-square on k degrees of freedom */
	double z = c / bbeta, lans, dans, pans;
	int i;
	if (k % 2 == 0) {
		i = 2;
		lans = -0.5 * z;
		dans = std::exp(lans);
		pans = 1.0 - dans;
	} else {
		i = 1;
		lans = -0.5 * (z + std::log(z)) - 0.22579135264473;	/* ln sqrt(pi/2) */
		dans = std::exp(lans);
		pans = pnorm(std::sqrt(z), 0.0, 1.0, 1, 0) - pnorm(-std::sqrt(z), 0.0, 1.0, 1, 0);
	}
	k = k - 2;
	for (int j = i; j <= k; j = j + 2) {
		if (lans < tol) {
			lans = lans + std::log(z / (double)j);
			dans = std::exp(lans);
		} else
			dans = dans * z / (double)j;
		pans = pans - dans;
	}

	/* Successive terms of the expansion */
	double prbty = pans;
	*density = dans;
	double eps2 = *eps / ao, aoinv = 1.0 / ao;
	sum = aoinv - 1.0;
	for (int m = 1; m <= *maxit; m++) {
		sum1 = 0.0;
		for (int j = 1; j <= n; j++) {
			double hold = Ra_theta[j - 1];
			double hold2 = hold * Ra_gamma[j - 1];
			Ra_theta[j - 1] = hold2;
			sum1 = sum1 + hold2 * mult[j - 1] + m * delta[j - 1] * (hold - hold2);
		}
		sum1 = 0.5 * sum1;
		Ra_b[m - 1] = sum1;
		for (int j = m - 1; j >= 1; j--) sum1 = sum1 + Ra_b[j - 1] * Ra_a[m - j - 1];
		Ra_a[m - 1] = sum1 / m;
		sum1 = Ra_a[m - 1];
		k = k + 2;
		if (lans < tol) {
			lans = lans + std::log(z / (double)k);
			dans = std::exp(lans);
		} else
			dans = dans * z / (double)k;
		pans = pans - dans;
		sum = sum - sum1;
		*density = *density + dans * sum1;
		sum1 = pans * sum1;
		prbty = prbty + sum1;
		if (prbty < -aoinv) {
			*ifault = 3;
			return KORVAN_NAN;
		}
		if (std::fabs(pans * sum) < eps2 && std::fabs(sum1) < eps2) break;
	}
	*ifault = 4;
	*density = ao * *density / (bbeta + bbeta);
	prbty = ao * prbty;
	if (prbty < 0.0 || prbty > 1.0) *ifault += 5;
	else if (*density < 0.0) *ifault += 6;
	return prbty;
}

double farebrother(double q, double* lambda, unsigned int n)
{
	std::vector<int> Na_mult(n ? n : 1, 1);
	std::vector<double> Ra_delta(n ? n : 1, 0.0);
	double R_mode = 1.0, R_eps = 1e-9, R_density = 0;
	int N_maxit = 100000, N_fault = 0;
	double R_res = ruben(lambda, Na_mult.data(), Ra_delta.data(), (int)n, q,
		&R_mode, &N_maxit, &R_eps, &R_density, &N_fault);
	return 1.0 - R_res;
}

/*
 * Satterthwaite
 */

double satterthwaite(const double* a, unsigned int n, unsigned int df, double* dfOut)
{
	/* The weights repeated df times: N = n df values */
	double N = (double)n * df, R_sum = 0, R_sq = 0;
	for (unsigned int i = 0; i < n; i++) {
		R_sum += a[i] * df;
		R_sq += a[i] * a[i] * df;
	}
	double m = R_sum / N;
	double r = (R_sq / N) / (m * m);
	*dfOut = N / r;
	return m * r;
}

/*
 * Saddlepoint
 */

namespace {

struct xSaddle {
	const double*	lambda;
	unsigned int	n;
	double			x;
};

/* K'(zeta) - x */
double saddleF(double zeta, const xSaddle& X_s)
{
	double R_s = 0;
	for (unsigned int i = 0; i < X_s.n; i++)
		R_s += X_s.lambda[i] / (1 - 2 * zeta * X_s.lambda[i]);
	return R_s - X_s.x;
}

/* Brent's zero finder over [ax, bx] with the end values fa, fb */
double zeroin(double ax, double bx, double fa, double fb, const xSaddle& X_s,
	double tol, int N_maxit)
{
	double a = ax, b = bx, c = a, fc = fa;
	int maxit = N_maxit + 1;
	if (fa == 0.0) return a;
	if (fb == 0.0) return b;
	while (maxit--) {
		double prev_step = b - a;
		if (std::fabs(fc) < std::fabs(fb)) {
			/* b is the best approximation */
			a = b; b = c; c = a;
			fa = fb; fb = fc; fc = fa;
		}
		double tol_act = 2 * DBL_EPSILON * std::fabs(b) + tol / 2;
		double new_step = (c - b) / 2;
		if (std::fabs(new_step) <= tol_act || fb == 0.0) return b;

		/* Interpolation when the previous step was large enough and in
		 * the right direction */
		if (std::fabs(prev_step) >= tol_act && std::fabs(fa) > std::fabs(fb)) {
			double t1, cb = c - b, t2, p, q;
			if (a == c) {
				/* Linear interpolation */
				t1 = fb / fa;
				p = cb * t1;
				q = 1.0 - t1;
			} else {
				/* Inverse quadratic interpolation */
				q = fa / fc;
				t1 = fb / fc;
				t2 = fb / fa;
				p = t2 * (cb * q * (q - t1) - (b - a) * (t1 - 1.0));
				q = (q - 1.0) * (t1 - 1.0) * (t2 - 1.0);
			}
			if (p > 0) q = -q;
			else p = -p;
			if (p < (0.75 * cb * q - std::fabs(tol_act * q) / 2) &&
				p < std::fabs(prev_step * q / 2))
				new_step = p / q;
		}
		if (std::fabs(new_step) < tol_act) new_step = new_step > 0 ? tol_act : -tol_act;
		a = b;
		fa = fb;
		b += new_step;
		fb = saddleF(b, X_s);
		if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
			c = a;
			fc = fa;
		}
	}
	/* Out of iterations: the last iterate */
	return b;
}

} // namespace

namespace {

/* Halting messages of the saddlepoint's root bracket, by status */
const char* const Sa_saddleMsg[] = { "", "lower < upper  is not fulfilled", "f.lower = f(lower) is NA",
	"f.upper = f(upper) is NA", "f() values at end points not of opposite sign" };

/* The saddlepoint P(Q > x) into *Rp (weights scaled in place); 0, or the
 * status of an unusable root bracket */
int saddleCore(double x, double* lambda, unsigned int n, double* Rp)
{
	double d = -KORVAN_INF;
	for (unsigned int i = 0; i < n; i++) if (lambda[i] > d) d = lambda[i];
	double R_sum = 0;
	for (unsigned int i = 0; i < n; i++) {
		lambda[i] /= d;
		R_sum += lambda[i];
	}
	x /= d;

	/* Bracket of the root */
	bool B_neg = false;
	double R_lmin = -KORVAN_INF, R_lmax = KORVAN_INF;
	for (unsigned int i = 0; i < n; i++) {
		double R_v = 1 / (2 * lambda[i]);
		if (lambda[i] < 0) {
			B_neg = true;
			if (R_v > R_lmin) R_lmin = R_v;
		} else if (lambda[i] > 0 && R_v < R_lmax)
			R_lmax = R_v;
	}
	double lower;
	if (B_neg) lower = R_lmin * 0.99999;
	else if (x > R_sum) lower = -0.01;
	else lower = -(double)n / (2 * x);
	double upper = R_lmax * 0.99999;

	if (std::isnan(lower) || std::isnan(upper) || lower >= upper) return 1;
	xSaddle X_s = { lambda, n, x };
	double f_lower = saddleF(lower, X_s);
	if (std::isnan(f_lower)) return 2;
	double f_upper = saddleF(upper, X_s);
	if (std::isnan(f_upper)) return 3;
	if (f_lower * f_upper > 0) return 4;
	double zeta = zeroin(lower, upper, f_lower, f_upper, X_s, 1e-8, 1000);

	double K = 0, K2 = 0;
	for (unsigned int i = 0; i < n; i++) {
		double R_den = 1 - 2 * zeta * lambda[i];
		K += std::log(R_den);
		K2 += lambda[i] * lambda[i] / (R_den * R_den);
	}
	K = -0.5 * K;
	K2 = 2 * K2;
	double w = (zeta > 0 ? 1.0 : zeta < 0 ? -1.0 : 0.0) * std::sqrt(2 * (zeta * x - K));
	double v = zeta * std::sqrt(K2);
	double z = w + std::log(v / w) / w;
	*Rp = pnorm(z, 0, 1, 0, 0);
	return 0;
}

} // namespace

double saddlepoint(double x, double* lambda, unsigned int n)
{
	double R_p = KORVAN_NAN;
	int N_st = saddleCore(x, lambda, n, &R_p);
	if (N_st) utilHalt("uniroot", "%s", Sa_saddleMsg[N_st]);
	return R_p;
}

double saddlepointTail(double x, const double* lambda, unsigned int n)
{
	/* only above the mean, with some positive weight: the upper tail the
	 * inversion could not resolve */
	double R_max = -KORVAN_INF, R_sum = 0;
	for (unsigned int i = 0; i < n; i++) {
		if (!std::isfinite(lambda[i])) return KORVAN_NAN;
		R_max = std::max(R_max, lambda[i]);
		R_sum += lambda[i];
	}
	if (!n || !(R_max > 0) || !(x > R_sum)) return KORVAN_NAN;
	std::vector<double> Ra_l(lambda, lambda + n);
	double R_p = KORVAN_NAN;
	if (saddleCore(x, Ra_l.data(), n, &R_p)) return KORVAN_NAN;
	return R_p;
}

/*
 * Dispatcher
 */

double pchisqsum(double x, double df, double* a, unsigned int n, char lower_tail,
	char method)
{
	/* Satterthwaite value in the requested tail */
	unsigned int N_rep = df >= 1 ? (unsigned int)df : 0;
	double R_dfS;
	double R_scale = satterthwaite(a, n, N_rep, &R_dfS);
	double y = x / R_scale, R_satt;
	if (std::isnan(y) || std::isnan(R_dfS)) R_satt = KORVAN_NAN;
	else if (y > DBL_MAX) R_satt = 0;
	else {
		int N_which = 1, N_status = 0;
		double P = 0, Q = 0, R_bound = 0;
		cdfchi(&N_which, &P, &Q, &y, &R_dfS, &N_status, &R_bound);
		R_satt = N_status ? 1.0 : Q;
	}
	if (lower_tail) R_satt = 1 - R_satt;

	double R_res;
	if (method == 1) {
		bool B_nonpos = false;
		for (unsigned int i = 0; i < n; i++) if (a[i] <= 0) { B_nonpos = true; break; }
		if (B_nonpos) {
			R_res = davies(x, a, n);
			/* The Davies fault value is not a probability: fall back */
			if (R_res == -1.0) R_res = KORVAN_NAN;
		} else
			R_res = farebrother(x, a, n);
	} else if (method == 2) {
		std::vector<double> Ra_rep((size_t)n * N_rep);
		for (unsigned int r = 0, k = 0; r < N_rep; r++)
			for (unsigned int i = 0; i < n; i++) Ra_rep[k++] = a[i];
		R_res = saddlepoint(x, Ra_rep.data(), n * N_rep);
	} else
		return R_satt;
	if (lower_tail) R_res = 1 - R_res;
	return std::isnan(R_res) ? R_satt : R_res;
}

} // namespace PRAXEL
