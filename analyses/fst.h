// Fixation index between sample groups (--fst).
//
// Weir and Cockerham's estimator in its mean-square form, per variant or,
// with gene definitions, per gene as a ratio of sums over the gene's
// variants.  The groups come from the --fst column of the sample-variable
// file; only groups with at least one sample in the dataset count, and
// each group's size at a variant is its number of genotyped alleles there
// (twice its genotyped samples).  Writes "fst.res".
//
// Cost: one pass over variant blocks on the pool: per variant and group a
// masked code count; the estimator then works on those counts.
#ifndef KORVAN_ANALYSES_FST_H
#define KORVAN_ANALYSES_FST_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cSetManagerAnalysis;

/* Per variant and group: counted alleles and genotyped samples */
struct xFstCount {
	uint32_t	N_alt;
	uint32_t	N_geno;
};

class cFstAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
public:
	cFstAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS);
	~cFstAnalysis() {}
	void	run();
};

/* F_ST of the listed variants together from their group counts (G groups
 * per variant, row v at Xa_cnt[v * G]); variants whose founder allele
 * frequency Ra_maf[v] is not above 0 are left out; NaN when none is left
 * or a group has no genotype at a kept variant */
double	_getFst(const std::vector<uint32_t>& Na_idx, const xFstCount* Xa_cnt, uint32_t N_grp,
	const double* Ra_maf);

} // namespace PRAXEL

#endif
