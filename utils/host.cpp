// The settings record and the makers of result files and progress lines
// (utils/host.h).
#include "utils/host.h"

#include <atomic>

namespace PRAXEL {

static std::atomic<const xHostHooks*> Xp_host(nullptr);

/* Made on first use, whatever the order of the static initialisers */
static xUtilSettings& settings()
{
	static xUtilSettings X;
	return X;
}

const xUtilSettings& utilSettings()
{
	return settings();
}

void setUtilSettings(const xUtilSettings& X)
{
	settings() = X;
}

void setHostHooks(const xHostHooks* Xp)
{
	Xp_host.store(Xp);
}

cSink* openResult(const char* S_name)
{
	const xHostHooks* Xp = Xp_host.load();
	return Xp && Xp->Fp_result ? Xp->Fp_result(S_name) : NULL;
}

cProgressLine* beginProgress(const char* S_func, const char* S_unit, uint64_t N_total)
{
	const xHostHooks* Xp = Xp_host.load();
	return Xp && Xp->Fp_progress ? Xp->Fp_progress(S_func, S_unit, N_total) : NULL;
}

} // namespace PRAXEL
