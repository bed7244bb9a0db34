// Worker pool: order and completeness of results, thread counts, the stock
// distributors, idle threads sleeping, and the fatal paths.
#include <gtest/gtest.h>
#include "global/worker.h"
#include "global/common.h"
#include "global/io.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

namespace {

/* A dataset with only its counts */
class cCountIO : public cIO
{
public:
	cCountIO(uint32_t N_s, uint32_t N_v) { N_sample = N_s; N_variant = N_v; }
	const char* getFormat() { return "test.count"; }
};

class WorkerPool : public ::testing::Test
{
protected:
	void TearDown() override { WORKER()->clear(); }
};

/* Captured screen text without its colour and underline codes */
std::string plainStderr()
{
	std::string S_in = testing::internal::GetCapturedStderr(), S_out;
	for (size_t i = 0; i < S_in.size(); i++) {
		if (S_in[i] == '\x1b') {
			while (i < S_in.size() && S_in[i] != 'm') i++;
			continue;
		}
		S_out += S_in[i];
	}
	return S_out;
}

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
	std::atomic<uint32_t>	N_calls;
};

struct xOrderSlot {
	uint32_t	N_from;
	uint32_t	N_cnt;
	uint64_t	Na_val[7];
};

uint64_t itemValue(uint32_t i) { return (uint64_t)i * 2654435761u % 1000003u; }

int thrOrder(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	xOrderJob* Xp = (xOrderJob*)Vp_shared;
	xOrderSlot* Xs = (xOrderSlot*)Vp_data;
	for (uint32_t j = 0; j < Xs->N_cnt; j++) Xs->Na_val[j] = itemValue(Xs->N_from + j);
	Xp->N_calls.fetch_add(1);
	return 0;
}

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
		for ( ; N_k < N_use && Xp->N_pos < Xp->N_items; N_k++) {
			xOrderSlot* Xs = (xOrderSlot*)((char*)Vp_thrData + (size_t)N_k * N_szData);
			uint32_t N_cnt = 1 + (Xp->N_pos + Xp->N_pass) % 7;
			if (N_cnt > Xp->N_items - Xp->N_pos) N_cnt = Xp->N_items - Xp->N_pos;
			Xs->N_from = Xp->N_pos;
			Xs->N_cnt = N_cnt;
			Xp->N_pos += N_cnt;
		}
		Xp->N_pass++;
		return N_k;
	}
	}
	ADD_FAILURE() << "unexpected command " << N_mode;
	return 0;
}

std::string runOrderJob(uint32_t N_items, xOrderJob& X_job)
{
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
			EXPECT_EQ(X_job.N_afters, (int)X_job.N_pass - 1);
		}
		WORKER()->clear();
		EXPECT_EQ(WORKER()->getThreadCount(), 0);
	}
}

TEST_F(WorkerPool, EmptyJobStartsNoThread)
{
	WORKER()->init(4);
	xOrderJob X_job;
	EXPECT_EQ(runOrderJob(0, X_job), "");
	EXPECT_EQ(X_job.N_calls.load(), 0u);
	EXPECT_EQ(X_job.N_starts, 1);
	EXPECT_EQ(X_job.N_ends, 1);
	EXPECT_EQ(X_job.N_afters, 0);
}

TEST_F(WorkerPool, JobWithoutStartedPoolRunsOnCallingThread)
{
	WORKER()->clear();
	xOrderJob X_job;
	std::string S_got = runOrderJob(50, X_job);
	std::string S_expect;
	for (uint32_t i = 0; i < 50; i++)
		S_expect += std::to_string(i) + ":" + std::to_string(itemValue(i)) + "\n";
	EXPECT_EQ(S_got, S_expect);
}

/* Stock contiguous distributor on the pool: every variant exactly once */
namespace {
struct xVisit {
	std::vector<std::atomic<int>>	Na_hit;
	std::vector<int>				Na_thread;
	std::atomic<int>				N_pieces;
	explicit xVisit(size_t N) : Na_hit(N), Na_thread(N, -1), N_pieces(0) {}
};
int thrChunk(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_shared;
	xVisit* Xp = (xVisit*)Vp_res;
	uint32_t* Np = (uint32_t*)Vp_data;
	EXPECT_EQ(Np[2], 0u);
	for (uint32_t i = Np[0]; i < Np[1]; i++) {
		Xp->Na_hit[i].fetch_add(1);
		Xp->Na_thread[i] = N_idx;
	}
	Xp->N_pieces.fetch_add(1);
	return 0;
}
} // namespace

TEST_F(WorkerPool, ContiguousChunksCoverEveryVariantOnce)
{
	for (uint32_t N_vrt : { 0u, 1u, 3u, 10u, 997u, 100000u }) {
		for (int N_want : { 1, 2, 8 }) {
			SCOPED_TRACE(std::to_string(N_vrt) + " variants, " + std::to_string(N_want));
			int N_n = WORKER()->init(N_want);
			cCountIO C_io(0, N_vrt);
			xVisit X_v(N_vrt);
			testing::internal::CaptureStderr();
			WORKER()->run(thrChunk, forAllVariant_equal, &C_io, &X_v, 12);
			std::string S_err = plainStderr();
			/* Every thread runs, also with an empty chunk */
			EXPECT_EQ(X_v.N_pieces.load(), N_n);
			for (uint32_t i = 0; i < N_vrt; i++) ASSERT_EQ(X_v.Na_hit[i].load(), 1) << i;
			/* Chunks are contiguous and in thread order */
			for (uint32_t i = 1; i < N_vrt; i++)
				ASSERT_LE(X_v.Na_thread[i - 1], X_v.Na_thread[i]);
			std::string S_msg = std::to_string(N_vrt) + "/" + std::to_string(N_vrt) +
				" variants processed\n";
			EXPECT_NE(S_err.find("[forAllVariant_equal] " + S_msg), std::string::npos) << S_err;

			/* The record form finds the dataset in its first member */
			struct { cIO* Cp; int N_other; } X_rec = { &C_io, 7 };
			xVisit X_v2(N_vrt);
			testing::internal::CaptureStderr();
			WORKER()->run(thrChunk, forVariant_equal, &X_rec, &X_v2, 12);
			S_err = plainStderr();
			for (uint32_t i = 0; i < N_vrt; i++) ASSERT_EQ(X_v2.Na_hit[i].load(), 1) << i;
			EXPECT_NE(S_err.find("[forVariant_equal] " + S_msg), std::string::npos);
			WORKER()->clear();
		}
	}
}

/* The stock distributors called directly, with any thread count */
TEST(StockDistributor, ContiguousChunkBounds)
{
	struct { uint32_t N_vrt; int N_thr; std::vector<uint32_t> Na_bounds; } Xa_cases[] = {
		{ 10, 3, { 0, 3, 3, 7, 7, 10 } },
		{ 10, 1, { 0, 10 } },
		{ 3, 8, { 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3 } },
		{ 0, 2, { 0, 0, 0, 0 } },
	};
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::to_string(c.N_vrt) + " on " + std::to_string(c.N_thr));
		cCountIO C_io(0, c.N_vrt);
		std::vector<uint32_t> Na_buf(3 * c.N_thr, 0xdead);
		EXPECT_EQ(forAllVariant_equal(0, c.N_thr, NULL, 0, &C_io, NULL), 0);
		EXPECT_EQ(forAllVariant_equal(1, c.N_thr, Na_buf.data(), 12, &C_io, NULL), c.N_thr);
		for (int i = 0; i < c.N_thr; i++) {
			EXPECT_EQ(Na_buf[3 * i], c.Na_bounds[2 * i]) << i;
			EXPECT_EQ(Na_buf[3 * i + 1], c.Na_bounds[2 * i + 1]) << i;
			EXPECT_EQ(Na_buf[3 * i + 2], 0u);
		}
		EXPECT_EQ(forAllVariant_equal(5, c.N_thr, Na_buf.data(), 12, &C_io, NULL), 0);
		EXPECT_EQ(forAllVariant_equal(1, c.N_thr, Na_buf.data(), 12, &C_io, NULL), 0);
		testing::internal::CaptureStderr();
		forAllVariant_equal(2, c.N_thr, NULL, 0, &C_io, NULL);
		testing::internal::GetCapturedStderr();
		/* Command 0 starts over */
		EXPECT_EQ(forAllVariant_equal(0, c.N_thr, NULL, 0, &C_io, NULL), 0);
		EXPECT_EQ(forAllVariant_equal(1, c.N_thr, Na_buf.data(), 12, &C_io, NULL), c.N_thr);
	}
}

TEST(StockDistributor, StridedShares)
{
	struct { uint32_t N; int N_thr; std::vector<int32_t> Na_slot; } Xa_cases[] = {
		{ 10, 4, { 0, 8, 1, 9, 2, 6, 3, 7 } },
		{ 2, 4, { 0, 0, 1, 1, 2, -2, 3, -1 } },
		{ 0, 2, { 0, -2, 1, -1 } },
		{ 5, 1, { 0, 4 } },
	};
	for (auto& c : Xa_cases) {
		SCOPED_TRACE(std::to_string(c.N) + " on " + std::to_string(c.N_thr));
		struct { uint32_t N; double R_other; } X_rec = { c.N, 1.5 };
		/* Wider slots than needed: the rest is cleared */
		std::vector<int32_t> Na_buf(3 * c.N_thr, 77);
		distEqual(0, c.N_thr, NULL, 0, &X_rec, NULL);
		EXPECT_EQ(distEqual(1, c.N_thr, Na_buf.data(), 12, &X_rec, NULL), c.N_thr);
		for (int i = 0; i < c.N_thr; i++) {
			EXPECT_EQ(Na_buf[3 * i], c.Na_slot[2 * i]);
			EXPECT_EQ(Na_buf[3 * i + 1], c.Na_slot[2 * i + 1]);
			EXPECT_EQ(Na_buf[3 * i + 2], 0);
		}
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
		struct { uint32_t N, N_pass; double R_other; } X_rec = { c.N, 99, 1.5 };
		std::vector<uint32_t> Na_buf(2 * c.N_thr, 77);
		distStrided(0, c.N_thr, NULL, 0, &X_rec, NULL);
		EXPECT_EQ(distStrided(1, c.N_thr, Na_buf.data(), 8, &X_rec, NULL), c.N_slots);
		std::vector<int> Na_taken(c.N, 0);
		for (int t = 0; t < c.N_slots; t++) {
			EXPECT_EQ(Na_buf[2 * t], (uint32_t)t);
			EXPECT_EQ(Na_buf[2 * t + 1], (uint32_t)c.N_slots);
			for (uint32_t k = Na_buf[2 * t]; k < c.N; k += Na_buf[2 * t + 1]) Na_taken[k]++;
		}
		for (uint32_t k = 0; k < c.N; k++) EXPECT_EQ(Na_taken[k], 1) << "chunk " << k;
		EXPECT_EQ(distStrided(1, c.N_thr, Na_buf.data(), 8, &X_rec, NULL), 0);
		EXPECT_EQ(X_rec.R_other, 1.5);
	}
}

namespace {
/* Records the pass sizes of a one-item-per-thread distributor */
template <typename F>
std::vector<int> passSizes(F H_fill, int N_thr, std::vector<uint32_t>& Na_seen)
{
	std::vector<int> Na_k;
	std::vector<uint32_t> Na_buf(N_thr);
	for (;;) {
		int N_k = H_fill(Na_buf.data());
		Na_k.push_back(N_k);
		if (!N_k) break;
		for (int i = 0; i < N_k; i++) Na_seen.push_back(Na_buf[i]);
	}
	return Na_k;
}
}

TEST(StockDistributor, OneSamplePerThreadPerPass)
{
	cCountIO C_io(25, 2500);
	struct { cIO* Cp; } X_rec = { &C_io };
	void* Va_rec2[2] = { NULL, &C_io };
	std::vector<int> Na_expect = { 4, 4, 4, 4, 4, 4, 1, 0 };
	std::vector<uint32_t> Na_ord(25);
	for (uint32_t i = 0; i < 25; i++) Na_ord[i] = i;

	/* the counters as a terminal shows them (a file gets none of them);
	 * the default again however the test ends */
	struct xReset { ~xReset() { setCounterDisplay(-1); } } X_reset;
	setCounterDisplay(1);
	testing::internal::CaptureStderr();
	forAllSample_anaXthr(0, 4, NULL, 0, &X_rec, NULL);
	std::vector<uint32_t> Na_seen;
	EXPECT_EQ(passSizes([&](uint32_t* Np) {
		return forAllSample_anaXthr(1, 4, Np, 4, &X_rec, NULL); }, 4, Na_seen), Na_expect);
	EXPECT_EQ(Na_seen, Na_ord);
	EXPECT_EQ(forAllSample_anaXthr(5, 4, NULL, 0, &X_rec, NULL), 0);
	EXPECT_EQ(forAllSample_anaXthr(2, 4, NULL, 0, &X_rec, NULL), 0);

	forAllSample_ana(0, 4, NULL, Va_rec2, NULL);
	Na_seen.clear();
	EXPECT_EQ(passSizes([&](uint32_t* Np) {
		return forAllSample_ana(1, 4, Np, Va_rec2, NULL); }, 4, Na_seen), Na_expect);
	EXPECT_EQ(Na_seen, Na_ord);

	forAllSNP_ana(0, 8, NULL, Va_rec2, NULL);
	Na_seen.clear();
	std::vector<int> Na_k = passSizes([&](uint32_t* Np) {
		return forAllSNP_ana(1, 8, Np, Va_rec2, NULL); }, 8, Na_seen);
	EXPECT_EQ(Na_k.size(), 2500u / 8 + 2);
	EXPECT_EQ(Na_k[Na_k.size() - 2], 2500 % 8);
	ASSERT_EQ(Na_seen.size(), 2500u);
	for (uint32_t i = 0; i < 2500; i++) ASSERT_EQ(Na_seen[i], i);
	/* Command 2 also starts it over */
	forAllSNP_ana(2, 8, NULL, Va_rec2, NULL);
	std::vector<uint32_t> Na_buf(8);
	EXPECT_EQ(forAllSNP_ana(1, 8, Na_buf.data(), Va_rec2, NULL), 8);
	EXPECT_EQ(Na_buf[0], 0u);
	std::string S_err = plainStderr();
	setCounterDisplay(-1);
	EXPECT_NE(S_err.find("20/25 samples processed\r"), std::string::npos);
	EXPECT_EQ(S_err.find("21/25 samples processed"), std::string::npos);
	EXPECT_NE(S_err.find("2000/2500 SNPs processed\r"), std::string::npos);
	EXPECT_EQ(S_err.find("2001/2500 SNPs"), std::string::npos);
	/* where counters are not shown, the same passes write nothing */
	setCounterDisplay(0);
	testing::internal::CaptureStderr();
	forAllSample_ana(0, 4, NULL, Va_rec2, NULL);
	passSizes([&](uint32_t* Np) { return forAllSample_ana(1, 4, Np, Va_rec2, NULL); }, 4, Na_seen);
	S_err = plainStderr();
	setCounterDisplay(-1);
	EXPECT_EQ(S_err.find("samples processed"), std::string::npos) << S_err;
}

/* forAllSample_anaXthr driving a pool job: one slot per sample */
namespace {
int thrSample(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_shared;
	uint32_t N_s = *(uint32_t*)Vp_data;
	((double*)Vp_res)[N_s] = 1.0 + N_s * 0.5;
	return 0;
}
}

TEST_F(WorkerPool, OneSamplePerThreadJob)
{
	WORKER()->init(3);
	cCountIO C_io(1001, 0);
	struct { cIO* Cp; } X_rec = { &C_io };
	std::vector<double> Ra_res(1001, -1);
	testing::internal::CaptureStderr();
	WORKER()->run(thrSample, forAllSample_anaXthr, &X_rec, Ra_res.data(), 4);
	testing::internal::GetCapturedStderr();
	for (uint32_t i = 0; i < 1001; i++) ASSERT_EQ(Ra_res[i], 1.0 + i * 0.5);
}

TEST_F(WorkerPool, ThreadCountAboveProcessorsIsReduced)
{
	int N_core = getCoreCount();
	EXPECT_EQ(N_core, (int)sysconf(_SC_NPROCESSORS_ONLN));
	testing::internal::CaptureStderr();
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
	runOrderJob(1000, X_job);
	/* Between jobs the pool must not spend processor time: a spinning pool
	 * would use about N_n times the wall time */
	double R_before = cpuSeconds();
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
	if (N_idx == 0) usleep(300000);
	return 0;
}
int distOnePass(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shared, uint32_t* Na_wait)
{
	(void)Vp_thrData; (void)N_szData; (void)Vp_shared; (void)Na_wait;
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
	EXPECT_LT(cpuSeconds() - R_before, 0.1);
}

/* Asynchronous form: items handed to whichever thread is waiting */
namespace {
struct xAsyncJob {
	uint32_t	N_items;
	uint32_t	N_pos;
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
	while (N_now > N_max && !Xp->N_maxRunning.compare_exchange_weak(N_max, N_now)) {}
	uint32_t N_item = *(uint32_t*)Vp_data;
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
	case DISTCMD_REMAIN: return Xp->N_pos < Xp->N_items;
	case DISTCMD_FILLWAIT:
		EXPECT_NE(Na_wait, nullptr);
		for (int i = 0; i < N_thread; i++) {
			if (!Na_wait[i]) continue;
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
		for (uint32_t N_items : { 0u, 1u, 5u, 3001u }) {
			xAsyncJob X_job(N_items);
			WORKER()->runAsync(thrAsync, distAsync, &X_job, NULL, 4);
			for (uint32_t i = 0; i < N_items; i++) ASSERT_EQ(X_job.Na_hit[i].load(), 1) << i;
			EXPECT_LE(X_job.N_maxRunning.load(), N_want ? threadsFor(N_want) : 1);
			EXPECT_EQ(X_job.N_running.load(), 0);
		}
		/* An ordinary job afterwards is not disturbed */
		xOrderJob X_job;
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
	return N_idx == 0 ? 3 : 0;
}
int distNestedInDist(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shared, uint32_t* Na_wait)
{
	(void)N_thread; (void)Vp_thrData; (void)N_szData; (void)Na_wait;
	if (N_mode == DISTCMD_FILL)
		WORKER()->run(thrOrder, distOrder, Vp_shared, NULL, sizeof(xOrderSlot));
	return 0;
}
} // namespace

TEST(WorkerPoolDeath, NestedJobIsFatal)
{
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
	cCountIO C_io(4, 4);
	struct { cIO* Cp; } X_rec = { &C_io };
	uint32_t N_cnt = 4;
	EXPECT_EXIT(forAllVariant_equal(7, 2, NULL, 0, &C_io, NULL),
		::testing::ExitedWithCode(1), "Unsupported distFunc command \\[7\\]");
	EXPECT_EXIT(forVariant_equal(3, 2, NULL, 0, &X_rec, NULL),
		::testing::ExitedWithCode(1), "HALTED in \\[forVariant_equal\\].*Unsupported distFunc command \\[3\\]");
	EXPECT_EXIT(distEqual(4, 2, NULL, 0, &N_cnt, NULL),
		::testing::ExitedWithCode(1), "SYST_INVL_DISTFUNC_CMD.*Unimplemented distribution command \\[4\\]");
	EXPECT_EXIT(forAllSample_anaXthr(9, 2, NULL, 0, &X_rec, NULL),
		::testing::ExitedWithCode(1), "Unsupported distFunc command \\[9\\]");
	EXPECT_EXIT(dist_terminate(6, 2, NULL, 0, NULL, NULL),
		::testing::ExitedWithCode(1), "Unsupported distFunc command `6`");
}

TEST(WorkerPoolDeath, TooManySlotsIsFatal)
{
	EXPECT_EXIT({
		WORKER()->init(1);
		WORKER()->run(thrSlow, [](int N_mode, int N_thread, void*, uint32_t, void*,
			uint32_t*) { return N_mode == DISTCMD_FILL ? N_thread + 1 : 0; }, NULL, NULL, 4);
	}, ::testing::ExitedWithCode(1), "SYSERR: Distributor filled \\[2\\] slots for \\[1\\] threads");
}

/*
 * Conditional variances on the pool: S[c][c] - s' A^-1 s equals
 * 1 / (S^-1)[c][c] (Schur complement), computed here by Gauss-Jordan
 */
namespace {
class cSampleIO : public cIO
{
public:
	std::vector<xSample> Xa_own;
	/* Samples listed in the given order of data indices */
	explicit cSampleIO(const std::vector<int>& Na_idx) : Xa_own(Na_idx.size())
	{
		for (size_t i = 0; i < Na_idx.size(); i++) {
			Xa_own[i].N_idx = Na_idx[i];
			Xa_sample.push_back(&Xa_own[i]);
		}
		N_sample = (uint32_t)Na_idx.size();
	}
	const char* getFormat() { return "test.samples"; }
};

std::vector<double> inverseDiagonal(const std::vector<std::vector<double>>& Ra_s)
{
	size_t N = Ra_s.size();
	std::vector<std::vector<double>> A = Ra_s, I(N, std::vector<double>(N, 0));
	for (size_t i = 0; i < N; i++) I[i][i] = 1;
	for (size_t c = 0; c < N; c++) {
		size_t p = c;
		for (size_t r = c + 1; r < N; r++) if (fabs(A[r][c]) > fabs(A[p][c])) p = r;
		std::swap(A[c], A[p]); std::swap(I[c], I[p]);
		double d = A[c][c];
		for (size_t j = 0; j < N; j++) { A[c][j] /= d; I[c][j] /= d; }
		for (size_t r = 0; r < N; r++) {
			if (r == c) continue;
			double f = A[r][c];
			for (size_t j = 0; j < N; j++) { A[r][j] -= f * A[c][j]; I[r][j] -= f * I[c][j]; }
		}
	}
	std::vector<double> Ra_d(N);
	for (size_t i = 0; i < N; i++) Ra_d[i] = I[i][i];
	return Ra_d;
}

std::vector<double> condVars(std::vector<std::vector<double>>& Ra_s, cSampleIO& C_io)
{
	uint32_t N = (uint32_t)Ra_s.size();
	std::vector<double*> Ra_rows(N);
	for (uint32_t i = 0; i < N; i++) Ra_rows[i] = Ra_s[i].data();
	xCondVarShare X_sh = { &C_io, &C_io.getSample(), Ra_rows.data(), N };
	std::vector<double> Ra_res(N, -12345);
	testing::internal::CaptureStderr();
	WORKER()->run(thrGetCondVar, forAllSample_anaXthr, &X_sh, Ra_res.data(), 4);
	testing::internal::GetCapturedStderr();
	return Ra_res;
}
} // namespace

TEST_F(WorkerPool, ConditionalVariancesOfEverySample)
{
	const uint32_t N = 9;
	std::vector<std::vector<double>> Ra_s(N, std::vector<double>(N));
	uint32_t N_x = 12345;
	std::vector<std::vector<double>> B(N, std::vector<double>(N));
	for (auto& r : B) for (double& v : r) { N_x = N_x * 1103515245u + 12345u; v = (N_x >> 16) % 1000 / 500.0 - 1; }
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j < N; j++) {
			double R = i == j ? 1.0 : 0.0;
			for (uint32_t k = 0; k < N; k++) R += B[i][k] * B[j][k];
			Ra_s[i][j] = R;
		}
	std::vector<double> Ra_d = inverseDiagonal(Ra_s);
	/* List order differs from data order: results go by data index */
	cSampleIO C_io({ 4, 0, 8, 2, 6, 1, 3, 7, 5 });
	std::vector<double> Ra_first;
	for (int N_want : { 1, 2, 8 }) {
		SCOPED_TRACE(N_want);
		WORKER()->init(N_want);
		std::vector<double> Ra_got = condVars(Ra_s, C_io);
		for (uint32_t c = 0; c < N; c++)
			EXPECT_NEAR(Ra_got[c], 1.0 / Ra_d[c], 1e-10 * (1.0 / Ra_d[c])) << c;
		if (Ra_first.empty()) Ra_first = Ra_got;
		EXPECT_EQ(memcmp(Ra_first.data(), Ra_got.data(), N * sizeof(double)), 0);
		WORKER()->clear();
	}
}

TEST_F(WorkerPool, ConditionalVarianceEdgeCases)
{
	WORKER()->init(2);
	/* One sample: its own variance */
	std::vector<std::vector<double>> Ra_one = { { 2.5 } };
	cSampleIO C_one({ 0 });
	EXPECT_EQ(condVars(Ra_one, C_one)[0], 2.5);
	/* Without sample 0 the rest is singular: no value; the others are 0 */
	std::vector<std::vector<double>> Ra_s = { { 2, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } };
	cSampleIO C_io({ 0, 1, 2 });
	std::vector<double> Ra_got = condVars(Ra_s, C_io);
	EXPECT_TRUE(std::isnan(Ra_got[0]));
	EXPECT_NEAR(Ra_got[1], 0.0, 1e-12);
	EXPECT_NEAR(Ra_got[2], 0.0, 1e-12);
}
