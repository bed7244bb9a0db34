// Principal components and multidimensional scaling of the relatedness
// (--pca, --mds).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/pca.cpp.
#ifndef KORVAN_ANALYSES_PCA_H
#define KORVAN_ANALYSES_PCA_H

#include "global/analysis.h"

namespace PRAXEL {

class cPPPAnalysisV2;
class cFamStrAnalysis;

class cPcaAnalysisV2 : public cAnalysis
{
	cPPPAnalysisV2*	Cp_anaPPP;
	cFamStrAnalysis*	Cp_anaFamStr;
public:
	cPcaAnalysisV2(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr);
	~cPcaAnalysisV2() {}
	void	run();
};

} // namespace PRAXEL

#endif
