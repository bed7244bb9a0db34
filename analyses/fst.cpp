// Fixation index between sample groups (--fst).
// Stand-in until the analysis is built (see analyses/fst.h).
#include "analyses/fst.h"

namespace PRAXEL {

cFstAnalysis::cFstAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS) : cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS) {}

void cFstAnalysis::run()
{
	haltUnavailable("cFstAnalysis::run", { "fst" });
}

} // namespace PRAXEL
