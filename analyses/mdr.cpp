// Multifactor dimensionality reduction (--mdr, --gmdr, --fuzzymdr) and the
// BOOST and quick epistasis screens (--boost, --quickepi).
// Stand-in until the analysis is built (see analyses/mdr.h).
#include "analyses/mdr.h"

namespace PRAXEL {

cMdrAnalysis::cMdrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS) : cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS) {}

void cMdrAnalysis::run()
{
	haltUnavailable("cMdrAnalysis::run", { "mdr", "gmdr", "fuzzymdr" });
}

cBoostAnalysis::cBoostAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO) {}

void cBoostAnalysis::run()
{
	haltUnavailable("cBoostAnalysis::run", { "boost", "quickepi" });
}

} // namespace PRAXEL
