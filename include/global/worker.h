// The worker pool reached through WORKER(), and the distributors that know
// nothing but counts (whether a job runs on it: usePool, utils/pool.h).
//
// A job is a thread function and a distribution function (distributor), as
// utils/pool.h declares them (the lower layers reach this pool through the
// hooks declared there).
// The distributor runs only on the calling (main) thread: pass after pass it
// fills one work slot per thread; the pool hands slot i to thread i, starts
// threads 0..k-1 together, waits for all of them, lets the distributor read
// the pass's results (command DISTCMD_AFTER) and repeats until the
// distributor hands out nothing.  Each thread writes only its own slot or
// the parts of a shared result its slot names, so results come out in input
// order without locks, and a job gives the same results whatever the thread
// count.
//
// Guarantees: one job at a time, started from the main thread only (a
// nested start is fatal); no thread is created per job; hand-over costs one
// semaphore post and one wait per thread and pass.  Idle threads sleep on
// their start semaphores and use no processor time between jobs; the main
// thread sleeps on the done semaphores while a pass runs.
#ifndef KORVAN_GLOBAL_WORKER_H
#define KORVAN_GLOBAL_WORKER_H

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <semaphore.h>
#include <vector>

#include "utils/pool.h"

namespace PRAXEL {


class cWorker;

/* One pool thread's record */
struct xThread {
	cWorker*	Cp_pool;
	uint32_t	B_active;
	uint32_t	N_idx;
	fnWorker	H_func;
	void*		Vp_data;	/* its slot */
	void*		Vp_shared;
	void*		Vp_res;		/* extra data */
	uint8_t		B_async;	/* the piece belongs to runAsync() */
	/* Inside its pieces so far: nanoseconds of the clock and of the
	 * thread's processor time; written by the thread alone, read by the
	 * main thread after a pass (the done semaphore orders the two) */
	uint64_t	N_pieceNs;
	uint64_t	N_cpuNs;
};

/* What the pool's threads did since the process started: the time the
 * jobs held them (a pass holds each of its k threads from the start to
 * the last one's end), the time inside their pieces, the processor time
 * of those pieces, and of that the time the team waits of the
 * eigendecomposition spun (a thread waiting for a slower one); the rest
 * of the held time the threads slept */
struct xPoolStats {
	uint64_t	N_jobs;
	double		R_held;		/* thread-seconds */
	double		R_inPiece;
	double		R_cpu;
	double		R_spun;
};

class cWorker
{
	pthread_mutex_t	H_mutex;
	uint32_t*		Na_wait;
	int				N_thread;
	pthread_t*		Ha_thread;
	xThread**		Xa_thread;
	sem_t*			Ha_start;
	sem_t*			Ha_done;
	/* Posted once per finished piece of an asynchronous job */
	sem_t			H_asyncDone;
	/* Buffer of the running job; set while a job runs */
	std::atomic<char*>	Va_data;
	/* held thread-time and jobs (main thread only) */
	uint64_t		N_heldNs;
	uint64_t		N_jobs;

	static void*	workerThread(void* Vp_rec);
	void			_checkNested(const char* S_func);
	void			_post(sem_t* Hp_sem, const char* S_func);
	void			_wait(sem_t* Hp_sem);
public:
	cWorker();
	/* Stopping the threads is the work of clear() */
	~cWorker() {}
	/* Starts the threads (at most the number of online processors);
	 * returns the number actually started */
	int		init(int N_thread);
	/* Runs one job to its end on the calling thread */
	void	run(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared,
		void* Vp_res, uint32_t N_szData);
	/* Asynchronous form: a thread gets its next piece as soon as it has
	 * finished the previous one; results come out in completion order */
	void	runAsync(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared,
		void* Vp_res, uint32_t N_szData);
	/* Marks the given thread as waiting for work (asynchronous form) */
	void	setWait(int N_idx);
	/* Stops every thread and frees the pool; the thread count becomes 0 */
	void	clear();
	int		getThreadCount() const { return N_thread; }
	/* True while a job runs: code that may run inside a job (on a pool
	 * thread) checks it before starting one of its own */
	bool	running() const { return Va_data.load() != nullptr; }
	/* The figures of xPoolStats (main thread, between jobs) */
	xPoolStats	stats() const;
};

cWorker* WORKER();

/* Number of online processors */
int getCoreCount();
/* With --verbose, on the console: what the pool's threads did since the
 * last call (held, working, processor, spun and asleep thread-seconds),
 * named S_what */
void reportPoolUse(const char* S_what);
/* Nanoseconds of a monotonic clock */
uint64_t monoNs();

/*
 * Stock distributors (those that walk the dataset are in
 * global/io_dist.h)
 */

/* Shared data: a record whose first member is an unsigned count N.  One pass
 * with a strided share per thread; slot: int32 {first, last}: thread i
 * handles i, i+n, ... up to last (nothing when last < first) */
int distEqual(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);
/* The pool's termination pass: one slot per thread, once per pool start */
int dist_terminate(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);
/* Thread function of the termination pass: returns -9 */
int do_terminate(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);

} // namespace PRAXEL

#endif
