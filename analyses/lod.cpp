// Two-point LoD scores (--lod).
// Stand-in until the analysis is built (see analyses/lod.h).
#include "analyses/lod.h"

namespace PRAXEL {

cLodAnalysis::cLodAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr, cSetManagerAnalysis* Cp_inpGS) : cAnalysis(Cp_inpIO), Cp_anaFamStr(Cp_inpFamStr), Cp_anaGS(Cp_inpGS) {}

void cLodAnalysis::run()
{
	haltUnavailable("cLodAnalysis::run", { "lod" });
}

} // namespace PRAXEL
