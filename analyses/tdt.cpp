// Transmission and sibship disequilibrium tests per variant (--tdt, --sdt).
// Stand-in until the analysis is built (see analyses/tdt.h).
#include "analyses/tdt.h"

namespace PRAXEL {

cTDTanalysis::cTDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr) : cAnalysis(Cp_inpIO), Cp_anaFamStr(Cp_inpFamStr) {}

void cTDTanalysis::run()
{
	haltUnavailable("cTDTanalysis::run", { "tdt" });
}

cSDTanalysis::cSDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr) : cAnalysis(Cp_inpIO), Cp_anaFamStr(Cp_inpFamStr) {}

void cSDTanalysis::run()
{
	haltUnavailable("cSDTanalysis::run", { "sdt" });
}

} // namespace PRAXEL
