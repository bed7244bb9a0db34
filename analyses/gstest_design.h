// The null-model design of the gene-level and pathway tests (the intercept
// and the covariates over the analysed samples), checked before a test is
// fitted to it.
//
// A covariate that the intercept and the covariates before it span over the
// analysed samples (a constant one, Q2 = 2 Q1 + 1) adds nothing to the fit
// but makes its cross-product matrix singular: it is named in a warning and
// left out, so that every result equals that of the run without it.  A
// phenotype with one value over the analysed samples, or one that the
// design fits exactly (a covariate equal to it), leaves residuals of
// rounding size, on which any test reads noise as signal: the analysis
// stops, naming the phenotype and the covariate that fits it.
//
// Cost: O(n p^2) for n samples and p covariates (Gram-Schmidt on the
// design's columns, each orthogonalised twice).
#ifndef KORVAN_ANALYSES_GSTEST_DESIGN_H
#define KORVAN_ANALYSES_GSTEST_DESIGN_H

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cIO;

/* Positions among the dataset samples of those with the phenotype N_pheno
 * and every covariate observed */
std::vector<uint32_t>	designSamples(cIO* Cp_IO, uint32_t N_pheno = 0);

/* The covariates (rows of the covariate matrix, in order) of the design
 * over the samples Na_samp that are not a linear combination of the
 * intercept and the covariates kept before them; each one left out is
 * named in a warning for the analysis S_opt (none when S_opt is null).  The decision is relative:
 * a covariate is left out when the part of it (scaled to unit length)
 * outside the span of the others has a squared length below p^2 times the
 * machine epsilon (p the order of the design) */
std::vector<uint32_t>	designCovariates(cIO* Cp_IO, const std::vector<uint32_t>& Na_samp, const char* S_opt);

/* The same for a model that has no room to leave a covariate out: stops
 * the analysis S_opt on a covariate that is a combination of the others
 * (constant ones are the caller's to refuse) */
std::vector<uint32_t>	assertDesignCovariates(cIO* Cp_IO, const std::vector<uint32_t>& Na_samp, const char* S_opt);

/* Stops the analysis S_opt when the phenotype N_pheno has one value over
 * the samples Na_samp, or when the intercept and the covariates Na_cov fit
 * it exactly (a residual sum of squares at most p n eps times its sum of
 * squares about the mean); the message names the phenotype, the value or
 * the covariate that fits it alone (else the covariates together) */
void	assertPhenotypeFit(cIO* Cp_IO, uint32_t N_pheno, const std::vector<uint32_t>& Na_samp,
			const std::vector<uint32_t>& Na_cov, const char* S_opt);

/* The both of them for the first phenotype over its design samples: the
 * covariates to use */
std::vector<uint32_t>	checkedDesign(cIO* Cp_IO, const char* S_opt);

} // namespace PRAXEL

#endif
