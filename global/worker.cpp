// The worker pool and the stock distributors.
//
// Hand-over protocol of run(): the main thread fills the records of threads
// 0..k-1, posts their start semaphores in index order, then takes their done
// semaphores in index order.  Between the post and the take it touches
// neither the record nor the slot; the semaphores order the two sides, so
// run() needs no other lock.  Both sides sleep in sem_wait(): an idle pool
// costs no processor time.
//
// A thread checks its function's result before it signals completion, so a
// failing piece ends the process before the main thread can treat the pass
// as done.
#include "global/worker.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/eigen.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <time.h>

namespace PRAXEL {

static cWorker C_worker;

cWorker* WORKER() { return &C_worker; }

int getCoreCount()
{
	long N_cpu = sysconf(_SC_NPROCESSORS_ONLN);
	return N_cpu < 1 ? 1 : (int)N_cpu;
}

/* A pool thread's own failure: message, then leave at once (other threads
 * may still run, so no static destructors) */
[[noreturn]] static void threadExit(const char* S_msg)
{
	__notice(1, "workerThread", "%s", S_msg);
	fflush(NULL);
	_exit(1);
}

static void* allocOrHalt(const char* S_func, size_t N_sz, int N_line)
{
	void* Vp = calloc(N_sz ? N_sz : 1, 1);
	if (!Vp)
		__halt_format(S_func, FAIL_MEMALLOC_W_SYSMSG, (int)N_sz, "global/worker",
			N_line, strerror(errno));
	return Vp;
}

uint64_t monoNs()
{
	struct timespec X;
	clock_gettime(CLOCK_MONOTONIC, &X);
	return (uint64_t)X.tv_sec * 1000000000ULL + (uint64_t)X.tv_nsec;
}

static uint64_t threadCpuNs()
{
	struct timespec X;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &X);
	return (uint64_t)X.tv_sec * 1000000000ULL + (uint64_t)X.tv_nsec;
}

cWorker::cWorker() : Na_wait(NULL), N_thread(0), Ha_thread(NULL),
	Xa_thread(NULL), Ha_start(NULL), Ha_done(NULL), Va_data(NULL), N_heldNs(0), N_jobs(0)
{
	pthread_mutex_init(&H_mutex, NULL);
	sem_init(&H_asyncDone, 0, 0);
}

void cWorker::_checkNested(const char* S_func)
{
	if (Va_data.load())
		__halt(S_func, "SYSERR: Va_data should be NULL, maybe it called 'WITHIN' thread?");
}

void cWorker::_post(sem_t* Hp_sem, const char* S_func)
{
	if (sem_post(Hp_sem))
		__halt(S_func, "SYSERR: SEMPOST failed [%d]", errno);
}

void cWorker::_wait(sem_t* Hp_sem)
{
	while (sem_wait(Hp_sem) && errno == EINTR) {}
}

void* cWorker::workerThread(void* Vp_rec)
{
	xThread* Xp = (xThread*)Vp_rec;
	cWorker* Cp = Xp->Cp_pool;
	int N_idx = (int)Xp->N_idx;
	for (;;) {
		/* Sleep until the main thread hands over a piece */
		Cp->_wait(Cp->Ha_start + N_idx);
		if (!Xp->B_active) {
			Cp->_post(Cp->Ha_done + N_idx, "workerThread");
			return NULL;
		}
		if (!Xp->H_func)
			threadExit("SYSERR: Tried to execute NULL function\n");
		uint64_t N_t0 = monoNs(), N_c0 = threadCpuNs();
		int N_ret = Xp->H_func(N_idx, Xp->Vp_shared, Xp->Vp_data, Xp->Vp_res);
		if (N_ret != 0 && N_ret != -9)
			threadExit("Invalid return value\n");
		Xp->N_pieceNs += monoNs() - N_t0;
		Xp->N_cpuNs += threadCpuNs() - N_c0;
		if (Xp->B_async) {
			/* Marked waiting and signalled in one step, so the main thread
			 * sees the flag only together with the post */
			pthread_mutex_lock(&Cp->H_mutex);
			Cp->Na_wait[N_idx] = 1;
			int N_err = sem_post(&Cp->H_asyncDone) ? errno : 0;
			pthread_mutex_unlock(&Cp->H_mutex);
			if (N_err) __halt("workerThread", "SYSERR: SEMPOST failed [%d]", N_err);
		} else
			Cp->_post(Cp->Ha_done + N_idx, "workerThread");
		if (N_ret == -9) return NULL;
	}
}

int cWorker::init(int N_req)
{
	/* A running pool is stopped before it is started again */
	if (N_thread > 0) clear();
	int N_want = N_req < 1 ? 1 : N_req;

	int N_core = getCoreCount();
	if (N_core < N_want) {
		LOGnote("init", "Number of threads adjusted [%d] to [%d] for performance\n",
			N_want, N_core);
		N_want = N_core;
	}
	__notice(1, "init", "Initialized with [%d] out of maximum [%d] threads\n",
		N_want, N_core);
	/* The run report keeps the first start of the process */
	if (!getReport(REP_TOTNCORE)) report(REP_TOTNCORE, (uint32_t)N_core);
	if (!getReport(REP_USEDNCORE)) report(REP_USEDNCORE, (uint32_t)N_want);

	size_t N_n = (size_t)N_want;
	Ha_start	= (sem_t*)allocOrHalt("init", sizeof(sem_t) * N_n, __LINE__);
	Ha_done		= (sem_t*)allocOrHalt("init", sizeof(sem_t) * N_n, __LINE__);
	Ha_thread	= (pthread_t*)allocOrHalt("init", sizeof(pthread_t) * N_n, __LINE__);
	Xa_thread	= (xThread**)allocOrHalt("init", sizeof(xThread*) * N_n, __LINE__);
	Na_wait		= (uint32_t*)allocOrHalt("init", sizeof(uint32_t) * N_n, __LINE__);

	int N_started = 0;
	for (int i = 0; i < N_want; i++) {
		xThread* Xp = (xThread*)allocOrHalt("init", sizeof(xThread), __LINE__);
		Xp->Cp_pool		= this;
		Xp->B_active	= 1;
		Xp->N_idx		= (uint32_t)i;
		Xa_thread[i]	= Xp;
		sem_init(Ha_start + i, 0, 0);
		sem_init(Ha_done + i, 0, 0);
		if (pthread_create(Ha_thread + i, NULL, workerThread, Xp)) {
			sem_destroy(Ha_start + i);
			sem_destroy(Ha_done + i);
			free(Xp);
			Xa_thread[i] = NULL;
			break;
		}
		N_started++;
	}
	if (!N_started)
		__halt("init", "SYSERR: Failed to start any worker thread [%s]", strerror(errno));
	N_thread = N_started;
	return N_thread;
}

void cWorker::run(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared,
	void* Vp_res, uint32_t N_szData)
{
	_checkNested("run");
	/* A pool that was not started runs the job on the calling thread as
	 * one thread */
	bool B_inline = N_thread < 1;
	int N_n = B_inline ? 1 : N_thread;

	H_dist(DISTCMD_START, N_n, NULL, 0, Vp_shared, NULL);
	if (!B_inline) N_jobs++;
	char* Va_buf = (char*)allocOrHalt("run", (size_t)N_szData * (size_t)N_n, __LINE__);
	Va_data.store(Va_buf);

	for (;;) {
		int N_k = H_dist(DISTCMD_FILL, N_n, Va_buf, N_szData, Vp_shared, NULL);
		if (N_k == 0) break;
		if (N_k > N_n)
			__halt("run", "SYSERR: Distributor filled [%d] slots for [%d] threads",
				N_k, N_n);
		if (N_k > 0 && B_inline) {
			int N_ret = H_thr(0, Vp_shared, Va_buf, Vp_res);
			if (N_ret != 0 && N_ret != -9)
				threadExit("Invalid return value\n");
		} else if (N_k > 0) {
			for (int i = 0; i < N_k; i++) {
				xThread* Xp = Xa_thread[i];
				Xp->H_func		= H_thr;
				Xp->Vp_data		= Va_buf + (size_t)i * N_szData;
				Xp->Vp_shared	= Vp_shared;
				Xp->Vp_res		= Vp_res;
				Xp->B_async		= 0;
			}
			uint64_t N_t0 = monoNs();
			for (int i = 0; i < N_k; i++) _post(Ha_start + i, "run");
			for (int i = 0; i < N_k; i++) _wait(Ha_done + i);
			N_heldNs += (uint64_t)N_k * (monoNs() - N_t0);
		}
		H_dist(DISTCMD_AFTER, N_k, Va_buf, N_szData, Vp_shared, NULL);
	}

	free(Va_buf);
	Va_data.store(NULL);
	H_dist(DISTCMD_END, N_n, NULL, 0, Vp_shared, NULL);
}

void cWorker::setWait(int N_idx)
{
	if (N_idx < 0 || N_idx >= N_thread) return;
	pthread_mutex_lock(&H_mutex);
	Na_wait[N_idx] = 1;
	pthread_mutex_unlock(&H_mutex);
}

/*
 * Asynchronous form.  Per thread the pool knows whether it is busy; a busy
 * thread sets its wait flag (under the mutex, with the completion post)
 * when its piece is done.  Before command 4 every idle thread's flag is 1;
 * the distributor fills the slots of the idle threads it has work for and
 * clears the flag of an idle thread it gives nothing; every flagged idle
 * thread is then started.
 */
void cWorker::runAsync(fnWorker H_thr, fnDistrib H_dist, void* Vp_shared,
	void* Vp_res, uint32_t N_szData)
{
	_checkNested("runAsync");
	H_dist(DISTCMD_START, N_thread < 1 ? 1 : N_thread, NULL, 0, Vp_shared, NULL);

	if (N_thread < 1) {
		/* Not started: one piece at a time on the calling thread */
		char* Va_buf = (char*)allocOrHalt("runAsync", N_szData, __LINE__);
		Va_data.store(Va_buf);
		while (H_dist(DISTCMD_REMAIN, 1, NULL, 0, Vp_shared, NULL)) {
			uint32_t N_flag = 1;
			H_dist(DISTCMD_FILLWAIT, 1, Va_buf, N_szData, Vp_shared, &N_flag);
			if (!N_flag)
				__halt("runAsync", "SYSERR: Distributor has work left but handed none out");
			int N_ret = H_thr(0, Vp_shared, Va_buf, Vp_res);
			if (N_ret != 0 && N_ret != -9)
				threadExit("Invalid return value\n");
		}
		free(Va_buf);
		Va_data.store(NULL);
		H_dist(DISTCMD_END, 1, NULL, 0, Vp_shared, NULL);
		return;
	}

	int N_n = N_thread;
	N_jobs++;
	uint64_t N_t0 = monoNs();
	char* Va_buf = (char*)allocOrHalt("runAsync", (size_t)N_szData * (size_t)N_n, __LINE__);
	Va_data.store(Va_buf);
	uint8_t* Ba_busy = (uint8_t*)allocOrHalt("runAsync", (size_t)N_n, __LINE__);
	int N_busy = 0;

	pthread_mutex_lock(&H_mutex);
	for (int i = 0; i < N_n; i++) Na_wait[i] = 1;
	pthread_mutex_unlock(&H_mutex);

	for (;;) {
		pthread_mutex_lock(&H_mutex);
		/* Reap the threads that finished since the last round */
		for (int i = 0; i < N_n; i++)
			if (Ba_busy[i] && Na_wait[i]) { Ba_busy[i] = 0; N_busy--; }
		if (!H_dist(DISTCMD_REMAIN, N_n, NULL, 0, Vp_shared, NULL)) {
			pthread_mutex_unlock(&H_mutex);
			break;
		}
		for (int i = 0; i < N_n; i++) Na_wait[i] = Ba_busy[i] ? 0 : 1;
		H_dist(DISTCMD_FILLWAIT, N_n, Va_buf, N_szData, Vp_shared, Na_wait);
		int N_started = 0;
		for (int i = 0; i < N_n; i++) {
			if (Ba_busy[i]) { Na_wait[i] = 0; continue; }
			if (!Na_wait[i]) continue;
			xThread* Xp = Xa_thread[i];
			Xp->H_func		= H_thr;
			Xp->Vp_data		= Va_buf + (size_t)i * N_szData;
			Xp->Vp_shared	= Vp_shared;
			Xp->Vp_res		= Vp_res;
			Xp->B_async		= 1;
			Na_wait[i]		= 0;
			Ba_busy[i]		= 1;
			N_busy++;
			N_started++;
			_post(Ha_start + i, "runAsync");
		}
		pthread_mutex_unlock(&H_mutex);
		if (!N_busy)
			__halt("runAsync", "SYSERR: Distributor has work left but handed none out");
		/* Sleep until some thread finishes */
		_wait(&H_asyncDone);
		(void)N_started;
	}
	/* Wait for the pieces still running */
	while (N_busy > 0) {
		_wait(&H_asyncDone);
		pthread_mutex_lock(&H_mutex);
		for (int i = 0; i < N_n; i++)
			if (Ba_busy[i] && Na_wait[i]) { Ba_busy[i] = 0; N_busy--; }
		pthread_mutex_unlock(&H_mutex);
	}
	/* Every finished piece posted under the mutex before it could be
	 * reaped: drain the posts not taken, for the next job */
	while (!sem_trywait(&H_asyncDone)) {}
	N_heldNs += (uint64_t)N_n * (monoNs() - N_t0);

	free(Ba_busy);
	free(Va_buf);
	Va_data.store(NULL);
	H_dist(DISTCMD_END, N_n, NULL, 0, Vp_shared, NULL);
}

xPoolStats cWorker::stats() const
{
	xPoolStats X = { N_jobs, (double)N_heldNs * 1e-9, 0, 0, evTeamSpunSeconds() };
	for (int i = 0; i < N_thread; i++)
		if (Xa_thread[i]) {
			X.R_inPiece += (double)Xa_thread[i]->N_pieceNs * 1e-9;
			X.R_cpu += (double)Xa_thread[i]->N_cpuNs * 1e-9;
		}
	return X;
}

/* The figures of the last report; a pool started again (clear, init)
 * starts its threads' own from 0, so the figures are kept across it */
static xPoolStats X_poolLast = { 0, 0, 0, 0, 0 };
static xPoolStats X_poolGone = { 0, 0, 0, 0, 0 };

/* X_to += the pool's own figures of X (the spun time is process-wide) */
static void addPoolFigures(xPoolStats& X_to, const xPoolStats& X)
{
	X_to.N_jobs += X.N_jobs;
	X_to.R_held += X.R_held;
	X_to.R_inPiece += X.R_inPiece;
	X_to.R_cpu += X.R_cpu;
}

void reportPoolUse(const char* S_what)
{
	if (!OPT_ENABLED(verbose)) return;
	xPoolStats X = WORKER()->stats();
	addPoolFigures(X, X_poolGone);
	double R_held = X.R_held - X_poolLast.R_held, R_in = X.R_inPiece - X_poolLast.R_inPiece;
	double R_cpu = X.R_cpu - X_poolLast.R_cpu, R_spun = X.R_spun - X_poolLast.R_spun;
	uint64_t N_j = X.N_jobs - X_poolLast.N_jobs;
	X_poolLast = X;
	if (!N_j) return;
	/* held = in pieces (working, spinning or taken off the processor by
	 * the system) + asleep between pieces of a pass */
	__verbose(0, "pool", "%s: %llu jobs, %.3f thread-s held, %.3f in work (%.3f processor-s, %.3f of them spun "
		"waiting), %.3f asleep waiting\n", S_what, (unsigned long long)N_j, R_held, R_in, R_cpu, R_spun,
		R_held > R_in ? R_held - R_in : 0.0);
}

void cWorker::clear()
{
	_checkNested("clear");
	if (N_thread > 0) {
		/* Every thread gets the termination piece, ends, and is joined */
		run(do_terminate, dist_terminate, NULL, NULL, 4);
		for (int i = 0; i < N_thread; i++) pthread_join(Ha_thread[i], NULL);
		addPoolFigures(X_poolGone, stats());
		N_jobs = 0;
		N_heldNs = 0;
		for (int i = 0; i < N_thread; i++) {
			sem_destroy(Ha_start + i);
			sem_destroy(Ha_done + i);
			free(Xa_thread[i]);
		}
	}
	free(Ha_thread);	Ha_thread	= NULL;
	free(Xa_thread);	Xa_thread	= NULL;
	free(Ha_start);		Ha_start	= NULL;
	free(Ha_done);		Ha_done		= NULL;
	free(Na_wait);		Na_wait		= NULL;
	N_thread = 0;
}

/*
 * Stock distributors
 */

int do_terminate(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_shared; (void)Vp_data; (void)Vp_res;
	return -9;
}

int dist_terminate(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Vp_thrData; (void)N_szData; (void)Vp_shareData; (void)Na_waitQueue;
	/* One pass per pool start: the pass reaches every thread once */
	static int B_given = 0;
	switch (N_mode) {
	case DISTCMD_START:	B_given = 0; return 0;
	case DISTCMD_END:
	case DISTCMD_AFTER:	return 0;
	case DISTCMD_FILL:
		if (B_given) return 0;
		B_given = 1;
		return N_thread;
	default:
		__halt("dist_terminate", "Unsupported distFunc command `%d`", N_mode);
	}
}

int distEqual(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	static int B_given = 0;
	__verbose(0, "distEqual", "mode [%d] thread [%d]\n", N_mode, N_thread);
	uint32_t N_cnt = *(uint32_t*)Vp_shareData;
	switch (N_mode) {
	case DISTCMD_START:	B_given = 0; return 0;
	case DISTCMD_AFTER:	return 0;
	case DISTCMD_END:
		__notice(1, "distEqual", "%d/%d samples processed\n", (int)N_cnt, (int)N_cnt);
		return 0;
	case DISTCMD_FILL:
		break;
	default:
		__halt_format("distEqual", SYST_INVL_DISTFUNC_CMD, N_mode);
	}
	if (B_given) return 0;
	B_given = 1;
	memset(Vp_thrData, 0, (size_t)N_szData * (size_t)N_thread);
	for (int i = 0; i < N_thread; i++) {
		int32_t* Np = (int32_t*)((char*)Vp_thrData + (size_t)i * N_szData);
		/* floor((N - 1 - i) / n), the division rounding down */
		int64_t N_rest = (int64_t)N_cnt - 1 - i;
		int64_t N_q = N_rest >= 0 ? N_rest / N_thread
			: -((-N_rest + N_thread - 1) / N_thread);
		Np[0] = i;
		Np[1] = (int32_t)(i + (int64_t)N_thread * N_q);
	}
	return N_thread;
}

} // namespace PRAXEL
