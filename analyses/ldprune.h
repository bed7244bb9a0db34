// Linkage-disequilibrium pruning of variants by variance inflation or
// pairwise correlation in sliding windows (--prunevif, --prunepw).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/ldprune.cpp.
#ifndef KORVAN_ANALYSES_LDPRUNE_H
#define KORVAN_ANALYSES_LDPRUNE_H

#include "global/analysis.h"

namespace PRAXEL {

class cLdPruneAnalysis : public cAnalysis
{
public:
	cLdPruneAnalysis(cIO* Cp_inpIO);
	~cLdPruneAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
