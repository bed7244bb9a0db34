// Principal components and multidimensional scaling of the relatedness
// (--pca, --mds).
// Stand-in until the analysis is built (see analyses/pca.h).
#include "analyses/pca.h"

namespace PRAXEL {

cPcaAnalysisV2::cPcaAnalysisV2(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr) : cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), Cp_anaFamStr(Cp_inpFamStr) {}

void cPcaAnalysisV2::run()
{
	haltUnavailable("cPcaAnalysisV2::run", { "pca", "mds" });
}

} // namespace PRAXEL
