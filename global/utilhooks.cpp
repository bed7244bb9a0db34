// What the frame lends the lower layers (global/common.h, connectUtils()):
// its message routines, its worker pool, its result files and progress
// lines.
#include "global/common.h"
#include "global/progress.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "utils/host.h"
#include "utils/pool.h"

namespace PRAXEL {

static int poolThreadsOfFrame() { return WORKER()->getThreadCount(); }
static bool poolRunningOfFrame() { return WORKER()->running(); }
static void poolRunOfFrame(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared, void* Vp_res,
	uint32_t N_szData)
{
	WORKER()->run(H_thr, H_dist, Vp_shared, Vp_res, N_szData);
}
static const xPoolHooks X_pool = { poolThreadsOfFrame, poolRunningOfFrame, poolRunOfFrame };

/* A result file: plain text, or gzip under --gz; never appending */
static cSink* resultOfFrame(const char* S_name)
{
	return cExporter::summon(S_name, 0, EXPORT_DEFAULT);
}
static cProgressLine* progressOfFrame(const char* S_func, const char* S_unit, uint64_t N_total)
{
	return new cProgress(S_func, S_unit, N_total);
}
static const xHostHooks X_host = { resultOfFrame, progressOfFrame };

void connectUtils()
{
	connectUtilMessages();
	setPoolHooks(&X_pool);
	setHostHooks(&X_host);
}

} // namespace PRAXEL
