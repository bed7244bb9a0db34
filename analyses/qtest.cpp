// Q-test per gene (--qtest).
// Stand-in until the analysis is built (see analyses/qtest.h).
#include "analyses/qtest.h"

namespace PRAXEL {

cQtestAnalysis::cQtestAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cSetManagerAnalysis* Cp_inpGS, cFemmaAnalysis* Cp_inpFemma) : cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), Cp_anaGS(Cp_inpGS), Cp_anaFemma(Cp_inpFemma) {}

void cQtestAnalysis::run()
{
	haltUnavailable("cQtestAnalysis::run", { "qtest" });
}

} // namespace PRAXEL
