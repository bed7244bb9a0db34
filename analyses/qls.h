// Quasi-likelihood score test (--qls).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/qls.cpp.
#ifndef KORVAN_ANALYSES_QLS_H
#define KORVAN_ANALYSES_QLS_H

#include "global/analysis.h"

namespace PRAXEL {

class cPPPAnalysisV2;

class cQlsAnalysis : public cAnalysis
{
	cPPPAnalysisV2*	Cp_anaPPP;
	cAnalysis*	Cp_anaCorr;
public:
	cQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr);
	~cQlsAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
