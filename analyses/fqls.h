// Family QLS and MQLS tests (--fqls, --mqls, --fastfqls, --fastmqls).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/fqls.cpp.
#ifndef KORVAN_ANALYSES_FQLS_H
#define KORVAN_ANALYSES_FQLS_H

#include "global/analysis.h"

namespace PRAXEL {

class cPPPAnalysisV2;
class cFamStrAnalysis;
class cEmAiAnalysisV2;

class cFamQlsAnalysis : public cAnalysis
{
	cPPPAnalysisV2*	Cp_anaPPP;
	cFamStrAnalysis*	Cp_anaFamStr;
	cAnalysis*	Cp_anaCorr;
	cEmAiAnalysisV2*	Cp_anaFit;
public:
	cFamQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr, cAnalysis* Cp_inpCorr, cEmAiAnalysisV2* Cp_inpFit);
	~cFamQlsAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
