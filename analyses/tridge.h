// Truncated ridge regression (--tridge).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/tridge.cpp.
#ifndef KORVAN_ANALYSES_TRIDGE_H
#define KORVAN_ANALYSES_TRIDGE_H

#include "global/analysis.h"

namespace PRAXEL {

class cTridgeAnalysis : public cAnalysis
{
public:
	cTridgeAnalysis(cIO* Cp_inpIO);
	~cTridgeAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
