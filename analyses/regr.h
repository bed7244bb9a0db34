// Per-variant linear and logistic regression (--regression).
//
// Every variant is tested against every phenotype by a regression of the
// phenotype on an intercept, the covariates, optional gene-environment
// products (--gxe) and the variant's genotype: least squares (weighted by
// --sampleweight) for a continuous first phenotype, logistic regression
// fitted by Newton-Raphson for a dichotomous one.  The result table is
// "linear.regr.res" or "logistic.regr.res"; --donull adds the null model
// ("beta0.*", "res0.*"), --adjust the multiple-testing tables.  With gene
// sets and --lasso or --pls the analysis fits whole genes instead
// (analyses/lasso.h); with --gxg it tests the product of two variants, one
// of each gene of a gene pair (analyses/regr_gxg.cpp).
//
// Guarantees: the values of a variant do not depend on the thread count
// (one fit routine serves both paths; only the row order differs: one
// thread writes variant by variant, several threads phenotype by
// phenotype).  Linear fits reuse the cross-products of the intercept and
// covariate rows computed once, so a variant costs O(ncol n); samples left
// out by --avail are subtracted from those sums.  Genotypes are read in
// tiles of consecutive variants through the variant-block access path.
// Every fit first decides the rank of its design (rankInverse): a genotype,
// GxE or pair product that the rows before it explain has no estimate and
// is NA, a covariate that the intercept and the covariates before it
// explain is left out (named once before the fits), so that no rounding
// error reads as a signal; residuals at rounding level give NA too.
//
// fitLogisticByNR is reentrant and keeps no state: the gene-level tests and
// the generalized MDR call it too.
#ifndef KORVAN_ANALYSES_REGR_H
#define KORVAN_ANALYSES_REGR_H

#include "global/analysis.h"
#include "utils/chol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cSetManagerAnalysis;
class cTableExporter;
class cVariantBlock;

class cRegrAnalysis : public cAnalysis
{
	uint32_t	N_pheno;
	char		B_linear;		/* 1: the first phenotype is continuous */
	double**	Ra_Y;			/* N_pheno rows of N_anaSamp values */
	double**	Ra_X;			/* N_col rows of N_anaSamp values (run()) */
	uint32_t	N_anaSamp;		/* samples kept for the analysis */
	uint32_t	N_col;			/* design rows: intercept, covariates,
								 * GxE products, genotype */
	int			N_type;			/* 0 linear, 2 logistic */
	char*		Ba_excl;		/* per dataset sample: 1 left out */
	cSetManagerAnalysis*	Cp_anaGS;
	uint32_t	N_cov;			/* C */
	uint32_t	N_gxe;			/* E */
	std::vector<uint32_t>	Na_keep;	/* data index of every kept sample */

	uint32_t	N_covRed;		/* covariates the intercept and the ones
								 * before them explain (_checkDesign) */
	std::vector<char>	Ba_fixRed;	/* per intercept and covariate row: 1
									 * when it is one of those */

	void		_makeX();
	/* Covariate row c (1..C) of the per-variant and pair fits holds
	 * (x - Ra_covShift[c-1]) Ra_covScale[c-1]: centred on its mean over the
	 * kept samples and scaled by the power of two nearest to 1 / its
	 * standard deviation (exact, and undone exactly in its coefficient),
	 * so that neither the rank decision nor the fits depend on the
	 * covariate's offset or units; a covariate whose spread is at rounding
	 * level of its values is constant, its row 0 (named and left out).
	 * The intercept absorbs the shifts (_doNull reports the original one) */
	void		_centreCovariates();
	std::vector<double>	Ra_covShift, Ra_covScale;
	/* Before the fits: names every covariate that the intercept and the
	 * covariates before it explain (the fits leave it out, its columns
	 * NA) and stops on a continuous phenotype that has one value or that
	 * the covariates fit to rounding level, naming those covariates.
	 * B_covariates: check the covariates too */
	void		_checkDesign(bool B_covariates);
	void		_doNull();
	void		_perVariant(cTableExporter* Cp_out);
	/* Set-wise fits (analyses/lasso.cpp): the genotype rows of a gene's
	 * variants over the kept samples (m rows of N_anaSamp values, missing
	 * codes filled as in the per-variant fits); the sample count, or 0
	 * when a row sums to 0 and the gene is skipped.  The codes are read
	 * through C_blk, tiles of the gene's consecutive variants */
	uint32_t	_setXSs(const std::vector<uint32_t>& Na_vrt, std::vector<double>& Ra_rows, cVariantBlock& C_blk);
	void		_setWise();
	/* Gene-gene pairs (analyses/regr_gxg.cpp): writes the pair table */
	void		_gxg();
public:
	cRegrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS);
	~cRegrAnalysis();
	void		run();

	/* Read by the fit workers */
	uint32_t	sizeAnaSample() const { return N_anaSamp; }
	uint32_t	sizeCol() const { return N_col; }
	uint32_t	sizeCov() const { return N_cov; }
	uint32_t	sizeGxE() const { return N_gxe; }
	uint32_t	sizePheno() const { return N_pheno; }
	char		isLinear() const { return B_linear; }
	double**	getY() const { return Ra_Y; }
	double**	getX() const { return Ra_X; }
	const std::vector<uint32_t>& getKept() const { return Na_keep; }
	const char*	getExcl() const { return Ba_excl; }
	cSetManagerAnalysis* getGS() const { return Cp_anaGS; }

	/* Logistic regression of a 0/1 outcome y (n values) on the design X (p
	 * rows of n values) by Newton-Raphson steps through the pseudo-inverse
	 * of the information matrix, until the sum of the absolute steps falls
	 * below 1e-6 or after N_maxIter steps.  beta: start values in,
	 * estimates out.  Ra_w: n weights mu (1 - mu) of the last iteration.
	 * Returns the iteration count (a fit that converges at its j-th step
	 * returns j - 1; one that never converges returns N_maxIter).
	 * Rp_fitted, when given, receives a new aligned array (free()) of the
	 * fitted probabilities; Rp_devPerDf the deviance / (n - p), NaN when
	 * n <= p */
	static int	fitLogisticByNR(uint32_t N_samp, uint32_t N_col, double** Ra_X,
					const double* Ra_y, double* Ra_beta, double* Ra_w, uint32_t N_maxIter,
					bool& B_converged, double** Rp_fitted = NULL, double* Rp_devPerDf = NULL);
};

/* Statistics of one variant's fits, all phenotypes.  Fit record of one
 * phenotype (L = 5 + 3 (C + E) values): count, flag or iterations, BETA,
 * STAT, P of the genotype, then BETA, STAT, P of every covariate and every
 * GxE product; NaN where not obtained */
inline uint32_t regrRecordSize(uint32_t N_cov, uint32_t N_gxe) { return 5 + 3 * (N_cov + N_gxe); }

/* Shared by the per-variant and the pair fits (analyses/regr.cpp) */
/* The Newton-Raphson fit of fitLogisticByNR; Ra_infoOut, when given,
 * receives the p x p information matrix X W X' (row-major) of the last
 * iteration, the one that belongs to Ra_w */
int		nrFit(uint32_t n, uint32_t p, double** Ra_X, const double* Ra_y, double* Ra_beta,
			double* Ra_w, uint32_t N_maxIter, bool& B_converged, double** Rp_fitted, double* Rp_devPerDf,
			double* Ra_infoOut);
/* The rank decision and inverse of a fit's cross-products is rankInverse
 * (utils/chol.h).
 * rankTolerance: the cut-off of a fit of p design rows over n samples, the
 * largest eigenvalue of the scaled matrix (bounded by its trace, p) times
 * the machine epsilon times max(n, p), relative so that no unit of a row
 * changes it; a residual sum of squares at most this share of the
 * outcome's sum of squares is at rounding level */
double		rankTolerance(uint32_t p, uint32_t n);

/* Ploidy kind of a chromosome code: 0 two copies, 1 the X, 2 the Y */
int		ploidyMode(int N_chr);

/* The statistic a row of STAT and p-value cell P gives --adjust: STAT
 * squared for the logistic Wald z, the 1-df chi-square of P (chisqOfPval)
 * for the least squares' t, so that P_ORIG is the row's P */
double		regrAdjustStat(double R_stat, double R_p, bool B_linear);

} // namespace PRAXEL

#endif
