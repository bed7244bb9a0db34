// Engine of the exact linear mixed model (analyses/gemma_engine.h).
#include "analyses/gemma_engine.h"
#include "global/common.h"
#include "utils/gemm.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/vector.h"
#include "utils/matrices/std.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>

namespace PRAXEL {

// Numbers the unordered pairs of N_c + 2 items (design rows, then x, then y, counted from 1) row
// by row along the upper triangle, so (a, b) and (b, a) share one slot. With N_c = 1 the pairs
// (1,1), (1,2), (1,3), (2,2), (2,3), (3,3) get 0 to 5. An item of 0 or above N_c + 2 halts.
uint32_t GetabIndex(uint32_t N_a, uint32_t N_b, uint32_t N_c)
{
	uint32_t N_it = N_c + 2;
	if (N_a < 1 || N_b < 1 || N_a > N_it || N_b > N_it) __halt("GetabIndex", "error in GetabIndex.");
	uint32_t l = N_a < N_b ? N_a : N_b, h = N_a < N_b ? N_b : N_a;
	// The first term counts the slots of the rows before l. One of its two factors is even
	// whatever l is, so the halving is exact: N_c = 1, l = 3 gives 5 * 2 / 2 = 5.
	return (2 * N_it - l + 2) * (l - 1) / 2 + h - l;
}

/*
 * Product table
 */

namespace {

/* Item a (1-based) of the table form: design row a-1, x or y */
inline const double* item(const cStdMatrix& M_W, const double* Ra_x, const double* Ra_y, uint32_t N_c, uint32_t N_a)
{
	// Items count from 1 but the matrix rows from 0, hence the shift. Item N_c + 1 is x and N_c +
	// 2 is y.
	if (N_a <= N_c) return M_W.get()[N_a - 1];
	return N_a == N_c + 1 ? Ra_x : Ra_y;
}

} // namespace

// Fills the elementwise products of the pairs without x. These rows do not depend on the variant,
// so one call can serve many variants as long as the design and phenotype stay the same.
void CalcUab(const cStdMatrix& M_W, const cVector& V_y, cStdMatrix& M_Uab)
{
	uint32_t N_c = M_W.row(), n = V_y.size();
	double** Ra_u = M_Uab.get();
	for (uint32_t a = 1; a <= N_c + 2; a++) {
		// x is passed as NULL here, so a pair with item N_c + 1 would read through a null pointer.
		// Its table rows keep what they held.
		if (a == N_c + 1) continue;
		for (uint32_t b = a; b >= 1; b--) {
			if (b == N_c + 1) continue;
			const double* Ra_a = item(M_W, NULL, V_y.get(), N_c, a);
			const double* Ra_b = item(M_W, NULL, V_y.get(), N_c, b);
			double* Ra_o = Ra_u[GetabIndex(a, b, N_c)];
			for (uint32_t i = 0; i < n; i++) Ra_o[i] = Ra_a[i] * Ra_b[i];
		}
	}
}

// Fills just the pairs that contain x and leaves the others alone, so the form without x must have
// been run on the same table first. With N_c = 1 it writes slots 1, 3 and 4, and slots 0, 2 and 5
// come from that earlier call.
void CalcUab(const cStdMatrix& M_W, const cVector& V_y, const cVector& V_x, cStdMatrix& M_Uab)
{
	uint32_t N_c = M_W.row(), n = V_y.size();
	double** Ra_u = M_Uab.get();
	const double* Ra_x = V_x.get();
	for (uint32_t b = 1; b <= N_c + 2; b++) {
		const double* Ra_b = item(M_W, Ra_x, V_y.get(), N_c, b);
		double* Ra_o = Ra_u[GetabIndex(N_c + 1, b, N_c)];
		for (uint32_t i = 0; i < n; i++) Ra_o[i] = Ra_x[i] * Ra_b[i];
	}
}

/*
 * Level recursions (level 0 filled by the caller)
 */

namespace {

/* One projection step of the second- and third-power forms, for rows A
 * and C paired with the projected row k: base is the form of (A, C), kk2,
 * kk3 those of (k, k), A1..A3 and C1..C3 those of (A, k) and (C, k), s the
 * pivot wPw(k, k), all one level below */
inline double step2(double base, double kk2, double A1, double C1, double A2, double C2, double s)
{
	// Projecting out row k turns P into P - Pkk'P/s. Squaring this and taking the form between A
	// and C gives the two cross terms over s and the term in kk2 over s^2.
	return base + kk2 * A1 * C1 / (s * s) - (A1 * C2 + C1 * A2) / s;
}

// The same projection step cubed. The three terms over s hold one correction factor, the three
// over s^2 hold two, and the one over s^3 holds all three, hence the alternating signs.
inline double step3(double base, double kk2, double kk3, double A1, double C1, double A2, double C2,
	double A3, double C3, double s)
{
	return base - kk2 * kk2 * A1 * C1 / (s * s * s) - (C3 * A1 + A3 * C1 + A2 * C2) / s +
		((A1 * C2 + C1 * A2) * kk2 + kk3 * A1 * C1) / (s * s);
}

// Level p of the table is what is left of each pair after design rows 1 to p are projected out.
// Only pairs with both items above p are written, so the other slots of that level carry no
// meaning. With N_c = 1, level 1 holds (2,2), (2,3) and (3,3), and level 2 only (3,3).
void recurP(uint32_t N_c, double** P)
{
	// Ascending order matters, since each level is computed from the one before it.
	for (uint32_t p = 1; p <= N_c + 1; p++)
		for (uint32_t a = p + 1; a <= N_c + 2; a++)
			for (uint32_t b = a; b <= N_c + 2; b++) {
				uint32_t ab = GetabIndex(a, b, N_c), ap = GetabIndex(a, p, N_c);
				uint32_t bp = GetabIndex(b, p, N_c), pp = GetabIndex(p, p, N_c);
				const double* q = P[p - 1];
				// The pivot q[pp] is the weighted square of row p left after the earlier rows are
				// removed, and every pair of this level is divided by it.
				P[p][ab] = q[ab] - q[ap] * q[bp] / q[pp];
			}
}

// Needs the first-power table complete at all levels, because the pivots and the forms with row p
// are read from it.
void recurPP(uint32_t N_c, double** P, double** PP)
{
	for (uint32_t p = 1; p <= N_c + 1; p++)
		for (uint32_t a = p + 1; a <= N_c + 2; a++)
			for (uint32_t b = a; b <= N_c + 2; b++) {
				uint32_t ab = GetabIndex(a, b, N_c), ap = GetabIndex(a, p, N_c);
				uint32_t bp = GetabIndex(b, p, N_c), pp = GetabIndex(p, p, N_c);
				const double* q = P[p - 1];
				const double* r = PP[p - 1];
				PP[p][ab] = step2(r[ab], r[pp], q[ap], q[bp], r[ap], r[bp], q[pp]);
			}
}

// Needs both lower-power tables complete for the same weights, so it has to run last of the three
// recursions.
void recurPPP(uint32_t N_c, double** P, double** PP, double** PPP)
{
	for (uint32_t p = 1; p <= N_c + 1; p++)
		for (uint32_t a = p + 1; a <= N_c + 2; a++)
			for (uint32_t b = a; b <= N_c + 2; b++) {
				uint32_t ab = GetabIndex(a, b, N_c), ap = GetabIndex(a, p, N_c);
				uint32_t bp = GetabIndex(b, p, N_c), pp = GetabIndex(p, p, N_c);
				const double* q = P[p - 1];
				const double* r = PP[p - 1];
				const double* s = PPP[p - 1];
				PPP[p][ab] = step3(s[ab], r[pp], s[pp], q[ap], q[bp], r[ap], r[bp], s[ap], s[bp], q[pp]);
			}
}

/* Level 0 of one table: the weighted sums of the pairs of items above 0 */
void level0(uint32_t N_c, const double* Ra_w, const cStdMatrix& M_Uab, double* Ra_out)
{
	uint32_t n = M_Uab.col(), N_p = pairCount(N_c);
	double** U = M_Uab.get();
	for (uint32_t ab = 0; ab < N_p; ab++) {
		double s = 0;
		for (uint32_t i = 0; i < n; i++) s += Ra_w[i] * U[ab][i];
		Ra_out[ab] = s;
	}
}

} // namespace

// V_w is used as the level 0 weight as it stands. For the three tables to belong together the
// caller passes h here, h^2 to CalcPPab and h^3 to CalcPPPab, and calls them in that order, as
// each reads the tables of the lower powers. The mode and V_ab have no effect.
void CalcPab(uint32_t N_c, uint64_t N_mode, const cVector& V_w, const cStdMatrix& M_Uab,
	const cVector& V_ab, double** Ra_Pab)
{
	(void)N_mode; (void)V_ab;
	level0(N_c, V_w.get(), M_Uab, Ra_Pab[0]);
	recurP(N_c, Ra_Pab);
}

void CalcPPab(uint32_t N_c, uint64_t N_mode, const cVector& V_w, const cStdMatrix& M_Uab,
	const cVector& V_ab, double** Ra_Pab, double** Ra_PPab)
{
	(void)N_mode; (void)V_ab;
	level0(N_c, V_w.get(), M_Uab, Ra_PPab[0]);
	recurPP(N_c, Ra_Pab, Ra_PPab);
}

void CalcPPPab(uint32_t N_c, uint64_t N_mode, const cVector& V_w, const cStdMatrix& M_Uab,
	const cVector& V_ab, double** Ra_Pab, double** Ra_PPab, double** Ra_PPPab)
{
	(void)N_mode; (void)V_ab;
	level0(N_c, V_w.get(), M_Uab, Ra_PPPab[0]);
	recurPPP(N_c, Ra_Pab, Ra_PPab, Ra_PPPab);
}

/*
 * Weighted sums of the product table at one lambda: the hot loop of every
 * per-variant fit.  One pass over each pair row gives its sums with the
 * weights h, h^2 and h^3 (as many as asked); the fused-multiply-add kind
 * runs where the processor has it (chosen with the matrix products, so one
 * process always uses one kind and results do not depend on threads).
 */

namespace {

// Each row is summed in two accumulators of two lanes per power. Sums of a power above N_pow are
// not stored, so S2 and S3 keep their old content when they are not asked for.
void pairSumsBase(double** U, uint32_t N_p, uint32_t n, const double* w1, const double* w2,
	const double* w3, int N_pow, double* S1, double* S2, double* S3)
{
	// Rounds n down to a multiple of 4. For n = 10 the vector loop covers 0 to 7 and the plain
	// loop below adds samples 8 and 9.
	uint32_t n4 = n & ~3u;
	for (uint32_t r = 0; r < N_p; r++) {
		const double* u = U[r];
		__m128d a0 = _mm_setzero_pd(), a1 = a0, b0 = a0, b1 = a0, c0 = a0, c1 = a0;
		for (uint32_t i = 0; i < n4; i += 4) {
			__m128d u0 = _mm_loadu_pd(u + i), u1 = _mm_loadu_pd(u + i + 2);
			a0 = _mm_add_pd(a0, _mm_mul_pd(u0, _mm_loadu_pd(w1 + i)));
			a1 = _mm_add_pd(a1, _mm_mul_pd(u1, _mm_loadu_pd(w1 + i + 2)));
			if (N_pow > 1) {
				b0 = _mm_add_pd(b0, _mm_mul_pd(u0, _mm_loadu_pd(w2 + i)));
				b1 = _mm_add_pd(b1, _mm_mul_pd(u1, _mm_loadu_pd(w2 + i + 2)));
			}
			if (N_pow > 2) {
				c0 = _mm_add_pd(c0, _mm_mul_pd(u0, _mm_loadu_pd(w3 + i)));
				c1 = _mm_add_pd(c1, _mm_mul_pd(u1, _mm_loadu_pd(w3 + i + 2)));
			}
		}
		double t[2];
		_mm_storeu_pd(t, _mm_add_pd(a0, a1));
		double s1 = t[0] + t[1];
		_mm_storeu_pd(t, _mm_add_pd(b0, b1));
		double s2 = t[0] + t[1];
		_mm_storeu_pd(t, _mm_add_pd(c0, c1));
		double s3 = t[0] + t[1];
		for (uint32_t i = n4; i < n; i++) {
			s1 += u[i] * w1[i];
			if (N_pow > 1) s2 += u[i] * w2[i];
			if (N_pow > 2) s3 += u[i] * w3[i];
		}
		S1[r] = s1;
		if (N_pow > 1) S2[r] = s2;
		if (N_pow > 2) S3[r] = s3;
	}
}

// The attribute lets this one function use AVX2 and FMA instructions while the rest of the file is
// built for the base processor. Calling it on a processor without them would stop the program, so
// it has to be reached through pairSums.
__attribute__((target("avx2,fma")))
void pairSumsFma(double** U, uint32_t N_p, uint32_t n, const double* w1, const double* w2,
	const double* w3, int N_pow, double* S1, double* S2, double* S3)
{
	// Rounds n down to a multiple of 8: n = 21 gives 16 samples in the vector loop and 5 in the
	// tail.
	uint32_t n8 = n & ~7u;
	for (uint32_t r = 0; r < N_p; r++) {
		const double* u = U[r];
		__m256d a0 = _mm256_setzero_pd(), a1 = a0, b0 = a0, b1 = a0, c0 = a0, c1 = a0;
		for (uint32_t i = 0; i < n8; i += 8) {
			__m256d u0 = _mm256_loadu_pd(u + i), u1 = _mm256_loadu_pd(u + i + 4);
			a0 = _mm256_fmadd_pd(u0, _mm256_loadu_pd(w1 + i), a0);
			a1 = _mm256_fmadd_pd(u1, _mm256_loadu_pd(w1 + i + 4), a1);
			if (N_pow > 1) {
				b0 = _mm256_fmadd_pd(u0, _mm256_loadu_pd(w2 + i), b0);
				b1 = _mm256_fmadd_pd(u1, _mm256_loadu_pd(w2 + i + 4), b1);
			}
			if (N_pow > 2) {
				c0 = _mm256_fmadd_pd(u0, _mm256_loadu_pd(w3 + i), c0);
				c1 = _mm256_fmadd_pd(u1, _mm256_loadu_pd(w3 + i + 4), c1);
			}
		}
		double t[4];
		_mm256_storeu_pd(t, _mm256_add_pd(a0, a1));
		// The lanes are added in a fixed order. Floating-point addition is not associative, so
		// another order could change the last digits of the results.
		double s1 = (t[0] + t[1]) + (t[2] + t[3]);
		_mm256_storeu_pd(t, _mm256_add_pd(b0, b1));
		double s2 = (t[0] + t[1]) + (t[2] + t[3]);
		_mm256_storeu_pd(t, _mm256_add_pd(c0, c1));
		double s3 = (t[0] + t[1]) + (t[2] + t[3]);
		for (uint32_t i = n8; i < n; i++) {
			s1 += u[i] * w1[i];
			if (N_pow > 1) s2 += u[i] * w2[i];
			if (N_pow > 2) s3 += u[i] * w3[i];
		}
		S1[r] = s1;
		if (N_pow > 1) S2[r] = s2;
		if (N_pow > 2) S3[r] = s3;
	}
}

inline void pairSums(double** U, uint32_t N_p, uint32_t n, const double* w1, const double* w2,
	const double* w3, int N_pow, double* S1, double* S2, double* S3)
{
	// Any kind other than GEMM_BASE is taken to mean that AVX2 and FMA are present. A new kind
	// without them would need its own branch here.
	if (gemmKind() != GEMM_BASE) pairSumsFma(U, N_p, n, w1, w2, w3, N_pow, S1, S2, S3);
	else pairSumsBase(U, N_p, n, w1, w2, w3, N_pow, S1, S2, S3);
}

} // namespace

// One row for each level 0 to N_c + 1 and one column for each pair. With N_c = 2 that is 4 levels
// of 10 pairs. Whoever frees it has to give the same N_c + 2 rows.
double** femmaTable(uint32_t N_c)
{
	return _sseEmptyMatrix(N_c + 2, pairCount(N_c));
}

// Has to be called whenever the contents of the product table change. The sums are remembered by
// lambda and power alone, so without the reset a new variant could be given the sums of the
// previous one.
void femmaBlockReset(FUNC_PARAM& X_p)
{
	X_p.N_have = 0;
	X_p.B_iab = 0;
}

// Brings the tables up to power N_pow at R_lam. The likelihoods, their derivatives and the tests
// all start here and then only read a few entries, so several of them at one lambda cost a single
// pass over the samples.
void femmaEval(FUNC_PARAM& X_p, double R_lam, int N_pow)
{
	// Tables of a higher power also serve a lower request, but the ratio must be exactly equal.
	// After a call with power 3, both derivatives at that lambda come from the stored tables.
	if (X_p.N_have >= N_pow && X_p.R_lam == R_lam) return;
	uint32_t n = X_p.ni_test, N_c = X_p.n_cvt, N_p = pairCount(N_c);
	const double* d = X_p.eval->get();
	// Ra_h is one buffer of 3n values holding h, h^2 and h^3 one after the other.
	double *h = X_p.Ra_h, *h2 = h + n, *h3 = h2 + n;
	double t1 = 0, t2 = 0;
	for (uint32_t i = 0; i < n; i++) {
		double w = 1.0 / (R_lam * d[i] + 1.0);
		h[i] = w;
		h2[i] = w * w;
		h3[i] = w * w * w;
	}
	for (uint32_t i = 0; i < n; i++) {
		t1 += h[i];
		t2 += h2[i];
	}
	// These are the traces of the inverse covariance and of its square, which the derivatives need
	// on top of the pair sums.
	X_p.R_tr1 = t1;
	X_p.R_tr2 = t2;
	pairSums(X_p.Uab->get(), N_p, n, h, h2, h3, N_pow, X_p.Pab[0], X_p.PPab[0], X_p.PPPab[0]);
	recurP(N_c, X_p.Pab);
	if (N_pow > 1) recurPP(N_c, X_p.Pab, X_p.PPab);
	if (N_pow > 2) recurPPP(N_c, X_p.Pab, X_p.PPab, X_p.PPPab);
	// N_have may go down here. After a request of power 1 at a new lambda the PP and PPP tables
	// still belong to an older one, and the lower count makes a later call rebuild them.
	X_p.N_have = N_pow;
	X_p.R_lam = R_lam;
}

/*
 * Likelihoods and their derivatives
 */

namespace {

const double R_log2pi = std::log(2.0 * M_PI);

// The level at which every row of the model is projected out. With 3 design rows the null model is
// read at level 3 and the model with x at level 4.
inline uint32_t modelLevel(const FUNC_PARAM& X) { return X.calc_null ? X.n_cvt : X.n_cvt + 1; }

// The same recursion with all weights 1, so its pivots belong to W'W instead of W'H^-1 W. They do
// not depend on lambda, which is why one fill lasts until the next block reset.
void fillIab(FUNC_PARAM& X)
{
	if (X.B_iab) return;
	uint32_t n = X.ni_test, N_c = X.n_cvt, N_p = pairCount(N_c);
	double** U = X.Uab->get();
	for (uint32_t ab = 0; ab < N_p; ab++) {
		const double* u = U[ab];
		double s = 0;
		for (uint32_t i = 0; i < n; i++) s += u[i];
		X.Iab[0][ab] = s;
	}
	recurP(N_c, X.Iab);
	X.B_iab = 1;
}

double logdetH(const FUNC_PARAM& X, double R_l)
{
	const double* d = X.eval->get();
	double s = 0;
	// The absolute value keeps the logarithm defined when an eigenvalue is negative. An eigenvalue
	// of -0.00003 at lambda = 100000 gives -3 + 1 = -2, which enters as log 2.
	for (uint32_t i = 0; i < X.ni_test; i++) s += std::log(std::fabs(R_l * d[i] + 1.0));
	return s;
}

} // namespace

// Log-likelihood with the effects and the error variance already maximised out. The variance
// estimate is P_yy / n, which is where the log(n) and the -1 in the constant come from.
double LogL_f(double R_l, void* Vp_params)
{
	FUNC_PARAM& X = *(FUNC_PARAM*)Vp_params;
	femmaEval(X, R_l, 1);
	double n = X.ni_test;
	uint32_t m = modelLevel(X), yy = GetabIndex(X.n_cvt + 2, X.n_cvt + 2, X.n_cvt);
	double P_yy = X.Pab[m][yy];
	return n / 2.0 * (std::log(n) - R_log2pi - 1.0) - logdetH(X, R_l) / 2.0 - n / 2.0 * std::log(P_yy);
}

// Restricted log-likelihood. Compared with LogL_f it counts n - m degrees of freedom and adds the
// determinant terms of the design.
double LogRL_f(double R_l, void* Vp_params)
{
	FUNC_PARAM& X = *(FUNC_PARAM*)Vp_params;
	femmaEval(X, R_l, 1);
	fillIab(X);
	uint32_t m = modelLevel(X), N_c = X.n_cvt, yy = GetabIndex(N_c + 2, N_c + 2, N_c);
	double df = (double)X.ni_test - (double)m;
	// The log determinant of W'H^-1 W is the sum of the logs of its pivots, the pivot of row i + 1
	// being found at level i, before that row is projected out. Subtracting the unit-weight pivots
	// removes log|W'W|.
	double R_hiw = 0;
	for (uint32_t i = 0; i < m; i++) {
		uint32_t ww = GetabIndex(i + 1, i + 1, N_c);
		R_hiw += std::log(X.Pab[i][ww]) - std::log(X.Iab[i][ww]);
	}
	double P_yy = X.Pab[m][yy];
	return df / 2.0 * (std::log(df) - R_log2pi - 1.0) - logdetH(X, R_l) / 2.0 - R_hiw / 2.0 -
		df / 2.0 * std::log(P_yy);
}

// Works without K itself. As H = lambda K + I, PKP equals (P - PP) / lambda and the trace of H^-1
// K equals (n - tr H^-1) / lambda. Both divide by lambda, so it must not be 0.
double LogL_dev1(double R_l, void* Vp_params)
{
	FUNC_PARAM& X = *(FUNC_PARAM*)Vp_params;
	femmaEval(X, R_l, 2);
	double n = X.ni_test;
	uint32_t m = modelLevel(X), yy = GetabIndex(X.n_cvt + 2, X.n_cvt + 2, X.n_cvt);
	double P_yy = X.Pab[m][yy], PP_yy = X.PPab[m][yy];
	return -(n - X.R_tr1) / (2.0 * R_l) + n * (P_yy - PP_yy) / (2.0 * R_l * P_yy);
}

namespace {

/* tr(P) of the model from the tables */
double traceP(const FUNC_PARAM& X, uint32_t m)
{
	// Each projection takes k'PPk / k'Pk off the trace, so tr(P) follows from the diagonal pairs
	// of the two tables, each read at the level just before its row is removed.
	double s = X.R_tr1;
	for (uint32_t i = 0; i < m; i++) {
		uint32_t ww = GetabIndex(i + 1, i + 1, X.n_cvt);
		s -= X.PPab[i][ww] / X.Pab[i][ww];
	}
	return s;
}

} // namespace

// Has the form of LogL_dev1 with n replaced by n - m and the trace of H^-1 by that of P, because
// tr(PH) = n - m.
double LogRL_dev1(double R_l, void* Vp_params)
{
	FUNC_PARAM& X = *(FUNC_PARAM*)Vp_params;
	femmaEval(X, R_l, 2);
	uint32_t m = modelLevel(X), yy = GetabIndex(X.n_cvt + 2, X.n_cvt + 2, X.n_cvt);
	double df = (double)X.ni_test - (double)m;
	double P_yy = X.Pab[m][yy], PP_yy = X.PPab[m][yy];
	return -(df - traceP(X, m)) / (2.0 * R_l) + df * (P_yy - PP_yy) / (2.0 * R_l * P_yy);
}

double LogL_dev2(double R_l, void* Vp_params)
{
	FUNC_PARAM& X = *(FUNC_PARAM*)Vp_params;
	femmaEval(X, R_l, 3);
	double n = X.ni_test;
	uint32_t m = modelLevel(X), yy = GetabIndex(X.n_cvt + 2, X.n_cvt + 2, X.n_cvt);
	double P_yy = X.Pab[m][yy], PP_yy = X.PPab[m][yy], PPP_yy = X.PPPab[m][yy];
	double yPKPy = (P_yy - PP_yy) / R_l;
	double yPKPKPy = (P_yy + PPP_yy - 2.0 * PP_yy) / (R_l * R_l);
	// The first term is half the trace of (H^-1 K)^2. Per sample that is ((1 - h) / lambda)^2,
	// which sums to (n - 2 tr1 + tr2) / lambda^2.
	return (n + X.R_tr2 - 2.0 * X.R_tr1) / (2.0 * R_l * R_l) -
		n * (2.0 * yPKPKPy * P_yy - yPKPy * yPKPy) / (2.0 * P_yy * P_yy);
}

double LogRL_dev2(double R_l, void* Vp_params)
{
	FUNC_PARAM& X = *(FUNC_PARAM*)Vp_params;
	femmaEval(X, R_l, 3);
	uint32_t m = modelLevel(X), N_c = X.n_cvt, yy = GetabIndex(N_c + 2, N_c + 2, N_c);
	double df = (double)X.ni_test - (double)m;
	double trP = traceP(X, m), trPP = X.R_tr2;
	for (uint32_t i = 0; i < m; i++) {
		uint32_t ww = GetabIndex(i + 1, i + 1, N_c);
		double r = X.PPab[i][ww] / X.Pab[i][ww];
		// The trace of the squared projection loses twice k'PPPk / s and regains (k'PPk / s)^2 at
		// each step, the trace of what step2 does to a single form.
		trPP += r * r - 2.0 * X.PPPab[i][ww] / X.Pab[i][ww];
	}
	double P_yy = X.Pab[m][yy], PP_yy = X.PPab[m][yy], PPP_yy = X.PPPab[m][yy];
	double yPKPy = (P_yy - PP_yy) / R_l;
	double yPKPKPy = (P_yy + PPP_yy - 2.0 * PP_yy) / (R_l * R_l);
	return (df + trPP - 2.0 * trP) / (2.0 * R_l * R_l) -
		df * (2.0 * yPKPKPy * P_yy - yPKPy * yPKPy) / (2.0 * P_yy * P_yy);
}

/*
 * The variance-ratio search
 */

namespace {

typedef double (*fnLik)(double, void*);

/* Root of f in [a, b] with f(a) f(b) <= 0 (Brent's bracketing method,
 * after R's zeroin), to the absolute tolerance R_tol */
double rootBrent(fnLik f, void* Vp, double a, double b, double fa, double fb, double R_tol)
{
	const double EPS = std::numeric_limits<double>::epsilon();
	if (fa == 0) return a;
	if (fb == 0) return b;
	// b is the current best point, a the previous one, and c the point on the other side of the
	// root.
	double c = a, fc = fa;
	for (int it = 0; it < 100; it++) {
		double prev = b - a;
		// Swaps so that b has the smaller absolute value of f, since b is both the returned value
		// and the start of the next step.
		if (std::fabs(fc) < std::fabs(fb)) {
			a = b; b = c; c = a;
			fa = fb; fb = fc; fc = fa;
		}
		double tol = 2 * EPS * std::fabs(b) + R_tol / 2;
		double nw = (c - b) / 2;
		if (std::fabs(nw) <= tol || fb == 0) return b;
		// Interpolation is tried only if the last step was large enough and brought the value
		// down. Otherwise the bisection step computed above stands.
		if (std::fabs(prev) >= tol && std::fabs(fa) > std::fabs(fb)) {
			double p, q, cb = c - b;
			// With two distinct points this is a straight line, with three an inverse quadratic.
			// From f(1) = 4 and f(2) = -1 the line gives p = 0.25 and q = -1.25 after the sign
			// change, a step of -0.2 to 1.8.
			if (a == c) {
				double t1 = fb / fa;
				p = cb * t1;
				q = 1.0 - t1;
			} else {
				double qq = fa / fc, t1 = fb / fc, t2 = fb / fa;
				p = t2 * (cb * qq * (qq - t1) - (b - a) * (t1 - 1.0));
				q = (qq - 1.0) * (t1 - 1.0) * (t2 - 1.0);
			}
			if (p > 0) q = -q;
			else p = -p;
			// The interpolated step is taken only if it stays within about three quarters of the
			// way to c and is under half of the previous step. p has been made non-negative, so
			// the sign sits in q.
			if (p < 0.75 * cb * q - std::fabs(tol * q) / 2 && p < std::fabs(prev * q / 2)) nw = p / q;
		}
		// Moves by at least the tolerance, so that the search cannot stall on steps too small to
		// matter.
		if (std::fabs(nw) < tol) nw = nw > 0 ? tol : -tol;
		a = b; fa = fb;
		b += nw;
		fb = f(b, Vp);
		// If b and c now lie on the same side of the root, the previous point becomes c, which
		// restores the bracket.
		if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
			c = a; fc = fa;
		}
	}
	return b;
}

} // namespace

// Maximises the chosen likelihood over [R_lmin, R_lmax]. The derivative on a grid finds the
// regions with a sign change, each root is bracketed roughly and refined by Newton steps, and the
// best of the roots and the two ends is returned. On return the tables in X_p belong to the last
// lambda tried, not necessarily to R_lambda.
void CalcLambda(char C_func, FUNC_PARAM& X_p, double R_lmin, double R_lmax, uint32_t N_region,
	double& R_lambda, double& R_logf)
{
	if (C_func != 'R' && C_func != 'r' && C_func != 'L' && C_func != 'l')
		__halt("CalcLambda", "func_name only takes 'R' or 'L': 'R' for log-restricted likelihood, 'L' for log-likelihood.");
	bool B_r = C_func == 'R' || C_func == 'r';
	fnLik f = B_r ? LogRL_f : LogL_f, f1 = B_r ? LogRL_dev1 : LogL_dev1, f2 = B_r ? LogRL_dev2 : LogL_dev2;
	void* Vp = &X_p;

	/* Regions of the log grid whose ends the derivative brackets */
	double R_step = std::log(R_lmax / R_lmin) / (double)N_region;
	std::vector<double> Ra_g(N_region + 1), Ra_d(N_region + 1);
	for (uint32_t i = 0; i <= N_region; i++) {
		// Equal steps in log lambda. From 0.00001 to 100000 in 10 regions each grid point is 10
		// times the one before. R_lmin must be above 0.
		Ra_g[i] = R_lmin * std::exp(R_step * i);
		Ra_d[i] = f1(Ra_g[i], Vp);
	}
	// A derivative of exactly 0 at a grid point counts for both neighbouring regions. A NaN
	// derivative fails the comparison, so its regions are left out.
	std::vector<uint32_t> Na_br;
	for (uint32_t i = 0; i < N_region; i++)
		if (Ra_d[i] * Ra_d[i + 1] <= 0) Na_br.push_back(i);

	// With no sign change the better end of the range is the answer, and a tie goes to R_lmin.
	if (Na_br.empty()) {
		double R_a = f(R_lmin, Vp), R_b = f(R_lmax, Vp);
		if (R_a >= R_b) { R_lambda = R_lmin; R_logf = R_a; }
		else { R_lambda = R_lmax; R_logf = R_b; }
		return;
	}
	/* One Newton step count for the whole search */
	int N_newton = 0;
	for (size_t j = 0; j < Na_br.size(); j++) {
		uint32_t i = Na_br[j];
		double lo = Ra_g[i], hi = Ra_g[i + 1];
		/* The bracketing root to 0.1, and tighter at small ratios */
		double R_tol = std::min(0.1, 0.1 * lo);
		// The tolerance follows the lower end of the region: 0.001 when lo is 0.01, but 0.1 when
		// lo is 1 or more.
		double l = rootBrent(f1, Vp, lo, hi, Ra_d[i], Ra_d[i + 1], R_tol);
		for (;;) {
			// Asking for power 3 first lets both derivatives read the same tables. Otherwise f1
			// could build power 2 and f2 would then have to start over.
			femmaEval(X_p, l, 3);
			double R_s = f1(l, Vp) / f2(l, Vp);
			N_newton++;
			/* An undefined step (a flat likelihood: 0 / 0) ends the
			 * refinement at the point reached, instead of making it NaN */
			if (std::isnan(R_s)) break;
			l -= R_s;
			// Since the count is shared, once it reaches 100 every later region still gets one
			// step and then stops.
			if (std::fabs(R_s) < 1e-5 || l <= R_lmin || l >= R_lmax || N_newton >= 100) break;
		}
		// A step may have left the range, so the point is moved back to the nearer end before the
		// likelihood is taken there.
		if (l < R_lmin) l = R_lmin;
		if (l > R_lmax) l = R_lmax;
		double R_v = f(l, Vp);
		// R_logf holds nothing usable before the first root, so that one is taken without a
		// comparison.
		if (j == 0 || R_v > R_logf) { R_lambda = l; R_logf = R_v; }
	}
	// A sign change may also mark a minimum, and the maximum may lie at an end of the range, so
	// both ends are compared as well. An interior root wins a tie.
	double R_a = f(R_lmin, Vp);
	if (R_a > R_logf) { R_lambda = R_lmin; R_logf = R_a; }
	double R_b = f(R_lmax, Vp);
	if (R_b > R_logf) { R_lambda = R_lmax; R_logf = R_b; }
}

void CalcLambda(char C_func, const cVector& V_eval, const cStdMatrix& M_UtW, const cVector& V_Uty,
	double R_lmin, double R_lmax, uint32_t N_region, double& R_lambda, double& R_logf)
{
	CalcLambda(C_func, V_eval, M_UtW, V_Uty, R_lmin, R_lmax, N_region, R_lambda, R_logf, NULL, NULL);
}

// Null-model fit that builds its own product table and work space and releases the tables and the
// weights before returning. The variances are written only when both pointers are given.
void CalcLambda(char C_func, const cVector& V_eval, const cStdMatrix& M_UtW, const cVector& V_Uty,
	double R_lmin, double R_lmax, uint32_t N_region, double& R_lambda, double& R_logf, double* Rp_vg,
	double* Rp_ve)
{
	if (C_func != 'R' && C_func != 'r' && C_func != 'L' && C_func != 'l')
		__halt("CalcLambda", "func_name only takes 'R' or 'L': 'R' for log-restricted likelihood, 'L' for log-likelihood.");
	uint32_t N_c = M_UtW.row(), n = V_Uty.size();
	cStdMatrix M_Uab(pairCount(N_c), n, _sseEmptyMatrix(pairCount(N_c), n));
	// The rows that contain x are not computed. The null fit reads levels up to N_c and pairs
	// without x, and those never draw on them.
	CalcUab(M_UtW, V_Uty, M_Uab);
	cVector V_ab(0.0, pairCount(N_c));
	double** Ra_t[4];
	for (int t = 0; t < 4; t++) Ra_t[t] = femmaTable(N_c);
	double* Ra_h = _sseEmptyVec(3 * n);
	// The initialiser goes by position, so its order must follow the declaration of FUNC_PARAM.
	// The cast drops const from the eigenvalues, which the functions here only read.
	FUNC_PARAM X = { 1, n, N_c, (cVector*)&V_eval, &M_Uab, &V_ab, 0, Ra_t[0], Ra_t[1], Ra_t[2], Ra_t[3],
		0, 0.0, 0, 0.0, 0.0, Ra_h };
	CalcLambda(C_func, X, R_lmin, R_lmax, N_region, R_lambda, R_logf);
	if (Rp_vg && Rp_ve) {
		/* the residual variance profiled out at the fitted ratio: y'Py
		 * over n - c (REML) or n (ML); sig2g is lambda times it */
		femmaEval(X, R_lambda, 1);
		// The tables were last built at R_lmax by the search, hence the evaluation at the fitted
		// ratio just above. With n = 100 and 3 design rows the variance is R_yy / 97 for REML and
		// R_yy / 100 for ML.
		double R_yy = X.Pab[N_c][GetabIndex(N_c + 2, N_c + 2, N_c)];
		bool B_r = C_func == 'R' || C_func == 'r';
		*Rp_ve = R_yy / (B_r ? (double)n - (double)N_c : (double)n);
		*Rp_vg = R_lambda * *Rp_ve;
	}
	for (int t = 0; t < 4; t++) deallocMatrix(Ra_t[t], N_c + 2, (void*)1);
	free(Ra_h);
}

// Level N_c gives x and y adjusted for the design, level N_c + 1 the residual of y once x is
// removed too. For n = 100, N_c = 2, P_yy = 101, Px_yy = 97, P_xx = 25 and P_xy = 10: df = 97,
// beta = 0.4, se = 0.2 and F = 4, the square of beta / se.
void CalcRLWald(double R_l, FUNC_PARAM& X_p, double& R_beta, double& R_se, double& R_p, double& R_F)
{
	femmaEval(X_p, R_l, 1);
	uint32_t N_c = X_p.n_cvt;
	uint32_t yy = GetabIndex(N_c + 2, N_c + 2, N_c), xx = GetabIndex(N_c + 1, N_c + 1, N_c);
	uint32_t xy = GetabIndex(N_c + 1, N_c + 2, N_c);
	double P_yy = X_p.Pab[N_c][yy], P_xx = X_p.Pab[N_c][xx], P_xy = X_p.Pab[N_c][xy];
	double Px_yy = X_p.Pab[N_c + 1][yy];
	double df = (double)X_p.ni_test - (double)N_c - 1.0;
	R_beta = P_xy / P_xx;
	double R_tau = df / Px_yy;
	R_se = std::sqrt(1.0 / (R_tau * P_xx));
	R_F = (P_yy - Px_yy) * R_tau;
	R_p = pfCell(R_F, 1.0, df);
}

void CalcRLScore(double R_l, FUNC_PARAM& X_p, double& R_beta, double& R_se, double& R_p, double& R_F)
{
	femmaEval(X_p, R_l, 1);
	uint32_t N_c = X_p.n_cvt;
	uint32_t yy = GetabIndex(N_c + 2, N_c + 2, N_c), xx = GetabIndex(N_c + 1, N_c + 1, N_c);
	uint32_t xy = GetabIndex(N_c + 1, N_c + 2, N_c);
	double P_yy = X_p.Pab[N_c][yy], P_xx = X_p.Pab[N_c][xx], P_xy = X_p.Pab[N_c][xy];
	double Px_yy = X_p.Pab[N_c + 1][yy];
	double n = X_p.ni_test, df = n - (double)N_c - 1.0;
	R_beta = P_xy / P_xx;
	double R_tau = df / Px_yy;
	R_se = std::sqrt(1.0 / (R_tau * P_xx));
	R_F = n * P_xy * P_xy / (P_yy * P_xx);
	R_p = pfCell(R_F, 1.0, df);
}

/*
 * Memoised form
 */

namespace {

// Only 0 turns the full trace on. Other values print less, see getRcsv.
inline bool tracing(const _xGemma* S) { return S->N_trace == 0; }

void blanks(uint32_t N_depth)
{
	for (uint32_t i = 0; i < N_depth; i++) __notice(1, NULL, " ");
}

/* Value of quantity S_name for (a, c) one level below k */
inline double below(const char* S_name, uint32_t a, uint32_t k, uint32_t c, uint32_t N_depth, _xGemma* S)
{
	// Levels are shifted against the tables above: level k here has rows 0 to k projected out,
	// which is table level k + 1. For k = 0 the unsigned k - 1 wraps to the largest uint32_t, so
	// GEMMA_NOLEVEL has to be that value for the recursion to end in the sums over the samples.
	return getRcsv(a, k - 1, c, S_name, N_depth, S);
}

/* Level -1 sums over the samples */
double sum1(const double* h, const double* a, const double* b, uint32_t n)
{
	double s = 0;
	for (uint32_t i = 0; i < n; i++) s += h[i] * a[i] * b[i];
	return s;
}
double sum2(const double* h, const double* a, const double* b, uint32_t n)
{
	double s = 0;
	for (uint32_t i = 0; i < n; i++) s += h[i] * h[i] * a[i] * b[i];
	return s;
}
double sum3(const double* h, const double* a, const double* b, uint32_t n)
{
	double s = 0;
	for (uint32_t i = 0; i < n; i++) s += h[i] * h[i] * h[i] * a[i] * b[i];
	return s;
}

double trace0(const char* S_fn, uint32_t a, uint32_t c, double v, _xGemma* S)
{
	if (tracing(S)) __notice(1, S_fn, "%s[%d,%d] = %g\n", S_fn, (int)a, (int)c, v);
	return v;
}

double traceN(const char* S_fn, uint32_t a, uint32_t k, uint32_t c, double v, _xGemma* S)
{
	if (tracing(S)) __notice(1, S_fn, "%s[%d,%d,%d] = %g\n", S_fn, (int)a, (int)k, (int)c, v);
	return v;
}

// The macros expect a variable named S in the function that uses them, and are undefined again
// after the last sum.
#define G_H		S->Vp_h->get()
#define G_N		S->Vp_h->size()
#define G_W(r)	S->Mp_W->get()[r]

double ww0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("ww0", a, c, sum1(G_H, G_W(a), G_W(c), G_N), S); }
double w2w0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("w2w0", a, c, sum2(G_H, G_W(a), G_W(c), G_N), S); }
double w3w0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("w3w0", a, c, sum3(G_H, G_W(a), G_W(c), G_N), S); }
// a only labels the trace here, since y is a single vector. It is still part of the cache key, so
// callers have to use the same a for y to share the stored values.
double yw0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("yw0", a, c, sum1(G_H, S->Vp_y->get(), G_W(c), G_N), S); }
double y2w0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("y2w0", a, c, sum2(G_H, S->Vp_y->get(), G_W(c), G_N), S); }
double y3w0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("y3w0", a, c, sum3(G_H, S->Vp_y->get(), G_W(c), G_N), S); }

double yyK(_xGemma* S, int N_pow)
{
	const double* h = G_H;
	const double* y2 = S->Vp_y2->get();
	double s = 0;
	for (uint32_t i = 0; i < G_N; i++) {
		double w = N_pow == 1 ? h[i] : (N_pow == 2 ? h[i] * h[i] : h[i] * h[i] * h[i]);
		// Without an array of squares each sample counts as 1, so the result is the plain sum of
		// the weights.
		s += w * (y2 ? y2[i] : 1.0);
	}
	return s;
}
double yy0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("yy0", a, c, yyK(S, 1), S); }
double y2y0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("y2y0", a, c, yyK(S, 2), S); }
double y3y0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("y3y0", a, c, yyK(S, 3), S); }

double trK(_xGemma* S, int N_pow)
{
	const double* h = G_H;
	double s = 0;
	for (uint32_t i = 0; i < G_N; i++) s += N_pow == 1 ? h[i] : h[i] * h[i];
	return s;
}
double trP0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("trP0", a, c, trK(S, 1), S); }
double trPP0(uint32_t a, uint32_t c, _xGemma* S) { return trace0("trPP0", a, c, trK(S, 2), S); }

#undef G_H
#undef G_N
#undef G_W

/* Level k of a form between a first row (a design row, or y) and the
 * design row c, from level k-1: Sa_a names the first row's forms of
 * powers 1 to 3 ("wPw", "wPPw", "wPPPw" or "yPw", "yPPw", "yPPPw") */
const char* const Sa_wForms[3] = { "wPw", "wPPw", "wPPPw" };
const char* const Sa_yForms[3] = { "yPw", "yPPw", "yPPPw" };

// One projection step for a form with design row c. It applies the same step2 and step3 as the
// tables but fetches its inputs through getRcsv, which computes only the entries that are needed.
double projN(const char* const* Sa_a, int N_pow, uint32_t a, uint32_t k, uint32_t c, uint32_t D, _xGemma* S)
{
	double s = below("wPw", k, k, k, D, S);
	double R_base = below(Sa_a[N_pow - 1], a, k, c, D, S);
	double A1 = below(Sa_a[0], a, k, k, D, S), C1 = below("wPw", c, k, k, D, S);
	// Returning early keeps a request for a low power from pulling in the higher ones.
	if (N_pow == 1) return R_base - A1 * C1 / s;
	double kk2 = below("wPPw", k, k, k, D, S);
	double A2 = below(Sa_a[1], a, k, k, D, S), C2 = below("wPPw", c, k, k, D, S);
	if (N_pow == 2) return step2(R_base, kk2, A1, C1, A2, C2, s);
	double kk3 = below("wPPPw", k, k, k, D, S);
	double A3 = below(Sa_a[2], a, k, k, D, S), C3 = below("wPPPw", c, k, k, D, S);
	return step3(R_base, kk2, kk3, A1, C1, A2, C2, A3, C3, s);
}

double wwN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	return traceN("wwN", a, k, c, projN(Sa_wForms, 1, a, k, c, D, S), S);
}
double w2wN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	return traceN("w2wN", a, k, c, projN(Sa_wForms, 2, a, k, c, D, S), S);
}
double w3wN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	return traceN("w3wN", a, k, c, projN(Sa_wForms, 3, a, k, c, D, S), S);
}
double ywN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	return traceN("ywN", a, k, c, projN(Sa_yForms, 1, a, k, c, D, S), S);
}
double y2wN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	return traceN("y2wN", a, k, c, projN(Sa_yForms, 2, a, k, c, D, S), S);
}
double y3wN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	return traceN("y3wN", a, k, c, projN(Sa_yForms, 3, a, k, c, D, S), S);
}

double yyN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	double s = below("wPw", k, k, k, D, S);
	double yk = below("yPw", a, k, k, D, S);
	double v = below("yPy", a, k, c, D, S) - yk * yk / s;
	return traceN("yyN", a, k, c, v, S);
}

/* y'PPy and y'PPPy: both rows are y (a = c) */
double y2yN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	// a and c both stand for y and must be equal. That is why one first-power and one second-power
	// form can serve as both the A and the C arguments of step2.
	double s = below("wPw", k, k, k, D, S);
	double yk = below("yPw", a, k, k, D, S), yk2 = below("yPPw", c, k, k, D, S);
	double v = step2(below("yPPy", a, k, c, D, S), below("wPPw", k, k, k, D, S), yk, yk, yk2, yk2, s);
	return traceN("y2yN", a, k, c, v, S);
}

double y3yN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	double s = below("wPw", k, k, k, D, S);
	double yk = below("yPw", a, k, k, D, S), yk2 = below("yPPw", a, k, k, D, S);
	double yk3 = below("yPPPw", a, k, k, D, S);
	double v = step3(below("yPPPy", a, k, c, D, S), below("wPPw", k, k, k, D, S), below("wPPPw", k, k, k, D, S),
		yk, yk, yk2, yk2, yk3, yk3, s);
	return traceN("y3yN", a, k, c, v, S);
}

// Takes row k out of tr(P), the step traceP makes in its loop. a and c are passed down unchanged
// and only serve as the key.
double trPN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	double s = below("wPw", k, k, k, D, S);
	return below("trP", a, k, c, D, S) - below("wPPw", k, k, k, D, S) / s;
}

double trPPN(uint32_t a, uint32_t k, uint32_t c, const char*, uint32_t D, _xGemma* S)
{
	double s = below("wPw", k, k, k, D, S);
	double r = below("wPPw", k, k, k, D, S) / s;
	return below("trPP", a, k, c, D, S) - 2.0 * below("wPPPw", k, k, k, D, S) / s + r * r;
}

// Must list every name that femmaFillQuantities registers. test() makes a store entry for each of
// these, and getRcsv halts on a name that is missing from the store or from the function map.
const char* const Sa_quant[11] = { "wPw", "yPw", "yPy", "wPPw", "yPPw", "yPPy", "wPPPw", "yPPPw", "yPPPy",
	"trP", "trPP" };

} // namespace

// Links each quantity to a pair of functions: the first sums over the samples for the level before
// any projection, the second derives level k from level k - 1. Has to be called before test() uses
// the structure.
void femmaFillQuantities(_xGemma& X_g)
{
	X_g.Xm_fn.clear();
	X_g.Xm_fn["wPw"] = { ww0, wwN };
	X_g.Xm_fn["wPPw"] = { w2w0, w2wN };
	X_g.Xm_fn["wPPPw"] = { w3w0, w3wN };
	X_g.Xm_fn["yPw"] = { yw0, ywN };
	X_g.Xm_fn["yPPw"] = { y2w0, y2wN };
	X_g.Xm_fn["yPPPw"] = { y3w0, y3wN };
	X_g.Xm_fn["yPy"] = { yy0, yyN };
	X_g.Xm_fn["yPPy"] = { y2y0, y2yN };
	X_g.Xm_fn["yPPPy"] = { y3y0, y3yN };
	X_g.Xm_fn["trP"] = { trP0, trPN };
	X_g.Xm_fn["trPP"] = { trPP0, trPPN };
}

// Returns one entry of a quantity, computing it and whatever it depends on at first request and
// storing the result. The functions in the map call back here one level lower until they reach the
// sums over the samples.
double getRcsv(uint32_t N_a, uint32_t N_k, uint32_t N_c, const char* S_name, uint32_t N_depth, _xGemma* Xp_g)
{
	bool B_tr = tracing(Xp_g);
	if (B_tr) {
		blanks(N_depth);
		__notice(1, "getRcsv", "%s (%d,%d,%d)", S_name, (int)N_a, (int)N_k, (int)N_c);
	}
	if (N_k == GEMMA_NOLEVEL) {
		char S_key[64];
		snprintf(S_key, sizeof(S_key), "%d,%d", (int)N_a, (int)N_c);
		// The key is the name followed by the two indices, such as wPw0,2. The names contain no
		// digits, so two entries cannot get the same key.
		std::string S_k = std::string(S_name) + S_key;
		auto X_it = Xp_g->Xp_cache0->find(S_k);
		if (X_it != Xp_g->Xp_cache0->end()) {
			if (B_tr) __notice(1, NULL, " = %g (cached)\n", X_it->second);
			return X_it->second;
		}
		auto X_f = Xp_g->Xm_fn.find(S_name);
		if (X_f == Xp_g->Xm_fn.end()) __halt("getRcsv", "SYSERR : Cascading matrix [%s] does not exists", S_name);
		double v = X_f->second.first(N_a, N_c, Xp_g);
		(*Xp_g->Xp_cache0)[S_k] = v;
		if (B_tr) __notice(1, NULL, " = %g (calc)\n", v);
		return v;
	}
	if (B_tr) __notice(1, NULL, "\n");
	auto X_s = Xp_g->Xp_store->find(S_name);
	if (X_s == Xp_g->Xp_store->end()) __halt("getRcsv", "SYSERR : Cascading matrix [%s] does not exists", S_name);
	uint32_t R = Xp_g->N_R;
	std::vector<std::vector<double>>& Xa_l = X_s->second;
	while (Xa_l.size() <= N_k) Xa_l.emplace_back((size_t)R * R, KORVAN_NAN);
	double& R_v = Xa_l[N_k][(size_t)N_a * R + N_c];
	// NaN marks an entry that has not been computed, which is what new levels are filled with. A
	// result that is NaN itself is therefore worked out again when it is next asked for.
	if (!std::isnan(R_v)) return R_v;
	// This short line is printed for every newly computed entry unless N_trace is 2, so 2 is the
	// silent setting.
	if (Xp_g->N_trace != 2) {
		blanks(N_depth);
		__notice(1, NULL, "get(%s,%d,%d,%d)\n", S_name, (int)N_a, (int)N_k, (int)N_c);
	}
	auto X_f = Xp_g->Xm_fn.find(S_name);
	if (X_f == Xp_g->Xm_fn.end()) __halt("getRcsv", "SYSERR : Cascading matrix [%s] does not exists", S_name);
	double v = X_f->second.second(N_a, N_k, N_c, S_name, N_depth + 1, Xp_g);
	/* The list may have grown below (deeper levels never do, but keep the
	 * reference fresh) */
	Xp_g->Xp_store->find(S_name)->second[N_k][(size_t)N_a * R + N_c] = v;
	return v;
}

// Evaluates both derivatives at one ratio and leaves the quantities for the statistics in Xp_g.
// The weights in Vp_h are overwritten, and the store and cache live only for this call because
// everything in them depends on lambda.
double test(double R_lambda, _xGemma* Xp_g)
{
	std::map<std::string, std::vector<std::vector<double>>> Xm_store;
	std::map<std::string, double> Xm_cache;
	for (const char* S : Sa_quant) Xm_store[S];
	Xp_g->Xp_store = &Xm_store;
	Xp_g->Xp_cache0 = &Xm_cache;

	const double* d = Xp_g->Vp_d->get();
	double* h = Xp_g->Vp_h->get();
	uint32_t n = Xp_g->Vp_d->size();
	for (uint32_t i = 0; i < n; i++) h[i] = 1.0 / (R_lambda * d[i] + 1.0);

	// Index of the last design row, the tested one. The same number also stands for y in the forms
	// that contain it.
	uint32_t t = Xp_g->N_R - 1;
	double P_yy = getRcsv(t, t, t, "yPy", 0, Xp_g);
	// One level less leaves the tested row in, so this is the residual of the model without it.
	double P0_yy = getRcsv(t, t - 1, t, "yPy", 0, Xp_g);
	double PP_yy = getRcsv(t, t, t, "yPPy", 0, Xp_g);
	double PPP_yy = getRcsv(t, t, t, "yPPPy", 0, Xp_g);
	double T, T2;
	// ML needs the traces of H^-1 and its square, REML those of P and PP after all design rows are
	// projected out.
	if (Xp_g->B_ml) {
		T = T2 = 0;
		for (uint32_t i = 0; i < n; i++) {
			T += h[i];
			T2 += h[i] * h[i];
		}
	} else {
		T = getRcsv(t, t, t, "trP", 0, Xp_g);
		T2 = getRcsv(t, t, t, "trPP", 0, Xp_g);
	}
	double P_xx = getRcsv(t, t - 1, t, "wPw", 0, Xp_g);
	double P_xy = getRcsv(t, t - 1, t, "yPw", 0, Xp_g);
	double R_logdet = 0;
	// Row j is read at level j - 1, where it is the pivot, so the logs add up to log|W'H^-1 W|.
	// For j = 0 the index wraps to the level before any projection.
	for (uint32_t j = 0; j <= t; j++) R_logdet += std::log(std::fabs(getRcsv(j, j - 1, j, "wPw", 0, Xp_g)));

	// With 100 samples and 3 design rows this is 100 for ML and 97 for REML.
	double df = Xp_g->B_ml ? (double)Xp_g->Mp_W->col() : (double)Xp_g->Mp_W->col() - (double)Xp_g->N_R;
	double l = R_lambda;
	double dev1 = (df * ((P_yy - PP_yy) / l) / P_yy - (df - T) / l) / 2.0;
	double yPKPy = (P_yy - PP_yy) / l;
	// The same expression as LogL_dev2 and LogRL_dev2, with T and T2 in place of their traces.
	double dev2 = ((T2 + df - 2.0 * T) / (l * l) -
		df * (2.0 * ((P_yy + PPP_yy - 2.0 * PP_yy) / (l * l)) * P_yy - yPKPy * yPKPy) / (P_yy * P_yy)) / 2.0;

	Xp_g->R_dev1 = dev1;
	// The Newton step is to be subtracted from lambda, with the same sign as in CalcLambda.
	Xp_g->R_step = dev1 / dev2;
	Xp_g->R_Pyy = P_yy;
	Xp_g->R_PPyy = PP_yy;
	Xp_g->R_trP = T;
	Xp_g->R_Pxx = P_xx;
	Xp_g->R_Pxy = P_xy;
	Xp_g->R_P0yy = P0_yy;
	Xp_g->R_logdet = R_logdet;
	// Both maps end with this function, so the pointers are cleared rather than left pointing at
	// destroyed objects.
	Xp_g->Xp_store = NULL;
	Xp_g->Xp_cache0 = NULL;
	return dev1;
}

} // namespace PRAXEL
