// Variant lists and simple per-variant tests (--famuniq, --monotone,
// --singleton, --doubleton, --fisher, --trend, --variantsummary, --popuniq).
//
// Not available in this version: the classes keep their names and
// constructors so that the dispatcher reaches them, and run() stops with
// the not-available error naming the option that asked.  The analysis
// replaces this header and analyses/marker.cpp.
#ifndef KORVAN_ANALYSES_MARKER_H
#define KORVAN_ANALYSES_MARKER_H

#include "global/analysis.h"

namespace PRAXEL {

class cFamStrAnalysis;

class cVariantAnalysis : public cAnalysis
{
	cFamStrAnalysis*	Cp_anaFamStr;
public:
	cVariantAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr);
	~cVariantAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
