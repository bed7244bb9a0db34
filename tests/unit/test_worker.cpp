// Worker pool: order and completeness of results, thread counts, the stock
// distributors, idle threads sleeping, and the fatal paths (the distributors
// that walk the dataset: test_io_dist.cpp).
#include <gtest/gtest.h>
#include "global/worker.h"
#include "global/common.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

namespace {

class WorkerPool : public ::testing::Test
{
protected:
	// WORKER() gives the same pool to all tests, so its threads are ended here. Otherwise the next
	// test would start with the thread count of this one.
	void TearDown() override { WORKER()->clear(); }
};

/* Captured screen text without its colour and underline codes */
std::string plainStderr()
{
	// Fetching the text also ends the capture, so each CaptureStderr() allows one call of this
	// helper.
	std::string S_in = testing::internal::GetCapturedStderr(), S_out;
	for (size_t i = 0; i < S_in.size(); i++) {
		if (S_in[i] == '\x1b') {
			while (i < S_in.size() && S_in[i] != 'm') i++;
			// i stands on the closing 'm' here, and the loop's own increment steps over it. A
			// sequence without an 'm' drops the rest of the text.
			continue;
		}
		S_out += S_in[i];
	}
	return S_out;
}

// init() does not start more threads than there are processors. A request for 8 on a machine with
// 4 gives 4, and the tests compare with this value so that they hold on any machine.
int threadsFor(int N_want) { return N_want < getCoreCount() ? N_want : getCoreCount(); }

/*
 * A job over N items handed out in passes of uneven sizes; each thread
 * writes the value of its items into its own slot, and the distributor
 * appends the slots to a text in command 5.  Any mix-up of order, a lost
 * or a repeated item shows in the text.
 */
struct xOrderJob {
	uint32_t		N_items;
	uint32_t		N_pos;
	uint32_t		N_pass;
	int				N_starts, N_ends, N_afters;
	std::string		S_out;
	// Atomic because several threads raise it at once. The other fields need no lock, as the
	// thread function does not write them.
	std::atomic<uint32_t>	N_calls;
};

// The slots lie side by side in one buffer, N_szData bytes apart. Na_val has room for 7 values,
// which must match the largest count that distOrder hands out.
struct xOrderSlot {
	uint32_t	N_from;
	uint32_t	N_cnt;
	uint64_t	Na_val[7];
};

// The cast comes before the multiplication: from i = 2 the product no longer fits in 32 bits.
// itemValue(0) is 0 and itemValue(1) is 427799.
uint64_t itemValue(uint32_t i) { return (uint64_t)i * 2654435761u % 1000003u; }

int thrOrder(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	xOrderJob* Xp = (xOrderJob*)Vp_shared;
	xOrderSlot* Xs = (xOrderSlot*)Vp_data;
	// Each thread writes to its own slot alone, so the results need no lock. The range was set by
	// distOrder before the pass.
	for (uint32_t j = 0; j < Xs->N_cnt; j++) Xs->Na_val[j] = itemValue(Xs->N_from + j);
	Xp->N_calls.fetch_add(1);
	return 0;
}

// Drives one job: START resets the position, each FILL hands out the next ranges, AFTER collects
// the results of that pass, and END closes the job. A FILL that returns 0 means there is no work
// left.
int distOrder(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shared, uint32_t* Na_wait)
{
	EXPECT_EQ(Na_wait, nullptr);
	xOrderJob* Xp = (xOrderJob*)Vp_shared;
	switch (N_mode) {
	case DISTCMD_START:
		EXPECT_EQ(Vp_thrData, nullptr); EXPECT_EQ(N_szData, 0u);
		Xp->N_pos = 0; Xp->N_pass = 0; Xp->N_starts++; return 0;
	case DISTCMD_END:
		EXPECT_EQ(Vp_thrData, nullptr); EXPECT_EQ(N_szData, 0u);
		Xp->N_ends++; return 0;
	case DISTCMD_AFTER: {
		Xp->N_afters++;
		// FILL gives out rising ranges from slot 0 upward, so reading the slots in the same order
		// restores the input order whichever thread finished first. N_thread must not cover a slot
		// left from an earlier pass, or its items would appear twice.
		for (int i = 0; i < N_thread; i++) {
			xOrderSlot* Xs = (xOrderSlot*)((char*)Vp_thrData + (size_t)i * N_szData);
			for (uint32_t j = 0; j < Xs->N_cnt; j++)
				Xp->S_out += std::to_string(Xs->N_from + j) + ":" +
					std::to_string(Xs->Na_val[j]) + "\n";
		}
		return 0;
	}
	case DISTCMD_FILL: {
		EXPECT_EQ(N_szData, sizeof(xOrderSlot));
		int N_k = 0;
		/* Varying item counts per slot; some passes use fewer threads */
		int N_use = (Xp->N_pass % 3 == 2) ? (N_thread + 1) / 2 : N_thread;
		// Every third pass is limited to half the threads, rounded up: 4 of 8, and still 1 of 1.
		// Without the rounding a single thread would get no slot, and the 0 returned would end the
		// job early.
		for ( ; N_k < N_use && Xp->N_pos < Xp->N_items; N_k++) {
			xOrderSlot* Xs = (xOrderSlot*)((char*)Vp_thrData + (size_t)N_k * N_szData);
			// Counts run from 1 to 7. With two threads the first pass hands out item 0 and then
			// items 1 to 2, and the next pass begins with 1 + (3 + 1) % 7 = 5 items from item 3.
			uint32_t N_cnt = 1 + (Xp->N_pos + Xp->N_pass) % 7;
			// The last range is cut to what remains. The subtraction cannot wrap, since the loop
			// condition keeps N_pos below N_items.
			if (N_cnt > Xp->N_items - Xp->N_pos) N_cnt = Xp->N_items - Xp->N_pos;
			Xs->N_from = Xp->N_pos;
			Xs->N_cnt = N_cnt;
			Xp->N_pos += N_cnt;
		}
		// The final FILL that finds nothing is counted too, which is why N_pass ends one higher
		// than the number of AFTER commands.
		Xp->N_pass++;
		return N_k;
	}
	}
	ADD_FAILURE() << "unexpected command " << N_mode;
	return 0;
}

std::string runOrderJob(uint32_t N_items, xOrderJob& X_job)
{
	// Everything not reset by START is reset here, so one xOrderJob can serve several runs. N_pos
	// and N_pass have no valid value until START has come.
	X_job.N_items = N_items;
	X_job.N_starts = X_job.N_ends = X_job.N_afters = 0;
	X_job.S_out.clear();
	X_job.N_calls = 0;
	WORKER()->run(thrOrder, distOrder, &X_job, NULL, sizeof(xOrderSlot));
	return X_job.S_out;
}

} // namespace

TEST_F(WorkerPool, ResultsInInputOrderAndIdenticalForEveryThreadCount)
{
	std::string S_expect;
	// The expected text is built in a plain loop, independent of the pool and of the thread count.
	for (uint32_t i = 0; i < 20011; i++)
		S_expect += std::to_string(i) + ":" + std::to_string(itemValue(i)) + "\n";
	for (int N_want : { 1, 2, 8 }) {
		SCOPED_TRACE(N_want);
		ASSERT_EQ(WORKER()->init(N_want), threadsFor(N_want));
		EXPECT_EQ(WORKER()->getThreadCount(), threadsFor(N_want));
		xOrderJob X_job;
		/* Several jobs in a row on the same threads */
		for (int r = 0; r < 3; r++) {
			EXPECT_EQ(runOrderJob(20011, X_job), S_expect);
			EXPECT_EQ(X_job.N_starts, 1);
			EXPECT_EQ(X_job.N_ends, 1);
			// The last FILL hands out nothing and is followed by no AFTER, hence the 1 less.
			EXPECT_EQ(X_job.N_afters, (int)X_job.N_pass - 1);
		}
		// The threads are ended before the next round, so that init() starts again with the new
		// count.
		WORKER()->clear();
		EXPECT_EQ(WORKER()->getThreadCount(), 0);
	}
}

TEST_F(WorkerPool, EmptyJobStartsNoThread)
{
	WORKER()->init(4);
	xOrderJob X_job;
	// The distributor still sees START, one FILL that returns 0, and END, but no thread function
	// is called.
	EXPECT_EQ(runOrderJob(0, X_job), "");
	EXPECT_EQ(X_job.N_calls.load(), 0u);
	EXPECT_EQ(X_job.N_starts, 1);
	EXPECT_EQ(X_job.N_ends, 1);
	EXPECT_EQ(X_job.N_afters, 0);
}

TEST_F(WorkerPool, JobWithoutStartedPoolRunsOnCallingThread)
{
	// With no threads the job has to run in the caller, and the text must be the same as with a
	// pool.
	WORKER()->clear();
	xOrderJob X_job;
	std::string S_got = runOrderJob(50, X_job);
	std::string S_expect;
	for (uint32_t i = 0; i < 50; i++)
		S_expect += std::to_string(i) + ":" + std::to_string(itemValue(i)) + "\n";
	EXPECT_EQ(S_got, S_expect);
}

/* The rule of usePool: two threads or more, no job running, at least the
 * smallest work size */
namespace {
int thrAskPool(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_data; (void)Vp_res;
	// Counts the threads that are told, from inside a running job, that they may use the pool. The
	// test expects none.
	if (usePool()) ((std::atomic<int>*)Vp_shared)->fetch_add(1);
	return 0;
}
}

TEST_F(WorkerPool, UsePoolRule)
{
	// N_want = 0 leaves the pool unstarted. The pairs around the limit show that work equal to
	// N_min is enough, while one less, or no work at all, is refused.
	struct { int N_want; uint64_t N_work, N_min; bool B_expect; } Xa_cases[] = {
		{ 0, 1, 1, false },		/* pool not started */
		{ 1, 1, 1, false },
		{ 1, 1000, 2, false },
		{ 2, 1, 1, true },
		{ 2, 0, 1, false },		/* nothing to do */
		{ 2, 1, 2, false },		/* below the smallest size */
		{ 2, 2, 2, true },
		{ 2, (uint64_t)8 << 20, ((uint64_t)8 << 20) + 1, false },
		{ 4, ((uint64_t)8 << 20) + 1, ((uint64_t)8 << 20) + 1, true },
	};
	// init() is limited by the processor count, so the cases that expect true could not hold on a
	// single processor.
	if (getCoreCount() < 2) GTEST_SKIP() << "one processor: the pool never has two threads";
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::to_string(c.N_want) + " threads, " + std::to_string(c.N_work) + " of " +
			std::to_string(c.N_min));
		WORKER()->clear();
		if (c.N_want) WORKER()->init(c.N_want);
		EXPECT_EQ(usePool(c.N_work, c.N_min), c.B_expect);
	}
	/* inside a job no thread may start one */
	WORKER()->init(2);
	std::atomic<int> N_yes(0);
	WORKER()->run(thrAskPool, dist_terminate, &N_yes, NULL, 4);
	EXPECT_EQ(N_yes.load(), 0);
	// Once run() has returned, the pool must be free again.
	EXPECT_TRUE(usePool());
}

/* Stock contiguous distributor on the pool: every variant exactly once */
TEST(StockDistributor, StridedShares)
{
	// Na_slot holds a first and a last index per thread, with the thread count as the stride. For
	// 10 on 4, thread 0 takes 0, 4, 8 and thread 2 takes 2, 6. A last index below the first means
	// no work: for 2 on 4, thread 2 gets 2 - 4 = -2, so the fields must be signed.
	struct { uint32_t N; int N_thr; std::vector<int32_t> Na_slot; } Xa_cases[] = {
		{ 10, 4, { 0, 8, 1, 9, 2, 6, 3, 7 } },
		{ 2, 4, { 0, 0, 1, 1, 2, -2, 3, -1 } },
		{ 0, 2, { 0, -2, 1, -1 } },
		{ 5, 1, { 0, 4 } },
	};
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::to_string(c.N) + " on " + std::to_string(c.N_thr));
		// distEqual takes the number of items from the start of the shared record, so N has to be
		// the first field.
		struct { uint32_t N; double R_other; } X_rec = { c.N, 1.5 };
		/* Wider slots than needed: the rest is cleared */
		std::vector<int32_t> Na_buf(3 * c.N_thr, 77);
		distEqual(0, c.N_thr, NULL, 0, &X_rec, NULL);
		// The 12 bytes per slot are three integers, one more than the pair needs, and the third
		// must change from 77 to 0. All threads get a slot, even when there are no items.
		EXPECT_EQ(distEqual(1, c.N_thr, Na_buf.data(), 12, &X_rec, NULL), c.N_thr);
		for (int i = 0; i < c.N_thr; i++) {
			EXPECT_EQ(Na_buf[3 * i], c.Na_slot[2 * i]);
			EXPECT_EQ(Na_buf[3 * i + 1], c.Na_slot[2 * i + 1]);
			EXPECT_EQ(Na_buf[3 * i + 2], 0);
		}
		// The whole range is handed out in one pass, so a second fill has to report that nothing
		// is left.
		EXPECT_EQ(distEqual(1, c.N_thr, Na_buf.data(), 12, &X_rec, NULL), 0);
		testing::internal::CaptureStderr();
		distEqual(2, c.N_thr, NULL, 0, &X_rec, NULL);
		std::string S_err = plainStderr();
		std::string S_msg = std::to_string(c.N) + "/" + std::to_string(c.N) +
			" samples processed\n";
		EXPECT_NE(S_err.find(S_msg), std::string::npos);
	}
}

TEST(StockDistributor, ChunksByRankAndStride)
{
	/* N chunks on T threads: min(T, N) slots {t, min(T, N)}, one pass */
	struct { uint32_t N; int N_thr; int N_slots; } Xa_cases[] = {
		{ 10, 4, 4 }, { 3, 8, 3 }, { 0, 4, 0 }, { 5, 1, 1 },
	};
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::to_string(c.N) + " on " + std::to_string(c.N_thr));
		// N_pass begins at 99, and still the first fill after command 0 must hand out slots.
		// R_other stands behind the fields in use and must keep its value.
		struct { uint32_t N, N_pass; double R_other; } X_rec = { c.N, 99, 1.5 };
		std::vector<uint32_t> Na_buf(2 * c.N_thr, 77);
		distStrided(0, c.N_thr, NULL, 0, &X_rec, NULL);
		// Each slot is a pair of 32-bit numbers, the first chunk and the stride. Unlike distEqual,
		// threads without work get no slot: 3 chunks on 8 threads give {0, 3}, {1, 3} and {2, 3}.
		EXPECT_EQ(distStrided(1, c.N_thr, Na_buf.data(), 8, &X_rec, NULL), c.N_slots);
		std::vector<int> Na_taken(c.N, 0);
		for (int t = 0; t < c.N_slots; t++) {
			EXPECT_EQ(Na_buf[2 * t], (uint32_t)t);
			EXPECT_EQ(Na_buf[2 * t + 1], (uint32_t)c.N_slots);
			// Walks the chunks as a thread would: for 10 on 4, slot 1 takes 1, 5 and 9. Counting
			// the visits finds both lost and repeated chunks.
			for (uint32_t k = Na_buf[2 * t]; k < c.N; k += Na_buf[2 * t + 1]) Na_taken[k]++;
		}
		for (uint32_t k = 0; k < c.N; k++) EXPECT_EQ(Na_taken[k], 1) << "chunk " << k;
		EXPECT_EQ(distStrided(1, c.N_thr, Na_buf.data(), 8, &X_rec, NULL), 0);
		EXPECT_EQ(X_rec.R_other, 1.5);
	}
}

TEST_F(WorkerPool, ThreadCountAboveProcessorsIsReduced)
{
	int N_core = getCoreCount();
	EXPECT_EQ(N_core, (int)sysconf(_SC_NPROCESSORS_ONLN));
	testing::internal::CaptureStderr();
	// Asking for three more than the machine has forces the reduction on any machine.
	int N_got = WORKER()->init(N_core + 3);
	std::string S_err = plainStderr();
	EXPECT_EQ(N_got, N_core);
	EXPECT_EQ(WORKER()->getThreadCount(), N_core);
	char S_exp[160];
	snprintf(S_exp, sizeof(S_exp),
		"Number of threads adjusted [%d] to [%d] for performance\n", N_core + 3, N_core);
	EXPECT_NE(S_err.find(S_exp), std::string::npos) << S_err;
	EXPECT_NE(S_err.find("NOTE"), std::string::npos);
	snprintf(S_exp, sizeof(S_exp), "[init] Initialized with [%d] out of maximum [%d] threads\n",
		N_core, N_core);
	EXPECT_NE(S_err.find(S_exp), std::string::npos) << S_err;
	// The pointer is asserted first, because building a std::string from NULL is undefined.
	ASSERT_NE(getReport(REP_TOTNCORE), nullptr);
	EXPECT_EQ(std::string(getReport(REP_TOTNCORE)), std::to_string(N_core));
	ASSERT_NE(getReport(REP_USEDNCORE), nullptr);

	/* Within the limit: no note */
	WORKER()->clear();
	testing::internal::CaptureStderr();
	EXPECT_EQ(WORKER()->init(1), 1);
	S_err = plainStderr();
	EXPECT_EQ(S_err.find("adjusted"), std::string::npos);
}

TEST_F(WorkerPool, ClearTwiceAndRestart)
{
	WORKER()->init(2);
	WORKER()->clear();
	WORKER()->clear();
	EXPECT_EQ(WORKER()->getThreadCount(), 0);
	EXPECT_EQ(WORKER()->init(threadsFor(2)), threadsFor(2));
	xOrderJob X_job;
	EXPECT_EQ(runOrderJob(100, X_job).size() > 0, true);
	EXPECT_EQ(X_job.N_calls.load() > 0, true);
}

// RUSAGE_SELF covers user and system time of all threads in the process. A sleeping thread adds
// nothing, and a spinning one adds about one second per second.
static double cpuSeconds()
{
	struct rusage X_ru;
	getrusage(RUSAGE_SELF, &X_ru);
	return X_ru.ru_utime.tv_sec + X_ru.ru_utime.tv_usec * 1e-6 +
		X_ru.ru_stime.tv_sec + X_ru.ru_stime.tv_usec * 1e-6;
}

TEST_F(WorkerPool, IdleThreadsSleep)
{
	int N_n = WORKER()->init(getCoreCount());
	xOrderJob X_job;
	// The job comes first, so that the idle time is measured on threads that have worked and gone
	// back to waiting.
	runOrderJob(1000, X_job);
	/* Between jobs the pool must not spend processor time: a spinning pool
	 * would use about N_n times the wall time */
	double R_before = cpuSeconds();
	// In these 0.4 s even a single spinning thread would use about 0.4 s of processor time, well
	// above the limit of 0.1 s.
	usleep(400000);
	double R_used = cpuSeconds() - R_before;
	EXPECT_LT(R_used, 0.1) << N_n << " threads used " << R_used << " s while idle";
	/* Still working afterwards */
	EXPECT_FALSE(runOrderJob(1000, X_job).empty());
}

/* A job whose passes wait for a slow thread: the main thread sleeps too */
namespace {
int thrSlow(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_shared; (void)Vp_data; (void)Vp_res;
	// Only thread 0 is slow. The others finish at once and then wait, like the caller, for 0.3 s.
	if (N_idx == 0) usleep(300000);
	return 0;
}
int distOnePass(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shared, uint32_t* Na_wait)
{
	(void)Vp_thrData; (void)N_szData; (void)Vp_shared; (void)Na_wait;
	// The flag lives across calls, so that the second FILL returns 0 and ends the job. START
	// clears it for the next job. Being static, it serves one job at a time.
	static int B_done = 0;
	if (N_mode == DISTCMD_START) B_done = 0;
	if (N_mode != DISTCMD_FILL || B_done) return 0;
	B_done = 1;
	return N_thread;
}
}

TEST_F(WorkerPool, WaitingForAPassSleeps)
{
	WORKER()->init(getCoreCount());
	double R_before = cpuSeconds();
	WORKER()->run(thrSlow, distOnePass, NULL, NULL, 4);
	// A caller that polled for the end of the pass would use about 0.3 s here.
	EXPECT_LT(cpuSeconds() - R_before, 0.1);
}

/* Asynchronous form: items handed to whichever thread is waiting */
namespace {
struct xAsyncJob {
	uint32_t	N_items;
	uint32_t	N_pos;
	// The size is fixed in the constructor, because atomics cannot be moved and the vector
	// therefore cannot grow.
	std::vector<std::atomic<int>>	Na_hit;
	std::atomic<int>	N_running;
	std::atomic<int>	N_maxRunning;
	explicit xAsyncJob(uint32_t N) : N_items(N), N_pos(0), Na_hit(N), N_running(0),
		N_maxRunning(0) {}
};
int thrAsync(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	xAsyncJob* Xp = (xAsyncJob*)Vp_shared;
	int N_now = Xp->N_running.fetch_add(1) + 1;
	int N_max = Xp->N_maxRunning.load();
	// Raises the maximum without a lock. A failed exchange loads the current value into N_max, so
	// the loop ends either when N_now is stored or when another thread has stored a value at least
	// as high.
	while (N_now > N_max && !Xp->N_maxRunning.compare_exchange_weak(N_max, N_now)) {}
	uint32_t N_item = *(uint32_t*)Vp_data;
	// A short sleep on every 17th item makes the threads finish at uneven times, so the set of
	// waiting threads keeps changing.
	if (N_item % 17 == 0) usleep(200);
	Xp->Na_hit[N_item].fetch_add(1);
	Xp->N_running.fetch_sub(1);
	return 0;
}
int distAsync(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shared, uint32_t* Na_wait)
{
	xAsyncJob* Xp = (xAsyncJob*)Vp_shared;
	switch (N_mode) {
	case DISTCMD_START: Xp->N_pos = 0; return 0;
	// The result says whether any item is still to be handed out.
	case DISTCMD_REMAIN: return Xp->N_pos < Xp->N_items;
	case DISTCMD_FILLWAIT:
		EXPECT_NE(Na_wait, nullptr);
		for (int i = 0; i < N_thread; i++) {
			// Na_wait marks the threads that need work. A slot whose flag is not set may belong to
			// a running thread and must not be touched.
			if (!Na_wait[i]) continue;
			// Clearing the flag tells the pool that this thread got nothing. Left set, the thread
			// would run again on the old item in its slot.
			if (Xp->N_pos >= Xp->N_items) { Na_wait[i] = 0; continue; }
			*(uint32_t*)((char*)Vp_thrData + (size_t)i * N_szData) = Xp->N_pos++;
		}
		return 0;
	default: return 0;
	}
}
}

TEST_F(WorkerPool, AsynchronousFormRunsEveryItemOnce)
{
	for (int N_want : { 0, 1, 2, 8 }) {
		SCOPED_TRACE(N_want);
		if (N_want) WORKER()->init(N_want);
		// With 0, 1 and 5 items some threads may stay without work, while 3001 items keep them
		// coming back.
		for (uint32_t N_items : { 0u, 1u, 5u, 3001u }) {
			xAsyncJob X_job(N_items);
			WORKER()->runAsync(thrAsync, distAsync, &X_job, NULL, 4);
			for (uint32_t i = 0; i < N_items; i++) ASSERT_EQ(X_job.Na_hit[i].load(), 1) << i;
			// Only an upper limit is checked, since how many threads really overlap depends on the
			// scheduler. Without a pool the limit is 1.
			EXPECT_LE(X_job.N_maxRunning.load(), N_want ? threadsFor(N_want) : 1);
			EXPECT_EQ(X_job.N_running.load(), 0);
		}
		/* An ordinary job afterwards is not disturbed */
		xOrderJob X_job;
		// Compares the first two lines: "0:0", the line end and "1:" are 6 characters, followed by
		// the digits of itemValue(1).
		EXPECT_EQ(runOrderJob(300, X_job).substr(0, 6 + std::to_string(itemValue(1)).size()),
			"0:0\n1:" + std::to_string(itemValue(1)));
		WORKER()->clear();
	}
}

/*
 * Fatal paths.  Each runs in a child process that starts its own pool.
 */
namespace {
int thrNested(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_data; (void)Vp_res;
	xOrderJob* Xp = (xOrderJob*)Vp_shared;
	WORKER()->run(thrOrder, distOrder, Xp, NULL, sizeof(xOrderSlot));
	return 0;
}
int thrBadReturn(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_shared; (void)Vp_data; (void)Vp_res;
	// Thread 0 alone returns a value that the pool does not accept.
	return N_idx == 0 ? 3 : 0;
}
int distNestedInDist(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shared, uint32_t* Na_wait)
{
	(void)N_thread; (void)Vp_thrData; (void)N_szData; (void)Na_wait;
	// The inner job is started from the distributor while the outer one is handing out work, and
	// not from a thread function as in thrNested.
	if (N_mode == DISTCMD_FILL)
		WORKER()->run(thrOrder, distOrder, Vp_shared, NULL, sizeof(xOrderSlot));
	return 0;
}
} // namespace

TEST(WorkerPoolDeath, NestedJobIsFatal)
{
	// The pool is started inside the statement because a forked child has only the calling thread,
	// not the threads of a pool started before.
	EXPECT_EXIT({
		WORKER()->init(2);
		xOrderJob X_job;
		X_job.N_items = 10;
		WORKER()->run(thrNested, distOnePass, &X_job, NULL, 4);
	}, ::testing::ExitedWithCode(1),
		"SYSERR: Va_data should be NULL, maybe it called 'WITHIN' thread\\?");
	EXPECT_EXIT({
		WORKER()->init(2);
		xOrderJob X_job;
		X_job.N_items = 10;
		WORKER()->run(thrOrder, distNestedInDist, &X_job, NULL, 4);
	}, ::testing::ExitedWithCode(1), "HALTED in \\[run\\]");
}

TEST(WorkerPoolDeath, InvalidThreadResultEndsTheProcess)
{
	// The pattern ends in $, so the text "job completed" after the error would break the match,
	// and exit(0) would give the wrong code.
	EXPECT_EXIT({
		WORKER()->init(2);
		WORKER()->run(thrBadReturn, distOnePass, NULL, NULL, 4);
		/* Never reached: the pass is not reported done */
		fprintf(stderr, "job completed\n");
		exit(0);
	}, ::testing::ExitedWithCode(1), "Invalid return value\n$");
}

TEST(WorkerPoolDeath, UnknownCommandIsFatal)
{
	uint32_t N_cnt = 4;
	// The distributors are called directly here, with no pool. Each one refuses a command it does
	// not handle.
	EXPECT_EXIT(distEqual(4, 2, NULL, 0, &N_cnt, NULL),
		::testing::ExitedWithCode(1), "SYST_INVL_DISTFUNC_CMD.*Unimplemented distribution command \\[4\\]");
	EXPECT_EXIT(dist_terminate(6, 2, NULL, 0, NULL, NULL),
		::testing::ExitedWithCode(1), "Unsupported distFunc command `6`");
}

TEST(WorkerPoolDeath, TooManySlotsIsFatal)
{
	// With one thread the distributor claims 2 slots. The buffer has room for one, so the count
	// must be refused before the slots are used.
	EXPECT_EXIT({
		WORKER()->init(1);
		WORKER()->run(thrSlow, [](int N_mode, int N_thread, void*, uint32_t, void*,
			uint32_t*) { return N_mode == DISTCMD_FILL ? N_thread + 1 : 0; }, NULL, NULL, 4);
	}, ::testing::ExitedWithCode(1), "SYSERR: Distributor filled \\[2\\] slots for \\[1\\] threads");
}
