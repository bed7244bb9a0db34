// Two-point LoD scores (--lod).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/lod.cpp.
#ifndef KORVAN_ANALYSES_LOD_H
#define KORVAN_ANALYSES_LOD_H

#include "global/analysis.h"

namespace PRAXEL {

class cFamStrAnalysis;
class cSetManagerAnalysis;

class cLodAnalysis : public cAnalysis
{
	cFamStrAnalysis*	Cp_anaFamStr;
	cSetManagerAnalysis*	Cp_anaGS;
public:
	cLodAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr, cSetManagerAnalysis* Cp_inpGS);
	~cLodAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
