// Developer self-tests.
#include "utils/selftest.h"

namespace PRAXEL {

int test()
{
	return 0;
}

} // namespace PRAXEL
