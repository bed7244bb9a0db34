// Linkage-disequilibrium pruning of variants by variance inflation or
// pairwise correlation in sliding windows (--prunevif, --prunepw).
// Stand-in until the analysis is built (see analyses/ldprune.h).
#include "analyses/ldprune.h"

namespace PRAXEL {

cLdPruneAnalysis::cLdPruneAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO) {}

void cLdPruneAnalysis::run()
{
	haltUnavailable("cLdPruneAnalysis::run", { "prunevif", "prunepw" });
}

} // namespace PRAXEL
