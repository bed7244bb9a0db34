// Sample selection for study design (--sxa).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/design.cpp.
#ifndef KORVAN_ANALYSES_DESIGN_H
#define KORVAN_ANALYSES_DESIGN_H

#include "global/analysis.h"

namespace PRAXEL {

class cStudyAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
public:
	cStudyAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cStudyAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
