// The reference-data store.
#include "utils/datastore.h"

namespace PRAXEL {

static cDataStorage C_data;

cDataStorage* D() { return &C_data; }

void cDataStorage::init(const char* S_path)
{
	S_root = S_path ? S_path : "";
}

} // namespace PRAXEL
