// Variant density and transition/transversion counts per bin (--density,
// --tstv).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/window.cpp.
#ifndef KORVAN_ANALYSES_WINDOW_H
#define KORVAN_ANALYSES_WINDOW_H

#include "global/analysis.h"

namespace PRAXEL {

class cWindowAnalysis : public cAnalysis
{
public:
	cWindowAnalysis(cIO* Cp_inpIO);
	~cWindowAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
