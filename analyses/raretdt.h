// Rare-variant TDT and family-based SKAT per gene (--rvtdt, --fbskat).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/raretdt.cpp.
#ifndef KORVAN_ANALYSES_RARETDT_H
#define KORVAN_ANALYSES_RARETDT_H

#include "global/analysis.h"

namespace PRAXEL {

class cSetManagerAnalysis;
class cFamStrAnalysis;

class cRvtdtAnalysis : public cAnalysis
{
	cSetManagerAnalysis*	Cp_anaGS;
	cFamStrAnalysis*	Cp_anaFamStr;
	bool	B_flag1;
	bool	B_flag2;
	double	R_mafThr;
public:
	cRvtdtAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS, cFamStrAnalysis* Cp_inpFamStr, bool B_flag1_inp, bool B_flag2_inp, double R_mafThr_inp);
	~cRvtdtAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
