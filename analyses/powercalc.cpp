// Power and sample-size calculations (--powercalc, --powercalc2); the
// dataset and the relatedness result may both be null.
// Stand-in until the analysis is built (see analyses/powercalc.h).
#include "analyses/powercalc.h"

namespace PRAXEL {

cPowerCalcAnalysis::cPowerCalcAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr) {}

void cPowerCalcAnalysis::run()
{
	haltUnavailable("cPowerCalcAnalysis::run", { "powercalc" });
}

cPowerCalcAnalysisV2::cPowerCalcAnalysisV2(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr) {}

void cPowerCalcAnalysisV2::run()
{
	haltUnavailable("cPowerCalcAnalysisV2::run", { "powercalc2" });
}

} // namespace PRAXEL
