// Empirical and loaded relatedness matrices.
// Stand-in until the relatedness computation is built (see analyses/corr.h).
#include "analyses/corr.h"
#include "global/io.h"

namespace PRAXEL {

cCorrAnalysis::cCorrAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP)
	: cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), Ra_corr(NULL) {}

cCorrAnalysis::cCorrAnalysis(cIO* Cp_inpIO, const char* S_path)
	: cAnalysis(Cp_inpIO), Cp_anaPPP(NULL), Ra_corr(NULL)
{
	(void)S_path;
	haltUnavailable("cCorrAnalysis", { "cor" });
}

void cCorrAnalysis::run()
{
	haltUnavailable("cCorrAnalysis::run", { "makecor", "corpair" });
}

double** cCorrAnalysis::getCorr()
{
	if (!Ra_corr) haltUnavailable("cCorrAnalysis::getCorr", { "makecor" });
	return Ra_corr;
}

/* The dataset's accessors reach the matrix through this service */
double** corrGetMatrix(cAnalysis* Cp_corr)
{
	return ((cCorrAnalysis*)Cp_corr)->getCorr();
}

} // namespace PRAXEL
