// Q-test of genes and gene sets (see analyses/qtest.h).
#include "analyses/qtest.h"
#include "analyses/gstest_design.h"
#include "analyses/ppp.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/settings_genetest.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "output/tableexport.h"
#include "utils/chol.h"
#include "utils/covscale.h"
#include "utils/inverse.h"
#include "utils/eigen.h"
#include "utils/filesafe.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace PRAXEL {

namespace {

#include "analyses/qtest_null.inc"

const uint32_t QTEST_NBIN = 14412;
const double R_NaN = std::numeric_limits<double>::quiet_NaN();

/* Tail sums of the null table from bin i to the end, made once */
const uint64_t* nullTail()
{
	static uint64_t Na_tail[QTEST_NBIN + 1];
	static std::once_flag H_once;
	std::call_once(H_once, [] {
		Na_tail[QTEST_NBIN] = 0;
		for (int i = (int)QTEST_NBIN - 1; i >= 0; i--)
			Na_tail[i] = Na_tail[i + 1] + (i <= 6378 ? (uint64_t)Na_freq_0_6378[i] :
				(uint64_t)(int64_t)Na_6385_14411[i - 6379]);
	});
	return Na_tail;
}

/* Upper-tail chi-square p-value (R_df degrees of freedom, 1 by default),
 * 0 at +infinity */
inline double pChi1(double R_x, double R_df = 1.0)
{
	if (std::isnan(R_x)) return R_NaN;
	if (std::isinf(R_x)) return R_x > 0 ? 0.0 : 1.0;
	return PVchisq(R_x, R_df);
}

/* Whether the values g equal, over the kept samples, those of any variant
 * already indexed under the same carrier signature (rowOf gives the values
 * of an indexed variant; two missing values are equal) */
template <class F>
bool isDuplicate(const std::multimap<uint64_t, uint32_t>& Xm_sig, uint64_t N_sig, const double* g,
	const std::vector<uint32_t>& Na_keep, F rowOf)
{
	auto X_rng = Xm_sig.equal_range(N_sig);
	for (auto X_it = X_rng.first; X_it != X_rng.second; X_it++) {
		const double* h = rowOf(X_it->second);
		bool B_same = true;
		for (uint32_t k : Na_keep)
			if (g[k] != h[k] && !(std::isnan(g[k]) && std::isnan(h[k]))) { B_same = false; break; }
		if (B_same) return true;
	}
	return false;
}

/* Per-gene result */
struct xGeneRes {
	uint32_t	N_szSet, N_nvar, N_mac, N_after, N_avail;
	bool		B_tested;
	double		Ra_p[3];
	double		R_z1, R_z2;
};

} // namespace

double getA(uint32_t N_K, double R_stt)
{
	double R_best = 0.0, R_bestD = std::numeric_limits<double>::infinity();
	for (int k = 0; k <= 199; k++) {
		double a = k / 199.0;
		double q = qgamma(1.0 - R_stt, a, 1.0, 1, 0);
		double d = fabs(1.0 - pgamma(N_K * q, N_K * a, 1.0, 1, 0) - R_stt);
		if (d < R_bestD) { R_bestD = d; R_best = a; }
	}
	return R_best;
}

void qtestMixtureTails(double R_q1, double R_c, double* Ra_p)
{
	/* With X1 = Z1^2 and X2 = Z2^2 for independent standard normals, S =
	 * w X1 + (1 - w) X2 exceeds s outside an ellipse; in polar
	 * coordinates (the squared radius a two-df chi-square, whose tail at
	 * r is exp(-r / 2))
	 *     P(S > s) = (2 / pi) * integral over t in (0, pi / 2) of
	 *                exp(-s / (2 (w cos^2 t + (1 - w) sin^2 t))) dt.
	 * The integrand is smooth, even and periodic, so the trapezoidal rule
	 * converges geometrically, and every term is positive: the tail is
	 * accurate relative to its size however small it is (the combined
	 * value is looked up by the decimal logarithm of the minimum, where an
	 * absolute accuracy would leave a tail below 1e-5 without a true
	 * digit) */
	const int N_pt = 2048;
	const double R_h = M_PI / 2.0 / N_pt;
	/* cos^2 of the nodes, the same for every mixture and gene */
	static const std::vector<double> Ra_co2 = [] {
		std::vector<double> Ra(N_pt + 1);
		for (int i = 0; i <= N_pt; i++) { double c = cos(i * (M_PI / 2.0 / N_pt)); Ra[i] = c * c; }
		return Ra;
	}();
	for (int k = 1; k <= 9; k++) {
		double w = k / 10.0;
		double R_s = w * R_q1 + (1.0 - w) * R_c;
		double pw;
		if (std::isnan(R_s)) pw = R_NaN;
		else if (std::isinf(R_s)) pw = R_s > 0 ? 0.0 : 1.0;
		else if (R_s <= 0.0) pw = 1.0;
		else {
			double R_sum = 0.0;
			for (int i = 0; i <= N_pt; i++) {
				double R_f = exp(-R_s / (2.0 * (w * Ra_co2[i] + (1.0 - w) * (1.0 - Ra_co2[i]))));
				R_sum += (i == 0 || i == N_pt) ? 0.5 * R_f : R_f;
			}
			pw = R_sum * R_h * 2.0 / M_PI;
			if (pw > 1.0) pw = 1.0;
		}
		Ra_p[k - 1] = pw;
	}
}

double qtestMinP(double R_pmin)
{
	if (std::isnan(R_pmin)) return R_NaN;
	/* a minimum of 0 lies past every bin of the table */
	if (R_pmin <= 0.0) return 9.99999999e-10;
	double R_l = -log10(R_pmin);
	if (R_l < 0) R_l = 0;
	double R_i = floor(R_l * 1000.0) + 1.0;
	if (R_i > (double)(QTEST_NBIN - 1)) return 9.99999999e-10;
	return (1.0 + (double)nullTail()[(uint32_t)R_i]) / 1000000001.0;
}

cQtestAnalysis::cQtestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cSetManagerAnalysis* Cp_inpGS,
	cFemmaAnalysis* Cp_inpFemma, const xQtestSettings& X_inpSet) : cAnalysis(Cp_inpIO), X_set(X_inpSet),
	Cp_anaPPP(Cp_inpPPP), Cp_anaGS(Cp_inpGS),
	Cp_anaFemma(Cp_inpFemma), Xp_null(NULL)
{
	const char* S_fn = "cQtestAnalysis";
	if (Cp_IO->sizePheno() > 1) __halt(S_fn, "Qtest is only applicable to univariate analysis");
	if (!Cp_IO->getIsContPheno()[0]) __halt(S_fn, "Qtest is only applicable to continuous phenotype");
	if (!Cp_anaGS) __halt(S_fn, "No gene set given, Qtest requires gene-set definition");
	B_clump		= X_set.B_clump;
	B_avail		= X_set.B_avail;
	B_makeBeta	= X_set.B_makeBeta;
	B_betaCov	= X_set.B_betaCov;
	B_clGeno	= X_set.B_clGeno;
	B_wFile		= X_set.X_weighting.B_file;
	B_wBeta		= X_set.X_weighting.B_beta;
	B_noWeight	= X_set.X_weighting.B_no;
	if (B_wFile && B_clump) __halt(S_fn, "--weight cannot be used with --qtestclump");
	R_stt = X_set.R_stt;
	R_betaA = R_betaB = R_NaN;
	if (B_wBeta && B_clump) {
		uint32_t N_v = 0;
		double* Ra_v = loadRealValues(X_set.S_betaGiven.c_str(), &N_v);
		if (N_v != 2) __halt("_getWeight", "--betaweight should take 2 real values!");
		R_betaA = Ra_v[0];
		R_betaB = Ra_v[1];
		free(Ra_v);
	}
	Ra_vrtWeight = (B_wFile || B_wBeta) ? Cp_IO->getWeight(Cp_anaPPP) : NULL;

	/* Analysed samples: phenotype and every covariate present */
	N_samp = Cp_IO->sizeSample();
	double** Ra_ph = Cp_IO->getPhenotypes();
	double** Ra_cov = Cp_IO->getCovariates();
	uint32_t N_cov = Cp_IO->sizeCovar();
	Ba_excl.assign(N_samp, 0);
	for (uint32_t i = 0; i < N_samp; i++) {
		bool B_ex = Ra_ph[0][i] == -9.0;
		for (uint32_t c = 0; c < N_cov && !B_ex; c++) if (Ra_cov[c][i] == -9.0) B_ex = true;
		Ba_excl[i] = B_ex;
		if (!B_ex) { Na_keep.push_back(i); Ra_y.push_back(Ra_ph[0][i]); }
	}
	N_ana = (uint32_t)Na_keep.size();
	Cp_IO->noteLeftOut("cQtestAnalysis", Na_keep, 1);

	/* Null model: intercept and covariates, those the others span left
	 * out; a phenotype they fit exactly leaves nothing to test */
	Na_cov = designCovariates(Cp_IO, Na_keep, "--qtest");
	assertPhenotypeFit(Cp_IO, 0, Na_keep, Na_cov, "--qtest");
	uint32_t N_dc = (uint32_t)Na_cov.size();
	std::vector<double> Ra_X((size_t)(N_dc + 1) * N_ana, 1.0);
	for (uint32_t c = 0; c < N_dc; c++)
		for (uint32_t k = 0; k < N_ana; k++) Ra_X[(size_t)(c + 1) * N_ana + k] = Ra_cov[Na_cov[c]][Na_keep[k]];
	/* centred and scaled covariates: the same residuals, from cross
	 * products that keep their digits whatever their offsets and units */
	{
		std::vector<double*> Ra_rows(N_dc + 1);
		for (uint32_t c = 0; c <= N_dc; c++) Ra_rows[c] = Ra_X.data() + (size_t)c * N_ana;
		centreScaleDesign(Ra_rows.data(), N_dc + 1, N_ana);
	}
	Xp_null = regression(N_ana, Ra_y.data(), N_dc + 1, Ra_X.data());
	if (!Xp_null) __halt(S_fn, "Failed to fit NULL model, cannot proceed Q-test");
	if (Xp_null->Ra_resid.size() != N_ana)
		__halt(S_fn, "SYSERR: Reduced Y size[%d] is unmatched with expectation[%d]",
			(int)Xp_null->Ra_resid.size(), (int)N_ana);
	nullTail();
}

cQtestAnalysis::~cQtestAnalysis()
{
	delete Xp_null;
}

_xRegression* cQtestAnalysis::regression(uint32_t N_n, const double* Ra_y, uint32_t N_p, const double* Ra_X)
{
	/* the residual variance needs n > p */
	if (N_n <= N_p) return NULL;
	std::vector<double> A((size_t)N_p * N_p), Ai, Xy(N_p);
	for (uint32_t a = 0; a < N_p; a++) {
		const double* xa = Ra_X + (size_t)a * N_n;
		for (uint32_t b = 0; b <= a; b++) {
			const double* xb = Ra_X + (size_t)b * N_n;
			double s = 0.0;
			for (uint32_t i = 0; i < N_n; i++) s += xa[i] * xb[i];
			A[a * N_p + b] = A[b * N_p + a] = s;
		}
		double s = 0.0;
		for (uint32_t i = 0; i < N_n; i++) s += xa[i] * Ra_y[i];
		Xy[a] = s;
	}
	/* the residual degrees of freedom count the independent predictors */
	uint32_t N_rank = N_p;
	/* by Cholesky, unless a pivot is not positive or, relative to its
	 * diagonal entry, at rounding level (p eps: the column is a combination
	 * of those before it); else the pseudo-inverse */
	{
		std::vector<double> L(A), Y((size_t)N_p * N_p);
		xCholRule X_rule;
		X_rule.R_rel = (double)N_p * std::numeric_limits<double>::epsilon();
		X_rule.B_finite = true;
		Ai.resize((size_t)N_p * N_p);
		if (!invPosDef(xRows(L.data(), N_p), N_p, xRows(Y.data(), N_p), xRows(Ai.data(), N_p), X_rule) &&
				!invPseudoEigen(A.data(), N_p, Ai.data(), &N_rank))
			return NULL;
	}
	_xRegression* Xp = new _xRegression;
	Xp->Ra_beta.assign(N_p, 0.0);
	for (uint32_t a = 0; a < N_p; a++) {
		double s = 0.0;
		for (uint32_t b = 0; b < N_p; b++) s += Ai[a * N_p + b] * Xy[b];
		Xp->Ra_beta[a] = s;
	}
	Xp->Ra_resid.assign(Ra_y, Ra_y + N_n);
	for (uint32_t a = 0; a < N_p; a++) {
		const double* xa = Ra_X + (size_t)a * N_n;
		double b = Xp->Ra_beta[a];
		for (uint32_t i = 0; i < N_n; i++) Xp->Ra_resid[i] -= xa[i] * b;
	}
	double R_ss = 0.0;
	for (double e : Xp->Ra_resid) R_ss += e * e;
	double R_s2 = R_ss / (N_n - N_rank);
	Xp->Ra_coefCov.resize(Ai.size());
	for (size_t i = 0; i < Ai.size(); i++) Xp->Ra_coefCov[i] = Ai[i] * R_s2;
	return Xp;
}

double cQtestAnalysis::_getWeight(uint32_t N_vrt)
{
	if (B_wFile || B_wBeta) return Ra_vrtWeight[N_vrt];
	if (B_noWeight) return 1.0;
	return 1.0 / Cp_anaPPP->getPPPsqrt()[N_vrt];
}

double cQtestAnalysis::_getWeight(const std::vector<uint32_t>& Na_vrts)
{
	if (B_wFile) __halt("_getWeight", "Can't use weight");
	_xMaf* Xa_maf = Cp_IO->getMAF();
	double f = 0.0;
	for (uint32_t v : Na_vrts) f += Xa_maf[v].R_allMaf;
	f /= (double)Na_vrts.size();
	if (B_wBeta) return dbeta(f, R_betaA, R_betaB, 0);
	if (B_noWeight) return 1.0;
	return 1.0 / sqrt(2.0 * f * (1.0 - f));
}

double cQtestAnalysis::_cachedA(uint32_t N_K)
{
	std::lock_guard<std::mutex> H_l(H_gammaLock);
	auto X_it = Xm_gammaA.find(N_K);
	if (X_it != Xm_gammaA.end()) return X_it->second;
	double a = getA(N_K, R_stt);
	Xm_gammaA[N_K] = a;
	return a;
}

void cQtestAnalysis::_gather(const std::vector<uint32_t>& Na_vrt, std::vector<double>& Ra_vals) const
{
	size_t N_m = Na_vrt.size();
	Ra_vals.resize(N_m * N_samp);
	if (!N_m) return;
	/* a dataset of dosages: its values, -9 missing */
	float** Fa_dos = Cp_IO->hasGenotypes() ? NULL : Cp_IO->getDosage();
	if (Fa_dos) {
		for (uint32_t i = 0; i < N_samp; i++) {
			const float* Fp_row = Fa_dos[i];
			for (size_t j = 0; j < N_m; j++) {
				float f = Fp_row[Na_vrt[j]];
				Ra_vals[j * N_samp + i] = f == -9.0f ? R_NaN : (double)f;
			}
		}
		return;
	}
	/* genotype codes: every code above 2 is missing */
	auto H_put = [&](size_t j, const uint8_t* Na_c) {
		double* Rp = &Ra_vals[j * N_samp];
		for (uint32_t i = 0; i < N_samp; i++) Rp[i] = Na_c[i] > 2 ? R_NaN : (double)Na_c[i];
	};
	uint32_t N_lo = *std::min_element(Na_vrt.begin(), Na_vrt.end());
	uint32_t N_hi = *std::max_element(Na_vrt.begin(), Na_vrt.end());
	if (N_hi - N_lo < KORVAN_VBLOCK) {
		/* one tile over the span of the variants */
		cVariantBlock C_b(Cp_IO, N_hi - N_lo + 1);
		C_b.load(N_lo, N_hi - N_lo + 1);
		for (size_t j = 0; j < N_m; j++) H_put(j, C_b.codes(Na_vrt[j] - N_lo));
		return;
	}
	/* variants far apart: one pass over the sample rows of the matrix, or
	 * one variant at a time from packed genotypes */
	uint8_t** Na_g = Cp_IO->peekGenotype();
	if (!Na_g) {
		cVariantBlock C_b(Cp_IO, 1);
		for (size_t j = 0; j < N_m; j++) {
			C_b.load(Na_vrt[j], 1);
			H_put(j, C_b.codes(0));
		}
		return;
	}
	for (uint32_t i = 0; i < N_samp; i++) {
		const uint8_t* Np_row = Na_g[i];
		for (size_t j = 0; j < N_m; j++) {
			uint8_t c = Np_row[Na_vrt[j]];
			Ra_vals[j * N_samp + i] = c > 2 ? R_NaN : (double)c;
		}
	}
}

bool cQtestAnalysis::_isConstant(const double* Ra_g) const
{
	double R_first = R_NaN;
	for (uint32_t k : Na_keep) {
		if (std::isnan(Ra_g[k])) continue;
		if (std::isnan(R_first)) R_first = Ra_g[k];
		else if (Ra_g[k] != R_first) return false;
	}
	return true;
}

uint64_t cQtestAnalysis::_signature(const double* Ra_g) const
{
	uint64_t N_sig = 0;
	for (uint32_t k : Na_keep) if (Ra_g[k] != 0 && !std::isnan(Ra_g[k])) N_sig += (uint64_t)k + 1;
	return N_sig;
}

void cQtestAnalysis::_getClumpedGeno(const std::string& S_set, const std::vector<uint32_t>& Na_vrt,
	const double* Ra_vals, const std::vector<char>& Ba_ex, uint32_t N_n,
	std::vector<double>& Ra_D, std::vector<double>& Ra_w, std::vector<std::string>& Sa_names)
{
	uint32_t N_m = (uint32_t)Na_vrt.size();
	_xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();

	/* Clump labels (0: none) */
	std::vector<uint32_t> Na_lab(N_m, 0);
	uint32_t N_labels = 0;
	if (B_clump && N_m > 1) {
		for (uint32_t i = 1; i < N_m; i++) {
			const double* gi = Ra_vals + (size_t)i * N_samp;
			for (uint32_t j = 0; j < i; j++) {
				const double* gj = Ra_vals + (size_t)j * N_samp;
				double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, c = 0;
				for (uint32_t s = 0; s < N_samp; s++) {
					if (Ba_ex[s] || std::isnan(gi[s]) || std::isnan(gj[s])) continue;
					double x = gi[s], y = gj[s];
					sx += x; sy += y; sxx += x * x; syy += y * y; sxy += x * y; c++;
				}
				double R_r = (sxy - sx * sy / c) / sqrt((sxx - sx * sx / c) * (syy - sy * sy / c));
				if (!(R_r * R_r > 0.05)) continue;
				if (Na_lab[i] && !Na_lab[j]) Na_lab[j] = Na_lab[i];
				else if (Na_lab[i] && Na_lab[j] && Na_lab[i] != Na_lab[j]) {
					uint32_t N_old = Na_lab[j];
					for (uint32_t t = 0; t < N_m; t++) if (Na_lab[t] == N_old) Na_lab[t] = Na_lab[i];
				} else if (!Na_lab[i] && Na_lab[j]) Na_lab[i] = Na_lab[j];
				else if (!Na_lab[i] && !Na_lab[j]) Na_lab[i] = Na_lab[j] = ++N_labels;
			}
		}
	}
	/* Variables: unclumped variants in set order, then the clumps */
	std::vector<std::vector<uint32_t>> Na_var;
	for (uint32_t i = 0; i < N_m; i++) if (!Na_lab[i]) Na_var.push_back({ i });
	for (uint32_t l = 1; l <= N_labels; l++) {
		std::vector<uint32_t> Na_mem;
		for (uint32_t i = 0; i < N_m; i++) if (Na_lab[i] == l) Na_mem.push_back(i);
		if (!Na_mem.empty()) Na_var.push_back(Na_mem);
	}
	uint32_t N_k = (uint32_t)Na_var.size() + 1;
	Ra_D.assign((size_t)N_k * N_n, 1.0);
	Ra_w.resize(N_k - 1);
	Sa_names.resize(N_k - 1);
	for (uint32_t r = 0; r + 1 < N_k; r++) {
		double* Rp = &Ra_D[(size_t)(r + 1) * N_n];
		std::fill(Rp, Rp + N_n, 0.0);
		std::string S_name;
		std::vector<uint32_t> Na_dsIdx;
		for (uint32_t i : Na_var[r]) {
			const double* g = Ra_vals + (size_t)i * N_samp;
			double R_fill = 2.0 * Xa_maf[Na_vrt[i]].R_allMaf;
			uint32_t k = 0;
			for (uint32_t s = 0; s < N_samp; s++) {
				if (Ba_ex[s]) continue;
				Rp[k++] += std::isnan(g[s]) ? R_fill : g[s];
			}
			if (!S_name.empty()) S_name += ',';
			S_name += Xa_v[Na_vrt[i]].S_name;
			Na_dsIdx.push_back(Na_vrt[i]);
		}
		Sa_names[r] = S_name;
		Ra_w[r] = Na_var[r].size() == 1 ? _getWeight(Na_dsIdx[0]) : _getWeight(Na_dsIdx);
	}
	if (B_clGeno) {
		cExporter* Cp_out = cExporter::summon((S_set + ".clumped.mat").c_str());
		for (uint32_t r = 0; r + 1 < N_k; r++) {
			Cp_out->put(Sa_names[r].c_str());
			Cp_out->put("\t");
			for (uint32_t s = 0; s < N_samp; s++) {
				if (Ba_ex[s]) continue;
				double R_sum = 0.0;
				bool B_any = false;
				for (uint32_t i : Na_var[r]) {
					double g = Ra_vals[(size_t)i * N_samp + s];
					if (!std::isnan(g)) { R_sum += g; B_any = true; }
				}
				if (B_any) Cp_out->fmt("%g\t", R_sum);
				else Cp_out->put("NA\t");
			}
			Cp_out->put("\n");
		}
		delete Cp_out;
	}
}

double cQtestAnalysis::_decomp(const std::vector<double>& Ra_V, const std::vector<double>& Ra_b,
	uint32_t N_k, double* Rp_stat)
{
	if (!N_k) return R_NaN;
	for (double v : Ra_V) if (!std::isfinite(v)) return R_NaN;
	double** Ra_S = _sseSymMat(N_k);
	for (uint32_t i = 0; i < N_k; i++) for (uint32_t j = 0; j <= i; j++) Ra_S[i][j] = Ra_V[i * N_k + j];
	double** Ra_vec = NULL;
	char B_ok = 0;
	/* eigenvalues in descending order, eigenvectors one per row */
	double* Ra_e = EIGENDECOMPOSITION(Ra_S, (int)N_k, &B_ok, &Ra_vec, 0, 0);
	deallocMatrix(Ra_S, N_k, (void*)1);
	if (!Ra_e) return R_NaN;
	double R_mean = 0.0;
	for (uint32_t i = 0; i < N_k; i++) R_mean += Ra_e[i];
	R_mean /= N_k;
	/* A repeated eigenvalue (variants the fit treats alike, such as
	 * singletons: equal up to rounding) has no eigenvectors of its own,
	 * only an eigenspace, whose basis the solver picks from the rounding
	 * of V (the units of a covariate change it).  Its components are
	 * taken together, so that the statistic depends on V and b alone: a
	 * run of eigenvalues within sqrt(epsilon) of the largest apart, d of
	 * them, gives one chi-square of d degrees of freedom (the sum of its
	 * components' z^2 / e), which enters the gamma combination with shape
	 * d a; the shapes still add up to K a, K the components kept, so the
	 * combined statistic stays a chi-square of 2 K a degrees of freedom
	 * under the null, and where the eigenvalues are distinct every
	 * component is its own run of one */
	const double R_tie = Ra_e[0] * sqrt(std::numeric_limits<double>::epsilon());
	std::vector<std::pair<double, uint32_t>> Xa_run;	/* (p-value, d) */
	uint32_t K = 0;
	for (uint32_t c = 0; c < N_k; ) {
		uint32_t N_end = c + 1;
		while (N_end < N_k && Ra_e[N_end - 1] - Ra_e[N_end] <= R_tie) N_end++;
		/* a run is kept when its largest eigenvalue passes the 1% rule */
		if (R_mean > 0.0 && Ra_e[c] / R_mean >= 0.01) {
			double R_s = 0.0;
			uint32_t d = 0;
			for (uint32_t k = c; k < N_end; k++) {
				if (!(Ra_e[k] > 0.0)) continue;
				double z = 0.0;
				for (uint32_t i = 0; i < N_k; i++) z += Ra_b[i] * Ra_vec[k][i];
				R_s += z * z / Ra_e[k];
				d++;
			}
			if (d) {
				Xa_run.emplace_back(pChi1(R_s, (double)d), d);
				K += d;
			}
		}
		c = N_end;
	}
	free(Ra_e);
	deallocMatrix(Ra_vec, N_k, (void*)1);
	if (!K) return R_NaN;
	double a = _cachedA(K);
	double T = 0.0;
	for (auto& X_r : Xa_run) T += 2.0 * qgamma(X_r.first, X_r.second * a, 1.0, 0, 0);
	if (Rp_stat) *Rp_stat = T;
	return PVchisq(T, 2.0 * K * a);
}

void cQtestAnalysis::_doTest(const std::string& S_set, const std::vector<uint32_t>& Na_vrt,
	const double* Ra_vals, double* Ra_p, uint32_t& N_var, uint32_t& N_used, double& R_z1, double& R_z2)
{
	uint32_t N_m = (uint32_t)Na_vrt.size();
	const std::vector<char>* Bp_ex = &Ba_excl;
	_xRegression* Xp_fit = Xp_null;
	std::unique_ptr<_xRegression> Xp_own;
	std::vector<char> Ba_ex;
	uint32_t N_n = N_ana;
	if (B_avail) {
		/* leave out every sample with a missing genotype in the set and
		 * refit the null model on the others */
		Ba_ex = Ba_excl;
		for (uint32_t j = 0; j < N_m; j++) {
			const double* g = Ra_vals + (size_t)j * N_samp;
			for (uint32_t s = 0; s < N_samp; s++) if (std::isnan(g[s])) Ba_ex[s] = 1;
		}
		Bp_ex = &Ba_ex;
		std::vector<uint32_t> Na_k;
		for (uint32_t s = 0; s < N_samp; s++) if (!Ba_ex[s]) Na_k.push_back(s);
		N_n = (uint32_t)Na_k.size();
		N_used = N_n;
		uint32_t N_dc = (uint32_t)Na_cov.size();
		double** Ra_cov = Cp_IO->getCovariates();
		double** Ra_ph = Cp_IO->getPhenotypes();
		std::vector<double> Ra_X((size_t)(N_dc + 1) * N_n, 1.0), Ra_yy(N_n);
		for (uint32_t k = 0; k < N_n; k++) Ra_yy[k] = Ra_ph[0][Na_k[k]];
		for (uint32_t c = 0; c < N_dc; c++)
			for (uint32_t k = 0; k < N_n; k++) Ra_X[(size_t)(c + 1) * N_n + k] = Ra_cov[Na_cov[c]][Na_k[k]];
		/* centred and scaled as in the null fit of every sample: the
		 * residuals do not depend on the covariates' offsets and units */
		std::vector<double*> Ra_rows(N_dc + 1);
		for (uint32_t c = 0; c <= N_dc; c++) Ra_rows[c] = Ra_X.data() + (size_t)c * N_n;
		centreScaleDesign(Ra_rows.data(), N_dc + 1, N_n);
		Xp_own.reset(regression(N_n, Ra_yy.data(), N_dc + 1, Ra_X.data()));
		if (!Xp_own) return;
		Xp_fit = Xp_own.get();
	} else N_used = N_n;

	std::vector<double> Ra_D, Ra_w;
	std::vector<std::string> Sa_names;
	_getClumpedGeno(S_set, Na_vrt, Ra_vals, *Bp_ex, N_n, Ra_D, Ra_w, Sa_names);
	uint32_t N_k = (uint32_t)Ra_w.size() + 1;
	N_var = N_k - 1;
	std::unique_ptr<_xRegression> Xp_j(regression(N_n, Xp_fit->Ra_resid.data(), N_k, Ra_D.data()));
	if (!Xp_j) return;
	if (B_makeBeta) {
		cExporter* Cp_out = cExporter::summon((S_set + ".qtest.beta").c_str());
		for (double b : Xp_j->Ra_beta) Cp_out->fmt("%g\t", b);
		Cp_out->put("\n");
		delete Cp_out;
	}
	uint32_t q = N_k - 1;
	std::vector<double> V((size_t)q * q), b(q);
	for (uint32_t i = 0; i < q; i++) {
		b[i] = Xp_j->Ra_beta[i + 1];
		for (uint32_t j = 0; j < q; j++) V[i * q + j] = Xp_j->Ra_coefCov[(i + 1) * N_k + j + 1];
	}
	if (B_betaCov) {
		/* the matrix spans the variables after clumping: they name it */
		cExporter* Cp_out = cExporter::summon((S_set + ".qtest.cov").c_str());
		for (uint32_t i = 0; i < q; i++) { if (i) Cp_out->put("\t"); Cp_out->put(Sa_names[i].c_str()); }
		Cp_out->put("\n");
		for (uint32_t i = 0; i < q; i++) {
			for (uint32_t j = 0; j < q; j++) Cp_out->fmt(j ? "\t%g" : "%g", V[i * q + j]);
			Cp_out->put("\n");
		}
		delete Cp_out;
	}

	/* Q1 */
	std::vector<double> t(q), m(q);
	for (uint32_t j = 0; j < q; j++) { t[j] = 1.0 / V[j * q + j]; m[j] = Ra_w[j] * t[j]; }
	double R_num = 0.0, R_den = 0.0;
	for (uint32_t i = 0; i < q; i++) {
		R_num += m[i] * b[i];
		double s = 0.0;
		for (uint32_t j = 0; j < q; j++) s += V[i * q + j] * m[j];
		R_den += m[i] * s;
	}
	double R_q1 = R_NaN, p1 = R_NaN;
	if (R_den > 0.0 && std::isfinite(R_den) && std::isfinite(R_num)) {
		R_q1 = R_num * R_num / R_den;
		p1 = pChi1(R_q1);
		R_z1 = R_q1;
	}
	/* Q2 */
	double p2 = _decomp(V, b, q, &R_z2);
	/* Q3 */
	double p3 = R_NaN;
	if (!std::isnan(p1) && !std::isnan(p2)) {
		std::vector<double> M((size_t)q * q), l(q, 0.0), r(q), S((size_t)q * q);
		for (uint32_t i = 0; i < q; i++)
			for (uint32_t j = 0; j < q; j++) M[i * q + j] = Ra_w[i] * V[i * q + j] * Ra_w[j];
		for (uint32_t i = 0; i < q; i++) for (uint32_t j = 0; j < q; j++) l[i] += M[i * q + j] * t[j];
		for (uint32_t i = 0; i < q; i++) r[i] = Ra_w[i] * b[i] - l[i] * R_num / R_den;
		for (uint32_t i = 0; i < q; i++)
			for (uint32_t j = 0; j < q; j++) S[i * q + j] = M[i * q + j] - l[i] * l[j] / R_den;
		double H = _decomp(S, r, q);
		/* the 1-df chi-square value of the residual part */
		double c = std::isnan(H) ? R_NaN : H <= 0.0 ? std::numeric_limits<double>::infinity() :
			2.0 * qgamma(H, 0.5, 1.0, 0, 0);
		double R_min = p1;
		double p0 = pChi1(c);
		if (!std::isnan(p0) && p0 < R_min) R_min = p0;
		double Ra_pw[9];
		qtestMixtureTails(R_q1, c, Ra_pw);
		/* a mixture that gave no number takes no part in the minimum */
		for (double pw : Ra_pw) if (!std::isnan(pw) && pw < R_min) R_min = pw;
		p3 = qtestMinP(R_min);
	}
	Ra_p[0] = p1;
	Ra_p[1] = p2;
	Ra_p[2] = p3;
}

namespace {

struct xQtestJob {
	cQtestAnalysis*					Cp_ana;
	std::vector<const std::string*>	Sa_gene;
	std::vector<const std::vector<uint32_t>*>	Na_gene;
	std::vector<xGeneRes>			Xa_res;
	std::function<void(uint32_t)>	H_one;
};

void qtestRange(int /*N_thr*/, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	xQtestJob* Xp = (xQtestJob*)Vp_data;
	for (uint32_t g = N_s; g < N_e; g++) Xp->H_one(g);
}

} // namespace

void cQtestAnalysis::run()
{
	const char* S_fn = "cQtestAnalysis::run";
	mGeneDef& Xm_gene = Cp_anaGS->getGeneDef();
	mGeneSetDef& Xm_gset = Cp_anaGS->getGeneSetDef();
	bool B_gset = X_set.B_geneset;
	bool B_remna = X_set.B_remna;
	bool B_files = B_makeBeta || B_betaCov || B_clGeno;

	/* Names that become file names are checked before anything is written */
	if (B_files) {
		const char* S_opt = B_makeBeta ? "--makebeta" : B_betaCov ? "--qtestbetacov" : "--makeclgeno";
		for (auto& X_g : Xm_gene) assertSafeNameComponent(S_fn, "Gene name", X_g.first.c_str(), S_opt);
		if (B_gset) for (auto& X_s : Xm_gset) assertSafeNameComponent(S_fn, "Gene-set name", X_s.first.c_str(), S_opt);
	}
	_xMaf* Xa_maf = Cp_IO->getMAF();
	/* --qtestrange (its default (0,0.05) when not given), --filmac, --incmac */
	const xValueRange& X_range = X_set.X_range;
	bool B_filmac = X_set.X_filmac.B_given, B_incmac = X_set.X_incmac.B_given;
	const xValueRange &X_filmac = X_set.X_filmac, &X_incmac = X_set.X_incmac;

	xQtestJob X_job;
	X_job.Cp_ana = this;
	for (auto& X_g : Xm_gene) { X_job.Sa_gene.push_back(&X_g.first); X_job.Na_gene.push_back(&X_g.second); }
	uint32_t N_gene = (uint32_t)X_job.Sa_gene.size();
	X_job.Xa_res.resize(N_gene);
	X_job.H_one = [&](uint32_t g) {
		const std::vector<uint32_t>& Na_all = *X_job.Na_gene[g];
		xGeneRes& R = X_job.Xa_res[g];
		R.N_szSet = (uint32_t)Na_all.size();
		R.N_nvar = R.N_mac = R.N_after = R.N_avail = 0;
		R.B_tested = false;
		R.Ra_p[0] = R.Ra_p[1] = R.Ra_p[2] = R.R_z1 = R.R_z2 = R_NaN;
		/* candidates by frequency and allele count */
		std::vector<uint32_t> Na_cand;
		for (uint32_t v : Na_all) {
			if (!inValueRange(X_range, Xa_maf[v].R_allMaf)) continue;
			if (B_filmac && inValueRange(X_filmac, Xa_maf[v].N_mac)) continue;
			if (B_incmac && !inValueRange(X_incmac, Xa_maf[v].N_mac)) continue;
			Na_cand.push_back(v);
		}
		std::vector<double> Ra_vals, Ra_sel;
		_gather(Na_cand, Ra_vals);
		/* carriers and duplicates: a variant identical to any earlier one
		 * of the same signature is dropped */
		std::multimap<uint64_t, uint32_t> Xm_sig;
		std::vector<uint32_t> Na_vrt, Na_pos;
		for (uint32_t j = 0; j < Na_cand.size(); j++) {
			const double* g = &Ra_vals[(size_t)j * N_samp];
			uint64_t N_sig = _signature(g);
			if (!N_sig || _isConstant(g)) continue;
			if (isDuplicate(Xm_sig, N_sig, g, Na_keep,
					[&](uint32_t q) { return &Ra_vals[(size_t)q * N_samp]; })) continue;
			Xm_sig.emplace(N_sig, j);
			Na_vrt.push_back(Na_cand[j]);
			Na_pos.push_back(j);
			R.N_mac += Xa_maf[Na_cand[j]].N_mac;
		}
		R.N_nvar = (uint32_t)Na_vrt.size();
		if (R.N_nvar < 2) return;
		Ra_sel.resize((size_t)R.N_nvar * N_samp);
		for (uint32_t j = 0; j < R.N_nvar; j++)
			std::copy_n(&Ra_vals[(size_t)Na_pos[j] * N_samp], N_samp, &Ra_sel[(size_t)j * N_samp]);
		R.B_tested = true;
		_doTest(*X_job.Sa_gene[g], Na_vrt, Ra_sel.data(), R.Ra_p, R.N_after, R.N_avail, R.R_z1, R.R_z2);
	};
	if (B_files || !usePool()) {
		/* per-set files are written in gene order, on this thread */
		for (uint32_t g = 0; g < N_gene; g++) {
			X_job.H_one(g);
			__notice(0, NULL, "%d/%d Q-tested...\r", (int)g + 1, (int)N_gene);
		}
	} else runRanges(N_gene, qtestRange, &X_job);
	/* the final count ends its line: it stays on the screen and in the log */
	__notice(1, NULL, "%d/%d Q-tested...\n", (int)N_gene, (int)N_gene);

	/* Gene table */
	if (B_avail) __notice(1, NULL, "[NOTE] Q-test do not impute missing genotypes, it takes more time...\n");
	LOGoutput(S_fn, "Result of Q-test is exported to [%s.qtest.res]\n", X_set.S_out.c_str());
	{
		cExporter* Cp_out = cExporter::summon("qtest.res");
		Cp_out->fmt("NAME\tSZSET\tNVARIANT%s\tMAC%s\tP_Q1\tP_Q2\tP_Q3\tZ_Q1\tZ_Q2\n",
			B_clump ? "\tNAFTERCLUMP" : "", B_avail ? "\tNAVAIL" : "");
		for (uint32_t g = 0; g < N_gene; g++) {
			xGeneRes& R = X_job.Xa_res[g];
			const char* S_name = X_job.Sa_gene[g]->c_str();
			if (!R.B_tested) {
				if (B_remna) continue;
				Cp_out->fmt("%s\t%d\t%d%s\t%d%s\tNA\tNA\tNA\tNA\tNA\n", S_name, (int)R.N_szSet, (int)R.N_nvar,
					B_clump ? "\tNA" : "", (int)R.N_mac, B_avail ? "\tNA" : "");
				continue;
			}
			Cp_out->fmt("%s\t%d\t%d", S_name, (int)R.N_szSet, (int)R.N_nvar);
			if (B_clump) Cp_out->fmt("\t%d", (int)R.N_after);
			Cp_out->fmt("\t%d", (int)R.N_mac);
			if (B_avail) Cp_out->fmt("\t%d", (int)R.N_avail);
			double Ra_v[5] = { R.Ra_p[0], R.Ra_p[1], R.Ra_p[2], R.R_z1, R.R_z2 };
			for (double v : Ra_v) {
				if (std::isnan(v)) Cp_out->put("\tNA");
				else Cp_out->fmt("\t%g", v);
			}
			Cp_out->put("\n");
		}
		delete Cp_out;
	}
	if (!B_gset) return;

	/* Gene-set table */
	std::map<std::string, uint32_t> Xm_row;
	for (uint32_t g = 0; g < N_gene; g++) Xm_row[*X_job.Sa_gene[g]] = g;
	std::map<std::string, int32_t>& Xm_orig = Cp_anaGS->getGeneSetOrigSize();
	__notice(1, NULL, "Perform gene-set level Q-test [%d gene-sets]...\n", (int)Xm_gset.size());
	cTableExporter C_gs("gs.qtest.res", "siiirrrrrrrr", "Gene-set-level Q-test result", 0, 12,
		"GENESET", "NORIGENE", "NGENE", "NVARIANT", "P1b", "P2b", "P3b", "P1q", "P2q", "P3q", "P1z", "P2z");
	for (auto& X_s : Xm_gset) {
		std::vector<uint32_t> Na_ok;
		for (auto& S_g : X_s.second) {
			auto X_it = Xm_row.find(S_g);
			if (X_it == Xm_row.end()) continue;
			xGeneRes& R = X_job.Xa_res[X_it->second];
			if (!std::isnan(R.Ra_p[0]) && !std::isnan(R.Ra_p[1]) && !std::isnan(R.Ra_p[2]))
				Na_ok.push_back(X_it->second);
		}
		uint32_t n = (uint32_t)Na_ok.size();
		if (n == 1) continue;
		double P1b = R_NaN, P2b = R_NaN, P3b = R_NaN;
		double P1q = R_NaN, P2q = R_NaN, P3q = R_NaN, P1z = R_NaN, P2z = R_NaN;
		std::vector<uint32_t> Na_vrt;
		if (n) {
			double a = _cachedA(n), X1 = 0, X2 = 0, X3 = 0;
			std::multimap<uint64_t, uint32_t> Xm_sig;
			std::vector<double> Ra_vals;
			std::vector<std::vector<double>> Ra_kept;
			for (uint32_t g : Na_ok) {
				xGeneRes& R = X_job.Xa_res[g];
				X1 += qgamma(R.Ra_p[0], a, 1.0, 0, 0);
				X2 += qgamma(R.Ra_p[1], a, 1.0, 0, 0);
				X3 += qgamma(R.Ra_p[2], a, 1.0, 0, 0);
				const std::vector<uint32_t>& Na_all = *X_job.Na_gene[g];
				_gather(Na_all, Ra_vals);
				for (uint32_t j = 0; j < Na_all.size(); j++) {
					const double* gc = &Ra_vals[(size_t)j * N_samp];
					uint64_t N_sig = _signature(gc);
					if (!N_sig || _isConstant(gc)) continue;
					if (isDuplicate(Xm_sig, N_sig, gc, Na_keep,
							[&](uint32_t q) { return Ra_kept[q].data(); })) continue;
					Xm_sig.emplace(N_sig, (uint32_t)Ra_kept.size());
					Ra_kept.emplace_back(gc, gc + N_samp);
					Na_vrt.push_back(Na_all[j]);
				}
			}
			P1b = PVchisq(2.0 * X1, 2.0 * a * n);
			P2b = PVchisq(2.0 * X2, 2.0 * a * n);
			P3b = PVchisq(2.0 * X3, 2.0 * a * n);
			if (!Na_vrt.empty()) {
				std::vector<double> Ra_all((size_t)Na_vrt.size() * N_samp);
				for (size_t j = 0; j < Ra_kept.size(); j++)
					std::copy(Ra_kept[j].begin(), Ra_kept[j].end(), &Ra_all[j * N_samp]);
				double Ra_p[3] = { R_NaN, R_NaN, R_NaN }, z1 = R_NaN, z2 = R_NaN;
				uint32_t N_v = 0, N_u = 0;
				_doTest(X_s.first, Na_vrt, Ra_all.data(), Ra_p, N_v, N_u, z1, z2);
				if (!std::isnan(Ra_p[0]) && !std::isnan(z1)) P1q = Ra_p[0];
				if (!std::isnan(Ra_p[1]) && !std::isnan(z2)) P2q = Ra_p[1];
				if (!std::isnan(Ra_p[2]) && !std::isnan(z1) && !std::isnan(z2)) P3q = Ra_p[2];
				P1z = z1;
				P2z = z2;
			}
		}
		if (B_remna && std::isnan(P1b) && std::isnan(P2b) && std::isnan(P3b)) continue;
		auto X_o = Xm_orig.find(X_s.first);
		C_gs.write(12, X_s.first.c_str(), X_o == Xm_orig.end() ? -1 : (int)X_o->second,
			(int)X_s.second.size(), (int)Na_vrt.size(), P1b, P2b, P3b, P1q, P2q, P3q, P1z, P2z);
	}
}

} // namespace PRAXEL
