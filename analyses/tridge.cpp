// Truncated ridge regression (--tridge).
// Stand-in until the analysis is built (see analyses/tridge.h).
#include "analyses/tridge.h"

namespace PRAXEL {

cTridgeAnalysis::cTridgeAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO) {}

void cTridgeAnalysis::run()
{
	haltUnavailable("cTridgeAnalysis::run", { "tridge" });
}

} // namespace PRAXEL
