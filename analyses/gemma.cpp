// Exact mixed-model association of every variant (--gemma); the null model
// is fitted at construction.
// Stand-in until the analysis is built (see analyses/gemma.h).
#include "analyses/gemma.h"

namespace PRAXEL {

cFemmaAnalysis::cFemmaAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr)
{
	haltUnavailable("cFemmaAnalysis", { "gemma" });
}

void cFemmaAnalysis::run()
{
	haltUnavailable("cFemmaAnalysis::run", { "gemma" });
}

} // namespace PRAXEL
