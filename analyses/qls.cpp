// Quasi-likelihood score test (--qls).
// Stand-in until the analysis is built (see analyses/qls.h).
#include "analyses/qls.h"

namespace PRAXEL {

cQlsAnalysis::cQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), Cp_anaCorr(Cp_inpCorr) {}

void cQlsAnalysis::run()
{
	haltUnavailable("cQlsAnalysis::run", { "qls" });
}

} // namespace PRAXEL
