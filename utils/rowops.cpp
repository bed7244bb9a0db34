// Run-time choice between the baseline and the AVX2 compilations of the
// row loops (see utils/rowops.h).
#include "utils/rowops.h"

namespace PRAXEL {

bool rowopsAvx2()
{
	/* decided once per process; never changes afterwards */
	static const bool B_avx2 = __builtin_cpu_supports("avx2");
	return B_avx2;
}

} // namespace PRAXEL
