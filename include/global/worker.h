// The worker pool reached through WORKER().
//
// Start-up form only: the pool records the thread count it was asked for;
// jobs run on the calling thread.  The threaded pool replaces it.
#ifndef KORVAN_GLOBAL_WORKER_H
#define KORVAN_GLOBAL_WORKER_H

#include <cstdint>

namespace PRAXEL {

typedef int (*fnWorker)(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
typedef int (*fnDistrib)(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);

class cWorker
{
	int		N_thread;
public:
	cWorker() : N_thread(0) {}
	/* Starts the threads; returns the number started */
	int		init(int N_thread);
	/* Runs one job to its end */
	void	run(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared,
		void* Vp_res, uint32_t N_szData);
	void	clear();
	int		getThreadCount() const { return N_thread; }
};

cWorker* WORKER();

} // namespace PRAXEL

#endif
