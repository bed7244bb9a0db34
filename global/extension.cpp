// Extensions named by --ext (shared objects loaded for their own
// initialisation code).
//
// Not available in this version: loading an extension stops the run with
// the not-available error; the extension loader replaces this file.
#include "global/analysis.h"

namespace PRAXEL {

void doKORVANext(const char* S_path)
{
	(void)S_path;
	haltUnavailable("doKORVANext", { "ext" });
}

} // namespace PRAXEL
