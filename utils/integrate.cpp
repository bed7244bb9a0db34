// Adaptive quadrature: QUADPACK's DQAGS and DQAGI as R's integrate() uses
// them (vectorised integrand, R's constants and error-code mapping).
//
// The integrators keep their published structure: 1-based work arrays
// (pointers shifted by one), the bisection of the interval with the largest
// error, the roundoff counters, the epsilon-algorithm extrapolation and the
// final mapping of the internal codes to 0..6.  Nothing is shared between
// calls except the read-only rule tables.
#include "utils/integrate.h"
#include "utils/stat.h"
#include "utils/message.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace PRAXEL {

// Indexed directly by the ier value of a result, so the order must match the public codes that
// adaptive produces at L130.
const char* const S_intgMessage[7] = {
	"OK",
	"maximum number of subdivisions reached",
	"roundoff error was detected",
	"extremely bad integrand behavior",
	"roundoff error is detected in the extrapolation table",
	"the integral is probably divergent",
	"the input is invalid",
};

namespace {

/* R's constants */
const double	EPMACH	= 2.220446049250313e-16;
// Guards the error floor in both rules: 50 * EPMACH * resabs is applied only when that product
// stays above UFLOW.
const double	UFLOW	= 2.2250738585072014e-308;
// Doubles as the marker for "no extrapolated result yet". adaptive tests abserr for exact equality
// with it, so DQELG must hand back this same value.
const double	OFLOW	= DBL_MAX;
/* Bounds of the first DQAGI rule application */
const double	C_ZERO	= 0.;
const double	C_ONE	= 1.;

} // namespace

/*
 * Evaluation bridge
 */

void Rintfn(double* Ra_x, int N_n, _xIntgInp* Xp_inp)
{
	// Frees the buffer of the previous call, so before the first call the field must be null or
	// come from new[]. The latest buffer stays attached to Xp_inp on return.
	delete[] Xp_inp->buffer;
	Xp_inp->buffer = new (std::nothrow) double[N_n];
	if (!Xp_inp->buffer)
		utilHaltFormat("Rintfn", FAIL_MEMALLOC, (int)(N_n * sizeof(double)),
			KORVAN_SRCNAME, __LINE__);
	memcpy(Xp_inp->buffer, Ra_x, N_n * sizeof(double));
	// The integrand works in place: it reads the abscissae from the buffer and must overwrite all
	// N_n entries with function values, which are then copied back over Ra_x.
	Xp_inp->integrand(Xp_inp->buffer, N_n, Xp_inp);
	for (int i = 0; i < N_n; i++) {
		Ra_x[i] = Xp_inp->buffer[i];
		/* NaN and minus infinity pass to the rule unchanged */
		if (Ra_x[i] == KORVAN_INF)
			utilHalt("Rintfn", "non-finite function value");
	}
}

/*
 * Kronrod rules
 */

void DQK21(_xIntgInp* Xp_inp, double* a, double* b, double* result,
	double* abserr, double* resabs, double* resasc)
{
	// Weights of the 10-point Gauss rule. Its nodes are every second entry of xgk (xgk[1], xgk[3],
	// ...), so both rules share one set of function values.
	static const double wg[5] = {
		.066671344308688137593568809893332,
		.149451349150580593145776339657697,
		.219086362515982043995534934228163,
		.269266719309996355091226921569469,
		.295524224714752870173892994651338 };
	// Positive nodes on [-1, 1] in descending order, ending with the centre. Each nonzero node is
	// used on both sides of the centre.
	static const double xgk[11] = {
		.995657163025808080735527280689003,
		.973906528517171720077964012084452,
		.930157491355708226001207180059508,
		.865063366688984510732096688423493,
		.780817726586416897063717578345042,
		.679409568299024406234327365114874,
		.562757134668604683339000099272694,
		.433395394129247190799265943165784,
		.294392862701460198131126603103866,
		.14887433898163121088482600112972, 0. };
	static const double wgk[11] = {
		.011694638867371874278064396062192,
		.03255816230796472747881897245939,
		.05475589657435199603138130024458,
		.07503967481091995276704314091619,
		.093125454583697605535065465083366,
		.109387158802297641899210590325805,
		.123491976262065851077600525478314,
		.134709217311473325928054001771707,
		.142775938577060080797094273138717,
		.147739104901338491374841515972068,
		.149445554002916905664936468389821 };

	// Layout of vec: [0] is the centre, [1..10] the pairs shared with the Gauss rule, [11..20] the
	// pairs used by the Kronrod rule alone. The loops that fill it and those that read it back
	// must agree on this.
	double fv1[10], fv2[10], vec[21];
	double centr = (*a + *b) * .5;
	double hlgth = (*b - *a) * .5;
	// With a > b the result keeps its negative sign, but resabs and resasc are scaled by the
	// absolute half-length so that they stay non-negative.
	double dhlgth = std::fabs(hlgth);

	// The 10-point Gauss rule has no node at the centre, so its sum starts at zero while the
	// Kronrod sum starts with fc.
	double resg = 0.;
	vec[0] = centr;
	for (int j = 1; j <= 5; ++j) {
		int jtw = j << 1;
		double absc = hlgth * xgk[jtw - 1];
		vec[(j << 1) - 1] = centr - absc;
		vec[j * 2] = centr + absc;
	}
	for (int j = 1; j <= 5; ++j) {
		int jtwm1 = (j << 1) - 1;
		double absc = hlgth * xgk[jtwm1 - 1];
		vec[(j << 1) + 9] = centr - absc;
		vec[(j << 1) + 10] = centr + absc;
	}
	// All 21 points go to the integrand in one call; afterwards vec holds function values instead
	// of abscissae.
	Rintfn(vec, 21, Xp_inp);
	double fc = vec[0];
	double resk = wgk[10] * fc;
	*resabs = std::fabs(resk);
	for (int j = 1; j <= 5; ++j) {
		int jtw = j << 1;
		double fval1 = vec[(j << 1) - 1];
		double fval2 = vec[j * 2];
		fv1[jtw - 1] = fval1;
		fv2[jtw - 1] = fval2;
		double fsum = fval1 + fval2;
		resg += wg[j - 1] * fsum;
		resk += wgk[jtw - 1] * fsum;
		*resabs += wgk[jtw - 1] * (std::fabs(fval1) + std::fabs(fval2));
	}
	for (int j = 1; j <= 5; ++j) {
		int jtwm1 = (j << 1) - 1;
		double fval1 = vec[(j << 1) + 9];
		double fval2 = vec[(j << 1) + 10];
		fv1[jtwm1 - 1] = fval1;
		fv2[jtwm1 - 1] = fval2;
		double fsum = fval1 + fval2;
		resk += wgk[jtwm1 - 1] * fsum;
		*resabs += wgk[jtwm1 - 1] * (std::fabs(fval1) + std::fabs(fval2));
	}
	// The weights sum to 2 over [-1, 1], so half of resk is the mean of the integrand. resasc then
	// approximates the integral of its absolute deviation from that mean.
	double reskh = resk * .5;
	*resasc = wgk[10] * std::fabs(fc - reskh);
	for (int j = 1; j <= 10; ++j)
		*resasc += wgk[j - 1] * (std::fabs(fv1[j - 1] - reskh) + std::fabs(fv2[j - 1] - reskh));
	*result = resk * hlgth;
	*resabs *= dhlgth;
	*resasc *= dhlgth;
	*abserr = std::fabs((resk - resg) * hlgth);
	// Rescales the raw Gauss-Kronrod difference. With resasc = 1, a difference of 5e-5 gives
	// (0.01)^1.5 = 0.001, and 5e-9 gives 1e-9. The factor is capped at 1, so abserr == resasc
	// shows that the cap was reached, which adaptive checks for.
	if (*resasc != 0. && *abserr != 0.)
		*abserr = *resasc * fmin2(1., std::pow(*abserr * 200. / *resasc, 1.5));
	// Keeps the estimate from dropping below what rounding allows, about 1.1e-14 of the integral
	// of the absolute value.
	if (*resabs > UFLOW / (EPMACH * 50.))
		*abserr = fmax2(EPMACH * 50. * *resabs, *abserr);
}

void DQK15I(_xIntgInp* Xp_inp, double* boun, int* inf, double* a, double* b,
	double* result, double* abserr, double* resabs, double* resasc)
{
	// The zeros stand at nodes that the 7-point Gauss rule does not use, so a single loop can
	// accumulate both sums.
	static const double wg[8] = {
		0., .129484966168869693270611432679082,
		0., .27970539148927666790146777142378,
		0., .381830050505118944950369775488975,
		0., .417959183673469387755102040816327 };
	static const double xgk[8] = {
		.991455371120812639206854697526329,
		.949107912342758524526189684047851,
		.864864423359769072789712788640926,
		.741531185599394439863864773280788,
		.58608723546769113029414483825873,
		.405845151377397166906606412076961,
		.207784955007898467600689403773245, 0. };
	static const double wgk[8] = {
		.02293532201052922496373200805897,
		.063092092629978553290700663189204,
		.104790010322250183839876322541518,
		.140653259715525918745189590510238,
		.16900472663926790282658342659855,
		.190350578064785409913256402421014,
		.204432940075298892414161999234649,
		.209482141084727828012999174891714 };

	double fv1[7], fv2[7], vec[15], vec2[15];
	// An inf of -1 stays -1, while 1 and 2 both give 1. For 2 the negative half is covered by the
	// mirrored points in vec2.
	double dinf = (double)imin2(1, *inf);
	double centr = (*a + *b) * .5;
	double hlgth = (*b - *a) * .5;
	// Maps t in (0, 1] to x = boun + dinf * (1 - t) / t: t = 1 is the bound, t = 0.5 lies one unit
	// away, and t near 0 runs off to infinity. The nodes are interior, so an interval starting at
	// 0 does not evaluate t = 0 itself.
	double tabsc1 = *boun + dinf * (1. - centr) / centr;
	vec[0] = tabsc1;
	if (*inf == 2) vec2[0] = -tabsc1;
	for (int j = 1; j <= 7; ++j) {
		double absc = hlgth * xgk[j - 1];
		double absc1 = centr - absc;
		double absc2 = centr + absc;
		double t1 = *boun + dinf * (1. - absc1) / absc1;
		double t2 = *boun + dinf * (1. - absc2) / absc2;
		vec[(j << 1) - 1] = t1;
		vec[j * 2] = t2;
		if (*inf == 2) {
			vec2[(j << 1) - 1] = -t1;
			vec2[j * 2] = -t2;
		}
	}
	Rintfn(vec, 15, Xp_inp);
	// The second batch makes 30 evaluations per rule instead of 15, which is why adaptive doubles
	// neval for inf == 2.
	if (*inf == 2) Rintfn(vec2, 15, Xp_inp);

	double fval1 = vec[0];
	if (*inf == 2) fval1 += vec2[0];
	// Applies the factor 1 / t^2 from the change of variable. Dividing twice avoids forming t * t,
	// which could underflow to zero for tiny t.
	double fc = fval1 / centr / centr;

	double resg = wg[7] * fc;
	double resk = wgk[7] * fc;
	*resabs = std::fabs(resk);
	for (int j = 1; j <= 7; ++j) {
		double absc = hlgth * xgk[j - 1];
		double absc1 = centr - absc;
		double absc2 = centr + absc;
		double f1 = vec[(j << 1) - 1];
		double f2 = vec[j * 2];
		if (*inf == 2) f1 += vec2[(j << 1) - 1];
		if (*inf == 2) f2 += vec2[j * 2];
		f1 = f1 / absc1 / absc1;
		f2 = f2 / absc2 / absc2;
		fv1[j - 1] = f1;
		fv2[j - 1] = f2;
		double fsum = f1 + f2;
		resg += wg[j - 1] * fsum;
		resk += wgk[j - 1] * fsum;
		*resabs += wgk[j - 1] * (std::fabs(f1) + std::fabs(f2));
	}
	double reskh = resk * .5;
	*resasc = wgk[7] * std::fabs(fc - reskh);
	for (int j = 1; j <= 7; ++j)
		*resasc += wgk[j - 1] * (std::fabs(fv1[j - 1] - reskh) + std::fabs(fv2[j - 1] - reskh));
	*result = resk * hlgth;
	*resasc *= hlgth;
	*resabs *= hlgth;
	*abserr = std::fabs((resk - resg) * hlgth);
	if (*resasc != 0. && *abserr != 0.)
		*abserr = *resasc * fmin2(1., std::pow(*abserr * 200. / *resasc, 1.5));
	if (*resabs > UFLOW / (EPMACH * 50.))
		*abserr = fmax2(EPMACH * 50. * *resabs, *abserr);
}

/*
 * Error-list ordering and epsilon algorithm
 */

void DQPSRT(int* limit, int* last, int* maxerr, double* ermax, double* elist,
	int* iord, int* nrmax)
{
	// The callers pass pointers to the first element; the shift makes indices 1..last valid here.
	--iord;
	--elist;
	// adaptive has already put the larger of the two errors in slot 1, so this order is descending
	// without a comparison.
	if (*last <= 2) {
		iord[1] = 1;
		iord[2] = 2;
	} else {
		double errmax = elist[*maxerr];
		// Needed when bisection left a larger error than before: the entry moves up past smaller
		// predecessors, and nrmax follows it.
		if (*nrmax > 1) {
			int ido = *nrmax - 1;
			for (int i = 1; i <= ido; ++i) {
				int isucc = iord[*nrmax - 1];
				if (errmax <= elist[isucc]) break;
				iord[*nrmax] = isucc;
				--(*nrmax);
			}
		}
		/* Number of elements kept in descending order: depends on the
		 * number of subdivisions still allowed */
		int jupbn = *last > *limit / 2 + 2 ? *limit + 3 - *last : *last;
		double errmin = elist[*last];
		int jbnd = jupbn - 1;
		int i;
		/* Insert errmax top-down */
		for (i = *nrmax + 1; i <= jbnd; ++i) {
			// Entries larger than errmax move up one place, filling the slot that the bisected
			// interval held.
			int isucc = iord[i];
			if (errmax >= elist[isucc]) break;
			iord[i - 1] = isucc;
		}
		// errmax is below every kept entry, so it takes the second-last place and the new
		// interval, whose error is no larger, goes behind it.
		if (i > jbnd) {
			iord[jbnd] = *maxerr;
			iord[jupbn] = *last;
		} else {
			/* Insert errmin bottom-up */
			iord[i - 1] = *maxerr;
			// Walks up from the bottom, shifting smaller entries down until the place for errmin
			// is found.
			int k = jbnd;
			bool B_done = false;
			for (int j = i; j <= jbnd; j++, k--) {
				int isucc = iord[k];
				if (errmin < elist[isucc]) {
					iord[k + 1] = *last;
					B_done = true;
					break;
				}
				iord[k + 1] = isucc;
			}
			// No entry after errmax exceeded errmin, so the new interval goes directly behind
			// errmax.
			if (!B_done) iord[i] = *last;
		}
	}
	*maxerr = iord[*nrmax];
	*ermax = elist[*maxerr];
}

void DQELG(int* n, double* epstab, double* result, double* abserr,
	double* res3la, int* nres)
{
	--res3la;
	--epstab;
	// The table needs two spare elements, since epstab[n + 2] is written below; hence the 52
	// elements of rlist2 in adaptive.
	const int limexp = 50;
	++(*nres);
	*abserr = OFLOW;
	*result = epstab[*n];
	// Fewer than three elements cannot be extrapolated, so the newest one is returned with the
	// OFLOW marker as its error.
	if (*n < 3) {
		*abserr = fmax2(*abserr, EPMACH * 5. * std::fabs(*result));
		return;
	}
	// The newest element moves two places up to serve as the first e2. The OFLOW put in its old
	// place becomes the first e3, which makes 1 / delta1 practically zero in the first step.
	epstab[*n + 2] = epstab[*n];
	int newelm = (*n - 1) / 2;
	epstab[*n] = OFLOW;
	int num = *n;
	int k1 = *n;
	for (int i = 1; i <= newelm; ++i) {
		int k2 = k1 - 1;
		int k3 = k1 - 2;
		double res = epstab[k1 + 2];
		double e0 = epstab[k3];
		double e1 = epstab[k2];
		double e2 = res;
		double e1abs = std::fabs(e1);
		double delta2 = e2 - e1;
		double err2 = std::fabs(delta2);
		double tol2 = fmax2(std::fabs(e2), e1abs) * EPMACH;
		double delta3 = e1 - e0;
		double err3 = std::fabs(delta3);
		double tol3 = fmax2(e1abs, std::fabs(e0)) * EPMACH;
		if (err2 <= tol2 && err3 <= tol3) {
			/* e0, e1 and e2 equal to machine accuracy: converged */
			*result = res;
			*abserr = err2 + err3;
			*abserr = fmax2(*abserr, EPMACH * 5. * std::fabs(*result));
			return;
		}
		double e3 = epstab[k1];
		epstab[k1] = e1;
		double delta1 = e1 - e3;
		double err1 = std::fabs(delta1);
		double tol1 = fmax2(e1abs, std::fabs(e3)) * EPMACH;
		double ss = 0;
		bool B_irregular = true;
		if (err1 > tol1 && err2 > tol2 && err3 > tol3) {
			// For the sequence 1, 1.5, 1.75: delta2 = 0.25, delta3 = 0.5, and ss = 4 - 2 = 2, so
			// the new element is 1.5 + 1 / 2 = 2, the limit of that geometric sequence.
			ss = 1. / delta1 + 1. / delta2 - 1. / delta3;
			double epsinf = std::fabs(ss * e1);
			/* Irregular behaviour of the table: omit a part of it */
			if (epsinf > 1e-4) B_irregular = false;
		}
		// Cuts the table to 2 * i - 1 elements. A cut at i = 1 leaves one element, which adaptive
		// takes as the signal to stop extrapolating.
		if (B_irregular) {
			*n = i + i - 1;
			break;
		}
		/* New element; adjust the result */
		res = e1 + 1. / ss;
		epstab[k1] = res;
		k1 -= 2;
		double errA = err2 + std::fabs(res - e2) + err3;
		// The result is the new element with the smallest error estimate, the later one on a tie.
		if (errA <= *abserr) {
			*abserr = errA;
			*result = res;
		}
	}

	/* Shift the table */
	if (*n == limexp) *n = (limexp / 2 << 1) - 1;
	// The new elements lie two apart on the parity of num; each moves down one such step, which
	// discards the oldest.
	int ib = (num / 2 << 1 == num) ? 2 : 1;
	int ie = newelm + 1;
	for (int i = 1; i <= ie; ++i) {
		int ib2 = ib + 2;
		epstab[ib] = epstab[ib2];
		ib = ib2;
	}
	// After a cut, only the last n entries are kept and moved to the front. With num = 7 and n =
	// 3, entries 5..7 become 1..3.
	if (num != *n) {
		int indx = num - *n + 1;
		for (int i = 1; i <= *n; ++i) {
			epstab[i] = epstab[indx];
			++indx;
		}
	}
	// From the fourth call on, the error is the summed distance to the previous three results.
	// Earlier calls report OFLOW, so adaptive's test abseps < abserr cannot accept them.
	if (*nres >= 4) {
		*abserr = std::fabs(*result - res3la[3]) + std::fabs(*result - res3la[2])
			+ std::fabs(*result - res3la[1]);
		res3la[1] = res3la[2];
		res3la[2] = res3la[3];
		res3la[3] = *result;
	} else {
		res3la[*nres] = *result;
		*abserr = OFLOW;
	}
	*abserr = fmax2(*abserr, EPMACH * 5. * std::fabs(*result));
}

/*
 * Integrators
 */

namespace {

/* The adaptive loop shared by DQAGSE and DQAGIE; B_inf selects the
 * infinite-range rule.  Internal codes: 1 limit, 2 roundoff, 3 roundoff
 * during extrapolation, 4 bad integrand, 5 no convergence of the
 * extrapolation, 6 divergence; mapped to the public codes at the end */
void adaptive(_xIntgInp* Xp_inp, bool B_inf, double* a, double* b, double* boun,
	int* inf, double* epsabs, double* epsrel, int* limit, double* result,
	double* abserr, int* neval, int* ier, double* alist, double* blist,
	double* rlist, double* elist, int* iord, int* last)
{
	double res3la[3], rlist2[52];
	double abseps, area, area1, area2, area12, dres;
	double a1, a2, b1, b2, defabs, defab1, defab2, resabs, reseps;
	double error1, error2, erro12, errbnd, erlast, errmax, errsum;
	double correc = 0.0, erlarg = 0.0, ertest = 0.0, small = 0.0;
	int k, ksgn, nres, ierro, ktmin, nrmax, iroff1, iroff2, iroff3, id, numrl2;
	int jupbnd, maxerr;
	bool noext, extrap;

	// Shifts the caller's arrays to 1-based indexing; DQPSRT is therefore given &elist[1] and
	// &iord[1], because it shifts them again itself.
	--iord;
	--elist;
	--rlist;
	--blist;
	--alist;

	*ier = 0;
	*neval = 0;
	*last = 0;
	*result = 0.;
	*abserr = 0.;
	alist[1] = B_inf ? 0. : *a;
	blist[1] = B_inf ? 1. : *b;
	rlist[1] = 0.;
	elist[1] = 0.;
	if (B_inf) iord[1] = 0;
	// A zero absolute tolerance with a relative one below about 1.1e-14 cannot be met. This exit
	// bypasses L130, so the code stays 6, "the input is invalid".
	if (*epsabs <= 0. && *epsrel < fmax2(EPMACH * 50., 5e-29)) {
		*ier = 6;
		return;
	}

	/* First approximation */
	ierro = 0;
	if (B_inf) {
		double R_lo = C_ZERO, R_hi = C_ONE;
		DQK15I(Xp_inp, boun, inf, &R_lo, &R_hi, result, abserr, &defabs, &resabs);
	} else
		DQK21(Xp_inp, a, b, result, abserr, &defabs, &resabs);

	dres = std::fabs(*result);
	errbnd = fmax2(*epsabs, *epsrel * dres);
	*last = 1;
	rlist[1] = *result;
	elist[1] = *abserr;
	iord[1] = 1;
	// The error is already at rounding level yet above the tolerance, so subdividing would not
	// help.
	if (*abserr <= EPMACH * 100. * defabs && *abserr > errbnd) *ier = 2;
	if (*limit == 1) *ier = 1;
	// The rule's resasc was received in resabs here. An error equal to it is a capped estimate, so
	// it is not accepted as convergence even when it is below errbnd.
	if (*ier != 0 || (*abserr <= errbnd && *abserr != resabs) || *abserr == 0.)
		goto L140;

	rlist2[0] = *result;
	errmax = *abserr;
	maxerr = 1;
	area = *result;
	errsum = *abserr;
	*abserr = OFLOW;
	nrmax = 1;
	nres = 0;
	// Two table slots are spoken for: rlist2[0] holds the first approximation, and rlist2[1] is
	// filled after the first bisection.
	numrl2 = 2;
	ktmin = 0;
	extrap = false;
	noext = false;
	iroff1 = 0;
	iroff2 = 0;
	iroff3 = 0;
	ksgn = -1;
	// Set to 1 when the absolute result practically equals the integral of the absolute value,
	// meaning the integrand shows no sign change. The divergence check at L110 uses it.
	if (dres >= (1. - EPMACH * 50.) * defabs) ksgn = 1;

	// Reaching the limit sets ier, and the loop is then left by goto or break, so last is never
	// advanced past the number of stored intervals.
	for (*last = 2; *last <= *limit; ++(*last)) {
		/* Bisect the subinterval with the nrmax-th largest error */
		a1 = alist[maxerr];
		b1 = (alist[maxerr] + blist[maxerr]) * .5;
		a2 = b1;
		b2 = blist[maxerr];
		// Saved because DQPSRT replaces errmax, while the update of erlarg still needs the error
		// of the interval just split.
		erlast = errmax;
		if (B_inf) {
			DQK15I(Xp_inp, boun, inf, &a1, &b1, &area1, &error1, &resabs, &defab1);
			DQK15I(Xp_inp, boun, inf, &a2, &b2, &area2, &error2, &resabs, &defab2);
		} else {
			DQK21(Xp_inp, &a1, &b1, &area1, &error1, &resabs, &defab1);
			DQK21(Xp_inp, &a2, &b2, &area2, &error2, &resabs, &defab2);
		}

		area12 = area1 + area2;
		erro12 = error1 + error2;
		// The totals are updated by swapping the parent's share for that of its halves, so this
		// must happen before rlist[maxerr] is overwritten.
		errsum = errsum + erro12 - errmax;
		area = area + area12 - rlist[maxerr];
		// defab1 and defab2 received resasc. Equality means a capped estimate, which says nothing
		// about roundoff, so the counters are skipped.
		if (!(defab1 == error1 || defab2 == error2)) {
			// The area hardly changed and the error fell by at most one percent: a sign that
			// rounding, not the interval length, sets the error.
			if (std::fabs(rlist[maxerr] - area12) <= std::fabs(area12) * 1e-5 &&
				erro12 >= errmax * .99) {
				if (extrap) ++iroff2;
				else ++iroff1;
			}
			if (*last > 10 && erro12 > errmax) ++iroff3;
		}
		rlist[maxerr] = area1;
		rlist[*last] = area2;
		errbnd = fmax2(*epsabs, *epsrel * std::fabs(area));

		/* Roundoff, the subdivision limit, bad integrand behaviour */
		if (iroff1 + iroff2 >= 10 || iroff3 >= 20) *ier = 2;
		if (iroff2 >= 5) ierro = 3;
		if (*last == *limit) *ier = 1;
		// The interval has become so narrow relative to its position that its end points are
		// nearly indistinguishable from its midpoint.
		if (fmax2(std::fabs(a1), std::fabs(b2)) <=
			(EPMACH * 100. + 1.) * (std::fabs(a2) + UFLOW * 1e3))
			*ier = 4;

		/* Append the new intervals */
		if (error2 > error1) {
			// The half with the larger error stays in slot maxerr and the other goes to slot last.
			// DQPSRT relies on this when it inserts the two.
			alist[maxerr] = a2;
			alist[*last] = a1;
			blist[*last] = b1;
			rlist[maxerr] = area2;
			rlist[*last] = area1;
			elist[maxerr] = error2;
			elist[*last] = error1;
		} else {
			alist[*last] = a2;
			blist[maxerr] = b1;
			blist[*last] = b2;
			elist[maxerr] = error1;
			elist[*last] = error2;
		}
		DQPSRT(limit, last, &maxerr, &errmax, &elist[1], &iord[1], &nrmax);

		// The plain sum over the intervals meets the tolerance, so it is preferred to any
		// extrapolated value.
		if (errsum <= errbnd) goto L115;
		if (*ier != 0) break;
		if (*last == 2) {
			// Chosen between a half and a quarter of the range. For length 1, halves (0.5) count
			// as large and quarters (0.25) as small; once halved to 0.1875, only eighths qualify.
			small = B_inf ? .375 : std::fabs(*b - *a) * .375;
			erlarg = errsum;
			ertest = errbnd;
			rlist2[1] = area;
			continue;
		}
		if (noext) continue;

		// erlarg is the error sum over intervals longer than small: the parent's share leaves it,
		// and the halves return only if they are still long.
		erlarg -= erlast;
		if (std::fabs(b1 - a1) > small) erlarg += erro12;
		if (!extrap) {
			/* Is the interval to be bisected next the smallest one? */
			if (std::fabs(blist[maxerr] - alist[maxerr]) > small) continue;
			extrap = true;
			// Passes over the smallest interval, which heads the list, so that the search below
			// looks for larger intervals to improve first.
			nrmax = 2;
		}
		if (ierro != 3 && erlarg > ertest) {
			/* The smallest interval has the largest error: before
			 * bisecting, decrease the error sum over the larger intervals
			 * and extrapolate */
			id = nrmax;
			jupbnd = *last;
			// The same bound as in DQPSRT, since entries of iord beyond it are not kept sorted.
			// With limit = 100 and last = 60 it is 43.
			if (*last > *limit / 2 + 2) jupbnd = *limit + 3 - *last;
			bool B_large = false;
			for (k = id; k <= jupbnd; ++k) {
				maxerr = iord[nrmax];
				errmax = elist[maxerr];
				if (std::fabs(blist[maxerr] - alist[maxerr]) > small) {
					B_large = true;
					break;
				}
				++nrmax;
			}
			// A large interval was found and is bisected next. extrap stays true, so the next pass
			// resumes here without the size check.
			if (B_large) continue;
		}
		/* Extrapolate */
		++numrl2;
		rlist2[numrl2 - 1] = area;
		DQELG(&numrl2, rlist2, &reseps, &abseps, res3la, &nres);
		// Counts extrapolations since the last improvement. More than five in a row, while the
		// extrapolated error is far below errsum, ends the loop with internal code 5.
		++ktmin;
		if (ktmin > 5 && *abserr < errsum * .001) *ier = 5;
		if (abseps < *abserr) {
			ktmin = 0;
			*abserr = abseps;
			*result = reseps;
			// Remembers the error of the larger intervals at the time of the best extrapolation;
			// it is added to abserr if roundoff was met during extrapolation.
			correc = erlarg;
			ertest = fmax2(*epsabs, *epsrel * std::fabs(reseps));
			if (*abserr <= ertest) break;
		}
		/* Prepare bisection of the smallest interval */
		if (numrl2 == 1) noext = true;
		if (*ier == 5) break;
		// Returns to the interval with the largest error and starts the next level, where small is
		// halved and all intervals count as large again.
		maxerr = iord[1];
		errmax = elist[maxerr];
		nrmax = 1;
		extrap = false;
		small *= .5;
		erlarg = errsum;
	}

	/* Final result and error estimate */
	if (*abserr == OFLOW) goto L115;
	// An extrapolated result exists here. Without any warning it goes straight to the divergence
	// check; otherwise it must first compare well with the plain sum.
	if (*ier + ierro == 0) goto L110;
	if (ierro == 3) *abserr += correc;
	if (*ier == 0) *ier = 3;
	// Relative errors cannot be formed when either value is zero, so the absolute errors are
	// compared instead.
	if (*result == 0. || area == 0.) {
		if (*abserr > errsum) goto L115;
		if (area == 0.) goto L130;
	} else if (*abserr / std::fabs(*result) > errsum / std::fabs(area))
		goto L115;

L110:
	/* Divergence */
	if (ksgn == -1 && fmax2(std::fabs(*result), std::fabs(area)) <= defabs * .01)
		goto L130;
	// The extrapolated and the summed value should be of similar size. A ratio outside 0.01..100,
	// or an error larger than the area, is reported as divergence.
	if (.01 > *result / area || *result / area > 100. || errsum > std::fabs(area))
		*ier = 6;
	goto L130;

L115:
	*result = 0.;
	// Adds up the stored pieces afresh instead of using area, which has gathered rounding from the
	// running updates.
	for (k = 1; k <= *last; ++k) *result += rlist[k];
	*abserr = errsum;
L130:
	// Closes the gap left by internal code 3: 3 becomes 2 (roundoff), 4 becomes 3, 5 becomes 4 and
	// 6 becomes 5. Public code 6 thus remains for invalid input.
	if (*ier > 2) --(*ier);
L140:
	// One rule for the first interval and two per bisection. With last = 3 that is 15 + 2 * 30 =
	// 75 points, or 150 for inf == 2; the finite case gives 21 + 2 * 42 = 105.
	if (B_inf) {
		*neval = *last * 30 - 15;
		if (*inf == 2) *neval <<= 1;
	} else
		*neval = *last * 42 - 21;
}

} // namespace

void DQAGSE(_xIntgInp* Xp_inp, double* a, double* b, double* epsabs,
	double* epsrel, int* limit, double* result, double* abserr, int* neval,
	int* ier, double* alist, double* blist, double* rlist, double* elist,
	int* iord, int* last)
{
	// The null boun and inf are acceptable because adaptive reads them only when B_inf is true.
	adaptive(Xp_inp, false, a, b, nullptr, nullptr, epsabs, epsrel, limit,
		result, abserr, neval, ier, alist, blist, rlist, elist, iord, last);
}

void DQAGIE(_xIntgInp* Xp_inp, double* bound, int* inf, double* epsabs,
	double* epsrel, int* limit, double* result, double* abserr, int* neval,
	int* ier, double* alist, double* blist, double* rlist, double* elist,
	int* iord, int* last)
{
	// The doubly infinite range is folded at zero, so the caller's bound is ignored.
	double boun = *inf == 2 ? 0. : *bound;
	adaptive(Xp_inp, true, nullptr, nullptr, &boun, inf, epsabs, epsrel, limit,
		result, abserr, neval, ier, alist, blist, rlist, elist, iord, last);
}

/*
 * Drivers
 */

namespace {

_xIntgRes* newResult(double R_value, double R_abserr, int N_limit, int N_ier)
{
	// Allocated as an array of one, so whoever receives the result must release it with delete[].
	_xIntgRes* Xp_res = new (std::nothrow) _xIntgRes[1];
	if (!Xp_res)
		utilHaltFormat("integrate", FAIL_MEMALLOC, (int)sizeof(_xIntgRes),
			KORVAN_SRCNAME, __LINE__);
	Xp_res->value	= R_value;
	Xp_res->abserr	= R_abserr;
	Xp_res->limit	= N_limit;
	Xp_res->ier		= N_ier;
	return Xp_res;
}

} // namespace

_xIntgRes* DQAGS(_xIntgInp* Xp_inp, double* result, double* abserr, int* neval,
	int* ier, int* limit, int* lenw, int* last, int* iwork, double* work)
{
	*ier = 6;
	*neval = 0;
	*last = 0;
	*result = 0.;
	*abserr = 0.;
	// Null is returned only for unusable sizes. call_dqags passes lenw = 4 * limit and integrate
	// checks limit beforehand, so that path does not meet it.
	if (*limit < 1 || *lenw < *limit << 2) return nullptr;
	// Splits work into four blocks of limit elements: left ends, right ends, values and errors.
	// For limit = 100 they start at 0, 100, 200 and 300.
	int l1 = *limit, l2 = *limit + l1, l3 = *limit + l2;
	DQAGSE(Xp_inp, &Xp_inp->lower, &Xp_inp->upper, &Xp_inp->epsabs,
		&Xp_inp->epsrel, limit, result, abserr, neval, ier, work, &work[l1],
		&work[l2], &work[l3], iwork, last);
	return newResult(*result, *abserr, *limit, *ier);
}

_xIntgRes* DQAGI(_xIntgInp* Xp_inp, double* bound, int* inf, double* result,
	double* abserr, int* neval, int* ier, int* limit, int* lenw, int* last,
	int* iwork, double* work)
{
	*ier = 6;
	*neval = 0;
	*last = 0;
	*result = 0.;
	*abserr = 0.;
	if (*limit < 1 || *lenw < *limit << 2) return nullptr;
	int l1 = *limit, l2 = *limit + l1, l3 = *limit + l2;
	DQAGIE(Xp_inp, bound, inf, &Xp_inp->epsabs, &Xp_inp->epsrel, limit, result,
		abserr, neval, ier, work, &work[l1], &work[l2], &work[l3], iwork, last);
	return newResult(*result, *abserr, *limit, *ier);
}

namespace {

/* Work arrays of one integration: limit ints and 4 * limit doubles */
struct xIntgWork {
	// Both arrays are owned and freed by the destructor, so an object must not be copied: the copy
	// would free them a second time.
	int*	Na_iwork;
	double*	Ra_work;
	explicit xIntgWork(int N_limit)
	{
		Na_iwork = new (std::nothrow) int[N_limit];
		if (!Na_iwork)
			utilHaltFormat("integrate", FAIL_MEMALLOC, (int)(N_limit * sizeof(int)),
				KORVAN_SRCNAME, __LINE__);
		Ra_work = new (std::nothrow) double[(size_t)4 * N_limit];
		if (!Ra_work)
			utilHaltFormat("integrate", FAIL_MEMALLOC,
				(int)(4 * (size_t)N_limit * sizeof(double)), KORVAN_SRCNAME, __LINE__);
	}
	~xIntgWork() { delete[] Na_iwork; delete[] Ra_work; }
};

} // namespace

_xIntgRes* call_dqags(_xIntgInp* Xp_inp)
{
	xIntgWork X_w(Xp_inp->limit);
	double result, abserr;
	int neval, ier, last, limit = Xp_inp->limit, lenw = 4 * limit;
	// The value, error, limit and code are copied into the returned record; neval and last are
	// dropped with the locals.
	return DQAGS(Xp_inp, &result, &abserr, &neval, &ier, &limit, &lenw, &last,
		X_w.Na_iwork, X_w.Ra_work);
}

_xIntgRes* call_dqagi(_xIntgInp* Xp_inp, int N_inf, double R_bound)
{
	// N_inf is 1 for a range from R_bound upwards, -1 for one from minus infinity up to R_bound,
	// and 2 for the whole line, where R_bound is unused.
	xIntgWork X_w(Xp_inp->limit);
	double result, abserr;
	int neval, ier, last, limit = Xp_inp->limit, lenw = 4 * limit;
	return DQAGI(Xp_inp, &R_bound, &N_inf, &result, &abserr, &neval, &ier,
		&limit, &lenw, &last, X_w.Na_iwork, X_w.Ra_work);
}

_xIntgRes* integrate(_xIntgInp* Xp_inp, char B_haltOnAnyError)
{
	// The same tolerance condition as in adaptive, tested before any memory is allocated.
	if (Xp_inp->limit < 1 ||
		(Xp_inp->epsabs <= 0 && Xp_inp->epsrel < 50 * EPMACH))
		utilHalt("integrate", "invalid parameter values");

	bool B_loInf = std::isinf(Xp_inp->lower);
	bool B_hiInf = std::isinf(Xp_inp->upper);
	_xIntgRes* Xp_res;
	if (!B_loInf && !B_hiInf)		Xp_res = call_dqags(Xp_inp);
	else if (!B_loInf)				Xp_res = call_dqagi(Xp_inp, 1, Xp_inp->lower);
	else if (!B_hiInf)				Xp_res = call_dqagi(Xp_inp, -1, Xp_inp->upper);
	else							Xp_res = call_dqagi(Xp_inp, 2, 0.);

	// Code 6 halts regardless of the flag. Codes 1 to 5 halt only with B_haltOnAnyError; otherwise
	// the caller must inspect ier, and it owns the returned record.
	if (Xp_res->ier == 6 || (B_haltOnAnyError && Xp_res->ier != 0)) {
		// Copied out because the record is released before the message is built.
		int N_ier = Xp_res->ier;
		delete[] Xp_res;
		utilHalt("integrate", "Integration failed : %s",
			N_ier >= 0 && N_ier <= 6 ? S_intgMessage[N_ier] : "unknown error");
	}
	return Xp_res;
}

} // namespace PRAXEL
