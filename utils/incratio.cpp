// Incomplete gamma ratio (TOMS 654), incomplete beta ratio (TOMS 708) and
// the special functions beneath them, with the published constants.
//
// The routines work entirely on automatic variables: no function-level
// static storage is written, so any number of threads may call them at
// once.  The internal helpers take their arguments by value.
//
// Two departures from the published code, both for the far tails:
// - gratio, large-a branch: when a*rlog(x/a) >= 700 the published code
//   returns the boundary values 0/1 at once although the ratio may still be
//   a normal double (about 1e-305 for a = 50); the evaluation now goes on and
//   the result underflows gracefully to a subnormal number or 0.
// - NaN and infinite arguments are settled before the iterations (a NaN
//   would otherwise never meet the stopping rule of the asymptotic series
//   or of the continued fractions).
#include "utils/incratio.h"

#include <cmath>
#include <cfloat>
#include <limits>

namespace PRAXEL {

namespace {

// When a is NaN the comparison is false and b comes back, so only a NaN in the second argument is
// passed on. gratio and bratio therefore settle NaN themselves before they pick a method.
inline double fmin1(double a, double b) { return a < b ? a : b; }
inline double fmax1(double a, double b) { return a > b ? a : b; }

/* Largest (l == 0) or most negative (l != 0) w for which exp(w) is a
 * normal double */
double exparg(int l)
{
	const double lnb = 0.69314718055995;
	int N_k;
	if (l == 0) {
		N_k = 10;
		int m = ipmpar(&N_k);
		// m is 1024 here, so the bound is 0.99999 * 1024 * ln 2, about 709.776. The factor just
		// below 1 leaves a margin for rounding in arguments that are compared with it.
		return 0.99999 * ((double)m * lnb);
	}
	N_k = 9;
	// ipmpar gives -1021, so m is -1022 and the bound comes to about -708.389. Callers use it to
	// return 0 or to scale before an exponential would leave the normal range.
	int m = ipmpar(&N_k) - 1;
	return 0.99999 * ((double)m * lnb);
}

/* ln(1 + a) */
double alnrel(double a)
{
	const double p1 = -0.129418923021993e+01, p2 = 0.405303492862024e+00,
		p3 = -0.178874546012214e-01, q1 = -0.162752256355323e+01,
		q2 = 0.747811014037616e+00, q3 = -0.845104217945565e-01;
	// Near zero the sum 1 + a loses the digits of a: for a = 1e-17 it is exactly 1 and its log is
	// 0. With t = a/(a + 2) the logarithm is 2 atanh(t), which needs no such sum and returns about
	// 1e-17.
	if (fabs(a) <= 0.375) {
		double t = a / (a + 2.0);
		double t2 = t * t;
		double w = (((p3 * t2 + p2) * t2 + p1) * t2 + 1.0) /
			(((q3 * t2 + q2) * t2 + q1) * t2 + 1.0);
		return 2.0 * t * w;
	}
	return log(1.0 + a);
}

/* exp(x) - 1 */
double rexp(double x)
{
	const double p1 = 0.914041914819518e-09, p2 = 0.238082361044469e-01,
		q1 = -0.499999999085958e+00, q2 = 0.107141568980644e+00,
		q3 = -0.119041179760821e-01, q4 = 0.595130811860248e-03;
	// Close to zero exp(x) is nearly 1 and subtracting 1 would cancel most digits, so the result
	// is built as x times a ratio that tends to 1.
	if (fabs(x) <= 0.15)
		return x * (((p2 * x + p1) * x + 1.0) /
			((((q4 * x + q3) * x + q2) * x + q1) * x + 1.0));
	double w = exp(x);
	// Subtracting 0.5 twice, here and in the other routines, stands for subtracting 1; keep the
	// grouping, which is meant to hold the last bits whatever the guard digits of the arithmetic.
	if (x <= 0.0) return w - 0.5 - 0.5;
	return w * (0.5 + (0.5 - 1.0 / w));
}

/* x - 1 - ln x */
double rlog(double x)
{
	const double a = 0.566749439387324e-01, b = 0.456512608815524e-01,
		p0 = 0.333333333333333e+00, p1 = -0.224696413112536e+00,
		p2 = 0.620886815375787e-02, q1 = -0.127408923933623e+01,
		q2 = 0.354508718369557e+00;
	double u, w1;
	// Away from x = 1 the two parts differ enough to be subtracted directly. Near 1 both vanish
	// and the result is of the order (x - 1)^2 / 2, so the branches below avoid the subtraction.
	if (x < 0.61 || x > 1.57) {
		double r = x - 0.5 - 0.5;
		return r - log(x);
	}
	if (x < 0.82) {
		// Here x = 0.7 (1 + u), which turns the result into (u - ln(1 + u)) - 0.3 u + a with a =
		// -0.3 - ln 0.7. The branch above 1.18 does the same around 4/3, where b = 1/3 - ln(4/3).
		// Both keep u small for the shared ratio.
		u = (x - 0.7) / 0.7;
		w1 = a - u * 0.3;
	} else if (x > 1.18) {
		u = 0.75 * x - 1.0;
		w1 = b + u / 3.0;
	} else {
		u = x - 0.5 - 0.5;
		w1 = 0.0;
	}
	double r = u / (u + 2.0);
	double t = r * r;
	double w = ((p2 * t + p1) * t + p0) / ((q2 * t + q1) * t + 1.0);
	// With r = u/(u + 2), u - ln(1 + u) equals 2 r^2 (1/(1 - r) - r w), where w starts at 1/3. The
	// square is factored out, so a tiny u keeps its relative accuracy.
	return 2.0 * t * (1.0 / (1.0 - r) - r * w) + w1;
}

/* x - ln(1 + x) */
double rlog1(double x)
{
	const double a = 0.566749439387324e-01, b = 0.456512608815524e-01,
		p0 = 0.333333333333333e+00, p1 = -0.224696413112536e+00,
		p2 = 0.620886815375787e-02, q1 = -0.127408923933623e+01,
		q2 = 0.354508718369557e+00;
	double h, w1;
	// The limits are those of rlog moved down by 1. The argument is the distance from 1 itself, so
	// a caller that already holds a small difference should come here and not form 1 + x for rlog.
	if (x < -0.39 || x > 0.57) {
		double w = x + 0.5 + 0.5;
		return x - log(w);
	}
	if (x < -0.18) {
		h = (x + 0.3) / 0.7;
		w1 = a - h * 0.3;
	} else if (x > 0.18) {
		h = 0.75 * x - 0.25;
		w1 = b + h / 3.0;
	} else {
		h = x;
		w1 = 0.0;
	}
	double r = h / (h + 2.0);
	double t = r * r;
	double w = ((p2 * t + p1) * t + p0) / ((q2 * t + q1) * t + 1.0);
	return 2.0 * t * (1.0 / (1.0 - r) - r * w) + w1;
}

/* exp(mu + x) */
double esum(int mu, double x)
{
	double w;
	// The exponents are added only when they have opposite signs and the sum does not change over
	// to the sign of x's opponent. With mu = 708 and x = -1000 this gives exp(-292), about
	// 1.5e-127, where exp(-1000) alone would be 0. With mu = 0 one of the two sums is always
	// taken.
	if (x > 0.0) {
		if (mu <= 0) {
			w = (double)mu + x;
			if (w >= 0.0) return exp(w);
		}
	} else if (mu >= 0) {
		w = (double)mu + x;
		if (w <= 0.0) return exp(w);
	}
	w = mu;
	return exp(w) * exp(x);
}

/* Coefficients shared by erf1 and erfc1 */
const double ERF_A[5] = {
	0.771058495001320e-04, -0.133733772997339e-02, 0.323076579225834e-01,
	0.479137145607681e-01, 0.128379167095513e+00 };
const double ERF_B[3] = {
	0.301048631703895e-02, 0.538971687740286e-01, 0.375795757275549e+00 };
const double ERF_P[8] = {
	-1.36864857382717e-07, 5.64195517478974e-01, 7.21175825088309e+00,
	4.31622272220567e+01, 1.52989285046940e+02, 3.39320816734344e+02,
	4.51918953711873e+02, 3.00459261020162e+02 };
const double ERF_Q[8] = {
	1.00000000000000e+00, 1.27827273196294e+01, 7.70001529352295e+01,
	2.77585444743988e+02, 6.38980264465631e+02, 9.31354094850610e+02,
	7.90950925327898e+02, 3.00459260956983e+02 };
const double ERF_R[5] = {
	2.10144126479064e+00, 2.62370141675169e+01, 2.13688200555087e+01,
	4.65807828718470e+00, 2.82094791773523e-01 };
const double ERF_S[4] = {
	9.41537750555460e+01, 1.87114811799590e+02, 9.90191814623914e+01,
	1.80124575948747e+01 };

/* erf(x) */
double erf1(double x)
{
	const double c = 0.564189583547756e0;
	double ax = fabs(x), t, top, bot, r;
	// Up to 0.5 the result is x times a ratio in x^2, so it is odd and keeps full relative
	// accuracy at 0. The 1.0 added to ERF_A[4] makes the leading factor 1.128379..., which is
	// 2/sqrt(pi).
	if (ax <= 0.5) {
		t = x * x;
		top = (((ERF_A[0] * t + ERF_A[1]) * t + ERF_A[2]) * t + ERF_A[3]) * t +
			ERF_A[4] + 1.0;
		bot = ((ERF_B[0] * t + ERF_B[1]) * t + ERF_B[2]) * t + 1.0;
		return x * (top / bot);
	}
	if (ax <= 4.0) {
		top = ((((((ERF_P[0] * ax + ERF_P[1]) * ax + ERF_P[2]) * ax + ERF_P[3]) *
			ax + ERF_P[4]) * ax + ERF_P[5]) * ax + ERF_P[6]) * ax + ERF_P[7];
		bot = ((((((ERF_Q[0] * ax + ERF_Q[1]) * ax + ERF_Q[2]) * ax + ERF_Q[3]) *
			ax + ERF_Q[4]) * ax + ERF_Q[5]) * ax + ERF_Q[6]) * ax + ERF_Q[7];
		r = 0.5 + (0.5 - exp(-(x * x)) * top / bot);
		return x < 0.0 ? -r : r;
	}
	// erfc(5.8) is only about 2e-16, so beyond this point erf differs from 1 in the last bits at
	// most.
	if (ax >= 5.8) return x > 0 ? 1.0 : -1.0;
	double x2 = x * x;
	t = 1.0 / x2;
	top = (((ERF_R[0] * t + ERF_R[1]) * t + ERF_R[2]) * t + ERF_R[3]) * t + ERF_R[4];
	bot = (((ERF_S[0] * t + ERF_S[1]) * t + ERF_S[2]) * t + ERF_S[3]) * t + 1.0;
	r = (c - top / (x2 * bot)) / ax;
	r = 0.5 + (0.5 - exp(-x2) * r);
	return x < 0.0 ? -r : r;
}

/* erfc(x) for ind == 0, exp(x*x) erfc(x) otherwise */
double erfc1(int ind, double x)
{
	const double c = 0.564189583547756e0;
	double ax = fabs(x), t, top, bot, r, w, e;
	if (ax <= 0.5) {
		t = x * x;
		top = (((ERF_A[0] * t + ERF_A[1]) * t + ERF_A[2]) * t + ERF_A[3]) * t +
			ERF_A[4] + 1.0;
		bot = ((ERF_B[0] * t + ERF_B[1]) * t + ERF_B[2]) * t + 1.0;
		r = 0.5 + (0.5 - x * (top / bot));
		if (ind != 0) r = exp(t) * r;
		return r;
	}
	if (ax <= 4.0) {
		top = ((((((ERF_P[0] * ax + ERF_P[1]) * ax + ERF_P[2]) * ax + ERF_P[3]) *
			ax + ERF_P[4]) * ax + ERF_P[5]) * ax + ERF_P[6]) * ax + ERF_P[7];
		bot = ((((((ERF_Q[0] * ax + ERF_Q[1]) * ax + ERF_Q[2]) * ax + ERF_Q[3]) *
			ax + ERF_Q[4]) * ax + ERF_Q[5]) * ax + ERF_Q[6]) * ax + ERF_Q[7];
		r = top / bot;
	} else {
		if (x <= -5.6) {
			/* limit for large negative x */
			r = 2.0;
			if (ind != 0) r = 2.0 * exp(x * x);
			return r;
		}
		// For ind == 0 the cut lies where x * x passes 708.389, so x above about 26.6 gives 0. The
		// scaled form is not cut, because exp(x*x) erfc(x) falls only like 0.564/x and stays
		// representable.
		if (ind == 0 && (x > 100.0 || x * x > -exparg(1)))
			return 0.0;	/* limit for large positive x */
		t = 1.0 / (x * x);
		top = (((ERF_R[0] * t + ERF_R[1]) * t + ERF_R[2]) * t + ERF_R[3]) * t + ERF_R[4];
		bot = (((ERF_S[0] * t + ERF_S[1]) * t + ERF_S[2]) * t + ERF_S[3]) * t + 1.0;
		r = (c - t * top / bot) / ax;
	}
	if (ind != 0) {
		// The ratio was built from |x|. For negative x the identity erfc(x) = 2 - erfc(-x) is
		// applied, here with both sides multiplied by exp(x*x).
		if (x < 0.0) r = 2.0 * exp(x * x) - r;
		return r;
	}
	w = x * x;
	t = w;
	e = w - t;
	r = (0.5 + (0.5 - e)) * exp(-t) * r;
	if (x < 0.0) r = 2.0 - r;
	return r;
}

/* 1/Gamma(a + 1) - 1 for -0.5 <= a <= 1.5 */
double gam1(double a)
{
	const double s1 = 0.273076135303957e+00, s2 = 0.559398236957378e-01;
	const double p[7] = {
		0.577215664901533e+00, -0.409078193005776e+00, -0.230975380857675e+00,
		0.597275330452234e-01, 0.766968181649490e-02, -0.514889771323592e-02,
		0.589597428611429e-03 };
	const double q[5] = {
		0.100000000000000e+01, 0.427569613095214e+00, 0.158451672430138e+00,
		0.261132021441447e-01, 0.423244297896961e-02 };
	const double r[9] = {
		-0.422784335098468e+00, -0.771330383816272e+00, -0.244757765222226e+00,
		0.118378989872749e+00, 0.930357293360349e-03, -0.118290993445146e-01,
		0.223047661158249e-02, 0.266505979058923e-03, -0.132674909766242e-03 };
	double t = a, d = a - 0.5, top, bot, w;
	// Above 0.5 the argument is moved to t = a - 1, so t stays within -0.5 to 0.5. For a = 1.25, t
	// is 0.25 and 1/Gamma(a + 1) becomes (1/Gamma(1 + t)) / a, which is why the later returns
	// divide by a.
	if (d > 0.0) t = d - 0.5;
	// a = 0 and a = 1 both land here, and the result is exactly 0 since Gamma(1) = Gamma(2) = 1.
	if (t == 0.0) return 0.0;
	if (t > 0.0) {
		top = (((((p[6] * t + p[5]) * t + p[4]) * t + p[3]) * t + p[2]) * t + p[1]) *
			t + p[0];
		bot = (((q[4] * t + q[3]) * t + q[2]) * t + q[1]) * t + 1.0;
		w = top / bot;
		if (d > 0.0) return t / a * (w - 0.5 - 0.5);
		return a * w;
	}
	top = (((((((r[8] * t + r[7]) * t + r[6]) * t + r[5]) * t + r[4]) * t + r[3]) *
		t + r[2]) * t + r[1]) * t + r[0];
	bot = (s2 * t + s1) * t + 1.0;
	w = top / bot;
	if (d > 0.0) return t * w / a;
	return a * (w + 0.5 + 0.5);
}

/* ln Gamma(1 + a) for -0.2 <= a <= 1.25 */
double gamln1(double a)
{
	const double p0 = 0.577215664901533e+00, p1 = 0.844203922187225e+00,
		p2 = -0.168860593646662e+00, p3 = -0.780427615533591e+00,
		p4 = -0.402055799310489e+00, p5 = -0.673562214325671e-01,
		p6 = -0.271935708322958e-02, q1 = 0.288743195473681e+01,
		q2 = 0.312755088914843e+01, q3 = 0.156875193295039e+01,
		q4 = 0.361951990101499e+00, q5 = 0.325038868253937e-01,
		q6 = 0.667465618796164e-03, r0 = 0.422784335098467e+00,
		r1 = 0.848044614534529e+00, r2 = 0.565221050691933e+00,
		r3 = 0.156513060486551e+00, r4 = 0.170502484022650e-01,
		r5 = 0.497958207639485e-03, s1 = 0.124313399877507e+01,
		s2 = 0.548042109832463e+00, s3 = 0.101552187439830e+00,
		s4 = 0.713309612391000e-02, s5 = 0.116165475989616e-03;
	double w;
	// The function is zero at a = 0 and at a = 1. Each branch factors out the nearer zero, a or a
	// - 1, so the result keeps its relative accuracy there.
	if (a < 0.6) {
		w = ((((((p6 * a + p5) * a + p4) * a + p3) * a + p2) * a + p1) * a + p0) /
			((((((q6 * a + q5) * a + q4) * a + q3) * a + q2) * a + q1) * a + 1.0);
		return -(a * w);
	}
	double x = a - 0.5 - 0.5;
	w = (((((r5 * x + r4) * x + r3) * x + r2) * x + r1) * x + r0) /
		(((((s5 * x + s4) * x + s3) * x + s2) * x + s1) * x + 1.0);
	return x * w;
}

/* ln Gamma(a) for a > 0 */
double gamln(double a)
{
	const double c0 = 0.833333333333333e-01, c1 = -0.277777777760991e-02,
		c2 = 0.793650666825390e-03, c3 = -0.595202931351870e-03,
		c4 = 0.837308034031215e-03, c5 = -0.165322962780713e-02,
		d = 0.418938533204673e0;
	double t, w;
	if (a <= 0.8) return gamln1(a) - log(a);
	if (a <= 2.25) {
		t = a - 0.5 - 0.5;
		return gamln1(t);
	}
	if (a < 10.0) {
		// Gamma(a) = (a - 1) Gamma(a - 1) is applied n times until t lies in 1.25 to 2.25, which
		// gamln1 covers after one more subtraction. For a = 5.5, n = 4, t ends at 1.5 and w = 4.5
		// * 3.5 * 2.5 * 1.5 = 59.0625, so the result is ln(0.886227 * 59.0625).
		int n = (int)(a - 1.25);
		t = a;
		w = 1.0;
		for (int i = 1; i <= n; i++) {
			t -= 1.0;
			w = t * w;
		}
		return gamln1(t - 1.0) + log(w);
	}
	// From 10 on Stirling's series is used. d is (ln(2 pi) - 1) / 2, which lets the main term be
	// written as (a - 0.5)(ln a - 1).
	t = (1.0 / a) * (1.0 / a);
	w = (((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0) / a;
	double z = log(a);
	return d + w + (a - 0.5) * (z - 1.0);
}

/* ln Gamma(a + b) for 1 <= a, b <= 2 */
double gsumln(double a, double b)
{
	// The value sought is ln Gamma(2 + x) with x between 0 and 2. The recurrence is used zero, one
	// or two times so that the argument of gamln1 stays at or below 1.25.
	double x = a + b - 2.0;
	if (x <= 0.25) return gamln1(1.0 + x);
	if (x <= 1.25) return gamln1(x) + alnrel(x);
	return gamln1(x - 1.0) + log(x * (1.0 + x));
}

/* del(a0) + del(b0) - del(a0 + b0) for a0, b0 >= 8 */
double bcorr(double a0, double b0)
{
	const double c0 = 0.833333333333333e-01, c1 = -0.277777777760991e-02,
		c2 = 0.793650666825390e-03, c3 = -0.595202931351870e-03,
		c4 = 0.837308034031215e-03, c5 = -0.165322962780713e-02;
	// del is what Stirling's main terms leave of ln Gamma. The sum is symmetric, so the arguments
	// are sorted first to keep h = a/b at or below 1.
	double a = fmin1(a0, b0), b = fmax1(a0, b0);
	double h = a / b, c = h / (1.0 + h), x = 1.0 / (1.0 + h), x2 = x * x;
	// s3 to s11 are the sums 1 + x + ... + x^(n-1). They let each difference of powers of 1/b and
	// 1/(a + b) be written as a product without cancellation. For a = b = 10 the first term is c0
	// * 0.5 / 10, the same as c0 (1/10 - 1/20).
	double s3 = 1.0 + (x + x2);
	double s5 = 1.0 + (x + x2 * s3);
	double s7 = 1.0 + (x + x2 * s5);
	double s9 = 1.0 + (x + x2 * s7);
	double s11 = 1.0 + (x + x2 * s9);
	double t = (1.0 / b) * (1.0 / b);
	double w = ((((c5 * s11 * t + c4 * s9) * t + c3 * s7) * t + c2 * s5) * t +
		c1 * s3) * t + c0;
	w *= c / b;
	t = (1.0 / a) * (1.0 / a);
	return (((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0) / a + w;
}

/* ln(Gamma(b) / Gamma(a + b)) for b >= 8 */
double algdiv(double a, double b)
{
	const double c0 = 0.833333333333333e-01, c1 = -0.277777777760991e-02,
		c2 = 0.793650666825390e-03, c3 = -0.595202931351870e-03,
		c4 = 0.837308034031215e-03, c5 = -0.165322962780713e-02;
	double h, c, x, d;
	if (a > b) {
		h = b / a;
		c = 1.0 / (1.0 + h);
		x = h / (1.0 + h);
		d = a + (b - 0.5);
	} else {
		h = a / b;
		c = h / (1.0 + h);
		x = 1.0 / (1.0 + h);
		d = b + (a - 0.5);
	}
	double x2 = x * x;
	double s3 = 1.0 + (x + x2);
	double s5 = 1.0 + (x + x2 * s3);
	double s7 = 1.0 + (x + x2 * s5);
	double s9 = 1.0 + (x + x2 * s7);
	double s11 = 1.0 + (x + x2 * s9);
	double t = (1.0 / b) * (1.0 / b);
	double w = ((((c5 * s11 * t + c4 * s9) * t + c3 * s7) * t + c2 * s5) * t +
		c1 * s3) * t + c0;
	w *= c / b;
	// The result is w - u - v, with u and v from Stirling's main terms for a + b and b. The
	// smaller of the two is subtracted first, which limits the cancellation. Callers use this
	// instead of gamln(b) - gamln(a + b), whose terms are large and nearly equal for large b.
	double u = d * alnrel(a / b);
	double v = a * (log(b) - 1.0);
	if (u > v) return w - v - u;
	return w - u - v;
}

/* ln B(a0, b0) */
double betaln(double a0, double b0)
{
	const double e = 0.918938533204673e0;
	double a = fmin1(a0, b0), b = fmax1(a0, b0), w, z, h, c, u, v;
	int n;
	// From here a is the smaller argument. When both are at least 8 the main terms are combined
	// analytically and bcorr supplies the remainder; below that, the arguments are reduced until
	// the gamma helpers cover them.
	if (a >= 8.0) {
		w = bcorr(a, b);
		h = a / b;
		c = h / (1.0 + h);
		u = -((a - 0.5) * log(c));
		v = b * alnrel(h);
		if (u > v) return -(0.5 * log(b)) + e + w - v - u;
		return -(0.5 * log(b)) + e + w - u - v;
	}
	if (a < 1.0) {
		if (b < 8.0) return gamln(a) + (gamln(b) - gamln(a + b));
		return gamln(a) + algdiv(a, b);
	}
	/* 1 <= a < 8 */
	if (a <= 2.0) {
		if (b <= 2.0) return gamln(a) + gamln(b) - gsumln(a, b);
		w = 0.0;
		if (b >= 8.0) return gamln(a) + algdiv(a, b);
	} else {
		// For large b the factor 1/b is taken out of each step and put back as n ln b. With a =
		// 7.9 and b = 1e60 the six factors near a/b would otherwise multiply to about 1e-356,
		// below the range of a double.
		if (b > 1000.0) {
			n = (int)(a - 1.0);
			w = 1.0;
			for (int i = 1; i <= n; i++) {
				a -= 1.0;
				w *= a / (1.0 + a / b);
			}
			return log(w) - (double)n * log(b) + (gamln(a) + algdiv(a, b));
		}
		// B(a, b) = B(a - 1, b) (a - 1)/(a - 1 + b) is applied until a lies in 1 to 2. For a = 4.5
		// that is three steps, ending at 1.5; w collects the factors and is then turned into a
		// logarithm.
		n = (int)(a - 1.0);
		w = 1.0;
		for (int i = 1; i <= n; i++) {
			a -= 1.0;
			h = a / b;
			w *= h / (1.0 + h);
		}
		w = log(w);
		if (b >= 8.0) return w + gamln(a) + algdiv(a, b);
	}
	/* reduction of b when b < 8 */
	n = (int)(b - 1.0);
	z = 1.0;
	for (int i = 1; i <= n; i++) {
		b -= 1.0;
		z *= b / (a + b);
	}
	// Both arguments now lie between 1 and 2, as gsumln requires. w is 0 when a needed no
	// reduction.
	return w + log(z) + (gamln(a) + (gamln(b) - gsumln(a, b)));
}

/* Digamma function; 0 at its poles and beyond the representable range */
double psi(double xx)
{
	const double dx0 = 1.461632144968362341262659542325721325e0,
		piov4 = 0.785398163397448e0;
	const double p1[7] = {
		0.895385022981970e-02, 0.477762828042627e+01, 0.142441585084029e+03,
		0.118645200713425e+04, 0.363351846806499e+04, 0.413810161269013e+04,
		0.130560269827897e+04 };
	const double p2[4] = {
		-0.212940445131011e+01, -0.701677227766759e+01, -0.448616543918019e+01,
		-0.648157123766197e+00 };
	const double q1[6] = {
		0.448452573429826e+02, 0.520752771467162e+03, 0.221000799247830e+04,
		0.364127349079381e+04, 0.190831076596300e+04, 0.691091682714533e-05 };
	const double q2[4] = {
		0.322703493791143e+02, 0.892920700481861e+02, 0.546117738103215e+02,
		0.777788548522962e+01 };
	int N_k = 3;
	double xmax1 = ipmpar(&N_k);
	// The bound is 2147483647, the smaller of the largest int and 2^52. It keeps the conversion of
	// w to int within range; a larger negative argument returns 0.
	xmax1 = fmin1(xmax1, 1.0 / spmpar(1));
	const double xsmall = 1.e-9;
	double x = xx, aug = 0.0, w, sgn, z, den, upper;
	int nq, n, m;
	// Below 0.5 the reflection psi(x) = psi(1 - x) - pi cot(pi x) is used, with the cotangent term
	// in aug. Near 0 that term is just -1/x.
	if (x < 0.5) {
		if (fabs(x) <= xsmall) {
			if (x == 0.0) return 0.0;
			aug = -(1.0 / x);
		} else {
			/* reduction of the argument of the cotangent */
			w = -x;
			sgn = piov4;
			if (w <= 0.0) {
				w = -w;
				sgn = -sgn;
			}
			if (w >= xmax1) return 0.0;
			nq = (int)w;
			w -= (double)nq;
			// nq is the quarter of the period and w the position within it, so z stays within 0 to
			// pi/4. For xx = -0.25, nq is 1, w becomes 1, z is pi/4 and aug = pi/4 * tan(pi/4) * 4
			// = pi, as -pi cot(-pi/4) demands.
			nq = (int)(w * 4.0);
			w = 4.0 * (w - (double)nq * 0.25);
			n = nq / 2;
			if (n + n != nq) w = 1.0 - w;
			z = piov4 * w;
			m = n / 2;
			if (m + m != n) sgn = -sgn;
			n = (nq + 1) / 2;
			m = n / 2;
			m += m;
			if (m == n) {
				if (z == 0.0) return 0.0;
				aug = sgn * (cos(z) / sin(z) * 4.0);
			} else
				aug = sgn * (sin(z) / cos(z) * 4.0);
		}
		x = 1.0 - x;
	}
	if (x <= 3.0) {
		den = x;
		upper = p1[0] * x;
		for (int i = 1; i <= 5; i++) {
			den = (den + q1[i - 1]) * x;
			upper = (upper + p1[i]) * x;
		}
		den = (upper + p1[6]) / (den + q1[5]);
		// dx0 is the positive zero of psi. Factoring out x - dx0 keeps the relative accuracy near
		// it.
		return den * (x - dx0) + aug;
	}
	if (x < xmax1) {
		w = 1.0 / (x * x);
		den = w;
		upper = p2[0] * w;
		for (int i = 1; i <= 3; i++) {
			den = (den + q2[i - 1]) * w;
			upper = (upper + p2[i]) * w;
		}
		aug = upper / (den + q2[3]) - 0.5 / x + aug;
	}
	return aug + log(x);
}

/* Incomplete gamma ratio for a <= 1 (r = exp(-x) x^a / Gamma(a)) */
void grat1(double a, double x, double r, double* p, double* q, double eps)
{
	double an, c, sum, tol, t, j, z, h, g, w, l, a2nm1, a2n, b2nm1, b2n, am0,
		an0, cma;
	if (a * x == 0.0) {
		if (x <= a) { *p = 0.0; *q = 1.0; }
		else { *p = 1.0; *q = 0.0; }
		return;
	}
	if (a == 0.5) {
		if (x < 0.25) {
			*p = erf1(sqrt(x));
			*q = 0.5 + (0.5 - *p);
		} else {
			*q = erfc1(0, sqrt(x));
			*p = 0.5 + (0.5 - *q);
		}
		return;
	}
	if (x < 1.1) {
		/* Taylor series for P(a,x)/x^a */
		an = 3.0;
		c = x;
		// The series for P(a,x) Gamma(a + 1) / x^a is 1 - j. Its terms in x and x^2 are written
		// out in j below, and sum holds the rest from x^3 on, with a factor x^2/6 taken out.
		sum = x / (a + 3.0);
		tol = 0.1 * eps / (a + 1.0);
		do {
			an += 1.0;
			c = -(c * (x / an));
			t = c / (a + an);
			sum += t;
		} while (fabs(t) > tol);
		j = a * x * ((sum / 6.0 - 0.5 / (a + 2.0)) * x + 1.0 / (a + 1.0));
		z = a * log(x);
		h = gam1(a);
		g = 1.0 + h;
		// The direct form gives P and takes Q as its complement. When P would be close to 1, Q is
		// formed first to save its digits. With x = 0.2, a = 0.1 gives z = -0.161 and the direct
		// way; a = 0.05 gives z = -0.080 and the other one.
		bool B_direct = (x < 0.25) ? !(z > -0.13394) : !(a < x / 2.59);
		if (B_direct) {
			w = exp(z);
			*p = w * g * (0.5 + (0.5 - j));
			*q = 0.5 + (0.5 - *p);
			return;
		}
		l = rexp(z);
		w = 0.5 + (0.5 + l);
		*q = (w * j - l) * g - h;
		// Rounding can push a tiny Q below 0; the pair is then set to the limits.
		if (*q < 0.0) { *p = 1.0; *q = 0.0; return; }
		*p = 0.5 + (0.5 - *q);
		return;
	}
	/* continued fraction */
	a2nm1 = a2n = 1.0;
	b2nm1 = x;
	b2n = x + (1.0 - a);
	c = 1.0;
	do {
		// Each pass yields two successive convergents, am0 and an0, from the recurrences for
		// numerators and denominators. The loop ends when they agree to the relative tolerance
		// eps.
		a2nm1 = x * a2n + c * a2nm1;
		b2nm1 = x * b2n + c * b2nm1;
		am0 = a2nm1 / b2nm1;
		c += 1.0;
		cma = c - a;
		a2n = a2nm1 + cma * a2n;
		b2n = b2nm1 + cma * b2n;
		an0 = a2n / b2n;
	} while (fabs(an0 - am0) >= eps * an0);
	*q = r * an0;
	*p = 0.5 + (0.5 - *q);
}

double brcmp1(int mu, double a, double b, double x, double y);

/* x^a y^b / Beta(a, b): the scaled form with mu = 0 (esum(0, z) is exp(z)
 * exactly) */
double brcomp(double a, double b, double x, double y)
{
	if (x == 0.0 || y == 0.0) return 0.0;
	return brcmp1(0, a, b, x, y);
}

/* exp(mu) x^a y^b / Beta(a, b) */
double brcmp1(int mu, double a, double b, double x, double y)
{
	const double Const = 0.398942280401433e0;
	double a0, b0, lnx, lny, z, apb, c, u, t, h, x0, y0, lambda, e, v;
	int n;
	a0 = fmin1(a, b);
	if (a0 < 8.0) {
		// Whichever of x and y is small is logged directly, and the other one, being near 1, goes
		// through alnrel. This relies on x + y = 1.
		if (x <= 0.375) {
			lnx = log(x);
			lny = alnrel(-x);
		} else if (y <= 0.375) {
			lnx = alnrel(-y);
			lny = log(y);
		} else {
			lnx = log(x);
			lny = log(y);
		}
		z = a * lnx + b * lny;
		if (a0 >= 1.0) {
			z -= betaln(a, b);
			return esum(mu, z);
		}
		b0 = fmax1(a, b);
		if (b0 >= 8.0) {
			u = gamln1(a0) + algdiv(a0, b0);
			return a0 * esum(mu, z - u);
		}
		if (b0 <= 1.0) {
			double r = esum(mu, z);
			if (r == 0.0) return r;
			apb = a + b;
			// z is 1/Gamma(1 + apb). apb can reach 2, beyond the range of gam1, so above 1 the
			// recurrence moves the argument down by one and divides by apb.
			if (apb > 1.0) z = (1.0 + gam1(apb - 1.0)) / apb;
			else z = 1.0 + gam1(apb);
			c = (1.0 + gam1(a)) * (1.0 + gam1(b)) / z;
			return r * (a0 * c) / (1.0 + a0 / b0);
		}
		u = gamln1(a0);
		// b0 is brought down to 1 to 2 and then by one more, so that gam1 can supply its gamma
		// function. The factors b0/(a0 + b0) collected on the way enter through u.
		n = (int)(b0 - 1.0);
		if (n >= 1) {
			c = 1.0;
			for (int i = 1; i <= n; i++) {
				b0 -= 1.0;
				c *= b0 / (a0 + b0);
			}
			u = log(c) + u;
		}
		z -= u;
		b0 -= 1.0;
		apb = a0 + b0;
		if (apb > 1.0) t = (1.0 + gam1(apb - 1.0)) / apb;
		else t = 1.0 + gam1(apb);
		return a0 * esum(mu, z) * (1.0 + gam1(b0)) / t;
	}
	// x0 = a/(a + b) and y0 = b/(a + b) are the means, and lambda = a - (a + b) x measures the
	// distance from them. The form based on y is used when a > b.
	if (a > b) {
		h = b / a;
		x0 = 1.0 / (1.0 + h);
		y0 = h / (1.0 + h);
		lambda = (a + b) * y - b;
	} else {
		h = a / b;
		x0 = h / (1.0 + h);
		y0 = 1.0 / (1.0 + h);
		lambda = a - (a + b) * x;
	}
	// x/x0 is 1 + e, so u = e - ln(1 + e) is tiny near the mean and rlog1 gets it without
	// cancellation. For a = b = 10 and x = 0.5, lambda is 0 and the result is 0.39894 * sqrt(5) *
	// exp(-0.0125), about 0.881.
	e = -(lambda / a);
	if (fabs(e) > 0.6) u = e - log(x / x0);
	else u = rlog1(e);
	e = lambda / b;
	if (fabs(e) > 0.6) v = e - log(y / y0);
	else v = rlog1(e);
	z = esum(mu, -(a * u + b * v));
	return Const * sqrt(b * x0) * z * exp(-bcorr(a, b));
}

/* Power series for I_x(a, b) when b <= 1 or b x <= 0.7 */
double bpser(double a, double b, double x, double eps)
{
	double r = 0.0, a0, b0, z, apb, c, u, t, tol, n, sum, w;
	int m;
	if (x == 0.0) return 0.0;
	a0 = fmin1(a, b);
	if (a0 >= 1.0) {
		z = a * log(x) - betaln(a, b);
		r = exp(z) / a;
	} else {
		b0 = fmax1(a, b);
		if (b0 >= 8.0) {
			u = gamln1(a0) + algdiv(a0, b0);
			z = a * log(x) - u;
			r = a0 / a * exp(z);
		} else if (b0 <= 1.0) {
			// Here the factor x^a / (a B(a, b)) is built from gam1 values. An underflow of x^a to
			// 0 ends the work, since the whole series is multiplied by it.
			r = pow(x, a);
			if (r == 0.0) return r;
			apb = a + b;
			if (apb > 1.0) z = (1.0 + gam1(apb - 1.0)) / apb;
			else z = 1.0 + gam1(apb);
			c = (1.0 + gam1(a)) * (1.0 + gam1(b)) / z;
			r *= c * (b / apb);
		} else {
			/* 1 < b0 < 8 */
			u = gamln1(a0);
			m = (int)(b0 - 1.0);
			if (m >= 1) {
				c = 1.0;
				for (int i = 1; i <= m; i++) {
					b0 -= 1.0;
					c *= b0 / (a0 + b0);
				}
				u = log(c) + u;
			}
			z = a * log(x) - u;
			b0 -= 1.0;
			apb = a0 + b0;
			if (apb > 1.0) t = (1.0 + gam1(apb - 1.0)) / apb;
			else t = 1.0 + gam1(apb);
			r = exp(z) * (a0 / a) * (1.0 + gam1(b0)) / t;
		}
	}
	if (r == 0.0 || a <= 0.1 * eps) return r;
	tol = eps / a;
	n = 0.0;
	sum = 0.0;
	c = 1.0;
	do {
		n += 1.0;
		// The factor 1 - b/n becomes 0 when n reaches a whole number b, which ends the series
		// exactly. For b = 3 the terms stop after n = 2; for b = 1 there are none and the result
		// is x^a.
		c *= (0.5 + (0.5 - b / n)) * x;
		w = c / (a + n);
		sum += w;
	} while (fabs(w) > tol);
	return r * (1.0 + a * sum);
}

/* I_x(a, b) - I_x(a + n, b) for a positive integer n */
double bup(double a, double b, double x, double y, int n, double eps)
{
	double apb = a + b, ap1 = a + 1.0, d = 1.0, r, w, l, t;
	int mu = 0, k, nm1, kp1;
	if (!(n == 1 || a < 1.0) && apb >= 1.1 * ap1) {
		// mu is 708. brcmp1 multiplies its result by exp(mu), and d starts the sum at exp(-mu), so
		// the scale cancels in r * w. Without it the first term could underflow to 0 although
		// later, growing terms make the sum matter.
		mu = (int)fabs(exparg(1));
		k = (int)exparg(0);
		if (k < mu) mu = k;
		t = mu;
		d = exp(-t);
	}
	r = brcmp1(mu, a, b, x, y) / a;
	if (n == 1 || r == 0.0) return r;
	nm1 = n - 1;
	w = d;
	k = 0;
	if (b > 1.0) {
		if (y > 1.e-4) {
			// Term i is larger than the one before it while i < rr. Those k terms are added
			// without a stopping test, and only the falling ones after them may end the sum early.
			// With a = 10, b = 50 and x = 0.5, rr is 39, so for n = 20 all 19 terms are taken. A
			// tiny y is not divided by.
			double rr = (b - 1.0) * x / y - a;
			if (rr >= 1.0) {
				k = nm1;
				t = nm1;
				if (rr < t) k = (int)rr;
			}
		} else
			k = nm1;
		for (int i = 1; i <= k; i++) {
			l = i - 1;
			d = (apb + l) / (ap1 + l) * x * d;
			w += d;
		}
		if (k == nm1) return r * w;
	}
	kp1 = k + 1;
	for (int i = kp1; i <= nm1; i++) {
		l = i - 1;
		d = (apb + l) / (ap1 + l) * x * d;
		w += d;
		if (d <= eps * w) break;
	}
	return r * w;
}

/* Continued fraction expansion of I_x(a, b) for a, b > 1 */
double bfrac(double a, double b, double x, double y, double lambda, double eps)
{
	double r0, c, c0, c1, yp1, n, p, s, an, bn, anp1, bnp1, t, w, e, alpha,
		beta, r;
	double f = brcomp(a, b, x, y);
	if (f == 0.0) return f;
	// The result is the prefactor f times the limit of the convergents r. bratio passes lambda >=
	// 0, having swapped the two tails where needed, so c is at least 1.
	c = 1.0 + lambda;
	c0 = b / a;
	c1 = 1.0 + 1.0 / a;
	yp1 = y + 1.0;
	n = 0.0;
	p = 1.0;
	s = a + 1.0;
	an = 0.0;
	bn = anp1 = 1.0;
	bnp1 = c / c1;
	r = c1 / c;
	for (;;) {
		n += 1.0;
		t = n / a;
		w = n * (b - n) * x;
		e = a / s;
		alpha = p * (p + c0) * e * e * (w * x);
		e = (1.0 + t) / (c1 + t + t);
		beta = n + w / s + e * (c + n * yp1);
		p = 1.0 + t;
		s += 2.0;
		t = alpha * an + beta * anp1;
		an = anp1;
		anp1 = t;
		t = alpha * bn + beta * bnp1;
		bn = bnp1;
		bnp1 = t;
		r0 = r;
		r = anp1 / bnp1;
		if (fabs(r - r0) <= eps * r) break;
		/* rescale */
		an /= bnp1;
		// Dividing all four by bnp1 leaves their ratios as they are but stops the recurrences from
		// overflowing.
		bn /= bnp1;
		anp1 = r;
		bnp1 = 1.0;
	}
	return f * r;
}

/* Asymptotic expansion of I_x(a, b) for a >= 15 and b <= 1, added to *w */
void bgrat(double a, double b, double x, double y, double* w, double eps,
	int* ierr)
{
	// c and d hold one coefficient for each term of the loop, so their length must follow its
	// bound of 30.
	double c[30], d[30];
	double bm1 = b - 0.5 - 0.5, nu = a + 0.5 * bm1, lnx, z, r, u, p, q, v,
		t2, l, j, sum, t, cn, n2, bp2n, s, coef, dj;
	if (y > 0.375) lnx = log(x);
	else lnx = alnrel(-y);
	z = -(nu * lnx);
	// On failure *w keeps the value it came with, because the new part is added only at the very
	// end.
	if (b * z == 0.0) { *ierr = 1; return; }
	/* r = b (1 + gam1(b)) z^b / Gamma(b) ... computed with the published
	 * scaling */
	r = b * (1.0 + gam1(b)) * exp(b * log(z));
	r *= exp(a * lnx) * exp(0.5 * bm1 * lnx);
	u = algdiv(b, a) + b * log(nu);
	u = r * exp(-u);
	if (u == 0.0) { *ierr = 1; return; }
	grat1(b, z, r, &p, &q, eps);
	v = 0.25 * (1.0 / nu) * (1.0 / nu);
	t2 = 0.25 * lnx * lnx;
	// l is the amount already in *w on the scale of the sum. The stopping test includes it, so the
	// accuracy is judged on the total and not on the added part alone.
	l = *w / u;
	j = q / r;
	sum = j;
	t = cn = 1.0;
	n2 = 0.0;
	for (int n = 1; n <= 30; n++) {
		bp2n = b + n2;
		j = (bp2n * (bp2n + 1.0) * j + (z + bp2n + 1.0) * t) * v;
		n2 += 2.0;
		t *= t2;
		cn /= n2 * (n2 + 1.0);
		c[n - 1] = cn;
		s = 0.0;
		if (n != 1) {
			coef = b - (double)n;
			for (int i = 1; i <= n - 1; i++) {
				s += coef * c[i - 1] * d[n - i - 1];
				coef += b;
			}
		}
		d[n - 1] = bm1 * cn + s / (double)n;
		dj = d[n - 1] * j;
		sum += dj;
		if (sum <= 0.0) { *ierr = 1; return; }
		if (fabs(dj) <= eps * (sum + l)) break;
	}
	*ierr = 0;
	*w += u * sum;
}

/* Asymptotic expansion of I_x(a, b) for large a and b */
double basym(double a, double b, double lambda, double eps)
{
	const double e0 = 1.12837916709551e0, e1 = 0.353553390593274e0;
	// num must be even and the arrays need num + 1 entries: the loop takes n and n + 1 together,
	// so with n = 20 it writes entry 21, which has index 20.
	const int num = 20;
	double a0[21], b0[21], c[21], d[21];
	double h, r0, r1, w0, f, t, z0, z, z2, j0, j1, sum, s, h2, hn, w, znm1,
		zn, r, bsum, dsum, t0, t1, u;
	if (a < b) {
		h = a / b;
		r0 = 1.0 / (1.0 + h);
		r1 = (b - a) / b;
		w0 = 1.0 / sqrt(a * (1.0 + h));
	} else {
		h = b / a;
		r0 = 1.0 / (1.0 + h);
		r1 = (b - a) / a;
		w0 = 1.0 / sqrt(b * (1.0 + h));
	}
	// f is the fall of the exponent from its peak at lambda = 0. If exp(-f) underflows, the answer
	// is 0 and the expansion is not started.
	f = a * rlog1(-(lambda / a)) + b * rlog1(lambda / b);
	t = exp(-f);
	if (t == 0.0) return 0.0;
	z0 = sqrt(f);
	z = 0.5 * (z0 / e1);
	z2 = f + f;
	a0[0] = 2.0 / 3.0 * r1;
	c[0] = -(0.5 * a0[0]);
	d[0] = -c[0];
	// The scaled form exp(f) erfc(sqrt(f)) is used because t = exp(-f) multiplies the whole sum at
	// the end. The later j0 and j1 follow from these two by recurrence.
	j0 = 0.5 / e0 * erfc1(1, z0);
	j1 = e1;
	sum = j0 + d[0] * w0 * j1;
	s = 1.0;
	h2 = h * h;
	hn = 1.0;
	w = w0;
	znm1 = z;
	zn = z2;
	for (int n = 2; n <= num; n += 2) {
		hn = h2 * hn;
		a0[n - 1] = 2.0 * r0 * (1.0 + h * hn) / ((double)n + 2.0);
		int np1 = n + 1;
		s += hn;
		a0[np1 - 1] = 2.0 * r1 * s / ((double)n + 3.0);
		for (int i = n; i <= np1; i++) {
			r = -(0.5 * ((double)i + 1.0));
			b0[0] = r * a0[0];
			for (int m = 2; m <= i; m++) {
				bsum = 0.0;
				for (int jj = 1; jj <= m - 1; jj++) {
					int mmj = m - jj;
					bsum += ((double)jj * r - (double)mmj) * a0[jj - 1] * b0[mmj - 1];
				}
				b0[m - 1] = r * a0[m - 1] + bsum / (double)m;
			}
			c[i - 1] = b0[i - 1] / ((double)i + 1.0);
			dsum = 0.0;
			for (int jj = 1; jj <= i - 1; jj++) {
				int imj = i - jj;
				dsum += d[imj - 1] * c[jj - 1];
			}
			d[i - 1] = -(dsum + c[i - 1]);
		}
		j0 = e1 * znm1 + ((double)n - 1.0) * j0;
		j1 = e1 * zn + (double)n * j1;
		znm1 = z2 * znm1;
		zn = z2 * zn;
		w = w0 * w;
		t0 = d[n - 1] * w * j0;
		w = w0 * w;
		t1 = d[np1 - 1] * w * j1;
		sum += t0 + t1;
		if (fabs(t0) + fabs(t1) <= eps * sum) break;
	}
	u = exp(-bcorr(a, b));
	return e0 * t * u * sum;
}

/* I_(1-x)(b, a) for a <= min(eps, eps b), b x <= 1 and x <= 0.5 */
double apser(double a, double b, double x, double eps)
{
	const double g = 0.577215664901533e0;
	double bx = b * x, t = x - bx, c, tol, j, s, aj;
	// Once b is about 2e13 or more, psi(b) and ln b agree to working accuracy, so the two
	// logarithms are merged into ln(b x).
	if (b * eps <= 2.e-2) c = log(x) + psi(b) + g + t;
	else c = log(bx) + g + t;
	tol = 5.0 * eps * fabs(c);
	j = 1.0;
	s = 0.0;
	do {
		j += 1.0;
		t *= x - bx / j;
		aj = t / j;
		s += aj;
	} while (fabs(aj) > tol);
	return -(a * (c + s));
}

/* I_x(a, b) for b < min(eps, eps a) and x <= 0.5 */
double fpser(double a, double b, double x, double eps)
{
	double r = 1.0, t, tol, an, s, c;
	// For a smaller exponent x^a counts as 1. With eps = 1e-15, a is at most 1e-18, and since ln x
	// is not below about -745 the error stays under 1e-15.
	if (a > 1.e-3 * eps) {
		t = a * log(x);
		if (t < exparg(1)) return 0.0;
		r = exp(t);
	}
	r = b / a * r;
	tol = eps / a;
	an = a + 1.0;
	t = x;
	s = t / an;
	do {
		an += 1.0;
		t = x * t;
		c = t / an;
		s += c;
	} while (fabs(c) > tol);
	return r * (1.0 + a * s);
}

/* Horner's rule over ascending coefficients */
double devlplLocal(const double* a, int n, double x)
{
	// n must be at least 1, since the last coefficient is read before the loop.
	double term = a[n - 1];
	for (int i = n - 2; i >= 0; i--) term = a[i] + term * x;
	return term;
}

} // namespace

int ipmpar(int* i)
{
	// Entry 0 is a filler so that the indices start at 1. This file reads entry 3 as the largest
	// int, 4 as the base, 8 as the number of digits and 9 and 10 as the exponent limits; an index
	// outside 1 to 10 gives 0.
	static const int Na_imach[11] = { 0, 2, 31, 2147483647, 2, 24, -125, 128,
		53, -1021, 1024 };
	if (*i < 1 || *i > 10) return 0;
	return Na_imach[*i];
}

double spmpar(int i)
{
	int N_k = 4;
	double b = ipmpar(&N_k), binv, bm1, one, w, z;
	int m, emin, emax;
	if (i <= 1) {
		N_k = 8;
		m = ipmpar(&N_k);
		// This is 2^(1 - 53) = 2^-52, about 2.2e-16, the spacing of doubles just above 1.
		return pow(b, (double)(1 - m));
	}
	if (i == 2) {
		N_k = 9;
		emin = ipmpar(&N_k);
		one = 1.0;
		binv = one / b;
		w = pow(b, (double)(emin + 2));
		return w * binv * binv * binv;
	}
	N_k = 8;
	m = ipmpar(&N_k);
	N_k = 10;
	emax = ipmpar(&N_k);
	bm1 = b - 1.0;
	one = 1.0;
	z = pow(b, (double)(m - 1));
	// w is (2^53 - 1)/2^53, the largest double below 1. It is scaled by 2^1022 and then twice by
	// 2, because 2^1024 itself would overflow; the result is about 1.8e308.
	w = ((z - one) * b + bm1) / (b * z);
	z = pow(b, (double)(emax - 2));
	return w * z * b * b;
}

double alngam(double* x)
{
	const double hln2pi = 0.91893853320467274178e0;
	const double coef[5] = {
		0.83333333333333023564e-1, -0.27777777768818808e-2, 0.79365006754279e-3,
		-0.594997310889e-3, 0.8065880899e-3 };
	const double scoefd[4] = {
		0.62003838007126989331e2, 0.9822521104713994894e1, -0.8906016659497461257e1,
		0.1000000000000000000e1 };
	const double scoefn[9] = {
		0.62003838007127258804e2, 0.36036772530024836321e2, 0.20782472531792126786e2,
		0.6338067999387272343e1, 0.215994312846059073e1, 0.3980671310203570498e0,
		0.1093115956710439502e0, 0.92381945590275995e-2, 0.29737866448101651e-2 };
	double xx, prod, r, offset;
	if (*x <= 6.0) {
		prod = 1.0;
		xx = *x;
		// The argument is shifted into 2 to 3, where the ratio applies, and prod takes the
		// factors. For 5.5 it ends at 2.5 with prod = 39.375; for 0.5, going upwards, at 2.5 with
		// prod = 1.3333.
		if (*x > 3.0) {
			while (xx > 3.0) {
				xx -= 1.0;
				prod *= xx;
			}
		}
		if (*x < 2.0) {
			while (xx < 2.0) {
				prod /= xx;
				xx += 1.0;
			}
		}
		r = devlplLocal(scoefn, 9, xx - 2.0) / devlplLocal(scoefd, 4, xx - 2.0);
		return log(r * prod);
	}
	offset = hln2pi;
	/* n = trunc(12 - x) when 12 - x >= 1 (no conversion of a huge x) */
	int n = (12.0 - *x >= 1.0) ? (int)(12.0 - *x) : 0;
	// Stirling's series gets an argument above 11. For x = 6.5, n is 5, the series is taken at
	// 11.5 and the log of 6.5 * 7.5 * 8.5 * 9.5 * 10.5 is subtracted.
	if (n > 0) {
		prod = 1.0;
		for (int i = 1; i <= n; i++) prod *= *x + (double)(i - 1);
		offset -= log(prod);
		xx = *x + (double)n;
	} else
		xx = *x;
	r = devlplLocal(coef, 5, 1.0 / (xx * xx)) / xx;
	return r + (offset + (xx - 0.5) * log(xx) - xx);
}

double Xgamm(double* a)
{
	const double d = 0.41893853320467274178e0, pi = 3.1415926535898e0,
		r1 = 0.820756370353826e-03, r2 = -0.595156336428591e-03,
		r3 = 0.793650663183693e-03, r4 = -0.277777777770481e-02,
		r5 = 0.833333333333333e-01;
	const double p[7] = {
		0.539637273585445e-03, 0.261939260042690e-02, 0.204493667594920e-01,
		0.730981088720487e-01, 0.279648642639792e+00, 0.553413866010467e+00, 1.0 };
	const double q[7] = {
		-0.832979206704073e-03, 0.470059485860584e-02, 0.225211131035340e-01,
		-0.170458969313360e+00, -0.567902761974940e-01, 0.113062953091122e+01, 1.0 };
	double x = *a, t, top, bot, g, lnx, z, w, s = 0.0, r;
	int m, n;
	if (std::isnan(x)) return x;
	if (fabs(*a) < 15.0) {
		/* Gamma(a) for |a| < 15 */
		t = 1.0;
		// For a >= 1, x ends between 0 and 1 and t holds the product: a = 4.5 gives t = 3.5 * 2.5
		// * 1.5 = 13.125 and x = 0.5, so Gamma is 0.886227 * 13.125. Below 1 the product is a
		// divisor instead. A return of 0 marks a pole or a result out of range.
		m = (int)(*a) - 1;
		if (m >= 0) {
			/* product of a - j when a >= 2 */
			for (int j = 1; j <= m; j++) {
				x -= 1.0;
				t = x * t;
			}
			x -= 1.0;
		} else {
			/* product of a + j when a < 1 */
			t = *a;
			if (*a <= 0.0) {
				m = -m - 1;
				for (int j = 1; j <= m; j++) {
					x += 1.0;
					t = x * t;
				}
				x += 0.5 + 0.5;
				t = x * t;
				if (t == 0.0) return 0.0;
			}
			/* 1/t could overflow */
			if (fabs(t) < 1.e-30) {
				if (fabs(t) * spmpar(3) <= 1.0001) return 0.0;
				return 1.0 / t;
			}
		}
		/* Gamma(1 + x) for 0 <= x < 1 */
		top = p[0];
		bot = q[0];
		for (int i = 1; i < 7; i++) {
			top = p[i] + x * top;
			bot = q[i] + x * bot;
		}
		r = top / bot;
		if (*a >= 1.0) return r * t;
		return r / t;
	}
	/* |a| >= 15 */
	if (fabs(*a) >= 1.e3) return 0.0;
	// For a <= -15 the reflection formula is used. s is sin(pi x)/pi with its sign settled by the
	// parity of n, and it is 0 at the poles. A fraction above 0.9 is replaced by its distance from
	// 1, which has the same sine.
	if (*a <= 0.0) {
		x = -*a;
		n = (int)x;
		t = x - (double)n;
		if (t > 0.9) t = 1.0 - t;
		s = sin(pi * t) / pi;
		if (n % 2 == 0) s = -s;
		if (s == 0.0) return 0.0;
	}
	t = 1.0 / (x * x);
	g = ((((r1 * t + r2) * t + r3) * t + r4) * t + r5) / x;
	lnx = log(x);
	z = x;
	g = d + g + (z - 0.5) * (lnx - 1.0);
	w = g;
	t = g - w;
	if (w > 0.99999 * exparg(0)) return 0.0;
	r = exp(w) * (1.0 + t);
	if (*a < 0.0) r = 1.0 / (r * s) / x;
	return r;
}

void gratio(double* a, double* x, double* ans, double* qans, int* ind)
{
	const double alog10 = 2.30258509299405e0, d10 = -0.185185185185185e-02,
		d20 = 0.413359788359788e-02, d30 = 0.649434156378601e-03,
		d40 = -0.861888290916712e-03, d50 = -0.336798553366358e-03,
		d60 = 0.531307936463992e-03, d70 = 0.344367606892378e-03,
		rt2pin = 0.398942280401433e0, rtpi = 1.77245385090552e0,
		third = 0.333333333333333e0;
	static const double acc0[3] = { 5.e-15, 5.e-7, 5.e-4 };
	static const double big[3] = { 20.0, 14.0, 10.0 };
	static const double d0[13] = {
		0.833333333333333e-01, -0.148148148148148e-01, 0.115740740740741e-02,
		0.352733686067019e-03, -0.178755144032922e-03, 0.391926317852244e-04,
		-0.218544851067999e-05, -0.185406221071516e-05, 0.829671134095309e-06,
		-0.176659527368261e-06, 0.670785354340150e-08, 0.102618097842403e-07,
		-0.438203601845335e-08 };
	static const double d1[12] = {
		-0.347222222222222e-02, 0.264550264550265e-02, -0.990226337448560e-03,
		0.205761316872428e-03, -0.401877572016461e-06, -0.180985503344900e-04,
		0.764916091608111e-05, -0.161209008945634e-05, 0.464712780280743e-08,
		0.137863344691572e-06, -0.575254560351770e-07, 0.119516285997781e-07 };
	static const double d2[10] = {
		-0.268132716049383e-02, 0.771604938271605e-03, 0.200938786008230e-05,
		-0.107366532263652e-03, 0.529234488291201e-04, -0.127606351886187e-04,
		0.342357873409614e-07, 0.137219573090629e-05, -0.629899213838006e-06,
		0.142806142060642e-06 };
	static const double d3[8] = {
		0.229472093621399e-03, -0.469189494395256e-03, 0.267720632062839e-03,
		-0.756180167188398e-04, -0.239650511386730e-06, 0.110826541153473e-04,
		-0.567495282699160e-05, 0.142309007324359e-05 };
	static const double d4[6] = {
		0.784039221720067e-03, -0.299072480303190e-03, -0.146384525788434e-05,
		0.664149821546512e-04, -0.396836504717943e-04, 0.113757269706784e-04 };
	static const double d5[4] = {
		-0.697281375836586e-04, 0.277275324495939e-03, -0.199325705161888e-03,
		0.679778047793721e-04 };
	static const double d6[2] = { -0.592166437353694e-03, 0.270878209671804e-03 };
	static const double e00[3] = { 0.25e-3, 0.25e-1, 0.14e0 };
	static const double x00[3] = { 31.0, 17.0, 9.7 };

	double A = *a, X = *x;
	double a2n, a2nm1, acc, am0, amn, an, an0, apn, b2n, b2nm1, c, c0, c1, c2,
		c3, c4, c5, c6, cma, e, e0, g, h, j, l, r, rta, rtx, s, sum, t, t1,
		tol, twoa, u, w, x0, y, z;
	double wk[20];
	int i, iop, m, n;

	if (std::isnan(A) || std::isnan(X)) {
		*ans = *qans = std::numeric_limits<double>::quiet_NaN();
		return;
	}
	e = spmpar(1);
	if (A < 0.0 || X < 0.0) goto L_error;
	if (A == 0.0 && X == 0.0) goto L_error;
	// One zero argument puts the result at an end: L_bound gives P = 0 when X <= A and P = 1
	// otherwise, so A = 0 with X = 5 yields 1.
	if (A * X == 0.0) goto L_bound;
	if (std::isinf(X)) {
		if (std::isinf(A)) {
			*ans = *qans = std::numeric_limits<double>::quiet_NaN();
			return;
		}
		*ans = 1.0;
		*qans = 0.0;
		return;
	}
	// *ind of 0 asks for the tightest tolerance, 5e-15, 1 for 5e-7, and other values for 5e-4. The
	// same index picks the switching points big, e00 and x00.
	iop = *ind + 1;
	if (iop != 1 && iop != 2) iop = 3;
	acc = fmax1(acc0[iop - 1], e);
	e0 = e00[iop - 1];
	x0 = x00[iop - 1];

	/* select the appropriate algorithm */
	if (A >= 1.0) goto L10;
	if (A == 0.5) goto L390;
	if (X < 1.1) goto L160;
	t1 = A * log(X) - X;
	u = A * exp(t1);
	if (u == 0.0) goto L380;
	r = u * (1.0 + gam1(A));
	goto L250;
L10:
	// If 2a is a whole number and a <= X < x0, Q is a finite sum and no iteration is needed: twoa
	// is tested for that, then a whole a goes to L210 and a half one to L220.
	if (A >= big[iop - 1]) goto L30;
	if (A > X || X >= x0) goto L20;
	twoa = A + A;
	m = (int)twoa;
	if (twoa != (double)m) goto L20;
	i = m / 2;
	if (A == (double)i) goto L210;
	goto L220;
L20:
	t1 = A * log(X) - X;
	r = exp(t1) / Xgamm(&A);
	goto L40;
L30:
	l = X / A;
	// An infinite A with a finite X also arrives here, since X / A is then 0, and gets P = 0.
	if (l == 0.0) goto L370;
	s = 0.5 + (0.5 - l);
	z = rlog(l);
	/* the published routine gives the boundary values here once
	 * z >= 700/a; only the undeterminable case stays an error */
	if (z >= 700.0 / A && fabs(s) <= 2.0 * e) goto L_error;
	y = A * z;
	rta = sqrt(A);
	if (fabs(s) <= e0 / rta) goto L330;
	if (fabs(s) <= 0.4) goto L270;
	t = (1.0 / A) * (1.0 / A);
	// r is X^A exp(-X) / Gamma(A) in Stirling form: t1 holds the correction, starting with -1/(12
	// A), less y. Forming the power and Gamma separately would overflow for large A.
	t1 = (((0.75 * t - 1.0) * t + 3.5) * t - 105.0) / (A * 1260.0);
	t1 -= y;
	r = rt2pin * rta * exp(t1);
L40:
	if (r == 0.0) goto L_bound;
	if (X <= fmax1(A, alog10)) goto L50;
	if (X < x0) goto L250;
	goto L100;
L50:
	/* Taylor series for P/R */
	apn = A + 1.0;
	t = X / apn;
	wk[0] = t;
	for (n = 2; n <= 20; n++) {
		apn += 1.0;
		t *= X / apn;
		if (t <= 1.e-3) goto L70;
		wk[n - 1] = t;
	}
	n = 20;
L70:
	// The terms above 1e-3 wait in wk while the small tail is summed first, then they are added
	// from the smallest up, which reduces rounding. The term at position n is already in sum, so
	// the addition starts one below it.
	sum = t;
	tol = 0.5 * acc;
	do {
		apn += 1.0;
		t *= X / apn;
		sum += t;
	} while (t > tol);
	{
		int N_max = n - 1;
		for (m = 1; m <= N_max; m++) {
			n -= 1;
			sum += wk[n - 1];
		}
	}
	*ans = r / A * (1.0 + sum);
	*qans = 0.5 + (0.5 - *ans);
	return;
L100:
	/* asymptotic expansion */
	amn = A - 1.0;
	t = amn / X;
	wk[0] = t;
	for (n = 2; n <= 20; n++) {
		amn -= 1.0;
		t *= amn / X;
		if (fabs(t) <= 1.e-3) goto L120;
		wk[n - 1] = t;
	}
	n = 20;
L120:
	sum = t;
	// The terms shrink only while |A - n| stays below X, so this path is reserved for X >= x0, a
	// limit that is higher for a tighter tolerance.
	while (fabs(t) > acc) {
		amn -= 1.0;
		t *= amn / X;
		sum += t;
	}
	{
		int N_max = n - 1;
		for (m = 1; m <= N_max; m++) {
			n -= 1;
			sum += wk[n - 1];
		}
	}
	*qans = r / X * (1.0 + sum);
	*ans = 0.5 + (0.5 - *qans);
	return;
L160:
	/* Taylor series for P(a,x)/x^a */
	an = 3.0;
	c = X;
	sum = X / (A + 3.0);
	tol = 3.0 * acc / (A + 1.0);
	do {
		an += 1.0;
		c = -(c * (X / an));
		t = c / (A + an);
		sum += t;
	} while (fabs(t) > tol);
	j = A * X * ((sum / 6.0 - 0.5 / (A + 2.0)) * X + 1.0 / (A + 1.0));
	z = A * log(X);
	h = gam1(A);
	g = 1.0 + h;
	if (X < 0.25) {
		if (z > -0.13394) goto L200;
	} else if (A < X / 2.59)
		goto L200;
	w = exp(z);
	*ans = w * g * (0.5 + (0.5 - j));
	*qans = 0.5 + (0.5 - *ans);
	return;
L200:
	l = rexp(z);
	w = 0.5 + (0.5 + l);
	*qans = (w * j - l) * g - h;
	if (*qans < 0.0) goto L380;
	*ans = 0.5 + (0.5 - *qans);
	return;
L210:
	/* finite sums for Q when a >= 1 and 2a is an integer */
	sum = exp(-X);
	t = sum;
	n = 1;
	c = 0.0;
	goto L230;
L220:
	rtx = sqrt(X);
	sum = erfc1(0, rtx);
	t = exp(-X) / (rtpi * rtx);
	n = 0;
	c = -0.5;
L230:
	// For A = 3 two terms are added, giving exp(-X)(1 + X + X^2/2). For A = 2.5 the sum starts
	// from erfc(sqrt(X)) with c = -0.5 and also gains two terms.
	while (n != i) {
		n += 1;
		c += 1.0;
		t = X * t / c;
		sum += t;
	}
	*qans = sum;
	*ans = 0.5 + (0.5 - *qans);
	return;
L250:
	/* continued fraction expansion */
	tol = fmax1(5.0 * e, acc);
	a2nm1 = a2n = 1.0;
	b2nm1 = X;
	b2n = X + (1.0 - A);
	c = 1.0;
	do {
		a2nm1 = X * a2n + c * a2nm1;
		b2nm1 = X * b2n + c * b2nm1;
		am0 = a2nm1 / b2nm1;
		c += 1.0;
		cma = c - A;
		a2n = a2nm1 + cma * a2n;
		b2n = b2nm1 + cma * b2n;
		an0 = a2n / b2n;
	} while (fabs(an0 - am0) >= tol * an0);
	*qans = r * an0;
	*ans = 0.5 + (0.5 - *qans);
	return;
L270:
	/* general Temme expansion */
	if (fabs(s) <= 2.0 * e && A * e * e > 3.28e-3) goto L_error;
	c = exp(-y);
	w = 0.5 * erfc1(1, sqrt(y));
	u = 1.0 / A;
	z = sqrt(z + z);
	// z gets the sign of X - A, as the polynomials below need; sqrt alone has lost it.
	if (l < 1.0) z = -z;
	if (iop - 2 < 0) {
		if (fabs(s) <= 1.e-3) goto L340;
		c0 = ((((((((((((d0[12] * z + d0[11]) * z + d0[10]) * z + d0[9]) * z +
			d0[8]) * z + d0[7]) * z + d0[6]) * z + d0[5]) * z + d0[4]) * z +
			d0[3]) * z + d0[2]) * z + d0[1]) * z + d0[0]) * z - third;
		c1 = (((((((((((d1[11] * z + d1[10]) * z + d1[9]) * z + d1[8]) * z +
			d1[7]) * z + d1[6]) * z + d1[5]) * z + d1[4]) * z + d1[3]) * z +
			d1[2]) * z + d1[1]) * z + d1[0]) * z + d10;
		c2 = (((((((((d2[9] * z + d2[8]) * z + d2[7]) * z + d2[6]) * z +
			d2[5]) * z + d2[4]) * z + d2[3]) * z + d2[2]) * z + d2[1]) * z +
			d2[0]) * z + d20;
		c3 = (((((((d3[7] * z + d3[6]) * z + d3[5]) * z + d3[4]) * z + d3[3]) *
			z + d3[2]) * z + d3[1]) * z + d3[0]) * z + d30;
		c4 = (((((d4[5] * z + d4[4]) * z + d4[3]) * z + d4[2]) * z + d4[1]) * z +
			d4[0]) * z + d40;
		c5 = (((d5[3] * z + d5[2]) * z + d5[1]) * z + d5[0]) * z + d50;
		c6 = (d6[1] * z + d6[0]) * z + d60;
		t = ((((((d70 * u + c6) * u + c5) * u + c4) * u + c3) * u + c2) * u +
			c1) * u + c0;
	} else if (iop - 2 == 0) {
		c0 = (((((d0[5] * z + d0[4]) * z + d0[3]) * z + d0[2]) * z + d0[1]) * z +
			d0[0]) * z - third;
		c1 = (((d1[3] * z + d1[2]) * z + d1[1]) * z + d1[0]) * z + d10;
		c2 = d2[0] * z + d20;
		t = (c2 * u + c1) * u + c0;
	} else
		t = ((d0[2] * z + d0[1]) * z + d0[0]) * z - third;
L310:
	// The smaller tail is computed and the other one is its complement, so a tiny probability
	// keeps its digits.
	if (l >= 1.0) {
		*qans = c * (w + rt2pin * t / rta);
		*ans = 0.5 + (0.5 - *qans);
		return;
	}
	*ans = c * (w - rt2pin * t / rta);
	*qans = 0.5 + (0.5 - *ans);
	return;
L330:
	/* Temme expansion for l = 1 */
	if (A * e * e > 3.28e-3) goto L_error;
	// y is at most about e0^2 / 2, roughly 3e-8 at the tightest setting, so short series in y
	// replace exp(-y) and the scaled erfc.
	c = 0.5 + (0.5 - y);
	w = (0.5 - sqrt(y) * (0.5 + (0.5 - y / 3.0)) / rtpi) / c;
	u = 1.0 / A;
	z = sqrt(z + z);
	if (l < 1.0) z = -z;
	if (iop - 2 > 0) {
		t = d0[0] * z - third;
		goto L310;
	}
	if (iop - 2 == 0) {
		c0 = (d0[1] * z + d0[0]) * z - third;
		c1 = d1[0] * z + d10;
		t = (d20 * u + c1) * u + c0;
		goto L310;
	}
L340:
	c0 = ((((((d0[6] * z + d0[5]) * z + d0[4]) * z + d0[3]) * z + d0[2]) * z +
		d0[1]) * z + d0[0]) * z - third;
	c1 = (((((d1[5] * z + d1[4]) * z + d1[3]) * z + d1[2]) * z + d1[1]) * z +
		d1[0]) * z + d10;
	c2 = ((((d2[4] * z + d2[3]) * z + d2[2]) * z + d2[1]) * z + d2[0]) * z + d20;
	c3 = (((d3[3] * z + d3[2]) * z + d3[1]) * z + d3[0]) * z + d30;
	c4 = (d4[1] * z + d4[0]) * z + d40;
	c5 = (d5[1] * z + d5[0]) * z + d50;
	c6 = d6[0] * z + d60;
	t = ((((((d70 * u + c6) * u + c5) * u + c4) * u + c3) * u + c2) * u + c1) *
		u + c0;
	goto L310;
L370:
	*ans = 0.0;
	*qans = 1.0;
	return;
L380:
	*ans = 1.0;
	*qans = 0.0;
	return;
L390:
	if (X < 0.25) {
		*ans = erf1(sqrt(X));
		*qans = 0.5 + (0.5 - *ans);
		return;
	}
	*qans = erfc1(0, sqrt(X));
	*ans = 0.5 + (0.5 - *qans);
	return;
L_bound:
	if (X <= A) goto L370;
	goto L380;
// The value 2 lies outside 0 to 1 and tells the caller that no result exists: a negative argument,
// both zero, or an A too large near X = A. *qans is not written on this path.
L_error:
	*ans = 2.0;
}

void bratio(double* a, double* b, double* x, double* y, double* w,
	double* w1, int* ierr)
{
	double A = *a, B = *b, X = *x, Y = *y;
	double eps, z, a0, b0, x0, y0, lambda, t;
	int ind, n, ierr1;

	*w = *w1 = 0.0;
	if (std::isnan(A) || std::isnan(B) || std::isnan(X) || std::isnan(Y)) {
		*w = *w1 = std::numeric_limits<double>::quiet_NaN();
		*ierr = 0;
		return;
	}
	eps = spmpar(1);
	if (A < 0.0 || B < 0.0) { *ierr = 1; return; }
	if (A == 0.0 && B == 0.0) { *ierr = 2; return; }
	if (X < 0.0 || X > 1.0) { *ierr = 3; return; }
	if (Y < 0.0 || Y > 1.0) { *ierr = 4; return; }
	// x and y are passed separately so that the one near 0 keeps its digits. Their sum may miss 1
	// by at most 3 * 2^-52, about 6.7e-16.
	z = X + Y - 0.5 - 0.5;
	if (fabs(z) > 3.0 * eps) { *ierr = 5; return; }
	*ierr = 0;
	if (X == 0.0) {
		if (A == 0.0) { *ierr = 6; return; }
		*w = 0.0; *w1 = 1.0;
		return;
	}
	if (Y == 0.0) {
		if (B == 0.0) { *ierr = 7; return; }
		*w = 1.0; *w1 = 0.0;
		return;
	}
	if (A == 0.0) { *w = 1.0; *w1 = 0.0; return; }
	if (B == 0.0) { *w = 0.0; *w1 = 1.0; return; }
	/* infinite shapes: the mass sits at one end */
	if (std::isinf(A) || std::isinf(B)) {
		if (std::isinf(A) && std::isinf(B)) {
			*w = *w1 = std::numeric_limits<double>::quiet_NaN();
			return;
		}
		if (std::isinf(A)) { *w = 0.0; *w1 = 1.0; }
		else { *w = 1.0; *w1 = 0.0; }
		return;
	}
	eps = fmax1(eps, 1.e-15);
	// With both shapes this small the mass sits at the two ends, and the share at 0 is b/(a + b).
	if (fmax1(A, B) < 1.e-3 * eps) {
		*w = B / (A + B);
		*w1 = A / (A + B);
		return;
	}
	ind = 0;
	a0 = A;
	b0 = B;
	x0 = X;
	y0 = Y;
	if (fmin1(a0, b0) > 1.0) goto L40;

	/* a0 <= 1 or b0 <= 1 */
	if (X > 0.5) {
		// I_x(a, b) = 1 - I_y(b, a), so the problem can be turned round to have x0 at or below
		// 0.5. ind records this, and the results are exchanged before the return.
		ind = 1;
		a0 = B;
		b0 = A;
		x0 = Y;
		y0 = X;
	}
	if (b0 < fmin1(eps, eps * a0)) goto L80;
	if (a0 < fmin1(eps, eps * b0) && b0 * x0 <= 1.0) goto L90;
	if (fmax1(a0, b0) > 1.0) goto L20;
	if (a0 >= fmin1(0.2, b0)) goto L100;
	if (pow(x0, a0) <= 0.9) goto L100;
	if (x0 >= 0.3) goto L110;
	// bgrat needs a first shape of at least 15. bup covers a step of 20 in b0, and bgrat then
	// starts from b0 + 20; a b0 already above 15 skips the step.
	n = 20;
	goto L130;
L20:
	if (b0 <= 1.0) goto L100;
	if (x0 >= 0.3) goto L110;
	if (x0 < 0.1 && pow(x0 * b0, a0) <= 0.7) goto L100;
	if (b0 > 15.0) goto L131;
	n = 20;
	goto L130;

L40:
	/* a0 > 1 and b0 > 1 */
	if (A > B) lambda = (A + B) * Y - B;
	else lambda = A - (A + B) * X;
	// A negative lambda means x lies above the mean a/(a + b). For A = 10, B = 5, X = 0.8 it is 15
	// * 0.2 - 5 = -2; after the exchange a0 = 5, b0 = 10, x0 = 0.2 and lambda = 2.
	if (lambda < 0.0) {
		ind = 1;
		a0 = B;
		b0 = A;
		x0 = Y;
		y0 = X;
		lambda = fabs(lambda);
	}
	if (b0 < 40.0 && b0 * x0 <= 0.7) goto L100;
	if (b0 < 40.0) goto L140;
	// basym is kept for shapes both above 100 with lambda within 3 percent of the smaller one; the
	// rest goes to the continued fraction.
	if (a0 > b0) {
		if (b0 <= 100.0) goto L120;
		if (lambda > 0.03 * b0) goto L120;
		goto L180;
	}
	if (a0 <= 100.0) goto L120;
	if (lambda > 0.03 * a0) goto L120;
	goto L180;

	/* evaluation of the appropriate algorithm */
L80:
	*w = fpser(a0, b0, x0, eps);
	*w1 = 0.5 + (0.5 - *w);
	goto L220;
L90:
	*w1 = apser(a0, b0, x0, eps);
	*w = 0.5 + (0.5 - *w1);
	goto L220;
L100:
	*w = bpser(a0, b0, x0, eps);
	*w1 = 0.5 + (0.5 - *w);
	goto L220;
L110:
	*w1 = bpser(b0, a0, y0, eps);
	*w = 0.5 + (0.5 - *w1);
	goto L220;
L120:
	*w = bfrac(a0, b0, x0, y0, lambda, 15.0 * eps);
	*w1 = 0.5 + (0.5 - *w);
	goto L220;
L130:
	*w1 = bup(b0, a0, y0, x0, n, eps);
	b0 += n;
L131:
	// bgrat adds to *w1, so the value must be set beforehand: it is the part from bup or, on the
	// direct jump to L131, the 0 stored at the start.
	bgrat(b0, a0, y0, x0, w1, 15.0 * eps, &ierr1);
	*w = 0.5 + (0.5 - *w1);
	goto L220;
L140:
	// b0 is split into n whole steps and a rest in (0, 1]; a whole b0 such as 12 gives n = 11 and
	// rest 1. bup yields I_x(a0, b0) minus the value for the rest, and bpser or bgrat adds that
	// value.
	n = (int)b0;
	b0 -= n;
	if (b0 == 0.0) {
		n -= 1;
		b0 = 1.0;
	}
	*w = bup(b0, a0, y0, x0, n, eps);
	if (x0 <= 0.7) {
		*w += bpser(a0, b0, x0, eps);
		*w1 = 0.5 + (0.5 - *w);
		goto L220;
	}
	// bgrat again needs a first shape of at least 15, so a smaller a0 is first raised by 20, with
	// bup supplying the difference.
	if (a0 <= 15.0) {
		n = 20;
		*w += bup(a0, b0, x0, y0, n, eps);
		a0 += n;
	}
	bgrat(a0, b0, x0, y0, w, 15.0 * eps, &ierr1);
	*w1 = 0.5 + (0.5 - *w);
	goto L220;
L180:
	*w = basym(a0, b0, lambda, 100.0 * eps);
	*w1 = 0.5 + (0.5 - *w);
L220:
	if (ind == 0) return;
	t = *w;
	*w = *w1;
	*w1 = t;
}

} // namespace PRAXEL
