// Power calculations for one additive variant tested by a 1-df chi-square
// (--powercalc, --powercalc2), and the gene dropping that simulates such a
// variant on the dataset's pedigree.
//
// --powercalc, several phenotypes (--npheno P >= 2, no dataset needed): the
// phenotypes of n samples have the covariance V with 1 on the diagonal, c
// between samples of one phenotype, e between phenotypes of one sample and
// 0 otherwise.  V⁻¹ is carried as its four distinct values, built from the
// four eigenvalues of V and their projectors, so it is exact wherever V is
// positive definite (other V are refused); nothing n·P x n·P is stored.
// Every sample carries one genotype, repeated in each phenotype block.
// Output "power.multi.res" (one sample size as key-value lines, a range as
// a table).
//
// --powercalc, one phenotype (dataset and relatedness K): V = sig2g K +
// sig2e I inverted once; every draw drops a variant down the pedigree and
// takes the noncentrality b² x'V⁻¹x of its GLS-centred genotypes x.  Output
// "power.single.res" (means over the draws) and "power.single.nc.res".
//
// --powercalc2, one phenotype: the expected noncentrality over genotypes
// with Cov(g) = 2q Ks, b²·2q·(tr(V⁻¹Ks) - w'Ks w / t), w = V⁻¹1, t = 1'w,
// on the leading or a resampled n x n block Ks of K.  Output
// "power2.single.res".
//
// Everything runs on the main thread; the cost is one n x n inversion for
// the single forms and O(n·P) per draw for the multi-phenotype form.
#ifndef KORVAN_ANALYSES_POWERCALC_H
#define KORVAN_ANALYSES_POWERCALC_H

#include "global/analysis.h"

#include <cstdint>

namespace PRAXEL {

/* The four distinct values of V⁻¹ of the multi-phenotype layout */
struct xVinv {
	double	vDiag;
	double	vSamePheno;
	double	vSameSample;
	double	vOther;
};

/* V⁻¹ for n samples and P phenotypes, c = rhoPheno · sig2g, e the
 * between-phenotype covariance.  Returns the smallest eigenvalue of V; the
 * values are valid only when it is positive (P < 2: e plays no part and
 * vSameSample = vOther = 0) */
double	_getVinv(uint32_t n, uint32_t P, double R_rhoPheno, double R_sig2g, double e, xVinv& X_vinv);
/* Ra_out = V⁻¹ r for a vector r laid out phenotype by phenotype (n·P) */
void	_get_pStarVinv(const double* Ra_r, uint32_t n, uint32_t P, const xVinv& X_vinv, double* Ra_out);

/* One simulated additive variant on the dataset's pedigree by gene
 * dropping (allele frequency p), one value 0/1/2 per dataset row */
void	genGenotype(cIO* Cp_IO, double* Ra_out, double R_p);

class cPowerCalcAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
	void		_getSinglePheno(uint32_t N_draw);
	void		_getMultiPheno(uint32_t P, uint32_t N_first, int N_last);
public:
	cPowerCalcAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cPowerCalcAnalysis() {}
	void	run();
};

class cPowerCalcAnalysisV2 : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
	void		_getSinglePheno(uint32_t n);
public:
	cPowerCalcAnalysisV2(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cPowerCalcAnalysisV2() {}
	void	run();
};

} // namespace PRAXEL

#endif
