// Pairwise linkage disequilibrium between variants (--ld).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/ld.cpp.
#ifndef KORVAN_ANALYSES_LD_H
#define KORVAN_ANALYSES_LD_H

#include "global/analysis.h"

namespace PRAXEL {

class cVariantMap;

class cLdAnalysis : public cAnalysis
{
	cVariantMap*	Cp_vrtMap;
public:
	cLdAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpvrtMap);
	~cLdAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
