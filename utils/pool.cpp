// The door to the worker pool (utils/pool.h) and the stock distributor
// that needs nothing but its two counts.
#include "utils/pool.h"
#include "utils/message.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

// Runs a job made of a worker and a distributor, on the installed pool or, with none set, pass by
// pass on the calling thread. The serial path keeps a fixed order: START, then FILL, worker and
// AFTER until FILL returns 0, then END. distStrided is a ready distributor that hands out its work
// in a single pass.
static std::atomic<const xPoolHooks*> Xp_pool(nullptr);

void setPoolHooks(const xPoolHooks* Xp)
{
	Xp_pool.store(Xp);
}

int poolSize()
{
	const xPoolHooks* Xp = Xp_pool.load();
	return Xp ? Xp->Fp_threads() : 0;
}

bool poolBusy()
{
	const xPoolHooks* Xp = Xp_pool.load();
	return Xp ? Xp->Fp_running() : false;
}

bool usePool(uint64_t N_work, uint64_t N_min)
{
	return poolSize() > 1 && !poolBusy() && N_work >= N_min;
}

void poolRun(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared, void* Vp_res,
	uint32_t N_szData)
{
	const xPoolHooks* Xp = Xp_pool.load();
	if (Xp) {
		Xp->Fp_run(H_thr, H_dist, Vp_shared, Vp_res, N_szData);
		return;
	}
	/* No pool: the job's passes one after the other on this thread */
	H_dist(DISTCMD_START, 1, NULL, 0, Vp_shared, NULL);
	// Asks for at least one byte, since malloc(0) may return NULL and would look like a failure.
	void* Vp_slot = malloc(N_szData ? N_szData : 1);
	if (!Vp_slot)
		utilHaltFormat("poolRun", FAIL_MEMALLOC_W_SYSMSG, (int)N_szData, KORVAN_SRCNAME,
			__LINE__, strerror(errno));
	for (;;) {
		int N_k = H_dist(DISTCMD_FILL, 1, Vp_slot, N_szData, Vp_shared, NULL);
		if (N_k == 0) break;
		if (N_k > 1)
			utilHalt("poolRun", "SYSERR: Distributor filled [%d] slots for [1] threads", N_k);
		// A negative N_k skips the worker but still reaches AFTER, and the loop then asks for
		// another fill.
		if (N_k > 0) {
			int N_ret = H_thr(0, Vp_shared, Vp_slot, Vp_res);
			if (N_ret != 0 && N_ret != -9) utilHalt("poolRun", "Invalid return value");
		}
		H_dist(DISTCMD_AFTER, N_k, Vp_slot, N_szData, Vp_shared, NULL);
	}
	free(Vp_slot);
	H_dist(DISTCMD_END, 1, NULL, 0, Vp_shared, NULL);
}

int distStrided(int N_mode, int N_thread, void* Vp_thrData, uint32_t, void* Vp_shareData,
	uint32_t*)
{
	uint32_t* Np = (uint32_t*)Vp_shareData;	/* {N, pass} */
	switch (N_mode) {
	case DISTCMD_START:
		Np[1] = 0;
		return 0;
	case DISTCMD_FILL: {
		// The counter makes the second FILL return 0, which ends the job.
		if (Np[1]++) return 0;
		uint32_t* Na_slot = (uint32_t*)Vp_thrData;
		// N_k is capped at N: 8 threads and N = 3 fill the slots {0, 3}, {1, 3}, {2, 3}. Each slot
		// must hold two uint32_t.
		int N_k = N_thread < (int)Np[0] ? N_thread : (int)Np[0];
		for (int t = 0; t < N_k; t++) {
			Na_slot[2 * t] = (uint32_t)t;
			Na_slot[2 * t + 1] = (uint32_t)N_k;
		}
		return N_k;
	}
	case DISTCMD_END:
	case DISTCMD_AFTER:
		return 0;
	default:
		utilHaltFormat("distStrided", SYST_INVL_DISTFUNC_CMD, N_mode);
	}
}

} // namespace PRAXEL
