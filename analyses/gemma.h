// Exact mixed-model association of every variant (--gemma).
//
// phenotype = intercept + covariates + beta x genotype + polygenic effect +
// error, the polygenic effect with covariance sig2g K (K the relatedness
// matrix of the analysed samples), the error sig2 I.  The constructor fits
// the null model once by maximum likelihood in the eigenbasis of K
// (analyses/gemma_engine.h): the analysed samples are those with the first
// phenotype and every covariate present.  run() gives each variant a score
// test at the null variance ratio, a Wald test at the variant's own REML
// ratio (the Lambda column) and a likelihood-ratio test between the ML fits
// with and without the variant (1 df), and writes "gemma.res".  A value
// that is not finite is written NA.
//
// Cost: the eigendecomposition O(n^3) once; the genotypes are rotated to
// the eigenbasis in blocks of variants as one matrix product (2 n^2 flops a
// variant); each fit then costs a few dozen evaluations of O(n (c+2)^2)
// that never touch the eigenvectors.  Variants are spread over the worker
// pool, each thread writing only its own results, so the table is the same
// for any thread count.
//
// _doTest is the single test of the gene-level analyses: no object state,
// the memoised engine, Newton iteration on the variance ratio with Brent's
// search as the fallback.
#ifndef KORVAN_ANALYSES_GEMMA_H
#define KORVAN_ANALYSES_GEMMA_H

#include "global/analysis.h"
#include "utils/vector.h"
#include "utils/matrices/std.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cDiagMatrix;

/* Result of one test */
struct _xFemmaRes {
	double		R_lambda;
	double		R_logL;
	double		R_fWald, R_pWald;
	double		R_fScore, R_pScore;
	double		R_statLrt, R_pLrt;
	int32_t		B_fail;		/* 1: no result */
	double		R_time;		/* milliseconds (per-variant tests) */
};

class cFemmaAnalysis : public cAnalysis
{
	cStdMatrix	M_UtW;		/* rotated null design, c x n */
	cVector		V_Uty;		/* rotated phenotype */
	double		R_lambda0;	/* null variance ratio (ML) */
	char*		Ba_mask;	/* per dataset sample, 1 analysed */
	cAnalysis*	Cp_anaCorr;
	uint32_t	N_row;		/* rows of a test's design: covariates + 2 */
	double**	Ra_eVec;	/* n x n, row k = k-th eigenvector */
	double*		Ra_pheno;	/* analysed phenotype values */
	uint32_t	N_anaSamp;	/* n */
	double**	Ra_X;		/* null design, c x n */
	cVector*	Vp_y;		/* rotated phenotype for the single test */
	cVector		V_y2;		/* its squares */
	cVector		V_eVal;		/* eigenvalues */
	double		R_logL0;	/* null log-likelihood (ML) */
	std::vector<uint32_t>	Na_idx;	/* dataset index of each analysed sample */

public:
	cFemmaAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cFemmaAnalysis();
	void	run();

	/* One test of the last design row (X: intercept, covariates, tested
	 * variable; columns the analysed samples in the order of the given
	 * decomposition).  N_flag -1 asks for lambda and the log-likelihood
	 * only */
	static void	_doTest(cStdMatrix& M_X, uint32_t N, uint32_t N_cov, double** Ra_vec,
		cDiagMatrix* Mp_D, double R_ll0, int N_flag, cVector* Vp_rotY, cVector& V_rotY2,
		_xFemmaRes* Xp_res);

	/* What the gene-level tests use */
	uint32_t	sizeAnalysed() const { return N_anaSamp; }
	const char*	getMask() const { return Ba_mask; }
	double**	getEigVec() { return Ra_eVec; }
	cVector&	getEigVal() { return V_eVal; }
	double		getLogL0() const { return R_logL0; }
	double		getLambda0() const { return R_lambda0; }
	cVector*	getRotY() { return Vp_y; }
	cVector&	getRotY2() { return V_y2; }
	const std::vector<uint32_t>&	getIndex() const { return Na_idx; }
	const double*	getPheno() const { return Ra_pheno; }
	cStdMatrix&	getRotDesign() { return M_UtW; }
	double**	getDesign() { return Ra_X; }

};

/* Pool thread function: slot {first, end, counter} */
int femma(int N_idx, void* Vp_shared, void* Vp_slot, void* Vp_res);

} // namespace PRAXEL

#endif
