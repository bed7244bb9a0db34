// Gene-level kernel, burden and adaptive tests (--genetest, --skato).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/gstest.cpp.
#ifndef KORVAN_ANALYSES_GSTEST_H
#define KORVAN_ANALYSES_GSTEST_H

#include "global/analysis.h"

namespace PRAXEL {

class cPPPAnalysisV2;
class cSetManagerAnalysis;
class cEmAiAnalysisV2;

class cGSTestAnalysis : public cAnalysis
{
	cPPPAnalysisV2*	Cp_anaPPP;
	cAnalysis*	Cp_anaCorr;
	cSetManagerAnalysis*	Cp_anaGS;
	cEmAiAnalysisV2*	Cp_anaFit;
public:
	cGSTestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr, cSetManagerAnalysis* Cp_inpGS, cEmAiAnalysisV2* Cp_inpFit);
	~cGSTestAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
