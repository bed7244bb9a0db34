// Per-variant linear and logistic regression (--regression).
// Stand-in until the analysis is built (see analyses/regr.h).
#include "analyses/regr.h"

namespace PRAXEL {

cRegrAnalysis::cRegrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS) : cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS) {}

void cRegrAnalysis::run()
{
	haltUnavailable("cRegrAnalysis::run", { "regression" });
}

} // namespace PRAXEL
