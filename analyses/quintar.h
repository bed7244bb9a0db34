// Pathway models of genes and gene sets (--quintar, --proopt, --gesca).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/quintar.cpp.
#ifndef KORVAN_ANALYSES_QUINTAR_H
#define KORVAN_ANALYSES_QUINTAR_H

#include "global/analysis.h"

namespace PRAXEL {

class cSetManagerAnalysis;
class cPPPAnalysisV2;

class cQuintarAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
	cPPPAnalysisV2*	Cp_anaPPP;
public:
	cQuintarAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS, cPPPAnalysisV2* Cp_inpPPP);
	~cQuintarAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
