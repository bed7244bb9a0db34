// Family QLS and MQLS tests (--fqls, --mqls, --fastfqls, --fastmqls).
// Stand-in until the analysis is built (see analyses/fqls.h).
#include "analyses/fqls.h"

namespace PRAXEL {

cFamQlsAnalysis::cFamQlsAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr, cAnalysis* Cp_inpCorr, cEmAiAnalysisV2* Cp_inpFit) : cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), Cp_anaFamStr(Cp_inpFamStr), Cp_anaCorr(Cp_inpCorr), Cp_anaFit(Cp_inpFit) {}

void cFamQlsAnalysis::run()
{
	haltUnavailable("cFamQlsAnalysis::run", { "fqls", "mqls", "fastfqls", "fastmqls" });
}

} // namespace PRAXEL
