// What the frame lends the lower layers (global/common.h, connectUtils()):
// its message routines, its worker pool, its result files and progress
// lines, and the doors through which the frame and the readers read their
// files (the readers' line stream) and write theirs (the writers' sinks and
// typed tables).  This is the one place of the frame that names the stream
// and the sink classes.
#include "global/common.h"
#include "global/progress.h"
#include "global/worker.h"
#include "input/stream.h"
#include "output/exporter.h"
#include "output/tableexport.h"
#include "utils/host.h"
#include "utils/instream.h"
#include "utils/outsink.h"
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

/* The input door: the readers' buffered line stream */
static cInStream* streamOfFrame(const char* S_path, const char* S_desc, char B_noHalt,
	char B_binary)
{
	return new cStrFile(S_path, S_desc, B_noHalt, B_binary);
}
static const xStreamHooks X_stream = { streamOfFrame };

/* The output door: the writers' sinks, of the kinds of the same numbers */
static_assert((int)SINK_DEFAULT == (int)EXPORT_DEFAULT && (int)SINK_TEXT == (int)EXPORT_TEXT
	&& (int)SINK_BINARY == (int)EXPORT_BINARY && (int)SINK_GZIP == (int)EXPORT_GZIP,
	"the sink kinds of the door are the writers' kinds");
static cSink* sinkOfFrame(const char* S_name, char B_append, int X_kind, char B_path)
{
	return B_path ? cExporter::summonPath(S_name, B_append, X_kind)
		: cExporter::summon(S_name, B_append, X_kind);
}
/* A typed table of the writers behind the door's table */
class cTableOfFrame : public cTableSink
{
	cTableExporter	C_tab;
public:
	cTableOfFrame(const char* S_fn, const char* S_types, const char* S_desc, char B_variant,
		const std::vector<std::string>& Sa_names) : C_tab(S_fn, S_types, S_desc, B_variant, Sa_names) {}
	void	writeList(uint32_t N_sz, va_list* Hp_args) override { C_tab.writeList(N_sz, Hp_args); }
};
static cTableSink* tableOfFrame(const char* S_fn, const char* S_types, const char* S_desc,
	char B_variant, const std::vector<std::string>& Sa_names)
{
	return new cTableOfFrame(S_fn, S_types, S_desc, B_variant, Sa_names);
}
static const xSinkHooks X_sink = { sinkOfFrame, tableOfFrame, cExporter::findInput,
	cExporter::abandonAllSignalSafe };

void connectUtils()
{
	connectUtilMessages();
	setPoolHooks(&X_pool);
	setHostHooks(&X_host);
	setStreamHooks(&X_stream);
	setSinkHooks(&X_sink);
}

} // namespace PRAXEL
