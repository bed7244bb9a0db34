// The polygenic variance-component model y = X'b + g + e, Var(g) = sig2g K,
// Var(e) = sig2 I, fitted per phenotype by REML (EM steps, then
// average-information steps) or ML (--ml: EM steps, then Newton-Raphson),
// with a spectral fit (a Newton search on delta = sig2 / sig2g over the
// eigen-decomposition of the projected relatedness) for --specdcmp and as the
// fallback of a fit that fails.  Built by the null polygenic model, the
// score test's likelihood-ratio refits and the multi-phenotype QLS.
//
// Every iteration works in the eigenvector basis of K (K = U' diag(d) U), in
// which Var(y) = sig2g (diag(d) + delta I) is diagonal: X U', U y and the
// cross products are formed once, an iteration costs O(n q^2) and the
// predictions one n x n product.  The inverse variances 1 / (d_k + delta)
// are used directly, so a relatedness matrix with zero eigenvalues (an
// empirical matrix of centred genotypes is one) is fitted as exactly as a
// full-rank one.
//
// With --sampleweight the residual covariance is sig2 W^-1 (W = diag(w),
// w_i the precision weight of sample i).  The fit runs on the transformed
// model W^1/2 y = W^1/2 X'b + g* + e*, Var(g*) = sig2g W^1/2 K W^1/2,
// Var(e*) = sig2 I, which has the same REML/ML estimates; the eigenbasis is
// that of W^1/2 K W^1/2 (a caller that gives an eigen-decomposition gives
// that one), the log-likelihood gains the Jacobian of the transform, and
// the BLUP and fitted rows are returned on the original scale.
//
// "logL" is the full log-likelihood of y at the reported estimates, the
// same definition whichever fit produced them (average information,
// Newton-Raphson, spectral, or least squares when sig2g is 0), so that it
// compares across runs and between the likelihood-ratio refits:
//   ML    -0.5 (n log 2 pi + log|V| + (y - X'b)' V^-1 (y - X'b))
//   REML  -0.5 ((n - q) log 2 pi + log|V| + log|X V^-1 X'| - log|X X'|
//               + y'Py),
// V = sig2g K + sig2 W^-1; REML is the density of n - q orthonormal error
// contrasts (it does not change with a reparametrisation of X).
//
// Results per phenotype: the estimate record (2q + 8 doubles: "sig2",
// "sig2g", "logL", "Var(sig2)", "Var(sig2g)", "h^2", "Var(h^2)",
// "Var(sig2+sig2g)", then "beta_%d" and "Var(beta_%d)" pairs; positions 3
// on are filled by getEst()), the BLUP of g and the fitted X'b of every
// sample, and the fixed effects b.  Single-threaded; nothing is shared.
#ifndef KORVAN_ANALYSES_EMAI_H
#define KORVAN_ANALYSES_EMAI_H

#include "global/analysis.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cStdMatrix;
class cDiagMatrix;
class cMatrix;
class cVector;

/* Names of the estimate-record positions before the fixed effects */
extern const char* const Sa_emaiEstName[8];

/* Inverse of a small symmetric positive semi-definite matrix (full rows,
 * N_sz x N_sz) of sums over N_terms terms (0: N_sz) by Cholesky, with its
 * log-determinant.  A column that is a combination of the columns before
 * it (its Cholesky pivot at or below N_sz x machine epsilon x
 * max(N_sz, N_terms) of its diagonal: rounding level) is left out: the
 * result is the inverse of the kept principal submatrix, zero in the rows
 * and columns left out (a generalised inverse, so every projection and
 * fitted value is that of the matrix without them), the log-determinant
 * that of the kept submatrix, --ginv is switched on, and *Bp_dep (when
 * given) marks them.  Non-finite entries give a NaN inverse */
void	invSymSmall(const double* Ra_A, uint32_t N_sz, double* Ra_inv, double* Rp_logdet, uint32_t N_terms = 0,
	std::vector<char>* Bp_dep = NULL);
/* Rows of a q x n design (row pointers) that are combinations of the rows
 * before them, in the sense of invSymSmall() over their cross products: a
 * constant covariate beside the intercept, Q2 = 2 Q1 + 1 beside Q1 */
std::vector<uint32_t>	redundantRows(double** Ra_X, uint32_t q, uint32_t n);
/* Whether row 0 of the q x n design is all 1 (an intercept) */
bool	interceptFirst(double** Ra_X, uint32_t q, uint32_t n);
/* Copies of the q rows, those after an intercept row 0 centred and scaled
 * (centreScaleRow() at the rounding level of an order-N_order fit; a
 * constant one 0): the rank decisions take these, so that a covariate's
 * offset and units never decide them */
std::vector<std::vector<double>>	centredRows(double** Ra_X, uint32_t q, uint32_t n, uint32_t N_order);
/* "intercept" for row 0 of a null design (intercept, then the dataset's
 * covariates), "covariate [NAME]" for the others */
std::string	designRowName(cIO* Cp_IO, uint32_t l);
/* redundantRows() with a warning naming each row left out */
std::vector<uint32_t>	warnRedundantRows(cIO* Cp_IO, double** Ra_X, uint32_t q, uint32_t n, const char* S_func);
/* 2 (R_ll1 - R_ll0), the likelihood-ratio statistic of a model of
 * log-likelihood R_ll1 against a model nested in it: the larger model's
 * maximum is never below the smaller one's, so a value below 0 within the
 * fits' convergence (1e-6 of |R_ll0|, at least 1e-6) is a tie, 0, and one
 * below that, or a NaN, is a fit that missed its maximum: NaN */
double	lrtStatistic(double R_ll0, double R_ll1);
/* Halts, naming the phenotype (and the covariate that completes the fit),
 * when the n values y are fitted exactly by the first rows of the null
 * design X (q x n): one value in every sample, or a residual sum of squares
 * at the rounding level of y'y (see invSymSmall()).  A model of such a
 * phenotype has no residual variance, every statistic divides by it */
void	haltExactFit(cIO* Cp_IO, double** Ra_X, uint32_t q, uint32_t n, const double* Ra_y, const char* S_pheno,
	const char* S_func);

/* Precision weights w_i (Var(e_i) = sig2 / w_i) of the n samples left in
 * by the mask (1 = left out; NULL keeps every sample), from the dataset's
 * --sampleweight values; empty without --sampleweight.  A sample without a
 * weight, or with one that is not a positive finite number, halts */
std::vector<double>	fitSampleWeights(cIO* Cp_IO, const char* Ba_mask, uint32_t n, const char* S_func);

struct xGemmArg;
/* C += op(A) op(B) on the worker pool: op(B) packed once, the rows of C
 * split between the threads; the sums do not depend on the split
 * (analyses/score.cpp) */
void		pooledProduct(const xGemmArg& X);

class cEmAiAnalysisV2 : public cAnalysis
{
	uint32_t	N_samp;		/* n, columns of X */
	uint32_t	N_fix;		/* q, rows of X the fit uses */
	/* The caller's rows: N_fixAll, of which Na_keep[l] is the l-th fitted
	 * (empty: all); a row that is a combination of the rows before it
	 * (redundantRows()) is left out of the fit, its fixed effect is 0 and
	 * its record entries NaN */
	uint32_t	N_fixAll;
	std::vector<uint32_t>	Na_keep;
	double**	Ra_Xc;		/* the kept rows of the caller's design, or NULL */
	/* With an intercept first, kept row l >= 1 of the fit is the caller's
	 * (x - Ra_xShift[l]) Ra_xScale[l] (utils/covscale.h), the fixed
	 * effects inside the fit in those units; empty otherwise */
	std::vector<double>	Ra_xShift, Ra_xScale;
	void		_dropRedundant(double** Ra_inp);
	/* The fixed effects b (q, the fit's units) and their variances s2
	 * diag(Cov) in the caller's units, Cov the q x q inverse information */
	void		_ownUnits(const double* Ra_b, const double* Ra_cov, double s2, double* Ra_bo, double* Ra_vo) const;
	uint32_t	_fx(uint32_t l) const { return Na_keep.empty() ? l : Na_keep[l]; }
	uint32_t	N_phe;		/* P */
	char		B_ownEigen;
	double**	Ra_U;		/* n x n, row k = k-th eigenvector */
	double*		Ra_d;		/* eigenvalues, descending */
	double		R_trDp;		/* sum of 1 / d_k over d_k > 0 */
	double**	Ra_K;		/* caller's relatedness rows, NULL when the caller
							 * gave the matrix to its decomposition */
	char		B_Ksym;		/* Ra_K holds lower-triangle rows */
	double**	Ra_X;		/* design of the fit, q x n (the caller's, or its weighted copy) */
	double**	Ra_X0;		/* caller's design, q x n */
	/* --sampleweight: sqrt(w_i) per sample (w_i the precision weight,
	 * Var(e_i) = sig2 / w_i), the owned weighted design and relatedness,
	 * and 0.5 sum log w_i (the log-likelihood term of the transform) */
	std::vector<double>	Ra_sw;
	double**	Ra_Xw;
	double**	Ra_Kw;
	double		R_llW;
	/* log det X X' of the caller's design and of the fitted one */
	double		R_ldXX0, R_ldXX;
	double**	Ra_Y;		/* P x n copy */
	double**	Ra_Xr;		/* X U', q x n */
	double**	Ra_a;		/* Y U', P x n */
	double**	Ra_XX;		/* X X', q x q full */
	double**	Ra_YX;		/* Y X', P x q */
	double*		Ra_yy;		/* per phenotype */
	char*		Ba_mask;	/* caller's sample mask (1 = left out) */
	char		B_fullRank;
	uint32_t	N_flag;		/* size of Ba_failed */
	int			N_emCount;	/* --emcount, 5 when not given */
	double		R_aiThr;	/* --aithr, 1e-8 when not given */

	void		_init(cMatrix& M_K, cStdMatrix* Mp_eVec, cDiagMatrix* Mp_eVal, const char* S_func);
	void		_copyY(double** Ra_src, uint32_t N_row);
	double		_K(uint32_t i, uint32_t j) const;
	/* The generalised-least-squares solution at delta: fills the caller's
	 * work arrays (see emai.cpp) */
	struct xSol;
	void		_solve(uint32_t j, double R_delta, xSol& X) const;
	void		_finalise(uint32_t j, double R_G, double R_delta, const xSol& X);
	void		_olsFinal(uint32_t j, const double* Ra_bols);
	void		_predict(uint32_t j, double R_sig2, double R_sig2g);
	void		_startValues(double** Ra_bols, double* Ra_s2, double* Ra_g);
	/* The full log-likelihood of phenotype rows at G = sig2g and delta =
	 * sig2 / sig2g from the quantities of a solution (log det of
	 * X V~^-1 X', V~ = V / G in the fitted model, and the quadratic form Q
	 * of its residual), ML or REML by --ml; and at sig2g = 0 from the
	 * residual sum of squares */
	double		_logL(double R_G, double R_delta, double R_logdetB, double R_Q) const;
	double		_logL0(double R_sig2, double R_rss) const;
public:
	/* Set by callers before run(): no per-iteration notices */
	char		B_quiet;
	/* Set by callers before run(): no prediction table (per-variant refits) */
	char		B_noExport;
	/* ML instead of REML; --ml after construction, a caller may set it
	 * before run() (the likelihood-ratio test compares ML fits) */
	char		B_ml;
	/* 1 = not (yet) fitted, one per phenotype */
	char*		Ba_failed;
	/* Fit by the spectral method */
	char		B_spectral;
	double**	Ra_est;		/* P x (2q + 8), q the caller's rows */
	double**	Ra_blup;	/* P x n */
	double**	Ra_pred;	/* P x n */
	double**	Ra_beta;	/* P x q */

	/* One phenotype; K square n x n (full or symmetric rows); the
	 * eigen-decomposition of K when the caller has it (not owned).  With
	 * the decomposition given, K may be a matrix of null rows: the
	 * start values then come from the eigenbasis (every other part of the
	 * fit works in it anyway) */
	cEmAiAnalysisV2(cIO* Cp_inpIO, cStdMatrix& M_X, cVector& V_y, cMatrix& M_K, char B_reml,
		char* Ba_inpMask, cStdMatrix* Mp_eVec = NULL, cDiagMatrix* Mp_eVal = NULL);
	/* Several phenotypes, one row of Y each */
	cEmAiAnalysisV2(cIO* Cp_inpIO, cStdMatrix& M_X, cStdMatrix& M_Y, cMatrix& M_K, char B_reml,
		char* Ba_inpMask, cStdMatrix* Mp_eVec = NULL, cDiagMatrix* Mp_eVal = NULL);
	~cEmAiAnalysisV2();
	void		run();
	/* Sampling variances, heritability and fixed-effect variances into the
	 * records; returns 0 */
	int			getEst();

	/* The iterations; each fits phenotype j from the two in/out values */
	void		EM_REML(uint32_t j, double& R_a, double& R_b);
	void		AI_REML(uint32_t j, double R_G, double R_delta);
	void		EM_ML(uint32_t j, double& R_sig2, double& R_sig2g);
	void		NR_ML(uint32_t j, double R_sig2, double R_sig2g);
	/* The spectral fit from per-phenotype start values */
	void		spectralDecomposition(const double* Ra_sig2, const double* Ra_sig2g);

	uint32_t	sizeSample() const { return N_samp; }
	uint32_t	sizeFixed() const { return N_fixAll; }
	/* Rows of the caller's design left out of the fit (see N_fixAll) */
	uint32_t	sizeDropped() const { return N_fixAll - N_fix; }
	bool		isDropped(uint32_t l) const;
	uint32_t	sizePheno() const { return N_phe; }
	uint32_t	sizeEst() const { return 2 * N_fixAll + 8; }
	bool		anyFailed() const;
	/* Frees the n x n matrices of the fit (its own eigenvectors and
	 * weighted relatedness) and forgets the caller's: the results (Ra_est,
	 * Ra_blup, Ra_pred, Ra_beta) stay, no fit or prediction can follow */
	void		releaseBasis();
	const double*	getEigenValues() const { return Ra_d; }
	double**	getEigenVectors() const { return Ra_U; }
private:
	void		_exportBLUP();
};

} // namespace PRAXEL

#endif
