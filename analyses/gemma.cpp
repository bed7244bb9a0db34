// Exact mixed-model association of every variant (analyses/gemma.h).
#include "analyses/gemma.h"
#include "analyses/emai.h"
#include "analyses/gemma_engine.h"
#include "analyses/eigencache.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/progress.h"
#include "global/common.h"
#include "global/io_dist.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "utils/chol.h"
#include "utils/chrom.h"
#include "utils/gemm.h"
#include "utils/memmgr.h"
#include "utils/minimize.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/timer.h"
#include "utils/matrices/diag.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

namespace PRAXEL {

namespace {

const double R_lmin = 1e-5, R_lmax = 1e6;
const uint32_t N_regions = 10;

/* Rows x n result of M E' (E one eigenvector per row) */
double** rotateRows(double** Ra_m, uint32_t N_r, uint32_t n, double** Ra_E)
{
	double** Ra_o = _sseEmptyMatrix(N_r, n);
	xGemmArg X = { Ra_m, 'n', Ra_E, 't', N_r, n, n, Ra_o, false };
	gemmRun(X);
	return Ra_o;
}

} // namespace

/*
 * The null model
 */

cFemmaAnalysis::cFemmaAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO),
	R_lambda0(KORVAN_NAN), Ba_mask(NULL), Cp_anaCorr(Cp_inpCorr), Ra_eVec(NULL), Ra_pheno(NULL),
	N_anaSamp(0), Ra_X(NULL), Vp_y(NULL), R_logL0(KORVAN_NAN)
{
	const char* S_fn = "cFemmaAnalysis";
	if (OPT_ENABLED(avail)) LOGnote(S_fn, "FEMMA does not support --avail, it will be ignored\n");

	/* Samples with the first phenotype and every covariate present: a
	 * missing covariate is no value of the design */
	uint32_t N_all = Cp_IO->sizeSample(), N_cov = Cp_IO->sizeCovar();
	double** Ra_phe = Cp_IO->getPhenotypes();
	double** Ra_cov = Cp_IO->getCovariates();
	if (!Cp_IO->sizePheno() || !Ra_phe) __halt(S_fn, "No phenotype is given for the mixed-model analysis");
	Ba_mask = new char[N_all ? N_all : 1]();
	for (uint32_t i = 0; i < N_all; i++) {
		bool B_ok = Ra_phe[0][i] != KORVAN_NA_REAL;
		for (uint32_t c = 0; c < N_cov && B_ok; c++)
			if (Ra_cov[c][i] == KORVAN_NA_REAL) B_ok = false;
		if (B_ok) {
			Ba_mask[i] = 1;
			Na_idx.push_back(i);
		}
	}
	N_anaSamp = (uint32_t)Na_idx.size();
	uint32_t n = N_anaSamp, N_c = N_cov + 1;
	N_row = N_cov + 2;
	Cp_IO->noteLeftOut(S_fn, Na_idx, 1);
	__notice(1, S_fn, "[%d] samples used in GEMMA\n", (int)n);
	if (n < N_c + 2) __halt(S_fn, "[%d] samples with the phenotype and every covariate are too few for "
		"[%d] fixed effects", (int)n, (int)N_c + 1);
	Ra_pheno = _sseVector(n);
	for (uint32_t a = 0; a < n; a++) Ra_pheno[a] = Ra_phe[0][Na_idx[a]];

	/* Null design: intercept and covariates of the analysed samples.  A
	 * phenotype the design fits exactly has no residual variance to test
	 * against; a covariate that repeats the ones before it is left out of
	 * the fit (the design keeps its row for the callers that read it) */
	Ra_X = Cp_IO->getFiltNullDesignMat(Ba_mask, 0, n, 0);
	{
		std::vector<_xPheno>& Xa_p = Cp_IO->getPhenoInfo();
		haltExactFit(Cp_IO, Ra_X, N_c, n, Ra_pheno, Xa_p.empty() ? "" : Xa_p[0].S_name.c_str(), S_fn);
	}
	std::vector<uint32_t> Na_dep = warnRedundantRows(Cp_IO, Ra_X, N_c, n, S_fn);
	/* the fit takes the covariates centred and scaled beside the
	 * intercept: the same column space, cross products that keep their
	 * digits whatever the covariates' offsets and units (the design itself
	 * stays as given) */
	std::vector<std::vector<double>> Ra_xc = centredRows(Ra_X, N_c, n, N_c);
	std::vector<double*> Ra_kept;
	for (uint32_t l = 0, d = 0; l < N_c; l++) {
		if (d < Na_dep.size() && Na_dep[d] == l) { d++; continue; }
		Ra_kept.push_back(Ra_xc[l].data());
	}

	/* Relatedness of the analysed samples and its decomposition, which
	 * takes the restricted matrix away (it is not needed after it).  As
	 * the matrix's last reader the model takes the run's matrix itself:
	 * with every sample analysed it is the restricted one, no copy is
	 * made, and no K is held beside the decomposition */
	double** Ra_taken = Cp_anaCorr ? takeFullCorMat(Cp_anaCorr) : NULL;
	double** Ra_full = Ra_taken ? Ra_taken : (Cp_anaCorr ? getFullCorMat(Cp_anaCorr) : NULL);
	double** Ra_cor = NULL;
	if (Ra_taken && n == N_all)
		Ra_cor = Ra_taken;
	else {
		Ra_cor = _sseMatrix(n, n);
		for (uint32_t a = 0; a < n; a++)
			for (uint32_t b = 0; b < n; b++)
				Ra_cor[a][b] = Ra_full ? Ra_full[Na_idx[a]][Na_idx[b]] : (a == b ? 1.0 : 0.0);
		if (Ra_taken) deallocMatrix(Ra_taken, N_all, (void*)1);
	}
	std::vector<std::string> Sa_ids;
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t a = 0; a < n; a++) Sa_ids.push_back(Xa_s[Na_idx[a]]->S_FIID + "\t" + Xa_s[Na_idx[a]]->S_IID);
	/* The mean diagonal of the matrix centred over the analysed samples,
	 * tr(C K C) / n = (tr K - 1'K1 / n) / n with C = I - 11'/n, which
	 * scales sig2g in the share of variance the model gives the matrix
	 * (read before the decomposition takes the matrix) */
	double R_trK = 0, R_sumK = 0;
	for (uint32_t a = 0; a < n; a++) {
		R_trK += Ra_cor[a][a];
		for (uint32_t b = 0; b < n; b++) R_sumK += Ra_cor[a][b];
	}
	double R_dC = (R_trK - R_sumK / (double)n) / (double)n;
	double* Ra_val = NULL;
	cTimer C_t;
	C_t.start();
	getEigenPhi(Ra_cor, n, &Ra_eVec, &Ra_val, NULL, &Sa_ids, true);
	__notice(1, S_fn, "Eigendecomposition [%s]\n", C_t.getReadable());
	V_eVal.init(n, Ra_val);

	/* Rotations: X E' and E y */
	M_UtW.init((uint32_t)Ra_kept.size(), n, rotateRows(Ra_kept.data(), (uint32_t)Ra_kept.size(), n, Ra_eVec));
	double** Ra_yt = rotateRows(&Ra_pheno, 1, n, Ra_eVec);
	V_Uty.init(n);
	memcpy(V_Uty.get(), Ra_yt[0], sizeof(double) * n);
	deallocMatrix(Ra_yt, 1, (void*)1);
	Vp_y = new cVector();
	Vp_y->init(n);
	V_y2.init(n);
	for (uint32_t k = 0; k < n; k++) {
		Vp_y->get()[k] = V_Uty.get()[k];
		V_y2.get()[k] = V_Uty.get()[k] * V_Uty.get()[k];
	}

	/* Null fit by maximum likelihood, whatever --ml says */
	CalcLambda('L', V_eVal, M_UtW, V_Uty, R_lmin, R_lmax, N_regions, R_lambda0, R_logL0);
	__notice(1, S_fn, "Null lambda (%s) [%g], logL [%g]\n", "ML", R_lambda0, R_logL0);
	if (!std::isfinite(R_lambda0) || !std::isfinite(R_logL0)) __halt_format(S_fn, FAIL_FIT_NULLMODEL);
	/* The null model by restricted likelihood, as a mixed-model user
	 * reads it: the variance components, the restricted log-likelihood
	 * and the share of variance of the matrix, PVE = vg d / (vg d + ve) */
	{
		double R_lamR = KORVAN_NAN, R_logR = KORVAN_NAN, R_vg = KORVAN_NAN, R_ve = KORVAN_NAN;
		CalcLambda('R', V_eVal, M_UtW, V_Uty, R_lmin, R_lmax, N_regions, R_lamR, R_logR, &R_vg, &R_ve);
		double R_pve = R_vg * R_dC / (R_vg * R_dC + R_ve);
		__notice(1, S_fn, "Null model (REML): lambda [%g], logL [%g], vg [%g], ve [%g], pve [%g] (vg d / (vg d + ve), "
			"d [%g] the mean diagonal of the relatedness matrix centred over the [%u] analysed samples)\n",
			R_lamR, R_logR, R_vg, R_ve, R_pve, R_dC, (unsigned)n);
	}
}

cFemmaAnalysis::~cFemmaAnalysis()
{
	if (Ra_eVec) deallocMatrix(Ra_eVec, N_anaSamp, (void*)1);
	delete Vp_y;
	free(Ra_pheno);
	if (Ra_X) deallocMatrix(Ra_X, N_row - 1, (void*)1);
	delete[] Ba_mask;
}

/*
 * Per-variant tests
 */

namespace {

/* What a thread of the per-variant tests owns */
struct xFemmaWork {
	uint32_t		N_c, n, B;
	cStdMatrix		M_Uab;
	cVector			V_ab;
	double**		Ra_t[4];
	double*			Ra_h;
	FUNC_PARAM		X;
	double**		Ra_G;	/* B x n genotypes of a block */
	double**		Ra_Gt;	/* the block rotated */
	cVariantBlock*	Cp_b;
	cStdMatrix*		Mp_UtW;
	cVector*		Vp_Uty;

	xFemmaWork(cIO* Cp_IO, cStdMatrix& M_UtW, cVector& V_Uty, cVector& V_eVal, bool B_codes)
	{
		Mp_UtW = &M_UtW;
		Vp_Uty = &V_Uty;
		N_c = M_UtW.row();
		n = V_Uty.size();
		B = KORVAN_VBLOCK;
		uint32_t N_p = pairCount(N_c);
		M_Uab.init(N_p, n, _sseEmptyMatrix(N_p, n));
		CalcUab(M_UtW, V_Uty, M_Uab);
		V_ab.init(N_p);
		for (int t = 0; t < 4; t++) Ra_t[t] = femmaTable(N_c);
		Ra_h = _sseEmptyVec(3 * n);
		X = { 0, n, N_c, &V_eVal, &M_Uab, &V_ab, 0, Ra_t[0], Ra_t[1], Ra_t[2], Ra_t[3], 0, 0.0, 0, 0.0,
			0.0, Ra_h };
		Ra_G = _sseMatrix(B, n);
		Ra_Gt = _sseMatrix(B, n);
		Cp_b = B_codes ? new cVariantBlock(Cp_IO, B) : NULL;
	}
	~xFemmaWork()
	{
		for (int t = 0; t < 4; t++) deallocMatrix(Ra_t[t], N_c + 2, (void*)1);
		free(Ra_h);
		deallocMatrix(Ra_G, B, (void*)1);
		deallocMatrix(Ra_Gt, B, (void*)1);
		delete Cp_b;
	}
};

/* Variant classes for the fill of a missing genotype */
enum { VCLS_AUTO = 0, VCLS_X = 1, VCLS_Y = 2 };

void clearRes(_xFemmaRes& R)
{
	R.R_lambda = R.R_logL = R.R_fWald = R.R_pWald = R.R_fScore = R.R_pScore = R.R_statLrt = R.R_pLrt = KORVAN_NAN;
	R.B_fail = 1;
	R.R_time = 0;
}

/* Whether the tested variable is (up to rounding) a combination of the
 * fixed effects, e.g. constant over the analysed samples: its projected
 * square is then rounding noise and no statistic is defined */
bool degenerate(const FUNC_PARAM& X)
{
	uint32_t N_c = X.n_cvt, xx = GetabIndex(N_c + 1, N_c + 1, N_c);
	double R_0 = X.Pab[0][xx], R_c = X.Pab[N_c][xx];
	return !(R_c > 1e-10 * R_0) || !(R_0 > 0);
}

/* What run() shares with the threads (the dataset first, for the
 * distributor) */
struct xFemmaCtx {
	cIO*				Cp_IO;
	uint32_t			n, N_vrt;
	const uint32_t*		Na_idx;
	bool				B_all;		/* every dataset sample is analysed */
	double**			Ra_E;
	cStdMatrix*			Mp_UtW;
	cVector*			Vp_Uty;
	cVector*			Vp_eVal;
	double				R_lambda0, R_logL0;
	const double*		Ra_freq;	/* allele frequency over all samples */
	const double*		Ra_fmaf;	/* over founders */
	const int8_t*		Na_cls;		/* per variant: VCLS_* */
	const uint8_t*		Ba_male;	/* 1 for an analysed male */
	float**				Fa_dos;		/* --dosage */
	double**			Ra_imp;		/* imputed genotypes */
	_xFemmaRes*			Xa_res;
	std::atomic<uint32_t>*	Na_cnt;	/* finished variants per thread */
	int					N_thr;
	cProgress*			Cp_prog;
};

/* The three tests of one rotated variant */
void testOne(xFemmaWork& W, const cVector& V_x, double R_lambda0, double R_logL0, _xFemmaRes& R)
{
	cTimer C_t;
	C_t.start();
	FUNC_PARAM& X = W.X;
	CalcUab(*W.Mp_UtW, *W.Vp_Uty, V_x, W.M_Uab);
	femmaBlockReset(X);
	X.calc_null = 0;
	femmaEval(X, R_lambda0, 1);
	if (degenerate(X)) return;
	double R_beta, R_se, R_l1, R_f;
	/* Score at the null ratio */
	CalcRLScore(R_lambda0, X, R_beta, R_se, R.R_pScore, R.R_fScore);
	/* Wald at the variant's own REML ratio */
	CalcLambda('R', X, R_lmin, R_lmax, N_regions, R_l1, R_f);
	R.R_lambda = R_l1;
	CalcRLWald(R_l1, X, R_beta, R_se, R.R_pWald, R.R_fWald);
	/* Likelihood ratio of the ML fits */
	double R_lm, R_llm;
	CalcLambda('L', X, R_lmin, R_lmax, N_regions, R_lm, R_llm);
	R.R_logL = R_llm;
	/* never negative: a tie is 0, a search that missed the maximum NaN */
	R.R_statLrt = lrtStatistic(R_logL0, R_llm);
	R.R_pLrt = std::isnan(R.R_statLrt) ? KORVAN_NAN : PVchisqCell(R.R_statLrt, 1.0);
	R.B_fail = 0;
	R.R_time = C_t.get();
}

typedef void (*fnVariantDone)(uint32_t N_v, void* Vp);

/* Variants [N_s, N_e): blocks of genotypes over the analysed samples,
 * rotated as one product, then the tests of each variant; H_done after
 * each variant */
void testRange(const xFemmaCtx& J, uint32_t N_s, uint32_t N_e, fnVariantDone H_done, void* Vp_done)
{
	if (N_s >= N_e) return;
	uint32_t n = J.n;
	bool B_codes = !J.Fa_dos && !J.Ra_imp;
	xFemmaWork W(J.Cp_IO, *J.Mp_UtW, *J.Vp_Uty, *J.Vp_eVal, B_codes);
	uint32_t B = W.B;
	std::vector<char> Ba_test(B);
	for (uint32_t v0 = N_s; v0 < N_e; v0 += B) {
		uint32_t nb = std::min(B, N_e - v0);
		if (W.Cp_b) {
			W.Cp_b->load(v0, nb);
			W.Cp_b->centre(J.Ra_freq, 0);
		}
		for (uint32_t t = 0; t < nb; t++) {
			uint32_t v = v0 + t;
			double* g = W.Ra_G[t];
			/* Founder frequency gate (a NaN frequency is no frequency) */
			Ba_test[t] = J.Ra_fmaf[v] > 0;
			if (J.Ra_imp) {
				for (uint32_t a = 0; a < n; a++) g[a] = J.Ra_imp[v][J.Na_idx[a]];
				if (J.Na_cls[v] == VCLS_Y) maleMeanOnY(g, J.Ba_male, n);
			} else if (J.Fa_dos) {
				for (uint32_t a = 0; a < n; a++) {
					double x = J.Fa_dos[J.Na_idx[a]][v];
					g[a] = x == KORVAN_NA_REAL ? 0 : x;
				}
				if (J.Na_cls[v] == VCLS_Y) maleMeanOnY(g, J.Ba_male, n);
			} else {
				/* Centred codes g - 2f, a missing code 0 (filled with 2f, on
				 * X too: a male's calls are coded 0/2); the intercept
				 * absorbs the shift */
				const double* x = W.Cp_b->values(t);
				for (uint32_t a = 0; a < n; a++) g[a] = x[J.B_all ? a : J.Na_idx[a]];
				if (J.Na_cls[v] == VCLS_Y) maleMeanOnY(g, J.Ba_male, n);
			}
		}
		/* G~ = G E' for the whole block */
		for (uint32_t t = 0; t < nb; t++) memset(W.Ra_Gt[t], 0, sizeof(double) * n);
		xGemmArg X = { W.Ra_G, 'n', J.Ra_E, 't', nb, n, n, W.Ra_Gt, false };
		gemmRun(X);
		for (uint32_t t = 0; t < nb; t++) {
			uint32_t v = v0 + t;
			_xFemmaRes& R = J.Xa_res[v];
			clearRes(R);
			if (Ba_test[t]) {
				cVector V_x(W.Ra_Gt[t], n, 1);
				testOne(W, V_x, J.R_lambda0, J.R_logL0, R);
			}
			if (H_done) H_done(v, Vp_done);
		}
	}
}

/* Progress of the threaded mode: thread 0 prints the sum of the counters */
struct xFemmaThr {
	const xFemmaCtx*	Xp_J;
	uint32_t*			Np_slot;
	int					N_idx;
};

void threadDone(uint32_t N_v, void* Vp)
{
	xFemmaThr& T = *(xFemmaThr*)Vp;
	const xFemmaCtx& J = *T.Xp_J;
	J.Na_cnt[T.N_idx].fetch_add(1, std::memory_order_relaxed);
	__atomic_fetch_add(&T.Np_slot[2], 1u, __ATOMIC_RELAXED);
	(void)N_v;
	J.Cp_prog->add(1);
}

} // namespace

int femma(int N_idx, void* Vp_shared, void* Vp_slot, void* Vp_res)
{
	(void)Vp_res;
	const xFemmaCtx& J = *(const xFemmaCtx*)Vp_shared;
	if (N_idx < 0 || N_idx >= J.N_thr) __halt("femma", "Error index [%d]", N_idx);
	uint32_t* Np = (uint32_t*)Vp_slot;
	xFemmaThr T = { &J, Np, N_idx };
	testRange(J, Np[0], Np[1], threadDone, &T);
	return 0;
}

namespace {

/* Writes a number as "%g", or NA when it is not finite */
inline void putNum(std::string& S, double R_v)
{
	if (std::isfinite(R_v)) appendf(S, "\t%g", R_v);
	else S += "\tNA";
}

/* A p-value cell: "%g", below the smallest double from its logarithm */
inline void putPval(std::string& S, double R_v)
{
	S += '\t';
	appendPvalText(S, R_v);
}

struct xFemmaOut {
	cExporter*			Cp_f;
	const xFemmaCtx*	Xp_J;
	std::vector<xVariant>*	Xa_v;
	bool				B_anno, B_indel, B_time, B_remna;
	std::string			S_row;
};

/* Whether the row of a result is written */
bool keepRow(const xFemmaOut& O, const _xFemmaRes& R)
{
	if (!O.B_remna) return true;
	if (R.B_fail) return false;
	return !(std::isnan(R.R_pWald) && std::isnan(R.R_statLrt) && std::isnan(R.R_pScore));
}

void writeRow(xFemmaOut& O, uint32_t N_v)
{
	const _xFemmaRes& R = O.Xp_J->Xa_res[N_v];
	if (!keepRow(O, R)) return;
	std::string& S = O.S_row;
	S.clear();
	appendVariantCols(S, (*O.Xa_v)[N_v], O.B_anno, O.B_indel);
	if (O.B_time) {
		S += "\t";
		S += cTimer::fmt(R.R_time);
	}
	if (R.B_fail) S += "\tNA\tNA\tNA\tNA\tNA\tNA\tNA";
	else {
		putNum(S, R.R_lambda);
		putNum(S, R.R_fWald);
		putPval(S, R.R_pWald);
		putNum(S, R.R_statLrt);
		putPval(S, R.R_pLrt);
		putNum(S, R.R_fScore);
		putPval(S, R.R_pScore);
	}
	S += "\n";
	O.Cp_f->put(S.c_str());
}

/* Single-thread mode: each row as soon as its test ends */
void singleDone(uint32_t N_v, void* Vp)
{
	xFemmaOut& O = *(xFemmaOut*)Vp;
	writeRow(O, N_v);
	O.Xp_J->Cp_prog->add(1);
}

} // namespace

void cFemmaAnalysis::run()
{
	uint32_t n = N_anaSamp, N_v = Cp_IO->sizeVariant();
	_xMaf* Xa_maf = Cp_IO->getMAF();
	cExporter* Cp_f = cExporter::summon("gemma.res");
	LOGoutput("cFemmaAnalysis", "Result of GEMMA is exported to [%s.gemma.res]\n", OPT_STRING(out));
	bool B_anno = OPTION()->isAssigned("annogene");
	Cp_f->put(B_anno ? "CHR\tVARIANT\tPOS\tALT\tANNOT" : "CHR\tVARIANT\tPOS\tALT");
	Cp_f->fmt("%s\tLambda\tSTAT_WALD\tP_WALD\tSTAT_LRT\tP_LRT\tSTAT_SCORE\tP_SCORE\n",
		OPT_ENABLED(time) ? "\tTIME" : "");

	/* Frequencies (founder one for the gate, all-sample one for the fill)
	 * and the males (the only samples that carry Y) */
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<double> Ra_freq(N_v), Ra_fmaf(N_v);
	std::vector<int8_t> Na_cls(N_v, VCLS_AUTO);
	std::vector<uint8_t> Ba_male(n);
	int N_xCode = getChrLayout().N_auto + 1;
	for (uint32_t v = 0; v < N_v; v++) {
		Ra_freq[v] = Xa_maf[v].R_allMaf;
		Ra_fmaf[v] = Xa_maf[v].R_maf;
		if (Xa_v[v].N_chr == N_xCode) Na_cls[v] = VCLS_X;
		else if (getChrName2(Xa_v[v].N_chr)[0] == 'Y') Na_cls[v] = VCLS_Y;
	}
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t a = 0; a < n; a++) Ba_male[a] = carriesClass(VCLS_Y, Xa_s[Na_idx[a]]->N_sex) ? 1 : 0;

	std::vector<_xFemmaRes> Xa_res(N_v);
	int N_thr = usePool() ? WORKER()->getThreadCount() : 1;
	std::vector<std::atomic<uint32_t>> Na_cnt(N_thr);
	for (auto& X : Na_cnt) X.store(0);
	cProgress C_prog("cFemmaAnalysis", "variants", N_v);
	xFemmaCtx J = { Cp_IO, n, N_v, Na_idx.data(), n == Cp_IO->sizeSample(), Ra_eVec, &M_UtW, &V_Uty, &V_eVal,
		R_lambda0, R_logL0, Ra_freq.data(), Ra_fmaf.data(), Na_cls.data(), Ba_male.data(),
		OPTION()->isAssigned("dosage") ? Cp_IO->getDosage() : NULL, Cp_IO->getImputeGeno(), Xa_res.data(),
		Na_cnt.data(), N_thr, &C_prog };
	xFemmaOut O = { Cp_f, &J, &Xa_v, B_anno, OPT_ENABLED(indel) != 0, OPT_ENABLED(time) != 0,
		OPT_ENABLED(remna) != 0, std::string() };
	if (N_thr == 1) testRange(J, 0, N_v, singleDone, &O);
	else {
		WORKER()->run(femma, forVariant_equal, &J, NULL, sizeof(uint32_t) * 3);
		for (uint32_t v = 0; v < N_v; v++) writeRow(O, v);
	}
	__notice(1, "cFemmaAnalysis", "%d/%d variants tested...\n", (int)N_v, (int)N_v);
	delete Cp_f;
	deallocMatrix(Ra_eVec, n, (void*)1);
	Ra_eVec = NULL;
}

/*
 * The single test
 */

namespace {

/* Log-determinant of the R x R matrix X X' by Cholesky; NaN when it is not
 * positive definite.  Sets *Bp_degen when the last row's pivot is rounding
 * noise next to its square (the tested row is a combination of the rest) */
double logdetXXt(double** Ra_x, uint32_t R, uint32_t n, bool* Bp_degen)
{
	std::vector<double> A((size_t)R * R, 0.0);
	for (uint32_t a = 0; a < R; a++)
		for (uint32_t b = 0; b <= a; b++) {
			double s = 0;
			for (uint32_t i = 0; i < n; i++) s += Ra_x[a][i] * Ra_x[b][i];
			A[a * R + b] = A[b * R + a] = s;
		}
	*Bp_degen = false;
	if (!R) return 0;
	double R_last = A[(R - 1) * R + R - 1];
	std::vector<double> Ra_piv(R);
	uint32_t N_ok = cholRows(xRows(A.data(), R), R, xCholRule(), 0, Ra_piv.data());
	if (N_ok + 1 >= R && !(Ra_piv[R - 1] > 1e-10 * R_last)) *Bp_degen = true;
	if (N_ok < R) return KORVAN_NAN;
	return cholLogDet(xRows(A.data(), R), R);
}

struct xDoFit {
	_xGemma*	Xp_g;
	double		R_logdetX;
};

/* The log-likelihood at the state's last evaluation (lambda given) */
double fitLogL(const xDoFit& F, double R_l)
{
	_xGemma& G = *F.Xp_g;
	uint32_t n = G.Mp_W->col();
	double df = G.B_ml ? (double)n : (double)n - (double)G.N_R;
	const double* d = G.Vp_d->get();
	double S = 0;
	for (uint32_t i = 0; i < n; i++) S += std::log(std::fabs(R_l * d[i] + 1.0));
	double Q = G.B_ml ? 0.0 : F.R_logdetX - G.R_logdet;
	return ((std::log(df) - std::log(2.0 * M_PI) - 1.0 - std::log(G.R_Pyy)) * df - S + Q) / 2.0;
}

double negLogL(double R_l, void* Vp)
{
	xDoFit& F = *(xDoFit*)Vp;
	test(R_l, F.Xp_g);
	return -fitLogL(F, R_l);
}

/* The variance ratio maximising the (restricted unless B_ml) likelihood:
 * Newton from 0.5, Brent's search on [1e-4, 1e6] when it leaves that range
 * or does not settle; the state is left evaluated at the returned ratio
 * and *Rp_L holds its log-likelihood.  NaN when no ratio is defined */
double fitRatio(xDoFit& F, double* Rp_L)
{
	_xGemma& G = *F.Xp_g;
	double l = 0.5, R_prev = KORVAN_NAN, R_next = KORVAN_NAN;
	bool B_conv = false;
	for (int it = 0; it < 30; it++) {
		double R_d = test(l, &G);
		if (l < 1e-4 || l > 1e6) break;
		R_next = l - G.R_step;
		if (it > 0 && std::fabs(R_prev - R_d) < 1e-8) {
			B_conv = true;
			break;
		}
		R_prev = R_d;
		l = R_next;
	}
	if (B_conv) {
		if (std::isnan(R_next)) return KORVAN_NAN;
		l = R_next;
		/* The statistics belong to the reported ratio: evaluate there */
		test(l, &G);
		double df = G.B_ml ? (double)G.Mp_W->col() : (double)G.Mp_W->col() - (double)G.N_R;
		if (!std::isnan(df / G.R_Pyy) && l >= 1e-4 && l <= 1e6) {
			*Rp_L = fitLogL(F, l);
			return l;
		}
	}
	l = Brent_fmin(1e-4, 1e6, negLogL, &F, 1e-5);
	if (std::isnan(l)) return KORVAN_NAN;
	test(l, &G);
	*Rp_L = fitLogL(F, l);
	return l;
}

} // namespace

void cFemmaAnalysis::_doTest(cStdMatrix& M_X, uint32_t N, uint32_t N_cov, double** Ra_vec,
	cDiagMatrix* Mp_D, double R_ll0, int N_flag, cVector* Vp_rotY, cVector& V_rotY2,
	_xFemmaRes* Xp_res)
{
	clearRes(*Xp_res);
	Xp_res->R_lambda = 0.5;
	uint32_t R = M_X.row(), n = M_X.col();
	bool B_ml = OPT_ENABLED(ml) != 0, B_degen = false;
	double R_ldX = logdetXXt(M_X.get(), R, n, &B_degen);
	if (B_degen || R < 2) return;

	/* The engine's state on the rotated design */
	cStdMatrix M_W(R, n, rotateRows(M_X.get(), R, n, Ra_vec));
	cVector V_h(n);
	cVector V_d(Mp_D->get()[0], n, 1);
	_xGemma G;
	G.Xp_store = NULL;
	G.Xp_cache0 = NULL;
	femmaFillQuantities(G);
	G.Vp_h = &V_h;
	G.Vp_y = Vp_rotY;
	G.Vp_y2 = &V_rotY2;
	G.Vp_d = &V_d;
	G.Mp_W = &M_W;
	G.N_trace = OPT_ENABLED(verbose) ? 0 : 2;
	G.N_R = R;
	G.B_ml = B_ml ? 1 : 0;
	xDoFit F = { &G, R_ldX };

	double R_L = KORVAN_NAN;
	double l = fitRatio(F, &R_L);
	if (std::isnan(l)) return;
	Xp_res->R_lambda = l;
	Xp_res->R_logL = R_L;
	Xp_res->B_fail = 0;
	if (N_flag < 0) return;

	/* Wald and score at the fitted ratio; F(1, N - covariates - 2) */
	double df2 = B_ml ? (double)n : (double)n - (double)R;
	double R_df = (double)N - (double)N_cov - 2.0;
	Xp_res->R_fWald = (G.R_P0yy - G.R_Pyy) * df2 / G.R_Pyy;
	Xp_res->R_pWald = pfCell(Xp_res->R_fWald, 1.0, R_df);
	Xp_res->R_fScore = (double)n * G.R_Pxy * G.R_Pxy / (G.R_Pxx * G.R_P0yy);
	Xp_res->R_pScore = pfCell(Xp_res->R_fScore, 1.0, R_df);
	/* Likelihood ratio between maximised likelihoods: the full model's ML
	 * fit against the null ML fit */
	double R_Lml = R_L;
	if (!B_ml) {
		G.B_ml = 1;
		double R_lm = fitRatio(F, &R_Lml);
		if (std::isnan(R_lm)) R_Lml = KORVAN_NAN;
	}
	Xp_res->R_statLrt = 2.0 * (R_Lml - R_ll0);
	Xp_res->R_pLrt = std::isnan(Xp_res->R_statLrt) ? KORVAN_NAN : PVchisqCell(Xp_res->R_statLrt, 1.0);
}

} // namespace PRAXEL
