// Sample selection for study design (--sxa).
// Stand-in until the analysis is built (see analyses/design.h).
#include "analyses/design.h"

namespace PRAXEL {

cStudyAnalysis::cStudyAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr) {}

void cStudyAnalysis::run()
{
	haltUnavailable("cStudyAnalysis::run", { "sxa" });
}

} // namespace PRAXEL
