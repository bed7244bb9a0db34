// Null polygenic model and score test (--scoretest, --heritability,
// --makeblup).
//
// cTestScoreAnalysis's constructor does the whole null-model work: it keeps
// the samples without a missing phenotype or covariate, restricts the
// relatedness matrix to them (identity when the relatedness result holds
// none), eigendecomposes it (family by family under --kinship, through the
// decomposition cache), fits the variance components of every phenotype
// (analyses/emai.h; a spectral refit when the iterative fit fails) and
// writes the estimate table "poly.est.res" (not with --est).  Its fit
// (Cp_anaEmAi, getFit) is handed on to the family QLS and gene-level tests
// and lives as long as the model.
//
// run() is the score test of every variant against the first phenotype:
// with V = sig2g K + sig2 I at the fitted values and b the generalised-
// least-squares fixed effects, U = g' V^-1 (y - X'b) and the statistic
// U^2 / g' P g (P the REML projection), on 1 degree of freedom; with
// --kinship also a generalised statistic whose variance is estimated from
// per-family contributions; with --lrt a likelihood-ratio test of the model
// refitted with the variant (1 degree of freedom); with --sampleweight V =
// sig2g K + sig2 W^-1.  Genotypes are read in variant blocks; without
// --kinship each block is multiplied by the Cholesky factor L of V^-1
// (V^-1 = L L', formed once from the eigendecomposition) as one product
// that skips the zero triangle, with --kinship it is rotated to the
// eigenbasis (block x E'); the right operand is packed once for all
// blocks, the blocks run on the worker pool, each thread writing only the
// records of its own variants, so the table is the same for any thread
// count.  Costs: the decomposition O(N^3) once, then N^2 flops a variant
// (2 N^2 with --kinship).
#ifndef KORVAN_ANALYSES_SCORE_H
#define KORVAN_ANALYSES_SCORE_H

#include "global/analysis.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PRAXEL {

class cFamStrAnalysis;
class cEmAiAnalysisV2;

/* Result of one variant */
struct xScoreRes {
	uint32_t	N_miss;
	double		R_statGen, R_pGen;
	double		R_statRao, R_pRao;
	double		R_statLrt, R_pLrt;
};

class cTestScoreAnalysis : public cAnalysis
{
	cAnalysis*			Cp_anaCorr;
	cFamStrAnalysis*	Cp_anaFamStr;
	char				B_reml;
	uint32_t			N_anaSamp;	/* N, analysed samples */
	char*				Ba_mask;	/* per dataset sample, 1 excluded */
	std::vector<uint32_t>	Na_anaIdx;	/* dataset index of each analysed sample */
	double**			Ra_cor;		/* N x N restricted relatedness, full rows */
	bool				B_ownCor;	/* Ra_cor is a copy (else the caller's matrix itself) */
	double**			Ra_Y;		/* P x N */
	double**			Ra_X;		/* (covariates + 2) x N: intercept, covariates, spare */
	uint32_t			N_fix;		/* covariates + 1 */
	double**			Ra_eVec;	/* N x N, row k = k-th eigenvector */
	double*				Ra_eVal;
	double*				Ra_eValRaw;	/* the eigenvalues before their cut to 0, or NULL */
	std::vector<uint32_t>	Na_fam;	/* family number per analysed sample (--kinship) */
	/* --sampleweight: sqrt(w) per analysed sample; the eigen-decomposition
	 * is then that of W^1/2 K W^1/2 and genotypes, residual and design are
	 * scaled by W^1/2 before the rotation (empty without weights) */
	std::vector<double>	Ra_sw;
	std::vector<double>	Ra_raoStat;	/* for the adjusted-p table */
	bool				B_keepE = false;	/* see keepBasis() */

	void		_build(double** Ra_full, const char* S_func);
	void		_test0();
public:
	/* The fitted variance-component model (NULL without analysed samples) */
	cEmAiAnalysisV2*	Cp_anaEmAi;

	cTestScoreAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cFamStrAnalysis* Cp_inpFamStr, char B_reml_inp);
	/* The same on a given samples x samples relatedness matrix (full rows,
	 * data order; NULL for the identity), not owned */
	cTestScoreAnalysis(cIO* Cp_inpIO, double** Ra_fullCor, cFamStrAnalysis* Cp_inpFamStr, char B_reml_inp);
	~cTestScoreAnalysis();
	void	run();
	cEmAiAnalysisV2*	getFit() { return Cp_anaEmAi; }
	/* The eigenvalues of the fit's basis as the decomposition made them,
	 * before the negative and negligible ones were set to 0 (NULL when
	 * the decomposition came from the cache, family by family, or was
	 * released) */
	const double*	getRawEigenValues() const { return Ra_eVec ? Ra_eValRaw : NULL; }
	/* Frees the N x N matrices (the relatedness copy, the eigenvectors, the
	 * fit's own) once the model is only read for its fit: the estimates,
	 * BLUP and predictions stay, run() is no longer possible */
	void	releaseRelatedness();
	/* Set before run(): the eigenbasis is read after run() (the gene tests
	 * on the fit's basis), so run() keeps the eigenvectors */
	void	keepBasis(bool B_keep) { B_keepE = B_keep; }
	uint32_t	sizeAnalysed() const { return N_anaSamp; }
};

} // namespace PRAXEL

#endif
