// Variant lists and simple per-variant tests (--famuniq, --monotone,
// --singleton, --doubleton, --fisher, --trend, --variantsummary, --popuniq).
//
// One pass over the variants: Fisher's exact test on carrier counts
// ("fisher.res"), the Cochran-Armitage trend test with the allelic and the
// two-degree-of-freedom genotypic tests ("trend.res"), per dichotomous
// phenotype over the samples with no missing phenotype; lists of family-
// and population-specific variants and of monotone, singleton and
// doubleton variants ("variant.*.res"); a per-chromosome summary
// ("summary.variant.res").  Plain tab-separated sinks (gzip under --gz).
//
// Cost: genotypes are read through variant blocks on the pool; the counts
// of a variant are vector code counts over a case and a control mask per
// phenotype.  Rows are formatted by the threads and written in variant
// order, chunk by chunk, so the files do not depend on the thread count.
#ifndef KORVAN_ANALYSES_MARKER_H
#define KORVAN_ANALYSES_MARKER_H

#include "global/analysis.h"

#include <cstdint>

namespace PRAXEL {

class cFamStrAnalysis;

class cVariantAnalysis : public cAnalysis
{
	cFamStrAnalysis*	Cp_anaFamStr;
public:
	cVariantAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr);
	~cVariantAnalysis() {}
	void	run();
};

/* The three p-values of the trend, allelic and genotypic tests of a 2 x 3
 * table: controls r0, r1, r2 and cases s0, s1, s2 with genotypes 0, 1, 2;
 * NaN where a test cannot be made */
void	trendTests(uint32_t r0, uint32_t r1, uint32_t r2, uint32_t s0, uint32_t s1, uint32_t s2,
	double* Rp_trend, double* Rp_abt, double* Rp_geno);

} // namespace PRAXEL

#endif
