// Null polygenic model and score test (--scoretest, --heritability,
// --makeblup); the null model is fitted at construction, and its fit
// (getFit) is handed on to the family QLS and gene-level tests.
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/score.cpp.
#ifndef KORVAN_ANALYSES_SCORE_H
#define KORVAN_ANALYSES_SCORE_H

#include "global/analysis.h"

#include <cstddef>

namespace PRAXEL {

class cFamStrAnalysis;
class cEmAiAnalysisV2;

class cTestScoreAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
	cFamStrAnalysis*	Cp_anaFamStr;
	char	B_reml;
public:
	cTestScoreAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cFamStrAnalysis* Cp_inpFamStr, char B_reml_inp);
	~cTestScoreAnalysis() {}
	void	run();
	/* The fitted variance-component model of the null model */
	cEmAiAnalysisV2*	getFit() { return NULL; }
};

} // namespace PRAXEL

#endif
