// Chi-square, noncentral chi-square, normal and Student's t distribution
// functions with parameter inversion (the DCDFLIB 1.1 algorithms, constants,
// tolerances and status codes).
//
// Reentrancy: the published library keeps the state of its searches and
// every intermediate in function-level static storage; here the search state
// is an xCdfSearch record on the caller's stack and all intermediates are
// automatic, so worker threads may call every routine at once.
//
// Departures from the published library, each for a wrong or unusable
// result:
// - the start-value check of the search ends the run through utilHalt
//   ("E0000") instead of printing and exiting by itself;
// - cdfchi mode 1 reports an undeterminable incomplete gamma ratio (above
//   about 1e34 degrees of freedom) as STATUS 10 with P = Q = NaN, where the
//   library returned STATUS 0 with P = 2 and Q unwritten;
// - cumchn clamps its truncated Poisson series into [0, 1] (its complement
//   could come out negative) and, in mode 1 of cdfchn, replaces an upper
//   tail below 1e-2 (where 1 - cum has lost its digits) by the directly
//   summed Poisson mixture of central upper tails;
// - NaN and infinite arguments give NaN or the limiting values instead of
//   endless iterations or undefined integer conversions.
#include "utils/cdflib.h"
#include "utils/incratio.h"
#include "utils/message.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace PRAXEL {

namespace {

const double CDF_NAN = std::numeric_limits<double>::quiet_NaN();

// If either value is NaN the comparison fails and b is returned, here and in fmax1.
inline double fmin1(double a, double b) { return a < b ? a : b; }
inline double fmax1(double a, double b) { return a > b ? a : b; }

/* Upper tail of the noncentral chi-square summed directly as the Poisson
 * mixture of central upper tails, for the far tail where 1 - cum is
 * useless.  Every term is positive, so there is no cancellation. */
double upperChn(double x, double df, double pnonc)
{
	// Caps each direction of the sum; the loops normally end through their own tests on term size.
	const int N_maxTerm = 100000;
	// Needs pnonc > 0 because of the logarithm; chnValue deals with values up to 1e-10 before it
	// gets here.
	double xnonc = pnonc / 2.0, lxn = log(xnonc);
	double R_cent = floor(xnonc);
	double sum = 0.0;
	int ind = 0;
	/* backward from the mode: weights and tails both fall */
	for (int k = 0; k < N_maxTerm; k++) {
		double i = R_cent - k;
		if (i < 0) break;
		double ip1 = i + 1.0;
		// The Poisson weight is formed in logs, since the power and the factorial would overflow
		// on their own for a large index.
		double w = exp(i * lxn - xnonc - alngam(&ip1));
		double a = (df + 2.0 * i) / 2.0, hx = x / 2.0, P, Q = 0.0;
		gratio(&a, &hx, &P, &Q, &ind);
		// gratio marks a ratio it can't determine by a P of 2, which no probability can reach.
		if (P > 1.5) return CDF_NAN;
		double term = w * Q;
		sum += term;
		// A term below 1e-17 of the sum no longer changes a double, and the terms still to come
		// are smaller.
		if (term <= 1e-17 * sum || (w == 0.0 && k > 0)) break;
	}
	/* forward: weights fall geometrically past the mode and bound the
	 * terms, the tails grow */
	for (int k = 1; k < N_maxTerm; k++) {
		double i = R_cent + k;
		double ip1 = i + 1.0;
		double w = exp(i * lxn - xnonc - alngam(&ip1));
		// Tests the weight and not the term: the tails grow in this direction, but none exceeds 1,
		// so the weight bounds the term.
		if (w == 0.0 || w <= 1e-17 * sum) break;
		double a = (df + 2.0 * i) / 2.0, hx = x / 2.0, P, Q = 0.0;
		gratio(&a, &hx, &P, &Q, &ind);
		if (P > 1.5) return CDF_NAN;
		sum += w * Q;
	}
	return sum > 1.0 ? 1.0 : sum;
}

/* Noncentral chi-square value shared by mode 1 and the searches */
int chnValue(double* x, double* df, double* pnonc, double* cum, double* ccum,
	bool B_exactUpper)
{
	// A NaN argument isn't counted as a failure: the values become NaN and the status stays 0.
	if (std::isnan(*x) || std::isnan(*df) || std::isnan(*pnonc)) {
		*cum = *ccum = CDF_NAN;
		return 0;
	}
	if (*x <= 0.0) {
		*cum = 0.0;
		*ccum = 1.0;
		return 0;
	}
	// With practically no noncentrality the central distribution is used, whose upper tail comes
	// straight from gratio and not as 1 - cum.
	if (*pnonc <= 1.0e-10) {
		double hx = *x / 2.0, a = *df / 2.0;
		int ind = 0;
		gratio(&a, &hx, cum, ccum, &ind);
		if (*cum > 1.5) {
			*cum = *ccum = CDF_NAN;
			return 10;
		}
		return 0;
	}
	int N_st = cumchn(x, df, pnonc, cum, ccum);
	// cumchn forms ccum as 1 - cum, so a small upper tail has few digits left. The direct sum
	// costs more, and the searches skip it because they compare cum alone.
	if (N_st == 0 && B_exactUpper && *ccum < 1e-2) {
		double R_q = upperChn(*x, *df, *pnonc);
		if (std::isnan(R_q)) {
			*cum = *ccum = CDF_NAN;
			return 10;
		}
		*ccum = R_q;
	}
	return N_st;
}

} // namespace

/* ---------- Elementary pieces ---------- */

double devlpl(const double a[], int* n, double* x)
{
	// Horner's rule from the highest coefficient down; a[0] is the constant and *n must be at
	// least 1. For { 1, 2, 3 } at 2: 3, then 2 + 6 = 8, then 1 + 16 = 17.
	double term = a[*n - 1];
	for (int i = *n - 2; i >= 0; i--) term = a[i] + term * *x;
	return term;
}

// Rough normal quantile from a rational approximation, good enough to start the Newton steps of
// dinvnr. It works on the smaller tail and restores the sign: p = 0.975 uses z = 0.025 and y =
// 2.716.
double stvaln(double* p)
{
	static const double xden[5] = {
		0.993484626060e-1, 0.588581570495e0, 0.531103462366e0, 0.103537752850e0,
		0.38560700634e-2 };
	static const double xnum[5] = {
		-0.322232431088e0, -1.000000000000e0, -0.342242088547e0,
		-0.204231210125e-1, -0.453642210148e-4 };
	int K1 = 5;
	double sign, z, y;
	if (*p <= 0.5) {
		sign = -1.0;
		z = *p;
	} else {
		sign = 1.0;
		z = 1.0 - *p;
	}
	y = sqrt(-(2.0 * log(z)));
	double r = y + devlpl(xnum, &K1, &y) / devlpl(xden, &K1, &y);
	return sign * r;
}

// Gives both tails of the standard normal from three rational approximations, for |x| up to
// 0.66291, up to about 5.657, and beyond. Both tails are returned so that callers need not
// subtract a value near 1 from 1.
void cumnor(double* arg, double* result, double* ccum)
{
	static const double a[5] = {
		2.2352520354606839287e00, 1.6102823106855587881e02, 1.0676894854603709582e03,
		1.8154981253343561249e04, 6.5682337918207449113e-2 };
	static const double b[4] = {
		4.7202581904688241870e01, 9.7609855173777669322e02, 1.0260932208618978205e04,
		4.5507789335026729956e04 };
	static const double c[9] = {
		3.9894151208813466764e-1, 8.8831497943883759412e00, 9.3506656132177855979e01,
		5.9727027639480026226e02, 2.4945375852903726711e03, 6.8481904505362823326e03,
		1.1602651437647350124e04, 9.8427148383839780218e03, 1.0765576773720192317e-8 };
	static const double d[8] = {
		2.2266688044328115691e01, 2.3538790178262499861e02, 1.5193775994075548050e03,
		6.4855582982667607550e03, 1.8615571640885098091e04, 3.4900952721145977266e04,
		3.8912003286093271411e04, 1.9685429676859990727e04 };
	static const double p[6] = {
		2.1589853405795699e-1, 1.274011611602473639e-1, 2.2235277870649807e-2,
		1.421619193227893466e-3, 2.9112874951168792e-5, 2.307344176494017303e-2 };
	static const double q[5] = {
		1.28426009614491121e00, 4.68238212480865118e-1, 6.59881378689285515e-2,
		3.78239633202758244e-3, 7.29751555083966205e-5 };
	const double half = 0.5, one = 1.0, sixten = 1.60, sqrpi = 3.9894228040143267794e-1,
		thrsh = 0.66291e0, root32 = 5.656854248e0;
	double del, eps, temp, x, xden, xnum, y, xsq, min;

	x = *arg;
	if (std::isnan(x)) {
		*result = *ccum = x;
		return;
	}
	// Handled before the approximations, where the far branch would compute infinity minus
	// infinity.
	if (std::isinf(x)) {
		*result = x > 0 ? 1.0 : 0.0;
		*ccum = x > 0 ? 0.0 : 1.0;
		return;
	}
	eps = spmpar(1) * 0.5;
	min = spmpar(2);
	y = fabs(x);
	if (y <= thrsh) {
		xsq = 0.0;
		// For a tiny x the square stays 0: it couldn't change the result and might underflow.
		if (y > eps) xsq = x * x;
		xnum = a[4] * xsq;
		xden = xsq;
		for (int i = 0; i < 3; i++) {
			xnum = (xnum + a[i]) * xsq;
			xden = (xden + b[i]) * xsq;
		}
		temp = x * (xnum + a[3]) / (xden + b[3]);
		*result = half + temp;
		*ccum = half - temp;
	} else if (y <= root32) {
		xnum = c[8] * y;
		xden = y;
		for (int i = 0; i < 7; i++) {
			xnum = (xnum + c[i]) * y;
			xden = (xden + d[i]) * y;
		}
		*result = (xnum + c[7]) / (xden + d[7]);
		/* the published factor is 1.6 here (not 16); kept */
		xsq = trunc(y * sixten) / sixten;
		// Splits y * y into xsq * xsq plus a small rest, which limits the rounding error in the
		// exponential. For y = 2, xsq = 3 / 1.6 = 1.875 and del = 0.125 * 3.875 = 0.484375;
		// 3.515625 + 0.484375 = 4.
		del = (y - xsq) * (y + xsq);
		*result = exp(-xsq * xsq * half) * exp(-del * half) * *result;
		*ccum = one - *result;
		// Up to here result is the tail beyond |x|, which is the lower tail for a negative x; a
		// positive x needs the two swapped.
		if (x > 0.0) {
			temp = *result;
			*result = *ccum;
			*ccum = temp;
		}
	} else {
		// The far tail is expanded in 1 / x^2, which is small here.
		xsq = one / (x * x);
		xnum = p[5] * xsq;
		xden = xsq;
		for (int i = 0; i < 4; i++) {
			xnum = (xnum + p[i]) * xsq;
			xden = (xden + q[i]) * xsq;
		}
		*result = xsq * (xnum + p[4]) / (xden + q[4]);
		*result = (sqrpi - *result) / y;
		xsq = trunc(x * sixten) / sixten;
		del = (x - xsq) * (x + xsq);
		*result = exp(-xsq * xsq * half) * exp(-del * half) * *result;
		*ccum = one - *result;
		if (x > 0.0) {
			temp = *result;
			*result = *ccum;
			*ccum = temp;
		}
	}
	// Values below the smallest normal number are flushed to 0.
	if (*result < min) *result = 0.0;
	if (*ccum < min) *ccum = 0.0;
}

// Newton's method for the normal quantile, run on the smaller of p and q where the digits are; by
// symmetry the sign is flipped when q was used.
double dinvnr(double* p, double* q)
{
	const int maxit = 100;
	const double eps = 1.0e-13, r2pi = 0.3989422804014326e0, nhalf = -0.5;
	int qporq = *p <= *q;
	double pp = qporq ? *p : *q;
	double strtx = stvaln(&pp), xcur = strtx, cum, ccum, dx;
	for (int i = 1; i <= maxit; i++) {
		cumnor(&xcur, &cum, &ccum);
		// The divisor is the normal density, the derivative of cum.
		dx = (cum - pp) / (r2pi * exp(nhalf * xcur * xcur));
		xcur -= dx;
		if (fabs(dx / xcur) < eps) return qporq ? xcur : -xcur;
	}
	// Without convergence in 100 steps the starting approximation is returned, with no signal to
	// the caller.
	return qporq ? strtx : -strtx;
}

// Approximates Student's t quantile by the normal quantile plus four corrections in powers of
// 1/df. The first is (x^2 + 1) x / (4 df). cdft uses it as the start of its search.
double dt1(double* p, double* q, double* df)
{
	static const double coef[4][5] = {
		{ 1.0, 1.0, 0.0, 0.0, 0.0 },
		{ 3.0, 16.0, 5.0, 0.0, 0.0 },
		{ -15.0, 17.0, 19.0, 3.0, 0.0 },
		{ -945.0, -1920.0, 1482.0, 776.0, 79.0 } };
	static const double denom[4] = { 4.0, 96.0, 384.0, 92160.0 };
	static const int ideg[4] = { 2, 3, 4, 5 };
	double x = fabs(dinvnr(p, q)), xx = x * x, sum = x, denpow = 1.0, term;
	for (int i = 0; i < 4; i++) {
		// Number of coefficients in this row; the zeros that pad the row after them aren't read.
		int n = ideg[i];
		term = devlpl(&coef[i][0], &n, &xx);
		denpow *= *df;
		sum += term * x / (denpow * denom[i]);
	}
	return *p >= 0.5 ? sum : -sum;
}

void cumgam(double* x, double* a, double* cum, double* ccum)
{
	if (*x <= 0.0) {
		*cum = 0.0;
		*ccum = 1.0;
		return;
	}
	int ind = 0;
	// Mind the order: gratio takes the shape first and the point second, the reverse of this
	// function.
	gratio(a, x, cum, ccum, &ind);
}

void cumchi(double* x, double* df, double* cum, double* ccum)
{
	// A chi-square with df degrees of freedom is a gamma variable of shape df / 2 taken at x / 2.
	double a = *df * 0.5, xx = *x * 0.5;
	cumgam(&xx, &a, cum, ccum);
}

// y has to be 1 - x. It is passed separately so that neither loses digits when the other is close
// to 1.
void cumbet(double* x, double* y, double* a, double* b, double* cum,
	double* ccum)
{
	if (*x <= 0.0) {
		*cum = 0.0;
		*ccum = 1.0;
		return;
	}
	if (*y <= 0.0) {
		*cum = 1.0;
		*ccum = 0.0;
		return;
	}
	int ierr;
	bratio(a, b, x, y, cum, ccum, &ierr);
}

void cumt(double* t, double* df, double* cum, double* ccum)
{
	if (std::isnan(*t) || std::isnan(*df)) {
		*cum = *ccum = CDF_NAN;
		return;
	}
	if (std::isinf(*t)) {
		*cum = *t > 0 ? 1.0 : 0.0;
		*ccum = *t > 0 ? 0.0 : 1.0;
		return;
	}
	// Must come before the quotients below, where df / (df + t^2) would be infinity over infinity.
	if (std::isinf(*df)) {
		/* the normal limit */
		cumnor(t, cum, ccum);
		return;
	}
	// xx and yy are both formed as quotients, so yy keeps its digits for a small t. The beta
	// probability a is the chance of exceeding |t| on either side, and each tail gets half of it.
	double tt = *t * *t, dfptt = *df + tt, xx = *df / dfptt, yy = tt / dfptt,
		T1 = 0.5 * *df, K2 = 0.5, a, oma;
	cumbet(&xx, &yy, &T1, &K2, &a, &oma);
	// At t = 0 the beta value is 1 and its complement 0, so both tails come out as 0.5.
	if (*t <= 0.0) {
		*cum = 0.5 * a;
		*ccum = oma + *cum;
	} else {
		*ccum = 0.5 * a;
		*cum = oma + *ccum;
	}
}

// Sums central chi-square probabilities at df + 2i, weighted by Poisson probabilities of mean
// pnonc / 2, outward from the index near that mean. Returns 0, or 10 when the central ratio can't
// be determined.
int cumchn(double* x, double* df, double* pnonc, double* cum, double* ccum)
{
	const double eps = 1.0e-5;
	const int ntired = 1000;
	double xnonc, chid2, lfact, centwt, pcent, pccent, dfd2, centaj, sum,
		sumadj, adj, wt, term = 0.0, T1;
	int64_t icent, i;
	int iterb, iterf;

	if (std::isnan(*x) || std::isnan(*df) || std::isnan(*pnonc)) {
		*cum = *ccum = CDF_NAN;
		return 0;
	}
	if (*x <= 0.0) {
		*cum = 0.0;
		*ccum = 1.0;
		return 0;
	}
	if (*pnonc <= 1.0e-10) {
		cumchi(x, df, cum, ccum);
		if (*cum > 1.5) {
			*cum = *ccum = CDF_NAN;
			return 10;
		}
		return 0;
	}
	if (std::isinf(*pnonc)) {
		/* all the mass has moved to infinity */
		*cum = 0.0;
		*ccum = 1.0;
		return 0;
	}
	xnonc = *pnonc / 2.0;
	/* a 64-bit index: the series reaches noncentralities beyond 2^32 */
	icent = xnonc < 9.0e18 ? (int64_t)xnonc : (int64_t)9.0e18;
	// The backward loop runs its body before testing, so it needs an index to step down to. With
	// pnonc = 1 the centre becomes 1 and the backward pass adds the term of index 0.
	if (icent == 0) icent = 1;
	chid2 = *x / 2.0;
	T1 = (double)(icent + 1);
	lfact = alngam(&T1);
	centwt = exp(-xnonc + (double)icent * log(xnonc) - lfact);
	T1 = *df + 2.0 * (double)icent;
	// The one central probability that is computed in full; the loops derive its neighbours from
	// it by adding or subtracting adjustments.
	cumchi(x, &T1, &pcent, &pccent);
	if (pcent > 1.5) {
		*cum = *ccum = CDF_NAN;
		return 10;
	}
	dfd2 = (*df + 2.0 * (double)icent) / 2.0;
	T1 = 1.0 + dfd2;
	lfact = alngam(&T1);
	// The gap between the central probabilities at this index and the next, (x/2)^d e^(-x/2) /
	// Gamma(d + 1) with d = dfd2.
	centaj = exp(dfd2 * log(chid2) - chid2 - lfact);
	sum = centwt * pcent;

	/* backward from the central term */
	sumadj = 0.0;
	adj = centaj;
	wt = centwt;
	i = icent;
	iterb = 0;
	// Ends at index 0, after 1001 terms, when the sum is below 1e-20, or when a term falls under
	// 1e-5 of the sum.
	do {
		dfd2 = (*df + 2.0 * (double)i) / 2.0;
		// Uses the index before it is lowered: this turns the gap above i into the gap below it,
		// which has to be added to reach the probability at i - 1.
		adj = adj * dfd2 / chid2;
		sumadj += adj;
		wt *= (double)i / xnonc;
		term = wt * (pcent + sumadj);
		sum += term;
		i -= 1;
		iterb += 1;
	} while (!(iterb > ntired || sum < 1.0e-20 || term < eps * sum || i == 0));

	/* forward */
	iterf = 0;
	// The first forward term already lies one gap below the centre, so sumadj starts at centaj and
	// not at 0 as in the backward pass.
	sumadj = adj = centaj;
	wt = centwt;
	i = icent;
	do {
		wt *= xnonc / (double)(i + 1);
		term = wt * (pcent - sumadj);
		sum += term;
		i += 1;
		dfd2 = (*df + 2.0 * (double)i) / 2.0;
		// Prepared after the term is added and with the raised index, for use in the next round.
		adj = adj * chid2 / dfd2;
		sumadj += adj;
		iterf += 1;
	} while (!(iterf > ntired || sum < 1.0e-20 || term < eps * sum));

	/* the truncated series may step outside [0, 1] */
	if (!(sum >= 0.0)) sum = sum < 0.0 ? 0.0 : sum;
	// A NaN sum passes both clamps unchanged and so reaches the caller.
	if (sum > 1.0) sum = 1.0;
	*cum = sum;
	*ccum = 0.5 + (0.5 - *cum);
	return 0;
}

/* ---------- Reverse-communication search ---------- */

void dstinv(xCdfSearch* S, double* zsmall, double* zbig, double* zabsst,
	double* zrelst, double* zstpmu, double* zabsto, double* zrelto)
{
	// Stores the limits, step rule and tolerances that dinvr reads on its later calls. It must run
	// before the first dinvr call, which the caller makes with status 0.
	S->sm = *zsmall;
	S->big = *zbig;
	S->absstp = *zabsst;
	S->relstp = *zrelst;
	S->stpmul = *zstpmu;
	S->abstol = *zabsto;
	S->reltol = *zrelto;
	S->N_resume = 0;
	S->N_zresume = 0;
}

void dstzr(xCdfSearch* S, double* zxlo, double* zxhi, double* zabstl,
	double* zreltl)
{
	// Sets the interval and tolerances for dzror; dinvr calls it once it has a bracket.
	S->xxlo = *zxlo;
	S->xxhi = *zxhi;
	S->zabstol = *zabstl;
	S->zreltol = *zreltl;
	S->N_zresume = 0;
}

void dzror(xCdfSearch* S, int* status, double* x, double* fx, double* xlo,
	double* xhi, int* qleft, int* qhi)
{
	// Status 0 starts a new search. On status 1 the caller has evaluated the function at *x, and
	// N_zresume names the place to go on from. Whatever must survive between calls lives in S,
	// since locals are lost on return.
	if (*status > 0) {
		switch (S->N_zresume) {
		case 1: goto L10;
		case 2: goto L20;
		case 3: goto L200;
		default: break;
		}
	}
	*xlo = S->xxlo;
	*xhi = S->xxhi;
	S->b = *x = *xlo;
	S->N_zresume = 1;
	*status = 1;
	return;
L10:
	S->fb = *fx;
	*xlo = *xhi;
	S->a = *x = *xlo;
	S->N_zresume = 2;
	*status = 1;
	return;
L20:
	/* f(xxlo) and f(xxhi) must have opposite signs */
	if (S->fb < 0.0 && *fx < 0.0) {
		*status = -1;
		*qleft = *fx < S->fb;
		*qhi = 0;
		return;
	}
	if (S->fb > 0.0 && *fx > 0.0) {
		*status = -1;
		*qleft = *fx > S->fb;
		*qhi = 1;
		return;
	}
	// b holds the lower end and a the upper one, with function values of opposite sign or zero.
	S->fa = *fx;
	S->first = 1;
L70:
	// Takes a as the point on the other side of the zero from b, and restarts the count of steps
	// without a bisection.
	S->c = S->a;
	S->fc = S->fa;
	S->ext = 0;
L80:
	// Keeps b as the end with the smaller function value, since it is the current best estimate
	// and the point the next step starts from.
	if (fabs(S->fc) < fabs(S->fb)) {
		if (S->c != S->a) {
			S->d = S->a;
			S->fd = S->fa;
		}
		S->a = S->b;
		S->fa = S->fb;
		*xlo = S->c;
		S->b = *xlo;
		S->fb = S->fc;
		S->c = S->a;
		S->fc = S->fa;
	}
	S->tol = 0.5 * fmax1(S->zabstol, S->zreltol * fabs(*xlo));
	S->m = (S->c + S->b) * 0.5;
	S->mb = S->m - S->b;
	// Written as a negation so that a NaN width also ends the loop.
	if (!(fabs(S->mb) > S->tol)) goto L240;
	// After more than three interpolated steps in a row the interval is halved, so slow
	// interpolation can't stall the search.
	if (S->ext > 3) {
		S->w = S->mb;
	} else {
		// Gives the smallest step the direction towards c, so that using it moves into the
		// bracket.
		S->tol = S->mb < 0 ? -fabs(S->tol) : fabs(S->tol);
		S->p = (S->b - S->a) * S->fb;
		if (S->first) {
			// With two points known the step is a secant; from the next round on d gives a third
			// point for the rational interpolation.
			S->q = S->fa - S->fb;
			S->first = 0;
		} else {
			S->fdb = (S->fd - S->fb) / (S->d - S->b);
			S->fda = (S->fd - S->fa) / (S->d - S->a);
			S->p = S->fda * S->p;
			S->q = S->fdb * S->fa - S->fda * S->fb;
		}
		// Makes p non-negative, so that the comparisons with q below also reject a step in the
		// wrong direction.
		if (S->p < 0.0) {
			S->p = -S->p;
			S->q = -S->q;
		}
		if (S->ext == 3) S->p *= 2.0;
		// Moves by at least the tolerance, takes the interpolated step if it stays short of the
		// midpoint, and otherwise goes to the midpoint.
		if (S->p * 1.0 == 0.0 || S->p <= S->q * S->tol)
			S->w = S->tol;
		else if (S->p < S->mb * S->q)
			S->w = S->p / S->q;
		else
			S->w = S->mb;
	}
	// Shifts the history before b moves: d takes the old a and a the old b.
	S->d = S->a;
	S->fd = S->fa;
	S->a = S->b;
	S->fa = S->fb;
	S->b += S->w;
	*xlo = S->b;
	*x = *xlo;
	S->N_zresume = 3;
	*status = 1;
	return;
L200:
	S->fb = *fx;
	// If b has come to the same side as c, the two no longer enclose the zero and c is replaced by
	// a.
	if (S->fc * S->fb >= 0.0) goto L70;
	if (S->w == S->mb) S->ext = 0;
	else S->ext += 1;
	goto L80;
L240:
	*xhi = S->c;
	S->qrzero = (S->fc >= 0.0 && S->fb <= 0.0) || (S->fc < 0.0 && S->fb >= 0.0);
	*status = S->qrzero ? 0 : -1;
}

void dinvr(xCdfSearch* S, int* status, double* x, double* fx, int* qleft,
	int* qhi)
{
	// Same protocol as dzror: start with status 0 and the first guess in *x, then evaluate and
	// call again while status is 1. At the end 0 means found and -1 means no zero within the
	// limits, with qleft telling the side.
	if (*status > 0) {
		switch (S->N_resume) {
		case 1: goto L10;
		case 2: goto L20;
		case 3: goto L90;
		case 4: goto L130;
		case 5: goto L200;
		case 6: goto L270;
		default: break;
		}
	}
	// The negated test also stops the run on a NaN start.
	if (!(S->sm <= *x && *x <= S->big))
		utilHalt("E0000", " SMALL, X, BIG not monotone in INVR");
	S->xsave = *x;
	/* SMALL and BIG must bound the zero; QINCR from their values */
	*x = S->sm;
	S->N_resume = 1;
	*status = 1;
	return;
L10:
	S->fsmall = *fx;
	*x = S->big;
	S->N_resume = 2;
	*status = 1;
	return;
L20:
	S->fbig = *fx;
	// The direction is learnt from the two limits, so callers may pass a rising or a falling
	// function.
	S->qincr = S->fbig > S->fsmall;
	if (S->qincr) {
		// A rising function already positive at the lower limit has its zero, if there is one, to
		// the left of the range; the other three cases follow the same reasoning.
		if (S->fsmall > 0.0) {
			*status = -1;
			*qleft = *qhi = 1;
			return;
		}
		if (S->fbig < 0.0) {
			*status = -1;
			*qleft = *qhi = 0;
			return;
		}
	} else {
		if (S->fsmall < 0.0) {
			*status = -1;
			*qleft = 1;
			*qhi = 0;
			return;
		}
		if (S->fbig > 0.0) {
			*status = -1;
			*qleft = 0;
			*qhi = 1;
			return;
		}
	}
	*x = S->xsave;
	// With the 0.5 and 0.5 used by the callers here, a start at 5 gives a first step of 2.5.
	S->step = fmax1(S->absstp, S->relstp * fabs(*x));
	S->N_resume = 3;
	*status = 1;
	return;
L90:
	S->yy = *fx;
	if (S->yy == 0.0) {
		*status = 0;
		return;
	}
	// True when the zero lies above the start, judged from the sign and the direction.
	S->qup = (S->qincr && S->yy < 0.0) || (!S->qincr && S->yy > 0.0);
	if (S->qup) {
		/* step higher */
		S->xlb = S->xsave;
		S->xub = fmin1(S->xlb + S->step, S->big);
		goto L120;
	}
	/* step lower */
	S->xub = S->xsave;
	S->xlb = fmax1(S->xub - S->step, S->sm);
	goto L190;
L120:
	*x = S->xub;
	S->N_resume = 4;
	*status = 1;
	return;
L130:
	S->yy = *fx;
	S->qbdd = (S->qincr && S->yy >= 0.0) || (!S->qincr && S->yy <= 0.0);
	S->qlim = S->xub >= S->big;
	S->qcond = S->qbdd || S->qlim;
	if (!S->qcond) {
		// Steps grow by stpmul so that distant zeros are reached quickly: from 5 with factor 5 the
		// points are 7.5, 20 and 82.5. The old upper end becomes the new lower one, which keeps
		// the bracket narrow.
		S->step = S->stpmul * S->step;
		S->xlb = S->xub;
		S->xub = fmin1(S->xlb + S->step, S->big);
		goto L120;
	}
	// The limit was reached without a change of sign, so the search gives up there.
	if (S->qlim && !S->qbdd) {
		*status = -1;
		*qleft = 0;
		*qhi = !S->qincr;
		*x = S->big;
		return;
	}
	goto L240;
L190:
	*x = S->xlb;
	S->N_resume = 5;
	*status = 1;
	return;
L200:
	S->yy = *fx;
	S->qbdd = (S->qincr && S->yy <= 0.0) || (!S->qincr && S->yy >= 0.0);
	S->qlim = S->xlb <= S->sm;
	S->qcond = S->qbdd || S->qlim;
	if (!S->qcond) {
		S->step = S->stpmul * S->step;
		// Mirror of the upward walk: the old lower end becomes the upper one.
		S->xub = S->xlb;
		S->xlb = fmax1(S->xub - S->step, S->sm);
		goto L190;
	}
	if (S->qlim && !S->qbdd) {
		*status = -1;
		*qleft = 1;
		*qhi = S->qincr;
		*x = S->sm;
		return;
	}
L240:
	/* [xlb, xub] brackets the zero */
	dstzr(S, &S->xlb, &S->xub, &S->abstol, &S->reltol);
	*status = 0;
L260:
	// The first pass enters with status 0 and starts dzror afresh; later passes arrive through
	// L270 with status 1 and resume it.
	dzror(S, status, x, fx, &S->xlo, &S->xhi, &S->qdum1, &S->qdum2);
	if (*status == 1) {
		S->N_resume = 6;
		*status = 1;
		return;
	}
	*x = S->xlo;
	*status = 0;
	return;
L270:
	goto L260;
}

/* ---------- Public routines ---------- */

void cdfchi(int* which, double* p, double* q, double* x, double* df,
	int* status, double* bound)
{
	// which selects the unknown: 1 for p and q, 2 for x, 3 for df. On a bad argument status is
	// negative and bound holds the limit that was broken.
	const double tol = 1.0e-8, atol = 1.0e-50, zero = 1.0e-300, inf = 1.0e300;
	double K2 = 0.0, K4 = 0.5, K5 = 5.0, T3, T6, T7, fx, cum, ccum, porq = 0.0;
	int qporq = 0, qhi = 0, qleft = 0;
	xCdfSearch S;

	if (*which < 1 || *which > 3) {
		*bound = *which < 1 ? 1.0 : 3.0;
		*status = -1;
		return;
	}
	if (*which != 1) {
		if (*p < 0.0 || *p > 1.0) {
			*bound = *p < 0.0 ? 0.0 : 1.0;
			*status = -2;
			return;
		}
		// q = 0 is refused although p = 0 is accepted: it would ask for an infinite x.
		if (*q <= 0.0 || *q > 1.0) {
			*bound = *q <= 0.0 ? 0.0 : 1.0;
			*status = -3;
			return;
		}
	}
	if (*which != 2 && *x < 0.0) {
		*bound = 0.0;
		*status = -4;
		return;
	}
	if (*which != 3 && *df <= 0.0) {
		*bound = 0.0;
		*status = -5;
		return;
	}
	if (*which != 1) {
		double pq = *p + *q;
		// p and q must add up to 1 within three machine epsilons. Subtracting 0.5 twice keeps the
		// difference exact near 1.
		if (fabs(pq - 0.5 - 0.5) > 3.0 * spmpar(1)) {
			*bound = pq < 0.0 ? 0.0 : 1.0;
			*status = 3;
			return;
		}
		qporq = *p <= *q;
		porq = qporq ? *p : *q;
	}
	if (*which == 1) {
		*status = 0;
		cumchi(x, df, &cum, &ccum);
		// The negated test lets NaN in as well; a NaN argument keeps status 0, while an
		// undeterminable ratio gets 10.
		if (!(cum <= 1.5)) {
			/* undeterminable ratio (or a NaN argument) */
			*p = *q = CDF_NAN;
			if (cum > 1.5) *status = 10;
			return;
		}
		*p = cum;
		*q = ccum;
		return;
	}
	// Points at the unknown itself, so the search writes its trial values where cumchi reads them.
	double* R_par = *which == 2 ? x : df;
	*R_par = 5.0;
	T3 = inf;
	T6 = atol;
	T7 = tol;
	if (*which == 2) {
		dstinv(&S, &K2, &T3, &K4, &K4, &K5, &T6, &T7);
	} else {
		// Degrees of freedom must stay positive, so their search starts at 1e-300 where that for x
		// may start at 0.
		double T8 = zero;
		dstinv(&S, &T8, &T3, &K4, &K4, &K5, &T6, &T7);
	}
	*status = 0;
	// fx isn't set yet; with status 0 dinvr doesn't read it.
	dinvr(&S, status, R_par, &fx, &qleft, &qhi);
	while (*status == 1) {
		cumchi(x, df, &cum, &ccum);
		if (cum > 1.5) {
			*status = 10;
			return;
		}
		// Matches the smaller of the two tails. For p near 1 the difference cum - p would have
		// lost the digits that q still carries.
		fx = qporq ? cum - *p : ccum - *q;
		(void)porq;
		dinvr(&S, status, R_par, &fx, &qleft, &qhi);
	}
	if (*status == -1) {
		if (qleft) {
			*status = 1;
			*bound = *which == 2 ? 0.0 : zero;
		} else {
			*status = 2;
			*bound = inf;
		}
	}
}

void cdfchn(int* which, double* p, double* q, double* x, double* df,
	double* pnonc, int* status, double* bound)
{
	const double tent4 = 1.0e4, tol = 1.0e-8, atol = 1.0e-50, zero = 1.0e-300,
		one = 1.0 - 1.0e-16, inf = 1.0e300;
	double K0 = 0.0, K3 = 0.5, K4 = 5.0, Tsm, Tbig, Tatol = atol, Ttol = tol,
		fx, cum, ccum;
	int qhi = 0, qleft = 0;
	xCdfSearch S;

	if (*which < 1 || *which > 4) {
		*bound = *which < 1 ? 1.0 : 4.0;
		*status = -1;
		return;
	}
	// For the inversions q is neither checked nor used, and p may not exceed 1 - 1e-16.
	if (*which != 1 && (*p < 0.0 || *p > one)) {
		*bound = *p < 0.0 ? 0.0 : one;
		*status = -2;
		return;
	}
	if (*which != 2 && *x < 0.0) {
		*bound = 0.0;
		*status = -4;
		return;
	}
	if (*which != 3 && *df <= 0.0) {
		*bound = 0.0;
		*status = -5;
		return;
	}
	if (*which != 4 && *pnonc < 0.0) {
		*bound = 0.0;
		*status = -6;
		return;
	}
	// true asks for the directly summed upper tail, which counts here because q is a result.
	if (*which == 1) {
		*status = chnValue(x, df, pnonc, &cum, &ccum, true);
		*p = cum;
		*q = ccum;
		return;
	}
	double* R_par;
	double R_lowBound;
	double R_highBound = inf;
	if (*which == 2) {
		R_par = x;
		Tsm = K0;
		Tbig = inf;
		R_lowBound = 0.0;
	} else if (*which == 3) {
		R_par = df;
		Tsm = zero;
		Tbig = inf;
		R_lowBound = zero;
	} else {
		// The noncentrality is sought up to 1e4, a far lower ceiling than the 1e300 for x and df.
		R_par = pnonc;
		Tsm = K0;
		Tbig = tent4;
		R_lowBound = zero;
		R_highBound = tent4;
	}
	*R_par = 5.0;
	dstinv(&S, &Tsm, &Tbig, &K3, &K3, &K4, &Tatol, &Ttol);
	*status = 0;
	dinvr(&S, status, R_par, &fx, &qleft, &qhi);
	while (*status == 1) {
		chnValue(x, df, pnonc, &cum, &ccum, false);
		fx = cum - *p;
		dinvr(&S, status, R_par, &fx, &qleft, &qhi);
	}
	if (*status == -1) {
		if (qleft) {
			*status = 1;
			*bound = R_lowBound;
		} else {
			*status = 2;
			*bound = R_highBound;
		}
	}
}

void cdfnor(int* which, double* p, double* q, double* x, double* mean,
	double* sd, int* status, double* bound)
{
	double z;
	*status = 0;
	if (*which < 1 || *which > 4) {
		*bound = *which < 1 ? 1.0 : 4.0;
		*status = -1;
		return;
	}
	if (*which != 1) {
		if (*p <= 0.0 || *p > 1.0) {
			*bound = *p <= 0.0 ? 0.0 : 1.0;
			*status = -2;
			return;
		}
		if (*q <= 0.0 || *q > 1.0) {
			*bound = *q <= 0.0 ? 0.0 : 1.0;
			*status = -3;
			return;
		}
		double pq = *p + *q;
		if (fabs(pq - 0.5 - 0.5) > 3.0 * spmpar(1)) {
			*bound = pq < 0.0 ? 0.0 : 1.0;
			*status = 3;
			return;
		}
	}
	// With which = 4 sd is the result, so its old content isn't checked.
	if (*which != 4 && *sd <= 0.0) {
		*bound = 0.0;
		*status = -6;
		return;
	}
	// No search is needed: x, mean and sd are tied by z = (x - mean) / sd, so each unknown follows
	// from the quantile z.
	if (*which == 1) {
		z = (*x - *mean) / *sd;
		cumnor(&z, p, q);
	} else if (*which == 2) {
		z = dinvnr(p, q);
		*x = *sd * z + *mean;
	} else if (*which == 3) {
		z = dinvnr(p, q);
		*mean = *x - *sd * z;
	} else {
		z = dinvnr(p, q);
		*sd = (*x - *mean) / z;
	}
}

void cdft(int* which, double* p, double* q, double* t, double* df,
	int* status, double* bound)
{
	const double tol = 1.0e-8, atol = 1.0e-50, zero = 1.0e-300, inf = 1.0e300,
		maxdf = 1.0e10;
	double K4 = 0.5, K5 = 5.0, Tsm, Tbig, Tatol = atol, Ttol = tol, fx, cum,
		ccum;
	int qporq = 0, qhi = 0, qleft = 0;
	xCdfSearch S;

	if (*which < 1 || *which > 3) {
		*bound = *which < 1 ? 1.0 : 3.0;
		*status = -1;
		return;
	}
	if (*which != 1) {
		// p = 0 is refused here, unlike in cdfchi, since t would be minus infinity.
		if (*p <= 0.0 || *p > 1.0) {
			*bound = *p <= 0.0 ? 0.0 : 1.0;
			*status = -2;
			return;
		}
		if (*q <= 0.0 || *q > 1.0) {
			*bound = *q <= 0.0 ? 0.0 : 1.0;
			*status = -3;
			return;
		}
	}
	if (*which != 3 && *df <= 0.0) {
		*bound = 0.0;
		*status = -5;
		return;
	}
	if (*which != 1) {
		double pq = *p + *q;
		if (fabs(pq - 0.5 - 0.5) > 3.0 * spmpar(1)) {
			*bound = pq < 0.0 ? 0.0 : 1.0;
			*status = 3;
			return;
		}
		qporq = *p <= *q;
	}
	if (*which == 1) {
		cumt(t, df, p, q);
		*status = 0;
		return;
	}
	double* R_par;
	double R_low, R_high;
	if (*which == 2) {
		// Starts from the expansion in dt1 and not from 5, as the quantile may have either sign;
		// the limits are symmetric for the same reason.
		R_par = t;
		*t = dt1(p, q, df);
		Tsm = -inf;
		Tbig = inf;
		R_low = -inf;
		R_high = inf;
	} else {
		R_par = df;
		*df = 5.0;
		Tsm = zero;
		// Degrees of freedom are sought up to 1e10; beyond that the search ends with status 2 and
		// this value in bound.
		Tbig = maxdf;
		R_low = zero;
		R_high = maxdf;
	}
	dstinv(&S, &Tsm, &Tbig, &K4, &K4, &K5, &Tatol, &Ttol);
	*status = 0;
	dinvr(&S, status, R_par, &fx, &qleft, &qhi);
	while (*status == 1) {
		cumt(t, df, &cum, &ccum);
		fx = qporq ? cum - *p : ccum - *q;
		dinvr(&S, status, R_par, &fx, &qleft, &qhi);
	}
	if (*status == -1) {
		if (qleft) {
			*status = 1;
			*bound = R_low;
		} else {
			*status = 2;
			*bound = R_high;
		}
	}
}

} // namespace PRAXEL
