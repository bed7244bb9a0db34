// Comparison of a supplied relationship matrix with the pedigree kinship
// (--grm).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/grm.cpp.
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
