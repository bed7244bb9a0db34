// Pathway models of genes and gene sets (--quintar, --proopt, --gesca).
// Stand-in until the analysis is built (see analyses/quintar.h).
#include "analyses/quintar.h"

namespace PRAXEL {

cQuintarAnalysis::cQuintarAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS, cPPPAnalysisV2* Cp_inpPPP) : cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS), Cp_anaPPP(Cp_inpPPP) {}

void cQuintarAnalysis::run()
{
	haltUnavailable("cQuintarAnalysis::run", { "quintar", "proopt", "gesca" });
}

} // namespace PRAXEL
