// Gene-level tests: set-up, the per-gene run and "gene.res" (see
// analyses/gstest.h).  The statistics themselves are in gstest_stat.cpp,
// the kernel tests' hooks in gstest_skat.cpp.
#include "analyses/gstest.h"
#include "analyses/eigencache.h"
#include "analyses/emai.h"
#include "analyses/fqls.h"
#include "analyses/gemma.h"
#include "analyses/gstest_design.h"
#include "analyses/ppp.h"
#include "analyses/regr.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/settings_genetest.h"
#include "global/progress.h"
#include "global/worker.h"
#include "input/loader.h"
#include "output/exporter.h"
#include "utils/chol.h"
#include "utils/covscale.h"
#include "utils/chrom.h"
#include "utils/pvalue.h"
#include "utils/filesafe.h"
#include "utils/gemm.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/symsolve.h"
#include "utils/memmgr.h"
#include "utils/timer.h"
#include "utils/util.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace PRAXEL {

/* Block of the in-place factorisations (declared in gstest.h) */
const uint32_t N_FACBLK = 128;

namespace {

const char* const S_fn = "cGSTestAnalysis";

/*
 * Pooled dense products of the N x N work.  Every element of a result is
 * one sum over the inner index in increasing order (utils/gemm.h), and a
 * thread only ever computes whole elements: the results are the same for
 * every thread count and every split
 */

/* C += op(A) op(B) in chunks of result rows taken in turn from a counter
 * by whichever pool thread is free, from one shared packing of op(B) (so
 * op(B) must be small: O(N x block)); a lower-triangle product has rows
 * of unequal cost, which the chunks even out */
struct xPooledJob {
	const xGemmArg*			Xp;
	double*					Ra_pk;
	uint32_t				N_chunk;
	std::atomic<uint32_t>	N_next;
};

void packRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	xPooledJob& J = *(xPooledJob*)Vp_data;
	if (N_s < N_e) gemmPackB(*J.Xp, N_s, N_e, J.Ra_pk);
}

void rowChunks(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	if (N_s >= N_e) return;
	xPooledJob& J = *(xPooledJob*)Vp_data;
	for (;;) {
		uint32_t N_i0 = J.N_next.fetch_add(1) * J.N_chunk;
		if (N_i0 >= J.Xp->N_m) break;
		gemmRowsPacked(*J.Xp, N_i0, std::min(J.Xp->N_m, N_i0 + J.N_chunk), J.Ra_pk);
	}
}

uint32_t poolThreads()
{
	int N_t = WORKER()->getThreadCount();
	return N_t > 1 ? (uint32_t)N_t : 1;
}

void rowsProduct(const xGemmArg& X)
{
	if (!X.N_m || !X.N_n || !X.N_k) return;
	xPooledJob J;
	J.Xp = &X;
	J.Ra_pk = gemmPackedAlloc(X);
	J.N_next = 0;
	runRanges(gemmPanelsB(X), packRange, &J);
	/* about four chunks per thread, each a multiple of every kernel's rows */
	uint32_t N_t = poolThreads();
	J.N_chunk = std::max<uint32_t>(48, (X.N_m + 4 * N_t - 1) / (4 * N_t) / 24 * 24);
	runRanges(N_t, rowChunks, &J);
	free(J.Ra_pk);
}

/* Row pointers of a row-major block of storage */
std::vector<double*> rowsOf(double* Ra_A, uint32_t N_row, uint32_t N_col)
{
	std::vector<double*> Ra_r(N_row);
	for (uint32_t i = 0; i < N_row; i++) Ra_r[i] = Ra_A + (size_t)i * N_col;
	return Ra_r;
}

/* Whether some of the n values is not positive */
bool anyNonPositive(const double* Ra_v, uint32_t N)
{
	for (uint32_t k = 0; k < N; k++)
		if (!(Ra_v[k] > 0)) return true;
	return false;
}

/* The weights f of the inverse E' diag(f) E of E' diag(v) E as the
 * symmetric inverse takes it: 1 / v when every v is positive (the
 * Cholesky inverse), else the generalised inverse over the v of magnitude
 * above max |v| (2^-52)^(2/3), the cut-off of its singular values (a
 * negative v inverted as it is); *Np_out counts the v left out or not
 * positive */
std::vector<double> inverseWeights(const double* Ra_v, uint32_t N, uint32_t* Np_out)
{
	std::vector<double> Ra_f(N);
	double R_max = 0;
	bool B_pd = true;
	for (uint32_t k = 0; k < N; k++) {
		R_max = std::max(R_max, fabs(Ra_v[k]));
		B_pd = B_pd && Ra_v[k] > 0;
	}
	double R_cut = B_pd ? 0.0 : R_max * 3.666852862501036e-11;
	uint32_t N_out = 0;
	for (uint32_t k = 0; k < N; k++) {
		bool B_in = Ra_v[k] != 0 && fabs(Ra_v[k]) >= R_cut;
		Ra_f[k] = B_in ? 1.0 / Ra_v[k] : 0.0;
		N_out += !B_in || !(Ra_v[k] > 0);
	}
	if (Np_out) *Np_out = N_out;
	return Ra_f;
}

/* Y (m x N rows) = X (m x N rows) times a symmetric N x N matrix held as
 * full row-major rows (Ra_M), or as the relatedness rows read at the
 * analysed positions (Ra_K, Na_pos; null positions: the rows as they
 * are); the samples of the result split over the pool, each element one
 * sum in column order */
struct xRowsTimes {
	const double*	Ra_M;
	double**		Ra_K;
	const uint32_t*	Na_pos;
	const double*	Ra_X;
	double*			Ra_Y;
	uint32_t		N, m;
};

void rowsTimesRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	(void)N_thr;
	const xRowsTimes& J = *(const xRowsTimes*)Vp_data;
	uint32_t N = J.N;
	std::vector<double> Ra_row(J.Ra_K && J.Na_pos ? N : 0);
	for (uint32_t i = N_s; i < N_e; i++) {
		const double* r;
		if (J.Ra_K) {
			const double* k = J.Ra_K[J.Na_pos ? J.Na_pos[i] : i];
			if (J.Na_pos) {
				for (uint32_t j = 0; j < N; j++) Ra_row[j] = k[J.Na_pos[j]];
				r = Ra_row.data();
			} else r = k;
		} else r = J.Ra_M + (size_t)i * N;
		for (uint32_t q = 0; q < J.m; q++) {
			const double* x = J.Ra_X + (size_t)q * N;
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += r[j] * x[j];
			J.Ra_Y[(size_t)q * N + i] = s;
		}
	}
}

/* Y (m x N) = X (m x N) E' diag(f) E for the rows E (N of N values) */
void basisTimes(double** Ra_E, const double* Ra_f, uint32_t N, const double* Ra_X, uint32_t m, double* Ra_Y)
{
	if (!m || !N) return;
	std::vector<double*> Ra_x(m);
	for (uint32_t q = 0; q < m; q++) Ra_x[q] = (double*)Ra_X + (size_t)q * N;
	/* T = E X' (N x m), scaled by f, then U = E' T */
	double** Ra_T = _sseEmptyMatrix(N, m);
	double** Ra_U = _sseEmptyMatrix(N, m);
	xGemmArg X1 = { Ra_E, 'n', Ra_x.data(), 't', N, m, N, Ra_T, false };
	rowsProduct(X1);
	for (uint32_t k = 0; k < N; k++)
		for (uint32_t q = 0; q < m; q++) Ra_T[k][q] *= Ra_f[k];
	xGemmArg X2 = { Ra_E, 't', Ra_T, 'n', N, m, N, Ra_U, false };
	rowsProduct(X2);
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t q = 0; q < m; q++) Ra_Y[(size_t)q * N + i] = Ra_U[i][q];
	deallocMatrix(Ra_T, N, (void*)1);
	deallocMatrix(Ra_U, N, (void*)1);
}

/* The upper triangle of full rows set to the lower one */
void mirrorLower(double* Ra_A, uint32_t N)
{
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j < i; j++) Ra_A[(size_t)j * N + i] = Ra_A[(size_t)i * N + j];
}

/* The null model's design over the analysed samples, (C+1) x N row-major:
 * row 0 all 1, row c the c-th covariate of Na_cov; a missing covariate
 * halts */
std::vector<double> nullDesign(cIO* Cp_IO, const std::vector<uint32_t>& Na_ana, const std::vector<uint32_t>& Na_cov)
{
	uint32_t N = (uint32_t)Na_ana.size(), N_cov = (uint32_t)Na_cov.size(), P = N_cov + 1;
	double** Ra_cov = Cp_IO->getCovariates();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	std::vector<double> Ra_X((size_t)P * N);
	for (uint32_t j = 0; j < N; j++) {
		Ra_X[j] = 1.0;
		for (uint32_t c = 0; c < N_cov; c++) {
			double v = Ra_cov[Na_cov[c]][Na_ana[j]];
			if (v == KORVAN_NA_REAL) {
				xSample* Xp = Xa_s[Na_ana[j]];
				__halt_format(S_fn, NULL_VTCOVAR, (int)Na_cov[c] + 1, Xp->S_FIID.c_str(), Xp->S_IID.c_str());
			}
			Ra_X[(size_t)(c + 1) * N + j] = v;
		}
	}
	/* the covariates centred and scaled: the same column space, so the
	 * same projections, residuals and fits, with cross products that keep
	 * their digits whatever the covariates' offsets and units */
	std::vector<double*> Ra_rows(P);
	for (uint32_t c = 0; c < P; c++) Ra_rows[c] = Ra_X.data() + (size_t)c * N;
	centreScaleDesign(Ra_rows.data(), P, N);
	return Ra_X;
}

/* The null-model design X V^-1 X' had no inverse: its parts named */
void haltDesignInverse(cIO* Cp_IO, const std::vector<uint32_t>& Na_cov)
{
	std::string S_cov;
	for (uint32_t c : Na_cov)
		for (const _xCovar& X : Cp_IO->getCovInfo())
			if (X.N_rowIdx == (int32_t)c) S_cov += (S_cov.empty() ? "" : ", ") + X.S_name;
	std::vector<_xPheno>& Xa_ph = Cp_IO->getPhenoInfo();
	__halt(S_fn, "Failed to get an inverse of the null-model design (the intercept%s%s%s under the null model's "
		"variance of phenotype [%s]): check that the phenotype varies among the analysed samples and that the null "
		"model fitted it (its variance components in the log), or leave covariates out of --cname",
		S_cov.empty() ? "" : " and the covariates [", S_cov.c_str(), S_cov.empty() ? "" : "]",
		Xa_ph.empty() ? "" : Xa_ph[0].S_name.c_str());
}

} // namespace

std::vector<double> getResidual(uint32_t N, uint32_t P, const double* Ra_y, const double* Ra_X)
{
	/* X'X and X'y, then (X'X)^-1 through the symmetric inverse */
	std::vector<double> Ra_xx((size_t)P * P, 0.0), Ra_xy(P, 0.0);
	for (uint32_t i = 0; i < N; i++) {
		const double* Ra_r = Ra_X + (size_t)i * P;
		for (uint32_t a = 0; a < P; a++) {
			Ra_xy[a] += Ra_r[a] * Ra_y[i];
			for (uint32_t b = 0; b <= a; b++) Ra_xx[(size_t)a * P + b] += Ra_r[a] * Ra_r[b];
		}
	}
	for (uint32_t a = 0; a < P; a++)
		for (uint32_t b = 0; b < a; b++) Ra_xx[(size_t)b * P + a] = Ra_xx[(size_t)a * P + b];
	std::vector<double> Ra_inv = invSymFull(Ra_xx.data(), P);
	if (Ra_inv.empty()) __halt("getResidual", "Failed to get an inverse of X'X of the null model");
	std::vector<double> Ra_b(P, 0.0), Ra_res(N);
	for (uint32_t a = 0; a < P; a++)
		for (uint32_t b = 0; b < P; b++) Ra_b[a] += Ra_inv[(size_t)a * P + b] * Ra_xy[b];
	for (uint32_t i = 0; i < N; i++) {
		double R_f = 0;
		for (uint32_t a = 0; a < P; a++) R_f += Ra_X[(size_t)i * P + a] * Ra_b[a];
		Ra_res[i] = Ra_y[i] - R_f;
	}
	return Ra_res;
}

void poolRowsProduct(const xGemmArg& X)
{
	rowsProduct(X);
}

void basisQuadForm(double** Ra_E, const double* Ra_f, uint32_t N, double* Ra_out)
{
	std::fill(Ra_out, Ra_out + (size_t)N * N, 0.0);
	if (!N) return;
	std::vector<double*> Ra_c = rowsOf(Ra_out, N, N);
	const uint32_t N_slab = 256;
	uint32_t N_s = std::min(N, N_slab);
	double** Ra_s = _sseMatrix(N_s, N);
	for (uint32_t k0 = 0; k0 < N; k0 += N_slab) {
		uint32_t k1 = std::min(N, k0 + N_slab);
		for (uint32_t k = k0; k < k1; k++) {
			double R_f = Ra_f[k];
			const double* e = Ra_E[k];
			double* o = Ra_s[k - k0];
			for (uint32_t j = 0; j < N; j++) o[j] = e[j] * R_f;
		}
		/* C += S' E_slab, S the slab scaled by f */
		xGemmArg X = { Ra_s, 't', Ra_E + k0, 'n', N, N, k1 - k0, Ra_c.data(), true };
		rowsProduct(X);
	}
	deallocMatrix(Ra_s, N_s, (void*)1);
	mirrorLower(Ra_out, N);
}

double quadfactor(double** Ra_K, uint32_t N, const double* Ra_y)
{
	std::vector<double> Ra_s(N);
	for (uint32_t i = 0; i < N; i++) Ra_s[i] = Ra_y[i] / sqrt(Ra_K[i][i]);
	double R_q = 0;
	for (uint32_t i = 0; i < N; i++) {
		double R_r = 0;
		for (uint32_t j = 0; j < N; j++) R_r += Ra_K[i][j] * Ra_s[j];
		R_q += Ra_s[i] * R_r;
	}
	return 2.0 * R_q;
}

/* The distribution counter is process-wide: only the main thread drives a
 * distributor */
/* What the gene pool job shares: the analysis and the gene sets first
 * (the distributor reads the second), then the progress line */
struct xGeneShare {
	cGSTestAnalysis*		Cp_ana;
	cSetManagerAnalysis*	Cp_set;
	cProgress*				Cp_prog;
};

int forGene_equal(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData, void* Vp_shareData,
	uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	static int B_given = 0;
	cSetManagerAnalysis* Cp_set = Vp_shareData ? ((cSetManagerAnalysis**)Vp_shareData)[1] : NULL;
	uint32_t N_gene = Cp_set ? (uint32_t)Cp_set->getGeneDef().size() : 0;
	switch (N_mode) {
	case DISTCMD_START: B_given = 0; return 0;
	case DISTCMD_AFTER: return B_given ? 0 : 1;
	case DISTCMD_END:
		__notice(1, "forGene_equal", "%d/%d variants processed\n", (int)N_gene, (int)N_gene);
		return 0;
	case DISTCMD_FILL: break;
	default: __halt("forGene_equal", "Unsupported distFunc command [%d]", N_mode);
	}
	if (B_given) return 0;
	B_given = 1;
	double R_step = (double)N_gene / (double)N_thread;
	for (int i = 0; i < N_thread; i++) {
		uint32_t* Np = (uint32_t*)((char*)Vp_thrData + (size_t)i * N_szData);
		uint32_t N_s = (uint32_t)(i * R_step + 0.5), N_e = (uint32_t)((i + 1) * R_step + 0.5);
		Np[0] = N_s;
		Np[1] = std::min(N_e, N_gene);
		Np[2] = 0;
	}
	return N_thread;
}

/*
 * Set-up
 */

cGSTestAnalysis::cGSTestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr,
	cSetManagerAnalysis* Cp_inpGS, cEmAiAnalysisV2* Cp_inpFit, const xGeneTestSettings& X_inpSet,
	const double* Ra_inpEigen)
	: cAnalysis(Cp_inpIO), X_set(X_inpSet), Cp_anaPPP(Cp_inpPPP), Cp_anaCorr(Cp_inpCorr), Cp_anaSet(Cp_inpGS),
	Cp_anaNull(Cp_inpFit),
	N_gsSamp(0), N_gsPhenoSamp(0), B_continuous(0), B_noSample(0), N_np(1), R_logitDev(KORVAN_NAN), B_logitNA(0),
	N_mfPheno(0), R_mfQuadSum(0), B_idtPhi(0), Ra_phiE(NULL), Ra_phiD(NULL), Ra_fitEigen(Ra_inpEigen), N_phiZero(0),
	Ra_corK(NULL), B_corOwned(0), B_corAsked(0), B_corAll(0), R_onePhiOne(0), R_invOnePhiOne(0), R_pedcmcQ(0),
	Ra_weight(NULL), N_vtPerm(0), R_vtMean(0), R_qlsVar(0), R_yQy(0),
	R_skatoScale(0), R_longOne(0), N_perm(1000), R_rareMaf(X_set.R_rareMaf), B_skatoOn(X_set.B_skatoOn),
	N_case(0), N_ctrl(0), Cp_femma(NULL)
{
	if (!Cp_anaSet) __halt_format(S_fn, SYST_NULL_INPUT, "gene definitions");
	_checkOptions();

	/* Variants of all genes */
	{
		uint32_t N_sum = 0;
		for (auto& X : Cp_anaSet->getGeneDef()) N_sum += (uint32_t)X.second.size();
		__notice(1, S_fn, "[%d] variants included in [%d] gene-sets\n", (int)N_sum,
			(int)Cp_anaSet->getGeneDef().size());
	}

	/* Kind checks against the analysis type.  The case-control tests
	 * count cases and controls of the trait itself: --rodvel takes a
	 * continuous trait through the dichotomous route, but leaves it no
	 * case nor control to count */
	if (!B_continuous) {
		/* A continuous trait sent through the dichotomous route by
		 * --rodvel or --rodvelx: the form is what refuses the two tests of
		 * continuous traits, so the message names it, not the trait */
		const char* S_form = NULL;
		if (Cp_IO->sizePheno() == 1 && Cp_IO->getIsContPheno()[0])
			S_form = X_set.B_rodvelx ? "--rodvelx" : X_set.B_rodvel ? "--rodvel" : NULL;
		const std::pair<bool, const char*> Xa_cont[] = { { X_set.B_ggemma, "--ggemma" }, { X_set.B_famvt, "--famvt" } };
		for (auto& X_o : Xa_cont) {
			if (!X_o.first) continue;
			if (S_form) __halt_format(S_fn, CANT_OPT_W_OTHEROPT, X_o.second, S_form);
			__halt_format(S_fn, CANT_OPT_W_SOMESTATE, X_o.second, "binary phenotype");
		}
	}
	if (B_continuous || (Cp_IO->sizePheno() == 1 && Cp_IO->getIsContPheno()[0])) {
		if (X_set.B_pedcmc) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--pedcmc", "continuous phenotype");
		if (X_set.B_wsum) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--wsum", "continuous phenotype");
		if (X_set.B_kbac) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--kbac", "continuous phenotype");
	}

	_chooseSamples();
	if (!N_gsSamp) {
		__notice(1, S_fn, "No available sample left, can't do this analysis\n");
		B_noSample = 1;
		return;
	}
	_checkDesign();
	_makePheno();
	__output("NOTE", 32, 1, S_fn, B_continuous ? "Gene-level test with continuous phenotype will be performed\n"
		: "Gene-level test with dichotomous phenotype will be performed\n");

	/* Observed first phenotype and its 0/1 coding */
	double* Ra_y0 = Cp_IO->getPhenotypes()[0];
	M_gsObsPheno.assign(N_gsSamp, 1);
	for (uint32_t j = 0; j < N_gsSamp; j++)
		if (Ra_y0[Na_ana[j]] == KORVAN_NA_REAL) M_gsObsPheno[j] = 0;
	/* The 0/1 coding stays formed under --logistic, whose residual
	 * phenotype is continuous while KBAC and WSUM still count cases */
	bool B_dicho = !Cp_IO->getIsContPheno()[0];
	if (B_dicho && !X_set.B_blup) {
		Cp_binY.resize(N_gsSamp);
		for (uint32_t j = 0; j < N_gsSamp; j++) {
			double v = Ra_y0[Na_ana[j]];
			if (v == 0.0 || v == 1.0 || v == KORVAN_NA_REAL) Cp_binY[j] = v;
			else __halt(S_fn, "SYSERR: Should not reach to here");
		}
	}

	if (X_set.B_vt) _makeVtPerm();
	_makeCorr();

	/* c Phi^-1 1 and the centred phenotype, over the N NP slots */
	size_t N_slot = (size_t)N_gsSamp * N_np;
	V_phiInvOneScaled.resize(N_slot);
	V_yCentred.resize(N_slot);
	double R_sy = 0;
	for (size_t j = 0; j < N_slot; j++) {
		V_phiInvOneScaled[j] = V_phiInvOne[j] * R_invOnePhiOne;
		R_sy += Cp_Y[j];
	}
	for (size_t j = 0; j < N_slot; j++) V_yCentred[j] = Cp_Y[j] - R_sy * V_phiInvOneScaled[j];
	V_ySum.assign(N_gsSamp, 0.0);
	for (size_t j = 0; j < N_slot; j++) V_ySum[j / N_np] += Cp_Y[j];
	if (N_mfPheno) _makeMultiPheno();

	Ra_weight = Cp_IO->getWeight(Cp_anaPPP);
}

cGSTestAnalysis::~cGSTestAnalysis()
{
	delete Cp_femma;
	_dropCor();
}

bool cGSTestAnalysis::runsOnFitBasis(cIO* Cp_IO, const xGeneTestSettings& X_set)
{
	if (!Cp_IO || !Cp_IO->sizePheno()) return false;
	/* the samples are related and a null model is fitted to them */
	if (X_set.B_indep || X_set.B_logistic || X_set.B_longitudinal || X_set.B_prevalence)
		return false;
	/* other readers of the matrix in the step */
	if (X_set.B_ggemma || X_set.B_adjf1 || X_set.B_adjf2) return false;
	/* the analysed samples are the fit's: no sample without a phenotype
	 * kept, none with a missing covariate left in (the adjusted phenotype
	 * of --blup and --nolmm keeps them), and every phenotype of the fit
	 * analysed */
	if (X_set.B_imputepheno || X_set.B_blup || X_set.B_nolmm) return false;
	if (Cp_IO->sizePheno() > 1 && !X_set.B_mfhom && !X_set.B_mfhet) return false;
	/* the fit's basis is that of the weighted relatedness */
	if (X_set.B_sampleweight) return false;
	/* the null model keeps the matrix (or the pedigree kinship stays with
	 * its owner) for refits that read it, a spectral fit asked for and the
	 * family-wise decompositions of --kinship: its rows then cost less
	 * than the basis beside them */
	if (X_set.B_kinship || X_set.B_hybrid || X_set.B_lrt || X_set.B_specdcmp) return false;
	return true;
}

bool cGSTestAnalysis::_fitBasisUsable() const
{
	if (!Cp_anaNull || !Cp_anaNull->getEigenVectors() || !Cp_anaNull->getEigenValues()) return false;
	if (X_set.B_sampleweight || Cp_anaNull->sizeSample() != N_gsSamp) return false;
	/* the fit's samples: those with every phenotype and covariate, in
	 * data order */
	uint32_t N_s = Cp_IO->sizeSample(), N_f = 0;
	char* Ba_mis = Cp_IO->getPheCovMissing(NULL);
	bool B_same = true;
	for (uint32_t i = 0; i < N_s && B_same; i++) {
		if (Ba_mis[i]) continue;
		B_same = N_f < N_gsSamp && Na_ana[N_f] == i;
		N_f++;
	}
	delete[] Ba_mis;
	return B_same && N_f == N_gsSamp;
}

double** cGSTestAnalysis::_corRows()
{
	if (B_corAsked) return Ra_corK;
	B_corAsked = 1;
	if (!Cp_anaCorr) return NULL;
	/* --ggemma reads the matrix after this step's set-up */
	Ra_corK = X_set.B_ggemma ? NULL : takeFullCorMat(Cp_anaCorr);
	if (Ra_corK) B_corOwned = 1;
	else Ra_corK = getFullCorMat(Cp_anaCorr);
	return Ra_corK;
}

void cGSTestAnalysis::_dropCor()
{
	if (B_corOwned && Ra_corK) {
		uint32_t N_s = Cp_IO->sizeSample();
		deallocMatrix(Ra_corK, N_s, (void*)1);
		/* its rows lie in the heap: handed back, so that the N x N
		 * matrices made after it do not sit beside them */
		returnFreedMemory((size_t)N_s * N_s * sizeof(double) / 2);
	}
	B_corOwned = 0;
	Ra_corK = NULL;
}

void cGSTestAnalysis::_phiTimes(const double* Ra_X, uint32_t m, double* Ra_Y) const
{
	uint32_t N = N_gsSamp;
	if (B_idtPhi) {
		std::copy(Ra_X, Ra_X + (size_t)m * N, Ra_Y);
		return;
	}
	if (Ra_phiE) {
		basisTimes(Ra_phiE, Ra_phiD, N, Ra_X, m, Ra_Y);
		return;
	}
	if (!Ra_corK) __halt(S_fn, "SYSERR: sample relatedness asked for after it was released");
	xRowsTimes J = { NULL, Ra_corK, B_corAll ? NULL : Na_ana.data(), Ra_X, Ra_Y, N, m };
	runRanges(N, rowsTimesRange, &J);
}

void cGSTestAnalysis::_phiInvTimes(const double* Ra_X, uint32_t m, double* Ra_Y) const
{
	uint32_t N = N_gsSamp;
	if (B_idtPhi) {
		std::copy(Ra_X, Ra_X + (size_t)m * N, Ra_Y);
		return;
	}
	if (M_phiInv.empty()) __halt(S_fn, "SYSERR: inverse of the sample relatedness asked for but not formed");
	xRowsTimes J = { M_phiInv.data(), NULL, NULL, Ra_X, Ra_Y, N, m };
	runRanges(N, rowsTimesRange, &J);
}

void cGSTestAnalysis::_checkOptions()
{
	uint32_t N_pheno = Cp_IO->sizePheno();
	if (!N_pheno) __halt(S_fn, "Gene-level test requires a phenotype");
	/* X-chromosome RODVEL */
	if (X_set.B_rodvelx) {
		if (X_set.B_rodvel) __halt_format(S_fn, CANT_EXCL_OPT, "--rodvelx", "--rodvel");
		if (X_set.B_indep && X_set.B_indepImplied)
			__halt(S_fn, "--rodvelx needs the relatedness of the samples, but %s, so the samples are taken as unrelated: "
				"extend --cormaf, or give a relatedness matrix with --cor or --kinship", X_set.S_indepWhy.c_str());
		if (X_set.B_indep) __halt_format(S_fn, CANT_EXCL_OPT, "--rodvelx", "--indep");
		if (X_set.B_autoonly) __halt_format(S_fn, CANT_EXCL_OPT, "--rodvelx", "--autoonly");
	}
	B_continuous = Cp_IO->getIsContPheno()[0] ? 1 : 0;
	if ((X_set.B_skat || X_set.B_skato) && (N_pheno > 1 || !B_continuous)) {
		/* a binary trait has its kernel test: say which */
		if (N_pheno == 1)
			__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--skat / --skato",
				"binary phenotype, whose kernel test is --rodvel");
		__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--skat / --skato", "binary phenotype or multiple phenotypes");
	}
	if (X_set.B_rodvel || X_set.B_rodvelx) B_continuous = 0;

	bool B_lg = X_set.B_logistic, B_f1 = X_set.B_adjf1, B_f2 = X_set.B_adjf2;
	if (N_pheno > 1) {
		if (B_f1 || B_f2) __halt(S_fn, "Phenotype adjustment with FQLS only can be applied to single phenotype!");
		if (B_lg) __halt(S_fn, "Gene-set test with logistic regression fitting cannot applied to multi-phenotype");
		bool B_long = X_set.B_longitudinal, B_mf = X_set.B_mfhom || X_set.B_mfhet;
		if (!B_long && !B_mf) __halt(S_fn, "Gene-set analysis with multiple phenotype is currently unavailable");
		if (B_long) {
			if (B_mf) __halt_format(S_fn, CANT_EXCL_OPT, "--longitudinal", "--mfhet/--mfhom");
			char* Ba_cont = Cp_IO->getIsContPheno();
			for (uint32_t p = 0; p < N_pheno; p++)
				if (!Ba_cont[p]) __halt_format(S_fn, CANT_BINPHENO_W_LONGIANA, (int)p + 1);
			__notice(1, S_fn, "Multiple phenotype found, longitudinal analysis will be performed\n");
			N_np = N_pheno;
			/* The family rare-variant method treats the trait as
			 * dichotomous and scores the first value of each sample only:
			 * no form of it for several continuous values per sample */
			if (X_set.B_rodvel) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--rodvel", "multiple phenotypes");
			if (X_set.B_rodvelx) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--rodvelx", "multiple phenotypes");
		}
		const std::pair<bool, const char*> Xa_one[] = { { X_set.B_pedcmc, "--pedcmc" }, { X_set.B_kbac, "--kbac" },
			{ X_set.B_wsum, "--wsum" }, { X_set.B_ggemma, "--ggemma" } };
		for (auto& X_o : Xa_one)
			if (X_o.first) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, X_o.second, "multiple phenotypes");
		if (X_set.B_imputepheno) __halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--imputepheno", "Multiple phenotype assignment");
		if (B_mf) _switchOnSkato();
	} else {
		if ((int)B_lg + (int)B_f1 + (int)B_f2 > 1) __halt(S_fn, "--logistic/--adjf1/--adjf2 are mutually exclusive!");
		if (X_set.B_longitudinal)
			__output("WARNING", 31, 1, S_fn, "--longitudinal will be ignored by # of assigned phenotypes[%d]\n",
				(int)N_pheno);
		else if (!B_lg && !B_f1 && !B_f2) {
			if (X_set.B_imputepheno && B_continuous)
				__halt_format(S_fn, CANT_OPT_W_SOMESTATE, "--imputepheno", "Continuous phenotype");
			if (X_set.B_blup && X_set.B_pedcmc)
				__halt_format(S_fn, CANT_OPT_W_OTHEROPT, "--pedcmc", "--blup");
		} else {
			if ((B_f1 || B_f2) && (!X_set.B_heri || !X_set.B_prevalence))
				__halt(S_fn, "--adjf1/--adjf2 requires both --heri and --prevalence!");
			if (B_f2 && !Cp_IO->isProbandAvail()) __halt(S_fn, "--adjf2 requires proband information!");
			if (X_set.B_pedcmc || X_set.B_fbskat)
				__halt(S_fn, "Cannot perform PEDCMC/FB-SKAT with binary trait via --logistic/--adjf1/--adjf2");
			if (B_continuous) __halt(S_fn, "--logistic/--adjf1/--adjf2 option only can be applied to dichotomous phenotype");
			if ((B_lg || B_f1) && Cp_IO->getIsContPheno()[0])
				__halt(S_fn, "--adjf1/--adjf2 option only can be applied to dichotomous phenotype");
			if (X_set.B_imputepheno) __halt(S_fn, "--logistic/--adjf1/--adjf2 option cannot used with --imputepheno");
			__notice(1, S_fn, "Gene-set test will be performed after logistic regression\n");
			__notice(1, S_fn, "Note that samples will be considered independent\n");
		}
	}
	/* KBAC and WSUM count cases on the 0/1 coding, which --blup does not
	 * form */
	if (X_set.B_blup) {
		if (X_set.B_kbac) __halt_format(S_fn, CANT_OPT_W_OTHEROPT, "--kbac", "--blup");
		if (X_set.B_wsum) __halt_format(S_fn, CANT_OPT_W_OTHEROPT, "--wsum", "--blup");
	}
	/* The kernel tests and their multi-phenotype and X-chromosome forms */
	_skatSetup();
}

void cGSTestAnalysis::_switchOnSkato()
{
	/* the forms switch the step's own SKAT-O on: --skato given besides,
	 * or a second form asking for it, asks for what is already on (the
	 * option parser alone judges an option given twice) */
	B_skatoOn = true;
}

void cGSTestAnalysis::_chooseSamples()
{
	uint32_t N_s = Cp_IO->sizeSample();
	double* Ra_y0 = Cp_IO->getPhenotypes()[0];
	Na_ana.clear();
	if (Cp_IO->sizePheno() > 1 && (X_set.B_mfhom || X_set.B_mfhet)) {
		/* the multi-phenotype forms: every phenotype and covariate observed */
		char* Ba_mis = Cp_IO->getPheCovMissing(NULL);
		Na_gsExcl.assign(N_s, 0);
		for (uint32_t i = 0; i < N_s; i++) {
			if (Ba_mis[i]) Na_gsExcl[i] = 1;
			else Na_ana.push_back(i);
		}
		delete[] Ba_mis;
		N_gsPhenoSamp = (int)Na_ana.size();
	} else if (X_set.B_prevalence) {
		for (uint32_t i = 0; i < N_s; i++) Na_ana.push_back(i);
		N_gsPhenoSamp = (int)N_s;
	} else {
		Na_gsExcl.assign(N_s, 0);
		bool B_imp = X_set.B_imputepheno;
		N_gsPhenoSamp = 0;
		/* several values per sample: a sample lacking any of them is left
		 * out (no -9 enters Y) */
		double** Ra_ph = Cp_IO->getPhenotypes();
		for (uint32_t i = 0; i < N_s; i++) {
			bool B_obs = Ra_y0[i] != KORVAN_NA_REAL;
			for (uint32_t p = 1; p < N_np && B_obs; p++) B_obs = Ra_ph[p][i] != KORVAN_NA_REAL;
			if (B_obs) {
				Na_ana.push_back(i);
				N_gsPhenoSamp++;
			} else if (B_imp) Na_ana.push_back(i);
			else Na_gsExcl[i] = 1;
		}
	}
	N_gsSamp = (uint32_t)Na_ana.size();
}

/* Leaves out the listed analysed positions (Na_drop ascending) */
static void dropAnalysed(std::vector<uint32_t>& Na_ana, std::vector<char>& Na_excl, uint32_t N_s,
	const std::vector<char>& Ba_drop)
{
	if (Na_excl.empty()) Na_excl.assign(N_s, 0);
	std::vector<uint32_t> Na_keep;
	for (size_t j = 0; j < Na_ana.size(); j++) {
		if (Ba_drop[j]) Na_excl[Na_ana[j]] = 1;
		else Na_keep.push_back(Na_ana[j]);
	}
	Na_ana.swap(Na_keep);
}

void cGSTestAnalysis::_checkDesign()
{
	/* the samples of the design: the analysed ones with every covariate */
	uint32_t N_cov = Cp_IO->sizeCovar();
	double** Ra_cov = Cp_IO->getCovariates();
	std::vector<uint32_t> Na_samp;
	for (uint32_t i : Na_ana) {
		bool B_ok = true;
		for (uint32_t c = 0; c < N_cov && B_ok; c++) B_ok = Ra_cov[c][i] != KORVAN_NA_REAL;
		if (B_ok) Na_samp.push_back(i);
	}
	const char* S_opt = B_skatoOn && !X_set.B_genetest ? "--skato" : "--genetest";
	Na_dsCov = designCovariates(Cp_IO, Na_samp, S_opt);
	/* continuous phenotypes: one value, or one the covariates fit, leaves
	 * no residual to test */
	uint32_t N_ph = N_np > 1 || X_set.B_mfhom || X_set.B_mfhet ? Cp_IO->sizePheno() : 1;
	char* Ba_cont = Cp_IO->getIsContPheno();
	for (uint32_t p = 0; p < N_ph; p++) {
		if (!Ba_cont[p]) continue;
		const double* Ra_y = Cp_IO->getPhenotypes()[p];
		std::vector<uint32_t> Na_obs;
		for (uint32_t i : Na_samp) if (Ra_y[i] != KORVAN_NA_REAL) Na_obs.push_back(i);
		assertPhenotypeFit(Cp_IO, p, Na_obs, Na_dsCov, S_opt);
	}
}

void cGSTestAnalysis::_makePheno()
{
	uint32_t N_s = Cp_IO->sizeSample(), N_cov = Cp_IO->sizeCovar();
	double* Ra_y0 = Cp_IO->getPhenotypes()[0];
	double** Ra_cov = Cp_IO->getCovariates();

	/* Prevalence values: one, two (males, females) or per group */
	uint32_t N_prev = 0;
	int N_kind = 0;
	double* Ra_prev = NULL;
	if (X_set.B_prevalence) {
		Ra_prev = loadRealValues(X_set.S_prevalence.c_str(), &N_prev);
		N_kind = Ra_prev ? (int)N_prev : -1;
	}

	if (X_set.B_logistic) {
		cTimer C_t;
		C_t.start();
		std::vector<char> Ba_drop(N_gsSamp, 0);
		for (uint32_t j = 0; j < N_gsSamp; j++)
			for (uint32_t c = 0; c < N_cov; c++)
				if (Ra_cov[c][Na_ana[j]] == KORVAN_NA_REAL) Ba_drop[j] = 1;
		dropAnalysed(Na_ana, Na_gsExcl, N_s, Ba_drop);
		N_gsSamp = (uint32_t)Na_ana.size();
		N_gsPhenoSamp = (int)N_gsSamp;
		if (!N_gsSamp) __halt(S_fn, "No available sample left for the logistic fit of the gene-level test");
		/* the covariates of the design only: a redundant one would leave
		 * the Newton steps a singular information matrix */
		uint32_t P = (uint32_t)Na_dsCov.size() + 1;
		double** Ra_X = _sseMatrix(P, N_gsSamp);
		std::vector<double> Ra_y(N_gsSamp), Ra_b(P, 0.0);
		for (uint32_t j = 0; j < N_gsSamp; j++) {
			Ra_X[0][j] = 1.0;
			for (uint32_t c = 0; c + 1 < P; c++) Ra_X[c + 1][j] = Ra_cov[Na_dsCov[c]][Na_ana[j]];
			Ra_y[j] = Ra_y0[Na_ana[j]];
		}
		/* fitted on the covariates centred and scaled (the same fitted
		 * probabilities, steps that do not depend on their units) */
		centreScaleDesign(Ra_X, P, N_gsSamp);
		Ra_logitW.assign(N_gsSamp, 0.0);
		bool B_conv = false;
		double* Ra_mu = NULL;
		cRegrAnalysis::fitLogisticByNR(N_gsSamp, P, Ra_X, Ra_y.data(), Ra_b.data(), Ra_logitW.data(), 20, B_conv,
			&Ra_mu, &R_logitDev);
		Ra_logitMu.assign(Ra_mu, Ra_mu + N_gsSamp);
		free(Ra_mu);
		deallocMatrix(Ra_X, P, (void*)1);
		/* A null fit that does not converge (covariates that separate the
		 * cases from the controls, fitted probabilities driven to 0 and 1)
		 * leaves residuals and weights of no model: every gene's
		 * statistics are NA */
		if (!B_conv) {
			B_logitNA = 1;
			std::vector<_xPheno>& Xa_ph = Cp_IO->getPhenoInfo();
			LOGwarn(S_fn, "The logistic fit of phenotype [%s] on the intercept and the covariates does not converge "
				"in [20] iterations: the covariates separate its cases from its controls, and every statistic "
				"of --logistic is NA\n", Xa_ph.empty() ? "" : Xa_ph[0].S_name.c_str());
		}
		B_continuous = 1;
		__notice(1, S_fn, "[%s] Logistic regression fitting for gene-level test\n", C_t.getReadable());
	}

	/* The multi-phenotype forms take one value per phenotype: a list of
	 * one prevalence for all, or one per phenotype */
	uint32_t N_ph = Cp_IO->sizePheno();
	if (N_ph > 1 && (X_set.B_mfhom || X_set.B_mfhet)) {
		N_mfPheno = N_ph;
		if (X_set.B_prevalence && N_kind != 1 && N_kind != (int)N_ph)
			__halt_format(S_fn, INVL_NPREV_NPHENO, N_kind, (int)N_ph);
	}
	_phenoValues(0, N_kind, Ra_prev, Cp_Y);
	if (N_np > 1) {
		/* sample-major: the NP values of each analysed sample in turn */
		std::vector<double> Ra_all((size_t)N_gsSamp * N_np), Ra_v;
		uint32_t N_wr = 0;
		for (uint32_t p = 0; p < N_np; p++) {
			if (p) _phenoValues(p, N_kind, Ra_prev, Ra_v);
			const std::vector<double>& Ra_p = p ? Ra_v : Cp_Y;
			for (uint32_t j = 0; j < N_gsSamp && j < Ra_p.size(); j++, N_wr++) Ra_all[(size_t)j * N_np + p] = Ra_p[j];
		}
		if (N_wr != N_gsSamp * N_np)
			__halt(S_fn, "SYSERR: Unmatched N_availPhenoSamp %d, expected to be %d * %d", (int)N_wr, (int)N_gsSamp,
				(int)N_np);
		Cp_Y.swap(Ra_all);
	}
	if (N_mfPheno) {
		M_mfPheno.resize((size_t)N_mfPheno * N_gsSamp);
		std::copy(Cp_Y.begin(), Cp_Y.end(), M_mfPheno.begin());
		std::vector<double> Ra_v;
		for (uint32_t p = 1; p < N_mfPheno; p++) {
			_phenoValues(p, N_kind, Ra_prev, Ra_v);
			std::copy(Ra_v.begin(), Ra_v.end(), M_mfPheno.begin() + (size_t)p * N_gsSamp);
		}
	}
	if (Ra_prev) free(Ra_prev);
}

void cGSTestAnalysis::_phenoValues(uint32_t N_p, int N_kind, const double* Ra_prev, std::vector<double>& Cp_Y)
{
	uint32_t N_s = Cp_IO->sizeSample();
	double* Ra_y0 = Cp_IO->getPhenotypes()[N_p];
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	std::map<std::string, double> Xm_grp;
	bool B_log = N_p == 0;
	/* the first phenotype follows the analysis kind, the others their own */
	bool B_cont = N_p ? Cp_IO->getIsContPheno()[N_p] != 0 : B_continuous != 0;
	Cp_Y.assign(N_gsSamp, 0.0);
	const char* S_msg = NULL;
	bool B_adjOk = X_set.B_blup || X_set.B_nolmm;
	if (B_adjOk) {
		S_msg = "Gene-test phenotype adjustment: --blup or --nolmm\n";
		/* a sample kept by --imputepheno has no value: 0, not the -9 */
		for (uint32_t j = 0; j < N_gsSamp; j++)
			Cp_Y[j] = Ra_y0[Na_ana[j]] == KORVAN_NA_REAL ? 0.0 : Ra_y0[Na_ana[j]];
	} else if (X_set.B_adjf1 || X_set.B_adjf2) {
		S_msg = "Gene-test phenotype adjustment: --adjf1 or --adjf2\n";
		/* The family QLS phenotype of every dataset sample (type I: given
		 * the other phenotyped members, type II: non-probands given the
		 * probands) on the full relatedness; samples outside families
		 * keep 0 */
		std::vector<double> Ra_pv = getPrevalenceList();
		double* Ra_adj = genAdjPheno(Cp_IO, Cp_anaNull, Ra_pv, NULL);
		double* Ra_fam = _sseEmptyVec(N_s ? N_s : 1);
		double** Ra_R = _corRows();
		bool B_t1 = X_set.B_adjf1;
		genFqlsPheno(Cp_IO, Ra_adj, Ra_R, B_t1 ? Ra_fam : NULL, B_t1 ? NULL : Ra_fam);
		for (uint32_t j = 0; j < N_gsSamp; j++) Cp_Y[j] = Ra_fam[Na_ana[j]];
		free(Ra_fam);
		free(Ra_adj);
	} else if (X_set.B_logistic) {
		S_msg = "Gene-test phenotype adjustment: --logistic\n";
		for (uint32_t j = 0; j < N_gsSamp; j++) Cp_Y[j] = Ra_y0[Na_ana[j]] - Ra_logitMu[j];
	} else if (Cp_anaNull) {
		S_msg = "Gene-test phenotype adjustment: Linear mixed model\n";
		/* The fit covers the samples without a missing phenotype or
		 * covariate, in data order: each analysed sample takes its own
		 * entry.  A sample the fit lacks takes no other's value: one
		 * with a missing covariate is left out (its -9 would enter the
		 * designs), one kept by --imputepheno takes 0 */
		char* Ba_mis = Cp_IO->getPheCovMissing(NULL);
		std::vector<int32_t> Na_fitIdx(N_s, -1);
		int32_t N_f = 0;
		for (uint32_t i = 0; i < N_s; i++)
			if (!Ba_mis[i]) Na_fitIdx[i] = N_f++;
		delete[] Ba_mis;
		if ((uint32_t)N_f != Cp_anaNull->sizeSample())
			__halt(S_fn, "SYSERR: Null model covers [%d] samples, expected [%d]", (int)Cp_anaNull->sizeSample(), (int)N_f);
		if (!X_set.B_imputepheno) {
			std::vector<char> Ba_drop(N_gsSamp, 0);
			bool B_any = false;
			for (uint32_t j = 0; j < N_gsSamp; j++)
				if (Na_fitIdx[Na_ana[j]] < 0) Ba_drop[j] = 1, B_any = true;
			if (B_any) {
				dropAnalysed(Na_ana, Na_gsExcl, N_s, Ba_drop);
				N_gsSamp = (uint32_t)Na_ana.size();
				N_gsPhenoSamp = (int)N_gsSamp;
				Cp_Y.assign(N_gsSamp, 0.0);
			}
		}
		bool B_adjusted = Cp_IO->isBlupLoaded() != 0;
		for (uint32_t j = 0; j < N_gsSamp; j++) {
			int32_t f = Na_fitIdx[Na_ana[j]];
			double y = Ra_y0[Na_ana[j]];
			if (B_adjusted) Cp_Y[j] = y == KORVAN_NA_REAL ? 0.0 : y;
			else Cp_Y[j] = f < 0 ? 0.0 : y - Cp_anaNull->Ra_blup[N_p][f] - Cp_anaNull->Ra_pred[N_p][f];
		}
	} else if (!B_cont && !X_set.B_prevalence) {
		__halt(S_fn, "Error : No matched case for determining binary Y, should not reach to here");
	} else if (!B_cont) {
		S_msg = "Gene-test phenotype adjustment: --prevalence\n";
		uint32_t N_wr = 0;
		if (N_mfPheno && N_kind > 1) {
			/* several phenotypes: the prevalence of this one */
			double K = Ra_prev[N_p];
			for (uint32_t j = 0; j < N_gsSamp; j++, N_wr++) {
				double y = Ra_y0[Na_ana[j]];
				Cp_Y[j] = y == KORVAN_NA_REAL ? 0.0 : (y == 1.0 ? 1.0 - K : -K);
			}
		} else if (N_kind == 2) {
			__output("NOTE", 32, 1, S_fn, "Sex-wise prevalence will be applied to RODVEL\n");
			for (uint32_t j = 0; j < N_gsSamp; j++, N_wr++) {
				double y = Ra_y0[Na_ana[j]];
				int8_t s = Xa_s[Na_ana[j]]->N_sex;
				if (y == KORVAN_NA_REAL) { Cp_Y[j] = 0; continue; }
				if (s != 1 && s != 2) {
					if (y == 1.0) __halt(S_fn, "ERROR of sex");
					Cp_Y[j] = 0;
					continue;
				}
				double K = Ra_prev[s == 1 ? 0 : 1];
				Cp_Y[j] = y == 1.0 ? 1.0 - K : -K;
			}
		} else if (N_kind == -1) {
			__output("NOTE", 32, 1, S_fn, "Population-wise prevalence will be applied to RODVEL\n");
			std::vector<std::string>& Sa_grp = Cp_IO->getPopGroups();
			if (Sa_grp.empty()) __halt(S_fn, "--prevalence value [%s] is invalid!", X_set.S_prevalence.c_str());
			loadGroupValues(X_set.S_prevalence.c_str(), Xm_grp);
			for (auto& X : Xm_grp) __verbose(1, S_fn, "Population [%s] = %g\n", X.first.c_str(), X.second);
			for (uint32_t j = 0; j < N_gsSamp; j++, N_wr++) {
				int32_t g = Xa_s[Na_ana[j]]->N_grpPop;
				const char* S_g = g >= 0 && (size_t)g < Sa_grp.size() ? Sa_grp[g].c_str() : "";
				auto it = Xm_grp.find(S_g);
				if (it == Xm_grp.end()) __halt(S_fn, "Prevalence of group [%s] is undefined!", S_g);
				double y = Ra_y0[Na_ana[j]], K = it->second;
				Cp_Y[j] = y == KORVAN_NA_REAL ? 0.0 : (y == 1.0 ? 1.0 - K : -K);
			}
		} else if (N_kind == 1) {
			if (B_log) __output("NOTE", 32, 1, S_fn, "Single prevalence will be applied to RODVEL\n");
			double K = Ra_prev[0];
			for (uint32_t j = 0; j < N_gsSamp; j++, N_wr++) {
				double y = Ra_y0[Na_ana[j]];
				Cp_Y[j] = y == KORVAN_NA_REAL ? 0.0 : (y == 1.0 ? 1.0 - K : -K);
			}
		}
		if (N_wr != N_gsSamp)
			__halt(S_fn, "SYSERR: Unmatched N_availPhenoSamp %d, expected to be %d * %d", (int)N_wr, (int)N_gsSamp, 1);
	} else {
		S_msg = "Gene-test phenotype adjustment: No adjustment\n";
		for (uint32_t j = 0; j < N_gsSamp; j++) Cp_Y[j] = Ra_y0[Na_ana[j]];
	}
	if (B_log) __verbose(1, S_fn, "%s", S_msg);
}


void cGSTestAnalysis::_makeVtPerm()
{
	const bool B_given = X_set.B_nperm;
	/* the default is said unless an earlier step of the run took it */
	if (!B_given && !X_set.B_permDefaulted)
		__notice(1, S_fn, "# of permutations in VT set to %d\n", 1000);
	uint32_t N = N_gsSamp, P = (uint32_t)Na_dsCov.size() + 1;
	uint32_t S = !B_given ? 1000 : X_set.N_nperm > 0 ? (uint32_t)X_set.N_nperm : 1;
	/* the design sample-major (nullDesign's rows transposed) */
	std::vector<double> Ra_Xt = nullDesign(Cp_IO, Na_ana, Na_dsCov), Ra_X((size_t)N * P);
	for (uint32_t j = 0; j < N; j++)
		for (uint32_t c = 0; c < P; c++) Ra_X[(size_t)j * P + c] = Ra_Xt[(size_t)c * N + j];
	/* Several values per sample: each phenotype's residuals on X, summed
	 * over the sample's slots, so that the permutations move a sample's
	 * values together and a score sums over its slots */
	std::vector<double> Ra_r;
	if (N_np == 1) Ra_r = getResidual(N, P, Cp_Y.data(), Ra_X.data());
	else {
		Ra_r.assign(N, 0.0);
		std::vector<double> Ra_y(N);
		for (uint32_t p = 0; p < N_np; p++) {
			for (uint32_t j = 0; j < N; j++) Ra_y[j] = Cp_Y[(size_t)j * N_np + p];
			std::vector<double> Ra_rp = getResidual(N, P, Ra_y.data(), Ra_X.data());
			for (uint32_t j = 0; j < N; j++) Ra_r[j] += Ra_rp[j];
		}
	}
	N_vtPerm = S;
	Ra_vtPerm.assign((size_t)N * S, 0.0);
	double R_s = 0;
	for (uint32_t j = 0; j < N; j++) {
		Ra_vtPerm[(size_t)j * S] = Ra_r[j];
		R_s += Ra_r[j];
	}
	R_vtMean = R_s / N;
	/* Column p: draw without replacement, the position rand() % m among
	 * the m values left in their order.  A Fenwick tree of the remaining
	 * positions finds the m-th one in log N steps (the list with its gap
	 * closed holds the same values in the same order) */
	uint32_t N_lg = 1;
	while ((N_lg << 1) <= N) N_lg <<= 1;
	std::vector<uint32_t> Na_fen(N + 1);
	for (uint32_t p = 1; p < S; p++) {
		for (uint32_t i = 1; i <= N; i++) Na_fen[i] = 1;
		for (uint32_t i = 1; i <= N; i++) {
			uint32_t k = i + (i & (0u - i));
			if (k <= N) Na_fen[k] += Na_fen[i];
		}
		for (uint32_t j = 0, m = N; j < N; j++, m--) {
			uint32_t N_want = (uint32_t)(rand() % m) + 1, N_pos = 0;
			for (uint32_t b = N_lg; b; b >>= 1)
				if (N_pos + b <= N && Na_fen[N_pos + b] < N_want) {
					N_pos += b;
					N_want -= Na_fen[N_pos];
				}
			/* N_pos is the 0-based index of the drawn value */
			Ra_vtPerm[(size_t)j * S + p] = Ra_r[N_pos];
			for (uint32_t i = N_pos + 1; i <= N; i += i & (0u - i)) Na_fen[i]--;
		}
	}
}

void cGSTestAnalysis::_makeCorr()
{
	uint32_t N_s = Cp_IO->sizeSample(), N = N_gsSamp;
	if (N_np > 1) {
		/* The phenotype covariance; the samples are independent: Phi is
		 * the identity over the N NP slots */
		uint32_t r = 0, c = 0;
		double** Ra_s = makeMatrixSSE(X_set.S_longitudinal.c_str(), &r, &c);
		if (!Ra_s || r != c || !r || r != N_np) __halt_format(S_fn, INVL_LONGIVARDIM, (int)r, (int)c, (int)N_np, (int)N_np);
		M_longSigma.resize((size_t)r * r);
		for (uint32_t a = 0; a < r; a++)
			for (uint32_t b = 0; b < r; b++) M_longSigma[(size_t)a * r + b] = Ra_s[a][b];
		deallocMatrix(Ra_s, r, (void*)1);
		for (uint32_t a = 0; a < r; a++)
			for (uint32_t b = 0; b < a; b++) {
				double x = M_longSigma[(size_t)a * r + b], y = M_longSigma[(size_t)b * r + a];
				if (!(fabs(x - y) <= 1e-8 * std::max(fabs(x), fabs(y))))
					__halt(S_fn, "Phenotype variance-covariance matrix [%s] is not symmetric at [%d, %d]",
						X_set.S_longitudinal.c_str(), (int)a + 1, (int)b + 1);
			}
		B_idtPhi = 1;
		V_phiInvOne.assign((size_t)N * N_np, 1.0);
	} else if (X_set.B_indep || X_set.B_logistic) {
		B_idtPhi = 1;
		V_phiInvOne.assign(N, 1.0);
	} else if (_fitBasisUsable() && (Ra_fitEigen || runsOnFitBasis(Cp_IO, X_set) ||
		!anyNonPositive(Cp_anaNull->getEigenValues(), N))) {
		/* Phi = E' D E from the null fit's eigenbasis, over the same
		 * samples in the same order.  A basis with eigenvalues set to 0
		 * (a matrix not positive definite) no longer holds the matrix
		 * itself, unless the caller gave them as the decomposition made
		 * them: the rows are read instead while they are there */
		Ra_phiE = Cp_anaNull->getEigenVectors();
		Ra_phiD = Ra_fitEigen ? Ra_fitEigen : Cp_anaNull->getEigenValues();
		std::vector<double> Ra_f = inverseWeights(Ra_phiD, N, &N_phiZero);
		__notice(1, S_fn, "Sample relatedness of [%d] samples taken from the null model's eigendecomposition\n", (int)N);
		/* the relatedness result's matrix has no reader in this step: it
		 * goes now, when this step is its last reader and no null model
		 * spent it before */
		if (Cp_anaCorr && !X_set.B_ggemma) {
			B_corAsked = 1;
			Ra_corK = takeFullCorMat(Cp_anaCorr);
			B_corOwned = Ra_corK != NULL;
			_dropCor();
		}
		/* diag(Phi)_j = sum_k d_k e_kj^2 */
		V_phiDiag.assign(N, 0.0);
		for (uint32_t k = 0; k < N; k++) {
			double R_d = Ra_phiD[k];
			const double* e = Ra_phiE[k];
			for (uint32_t j = 0; j < N; j++) V_phiDiag[j] += R_d * e[j] * e[j];
		}
		/* Every eigenvalue positive: the inverse itself.  Some 0 or below
		 * (Phi singular or not positive definite; without the caller's
		 * eigenvalues the negative ones are 0, as the null model fits it):
		 * the generalised inverse, as the symmetric inverse of a matrix
		 * that is not positive definite takes it */
		if (N_phiZero && Ra_fitEigen)
			__output("WARNING", 31, 1, S_fn, "Sample relatedness of the analysed samples is not positive definite "
				"([%d] of [%d] eigenvalues are 0 or below, or negligible): its generalised inverse is used\n",
				(int)N_phiZero, (int)N);
		else if (N_phiZero)
			__output("WARNING", 31, 1, S_fn, "Sample relatedness of the analysed samples is singular or not positive "
				"semi-definite ([%d] of [%d] eigenvalues are 0 or below): its generalised inverse over the positive "
				"eigenvalues is used\n", (int)N_phiZero, (int)N);
		_phiInverseFromBasis(Ra_phiE, Ra_f);
	} else {
		double** Ra_full = _corRows();
		if (!Ra_full) __halt(S_fn, "Failed to get correlation matrix");
		if (X_set.B_imputepheno) __notice(1, S_fn, "Sample relatedness matrix will be retained by --imputepheno\n");
		else if (N != N_s)
			__notice(1, S_fn, "Sample relatedness matrix will reduced from [%d] samples to [%d] samples from "
				"missingness\n", (int)N_s, (int)N);
		/* Phi is read from the rows at the analysed positions, never copied */
		B_corAll = N == N_s;
		for (uint32_t a = 0; a < N && B_corAll; a++) B_corAll = Na_ana[a] == a;
		V_phiDiag.resize(N);
		for (uint32_t a = 0; a < N; a++) V_phiDiag[a] = Ra_full[Na_ana[a]][Na_ana[a]];

		if (X_set.B_makeev || X_set.B_ev) {
			if (X_set.B_ev) {
				/* The cached pair must have the analysis size */
				std::string S_v = X_set.S_ev + ".eigen.vect";
				std::string S_e = X_set.S_ev + ".eigen.val";
				uint32_t r = 0, c = 0, r2 = 0, c2 = 0;
				double** Ra_v = makeMatrixSSE(S_v.c_str(), &r, &c);
				if (r != N || c != N) __halt(S_fn, "Sample size[%d * %d] is not match with analysis size[%d]", (int)r, (int)c, (int)N);
				deallocMatrix(Ra_v, r, (void*)1);
				double** Ra_e = makeMatrixSSE(S_e.c_str(), &r2, &c2);
				if (r2 != 1 || c2 != N) __halt(S_fn, "Sample size[%d * %d] is not match with analysis size[%d]", (int)r2, (int)c2, (int)N);
				deallocMatrix(Ra_e, r2, (void*)1);
			}
			/* the lower triangle goes to the decomposition, which frees it */
			double** Ra_sym = _sseSymMat(N);
			for (uint32_t a = 0; a < N; a++)
				for (uint32_t b = 0; b <= a; b++) Ra_sym[a][b] = Ra_full[Na_ana[a]][Na_ana[b]];
			std::vector<std::string> Sa_ids;
			std::vector<xSample*>& Xa_s = Cp_IO->getSample();
			for (uint32_t j = 0; j < N; j++) Sa_ids.push_back(sampleKey(Xa_s[Na_ana[j]]->S_FIID, Xa_s[Na_ana[j]]->S_IID));
			double** Ra_vec = NULL;
			double* Ra_val = NULL;
			getEigenPhi(Ra_sym, N, &Ra_vec, &Ra_val, NULL, &Sa_ids, true);
			/* the pseudo-inverse over the eigenvalues above the rounding
			 * level of the largest */
			double R_max = 0;
			for (uint32_t k = 0; k < N; k++) R_max = std::max(R_max, Ra_val[k]);
			std::vector<double> Ra_f(N);
			for (uint32_t k = 0; k < N; k++) Ra_f[k] = Ra_val[k] > R_max * 2.220446049250313e-16 ? 1.0 / Ra_val[k] : 0.0;
			_phiInverseFromBasis(Ra_vec, Ra_f);
			deallocMatrix(Ra_vec, N, (void*)1);
			free(Ra_val);
		} else
			_phiInverseFromRows();
	}
	R_onePhiOne = 0;
	for (double v : V_phiInvOne) R_onePhiOne += v;
	if (R_onePhiOne == 0) __halt(S_fn, "1' %%*%% phi^-1 %%*%% 1 = 0, cannot proceed!");
	R_invOnePhiOne = 1.0 / R_onePhiOne;
}


/* Phi^-1 = E' diag(f) E for the inverse weights f of the eigenvalues:
 * Phi^-1 1, and Phi^-1 itself for RODVELX */
void cGSTestAnalysis::_phiInverseFromBasis(double** Ra_E, const std::vector<double>& Ra_f)
{
	uint32_t N = N_gsSamp;
	std::vector<double> Ra_one(N, 1.0);
	V_phiInvOne.assign(N, 0.0);
	basisTimes(Ra_E, Ra_f.data(), N, Ra_one.data(), 1, V_phiInvOne.data());
	if (X_set.B_rodvelx) {
		M_phiInv.resize((size_t)N * N);
		basisQuadForm(Ra_E, Ra_f.data(), N, M_phiInv.data());
	}
}

/* Phi^-1 1 by the Cholesky factor of Phi, made in place in one N x N
 * matrix (which becomes Phi^-1 for RODVELX and goes otherwise).  Phi that
 * is not positive definite takes the generalised inverse of the
 * symmetric inverse (a factorisation's memory more) */
void cGSTestAnalysis::_phiInverseFromRows()
{
	uint32_t N = N_gsSamp;
	bool B_inv = X_set.B_rodvelx;
	std::vector<double> Ra_w((size_t)N * N, 0.0);
	for (uint32_t a = 0; a < N; a++) {
		const double* k = Ra_corK[Na_ana[a]];
		double* o = Ra_w.data() + (size_t)a * N;
		for (uint32_t b = 0; b <= a; b++) o[b] = k[Na_ana[b]];
	}
	V_phiInvOne.assign(N, 1.0);
	if (cholDenseInPlace(Ra_w.data(), N, N_FACBLK, runRanges)) {
		std::vector<double*> Ra_l = rowsOf(Ra_w.data(), N, N);
		cholForward(xRows(Ra_l.data()), N, V_phiInvOne.data());
		cholBackward(xRows(Ra_l.data()), N, V_phiInvOne.data(), true);
		if (B_inv) {
			cholDenseInverseInPlace(Ra_w.data(), N, N_FACBLK, runRanges);
			M_phiInv.swap(Ra_w);
		}
		return;
	}
	for (uint32_t a = 0; a < N; a++) {
		const double* k = Ra_corK[Na_ana[a]];
		double* o = Ra_w.data() + (size_t)a * N;
		for (uint32_t b = 0; b < N; b++) o[b] = k[Na_ana[b]];
	}
	std::vector<double> Ra_inv = invSymFull(Ra_w.data(), N, &Ra_w);
	if (Ra_inv.empty()) __halt(S_fn, "Failed to get an inverse of sample relatedness");
	for (uint32_t a = 0; a < N; a++) {
		double R_s = 0;
		const double* Ra_r = Ra_inv.data() + (size_t)a * N;
		for (uint32_t b = 0; b < N; b++) R_s += Ra_r[b];
		V_phiInvOne[a] = R_s;
	}
	if (B_inv) M_phiInv.swap(Ra_inv);
}

/* --longitudinal: P = Q_X (x) Sigma^-1 with Q_X = I - X'(XX')^-1 X and
 * Sigma^-1 the eigen-inverse of the phenotype covariance.  The family VT
 * applies P only to genotypes that repeat over a sample's NP slots, g (x) 1,
 * where (g_a (x) 1)' P (g_b (x) 1) = (g_a' Q_X g_b)(1' Sigma^-1 1) and
 * (g (x) 1)' P y = g' Q_X Y Sigma^-1 1 (Y the N x NP phenotypes).  So
 * _applyP multiplies by Q_X (1' Sigma^-1 1) through X and (XX')^-1 X, and
 * Ra_yP holds the N sums Q_X Y Sigma^-1 1: no matrix of order N (let alone
 * N NP) is formed */
void cGSTestAnalysis::_makeLongProjection()
{
	cTimer C_t;
	C_t.start();
	uint32_t N = N_gsSamp, NP = N_np, P = (uint32_t)Na_dsCov.size() + 1;
	std::vector<double> Ra_X = nullDesign(Cp_IO, Na_ana, Na_dsCov);
	/* Sigma^-1 */
	cSymMatrix M_s(NP);
	for (uint32_t a = 0; a < NP; a++)
		for (uint32_t b = 0; b <= a; b++) M_s.get()[a][b] = M_longSigma[(size_t)a * NP + b];
	cSymMatrix M_si = M_s.einv();
	std::vector<double> Ra_si((size_t)NP * NP);
	for (uint32_t a = 0; a < NP; a++)
		for (uint32_t b = 0; b <= a; b++) Ra_si[(size_t)a * NP + b] = Ra_si[(size_t)b * NP + a] = M_si.get()[a][b];
	/* Q_X: (XX')^-1 X, then I - X' that */
	std::vector<double> Ra_M((size_t)P * P, 0.0);
	for (uint32_t a = 0; a < P; a++)
		for (uint32_t b = 0; b <= a; b++) {
			const double* xa = Ra_X.data() + (size_t)a * N;
			const double* xb = Ra_X.data() + (size_t)b * N;
			double R_s = 0;
			for (uint32_t j = 0; j < N; j++) R_s += xa[j] * xb[j];
			Ra_M[(size_t)a * P + b] = Ra_M[(size_t)b * P + a] = R_s;
		}
	std::vector<double> Ra_Mi = invSymFull(Ra_M.data(), P);
	if (Ra_Mi.empty()) haltDesignInverse(Cp_IO, Na_dsCov);
	std::vector<double> Ra_B((size_t)P * N, 0.0);
	for (uint32_t a = 0; a < P; a++)
		for (uint32_t b = 0; b < P; b++) {
			double R_m = Ra_Mi[(size_t)a * P + b];
			const double* xb = Ra_X.data() + (size_t)b * N;
			double* o = Ra_B.data() + (size_t)a * N;
			for (uint32_t j = 0; j < N; j++) o[j] += R_m * xb[j];
		}
	R_longOne = 0;
	for (double v : Ra_si) R_longOne += v;
	M_longX.swap(Ra_X);
	M_longB.swap(Ra_B);
	/* w = Y Sigma^-1 1 from the raw values, then yP = Q_X w */
	double** Ra_ph = Cp_IO->getPhenotypes();
	std::vector<double> Ra_rs(NP, 0.0), Ra_w(N, 0.0);
	for (uint32_t q = 0; q < NP; q++)
		for (uint32_t p = 0; p < NP; p++) Ra_rs[q] += Ra_si[(size_t)q * NP + p];
	for (uint32_t j = 0; j < N; j++)
		for (uint32_t q = 0; q < NP; q++) Ra_w[j] += Ra_ph[q][Na_ana[j]] * Ra_rs[q];
	Ra_yP.assign(N, 0.0);
	_applyP(Ra_w.data(), Ra_yP.data());
	/* _applyP scales by 1'Sigma^-1 1, which P y does not carry */
	for (double& v : Ra_yP) v /= R_longOne;
	__notice(1, S_fn, "Longitudinal precomputation [%s] taken\n", C_t.getReadable());
}

void cGSTestAnalysis::_applyP(const double* Ra_g, double* Ra_out) const
{
	uint32_t N = N_gsSamp;
	if (N_np == 1) {
		for (uint32_t i = 0; i < N; i++) {
			const double* r = Cp_P.data() + (size_t)i * N;
			double s = 0;
			for (uint32_t j = 0; j < N; j++) s += r[j] * Ra_g[j];
			Ra_out[i] = s;
		}
		return;
	}
	/* (1'Sigma^-1 1) (g - X' (XX')^-1 X g): O(N (C+1)) */
	uint32_t P = (uint32_t)(M_longX.size() / N);
	for (uint32_t i = 0; i < N; i++) Ra_out[i] = Ra_g[i];
	for (uint32_t a = 0; a < P; a++) {
		const double* b = M_longB.data() + (size_t)a * N;
		const double* x = M_longX.data() + (size_t)a * N;
		double c = 0;
		for (uint32_t j = 0; j < N; j++) c += b[j] * Ra_g[j];
		for (uint32_t i = 0; i < N; i++) Ra_out[i] -= c * x[i];
	}
	for (uint32_t i = 0; i < N; i++) Ra_out[i] *= R_longOne;
}

/* P = V^-1 - V^-1 X'(X V^-1 X')^-1 X V^-1 of the continuous null model and
 * yP = P y (family VT), in the one N x N matrix of P */
void cGSTestAnalysis::_makeProjection()
{
	if (N_np > 1) {
		_makeLongProjection();
		return;
	}
	cTimer C_t;
	C_t.start();
	uint32_t N = N_gsSamp, P = (uint32_t)Na_dsCov.size() + 1;
	std::vector<double> Ra_X = nullDesign(Cp_IO, Na_ana, Na_dsCov);
	/* V^-1 into P's own storage: diagonal, from the eigenbasis (V^-1 =
	 * E' diag(1 / (g2 d + s2)) E), or V = g2 Phi + s2 I factorised and
	 * inverted in place */
	if (X_set.B_logistic) {
		Cp_P.assign((size_t)N * N, 0.0);
		for (uint32_t j = 0; j < N; j++) Cp_P[(size_t)j * N + j] = Ra_logitW[j];
	} else {
		if (!Cp_anaNull || Cp_anaNull->Ba_failed[0]) __halt_format(S_fn, FAIL_FIT_NULLMODEL);
		double R_s2 = Cp_anaNull->Ra_est[0][0], R_g2 = Cp_anaNull->Ra_est[0][1];
		if (B_idtPhi && N_gsSamp == Cp_anaNull->sizeSample() && (uint32_t)N_gsPhenoSamp == N_gsSamp) {
			/* Independent samples: the null model's start value, the
			 * residual sum of squares over n - q - 1 (q the intercept and
			 * covariates), made on the design without the covariates the
			 * others span, as the run without them makes it */
			std::vector<double> Ra_Xs((size_t)N * P), Ra_y(N);
			for (uint32_t j = 0; j < N; j++) {
				Ra_y[j] = Cp_IO->getPhenotypes()[0][Na_ana[j]];
				for (uint32_t c = 0; c < P; c++) Ra_Xs[(size_t)j * P + c] = Ra_X[(size_t)c * N + j];
			}
			std::vector<double> Ra_r = getResidual(N, P, Ra_y.data(), Ra_Xs.data());
			double R_rss = 0;
			for (double e : Ra_r) R_rss += e * e;
			if (N > P + 1) R_s2 = R_rss / ((double)N - P - 1);
		}
		if (B_idtPhi) {
			Cp_P.assign((size_t)N * N, 0.0);
			for (uint32_t j = 0; j < N; j++) Cp_P[(size_t)j * N + j] = 1.0 / R_s2;
		} else if (Ra_phiE) {
			std::vector<double> Ra_v(N);
			for (uint32_t k = 0; k < N; k++) Ra_v[k] = R_g2 * Ra_phiD[k] + R_s2;
			std::vector<double> Ra_f = inverseWeights(Ra_v.data(), N, NULL);
			Cp_P.resize((size_t)N * N);
			basisQuadForm(Ra_phiE, Ra_f.data(), N, Cp_P.data());
		} else {
			if (!Ra_corK) __halt(S_fn, "SYSERR: sample relatedness asked for after it was released");
			/* the lower triangle of V */
			Cp_P.assign((size_t)N * N, 0.0);
			for (uint32_t a = 0; a < N; a++) {
				const double* k = Ra_corK[Na_ana[a]];
				double* o = Cp_P.data() + (size_t)a * N;
				for (uint32_t b = 0; b <= a; b++) o[b] = R_g2 * k[Na_ana[b]];
				o[a] += R_s2;
			}
			if (cholDenseInPlace(Cp_P.data(), N, N_FACBLK, runRanges))
				cholDenseInverseInPlace(Cp_P.data(), N, N_FACBLK, runRanges);
			else {
				/* not positive definite: the generalised inverse of the
				 * symmetric inverse (a factorisation's memory more) */
				for (uint32_t a = 0; a < N; a++) {
					const double* k = Ra_corK[Na_ana[a]];
					double* o = Cp_P.data() + (size_t)a * N;
					for (uint32_t b = 0; b < N; b++) o[b] = R_g2 * k[Na_ana[b]];
					o[a] += R_s2;
				}
				Cp_P = invSymFull(Cp_P.data(), N, &Cp_P);
				if (Cp_P.empty()) __halt(S_fn, "Failed to get an inverse of the null-model variance");
			}
		}
	}
	/* A = V^-1 X' (N x P), M = X V^-1 X' (P x P) */
	std::vector<double> Ra_A((size_t)N * P, 0.0), Ra_M((size_t)P * P, 0.0);
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t c = 0; c < P; c++) {
			double R_s = 0;
			const double* Ra_vr = Cp_P.data() + (size_t)i * N;
			const double* Ra_xc = Ra_X.data() + (size_t)c * N;
			for (uint32_t j = 0; j < N; j++) R_s += Ra_vr[j] * Ra_xc[j];
			Ra_A[(size_t)i * P + c] = R_s;
		}
	for (uint32_t a = 0; a < P; a++)
		for (uint32_t b = 0; b < P; b++) {
			double R_s = 0;
			for (uint32_t i = 0; i < N; i++) R_s += Ra_X[(size_t)a * N + i] * Ra_A[(size_t)i * P + b];
			Ra_M[(size_t)a * P + b] = R_s;
		}
	std::vector<double> Ra_Mi = invSymFull(Ra_M.data(), P);
	if (Ra_Mi.empty()) haltDesignInverse(Cp_IO, Na_dsCov);
	std::vector<double> Ra_AM((size_t)N * P, 0.0);
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t b = 0; b < P; b++) {
			double R_s = 0;
			for (uint32_t a = 0; a < P; a++) R_s += Ra_A[(size_t)i * P + a] * Ra_Mi[(size_t)a * P + b];
			Ra_AM[(size_t)i * P + b] = R_s;
		}
	/* P = V^-1 - A M^-1 A', in place: the lower triangle, mirrored, so
	 * that P is symmetric to the bit (its rows stand for its columns) */
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double R_s = 0;
			for (uint32_t a = 0; a < P; a++) R_s += Ra_AM[(size_t)i * P + a] * Ra_A[(size_t)j * P + a];
			Cp_P[(size_t)i * N + j] -= R_s;
		}
	mirrorLower(Cp_P.data(), N);
	/* yP = P y, y the raw phenotype (Y itself under --logistic) */
	bool B_lgY = X_set.B_logistic;
	double* Ra_y0 = Cp_IO->getPhenotypes()[0];
	Ra_yP.assign(N, 0.0);
	for (uint32_t i = 0; i < N; i++) {
		double R_s = 0;
		for (uint32_t j = 0; j < N; j++)
			R_s += Cp_P[(size_t)i * N + j] * (B_lgY ? Cp_Y[j] : Ra_y0[Na_ana[j]]);
		Ra_yP[i] = R_s;
	}
	if (X_set.B_logistic) Ra_yP = Cp_Y;
	__notice(1, S_fn, "[%s] Null-model projection of [%d] samples formed\n", C_t.getReadable(), (int)N);
}

/*
 * Per-gene run
 */

namespace {

/* "%g" of a number, "NA" for NaN and infinities */
void putNum(std::string& S, double v)
{
	if (std::isfinite(v)) appendf(S, "\t%g", v);
	else S += "\tNA";
}

/* Every field of a gene's row after its ten fields of counts and
 * positions (CHR to END) to NA */
void naStatistics(std::string& S_row)
{
	size_t N_pos = 0;
	for (int k = 0; k < 10 && N_pos != std::string::npos; k++) N_pos = S_row.find('\t', N_pos + (k ? 1 : 0));
	if (N_pos == std::string::npos) return;
	uint32_t N_f = 0;
	for (size_t i = N_pos; i < S_row.size(); i++) N_f += S_row[i] == '\t';
	S_row.resize(N_pos);
	for (uint32_t k = 0; k < N_f; k++) S_row += "\tNA";
}

/* A p-value cell: "%g", below the smallest double from its logarithm */
void putPval(std::string& S, double v)
{
	S += '\t';
	appendPvalText(S, v);
}

} // namespace

void cGSTestAnalysis::_slots(const std::vector<double>& Ra_in, std::vector<double>& Ra_out) const
{
	if (N_np == 1) {
		Ra_out = Ra_in;
		return;
	}
	Ra_out.resize(Ra_in.size() * N_np);
	for (size_t j = 0, k = 0; j < Ra_in.size(); j++)
		for (uint32_t p = 0; p < N_np; p++) Ra_out[k++] = Ra_in[j];
}

/* Reads the genotypes of the gene's variants for the analysed samples,
 * flags the kept ones and fills G and the per-variant summaries */
void cGSTestAnalysis::_readGene(const std::vector<uint32_t>& Na_def, xGeneData& X_g, std::vector<uint8_t>& Na_col,
	cVariantBlock& C_b)
{
	uint32_t N = N_gsSamp, K0 = (uint32_t)Na_def.size();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	_xMaf* Xa_m = Cp_IO->getMAF();
	float** Fa_dos = Cp_IO->getDosage();
	bool B_dos = Fa_dos && !Cp_IO->hasGenotypes();
	int N_auto = X_set.N_maxAutoChr;
	bool B_rodvelx = X_set.B_rodvelx;

	/* Raw values of every defined variant, by analysed position: codes
	 * through variant blocks of the gene's span, or dosages (NaN missing) */
	Na_col.resize((size_t)K0 * N);
	std::vector<double> Ra_dos;
	if (B_dos) {
		Ra_dos.resize((size_t)K0 * N);
		for (uint32_t u = 0; u < K0; u++)
			for (uint32_t j = 0; j < N; j++) {
				float f = Fa_dos[Na_ana[j]][Na_def[u]];
				Ra_dos[(size_t)u * N + j] = f == -9.0f ? KORVAN_NAN : (double)f;
			}
	} else if (K0) {
		uint32_t N_lo = *std::min_element(Na_def.begin(), Na_def.end());
		uint32_t N_hi = *std::max_element(Na_def.begin(), Na_def.end());
		bool B_span = N_hi - N_lo + 1 <= std::max<uint32_t>(4 * K0, 64);
		for (uint32_t u = 0; u < K0; u++) {
			uint32_t v = Na_def[u];
			if (!(C_b.size() && v >= C_b.first() && v < C_b.first() + C_b.size())) {
				if (B_span) C_b.load(v, std::min<uint32_t>(C_b.capacity(), std::min(N_hi + 1, Cp_IO->sizeVariant()) - v));
				else C_b.load(v, 1);
			}
			const uint8_t* Na_g = C_b.codes(v - C_b.first());
			uint8_t* Na_o = Na_col.data() + (size_t)u * N;
			for (uint32_t j = 0; j < N; j++) Na_o[j] = Na_g[Na_ana[j]];
		}
	}

	/* Kept: some analysed sample above 0, or on an autosome; never a
	 * variant of one value above 0 in every analysed sample with a value
	 * (every sample heterozygous, say): the intercept holds it, and the
	 * tests would read its rounding as signal */
	X_g.Na_vrt.clear();
	X_g.N_const = 0;
	std::vector<uint32_t> Na_keep;
	for (uint32_t u = 0; u < K0; u++) {
		bool B_poly = false, B_const = true;
		double R_first = KORVAN_NAN;
		auto H_val = [&](double v) {
			if (v > 0) B_poly = true;
			if (std::isnan(R_first)) R_first = v;
			else if (v != R_first) B_const = false;
		};
		if (B_dos) {
			const double* r = Ra_dos.data() + (size_t)u * N;
			for (uint32_t j = 0; j < N && B_const; j++) if (!std::isnan(r[j])) H_val(r[j]);
		} else {
			const uint8_t* r = Na_col.data() + (size_t)u * N;
			for (uint32_t j = 0; j < N && B_const; j++) if (r[j] <= 2) H_val((double)r[j]);
		}
		if (B_poly && B_const) {
			X_g.N_const++;
			continue;
		}
		int c = Xa_v[Na_def[u]].N_chr;
		/* monomorphic variants stay on the autosomes, or on X for RODVELX */
		bool B_kept = B_rodvelx ? c == N_auto + 1 : c >= 1 && c <= N_auto;
		if (B_poly || B_kept) Na_keep.push_back(u);
	}
	uint32_t K = (uint32_t)Na_keep.size();
	X_g.N = N;
	X_g.Ra_G.assign((size_t)K * N, 0.0);
	X_g.Ba_miss.assign((size_t)K * N, 0);
	X_g.Ra_w.resize(K);
	X_g.Ra_maf.resize(K);
	X_g.Na_ac.assign(K, 0);
	X_g.Ra_R.assign(N, 0.0);
	X_g.Ra_Q.assign(N, 0.0);
	X_g.N_imp = 0;
	for (uint32_t k = 0; k < K; k++) {
		uint32_t u = Na_keep[k], v = Na_def[u];
		X_g.Na_vrt.push_back(v);
		double R_maf = Xa_m[v].R_allMaf, R_w = Ra_weight ? Ra_weight[v] : 1.0, R_imp = 2.0 * R_maf;
		X_g.Ra_maf[k] = R_maf;
		X_g.Ra_w[k] = R_w;
		double* Ra_g = X_g.Ra_G.data() + (size_t)k * N;
		uint8_t* Ba_m = X_g.Ba_miss.data() + (size_t)k * N;
		double R_ac = 0;
		for (uint32_t j = 0; j < N; j++) {
			double g;
			bool B_mis;
			if (B_dos) {
				g = Ra_dos[(size_t)u * N + j];
				B_mis = std::isnan(g);
			} else {
				uint8_t c = Na_col[(size_t)u * N + j];
				B_mis = c > 2;
				g = c;
			}
			if (B_mis) {
				g = R_imp;
				Ba_m[j] = 1;
				X_g.N_imp++;
			} else {
				R_ac += g;
				if (g != 0) X_g.Ra_R[j] = 1.0;
			}
			Ra_g[j] = g;
			if (g != 0) X_g.Ra_Q[j] += g * R_w;
		}
		X_g.Na_ac[k] = B_dos ? (uint32_t)R_ac : (uint32_t)(R_ac + 0.5);
	}
	/* A gene on Y: a sample other than a male carries none of it, and its
	 * carrier indicator is the males' mean (as its missing calls take the
	 * males' mean), so that the indicator cannot stand in for sex */
	bool B_y = K > 0;
	for (uint32_t k = 0; k < K && B_y; k++) {
		int c = Xa_v[X_g.Na_vrt[k]].N_chr;
		B_y = c != N_auto + 1 && getChrName2(c)[0] == 'Y';
	}
	if (B_y) {
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		double R_s = 0;
		uint32_t N_m = 0;
		for (uint32_t j = 0; j < N; j++)
			if (carriesClass(2, Xa_s[Na_ana[j]]->N_sex)) { R_s += X_g.Ra_R[j]; N_m++; }
		for (uint32_t j = 0; j < N; j++)
			if (!carriesClass(2, Xa_s[Na_ana[j]]->N_sex)) X_g.Ra_R[j] = N_m ? R_s / N_m : 0.0;
		return;
	}
	/* A gene with X variants: a male carries one copy, so he carries less
	 * often than a female at the same frequency (and a missing call, no
	 * carrier, may be more frequent in one sex): the carrier indicator
	 * differs by sex whatever the trait.  It is standardised within each
	 * sex (male, female, unknown) to the mean m and the variance m (1 - m)
	 * of the whole indicator, so that it cannot stand in for sex; a sex
	 * whose samples all carry, or none, takes m */
	bool B_x = false;
	for (uint32_t k = 0; k < K && !B_x; k++) B_x = Xa_v[X_g.Na_vrt[k]].N_chr == N_auto + 1;
	if (B_x && N) {
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		std::vector<uint8_t> Na_cls(N);
		double Ra_s[3] = { 0, 0, 0 }, R_all = 0;
		uint32_t Na_n[3] = { 0, 0, 0 };
		for (uint32_t j = 0; j < N; j++) {
			int8_t N_sex = Xa_s[Na_ana[j]]->N_sex;
			uint8_t c = N_sex == 1 ? 0 : (N_sex == 2 ? 1 : 2);
			Na_cls[j] = c;
			Ra_s[c] += X_g.Ra_R[j];
			Na_n[c]++;
			R_all += X_g.Ra_R[j];
		}
		const double m = R_all / N, R_sd = sqrt(m * (1.0 - m));
		double Ra_m[3], Ra_k[3];
		for (int c = 0; c < 3; c++) {
			Ra_m[c] = Na_n[c] ? Ra_s[c] / Na_n[c] : 0.0;
			double v = Ra_m[c] * (1.0 - Ra_m[c]);
			Ra_k[c] = v > 0 ? R_sd / sqrt(v) : 0.0;
		}
		for (uint32_t j = 0; j < N; j++) {
			uint8_t c = Na_cls[j];
			X_g.Ra_R[j] = m + (X_g.Ra_R[j] - Ra_m[c]) * Ra_k[c];
		}
	}
}

void cGSTestAnalysis::run()
{
	if (B_noSample || !N_gsSamp) return;
	uint32_t N = N_gsSamp;
	bool B_pedcmc = X_set.B_pedcmc, B_kbac = X_set.B_kbac, B_wsum = X_set.B_wsum, B_vt = X_set.B_vt;
	bool B_famvt = X_set.B_famvt, B_pedgene = X_set.B_pedgene, B_time = X_set.B_time, B_geno = X_set.B_makegeno;

	if (B_pedcmc) {
		if (!X_set.B_rareMaf) R_rareMaf = 0.01;
		if (X_set.B_imputepheno)
			__notice(1, S_fn, "--imputepheno is enabled, but --pedcmc cannot include missing individual, they "
				"will be excluded\n");
	}
	Cp_IO->getMAF();

	/* Gene names become file names under --makegeno: every one is checked
	 * before anything is written */
	mGeneDef& Xm_gene = Cp_anaSet->getGeneDef();
	if (B_geno)
		for (auto& X : Xm_gene)
			if (!isSafeNameComponent(X.first.c_str()))
				__halt(S_fn, "Gene name [%s] cannot name an output file of --makegeno", X.first.c_str());

	cExporter* Cp_out = cExporter::summon("gene.res");
	__output("OUTPUT", 36, 1, S_fn, "Result of gene-level test is exported to [%s.gene.res]\n", X_set.S_out.c_str());

	/* Cases and controls among the analysed samples */
	if (B_pedcmc || B_wsum || B_kbac) {
		double* Ra_y0 = Cp_IO->getPhenotypes()[0];
		for (uint32_t j = 0; j < N; j++) {
			double v = Ra_y0[Na_ana[j]];
			if (v == 1.0) N_case++;
			else if (v == 0.0) N_ctrl++;
		}
		if ((int)(N_case + N_ctrl) != N_gsPhenoSamp)
			__output("WARNING", 31, 1, S_fn, "Counted sample size [case %d+control %d=%d] does not match with expected "
				"number of samples [%d]\n", (int)N_case, (int)N_ctrl, (int)(N_case + N_ctrl), N_gsPhenoSamp);
		if (!N_case && !N_ctrl) __halt(S_fn, "No control nor case sample is available, can't test!");
	}

	/* Y' Phi Y - (1'Y)^2 c and Y' (Phi - c) Y */
	{
		double R_yy = 0, R_sy = 0;
		/* Phi the identity: over every slot (N NP of them with several
		 * phenotypes) */
		if (B_idtPhi)
			for (double y : Cp_Y) {
				R_sy += y;
				R_yy += y * y;
			}
		else {
			std::vector<double> Ra_py(N);
			_phiTimes(Cp_Y.data(), 1, Ra_py.data());
			for (uint32_t i = 0; i < N; i++) {
				R_sy += Cp_Y[i];
				R_yy += Cp_Y[i] * Ra_py[i];
			}
		}
		R_qlsVar = R_yy - R_sy * R_sy * R_invOnePhiOne;
		__verbose(1, S_fn, "qlsUinv vars = %g\n", R_qlsVar);
		R_yQy = R_skatoScale = R_qlsVar;
	}
	if (B_famvt) _makeProjection();
	_skatPrepare();

	double R_alpha = 0.05;
	char B_two = X_set.B_kbac2side ? 1 : 0;
	if (B_kbac) {
		R_alpha = X_set.B_kbacAlpha ? X_set.R_kbacAlpha : 0.05;
		const char* S_k = X_set.S_kbacKernel.c_str();
		if (strcmp(S_k, "hypergeometric")) __halt(S_fn, "Only 'hypergeometric' kernel is currently supported");
		__notice(1, S_fn, "KBAC test will performed [%s-sided, alpha=%g, kernel=%s%s]\n", B_two ? "two" : "one",
			R_alpha, S_k, R_alpha < 1 ? ", adaptive" : "");
	}
	N_perm = X_set.B_nperm && X_set.N_nperm > 0 ? (uint32_t)X_set.N_nperm : 1000;
	if (B_wsum) __notice(1, S_fn, "Weighted-sum test will performed\n");
	if (B_vt) __notice(1, S_fn, "Variable-threshold test will performed\n");
	if (B_famvt) __notice(1, S_fn, "Variable-threshold test for family will performed\n");
	double R_pgC = 0;
	if (B_pedgene) {
		/* quadfactor over Phi; over the identity (independent samples, or
		 * the N NP slots of --longitudinal) that is 2 Y'Y */
		if (B_idtPhi) {
			for (double y : Cp_Y) R_pgC += y * y;
			R_pgC *= 2.0;
		} else {
			/* quadfactor over Phi's rows: 2 s'Phi s, s_i = y_i / sqrt(Phi_ii) */
			std::vector<double> Ra_s(N), Ra_ps(N);
			for (uint32_t i = 0; i < N; i++) Ra_s[i] = Cp_Y[i] / sqrt(phiDiag(i));
			_phiTimes(Ra_s.data(), 1, Ra_ps.data());
			double R_q = 0;
			for (uint32_t i = 0; i < N; i++) R_q += Ra_s[i] * Ra_ps[i];
			R_pgC = 2.0 * R_q;
		}
	}
	if (B_pedcmc && N_case + N_ctrl) {
		/* the family CMC's scale z' Phi z over the observed phenotypes, z =
		 * binY - nCase / n (0 for the others), the same for every gene */
		double R_pc = N_case / ((double)N_case + N_ctrl);
		std::vector<double> Ra_z(N, 0.0), Ra_pz(N);
		for (uint32_t j = 0; j < N; j++)
			if (M_gsObsPheno[j]) Ra_z[j] = Cp_binY[j] - R_pc;
		_phiTimes(Ra_z.data(), 1, Ra_pz.data());
		R_pedcmcQ = 0;
		for (uint32_t i = 0; i < N; i++)
			if (M_gsObsPheno[i]) R_pedcmcQ += Ra_z[i] * Ra_pz[i];
	}
	/* the genes read no element of Phi: relatedness rows this step owns go */
	_dropCor();

	/* Gene-level GEMMA: the exact mixed model of the samples with every
	 * phenotype and covariate observed, which must be the analysed ones */
	if (X_set.B_ggemma) {
		Cp_femma = new cFemmaAnalysis(Cp_IO, Cp_anaCorr);
		const std::vector<uint32_t>& Na_idx = Cp_femma->getIndex();
		std::vector<int32_t> Na_pos(Cp_IO->sizeSample(), -1);
		for (uint32_t j = 0; j < N; j++) Na_pos[Na_ana[j]] = (int32_t)j;
		Na_femPos.clear();
		for (uint32_t i : Na_idx) {
			if (Na_pos[i] < 0)
				__halt(S_fn, "Gene-level GEMMA covers [%d] samples that the gene-level tests do not all analyse [%d]",
					(int)Na_idx.size(), (int)N);
			Na_femPos.push_back((uint32_t)Na_pos[i]);
		}
		if (Na_femPos.size() != N)
			__halt(S_fn, "Gene-level GEMMA covers [%d] samples, the gene-level tests analyse [%d]", (int)Na_femPos.size(),
				(int)N);
		__notice(1, S_fn, "Gene-level GEMMA test will performed\n");
	}

	/* Header */
	std::string S_hdr = "CHR\tGENE\tNSAMP\tSZSET\tNVARIANT\tNSINGLETON\tMAC\tNIMP\tSTART\tEND\t";
	if (B_time) S_hdr += "TIME\t";
	/* RODVELX rows hold the fixed columns and its own only */
	bool B_rvx = X_set.B_rodvelx;
	if (B_rvx) _skatHeader(S_hdr);
	else {
		S_hdr += "STAT_CMC\tP_CMC\tSTAT_CLP\tP_CLP\tClpAVY";
		if (B_kbac) S_hdr += "\tP_KBAC";
		if (B_wsum) S_hdr += "\tSTAT_WSUM\tP_WSUM";
		if (B_famvt) S_hdr += "\tP_FAMVT";
		if (B_vt) S_hdr += "\tSTAT_VT\tVTthr\tP_VT";
		if (Cp_femma) S_hdr += "\tP_GGEMMA_LRT\tP_GGEMMA_SCORE\tP_GGEMMA_WALD";
		if (B_pedgene) S_hdr += "\tSTAT_BDPG\tP_BDPG\tSTAT_KNPG\tP_KNPG";
		_skatHeader(S_hdr);
		if (B_pedcmc) S_hdr += "\tPEDcaMa\tPEDctMa\tPEDcaMi\tPEDctMi\tPEDtest\tPEDdf\tPEDcommon\tPEDrare\tSTAT_PEDCMC\tP_PEDCMC";
		_skatoHeader(S_hdr);
	}
	S_hdr += "\n";
	Cp_out->put(S_hdr.c_str());

	/* IIDs of the analysed samples for --makegeno */
	std::string S_iids;
	if (B_geno) {
		std::vector<xSample*>& Xa_s = Cp_IO->getSample();
		for (uint32_t j = 0; j < N; j++) {
			if (j) S_iids += "\t";
			S_iids += Xa_s[Na_ana[j]]->S_IID;
		}
		S_iids += "\n";
	}

	/* The genes in name order; each pool thread runs a contiguous range
	 * of them (forGene_equal) into its rows, written here in gene order.
	 * The permutation tests' streams are seeded here, gene by gene, so the
	 * table does not depend on the thread count.  The family VT (whose
	 * multivariate normal rule draws from the program-wide generator),
	 * --makegeno (files) and the kernel tests (which split each gene's
	 * products over the pool and write gene.fail.lst) keep the genes on
	 * this thread */
	std::vector<const mGeneDef::value_type*> Xa_genes;
	for (auto& X : Xm_gene) Xa_genes.push_back(&X);
	uint32_t N_gene = (uint32_t)Xa_genes.size();
	X_run.Sa_rows.assign(N_gene, std::string());
	X_run.Ba_row.assign(N_gene, 0);
	X_run.Na_seedK.assign(B_kbac ? N_gene : 0, 0);
	X_run.Na_seedW.assign(B_wsum ? N_gene : 0, 0);
	for (uint32_t g = 0; g < N_gene; g++) {
		if (B_kbac) X_run.Na_seedK[g] = (uint32_t)rand();
		if (B_wsum) X_run.Na_seedW[g] = (uint32_t)rand();
	}
	X_run.Xa_genes = &Xa_genes;
	X_run.S_iids = &S_iids;
	X_run.R_alpha = R_alpha;
	X_run.B_two = B_two;
	X_run.R_pgC = R_pgC;
	X_run.N_fields = (uint32_t)std::count(S_hdr.begin(), S_hdr.end(), '\t') + 1;
	bool B_pool = !B_famvt && !B_geno && !Cp_femma && !_skatRequested() && usePool(N_gene, 2);
	cProgress C_prog(S_fn, "genes", N_gene);
	if (B_pool) {
		xGeneShare X_sh = { this, Cp_anaSet, &C_prog };
		WORKER()->run(thrGenes, forGene_equal, &X_sh, NULL, 3 * sizeof(uint32_t));
	} else _runGenes(0, N_gene, &C_prog);
	for (uint32_t g = 0; g < N_gene; g++)
		if (X_run.Ba_row[g]) Cp_out->put(X_run.Sa_rows[g].c_str());
	X_run.Sa_rows.clear();
	__notice(1, S_fn, "%d/%d geneset processed...\n", (int)N_gene, (int)N_gene);
	delete Cp_out;
}

int cGSTestAnalysis::thrGenes(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx;
	(void)Vp_res;
	const xGeneShare* Xp = (const xGeneShare*)Vp_shared;
	uint32_t* Np = (uint32_t*)Vp_data;
	Xp->Cp_ana->_runGenes(Np[0], Np[1], Xp->Cp_prog);
	return 0;
}

/* Genes [N_g0, N_g1) into their rows, each counted on the progress line */
void cGSTestAnalysis::_runGenes(uint32_t N_g0, uint32_t N_g1, cProgress* Cp_prog)
{
	uint32_t N = N_gsSamp;
	bool B_pedcmc = X_set.B_pedcmc, B_kbac = X_set.B_kbac, B_wsum = X_set.B_wsum, B_vt = X_set.B_vt;
	bool B_famvt = X_set.B_famvt, B_pedgene = X_set.B_pedgene, B_time = X_set.B_time, B_geno = X_set.B_makegeno;
	bool B_macThr = X_set.B_gsMacThr, B_rvx = X_set.B_rodvelx;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<char> M_all((size_t)N * N_np, 1);
	std::vector<uint8_t> Na_col;
	cVariantBlock C_blk(Cp_IO, Cp_IO->hasGenotypes() ? 64 : 16);
	std::vector<double> Ra_rep, Ra_var, Ra_x, Ra_thr;
	cTimer C_t;
	/* Genes in batches (of one, unless a kernel test forms a product of
	 * several genes' genotypes at once): a batch of several is read ahead
	 * of its statistics */
	uint32_t N_batch = _skatBatchSize();
	std::vector<xGeneData> Xa_batch(N_batch);
	for (uint32_t N_b0 = N_g0; N_b0 < N_g1; N_b0 += N_batch) {
		uint32_t N_b1 = std::min(N_g1, N_b0 + N_batch);
		if (N_batch > 1) {
			for (uint32_t g = N_b0; g < N_b1; g++) {
				xGeneData& X_r = Xa_batch[g - N_b0];
				X_r.Sp_name = &(*X_run.Xa_genes)[g]->first;
				_readGene((*X_run.Xa_genes)[g]->second, X_r, Na_col, C_blk);
				Cp_prog->add(1);
			}
			_skatBatch(Xa_batch.data(), N_b1 - N_b0);
		}
		for (uint32_t g = N_b0; g < N_b1; g++) {
			const std::string& S_gene = (*X_run.Xa_genes)[g]->first;
			const std::vector<uint32_t>& Na_def = (*X_run.Xa_genes)[g]->second;
			std::string& S_row = X_run.Sa_rows[g];
			xGeneData& X_g = Xa_batch[g - N_b0];
			C_t.start();
			if (N_batch == 1) {
				X_g.Sp_name = &S_gene;
				_readGene(Na_def, X_g, Na_col, C_blk);
				Cp_prog->add(1);
			}
			uint32_t K = X_g.size();
			if (!K && X_g.N_const) {
				/* nothing but variants of one value: a row without a test */
				appendf(S_row, "%s\t%s\t%d\t%d\t0\t0\t0\t0\tNA\tNA", getChrName2(Xa_v[Na_def[0]].N_chr), S_gene.c_str(),
					(int)N, (int)Na_def.size());
				for (uint32_t f = 10; f < X_run.N_fields; f++) S_row += "\tNA";
				S_row += "\n";
				X_run.Ba_row[g] = 1;
				continue;
			}
			if (!K) continue;

			if (B_geno) {
				std::string S_name = S_gene + ".geno";
				cExporter* Cp_g = cExporter::summon(S_name.c_str(), 0, EXPORT_TEXT);
				Cp_g->put(X_run.S_iids->c_str());
				std::string S_l;
				for (uint32_t u = 0; u < K; u++) {
					S_l.clear();
					const double* r = X_g.row(u);
					for (uint32_t j = 0; j < N; j++) appendf(S_l, "%g\t", r[j]);
					S_l += "\n";
					Cp_g->put(S_l.c_str());
				}
				delete Cp_g;
			}

			uint32_t N_single = 0, N_mac = 0;
			for (uint32_t u = 0; u < K; u++) {
				N_single += X_g.Na_ac[u] == 1;
				N_mac += X_g.Na_ac[u];
			}
			if (B_macThr && (int64_t)N_mac < (int64_t)X_set.N_gsMacThr) continue;

			int N_start = Xa_v[X_g.Na_vrt[0]].N_pos, N_end = N_start;
			for (uint32_t v : X_g.Na_vrt) {
				N_start = std::min(N_start, (int)Xa_v[v].N_pos);
				N_end = std::max(N_end, (int)Xa_v[v].N_pos);
			}

			/* Statistics, in the order of the row */
			double R_kbac = KORVAN_NAN, R_wz = KORVAN_NAN, R_wp = KORVAN_NAN, R_fv = KORVAN_NAN;
			double R_vtP = KORVAN_NAN, R_vtThr = KORVAN_NAN, R_vtStat = KORVAN_NAN;
			double R_pg[4] = { KORVAN_NAN, KORVAN_NAN, KORVAN_NAN, KORVAN_NAN };
			if (B_kbac) R_kbac = _getKBAC(X_g, N_perm, X_run.R_alpha, X_run.B_two, X_run.Na_seedK[g]);
			if (B_vt) {
				Ra_thr = X_g.Ra_maf;
				std::sort(Ra_thr.begin(), Ra_thr.end());
				Ra_thr.erase(std::unique(Ra_thr.begin(), Ra_thr.end()), Ra_thr.end());
				uint32_t S = N_vtPerm, n0 = std::min<uint32_t>(S, 200);
				_vtScores(X_g, 0, n0, Ra_rep, Ra_var);
				R_vtP = getVT(n0, X_g.Ra_maf.data(), K, Ra_thr, Ra_rep.data(), S, Ra_var.data(), &R_vtThr, &R_vtStat);
				if (S > 200 && R_vtP < 0.1) {
					_vtScores(X_g, n0, S, Ra_rep, Ra_var);
					R_vtP = getVT(S, X_g.Ra_maf.data(), K, Ra_thr, Ra_rep.data(), S, Ra_var.data(), &R_vtThr, &R_vtStat);
				}
			}
			if (B_famvt) R_fv = _getFamVT(X_g);
			if (B_wsum) _getWSUM(X_g, &R_wz, &R_wp, X_run.Na_seedW[g]);
			if (B_pedgene) _getPedgene(X_g, X_run.R_pgC, R_pg, R_pg + 1, R_pg + 2, R_pg + 3);

			double R_cmcS = KORVAN_NAN, R_clpS = KORVAN_NAN, R_clpT = KORVAN_NAN;
			_slots(X_g.Ra_R, Ra_x);
			double R_cmcP = _getCMC(M_all, Ra_x, &R_cmcS);
			_slots(X_g.Ra_Q, Ra_x);
			double R_clpP = _getCollapsing(M_all, Ra_x, &R_clpS, &R_clpT);
			xPedcmcRes X_pc;
			if (B_pedcmc) _getPEDCMC(X_g, X_pc);
			_skatCompute(X_g);

			/* Row */
			const xVariant& X_v0 = Xa_v[Na_def[0]];
			appendf(S_row, "%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t", getChrName2(X_v0.N_chr), S_gene.c_str(), (int)N,
				(int)Na_def.size(), (int)K, (int)N_single, (int)N_mac, (int)X_g.N_imp, N_start, N_end);
			if (B_time) appendf(S_row, "%s\t", C_t.getReadable());
			if (B_rvx) {
				_skatGene(X_g, S_row);
				S_row += "\n";
				X_run.Ba_row[g] = 1;
				continue;
			}
			if (R_cmcP == -9 || std::isinf(R_cmcS) || std::isnan(R_cmcS)) S_row += "NA\tNA";
			else { appendf(S_row, "%g\t", R_cmcS); appendPvalText(S_row, R_cmcP); }
			if (R_clpP == -9 || std::isnan(R_clpS)) S_row += "\tNA\tNA";
			else { appendf(S_row, "\t%g", R_clpS); putPval(S_row, R_clpP); }
			putNum(S_row, R_clpT);
			if (B_kbac) putNum(S_row, R_kbac);
			if (B_wsum) {
				if (std::isnan(R_wz) || std::isnan(R_wp)) S_row += "\tNA\tNA";
				else appendf(S_row, "\t%g\t%g", R_wz, R_wp);
			}
			if (B_famvt) putNum(S_row, R_fv);
			if (B_vt) {
				putNum(S_row, R_vtStat);
				putNum(S_row, R_vtThr);
				putNum(S_row, R_vtP);
			}
			if (Cp_femma) {
				double Ra_gp[3];
				_getGGemma(X_g, Ra_gp);
				for (int k = 0; k < 3; k++) putPval(S_row, Ra_gp[k]);
			}
			if (B_pedgene)
				for (int k = 0; k < 4; k++) (k % 2 ? putPval : putNum)(S_row, R_pg[k]);
			_skatGene(X_g, S_row);
			if (B_pedcmc) {
				appendf(S_row, "\t%d\t%d\t%d\t%d", (int)X_pc.N_caMa, (int)X_pc.N_ctMa, (int)X_pc.N_caMi, (int)X_pc.N_ctMi);
				if (X_pc.N_kind < 0) S_row += "\tNA\tNA";
				else appendf(S_row, "\t%s\t%g", X_pc.N_kind == 2 ? "non2x2" : (X_pc.N_kind == 0 ? "2x2chisq" : "2x2fisher"),
					X_pc.R_df);
				uint32_t N_common = 0;
				for (uint32_t u = 0; u < K; u++) N_common += X_g.Ra_maf[u] >= R_rareMaf;
				appendf(S_row, "\t%d\t%d", (int)N_common, (int)(K - N_common));
				putNum(S_row, X_pc.R_stat);
				putPval(S_row, X_pc.R_p);
			}
			_skatoGene(X_g, S_row);
			if (B_logitNA) naStatistics(S_row);
			S_row += "\n";
			X_run.Ba_row[g] = 1;
		}
	}
}

} // namespace PRAXEL

namespace PRAXEL {

/* The exact mixed-model test of the gene's weighted allele sum, in the
 * last design row: likelihood-ratio, score and Wald p-values (NaN when the
 * fit fails) */
void cGSTestAnalysis::_getGGemma(const xGeneData& X_g, double* Ra_p) const
{
	uint32_t n = (uint32_t)Na_femPos.size(), N_cov = Cp_IO->sizeCovar();
	double** Ra_design = Cp_femma->getDesign();
	cStdMatrix M_X(N_cov + 2, n, _sseEmptyMatrix(N_cov + 2, n));
	for (uint32_t r = 0; r <= N_cov; r++)
		for (uint32_t a = 0; a < n; a++) M_X.get()[r][a] = Ra_design[r][a];
	for (uint32_t a = 0; a < n; a++) M_X.get()[N_cov + 1][a] = X_g.Ra_Q[Na_femPos[a]];
	/* the covariates centred and scaled, as the null fit takes them: the
	 * same model, whatever their offsets and units */
	centreScaleDesign(M_X.get(), N_cov + 1, n);
	cDiagMatrix M_D(n, Cp_femma->getEigVal().get(), 1);
	_xFemmaRes X_r;
	cFemmaAnalysis::_doTest(M_X, n, N_cov, Cp_femma->getEigVec(), &M_D, Cp_femma->getLogL0(), 1, Cp_femma->getRotY(),
		Cp_femma->getRotY2(), &X_r);
	if (X_r.B_fail) {
		Ra_p[0] = Ra_p[1] = Ra_p[2] = KORVAN_NAN;
		return;
	}
	Ra_p[0] = X_r.R_pLrt;
	Ra_p[1] = X_r.R_pScore;
	Ra_p[2] = X_r.R_pWald;
}

} // namespace PRAXEL
