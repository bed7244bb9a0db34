// Polygenic variance-component model (analyses/emai.h).
//
// Notation: n samples, q fixed effects, K = U' diag(d) U, Xr = X U', a = U y.
// With G = sig2g and delta = sig2 / sig2g, Var(y) = G (K + delta I) and, in
// the eigenbasis, v_k = 1 / (d_k + delta) are the inverse variances in units
// of G.  The generalised-least-squares solution at delta:
//   B = Xr diag(v) Xr',  b = B^-1 Xr diag(v) a,  r~ = a - Xr' b,
//   p = v r~ (G times P y in the eigenbasis),  Q = r~' diag(v) r~,
// the REML log-likelihood
//   -0.5 ((n - q) log 2 pi + (n - q) log G + sum log(d_k + delta)
//         + log det B - log det XX' + Q / G),
// the BLUP u = U' diag(d v) r~ and the fitted part X'b.
#include "analyses/emai.h"
#include "analyses/eigencache.h"
#include "output/sampmatrix.h"
#include "global/io.h"
#include "global/option.h"
#include "global/common.h"
#include "utils/chol.h"
#include "utils/covscale.h"
#include "utils/eigen.h"
#include "utils/gemm.h"
#include "utils/inverse.h"
#include "utils/memmgr.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace PRAXEL {

const char* const Sa_emaiEstName[8] = { "sig2", "sig2g", "logL", "Var(sig2)", "Var(sig2g)", "h^2",
	"Var(h^2)", "Var(sig2+sig2g)" };

/* Work arrays of one generalised-least-squares solution */
struct cEmAiAnalysisV2::xSol {
	std::vector<double> v, rt, p, B, L, b, h;
	double R_logdetB, R_Q;
	xSol(uint32_t n, uint32_t q) : v(n), rt(n), p(n), B(q * q), L(q * q), b(q), h(q), R_logdetB(0), R_Q(0) {}
};

namespace {

/* Relative pivot at or below which a column of a q x q cross-product
 * matrix, each entry a sum of N_terms products, is a combination of the
 * columns before it: the largest eigenvalue of the matrix scaled to a unit
 * diagonal (at most its trace, q) times the machine epsilon times the
 * number of terms of an entry, since the rounding of such a sum grows with
 * its length (an exact Q2 = 2 Q1 + 1 leaves pivots of 2e-15 at 1,000
 * samples, 4e-14 at 100,000; a legitimate covariate leaves 1 - R^2 of its
 * regression on the columns before it) */
double pivotCut(uint32_t q, uint32_t N_terms)
{
	return (double)q * DBL_EPSILON * (double)(N_terms > q ? N_terms : q);
}

/* The pivot rule of the fits' cross products: a column is left out when
 * its pivot, the part of A_ii the earlier kept columns do not explain, is
 * at or below pivotCut() A_ii (utils/chol.h, cholRowsKept) */
xCholRule keptRule(uint32_t q, uint32_t N_terms)
{
	xCholRule X;
	X.R_rel = pivotCut(q, N_terms);
	return X;
}

/* C (m x n, zeroed here) = A B' for row-pointer A (m x k) and B (n x k) */
void prodABt(double** Ra_a, uint32_t m, uint32_t k, double** Ra_b, uint32_t n, double** Ra_c)
{
	for (uint32_t i = 0; i < m; i++) memset(Ra_c[i], 0, sizeof(double) * n);
	if (!m || !n || !k) return;
	xGemmArg X = { Ra_a, 'n', Ra_b, 't', m, n, k, Ra_c, false };
	gemmRun(X);
}

} // namespace

void invSymSmall(const double* Ra_A, uint32_t q, double* Ra_inv, double* Rp_logdet, uint32_t N_terms,
	std::vector<char>* Bp_dep)
{
	for (uint32_t i = 0; i < q * q; i++)
		if (!std::isfinite(Ra_A[i])) {
			for (uint32_t j = 0; j < q * q; j++) Ra_inv[j] = KORVAN_NAN;
			if (Rp_logdet) *Rp_logdet = KORVAN_NAN;
			if (Bp_dep) Bp_dep->assign(q, 0);
			return;
		}
	std::vector<double> L(Ra_A, Ra_A + (size_t)q * q), Y((size_t)q * q);
	std::vector<char> Ba_dep(q);
	double R_ld = 0;
	if (invKept(xRows(L.data(), q), q, xRows(Y.data(), q), xRows(Ra_inv, q), keptRule(q, N_terms),
			Ba_dep.data(), &R_ld))
		switchOnGinv();
	if (Rp_logdet) *Rp_logdet = R_ld;
	if (Bp_dep) Bp_dep->swap(Ba_dep);
}

bool interceptFirst(double** Ra_X, uint32_t q, uint32_t n)
{
	if (!q || !n) return false;
	for (uint32_t i = 0; i < n; i++)
		if (Ra_X[0][i] != 1.0) return false;
	return true;
}

std::vector<std::vector<double>> centredRows(double** Ra_X, uint32_t q, uint32_t n, uint32_t N_order)
{
	std::vector<std::vector<double>> Ra_c(q);
	const bool B_int = interceptFirst(Ra_X, q, n);
	const double R_tol = fitRoundingLevel(N_order, n);
	for (uint32_t l = 0; l < q; l++) {
		Ra_c[l].assign(Ra_X[l], Ra_X[l] + n);
		double R_m, R_f;
		if (B_int && l) centreScaleRow(Ra_c[l].data(), n, R_tol, &R_m, &R_f);
	}
	return Ra_c;
}

std::vector<uint32_t> redundantRows(double** Ra_X, uint32_t q, uint32_t n)
{
	/* decided on the covariates centred and scaled, so that neither their
	 * offsets nor their units decide it */
	std::vector<std::vector<double>> Ra_c = centredRows(Ra_X, q, n, q);
	std::vector<double> A((size_t)q * q);
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m <= l; m++) {
			double t = 0;
			for (uint32_t i = 0; i < n; i++) t += Ra_c[l][i] * Ra_c[m][i];
			A[l * q + m] = A[m * q + l] = t;
		}
	std::vector<char> Ba_dep;
	std::vector<uint32_t> Na_dep;
	for (uint32_t i = 0; i < q * q; i++)
		if (!std::isfinite(A[i])) return Na_dep;
	Ba_dep.resize(q);
	cholRowsKept(xRows(A.data(), q), q, keptRule(q, n), Ba_dep.data());
	for (uint32_t l = 0; l < q; l++)
		if (Ba_dep[l]) Na_dep.push_back(l);
	return Na_dep;
}

std::string designRowName(cIO* Cp_IO, uint32_t l)
{
	if (l == 0) return "intercept";
	if (Cp_IO)
		for (const _xCovar& X_c : Cp_IO->getCovInfo())
			if (X_c.N_rowIdx == (int32_t)(l - 1)) return "covariate [" + X_c.S_name + "]";
	return "covariate #" + std::to_string(l);
}

std::vector<uint32_t> warnRedundantRows(cIO* Cp_IO, double** Ra_X, uint32_t q, uint32_t n, const char* S_func)
{
	std::vector<uint32_t> Na_dep = redundantRows(Ra_X, q, n);
	for (uint32_t l : Na_dep)
		LOGwarn(S_func, "The %s is a linear combination of the intercept and the covariates before it over "
			"the [%d] analysed samples, it is left out of the model\n", designRowName(Cp_IO, l).c_str(), (int)n);
	return Na_dep;
}

double lrtStatistic(double R_ll0, double R_ll1)
{
	double R_st = 2 * (R_ll1 - R_ll0);
	if (R_st >= 0) return R_st;
	return R_st >= -1e-6 * std::max(1.0, fabs(R_ll0)) ? 0.0 : KORVAN_NAN;
}

void haltExactFit(cIO* Cp_IO, double** Ra_X, uint32_t q, uint32_t n, const double* Ra_y, const char* S_pheno,
	const char* S_func)
{
	/* cross products of [X; y]; the pivot of y after the first k + 1 rows
	 * is the residual sum of squares of its fit on them */
	uint32_t r = q + 1;
	std::vector<double> A((size_t)r * r), S;
	std::vector<char> Ba_dep;
	/* on the covariates and y centred (and scaled): a phenotype of one
	 * value is then 0, and an offset of y or of a covariate decides
	 * nothing */
	std::vector<double*> Ra_r(r);
	std::vector<double> Ra_yc(Ra_y, Ra_y + n);
	std::vector<std::vector<double>> Ra_c = centredRows(Ra_X, q, n, q);
	for (uint32_t l = 0; l < q; l++) Ra_r[l] = Ra_c[l].data();
	Ra_r[q] = Ra_yc.data();
	if (interceptFirst(Ra_X, q, n)) {
		double R_m, R_f;
		centreScaleRow(Ra_yc.data(), n, fitRoundingLevel(r, n), &R_m, &R_f);
	}
	for (uint32_t l = 0; l < r; l++)
		for (uint32_t m = 0; m <= l; m++) {
			const double* a = Ra_r[l];
			const double* b = Ra_r[m];
			double t = 0;
			for (uint32_t i = 0; i < n; i++) t += a[i] * b[i];
			A[l * r + m] = A[m * r + l] = t;
		}
	for (double x : A)
		if (!std::isfinite(x)) return;
	for (uint32_t k = 1; k <= q; k++) {
		/* the principal submatrix of rows 0..k-1 and y */
		S.assign((size_t)(k + 1) * (k + 1), 0.0);
		for (uint32_t a = 0; a <= k; a++)
			for (uint32_t b = 0; b <= k; b++)
				S[a * (k + 1) + b] = A[(a < k ? a : q) * r + (b < k ? b : q)];
		Ba_dep.resize(k + 1);
		if (!cholRowsKept(xRows(S.data(), k + 1), k + 1, keptRule(k + 1, n), Ba_dep.data()) || !Ba_dep[k])
			continue;
		if (k == 1)
			__halt(S_func, "Phenotype [%s] has one value [%g] in every one of the [%d] analysed samples, it has no "
				"variance to model: give a phenotype that varies", S_pheno, Ra_y[0], (int)n);
		__halt(S_func, "Phenotype [%s] is fitted exactly by the intercept and the covariates up to the %s over "
			"the [%d] analysed samples: its residual variance is zero and no test is defined, leave that "
			"covariate out", S_pheno, designRowName(Cp_IO, k - 1).c_str(), (int)n);
	}
}

std::vector<double> fitSampleWeights(cIO* Cp_IO, const char* Ba_mask, uint32_t n, const char* S_func)
{
	std::vector<double> w;
	if (!OPTION()->isAssigned("sampleweight") || !Cp_IO) return w;
	/* the dataset keeps 1 / value: the residual-variance factor */
	cVector& V_w = Cp_IO->getSampWeight();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	uint32_t N_all = Cp_IO->sizeSample();
	for (uint32_t i = 0; i < N_all; i++) {
		if (Ba_mask && Ba_mask[i]) continue;
		double f = i < V_w.size() ? V_w.get()[i] : KORVAN_NA_REAL;
		if (f == KORVAN_NA_REAL || std::isnan(f))
			__halt(S_func, "Sample [%s::%s] does not have sample weight!", Xa_s[i]->S_FIID.c_str(),
				Xa_s[i]->S_IID.c_str());
		/* a zero, negative or infinite weight leaves no valid residual
		 * variance */
		if (!(f > 0) || !std::isfinite(f) || !std::isfinite(1.0 / f) || !(1.0 / f > 0))
			__halt(S_func, "Sample [%s::%s] have invalid sample weight [%g], it must be a positive number",
				Xa_s[i]->S_FIID.c_str(), Xa_s[i]->S_IID.c_str(), 1.0 / f);
		w.push_back(1.0 / f);
	}
	if (w.size() != n) __halt_format(S_func, SYST_INVL_DIM, (int)n, (int)w.size());
	return w;
}

/*
 * Construction
 */

cEmAiAnalysisV2::cEmAiAnalysisV2(cIO* Cp_inpIO, cStdMatrix& M_X, cVector& V_y, cMatrix& M_K, char B_reml,
	char* Ba_inpMask, cStdMatrix* Mp_eVec, cDiagMatrix* Mp_eVal) : cAnalysis(Cp_inpIO)
{
	(void)B_reml;
	if (M_X.col() != V_y.size() || V_y.size() != M_K.row())
		__halt("cEmAiAnalysisV2", "Dimension of given matrices is unmatched");
	N_samp = M_X.col();
	N_fix = M_X.row();
	_dropRedundant(M_X.get());
	Ba_mask = Ba_inpMask;
	double* Ra_y = V_y.get();
	N_phe = 1;
	_copyY(&Ra_y, 1);
	_init(M_K, Mp_eVec, Mp_eVal, "cEmAiAnalysisV2");
}

cEmAiAnalysisV2::cEmAiAnalysisV2(cIO* Cp_inpIO, cStdMatrix& M_X, cStdMatrix& M_Y, cMatrix& M_K, char B_reml,
	char* Ba_inpMask, cStdMatrix* Mp_eVec, cDiagMatrix* Mp_eVal) : cAnalysis(Cp_inpIO)
{
	(void)B_reml;
	if (M_X.col() != M_Y.col()) __halt_format("cEmAiAnalysisV2", SYST_INVL_DIM, (int)M_X.col(), (int)M_Y.col());
	if (M_Y.col() != M_K.row()) __halt_format("cEmAiAnalysisV2", SYST_INVL_DIM, (int)M_Y.col(), (int)M_K.row());
	N_samp = M_X.col();
	N_fix = M_X.row();
	_dropRedundant(M_X.get());
	Ba_mask = Ba_inpMask;
	N_phe = M_Y.row();
	_copyY(M_Y.get(), M_Y.row());
	_init(M_K, Mp_eVec, Mp_eVal, "cEmAiAnalysisV2");
}

/* The fit's design: the caller's rows less those that are combinations of
 * the rows before them; the fit is then that of the design without them */
void cEmAiAnalysisV2::_dropRedundant(double** Ra_inp)
{
	N_fixAll = N_fix;
	Ra_Xc = NULL;
	Ra_X = Ra_X0 = Ra_inp;
	std::vector<uint32_t> Na_dep = redundantRows(Ra_inp, N_fix, N_samp);
	const bool B_int = interceptFirst(Ra_inp, N_fix, N_samp);
	if (Na_dep.empty() && !(B_int && N_fix > 1)) return;
	if (!Na_dep.empty())
		for (uint32_t l = 0, d = 0; l < N_fixAll; l++) {
			if (d < Na_dep.size() && Na_dep[d] == l) { d++; continue; }
			Na_keep.push_back(l);
		}
	N_fix = N_fixAll - (uint32_t)Na_dep.size();
	Ra_Xc = _sseMatrix(N_fix ? N_fix : 1, N_samp ? N_samp : 1);
	for (uint32_t l = 0; l < N_fix; l++) memcpy(Ra_Xc[l], Ra_inp[_fx(l)], sizeof(double) * N_samp);
	/* the covariates centred and scaled beside the intercept (the fit's
	 * column space unchanged, its cross products well conditioned); the
	 * fixed effects are reported in the caller's units */
	if (B_int) {
		Ra_xShift.assign(N_fix, 0.0);
		Ra_xScale.assign(N_fix, 1.0);
		for (uint32_t l = 1; l < N_fix; l++)
			centreScaleRow(Ra_Xc[l], N_samp, fitRoundingLevel(N_fixAll, N_samp), &Ra_xShift[l], &Ra_xScale[l]);
	}
	Ra_X = Ra_X0 = Ra_Xc;
}

void cEmAiAnalysisV2::_ownUnits(const double* Ra_b, const double* Ra_cov, double s2, double* Ra_bo,
	double* Ra_vo) const
{
	const uint32_t q = N_fix;
	const bool B_sc = Ra_xScale.size() == q;
	for (uint32_t l = 0; l < q; l++) {
		double f = B_sc ? Ra_xScale[l] : 1.0;
		Ra_bo[l] = Ra_b[l] * f;
		Ra_vo[l] = s2 * Ra_cov[l * q + l] * f * f;
	}
	if (!B_sc || !q) return;
	/* b0 = b0' - sum_l f_l m_l b_l', its variance a' Cov a with a_0 = 1 and
	 * a_l = -f_l m_l */
	std::vector<double> a(q);
	a[0] = 1.0;
	for (uint32_t l = 1; l < q; l++) {
		a[l] = -Ra_xScale[l] * Ra_xShift[l];
		Ra_bo[0] += a[l] * Ra_b[l];
	}
	double R_v = 0;
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t c = 0; c < q; c++) R_v += a[l] * Ra_cov[l * q + c] * a[c];
	Ra_vo[0] = s2 * R_v;
}

bool cEmAiAnalysisV2::isDropped(uint32_t l) const
{
	if (Na_keep.empty()) return false;
	return !std::binary_search(Na_keep.begin(), Na_keep.end(), l);
}

void cEmAiAnalysisV2::_copyY(double** Ra_src, uint32_t N_row)
{
	Ra_Y = _sseMatrix(N_row ? N_row : 1, N_samp ? N_samp : 1);
	for (uint32_t j = 0; j < N_row; j++) memcpy(Ra_Y[j], Ra_src[j], sizeof(double) * N_samp);
}

double cEmAiAnalysisV2::_K(uint32_t i, uint32_t j) const
{
	if (B_Ksym && j > i) return Ra_K[j][i];
	return Ra_K[i][j];
}

void cEmAiAnalysisV2::_init(cMatrix& M_K, cStdMatrix* Mp_eVec, cDiagMatrix* Mp_eVal, const char* S_func)
{
	Ra_U = Mp_eVec && Mp_eVal ? Mp_eVec->get() : NULL;
	Ra_d = Mp_eVec && Mp_eVal ? Mp_eVal->get()[0] : NULL;
	uint32_t n = N_samp, q = N_fix, P = N_phe;
	/* one flag per phenotype of the dataset, at least one per fitted row */
	N_flag = Cp_IO && Cp_IO->sizePheno() > P ? Cp_IO->sizePheno() : P;
	Ba_failed = new char[N_flag ? N_flag : 1];
	memset(Ba_failed, 1, N_flag ? N_flag : 1);
	/* a matrix of null rows: the caller keeps no K (see emai.h) */
	Ra_K = M_K.get();
	if (Ra_K && n && !Ra_K[0]) Ra_K = NULL;
	B_Ksym = M_K.kind() == MATTYPE_SYM;
	if (!Ra_K && (!Ra_U || !Ra_d)) __halt(S_func, "SYSERR: neither the relatedness nor its eigendecomposition given");
	B_quiet = 0;
	B_noExport = 0;
	B_ml = OPT_ENABLED(ml) ? 1 : 0;
	N_emCount = 5;
	R_aiThr = 1e-8;
	B_spectral = OPT_ENABLED(specdcmp) ? 1 : 0;
	B_fullRank = 1;
	Ra_Xw = Ra_Kw = NULL;
	R_llW = 0;
	{
		std::vector<double> w = fitSampleWeights(Cp_IO, Ba_mask, n, S_func);
		if (!w.empty() && !Ra_K)
			__halt(S_func, "SYSERR: sample weights need the relatedness matrix itself");
		if (!w.empty()) {
			/* the transformed model: W^1/2 y, X W^1/2, W^1/2 K W^1/2 */
			Ra_sw.resize(n);
			for (uint32_t i = 0; i < n; i++) {
				Ra_sw[i] = sqrt(w[i]);
				R_llW += 0.5 * log(w[i]);
			}
			Ra_Xw = _sseMatrix(q ? q : 1, n ? n : 1);
			for (uint32_t l = 0; l < q; l++)
				for (uint32_t i = 0; i < n; i++) Ra_Xw[l][i] = Ra_X0[l][i] * Ra_sw[i];
			Ra_X = Ra_Xw;
			for (uint32_t j = 0; j < P; j++)
				for (uint32_t i = 0; i < n; i++) Ra_Y[j][i] *= Ra_sw[i];
			Ra_Kw = _sseMatrix(n ? n : 1, n ? n : 1);
			for (uint32_t i = 0; i < n; i++)
				for (uint32_t k = 0; k < n; k++) Ra_Kw[i][k] = Ra_sw[i] * _K(i, k) * Ra_sw[k];
			Ra_K = Ra_Kw;
			B_Ksym = 0;
			__notice(1, S_func, "Residual variances weighted by --sampleweight\n");
		}
	}

	/* Eigen-decomposition of K unless given */
	B_ownEigen = 0;
	if (!Ra_U || !Ra_d) {
		B_ownEigen = 1;
		double* Ra_raw = NULL;
		Ra_d = n ? eigenDecompRaw(Ra_K, (int)n, &Ra_U, &Ra_raw) : NULL;
		warnNegativeEigen(Ra_raw, n);
		free(Ra_raw);
	}
	uint32_t N_nz = 0;
	R_trDp = 0;
	for (uint32_t k = 0; k < n; k++)
		if (Ra_d[k] != 0) { N_nz++; R_trDp += 1.0 / Ra_d[k]; }
	if (N_nz != n) B_fullRank = 0;

	/* Records and rows */
	uint32_t N_est = 2 * N_fixAll + 8;
	Ra_est = _sseEmptyMatrix(P ? P : 1, N_est);
	Ra_blup = _sseEmptyMatrix(P ? P : 1, n ? n : 1);
	Ra_pred = _sseEmptyMatrix(P ? P : 1, n ? n : 1);
	Ra_beta = _sseEmptyMatrix(P ? P : 1, N_fixAll ? N_fixAll : 1);

	/* Cross products and the rotation to the eigenbasis */
	Ra_yy = _sseEmptyVec(P ? P : 1);
	Ra_YX = _sseEmptyMatrix(P ? P : 1, q ? q : 1);
	Ra_XX = _sseEmptyMatrix(q ? q : 1, q ? q : 1);
	Ra_Xr = _sseEmptyMatrix(q ? q : 1, n ? n : 1);
	Ra_a = _sseEmptyMatrix(P ? P : 1, n ? n : 1);
	for (uint32_t j = 0; j < P; j++) {
		double s = 0;
		for (uint32_t i = 0; i < n; i++) s += Ra_Y[j][i] * Ra_Y[j][i];
		Ra_yy[j] = s;
		for (uint32_t l = 0; l < q; l++) {
			double t = 0;
			for (uint32_t i = 0; i < n; i++) t += Ra_Y[j][i] * Ra_X[l][i];
			Ra_YX[j][l] = t;
		}
	}
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m <= l; m++) {
			double t = 0;
			for (uint32_t i = 0; i < n; i++) t += Ra_X[l][i] * Ra_X[m][i];
			Ra_XX[l][m] = Ra_XX[m][l] = t;
		}
	prodABt(Ra_X, q, n, Ra_U, n, Ra_Xr);
	prodABt(Ra_Y, P, n, Ra_U, n, Ra_a);
	/* log det X X' of the fitted design and of the caller's (they differ
	 * under --sampleweight): the REML log-likelihood's design term */
	{
		std::vector<double> A(q * q), Ai(q * q);
		for (uint32_t l = 0; l < q; l++)
			for (uint32_t m = 0; m < q; m++) A[l * q + m] = Ra_XX[l][m];
		R_ldXX = 0;
		if (q) invSymSmall(A.data(), q, Ai.data(), &R_ldXX, N_samp);
		R_ldXX0 = R_ldXX;
		if (Ra_Xw && q) {
			for (uint32_t l = 0; l < q; l++)
				for (uint32_t m = 0; m <= l; m++) {
					double t = 0;
					for (uint32_t i = 0; i < n; i++) t += Ra_X0[l][i] * Ra_X0[m][i];
					A[l * q + m] = A[m * q + l] = t;
				}
			invSymSmall(A.data(), q, Ai.data(), &R_ldXX0, N_samp);
		}
	}

	if (OPTION()->isAssigned("est")) {
		loadEstimates(OPT_STRING(est), Ra_est, P, N_fixAll);
		/* the file's fixed effects are in the caller's units: b_l' = b_l /
		 * f_l, b0' = b0 + sum_l b_l m_l on the centred design */
		const bool B_sc = Ra_xScale.size() == q;
		for (uint32_t j = 0; j < P; j++)
			for (uint32_t l = 0; l < q; l++) {
				double b = Ra_est[j][8 + 2 * _fx(l)];
				Ra_beta[j][_fx(l)] = B_sc ? b / Ra_xScale[l] : b;
				if (B_sc && l) Ra_beta[j][_fx(0)] += b * Ra_xShift[l];
			}
		memset(Ba_failed, 0, N_flag ? N_flag : 1);
		if (!OPTION()->isAssigned("blup"))
			for (uint32_t j = 0; j < P; j++) _predict(j, Ra_est[j][0], Ra_est[j][1]);
		return;
	}
	if (std::isnan(R_trDp)) __halt(S_func, "Invalid sample correlation, cannot proceed...");
}

cEmAiAnalysisV2::~cEmAiAnalysisV2()
{
	uint32_t P = N_phe ? N_phe : 1, q = N_fix ? N_fix : 1;
	deallocMatrix(Ra_est, P, (void*)1);
	deallocMatrix(Ra_blup, P, (void*)1);
	deallocMatrix(Ra_pred, P, (void*)1);
	deallocMatrix(Ra_beta, P, (void*)1);
	deallocMatrix(Ra_YX, P, (void*)1);
	deallocMatrix(Ra_a, P, (void*)1);
	deallocMatrix(Ra_Y, P, (void*)1);
	deallocMatrix(Ra_XX, q, (void*)1);
	deallocMatrix(Ra_Xr, q, (void*)1);
	if (Ra_Xc) deallocMatrix(Ra_Xc, q, (void*)1);
	free(Ra_yy);
	if (Ra_Xw) deallocMatrix(Ra_Xw, q, (void*)1);
	if (Ra_Kw) deallocMatrix(Ra_Kw, N_samp ? N_samp : 1, (void*)1);
	if (B_ownEigen) {
		if (Ra_U) deallocMatrix(Ra_U, N_samp, (void*)1);
		free(Ra_d);
	}
	delete[] Ba_failed;
}

void cEmAiAnalysisV2::releaseBasis()
{
	if (B_ownEigen && Ra_U) deallocMatrix(Ra_U, N_samp, (void*)1);
	Ra_U = NULL;
	if (Ra_Kw) deallocMatrix(Ra_Kw, N_samp ? N_samp : 1, (void*)1);
	Ra_Kw = NULL;
	Ra_K = NULL;
}


bool cEmAiAnalysisV2::anyFailed() const
{
	for (uint32_t j = 0; j < N_phe; j++)
		if (Ba_failed[j]) return true;
	return false;
}

/*
 * The generalised-least-squares solution and the finalisation
 */

void cEmAiAnalysisV2::_solve(uint32_t j, double R_delta, xSol& X) const
{
	uint32_t n = N_samp, q = N_fix;
	const double* a = Ra_a[j];
	for (uint32_t k = 0; k < n; k++) X.v[k] = 1.0 / (Ra_d[k] + R_delta);
	for (uint32_t l = 0; l < q; l++) {
		const double* xl = Ra_Xr[l];
		double t = 0;
		for (uint32_t k = 0; k < n; k++) t += xl[k] * X.v[k] * a[k];
		X.h[l] = t;
		for (uint32_t m = 0; m <= l; m++) {
			const double* xm = Ra_Xr[m];
			double s = 0;
			for (uint32_t k = 0; k < n; k++) s += xl[k] * X.v[k] * xm[k];
			X.B[l * q + m] = X.B[m * q + l] = s;
		}
	}
	invSymSmall(X.B.data(), q, X.L.data(), &X.R_logdetB, N_samp);
	for (uint32_t l = 0; l < q; l++) {
		double s = 0;
		for (uint32_t m = 0; m < q; m++) s += X.L[l * q + m] * X.h[m];
		X.b[l] = s;
	}
	double R_Q = 0;
	for (uint32_t k = 0; k < n; k++) {
		double r = a[k];
		for (uint32_t l = 0; l < q; l++) r -= Ra_Xr[l][k] * X.b[l];
		X.rt[k] = r;
		X.p[k] = X.v[k] * r;
		R_Q += X.p[k] * r;
	}
	X.R_Q = R_Q;
}

/* Fitted part, BLUP and fixed effects of a solution; clears the flag */
void cEmAiAnalysisV2::_finalise(uint32_t j, double R_G, double R_delta, const xSol& X)
{
	uint32_t n = N_samp, q = N_fix;
	Ra_est[j][0] = R_G * R_delta;
	Ra_est[j][1] = R_G;
	for (uint32_t l = 0; l < q; l++) Ra_beta[j][_fx(l)] = X.b[l];
	for (uint32_t i = 0; i < n; i++) {
		double f = 0;
		for (uint32_t l = 0; l < q; l++) f += Ra_X0[l][i] * X.b[l];
		Ra_pred[j][i] = f;
	}
	std::vector<double> w(n);
	for (uint32_t k = 0; k < n; k++) w[k] = Ra_d[k] * X.v[k] * X.rt[k];
	double* u = Ra_blup[j];
	memset(u, 0, sizeof(double) * n);
	for (uint32_t k = 0; k < n; k++) {
		if (w[k] == 0) continue;
		const double* e = Ra_U[k];
		double c = w[k];
		for (uint32_t i = 0; i < n; i++) u[i] += c * e[i];
	}
	/* g = W^-1/2 g* */
	if (!Ra_sw.empty())
		for (uint32_t i = 0; i < n; i++) u[i] /= Ra_sw[i];
	Ba_failed[j] = 0;
}

/* A phenotype without a genetic component: least squares */
void cEmAiAnalysisV2::_olsFinal(uint32_t j, const double* Ra_bols)
{
	uint32_t n = N_samp, q = N_fix;
	for (uint32_t l = 0; l < q; l++) Ra_beta[j][_fx(l)] = Ra_bols[l];
	for (uint32_t i = 0; i < n; i++) {
		double f = 0;
		for (uint32_t l = 0; l < q; l++) f += Ra_X0[l][i] * Ra_bols[l];
		Ra_pred[j][i] = f;
		Ra_blup[j][i] = 0;
	}
	Ba_failed[j] = 0;
}

/* Predictions at given variance components (loaded estimates, spectral
 * fit); the record keeps its values */
void cEmAiAnalysisV2::_predict(uint32_t j, double R_sig2, double R_sig2g)
{
	double R_e0 = Ra_est[j][0], R_e1 = Ra_est[j][1];
	if (!(R_sig2g > 0)) {
		std::vector<double> XXi(N_fix * N_fix), XXf(N_fix * N_fix), bo(N_fix);
		for (uint32_t l = 0; l < N_fix; l++)
			for (uint32_t m = 0; m < N_fix; m++) XXf[l * N_fix + m] = Ra_XX[l][m];
		invSymSmall(XXf.data(), N_fix, XXi.data(), NULL, N_samp);
		for (uint32_t l = 0; l < N_fix; l++) {
			double s = 0;
			for (uint32_t m = 0; m < N_fix; m++) s += XXi[l * N_fix + m] * Ra_YX[j][m];
			bo[l] = s;
		}
		_olsFinal(j, bo.data());
	} else {
		xSol X(N_samp, N_fix);
		double R_delta = R_sig2 / R_sig2g;
		_solve(j, R_delta, X);
		_finalise(j, R_sig2g, R_delta, X);
	}
	Ra_est[j][0] = R_e0;
	Ra_est[j][1] = R_e1;
}

double cEmAiAnalysisV2::_logL(double R_G, double R_delta, double R_logdetB, double R_Q) const
{
	uint32_t n = N_samp, q = N_fix;
	double R_ld = 0;
	for (uint32_t k = 0; k < n; k++) R_ld += log(Ra_d[k] + R_delta);
	if (B_ml) return -0.5 * (n * log(2 * M_PI * R_G) + R_ld + R_Q / R_G) + R_llW;
	double m = (double)n - q;
	return -0.5 * (m * log(2 * M_PI * R_G) + R_ld + R_logdetB + R_Q / R_G) + 0.5 * R_ldXX0 + R_llW;
}

double cEmAiAnalysisV2::_logL0(double R_sig2, double R_rss) const
{
	double m = B_ml ? (double)N_samp : (double)N_samp - N_fix;
	double R_ll = -0.5 * (m * log(2 * M_PI * R_sig2) + R_rss / R_sig2) + R_llW;
	return B_ml ? R_ll : R_ll + 0.5 * (R_ldXX0 - R_ldXX);
}

/*
 * Start values
 */

void cEmAiAnalysisV2::_startValues(double** Ra_bols, double* Ra_s2, double* Ra_g)
{
	uint32_t n = N_samp, q = N_fix;
	bool B_indep = indepInEffect();
	double R_m = 0, R_den = 0;
	/* Without K (the caller gave it to the decomposition) its sums come
	 * from the eigenbasis K = U' diag(d) U: sum K = sum_k d_k (U 1)_k^2,
	 * sum K^2 = sum_k d_k^2, z' K z = sum_k d_k (U z)_k^2 */
	const bool B_basis = !Ra_K;
	auto H_quadK = [&](const double* z) {
		double R_q = 0;
		for (uint32_t k = 0; k < n; k++) {
			if (Ra_d[k] == 0) continue;
			const double* u = Ra_U[k];
			double t = 0;
			for (uint32_t i = 0; i < n; i++) t += u[i] * z[i];
			R_q += Ra_d[k] * t * t;
		}
		return R_q;
	};
	if (!B_indep && B_basis) {
		std::vector<double> Ra_one(n, 1.0);
		double R_sK = H_quadK(Ra_one.data()), R_sK2 = 0, R_tr = 0;
		for (uint32_t k = 0; k < n; k++) {
			R_sK2 += Ra_d[k] * Ra_d[k];
			R_tr += Ra_d[k];
		}
		double R_sum = R_sK - (double)n, R_ss = R_sK2 - 2 * R_tr + (double)n;
		R_m = R_sum / ((double)n * (double)n);
		R_den = R_ss - (double)n * (double)n * R_m * R_m;
	} else if (!B_indep) {
		/* m = mean of K - I; sum of (K - I - m)^2 = sum (K - I)^2 - n^2 m^2 */
		double R_sum = 0, R_ss = 0;
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t k = 0; k < n; k++) {
				double c = _K(i, k) - (i == k ? 1.0 : 0.0);
				R_sum += c;
				R_ss += c * c;
			}
		R_m = R_sum / ((double)n * (double)n);
		R_den = R_ss - (double)n * (double)n * R_m * R_m;
	}
	bool B_zero = B_indep || R_m == 0;
	if (B_zero) __notice(1, NULL, "Found that X is independent, sig2g is set to 0\n");
	std::vector<double> z(n);
	for (uint32_t j = 0; j < N_phe; j++) {
		double R_rss = Ra_yy[j];
		for (uint32_t l = 0; l < q; l++) R_rss -= Ra_bols[j][l] * Ra_YX[j][l];
		if (B_zero) {
			Ra_s2[j] = R_rss / ((double)n - q - 1);
			Ra_g[j] = 0;
			continue;
		}
		double R_ss = 0;
		for (uint32_t i = 0; i < n; i++) {
			double f = 0;
			for (uint32_t l = 0; l < q; l++) f += Ra_bols[j][l] * Ra_X[l][i];
			z[i] = Ra_Y[j][i] - f;
			R_ss += z[i] * z[i];
		}
		double R_s2 = R_ss / ((double)n - 1), R_s = sqrt(R_s2);
		double R_num = 0, R_zs = 0;
		for (uint32_t i = 0; i < n; i++) {
			z[i] /= R_s;
			R_zs += z[i];
		}
		if (B_basis) {
			double R_zz = 0;
			for (uint32_t i = 0; i < n; i++) R_zz += z[i] * z[i];
			R_num = H_quadK(z.data()) - R_zz;
		} else
			for (uint32_t i = 0; i < n; i++) {
				double t = 0;
				for (uint32_t k = 0; k < n; k++) t += (_K(i, k) - (i == k ? 1.0 : 0.0)) * z[k];
				R_num += z[i] * t;
			}
		R_num -= R_m * R_zs * R_zs;
		double R_h = R_num / R_den;
		if (R_h <= 0.01 || R_h >= 0.99 || std::isnan(R_h)) {
			__verbose(1, NULL, "Inappropriate prop[%g] was adjusted\n", R_h);
			R_h = R_h >= 0.99 ? 0.99 : 0.01;
		}
		Ra_g[j] = R_h * R_s2;
		Ra_s2[j] = R_s2 - Ra_g[j];
	}
}

/*
 * Fitting
 */

void cEmAiAnalysisV2::run()
{
	uint32_t q = N_fix, P = N_phe;
	if (!P || !anyFailed()) return;
	/* the defaults apply when the options are not given */
	N_emCount = OPTION()->isAssigned("emcount") ? (int)OPT_NUMBER(emcount) : 5;
	R_aiThr = OPTION()->isAssigned("aithr") ? OPT_REAL(aithr) : 1e-8;

	/* Least-squares fixed effects of every phenotype */
	std::vector<double> XXf(q * q), XXi(q * q);
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m < q; m++) XXf[l * q + m] = Ra_XX[l][m];
	invSymSmall(XXf.data(), q, XXi.data(), NULL, N_samp);
	double** Ra_bols = _sseEmptyMatrix(P, q ? q : 1);
	for (uint32_t j = 0; j < P; j++)
		for (uint32_t l = 0; l < q; l++) {
			double s = 0;
			for (uint32_t m = 0; m < q; m++) s += Ra_YX[j][m] * XXi[m * q + l];
			Ra_bols[j][l] = s;
		}

	std::vector<double> Ra_s2(P, 0.0), Ra_g(P, 0.0);
	if (B_spectral) {
		spectralDecomposition(Ra_s2.data(), Ra_g.data());
		deallocMatrix(Ra_bols, P, (void*)1);
		_exportBLUP();
		return;
	}
	_startValues(Ra_bols, Ra_s2.data(), Ra_g.data());
	if (!B_fullRank) __verbose(1, NULL, "Skip EM part...\n");
	for (uint32_t j = 0; j < P; j++) {
		double R_s2 = Ra_s2[j], R_g = Ra_g[j];
		if (!B_quiet) __verbose(1, NULL, "sig2 [%g] sig2g [%g]\n", R_s2, R_g);
		if (R_g == 0) {
			double R_rss = Ra_yy[j];
			for (uint32_t l = 0; l < q; l++) R_rss -= Ra_bols[j][l] * Ra_YX[j][l];
			Ra_est[j][0] = R_s2;
			Ra_est[j][1] = 0;
			Ra_est[j][2] = _logL0(R_s2, R_rss);
			_olsFinal(j, Ra_bols[j]);
			continue;
		}
		if (B_ml) {
			if (B_fullRank) EM_ML(j, R_s2, R_g);
			NR_ML(j, R_s2, R_g);
		} else {
			double R_G = R_g, R_delta = R_s2 / R_g;
			if (B_fullRank) EM_REML(j, R_G, R_delta);
			if (std::isnan(R_G) || std::isnan(R_delta)) {
				Ba_failed[j] = 1;
				continue;
			}
			AI_REML(j, R_G, R_delta);
		}
	}
	deallocMatrix(Ra_bols, P, (void*)1);
	if (anyFailed()) {
		/* the phenotypes whose iterative fit failed get the spectral
		 * estimates: the same REML (ML) maximum, found by Newton's method
		 * on the eigenbasis of the relatedness, so the estimates can be
		 * used as they are; the switch is shown with --verbose.  Without
		 * the spectral fit (--nospecdcmp) the estimates are the moment
		 * start values, which no fit confirmed: that is a warning */
		std::vector<uint32_t> Na_refit;
		for (uint32_t j = 0; j < P; j++)
			if (Ba_failed[j]) Na_refit.push_back(j);
		B_spectral = 1;
		spectralDecomposition(Ra_s2.data(), Ra_g.data());
		const char* S_iter = B_ml ? "Newton-Raphson" : "average-information";
		for (uint32_t j : Na_refit) {
			if (OPT_ENABLED(nospecdcmp))
				LOGwarn(NULL, "[%d]th phenotype failed to converge by the %s fit, and --nospecdcmp keeps the "
					"spectral fit from replacing it: its estimates are the moment start values, not a fit, and "
					"should not be used (run without --nospecdcmp, or with --specdcmp)\n", (int)j + 1, S_iter);
			else
				__verbose(1, NULL, "[%d]th phenotype did not converge by the %s fit; the spectral fit (the same "
					"%s maximum, found on the eigenbasis of the relatedness) gave its estimates, which can be "
					"used\n", (int)j + 1, S_iter, B_ml ? "ML" : "REML");
		}
	}
	_exportBLUP();
}

/* Trace of the projection Pv = diag(v) - diag(v) Xr' L Xr diag(v) */
static double tracePv(const double* v, double** Ra_Xr, const std::vector<double>& L, uint32_t n, uint32_t q)
{
	double t = 0;
	for (uint32_t k = 0; k < n; k++) t += v[k];
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m < q; m++) {
			double s = 0;
			for (uint32_t k = 0; k < n; k++) s += Ra_Xr[l][k] * v[k] * v[k] * Ra_Xr[m][k];
			t -= L[m * q + l] * s;
		}
	return t;
}

/* z' Pv z */
static double quadPv(const double* v, const double* z, double** Ra_Xr, const std::vector<double>& L,
	uint32_t n, uint32_t q)
{
	double t = 0;
	std::vector<double> c(q, 0.0);
	for (uint32_t k = 0; k < n; k++) t += v[k] * z[k] * z[k];
	for (uint32_t l = 0; l < q; l++) {
		double s = 0;
		for (uint32_t k = 0; k < n; k++) s += Ra_Xr[l][k] * v[k] * z[k];
		c[l] = s;
	}
	for (uint32_t l = 0; l < q; l++)
		for (uint32_t m = 0; m < q; m++) t -= c[l] * L[l * q + m] * c[m];
	return t;
}

/* An EM step of length R_tV to the estimates (a, b) that is within a few
 * units of their last digit: the iteration has settled where rounding
 * alone moves it, so further steps (--emcount may ask for millions) cannot
 * change the estimates the fit goes on from */
static bool emSettled(double R_tV, double a, double b)
{
	return R_tV <= 8.0 * DBL_EPSILON * sqrt(a * a + b * b);
}

/* An EM step that moves the variance components (sig2, sig2g) by less
 * than R_thr (--aithr, the average-information fit's own convergence
 * criterion) of their size changes nothing the fit goes on from.  Towards
 * a boundary (sig2g near 0) the EM creeps on for ever by steps of that
 * size while its other measure, the step in (sig2g, sig2 / sig2g), stays
 * large; the average-information or spectral fit takes over from there */
static bool emStill(double R_s2a, double R_ga, double R_s2b, double R_gb, double R_thr)
{
	double R_d = sqrt((R_s2b - R_s2a) * (R_s2b - R_s2a) + (R_gb - R_ga) * (R_gb - R_ga));
	return R_d <= R_thr * sqrt(R_s2b * R_s2b + R_gb * R_gb);
}

void cEmAiAnalysisV2::EM_REML(uint32_t j, double& R_G, double& R_delta)
{
	uint32_t n = N_samp, q = N_fix;
	int N_it = N_emCount - 1;
	xSol X(n, q);
	for (int it = 0; it < N_it; it++) {
		_solve(j, R_delta, X);
		double R_tr = tracePv(X.v.data(), Ra_Xr, X.L, n, q);
		double R_pp = 0;
		for (uint32_t k = 0; k < n; k++) R_pp += X.p[k] * X.p[k];
		double R_G2 = X.R_Q / ((double)n - q);
		double R_d2 = R_delta + R_delta * R_delta * (R_pp / R_G - R_tr) / n;
		double R_ll = _logL(R_G, R_delta, X.R_logdetB, X.R_Q);
		double R_tV = sqrt((R_G2 - R_G) * (R_G2 - R_G) + (R_d2 - R_delta) * (R_d2 - R_delta));
		if (!B_quiet)
			__verbose(1, NULL, "(sig2) %g (sig2g) %g (logL) %g (tV) %g\n", R_G2 * R_d2, R_G2, R_ll, R_tV);
		bool B_still = emStill(R_G * R_delta, R_G, R_G2 * R_d2, R_G2, R_aiThr);
		R_G = R_G2;
		R_delta = R_d2;
		if (emSettled(R_tV, R_G2, R_d2) || B_still) break;
	}
}

void cEmAiAnalysisV2::AI_REML(uint32_t j, double R_G, double R_delta)
{
	uint32_t n = N_samp, q = N_fix;
	double R_thr = R_aiThr;
	bool B_conv = false, B_forced = false;
	xSol X(n, q);
	std::vector<double> Ra_tmp(n);
	for (int i = 0;; ) {
		_solve(j, R_delta, X);
		if (B_conv || B_forced) {
			Ra_est[j][2] = B_forced ? KORVAN_NAN : _logL(R_G, R_delta, X.R_logdetB, X.R_Q);
			_finalise(j, R_G, R_delta, X);
			return;
		}
		if (i == 29 && OPT_ENABLED(forceconv)) {
			LOGwarn(NULL, "[%d]th phenotype was forcely converged\n", (int)j);
			B_forced = true;
			continue;
		}
		/* Scores and average information in (G, delta) */
		double R_tr = tracePv(X.v.data(), Ra_Xr, X.L, n, q);
		double R_pp = 0;
		for (uint32_t k = 0; k < n; k++) R_pp += X.p[k] * X.p[k];
		double R_pPp = quadPv(X.v.data(), X.p.data(), Ra_Xr, X.L, n, q);
		double R_Q = X.R_Q, R_G2 = R_G * R_G;
		double s_G = -0.5 * (((double)n - q) / R_G - R_Q / R_G2);
		double s_d = -0.5 * (R_tr - R_pp / R_G);
		double A11 = 0.5 * R_Q / (R_G2 * R_G), A12 = 0.5 * R_pp / R_G2, A22 = 0.5 * R_pPp / R_G;
		double R_det = A11 * A22 - A12 * A12;
		double R_Gn = R_G + (A22 * s_G - A12 * s_d) / R_det;
		double R_dn = R_delta + (A11 * s_d - A12 * s_G) / R_det;
		if (!(R_Gn > 0) || !(R_dn > 0)) {
			/* the EM step instead */
			R_Gn = R_Q / ((double)n - q);
			R_dn = R_delta + R_delta * R_delta * (R_pp / R_G - R_tr) / n;
		}
		double R_rho = sqrt((R_Gn - R_G) * (R_Gn - R_G) + (R_dn - R_delta) * (R_dn - R_delta)) /
			sqrt(R_Gn * R_Gn + R_dn * R_dn);
		if (R_rho < R_thr) B_conv = true;
		if (std::isnan(R_dn) || std::isnan(R_Gn) || !(R_dn > 0) || !(R_Gn > 0)) break;
		if (!B_quiet) __verbose(1, NULL, "(sig2) %g (sig2g) %g (tV) %g\n", R_Gn * R_dn, R_Gn, R_rho);
		i++;
		R_G = R_Gn;
		R_delta = R_dn;
		if (i > 29 && !OPT_ENABLED(nostop) && !B_conv) break;
	}
	/* run() refits by the spectral method and says so */
	Ba_failed[j] = 1;
}

void cEmAiAnalysisV2::EM_ML(uint32_t j, double& R_sig2, double& R_sig2g)
{
	uint32_t n = N_samp, q = N_fix;
	int N_it = N_emCount;
	xSol X(n, q);
	for (int it = 0; it < N_it; it++) {
		_solve(j, R_sig2 / R_sig2g, X);
		double S1 = 0, S0 = 0, S1d = 0, S0d = 0;
		for (uint32_t k = 0; k < n; k++) {
			double V = R_sig2g * Ra_d[k] + R_sig2, r2 = X.rt[k] * X.rt[k] / (V * V);
			S1 += r2;
			S0 += 1.0 / V;
			S1d += Ra_d[k] * r2;
			S0d += Ra_d[k] / V;
		}
		double R_s2n = R_sig2 + R_sig2 * R_sig2 * (S1 - S0) / n;
		double R_gn = R_sig2g + R_sig2g * R_sig2g * (S1d - S0d) / n;
		double R_tV = sqrt((R_sig2g - R_gn) * (R_sig2g - R_gn) + (R_sig2 - R_s2n) * (R_sig2 - R_s2n));
		if (!B_quiet) __verbose(1, NULL, "(sig2) %g (sig2g) %g (tV) %g\n", R_s2n, R_gn, R_tV);
		bool B_still = emStill(R_sig2, R_sig2g, R_s2n, R_gn, R_aiThr);
		R_sig2 = R_s2n;
		R_sig2g = R_gn;
		if (emSettled(R_tV, R_s2n, R_gn) || B_still) break;
	}
}

void cEmAiAnalysisV2::NR_ML(uint32_t j, double R_sig2, double R_sig2g)
{
	uint32_t n = N_samp, q = N_fix;
	double R_G = R_sig2g, R_delta = R_sig2 / R_sig2g;
	bool B_conv = false;
	xSol X(n, q);
	for (int it = 0; it < 31; it++) {
		_solve(j, R_delta, X);
		if (B_conv) {
			Ra_est[j][2] = _logL(R_G, R_delta, X.R_logdetB, X.R_Q);
			_finalise(j, R_G, R_delta, X);
			return;
		}
		if (it == 30) break;
		double s1 = X.R_Q, s2 = 0, s3 = quadPv(X.v.data(), X.p.data(), Ra_Xr, X.L, n, q);
		double tC = 0, tC2 = 0;
		for (uint32_t k = 0; k < n; k++) {
			s2 += X.p[k] * X.p[k];
			tC += X.v[k];
			tC2 += X.v[k] * X.v[k];
		}
		double G2 = R_G * R_G;
		double O = n / (2 * G2) - s1 / (G2 * R_G), R = -s2 / (2 * G2), J = 0.5 * tC2 - s3 / R_G;
		double R_det = O * J - R * R;
		if (R_det == 0) {
			__verbose(1, NULL, "NR-ML error, not invertiable II\n");
			break;
		}
		double gG = -(double)n / (2 * R_G) + s1 / (2 * G2), gd = -0.5 * tC + s2 / (2 * R_G);
		double R_dn = R_delta + (R * gG - O * gd) / R_det;
		double R_Gn = R_G - (J * gG - R * gd) / R_det;
		double R_tV = sqrt((R_Gn - R_G) * (R_Gn - R_G) + (R_dn - R_delta) * (R_dn - R_delta));
		if (std::isnan(R_tV) || std::isnan(R_dn) || std::isnan(R_Gn) || !(R_dn > 0) || !(R_Gn > 0)) break;
		if (!B_quiet) __verbose(1, NULL, "(sig2) %g (sig2g) %g (tV) %g\n", R_Gn * R_dn, R_Gn, R_tV);
		if (R_tV < 1e-5) B_conv = true;
		R_G = R_Gn;
		R_delta = R_dn;
	}
	/* run() refits by the spectral method and says so */
	Ba_failed[j] = 1;
}

/*
 * Spectral fit
 */

void cEmAiAnalysisV2::spectralDecomposition(const double* Ra_sig2, const double* Ra_sig2g)
{
	uint32_t n = N_samp, q = N_fix, P = N_phe, m = n > q ? n - q : 0;
	if (OPT_ENABLED(nospecdcmp)) {
		LOGwarn(NULL, "--nospecdcmp defined, use initial guess\n");
		for (uint32_t j = 0; j < P; j++) {
			Ra_est[j][0] = Ra_sig2[j];
			Ra_est[j][1] = Ra_sig2g[j];
			Ra_est[j][2] = KORVAN_NAN;
		}
	} else {
		/* The profiled likelihood in delta = sig2 / sig2g.  Its sums over
		 * the eigenvalues l_i of S K S on the n - q dimensions S = I -
		 * X'(XX')^-1 X keeps (W_i = l_i + delta, eta = the phenotype in
		 * that basis) are forms of the REML projection P = V^-1 - V^-1 X'
		 * (X V^-1 X')^-1 X V^-1 at V = K + delta I, which the eigenbasis
		 * of K gives in O(n q^2) without a matrix of order n:
		 *   sum eta^2 / W = y'Py, sum eta^2 / W^2 = |Py|^2,
		 *   sum eta^2 / W^3 = (Py)' P (Py), sum 1 / W = tr P,
		 *   sum 1 / W^2 = tr P^2, sum log W = sum_k log(d_k + delta) +
		 *   log det X V^-1 X' - log det X X' */
		__verbose(0, NULL, "Step 1/2...\r");
		xSol X(n, q);
		auto H_sums = [&](uint32_t j, double R_dl, double& A1, double& A2, double& A3, double& B1, double& B2,
			double& R_lw) {
			_solve(j, R_dl, X);
			A1 = X.R_Q;
			A2 = 0;
			for (uint32_t k = 0; k < n; k++) A2 += X.p[k] * X.p[k];
			A3 = quadPv(X.v.data(), X.p.data(), Ra_Xr, X.L, n, q);
			B1 = B2 = R_lw = 0;
			if (B_ml) return;
			B1 = tracePv(X.v.data(), Ra_Xr, X.L, n, q);
			/* tr P^2 = sum v^2 - 2 tr(B^-1 C3) + tr((B^-1 C2)^2), Cr =
			 * Xr diag(v^r) Xr' */
			std::vector<double> C2(q * q), C3(q * q), M2(q * q, 0.0);
			for (uint32_t l = 0; l < q; l++)
				for (uint32_t c = 0; c <= l; c++) {
					double s2 = 0, s3 = 0;
					for (uint32_t k = 0; k < n; k++) {
						double v2 = X.v[k] * X.v[k], t = Ra_Xr[l][k] * Ra_Xr[c][k] * v2;
						s2 += t;
						s3 += t * X.v[k];
					}
					C2[l * q + c] = C2[c * q + l] = s2;
					C3[l * q + c] = C3[c * q + l] = s3;
				}
			double R_v2 = 0, R_t3 = 0, R_t22 = 0;
			for (uint32_t k = 0; k < n; k++) R_v2 += X.v[k] * X.v[k];
			for (uint32_t l = 0; l < q; l++)
				for (uint32_t c = 0; c < q; c++) {
					R_t3 += X.L[l * q + c] * C3[c * q + l];
					double t = 0;
					for (uint32_t u = 0; u < q; u++) t += X.L[l * q + u] * C2[u * q + c];
					M2[l * q + c] = t;
				}
			for (uint32_t l = 0; l < q; l++)
				for (uint32_t c = 0; c < q; c++) R_t22 += M2[l * q + c] * M2[c * q + l];
			B2 = R_v2 - 2 * R_t3 + R_t22;
			for (uint32_t k = 0; k < n; k++) R_lw += log(Ra_d[k] + R_dl);
			R_lw += X.R_logdetB - R_ldXX;
		};
		__verbose(0, NULL, "Step 2/2...\r");
		for (uint32_t j = 0; j < P; j++) {
			double R_delta = 1, A1 = 0, R_ll = 0, R_dPrev = 1, R_llPrev = 0;
			bool B_prevClamp = false, B_stop = false, B_prev = false;
			for (int it = 0; it < 99; it++) {
				double A2 = 0, A3 = 0, B1 = 0, B2 = 0, R_lw = 0;
				H_sums(j, R_delta, A1, A2, A3, B1, B2, R_lw);
				double g, c;
				if (B_ml) {
					/* exact maximum-likelihood forms: the log-determinant
					 * runs over all eigenvalues of K */
					for (uint32_t k = 0; k < n; k++) {
						double W = R_delta + Ra_d[k];
						B1 += 1 / W;
						B2 += 1 / (W * W);
						R_lw += log(W);
					}
					R_ll = 0.5 * (n * (log(n / (2 * M_PI)) - 1 - log(A1)) - R_lw);
					g = 0.5 * (n * A2 / A1 - B1);
					c = 0.5 * B2 - n * (A3 / A1 - 0.5 * (A2 / A1) * (A2 / A1));
				} else {
					R_ll = 0.5 * (m * (log(m / (2 * M_PI)) - 1 - log(A1)) - R_lw);
					g = 0.5 * (m * A2 / A1 - B1);
					c = 0.5 * B2 - m * (A3 / A1 - 0.5 * (A2 / A1) * (A2 / A1));
				}
				/* A step that lowered the log-likelihood went too far (the
				 * quadratic model is poor far from the maximum): halve it */
				if (B_prev && R_ll < R_llPrev && fabs(R_delta - R_dPrev) >= 1e-5) {
					R_delta = R_dPrev + 0.5 * (R_delta - R_dPrev);
					B_prevClamp = false;
					continue;
				}
				/* Newton's step where the log-likelihood is concave, else a
				 * doubling or halving of delta uphill */
				double R_cand = c < 0 ? R_delta - g / c : (g > 0 ? 2 * R_delta : 0.5 * R_delta);
				if (fabs(R_cand - R_delta) < 1e-5 || B_prevClamp) {
					B_stop = true;
					break;
				}
				B_prevClamp = false;
				if (R_cand < 0.01 || std::isnan(R_cand)) {
					R_cand = 0.01;
					B_prevClamp = true;
				} else if (R_cand > 100) {
					R_cand = 100;
					B_prevClamp = true;
				}
				if (B_prevClamp) __verbose(1, NULL, "Too distant(%g) delta value, it will be clamped\n", R_cand);
				B_prev = true;
				R_dPrev = R_delta;
				R_llPrev = R_ll;
				R_delta = R_cand;
			}
			if (!B_stop) __halt("spectralDecomposition", "Cannot converged");
			double R_g = A1 / (B_ml ? (double)n : (double)m);
			Ra_est[j][0] = R_delta * R_g;
			Ra_est[j][1] = R_g;
			/* the profiled forms are the full log-likelihoods of the fitted
			 * model; REML's design term is that of the caller's design */
			Ra_est[j][2] = R_ll + R_llW + (B_ml ? 0.0 : 0.5 * (R_ldXX0 - R_ldXX));
			__verbose(1, NULL, "Spectral decomposition succeeded : sig2 (%g) sig2g (%g) logL (%g)\n",
				Ra_est[j][0], Ra_est[j][1], Ra_est[j][2]);
		}
	}
	/* Predictions and fixed effects at the spectral estimates, every
	 * phenotype, so that a record, its b and its BLUP always belong
	 * together */
	for (uint32_t j = 0; j < P; j++) _predict(j, Ra_est[j][0], Ra_est[j][1]);
	for (uint32_t j = 0; j < N_flag; j++) Ba_failed[j] = 0;
	__verbose(1, NULL, "Spectral decomposition complete\n");
}

/*
 * Estimate variances
 */

int cEmAiAnalysisV2::getEst()
{
	uint32_t n = N_samp, q = N_fix;
	__verbose(1, NULL, "Get estimates from model...\n");
	std::vector<double> h(n), M(q * q), Mi(q * q), G1(q * q), G3(q * q);
	for (uint32_t j = 0; j < N_phe; j++) {
		double* E = Ra_est[j];
		double s2 = E[0], sg = E[1], lam = sg / s2;
		for (uint32_t k = 0; k < n; k++) h[k] = 1.0 / (lam * Ra_d[k] + 1.0);
		/* M = Xr diag(h) Xr', G1 = Xr diag(h^2 d) Xr', G3 = Xr diag(h^3 d^2) Xr' */
		for (uint32_t l = 0; l < q; l++)
			for (uint32_t c = 0; c <= l; c++) {
				double a = 0, b = 0, e = 0;
				for (uint32_t k = 0; k < n; k++) {
					double x = Ra_Xr[l][k] * Ra_Xr[c][k], hk = h[k], dk = Ra_d[k];
					a += x * hk;
					b += x * hk * hk * dk;
					e += x * hk * hk * hk * dk * dk;
				}
				M[l * q + c] = M[c * q + l] = a;
				G1[l * q + c] = G1[c * q + l] = b;
				G3[l * q + c] = G3[c * q + l] = e;
			}
		invSymSmall(M.data(), q, Mi.data(), NULL, N_samp);
		/* P = diag(h) - diag(h) Xr' M^-1 Xr diag(h); t1 = tr(P D) and
		 * t2 = tr(P D P D), the information of lambda */
		double t1 = 0, t2 = 0;
		for (uint32_t k = 0; k < n; k++) {
			double hd = h[k] * Ra_d[k];
			t1 += hd;
			t2 += hd * hd;
		}
		double R_trMG1 = 0, R_trMG3 = 0, R_trMGMG = 0;
		std::vector<double> MG(q * q, 0.0);
		for (uint32_t l = 0; l < q; l++)
			for (uint32_t c = 0; c < q; c++) {
				double s = 0;
				for (uint32_t k = 0; k < q; k++) s += Mi[l * q + k] * G1[k * q + c];
				MG[l * q + c] = s;
			}
		for (uint32_t l = 0; l < q; l++) {
			R_trMG1 += MG[l * q + l];
			for (uint32_t c = 0; c < q; c++) {
				R_trMG3 += Mi[l * q + c] * G3[c * q + l];
				R_trMGMG += MG[l * q + c] * MG[c * q + l];
			}
		}
		t1 -= R_trMG1;
		t2 += -2 * R_trMG3 + R_trMGMG;
		for (uint32_t l = 0; l < N_fixAll; l++) E[8 + 2 * l] = E[9 + 2 * l] = KORVAN_NAN;
		std::vector<double> Ra_b(q), Ra_bo(q), Ra_vo(q);
		for (uint32_t l = 0; l < q; l++) Ra_b[l] = Ra_beta[j][_fx(l)];
		_ownUnits(Ra_b.data(), Mi.data(), s2, Ra_bo.data(), Ra_vo.data());
		for (uint32_t l = 0; l < q; l++) {
			E[8 + 2 * _fx(l)] = Ra_bo[l];
			E[9 + 2 * _fx(l)] = Ra_vo[l];
		}
		double I11 = ((double)n - q) / (2 * s2 * s2), I12 = t1 / (2 * s2), I22 = t2 / 2;
		double R_det = I11 * I22 - I12 * I12, V11, V22, V12;
		if (R_det != 0) {
			V11 = I22 / R_det;
			V22 = I11 / R_det;
			V12 = -I12 / R_det;
		} else {
			double Ia[4] = { I11, I12, I12, I22 }, Io[4];
			invSymSmall(Ia, 2, Io, NULL);
			if (std::isnan(Io[0])) __halt("getEst", "Can't get determinant of varcov mat of sigma, maybe error?");
			V11 = Io[0];
			V22 = Io[3];
			V12 = Io[1];
		}
		E[3] = V11;
		E[4] = lam * lam * V11 + 2 * V12 * sg + V22 * s2 * s2;
		E[5] = sg / (sg + s2);
		double R_f = s2 / (sg + s2);
		E[6] = R_f * R_f * R_f * R_f * V22;
		E[7] = V11 + E[4] + 2 * (lam * V11 + V12 * s2);
	}
	return 0;
}

/*
 * Predictions
 */

void cEmAiAnalysisV2::_exportBLUP()
{
	if (!OPT_ENABLED(makeblup) || B_noExport) return;
	const char* S_name = B_spectral ? "SD.blup" : (B_ml ? "NR.blup" : "AI.blup");
	LOGoutput(NULL, "BLUP is exported to [%s.%s]\n", OPT_STRING(out), S_name);
	std::vector<std::string> Sa_col;
	std::vector<double*> Ra_col;
	std::vector<_xPheno>& Xa_p = Cp_IO->getPhenoInfo();
	for (uint32_t j = 0; j < N_phe; j++) {
		std::string S_p = j < Xa_p.size() ? Xa_p[j].S_name : std::to_string(j + 1);
		Sa_col.push_back("BLUP_" + S_p);
		Ra_col.push_back(Ra_blup[j]);
		Sa_col.push_back("PRED_" + S_p);
		Ra_col.push_back(Ra_pred[j]);
	}
	exportSampleMatrix(S_name, Cp_IO, Ba_mask, 1, (uint32_t)Sa_col.size(), Sa_col, Ra_col.data());
}

} // namespace PRAXEL
