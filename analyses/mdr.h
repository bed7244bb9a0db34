// Multifactor dimensionality reduction (--mdr, --gmdr, --fuzzymdr).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/mdr.cpp.
#ifndef KORVAN_ANALYSES_MDR_H
#define KORVAN_ANALYSES_MDR_H

#include "global/analysis.h"

namespace PRAXEL {

class cSetManagerAnalysis;

class cMdrAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
public:
	cMdrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS);
	~cMdrAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
