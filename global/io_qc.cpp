// Quality-control steps of the finalisation: the Hardy-Weinberg test and
// filter, the variant-level missingness test by dichotomous trait, and the
// per-sample inbreeding coefficient.
//
// The tests count genotypes in one pass over the sample-major matrix (row
// by row, one counter set per variant) and mark the variants that fail for
// the resize; an entry keeps the reason of the first filter that marked it.
#include "global/io.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "global/worker.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/exacttest.h"
#include "utils/gradual.h"
#include "utils/numfmt.h"
#include "utils/pvalue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <emmintrin.h>

namespace PRAXEL {

/* One exact Hardy-Weinberg test in progress.  The probabilities of the
 * heterozygote counts of N_m's parity, relative to the one at N_mid (near
 * the mode), come by the recurrence outward in both directions; the two
 * sweeps are independent chains and run interleaved, their sums are taken
 * afterwards in the order of a down sweep then an up sweep.  The p-value
 * sums the normalised terms in increasing count order, so the low tail
 * comes first.  Its far terms are each far below the last place of the
 * sum they join, but they are summed first, while the sum is as small as
 * they are, so they may still move the last bit of the p-value.  The
 * down sweep therefore stops once a term falls below 2^-80 of the observed
 * one (known from the sweep that reached the observed count): the terms
 * below it are then fewer than the count and fall faster than its own ratio
 * to the one before (the distribution is log-concave), which bounds their
 * sum U.  The sum is then taken twice from the stop, once from 0 and once
 * from U: rounded addition is monotone, so the whole sum lies between the
 * two, and once they meet (within a few terms, the terms having grown by
 * 2^60 and more) it is theirs, bit for bit.  If they never meet, the table
 * is tested again with the whole low tail (down to a term exactly 0: all
 * beyond are 0 too and add nothing).  The high tail
 * comes last: once its terms fall below 2^-56 of the observed one (and of
 * the mode's), each is less than half a unit in the last place of the sum
 * it would join, which already holds the observed term, and of the
 * normaliser (at least 1), so it changes neither; the up sweep stops
 * there.  The result is the one of the whole distribution, bit for bit.
 *
 * The far low tail is subnormal, where the hardware takes a slow path for
 * every operation: the terms are carried scaled by 2^900 with the rounding
 * of gradual underflow reproduced (utils/gradual.h), so they are the plain
 * arithmetic's values scaled, and so are the sums and the p-value.
 *
 * Each step of a sweep is a multiplication and a division that wait for
 * the step before; hweExact runs the tests of several variants side by
 * side, one step of each in turn, so that these chains overlap.  Every
 * test does the very operations it would do alone */
struct xHweLane {
	int64_t		N_h, N_n, N_m, N_mid, N_lo, N_hi;
	/* The factors of the recurrence as doubles, stepped by exact additions
	 * (integers far below 2^53): the values a conversion would give */
	double		R_dk, R_dk1, R_ddr1, R_ddc1;	/* down: k, k - 1, N_dr + 1, N_dc + 1 */
	double		R_uk2, R_uk1, R_uur, R_uuc;		/* up: k + 2, k + 1, N_ur, N_uc */
	double		R_upStop;
	/* The down sweep's stop: 2^-N_hweCutShift of the observed term once it
	 * is known (0 until then, and always when the table is tested whole) */
	double		R_dnStop;
	bool		B_allowCut;
	/* The down sweep stopped there: the bound of the sum of the terms it
	 * left out (scaled, before they are normalised) and their number */
	bool		B_cut;
	double		R_cutSum;
	int64_t		N_cutTerms;
	double		R_min;		/* the least term */
	double*		Ra_p;		/* the term of count k at k / 2 (one parity), scaled */
	bool		B_down, B_up;
};

static const double R_HWETINY = 1.0 / 72057594037927936.0;	/* 2^-56 */
/* The normaliser is at least 1: a term below 2^-54 (and every one beyond
 * it, the terms falling past the mode) leaves it unchanged */
static const double R_HWEABSORBED = R_GRADSCALE * 4.0 * R_HWETINY;

/* The down sweep's stop, as a power of two below the observed term */
static int N_hweCutShift = 80;

void setHweCutShift(int N_shift)
{
	N_hweCutShift = N_shift > 0 ? N_shift : 80;
}

/* Sets up the test of one table; false when it has no sample (p = 1) */
static bool hweStart(xHweLane& L, int32_t N_het, int32_t N_hom1, int32_t N_hom2, std::vector<double>& Ra_buf,
	bool B_allowCut)
{
	if (N_het < 0 || N_hom1 < 0 || N_hom2 < 0)
		__halt("variantHWE", "SYSERR: negative count in HWE test (%d/%d/%d)", (int)N_het, (int)N_hom1,
			(int)N_hom2);
	int64_t N_r = N_hom1 < N_hom2 ? N_hom1 : N_hom2;
	int64_t N_c = N_hom1 < N_hom2 ? N_hom2 : N_hom1;
	L.N_h = N_het;
	L.N_n = L.N_h + N_r + N_c;
	if (!L.N_n) return false;
	L.N_m = 2 * N_r + L.N_h;
	if (Ra_buf.size() < (size_t)L.N_m / 2 + 1) Ra_buf.resize((size_t)L.N_m / 2 + 1);
	L.Ra_p = Ra_buf.data();
	L.N_mid = L.N_m * (2 * L.N_n - L.N_m) / (2 * L.N_n);
	if ((L.N_mid & 1) != (L.N_m & 1)) L.N_mid++;
	L.Ra_p[L.N_mid / 2] = L.R_min = R_GRADSCALE;
	L.N_lo = L.N_hi = L.N_mid;
	int64_t N_dr = (L.N_m - L.N_mid) / 2, N_dc = L.N_n - L.N_mid - N_dr;
	L.R_dk = (double)L.N_mid;			/* down sweep */
	L.R_dk1 = (double)(L.N_mid - 1);
	L.R_ddr1 = (double)(N_dr + 1);
	L.R_ddc1 = (double)(N_dc + 1);
	L.R_uk2 = (double)(L.N_mid + 2);	/* up sweep */
	L.R_uk1 = (double)(L.N_mid + 1);
	L.R_uur = (double)N_dr;
	L.R_uuc = (double)N_dc;
	L.B_down = L.N_lo > 1;
	L.B_up = L.N_hi <= L.N_m - 2;
	/* The up sweep's stop: below R_upStop once past the mode and the
	 * observed count; R_upStop is 2^-56 of min(1, observed term), known
	 * once the observed count is reached (0 until then: no stop) */
	L.R_upStop = L.N_h == L.N_mid ? R_GRADSCALE * R_HWETINY : 0.0;
	L.B_allowCut = B_allowCut;
	L.R_dnStop = B_allowCut && L.N_h == L.N_mid ? std::ldexp(R_GRADSCALE, -N_hweCutShift) : 0.0;
	L.B_cut = false;
	L.R_cutSum = 0.0;
	L.N_cutTerms = 0;
	return true;
}

/* The observed term R_t is known: the sweeps' stops */
static inline void hweObserved(xHweLane& L, double R_t)
{
	L.R_upStop = gradScale(R_t < R_GRADSCALE ? R_t : R_GRADSCALE, R_HWETINY);
	if (L.B_allowCut) L.R_dnStop = std::ldexp(R_t, -N_hweCutShift);
}

/* The bookkeeping of one down step of lane L that gave the term R_t;
 * R_next is the ratio of the next term to this one */
static inline void hweDownDone(xHweLane& L, double R_t, double R_next)
{
	int64_t k = L.N_lo;
	L.Ra_p[k / 2 - 1] = R_t;
	L.R_min = R_t < L.R_min ? R_t : L.R_min;
	L.N_lo = k - 2;
	L.B_down = L.N_lo > 1 && R_t != 0.0;
	if (L.N_lo == L.N_h) hweObserved(L, R_t);
	else if (L.B_down && R_t < L.R_dnStop && R_next < 0.99) {
		/* Far below the observed term, past the mode: each term left out
		 * is at most R_t rho^j with rho the next ratio (the later ratios
		 * are smaller; 1e-12 covers the roundings of each step), plus a
		 * subnormal grid step for each rounding onto the grid */
		double R_rho = R_next * (1.0 + 1e-12);
		L.N_cutTerms = L.N_lo / 2 + 1;
		L.R_cutSum = (R_t * R_rho + (double)L.N_cutTerms * R_GRADGRID) / (1.0 - R_rho);
		L.B_cut = true;
		L.B_down = false;
	}
}

/* The bookkeeping of one up step of lane L that gave the term R_t after
 * the term R_prev */
static inline void hweUpDone(xHweLane& L, double R_t, double R_prev)
{
	int64_t k = L.N_hi;
	L.Ra_p[k / 2 + 1] = R_t;
	L.R_min = R_t < L.R_min ? R_t : L.R_min;
	L.N_hi = k + 2;
	if (L.N_hi == L.N_h) hweObserved(L, R_t);
	L.B_up = L.N_hi <= L.N_m - 2 && R_t != 0.0 &&
		!(L.N_hi > L.N_h && R_t < R_prev && R_t < L.R_upStop);
}

/* Up steps of a lane, from its present count, until the next one that
 * needs its bookkeeping: the one reaching the observed count or ending the
 * sweep (count N_m) */
static inline int64_t hweUpEvent(const xHweLane& L)
{
	int64_t N_end = (L.N_m - L.N_hi) / 2;
	if (L.N_h > L.N_hi) N_end = std::min(N_end, (L.N_h - L.N_hi) / 2);
	return N_end;
}

/* Down steps of a lane, from its present count, until the next one that
 * needs its bookkeeping: the one reaching the observed count or ending the
 * sweep (count 1 or 0) */
static inline int64_t hweDownEvent(const xHweLane& L)
{
	int64_t N_end = L.N_lo / 2;
	if (L.N_h < L.N_lo && !((L.N_lo - L.N_h) & 1)) N_end = std::min(N_end, (L.N_lo - L.N_h) / 2);
	return N_end;
}

/* Ra_p[c] /= R_sum for c in [c_lo, c_hi], scaled, R_least the least term.
 * Plain division (by vector) where no quotient can be subnormal unscaled.
 * Otherwise such quotients lie in the far tails, at both ends of the
 * unimodal distribution: those ends are rounded onto the subnormal grid
 * one by one, the rest divided plainly once a scan has found no term
 * there that could give a subnormal quotient (else all one by one) */
static void hweNormalise(double* Ra_p, double R_sum, double R_least, int64_t c_lo, int64_t c_hi)
{
	/* A term of at least R_lim gives a quotient of about 2^-1021 or more,
	 * normal unscaled */
	const double R_lim = 2.0 * R_GRADNORMAL * R_sum;
	int64_t a = c_lo, b = c_hi;
	if (R_least >= R_lim) {
		for (int64_t c = a; c <= b; c++) Ra_p[c] /= R_sum;
		return;
	}
	for (; a <= b && Ra_p[a] < R_lim; a++) Ra_p[a] = gradDivide(Ra_p[a], R_sum);
	for (; b >= a && Ra_p[b] < R_lim; b--) Ra_p[b] = gradDivide(Ra_p[b], R_sum);
	__m128d R_min = _mm_set1_pd(R_lim);
	int64_t c = a;
	for (; c < b; c += 2) R_min = _mm_min_pd(R_min, _mm_loadu_pd(Ra_p + c));
	if (c == b) R_min = _mm_min_sd(R_min, _mm_load_sd(Ra_p + c));
	if (_mm_movemask_pd(_mm_cmplt_pd(R_min, _mm_set1_pd(R_lim))))
		for (c = a; c <= b; c++) Ra_p[c] = gradDivide(Ra_p[c], R_sum);
	else
		for (c = a; c <= b; c++) Ra_p[c] /= R_sum;
}

/* The p-value from the finished sweeps; -1 when a stopped down sweep
 * leaves it undecided (the table is then tested whole) */
static double hweFinish(const xHweLane& L)
{
	double* Ra_p = L.Ra_p;
	int64_t c_lo = L.N_lo / 2, c_hi = L.N_hi / 2, c_mid = L.N_mid / 2;
	/* The normaliser is at least 1: a term below 2^-54 (and every one
	 * beyond it, the terms falling past the mode) leaves it unchanged.
	 * Its terms are normal numbers, so it is the plain one scaled */
	double R_sum = R_GRADSCALE;
	for (int64_t c = c_mid - 1; c >= c_lo && Ra_p[c] >= R_HWEABSORBED; c--) R_sum += Ra_p[c];
	for (int64_t c = c_mid + 1; c <= c_hi && Ra_p[c] >= R_HWEABSORBED; c++) R_sum += Ra_p[c];
	hweNormalise(Ra_p, R_sum / R_GRADSCALE, L.R_min, c_lo, c_hi);
	/* The observed count outside the computed range has probability 0 */
	double R_obs = L.N_h >= L.N_lo && L.N_h <= L.N_hi ? Ra_p[L.N_h / 2] : 0.0;
	double R_pv = 0;
	int64_t c = c_lo;
	if (L.B_cut) {
		/* The terms left out, each at most R_obs, normalised (a division
		 * by at least 1, rounded, maybe onto the grid) and summed in
		 * order (each addition at most one rounding up): at most R_hi */
		double R_n = (double)L.N_cutTerms;
		double R_hi = L.R_cutSum / (R_sum / R_GRADSCALE) * (1.0 + 1e-9 + R_n * 2.3e-16) + R_n * R_GRADGRID;
		for (; c <= c_hi && R_pv != R_hi; c++)
			if (Ra_p[c] <= R_obs) {
				R_pv += Ra_p[c];
				R_hi += Ra_p[c];
			}
		if (R_pv != R_hi) return -1.0;
	}
	for (; c <= c_hi; c++) if (Ra_p[c] <= R_obs) R_pv += Ra_p[c];
	R_pv /= R_GRADSCALE;
	return R_pv > 1.0 ? 1.0 : R_pv;
}

/* The down sweeps of the lanes run two to a vector: the term and the
 * factors of each lane sit in the arrays below (lane l at [l]), each step
 * multiplies and divides a pair at once, the very operations of a lane
 * alone.  The bookkeeping of each lane is deferred to the steps that need
 * it (a quotient subnormal unscaled or 0, the observed count, the end of
 * the sweep), found by a count of steps; in the other steps a pair only
 * stores its two terms.  A lane without a running down sweep holds 0 */
static const int N_HWELANE = 4;
struct xHweDown {
	alignas(16) double Ra_t[N_HWELANE], Ra_k[N_HWELANE], Ra_k1[N_HWELANE], Ra_r1[N_HWELANE],
		Ra_c1[N_HWELANE];
	alignas(16) double Ra_min[N_HWELANE];	/* the least term since the lane's bookkeeping */
	alignas(16) double Ra_stop[N_HWELANE];	/* a term below max(this, R_GRADNORMAL) needs it */
	double*	Rp_at[N_HWELANE];			/* where the lane's next term goes */
	int64_t	Na_ev[N_HWELANE / 2];		/* steps of the pair until one needs its bookkeeping */
	bool	Ba_two[N_HWELANE / 2];		/* both lanes of the pair running */
};

/* Lane l's down sweep, as set up or as left by its bookkeeping, into X */
static void hweDownLoad(xHweDown& X, const xHweLane& L, int l)
{
	X.Ra_t[l] = L.B_down ? L.Ra_p[L.N_lo / 2] : 0.0;
	X.Ra_k[l] = L.R_dk;
	X.Ra_k1[l] = L.R_dk1;
	X.Ra_r1[l] = L.R_ddr1;
	X.Ra_c1[l] = L.R_ddc1;
	X.Rp_at[l] = L.Ra_p + L.N_lo / 2 - 1;
	X.Ra_stop[l] = std::max(L.R_dnStop, R_GRADNORMAL);
}

/* The pair's counts of steps and its state, from its lanes' (whose counts
 * are brought up to date from where their next terms go) */
static void hweDownPairState(xHweDown& X, xHweLane* Xa_l, int v)
{
	for (int l = 2 * v; l < 2 * v + 2; l++)
		if (Xa_l[l].B_down) Xa_l[l].N_lo = 2 * (X.Rp_at[l] - Xa_l[l].Ra_p + 1) + (Xa_l[l].N_m & 1);
	const xHweLane &A = Xa_l[2 * v], &B = Xa_l[2 * v + 1];
	X.Ba_two[v] = A.B_down && B.B_down;
	X.Na_ev[v] = X.Ba_two[v] ? std::min(hweDownEvent(A), hweDownEvent(B)) : 0;
}

/* One down step of pair v (lanes 2v, 2v + 1), at least one running;
 * Ra_upStop: the lanes' up sweeps' stops, renewed when the bookkeeping
 * finds the observed term */
static inline void hweDownPair(xHweDown& X, xHweLane* Xa_l, int v, double* Ra_upStop)
{
	const int a = 2 * v;
	__m128d R_t = _mm_load_pd(X.Ra_t + a), R_k = _mm_load_pd(X.Ra_k + a), R_k1 = _mm_load_pd(X.Ra_k1 + a);
	__m128d R_r1 = _mm_load_pd(X.Ra_r1 + a), R_c1 = _mm_load_pd(X.Ra_c1 + a);
	__m128d R_num = _mm_mul_pd(_mm_mul_pd(R_t, R_k), R_k1);
	__m128d R_den = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(4.0), R_r1), R_c1);
	__m128d R_q = _mm_div_pd(R_num, R_den);
	_mm_store_pd(X.Ra_k + a, _mm_sub_pd(R_k, _mm_set1_pd(2.0)));
	_mm_store_pd(X.Ra_k1 + a, _mm_sub_pd(R_k1, _mm_set1_pd(2.0)));
	_mm_store_pd(X.Ra_r1 + a, _mm_add_pd(R_r1, _mm_set1_pd(1.0)));
	_mm_store_pd(X.Ra_c1 + a, _mm_add_pd(R_c1, _mm_set1_pd(1.0)));
	/* a quotient subnormal unscaled, or below the lane's stop */
	int N_small = _mm_movemask_pd(_mm_cmplt_pd(R_q, _mm_load_pd(X.Ra_stop + a)));
	if (X.Ba_two[v] && !N_small && --X.Na_ev[v] > 0) {
		_mm_store_pd(X.Ra_t + a, R_q);
		_mm_store_pd(X.Ra_min + a, _mm_min_pd(_mm_load_pd(X.Ra_min + a), R_q));
		_mm_storel_pd(X.Rp_at[a]--, R_q);
		_mm_storeh_pd(X.Rp_at[a + 1]--, R_q);
		return;
	}
	/* The bookkeeping of both lanes, the deferred steps first */
	alignas(16) double Ra_q[2], Ra_n[2], Ra_d[2];
	_mm_store_pd(Ra_q, R_q);
	_mm_store_pd(Ra_n, R_num);
	_mm_store_pd(Ra_d, R_den);
	for (int j = 0; j < 2; j++) {
		xHweLane& L = Xa_l[a + j];
		if (!L.B_down) continue;
		L.N_lo = 2 * (X.Rp_at[a + j] - L.Ra_p + 1) + (L.N_m & 1);
		L.R_min = X.Ra_min[a + j] < L.R_min ? X.Ra_min[a + j] : L.R_min;
		X.Ra_min[a + j] = R_GRADSCALE;
		double R_s = N_small >> j & 1 ? gradDivide(Ra_n[j], Ra_d[j]) : Ra_q[j];
		/* the next step's factors are in place already */
		double R_next = X.Ra_k[a + j] * X.Ra_k1[a + j] / (4.0 * X.Ra_r1[a + j] * X.Ra_c1[a + j]);
		hweDownDone(L, R_s, R_next);
		X.Ra_stop[a + j] = std::max(L.R_dnStop, R_GRADNORMAL);
		Ra_upStop[a + j] = std::max(L.R_upStop, R_GRADNORMAL);
		X.Ra_t[a + j] = L.B_down ? R_s : 0.0;
		if (L.B_down) X.Rp_at[a + j]--;
	}
	hweDownPairState(X, Xa_l, v);
}

/* The up sweeps run two to a vector as the down sweeps do: the term and
 * the factors of lane l at [l], each step the very operations of a lane
 * alone ((t 4) (N_ur) (N_uc) / ((k + 2) (k + 1))), the bookkeeping
 * deferred to the steps that need it (a quotient below the lane's stop or
 * subnormal unscaled, the observed count, the end of the sweep).  A lane
 * without a running up sweep holds 0 */
struct xHweUp {
	alignas(16) double Ra_t[N_HWELANE], Ra_k2[N_HWELANE], Ra_k1[N_HWELANE], Ra_r[N_HWELANE],
		Ra_c[N_HWELANE];
	alignas(16) double Ra_min[N_HWELANE];	/* the least term since the lane's bookkeeping */
	alignas(16) double Ra_stop[N_HWELANE];	/* a term below max(this, R_GRADNORMAL) needs it */
	double*	Rp_at[N_HWELANE];			/* where the lane's next term goes */
	int64_t	Na_ev[N_HWELANE / 2];		/* steps of the pair until one needs its bookkeeping */
	bool	Ba_two[N_HWELANE / 2];		/* both lanes of the pair running */
};

/* Lane l's up sweep, as set up, into X */
static void hweUpLoad(xHweUp& X, const xHweLane& L, int l)
{
	X.Ra_t[l] = L.B_up ? L.Ra_p[L.N_hi / 2] : 0.0;
	X.Ra_k2[l] = L.R_uk2;
	X.Ra_k1[l] = L.R_uk1;
	X.Ra_r[l] = L.R_uur;
	X.Ra_c[l] = L.R_uuc;
	X.Rp_at[l] = L.Ra_p + L.N_hi / 2 + 1;
	X.Ra_stop[l] = std::max(L.R_upStop, R_GRADNORMAL);
	X.Ra_min[l] = R_GRADSCALE;
}

/* The pair's counts of steps and its state, from its lanes' (whose counts
 * are brought up to date from where their next terms go) */
static void hweUpPairState(xHweUp& X, xHweLane* Xa_l, int v)
{
	for (int l = 2 * v; l < 2 * v + 2; l++)
		if (Xa_l[l].B_up) Xa_l[l].N_hi = 2 * (X.Rp_at[l] - Xa_l[l].Ra_p - 1) + (Xa_l[l].N_m & 1);
	const xHweLane &A = Xa_l[2 * v], &B = Xa_l[2 * v + 1];
	X.Ba_two[v] = A.B_up && B.B_up;
	X.Na_ev[v] = X.Ba_two[v] ? std::min(hweUpEvent(A), hweUpEvent(B)) : 0;
}

/* The stops of both sweeps of lane l, once its bookkeeping may have found
 * the observed term */
static inline void hweStops(xHweDown& X_dn, xHweUp& X_up, const xHweLane& L, int l)
{
	X_dn.Ra_stop[l] = std::max(L.R_dnStop, R_GRADNORMAL);
	X_up.Ra_stop[l] = std::max(L.R_upStop, R_GRADNORMAL);
}

/* One up step of pair v (lanes 2v, 2v + 1), at least one running */
static inline void hweUpPair(xHweUp& X, xHweDown& X_dn, xHweLane* Xa_l, int v)
{
	const int a = 2 * v;
	__m128d R_t = _mm_load_pd(X.Ra_t + a), R_k2 = _mm_load_pd(X.Ra_k2 + a), R_k1 = _mm_load_pd(X.Ra_k1 + a);
	__m128d R_r = _mm_load_pd(X.Ra_r + a), R_c = _mm_load_pd(X.Ra_c + a);
	__m128d R_num = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(R_t, _mm_set1_pd(4.0)), R_r), R_c);
	__m128d R_den = _mm_mul_pd(R_k2, R_k1);
	__m128d R_q = _mm_div_pd(R_num, R_den);
	_mm_store_pd(X.Ra_k2 + a, _mm_add_pd(R_k2, _mm_set1_pd(2.0)));
	_mm_store_pd(X.Ra_k1 + a, _mm_add_pd(R_k1, _mm_set1_pd(2.0)));
	_mm_store_pd(X.Ra_r + a, _mm_sub_pd(R_r, _mm_set1_pd(1.0)));
	_mm_store_pd(X.Ra_c + a, _mm_sub_pd(R_c, _mm_set1_pd(1.0)));
	int N_small = _mm_movemask_pd(_mm_cmplt_pd(R_q, _mm_load_pd(X.Ra_stop + a)));
	if (X.Ba_two[v] && !N_small && --X.Na_ev[v] > 0) {
		_mm_store_pd(X.Ra_t + a, R_q);
		_mm_store_pd(X.Ra_min + a, _mm_min_pd(_mm_load_pd(X.Ra_min + a), R_q));
		_mm_storel_pd(X.Rp_at[a]++, R_q);
		_mm_storeh_pd(X.Rp_at[a + 1]++, R_q);
		return;
	}
	/* The bookkeeping of both lanes, the deferred steps first */
	alignas(16) double Ra_q[2], Ra_n[2], Ra_d[2];
	_mm_store_pd(Ra_q, R_q);
	_mm_store_pd(Ra_n, R_num);
	_mm_store_pd(Ra_d, R_den);
	for (int j = 0; j < 2; j++) {
		xHweLane& L = Xa_l[a + j];
		if (!L.B_up) continue;
		L.N_hi = 2 * (X.Rp_at[a + j] - L.Ra_p - 1) + (L.N_m & 1);
		L.R_min = X.Ra_min[a + j] < L.R_min ? X.Ra_min[a + j] : L.R_min;
		X.Ra_min[a + j] = R_GRADSCALE;
		double R_s = N_small >> j & 1 ? gradDivide(Ra_n[j], Ra_d[j]) : Ra_q[j];
		hweUpDone(L, R_s, X.Ra_t[a + j]);
		hweStops(X_dn, X, L, a + j);
		X.Ra_t[a + j] = L.B_up ? R_s : 0.0;
		if (L.B_up) X.Rp_at[a + j]++;
	}
	hweUpPairState(X, Xa_l, v);
}

/* The tests of N tables; with B_allowCut the down sweeps may stop early
 * (Na_redo then gets the tables left undecided, whose Ra_p is unset) */
static void hweRun(const int32_t* Na_het, const int32_t* Na_hom1, const int32_t* Na_hom2, size_t N, double* Ra_p,
	bool B_allowCut, std::vector<size_t>& Na_redo)
{
	const int N_LANE = N_HWELANE, N_PAIR = N_LANE / 2;
	thread_local std::vector<double> Ra_buf[N_LANE];
	xHweLane Xa_l[N_LANE];
	size_t Na_at[N_LANE];	/* the table each lane tests */
	bool Ba_sweep[N_LANE];
	xHweDown X_dn = {};
	xHweUp X_up = {};
	size_t i_next = 0;
	/* Lane l takes the next table with a sample; false when none is left */
	auto take = [&](int l) {
		for (; i_next < N; i_next++)
			if (hweStart(Xa_l[l], Na_het[i_next], Na_hom1[i_next], Na_hom2[i_next], Ra_buf[l], B_allowCut)) {
				Na_at[l] = i_next++;
				hweDownLoad(X_dn, Xa_l[l], l);
				X_dn.Ra_min[l] = R_GRADSCALE;
				hweUpLoad(X_up, Xa_l[l], l);
				return true;
			} else Ra_p[i_next] = 1.0;
		/* An idle lane: its terms 0 and factors 1 keep its half of the
		 * pairs' arithmetic on 0 */
		Xa_l[l].B_down = Xa_l[l].B_up = false;
		X_dn.Ra_t[l] = 0.0;
		X_dn.Ra_k[l] = X_dn.Ra_k1[l] = X_dn.Ra_r1[l] = X_dn.Ra_c1[l] = 1.0;
		X_dn.Ra_stop[l] = R_GRADNORMAL;
		X_up.Ra_t[l] = 0.0;
		X_up.Ra_k2[l] = X_up.Ra_k1[l] = X_up.Ra_r[l] = X_up.Ra_c[l] = 1.0;
		X_up.Ra_stop[l] = R_GRADNORMAL;
		return false;
	};
	int N_run = 0;
	for (int l = 0; l < N_LANE; l++) N_run += Ba_sweep[l] = take(l);
	for (int v = 0; v < N_PAIR; v++) {
		hweDownPairState(X_dn, Xa_l, v);
		hweUpPairState(X_up, Xa_l, v);
	}
	/* A lane whose test is done takes the next table at once, so that
	 * N_LANE chains stay side by side however their lengths differ */
	while (N_run) {
		for (int v = 0; v < N_PAIR; v++)
			if (Xa_l[2 * v].B_down || Xa_l[2 * v + 1].B_down) hweDownPair(X_dn, Xa_l, v, X_up.Ra_stop);
		for (int v = 0; v < N_PAIR; v++)
			if (Xa_l[2 * v].B_up || Xa_l[2 * v + 1].B_up) hweUpPair(X_up, X_dn, Xa_l, v);
		for (int l = 0; l < N_LANE; l++) {
			if (!Ba_sweep[l]) continue;
			xHweLane& L = Xa_l[l];
			if (L.B_down || L.B_up) continue;
			double R_pv = hweFinish(L);
			if (R_pv < 0) Na_redo.push_back(Na_at[l]);
			else Ra_p[Na_at[l]] = R_pv;
			if (!(Ba_sweep[l] = take(l))) N_run--;
			hweDownPairState(X_dn, Xa_l, l / 2);
			hweUpPairState(X_up, Xa_l, l / 2);
		}
	}
}

void hweExact(const int32_t* Na_het, const int32_t* Na_hom1, const int32_t* Na_hom2, size_t N, double* Ra_p)
{
	thread_local std::vector<size_t> Na_redo;
	Na_redo.clear();
	hweRun(Na_het, Na_hom1, Na_hom2, N, Ra_p, true, Na_redo);
	/* the tables whose stopped sweep left the p-value undecided, whole */
	std::vector<size_t> Na_none;
	for (size_t i : Na_redo) hweRun(Na_het + i, Na_hom1 + i, Na_hom2 + i, 1, Ra_p + i, false, Na_none);
}

double variantHWE(int32_t N_het, int32_t N_hom1, int32_t N_hom2)
{
	double R_p;
	hweExact(&N_het, &N_hom1, &N_hom2, 1, &R_p);
	return R_p;
}

void cIO::_md()
{
	bool B_ff = OPTION()->isAssigned("filmendelfam"), B_if = OPTION()->isAssigned("incmendelfam");
	bool B_fs = OPTION()->isAssigned("filmendelsamp"), B_is = OPTION()->isAssigned("incmendelsamp");
	bool B_fv = OPTION()->isAssigned("filmendelvar"), B_iv = OPTION()->isAssigned("incmendelvar");
	if (!OPT_ENABLED(mendel) && !B_ff && !B_if && !B_fs && !B_is && !B_fv && !B_iv) return;
	/* A rate of 0 over 0 (no genotype to check: founders, unrelated
	 * samples, families without a genotyped trio, a variant with no
	 * genotyped child) is not a number and lies in no range: a fil
	 * option keeps such an entry, an inc option removes it */
	xMendelStat X_st;
	runMendelCheck(this, X_st);
	auto rate = [](int64_t N_e, int64_t N_a) { return N_a ? (double)N_e / (double)N_a : KORVAN_NAN; };
	if (B_ff || B_if) {
		const xOptRange& X_r = B_ff ? OPT_RANGE(filmendelfam) : OPT_RANGE(incmendelfam);
		for (uint32_t i = 0; i < N_sample; i++) {
			if (Ba_filtSamp[i]) continue;
			const std::string& S_fid = Xa_sample[i]->S_FIID;
			auto X_a = X_st.Xm_famAvail.find(S_fid);
			auto X_e = X_st.Xm_famError.find(S_fid);
			double R_r = rate(X_e == X_st.Xm_famError.end() ? 0 : X_e->second,
				X_a == X_st.Xm_famAvail.end() ? 0 : X_a->second);
			bool B_in = isInRange(X_r, R_r);
			if (B_ff ? B_in : !B_in) { Ba_filtSamp[i] = 1; N_filtSample++; }
		}
	}
	if (B_fs || B_is) {
		const xOptRange& X_r = B_fs ? OPT_RANGE(filmendelsamp) : OPT_RANGE(incmendelsamp);
		for (uint32_t i = 0; i < N_sample; i++) {
			if (Ba_filtSamp[i]) continue;
			int32_t N_d = Xa_sample[i]->N_idx;
			double R_r = N_d >= 0 && (size_t)N_d < X_st.Na_sampAvail.size() ?
				rate(X_st.Na_sampError[N_d], X_st.Na_sampAvail[N_d]) : KORVAN_NAN;
			bool B_in = isInRange(X_r, R_r);
			if (B_fs ? B_in : !B_in) { Ba_filtSamp[i] = 1; N_filtSample++; }
		}
	}
	if (B_fv || B_iv) {
		const xOptRange& X_r = B_fv ? OPT_RANGE(filmendelvar) : OPT_RANGE(incmendelvar);
		for (uint32_t j = 0; j < N_variant; j++) {
			double R_r = j < X_st.Na_varAvail.size() ?
				rate(X_st.Na_varError[j], X_st.Na_varAvail[j]) : KORVAN_NAN;
			bool B_in = isInRange(X_r, R_r);
			if (B_fv ? B_in : !B_in) _markVariant(j, FILT_MENDEL);
		}
	}
}

/* The same, written to a table */
static void putVariantCols(cSink* Cp_f, const xVariant& X_v, bool B_anno, bool B_indel)
{
	std::string S;
	appendVariantCols(S, X_v, B_anno, B_indel);
	Cp_f->put(S.c_str());
}

/* Variants of a piece of a chunk: the pool threads take the pieces one
 * after another as they finish the one before, so a thread the machine
 * holds back delays a piece, not a quarter of the chunk */
static const uint32_t N_HWEPIECE = 512;

struct xHweJob {
	cIO*						Cp_IO;
	bool						B_all, B_anno, B_indel;
	std::vector<std::string>	Sa_rows;	/* per piece of the chunk */
	/* Sex chromosomes: the kind of every variant (empty when none lies on
	 * X, Y or MT) and the counted rows of the males */
	std::vector<int8_t>			Na_kind;
	std::vector<char>			Ba_male;
	uint32_t					N_off;		/* first variant of the chunk */
	uint32_t					N_len;		/* variants of the chunk */
	std::atomic<uint32_t>		N_next;		/* the next piece to take */
};

/* Genotype counts of the counted samples (all, or the founders) read off
 * the matrix rows, the exact and asymptotic tests and the table rows of
 * the variants [N_off + N_s, N_off + N_e), into S_out */
static void hweRows(xHweJob& X, uint32_t N_s, uint32_t N_e, std::string& S_out)
{
	N_s += X.N_off;
	N_e += X.N_off;
	cIO* Cp_IO = X.Cp_IO;
	std::vector<xVariant>& Xa_vrt = Cp_IO->getVariant();
	size_t N_len = N_e - N_s;
	std::vector<uint32_t> Na_cnt(3 * N_len, 0);
	if (Cp_IO->getPackedView()) {
		std::vector<uint32_t> Na_pk(4 * N_len);
		packedVariantCounts(*Cp_IO->getPackedView(), X.B_all ? NULL : Cp_IO->getIsFounder(), N_s, N_e,
			Na_pk.data());
		for (size_t j = 0; j < N_len; j++)
			for (int c = 0; c < 3; c++) Na_cnt[3 * j + c] = Na_pk[4 * j + c];
	} else if (Cp_IO->peekGenotype())
		countColumnCodes(Cp_IO->peekGenotype(), Cp_IO->sizeSample(), X.B_all ? NULL : Cp_IO->getIsFounder(),
			N_s, N_e, Na_cnt.data());
	/* X is tested on the samples with two copies (females and samples of
	 * unknown sex, as PLINK 1.9 does); Y and MT, where each carrier has one
	 * copy, have no test: their rows give the carriers' counts (Y the
	 * males', MT everyone's) and no p-value */
	const int8_t* Na_kind = X.Na_kind.empty() ? NULL : X.Na_kind.data() + N_s;
	if (Na_kind) {
		bool B_xy = false;
		for (size_t j = 0; j < N_len; j++) B_xy |= Na_kind[j] == CHRK_X || Na_kind[j] == CHRK_Y;
		if (B_xy) {
			/* the counted males' codes: Y's counts, X's to take away */
			std::vector<uint32_t> Na_c4(4 * N_len);
			chrRowCounts(Cp_IO, X.Ba_male.data(), N_s, N_e, Na_c4.data());
			for (size_t j = 0; j < N_len; j++)
				for (int c = 0; c < 3; c++) {
					if (Na_kind[j] == CHRK_X) Na_cnt[3 * j + c] -= Na_c4[4 * j + c];
					else if (Na_kind[j] == CHRK_Y) Na_cnt[3 * j + c] = Na_c4[4 * j + c];
				}
		}
	}
	std::vector<int32_t> Na_g(3 * N_len);
	for (size_t j = 0; j < N_len; j++)
		for (int c = 0; c < 3; c++)
			Na_g[c * N_len + j] = Na_kind && (Na_kind[j] == CHRK_Y || Na_kind[j] == CHRK_MT) ? 0 :
				(int32_t)Na_cnt[3 * j + c];
	std::vector<double> Ra_exact(N_len);
	hweExact(&Na_g[N_len], &Na_g[0], &Na_g[2 * N_len], N_len, Ra_exact.data());
	for (uint32_t j = N_s; j < N_e; j++) {
		const uint32_t* Na_c = &Na_cnt[3 * (size_t)(j - N_s)];
		xVariant& X_v = Xa_vrt[j];
		int32_t c0 = (int32_t)Na_c[0], c1 = (int32_t)Na_c[1], c2 = (int32_t)Na_c[2];
		int32_t n = c0 + c1 + c2;
		double R_p = (double)(c1 + 2 * c2) / (2.0 * n), R_q = 1.0 - R_p;
		double E0 = n * R_q * R_q, E1 = 2.0 * n * R_p * R_q, E2 = n * R_p * R_p;
		double R_stat = (c0 - E0) * (c0 - E0) / E0 + (c1 - E1) * (c1 - E1) / E1 +
			(c2 - E2) * (c2 - E2) / E2;
		double R_asym;
		if (X.B_all) R_asym = std::isnan(R_stat) ? KORVAN_NAN : PVchisq(R_stat, 1);
		else R_asym = E2 == 0 ? 1.0 : PVchisq(R_stat, 1);
		double R_exact = Ra_exact[j - N_s];
		/* Haploid data (Y, MT, or X without a sample of two copies): no test */
		int N_k = Na_kind ? Na_kind[j - N_s] : (int)CHRK_DIPLOID;
		if (N_k == CHRK_Y || N_k == CHRK_MT || (N_k == CHRK_X && !n)) {
			R_exact = R_asym = R_stat = R_p = KORVAN_NAN;
		}
		X_v.R_hweP = R_exact;
		appendVariantCols(S_out, X_v, X.B_anno, X.B_indel);
		/* a value that cannot be computed (no call: no heterozygosity;
		 * a monomorphic variant: no statistic, 0/0) is written NA */
		/* "\t%d/%d/%d", "\t%g" and "\t%d\n", printf's bytes */
		S_out += '\t';
		appendInt(S_out, c2);
		S_out += '/';
		appendInt(S_out, c1);
		S_out += '/';
		appendInt(S_out, c0);
		for (double R_v : { (double)c1 / n, 2.0 * R_p * R_q, R_stat }) {
			S_out += '\t';
			appendRealNA(S_out, R_v);
		}
		for (double R_v : { R_exact, R_asym }) {
			S_out += '\t';
			if (std::isnan(R_v)) S_out += "NA";
			else appendG(S_out, R_v);
		}
		S_out += '\t';
		appendInt(S_out, n);
		S_out += '\n';
	}
}

/* A pool thread's share of a chunk: pieces, taken in turn until none is
 * left; each piece's rows go to its own text */
static void hwePieces(int, uint32_t, uint32_t, void* Vp)
{
	xHweJob& X = *(xHweJob*)Vp;
	const uint32_t N_pc = (X.N_len + N_HWEPIECE - 1) / N_HWEPIECE;
	for (;;) {
		uint32_t p = X.N_next.fetch_add(1, std::memory_order_relaxed);
		if (p >= N_pc) break;
		hweRows(X, p * N_HWEPIECE, std::min(X.N_len, (p + 1) * N_HWEPIECE), X.Sa_rows[p]);
	}
}

void cIO::_hwe()
{
	bool B_hwe = OPTION()->isAssigned("hwe");
	if (!B_hwe && !OPTION()->isAssigned("filhwe") && !OPTION()->isAssigned("inchwe")) return;
	std::string S_mode = B_hwe && OPT_STRING(hwe) ? OPT_STRING(hwe) : "";
	if (S_mode.empty()) {
		LOGwarn("_hwe", "--hwe is not defined, assumed to be 'founder'\n");
		S_mode = "founder";
	}
	bool B_all;
	if (S_mode == "all") B_all = true;
	else if (S_mode == "founder") B_all = false;
	else {
		/* PLINK's --hwe 1e-6 is a p-value threshold */
		std::string S_plink = plinkSpelling("hwe", S_mode.c_str());
		if (!S_plink.empty())
			__halt("_hwe", "Invalid --hwe mode [%s], 'all' or 'founder' is allowed\n%s", S_mode.c_str(),
				S_plink.c_str());
		__halt("_hwe", "Invalid --hwe mode [%s], 'all' or 'founder' is allowed", S_mode.c_str());
	}
	cSink* Cp_f = openSink(B_all ? "all.hwe" : "founders.hwe");
	if (B_all)
		LOGoutput("_hwe", "Computed HWEs from all samples are exported to [%s.all.hwe]\n", OPT_STRING(out));
	else
		LOGoutput("_hwe", "Computed HWEs from only founder samples are exported to [%s.founders.hwe]\n",
			OPT_STRING(out));
	bool B_anno = OPTION()->isAssigned("annogene");
	bool B_indel = OPT_ENABLED(indel) != 0;
	Cp_f->put(B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT");
	Cp_f->put("\tGENO\tO(HET)\tE(HET)\tSTAT_HWE\tP_EXACTHWE\tP_ASYMHWE\tNIND\n");

	/* Counts, tests and rows on the pool, by variant blocks; the rows
	 * are written in variant order */
	xHweJob X_job;
	X_job.Cp_IO = this;
	X_job.B_all = B_all;
	X_job.B_anno = B_anno;
	X_job.B_indel = B_indel;
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	X_job.Sa_rows.assign((KORVAN_ROWCHUNK + N_HWEPIECE - 1) / N_HWEPIECE, std::string());
	if (hasSexChr(this)) {
		X_job.Na_kind.resize(N_variant);
		for (uint32_t j = 0; j < N_variant; j++) X_job.Na_kind[j] = (int8_t)chrKindOf(Xa_vrt[j].N_chr);
		X_job.Ba_male = maleRows(this);
		for (uint32_t i = 0; i < N_sample; i++) X_job.Ba_male[i] = X_job.Ba_male[i] && (B_all || Ba_isFounder[i]);
	}
	/* a chunk of variants at a time: the rows held are a chunk's, whatever
	 * the number of variants */
	for (uint32_t v0 = 0; v0 < N_variant; v0 += KORVAN_ROWCHUNK) {
		X_job.N_off = v0;
		X_job.N_len = std::min(KORVAN_ROWCHUNK, N_variant - v0);
		X_job.N_next = 0;
		/* one call per thread (the calling thread alone without a pool) */
		runRanges((uint32_t)N_thr, hwePieces, &X_job);
		for (std::string& S : X_job.Sa_rows) {
			if (!S.empty()) Cp_f->put(S.c_str());
			S.clear();
		}
	}
	delete Cp_f;
	/* a variant without a test (haploid data) is kept by both */
	if (OPTION()->isAssigned("filhwe")) {
		for (uint32_t j = 0; j < N_variant; j++)
			if (isInRange(OPT_RANGE(filhwe), Xa_vrt[j].R_hweP)) _markVariant(j, FILT_HWE);
	} else if (OPTION()->isAssigned("inchwe")) {
		for (uint32_t j = 0; j < N_variant; j++)
			if (!std::isnan(Xa_vrt[j].R_hweP) && !isInRange(OPT_RANGE(inchwe), Xa_vrt[j].R_hweP))
				_markVariant(j, FILT_HWE);
	}
}

/* Fisher's test of missing (case a, control b) against present (case c,
 * control d) genotypes; without a case or without a control there is
 * nothing to compare: no p-value (not 1) */
static double mistestP(int a, int b, int c, int d)
{
	bool B_bothGroups = a + c > 0 && b + d > 0;
	return B_bothGroups ? fisher(a, b, c, d) : KORVAN_NAN;
}

void _mistest_sub(uint32_t N_samp, xVariant& X_v, uint32_t N_vIdx, uint8_t** Na_geno,
	uint32_t N_phe, double** Ra_phe, double* Ra_res)
{
	(void)X_v;
	double R_case = OPTION()->N_phenoCase;
	for (uint32_t p = 0; p < N_phe; p++) {
		int Na_c[4] = { 0, 0, 0, 0 };
		for (uint32_t i = 0; i < N_samp; i++) {
			double R_y = Ra_phe[p][i];
			if (R_y == KORVAN_NA_REAL) continue;
			bool B_mis = Na_geno[i][N_vIdx] == KORVAN_MISGENO;
			bool B_case = R_y == R_case;
			Na_c[(B_mis ? 0 : 2) + (B_case ? 0 : 1)]++;
		}
		Ra_res[p] = mistestP(Na_c[0], Na_c[1], Na_c[2], Na_c[3]);
	}
}

/* Missingness by trait from variant blocks: per phenotype, the missing
 * genotypes among the cases and among the controls counted with masks
 * (the non-missing ones are the rest of each group), then Fisher's test of
 * the two-by-two table, the same cells as _mistest_sub's */
struct xMistestJob {
	cIO*					Cp_IO;
	uint32_t				N_phe;
	/* per phenotype, N_samp each; [1] the males only, for the Y variants
	 * (nobody else carries Y: as PLINK 1.9 --test-missing) */
	std::vector<uint8_t>	Na_case[2], Na_ctrl[2];
	std::vector<int>		Na_nCase[2], Na_nCtrl[2];
	std::vector<char>		Ba_y;				/* per variant: on Y (empty without one) */
	double*					Ra_out;				/* N_variant x N_phe */
};

static void mistestRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xMistestJob& X = *(xMistestJob*)Vp;
	uint32_t N_samp = X.Cp_IO->sizeSample();
	cVariantBlock C_b(X.Cp_IO, KORVAN_VBLOCK);
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			int y = !X.Ba_y.empty() && X.Ba_y[v0 + k];
			for (uint32_t p = 0; p < X.N_phe; p++) {
				uint32_t Na_a[4] = { 0, 0, 0, 0 }, Na_b[4] = { 0, 0, 0, 0 };
				countCodesMasked(C_b.codes(k), &X.Na_case[y][(size_t)p * N_samp], N_samp, Na_a);
				countCodesMasked(C_b.codes(k), &X.Na_ctrl[y][(size_t)p * N_samp], N_samp, Na_b);
				int a = (int)Na_a[3], b = (int)Na_b[3];
				X.Ra_out[(size_t)(v0 + k) * X.N_phe + p] =
					mistestP(a, b, X.Na_nCase[y][p] - a, X.Na_nCtrl[y][p] - b);
			}
		}
	}
}

static void mistestAll(cIO* Cp_IO, double** Ra_phe, uint32_t N_phe, std::vector<double>& Ra_out)
{
	uint32_t N_samp = Cp_IO->sizeSample();
	double R_case = OPTION()->N_phenoCase;
	xMistestJob X;
	X.Cp_IO = Cp_IO;
	X.N_phe = N_phe;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	for (uint32_t j = 0; j < Cp_IO->sizeVariant(); j++)
		if (chrKindOf(Xa_v[j].N_chr) == CHRK_Y) {
			if (X.Ba_y.empty()) X.Ba_y.assign(Cp_IO->sizeVariant(), 0);
			X.Ba_y[j] = 1;
		}
	std::vector<char> Ba_male = maleRows(Cp_IO);
	for (int y = 0; y < 2; y++) {
		X.Na_case[y].assign((size_t)N_phe * N_samp + 16, 0);
		X.Na_ctrl[y].assign((size_t)N_phe * N_samp + 16, 0);
		X.Na_nCase[y].assign(N_phe, 0);
		X.Na_nCtrl[y].assign(N_phe, 0);
		for (uint32_t p = 0; p < N_phe; p++)
			for (uint32_t i = 0; i < N_samp; i++) {
				double R_y = Ra_phe[p][i];
				if (R_y == KORVAN_NA_REAL || (y && !Ba_male[i])) continue;
				if (R_y == R_case) { X.Na_case[y][(size_t)p * N_samp + i] = 0xFF; X.Na_nCase[y][p]++; }
				else { X.Na_ctrl[y][(size_t)p * N_samp + i] = 0xFF; X.Na_nCtrl[y][p]++; }
			}
		if (X.Ba_y.empty()) break;
	}
	Ra_out.assign((size_t)Cp_IO->sizeVariant() * N_phe + 1, 0.0);
	X.Ra_out = Ra_out.data();
	runRanges(Cp_IO->sizeVariant(), mistestRange, &X);
}

void cIO::_mistest()
{
	bool B_fil = OPTION()->isAssigned("filmistest"), B_inc = OPTION()->isAssigned("incmistest");
	if (!OPTION()->isAssigned("mistest") && !B_fil && !B_inc) return;
	if (!N_pheno) {
		LOGwarn("_mistest", "--mistest is not performed because there is no phenotype\n");
		return;
	}
	for (uint32_t p = 0; p < N_pheno; p++)
		if (Ba_isContPheno[p]) {
			LOGwarn("_mistest", "[%d]th phenotype [%s] is not dichotomous, --mistest is not performed\n",
				(int)p + 1, p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "");
			return;
		}
	/* The test runs on the phenotypes loaded with the dataset; the simulated
	 * phenotypes that replace them are made after the resize */
	if (OPT_ENABLED(randbinpheno) || OPTION()->isAssigned("randpheno"))
		LOGwarn("_mistest", "--mistest tests the phenotype loaded with the dataset, which "
			"%s replaces later: the tested phenotype is not the exported one\n",
			OPT_ENABLED(randbinpheno) ? "--randbinpheno" : "--randpheno");
	const double R_case = OPTION()->N_phenoCase;
	for (uint32_t p = 0; p < N_pheno; p++) {
		bool B_case = false, B_ctrl = false;
		for (uint32_t i = 0; i < N_sample && !(B_case && B_ctrl); i++) {
			double R_y = Ra_pheno[p][i];
			if (R_y == KORVAN_NA_REAL) continue;
			if (R_y == R_case) B_case = true;
			else B_ctrl = true;
		}
		if (!B_case || !B_ctrl)
			LOGwarn("_mistest", "[%d]th phenotype [%s] has no %s, its --mistest p-values are NA "
				"and the --filmistest/--incmistest filters do not act on them\n", (int)p + 1,
				p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "",
				!B_case && !B_ctrl ? "case and no control" : !B_case ? "case" : "control");
	}
	cSink* Cp_f = openSink("mistest.res");
	LOGoutput("_mistest", "Result of variant-level missingness test by dichotomous trait is exported to "
		"[%s.mistest.res]\n", OPT_STRING(out));
	bool B_anno = OPTION()->isAssigned("annogene");
	bool B_indel = OPT_ENABLED(indel) != 0;
	bool B_remna = OPT_ENABLED(remna) != 0;
	bool B_pr = OPTION()->isAssigned("pvalrange");
	Cp_f->put(B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT");
	for (uint32_t p = 0; p < N_pheno; p++)
		Cp_f->fmt("\t%s", p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "");
	Cp_f->put("\n");
	std::vector<double> Ra_pv(N_pheno);
	/* The p-values of every variant and phenotype, on the pool, from
	 * variant blocks of the matrix or of the packed genotypes */
	std::vector<double> Ra_all;
	bool B_geno = hasGenotypes();
	if (B_geno) mistestAll(this, Ra_pheno, N_pheno, Ra_all);
	for (uint32_t j = 0; B_geno && j < N_variant; j++) {
		xVariant& X_v = Xa_vrt[j];
		std::copy(Ra_all.begin() + (size_t)j * N_pheno, Ra_all.begin() + (size_t)(j + 1) * N_pheno,
			Ra_pv.begin());
		bool B_row;
		if (N_pheno == 1) {
			if (std::isnan(Ra_pv[0])) B_row = !B_remna;
			else B_row = !B_pr || isInRange(OPT_RANGE(pvalrange), Ra_pv[0]);
		} else {
			bool B_allNA = true;
			for (double R : Ra_pv) if (!std::isnan(R)) B_allNA = false;
			B_row = !(B_remna && B_allNA) &&
				!(B_pr && !isInRangeOR(OPT_RANGE(pvalrange), Ra_pv.data(), N_pheno));
		}
		if (B_row) {
			putVariantCols(Cp_f, X_v, B_anno, B_indel);
			for (double R : Ra_pv) {
				if (std::isnan(R)) Cp_f->put("\tNA");
				else Cp_f->fmt("\t%g", R);
			}
			Cp_f->put("\n");
		}
		/* a variant without any p-value was not tested: neither filter
		 * marks it */
		bool B_tested = false;
		for (double R : Ra_pv) if (!std::isnan(R)) B_tested = true;
		if ((B_fil || B_inc) && B_tested) {
			const xOptRange& X_r = B_fil ? OPT_RANGE(filmistest) : OPT_RANGE(incmistest);
			bool B_in = N_pheno == 1 ? isInRange(X_r, Ra_pv[0]) : isInRangeOR(X_r, Ra_pv.data(), N_pheno);
			if (B_fil ? B_in : !B_in) _markVariant(j, FILT_MISTEST);
		}
	}
	delete Cp_f;
}

/* A variant at which one sample alone has a genotype gives no estimate of
 * the expected homozygosity (the small-sample factor n/(n-1) is infinite),
 * so such a variant is left out of O, E and N like a missing genotype.
 * Each variant's expected-homozygosity term is computed once; a variant
 * left out has the term 0 and the mask byte 0.  On X and Y the frequency
 * is the founders' share of the copies as the frequency table counts them
 * (Rp_cp, sexChrCopies: a male carries one copy), not the mean of the
 * calls as coded, where a male's 0/2 call weighs as two copies */
static void inbreedTerms(std::vector<xVariant>& Xa_v, _xMaf* Xa_m, const std::vector<double>* Rp_cp,
	std::vector<double>& Ra_t, std::vector<uint8_t>& Na_use)
{
	bool B_cp = Rp_cp && Rp_cp->size() == 4 * Xa_v.size();
	int32_t N_auto = getChrLayout().N_auto;
	bool B_x = OPT_ENABLED(x) != 0;
	Ra_t.assign(Xa_v.size() + 16, 0.0);
	Na_use.assign(Xa_v.size() + 16, 0);
	for (size_t j = 0; Xa_m && j < Xa_v.size(); j++) {
		int32_t N_chr = Xa_v[j].N_chr;
		bool B_use = B_x ? N_chr > N_auto : (N_chr >= 1 && N_chr <= N_auto);
		if (!B_use || !Xa_m[j].N_allele) continue;
		double n = Xa_m[j].N_allele / 2;
		if (n < 2) continue;
		double p = Xa_m[j].R_maf;
		if (B_cp) {
			const double* C = Rp_cp->data() + 4 * j;
			if (C[1] >= 0) p = C[1] > 0 ? C[0] / C[1] : 0.0;
		}
		Ra_t[j] = 1.0 - 2.0 * p * (1.0 - p) * n / (n - 1.0);
		Na_use[j] = 0xFF;
	}
}

/* E of a row without a missing genotype at a used variant: every term in
 * variant order, as inbreedRows adds them */
static double inbreedFullE(const double* Ra_t, size_t N_v)
{
	double E = 0;
	for (size_t j = 0; j < N_v; j++) E += Ra_t[j];
	return E;
}

/* O and N of a row from vector code counts over the used variants; E is
 * the sum of the terms of its non-missing used genotypes in variant order
 * (adding the 0 of a missing or unused one changes no bit of a positive
 * sum).  A row without a missing genotype at a used variant adds every
 * term: its E is R_full, the same sum made once.  The other rows are
 * summed four at a time as four independent chains */
static void inbreedRows(uint8_t* const* Na_r, int N_rows, const double* Ra_t, const uint8_t* Na_use,
	size_t N_v, double R_full, double* Ra_O, double* Ra_E, double* Ra_N)
{
	const uint8_t* Na_miss[4];
	int Na_at[4];
	int N_miss = 0;
	for (int q = 0; q < N_rows; q++) {
		uint32_t Na_c[4] = { 0, 0, 0, 0 };
		countCodesMasked(Na_r[q], Na_use, N_v, Na_c);
		Ra_O[q] = (double)Na_c[0] + (double)Na_c[2];
		Ra_N[q] = (double)Na_c[0] + Na_c[1] + Na_c[2];
		Ra_E[q] = R_full;
		if (Na_c[3]) { Na_miss[N_miss] = Na_r[q]; Na_at[N_miss++] = q; }
	}
	if (!N_miss) return;
	double E[4] = { 0, 0, 0, 0 };
	const uint8_t* r0 = Na_miss[0];
	const uint8_t* r1 = Na_miss[N_miss > 1 ? 1 : 0];
	const uint8_t* r2 = Na_miss[N_miss > 2 ? 2 : 0];
	const uint8_t* r3 = Na_miss[N_miss > 3 ? 3 : 0];
	for (size_t j = 0; j < N_v; j++) {
		double t = Ra_t[j];
		E[0] += r0[j] == KORVAN_MISGENO ? 0.0 : t;
		E[1] += r1[j] == KORVAN_MISGENO ? 0.0 : t;
		E[2] += r2[j] == KORVAN_MISGENO ? 0.0 : t;
		E[3] += r3[j] == KORVAN_MISGENO ? 0.0 : t;
	}
	for (int m = 0; m < N_miss; m++) Ra_E[Na_at[m]] = E[m];
}

static double inbreedF(double O, double E, double N)
{
	if (N - E == 0) return KORVAN_NAN;
	return (O - E) / (N - E);
}

double _inbreed(uint32_t N_idx, std::vector<xVariant>& Xa_v, _xMaf* Xa_m, uint8_t** Na_geno,
	double* Rp_obs, double* Rp_exp, double* Rp_cnt, const std::vector<double>* Rp_cp)
{
	*Rp_obs = *Rp_exp = *Rp_cnt = 0;
	if (Na_geno && Xa_m) {
		std::vector<double> Ra_t;
		std::vector<uint8_t> Na_use;
		inbreedTerms(Xa_v, Xa_m, Rp_cp, Ra_t, Na_use);
		inbreedRows(&Na_geno[N_idx], 1, Ra_t.data(), Na_use.data(), Xa_v.size(),
			inbreedFullE(Ra_t.data(), Xa_v.size()), Rp_obs, Rp_exp, Rp_cnt);
	}
	return inbreedF(*Rp_obs, *Rp_exp, *Rp_cnt);
}

struct xInbreedJob {
	uint8_t**		Na_geno;
	const double*	Ra_t;
	const uint8_t*	Na_use;
	size_t			N_v;
	double			R_full;
	double			*Ra_O, *Ra_E, *Ra_N, *Ra_F;
};

static void inbreedRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xInbreedJob& X = *(xInbreedJob*)Vp;
	for (uint32_t i = N_s; i < N_e; i += 4) {
		int N_rows = (int)std::min<uint32_t>(4, N_e - i);
		inbreedRows(X.Na_geno + i, N_rows, X.Ra_t, X.Na_use, X.N_v, X.R_full, X.Ra_O + i, X.Ra_E + i,
			X.Ra_N + i);
		for (int q = 0; q < N_rows; q++) X.Ra_F[i + q] = inbreedF(X.Ra_O[i + q], X.Ra_E[i + q], X.Ra_N[i + q]);
	}
}

/* The same from packed genotypes: O and N from the samples' code counts
 * over the used variants, E the whole sum for a sample without a missing
 * genotype there, else its own sum in variant order */
static void inbreedPacked(uint32_t N_samp, const xPackedGeno& X_p, const std::vector<double>& Ra_t,
	const std::vector<uint8_t>& Na_use, double R_full, double* Ra_O, double* Ra_E, double* Ra_N,
	double* Ra_F)
{
	std::vector<uint32_t> Na_c(4 * (size_t)N_samp);
	packedSampleCounts(X_p, Na_use.data(), Na_c.data());
	std::vector<char> Ba_miss(N_samp, 0);
	bool B_any = false;
	for (uint32_t i = 0; i < N_samp; i++) {
		const uint32_t* C = &Na_c[4 * (size_t)i];
		Ra_O[i] = (double)C[0] + (double)C[2];
		Ra_N[i] = (double)C[0] + C[1] + C[2];
		Ra_E[i] = R_full;
		if (C[3]) { Ba_miss[i] = 1; B_any = true; }
	}
	if (B_any) packedSampleSums(X_p, Ra_t.data(), Ba_miss.data(), Ra_E);
	for (uint32_t i = 0; i < N_samp; i++) Ra_F[i] = inbreedF(Ra_O[i], Ra_E[i], Ra_N[i]);
}

void _inbreedAll(uint32_t N_samp, std::vector<xVariant>& Xa_v, _xMaf* Xa_m, uint8_t** Na_geno,
	double* Ra_obs, double* Ra_exp, double* Ra_cnt, double* Ra_F, const xPackedGeno* Xp_pk,
	const std::vector<double>* Rp_cp)
{
	for (uint32_t i = 0; i < N_samp; i++) {
		Ra_obs[i] = Ra_exp[i] = Ra_cnt[i] = 0;
		Ra_F[i] = KORVAN_NAN;
	}
	if ((!Na_geno && !Xp_pk) || !Xa_m) return;
	std::vector<double> Ra_t;
	std::vector<uint8_t> Na_use;
	inbreedTerms(Xa_v, Xa_m, Rp_cp, Ra_t, Na_use);
	if (!Na_geno) {
		inbreedPacked(N_samp, *Xp_pk, Ra_t, Na_use, inbreedFullE(Ra_t.data(), Xa_v.size()), Ra_obs,
			Ra_exp, Ra_cnt, Ra_F);
		return;
	}
	xInbreedJob X = { Na_geno, Ra_t.data(), Na_use.data(), Xa_v.size(),
		inbreedFullE(Ra_t.data(), Xa_v.size()), Ra_obs, Ra_exp, Ra_cnt, Ra_F };
	runRanges(N_samp, inbreedRange, &X);
}

} // namespace PRAXEL
