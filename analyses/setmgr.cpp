// Gene and gene-set definitions.
// Stand-in until the gene definitions are built (see analyses/setmgr.h).
#include "analyses/setmgr.h"

namespace PRAXEL {

cSetManagerAnalysis::cSetManagerAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO), Cp_vrtMap(NULL)
{
	haltUnavailable("cSetManagerAnalysis", { "set", "geneset" });
}

cSetManagerAnalysis::cSetManagerAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpVrtMap)
	: cAnalysis(Cp_inpIO), Cp_vrtMap(Cp_inpVrtMap)
{
	haltUnavailable("cSetManagerAnalysis", { "setconsec", "setrandom" });
}

void cSetManagerAnalysis::run()
{
	haltUnavailable("cSetManagerAnalysis::run", { "set", "geneset", "setconsec", "setrandom" });
}

void cSetManagerAnalysis::summary()
{
	haltUnavailable("cSetManagerAnalysis::summary", { "genesummary", "gmapsummary" });
}

void cSetManagerAnalysis::exportSet()
{
	haltUnavailable("cSetManagerAnalysis::exportSet", { "makeset" });
}

} // namespace PRAXEL
