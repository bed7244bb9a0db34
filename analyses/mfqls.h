// Multi-phenotype family QLS test (--mfqls).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/mfqls.cpp.
#ifndef KORVAN_ANALYSES_MFQLS_H
#define KORVAN_ANALYSES_MFQLS_H

#include "global/analysis.h"

namespace PRAXEL {

class cSetManagerAnalysis;
class cVariantMap;

class cMFqlsAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;
	cSetManagerAnalysis*	Cp_anaGS;
	cVariantMap*	Cp_vrtMap;
public:
	cMFqlsAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cSetManagerAnalysis* Cp_inpGS, cVariantMap* Cp_inpvrtMap);
	~cMFqlsAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
