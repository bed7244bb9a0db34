// The contract of a job on the worker pool, and the door through which the
// lower layers run their heavy work on the program's pool.
//
// A job is a thread function and a distribution function (distributor).
// The distributor runs only on the thread that started the job: pass after
// pass it fills one work slot per thread; the pool hands slot i to thread
// i, runs threads 0..k-1 together, waits for all of them, lets the
// distributor read the pass's results (command DISTCMD_AFTER) and repeats
// until the distributor hands out nothing.  Each thread writes only its
// own slot or the parts of a shared result its slot names, so a job gives
// the same results whatever the thread count.
//
// utils/ does not own the pool (global/worker.h): the program frame lends
// it through the three hooks of setPoolHooks() at start-up.  Without them
// poolSize() is 0, poolBusy() false, and poolRun() runs a job on the
// calling thread as one thread, as a pool that was not started does.
#ifndef KORVAN_UTILS_POOL_H
#define KORVAN_UTILS_POOL_H

#include <cstdint>

namespace PRAXEL {

/* Thread function: (thread index, shared data, own slot, extra data).
 * Returns 0 to wait for the next piece of work, -9 to end the thread (only
 * the pool's own termination job does that); any other value ends the
 * process with status 1 */
typedef int (*fnWorker)(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
/* Distributor: (command, thread count, slot buffer, slot size, shared data,
 * wait flags).  See _xDistCmd for what each command receives and returns */
typedef int (*fnDistrib)(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);

/* Distributor commands */
typedef enum _xDistCmd {
	DISTCMD_START	= 0,	/* start of a job: reset the position; (null, 0) */
	DISTCMD_FILL	= 1,	/* fill up to N_thread slots; returns k, 0 ends */
	DISTCMD_END		= 2,	/* end of the job; (null, 0) */
	DISTCMD_REMAIN	= 3,	/* asynchronous: non-zero while work remains */
	DISTCMD_FILLWAIT= 4,	/* asynchronous: fill the slots of waiting threads */
	DISTCMD_AFTER	= 5,	/* after a pass; N_thread carries k; read results */
} _xDistCmd;

/* Shared data: a record whose first two members are uint32 {N, pass}: a
 * chunk count and a counter the distributor keeps.  One pass with
 * min(threads, N) slots; slot: uint32 {t, T}: thread t takes chunks t,
 * t + T, ... below N (which chunk a thread takes does not depend on
 * anything but the two counts) */
int distStrided(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);

/* The pool as the frame lends it: its thread count (0 before it started),
 * whether a job runs (code that may run inside a job, on a pool thread,
 * asks before it starts one of its own) and the start of one job, which
 * returns when the job has ended */
struct xPoolHooks {
	int		(*Fp_threads)();
	bool	(*Fp_running)();
	void	(*Fp_run)(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared, void* Vp_res,
				uint32_t N_szData);
};
/* Installs the hooks (kept by pointer); NULL goes back to no pool */
void	setPoolHooks(const xPoolHooks* Xp_hooks);

int		poolSize();
bool	poolBusy();
/* Whether a job of N_work pieces runs on the pool's threads rather than on
 * the calling thread: with at least two threads started, while no job runs
 * (a job started inside one, on a pool thread, works on its own thread),
 * and with at least N_min pieces (below that the hand-over costs more than
 * the threads gain).  Every job that may run either way asks this, so that
 * the choice follows one rule; its results do not depend on the answer */
bool	usePool(uint64_t N_work = 1, uint64_t N_min = 1);
/* Runs one job to its end: H_thr on the slots H_dist fills, slots of
 * N_szData bytes; the extra data Vp_res goes to every thread */
void	poolRun(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared, void* Vp_res,
			uint32_t N_szData);

} // namespace PRAXEL

#endif
