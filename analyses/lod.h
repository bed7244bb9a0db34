// Two-point LoD scores (--lod).
//
// In the nuclear families with exactly one affected parent (first
// phenotype, dichotomous) the children whose marker genotype differs from
// the parent whose affection status they share are counted as recombinant
// (R of n); the LoD log10(t^R (1-t)^(n-R) / 0.5^n), summed over families,
// is maximised over t in [0, 0.5] and classified.  A family whose parents
// have the same marker genotype, or one of whom is not genotyped, is not
// informative; a child without a genotype is left out of n and R.  A gene
// is compared variant by variant: parents differ when they differ at any
// of its variants, a child is recombinant when it differs at any.
// Writes "lod.res".
//
// Cost: per marker one pass over the usable families' members (variant
// blocks on the pool for the variant form); the likelihood then depends on
// the totals R and n only, so the maximisation costs no genotype reads.
#ifndef KORVAN_ANALYSES_LOD_H
#define KORVAN_ANALYSES_LOD_H

#include "global/analysis.h"
#include "analyses/famstr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cFamStrAnalysis;
class cSetManagerAnalysis;

/* Totals of the informative families of one marker */
struct xLoD {
	uint32_t	N_rec;	/* recombinant children */
	uint32_t	N_kid;	/* genotyped children */
};

class cLodAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
	std::map<std::string, xNucFamily>	Xm_fam;	/* usable families */
	cFamStrAnalysis*	Cp_anaFamStr;
	friend void lodRange(int, uint32_t, uint32_t, void*);
public:
	cLodAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr, cSetManagerAnalysis* Cp_inpGS);
	~cLodAnalysis() {}
	void	run();
	/* Totals of a marker: the listed variants compared one by one, read
	 * through Na_code(sample row, k-th variant) */
	template <typename F> xLoD count(uint32_t N_var, F Na_code) const;
	const std::map<std::string, xNucFamily>&	families() const { return Xm_fam; }
};

/* Minus the summed LoD at recombination fraction t of the totals */
double	lodAt(double t, const xLoD& X);
/* t* by Brent's search on [0, 0.5] (tolerance 1e-5) and 0.5 x the LoD there */
void	lodMax(const xLoD& X, double* Rp_lod, double* Rp_t);
/* "LINKED", "POSSIBLE", "NOT_LINKED", "AMBIGUOUS" or "<NA>" */
const char*	lodDecision(double R_lod);

} // namespace PRAXEL

#endif
