// Pedigree kinship of the samples (--kinship, --hybrid): twice the kinship
// coefficient, the scale of the empirical relatedness.
//
// Not available in this version: the class keeps its name, constructor and
// matrix so that the dispatcher and the dataset's accessors reach it; run
// stops with the not-available error naming the option that asked.  The
// pedigree-kinship work replaces this header and analyses/pddt.cpp.
#ifndef KORVAN_ANALYSES_PDDT_H
#define KORVAN_ANALYSES_PDDT_H

#include "global/analysis.h"

namespace PRAXEL {

class cPDDTAnalysis : public cAnalysis
{
	double**	Ra_pddt;
public:
	explicit cPDDTAnalysis(cIO* Cp_inpIO);
	~cPDDTAnalysis() {}
	void		run();
	/* The samples x samples kinship matrix (full rows, data order) */
	double**	getPDDT();
};

} // namespace PRAXEL

#endif
