// The lower layers of this test program get the frame's messages, pool and
// files before main runs, as the program's entry gives them.
#include "global/common.h"

namespace {

const bool B_connected = [] {
	PRAXEL::connectUtils();
	return true;
}();

} // namespace
