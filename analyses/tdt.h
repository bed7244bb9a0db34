// Transmission and sibship disequilibrium tests per variant (--tdt, --sdt).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/tdt.cpp.
#ifndef KORVAN_ANALYSES_TDT_H
#define KORVAN_ANALYSES_TDT_H

#include "global/analysis.h"

namespace PRAXEL {

class cFamStrAnalysis;

class cTDTanalysis : public cAnalysis
{
	cFamStrAnalysis*	Cp_anaFamStr;
public:
	cTDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr);
	~cTDTanalysis() {}
	void	run();
};

class cSDTanalysis : public cAnalysis
{
	cFamStrAnalysis*	Cp_anaFamStr;
public:
	cSDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr);
	~cSDTanalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
