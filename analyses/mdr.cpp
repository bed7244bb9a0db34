// Multifactor dimensionality reduction (--mdr, --gmdr, --fuzzymdr).
// Stand-in until the analysis is built (see analyses/mdr.h).
#include "analyses/mdr.h"

namespace PRAXEL {

cMdrAnalysis::cMdrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS) : cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS) {}

void cMdrAnalysis::run()
{
	haltUnavailable("cMdrAnalysis::run", { "mdr", "gmdr", "fuzzymdr" });
}

} // namespace PRAXEL
