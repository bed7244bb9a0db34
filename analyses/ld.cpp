// Pairwise linkage disequilibrium between variants (--ld).
// Stand-in until the analysis is built (see analyses/ld.h).
#include "analyses/ld.h"

namespace PRAXEL {

cLdAnalysis::cLdAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpvrtMap) : cAnalysis(Cp_inpIO), Cp_vrtMap(Cp_inpvrtMap) {}

void cLdAnalysis::run()
{
	haltUnavailable("cLdAnalysis::run", { "ld" });
}

} // namespace PRAXEL
