// MT19937 with the published initialisation, tempering and twist; BTPE and
// inversion for binomial draws; Cheng's BB and BC algorithms for beta draws.
#include "utils/random.h"
#include "utils/message.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace PRAXEL {

// Produces uniform, binomial and beta random draws. The shared MT19937 state sits in file statics
// behind M_mt, while a thread that calls setThreadStream uses its own state until
// clearThreadStream. Both go through drawFrom, which rebuilds the words once the index reaches the
// end. genBinomial and genBeta turn uniforms from qzUnifrand into variates and keep the set-up for
// the last parameters per thread.
static const int		MT_N		= 624;
static const int		MT_M		= 397;
static const uint32_t	MT_MATRIX_A	= 0x9908b0dfU;
static const uint32_t	MT_UPPER	= 0x80000000U;
static const uint32_t	MT_LOWER	= 0x7fffffffU;

static uint32_t		Na_mt[MT_N];
static int			N_mti = MT_N + 1;	/* not seeded yet */
static std::mutex	M_mt;

cKorvanRandom* cKorvanRandom::Cp_inst = NULL;

cKorvanRandom* cKorvanRandom::getInstance()
{
	if (!Cp_inst) Cp_inst = new cKorvanRandom();
	return Cp_inst;
}

void cKorvanRandom::release()
{
	delete Cp_inst;
	Cp_inst = NULL;
}

static void seedLocked(uint32_t N_s)
{
	// The caller must hold M_mt. The loop leaves N_mti at 624, so the first draw after seeding
	// rebuilds the words before using one.
	Na_mt[0] = N_s;
	for (N_mti = 1; N_mti < MT_N; N_mti++)
		Na_mt[N_mti] = 1812433253U * (Na_mt[N_mti - 1] ^ (Na_mt[N_mti - 1] >> 30))
			+ (uint32_t)N_mti;
}

void cKorvanRandom::changeSeed(uint64_t N_seed)
{
	std::lock_guard<std::mutex> X_lock(M_mt);
	// The upper 32 bits are dropped: seeds 5 and 4294967301 start the same sequence.
	seedLocked((uint32_t)(N_seed & 0xffffffffU));
}

/* One draw from an MT19937 state (Na_st, its index *Np_i) */
static uint32_t drawFrom(uint32_t* Na_st, int* Np_i)
{
	static const uint32_t Na_mag01[2] = { 0x0U, MT_MATRIX_A };
	uint32_t y;
	if (*Np_i >= MT_N) {
		int kk;
		// The rebuild is split so that no index needs a modulo: words 0 to 226 read 397 ahead,
		// words 227 to 622 read 227 back, where new values already stand, and word 623 wraps round
		// to word 0. The order matters because the words are overwritten in place.
		for (kk = 0; kk < MT_N - MT_M; kk++) {
			y = (Na_st[kk] & MT_UPPER) | (Na_st[kk + 1] & MT_LOWER);
			Na_st[kk] = Na_st[kk + MT_M] ^ (y >> 1) ^ Na_mag01[y & 0x1U];
		}
		for (; kk < MT_N - 1; kk++) {
			y = (Na_st[kk] & MT_UPPER) | (Na_st[kk + 1] & MT_LOWER);
			Na_st[kk] = Na_st[kk + (MT_M - MT_N)] ^ (y >> 1) ^ Na_mag01[y & 0x1U];
		}
		y = (Na_st[MT_N - 1] & MT_UPPER) | (Na_st[0] & MT_LOWER);
		Na_st[MT_N - 1] = Na_st[MT_M - 1] ^ (y >> 1) ^ Na_mag01[y & 0x1U];
		*Np_i = 0;
	}
	y = Na_st[(*Np_i)++];
	y ^= (y >> 11);
	y ^= (y << 7) & 0x9d2c5680U;
	y ^= (y << 15) & 0xefc60000U;
	y ^= (y >> 18);
	return y;
}

/* The calling thread's own stream while one is set (setThreadStream) */
struct xThreadStream {
	uint32_t	Na_st[MT_N];
	int			N_i;
	char		B_on = 0;
};
static thread_local xThreadStream X_thrStream;

void setThreadStream(uint32_t N_seed)
{
	xThreadStream& X = X_thrStream;
	// Same recurrence as seedLocked, so equal seeds give a thread stream and the shared state the
	// same sequence.
	X.Na_st[0] = N_seed;
	for (X.N_i = 1; X.N_i < MT_N; X.N_i++)
		X.Na_st[X.N_i] = 1812433253U * (X.Na_st[X.N_i - 1] ^ (X.Na_st[X.N_i - 1] >> 30))
			+ (uint32_t)X.N_i;
	X.B_on = 1;
}

void clearThreadStream()
{
	X_thrStream.B_on = 0;
}

uint32_t cKorvanRandom::genrand_int32()
{
	// The state belongs to the calling thread, so no lock is taken and draws by other threads do
	// not shift this sequence.
	if (X_thrStream.B_on) return drawFrom(X_thrStream.Na_st, &X_thrStream.N_i);
	std::lock_guard<std::mutex> X_lock(M_mt);
	if (N_mti == MT_N + 1) seedLocked(5489U);
	return drawFrom(Na_mt, &N_mti);
}

double qzUnifrand()
{
	return cKorvanRandom::getInstance()->getDouble();
}

uint32_t qzAdvrand(uint32_t N_max)
{
	// N_max must not be 0, which would divide by zero.
	return cKorvanRandom::getInstance()->genrand_int32() % N_max;
}

double randInRange(double R_a, double R_b)
{
	// Uses the C library's rand(), so changeSeed and setThreadStream have no effect on it.
	return R_a + (R_b - R_a) * (double)rand() / 2147483647.0;
}

/* Binomial set-up cached per thread: repeated draws with the same (n, p)
 * skip it */
struct xBinomSetup {
	double	R_psave = -1.0;
	double	R_nsave = -1.0;
	int		N_m = 0;
	double	R_r = 0, R_q = 0, R_np = 0, R_g = 0, R_qn = 0, R_p = 0;
	double	R_npq = 0, R_fm = 0, R_xm = 0, R_xl = 0, R_xr = 0, R_c = 0;
	double	R_xll = 0, R_xlr = 0, R_p1 = 0, R_p2 = 0, R_p3 = 0, R_p4 = 0;
};
static thread_local xBinomSetup X_bs;

static inline double stirlingTerm(double x)
{
	double x2 = x * x;
	return (13860. - (462. - (132. - (99. - 140. / x2) / x2) / x2) / x2) / x / 166320.;
}

double genBinomial(double R_nin, double R_pp)
{
	if (!std::isfinite(R_nin)) return KORVAN_NAN;
	double R_rn = floor(R_nin + 0.5);
	if (R_rn != R_nin) return KORVAN_NAN;
	if (!std::isfinite(R_pp) || R_rn < 0 || R_pp < 0. || R_pp > 1.)
		return KORVAN_NAN;
	if (R_rn == 0 || R_pp == 0.) return 0;
	if (R_pp == 1.) return R_rn;
	// This limit keeps n, and the n + 1 used for R_g, within int.
	if (R_rn >= 2147483647.0)
		utilHalt("genBinomial", "Too large nin");

	xBinomSetup& S = X_bs;
	int n = (int)R_rn;
	int ix = 0;

	if (R_pp != S.R_psave || R_rn != S.R_nsave) {
		S.R_psave	= R_pp;
		S.R_nsave	= R_rn;
		// Works with the smaller of p and 1 - p, and the exit at finis mirrors the count back. For
		// n = 10 and p = 0.8 it draws with 0.2, and a 3 becomes 7.
		S.R_p		= std::min(R_pp, 1. - R_pp);
		S.R_q		= 1. - S.R_p;
		S.R_np		= n * S.R_p;
		S.R_r		= S.R_p / S.R_q;
		S.R_g		= S.R_r * (n + 1);
		if (S.R_np < 30.0) {
			S.R_qn = pow(S.R_q, n);
		} else {
			S.R_fm	= S.R_np + S.R_p;
			S.N_m	= (int)S.R_fm;
			S.R_npq	= S.R_np * S.R_q;
			// For n = 100 and p = 0.5, R_npq is 25 and N_m is 50, so R_p1 = (int)8.675 + 0.5 = 8.5
			// and the triangle around 50.5 runs from 42 to 59.
			S.R_p1	= (int)(2.195 * sqrt(S.R_npq) - 4.6 * S.R_q) + 0.5;
			S.R_xm	= S.N_m + 0.5;
			S.R_xl	= S.R_xm - S.R_p1;
			S.R_xr	= S.R_xm + S.R_p1;
			S.R_c	= 0.134 + 20.5 / (15.3 + S.N_m);
			double al = (S.R_fm - S.R_xl) / (S.R_fm - S.R_xl * S.R_p);
			S.R_xll	= al * (1.0 + 0.5 * al);
			al		= (S.R_xr - S.R_fm) / (S.R_xr * S.R_q);
			S.R_xlr	= al * (1.0 + 0.5 * al);
			// R_p1 to R_p4 are running sums of the region areas, so one uniform scaled by R_p4
			// picks the region.
			S.R_p2	= S.R_p1 * (1.0 + S.R_c + S.R_c);
			S.R_p3	= S.R_p2 + S.R_c / S.R_xll;
			S.R_p4	= S.R_p3 + S.R_c / S.R_xlr;
		}
	}

	if (S.R_np < 30.0) {
		/* Inversion of the distribution function */
		for (;;) {
			ix = 0;
			double f = S.R_qn;
			double u = qzUnifrand();
			for (;;) {
				if (u < f) goto finis;
				// Rounding can leave u above the terms still to come, so the search gives up here
				// and starts again with a new uniform.
				if (ix > 110) break;
				u -= f;
				ix++;
				// Steps to the next probability by a ratio: for n = 10 and p = 0.5, R_r = 1 and
				// R_g = 11, so the term at 1 is 11 / 1 - 1 = 10 times the term at 0.
				f *= (S.R_g / ix - S.R_r);
			}
		}
	}

	for (;;) {
		double u = qzUnifrand() * S.R_p4;
		double v = qzUnifrand();
		/* Triangular region */
		if (u <= S.R_p1) {
			// A point in the triangle is accepted at once, without the ratio test the other
			// regions need.
			ix = (int)(S.R_xm - S.R_p1 * v + u);
			goto finis;
		}
		/* Parallelograms */
		if (u <= S.R_p2) {
			double x = S.R_xl + (u - S.R_p1) / S.R_c;
			v = v * S.R_c + 1.0 - fabs(S.R_xm - x) / S.R_p1;
			if (v > 1.0 || v <= 0.) continue;
			ix = (int)x;
		} else {
			if (u > S.R_p3) {	/* right tail */
				ix = (int)(S.R_xr - log(v) / S.R_xlr);
				if (ix > n) continue;
				// Scales v by the envelope height at this point, so the acceptance tests below
				// serve the tails and the parallelograms alike.
				v = v * (u - S.R_p3) * S.R_xlr;
			} else {			/* left tail */
				ix = (int)(S.R_xl + log(v) / S.R_xll);
				if (ix < 0) continue;
				v = v * (u - S.R_p2) * S.R_xll;
			}
		}
		int k = abs(ix - S.N_m);
		if (k <= 20 || k >= S.R_npq / 2 - 1) {
			/* Explicit evaluation of the probability ratio */
			double f = 1.0;
			if (S.N_m < ix) {
				for (int i = S.N_m + 1; i <= ix; i++) f *= (S.R_g / i - S.R_r);
			} else if (S.N_m > ix) {
				for (int i = ix + 1; i <= S.N_m; i++) f /= (S.R_g / i - S.R_r);
			}
			if (v <= f) goto finis;
		} else {
			/* Squeeze on log f(x) */
			double amaxp = (k / S.R_npq) *
				((k * (k / 3. + 0.625) + 0.1666666666666) / S.R_npq + 0.5);
			double ynorm = -(double)k * k / (2.0 * S.R_npq);
			double alv = log(v);
			// Below the lower bound the draw is accepted, above the upper one it falls through to
			// a new draw; only the band between them pays for the Stirling formula.
			if (alv < ynorm - amaxp) goto finis;
			if (alv <= ynorm + amaxp) {
				double x1 = ix + 1;
				double f1 = S.R_fm + 1.0;
				double z = n + 1 - S.R_fm;
				double w = n - ix + 1.0;
				if (alv <= S.R_xm * log(f1 / x1) + (n - S.N_m + 0.5) * log(z / w) +
					(ix - S.N_m) * log(w * S.R_p / (x1 * S.R_q)) +
					stirlingTerm(f1) + stirlingTerm(z) + stirlingTerm(x1) +
					stirlingTerm(w))
					goto finis;
			}
		}
	}
finis:
	if (S.R_psave > 0.5) ix = n - ix;
	return (double)ix;
}

/* Beta set-up cached per thread */
struct xBetaSetup {
	double R_olda = -1.0, R_oldb = -1.0;
	double R_beta = 0, R_gamma = 0, R_delta = 0, R_k1 = 0, R_k2 = 0;
};
static thread_local xBetaSetup X_bt;

static const double R_expmax = 709.782712893384;

static inline void vwFromU1(double u1, double beta, double AA, double& v, double& w)
{
	v = beta * log(u1 / (1.0 - u1));
	if (v <= R_expmax) {
		w = AA * exp(v);
		// An infinite w would turn w / (a + w) into NaN. With the cap at DBL_MAX that ratio comes
		// out as 1 for moderate a.
		if (!std::isfinite(w)) w = DBL_MAX;
	} else
		w = DBL_MAX;
}

double genBeta(double aa, double bb)
{
	/* A NaN parameter counts as infinite */
	bool B_infA = std::isnan(aa) || std::isinf(aa);
	bool B_infB = std::isnan(bb) || std::isinf(bb);
	if ((!B_infA && aa <= 0.) || (!B_infB && bb <= 0.) ||
		(std::isinf(aa) && aa < 0) || (std::isinf(bb) && bb < 0))
		return KORVAN_NAN;
	if (B_infA && B_infB) return KORVAN_NAN;
	if (B_infA) return 1.0;
	if (B_infB) return 0.0;

	xBetaSetup& S = X_bt;
	// The key keeps the caller's order, so (2, 3) after (3, 2) computes the set-up again.
	bool qsame = (S.R_olda == aa) && (S.R_oldb == bb);
	if (!qsame) { S.R_olda = aa; S.R_oldb = bb; }

	double a = std::min(aa, bb);
	double b = std::max(aa, bb);
	double alpha = a + b;
	double u1, u2, v = 0, w = 0, y, z, r, s, t;

	if (a <= 1.0) {
		/* Algorithm BC */
		if (!qsame) {
			S.R_beta	= 1.0 / a;
			S.R_delta	= 1.0 + b - a;
			S.R_k1		= S.R_delta * (0.0138889 + 0.0416667 * a) / (b * S.R_beta - 0.777778);
			S.R_k2		= 0.25 + (0.5 + 0.25 / S.R_delta) * a;
		}
		for (;;) {
			u1 = qzUnifrand();
			u2 = qzUnifrand();
			if (u1 < 0.5) {
				y = u1 * u2;
				z = u1 * y;
				if (0.25 * u2 + z - y >= S.R_k1) continue;
			} else {
				z = u1 * u1 * u2;
				if (z <= 0.25) {
					vwFromU1(u1, S.R_beta, b, v, w);
					break;
				}
				if (z >= S.R_k2) continue;
			}
			vwFromU1(u1, S.R_beta, b, v, w);
			if (alpha * (log(alpha / (a + w)) + v) - 1.3862944 >= log(z)) break;
		}
		// a is the smaller parameter; when the caller passed it second, the complement is
		// returned.
		return (aa == a) ? a / (a + w) : w / (a + w);
	}

	/* Algorithm BB */
	if (!qsame) {
		// Both parameters exceed 1 here, so alpha - 2 and 2ab - alpha are positive. For 2 and 3,
		// R_beta = sqrt(3 / 7), about 0.655, and R_gamma is about 3.53.
		S.R_beta	= sqrt((alpha - 2.0) / (2.0 * a * b - alpha));
		S.R_gamma	= a + 1.0 / S.R_beta;
	}
	do {
		u1 = qzUnifrand();
		u2 = qzUnifrand();
		vwFromU1(u1, S.R_beta, a, v, w);
		z = u1 * u1 * u2;
		r = S.R_gamma * v - 1.3862944;
		s = a + r - w;
		// The cheap test comes first; log(z) is taken only when it fails, and the full comparison
		// only when s > t fails too.
		if (s + 2.609438 >= 5.0 * z) break;
		t = log(z);
		if (s > t) break;
	} while (r + alpha * log(alpha / (b + w)) < t);
	return (aa != a) ? b / (b + w) : w / (b + w);
}

} // namespace PRAXEL
