// The analysis dispatcher: decides which analyses run, in a fixed order.
#include "global/analysis.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"

namespace PRAXEL {

cAnalysis* Cp_anaFamStr	= NULL;
cAnalysis* Cp_PPP		= NULL;
cAnalysis* Cp_corr		= NULL;

int korvan_analysis(cIO* Cp_IO)
{
	if (!Cp_IO) {
		/* Without a dataset only the power calculations could run; none is
		 * available in this build, so the requests are reported */
		if (OPTION()->isAssigned("powercalc") && OPT_ENABLED(powercalc))
			__halt_format("korvan_analysis", SYST_NULL_IMPLEMENT, "--powercalc");
		if (OPTION()->isAssigned("powercalc2") && OPT_ENABLED(powercalc2))
			__halt_format("korvan_analysis", SYST_NULL_IMPLEMENT, "--powercalc2");
		__notice(1, "korvan_analysis", "No dataset were found, stop analyses\n");
		return 1;
	}
	/* The family structure, shared by the analyses (family-structure stage) */
	Cp_anaFamStr = newFamStr(Cp_IO);
	Cp_anaFamStr->run();
	/* After the principal components, which may add covariates */
	if (OPT_ENABLED(makecov)) Cp_IO->exportCovariates();
	/* End of the analysis phase */
	delete Cp_anaFamStr;
	Cp_anaFamStr = NULL;
	return 0;
}

} // namespace PRAXEL
