// Comparison of a supplied relationship matrix with the pedigree kinship
// (--grm).
// Stand-in until the analysis is built (see analyses/grm.h).
#include "analyses/grm.h"

namespace PRAXEL {

cGRMAnalysis::cGRMAnalysis(cIO* Cp_inpIO, cPDDTAnalysis* Cp_inpPDDT) : cAnalysis(Cp_inpIO), Cp_anaPDDT(Cp_inpPDDT) {}

void cGRMAnalysis::run()
{
	haltUnavailable("cGRMAnalysis::run", { "grm" });
}

} // namespace PRAXEL
