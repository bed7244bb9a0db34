// Variant density and transition/transversion counts per bin (--density,
// --tstv).
// Stand-in until the analysis is built (see analyses/window.h).
#include "analyses/window.h"

namespace PRAXEL {

cWindowAnalysis::cWindowAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO) {}

void cWindowAnalysis::run()
{
	haltUnavailable("cWindowAnalysis::run", { "density", "tstv" });
}

} // namespace PRAXEL
