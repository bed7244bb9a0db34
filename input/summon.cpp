// Reader dispatch of the dataset object: the input kind chooses the reader.
// It lives with the readers so that the dataset object itself does not
// depend on them.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "input/plink.h"
#include "input/vcf.h"
#include "input/dosage.h"
#include "input/sim.h"
#include "global/analysis.h"

namespace PRAXEL {

cIO* cIO::summon(_xFileType X_type, const char* S_path, char B_flag, const xReaderArgs* Xp_args)
{
	switch (X_type) {
	case FT_PED: case FT_BED: case FT_LGEN: case FT_TPED: case FT_PLINK:
		return new cPlinkIO(S_path, X_type, B_flag, Xp_args);
	case FT_VCF:	return new cVcfIO(S_path, B_flag, Xp_args);
	case FT_DOSAGE: case FT_EXPR:	return new cDosageIO(S_path, B_flag);
	case FT_SIMFAM:
		/* --simtrio: unrelated trios, --nsim of them with --szvar variants */
		if (OPTION()->isAssigned("simtrio") && OPT_ENABLED(simtrio)) {
			OPTION()->assertOption("nsim");
			OPTION()->assertOption("szvar");
			return new cSimTrioIO((uint32_t)(OPT_NUMBER(nsim) > 0 ? OPT_NUMBER(nsim) : 0),
				(uint32_t)(OPT_NUMBER(szvar) > 0 ? OPT_NUMBER(szvar) : 0));
		}
		return new cSimFamIO(S_path, B_flag);
	/* the meta-analysis combines result files (analyses/meta.cpp) */
	case FT_META:	return newMetaIO(S_path, B_flag);
	/* BCF has no reader: a choice of the user's, not an internal fault */
	case FT_BCF:	__halt_format("summon", NULL_FEATURE, "--bcf");
	default:
		__halt("summon", "SYSERR : Invalid format requested to make I/O object");
	}
}

} // namespace PRAXEL
