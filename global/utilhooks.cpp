// What the frame lends the lower layers (global/common.h, connectUtils()).
#include "global/common.h"

namespace PRAXEL {

void connectUtils()
{
	connectUtilMessages();
}

} // namespace PRAXEL
