// Comparison of a supplied genomic relationship matrix with the pedigree
// kinship (--grm, with --kinship).
//
// Every pair of one family is tested: the genomic value g is Fisher
// transformed, z = atanh(g), and the pedigree value E (twice the kinship
// coefficient, the scale of a GRM: 0.5 for full sibs) must lie within
// tanh(z -+ q), q the upper --grmalpha quantile of N(0, 1 / (V - 3)) with
// V the number of variants (no bound without --grmalpha).  Pairs outside
// are conflicts; "samples.grm" lists the samples (the later of each pair)
// with at least two conflicts, most first; "comp.grm" holds the header of
// the conflict table, "detail.grm" (--verbose) every conflicting pair.
//
// Input forms: the GCTA text list "i j N g" (1-based positions in the
// dataset's sample order, j <= i; plain or gzip-compressed, told by the
// stream layer), the GCTA binary form (a path ending in ".grm": path.bin,
// 4-byte floats of the lower triangle), and a square text matrix of one
// line per sample (plink --make-rel square).  Main thread only; memory
// O(N) besides the kinship matrix.
#ifndef KORVAN_ANALYSES_GRM_H
#define KORVAN_ANALYSES_GRM_H

#include "global/analysis.h"

namespace PRAXEL {

class cPDDTAnalysis;

class cGRMAnalysis : public cAnalysis
{
	cPDDTAnalysis*	Cp_anaPDDT;
public:
	cGRMAnalysis(cIO* Cp_inpIO, cPDDTAnalysis* Cp_inpPDDT);
	~cGRMAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
