// Variant lists and simple per-variant tests (--famuniq, --monotone,
// --singleton, --doubleton, --fisher, --trend, --variantsummary, --popuniq).
// Stand-in until the analysis is built (see analyses/marker.h).
#include "analyses/marker.h"

namespace PRAXEL {

cVariantAnalysis::cVariantAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr) : cAnalysis(Cp_inpIO), Cp_anaFamStr(Cp_inpFamStr) {}

void cVariantAnalysis::run()
{
	haltUnavailable("cVariantAnalysis::run", { "famuniq", "monotone", "singleton", "doubleton", "fisher", "trend", "variantsummary", "popuniq" });
}

} // namespace PRAXEL
