// Power and sample-size calculations (--powercalc, --powercalc2); the
// dataset and the relatedness result may both be null.
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/powercalc.cpp.
#ifndef KORVAN_ANALYSES_POWERCALC_H
#define KORVAN_ANALYSES_POWERCALC_H

#include "global/analysis.h"

namespace PRAXEL {

class cPowerCalcAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
public:
	cPowerCalcAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cPowerCalcAnalysis() {}
	void	run();
};

class cPowerCalcAnalysisV2 : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
public:
	cPowerCalcAnalysisV2(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cPowerCalcAnalysisV2() {}
	void	run();
};

} // namespace PRAXEL

#endif
