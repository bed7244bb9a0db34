// Start-up form of the worker pool: jobs run on the calling thread.
#include "global/worker.h"
#include "global/common.h"

#include <cstdlib>
#include <vector>

namespace PRAXEL {

static cWorker C_worker;

cWorker* WORKER() { return &C_worker; }

int cWorker::init(int N_req)
{
	N_thread = N_req < 1 ? 1 : N_req;
	return N_thread;
}

void cWorker::run(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared,
	void* Vp_res, uint32_t N_szData)
{
	std::vector<char> Na_slot((size_t)N_szData ? (size_t)N_szData : 1);
	H_dist(0, 1, NULL, 0, Vp_shared, NULL);
	for (;;) {
		int N_k = H_dist(1, 1, Na_slot.data(), N_szData, Vp_shared, NULL);
		if (N_k <= 0) break;
		int N_ret = H_thr(0, Vp_shared, Na_slot.data(), Vp_res);
		if (N_ret != 0 && N_ret != -9)
			__halt("run", "Thread function returned [%d]", N_ret);
		H_dist(5, N_k, Na_slot.data(), N_szData, Vp_shared, NULL);
	}
	H_dist(2, 1, NULL, 0, Vp_shared, NULL);
}

void cWorker::clear()
{
	N_thread = 0;
}

} // namespace PRAXEL
