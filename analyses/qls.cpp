// Simple quasi-likelihood score test (see analyses/qls.h).
//
// The projected phenotype w is spread over the dataset's data rows (0 for
// a sample without phenotype), so that w . g of a variant is one pass over
// its contiguous row of codes: the codes 0, 1, 2 weigh w, a missing code
// weighs w times 2 x the all-sample frequency.  On Y only the males take
// part, as with --avail: the projection over them (made once), the
// variance of their 0/2 calls.
//
// --avail: the projection over a variant's samples S, the base B (every
// analysed sample, on Y the analysed males) less the m samples M without a
// call, is taken from the base's inverse A (cQlsSubsets), made once, in
// place of a new inverse of K_S (n^3, and a singular value decomposition
// when K_S is not positive definite):
//  - K invertible (positive definite, or with negative eigenvalues as an
//    empirical relatedness may have), A = K^-1: K_S^-1 = A_SS - A_SM
//    A_MM^-1 A_MS (the inverse of a block from the inverse of the whole),
//    so K_S^-1 x_S = (A x)_S - A_SM (x_M + z), A_MM z = (A x)_M - A_MM x_M,
//    A_MM by its Cholesky factor (K positive definite) or by pivoted LU;
//  - K singular of rank r (a relatedness over fewer variants than
//    samples), A = K^+ its generalised inverse: with K = V L V' (V of r
//    orthonormal columns) and Pi = K A = V V', K_S = V_S L V_S'; while V_S
//    keeps rank r, K_S^+ = V_S H^-1 L^-1 H^-1 V_S' with H = V_S'V_S =
//    I - V_M'V_M, and H^-1 = I + V_M' C^-1 V_M with C = I - Pi_MM
//    (Woodbury), which gives
//      K_S^+ x_S = (A x)_S + A_SM (b - x_M) + Pi_SM (a + c),
//      a = C^-1 A_MS x_S, b = C^-1 Pi_MS x_S, c = C^-1 A_MM b.
// Either costs O(N m + m^3) for x = 1 and y.  The closed form is the
// matrix that inverting K_S gives: K_S^-1 by its Cholesky factor when K is
// positive definite; otherwise the generalised inverse, which is K_S^-1
// (or, for a singular K, the form above) while none of K_S's singular
// values (non-zero ones) falls below the cut-off, 2^-52 to the power 2/3
// of the largest.  The form checks a lower bound of the smallest against
// R_KEEP times K's norm, and for a singular K that K_S is singular by
// N_SPARE dimensions at least (its Cholesky factor fails, the generalised
// inverse is taken).  A subset outside these (more samples out than in,
// A_MM or C not invertible, the bound not met, K_S near K's rank) gets its
// own inverse as before.  The results are those of a new inverse to
// rounding: relative 1e-12 with a well-conditioned K, 1.3e-9 on an
// empirical relatedness of 600 samples over 546 variants (condition 4e4),
// where a new inverse's own rounding is of the same order.  A variant
// without a missing call uses the base's w and q, and one that leaves out
// the samples of the previous variant that did reuses its w and q.
#include "analyses/qls.h"
#include "analyses/emai.h"
#include "analyses/ppp.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "output/tableexport.h"
#include "utils/chrom.h"
#include "utils/chol.h"
#include "utils/matop.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/rowops.h"
#include "utils/timer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace PRAXEL {

double qlsProject(double** Ra_kinv, const double* Ra_y, uint32_t N, double* Ra_w)
{
	if (!N) return 0.0;
	if (!Ra_kinv) {
		/* P = I - 1 1' / N: w = y - mean(y) */
		double R_m = 0;
		for (uint32_t i = 0; i < N; i++) R_m += Ra_y[i];
		R_m /= N;
		double R_q = 0;
		for (uint32_t i = 0; i < N; i++) {
			Ra_w[i] = Ra_y[i] - R_m;
			R_q += Ra_w[i] * Ra_y[i];
		}
		return R_q;
	}
	/* a = K^-1 1, b = K^-1 y; w = b - a (1'b) / (1'a) */
	std::vector<double> Ra_one(N, 1.0), Ra_a(N);
	sseVpS(Ra_one.data(), N, Ra_kinv, N, (const double*)NULL, Ra_a.data());
	sseVpS(Ra_y, N, Ra_kinv, N, (const double*)NULL, Ra_w);
	double R_1a = 0, R_1b = 0;
	for (uint32_t i = 0; i < N; i++) {
		R_1a += Ra_a[i];
		R_1b += Ra_w[i];
	}
	double R_f = R_1b / R_1a, R_q = 0;
	for (uint32_t i = 0; i < N; i++) {
		Ra_w[i] -= Ra_a[i] * R_f;
		R_q += Ra_w[i] * Ra_y[i];
	}
	return R_q;
}

void qlsStat(double R_wg, double R_p, double R_q, double* Rp_stat, double* Rp_pval)
{
	double R_v = 2.0 * R_p * (1.0 - R_p) * R_q;
	if (!(R_p > 0.0 && R_p < 1.0) || !(R_q > 0.0) || !(R_v > 0.0) || std::isnan(R_wg)) {
		*Rp_stat = *Rp_pval = KORVAN_NAN;
		return;
	}
	double R_s = R_wg / sqrt(R_v);
	*Rp_stat = R_s;
	*Rp_pval = PVnorm2Cell(R_s);
}

cQlsAnalysis::cQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr)
	: cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr), Cp_anaPPP(Cp_inpPPP), Ba_avail(NULL), Ra_y(NULL), N_avail(0),
	R_geneMiss(OPTION()->isAssigned("genemiss") ? OPT_REAL(genemiss) : atof(OPTION()->getDefVal("genemiss")))
{
	if (!OPTION()->isAssigned("blup"))
		__notice(1, "cQlsAnalysis", "--blup is not assigned, assume it is integrated into phenotype\n");
	Ba_avail = Cp_IO->getAvailPheno(&N_avail, &Ra_y);
	__notice(1, "cQlsAnalysis", "%d samples will include to QLS analysis\n", (int)N_avail);
}

cQlsAnalysis::~cQlsAnalysis()
{
	delete[] Ba_avail;
	free(Ra_y);
}

void cQlsAnalysis::run()
{
	if (indepInEffect() || !N_avail) runWith(NULL);
	else {
		if (!Cp_anaCorr) __halt_format("cQlsAnalysis::run", SYST_NULL_INPUT, "relatedness");
		runWith(getFullCorMat(Cp_anaCorr));
	}
}

namespace {

/* K^-1 over the listed data rows (lower triangle of order n); halts when
 * no inverse is obtained.  Bp_ginv, when given, says whether it is the
 * generalised inverse (K not positive definite) */
cSymMatrix* invertSubset(double** Ra_cor, const uint32_t* Na_rows, uint32_t n, char* Bp_ginv = NULL)
{
	cSymMatrix M_k(n);
	double** Ra_k = M_k.get();
	for (uint32_t a = 0; a < n; a++) {
		const double* Ra_r = Ra_cor[Na_rows[a]];
		for (uint32_t b = 0; b <= a; b++) Ra_k[a][b] = Ra_r[Na_rows[b]];
	}
	char B_ginv = 0;
	cSymMatrix* Mp_inv = M_k.inv(B_ginv);
	if (Bp_ginv) *Bp_ginv = B_ginv;
	if (!Mp_inv->row()) {
		delete Mp_inv;
		__halt("cQlsAnalysis::run", "Failed to get an inverse of sample relatedness");
	}
	return Mp_inv;
}

/* q of a chromosome on which the samples flagged in Ba_hap carry one copy
 * (coded 0/2, of variance 4 f (1 - f), twice a diploid call's): the
 * variance of w . g over 2 f (1 - f), w' S K S w with S = sqrt(2) for a
 * flagged sample and 1 for another, over the data rows Na_rows of w (K =
 * I under --indep) */
double haploidQ(double** Ra_cor, const double* Ra_w, const uint32_t* Na_rows, const uint8_t* Ba_hap, uint32_t n)
{
	std::vector<double> Ra_s(n);
	for (uint32_t a = 0; a < n; a++) Ra_s[a] = Ra_w[a] * (Ba_hap[a] ? M_SQRT2 : 1.0);
	double R_q = 0;
	for (uint32_t a = 0; a < n; a++) {
		if (!Ra_cor) { R_q += Ra_s[a] * Ra_s[a]; continue; }
		const double* Ra_r = Ra_cor[Na_rows[a]];
		double R_d = 0;
		for (uint32_t b = 0; b < n; b++) R_d += Ra_r[Na_rows[b]] * Ra_s[b];
		R_q += Ra_s[a] * R_d;
	}
	return R_q;
}

/* The closed forms of a K that is not positive definite serve while a
 * subset's smallest singular value (the smallest non-zero one for a
 * singular K), bounded from below, stays above R_KEEP times its largest
 * (bounded from above by K's): 27 times the generalised inverse's cut-off,
 * so none that inverting K_S would keep is cut.  For a singular K, K_S
 * must be singular by N_SPARE dimensions at least (its Cholesky factor
 * surely fails, the generalised inverse is taken) */
const double	R_KEEP = 1e-9;
const uint32_t	N_SPARE = 8;

/* The forms of a base's subsets: K = I; K positive definite (A = K^-1,
 * A_MM positive definite); K invertible but not positive definite (A_MM
 * solved with pivots, the bound checked); K singular (the range form) */
enum { QLSF_INDEP, QLSF_POSDEF, QLSF_INV, QLSF_RANGE };

/* The spectral norm of a symmetric matrix (full rows), |M v| after 64
 * power steps from a fixed start (a bound from below, within a small
 * factor) */
double specNorm(double** Ra_m, uint32_t n)
{
	std::vector<double> Ra_v(n), Ra_t(n);
	uint32_t N_seed = 12345;
	for (uint32_t i = 0; i < n; i++) {
		N_seed = N_seed * 1103515245u + 12345u;
		Ra_v[i] = 1.0 + (double)(N_seed >> 16) / 65536.0;
	}
	double R_nrm = 0;
	for (int k = 0; k < 64; k++) {
		double R_nn = rowDot(Ra_v.data(), Ra_v.data(), n);
		if (!(R_nn > 0.0)) return 0.0;
		double R_s = 1.0 / ::sqrt(R_nn);
		for (uint32_t i = 0; i < n; i++) Ra_v[i] *= R_s;
		for (uint32_t i = 0; i < n; i++) Ra_t[i] = rowDot(Ra_m[i], Ra_v.data(), n);
		R_nrm = ::sqrt(rowDot(Ra_t.data(), Ra_t.data(), n));
		Ra_v.swap(Ra_t);
	}
	return R_nrm;
}

/* x = L'^-1 L^-1 x for the factor L of order m (row-major rows) */
void cholSolve(double* Ra_L, uint32_t m, double* Ra_x)
{
	cholForward(xRows(Ra_L, m), m, Ra_x);
	cholBackward(xRows(Ra_L, m), m, Ra_x);
}

/* P M = L U in place (row-major of order m, partial pivoting); false when
 * a pivot is 0 or not finite */
bool luFactor(double* Ra_m, uint32_t m, uint32_t* Na_piv)
{
	for (uint32_t c = 0; c < m; c++) {
		uint32_t N_p = c;
		for (uint32_t r = c + 1; r < m; r++)
			if (fabs(Ra_m[(size_t)r * m + c]) > fabs(Ra_m[(size_t)N_p * m + c])) N_p = r;
		Na_piv[c] = N_p;
		if (N_p != c)
			for (uint32_t k = 0; k < m; k++) std::swap(Ra_m[(size_t)c * m + k], Ra_m[(size_t)N_p * m + k]);
		double R_d = Ra_m[(size_t)c * m + c];
		if (!(R_d != 0.0) || !std::isfinite(R_d)) return false;
		for (uint32_t r = c + 1; r < m; r++) {
			double R_f = Ra_m[(size_t)r * m + c] /= R_d;
			for (uint32_t k = c + 1; k < m; k++) Ra_m[(size_t)r * m + k] -= R_f * Ra_m[(size_t)c * m + k];
		}
	}
	return true;
}

/* x = M^-1 x from luFactor's result */
void luSolve(const double* Ra_lu, uint32_t m, const uint32_t* Na_piv, double* Ra_x)
{
	for (uint32_t c = 0; c < m; c++) std::swap(Ra_x[c], Ra_x[Na_piv[c]]);
	for (uint32_t r = 1; r < m; r++) Ra_x[r] -= rowDot(Ra_lu + (size_t)r * m, Ra_x, r);
	for (uint32_t r = m; r-- > 0; ) {
		const double* Ra_r = Ra_lu + (size_t)r * m;
		Ra_x[r] = (Ra_x[r] - rowDot(Ra_r + r + 1, Ra_x + r + 1, m - r - 1)) / Ra_r[r];
	}
}

} // namespace

cQlsSubsets::cQlsSubsets(double** Ra_inpCor, const uint32_t* Na_inpRows, const double* Ra_inpY, uint32_t N_inp)
	: Ra_cor(Ra_inpCor), Na_rows(Na_inpRows, Na_inpRows + N_inp), Ra_y(Ra_inpY, Ra_inpY + N_inp), Ra_w(N_inp),
	R_q(0), N(N_inp), Mp_inv(NULL), B_ginv(false), B_ready(false), N_form(QLSF_INDEP), Ra_A(NULL), Ra_P(NULL),
	N_rank(0), R_normK(0), R_normA(0), R_qLast(0), B_last(false), N_closed(0), N_inverted(0), N_reused(0)
{
	char B_g = 0;
	if (Ra_cor) Mp_inv = invertSubset(Ra_cor, Na_rows.data(), N, &B_g);
	B_ginv = B_g != 0;
	R_q = qlsProject(Mp_inv ? Mp_inv->get() : NULL, Ra_y.data(), N, Ra_w.data());
}

cQlsSubsets::~cQlsSubsets()
{
	if (Ra_A) deallocMatrix(Ra_A, N, (void*)1);
	if (Ra_P) deallocMatrix(Ra_P, N, (void*)1);
	delete Mp_inv;
}

void cQlsSubsets::prepare()
{
	B_ready = true;
	if (!Mp_inv) return;
	/* A as full rows; the triangle is no longer needed */
	Ra_A = sseSym2Mat(Mp_inv->get(), N);
	delete Mp_inv;
	Mp_inv = NULL;
	std::vector<double> Ra_one(N, 1.0);
	Ra_a1.resize(N);
	Ra_ay.resize(N);
	for (uint32_t i = 0; i < N; i++) {
		Ra_a1[i] = rowDot(Ra_A[i], Ra_one.data(), N);
		Ra_ay[i] = rowDot(Ra_A[i], Ra_y.data(), N);
	}
	N_rank = N;
	if (!B_ginv) {
		N_form = QLSF_POSDEF;
		return;
	}
	double** Ra_k = _sseMatrix(N, N);
	for (uint32_t a = 0; a < N; a++) {
		const double* Ra_r = Ra_cor[Na_rows[a]];
		for (uint32_t b = 0; b < N; b++) Ra_k[a][b] = Ra_r[Na_rows[b]];
	}
	R_normK = specNorm(Ra_k, N);
	R_normA = specNorm(Ra_A, N);
	/* the generalised inverse is K's inverse when it kept every singular
	 * value: K (A x) = x for a vector x with no zero element */
	std::vector<double> Ra_x(N), Ra_ax(N);
	double R_res = 0, R_xx = 0;
	for (uint32_t i = 0; i < N; i++) Ra_x[i] = 1.0 + (double)(i % 7) / 7.0;
	for (uint32_t i = 0; i < N; i++) Ra_ax[i] = rowDot(Ra_A[i], Ra_x.data(), N);
	for (uint32_t i = 0; i < N; i++) {
		double R_d = rowDot(Ra_k[i], Ra_ax.data(), N) - Ra_x[i];
		R_res += R_d * R_d;
		R_xx += Ra_x[i] * Ra_x[i];
	}
	if (R_res <= 1e-12 * R_xx) {
		N_form = QLSF_INV;
		deallocMatrix(Ra_k, N, (void*)1);
		return;
	}
	/* singular: Pi = K A, made symmetric; its trace is K's rank */
	N_form = QLSF_RANGE;
	Ra_P = sseMpM(Ra_k, N, N, Ra_A, N, N);
	deallocMatrix(Ra_k, N, (void*)1);
	double R_tr = 0;
	for (uint32_t a = 0; a < N; a++) {
		for (uint32_t b = 0; b < a; b++) Ra_P[a][b] = Ra_P[b][a] = 0.5 * (Ra_P[a][b] + Ra_P[b][a]);
		R_tr += Ra_P[a][a];
	}
	N_rank = R_tr > 0.0 ? (uint32_t)(R_tr + 0.5) : 0;
	Ra_p1.resize(N);
	Ra_py.resize(N);
	for (uint32_t i = 0; i < N; i++) {
		Ra_p1[i] = rowDot(Ra_P[i], Ra_one.data(), N);
		Ra_py[i] = rowDot(Ra_P[i], Ra_y.data(), N);
	}
}

bool cQlsSubsets::schur(const uint32_t* Na_miss, uint32_t m)
{
	/* A_MM, and the right sides (A x)_M - A_MM x_M for x = 1, y */
	Ra_mm.resize((size_t)m * m);
	Ra_vec.resize(2 * (size_t)m);
	double* Ra_z1 = Ra_vec.data();
	double* Ra_zy = Ra_z1 + m;
	for (uint32_t k = 0; k < m; k++) {
		const double* Ra_r = Ra_A[Na_miss[k]];
		double R_s1 = 0, R_sy = 0;
		for (uint32_t l = 0; l < m; l++) {
			double v = Ra_r[Na_miss[l]];
			Ra_mm[(size_t)k * m + l] = v;
			R_s1 += v;
			R_sy += v * Ra_y[Na_miss[l]];
		}
		Ra_z1[k] = Ra_a1[Na_miss[k]] - R_s1;
		Ra_zy[k] = Ra_ay[Na_miss[k]] - R_sy;
	}
	if (N_form == QLSF_POSDEF) {
		if (cholRows(xRows(Ra_mm.data(), m), m) != m) return false;
		cholSolve(Ra_mm.data(), m, Ra_z1);
		cholSolve(Ra_mm.data(), m, Ra_zy);
	} else {
		/* |K_S^-1| <= |A| + |A_SM A_MM^-1 A_MS|, whose non-zero
		 * eigenvalues are those of Y = A_MM^-1 G with G = A_MS A_SM, so
		 * its norm is at most sqrt(trace(Y Y)); |K_S| <= |K| */
		Ra_mm2.resize((size_t)m * m);
		for (uint32_t k = 0; k < m; k++)
			for (uint32_t l = 0; l <= k; l++) {
				double R_g = rowDot(Ra_A[Na_miss[k]], Ra_A[Na_miss[l]], N)
					- rowDot(&Ra_mm[(size_t)k * m], &Ra_mm[(size_t)l * m], m);
				Ra_mm2[(size_t)k * m + l] = Ra_mm2[(size_t)l * m + k] = R_g;
			}
		Na_piv.resize(m);
		if (!luFactor(Ra_mm.data(), m, Na_piv.data())) return false;
		/* Y by columns (G is symmetric: its rows are its columns) */
		for (uint32_t l = 0; l < m; l++) luSolve(Ra_mm.data(), m, Na_piv.data(), &Ra_mm2[(size_t)l * m]);
		double R_tr = 0;
		for (uint32_t k = 0; k < m; k++)
			for (uint32_t l = 0; l < m; l++) R_tr += Ra_mm2[(size_t)l * m + k] * Ra_mm2[(size_t)k * m + l];
		double R_inv = R_normA + ::sqrt(std::max(R_tr, 0.0));
		if (!(1.0 > R_KEEP * R_inv * R_normK)) return false;
		luSolve(Ra_mm.data(), m, Na_piv.data(), Ra_z1);
		luSolve(Ra_mm.data(), m, Na_piv.data(), Ra_zy);
	}
	/* K_S^-1 x_S = (A x)_S - A_SM (x_M + z), over every base row (those
	 * of M are not read) */
	Ra_a.assign(Ra_a1.begin(), Ra_a1.end());
	Ra_b.assign(Ra_ay.begin(), Ra_ay.end());
	for (uint32_t k = 0; k < m; k++) {
		const double* Ra_r = Ra_A[Na_miss[k]];
		rowAxpy(Ra_a.data(), Ra_r, -(1.0 + Ra_z1[k]), N);
		rowAxpy(Ra_b.data(), Ra_r, -(Ra_y[Na_miss[k]] + Ra_zy[k]), N);
	}
	return true;
}

bool cQlsSubsets::range(const uint32_t* Na_miss, uint32_t m)
{
	/* C = I - Pi_MM (factored in Ra_mm), A_MM (Ra_mm2); per x = 1, y the
	 * vectors A_MS x_S and Pi_MS x_S */
	Ra_mm.resize((size_t)m * m);
	Ra_mm2.resize((size_t)m * m);
	Ra_vec.resize(8 * (size_t)m);
	double* Ra_am1 = Ra_vec.data();
	double* Ra_amy = Ra_am1 + m;
	double* Ra_pm1 = Ra_amy + m;
	double* Ra_pmy = Ra_pm1 + m;
	double* Ra_c1 = Ra_pmy + m;
	double* Ra_cy = Ra_c1 + m;
	double* Ra_t = Ra_cy + m;
	double* Ra_e = Ra_t + m;
	for (uint32_t k = 0; k < m; k++) {
		const double* Ra_ra = Ra_A[Na_miss[k]];
		const double* Ra_rp = Ra_P[Na_miss[k]];
		double R_a1 = 0, R_ay = 0, R_p1 = 0, R_py = 0;
		for (uint32_t l = 0; l < m; l++) {
			double a = Ra_ra[Na_miss[l]], p = Ra_rp[Na_miss[l]], y = Ra_y[Na_miss[l]];
			Ra_mm2[(size_t)k * m + l] = a;
			Ra_mm[(size_t)k * m + l] = (k == l ? 1.0 : 0.0) - p;
			R_a1 += a;
			R_ay += a * y;
			R_p1 += p;
			R_py += p * y;
		}
		Ra_am1[k] = Ra_a1[Na_miss[k]] - R_a1;
		Ra_amy[k] = Ra_ay[Na_miss[k]] - R_ay;
		Ra_pm1[k] = Ra_p1[Na_miss[k]] - R_p1;
		Ra_pmy[k] = Ra_py[Na_miss[k]] - R_py;
	}
	if (cholRows(xRows(Ra_mm.data(), m), m) != m) return false;
	/* K_S's non-zero eigenvalues are at least K's smallest, 1 / |A|, times
	 * C's smallest eigenvalue, at least 1 / |C^-1|_F */
	double R_f = 0;
	for (uint32_t c = 0; c < m; c++) {
		std::fill(Ra_e, Ra_e + m, 0.0);
		Ra_e[c] = 1.0;
		cholSolve(Ra_mm.data(), m, Ra_e);
		R_f += rowDot(Ra_e, Ra_e, m);
	}
	if (!(1.0 > R_KEEP * R_normK * R_normA * ::sqrt(R_f))) return false;
	/* per x: a = C^-1 A_MS x_S, b = C^-1 Pi_MS x_S, c = C^-1 A_MM b; the
	 * coefficients of A_SM, b - x_M (in the place of b), and of Pi_SM,
	 * a + c (Ra_c1, Ra_cy) */
	double* Ra_am[2] = { Ra_am1, Ra_amy };
	double* Ra_pm[2] = { Ra_pm1, Ra_pmy };
	double* Ra_cp[2] = { Ra_c1, Ra_cy };
	for (int x = 0; x < 2; x++) {
		cholSolve(Ra_mm.data(), m, Ra_am[x]);
		cholSolve(Ra_mm.data(), m, Ra_pm[x]);
		for (uint32_t k = 0; k < m; k++) Ra_t[k] = rowDot(&Ra_mm2[(size_t)k * m], Ra_pm[x], m);
		cholSolve(Ra_mm.data(), m, Ra_t);
		for (uint32_t k = 0; k < m; k++) {
			Ra_cp[x][k] = Ra_am[x][k] + Ra_t[k];
			Ra_pm[x][k] -= x ? Ra_y[Na_miss[k]] : 1.0;
		}
	}
	Ra_a.assign(Ra_a1.begin(), Ra_a1.end());
	Ra_b.assign(Ra_ay.begin(), Ra_ay.end());
	for (uint32_t k = 0; k < m; k++) {
		const double* Ra_ra = Ra_A[Na_miss[k]];
		const double* Ra_rp = Ra_P[Na_miss[k]];
		rowAxpy(Ra_a.data(), Ra_ra, Ra_pm1[k], N);
		rowAxpy(Ra_a.data(), Ra_rp, Ra_c1[k], N);
		rowAxpy(Ra_b.data(), Ra_ra, Ra_pmy[k], N);
		rowAxpy(Ra_b.data(), Ra_rp, Ra_cy[k], N);
	}
	return true;
}

double cQlsSubsets::project(const uint32_t* Na_miss, uint32_t m, double* Ra_out)
{
	if (!m) {
		memcpy(Ra_out, Ra_w.data(), sizeof(double) * N);
		return R_q;
	}
	uint32_t n = N - m;
	if (B_last && Na_last.size() == m && std::equal(Na_miss, Na_miss + m, Na_last.begin())) {
		N_reused++;
		memcpy(Ra_out, Ra_wLast.data(), sizeof(double) * n);
		return R_qLast;
	}
	double R_qs = 0;
	bool B_closed = false;
	if (Ra_cor && m <= n) {
		if (!B_ready) prepare();
		if (N_form == QLSF_RANGE) B_closed = n >= N_rank + N_SPARE && range(Na_miss, m);
		else B_closed = schur(Na_miss, m);
	}
	if (B_closed) {
		/* w = b - a (1'b) / (1'a) and q = w . y over S, as qlsProject */
		double R_1a = 0, R_1b = 0;
		for (uint32_t i = 0, k = 0; i < N; i++) {
			if (k < m && Na_miss[k] == i) { k++; continue; }
			R_1a += Ra_a[i];
			R_1b += Ra_b[i];
		}
		double R_f = R_1b / R_1a;
		for (uint32_t i = 0, k = 0, j = 0; i < N; i++) {
			if (k < m && Na_miss[k] == i) { k++; continue; }
			Ra_out[j] = Ra_b[i] - Ra_a[i] * R_f;
			R_qs += Ra_out[j++] * Ra_y[i];
		}
		N_closed++;
	} else {
		/* K_S inverted anew (or K = I) */
		std::vector<uint32_t> Na_s;
		std::vector<double> Ra_ys;
		Na_s.reserve(n);
		Ra_ys.reserve(n);
		for (uint32_t i = 0, k = 0; i < N; i++) {
			if (k < m && Na_miss[k] == i) { k++; continue; }
			Na_s.push_back(Na_rows[i]);
			Ra_ys.push_back(Ra_y[i]);
		}
		cSymMatrix* Mp_s = Ra_cor ? invertSubset(Ra_cor, Na_s.data(), n) : NULL;
		R_qs = qlsProject(Mp_s ? Mp_s->get() : NULL, Ra_ys.data(), n, Ra_out);
		delete Mp_s;
		if (Ra_cor) N_inverted++;
	}
	Na_last.assign(Na_miss, Na_miss + m);
	Ra_wLast.assign(Ra_out, Ra_out + n);
	R_qLast = R_qs;
	B_last = true;
	return R_qs;
}

void cQlsAnalysis::runWith(double** Ra_cor)
{
	/* No sample with the phenotype: an error of the input, not an empty result */
	if (!N_avail) __halt("cQlsAnalysis::run", "No sample in analysis, cannot perform (every sample misses the phenotype)");
	bool B_time = OPT_ENABLED(time) != 0, B_avail = OPT_ENABLED(avail) != 0;
	cTableExporter* Cp_out = B_time
		? new cTableExporter("simple.qls.res", "srp", "Simple QLS result", 1, 3, "TIME", "STAT", "P_QLS")
		: new cTableExporter("simple.qls.res", "rp", "Simple QLS result", 1, 2, "STAT", "P_QLS");

	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant(), N = N_avail;
	std::vector<uint32_t> Na_av;
	for (uint32_t i = 0; i < N_s; i++)
		if (Ba_avail[i]) Na_av.push_back(i);

	/* a phenotype with one value has no variance for the statistic to
	 * divide by (q is rounding noise then) */
	{
		std::vector<double> Ra_one(N, 1.0);
		double* Ra_x = Ra_one.data();
		std::vector<_xPheno>& Xa_p = Cp_IO->getPhenoInfo();
		haltExactFit(Cp_IO, &Ra_x, 1, N, Ra_y, Xa_p.empty() ? "" : Xa_p[0].S_name.c_str(), "cQlsAnalysis::run");
	}

	/* K^-1, w and q, once; the projections of --avail's subsets from them */
	cQlsSubsets C_all(Ra_cor, Na_av.data(), Ra_y, N);
	const double* Ra_w = C_all.w();
	const double R_q = C_all.q();

	/* w by data row; the males among the analysed samples (the only ones
	 * that carry Y) */
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	std::vector<double> Ra_wRow(N_s, 0.0);
	for (uint32_t i = 0; i < N; i++) Ra_wRow[Na_av[i]] = Ra_w[i];
	std::vector<uint8_t> Ba_male(N);
	for (uint32_t i = 0; i < N; i++) Ba_male[i] = carriesClass(2, Xa_s[Na_av[i]]->N_sex) ? 1 : 0;
	/* the projection over the analysed males (their position among them,
	 * by analysed index), made at the first Y variant tested */
	std::unique_ptr<cQlsSubsets> Cp_male;
	std::vector<uint32_t> Na_malePos(N, 0);
	for (uint32_t i = 0, k = 0; i < N; i++) if (Ba_male[i]) Na_malePos[i] = k++;
	/* X: a male's calls are coded 0/2, so q over every analysed sample
	 * with the males' variance (made at the first X variant); MT: every
	 * sample carries one copy, the variance twice the diploid one */
	double R_qX = -1;
	std::vector<uint8_t> Ba_hapA;

	_xMaf* Xa_m = Cp_IO->getMAF();
	const double* Ra_p = Cp_anaPPP->getPPP();
	double** Ra_imp = Cp_IO->getImputeGeno();
	float** Fa_dos = OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL;
	bool B_codes = Cp_IO->hasGenotypes() && N_s;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	int N_xChr = OPTION()->N_maxAutoChr + 1;
	double R_gate = R_geneMiss;
	bool B_remna = OPT_ENABLED(remna) != 0, B_range = OPTION()->isAssigned("pvalrange");

	/* --avail: per-variant buffers of the samples used, those left out
	 * (positions in the base of the projection) and their data rows */
	std::vector<uint32_t> Na_use, Na_miss, Na_rows;
	std::vector<double> Ra_wa, Ra_ga;
	Na_use.reserve(N);
	Na_miss.reserve(N);
	Ra_ga.reserve(N);

	cVariantBlock C_t(Cp_IO, B_codes ? KORVAN_VBLOCK : 16);
	cTimer C_tm;
	for (uint32_t v0 = 0; v0 < N_v; v0 += C_t.capacity()) {
		uint32_t N_b = std::min(C_t.capacity(), N_v - v0);
		if (B_codes) C_t.load(v0, N_b);
		for (uint32_t k = 0; k < N_b; k++) {
			uint32_t v = v0 + k;
			if (B_time) C_tm.start();
			const xVariant& X_v = Xa_v[v];
			const uint8_t* Na_g = B_codes ? C_t.codes(k) : NULL;
			double R_stat = KORVAN_NAN, R_pv = KORVAN_NAN;
			const bool B_y = X_v.N_chr != N_xChr && getChrName2(X_v.N_chr)[0] == 'Y';
			const int N_kind = chrKindOf(X_v.N_chr);
			const bool B_x = X_v.N_chr == N_xChr;
			if (B_x && R_qX < 0) R_qX = haploidQ(Ra_cor, Ra_w, Na_av.data(), Ba_male.data(), N);
			if (B_avail || B_y) {
				/* the available samples whose genotype is known: a call, or
				 * without calls an imputed value or a dosage that is not
				 * missing.  On Y the males only, whatever the mode (without
				 * --avail a missing call is 2 x the frequency, and the
				 * variant passes the --genemiss gate over the males) */
				Na_use.clear();
				Ra_ga.clear();
				uint32_t N_male = 0, N_mis = 0;
				for (uint32_t i = 0; i < N; i++) {
					uint32_t r = Na_av[i];
					double x;
					if (B_y && !Ba_male[i]) continue;
					N_male++;
					if (Na_g) {
						if (Na_g[r] == KORVAN_MISGENO) {
							N_mis++;
							if (B_avail) continue;
							x = 2.0 * Xa_m[v].R_allMaf;
						} else x = Na_g[r];
					} else if (Ra_imp) x = Ra_imp[v][r];
					else if (Fa_dos) {
						if (Fa_dos[r][v] == -9.0f) continue;
						x = Fa_dos[r][v];
					} else break;
					Na_use.push_back(i);
					Ra_ga.push_back(x);
				}
				uint32_t n = (uint32_t)Na_use.size();
				/* R_qv: q with the variance of the calls as coded */
				double R_wg = 0, R_qa = R_q, R_qv = B_x ? R_qX : (N_kind == CHRK_MT ? 2.0 * R_q : R_q);
				/* one genotype over the samples used: no test */
				bool B_var = false;
				for (uint32_t j = 1; j < n && !B_var; j++) B_var = Ra_ga[j] != Ra_ga[0];
				if (!B_var) n = 0;
				if (!B_avail && N_male && (double)N_mis / N_male > R_gate) n = 0;
				if (n == N) {
					for (uint32_t i = 0; i < N; i++) R_wg += Ra_w[i] * Ra_ga[i];
				} else if (n) {
					/* the base: every analysed sample, on Y the analysed
					 * males (made at the first Y variant tested); the
					 * positions in it of the samples left out */
					if (B_y && !Cp_male) {
						std::vector<uint32_t> Na_mr;
						std::vector<double> Ra_my;
						for (uint32_t i = 0; i < N; i++)
							if (Ba_male[i]) {
								Na_mr.push_back(Na_av[i]);
								Ra_my.push_back(Ra_y[i]);
							}
						Cp_male.reset(new cQlsSubsets(Ra_cor, Na_mr.data(), Ra_my.data(), (uint32_t)Na_mr.size()));
					}
					cQlsSubsets& C_base = B_y ? *Cp_male : C_all;
					uint32_t N_base = C_base.size();
					Na_miss.clear();
					for (uint32_t t = 0, j = 0; t < N_base; t++) {
						uint32_t N_pos = j < n ? (B_y ? Na_malePos[Na_use[j]] : Na_use[j]) : N_base;
						if (N_pos == t) j++;
						else Na_miss.push_back(t);
					}
					Ra_wa.resize(n);
					R_qa = C_base.project(Na_miss.data(), (uint32_t)Na_miss.size(), Ra_wa.data());
					for (uint32_t j = 0; j < n; j++) R_wg += Ra_wa[j] * Ra_ga[j];
					if (B_x) {
						Ba_hapA.resize(n);
						Na_rows.resize(n);
						for (uint32_t j = 0; j < n; j++) {
							Ba_hapA[j] = Ba_male[Na_use[j]];
							Na_rows[j] = Na_av[Na_use[j]];
						}
						R_qv = haploidQ(Ra_cor, Ra_wa.data(), Na_rows.data(), Ba_hapA.data(), n);
					} else R_qv = N_kind == CHRK_MT ? 2.0 * R_qa : R_qa;
				}
				if (n && B_y) {
					/* a male's call is 0 or 2: its variance is 4 f (1 - f),
					 * f the frequency of the males' values, twice that of a
					 * diploid call at f */
					double R_s = 0;
					for (uint32_t j = 0; j < n; j++) R_s += Ra_ga[j];
					qlsStat(R_wg, R_s / (2.0 * n), 2.0 * R_qa, &R_stat, &R_pv);
				} else if (n) qlsStat(R_wg, Ra_p[v], R_qv, &R_stat, &R_pv);
			} else {
				/* missing rate over the dataset's samples */
				double R_rate = 0;
				if (Na_g) {
					uint32_t N_mis = 0;
					for (uint32_t r = 0; r < N_s; r++) N_mis += Na_g[r] == KORVAN_MISGENO;
					R_rate = (double)N_mis / N_s;
				}
				/* the same genotype in every analysed sample with a call
				 * (or every value, for imputed genotypes and dosages) is
				 * collinear with the mean P removes: no test */
				bool B_var = false;
				{
					double R_g0 = KORVAN_NAN;
					for (uint32_t i = 0; i < N && !B_var; i++) {
						uint32_t r = Na_av[i];
						double x;
						if (Ra_imp) x = Ra_imp[v][r];
						else if (Fa_dos) {
							if (Fa_dos[r][v] == -9.0f) continue;
							x = Fa_dos[r][v];
						} else if (Na_g) {
							if (Na_g[r] == KORVAN_MISGENO) continue;
							x = Na_g[r];
						} else break;
						if (std::isnan(R_g0)) R_g0 = x;
						else B_var = x != R_g0;
					}
				}
				if (R_rate <= R_gate && B_var) {
					double R_wg = 0;
					if (Ra_imp) {
						const double* Ra_g = Ra_imp[v];
						for (uint32_t i = 0; i < N; i++) R_wg += Ra_w[i] * Ra_g[Na_av[i]];
					} else if (Fa_dos) {
						for (uint32_t i = 0; i < N; i++) {
							float F_g = Fa_dos[Na_av[i]][v];
							R_wg += F_g == -9.0f ? 0.0 : Ra_w[i] * F_g;
						}
					} else if (Na_g) {
						/* codes 0, 1, 2 by value, a missing one (low bits 3)
						 * by 2 x the frequency (on X too: a male's calls are
						 * coded 0/2, a sample of unknown sex is diploid) */
						static const double Ra_lut[4] = { 0.0, 1.0, 2.0, 0.0 };
						double R_known = 0, R_mis = 0;
						for (uint32_t r = 0; r < N_s; r++) {
							uint8_t c = Na_g[r];
							R_known += Ra_wRow[r] * Ra_lut[c & 3];
							R_mis += c == KORVAN_MISGENO ? Ra_wRow[r] : 0.0;
						}
						R_wg = R_known + R_mis * 2.0 * Xa_m[v].R_allMaf;
					}
					qlsStat(R_wg, Ra_p[v], B_x ? R_qX : (N_kind == CHRK_MT ? 2.0 * R_q : R_q), &R_stat, &R_pv);
				}
			}
			if ((B_remna && std::isnan(R_pv)) || (B_range && !pvalInRange(OPT_RANGE(pvalrange), R_pv))) continue;
			if (B_time) Cp_out->writeVariant(&X_v, C_tm.getReadable(), R_stat, R_pv);
			else Cp_out->writeVariant(&X_v, R_stat, R_pv);
		}
	}
	delete Cp_out;
	__verbose(1, "cQlsAnalysis::run", "--avail subsets: [%u] by the closed forms, [%u] inverted, [%u] as the previous variant's (K rank [%u] of [%u])\n",
		C_all.N_closed, C_all.N_inverted, C_all.N_reused, C_all.rank(), C_all.size());
}

} // namespace PRAXEL
