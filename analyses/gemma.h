// Exact mixed-model association of every variant (--gemma); the null model
// is fitted at construction.
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/gemma.cpp.
#ifndef KORVAN_ANALYSES_GEMMA_H
#define KORVAN_ANALYSES_GEMMA_H

#include "global/analysis.h"

namespace PRAXEL {

class cFemmaAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
public:
	cFemmaAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cFemmaAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
