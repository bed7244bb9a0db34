// Multi-phenotype family QLS test (--mfqls).
// Stand-in until the analysis is built (see analyses/mfqls.h).
#include "analyses/mfqls.h"

namespace PRAXEL {

cMFqlsAnalysis::cMFqlsAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cSetManagerAnalysis* Cp_inpGS, cVariantMap* Cp_inpvrtMap) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr), Cp_anaGS(Cp_inpGS), Cp_vrtMap(Cp_inpvrtMap) {}

void cMFqlsAnalysis::run()
{
	haltUnavailable("cMFqlsAnalysis::run", { "mfqls" });
}

} // namespace PRAXEL
