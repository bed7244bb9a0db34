// Statistics of one gene for the gene-level tests (see analyses/gstest.h):
// CMC and collapsing (burden of carriers and of weighted allele counts),
// family CMC (Hotelling T^2 or a 2 x 2 test of collapsed variables,
// corrected for relatedness), Pedgene (burden and kernel scores of Schaid
// et al. 2013), KBAC (Liu and Leal 2010), the variable-threshold test
// (Price et al. 2010) and its family form, and the weighted-sum test
// (Madsen and Browning 2009).  Each returns its values and changes nothing
// but the vectors handed in to be rescaled; a statistic that is not formed
// is NaN.  The permutation tests draw from a stream of the C library's
// generator family seeded, once per gene and test, by its shared rand()
// (the seeds are drawn in gene order before the genes run).
#include "analyses/gstest.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_sexchr.h"
#include "utils/davies.h"
#include "utils/eigen.h"
#include "utils/exacttest.h"
#include "utils/gemm.h"
#include "utils/memmgr.h"
#include "utils/mvnorm.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/svd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>

namespace PRAXEL {

double cGSTestAnalysis::_getCMC(const std::vector<char>& M_mask, std::vector<double>& Ra_x, double* Rp_stat) const
{
	uint32_t N = (uint32_t)Ra_x.size();
	/* The weighted carrier frequency f and its complement 1 - f, the
	 * weight of the non-carriers, each summed over its own samples: the
	 * weights are 0 for the non-founders of a pedigree with unrelated
	 * founders (anyone's relatedness to the founders sums to 1, so the
	 * founders' indicator solves Phi a = 1), so a gene whose only
	 * non-carriers are children has 1 - f = 0, which the subtraction from
	 * 1 gives as a rounding residue (and a statistic of 1e14).  A sum
	 * within rounding of the weights counts as 0 */
	/* An indicator between 0 and 1 (a sample that carries no Y, at the
	 * males' mean) counts to both in its proportions */
	double f = 0, f0 = 0, R_abs = 0;
	for (uint32_t i = 0; i < N; i++)
		if (M_mask[i]) {
			double a = V_phiInvOneScaled[i];
			R_abs += fabs(a);
			if (Ra_x[i] != 0) f += a * Ra_x[i];
			if (Ra_x[i] != 1) f0 += a * (1.0 - Ra_x[i]);
		}
	double R_eps = 1e-12 * R_abs;
	if (!(f0 > R_eps)) {
		*Rp_stat = std::numeric_limits<double>::infinity();
		return 1;
	}
	/* no weighted carrier: the indicator has no variance, no statistic */
	if (!(f > R_eps)) {
		*Rp_stat = KORVAN_NAN;
		return -9;
	}
	double R_sd = sqrt(f * f0), T = 0;
	for (uint32_t i = 0; i < N; i++)
		if (M_mask[i]) {
			Ra_x[i] /= R_sd;
			T += V_yCentred[i] * Ra_x[i];
		}
	*Rp_stat = T * T / R_qlsVar;
	return std::isnan(*Rp_stat) ? -9 : PVchisqCell(*Rp_stat, 1);
}

double cGSTestAnalysis::_getCollapsing(const std::vector<char>& M_mask, std::vector<double>& Ra_x, double* Rp_stat,
	double* Rp_score) const
{
	if (!Rp_stat) __halt_format("cGSTestAnalysis::_getCollapsing", SYST_NULL_CLPGENO);
	uint32_t N = (uint32_t)Ra_x.size(), n = 0;
	double R_s = 0, R_ss = 0;
	for (uint32_t i = 0; i < N; i++)
		if (M_mask[i]) {
			n++;
			R_s += Ra_x[i];
			R_ss += Ra_x[i] * Ra_x[i];
		}
	double R_m = R_s / n, R_sd = sqrt((R_ss - 2 * R_m * R_s + n * R_m * R_m) / (n - 1));
	if (std::isnan(R_sd)) return -9;
	double T = 0;
	for (uint32_t i = 0; i < N; i++)
		if (M_mask[i]) {
			Ra_x[i] /= R_sd;
			T += V_yCentred[i] * Ra_x[i];
		}
	if (Rp_score) *Rp_score = T;
	*Rp_stat = T * T / R_qlsVar;
	return std::isnan(*Rp_stat) ? -9 : PVchisqCell(*Rp_stat, 1);
}

/* Covariance of the rows of a k x n matrix (row-major), divisor n - 1 */
static void rowCov(const std::vector<double>& Ra_m, uint32_t k, uint32_t n, std::vector<double>& Ra_mean,
	std::vector<double>& Ra_cov)
{
	Ra_mean.assign(k, 0.0);
	Ra_cov.assign((size_t)k * k, 0.0);
	for (uint32_t a = 0; a < k; a++) {
		const double* r = Ra_m.data() + (size_t)a * n;
		Ra_mean[a] = std::accumulate(r, r + n, 0.0) / n;
	}
	for (uint32_t a = 0; a < k; a++)
		for (uint32_t b = 0; b <= a; b++) {
			const double* ra = Ra_m.data() + (size_t)a * n;
			const double* rb = Ra_m.data() + (size_t)b * n;
			double s = 0;
			for (uint32_t i = 0; i < n; i++) s += (ra[i] - Ra_mean[a]) * (rb[i] - Ra_mean[b]);
			Ra_cov[(size_t)a * k + b] = Ra_cov[(size_t)b * k + a] = s / (n - 1);
		}
}

void cGSTestAnalysis::_getPEDCMC(const xGeneData& X_g, xPedcmcRes& X_r) const
{
	uint32_t N = X_g.N, K = X_g.size();
	double R_rare = R_rareMaf;
	double* Ra_y0 = Cp_IO->getPhenotypes()[0];
	uint32_t N_common = 0;
	for (uint32_t u = 0; u < K; u++) N_common += X_g.Ra_maf[u] >= R_rare;
	bool B_rare = N_common < K;
	uint32_t k = N_common + (B_rare ? 1 : 0);
	uint32_t nCa = N_case, nCt = N_ctrl;

	/* Case and control matrices: a row per common variant, one row for
	 * all rare ones (1 for a present, non-zero genotype) */
	std::vector<double> Ra_ca((size_t)k * nCa, 0.0), Ra_ct((size_t)k * nCt, 0.0);
	std::vector<char> Ba_car(N, 0);
	std::vector<int32_t> Na_col(N, -1);
	std::vector<char> Ba_isCase(N, 0);
	uint32_t ia = 0, ib = 0;
	for (uint32_t j = 0; j < N; j++) {
		double v = Ra_y0[Na_ana[j]];
		if (v == 1.0) Na_col[j] = (int32_t)ia++, Ba_isCase[j] = 1;
		else if (v == 0.0) Na_col[j] = (int32_t)ib++;
	}
	if (ia > nCa || ib > nCt)
		__halt("cGSTestAnalysis::_getPEDCMC", "SYSERR: Too large rowIdx on PEDCMC case[%d>%d] or ctrl[%d>%d]", (int)ia,
			(int)nCa, (int)ib, (int)nCt);
	uint32_t N_row = 0;
	for (uint32_t u = 0; u < K; u++) {
		bool B_common = X_g.Ra_maf[u] >= R_rare;
		uint32_t r = B_common ? N_row++ : N_common;
		if (r >= k) __halt_format("cGSTestAnalysis::_getPEDCMC", SYST_INVL_PEDCMCIDX, (int)r, (int)k);
		const double* g = X_g.row(u);
		const uint8_t* m = X_g.Ba_miss.data() + (size_t)u * N;
		for (uint32_t j = 0; j < N; j++) {
			if (Na_col[j] < 0) continue;
			double* Ra_cell = (Ba_isCase[j] ? Ra_ca.data() + (size_t)r * nCa : Ra_ct.data() + (size_t)r * nCt) + Na_col[j];
			if (B_common) {
				*Ra_cell = g[j];
				if (g[j] > 0) Ba_car[j] = 1;
			} else if (!m[j] && g[j] != 0) {
				*Ra_cell = 1;
				Ba_car[j] = 1;
			}
		}
	}
	X_r.N_caMa = X_r.N_ctMa = X_r.N_caMi = X_r.N_ctMi = 0;
	for (uint32_t j = 0; j < N; j++) {
		if (Na_col[j] < 0) continue;
		if (Ba_isCase[j]) (Ba_car[j] ? X_r.N_caMa : X_r.N_caMi)++;
		else (Ba_car[j] ? X_r.N_ctMa : X_r.N_ctMi)++;
	}
	X_r.N_kind = -1;
	X_r.R_df = X_r.R_stat = X_r.R_p = KORVAN_NAN;
	/* Too few cases or controls: no test */
	if (nCa < 2 || nCt < 2) return;

	/* q = z' Phi z over the observed phenotypes, z = binY - nCase / n
	 * (formed once by run()) */
	double R_n = (double)nCa + nCt, q = R_pedcmcQ;
	double R_h = nCa * (double)nCt / R_n;

	if (k >= 2) {
		std::vector<double> Ra_m1, Ra_m0, Ra_s1, Ra_s0;
		rowCov(Ra_ca, k, nCa, Ra_m1, Ra_s1);
		rowCov(Ra_ct, k, nCt, Ra_m0, Ra_s0);
		double** Ra_sp = _sseMatrix(k, k);
		for (uint32_t a = 0; a < k; a++)
			for (uint32_t b = 0; b < k; b++)
				Ra_sp[a][b] = ((nCa - 1) * Ra_s1[(size_t)a * k + b] + (nCt - 1) * Ra_s0[(size_t)a * k + b]) / (R_n - 2);
		double** Ra_inv = NULL;
		uint32_t N_rank = 0;
		SVDinverse(Ra_sp, k, &Ra_inv, &N_rank);
		double T2 = 0;
		for (uint32_t a = 0; a < k; a++)
			for (uint32_t b = 0; b < k; b++) T2 += (Ra_m1[a] - Ra_m0[a]) * Ra_inv[a][b] * (Ra_m1[b] - Ra_m0[b]);
		deallocMatrix(Ra_sp, k, (void*)1);
		deallocMatrix(Ra_inv, k, (void*)1);
		X_r.R_stat = R_h * R_h * T2 / q;
		X_r.R_df = N_rank;
		X_r.N_kind = 2;
		X_r.R_p = PVchisqCell(X_r.R_stat, N_rank);
		return;
	}
	/* One collapsed variable: the 2 x 2 table of carriers, on 1 df */
	uint32_t a = 0, b = 0;
	for (uint32_t j = 0; j < nCa; j++) a += Ra_ca[j] != 0;
	for (uint32_t j = 0; j < nCt; j++) b += Ra_ct[j] != 0;
	unsigned int N_which = 0;
	double R_v = test2x2_PEDCMC(a, b, nCa - a, nCt - b, 1, &N_which);
	double x = R_v;
	if (N_which == 1) x = R_v <= 0 ? std::numeric_limits<double>::infinity() : qgamma(R_v, 0.5, 2.0, 0, 0);
	X_r.N_kind = (int)N_which;
	X_r.R_stat = R_h / q * x;
	X_r.R_df = 1;
	X_r.R_p = PVchisqCell(X_r.R_stat, 1);
}

void cGSTestAnalysis::_getPedgene(const xGeneData& X_g, double R_c, double* Rp_bdStat, double* Rp_bdP,
	double* Rp_knStat, double* Rp_knP) const
{
	uint32_t N = X_g.N, m = X_g.size();
	/* a genotype stands in each of its sample's slots: G y sums them */
	const double* y = V_ySum.data();
	/* Centred rows, their norms; a monomorphic row has none and gets zero
	 * rows in R and C */
	std::vector<double> Ra_c((size_t)m * N), Ra_nrm(m), Ra_u(m), Ra_t(m);
	for (uint32_t j = 0; j < m; j++) {
		const double* g = X_g.row(j);
		double R_mn = std::accumulate(g, g + N, 0.0) / N, s = 0, ty = 0;
		double* c = Ra_c.data() + (size_t)j * N;
		for (uint32_t i = 0; i < N; i++) {
			c[i] = g[i] - R_mn;
			s += c[i] * c[i];
			ty += g[i] * y[i];
		}
		Ra_nrm[j] = sqrt(s);
		double f = X_g.Ra_maf[j];
		Ra_u[j] = Ra_nrm[j] > 0 ? X_g.Ra_w[j] * sqrt(f * (1 - f)) : 0.0;
		Ra_t[j] = X_g.Ra_w[j] * ty;
	}
	double** Ra_C = _sseSymMat(m);
	double e = 0;
	for (uint32_t j = 0; j < m; j++)
		for (uint32_t k = 0; k <= j; k++) {
			double R = 0;
			if (Ra_u[j] != 0 && Ra_u[k] != 0) {
				const double* a = Ra_c.data() + (size_t)j * N;
				const double* b = Ra_c.data() + (size_t)k * N;
				double s = 0;
				for (uint32_t i = 0; i < N; i++) s += a[i] * b[i];
				R = s / (Ra_nrm[j] * Ra_nrm[k]);
			}
			Ra_C[j][k] = R_c * Ra_u[j] * Ra_u[k] * R;
			e += j == k ? Ra_C[j][k] : 2 * Ra_C[j][k];
		}
	double d = std::accumulate(Ra_t.begin(), Ra_t.end(), 0.0);
	double Z = d / sqrt(e);
	*Rp_bdStat = Z;
	*Rp_bdP = std::isnan(Z) ? KORVAN_NAN : PVchisqCell(Z * Z, 1);
	if (m < 2) {
		*Rp_knStat = Z * Z;
		*Rp_knP = *Rp_bdP;
		deallocMatrix(Ra_C, m, (void*)1);
		return;
	}
	double Q = 0;
	for (uint32_t j = 0; j < m; j++) Q += Ra_t[j] * Ra_t[j];
	*Rp_knStat = Q;
	double* Ra_l = EIGENDECOMPOSITION(Ra_C, (int)m);
	deallocMatrix(Ra_C, m, (void*)1);
	/* Davies faults with -1 or NaN: any value outside [0, 1] switches to
	 * the saddlepoint approximation */
	double p = daviesRel(Q, Ra_l, m);
	if (!(p >= 0 && p <= 1)) p = pchisqsum(Q, 1, Ra_l, m, 0, 2);
	free(Ra_l);
	*Rp_knP = p >= 0 && p <= 1 ? p : KORVAN_NAN;
}

namespace {

/* The KBAC statistic of a labelling over the carrier patterns.  The
 * hypergeometric weights depend only on (x, n): patterns of one size n
 * share a table of them, filled on first use */
struct xKbac {
	uint32_t	nCase, nCtrl, U;
	std::vector<uint32_t>	Na_n;		/* samples per pattern */
	std::vector<uint32_t>	Na_x;		/* cases per pattern (work) */
	std::map<uint32_t, std::vector<double>>	Xm_w0, Xm_w1;
	std::vector<double*>	Rp_w0, Rp_w1;	/* each pattern's table */
	char		B_two;

	void		prepare()
	{
		Rp_w0.resize(U);
		Rp_w1.resize(U);
		for (uint32_t u = 0; u < U; u++) {
			uint32_t n = Na_n[u];
			std::vector<double>& A = Xm_w0[n];
			std::vector<double>& B = Xm_w1[n];
			if (A.empty()) A.assign(n + 1, KORVAN_NAN), B.assign(n + 1, KORVAN_NAN);
		}
		for (uint32_t u = 0; u < U; u++) {
			Rp_w0[u] = Xm_w0[Na_n[u]].data();
			Rp_w1[u] = Xm_w1[Na_n[u]].data();
		}
	}
	double stat()
	{
		double K0 = 0, K1 = 0;
		uint32_t N_all = nCase + nCtrl;
		for (uint32_t u = 0; u < U; u++) {
			uint32_t n = Na_n[u], x = Na_x[u];
			double& w0 = Rp_w0[u][x];
			if (std::isnan(w0)) w0 = phyper(x, n, N_all - n, nCase, 1, 0);
			K0 += ((double)x / nCase - (double)(n - x) / nCtrl) * w0;
			if (B_two) {
				uint32_t x1 = n - x;
				double& w1 = Rp_w1[u][x1];
				if (std::isnan(w1)) w1 = phyper(x1, n, N_all - n, nCtrl, 1, 0);
				K1 += ((double)x1 / nCtrl - (double)(n - x1) / nCase) * w1;
			}
		}
		return B_two ? std::max(K0, K1) : K0;
	}
};

} // namespace

cPermStream::cPermStream(uint32_t N_seed)
{
	memset(&X_rd, 0, sizeof(X_rd));
	memset(S_state, 0, sizeof(S_state));
	initstate_r(N_seed, S_state, sizeof(S_state), &X_rd);
}

uint32_t cPermStream::next(uint32_t N_mod)
{
	int32_t N_r = 0;
	random_r(&X_rd, &N_r);
	/* the 31-bit value scaled to [0, N_mod) */
	return (uint32_t)(((uint64_t)(uint32_t)N_r * N_mod) >> 31);
}

bool cGSTestAnalysis::_sexStrata(const xGeneData& X_g, const std::vector<uint32_t>& Na_pos,
	std::vector<std::vector<uint32_t>>& Na_str, std::vector<uint32_t>& Na_cs) const
{
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	bool B_sex = false;
	for (uint32_t v : X_g.Na_vrt) {
		int k = chrKindOf(Xa_v[v].N_chr);
		B_sex |= k == CHRK_X || k == CHRK_Y;
	}
	if (!B_sex) return false;
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	Na_str.assign(3, std::vector<uint32_t>());
	Na_cs.assign(3, 0);
	for (uint32_t i = 0; i < (uint32_t)Na_pos.size(); i++) {
		int8_t N_sex = Xa_s[Na_ana[Na_pos[i]]]->N_sex;
		int c = N_sex == 1 ? 0 : (N_sex == 2 ? 1 : 2);
		Na_str[c].push_back(i);
		Na_cs[c] += Cp_binY[Na_pos[i]] == 1.0;
	}
	return true;
}

/* One permutation within the strata: each stratum's case count of its
 * positions by a partial Fisher-Yates shuffle, H_case(i) for each drawn */
template <typename F>
static void drawWithinStrata(cPermStream& C_rng, std::vector<std::vector<uint32_t>>& Na_str,
	const std::vector<uint32_t>& Na_cs, F H_case)
{
	for (size_t s = 0; s < Na_str.size(); s++) {
		std::vector<uint32_t>& P = Na_str[s];
		uint32_t n = (uint32_t)P.size();
		for (uint32_t k = 0; k < Na_cs[s]; k++) {
			uint32_t j = k + C_rng.next(n - k);
			std::swap(P[k], P[j]);
			H_case(P[k]);
		}
	}
}

double cGSTestAnalysis::_getKBAC(const xGeneData& X_g, uint32_t B, double R_alpha, char B_twoSide, uint32_t N_seed) const
{
	/* KBAC divides by both counts */
	if (!N_case || !N_ctrl) return KORVAN_NAN;
	uint32_t N = X_g.N, m = X_g.size();
	/* Samples with an observed phenotype only: a sample kept with a
	 * missing one is neither case nor control */
	std::vector<uint32_t> Na_pos;
	for (uint32_t j = 0; j < N; j++)
		if (Cp_binY[j] == 0.0 || Cp_binY[j] == 1.0) Na_pos.push_back(j);
	uint32_t n = (uint32_t)Na_pos.size();

	/* Pattern codes */
	std::vector<double> Ra_code(n);
	const double R_lim = 3486784401.0;
	for (uint32_t i = 0; i < n; i++) {
		uint32_t j = Na_pos[i];
		double L = 0, R = 0;
		uint32_t o = 0, t = 0;
		for (uint32_t v = 0; v < m; v++) {
			double g = X_g.row(v)[j];
			if (g == -9 || !(g >= 1)) continue;
			R += pow(3.0, (double)v - (double)o) * g;
			if (R >= R_lim) {
				R -= R_lim;
				L += 1;
				o = o + t + 1;
				t = 0;
			} else t++;
		}
		Ra_code[i] = L + R * 1e-10;
	}
	/* Dense ranks; the wildtype (code 0) is no pattern */
	std::vector<uint32_t> Na_ord(n);
	std::iota(Na_ord.begin(), Na_ord.end(), 0);
	std::sort(Na_ord.begin(), Na_ord.end(), [&](uint32_t a, uint32_t b) { return Ra_code[a] < Ra_code[b]; });
	std::vector<int32_t> Na_pat(n, -1);
	xKbac X;
	X.nCase = N_case;
	X.nCtrl = N_ctrl;
	X.B_two = B_twoSide;
	int32_t N_rank = -1;
	double R_prev = KORVAN_NAN;
	std::vector<uint32_t> Na_car, Na_carPat;
	for (uint32_t r = 0; r < n; r++) {
		uint32_t i = Na_ord[r];
		if (Ra_code[i] == 0) continue;
		if (!(Ra_code[i] == R_prev)) {
			N_rank++;
			X.Na_n.push_back(0);
			R_prev = Ra_code[i];
		}
		X.Na_n[N_rank]++;
		Na_pat[i] = N_rank;
	}
	X.U = (uint32_t)X.Na_n.size();
	if (!X.U) return 1;
	X.prepare();
	for (uint32_t i = 0; i < n; i++)
		if (Na_pat[i] >= 0) {
			Na_car.push_back(i);
			Na_carPat.push_back((uint32_t)Na_pat[i]);
		}
	/* Observed labelling */
	X.Na_x.assign(X.U, 0);
	for (size_t c = 0; c < Na_car.size(); c++)
		if (Cp_binY[Na_pos[Na_car[c]]] == 1.0) X.Na_x[Na_carPat[c]]++;
	double R_obs = X.stat();
	if (std::isnan(R_obs)) __halt("cGSTestAnalysis::_getKBAC", "**Error KBAC statistic (Error code -5)");
	/* The statistic is discrete: labellings that tie the observed one
	 * count, but the same terms summed in another pattern order differ in
	 * the last bits.  Each term is at most n_u (1/nCase + 1/nCtrl) in
	 * size, so a difference below 1e-10 of their sum over the patterns is
	 * a tie (rounding stays near U 1e-16 of it) */
	double R_tol = 0;
	for (uint32_t u = 0; u < X.U; u++) R_tol += X.Na_n[u];
	R_tol *= 1e-10 * (1.0 / N_case + 1.0 / N_ctrl);

	/* Permutations: nCase positions taken by a partial Fisher-Yates shuffle
	 * of the positions, from the gene's stream; the cases drawn count into
	 * their patterns (slot U collects the wildtype) */
	cPermStream C_rng(N_seed);
	std::vector<uint32_t> Na_perm(n), Na_slot(n, X.U);
	std::iota(Na_perm.begin(), Na_perm.end(), 0);
	for (size_t q = 0; q < Na_car.size(); q++) Na_slot[Na_car[q]] = Na_carPat[q];
	X.Na_x.resize(X.U + 1);
	/* a gene on X or Y: the cases permuted within each sex, so that a
	 * pattern that differs by sex (a male carries one copy; on Y only a
	 * male carries any) cannot stand in for sex */
	std::vector<std::vector<uint32_t>> Na_str;
	std::vector<uint32_t> Na_cs;
	const bool B_str = _sexStrata(X_g, Na_pos, Na_str, Na_cs);
	uint64_t c = 0;
	for (uint32_t b = 1; b <= B; b++) {
		std::fill(X.Na_x.begin(), X.Na_x.end(), 0);
		if (B_str) drawWithinStrata(C_rng, Na_str, Na_cs, [&](uint32_t i) { X.Na_x[Na_slot[i]]++; });
		else
			for (uint32_t k = 0; k < N_case; k++) {
				uint32_t j = k + C_rng.next(n - k);
				std::swap(Na_perm[k], Na_perm[j]);
				X.Na_x[Na_slot[Na_perm[k]]]++;
			}
		if (!(X.stat() < R_obs - R_tol)) c++;
		if (R_alpha < 1 && b % 5000 == 0) {
			double p = (c + 1.0) / (b + 1.0), sd = sqrt(p * (1 - p) / b);
			if (R_alpha < p - 6 * sd) return p;
		}
	}
	return (c + 1.0) / (B + 1.0);
}

void cGSTestAnalysis::_vtScores(const xGeneData& X_g, uint32_t N_k0, uint32_t N_k1, std::vector<double>& Ra_rep,
	std::vector<double>& Ra_var) const
{
	uint32_t N = X_g.N, K = X_g.size(), S = N_vtPerm;
	if (!N_k0) {
		Ra_rep.assign((size_t)K * S, 0.0);
		Ra_var.assign(K, 0.0);
	}
	const double* Ra_p = Ra_vtPerm.data();
	for (uint32_t u = 0; u < K; u++) {
		const double* g = X_g.row(u);
		double* Ra_o = Ra_rep.data() + (size_t)u * S;
		double R_ss = 0;
		for (uint32_t j = 0; j < N; j++) {
			double v = g[j];
			if (v == 0) continue;
			R_ss += v * v;
			const double* Ra_r = Ra_p + (size_t)j * S;
			for (uint32_t k = N_k0; k < N_k1; k++) Ra_o[k] += (Ra_r[k] - R_vtMean) * v;
		}
		/* over the sample's NP slots */
		if (!N_k0) Ra_var[u] = R_ss * N_np;
	}
}

double getVT(uint32_t S, const double* Ra_maf, uint32_t K, const std::vector<double>& Ra_thr, const double* Ra_rep,
	uint32_t N_repStride, const double* Ra_var, double* Rp_thr, double* Rp_stat)
{
	std::vector<double> Ra_acc(S, 0.0), Ra_best(S, -std::numeric_limits<double>::infinity());
	double V = 0, R_arg = KORVAN_NAN;
	for (double t : Ra_thr) {
		for (uint32_t u = 0; u < K; u++) {
			if (Ra_maf[u] != t) continue;
			const double* r = Ra_rep + (size_t)u * N_repStride;
			for (uint32_t k = 0; k < S; k++) Ra_acc[k] += r[k];
			V += Ra_var[u];
		}
		double R_sd = sqrt(V);
		for (uint32_t k = 0; k < S; k++) {
			double z = Ra_acc[k] / R_sd;
			if (z > Ra_best[k]) {
				Ra_best[k] = z;
				if (!k) R_arg = t;
			}
		}
	}
	*Rp_thr = R_arg;
	*Rp_stat = Ra_best[0];
	if (S < 2) return KORVAN_NAN;
	uint32_t c = 0;
	for (uint32_t k = 1; k < S; k++) c += Ra_best[k] > Ra_best[0];
	return (1.0 + c) / S;
}

double cGSTestAnalysis::_getFamVT(const xGeneData& X_g) const
{
	uint32_t N = X_g.N, m = X_g.size();
	if (!m) return KORVAN_NAN;
	/* Variants by frequency, smallest first (ties in gene order) */
	std::vector<uint32_t> Na_o(m);
	std::iota(Na_o.begin(), Na_o.end(), 0);
	std::stable_sort(Na_o.begin(), Na_o.end(), [&](uint32_t a, uint32_t b) { return X_g.Ra_maf[a] < X_g.Ra_maf[b]; });
	/* P g of each variant: with P itself, one pooled product of P with
	 * the gene's genotypes (P symmetric: its rows stand for its columns) */
	std::vector<double> Ra_pg((size_t)m * N, 0.0);
	if (N_np == 1 && !Cp_P.empty()) {
		std::vector<double> Ra_c((size_t)N * m, 0.0);
		std::vector<double*> Ra_p(N), Ra_o(N), Ra_g(m);
		for (uint32_t i = 0; i < N; i++) {
			Ra_p[i] = (double*)Cp_P.data() + (size_t)i * N;
			Ra_o[i] = Ra_c.data() + (size_t)i * m;
		}
		for (uint32_t a = 0; a < m; a++) Ra_g[a] = (double*)X_g.row(Na_o[a]);
		xGemmArg X = { Ra_p.data(), 'n', Ra_g.data(), 't', N, m, N, Ra_o.data(), false };
		poolRowsProduct(X);
		for (uint32_t i = 0; i < N; i++)
			for (uint32_t a = 0; a < m; a++) Ra_pg[(size_t)a * N + i] = Ra_c[(size_t)i * m + a];
	} else
		for (uint32_t a = 0; a < m; a++) _applyP(X_g.row(Na_o[a]), Ra_pg.data() + (size_t)a * N);
	/* E, its two-dimensional prefix sums C, and the cumulative T */
	std::vector<double> E((size_t)m * m), C((size_t)m * m), T(m);
	for (uint32_t a = 0; a < m; a++) {
		const double* ga = X_g.row(Na_o[a]);
		double wa = X_g.Ra_w[Na_o[a]];
		for (uint32_t b = 0; b < m; b++) {
			const double* pb = Ra_pg.data() + (size_t)b * N;
			double s = 0;
			for (uint32_t i = 0; i < N; i++) s += ga[i] * pb[i];
			E[(size_t)a * m + b] = wa * X_g.Ra_w[Na_o[b]] * s;
		}
		double s = 0;
		for (uint32_t i = 0; i < N; i++) s += ga[i] * Ra_yP[i];
		T[a] = wa * s + (a ? T[a - 1] : 0.0);
	}
	for (uint32_t i = 0; i < m; i++)
		for (uint32_t j = 0; j < m; j++)
			C[(size_t)i * m + j] = E[(size_t)i * m + j] + (i ? C[(size_t)(i - 1) * m + j] : 0) +
				(j ? C[(size_t)i * m + j - 1] : 0) - (i && j ? C[(size_t)(i - 1) * m + j - 1] : 0);
	/* A cumulative sum without variance (leading monomorphic variants)
	 * has no z: it is left out */
	std::vector<uint32_t> Na_k;
	for (uint32_t i = 0; i < m; i++)
		if (C[(size_t)i * m + i] > 0) Na_k.push_back(i);
	uint32_t n = (uint32_t)Na_k.size();
	if (!n) return KORVAN_NAN;
	double Zmax = 0;
	double** Ra_R = _sseSymMat(n);
	for (uint32_t a = 0; a < n; a++) {
		uint32_t i = Na_k[a];
		Zmax = std::max(Zmax, fabs(T[i] / sqrt(C[(size_t)i * m + i])));
		for (uint32_t b = 0; b <= a; b++) {
			uint32_t j = Na_k[b];
			Ra_R[a][b] = C[(size_t)i * m + j] / sqrt(C[(size_t)i * m + i] * C[(size_t)j * m + j]);
		}
	}
	double R_in = pmnorm(Zmax, n, Ra_R);
	deallocMatrix(Ra_R, n, (void*)1);
	/* 0 with a positive bound is the rule's invalid-input answer */
	if (std::isnan(R_in) || (R_in <= 0 && Zmax > 0)) return KORVAN_NAN;
	return std::min(1.0, std::max(0.0, 1.0 - R_in));
}

void cGSTestAnalysis::_getWSUM(const xGeneData& X_g, double* Rp_z, double* Rp_p, uint32_t N_seed) const
{
	*Rp_z = *Rp_p = KORVAN_NAN;
	uint32_t N = X_g.N, K = X_g.size(), B = N_perm;
	std::vector<uint32_t> Na_pos;
	for (uint32_t j = 0; j < N; j++)
		if (Cp_binY[j] == 0.0 || Cp_binY[j] == 1.0) Na_pos.push_back(j);
	uint32_t n = (uint32_t)Na_pos.size();
	if (!n || !N_case || B < 2) return;

	/* Labels of the permutations: nCase distinct positions each */
	std::vector<char> Ba_lab((size_t)B * n, 0);
	cPermStream C_rng(N_seed);
	std::vector<uint32_t> Na_perm(n);
	std::iota(Na_perm.begin(), Na_perm.end(), 0);
	/* a gene on X or Y: the cases permuted within each sex (a male's
	 * scores differ from a female's whatever the trait) */
	std::vector<std::vector<uint32_t>> Na_str;
	std::vector<uint32_t> Na_cs;
	const bool B_str = _sexStrata(X_g, Na_pos, Na_str, Na_cs);
	for (uint32_t k = 0; k < B; k++) {
		char* L = Ba_lab.data() + (size_t)k * n;
		if (B_str) {
			drawWithinStrata(C_rng, Na_str, Na_cs, [&](uint32_t i) { L[i] = 1; });
			continue;
		}
		for (uint32_t c = 0; c < N_case; c++) {
			uint32_t j = c + C_rng.next(n - c);
			std::swap(Na_perm[c], Na_perm[j]);
			L[Na_perm[c]] = 1;
		}
	}
	/* Per variant: present carriers (position, genotype) and the missing
	 * positions; the present count and the controls' allele sums follow */
	struct xCar { uint32_t i; double g; };
	std::vector<std::vector<xCar>> Xa_car(K);
	std::vector<std::vector<uint32_t>> Na_mis(K);
	std::vector<uint32_t> Na_nPres(K, 0);
	std::vector<char> Ba_case(n);
	for (uint32_t i = 0; i < n; i++) Ba_case[i] = Cp_binY[Na_pos[i]] == 1.0;
	std::vector<char> Ba_carAny(n, 0);
	for (uint32_t u = 0; u < K; u++) {
		const double* g = X_g.row(u);
		const uint8_t* m = X_g.Ba_miss.data() + (size_t)u * N;
		for (uint32_t i = 0; i < n; i++) {
			uint32_t j = Na_pos[i];
			if (m[j]) Na_mis[u].push_back(i);
			else {
				Na_nPres[u]++;
				if (g[j] != 0) {
					Xa_car[u].push_back({ i, g[j] });
					Ba_carAny[i] = 1;
				}
			}
		}
	}
	std::vector<uint32_t> Na_carIdx;
	std::vector<int32_t> Na_slot(n, -1);
	for (uint32_t i = 0; i < n; i++)
		if (Ba_carAny[i]) Na_slot[i] = (int32_t)Na_carIdx.size(), Na_carIdx.push_back(i);
	uint32_t N_c = (uint32_t)Na_carIdx.size();
	std::vector<double> Ra_score(N_c), Ra_rank(N_c);
	std::vector<uint32_t> Na_ord(N_c);

	/* Rank sum of the labelled positions for labelling L (NULL: the
	 * observed cases).  Scores are 0 outside the carriers; ties take their
	 * mid-rank, so the sum does not depend on the order of tied samples */
	auto rankSum = [&](const char* L) {
		std::fill(Ra_score.begin(), Ra_score.end(), 0.0);
		for (uint32_t u = 0; u < K; u++) {
			uint32_t nc = 0;
			double ms = 0;
			if (!L) {
				for (uint32_t i = 0; i < n; i++) nc += !Ba_case[i];
				for (uint32_t i : Na_mis[u]) nc -= !Ba_case[i];
				for (const xCar& c : Xa_car[u]) ms += Ba_case[c.i] ? 0 : c.g;
			} else {
				nc = n - N_case;
				for (uint32_t i : Na_mis[u]) nc -= !L[i];
				for (const xCar& c : Xa_car[u]) ms += L[c.i] ? 0 : c.g;
			}
			double q = (ms + 1.0) / (2.0 * nc + 2.0), w = sqrt(Na_nPres[u] * q * (1 - q));
			for (const xCar& c : Xa_car[u]) Ra_score[Na_slot[c.i]] += c.g / w;
		}
		std::iota(Na_ord.begin(), Na_ord.end(), 0);
		std::sort(Na_ord.begin(), Na_ord.end(), [&](uint32_t a, uint32_t b) { return Ra_score[a] < Ra_score[b]; });
		/* Non-carriers hold ranks 1..n - N_c (mid-rank (n - N_c + 1) / 2),
		 * carriers above them (scores > 0) */
		uint32_t N_zero = n - N_c;
		for (uint32_t r = 0; r < N_c;) {
			uint32_t e = r;
			while (e + 1 < N_c && Ra_score[Na_ord[e + 1]] == Ra_score[Na_ord[r]]) e++;
			double R_mid = N_zero + (r + e) / 2.0 + 1.0;
			for (uint32_t t = r; t <= e; t++) Ra_rank[Na_ord[t]] = R_mid;
			r = e + 1;
		}
		double R_zmid = (N_zero + 1) / 2.0, T = 0;
		uint32_t N_labC = 0;
		for (uint32_t s = 0; s < N_c; s++) {
			uint32_t i = Na_carIdx[s];
			if (L ? L[i] : Ba_case[i]) T += Ra_rank[s], N_labC++;
		}
		T += (double)(N_case - N_labC) * R_zmid;
		return T;
	};
	double T0 = rankSum(NULL), R_s = 0, R_ss = 0;
	std::vector<double> Ra_T(B);
	for (uint32_t k = 0; k < B; k++) {
		Ra_T[k] = rankSum(Ba_lab.data() + (size_t)k * n);
		R_s += Ra_T[k];
	}
	double R_m = R_s / B;
	for (uint32_t k = 0; k < B; k++) R_ss += (Ra_T[k] - R_m) * (Ra_T[k] - R_m);
	double z = (T0 - R_m) / sqrt(R_ss / (B - 1));
	if (std::isnan(z) || std::isinf(z)) return;
	*Rp_z = z;
	*Rp_p = PVchisq(z * z, 1);
}

} // namespace PRAXEL
