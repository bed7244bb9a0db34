// Null polygenic model and score test (analyses/score.h).
#include "analyses/score.h"
#include "analyses/emai.h"
#include "analyses/famstr.h"
#include "analyses/eigencache.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/worker.h"
#include "global/option.h"
#include "global/progress.h"
#include "global/common.h"
#include "output/export_common.h"
#include "output/exporter.h"
#include "output/multitest.h"
#include "output/tableexport.h"
#include "utils/chol.h"
#include "utils/covscale.h"
#include "utils/gemm.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/timer.h"
#include "utils/chrom.h"
#include "utils/matrices/std.h"
#include "utils/matrices/diag.h"
#include "utils/numfmt.h"
#include "utils/vector.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace PRAXEL {

/*
 * The null model
 */

cTestScoreAnalysis::cTestScoreAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cFamStrAnalysis* Cp_inpFamStr,
	char B_reml_inp) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr), Cp_anaFamStr(Cp_inpFamStr), B_reml(B_reml_inp)
{
	_build(NULL, "cTestScoreAnalysis");
}

cTestScoreAnalysis::cTestScoreAnalysis(cIO* Cp_inpIO, double** Ra_fullCor, cFamStrAnalysis* Cp_inpFamStr,
	char B_reml_inp) : cAnalysis(Cp_inpIO), Cp_anaCorr(NULL), Cp_anaFamStr(Cp_inpFamStr), B_reml(B_reml_inp)
{
	_build(Ra_fullCor, "cTestScoreAnalysis");
}

void cTestScoreAnalysis::_build(double** Ra_full, const char* S_func)
{
	Cp_anaEmAi = NULL;
	Ra_cor = Ra_Y = Ra_X = Ra_eVec = NULL;
	B_ownCor = true;
	Ra_eVal = Ra_eValRaw = NULL;
	N_fix = 1 + Cp_IO->sizeCovar();
	uint32_t N_all = Cp_IO->sizeSample(), P = Cp_IO->sizePheno();

	/* Samples with every phenotype and covariate value present */
	Ba_mask = new char[N_all ? N_all : 1];
	memset(Ba_mask, 0, N_all ? N_all : 1);
	double** Ra_phe = Cp_IO->getPhenotypes();
	double** Ra_cov = Cp_IO->getCovariates();
	for (uint32_t i = 0; i < N_all; i++) {
		for (uint32_t p = 0; p < P && Ra_phe; p++)
			if (Ra_phe[p][i] == KORVAN_NA_REAL) Ba_mask[i] = 1;
		for (uint32_t c = 0; c < Cp_IO->sizeCovar() && Ra_cov; c++)
			if (Ra_cov[c][i] == KORVAN_NA_REAL) Ba_mask[i] = 1;
		if (!Ba_mask[i]) Na_anaIdx.push_back(i);
	}
	N_anaSamp = (uint32_t)Na_anaIdx.size();
	uint32_t N = N_anaSamp;
	if (OPT_ENABLED(kinship) && Cp_anaFamStr) {
		int* Na_f = Cp_anaFamStr->getFamIndices();
		for (uint32_t i = 0; i < N; i++) Na_fam.push_back(Na_f ? (uint32_t)Na_f[Na_anaIdx[i]] : 0);
	}
	/* No sample with the phenotype and every covariate: the null model
	 * cannot be fitted, which is an error of the input, not an empty result */
	if (!N)
		__halt(S_func, "No available sample left, can't do this analysis (every sample misses the phenotype or a covariate)");
	/* q fixed effects and two variance components */
	if (N < N_fix + 2)
		__halt(S_func, "[%d] samples with the phenotype and every covariate are too few for the null model of "
			"[%d] fixed effects and 2 variance components", (int)N, (int)N_fix);
	Cp_IO->noteLeftOut(S_func, Na_anaIdx, P);
	if (N == N_all) __notice(1, S_func, "No missing on both of covariates and phenotype, not resized\n");
	else __notice(1, S_func, "Target is resized to %d->%d samples\n", (int)N_all, (int)N);

	/* Relatedness restricted to the analysed samples.  When every sample is
	 * analysed the restriction is the matrix itself: the model reads it in
	 * place (it only ever reads it) rather than holding an N x N copy */
	/* When this model is the matrix's last reader it takes the matrix and
	 * gives it (or its restriction) to the decomposition, which frees it
	 * once copied: the run then never holds K beside the decomposition's
	 * work or the eigenvectors.  The fit then takes its start values from
	 * the eigenbasis and a spectral refit makes K again from it; the fits
	 * that read K itself keep it (sample weights, --lrt refits, a spectral
	 * fit asked for, family-wise decompositions) */
	double** Ra_taken = NULL;
	if (!Ra_full && Cp_anaCorr && !OPTION()->isAssigned("sampleweight") && !OPT_ENABLED(lrt) &&
		!OPT_ENABLED(specdcmp) && !OPT_ENABLED(kinship))
		Ra_taken = takeFullCorMat(Cp_anaCorr);
	if (Ra_taken) Ra_full = Ra_taken;
	else if (!Ra_full && Cp_anaCorr) Ra_full = getFullCorMat(Cp_anaCorr);
	B_ownCor = !Ra_full || N != N_all || Ra_taken;
	if (Ra_taken && N == N_all)
		Ra_cor = Ra_taken;
	else if (B_ownCor) {
		Ra_cor = _sseMatrix(N, N);
		for (uint32_t a = 0; a < N; a++)
			for (uint32_t b = 0; b < N; b++)
				Ra_cor[a][b] = Ra_full ? Ra_full[Na_anaIdx[a]][Na_anaIdx[b]] : (a == b ? 1.0 : 0.0);
		if (Ra_taken) deallocMatrix(Ra_taken, N_all, (void*)1);
	} else
		Ra_cor = Ra_full;
	const bool B_spendK = Ra_taken != NULL;

	/* Eigendecomposition, family by family under --kinship */
	cTimer C_t;
	C_t.start();
	std::vector<std::string> Sa_ids;
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t a = 0; a < N; a++)
		Sa_ids.push_back(Xa_s[Na_anaIdx[a]]->S_FIID + "\t" + Xa_s[Na_anaIdx[a]]->S_IID);
	std::vector<double> Ra_w = fitSampleWeights(Cp_IO, Ba_mask, N, S_func);
	if (Ra_w.empty()) {
		getEigenPhi(Ra_cor, N, &Ra_eVec, &Ra_eVal, Na_fam.empty() ? NULL : Na_fam.data(), &Sa_ids, B_spendK,
			&Ra_eValRaw);
		if (B_spendK) Ra_cor = NULL;
	} else {
		/* the residual covariance sig2 W^-1: decompose W^1/2 K W^1/2 */
		for (double w : Ra_w) Ra_sw.push_back(sqrt(w));
		double** Ra_kw = _sseMatrix(N, N);
		for (uint32_t a = 0; a < N; a++)
			for (uint32_t b = 0; b < N; b++) Ra_kw[a][b] = Ra_sw[a] * Ra_cor[a][b] * Ra_sw[b];
		getEigenPhi(Ra_kw, N, &Ra_eVec, &Ra_eVal, Na_fam.empty() ? NULL : Na_fam.data(), &Sa_ids, true);
	}
	__notice(1, S_func, "Eigendecomposition [%s]\n", C_t.getReadable());

	Ra_Y = _sseMatrix(P ? P : 1, N);
	for (uint32_t p = 0; p < P; p++)
		for (uint32_t a = 0; a < N; a++) Ra_Y[p][a] = Ra_phe[p][Na_anaIdx[a]];
	_test0();
}

void cTestScoreAnalysis::_test0()
{
	uint32_t N = N_anaSamp, P = Cp_IO->sizePheno();
	Ra_X = Cp_IO->getFiltNullDesignMat(Ba_mask, 1, N, 1);
	/* a covariate that repeats the others is left out of the fit (and so
	 * of every statistic); a phenotype the design fits exactly has no
	 * residual variance to test against */
	warnRedundantRows(Cp_IO, Ra_X, N_fix, N, "cTestScoreAnalysis");
	if (!OPTION()->isAssigned("est")) {
		std::vector<_xPheno>& Xa_p = Cp_IO->getPhenoInfo();
		for (uint32_t p = 0; p < P; p++)
			haltExactFit(Cp_IO, Ra_X, N_fix, N, Ra_Y[p], p < Xa_p.size() ? Xa_p[p].S_name.c_str() : "",
				"cTestScoreAnalysis");
	}
	if (OPTION()->isAssigned("est"))
		__notice(1, "cTestScoreAnalysis", "Pre-assigned estimations loading from [%s]\n", OPT_STRING(est));
	else if (OPTION()->isAssigned("blup"))
		__halt("cTestScoreAnalysis", "BLUP loaded but no estimation was loaded, please assing --est with --blup");

	cStdMatrix M_X(N_fix, N, Ra_X, MATDEALLOC_NONE);
	cStdMatrix M_Y(P, N, Ra_Y, MATDEALLOC_NONE);
	/* without K (given to the decomposition) the fit gets rows of nothing
	 * and works from the eigenbasis */
	std::vector<double*> Ra_noK(Ra_cor ? 0 : N, (double*)NULL);
	cStdMatrix M_K(N, N, Ra_cor ? Ra_cor : Ra_noK.data(), MATDEALLOC_NONE);
	cStdMatrix M_vec(N, N, Ra_eVec, MATDEALLOC_NONE);
	cDiagMatrix M_val(N, Ra_eVal, 1);
	cTimer C_t;
	C_t.start();
	Cp_anaEmAi = new cEmAiAnalysisV2(Cp_IO, M_X, M_Y, M_K, B_reml, Ba_mask, &M_vec, &M_val);
	Cp_anaEmAi->run();
	std::string S_time = C_t.getReadable();
	if (Cp_anaEmAi->anyFailed()) {
		if (!OPT_ENABLED(specdcmp)) {
			__notice(1, "cTestScoreAnalysis", "Null test failed using EM-AI algorithm has failed\n");
			__notice(1, "cTestScoreAnalysis", "Spectral decomposition will be used\n");
			delete Cp_anaEmAi;
			/* the refit decomposes K again, or, without K, takes the
			 * decomposition it is the same as */
			Cp_anaEmAi = Ra_cor ? new cEmAiAnalysisV2(Cp_IO, M_X, M_Y, M_K, B_reml, Ba_mask) :
				new cEmAiAnalysisV2(Cp_IO, M_X, M_Y, M_K, B_reml, Ba_mask, &M_vec, &M_val);
			Cp_anaEmAi->B_spectral = 1;
			Cp_anaEmAi->run();
		}
		if (Cp_anaEmAi->anyFailed()) __halt_format("cTestScoreAnalysis", FAIL_FIT_NULLMODEL);
	}
	__notice(1, "cTestScoreAnalysis", "[%s] Null model fitted\n", S_time.c_str());
	if (OPTION()->isAssigned("est")) return;

	Cp_anaEmAi->getEst();
	cExporter* Cp_f = cExporter::summon("poly.est.res");
	LOGoutput("cTestScoreAnalysis", "Polygenic estimations are exported to [%s.poly.est.res]\n", OPT_STRING(out));
	std::vector<_xPheno>& Xa_p = Cp_IO->getPhenoInfo();
	Cp_f->put("ESTNAME");
	for (uint32_t p = 0; p < P; p++)
		Cp_f->fmt("\t%s", p < Xa_p.size() ? Xa_p[p].S_name.c_str() : "");
	Cp_f->put("\nESTMETHOD");
	for (uint32_t p = 0; p < P; p++) Cp_f->put(OPT_ENABLED(ml) ? "\tML" : "\tREML");
	Cp_f->put("\n");
	double** Ra_e = Cp_anaEmAi->Ra_est;
	/* a value that is not a number (the fixed effect of a covariate left
	 * out, a log-likelihood the fit could not give) is written NA */
	auto H_val = [&](double R_v) {
		if (std::isfinite(R_v)) Cp_f->fmt("\t%g", R_v);
		else Cp_f->put("\tNA");
	};
	for (uint32_t r = 0; r < 8; r++) {
		Cp_f->put(Sa_emaiEstName[r]);
		for (uint32_t p = 0; p < P; p++) H_val(Ra_e[p][r]);
		Cp_f->put("\n");
	}
	for (uint32_t l = 0; l < N_fix; l++)
		for (uint32_t r = 0; r < 2; r++) {
			Cp_f->fmt(r ? "Var(beta_%d)" : "beta_%d", (int)l);
			for (uint32_t p = 0; p < P; p++) H_val(Ra_e[p][8 + 2 * l + r]);
			Cp_f->put("\n");
		}
	delete Cp_f;
	/* The estimate the user asked for, in the log too: h^2 = sig2g /
	 * (sig2 + sig2g) on the relatedness matrix as given (no rescaling by
	 * its mean diagonal) */
	for (uint32_t p = 0; p < P; p++) {
		double R_vh = Ra_e[p][6];
		char S_se[48] = "NA";
		if (std::isfinite(R_vh) && R_vh >= 0) snprintf(S_se, sizeof(S_se), "%g", sqrt(R_vh));
		__notice(1, "cTestScoreAnalysis", "Phenotype [%s] : h^2 [%g] (SE [%s]), sig2g [%g], sig2 [%g] (%s)\n",
			p < Xa_p.size() ? Xa_p[p].S_name.c_str() : "", Ra_e[p][5], S_se, Ra_e[p][1], Ra_e[p][0],
			OPT_ENABLED(ml) ? "ML" : "REML");
	}
}

cTestScoreAnalysis::~cTestScoreAnalysis()
{
	uint32_t N = N_anaSamp;
	delete Cp_anaEmAi;
	if (Ra_cor && B_ownCor) deallocMatrix(Ra_cor, N, (void*)1);
	if (Ra_Y) deallocMatrix(Ra_Y, Cp_IO->sizePheno() ? Cp_IO->sizePheno() : 1, (void*)1);
	if (Ra_X) deallocMatrix(Ra_X, N_fix + 1, (void*)1);
	if (Ra_eVec) deallocMatrix(Ra_eVec, N, (void*)1);
	free(Ra_eVal);
	free(Ra_eValRaw);
	delete[] Ba_mask;
}

void cTestScoreAnalysis::releaseRelatedness()
{
	if (Cp_anaEmAi) Cp_anaEmAi->releaseBasis();
	if (Ra_cor && B_ownCor) deallocMatrix(Ra_cor, N_anaSamp, (void*)1);
	Ra_cor = NULL;
	if (Ra_eVec) deallocMatrix(Ra_eVec, N_anaSamp, (void*)1);
	Ra_eVec = NULL;
	returnFreedMemory();
}

/*
 * The score test
 */

namespace {

/* The triangular factor of V^-1 (V^-1 = L L'), packed for the block
 * products G L in column blocks [j0, j1): block b is the product of
 * G[:, j0..n) with rows j0..n of L over its columns, the zeros above the
 * diagonal of L skipped but within the block */
struct xTriFactor {
	std::vector<uint32_t>	Na_j0;		/* block starts, then n */
	std::vector<double*>	Ra_pk;		/* packed rows j0..n of L, columns [j0, j1) */
	std::vector<std::vector<double*>>	Ra_rows;	/* the row pointers packed */
	~xTriFactor() { for (double* p : Ra_pk) free(p); }
};
static const uint32_t N_TRIBLK = 256;

/* What the threads share: the rotated residual and design, the inverse
 * variances, the inverse information and the family blocks */
struct xScoreJob {
	cIO*			Cp_IO;
	uint32_t		N;			/* analysed samples */
	uint32_t		q;			/* fixed effects */
	const uint32_t*	Na_idx;		/* dataset index per analysed sample */
	bool			B_all;		/* every dataset sample is analysed */
	double**		Ra_E;		/* eigenvectors, rows */
	const double*	Ra_D;		/* 1 / (sig2g lambda_k + sig2) */
	const double*	Ra_et;		/* E (y - X'b) */
	double**		Ra_Xt;		/* X E', q x N */
	const double*	Ra_S;		/* (X~ D X~')^-1, q x q */
	const double*	Ra_freq;	/* allele frequency over all samples, per variant */
	const double*	Ra_fmaf;	/* founder allele frequency, per variant */
	const uint8_t*	Ba_male;	/* 1 for an analysed male */
	const int8_t*	Na_chrCls;	/* per variant: 0 autosome/other, 1 X, 2 Y */
	const double*	Ra_sw;		/* sqrt of the sample weights, or null */
	const double*	Ra_pk;		/* E' packed once for the block products */
	const xTriFactor*	Xp_tri;	/* instead of E: G L, with Ra_D all 1 */
	/* --kinship: component order by family, family sizes, per-family
	 * rotated-residual vectors v_f (q each), T = M^-1 and C */
	bool			B_gen;
	const uint32_t*	Na_ord;
	const std::vector<uint32_t>*	Na_famSz;
	const double*	Ra_vf;
	const double*	Ra_C;
	xScoreRes*		Xa_res;
};

void scoreVariant(const xScoreJob& J, uint32_t v, const double* g, const double* gt, uint32_t N_miss,
	std::vector<double>& c, std::vector<double>& Uf)
{
	(void)g;
	xScoreRes& R = J.Xa_res[v];
	R.N_miss = N_miss;
	R.R_statGen = R.R_pGen = R.R_statRao = R.R_pRao = R.R_statLrt = R.R_pLrt = KORVAN_NAN;
	uint32_t N = J.N, q = J.q;
	double U = 0, W = 0;
	for (uint32_t l = 0; l < q; l++) c[l] = 0;
	for (uint32_t k = 0; k < N; k++) {
		double w = gt[k] * J.Ra_D[k];
		U += w * J.Ra_et[k];
		W += w * gt[k];
	}
	for (uint32_t l = 0; l < q; l++) {
		const double* x = J.Ra_Xt[l];
		double s = 0;
		for (uint32_t k = 0; k < N; k++) s += x[k] * gt[k] * J.Ra_D[k];
		c[l] = s;
	}
	double Q = 0;
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m < q; m++) Q += c[l] * J.Ra_S[l * q + m] * c[m];
	/* g' P g: zero (up to rounding) when the genotypes are a combination of
	 * the covariates, e.g. constant over the analysed samples */
	double R_den = W - Q;
	if (R_den > 1e-10 * W && W > 0) {
		R.R_statRao = U * U / R_den;
		R.R_pRao = PVchisqCell(R.R_statRao, 1.0);
	}
	if (!J.B_gen) return;
	/* Generalised statistic: per-family score contributions */
	const std::vector<uint32_t>& Nf = *J.Na_famSz;
	double SU = 0, SU2 = 0;
	std::vector<double> H(q, 0.0);
	uint32_t pos = 0;
	for (size_t f = 0; f < Nf.size(); f++) {
		double u = 0;
		for (uint32_t t = 0; t < Nf[f]; t++, pos++) {
			uint32_t k = J.Na_ord[pos];
			u += gt[k] * J.Ra_D[k] * J.Ra_et[k];
		}
		Uf[f] = u;
		SU += u;
		SU2 += u * u;
		for (uint32_t l = 0; l < q; l++) H[l] += u * J.Ra_vf[f * q + l];
	}
	if (pos != N) __halt("_gen", "SYSERR: Sum of available family member expected %d, counted %d", (int)N, (int)pos);
	/* A = c, so A'T H and A'T C T A with T = S */
	std::vector<double> TA(q, 0.0);
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m < q; m++) TA[l] += J.Ra_S[l * q + m] * c[m];
	double ATH = 0, ATCTA = 0;
	for (uint32_t l = 0; l < q; l++) {
		ATH += TA[l] * H[l];
		for (uint32_t m = 0; m < q; m++) ATCTA += TA[l] * J.Ra_C[l * q + m] * TA[m];
	}
	double R_gden = SU2 - 2 * ATH + ATCTA;
	if (R_gden > 1e-10 * SU2 && SU2 > 0) {
		R.R_statGen = SU * SU / R_gden;
		R.R_pGen = PVchisqCell(R.R_statGen, 1.0);
	}
}

/* Variants [N_s, N_e): blocks of genotypes over the analysed samples,
 * rotated as one product, then the statistics of each variant */
void scoreRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	const xScoreJob& J = *(const xScoreJob*)Vp_data;
	if (N_s >= N_e) return;
	cIO* Cp_IO = J.Cp_IO;
	uint32_t N = J.N, B = KORVAN_VBLOCK;
	double** Ra_G = _sseMatrix(B, N);
	double** Ra_Gt = _sseMatrix(B, N);
	std::vector<uint32_t> Na_miss(B);
	std::vector<char> Ba_test(B);
	std::vector<double*> Ra_ga(B), Ra_gc(B);
	std::vector<double> c(J.q), Uf(J.Na_famSz ? J.Na_famSz->size() : 0);
	float** Fa_dos = OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL;
	double** Ra_imp = Cp_IO->getImputeGeno();
	bool B_codes = !Fa_dos && !Ra_imp;
	cVariantBlock* Cp_b = B_codes ? new cVariantBlock(Cp_IO, B) : NULL;
	for (uint32_t v0 = N_s; v0 < N_e; v0 += B) {
		uint32_t nb = std::min(B, N_e - v0);
		if (Cp_b) {
			Cp_b->load(v0, nb);
			Cp_b->centre(J.Ra_freq, 0);
		}
		for (uint32_t t = 0; t < nb; t++) {
			uint32_t v = v0 + t, nm = 0;
			double* g = Ra_G[t];
			Ba_test[t] = J.Ra_fmaf[v] != 0;
			if (Ra_imp) {
				for (uint32_t a = 0; a < N; a++) g[a] = Ra_imp[v][J.Na_idx[a]];
			} else if (Fa_dos) {
				for (uint32_t a = 0; a < N; a++) {
					double x = Fa_dos[J.Na_idx[a]][v];
					if (x == KORVAN_NA_REAL) { x = 0; nm++; }
					g[a] = x;
				}
			} else {
				const double* x = Cp_b->values(t);
				const uint8_t* cd = Cp_b->codes(t);
				/* a missing call is 0 once centred: filled with 2 x the
				 * frequency, on X too (a male's calls are coded 0/2) */
				for (uint32_t a = 0; a < N; a++) {
					uint32_t i = J.B_all ? a : J.Na_idx[a];
					g[a] = x[i];
					if (cd[i] == KORVAN_MISGENO && carriesClass(J.Na_chrCls[v], J.Ba_male[a] ? 1 : 2)) nm++;
				}
			}
			if (J.Na_chrCls[v] == 2) maleMeanOnY(g, J.Ba_male, N);
			Na_miss[t] = nm;
			if (J.Ra_sw)
				for (uint32_t a = 0; a < N; a++) g[a] *= J.Ra_sw[a];
		}
		/* G~ = G E' (or G L) for the whole block, from the shared packing */
		for (uint32_t t = 0; t < nb; t++) memset(Ra_Gt[t], 0, sizeof(double) * N);
		if (J.Xp_tri) {
			const xTriFactor& F = *J.Xp_tri;
			for (size_t b = 0; b + 1 < F.Na_j0.size(); b++) {
				uint32_t j0 = F.Na_j0[b], j1 = F.Na_j0[b + 1];
				for (uint32_t t = 0; t < nb; t++) {
					Ra_ga[t] = Ra_G[t] + j0;
					Ra_gc[t] = Ra_Gt[t] + j0;
				}
				xGemmArg X = { Ra_ga.data(), 'n', (double**)F.Ra_rows[b].data(), 'n', nb, j1 - j0, N - j0,
					Ra_gc.data(), false };
				gemmRowsPacked(X, 0, nb, F.Ra_pk[b]);
			}
		} else {
			xGemmArg X = { Ra_G, 'n', J.Ra_E, 't', nb, N, N, Ra_Gt, false };
			gemmRowsPacked(X, 0, nb, J.Ra_pk);
		}
		for (uint32_t t = 0; t < nb; t++) {
			uint32_t v = v0 + t;
			if (!Ba_test[t]) {
				xScoreRes& R = J.Xa_res[v];
				R.N_miss = 0;
				R.R_statGen = R.R_pGen = R.R_statRao = R.R_pRao = R.R_statLrt = R.R_pLrt = KORVAN_NAN;
				continue;
			}
			scoreVariant(J, v, Ra_G[t], Ra_Gt[t], Na_miss[t], c, Uf);
		}
	}
	delete Cp_b;
	deallocMatrix(Ra_G, B, (void*)1);
	deallocMatrix(Ra_Gt, B, (void*)1);
}

/* Panels [N_s, N_e) of the packing of E' */
struct xPackJob {
	const xGemmArg*	Xp;
	double*			Ra_pk;
};

void packRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	const xPackJob& P = *(const xPackJob*)Vp_data;
	if (N_s < N_e) gemmPackB(*P.Xp, N_s, N_e, P.Ra_pk);
}

/* Variants in chunks of N_SCORECHUNK taken in turn by whichever thread is
 * free (each chunk writes only its own records, so the table does not
 * depend on who computes what); a thread slowed by other work on the
 * machine then holds up no one */
static const uint32_t N_SCORECHUNK = 4 * KORVAN_VBLOCK;
struct xScoreQueue {
	const xScoreJob*		Xp_job;
	uint32_t				N_v;
	std::atomic<uint32_t>	N_next;
	cProgress*				Cp_prog;
};

void scoreQueue(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	if (N_s >= N_e) return;
	xScoreQueue& Q = *(xScoreQueue*)Vp_data;
	for (;;) {
		uint32_t c = Q.N_next.fetch_add(1);
		uint32_t v0 = c * N_SCORECHUNK;
		if (v0 >= Q.N_v) break;
		uint32_t v1 = std::min(Q.N_v, v0 + N_SCORECHUNK);
		scoreRange(N_thr, v0, v1, (void*)Q.Xp_job);
		Q.Cp_prog->add(v1 - v0);
	}
}

/* Rows of a product from a shared packing of its right operand */
struct xRowsJob {
	const xGemmArg*	Xp;
	const double*	Ra_pk;
};

void rowsRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	const xRowsJob& R = *(const xRowsJob*)Vp_data;
	if (N_s < N_e) gemmRowsPacked(*R.Xp, N_s, N_e, R.Ra_pk);
}

} // namespace

void pooledProduct(const xGemmArg& X)
{
	if (!X.N_m || !X.N_n || !X.N_k) return;
	double* Ra_pk = gemmPackedAlloc(X);
	xPackJob P = { &X, Ra_pk };
	runRanges(gemmPanelsB(X), packRange, &P);
	xRowsJob R = { &X, Ra_pk };
	runRanges(X.N_m, rowsRange, &R);
	free(Ra_pk);
}

namespace {

/* Room for a statistic and its p-value cell (pvalText), with their tabs */
const size_t SCORE_STATROOM = NUMFMT_REAL + 64 + 2;

/* What the rows of the table are made of */
struct xScoreRows {
	const xScoreRes*				Xa_res;
	const std::vector<xVariant>*	Xa_v;
	bool							B_kin, B_lrt, B_anno, B_indel, B_range, B_remna;
};

/* "\tSTAT\tP": NA NA without a p-value, the statistic NA when not finite,
 * the p-value cell below the smallest double from its logarithm */
inline char* putStat(char* p, double R_s, double R_p)
{
	if (std::isnan(R_p)) { memcpy(p, "\tNA\tNA", 6); return p + 6; }
	*p++ = '\t';
	p = fmtRealNA(p, R_s);
	*p++ = '\t';
	return p + pvalText(p, 64, R_p);
}

/* Variant v's row, or nothing when the p-value range or --remna leaves it
 * out (writeRowsOnPool) */
bool scoreRow(uint32_t v, std::string& S, void* Vp)
{
	const xScoreRows& X = *(const xScoreRows*)Vp;
	const xScoreRes& R = X.Xa_res[v];
	if (X.B_range) {
		bool B_in = pvalInRange(OPT_RANGE(pvalrange), R.R_pRao) ||
			(X.B_kin && pvalInRange(OPT_RANGE(pvalrange), R.R_pGen));
		if (!B_in) return false;
	}
	/* --remna: a row goes when every p-value it reports is NA */
	if (X.B_remna && std::isnan(R.R_pRao) && (!X.B_kin || std::isnan(R.R_pGen)) &&
		(!X.B_lrt || std::isnan(R.R_pLrt)))
		return false;
	const xVariant& V = (*X.Xa_v)[v];
	const size_t N_at = S.size();
	S.resize(N_at + variantKeyRoom(V, X.B_anno, X.B_indel) + 16 + 3 * SCORE_STATROOM);
	char* p0 = &S[N_at];
	char* p = putVariantKey(p0, V, X.B_anno, X.B_indel);
	*p++ = '\t';
	p = fmtInt(p, (int)R.N_miss);
	if (X.B_kin) p = putStat(p, R.R_statGen, R.R_pGen);
	p = putStat(p, R.R_statRao, R.R_pRao);
	if (X.B_lrt) p = putStat(p, R.R_statLrt, R.R_pLrt);
	*p++ = '\n';
	S.resize(N_at + (size_t)(p - p0));
	return true;
}

} // namespace

void cTestScoreAnalysis::run()
{
	uint32_t N = N_anaSamp, q = N_fix, N_v = Cp_IO->sizeVariant();
	if (!N || !OPT_ENABLED(scoretest) || !Cp_anaEmAi) return;
	if (!Ra_eVec) __halt("cTestScoreAnalysis", "SYSERR: Score test asked for after its relatedness was released");
	bool B_kin = OPT_ENABLED(kinship) != 0, B_lrt = OPT_ENABLED(lrt) != 0;
	bool B_adj = OPT_ENABLED(adjust) || OPT_ENABLED(genoctrl);
	if (!B_kin) LOGwarn("cTestScoreAnalysis", "--kinship is disabled, generalized score test will not performed\n");
	cTimer C_t;
	C_t.start();
	/* the covariates centred and scaled beside the intercept: the
	 * projection's cross products well conditioned, whatever their offsets
	 * and units (the null fit is done; the refits of --lrt take their
	 * log-likelihoods, which do not depend on them) */
	centreScaleDesign(Ra_X, q, N);

	cExporter* Cp_f = cExporter::summon("scoretest.res");
	LOGoutput("cTestScoreAnalysis", "Result of score test is exported to [%s.scoretest.res]\n", OPT_STRING(out));
	writeVariantKeyHeader(Cp_f);
	Cp_f->put("\tNMISS");
	if (B_kin) Cp_f->put("\tSTAT_GEN\tP_GEN");
	Cp_f->fmt("\tSTAT_RAO\tP_RAO%s\n", B_lrt ? "\tSTAT_LRT\tP_LRT" : "");

	/* Inverse variances, marginal residual and the rotations */
	double* Ra_est = Cp_anaEmAi->Ra_est[0];
	double R_s2 = Ra_est[0], R_sg = Ra_est[1];
	std::vector<double> Ra_D(N), Ra_e(N), Ra_et(N, 0.0);
	for (uint32_t k = 0; k < N; k++) Ra_D[k] = 1.0 / (R_sg * Ra_eVal[k] + R_s2);
	for (uint32_t a = 0; a < N; a++) Ra_e[a] = Ra_Y[0][a] - Cp_anaEmAi->Ra_pred[0][a];
	bool B_w = !Ra_sw.empty();
	if (B_w)
		for (uint32_t a = 0; a < N; a++) Ra_e[a] *= Ra_sw[a];
	for (uint32_t k = 0; k < N; k++) {
		double s = 0;
		for (uint32_t a = 0; a < N; a++) s += Ra_eVec[k][a] * Ra_e[a];
		Ra_et[k] = s;
	}
	double** Ra_Xt = _sseEmptyMatrix(q, N);
	{
		double** Ra_Xs = Ra_X;
		if (B_w) {
			Ra_Xs = _sseMatrix(q, N);
			for (uint32_t l = 0; l < q; l++)
				for (uint32_t a = 0; a < N; a++) Ra_Xs[l][a] = Ra_X[l][a] * Ra_sw[a];
		}
		xGemmArg X = { Ra_Xs, 'n', Ra_eVec, 't', q, N, N, Ra_Xt, false };
		gemmRun(X);
		if (B_w) deallocMatrix(Ra_Xs, q, (void*)1);
	}
	std::vector<double> Ra_M(q * q), Ra_S(q * q);
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m < q; m++) {
			double s = 0;
			for (uint32_t k = 0; k < N; k++) s += Ra_Xt[l][k] * Ra_D[k] * Ra_Xt[m][k];
			Ra_M[l * q + m] = s;
		}
	invSymSmall(Ra_M.data(), q, Ra_S.data(), NULL, N);

	/* Without --kinship the statistic needs only g'V^-1 g, g'V^-1 r and
	 * g'V^-1 X: with V^-1 = L L' (Cholesky), the rotation G L of a block
	 * costs half of G E', since L is triangular.  The eigenbasis stays for
	 * --kinship (per-component family terms) and when V^-1 is not
	 * numerically positive definite */
	xTriFactor X_tri;
	bool B_tri = false;
	if (!B_kin) {
		double** Ra_L = _sseEmptyMatrix(N, N);
		{
			/* V^-1 = E' diag(D) E, lower triangle, summed over slabs of
			 * scaled rows of E (a sixteenth of them, 256 to 1024, a
			 * multiple of 64), so that no second N x N is held beside E
			 * and L */
			const uint32_t N_slab = std::min(N, std::max(256u, std::min(1024u, (N / 16 + 63) / 64 * 64)));
			double** Ra_Es = _sseMatrix(N_slab, N);
			for (uint32_t k0 = 0; k0 < N; k0 += N_slab) {
				const uint32_t k1 = std::min(N, k0 + N_slab);
				for (uint32_t k = k0; k < k1; k++) {
					double f = sqrt(Ra_D[k]);
					for (uint32_t a = 0; a < N; a++) Ra_Es[k - k0][a] = Ra_eVec[k][a] * f;
				}
				xGemmArg X = { Ra_Es, 't', Ra_Es, 'n', N, N, k1 - k0, Ra_L, true };
				pooledProduct(X);
			}
			deallocMatrix(Ra_Es, N_slab, (void*)1);
			returnFreedMemory();
		}
		/* in place, blocks of 128 columns, the panel rows and the trailing
		 * update on the pool (the same bits for every thread count) */
		B_tri = cholBlocked(Ra_L, N, 128, false, runRanges);
		if (B_tri && !B_lrt && !B_keepE) {
			/* the blocks are rotated by L alone: the eigenvectors go
			 * before L is packed (the refits of --lrt read them) */
			Cp_anaEmAi->releaseBasis();
			deallocMatrix(Ra_eVec, N, (void*)1);
			Ra_eVec = NULL;
			returnFreedMemory();
		}
		if (B_tri) {
			/* L' r, L' X (rows of X: X L) and (X V^-1 X')^-1 */
			std::fill(Ra_et.begin(), Ra_et.end(), 0.0);
			for (uint32_t l = 0; l < q; l++) memset(Ra_Xt[l], 0, sizeof(double) * N);
			for (uint32_t i = 0; i < N; i++) {
				const double* Li = Ra_L[i];
				double f = B_w ? Ra_sw[i] : 1.0;
				for (uint32_t j = 0; j <= i; j++) Ra_et[j] += Li[j] * Ra_e[i];
				for (uint32_t l = 0; l < q; l++) {
					double x = Ra_X[l][i] * f;
					double* xt = Ra_Xt[l];
					for (uint32_t j = 0; j <= i; j++) xt[j] += Li[j] * x;
				}
			}
			std::fill(Ra_D.begin(), Ra_D.end(), 1.0);
			for (uint32_t l = 0; l < q; l++)
				for (uint32_t m = 0; m < q; m++) {
					double t = 0;
					for (uint32_t k = 0; k < N; k++) t += Ra_Xt[l][k] * Ra_Xt[m][k];
					Ra_M[l * q + m] = t;
				}
			invSymSmall(Ra_M.data(), q, Ra_S.data(), NULL, N);
			/* the column blocks of L, packed once */
			for (uint32_t j0 = 0; j0 < N; j0 += N_TRIBLK) X_tri.Na_j0.push_back(j0);
			X_tri.Na_j0.push_back(N);
			for (size_t b = 0; b + 1 < X_tri.Na_j0.size(); b++) {
				uint32_t j0 = X_tri.Na_j0[b], j1 = X_tri.Na_j0[b + 1];
				std::vector<double*> Ra_r(N - j0);
				for (uint32_t i = j0; i < N; i++) Ra_r[i - j0] = Ra_L[i] + j0;
				X_tri.Ra_rows.push_back(Ra_r);
				xGemmArg X = { NULL, 'n', X_tri.Ra_rows.back().data(), 'n', KORVAN_VBLOCK, j1 - j0, N - j0,
					NULL, false };
				double* Ra_p = gemmPackedAlloc(X);
				xPackJob P = { &X, Ra_p };
				runRanges(gemmPanelsB(X), packRange, &P);
				X_tri.Ra_pk.push_back(Ra_p);
			}
		} else {
			/* back to the eigenbasis */
			for (uint32_t k = 0; k < N; k++) Ra_D[k] = 1.0 / (R_sg * Ra_eVal[k] + R_s2);
		}
		deallocMatrix(Ra_L, N, (void*)1);
		returnFreedMemory();
	}

	/* Family blocks: each eigen component belongs to the family of the
	 * sample that carries its largest entry (the family-wise decomposition
	 * confines every eigenvector to one family) */
	std::vector<uint32_t> Na_ord, Na_famSz;
	std::vector<double> Ra_vf, Ra_C(q * q, 0.0);
	if (B_kin) {
		std::map<uint32_t, std::vector<uint32_t>> Xm_comp;
		for (uint32_t k = 0; k < N; k++) {
			uint32_t am = 0;
			double R_mx = -1;
			for (uint32_t a = 0; a < N; a++)
				if (fabs(Ra_eVec[k][a]) > R_mx) { R_mx = fabs(Ra_eVec[k][a]); am = a; }
			Xm_comp[Na_fam.empty() ? 0 : Na_fam[am]].push_back(k);
		}
		for (auto& X_e : Xm_comp) {
			Na_famSz.push_back((uint32_t)X_e.second.size());
			std::vector<double> vf(q, 0.0);
			for (uint32_t k : X_e.second) {
				Na_ord.push_back(k);
				for (uint32_t l = 0; l < q; l++) vf[l] += Ra_Xt[l][k] * Ra_D[k] * Ra_et[k];
			}
			for (uint32_t l = 0; l < q; l++) {
				Ra_vf.push_back(vf[l]);
				for (uint32_t m = 0; m < q; m++) Ra_C[l * q + m] += vf[l] * vf[m];
			}
		}
	}

	/* Frequencies and ploidies */
	_xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<double> Ra_freq(N_v), Ra_fmaf(N_v);
	std::vector<int8_t> Na_cls(N_v, 0);
	std::vector<uint8_t> Ba_male(N);
	int N_xCode = getChrLayout().N_auto + 1;
	for (uint32_t v = 0; v < N_v; v++) {
		Ra_freq[v] = Xa_maf[v].R_allMaf;
		Ra_fmaf[v] = Xa_maf[v].R_maf;
		if (Xa_v[v].N_chr == N_xCode) Na_cls[v] = 1;
		else if (getChrName2(Xa_v[v].N_chr)[0] == 'Y') Na_cls[v] = 2;
	}
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t a = 0; a < N; a++) Ba_male[a] = carriesClass(2, Xa_s[Na_anaIdx[a]]->N_sex) ? 1 : 0;

	/* E' is the same right operand of every block product: packed once */
	double* Ra_pk = NULL;
	if (!B_tri) {
		xGemmArg X_pk = { NULL, 'n', Ra_eVec, 't', KORVAN_VBLOCK, N, N, NULL, false };
		Ra_pk = gemmPackedAlloc(X_pk);
		xPackJob P = { &X_pk, Ra_pk };
		runRanges(gemmPanelsB(X_pk), packRange, &P);
	}

	std::vector<xScoreRes> Xa_res(N_v);
	xScoreJob J = { Cp_IO, N, q, Na_anaIdx.data(), N == Cp_IO->sizeSample(), Ra_eVec, Ra_D.data(),
		Ra_et.data(), Ra_Xt, Ra_S.data(), Ra_freq.data(), Ra_fmaf.data(), Ba_male.data(),
		Na_cls.data(), B_w ? Ra_sw.data() : NULL, Ra_pk, B_tri ? &X_tri : NULL, B_kin, Na_ord.data(), B_kin ? &Na_famSz : NULL, Ra_vf.data(), Ra_C.data(),
		Xa_res.data() };
	cProgress C_prog("cTestScoreAnalysis", "variants", N_v);
	if (!usePool() || B_lrt) {
		/* single-thread mode, in blocks on the main thread */
		for (uint32_t v0 = 0; v0 < N_v; v0 += KORVAN_VBLOCK) {
			scoreRange(0, v0, std::min(N_v, v0 + KORVAN_VBLOCK), &J);
			C_prog.set(std::min(N_v, v0 + KORVAN_VBLOCK));
		}
	} else {
		xScoreQueue X_q;
		X_q.Xp_job = &J;
		X_q.N_v = N_v;
		X_q.N_next.store(0);
		X_q.Cp_prog = &C_prog;
		runRanges((uint32_t)WORKER()->getThreadCount(), scoreQueue, &X_q);
	}
	free(Ra_pk);

	/* Likelihood-ratio refits with the variant as one more fixed effect */
	if (B_lrt && !Cp_anaEmAi->anyFailed()) {
		cStdMatrix M_X(q + 1, N, Ra_X, MATDEALLOC_NONE);
		cStdMatrix M_K(N, N, Ra_cor, MATDEALLOC_NONE);
		cStdMatrix M_vec(N, N, Ra_eVec, MATDEALLOC_NONE);
		cDiagMatrix M_val(N, Ra_eVal, 1);
		cVector V_y(Ra_Y[0], N, 1);
		/* A likelihood ratio of two fixed-effect designs compares ML fits
		 * (REML log-likelihoods of two designs are densities of different
		 * contrasts): under REML the null is refitted by ML once */
		double R_ll0 = Ra_est[2];
		if (!OPT_ENABLED(ml)) {
			cStdMatrix M_X0(q, N, Ra_X, MATDEALLOC_NONE);
			cEmAiAnalysisV2 C_null(Cp_IO, M_X0, V_y, M_K, B_reml, Ba_mask, &M_vec, &M_val);
			C_null.B_quiet = 1;
			C_null.B_noExport = 1;
			C_null.B_ml = 1;
			C_null.run();
			R_ll0 = C_null.Ra_est[0][2];
		}
		cVariantBlock C_b(Cp_IO, 1);
		float** Fa_dos = OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL;
		double** Ra_imp = Cp_IO->getImputeGeno();
		for (uint32_t v = 0; v < N_v; v++) {
			if (v % 1000 == 0) __notice(0, NULL, "%d/%d variants tested...\r", (int)v, (int)N_v);
			if (!(Ra_fmaf[v] != 0)) continue;
			double* g = Ra_X[q];
			if (Ra_imp) for (uint32_t a = 0; a < N; a++) g[a] = Ra_imp[v][Na_anaIdx[a]];
			else if (Fa_dos) for (uint32_t a = 0; a < N; a++) {
				double x = Fa_dos[Na_anaIdx[a]][v];
				g[a] = x == KORVAN_NA_REAL ? 0 : x;
			} else {
				C_b.load(v, 1);
				C_b.centre(Ra_freq.data(), 0);
				const double* x = C_b.values(0);
				for (uint32_t a = 0; a < N; a++) g[a] = x[Na_anaIdx[a]] + 2 * Ra_freq[v];
			}
			if (Na_cls[v] == 2) maleMeanOnY(g, Ba_male.data(), N);
			cEmAiAnalysisV2 C_fit(Cp_IO, M_X, V_y, M_K, B_reml, Ba_mask, &M_vec, &M_val);
			C_fit.B_quiet = 1;
			C_fit.B_noExport = 1;
			C_fit.B_ml = 1;
			C_fit.run();
			/* two nested fits: the variant is one more parameter.  A
			 * variant that is a combination of the fixed effects (the
			 * same genotype in every sample) adds none: no test */
			xScoreRes& R = Xa_res[v];
			if (C_fit.isDropped(q)) continue;
			double R_st = lrtStatistic(R_ll0, C_fit.Ra_est[0][2]);
			if (!std::isnan(R_st)) {
				LRtest(0, R_st / 2, &R.R_statLrt, &R.R_pLrt, 1.0);
				R.R_pLrt = pvalKeep(R.R_pLrt, logPVchisq(R.R_statLrt, 1.0));
			}
		}
	}

	/* Rows in variant order, formatted on the pool */
	if (B_adj) {
		Ra_raoStat.assign(N_v, KORVAN_NAN);
		for (uint32_t v = 0; v < N_v; v++) Ra_raoStat[v] = Xa_res[v].R_statRao;
	}
	xScoreRows X_r;
	X_r.Xa_res = Xa_res.data();
	X_r.Xa_v = &Xa_v;
	X_r.B_kin = B_kin; X_r.B_lrt = B_lrt;
	X_r.B_anno = OPTION()->isAssigned("annogene");
	X_r.B_indel = OPT_ENABLED(indel) != 0;
	X_r.B_range = OPTION()->isAssigned("pvalrange");
	X_r.B_remna = OPT_ENABLED(remna) != 0;
	const uint32_t N_omit = N_v - (uint32_t)writeRowsOnPool(Cp_f, N_v, scoreRow, &X_r);
	if (N_omit) LOGnote("cTestScoreAnalysis", "[%d] results were omitted by p-value filtering\n", (int)N_omit);
	__notice(1, "cTestScoreAnalysis", "[%d] variants tested, [%s] taken\n", (int)N_v, C_t.getReadable());
	delete Cp_f;
	deallocMatrix(Ra_Xt, q, (void*)1);
	if (B_adj) multcomp(Cp_IO, Ra_raoStat, "scoretest.adjust.res");
}

} // namespace PRAXEL
