// Null polygenic model and score test (--scoretest, --heritability,
// --makeblup); the null model is fitted at construction, and its fit
// (getFit) is handed on to the family QLS and gene-level tests.
// Stand-in until the analysis is built (see analyses/score.h).
#include "analyses/score.h"

namespace PRAXEL {

cTestScoreAnalysis::cTestScoreAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr, cFamStrAnalysis* Cp_inpFamStr, char B_reml_inp) : cAnalysis(Cp_inpIO), Cp_anaCorr(Cp_inpCorr), Cp_anaFamStr(Cp_inpFamStr), B_reml(B_reml_inp)
{
	haltUnavailable("cTestScoreAnalysis", { "scoretest", "heritability", "makeblup", "fqls", "mqls", "fastfqls", "fastmqls", "genetest", "skato" });
}

void cTestScoreAnalysis::run()
{
	haltUnavailable("cTestScoreAnalysis::run", { "scoretest", "heritability", "makeblup", "fqls", "mqls", "fastfqls", "fastmqls", "genetest", "skato" });
}

} // namespace PRAXEL
