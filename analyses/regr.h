// Per-variant linear and logistic regression (--regression).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/regr.cpp.
#ifndef KORVAN_ANALYSES_REGR_H
#define KORVAN_ANALYSES_REGR_H

#include "global/analysis.h"

namespace PRAXEL {

class cSetManagerAnalysis;

class cRegrAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
public:
	cRegrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS);
	~cRegrAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
