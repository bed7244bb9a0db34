// Founder allele frequencies (PPP) and genotype standardisation.
//
// run() estimates one frequency per variant from the founders (every sample
// with --empiall), split by sex so that the X and Y chromosomes count
// their copies, with a 0.5/1 pseudo-count and, under --usemf, terms
// borrowed from nuclear families whose founders have no genotype data
// (whose genotypes it also imputes).  From the frequency it derives the
// genotype standard deviation and marks the variants usable for relatedness
// (frequency within --cormaf, autosomal).  normalize() fills the dataset's
// standardised matrix: (x - 2p) / sd on usable variants, 0 elsewhere and
// for missing genotypes, one sample row per pool slot (thread-count
// independent).  Read-only after run(); lives until the dispatcher ends.
#ifndef KORVAN_ANALYSES_PPP_H
#define KORVAN_ANALYSES_PPP_H

#include "analyses/famstr.h"
#include "global/analysis.h"
#include "global/io.h"

#include <cstdint>
#include <map>
#include <string>

namespace PRAXEL {

class cPPPAnalysisV2 : public cAnalysis
{
	uint32_t			N_excl;			/* variants not usable for relatedness */
	uint32_t			N_exclNonAuto;	/* those on a non-autosome */
	int32_t*			Na_mark;		/* -1 usable, 0 excluded (aligned) */
	uint8_t*			Ba_mark;		/* 0xFF usable, 0 excluded (aligned) */
	mSamp				Xm_misFounder;	/* founders without data, by IID */
	std::map<std::string, int32_t>	Xm_imputeIdx;	/* IID -> imputed row */
	double**			Ra_impute;		/* one row per missing founder (--usemf) */
	uint32_t			N_impute;
	cFamStrAnalysis*	Cp_anaFamStr;
	double*				Ra_ppp;			/* frequency of the counted allele */
	double*				Ra_pppSqrt;		/* genotype standard deviation (aligned) */
	bool				B_stdNoted;		/* packed rows stood for the standardised matrix */
	xOptRange			X_corMaf;		/* frequencies usable for relatedness: --cormaf,
										 * its default once run() has begun */

	void	_doCalcPPP();
	void	_calcPPPcontribution(uint32_t N_v, xNucFamily& X_nf, double& R_fn, double* Ra_fs);
	void	_doImpute(xSample* Xp_s, double* Ra_row);
public:
	cPPPAnalysisV2(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr, char B_flag);
	~cPPPAnalysisV2();
	void	run();
	/* Standardised genotypes into the caller's zeroed float matrix (one row
	 * per sample, one value per variant) */
	void	normalize(float** Fa_out);
	/* Whether this is the first time standardised rows of packed genotypes
	 * stand for the standardised matrix (its notice and file are given
	 * once, as the matrix is made once) */
	bool	noteStandardised() { bool B_first = !B_stdNoted; B_stdNoted = true; return B_first; }

	double*		getPPP() { return Ra_ppp; }
	double*		getPPPsqrt() { return Ra_pppSqrt; }
	int32_t*	getPPPmask() { return Na_mark; }
	uint8_t*	getPPPmaskByte() { return Ba_mark; }
	uint32_t	getExcludedCount() const { return N_excl; }
	uint32_t	getExcludedNonAutoCount() const { return N_exclNonAuto; }
	/* Logs which variants a relatedness matrix (S_what) is made of: how many
	 * of the dataset's, and the --cormaf range that chose them */
	void		noteVariantUse(const char* S_func, const char* S_what, uint32_t N_total) const;
	double**	getImputedRows() { return Ra_impute; }
	std::map<std::string, int32_t>&	getImputedIndex() { return Xm_imputeIdx; }
	mSamp&		getMissingFounder() { return Xm_misFounder; }
};

} // namespace PRAXEL

#endif
