// Dataset set-up: chooses the input by the first input option given.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"

#include <cstdio>
#include <cstring>

namespace PRAXEL {

cIO* qzInitDataImpl()
{
	static const char* Sa_input[] = {
		"simtrio", "sim", "ped", "lgen", "bed", "tped", "vcf", "bcf",
		"dosage", "expression", "meta",
	};
	for (const char* S_opt : Sa_input) {
		if (!OPTION()->isAssigned(S_opt)) continue;
		if (!strcmp(S_opt, "simtrio") && !OPT_ENABLED(simtrio)) continue;
		char S_name[64];
		snprintf(S_name, sizeof(S_name), "--%s", S_opt);
		__halt_format("qzInitData", NULL_FEATURE, S_name);
	}
	return NULL;
}

} // namespace PRAXEL
