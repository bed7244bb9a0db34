// Dataset factory.
#include "global/io.h"
#include "global/common.h"

namespace PRAXEL {

cIO* cIO::summon(_xFileType X_type, const char* S_path, char B_flag)
{
	(void)S_path; (void)B_flag;
	switch (X_type) {
	default:
		__halt("summon", "SYSERR : Invalid format requested to make I/O object");
	}
}

} // namespace PRAXEL
