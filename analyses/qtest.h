// Q-test of genes and gene sets against one continuous phenotype (--qtest).
//
// The residuals of the null model (phenotype on an intercept and the
// covariates, least squares) are regressed jointly on a gene's variants
// (or, with --qtestclump, on the unclumped variants and the sums of clumps
// of correlated ones); from the coefficients b and their covariance V come
// three p-values: Q1, the 1-df test of the inverse-variance weighted sum of
// b; Q2, the gamma-method combination of the eigen-components of b under V
// with the soft truncation threshold --qteststt; Q3, the minimum of Q1's
// p, the p of the residual part of Q2 and nine two-term chi-square
// mixtures of the two statistics, calibrated by a fixed table of its null
// distribution.  run() tests every gene ("qtest.res") and, with --geneset,
// every gene set ("gs.qtest.res"), plus the optional per-set files
// "<set>.qtest.beta", "<set>.qtest.cov" and "<set>.clumped.mat" (set names
// checked as file-name components before anything is written).
//
// Guarantees: a gene's values do not depend on the thread count (genes are
// spread over the pool in contiguous ranges and rows are written in name
// order by the main thread).  Cost per gene of m variants over n samples:
// O(m^2 n) for the joint fit, O(m^3) for the decompositions; genotypes of a
// gene are read through one variant block when its variants span at most
// a block, else by one pass over the sample rows; a dataset of dosages is
// tested on its dosages.
#ifndef KORVAN_ANALYSES_QTEST_H
#define KORVAN_ANALYSES_QTEST_H

#include "global/analysis.h"
#include "global/settings_genetest.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace PRAXEL {

class cPPPAnalysisV2;
class cSetManagerAnalysis;
class cFemmaAnalysis;

/* A least-squares fit of n observations on p predictors */
struct _xRegression {
	std::vector<double>	Ra_resid;	/* n residuals */
	std::vector<double>	Ra_coefCov;	/* p x p coefficient covariance, full rows */
	std::vector<double>	Ra_beta;	/* p coefficients */
};

/* Gamma shape a of the gamma method for K p-values and threshold STT: the
 * a = k / 199 (k = 0..199) with the smallest |1 - G_{Ka}(K q_a) - STT|,
 * q_a the quantile at 1 - STT of the gamma distribution of shape a */
double	getA(uint32_t N_K, double R_stt);

/* Upper tails of the nine mixtures w Q1 + (1 - w) c (w = 0.1 .. 0.9) of
 * two one-df chi-square terms weighted w and 1 - w, at their observed
 * values, each accurate relative to its size; into Ra_p[0..8] (NaN where
 * the value is not a number, 0 where it is infinite) */
void	qtestMixtureTails(double R_q1, double R_c, double* Ra_p);

/* Combined p3 from the minimum p-value, through the null table */
double	qtestMinP(double R_pmin);

class cQtestAnalysis : public cAnalysis
{
	const xQtestSettings	X_set;
	cPPPAnalysisV2*			Cp_anaPPP;
	cSetManagerAnalysis*	Cp_anaGS;
	cFemmaAnalysis*			Cp_anaFemma;	/* never used */
	double					R_stt;
	uint32_t				N_samp;			/* N */
	uint32_t				N_ana;			/* n */
	std::vector<char>		Ba_excl;		/* per dataset sample, 1 excluded */
	std::vector<uint32_t>	Na_keep;		/* data indices of the n samples */
	std::vector<double>		Ra_y;			/* phenotype of the n samples */
	std::vector<uint32_t>	Na_cov;			/* covariates of the null model (those
											 * the others span left out) */
	_xRegression*			Xp_null;
	/* Settings taken once */
	bool	B_clump, B_avail, B_makeBeta, B_betaCov, B_clGeno;
	bool	B_wFile, B_wBeta, B_noWeight;
	double	R_betaA, R_betaB;
	const double*	Ra_vrtWeight;			/* dataset weights, or null */
	std::map<uint32_t, double>	Xm_gammaA;	/* getA per K */
	std::mutex					H_gammaLock;

	double	_cachedA(uint32_t N_K);
	/* Allele counts of the variants (m rows of N values, variant-major,
	 * NaN missing): genotype calls, or the dosages of a dosage dataset */
	void	_gather(const std::vector<uint32_t>& Na_vrt, std::vector<double>& Ra_vals) const;
	/* Carrier signature of one value row over the kept samples */
	uint64_t	_signature(const double* Ra_g) const;
	/* Whether a value row holds one value over the kept samples with a
	 * value (the intercept holds such a variant: it is not tested) */
	bool	_isConstant(const double* Ra_g) const;
public:
	/* X_inpSet: the settings of the step (readQtestSettings) */
	cQtestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cSetManagerAnalysis* Cp_inpGS, cFemmaAnalysis* Cp_inpFemma,
		const xQtestSettings& X_inpSet);
	~cQtestAnalysis();
	void	run();

	/* Least squares of y (n values) on the p x n predictor rows X (row
	 * major, X[j * n + i]); null when X X' cannot be inverted or n <= p */
	static _xRegression*	regression(uint32_t N_n, const double* Ra_y, uint32_t N_p, const double* Ra_X);
	/* Weight of one variant / of a clump of variants */
	double	_getWeight(uint32_t N_vrt);
	double	_getWeight(const std::vector<uint32_t>& Na_vrts);
	/* Design of a set over the samples whose exclusion flag is 0: the
	 * intercept row, then one row per variable (k rows of n' values, row
	 * major); variable names and weights; writes "<set>.clumped.mat" with
	 * --makeclgeno.  Ra_vals: the set's value rows */
	void	_getClumpedGeno(const std::string& S_set, const std::vector<uint32_t>& Na_vrt,
				const double* Ra_vals, const std::vector<char>& Ba_ex, uint32_t N_n,
				std::vector<double>& Ra_D, std::vector<double>& Ra_w,
				std::vector<std::string>& Sa_names);
	/* Gamma-method p-value of b under V (k x k full rows); the statistic in
	 * *Rp_stat when given and a component is kept; NaN when none is */
	double	_decomp(const std::vector<double>& Ra_V, const std::vector<double>& Ra_b,
				uint32_t N_k, double* Rp_stat = NULL);
	/* The test of one set; p-values (Q1, Q2, Q3), variables after clumping,
	 * samples used, Q1 and Q2 statistics (NaN / untouched as not formed) */
	void	_doTest(const std::string& S_set, const std::vector<uint32_t>& Na_vrt,
				const double* Ra_vals, double* Ra_p, uint32_t& N_var, uint32_t& N_used,
				double& R_z1, double& R_z2);
};

} // namespace PRAXEL

#endif
