// Founder allele frequencies and genotype standardisation (analyses/ppp.h).
#include "analyses/ppp.h"

namespace PRAXEL {

cPPPAnalysisV2::cPPPAnalysisV2(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr, char B_flag)
	: cAnalysis(Cp_inpIO), N_excl(0), N_exclNonAuto(0), Na_mark(NULL), Ba_mark(NULL), Ra_impute(NULL),
	N_impute(0), Cp_anaFamStr(Cp_inpFamStr), Ra_ppp(NULL), Ra_pppSqrt(NULL)
{
	(void)B_flag;
}

cPPPAnalysisV2::~cPPPAnalysisV2() {}

void cPPPAnalysisV2::run()
{
	haltUnavailable("cPPPAnalysisV2::run", { "makeweight" });
}

void cPPPAnalysisV2::normalize(float** Fa_out)
{
	(void)Fa_out;
	haltUnavailable("cPPPAnalysisV2::normalize", { "makenrm" });
}

void pppNormalize(void* Cp_ppp, float** Fa_out)
{
	((cPPPAnalysisV2*)Cp_ppp)->normalize(Fa_out);
}

} // namespace PRAXEL
