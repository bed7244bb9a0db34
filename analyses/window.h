// Variant density and transition/transversion ratios per bin (--density,
// --tstv).
//
// Every chromosome code of the species is cut into bins of a fixed width
// in base pairs (the --density value, else the --tstv value); a variant
// falls in bin truncate(position / width).  "density.variant.lst" gives
// the variant count of every bin; with --tstv, "tstv.variant.lst" gives
// per bin and "tstv.chr.lst" per chromosome the number of transitions
// divided by the number of transversions among the single-letter variants
// ("NA" without a transversion).  A variant with a negative position is
// left out with a warning.
//
// Cost: one pass over the variant records; each chromosome's bins are one
// text cell.
#ifndef KORVAN_ANALYSES_WINDOW_H
#define KORVAN_ANALYSES_WINDOW_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cWindowAnalysis : public cAnalysis
{
	std::vector<std::vector<uint32_t>>	Na_dens;	/* per chromosome slot, per bin */
	std::vector<std::vector<uint32_t>>	Na_ts;		/* transitions (--tstv) */
	std::vector<std::vector<uint32_t>>	Na_tv;		/* transversions (--tstv) */
	std::vector<uint32_t>	Na_maxPos;
	std::vector<uint32_t>	Na_nBin;
	uint32_t	N_szBin;
	bool		B_tstv;
public:
	cWindowAnalysis(cIO* Cp_inpIO);
	~cWindowAnalysis() {}
	void	run();
};

/* 1 transition, 2 transversion, 0 neither (not two different bases) */
int		substitutionKind(char C_a1, char C_a2);

} // namespace PRAXEL

#endif
