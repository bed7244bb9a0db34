// Fixation index between sample groups (--fst).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/fst.cpp.
#ifndef KORVAN_ANALYSES_FST_H
#define KORVAN_ANALYSES_FST_H

#include "global/analysis.h"

namespace PRAXEL {

class cSetManagerAnalysis;

class cFstAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
public:
	cFstAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS);
	~cFstAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
