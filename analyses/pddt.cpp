// Pedigree kinship.
// Stand-in until the pedigree kinship is built (see analyses/pddt.h).
#include "analyses/pddt.h"
#include "global/io.h"

namespace PRAXEL {

cPDDTAnalysis::cPDDTAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO), Ra_pddt(NULL) {}

void cPDDTAnalysis::run()
{
	haltUnavailable("cPDDTAnalysis::run", { "kinship", "hybrid" });
}

double** cPDDTAnalysis::getPDDT()
{
	if (!Ra_pddt) haltUnavailable("cPDDTAnalysis::getPDDT", { "kinship", "hybrid" });
	return Ra_pddt;
}

/* The dataset's accessors reach the matrix through this service */
double** pddtGetKinship(cAnalysis* Cp_pddt)
{
	return ((cPDDTAnalysis*)Cp_pddt)->getPDDT();
}

} // namespace PRAXEL
