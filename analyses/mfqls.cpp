// Multi-phenotype family QLS test (see analyses/mfqls.h).
#include "analyses/mfqls.h"
#include "analyses/eigencache.h"
#include "analyses/emai.h"
#include "analyses/fqls.h"
#include "analyses/gstest.h"
#include "analyses/pddt.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "global/variantmap.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "utils/chrom.h"
#include "utils/inverse.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/timer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

static const char* S_fn = "cMFqlsAnalysis";

namespace {

inline bool anySet()
{
	return OPTION()->isAssigned("set") || OPTION()->isAssigned("setconsec") || OPTION()->isAssigned("setrandom");
}

/* w = Kc^-1 1 / (1'Kc^-1 1) over the analysis samples: family blocks under
 * --kinship, the whole inverse otherwise, 1/n without a matrix */
std::vector<double> invWeightsOver(cIO* Cp_IO, double** Ra_K, const std::vector<uint32_t>& Na_ana)
{
	uint32_t n = (uint32_t)Na_ana.size(), N = Cp_IO->sizeSample();
	std::vector<double> Ra_w(n, 1.0 / n);
	if (!Ra_K) return Ra_w;
	double** Ra_inv;
	if (OPT_ENABLED(kinship)) {
		std::vector<char> Ba_flag(N, 1);
		for (uint32_t i : Na_ana) Ba_flag[i] = 0;
		Ra_inv = Cp_IO->getFamInv(Ba_flag.data(), Ra_K, 1);
	} else {
		double** Ra_kc = _sseMatrix(n, n);
		for (uint32_t a = 0; a < n; a++)
			for (uint32_t b = 0; b < n; b++) Ra_kc[a][b] = Ra_K[Na_ana[a]][Na_ana[b]];
		Ra_inv = invSymMat(Ra_kc, n);
		deallocMatrix(Ra_kc, n, (void*)1);
	}
	if (!Ra_inv) __halt(S_fn, "Failed to get an inverse of sample relatedness");
	invWeights(Ra_inv, n, Ra_w);
	deallocMatrix(Ra_inv, n, (void*)1);
	return Ra_w;
}


} // namespace

/*
 * Set-up
 */

cMFqlsAnalysis::cMFqlsAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cSetManagerAnalysis* Cp_inpGS, cVariantMap* Cp_inpvrtMap)
	: cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr), N_pheno(0), N_anaSamp(0), Cp_anaGS(Cp_inpGS), Cp_vrtMap(Cp_inpvrtMap)
{
	uint32_t N = Cp_IO->sizeSample(), P = Cp_IO->sizePheno();
	N_pheno = P;
	char* Ba_cont = Cp_IO->getIsContPheno();
	bool B_cont = P && Ba_cont && Ba_cont[0];
	for (uint32_t p = 1; p < P; p++)
		if ((Ba_cont && Ba_cont[p]) != B_cont) __halt(S_fn, "Phenotypes must be all dichotomous/all continuous!");
	bool B_fqls = OPT_ENABLED(fqls) != 0;
	if (B_fqls) {
		if (B_cont) __halt_format(S_fn, CANT_DO_W_SOMEOPT, "Continuous phenotype", "--fqls");
		OPTION()->assertOption("prevalence");
		OPTION()->assertOption("heri");
	}
	bool B_prev = OPTION()->isAssigned("prevalence"), B_blup = OPTION()->isAssigned("blup");
	if (B_blup && B_prev) __halt_format(S_fn, CANT_MQLS_W_BOTHBLUPPREV);
	if (OPTION()->isAssigned("mqlsconsec") && anySet())
		__halt_format(S_fn, CANT_OPT_W_OTHEROPT, "--set", "--mqlsconsec");

	/* The complete samples: no phenotype and no covariate missing */
	double** Ra_y = Cp_IO->getPhenotypes();
	double** Ra_c = Cp_IO->getCovariates();
	uint32_t C = Ra_c ? Cp_IO->sizeCovar() : 0;
	std::vector<char> Ba_miss(N, 0), Ba_cmiss(N, 0);
	std::vector<uint32_t> Na_full;
	for (uint32_t i = 0; i < N; i++) {
		for (uint32_t c = 0; c < C; c++) Ba_cmiss[i] |= isMissingReal(Ra_c[c][i]);
		Ba_miss[i] = Ba_cmiss[i] || !P;
		for (uint32_t p = 0; p < P; p++) Ba_miss[i] |= isMissingReal(Ra_y[p][i]);
		if (!Ba_miss[i]) Na_full.push_back(i);
	}
	uint32_t t = (uint32_t)Na_full.size();
	Cp_IO->noteLeftOut(S_fn, Na_full, P);
	if (!t) __halt(S_fn, "There is no sample to perform MQLS");
	__notice(1, S_fn, "[%d] samples used in multi FQLS\n", (int)t);
	double** Ra_K = Cp_anaCorr ? getFullCorMat(Cp_anaCorr) : NULL;
	std::vector<double> Ra_prev = getPrevalenceList();
	uint32_t N_prev = (uint32_t)Ra_prev.size();
	bool B_pro = B_fqls && Cp_IO->isProbandAvail();

	/* Family phenotypes of every phenotype, over all samples */
	std::vector<double> Ra_t1, Ra_t2;
	if (B_fqls) {
		if (N_prev != P && N_prev != 2 * P)
			__halt(S_fn, "Given number of --prev[%d] is not match with phenotypes[%d]", (int)N_prev, (int)P);
		/* the coding below takes one value per phenotype (one or two for a
		 * single phenotype): refuse a list it cannot take before the
		 * family phenotypes are built */
		if (P > 1 && N_prev != P) __halt_format(S_fn, INVL_NPREV_NPHENO, (int)N_prev, (int)P);
		bool B_pair = N_prev == 2 * P;
		std::vector<double> Ra_adj((size_t)P * N);
		for (uint32_t l = 0; l < P; l++) {
			std::vector<double> Ra_k;
			if (B_pair) Ra_k = { Ra_prev[2 * l], Ra_prev[2 * l + 1] };
			else Ra_k = { Ra_prev[l] };
			prevAdjPheno(Cp_IO, Ra_y[l], Ra_k, Ra_adj.data() + (size_t)l * N, NULL);
		}
		Ra_t1.assign((size_t)P * N, 0.0);
		if (B_pro) Ra_t2.assign((size_t)P * N, 0.0);
		std::vector<double> Ra_h = getHeriList();
		if (Ra_h.size() != P)
			__halt(S_fn, "Given number of --heri[%d] is not match with phenotypes[%d]", (int)Ra_h.size(), (int)P);
		/* the family relatedness: K under --kinship alone or --fqlsnopddt,
		 * else the pedigree kinship (K when it gives none) */
		cPDDTAnalysis* Cp_pddt = NULL;
		double** Ra_Kf = Ra_K;
		if (!(OPT_ENABLED(kinship) && !OPTION()->isAssigned("cor")) && !OPT_ENABLED(fqlsnopddt)) {
			Cp_pddt = new cPDDTAnalysis(Cp_IO);
			Cp_pddt->run();
			if (Cp_pddt->getPDDT()) Ra_Kf = Cp_pddt->getPDDT();
		}
		for (auto& X_e : Cp_IO->getFamilyData()) {
			xFamily& X_f = X_e.second;
			if (OPT_ENABLED(verbose)) __notice(0, S_fn, "Checking family %s\n", X_f.S_FID.c_str());
			std::vector<uint32_t> Na_mem = famMembers(X_f, false);
			for (uint32_t l = 0; l < P; l++) {
				double K1 = B_pair ? Ra_prev[2 * l] : Ra_prev[l], K2 = B_pair ? Ra_prev[2 * l + 1] : KORVAN_NAN;
				famPhenoMulti(Cp_IO, X_f, Na_mem, Ra_adj.data() + (size_t)l * N, Ra_Kf, Ra_y[l], Ra_h[l], K1, K2,
					Ra_t1.data() + (size_t)l * N, B_pro ? Ra_t2.data() + (size_t)l * N : NULL);
			}
		}
		delete Cp_pddt;
	}

	/* The tested phenotypes, by data index (0 where not defined) */
	std::vector<double> Ra_code((size_t)P * N, 0.0);
	std::vector<double> Ra_wFit;	/* w from the fit's eigendecomposition */
	if (B_blup) {
		for (uint32_t l = 0; l < P; l++)
			for (uint32_t i = 0; i < N; i++)
				if (!isMissingReal(Ra_y[l][i])) Ra_code[(size_t)l * N + i] = Ra_y[l][i];
	} else if (B_prev) {
		if ((P > 1 && N_prev != P) || (P == 1 && N_prev != 1 && N_prev != 2))
			__halt_format(S_fn, INVL_NPREV_NPHENO, (int)N_prev, (int)P);
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		for (uint32_t l = 0; l < P; l++)
			for (uint32_t i = 0; i < N; i++) {
				double y = Ra_y[l][i], &R_o = Ra_code[(size_t)l * N + i];
				if (isMissingReal(y)) continue;
				if (B_cont || y == 1.0) { R_o = y; continue; }
				if (y != 0.0) continue;
				double K = Ra_prev[P > 1 ? l : 0];
				if (P == 1 && N_prev == 2) {
					int N_sex = Xa_s[i]->N_sex;
					if (N_sex == 2) K = Ra_prev[1];
					else if (N_sex != 1) {
						if (Ba_miss[i] && !OPT_ENABLED(imputepheno)) continue;
						__halt(S_fn, "Missing sex found, two-prevalence assignment");
					}
				}
				R_o = -K / (1.0 - K);
			}
	} else {
		if (!B_cont)
			__notice(1, S_fn, "Dichotomous phenotype assigned, but no prevalence assigned so LMM will be applied\n");
		/* one variance-component fit per phenotype over the complete
		 * samples; the residual y - (BLUP + prediction) is tested */
		double** Ra_X = Cp_IO->getFiltNullDesignMat(Ba_miss.data(), 1, t, 0);
		double** Ra_kt = _sseMatrix(t, t);
		for (uint32_t a = 0; a < t; a++)
			for (uint32_t b = 0; b < t; b++)
				Ra_kt[a][b] = Ra_K ? Ra_K[Na_full[a]][Na_full[b]] : (a == b ? 1.0 : 0.0);
		std::vector<std::string> Sa_ids;
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		for (uint32_t i : Na_full) Sa_ids.push_back(Xa_s[i]->S_FIID + "\t" + Xa_s[i]->S_IID);
		double** Ra_vec = NULL;
		double* Ra_val = NULL;
		getEigenPhi(Ra_kt, t, &Ra_vec, &Ra_val, NULL, &Sa_ids);
		double** Ra_Y = _sseMatrix(P, t);
		for (uint32_t l = 0; l < P; l++)
			for (uint32_t a = 0; a < t; a++) Ra_Y[l][a] = Ra_y[l][Na_full[a]];
		{
			cStdMatrix M_X(1 + C, t, Ra_X, MATDEALLOC_NONE);
			cStdMatrix M_Y(P, t, Ra_Y, MATDEALLOC_NONE);
			cStdMatrix M_K(t, t, Ra_kt, MATDEALLOC_NONE);
			cStdMatrix M_vec(t, t, Ra_vec, MATDEALLOC_NONE);
			cDiagMatrix M_val(t, Ra_val, 1);
			cEmAiAnalysisV2 C_fit(Cp_IO, M_X, M_Y, M_K, OPT_ENABLED(ml) ? 0 : 1, Ba_miss.data(), &M_vec, &M_val);
			C_fit.B_noExport = 1;
			C_fit.run();
			if (C_fit.anyFailed()) __halt(S_fn, "LMM fitting with EM-AI algorithm was failed");
			for (uint32_t l = 0; l < P; l++)
				for (uint32_t a = 0; a < t; a++)
					Ra_code[(size_t)l * N + Na_full[a]] = Ra_Y[l][a] - (C_fit.Ra_blup[l][a] + C_fit.Ra_pred[l][a]);
		}
		/* Kc^-1 1 from the eigendecomposition (rows are eigenvectors; a
		 * zero eigenvalue adds nothing) */
		std::vector<double> Ra_s(t, 0.0);
		double R_max = 0;
		for (uint32_t k = 0; k < t; k++) R_max = std::max(R_max, Ra_val[k]);
		for (uint32_t k = 0; k < t; k++) {
			if (!(Ra_val[k] > R_max * 1e-12)) continue;
			double R_u1 = 0;
			for (uint32_t a = 0; a < t; a++) R_u1 += Ra_vec[k][a];
			R_u1 /= Ra_val[k];
			for (uint32_t a = 0; a < t; a++) Ra_s[a] += Ra_vec[k][a] * R_u1;
		}
		double R_tot = 0;
		for (double v : Ra_s) R_tot += v;
		for (double& v : Ra_s) v /= R_tot;
		Ra_wFit.swap(Ra_s);
		deallocMatrix(Ra_X, 1 + C, (void*)1);
		deallocMatrix(Ra_kt, t, (void*)1);
		deallocMatrix(Ra_Y, P, (void*)1);
		deallocMatrix(Ra_vec, t, (void*)1);
		free(Ra_val);
	}

	/* The analysis samples */
	if (OPT_ENABLED(imputepheno)) {
		for (uint32_t i = 0; i < N; i++)
			if (!Ba_cmiss[i]) Na_ana.push_back(i);
		__notice(1, S_fn, "--imputepheno found, sample size is adjusted from [%d] to [%d]\n", (int)t,
			(int)Na_ana.size());
	} else Na_ana = Na_full;
	uint32_t n = N_anaSamp = (uint32_t)Na_ana.size();
	std::vector<double> Ra_w = Ra_wFit.size() == n && n == t ? Ra_wFit : invWeightsOver(Cp_IO, Ra_K, Na_ana);

	/* The matrices over the analysis samples, each row centred by its own
	 * sum times w (so that every row sums to 0 and M 1 = 0) */
	const std::vector<double>* Ra_src[3] = { &Ra_code, &Ra_t1, &Ra_t2 };
	uint32_t N_mat = B_pro ? 3 : (B_fqls ? 2 : 1);
	Ra_mat.assign(N_mat, std::vector<double>((size_t)P * n));
	for (uint32_t m = 0; m < N_mat; m++) {
		std::vector<double>& M = Ra_mat[m];
		for (uint32_t l = 0; l < P; l++) {
			double* Ra_row = M.data() + (size_t)l * n;
			double S = 0;
			for (uint32_t a = 0; a < n; a++) S += Ra_row[a] = (*Ra_src[m])[(size_t)l * N + Na_ana[a]];
			for (uint32_t a = 0; a < n; a++) Ra_row[a] -= S * Ra_w[a];
		}
	}
	_phenoVarInv(Ra_K, NULL, false, Ra_vinv);
	/* X and Y: the score M g of calls coded 0/2 in a male has the variance
	 * (M S Kc S M') sigma^2, S = diag(s) */
	bool B_x = false, B_y = false;
	for (const xVariant& X_v : Cp_IO->getVariant()) {
		int k = chrKindOf(X_v.N_chr);
		B_x |= k == CHRK_X;
		B_y |= k == CHRK_Y;
	}
	std::vector<xSample*>& Xa_sa = Cp_IO->getSample();
	Ra_sX.assign(n, 1.0);
	Ra_sY.assign(n, 0.0);
	for (uint32_t a = 0; a < n; a++)
		if (Xa_sa[Na_ana[a]]->N_sex == 1) Ra_sX[a] = Ra_sY[a] = M_SQRT2;
	if (B_x) _phenoVarInv(Ra_K, Ra_sX.data(), false, Ra_vinvX);
	/* without a male analysis sample Y has no variance: its variants keep
	 * the diploid form (every call the males' mean of none, not tested) */
	if (B_y && std::count(Ra_sY.begin(), Ra_sY.end(), M_SQRT2)) _phenoVarInv(Ra_K, Ra_sY.data(), true, Ra_vinvY);
}

/* The inverses (M S Kc S M')^-1 of the phenotype matrices, S = diag(Ra_s)
 * (the identity when Ra_s is NULL), Kc the identity without a matrix;
 * with B_centre each row first centred on its mean over the samples with
 * s > 0 */
void cMFqlsAnalysis::_phenoVarInv(double** Ra_K, const double* Ra_s, bool B_centre,
	std::vector<std::vector<double>>& Ra_out)
{
	uint32_t n = N_anaSamp, P = N_pheno, N_mat = (uint32_t)Ra_mat.size();
	Ra_out.assign(N_mat, std::vector<double>((size_t)P * P));
	std::vector<double> Ra_r(n), Ra_ms((size_t)P * n);
	for (uint32_t m = 0; m < N_mat; m++) {
		const std::vector<double>& M0 = Ra_mat[m];
		const double* M = M0.data();
		if (Ra_s) {
			/* a sample with s = 0 holds the carriers' mean call, so the
			 * score is that of the carriers' rows centred on their mean
			 * (on X, where every sample carries, the rows sum to 0) */
			for (uint32_t l = 0; l < P; l++) {
				const double* Ra_ml = M0.data() + (size_t)l * n;
				double R_m = 0;
				uint32_t n_c = 0;
				for (uint32_t a = 0; a < n; a++)
					if (Ra_s[a] > 0.0) R_m += Ra_ml[a], n_c++;
				R_m = B_centre && n_c ? R_m / n_c : 0.0;
				for (uint32_t a = 0; a < n; a++)
					Ra_ms[(size_t)l * n + a] = Ra_s[a] > 0.0 ? (Ra_ml[a] - R_m) * Ra_s[a] : 0.0;
			}
			M = Ra_ms.data();
		}
		/* V^-1 = (M Kc M')^-1 */
		cSymMatrix M_v(P);
		double** Ra_v = M_v.get();
		for (uint32_t l = 0; l < P; l++) {
			const double* Ra_ml = M + (size_t)l * n;
			if (Ra_K) {
				for (uint32_t a = 0; a < n; a++) {
					const double* Ra_k = Ra_K[Na_ana[a]];
					double s = 0;
					for (uint32_t b = 0; b < n; b++) s += Ra_k[Na_ana[b]] * Ra_ml[b];
					Ra_r[a] = s;
				}
			} else Ra_r.assign(Ra_ml, Ra_ml + n);
			for (uint32_t j = 0; j <= l; j++) {
				const double* Ra_mj = M + (size_t)j * n;
				double s = 0;
				for (uint32_t a = 0; a < n; a++) s += Ra_mj[a] * Ra_r[a];
				Ra_v[l][j] = s;
			}
		}
		cSymMatrix* Mp_i = M_v.inv();
		if (!Mp_i->row()) {
			delete Mp_i;
			__halt(S_fn, "Failed to get an inverse of the phenotype variance");
		}
		double** Ra_i = Mp_i->get();
		for (uint32_t l = 0; l < P; l++)
			for (uint32_t j = 0; j <= l; j++)
				Ra_out[m][(size_t)l * P + j] = Ra_out[m][(size_t)j * P + l] = Ra_i[l][j];
		delete Mp_i;
	}
}

/*
 * The statistic of one set
 */

uint32_t cMFqlsAnalysis::_doTest(const char* S_name, const std::vector<int>& Na_set, _xMqlsRes& X_res,
	xMfqlsWork& X_w)
{
	cVariantBlock& C_b = *X_w.Cp_blk;
	std::vector<double>& Ra_G = X_w.Ra_G;
	for (int m = 0; m < 3; m++) X_res.R_stat[m] = X_res.R_pval[m] = KORVAN_NAN;
	X_res.B_ginv = 0;
	uint32_t n = N_anaSamp, P = N_pheno, N_mat = (uint32_t)Ra_mat.size();
	uint32_t N_v = Cp_IO->sizeVariant();
	bool B_codes = Cp_IO->hasGenotypes();
	double** Ra_imp = Cp_IO->getImputeGeno();
	float** Fa_dos = OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL;
	_xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	int N_xChr = OPTION()->N_maxAutoChr + 1;
	uint32_t N_hi = 0;
	std::vector<uint8_t> Ba_male;
	for (int v : Na_set) N_hi = std::max(N_hi, (uint32_t)v);
	if (Ra_G.size() < (size_t)Na_set.size() * n) Ra_G.resize((size_t)Na_set.size() * n);

	/* Kept variants: some analysis sample above 0 */
	uint32_t q = 0;
	/* the variance of the calls as coded: a set of X (Y) variants only
	 * takes a male's 0/2 calls at twice a diploid call's variance (no Y in
	 * another sample); MT's calls, all 0/2, scale every sample alike, which
	 * the statistic does not see */
	int N_kind = -1;
	for (int N_vi : Na_set) {
		int k = chrKindOf(Xa_v[N_vi].N_chr);
		N_kind = N_kind == -1 || N_kind == k ? k : CHRK_DIPLOID;
	}
	const double* Ra_sc = NULL;
	const std::vector<std::vector<double>>* Ra_vi = &Ra_vinv;
	if (N_kind == CHRK_X && !Ra_vinvX.empty()) Ra_sc = Ra_sX.data(), Ra_vi = &Ra_vinvX;
	else if (N_kind == CHRK_Y && !Ra_vinvY.empty()) Ra_sc = Ra_sY.data(), Ra_vi = &Ra_vinvY;
	for (int N_vi : Na_set) {
		uint32_t v = (uint32_t)N_vi;
		double* g = Ra_G.data() + (size_t)q * n;
		const uint8_t* Na_c = NULL;
		bool B_kept = false;
		if (B_codes) {
			if (!(C_b.size() && v >= C_b.first() && v < C_b.first() + C_b.size()))
				C_b.load(v, std::min(C_b.capacity(), std::min(N_hi + 1, N_v) - v));
			Na_c = C_b.codes(v - C_b.first());
			for (uint32_t a = 0; a < n && !B_kept; a++) B_kept = Na_c[Na_ana[a]] == 1 || Na_c[Na_ana[a]] == 2;
		} else if (Fa_dos) {
			for (uint32_t a = 0; a < n && !B_kept; a++) B_kept = Fa_dos[Na_ana[a]][v] > 0.0f;
		} else if (Ra_imp) {
			for (uint32_t a = 0; a < n && !B_kept; a++) B_kept = Ra_imp[v][Na_ana[a]] > 0.0;
		}
		if (!B_kept) continue;
		if (Ra_imp) {
			for (uint32_t a = 0; a < n; a++) g[a] = Ra_imp[v][Na_ana[a]];
		} else if (Fa_dos) {
			for (uint32_t a = 0; a < n; a++) {
				float F = Fa_dos[Na_ana[a]][v];
				g[a] = F == -9.0f ? 0.0 : F;
			}
		} else {
			/* a missing call 2 x the frequency (on X too: a male's calls
			 * are coded 0/2) */
			double R_f2 = 2.0 * Xa_maf[v].R_allMaf;
			for (uint32_t a = 0; a < n; a++) {
				uint8_t c = Na_c[Na_ana[a]];
				g[a] = c == KORVAN_MISGENO ? R_f2 : (double)c;
			}
		}
		/* on Y every sample but a male takes the males' mean */
		if (Xa_v[v].N_chr != N_xChr && getChrName2(Xa_v[v].N_chr)[0] == 'Y') {
			Ba_male.resize(n);
			for (uint32_t a = 0; a < n; a++) Ba_male[a] = carriesClass(2, Xa_s[Na_ana[a]]->N_sex) ? 1 : 0;
			maleMeanOnY(g, Ba_male.data(), n);
		}
		q++;
	}
	if (!q || n < 2) return q;

	/* Sigma: covariance of the genotype rows (divisor n - 1); one variant
	 * needs its variance only */
	std::vector<double>& Ra_mean = X_w.Ra_mean;
	Ra_mean.assign(q, 0.0);
	cSymMatrix M_S(q > 1 ? q : 0);
	double** Ra_S = q > 1 ? M_S.get() : NULL;
	double R_s2 = 0;
	if (!Ra_sc) {
		for (uint32_t k = 0; k < q; k++) {
			const double* g = Ra_G.data() + (size_t)k * n;
			double s = 0;
			for (uint32_t a = 0; a < n; a++) s += g[a];
			Ra_mean[k] = s / n;
		}
		for (uint32_t k = 0; k < q; k++) {
			const double* gk = Ra_G.data() + (size_t)k * n;
			for (uint32_t j = 0; j <= k; j++) {
				const double* gj = Ra_G.data() + (size_t)j * n;
				double s = 0;
				for (uint32_t a = 0; a < n; a++) s += (gk[a] - Ra_mean[k]) * (gj[a] - Ra_mean[j]);
				if (Ra_S) Ra_S[k][j] = s / (n - 1);
				else R_s2 = s / (n - 1);
			}
		}
	} else {
		/* the diploid-scale covariance: the calls of the samples that
		 * carry the chromosome (s > 0) about their mean (coded 0/2 or
		 * diploid, the mean is twice the frequency in both), each product
		 * over s^2 */
		uint32_t n_c = 0;
		for (uint32_t a = 0; a < n; a++) n_c += Ra_sc[a] > 0.0;
		if (n_c < 2) return q;
		for (uint32_t k = 0; k < q; k++) {
			const double* g = Ra_G.data() + (size_t)k * n;
			double s = 0;
			for (uint32_t a = 0; a < n; a++)
				if (Ra_sc[a] > 0.0) s += g[a];
			Ra_mean[k] = s / n_c;
		}
		for (uint32_t k = 0; k < q; k++) {
			const double* gk = Ra_G.data() + (size_t)k * n;
			for (uint32_t j = 0; j <= k; j++) {
				const double* gj = Ra_G.data() + (size_t)j * n;
				double s = 0;
				for (uint32_t a = 0; a < n; a++)
					if (Ra_sc[a] > 0.0) s += (gk[a] - Ra_mean[k]) * (gj[a] - Ra_mean[j]) / (Ra_sc[a] * Ra_sc[a]);
				if (Ra_S) Ra_S[k][j] = s / (n_c - 1);
				else R_s2 = s / (n_c - 1);
			}
		}
	}
	/* one variant: s^2 = 0 (constant over the analysis samples) has no
	 * statistic */
	if (q == 1 && !(R_s2 > 0.0)) return q;
	cSymMatrix* Mp_Si = NULL;
	double R_df = (double)q * P;
	if (q > 1) {
		char B_g = 0;
		Mp_Si = M_S.inv(B_g);
		if (!Mp_Si->row()) {
			delete Mp_Si;
			__notice(1, S_fn, "Failed to test [%s]\n", S_name);
			return q;
		}
		X_res.B_ginv = B_g;
		if (B_g) {
			/* the pseudo-inverse spans rank(Sigma) = tr(Sigma^+ Sigma)
			 * directions: the degrees of freedom of the form */
			double** Ra_i = Mp_Si->get();
			double R_tr = 0;
			for (uint32_t k = 0; k < q; k++)
				for (uint32_t j = 0; j < q; j++)
					R_tr += (j <= k ? Ra_i[k][j] : Ra_i[j][k]) * (j <= k ? Ra_S[k][j] : Ra_S[j][k]);
			R_df = floor(R_tr + 0.5) * P;
		}
	}

	/* D = M G' (P x q), E = V D, STAT = sum Sigma^-1 .* (D'E) */
	std::vector<double>& D = X_w.Ra_D;
	std::vector<double>& E = X_w.Ra_E;
	D.resize((size_t)P * q);
	E.resize((size_t)P * q);
	for (uint32_t m = 0; m < N_mat; m++) {
		const std::vector<double>& M = Ra_mat[m];
		const std::vector<double>& V = (*Ra_vi)[m];
		for (uint32_t l = 0; l < P; l++) {
			const double* Ra_ml = M.data() + (size_t)l * n;
			for (uint32_t k = 0; k < q; k++) {
				const double* g = Ra_G.data() + (size_t)k * n;
				double s = 0;
				for (uint32_t a = 0; a < n; a++) s += Ra_ml[a] * g[a];
				D[(size_t)l * q + k] = s;
			}
		}
		for (uint32_t l = 0; l < P; l++)
			for (uint32_t k = 0; k < q; k++) {
				double s = 0;
				for (uint32_t j = 0; j < P; j++) s += V[(size_t)l * P + j] * D[(size_t)j * q + k];
				E[(size_t)l * q + k] = s;
			}
		double R_st = 0;
		for (uint32_t k = 0; k < q; k++)
			for (uint32_t j = 0; j < q; j++) {
				double F = 0;
				for (uint32_t l = 0; l < P; l++) F += D[(size_t)l * q + k] * E[(size_t)l * q + j];
				double R_si = q == 1 ? 1.0 / R_s2 : (j <= k ? Mp_Si->get()[k][j] : Mp_Si->get()[j][k]);
				R_st += R_si * F;
			}
		X_res.R_stat[m] = R_st;
		X_res.R_pval[m] = R_df > 0 ? PVchisq(R_st, R_df) : KORVAN_NAN;
	}
	delete Mp_Si;
	return q;
}

/*
 * Running the sets
 */

namespace {

enum { LAYOUT_VARIANT = 0, LAYOUT_WINDOW, LAYOUT_GENE };

/* Shared data of the jobs: the dataset first, the gene-set manager second
 * (where forGene_equal reads it) */
struct xMfqlsShare {
	cIO*					Cp_IO;
	cSetManagerAnalysis*	Cp_set;
	cMFqlsAnalysis*			Cp_ana;
	int						N_layout;
	uint32_t				N_sets;
	/* windows: (first variant position in the map slot, slot) */
	std::vector<std::pair<uint32_t, uint32_t>>	Xa_win;
	uint32_t**				Na_posMap;
	uint32_t				N_win;
	/* genes in map order */
	std::vector<const mGeneDef::value_type*>	Xa_genes;
	bool					B_time;
	bool					B_pool;		/* --thread above 1 */
	std::vector<_xMqlsRes>	Xa_res;
	std::vector<uint32_t>	Na_kept;
	std::vector<double>		Ra_ms;
	std::atomic<uint32_t>	N_done;
};

void setOf(const xMfqlsShare& X, uint32_t s, std::vector<int>& Na_set)
{
	Na_set.clear();
	if (X.N_layout == LAYOUT_VARIANT) Na_set.push_back((int)s);
	else if (X.N_layout == LAYOUT_WINDOW) {
		const uint32_t* Na_m = X.Na_posMap[X.Xa_win[s].second] + X.Xa_win[s].first;
		for (uint32_t k = 0; k < X.N_win; k++) Na_set.push_back((int)Na_m[k]);
	} else
		for (uint32_t v : X.Xa_genes[s]->second) Na_set.push_back((int)v);
}

void setName(const xMfqlsShare& X, cIO* Cp_IO, uint32_t s, const std::vector<int>& Na_set, std::string& S_name)
{
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	S_name.clear();
	if (X.N_layout == LAYOUT_GENE) { S_name = X.Xa_genes[s]->first; return; }
	for (size_t k = 0; k < Na_set.size(); k++) {
		if (k) S_name += ",";
		S_name += Xa_v[Na_set[k]].S_name;
	}
}

/* Sets [N_s, N_e) into their results */
void mfqlsRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xMfqlsShare& X = *(xMfqlsShare*)Vp;
	cVariantBlock C_b(X.Cp_IO, X.N_layout == LAYOUT_GENE ? 64 : KORVAN_VBLOCK);
	xMfqlsWork X_w;
	X_w.Cp_blk = &C_b;
	std::vector<int> Na_set;
	std::string S_name;
	cTimer C_t;
	const char* S_what = X.N_layout == LAYOUT_GENE ? "genes" : "variants";
	uint32_t N_every = X.N_layout == LAYOUT_GENE ? 50 : 100;
	for (uint32_t s = N_s; s < N_e; s++) {
		if (X.B_time) C_t.start();
		setOf(X, s, Na_set);
		setName(X, X.Cp_IO, s, Na_set, S_name);
		X.Na_kept[s] = X.Cp_ana->_doTest(S_name.c_str(), Na_set, X.Xa_res[s], X_w);
		if (X.B_time) X.Ra_ms[s] = C_t.get();
		uint32_t N_d = ++X.N_done;
		if (X.B_pool && N_thr == 0 && X.N_layout != LAYOUT_WINDOW && s % N_every == 0)
			__notice(0, S_fn, "[%d/%d] %s tested...\r", (int)N_d, (int)X.N_sets, S_what);
	}
}

int thrMFQLSgene(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_res;
	xMfqlsShare& X = *(xMfqlsShare*)Vp_shared;
	uint32_t* Np = (uint32_t*)Vp_data;
	if (Np[1] > X.N_sets || Np[0] > Np[1]) __halt(S_fn, "SYSERR: Gene definition range out");
	mfqlsRange(N_idx, Np[0], Np[1], Vp_shared);
	return 0;
}

/* FQLS columns of one result */
void fqlsText(std::string& S, const _xMqlsRes& X_r, uint32_t N_mat)
{
	for (uint32_t m = 1; m < N_mat; m++) {
		if (std::isnan(X_r.R_stat[m]) || std::isnan(X_r.R_pval[m])) S += "\tNA\tNA";
		else appendf(S, "\t%g\t%g", X_r.R_stat[m], X_r.R_pval[m]);
	}
}

} // namespace

void cMFqlsAnalysis::run()
{
	const char* S_run = "cMFqlsAnalysis::run";
	cExporter* Cp_out = cExporter::summon("extended.qls.res", 0, EXPORT_DEFAULT);
	LOGoutput(S_run, "Result of extended QLS test is exported to [%s.extended.qls.res]\n", OPT_STRING(out));
	uint32_t N_mat = (uint32_t)Ra_mat.size(), N_v = Cp_IO->sizeVariant();
	bool B_remna = OPT_ENABLED(remna) != 0, B_range = OPTION()->isAssigned("pvalrange");
	bool B_thr = usePool();
	std::string S_tHead = OPT_ENABLED(time) ? "TIME\t" : "";
	std::string S_fHead = N_mat > 1 ? "\tSTAT_FQLS1\tP_FQLS1" : "";
	if (N_mat > 2) S_fHead += "\tSTAT_FQLS2\tP_FQLS2";

	xMfqlsShare X;
	X.Cp_IO = Cp_IO;
	X.Cp_set = Cp_anaGS;
	X.Cp_ana = this;
	X.B_time = OPT_ENABLED(time) != 0;
	X.B_pool = B_thr;
	X.Na_posMap = NULL;
	X.N_win = 0;
	X.N_done = 0;
	if (OPTION()->isAssigned("mqlsconsec")) {
		X.N_layout = LAYOUT_WINDOW;
		int N_w = OPT_NUMBER(mqlsconsec);
		if (N_w < 1) __halt(S_run, "Invalid --mqlsconsec value [%d] : should be a positive number", N_w);
		X.N_win = (uint32_t)N_w;
		__notice(1, S_run, "Consecutive [%d] variants will be tested...\n", N_w);
		uint32_t* Na_cnt = NULL;
		X.Na_posMap = Cp_vrtMap->getVariantPosMap(&Na_cnt);
		for (uint32_t c = 0; c < Cp_vrtMap->sizeSlot(); c++)
			for (uint32_t k = 0; k + X.N_win <= Na_cnt[c]; k++) X.Xa_win.push_back({ k, c });
		X.N_sets = (uint32_t)X.Xa_win.size();
	} else if (anySet()) {
		X.N_layout = LAYOUT_GENE;
		if (!Cp_anaGS) __halt_format(S_run, SYST_NULL_INPUT, "gene-set manager");
		for (auto& X_g : Cp_anaGS->getGeneDef()) X.Xa_genes.push_back(&X_g);
		X.N_sets = (uint32_t)X.Xa_genes.size();
	} else {
		X.N_layout = LAYOUT_VARIANT;
		X.N_sets = N_v;
	}
	X.Xa_res.resize(X.N_sets ? X.N_sets : 1);
	X.Na_kept.assign(X.N_sets ? X.N_sets : 1, 0);
	X.Ra_ms.assign(X.N_sets ? X.N_sets : 1, 0.0);

	cTimer C_run;
	C_run.start();
	if (X.N_sets) {
		if (X.N_layout == LAYOUT_GENE && usePool(X.N_sets, 2))
			WORKER()->run(thrMFQLSgene, forGene_equal, &X, NULL, 3 * sizeof(uint32_t));
		else runRanges(X.N_sets, mfqlsRange, &X);
	}

	/* Rows in set order */
	std::string S_row;
	char S_tm[64];
	if (X.N_layout == LAYOUT_WINDOW)
		Cp_out->fmt("PAIR\t%sGINV\tSTAT_MFQLS\tP_MFQLS%s\n", S_tHead.c_str(), S_fHead.c_str());
	else if (X.N_layout == LAYOUT_GENE)
		Cp_out->fmt("GENE\tSZSET\tNVAR\t%sGINV\tSTAT_MFQLS\tP_MFQLS%s\n", S_tHead.c_str(), S_fHead.c_str());
	else {
		writeVariantKeyHeader(Cp_out);
		Cp_out->fmt("%s\tSTAT\tP_MFQLS%s\n", X.B_time ? "\tTIME" : "", S_fHead.c_str());
	}
	std::vector<int> Na_set;
	std::string S_name;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	for (uint32_t s = 0; s < X.N_sets; s++) {
		const _xMqlsRes& X_r = X.Xa_res[s];
		bool B_na = std::isnan(X_r.R_stat[0]) || std::isnan(X_r.R_pval[0]);
		if (B_na && B_remna) continue;
		if (!B_na && B_range && !isInRange(OPT_RANGE(pvalrange), X_r.R_pval[0])) continue;
		/* the time text: the readable form, or the pool's form for the
		 * threaded gene and variant layouts */
		S_tm[0] = 0;
		if (X.B_time) formatTestTime(S_tm, X.Ra_ms[s], B_thr && X.N_layout != LAYOUT_WINDOW);
		S_row.clear();
		if (X.N_layout == LAYOUT_VARIANT) {
			if (X.B_time) appendf(S_row, "\t%s", S_tm);
		} else {
			setOf(X, s, Na_set);
			setName(X, Cp_IO, s, Na_set, S_name);
			S_row = S_name;
			if (X.N_layout == LAYOUT_GENE) appendf(S_row, "\t%d\t%d", (int)Na_set.size(), (int)X.Na_kept[s]);
			appendf(S_row, "\t%s%s%d", S_tm, X.B_time ? "\t" : "", (int)X_r.B_ginv);
		}
		if (B_na) S_row += "\tNA\tNA";
		else appendf(S_row, "\t%g\t%g", X_r.R_stat[0], X_r.R_pval[0]);
		fqlsText(S_row, X_r, N_mat);
		S_row += "\n";
		if (X.N_layout == LAYOUT_VARIANT) writeVariantKey(Cp_out, Xa_v[s]);
		Cp_out->put(S_row.c_str());
		if (X.N_layout == LAYOUT_WINDOW && X.Xa_win[s].first % 1000 == 0) {
			uint32_t c = X.Xa_win[s].second, N_c = 0;
			uint32_t* Na_cnt = NULL;
			Cp_vrtMap->getVariantPosMap(&Na_cnt);
			N_c = Na_cnt[c];
			__notice(0, S_run, "[Chr %d] %d/%d pairs tested...\r", (int)c, (int)X.Xa_win[s].first, (int)N_c);
		} else if (X.N_layout == LAYOUT_GENE && !B_thr)
			__notice(0, S_run, "[%d/%d] gene-sets tested...\r", (int)s + 1, (int)X.N_sets);
		else if (X.N_layout == LAYOUT_VARIANT && !B_thr && s % 100 == 0)
			__notice(0, S_run, "[%d/%d] variants tested...\r", (int)s, (int)X.N_sets);
	}
	delete Cp_out;
	if (X.N_layout == LAYOUT_GENE)
		__notice(1, S_run, "[%d/%d] genes tested in [%s]\n", (int)X.N_sets, (int)X.N_sets, C_run.getReadable());
	else if (X.N_layout == LAYOUT_VARIANT)
		__notice(1, S_run, "[%d/%d] variants tested in [%s]\n", (int)N_v, (int)N_v, C_run.getReadable());
}

} // namespace PRAXEL
