// Gene-level kernel, burden and adaptive tests (--genetest, --skato).
// Stand-in until the analysis is built (see analyses/gstest.h).
#include "analyses/gstest.h"

namespace PRAXEL {

cGSTestAnalysis::cGSTestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr, cSetManagerAnalysis* Cp_inpGS, cEmAiAnalysisV2* Cp_inpFit) : cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), Cp_anaCorr(Cp_inpCorr), Cp_anaGS(Cp_inpGS), Cp_anaFit(Cp_inpFit) {}

void cGSTestAnalysis::run()
{
	haltUnavailable("cGSTestAnalysis::run", { "genetest", "skato" });
}

} // namespace PRAXEL
