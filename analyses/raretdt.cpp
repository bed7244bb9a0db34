// Rare-variant TDT and family-based SKAT per gene (--rvtdt, --fbskat).
// Stand-in until the analysis is built (see analyses/raretdt.h).
#include "analyses/raretdt.h"

namespace PRAXEL {

cRvtdtAnalysis::cRvtdtAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS, cFamStrAnalysis* Cp_inpFamStr, bool B_flag1_inp, bool B_flag2_inp, double R_mafThr_inp) : cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS), Cp_anaFamStr(Cp_inpFamStr), B_flag1(B_flag1_inp), B_flag2(B_flag2_inp), R_mafThr(R_mafThr_inp) {}

void cRvtdtAnalysis::run()
{
	haltUnavailable("cRvtdtAnalysis::run", { "rvtdt", "fbskat" });
}

} // namespace PRAXEL
