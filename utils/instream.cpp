// The input stream door (utils/instream.h).
#include "utils/instream.h"
#include "utils/message.h"

#include <atomic>

namespace PRAXEL {

// Null until setStreamHooks runs. The table itself is not copied, so it must stay alive for as
// long as openStream can be called.
static std::atomic<const xStreamHooks*> Xp_stream(nullptr);

void setStreamHooks(const xStreamHooks* Xp)
{
	Xp_stream.store(Xp);
}

const xStreamHooks* streamHooks()
{
	return Xp_stream.load();
}

cInStream* openStream(const char* S_path, const char* S_desc, char B_noHalt, char B_binary)
{
	// Loaded once into a local, so the check and the call use the same table even if another
	// thread installs a different one in between.
	const xStreamHooks* Xp = Xp_stream.load();
	if (!Xp || !Xp->Fp_open)
		utilHalt("openStream", "No input stream is installed to read [%s]%s%s%s: the program "
			"frame installs it at start-up", S_path ? S_path : "(null)", S_desc ? " (" : "",
			S_desc ? S_desc : "", S_desc ? ")" : "");
	return Xp->Fp_open(S_path, S_desc, B_noHalt, B_binary);
}

} // namespace PRAXEL
