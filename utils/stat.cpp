// Densities, distribution functions and quantiles (normal, chi-square,
// gamma, binomial, Poisson, beta, F, hypergeometric) and the gamma and beta
// functions beneath them, after the algorithms of R's mathematics library:
// Cody's rational approximations for the normal tails, Wichura's AS 241 for
// the normal quantile, Loader's saddle-point forms for the binomial and
// Poisson probabilities, the series, continued fraction and Poisson-normal
// expansion of pgamma, AS 91 plus Newton steps for qgamma, and Chebyshev
// series for the gamma function and its Stirling correction.
//
// The Chebyshev and zeta coefficient tables were recomputed to 30 digits
// (they agree with the published tables to the digits those print).
// Everything here is a pure function of its arguments; the tables are
// read-only, so the routines are reentrant.
#include "utils/stat.h"
#include "utils/cdflib.h"
#include "utils/incratio.h"
#include "utils/message.h"

#include <cfloat>
#include <cmath>

namespace PRAXEL {

namespace {

const double ML_NAN = std::numeric_limits<double>::quiet_NaN();
const double ML_POSINF = std::numeric_limits<double>::infinity();
const double ML_NEGINF = -std::numeric_limits<double>::infinity();
const double M_LN_SQRT_2PI = 0.918938533204672741780329736406;	/* log(sqrt(2 pi)) */
const double M_LN_SQRT_PId2 = 0.225791352644727432363097614947;	/* log(sqrt(pi/2)) */
const double M_1_SQRT_2PI_ = 0.398942280401432677939946059934;
const double M_2PI_ = 6.283185307179586476925286766559;
const double M_LN_2PI = 1.837877066409345483560659472811;
const double M_SQRT_32 = 5.656854249492380195206754896838;
const double M_LN2_ = 0.693147180559945309417232121458;
const double M_PI_ = 3.141592653589793238462643383280;

// With log_p set, probabilities go in and out as natural logs, so 0 becomes minus infinity and 1
// becomes 0. The D_ helpers handle the scale alone; the DT_ helpers also take the tail into
// account, so callers need not branch on either flag.
inline double D__0(int log_p) { return log_p ? ML_NEGINF : 0.0; }
inline double D__1(int log_p) { return log_p ? 0.0 : 1.0; }
inline double DT_0(int lower_tail, int log_p) { return lower_tail ? D__0(log_p) : D__1(log_p); }
inline double DT_1(int lower_tail, int log_p) { return lower_tail ? D__1(log_p) : D__0(log_p); }
inline double D_exp(double x, int log_p) { return log_p ? x : exp(x); }
inline double D_val(double x, int log_p) { return log_p ? log(x) : x; }
// log(1 - exp(x)) for x <= 0. Near 0, expm1 keeps the small difference from 1; further down, log1p
// keeps the small exp(x). The switch lies where exp(x) is one half.
inline double Log1_Exp(double x) { return x > -M_LN2_ ? log(-expm1(x)) : log1p(-exp(x)); }
/* lower-tail probability on the natural scale */
inline double DT_qIv(double p, int lower_tail, int log_p)
{
	return log_p ? (lower_tail ? exp(p) : -expm1(p)) : (lower_tail ? p : (0.5 - p + 0.5));
}
/* upper-tail probability on the natural scale */
inline double DT_CIv(double p, int lower_tail, int log_p)
{
	return log_p ? (lower_tail ? -expm1(p) : exp(p)) : (lower_tail ? (0.5 - p + 0.5) : p);
}
inline double D_log(double p, int log_p) { return log_p ? p : log(p); }
inline double D_LExp(double x, int log_p) { return log_p ? Log1_Exp(x) : log1p(-x); }
/* log of the lower-tail probability */
inline double DT_log(double p, int lower_tail, int log_p)
{
	return lower_tail ? D_log(p, log_p) : D_LExp(p, log_p);
}
/* log of the upper-tail probability */
inline double DT_Clog(double p, int lower_tail, int log_p)
{
	return lower_tail ? D_LExp(p, log_p) : D_log(p, log_p);
}
inline double forceint(double x) { return nearbyint(x); }
/* a non-integer or negative count */
inline bool negInonint(double x) { return x < 0 || fabs(x - forceint(x)) > 1e-7; }

double sinpiLocal(double x)
{
	// sin(pi * x), with x first brought into (-1, 1] so that large arguments keep their accuracy
	// and multiples of one half give exact results: 2.5 becomes 0.5 and returns 1.
	x = fmod(x, 2.0);
	if (x <= -1) x += 2.0;
	else if (x > 1.0) x -= 2.0;
	if (x == 0.0 || x == 1.0) return 0.0;
	if (x == 0.5) return 1.0;
	if (x == -0.5) return -1.0;
	return sin(M_PI_ * x);
}

// A power of two, so scaling by it changes only the exponent of a term and brings in no rounding.
const double SCALEFACTOR = 1.157920892373162e77;	/* 2^256 */

// Lower tail as x^alph / Gamma(1 + alph) times one plus an alternating series, which sum collects
// without the leading 1. pgamma_raw comes here for x < 1, where the factor x / n makes the terms
// shrink from the start.
double pgamma_smallx(double x, double alph, int lower_tail, int log_p)
{
	double sum = 0, c = alph, n = 0, term;
	do {
		n++;
		c *= -x / n;
		term = c / (alph + n);
		sum += term;
	} while (fabs(term) > DBL_EPSILON * fabs(sum));

	if (lower_tail) {
		double f1 = log_p ? log1p(sum) : 1 + sum;
		double f2;
		if (alph > 1) {
			// dpois_raw gives x^alph * exp(-x) / Gamma(1 + alph); multiplying by exp(x) leaves the
			// power term that is needed here.
			f2 = dpois_raw(alph, x, log_p);
			f2 = log_p ? f2 + x : f2 * exp(x);
		} else {
			f2 = alph * log(x) - lgamma1p(alph);
			if (!log_p) f2 = exp(f2);
		}
		return log_p ? f1 + f2 : f1 * f2;
	}
	double lf2 = alph * log(x) - lgamma1p(alph);
	if (log_p) return Log1_Exp(log1p(sum) + lf2);
	double f1m1 = sum, f2m1 = expm1(lf2);
	// This is 1 - (1 + f1m1) * (1 + f2m1) multiplied out, so that a small upper tail is not formed
	// by subtracting a product close to 1 from 1.
	return -(f1m1 + f2m1 + f1m1 * f2m1);
}

// Sums x/y + x^2/(y(y+1)) and so on. Times the Poisson probability at y - 1 this is the lower
// gamma tail. The terms fall off because pgamma_raw calls it only with x <= y - 1.
double pd_upper_series(double x, double y, int log_p)
{
	double term = x / y, sum = term;
	do {
		y++;
		term *= x / y;
		sum += term;
	} while (term > sum * DBL_EPSILON);
	return log_p ? log(sum) : sum;
}

// Sums y/lambda + y(y-1)/lambda^2 and so on downwards. For a whole y the sum ends by itself: y =
// 2, lambda = 4 gives 0.5 + 0.125 = 0.625. A fractional y leaves a remainder below 1, which
// pd_lower_cf supplies.
double pd_lower_series(double lambda, double y)
{
	double term = 1, sum = 0;
	while (y >= 1 && term > sum * DBL_EPSILON) {
		term *= y / lambda;
		sum += term;
		y--;
	}
	if (y != floor(y)) {
		double f = pd_lower_cf(y, lambda + 1 - y);
		sum += term * f;
	}
	return sum;
}

/* dnorm(x)/pnorm(x) computed without cancellation */
double dpnorm(double x, int lower_tail, double lp)
{
	// The density is even, so a negative x is the same question about the other tail at -x. The
	// argument lp must be the log of the tail asked for at the x passed in.
	if (x < 0) {
		x = -x;
		lower_tail = !lower_tail;
	}
	if (x > 10 && !lower_tail) {
		// Far out, tail over density is the asymptotic series 1/x - 1/x^3 + 3/x^5 and so on; its
		// reciprocal is the ratio wanted, and neither tiny number has to be formed.
		double term = 1 / x, sum = term, x2 = x * x, i = 1;
		do {
			term *= -i / x2;
			sum += term;
			i += 2;
		} while (fabs(term) > DBL_EPSILON * sum);
		return 1 / sum;
	}
	double d = dnorm(x, 0., 1., 0);
	return d / exp(lp);
}

/* Asymptotic expansion of the Poisson distribution near its mean */
double ppois_asymp(double x, double lambda, int lower_tail, int log_p)
{
	// Entry 0 of both tables is a placeholder; the loops below start at 1 and do not read it.
	static const double coefs_a[8] = {
		-1e99, 2 / 3., -4 / 135., 8 / 2835., 16 / 8505., -8992 / 12629925.,
		-334144 / 492567075., 698752 / 1477701225. };
	static const double coefs_b[8] = {
		-1e99, 1 / 12., 1 / 288., -139 / 51840., -571 / 2488320.,
		163879 / 209018880., 5246819 / 75246796800., -534703531 / 902961561600. };
	double elfb, elfb_term, res12, res1_term, res1_ig, res2_term, res2_ig, dfm,
		pt_, s2pt, f, np;

	// x * pt_ is lambda - x - x * log(lambda / x), which is never negative, and s2pt is the root
	// of twice that with the sign of lambda - x. It serves as the normal deviate; res12 / elfb
	// then corrects the normal approximation.
	dfm = lambda - x;
	pt_ = -log1pmx(dfm / x);
	s2pt = sqrt(2 * x * pt_);
	if (dfm < 0) s2pt = -s2pt;

	res12 = 0;
	res1_ig = res1_term = sqrt(x);
	res2_ig = res2_term = s2pt;
	for (int i = 1; i < 8; i++) {
		res12 += res1_ig * coefs_a[i];
		res12 += res2_ig * coefs_b[i];
		res1_term *= pt_ / i;
		res2_term *= 2 * pt_ / (2 * i + 1);
		res1_ig = res1_ig / x + res1_term;
		res2_ig = res2_ig / x + res2_term;
	}
	elfb = x;
	elfb_term = 1;
	for (int i = 1; i < 8; i++) {
		elfb += elfb_term * coefs_b[i];
		elfb_term /= x;
	}
	if (!lower_tail) elfb = -elfb;
	f = res12 / elfb;
	// A larger lambda raises s2pt and makes low counts rarer, so the lower Poisson tail
	// corresponds to the upper normal tail. That is why lower_tail is negated.
	np = pnorm(s2pt, 0.0, 1.0, !lower_tail, log_p);
	if (log_p) {
		// The log of np + f * nd, written as log(np) + log1p(f * nd / np). dpnorm supplies the
		// ratio, so the result holds even where the density and the tail would both underflow.
		double n_d_over_p = dpnorm(s2pt, !lower_tail, np);
		return np + log1p(f * n_d_over_p);
	}
	double nd = dnorm(s2pt, 0., 1., log_p);
	return np + f * nd;
}

} // namespace

/* ---------- Small helpers ---------- */

int imin2(int x, int y) { return x < y ? x : y; }
double fmin2(double x, double y) { return x < y ? x : y; }
double fmax2(double x, double y) { return y > x ? y : x; }

// Clenshaw's recurrence, from the highest coefficient down; a[0] enters with half its weight. The
// argument belongs in [-1, 1], with a margin of 0.1 accepted at either end and NaN returned beyond
// that.
double chebyshev_eval(double x, const double* a, int n)
{
	double b0, b1, b2, twox;
	if (n < 1 || n > 1000) return ML_NAN;
	if (x < -1.1 || x > 1.1) return ML_NAN;
	twox = x * 2;
	b2 = b1 = 0;
	b0 = 0;
	for (int i = 1; i <= n; i++) {
		b2 = b1;
		b1 = b0;
		b0 = twox * b1 - b2 + a[n - i];
	}
	return (b0 - b2) * 0.5;
}

double util_log1p(double x)
{
	/* Chebyshev series of (1 - log1p(x)/x)/x on [-0.375, 0.375] */
	static const double alnrcs[22] = {
		+1.03786935627437698006862677191, -1.33643015049089180987660415531e-1,
		+1.94082491355205633579261993748e-2, -3.01075511275357776903765377766e-3,
		+4.86946147971548500904563665091e-4, -8.10548818931753560668099430086e-5,
		+1.37788477995595247829382514961e-5, -2.38022108943589702513699929149e-6,
		+4.16404162138651834763918599020e-7, -7.35958283780759949842668370320e-8,
		+1.31176118762416749491522943450e-8, -2.35467093177424251366960923302e-9,
		+4.25227732760349977756380529626e-10, -7.71908941348407968261081074933e-11,
		+1.40757464813590699092153564722e-11, -2.57690720580246806275370786275e-12,
		+4.73424066662944218491543950067e-13, -8.72490126747426417453012633062e-14,
		+1.61246149027405514657398331186e-14, -2.98756520156657730067107922269e-15,
		+5.54807012090828879830413207307e-16, -1.03246191582715695951413365366e-16 };
	const int nlnrel = 22;
	if (x == 0.) return 0.;
	if (x == -1) return ML_NEGINF;
	if (x < -1) return ML_NAN;
	if (fabs(x) <= .375) {
		if (fabs(x) < .5 * DBL_EPSILON) return x;
		// Two terms of the logarithm's series are enough: the next one, x * x / 3 relative to x,
		// is about 3e-17 at 1e-8 and is lost in a double.
		if ((0 < x && x < 1e-8) || (-1e-9 < x && x < 0)) return x * (1 - .5 * x);
		return x * (1 - x * chebyshev_eval(x / .375, alnrcs, nlnrel));
	}
	return log(1 + x);
}

double util_expm1(double x)
{
	double y, a = fabs(x);
	if (a < DBL_EPSILON) return x;
	if (a > 0.697) return exp(x) - 1;
	// In this middle range the subtraction cancels leading digits, so y is only a first guess for
	// the Newton step below. Above 0.697 in magnitude the plain difference was good enough to
	// return at once.
	if (a > 1e-8) y = exp(x) - 1;
	else y = (x / 2 + 1) * x;
	/* Newton step for log(1 + y) = x */
	y -= (1 + y) * (util_log1p(y) - x);
	return y;
}

double logspace_add(double logx, double logy)
{
	// The larger term is taken out first, so nothing overflows: for 1000 and 1000 the result is
	// 1000 + log(2), although exp(1000) is not representable.
	return fmax2(logx, logy) + log1p(exp(-fabs(logx - logy)));
}

double logspace_sub(double logx, double logy)
{
	// Needs logy <= logx. Equal arguments give minus infinity, the log of 0; a larger logy gives
	// NaN.
	return logx + Log1_Exp(logy - logx);
}

// Continued fraction for 1/i + x/(i + d) + x^2/(i + 2d) and so on. a1/b1 and a2/b2 are successive
// convergents, and the loop ends when they differ by no more than eps; the test is multiplied out
// to avoid the divisions.
double logcf(double x, double i, double d, double eps)
{
	double c1 = 2 * d, c2 = i + d, c4 = c2 + d, a1 = c2, b1 = i * (c2 - i * x),
		b2 = d * d * x, a2 = c4 * c2 - b2;
	b2 = c4 * b1 - i * b2;
	while (fabs(a2 * b1 - a1 * b2) > fabs(eps * b1 * b2)) {
		double c3 = c2 * c2 * x;
		c2 += d;
		c4 += d;
		a1 = c4 * a2 - c3 * a1;
		b1 = c4 * b2 - c3 * b1;
		c3 = c1 * c1 * x;
		c1 += d;
		c4 += d;
		a2 = c4 * a1 - c3 * a2;
		b2 = c4 * b1 - c3 * b2;
		// Only the ratios matter, so all four terms are scaled together; scaling fewer of them
		// would change the result. This keeps the recurrence from overflowing or underflowing.
		if (fabs(b2) > SCALEFACTOR) {
			a1 /= SCALEFACTOR;
			b1 /= SCALEFACTOR;
			a2 /= SCALEFACTOR;
			b2 /= SCALEFACTOR;
		} else if (fabs(b2) < 1 / SCALEFACTOR) {
			a1 *= SCALEFACTOR;
			b1 *= SCALEFACTOR;
			a2 *= SCALEFACTOR;
			b2 *= SCALEFACTOR;
		}
	}
	return a2 / b2;
}

// log(1 + x) - x. For small x the result is about -x * x / 2, which direct subtraction would lose.
// With r = x / (2 + x) the logarithm is a series in odd powers of r, and its first term combines
// with -x into -r * x exactly.
double log1pmx(double x)
{
	const double minLog1Value = -0.79149064;
	if (x > 1 || x < minLog1Value) return log1p(x) - x;
	double r = x / (2 + x), y = r * r;
	if (fabs(x) < 1e-2) {
		const double two = 2;
		return r * ((((two / 9 * y + two / 7) * y + two / 5) * y + two / 3) * y - x);
	}
	return r * (2 * y * logcf(y, 3, 2, 1e-14) - x);
}

// log(Gamma(1 + a)) for small a, where forming 1 + a first would drop the low digits of a. From
// 0.5 in magnitude on this matters little and lgammafn takes over.
double lgamma1p(double a)
{
	const double eulers_const = 0.5772156649015328606065120900824024;
	const int N = 40;
	/* (zeta(i+2) - 1)/(i+2), i = 0..39 */
	static const double coeffs[40] = {
		0.322467033424113218236207583323, 0.0673523010531980951332460538371,
		0.0205808084277845478790009241353, 0.00738555102867398526627309729141,
		0.00289051033074152328575298829849, 0.00119275391170326097711393569283,
		5.09669524743042422335654813582e-4, 2.23154758453579379761418803601e-4,
		9.94575127818085337145958900319e-5, 4.49262367381331417002075024064e-5,
		2.05072127756706915531665039783e-5, 9.43948827526839590398742510442e-6,
		4.37486678990748780418179322395e-6, 2.03921575380136623678190070967e-6,
		9.55141213040741983285717977295e-7, 4.49246919876456604329429033119e-7,
		2.12071848055546658692313590108e-7, 1.00432248239680996087208305005e-7,
		4.76981016936398056576019341725e-8, 2.27110946089431649103199811606e-8,
		1.08386592148969540910749175797e-8, 5.18347504197004665512124864706e-9,
		2.48367454380247831718500866399e-9, 1.19214014058609120744254820277e-9,
		5.73136724167886201333019485796e-10, 2.75952288512423314517814969282e-10,
		1.33047643742444894814971572086e-10, 6.42296456383810002208244808764e-11,
		3.10442477473222727623921578340e-11, 1.50213840807541421709330104878e-11,
		7.27597448023907966250454992481e-12, 3.52774247657591508361507222866e-12,
		1.71199179055961790860108411444e-12, 8.31538584142028481979835779395e-13,
		4.04220052528944006553600895703e-13, 1.96647563109661649041104567901e-13,
		9.57363038783855576378220093651e-14, 4.66407602642837422457649256597e-14,
		2.27373696006597232063327959674e-14, 1.10913994708345220165832000719e-14 };
	const double c = 0.2273736845824652515226821577978691e-12;	/* zeta(N+2)-1 */
	if (fabs(a) >= 0.5) return lgammafn(a + 1);
	// logcf stands in for the part of the series beyond the 40 tabulated coefficients. The loop
	// then works down to i = 0, the subtraction giving the alternating signs.
	double lgam = c * logcf(-a / 2, N + 2, 1, 1e-14);
	for (int i = N - 1; i >= 0; i--) lgam = coeffs[i] - a * lgam;
	return (a * lgam - eulers_const) * a - log1pmx(a);
}

/* ---------- Gamma and beta functions ---------- */

double lgammacor(double x)
{
	/* Chebyshev series of x * (Stirling error of lgamma at x) in
	 * 2 (10/x)^2 - 1, for x >= 10 */
	static const double algmcs[5] = {
		+1.66638948045186324720572965082e-1, -1.38494817606756384073298605914e-5,
		+9.81082564692472942615717154749e-9, -1.80912947557249419426330626623e-11,
		+6.22109804189260522712601542503e-14 };
	const int nalgm = 5;
	const double xbig = 94906265.62425156, xmax = 3.745194030963158e306;
	if (x < 10) return ML_NAN;
	if (x >= xmax) return 1 / (x * 12);	/* underflows */
	// From xbig on, the second Stirling term is too small to change the leading 1 / (12 x), so the
	// series is skipped.
	if (x < xbig) {
		double tmp = 10 / x;
		return chebyshev_eval(tmp * tmp * 2 - 1, algmcs, nalgm) / x;
	}
	return 1 / (x * 12);
}

// The error of Stirling's formula: log(n!) less (n + 0.5) * log(n) - n + log(sqrt(2 pi)).
// dpois_raw and dbinom_raw combine such errors with bd0, so the large logs of factorials never
// appear.
double stirlerr(double n)
{
	const double S0 = 0.083333333333333333333, S1 = 0.00277777777777777777778,
		S2 = 0.00079365079365079365079365, S3 = 0.000595238095238095238095238,
		S4 = 0.0008417508417508417508417508;
	/* exact values at 0, 0.5, 1.0, ..., 15.0 */
	static const double sferr_halves[31] = {
		0.0, 0.153426409720027345291383939271, 0.0810614667953272582196702635944,
		0.0548141210519176538961387023484, 0.0413406959554092940938220814071,
		0.0331628735199362874851105097411, 0.0276779256849983391487892927462,
		0.0237461636562974959713302790901, 0.0207906721037650931115227717678,
		0.0184884505326731852307793574826, 0.0166446911898211921631948653736,
		0.0151349732219173788735138368822, 0.0138761288230707479987457270238,
		0.0128104652429202269242506552811, 0.0118967099458917700950557241177,
		0.0111045597582069173266307551973, 0.0104112652619720964974785671325,
		0.00979941612615880329839037340201, 0.00925546218271273291772863663310,
		0.00876870013413938546295504726946, 0.00833056343336287125646931865963,
		0.00793411456431402054724956249094, 0.00757367548795184079497202421160,
		0.00724455430132038317954619660155, 0.00694284010720952986566415266348,
		0.00666524703270768244235618089540, 0.00640899418800420706843963108298,
		0.00617171226303945764753460479777, 0.00595137011275884773562441604647,
		0.00574621651301011568202610247709, 0.00555473355196280137103868995979 };
	double nn;
	if (std::isnan(n)) return n;
	if (n <= 15.0) {
		nn = n + n;
		// The table is indexed by 2n, so n = 2.5 takes entry 5. Other values up to 15 go through
		// the log gamma function.
		if (nn == (int)nn) return sferr_halves[(int)nn];
		double R_np1 = n + 1.0;
		return alngam(&R_np1) - (n + 0.5) * log(n) + n - M_LN_SQRT_2PI;
	}
	nn = n * n;
	// The larger n is, the fewer terms of the asymptotic series in 1 / n are needed.
	if (n > 500) return (S0 - S1 / nn) / n;
	if (n > 80) return (S0 - (S1 - S2 / nn) / nn) / n;
	if (n > 35) return (S0 - (S1 - (S2 - S3 / nn) / nn) / nn) / n;
	return (S0 - (S1 - (S2 - (S3 - S4 / nn) / nn) / nn) / nn) / n;
}

double gammafn(double x)
{
	/* Chebyshev series of Gamma(1 + y) - 0.9375 in 2y - 1, y in [0, 1] */
	static const double gamcs[22] = {
		+8.57119559098933142192006239994e-3, +4.41538132484100675719131577165e-3,
		+5.68504368159936337863266458879e-2, -4.21983539641856050101250018662e-3,
		+1.32680818121246022058400679635e-3, -1.89302452979888043252394702389e-4,
		+3.60692532744124525657808221723e-5, -6.05676190446086421848554829037e-6,
		+1.05582954630228334473182350909e-6, -1.81196736554238404829185589117e-7,
		+3.11772496471532227779025459317e-8, -5.35421963901968714087408102435e-9,
		+9.19327551985958894688778682594e-10, -1.57794128028833976176742327395e-10,
		+2.70798062293495454326654043308e-11, -4.64681865382573014408166105943e-12,
		+7.97335019200741965646076717493e-13, -1.36807820983091602579949917385e-13,
		+2.34731948656380065723347172666e-14, -4.02743261494906693276657076492e-15,
		+6.91005174737210091213833669138e-16, -1.18558450022199290705238266222e-16 };
	const int ngam = 22;
	const double xmin = -170.5674972726612, xmax = 171.61447887182298,
		xsml = 2.2474362225598545e-308;
	int n;
	double y, value;

	if (std::isnan(x)) return x;
	if (x == 0 || (x < 0 && x == nearbyint(x))) return ML_NAN;
	y = fabs(x);
	if (y <= 10) {
		// Splits x into a whole part and y. For x = 2.5, n = 2 and y = 0.5; the series gives
		// Gamma(1.5) = 0.8862, n drops to 1 and one factor 1.5 gives 1.3293. Truncation rounds
		// towards zero, so a negative x needs the extra decrement: for -0.5, n is -1 and y again
		// 0.5, and the value is divided by -0.5 and 0.5.
		n = (int)x;
		if (x < 0) --n;
		y = x - n;	/* in [0, 1) */
		--n;
		value = chebyshev_eval(y * 2 - 1, gamcs, ngam) + .9375;
		if (n == 0) return value;
		if (n < 0) {
			/* -10 <= x < 1 */
			if (y < xsml) return x > 0 ? ML_POSINF : ML_NEGINF;
			n = -n;
			for (int i = 0; i < n; i++) value /= (x + i);
			return value;
		}
		for (int i = 1; i <= n; i++) value *= (y + i);
		return value;
	}
	if (x > xmax) return ML_POSINF;
	if (x < xmin) return 0.;
	// A whole y is done as the product 2 * 3 * ... * (y - 1), that is (y - 1)!, instead of through
	// exp and log.
	if (y <= 50 && y == (int)y) {
		value = 1.;
		for (int i = 2; i < y; i++) value *= i;
	} else {
		value = exp((y - 0.5) * log(y) - y + M_LN_SQRT_2PI +
			((2 * y == (int)(2 * y)) ? stirlerr(y) : lgammacor(y)));
	}
	if (x > 0) return value;
	// Reflection: value is Gamma(|x|), and for x below -10 the result follows from it and sin(pi *
	// |x|). Whole negative x have already returned NaN above.
	double sinpiy = sinpiLocal(y);
	if (sinpiy == 0) return ML_POSINF;
	return -M_PI_ / (y * sinpiy * value);
}

double lgammafn_sign(double x, int* sgn)
{
	const double xmax = 2.5327372760800758e+305;
	double y, sinpiy;
	if (sgn) *sgn = 1;
	if (std::isnan(x)) return x;
	// Between the poles Gamma changes sign at each negative integer: -0.5 has floor 0, which is
	// even, and gives -1; -1.5 has floor 1 and keeps +1. sgn may be null when the sign is not
	// wanted.
	if (sgn && x < 0 && fmod(floor(-x), 2.) == 0) *sgn = -1;
	if (x <= 0 && x == trunc(x)) return ML_POSINF;
	y = fabs(x);
	// Near zero |Gamma(x)| is about 1 / |x|; its log is taken directly, since the value itself can
	// overflow.
	if (y < 1e-306) return -log(y);
	if (y <= 10) return log(fabs(gammafn(x)));
	if (y > xmax) return ML_POSINF;
	if (x > 0) return M_LN_SQRT_2PI + (x - 0.5) * log(x) - x + lgammacor(x);
	sinpiy = fabs(sinpiLocal(y));
	if (sinpiy == 0) return ML_NAN;
	return M_LN_SQRT_PId2 + (x - 0.5) * log(y) - x - log(sinpiy) - lgammacor(y);
}

double lgammafn(double x)
{
	return lgammafn_sign(x, nullptr);
}

double lbeta(double a, double b)
{
	double corr, p, q;
	if (std::isnan(a) || std::isnan(b)) return a + b;
	// The function is symmetric, so p becomes the smaller and q the larger argument. Where they
	// reach 10, the branches below use Stirling's formula with lgammacor, which is valid only from
	// there, and so avoid subtracting large log gammas from one another.
	p = q = a;
	if (b < p) p = b;
	if (b > q) q = b;
	if (p < 0) return ML_NAN;
	if (p == 0) return ML_POSINF;
	if (std::isinf(q)) return ML_NEGINF;
	if (p >= 10) {
		corr = lgammacor(p) + lgammacor(q) - lgammacor(p + q);
		return log(q) * -0.5 + M_LN_SQRT_2PI + corr + (p - 0.5) * log(p / (p + q)) +
			q * log1p(-p / (p + q));
	}
	if (q >= 10) {
		corr = lgammacor(q) - lgammacor(p + q);
		return lgammafn(p) + corr + p - p * log(p + q) + (q - 0.5) * log1p(-p / (p + q));
	}
	if (q < 1e-306) return lgammafn(p) + (lgammafn(q) - lgammafn(p + q));
	return log(gammafn(p) * (gammafn(q) / gammafn(p + q)));
}

// x * log(x / np) + np - x, the deviance part of the Poisson and binomial probabilities. When x
// and np are close these terms nearly cancel, so a series in v = (x - np) / (x + np) is added up
// until a further term no longer changes the sum.
double bd0(double x, double np)
{
	if (std::isinf(x) || std::isinf(np) || std::isnan(x) || std::isnan(np) ||
		np == 0.0)
		return ML_NAN;
	if (fabs(x - np) < 0.1 * (x + np)) {
		double v = (x - np) / (x + np), s = (x - np) * v;
		if (fabs(s) < DBL_MIN) return s;
		double ej = 2 * x * v;
		v = v * v;
		for (int j = 1; j < 1000; j++) {
			ej *= v;
			double s1 = s + ej / ((j << 1) + 1);
			if (s1 == s) return s1;
			s = s1;
		}
	}
	return x * log(x / np) + np - x;
}

/* ---------- Poisson, binomial, gamma, beta densities ---------- */

double dpois_raw(double x, double lambda, int give_log)
{
	// Poisson probability at x as exp(-stirlerr(x) - bd0(x, lambda)) / sqrt(2 pi x). x may be
	// fractional, which the gamma density and distribution rely on.
	if (lambda == 0) return x == 0 ? D__1(give_log) : D__0(give_log);
	if (std::isinf(lambda)) return D__0(give_log);
	if (x < 0) return D__0(give_log);
	// Also takes care of x = 0, where the general form would divide by sqrt(0).
	if (x <= lambda * DBL_MIN) return D_exp(-lambda, give_log);
	// x / lambda could overflow inside bd0 here, so the probability is built from its definition.
	if (lambda < x * DBL_MIN) {
		if (std::isinf(x)) return D__0(give_log);
		double R_xp1 = x + 1.0;
		return D_exp(-lambda + x * log(lambda) - alngam(&R_xp1), give_log);
	}
	double f = M_2PI_ * x, e = -stirlerr(x) - bd0(x, lambda);
	return give_log ? -0.5 * log(f) + e : exp(e) / sqrt(f);
}

// Probability at x_plus_1 - 1, which may lie between -1 and 0 when a gamma shape is below 1. In
// that case the value at x_plus_1 is taken and multiplied by x_plus_1 / lambda, the ratio of the
// two neighbouring terms.
double dpois_wrap(double x_plus_1, double lambda, int give_log)
{
	const double M_cutoff = 3.196577161300664e18;	/* ln 2 * DBL_MAX_EXP / DBL_EPSILON */
	if (std::isinf(lambda)) return D__0(give_log);
	if (x_plus_1 > 1) return dpois_raw(x_plus_1 - 1, lambda, give_log);
	if (lambda > fabs(x_plus_1 - 1) * M_cutoff)
		return D_exp(-lambda - lgammafn(x_plus_1), give_log);
	double d = dpois_raw(x_plus_1, lambda, give_log);
	return give_log ? d + log(x_plus_1 / lambda) : d * (x_plus_1 / lambda);
}

// x and n are not rounded, because dbeta passes fractional ones. q must be 1 - p; it is a separate
// argument so that neither has to be derived here from the other with loss of digits.
double dbinom_raw(double x, double n, double p, double q, int give_log)
{
	double lf, lc;
	if (p == 0) return x == 0 ? D__1(give_log) : D__0(give_log);
	if (q == 0) return x == n ? D__1(give_log) : D__0(give_log);
	if (x == 0) {
		if (n == 0) return D__1(give_log);
		// Both forms equal n * log(q). For small p, q is close to 1 and its log loses accuracy, so
		// that case goes through the series in bd0.
		lc = (p < 0.1) ? -bd0(n, n * q) - n * p : n * log(q);
		return D_exp(lc, give_log);
	}
	if (x == n) {
		lc = (q < 0.1) ? -bd0(n, n * p) - n * q : n * log(p);
		return D_exp(lc, give_log);
	}
	if (x < 0 || x > n) return D__0(give_log);
	lc = stirlerr(n) - stirlerr(x) - stirlerr(n - x) - bd0(x, n * p) - bd0(n - x, n * q);
	lf = M_LN_2PI + log(x) + log1p(-x / n);
	return D_exp(lc - 0.5 * lf, give_log);
}

double dbinom(double x, double n, double p, int give_log)
{
	if (std::isnan(x) || std::isnan(n) || std::isnan(p)) return x + n + p;
	if (p < 0 || p > 1 || negInonint(n)) return ML_NAN;
	if (x < 0 || std::isinf(x)) return D__0(give_log);
	n = forceint(n);
	x = forceint(x);
	return dbinom_raw(x, n, p, 1 - p, give_log);
}

double dgamma(double x, double shape, double scale, int give_log)
{
	double pr;
	if (std::isnan(x) || std::isnan(shape) || std::isnan(scale)) return x + shape + scale;
	if (shape < 0 || scale <= 0) return ML_NAN;
	if (x < 0) return D__0(give_log);
	if (shape == 0) return x == 0 ? ML_POSINF : D__0(give_log);
	if (x == 0) {
		if (shape < 1) return ML_POSINF;
		if (shape > 1) return D__0(give_log);
		return give_log ? -log(scale) : 1 / scale;
	}
	// The density is the Poisson probability at shape - 1, divided by scale. Below shape 1 that
	// count would be negative, so the probability at shape is used with the factor shape / x.
	if (shape < 1) {
		pr = dpois_raw(shape, x / scale, give_log);
		return give_log ? pr + log(shape / x) : pr * shape / x;
	}
	pr = dpois_raw(shape - 1, x / scale, give_log);
	return give_log ? pr - log(scale) : pr / scale;
}

double dchisq(double x, double df, int give_log)
{
	return dgamma(x, df / 2., 2., give_log);
}

double dbeta(double x, double a, double b, int give_log)
{
	if (std::isnan(x) || std::isnan(a) || std::isnan(b)) return x + a + b;
	if (a <= 0 || b <= 0) return ML_NAN;
	if (x < 0 || x > 1) return D__0(give_log);
	if (x == 0) {
		if (a > 1) return D__0(give_log);
		if (a < 1) return ML_POSINF;
		return D_val(b, give_log);
	}
	if (x == 1) {
		if (b > 1) return D__0(give_log);
		if (b < 1) return ML_POSINF;
		return D_val(a, give_log);
	}
	double lval;
	// With both shapes above 2 the density is a + b - 1 times a binomial probability, which avoids
	// the large terms of lbeta: for a = b = 3 and x = 0.5 it is 5 * 6/16 = 1.875. lval is a log in
	// both branches, whatever give_log says.
	if (a <= 2 || b <= 2)
		lval = (a - 1) * log(x) + (b - 1) * log1p(-x) - lbeta(a, b);
	else {
		if (std::isinf(a) || std::isinf(b)) return D__0(give_log);
		lval = log(a + b - 1) + dbinom_raw(a - 1, a + b - 2, x, 1 - x, 1);
	}
	return D_exp(lval, give_log);
}

/* ---------- Normal ---------- */

void pnorm_both(double x, double* cum, double* ccum, int i_tail, int log_p)
{
	static const double a[5] = {
		2.2352520354606839287, 161.02823106855587881, 1067.6894854603709582,
		18154.981253343561249, 0.065682337918207449113 };
	static const double b[4] = {
		47.20258190468824187, 976.09855173777669322, 10260.932208618978205,
		45507.789335026729956 };
	static const double c[9] = {
		0.39894151208813466764, 8.8831497943883759412, 93.506656132177855979,
		597.27027639480026226, 2494.5375852903726711, 6848.1904505362823326,
		11602.651437647350124, 9842.7148383839780218, 1.0765576773720192317e-8 };
	static const double d[8] = {
		22.266688044328115691, 235.38790178262499861, 1519.377599407554805,
		6485.558298266760755, 18615.571640885098091, 34900.952721145977266,
		38912.003286093271411, 19685.429676859990727 };
	static const double p[6] = {
		0.21589853405795699, 0.1274011611602473639, 0.022235277870649807,
		0.001421619193227893466, 2.9112874951168792e-5, 0.02307344176494017303 };
	static const double q[5] = {
		1.28426009614491121, 0.468238212480865118, 0.0659881378689285515,
		0.00378239633202758244, 7.29751555083966205e-5 };
	const double SIXTEN = 16;
	double xden, xnum, temp, del, eps, xsq, y;
	int lower, upper;

	if (std::isnan(x)) {
		*cum = *ccum = x;
		return;
	}
	eps = DBL_EPSILON * 0.5;
	// i_tail 0 asks for the lower tail, 1 for the upper, another value for both. A tail that was
	// not asked for may be left unset or hold the other one, so callers must read only what they
	// requested.
	lower = i_tail != 1;
	upper = i_tail != 0;

	y = fabs(x);
	// The middle half of the distribution, between the quartiles. Both tails are at least about
	// 0.25 here, so taking them as 0.5 plus or minus temp costs no accuracy.
	if (y <= 0.67448975) {
		if (y > eps) {
			xsq = x * x;
			xnum = a[4] * xsq;
			xden = xsq;
			for (int i = 0; i < 3; ++i) {
				xnum = (xnum + a[i]) * xsq;
				xden = (xden + b[i]) * xsq;
			}
		} else
			xnum = xden = 0.0;
		temp = x * (xnum + a[3]) / (xden + b[3]);
		if (lower) *cum = 0.5 + temp;
		if (upper) *ccum = 0.5 - temp;
		if (log_p) {
			if (lower) *cum = log(*cum);
			if (upper) *ccum = log(*ccum);
		}
		return;
	}
	// Outside the middle, temp becomes the tail beyond |x| divided by exp(-x * x / 2): one
	// rational function of |x| serves up to sqrt(32), another in 1 / x^2 beyond.
	bool B_mid = y <= M_SQRT_32;
	if (B_mid) {
		xnum = c[8] * y;
		xden = y;
		for (int i = 0; i < 7; ++i) {
			xnum = (xnum + c[i]) * y;
			xden = (xden + d[i]) * y;
		}
		temp = (xnum + c[7]) / (xden + d[7]);
	} else if ((log_p && y < 1e170) || (lower && -37.5193 < x && x < 8.2924) ||
		(upper && -8.2924 < x && x < 37.5193)) {
		xsq = 1.0 / (x * x);
		xnum = p[5] * xsq;
		xden = xsq;
		for (int i = 0; i < 4; ++i) {
			xnum = (xnum + p[i]) * xsq;
			xden = (xden + q[i]) * xsq;
		}
		temp = xsq * (xnum + p[4]) / (xden + q[4]);
		temp = (M_1_SQRT_2PI_ - temp) / y;
	} else {
		/* probabilities 0 and 1 */
		if (x > 0) {
			*cum = D__1(log_p);
			*ccum = D__0(log_p);
		} else {
			*cum = D__0(log_p);
			*ccum = D__1(log_p);
		}
		return;
	}
	double X = B_mid ? y : x;
	// Cuts the argument to a multiple of 1/16 so that its square is formed without rounding, and
	// del carries the rest of the square. For 3.3, xsq is 3.25 and del is 0.05 * 6.55 = 0.3275. A
	// single exp of x * x / 2 would magnify the rounding error of the square.
	xsq = trunc(X * SIXTEN) / SIXTEN;
	del = (X - xsq) * (X + xsq);
	if (log_p) {
		*cum = (-xsq * xsq * 0.5) + (-del * 0.5) + log(temp);
		if ((lower && x > 0.) || (upper && x <= 0.))
			*ccum = log1p(-exp(-xsq * xsq * 0.5) * exp(-del * 0.5) * temp);
	} else {
		*cum = exp(-xsq * xsq * 0.5) * exp(-del * 0.5) * temp;
		*ccum = 1.0 - *cum;
	}
	// Up to here cum holds the small tail beyond |x|. For positive x that is the upper tail, so
	// the two results change places.
	if (x > 0.) {
		temp = *cum;
		if (lower) *cum = *ccum;
		*ccum = temp;
	}
}

double pnorm(double x, double mu, double sigma, int lower_tail, int log_p)
{
	double p, cp;
	if (std::isnan(x) || std::isnan(mu) || std::isnan(sigma)) return x + mu + sigma;
	if (std::isinf(x) && mu == x) return ML_NAN;
	if (sigma < 0) return ML_NAN;
	// A zero sigma puts all mass at mu, so the lower tail is already 1 at x == mu.
	if (sigma == 0) return (x < mu) ? DT_0(lower_tail, log_p) : DT_1(lower_tail, log_p);
	p = (x - mu) / sigma;
	if (std::isinf(p)) return (x < mu) ? DT_0(lower_tail, log_p) : DT_1(lower_tail, log_p);
	x = p;
	pnorm_both(x, &p, &cp, lower_tail ? 0 : 1, log_p);
	return lower_tail ? p : cp;
}

double dnorm(double x, double mu, double sigma, int give_log)
{
	if (std::isnan(x) || std::isnan(mu) || std::isnan(sigma)) return x + mu + sigma;
	if (sigma < 0) return ML_NAN;
	if (std::isinf(sigma)) return D__0(give_log);
	if (std::isinf(x) && mu == x) return ML_NAN;
	if (sigma == 0) return x == mu ? ML_POSINF : D__0(give_log);
	x = (x - mu) / sigma;
	if (std::isinf(x)) return D__0(give_log);
	x = fabs(x);
	if (give_log) return -(M_LN_SQRT_2PI + 0.5 * x * x + log(sigma));
	/* beyond this the density is below the smallest subnormal double */
	if (x > sqrt(-2 * M_LN2_ * (DBL_MIN_EXP + 1 - DBL_MANT_DIG))) return 0.0;
	if (x < 5) return M_1_SQRT_2PI_ * exp(-0.5 * x * x) / sigma;
	/* split x so that x1*x1 is exact and the tail keeps its relative
	 * accuracy */
	double x1 = ldexp(nearbyint(ldexp(x, 16)), -16), x2 = x - x1;
	return M_1_SQRT_2PI_ / sigma * (exp(-0.5 * x1 * x1) * exp((-0.5 * x2 - x1) * x2));
}

// Chooses one of three rational functions. Within 0.425 of one half, that is for probabilities
// from 0.075 to 0.925, it works in q; outside, in r = sqrt(-log(smaller tail)), with a change at r
// = 5, a tail of about 1.4e-11.
double qnorm(double p, double mu, double sigma, int lower_tail, int log_p)
{
	double p_, q, r, val;
	if (std::isnan(p) || std::isnan(mu) || std::isnan(sigma)) return p + mu + sigma;
	if (log_p) {
		if (p > 0) return ML_NAN;
		if (p == 0) return lower_tail ? ML_POSINF : ML_NEGINF;
		if (p == ML_NEGINF) return lower_tail ? ML_NEGINF : ML_POSINF;
	} else {
		if (p < 0 || p > 1) return ML_NAN;
		if (p == 0) return lower_tail ? ML_NEGINF : ML_POSINF;
		if (p == 1) return lower_tail ? ML_POSINF : ML_NEGINF;
	}
	if (sigma < 0) return ML_NAN;
	if (sigma == 0) return mu;

	p_ = DT_qIv(p, lower_tail, log_p);
	q = p_ - 0.5;
	if (fabs(q) <= .425) {
		r = .180625 - q * q;
		val = q * (((((((r * 2509.0809287301226727 + 33430.575583588128105) * r +
			67265.770927008700853) * r + 45921.953931549871457) * r +
			13731.693765509461125) * r + 1971.5909503065514427) * r +
			133.14166789178437745) * r + 3.387132872796366608) /
			(((((((r * 5226.495278852545925 + 28729.085735721942674) * r +
			39307.89580009271061) * r + 21213.794301586595867) * r +
			5394.1960214247511077) * r + 687.1870074920579083) * r +
			42.313330701600911252) * r + 1.);
	} else {
		// r takes the smaller tail, which is read from p directly where p already gives it, so
		// that no digits are lost in 1 - p.
		if (q < 0) r = DT_qIv(p, lower_tail, log_p);
		else r = DT_CIv(p, lower_tail, log_p);
		// When p is already the log of the smaller tail it is used as it is. A log probability of
		// -1000 therefore works, though exp(-1000) underflows to 0.
		r = sqrt(-((log_p && ((lower_tail && q <= 0) || (!lower_tail && q > 0))) ?
			p : log(r)));
		if (r <= 5.) {
			r += -1.6;
			val = (((((((r * 7.7454501427834140764e-4 + .0227238449892691845833) * r +
				.24178072517745061177) * r + 1.27045825245236838258) * r +
				3.64784832476320460504) * r + 5.7694972214606914055) * r +
				4.6303378461565452959) * r + 1.42343711074968357734) /
				(((((((r * 1.05075007164441684324e-9 + 5.475938084995344946e-4) * r +
				.0151986665636164571966) * r + .14810397642748007459) * r +
				.68976733498510000455) * r + 1.6763848301838038494) * r +
				2.05319162663775882187) * r + 1.);
		} else {
			r += -5.;
			val = (((((((r * 2.01033439929228813265e-7 + 2.71155556874348757815e-5) * r +
				.0012426609473880784386) * r + .026532189526576123093) * r +
				.29656057182850489123) * r + 1.7848265399172913358) * r +
				5.4637849111641143699) * r + 6.6579046435011037772) /
				(((((((r * 2.04426310338993978564e-15 + 1.4215117583164458887e-7) * r +
				1.8463183175100546818e-5) * r + 7.868691311456132591e-4) * r +
				.0148753612908506148525) * r + .13692988092273580531) * r +
				.59983220655588793769) * r + 1.);
		}
		// The tail formulas give a positive deviate; the lower half is its mirror image.
		if (q < 0.0) val = -val;
	}
	return mu + sigma * val;
}

/* ---------- Gamma distribution ---------- */

double pd_lower_cf(double y, double d)
{
	const double max_it = 200000;
	double f = 0.0, of, f0, i, c2, c3, c4, a1, b1, a2, b2;
	if (y == 0) return 0;
	f0 = y / d;
	if (fabs(y - 1) < fabs(d) * DBL_EPSILON) return f0;
	if (f0 > 1.) f0 = 1.;
	c2 = y;
	c4 = d;
	a1 = 0;
	b1 = 1;
	a2 = y;
	b2 = d;
	// Dividing numerators and denominators alike leaves the fraction unchanged and makes room
	// before the recurrence starts.
	while (b2 > SCALEFACTOR) {
		a1 /= SCALEFACTOR;
		b1 /= SCALEFACTOR;
		a2 /= SCALEFACTOR;
		b2 /= SCALEFACTOR;
	}
	i = 0;
	of = -1.;
	// Each pass makes two steps of the continued fraction, with i rising and c2 falling. It
	// returns when f moves by no more than DBL_EPSILON times the larger of f0 and |f|; after
	// max_it steps the last f is returned as it stands.
	while (i < max_it) {
		i++;
		c2--;
		c3 = i * c2;
		c4 += 2;
		a1 = c4 * a2 + c3 * a1;
		b1 = c4 * b2 + c3 * b1;
		i++;
		c2--;
		c3 = i * c2;
		c4 += 2;
		a2 = c4 * a1 + c3 * a2;
		b2 = c4 * b1 + c3 * b2;
		if (b2 > SCALEFACTOR) {
			a1 /= SCALEFACTOR;
			b1 /= SCALEFACTOR;
			a2 /= SCALEFACTOR;
			b2 /= SCALEFACTOR;
		}
		if (b2 != 0) {
			f = a2 / b2;
			if (fabs(f - of) <= DBL_EPSILON * fmax2(f0, fabs(f))) return f;
			of = f;
		}
	}
	return f;
}

// Takes x already divided by the scale, and picks the method by region. For alph = 1000, x = 700
// sums Poisson terms upwards, x = 1300 sums them downwards, and x = 900 or 1000 uses the normal
// expansion. The last treats the upper gamma tail at x as the lower Poisson tail at alph - 1 with
// mean x, hence its negated tail flag.
double pgamma_raw(double x, double alph, int lower_tail, int log_p)
{
	double res;
	if (x <= 0.) return DT_0(lower_tail, log_p);
	if (x >= ML_POSINF) return DT_1(lower_tail, log_p);

	if (x < 1) {
		res = pgamma_smallx(x, alph, lower_tail, log_p);
	} else if (x <= alph - 1 && x < 0.8 * (alph + 50)) {
		/* alph large against x */
		double sum = pd_upper_series(x, alph, log_p);
		double d = dpois_wrap(alph, x, log_p);
		if (!lower_tail) res = log_p ? Log1_Exp(d + sum) : 1 - d * sum;
		else res = log_p ? sum + d : sum * d;
	} else if (alph - 1 < x && alph < 0.8 * (x + 50)) {
		/* x large against alph */
		double sum, d = dpois_wrap(alph, x, log_p);
		// Below shape 1 there is no whole step down to take, so the continued fraction supplies
		// the entire factor; from 1 on, the sum of lower terms is relative to the first, which is
		// the added 1.
		if (alph < 1) {
			if (x * DBL_EPSILON > 1 - alph)
				sum = D__1(log_p);
			else {
				double f = pd_lower_cf(alph, x - (alph - 1)) * x / alph;
				sum = log_p ? log(f) : f;
			}
		} else {
			sum = pd_lower_series(x, alph - 1);
			sum = log_p ? log1p(sum) : 1 + sum;
		}
		if (!lower_tail) res = log_p ? sum + d : sum * d;
		else res = log_p ? Log1_Exp(d + sum) : 1 - d * sum;
	} else {
		/* x near alph */
		res = ppois_asymp(alph - 1, x, !lower_tail, log_p);
	}
	/* redo on the log scale where the result is close to underflow */
	if (!log_p && res < DBL_MIN / DBL_EPSILON)
		return exp(pgamma_raw(x, alph, lower_tail, 1));
	return res;
}

double pgamma(double x, double alph, double scale, int lower_tail, int log_p)
{
	if (std::isnan(x) || std::isnan(alph) || std::isnan(scale)) return x + alph + scale;
	if (alph < 0. || scale <= 0.) return ML_NAN;
	x /= scale;
	// Infinity divided by an infinite scale is NaN, which the check on the arguments cannot catch.
	if (std::isnan(x)) return x;
	if (alph == 0.) return (x <= 0) ? DT_0(lower_tail, log_p) : DT_1(lower_tail, log_p);
	return pgamma_raw(x, alph, lower_tail, log_p);
}

double qchisq_appr(double p, double nu, double g, int lower_tail, int log_p,
	double tol)
{
	const double C7 = 4.67, C8 = 6.66, C9 = 6.73, C10 = 13.32;
	double alpha, a, c, ch, p1, p2, q, t, x;

	if (std::isnan(p) || std::isnan(nu)) return p + nu;
	if ((log_p && p > 0) || (!log_p && (p < 0 || p > 1))) return ML_NAN;
	if (nu <= 0) return ML_NAN;

	alpha = 0.5 * nu;
	c = alpha - 1;
	// Far down the lower tail the probability is close to (ch / 2)^alpha / Gamma(alpha + 1), which
	// is solved for ch directly. g must be the log of Gamma(nu / 2); for small alpha lgamma1p
	// replaces log(alpha) + g.
	if (nu < (-1.24) * (p1 = DT_log(p, lower_tail, log_p))) {
		/* small chi-square */
		double lgam1pa = (alpha < 0.5) ? lgamma1p(alpha) : (log(alpha) + g);
		ch = exp((lgam1pa + p1) / alpha + M_LN2_);
	} else if (nu > 0.32) {
		/* Wilson and Hilferty */
		x = qnorm(p, 0, 1, lower_tail, log_p);
		p1 = 2. / (9 * nu);
		ch = nu * pow(x * sqrt(p1) + 1 - p1, 3);
		// Far in the upper tail the cube formula is poor. ch is then taken from the leading term
		// of that tail, with the cube result used inside the logarithm.
		if (ch > 2.2 * nu + 6)
			ch = -2 * (DT_Clog(p, lower_tail, log_p) - c * log(0.5 * ch) + g);
	} else {
		/* small nu */
		ch = 0.4;
		a = DT_Clog(p, lower_tail, log_p) + g + c * M_LN2_;
		// Newton iteration from 0.4 until the relative change is within tol; qgamma asks for 1e-2,
		// as this is only its starting value.
		do {
			q = ch;
			p1 = 1. / (1 + ch * (C7 + ch));
			p2 = ch * (C9 + ch * (C8 + ch));
			t = -0.5 + (C7 + 2 * ch) * p1 - (C9 + ch * (C10 + 3 * ch)) / p2;
			ch -= (1 - exp(a + 0.5 * ch) * p2 * p1) / t;
		} while (fabs(q - ch) > tol * fabs(ch));
	}
	return ch;
}

// Works on the chi-square scale, where ch has 2 * alpha degrees of freedom, and converts at END to
// 0.5 * scale * ch. A rough start is refined by Taylor steps on the lower tail, then by Newton
// steps on the log scale. Paths that jump past the Taylor steps set max_it_Newton themselves, to
// make up for the accuracy not yet reached.
double qgamma(double p, double alpha, double scale, int lower_tail, int log_p)
{
	const double EPS1 = 1e-2, EPS2 = 5e-7, EPS_N = 1e-15, pMIN = 1e-100,
		pMAX = (1 - 1e-14);
	const int MAXIT = 1000;
	const double i420 = 1. / 420., i2520 = 1. / 2520., i5040 = 1. / 5040;
	double p_, a, b, c, g, ch, ch0, p1, p2, q, s1, s2, s3, s4, s5, s6, t, x;
	int max_it_Newton = 1;

	if (std::isnan(p) || std::isnan(alpha) || std::isnan(scale)) return p + alpha + scale;
	if (log_p) {
		if (p > 0) return ML_NAN;
		if (p == 0) return lower_tail ? ML_POSINF : 0.;
		if (p == ML_NEGINF) return lower_tail ? 0. : ML_POSINF;
	} else {
		if (p < 0 || p > 1) return ML_NAN;
		if (p == 0) return lower_tail ? 0. : ML_POSINF;
		if (p == 1) return lower_tail ? ML_POSINF : 0.;
	}
	if (alpha < 0 || scale <= 0) return ML_NAN;
	if (alpha == 0) return 0.;
	if (alpha < 1e-10) max_it_Newton = 7;

	p_ = DT_qIv(p, lower_tail, log_p);
	g = lgammafn(alpha);

	/* starting approximation */
	ch = qchisq_appr(p, 2 * alpha, g, lower_tail, log_p, EPS1);
	// An infinite start cannot be improved, so the Newton steps are switched off and it is
	// returned through the scaling.
	if (std::isinf(ch)) {
		max_it_Newton = 0;
		goto END;
	}
	if (ch < EPS2) {
		max_it_Newton = 20;
		goto END;
	}
	if (p_ > pMAX || p_ < pMIN) {
		max_it_Newton = 20;
		goto END;
	}

	/* AS 91 iterations with the seven-term Taylor series */
	c = alpha - 1;
	s6 = (120 + c * (346 + 127 * c)) * i5040;
	ch0 = ch;
	for (int i = 1; i <= MAXIT; i++) {
		q = ch;
		p1 = 0.5 * ch;
		p2 = p_ - pgamma_raw(p1, alpha, 1, 0);
		// The iteration has left the usable range; ch goes back to the starting value and the
		// Newton steps do the work.
		if (std::isinf(p2) || std::isnan(p2) || ch <= 0) {
			ch = ch0;
			max_it_Newton = 27;
			goto END;
		}
		t = p2 * exp(alpha * M_LN2_ + g + p1 - c * log(ch));
		b = t / ch;
		a = 0.5 * t - b * c;
		s1 = (210 + a * (140 + a * (105 + a * (84 + a * (70 + 60 * a))))) * i420;
		s2 = (420 + a * (735 + a * (966 + a * (1141 + 1278 * a)))) * i2520;
		s3 = (210 + a * (462 + a * (707 + 932 * a))) * i2520;
		s4 = (252 + a * (672 + 1182 * a) + c * (294 + a * (889 + 1740 * a))) * i5040;
		s5 = (84 + 2264 * a + c * (1175 + 606 * a)) * i2520;
		ch += t * (1 + 0.5 * t * s1 - b * c * (s1 - b * (s2 - b * (s3 - b * (s4 -
			b * (s5 - b * s6))))));
		if (fabs(q - ch) < EPS2 * ch) goto END;
		// Limits one step to a tenth of ch either way, so a poor start cannot throw it below zero
		// or far off.
		if (fabs(q - ch) > 0.1 * ch) {
			if (ch < q) ch = 0.9 * q;
			else ch = 1.1 * q;
		}
	}

END:
	x = 0.5 * scale * ch;
	if (max_it_Newton) {
		/* Newton steps on the log scale */
		if (!log_p) {
			// From here on p, pgamma and dgamma are all logs, which keeps the relative accuracy of
			// very small probabilities.
			p = log(p);
			log_p = 1;
		}
		if (x == 0) {
			// The quantile has underflowed to 0. If the probability at DBL_MIN is already past p
			// by more than the 1e-7 margin, the true quantile lies below it and 0 is the answer;
			// otherwise the steps start from DBL_MIN.
			const double _1_p = 1. + 1e-7, _1_m = 1. - 1e-7;
			x = DBL_MIN;
			p_ = pgamma(x, alpha, scale, lower_tail, log_p);
			if ((lower_tail && p_ > p * _1_p) || (!lower_tail && p_ < p * _1_m))
				return 0.;
		} else
			p_ = pgamma(x, alpha, scale, lower_tail, log_p);
		if (p_ == ML_NEGINF) return 0;
		for (int i = 1; i <= max_it_Newton; i++) {
			p1 = p_ - p;
			if (fabs(p1) < fabs(EPS_N * p)) break;
			if ((g = dgamma(x, alpha, scale, log_p)) == D__0(log_p)) break;
			// The slope of log P is density / P, so dividing by it means multiplying by exp(p_ -
			// g).
			t = log_p ? p1 * exp(p_ - g) : p1 / g;
			// The lower tail grows with x and the upper tail shrinks, so the correction changes
			// sign.
			t = lower_tail ? x - t : x + t;
			p_ = pgamma(t, alpha, scale, lower_tail, log_p);
			// A step that ends further from p is discarded, and after the first so is one that is
			// no closer; x then keeps the last good value.
			if (fabs(p_ - p) > fabs(p1) || (i > 1 && fabs(p_ - p) == fabs(p1))) break;
			x = t;
		}
	}
	return x;
}

/* ---------- Beta and F distributions ---------- */

double betaP(double x, double a, double b, int lower_tail, int log_p)
{
	if (x <= 0) return DT_0(lower_tail, log_p);
	if (x >= 1) return DT_1(lower_tail, log_p);
	if (log_p) utilHalt("betaPraw", "log_p is not allowed");
	// bratio takes x and 1 - x and yields both tails, so neither has to be found here by
	// subtraction.
	double y = 0.5 - x + 0.5, w, wc;
	int ierr;
	bratio(&a, &b, &x, &y, &w, &wc, &ierr);
	if (ierr) utilNotice(1, "betaPraw", "pbeta_raw() -> bratio() gave error code %d\n", ierr);
	return lower_tail ? w : wc;
}

double pf(double x, double df1, double df2, int lower_tail)
{
	if (std::isnan(x) || std::isnan(df1) || std::isnan(df2)) return x + df2 + df1;
	if (df1 <= 0. || df2 <= 0.) return ML_NAN;
	if (x <= 0.) return lower_tail ? 0.0 : 1.0;
	if (x >= ML_POSINF) return lower_tail ? 1.0 : 0.0;

	if (std::isinf(df2)) {
		if (std::isinf(df1)) {
			if (x < 1.) return lower_tail ? 0.0 : 1.0;
			if (x == 1.) return 0.5;
			return lower_tail ? 1.0 : 0.0;
		}
		// With infinite df2 the denominator of F is the constant 1, so x * df1 is chi-square with
		// df1 degrees of freedom.
		int N_which = 1, N_status;
		double R_p = ML_NAN, R_q = ML_NAN, R_x = x * df1, R_bd;
		cdfchi(&N_which, &R_p, &R_q, &R_x, &df1, &N_status, &R_bd);
		return lower_tail ? R_p : R_q;
	}
	if (std::isinf(df1)) {
		int N_which = 1, N_status;
		// With infinite df1 the statistic is df2 over a chi-square. F <= x then means chi-square
		// >= df2 / x, so the tails are exchanged.
		double R_p = ML_NAN, R_q = ML_NAN, R_x = df2 / x, R_bd;
		cdfchi(&N_which, &R_p, &R_q, &R_x, &df2, &N_status, &R_bd);
		return lower_tail ? R_q : R_p;
	}
	double R_res;
	// Both forms give the same tail, and the choice keeps the beta argument at or below one half.
	// For df1 = 2, df2 = 4 and x = 3, 6 exceeds 4 and the argument is 4 / 10, with the opposite
	// tail.
	if (df1 * x > df2)
		R_res = betaP(df2 / (df2 + df1 * x), df2 / 2., df1 / 2., !lower_tail, 0);
	else
		R_res = betaP(df1 * x / (df2 + df1 * x), df1 / 2., df2 / 2., lower_tail, 0);
	return std::isnan(R_res) ? ML_NAN : R_res;
}

/* ---------- Hypergeometric ---------- */

double dhyper(double x, double r, double b, double n, int give_log)
{
	if (std::isnan(x) || std::isnan(r) || std::isnan(b) || std::isnan(n))
		return x + r + b + n;
	if (negInonint(r) || negInonint(b) || negInonint(n) || n > r + b) return ML_NAN;
	if (x < 0) return D__0(give_log);
	x = forceint(x);
	r = forceint(r);
	b = forceint(b);
	n = forceint(n);
	if (n < x || r < x || n - x > b) return D__0(give_log);
	// Must come before the division below, as r + b can be 0 only when n is.
	if (n == 0) return x == 0 ? D__1(give_log) : D__0(give_log);
	// The hypergeometric probability is a quotient of three binomial ones in which p cancels. The
	// choice n / (r + b) centres the third one on n, so that the divisor does not become
	// needlessly small.
	double p = n / (r + b), q = (r + b - n) / (r + b);
	double p1 = dbinom_raw(x, r, p, q, give_log);
	double p2 = dbinom_raw(n - x, b, p, q, give_log);
	double p3 = dbinom_raw(n, r + b, p, q, give_log);
	return give_log ? p1 + p2 - p3 : p1 * p2 / p3;
}

// P(X <= x) / P(X = x), without the leading 1 until the end. Each factor is the ratio of one
// probability to the next higher, and the sum stops when the terms no longer matter. The caller
// multiplies by dhyper at the same x.
double pdhyper(double x, double NR, double NB, double n, int log_p)
{
	double sum = 0, term = 1;
	while (x > 0 && term >= DBL_EPSILON * sum) {
		term *= x * (NB - n + x) / (n + 1 - x) / (NR + 1 - x);
		sum += term;
		x--;
	}
	return log_p ? util_log1p(sum) : 1 + sum;
}

double phyper(unsigned int N_x, unsigned int N_NR, unsigned int N_NB,
	unsigned int N_n, int lower_tail, int log_p)
{
	double x = floor((double)N_x + 1e-7), NR = N_NR, NB = N_NB, n = N_n, d, pd;
	if (n > NR + NB) return ML_NAN;
	// Above the mean n * NR / (NR + NB) the other kind is counted instead, so that the shorter
	// tail is summed. With 10 of each and 10 drawn, at most 8 of the first kind means at least 2
	// of the second: x becomes 1 and the tail flips.
	if (x * (NR + NB) > n * NR) {
		/* swap tails */
		double oldNB = NB;
		NB = NR;
		NR = oldNB;
		x = n - x - 1;
		lower_tail = !lower_tail;
	}
	if (x < 0) return DT_0(lower_tail, log_p);
	if (x >= NR || x >= n) return DT_1(lower_tail, log_p);
	d = dhyper(x, NR, NB, n, log_p);
	pd = pdhyper(x, NR, NB, n, log_p);
	if (log_p) {
		// On the log scale the product of point probability and relative sum becomes a sum.
		double v = d + pd;
		return lower_tail ? v : Log1_Exp(v);
	}
	double v = d * pd;
	return lower_tail ? v : (0.5 - v + 0.5);
}

} // namespace PRAXEL
