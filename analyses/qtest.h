// Q-test per gene (--qtest).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/qtest.cpp.
#ifndef KORVAN_ANALYSES_QTEST_H
#define KORVAN_ANALYSES_QTEST_H

#include "global/analysis.h"

namespace PRAXEL {

class cPPPAnalysisV2;
class cSetManagerAnalysis;
class cFemmaAnalysis;

class cQtestAnalysis : public cAnalysis
{
	cPPPAnalysisV2*	Cp_anaPPP;
	cSetManagerAnalysis*	Cp_anaGS;
	cFemmaAnalysis*	Cp_anaFemma;
public:
	cQtestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cSetManagerAnalysis* Cp_inpGS, cFemmaAnalysis* Cp_inpFemma);
	~cQtestAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
