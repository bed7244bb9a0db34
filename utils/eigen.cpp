// Symmetric eigendecomposition: the system's eigensolver EIGENDECOMPOSITION,
// the pseudo-inverse and square roots built on it, and the other solvers
// (the published tred2/tqli pair, Jacobi, power and Lanczos iteration).
//
// EIGENDECOMPOSITION works in three passes on work matrices held in one
// block each:
//  - Householder reduction of the upper triangle, row by row from the first
//    row, without scaling, blocked: panels of 32 reflections, each made from
//    its row brought up to date with the panel's earlier ones, then one
//    symmetric rank-2k update of the trailing matrix as matrix products
//    (utils/gemm.h).  The blocked part runs on a team (one pool job whose
//    leader runs the steps and whose other threads wait for them,
//    spinning briefly, then asleep): each reflection takes two team steps, the product with the
//    trailing matrix in row chunks, then its corrections, w and the next
//    row's update in column ranges.  The
//    last 128 rows (and matrices up to that order) use the unblocked form,
//    where the rank-2 update of one step and the product of the next are
//    fused into one pass over the trailing rows.  The reflection vectors
//    are kept in the rows they came from.
//  - the eigenvalues by QL with implicit shifts on the tridiagonal form
//    (the same bits as a call without vectors); with vectors, for orders
//    above 128, the eigenvectors of the tridiagonal form by divide and
//    conquer (below), the reflections applied to them in place, in compact
//    WY blocks of 128, as three products per block over chunks of rows, the
//    two on a team while the QL values run beside it on a thread of their
//    own; then the vectors are paired with the QL values by rank.  Orders up
//    to 128 form Q' = H_{n-2} ... H_0 instead: up to 64 QL applies its
//    rotations to the rows of Q' (eigenvector k becomes row k), queued and
//    applied in column slices spread over the pool, two consecutive sweeps
//    at a time; above that the divide and conquer's vectors are multiplied
//    by Q'.
// Every piece of pool work is cut into chunks fixed by the sizes alone, so
// the results do not depend on the thread count; a call made inside a
// running pool job does all its work on its own thread.  Cost: 4/3 n^3
// flops for the reduction (half of it in products), at most 4/3 n^3 in the
// products of the merges (less with deflation) and 2 n^3 for the
// back-transformation; peak memory three and a half n x n matrices (the
// reflections, the vectors of the tridiagonal form and their work rows,
// the result).  Nothing here keeps state between calls; the routines run
// on worker threads on distinct data.
#include "utils/eigen.h"
#include "utils/svd.h"
#include "utils/memmgr.h"
#include "utils/rotqueue.h"
#include "utils/rowops.h"
#include "utils/matprod.h"
#include "utils/matop.h"
#include "utils/matwriter.h"
#include "utils/timer.h"
#include "utils/gemm.h"
#include "utils/message.h"
#include "utils/host.h"
#include "utils/pool.h"

#include <dirent.h>
#include <immintrin.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <time.h>
#include <vector>

namespace PRAXEL {

static const double R_EPS = 2.220446049250313e-16;	/* 2^-52 */

/* ------------------------------------------------------------------ */
/* Work split over the pool.  A piece of work is cut into chunks whose
 * bounds depend only on the problem, never on the thread count; thread t of
 * T takes chunks t, t + T, ... in one pass.  Every chunk writes only its
 * own part of the result and does the same arithmetic whichever thread
 * runs it, so the results are independent of the thread count. */

typedef void (*fnEvChunk)(void* Vp_ctx, uint32_t N_chunk);

struct xEvJob {
	uint32_t	N_chunk;	/* number of chunks (distStrided's record) */
	uint32_t	N_pass;
	fnEvChunk	H_body;
	void*		Vp_ctx;
	std::atomic<uint32_t>*	Np_next;	/* non-null: chunks claimed in turn */
};

static int evJobThread(int, void* Vp_share, void* Vp_data, void*)
{
	const xEvJob* Xp = (const xEvJob*)Vp_share;
	const uint32_t* Na_slot = (const uint32_t*)Vp_data;
	if (Xp->Np_next) {
		for (uint32_t c; (c = Xp->Np_next->fetch_add(1)) < Xp->N_chunk; )
			Xp->H_body(Xp->Vp_ctx, c);
		return 0;
	}
	for (uint32_t c = Na_slot[0]; c < Xp->N_chunk; c += Na_slot[1])
		Xp->H_body(Xp->Vp_ctx, c);
	return 0;
}

/* How long a team thread spins for the step it waits for before it
 * sleeps on the futex: a step of the reduction lasts some microseconds, so
 * a short spin catches most hand-overs; a longer wait is a thread the
 * system took off its processor (a loaded machine), and spinning for it
 * would only take a processor from the other programs */
static const int N_evSpinUs = 50;
/* Nanoseconds the team threads spun waiting, for the pool's report */
static std::atomic<uint64_t> N_evSpunNs(0);

double evTeamSpunSeconds()
{
	return (double)N_evSpunNs.load(std::memory_order_relaxed) * 1e-9;
}

/* ------------------------------------------------------------------ */
/* A team for long runs of short parallel steps (the reduction makes two
 * per reflection, thousands per call): one pool job in which thread 0 is
 * the leader, running the serial part, and the other threads wait for the
 * steps it posts.  A step is cut into chunks fixed by the sizes; of the T
 * threads serving a step (the leader and the helpers that have joined:
 * one whose thread starts late joins when it comes), the one of rank t
 * runs chunks t, t + T, ... (or, for a dynamic step, claims chunks in
 * turn), so the bits do not depend on T.  Waits spin for N_evSpinUs
 * (a step is shorter), then sleep on a futex, so a loaded machine gets
 * its processors back. */
class cEvTeam
{
	/* posts made (high 32 bits) and helpers joined (low 32 bits): a helper
	 * joins between two posts and serves every later one */
	std::atomic<uint64_t>	N_state;
	std::atomic<uint32_t>	N_gen;		/* posts announced (futex word) */
	std::atomic<uint32_t>	N_done;		/* helpers done with the step (futex word) */
	std::atomic<uint32_t>	N_sleep;	/* helpers asleep or about to be */
	std::atomic<uint32_t>	B_leadSleep;
	std::atomic<uint32_t>	N_next;		/* next chunk of a dynamic step */
	std::atomic<bool>		B_quit;
	/* the posted step, written by the leader while no helper reads it */
	fnEvChunk				H_body;
	void*					Vp_ctx;
	uint32_t				N_chunk;
	uint32_t				N_width;	/* the leader and the helpers serving it */
	bool					B_dynamic;
	uint32_t				N_thr;

	static void futexWait(std::atomic<uint32_t>* Vp, uint32_t N_val) {
		syscall(SYS_futex, (uint32_t*)Vp, FUTEX_WAIT_PRIVATE, N_val, NULL, NULL, 0);
	}
	static void futexWake(std::atomic<uint32_t>* Vp) {
		syscall(SYS_futex, (uint32_t*)Vp, FUTEX_WAKE_PRIVATE, 0x7fffffff, NULL, NULL, 0);
	}
	/* spins while F() holds, for at most N_evSpinUs microseconds; false
	 * when the time ran out (the caller then sleeps on the futex).  The
	 * time spun is counted for the pool's report */
	template <class tF> static bool spin(tF F) {
		auto X_start = std::chrono::steady_clock::now();
		auto X_end = X_start + std::chrono::microseconds(N_evSpinUs);
		bool B_met = false;
		for (;;) {
			for (int k = 0; k < 64; k++) {
				if (!F()) { B_met = true; break; }
				__asm__ __volatile__("pause");
			}
			if (B_met) break;
			if (std::chrono::steady_clock::now() > X_end) break;
		}
		N_evSpunNs.fetch_add((uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
			std::chrono::steady_clock::now() - X_start).count(), std::memory_order_relaxed);
		return B_met;
	}
	void runChunks(uint32_t N_rank) {
		if (B_dynamic) {
			for (;;) {
				uint32_t c = N_next.fetch_add(1, std::memory_order_relaxed);
				if (c >= N_chunk) break;
				H_body(Vp_ctx, c);
			}
		} else
			for (uint32_t c = N_rank; c < N_chunk; c += N_width) H_body(Vp_ctx, c);
	}
	/* announces a step; returns the number of helpers serving it */
	uint32_t post(uint32_t N_c, fnEvChunk H, void* Vp, bool B_dyn) {
		N_done.store(0, std::memory_order_relaxed);
		N_next.store(0, std::memory_order_relaxed);
		H_body = H; Vp_ctx = Vp; N_chunk = N_c; B_dynamic = B_dyn;
		const uint64_t N_old = N_state.fetch_add((uint64_t)1 << 32, std::memory_order_acq_rel);
		const uint32_t N_mem = (uint32_t)N_old;
		N_width = N_mem + 1;
		N_gen.store((uint32_t)(N_old >> 32) + 1, std::memory_order_seq_cst);
		if (N_sleep.load(std::memory_order_seq_cst)) futexWake(&N_gen);
		return N_mem;
	}
public:
	explicit cEvTeam(uint32_t N_t) : N_state(0), N_gen(0), N_done(0), N_sleep(0),
		B_leadSleep(0), N_next(0), B_quit(false), H_body(NULL), Vp_ctx(NULL), N_chunk(0),
		N_width(1), B_dynamic(false), N_thr(N_t) {}
	uint32_t size() const { return N_thr; }
	/* Leader: runs chunks 0 .. N_c - 1 of H on the team and returns when
	 * all are done.  Helpers whose threads have not started yet are not
	 * waited for: the chunks are shared by those that have joined. */
	void step(uint32_t N_c, fnEvChunk H, void* Vp, bool B_dyn = false) {
		if (!N_c) return;
		if (N_thr == 1 || N_c == 1) {
			for (uint32_t c = 0; c < N_c; c++) H(Vp, c);
			return;
		}
		const uint32_t N_want = post(N_c, H, Vp, B_dyn);
		runChunks(0);
		for (;;) {
			uint32_t N_v = N_done.load(std::memory_order_acquire);
			if (N_v == N_want) break;
			if (spin([&]() { return N_done.load(std::memory_order_acquire) == N_v; })) continue;
			B_leadSleep.store(1, std::memory_order_seq_cst);
			if (N_done.load(std::memory_order_seq_cst) == N_v) futexWait(&N_done, N_v);
			B_leadSleep.store(0, std::memory_order_relaxed);
		}
	}
	/* Leader: lets the helpers go, those that have not joined yet too */
	void finish() {
		if (N_thr == 1) return;
		B_quit.store(true, std::memory_order_seq_cst);
		post(0, NULL, NULL, false);
	}
	/* Helpers: join, then serve the steps posted after joining until the
	 * leader finishes */
	void serve() {
		uint64_t N_s = N_state.load(std::memory_order_acquire);
		while (!N_state.compare_exchange_weak(N_s, N_s + 1, std::memory_order_acq_rel)) {}
		if (B_quit.load(std::memory_order_acquire)) return;
		uint32_t N_g = (uint32_t)(N_s >> 32);	/* the last post before joining */
		const uint32_t N_rank = (uint32_t)N_s + 1;
		for (;;) {
			/* wait for post N_g + 1 (the counter only grows) */
			for (;;) {
				uint32_t N_v = N_gen.load(std::memory_order_acquire);
				if ((int32_t)(N_v - N_g) > 0) break;
				if (spin([&]() { return N_gen.load(std::memory_order_acquire) == N_v; }))
					continue;
				N_sleep.fetch_add(1, std::memory_order_seq_cst);
				if (N_gen.load(std::memory_order_seq_cst) == N_v) futexWait(&N_gen, N_v);
				N_sleep.fetch_sub(1, std::memory_order_seq_cst);
			}
			N_g++;
			if (B_quit.load(std::memory_order_acquire)) return;
			runChunks(N_rank);
			N_done.fetch_add(1, std::memory_order_seq_cst);
			if (B_leadSleep.load(std::memory_order_seq_cst)) futexWake(&N_done);
		}
	}
};

/* The team of the calling thread while it leads one (evParallel runs its
 * pool work on it) */
static thread_local cEvTeam* Cp_evTeam = NULL;

struct xEvTeamJob {
	void		(*H_lead)(void*);
	void*		Vp_lead;
	void		(*H_side)(void*);
	void*		Vp_side;
	cEvTeam*	Cp_team;
};

static void evTeamJobChunk(void* Vp, uint32_t t)
{
	xEvTeamJob& X = *(xEvTeamJob*)Vp;
	if (t == 0) {
		Cp_evTeam = X.Cp_team;
		X.H_lead(X.Vp_lead);
		Cp_evTeam = NULL;
		X.Cp_team->finish();
	} else if (t < X.Cp_team->size())
		X.Cp_team->serve();
	else
		X.H_side(X.Vp_side);
}

static void evParallel(bool B_pool, uint32_t N_chunk, fnEvChunk H_body, void* Vp_ctx,
	bool B_claim);

/* This process's threads on a processor now (the caller among them), from
 * the state of each in /proc/self/task */
static unsigned evOwnRunning()
{
	unsigned N_own = 0;
	DIR* Dp = opendir("/proc/self/task");
	if (!Dp) return 1;
	while (struct dirent* Xp = readdir(Dp)) {
		if (Xp->d_name[0] < '0' || Xp->d_name[0] > '9') continue;
		char S_path[64], S_stat[512];
		snprintf(S_path, sizeof(S_path), "/proc/self/task/%.20s/stat", Xp->d_name);
		FILE* Fp = fopen(S_path, "r");
		if (!Fp) continue;
		size_t N = fread(S_stat, 1, sizeof(S_stat) - 1, Fp);
		fclose(Fp);
		S_stat[N] = '\0';
		/* the state follows the name's closing parenthesis */
		const char* p = strrchr(S_stat, ')');
		if (p && p[1] == ' ' && p[2] == 'R') N_own++;
	}
	closedir(Dp);
	return N_own ? N_own : 1;
}

/* Threads for a team of at most N_T: on a machine whose processors other
 * programs keep busy, a team's steps wait for threads the system took off
 * their processors, so the team takes the processors the other tasks leave
 * (the runnable tasks of /proc/loadavg less this process's own), two at
 * least.  Measured on 8 cores beside 8 busy processes, --fullpca of 2,500
 * samples: a team of 8 took 6.1-7.9 s and 9-10.5 processor-s, a team of 2
 * 5.1-5.7 s and 7.3 processor-s.  On an idle machine the whole team; the
 * bits do not depend on the team's size */
static uint32_t evTeamThreads(uint32_t N_T)
{
	if (N_T <= 2) return N_T;
	FILE* Fp = fopen("/proc/loadavg", "r");
	if (!Fp) return N_T;
	double R_a, R_b, R_c;
	unsigned N_run = 0, N_all = 0;
	int N_got = fscanf(Fp, "%lf %lf %lf %u/%u", &R_a, &R_b, &R_c, &N_run, &N_all);
	fclose(Fp);
	if (N_got != 5 || !N_run) return N_T;
	unsigned N_own = evOwnRunning();
	cpu_set_t X_set;
	CPU_ZERO(&X_set);
	unsigned N_cpu = sched_getaffinity(0, sizeof(X_set), &X_set) == 0 ? (unsigned)CPU_COUNT(&X_set)
		: (unsigned)sysconf(_SC_NPROCESSORS_ONLN);
	unsigned N_other = N_run > N_own ? N_run - N_own : 0;
	unsigned N_free = N_cpu > N_other ? N_cpu - N_other : 0;
	return std::max<uint32_t>(2, std::min<uint32_t>(N_T, N_free));
}

/* Runs H_lead on the calling thread, its pool work (evParallel) on a team
 * of the pool's threads, and H_side (when given) beside it on a thread of
 * its own; without the pool one after the other on the calling thread */
static void evTeamRun(bool B_pool, void (*H_lead)(void*), void* Vp_lead,
	void (*H_side)(void*) = NULL, void* Vp_side = NULL)
{
	const uint32_t N_T = B_pool ? evTeamThreads((uint32_t)poolSize()) : 1;
	const uint32_t N_side = H_side ? 1 : 0;
	if (N_T < 2 + N_side) {
		if (H_side) H_side(Vp_side);
		H_lead(Vp_lead);
		return;
	}
	cEvTeam C_team(N_T - N_side);
	xEvTeamJob X = { H_lead, Vp_lead, H_side, Vp_side, &C_team };
	evParallel(true, N_T, evTeamJobChunk, &X, false);
}

/* Runs H_body on chunks 0 .. N_chunk - 1, on the pool when B_pool; with
 * B_claim each thread takes the next chunk not yet taken (chunks of uneven
 * cost, the longest first) */
static void evParallel(bool B_pool, uint32_t N_chunk, fnEvChunk H_body, void* Vp_ctx,
	bool B_claim = false)
{
	if (!N_chunk) return;
	if (B_pool && Cp_evTeam) {
		Cp_evTeam->step(N_chunk, H_body, Vp_ctx, B_claim);
		return;
	}
	if (B_pool && N_chunk > 1) {
		std::atomic<uint32_t> N_next(0);
		xEvJob X_job = { N_chunk, 0, H_body, Vp_ctx, B_claim ? &N_next : NULL };
		poolRun(evJobThread, distStrided, &X_job, NULL, 2 * sizeof(uint32_t));
	} else
		for (uint32_t c = 0; c < N_chunk; c++) H_body(Vp_ctx, c);
}

/* C += op(A) op(B) on the pool: op(B) packed once (panel chunks), then
 * the result rows in chunks of N_EVGROWS, all from that packing; the sums
 * are those of gemmRun whatever the split */
static const uint32_t N_EVGROWS = 64, N_EVGPANELS = 8;

struct xEvGemm {
	const xGemmArg*	Xp[2];
	double*			Ra_pk[2];
	uint32_t		Na_q[2];	/* panel chunks of each product */
};

static void evGemmPackChunk(void* Vp, uint32_t c)
{
	const xEvGemm& G = *(const xEvGemm*)Vp;
	const uint32_t N_g = c < G.Na_q[0] ? 0 : 1, N_c = N_g ? c - G.Na_q[0] : c;
	gemmPackB(*G.Xp[N_g], N_c * N_EVGPANELS, (N_c + 1) * N_EVGPANELS, G.Ra_pk[N_g]);
}

static void evGemmRowsChunk(void* Vp, uint32_t c)
{
	const xEvGemm& G = *(const xEvGemm*)Vp;
	gemmRowsPacked(*G.Xp[0], c * N_EVGROWS, (c + 1) * N_EVGROWS, G.Ra_pk[0]);
}

/* Packs op(B) of X0 (and of X1 when given) into new blocks on the pool */
static void evGemmPack(bool B_pool, xEvGemm& G, const xGemmArg* Xp0, const xGemmArg* Xp1)
{
	G.Xp[0] = Xp0; G.Xp[1] = Xp1;
	G.Ra_pk[0] = G.Ra_pk[1] = NULL;
	G.Na_q[0] = G.Na_q[1] = 0;
	for (int q = 0; q < 2; q++) {
		if (!G.Xp[q]) continue;
		G.Ra_pk[q] = gemmPackedAlloc(*G.Xp[q]);
		G.Na_q[q] = (gemmPanelsB(*G.Xp[q]) + N_EVGPANELS - 1) / N_EVGPANELS;
	}
	evParallel(B_pool, G.Na_q[0] + G.Na_q[1], evGemmPackChunk, &G);
}

static void evGemm(bool B_pool, const xGemmArg& X)
{
	if (!X.N_m || !X.N_n || !X.N_k) return;
	xEvGemm G;
	evGemmPack(B_pool, G, &X, NULL);
	evParallel(B_pool, (X.N_m + N_EVGROWS - 1) / N_EVGROWS, evGemmRowsChunk, &G);
	free(G.Ra_pk[0]);
}

/* ------------------------------------------------------------------ */
/* Work matrices of EIGENDECOMPOSITION: all rows in one block, zeroed (on
 * the pool when asked, so the first touch of the pages is spread over the
 * threads).  No huge pages are asked for: where the system compacts memory
 * for them on demand, a request can stall for a large part of a second,
 * and the products here pack their operands, so they gain little.  A row
 * takes an odd number of cache lines, so the same column of consecutive
 * rows falls into different cache sets. */
struct xEvZero {
	double*	Ra_blk;
	size_t	N_bytes;
};

static const size_t N_EVZERO = (size_t)1 << 20;	/* bytes zeroed per chunk */

static void evZeroChunk(void* Vp, uint32_t c)
{
	const xEvZero& X = *(const xEvZero*)Vp;
	size_t N_0 = (size_t)c * N_EVZERO, N_1 = std::min(X.N_bytes, N_0 + N_EVZERO);
	memset((char*)X.Ra_blk + N_0, 0, N_1 - N_0);
}

class cEvMat
{
	double*		Ra_blk;
	double**	Ra_row;
	size_t		N_size;		/* bytes of the block */
	size_t		N_given;	/* bytes from the block's start handed back */
public:
	cEvMat(uint32_t N_row, uint32_t N_col, bool B_pool = false) : Ra_blk(NULL), Ra_row(NULL), N_size(0),
		N_given(0) {
		size_t N_ld = ((size_t)N_col + 7) / 8 * 8;
		if ((N_ld / 8) % 2 == 0) N_ld += 8;
		size_t N_bytes = N_ld * N_row * sizeof(double);
		N_bytes = (N_bytes + 63) / 64 * 64;
		void* Vp = NULL;
		if (posix_memalign(&Vp, 64, N_bytes ? N_bytes : 64) != 0 || !Vp)
			utilHaltFormat("cEvMat", FAIL_MEMALLOC_W_SYSMSG, (int)N_bytes, KORVAN_SRCNAME,
				__LINE__, "out of memory");
		Ra_blk = (double*)Vp;
		N_size = N_bytes;
		xEvZero X = { Ra_blk, N_bytes };
		evParallel(B_pool, (uint32_t)((N_bytes + N_EVZERO - 1) / N_EVZERO), evZeroChunk, &X,
			false);
		Ra_row = new double*[N_row ? N_row : 1];
		for (uint32_t i = 0; i < N_row; i++) Ra_row[i] = Ra_blk + N_ld * i;
	}
	~cEvMat() { free(Ra_blk); delete [] Ra_row; }
	double** rows() { return Ra_row; }
	/* Hands the pages wholly inside [Vp_a, Vp_b) of the block back to the
	 * system: their values are gone (they read as zeros if touched), the
	 * block stays allocated.  The pages a neighbouring range shares are
	 * kept */
	void giveBack(const void* Vp_a, const void* Vp_b) {
		const uintptr_t N_pg = (uintptr_t)sysconf(_SC_PAGESIZE);
		uintptr_t a = ((uintptr_t)Vp_a + N_pg - 1) / N_pg * N_pg, b = (uintptr_t)Vp_b / N_pg * N_pg;
		if (b > a) madvise((void*)a, b - a, MADV_DONTNEED);
	}
	/* The same for everything before Vp_end (ranges already given back are
	 * not given again) */
	void giveBackBefore(const void* Vp_end) {
		const char* Cp_blk = (const char*)Ra_blk;
		size_t N_to = std::min(N_size, (size_t)((const char*)Vp_end - Cp_blk));
		if (N_to <= N_given) return;
		giveBack(Cp_blk + N_given, Cp_blk + N_to);
		N_given = N_to;
	}
	/* The end of the block */
	const void* end() const { return (const char*)Ra_blk + N_size; }
	bool contains(const void* Vp) const { return Vp >= (const void*)Ra_blk && Vp < end(); }
};

/* Copies between n x n row sets in chunks of 64 destination rows on the
 * pool: rows as they are, their transpose, or (upper) the upper triangle of
 * the destination from the lower-triangle rows of a symmetric source */
struct xEvCopy {
	double**	Ra_src;
	double**	Ra_dst;
	uint32_t	n;
	char		C_kind;		/* 'n', 't' or 'u' */
};

static void evCopyChunk(void* Vp, uint32_t c)
{
	const xEvCopy& X = *(const xEvCopy*)Vp;
	const uint32_t n = X.n, N_t = 32;
	const uint32_t j0 = c * 64, j1 = std::min(n, j0 + 64);
	if (X.C_kind == 'n') {
		for (uint32_t j = j0; j < j1; j++) memcpy(X.Ra_dst[j], X.Ra_src[j], sizeof(double) * n);
		return;
	}
	/* row j of the destination is column j of the source (from j on for
	 * the triangle), a tile of source rows at a time */
	for (uint32_t i0 = X.C_kind == 'u' ? j0 : 0; i0 < n; i0 += N_t) {
		const uint32_t i1 = std::min(n, i0 + N_t);
		for (uint32_t i = i0; i < i1; i++) {
			const double* Ra_s = X.Ra_src[i];
			const uint32_t N_je = X.C_kind == 'u' ? std::min(j1, i + 1) : j1;
			for (uint32_t j = j0; j < N_je; j++) X.Ra_dst[j][i] = Ra_s[j];
		}
	}
}

static void evCopy(bool B_pool, double** Ra_src, double** Ra_dst, uint32_t n, char C_kind)
{
	xEvCopy X = { Ra_src, Ra_dst, n, C_kind };
	evParallel(B_pool, (n + 63) / 64, evCopyChunk, &X);
}

/* New aligned n x n rows holding the rows of Z (B_trans: its transpose) */
static double** evCopyOut(double** Ra_Z, uint32_t n, bool B_trans, bool B_pool)
{
	double** Ra_V = _sseMatrix(n, n);
	evCopy(B_pool, Ra_Z, Ra_V, n, B_trans ? 't' : 'n');
	return Ra_V;
}

/* Rows moved into new aligned rows: copied in the order of their
 * addresses, a batch at a time, and the block's pages before the next row
 * to copy handed back after each batch, so that the rows are never held
 * twice (evMoveOutOf) */
struct xEvMove {
	double**		Ra_src;
	double**		Ra_dst;
	const uint32_t*	Na_row;		/* the batch's rows */
	uint32_t		N_cnt, n;
};

static void evMoveChunk(void* Vp, uint32_t c)
{
	const xEvMove& X = *(const xEvMove*)Vp;
	const uint32_t k1 = std::min(X.N_cnt, c * 8 + 8);
	for (uint32_t k = c * 8; k < k1; k++) {
		const uint32_t r = X.Na_row[k];
		memcpy(X.Ra_dst[r], X.Ra_src[r], sizeof(double) * X.n);
	}
}

/* The rows 0 .. n - 1 of Ra_rows, each in one of the blocks (of n columns
 * or more), moved into new aligned rows block by block, each block's rows
 * in the order of their addresses with its pages handed back behind them */
static double** evMoveOutOf(double** Ra_rows, cEvMat* const* Cpa_blk, uint32_t N_blk, uint32_t n, bool B_pool)
{
	double** Ra_V = _sseMatrix(n, n);
	const uint32_t N_batch = 256;
	for (uint32_t b = 0; b < N_blk; b++) {
		cEvMat* Cp = Cpa_blk[b];
		std::vector<uint32_t> Na_ord;
		for (uint32_t i = 0; i < n; i++)
			if (Cp->contains(Ra_rows[i])) Na_ord.push_back(i);
		std::sort(Na_ord.begin(), Na_ord.end(), [Ra_rows](uint32_t a, uint32_t c) { return Ra_rows[a] < Ra_rows[c]; });
		const uint32_t N_r = (uint32_t)Na_ord.size();
		for (uint32_t b0 = 0; b0 < N_r; b0 += N_batch) {
			const uint32_t b1 = std::min(N_r, b0 + N_batch);
			xEvMove X = { Ra_rows, Ra_V, Na_ord.data() + b0, b1 - b0, n };
			evParallel(B_pool, (b1 - b0 + 7) / 8, evMoveChunk, &X);
			Cp->giveBackBefore(b1 < N_r ? (const void*)Ra_rows[Na_ord[b1]] : Cp->end());
		}
	}
	return Ra_V;
}

/* ------------------------------------------------------------------ */
/* The rotations of the QL sweeps of EIGENDECOMPOSITION on the rows of the
 * transformation.  They are recorded and applied in order, one slice of
 * 32 columns at a time (a slice of every row stays in the second-level
 * cache while the queued rotations pass over it), the slices spread over
 * the pool.  A QL sweep is a chain of rotations (i+1, i), (i, i-1), ...:
 * the second row of one rotation is the first of the next, so that row
 * stays in registers and each rotation loads one row slice and stores one.
 * Each element receives the same operations in the same order whatever
 * the slicing and the thread count; the compilations for AVX2 and AVX-512
 * fuse multiply-adds, so machines with and without them may differ in the
 * last bits. */

struct xEvRot {
	uint32_t	N_a, N_b;
	double		R_c, R_s;
};

static const uint32_t N_EVSLICE = 32;

typedef double xEvV8 __attribute__((vector_size(64)));

KORVAN_ROWOP xEvV8 evLd8(const double* Ra_p) { xEvV8 X; memcpy(&X, Ra_p, sizeof(X)); return X; }
KORVAN_ROWOP void evSt8(double* Ra_p, const xEvV8& X) { memcpy(Ra_p, &X, sizeof(X)); }

/* Rotations [0, N_cnt) on columns [N_c0, N_c0 + N_w) of the rows, one at
 * a time (the narrow last slice) */
KORVAN_ROWOP void evRotPlain(double* const* Ra_rows, const xEvRot* Xa, size_t N_cnt,
	uint32_t N_c0, uint32_t N_w)
{
	for (size_t r = 0; r < N_cnt; r++) {
		double* __restrict Ra_a = Ra_rows[Xa[r].N_a] + N_c0;
		double* __restrict Ra_b = Ra_rows[Xa[r].N_b] + N_c0;
		const double R_c = Xa[r].R_c, R_s = Xa[r].R_s;
		for (uint32_t k = 0; k < N_w; k++) {
			double R_x = Ra_a[k], R_y = Ra_b[k];
			Ra_a[k] = R_c * R_x + R_s * R_y;
			Ra_b[k] = R_c * R_y - R_s * R_x;
		}
	}
}

/* A slice of one row: N_EVSLICE doubles in four vectors */
KORVAN_ROWOP void evLd(xEvV8* X, const double* Ra_p)
{
	X[0] = evLd8(Ra_p); X[1] = evLd8(Ra_p + 8); X[2] = evLd8(Ra_p + 16); X[3] = evLd8(Ra_p + 24);
}
KORVAN_ROWOP void evSt(double* Ra_p, const xEvV8* X)
{
	evSt8(Ra_p, X[0]); evSt8(Ra_p + 8, X[1]); evSt8(Ra_p + 16, X[2]); evSt8(Ra_p + 24, X[3]);
}
KORVAN_ROWOP void evCp(xEvV8* Y, const xEvV8* X) { Y[0] = X[0]; Y[1] = X[1]; Y[2] = X[2]; Y[3] = X[3]; }
/* x <- c x + s y, y <- c y - s x */
KORVAN_ROWOP void evRot(xEvV8* X, xEvV8* Y, double R_c, double R_s)
{
	for (int q = 0; q < 4; q++) {
		xEvV8 X_x = X[q];
		X[q] = R_c * X_x + R_s * Y[q];
		Y[q] = R_c * Y[q] - R_s * X_x;
	}
}

/* One rotation (i + 1, i) of a chain whose second row stays in registers:
 * C holds row N_cRow (or nothing when -1) */
KORVAN_ROWOP void evChainStep(double* const* Ra_rows, uint32_t N_c0, int64_t i, const xEvRot& X_r,
	xEvV8* C, int64_t& N_cRow)
{
	xEvV8 X[4], Y[4];
	if (N_cRow == i + 1) evCp(X, C);
	else {
		if (N_cRow >= 0) evSt(Ra_rows[N_cRow] + N_c0, C);
		evLd(X, Ra_rows[i + 1] + N_c0);
	}
	evLd(Y, Ra_rows[i] + N_c0);
	evRot(X, Y, X_r.R_c, X_r.R_s);
	evSt(Ra_rows[i + 1] + N_c0, X);
	evCp(C, Y);
	N_cRow = i;
}

/* A chain of rotations (m, m-1), (m-1, m-2), ...: a QL sweep */
struct xEvChain {
	size_t		N_first;	/* first record */
	uint32_t	N_len;
};

/* Two consecutive chains A, B on one full slice, as one wavefront: B's
 * rotation (i + 1, i) follows A's rotation (i, i - 1), the last of A's that
 * touches its rows, and takes row i + 1 from A's registers, so every row
 * slice is loaded and stored once for both sweeps.  Each element receives
 * A's operations and then B's, as in sequence. */
KORVAN_ROWOP void evPairSlice(double* const* Ra_rows, const xEvRot* XA, uint32_t N_a,
	const xEvRot* XB, uint32_t N_b, uint32_t N_c0)
{
	/* rotation index i acts on rows (i + 1, i); A covers [lA, mA - 1] */
	const int64_t mA = XA[0].N_a, lA = mA - N_a;
	const int64_t mB = XB[0].N_a, lB = mB - N_b;
	xEvV8 AC[4] = {}, BC[4] = {}, X[4], Y[4], Z[4];
	int64_t N_aRow = -1, N_bRow = -1;
	/* B above A's rows */
	for (int64_t i = mB - 1; i >= lB && i > mA; i--)
		evChainStep(Ra_rows, N_c0, i, XB[mB - 1 - i], BC, N_bRow);
	for (int64_t j = mA - 1; j >= lA; j--) {
		const xEvRot& X_ra = XA[mA - 1 - j];
		if (N_aRow == j + 1) evCp(X, AC);
		else evLd(X, Ra_rows[j + 1] + N_c0);
		evLd(Y, Ra_rows[j] + N_c0);
		evRot(X, Y, X_ra.R_c, X_ra.R_s);
		evCp(AC, Y);
		N_aRow = j;
		/* X: row j + 1 done with A */
		const int64_t i = j + 1;
		if (i >= lB && i <= mB - 1) {
			const xEvRot& X_rb = XB[mB - 1 - i];
			if (N_bRow == i + 1) evCp(Z, BC);
			else {
				if (N_bRow >= 0) evSt(Ra_rows[N_bRow] + N_c0, BC);
				evLd(Z, Ra_rows[i + 1] + N_c0);
			}
			evRot(Z, X, X_rb.R_c, X_rb.R_s);
			evSt(Ra_rows[i + 1] + N_c0, Z);
			evCp(BC, X);
			N_bRow = i;
		} else
			evSt(Ra_rows[j + 1] + N_c0, X);
	}
	evSt(Ra_rows[N_aRow] + N_c0, AC);
	/* B below A's rows */
	for (int64_t i = lA < mB - 1 ? lA : mB - 1; i >= lB; i--)
		evChainStep(Ra_rows, N_c0, i, XB[mB - 1 - i], BC, N_bRow);
	if (N_bRow >= 0) evSt(Ra_rows[N_bRow] + N_c0, BC);
}

/* All queued rotations on columns [N_c0, N_c0 + N_w), chains paired */
KORVAN_ROWOP void evRotSliceBody(double* const* Ra_rows, const xEvRot* Xa, size_t N_cnt,
	const xEvChain* Xa_ch, size_t N_ch, uint32_t N_c0, uint32_t N_w)
{
	if (N_w < N_EVSLICE) {
		evRotPlain(Ra_rows, Xa, N_cnt, N_c0, N_w);
		return;
	}
	size_t c = 0;
	for ( ; c + 1 < N_ch; c += 2)
		evPairSlice(Ra_rows, Xa + Xa_ch[c].N_first, Xa_ch[c].N_len, Xa + Xa_ch[c + 1].N_first,
			Xa_ch[c + 1].N_len, N_c0);
	if (c < N_ch) {
		const xEvRot* XA = Xa + Xa_ch[c].N_first;
		const int64_t mA = XA[0].N_a;
		xEvV8 C[4] = {};
		int64_t N_row = -1;
		for (uint32_t k = 0; k < Xa_ch[c].N_len; k++)
			evChainStep(Ra_rows, N_c0, mA - 1 - k, XA[k], C, N_row);
		if (N_row >= 0) evSt(Ra_rows[N_row] + N_c0, C);
	}
}

static void evRotSliceBase(double* const* Ra_rows, const xEvRot* Xa, size_t N_cnt,
	const xEvChain* Xa_ch, size_t N_ch, uint32_t N_c0, uint32_t N_w)
{
	evRotSliceBody(Ra_rows, Xa, N_cnt, Xa_ch, N_ch, N_c0, N_w);
}

__attribute__((target("avx2,fma")))
static void evRotSliceAvx2(double* const* Ra_rows, const xEvRot* Xa, size_t N_cnt,
	const xEvChain* Xa_ch, size_t N_ch, uint32_t N_c0, uint32_t N_w)
{
	evRotSliceBody(Ra_rows, Xa, N_cnt, Xa_ch, N_ch, N_c0, N_w);
}

__attribute__((target("avx512f,fma")))
static void evRotSliceAvx512(double* const* Ra_rows, const xEvRot* Xa, size_t N_cnt,
	const xEvChain* Xa_ch, size_t N_ch, uint32_t N_c0, uint32_t N_w)
{
	evRotSliceBody(Ra_rows, Xa, N_cnt, Xa_ch, N_ch, N_c0, N_w);
}

/* 2: AVX-512, 1: AVX2 with FMA, 0: baseline; decided once per process */
static int evIsa()
{
	static const int N_isa = __builtin_cpu_supports("avx512f") ? 2 :
		__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? 1 : 0;
	return N_isa;
}

class cEvRotQueue
{
	double**	Ra_rows;	/* not owned; null: pushes are ignored */
	uint32_t	N_col;
	bool		B_pool;
	xEvRot*		Xa_rot;
	size_t		N_cnt, N_cap;
	xEvChain*	Xa_ch;		/* the chains of the queued rotations */
	size_t		N_ch;

	static void sliceJob(void* Vp_ctx, uint32_t N_slice) {
		const cEvRotQueue* Cp = (const cEvRotQueue*)Vp_ctx;
		uint32_t N_c0 = N_slice * N_EVSLICE;
		uint32_t N_w = Cp->N_col - N_c0 < N_EVSLICE ? Cp->N_col - N_c0 : N_EVSLICE;
		switch (evIsa()) {
		case 2: evRotSliceAvx512(Cp->Ra_rows, Cp->Xa_rot, Cp->N_cnt, Cp->Xa_ch, Cp->N_ch, N_c0,
			N_w); break;
		case 1: evRotSliceAvx2(Cp->Ra_rows, Cp->Xa_rot, Cp->N_cnt, Cp->Xa_ch, Cp->N_ch, N_c0,
			N_w); break;
		default: evRotSliceBase(Cp->Ra_rows, Cp->Xa_rot, Cp->N_cnt, Cp->Xa_ch, Cp->N_ch, N_c0,
			N_w);
		}
	}
public:
	cEvRotQueue(double** Ra_r, uint32_t N_c, bool B_p)
		: Ra_rows(Ra_r), N_col(N_c), B_pool(B_p), Xa_rot(NULL), N_cnt(0), N_cap(0), Xa_ch(NULL),
		N_ch(0) {
		if (!Ra_rows || !N_col) { Ra_rows = NULL; return; }
		/* every flush streams the whole matrix through the caches once and
		 * the records once per slice: about 128 rotations per row balance
		 * the two (measured at n = 2000) */
		N_cap = (size_t)128 * N_col;
		if (N_cap < 32768) N_cap = 32768;
		if (N_cap > ((size_t)1 << 19)) N_cap = (size_t)1 << 19;
		/* a small order queues no more than about 16 n^2 + 64 rotations in
		 * all (a QL sweep makes n - 1, a few sweeps per eigenvalue): fits
		 * that decompose small matrices in a loop then allocate kilobytes
		 * rather than 1.5 MB per call, which the sanitizers' allocator
		 * clears on every free.  Where the queue flushes changes no value */
		const size_t N_small = (size_t)16 * N_col * N_col + 64;
		if (N_cap > N_small) N_cap = N_small;
		Xa_rot = (xEvRot*)malloc(sizeof(xEvRot) * N_cap);
		Xa_ch = (xEvChain*)malloc(sizeof(xEvChain) * N_cap);
		if (!Xa_rot || !Xa_ch)
			utilHaltFormat("cEvRotQueue", FAIL_MEMALLOC_W_SYSMSG,
				(int)(N_cap * sizeof(xEvRot)), KORVAN_SRCNAME, __LINE__, "out of memory");
	}
	~cEvRotQueue() { flush(); free(Xa_rot); free(Xa_ch); }
	/* Only rotations of neighbouring rows, N_a = N_b + 1 (those of the QL
	 * sweeps) */
	inline void push(uint32_t N_a, uint32_t N_b, double R_c, double R_s) {
		if (!Ra_rows) return;
		if (N_cnt == N_cap) flush();
		Xa_rot[N_cnt].N_a = N_a; Xa_rot[N_cnt].N_b = N_b;
		Xa_rot[N_cnt].R_c = R_c; Xa_rot[N_cnt].R_s = R_s;
		N_cnt++;
	}
	/* Rotations come as (i + 1, i); a chain continues while the first row
	 * of a rotation is the second of the previous one */
	void flush() {
		if (!N_cnt) return;
		N_ch = 0;
		for (size_t r = 0; r < N_cnt; r++) {
			if (r && Xa_rot[r].N_a == Xa_rot[r - 1].N_b) Xa_ch[N_ch - 1].N_len++;
			else { Xa_ch[N_ch].N_first = r; Xa_ch[N_ch].N_len = 1; N_ch++; }
		}
		evParallel(B_pool, (N_col + N_EVSLICE - 1) / N_EVSLICE, sliceJob, this);
		N_cnt = 0;
	}
};

/* ------------------------------------------------------------------ */
/* Four-lane kernels of the reduction and the accumulation, on the row
 * primitives of utils/rowops.h: compiled for the baseline instruction set
 * and for AVX2, the choice made at run time; both give the same bits. */

/* r[k] -= vj w[k] + wj v[k] (the rank-2 update of one row) */
KORVAN_ROWOP void kRank2(double* Ra_r, const double* Ra_v, const double* Ra_w, double R_vj,
	double R_wj, uint32_t N_len)
{
	const xRowV4 X_vj = rowBc4(R_vj), X_wj = rowBc4(R_wj);
	uint32_t k = 0;
	for ( ; k + 4 <= N_len; k += 4)
		rowSt4(Ra_r + k, rowLd4(Ra_r + k) - (X_vj * rowLd4(Ra_w + k) + X_wj * rowLd4(Ra_v + k)));
	for ( ; k < N_len; k++) Ra_r[k] -= R_vj * Ra_w[k] + R_wj * Ra_v[k];
}

/* Fused step on one row (r[0] is its diagonal element): the rank-2 update
 * r -= vj w + wj v of the previous reflection, then the row's share of the
 * product p = B u of the next one: p[0] += r . u, p[k] += r[k] uj (k > 0) */
KORVAN_ROWOP void kFusedRow(double* Ra_r, const double* Ra_v, const double* Ra_w, double R_vj,
	double R_wj, const double* Ra_u, double R_uj, double* Ra_p, uint32_t N_len)
{
	double R_r0 = Ra_r[0] - (R_vj * Ra_w[0] + R_wj * Ra_v[0]);
	Ra_r[0] = R_r0;
	double R_acc = R_r0 * Ra_u[0];
	const xRowV4 X_vj = rowBc4(R_vj), X_wj = rowBc4(R_wj), X_uj = rowBc4(R_uj);
	xRowV4 X_s = rowBc4(0.0);
	uint32_t k = 1;
	for ( ; k + 4 <= N_len; k += 4) {
		xRowV4 X_a = rowLd4(Ra_r + k) - (X_vj * rowLd4(Ra_w + k) + X_wj * rowLd4(Ra_v + k));
		rowSt4(Ra_r + k, X_a);
		X_s += X_a * rowLd4(Ra_u + k);
		rowSt4(Ra_p + k, rowLd4(Ra_p + k) + X_a * X_uj);
	}
	R_acc += rowHsum4(X_s);
	for ( ; k < N_len; k++) {
		double R_a = Ra_r[k] - (R_vj * Ra_w[k] + R_wj * Ra_v[k]);
		Ra_r[k] = R_a;
		R_acc += R_a * Ra_u[k];
		Ra_p[k] += R_a * R_uj;
	}
	Ra_p[0] += R_acc;
}

/* ------------------------------------------------------------------ */
/* Householder reduction of EIGENDECOMPOSITION (unscaled, forward).
 * A: full rows; only the upper triangle (row j, columns >= j) is read.
 * On return d, e hold the tridiagonal form (e_i couples i and i+1,
 * e_{n-1} = 0), row i of A holds reflection vector i in columns i+1..n-1
 * and Ra_beta[i] its factor (0 when step i made no reflection). */
KORVAN_ROWOP void hhReduceBody(double** Ra_A, uint32_t N_sz, double* Ra_d, double* Ra_e,
	double* Ra_beta)
{
	double* Ra_p = _sseEmptyVec(N_sz);	/* product of the current step */
	double* Ra_w = _sseEmptyVec(N_sz);	/* w of the pending step */
	const double* Ra_vp = NULL;			/* v of the pending step (row of A) */

	for (uint32_t i = 0; i + 1 < N_sz; i++) {
		double* Ra_ai = Ra_A[i];
		/* bring row i up to date */
		if (Ra_vp)
			kRank2(Ra_ai + i, Ra_vp + i, Ra_w + i, Ra_vp[i], Ra_w[i], N_sz - i);
		Ra_d[i] = Ra_ai[i];
		double* Ra_x = Ra_ai + i + 1;
		uint32_t N_len = N_sz - i - 1;
		double R_sig = sqrt(rowDot(Ra_x, Ra_x, N_len));
		double R_x0 = Ra_x[0];
		Ra_e[i] = R_x0 > 0.0 ? -R_sig : R_sig;
		bool B_ref = Ra_e[i] != 0.0;
		double R_beta = 0.0;
		if (B_ref) {
			/* v = x - e_i u_1, beta = 2 / v'v */
			Ra_x[0] = R_x0 - Ra_e[i];
			R_beta = 1.0 / (R_sig * (R_sig + fabs(R_x0)));
			memset(Ra_p + i + 1, 0, sizeof(double) * N_len);
		}
		Ra_beta[i] = R_beta;
		const double* Ra_u = Ra_ai;		/* v of this step, global indices */

		/* one pass over the trailing rows */
		for (uint32_t j = i + 1; j < N_sz; j++) {
			double* Ra_r = Ra_A[j] + j;
			uint32_t N_l = N_sz - j;
			if (Ra_vp && B_ref)
				kFusedRow(Ra_r, Ra_vp + j, Ra_w + j, Ra_vp[j], Ra_w[j], Ra_u + j,
					Ra_u[j], Ra_p + j, N_l);
			else if (Ra_vp)
				kRank2(Ra_r, Ra_vp + j, Ra_w + j, Ra_vp[j], Ra_w[j], N_l);
			else if (B_ref) {
				Ra_p[j] += rowDot(Ra_r, Ra_u + j, N_l);
				rowAxpy(Ra_p + j + 1, Ra_r + 1, Ra_u[j], N_l - 1);
			}
		}
		if (B_ref) {
			/* p = beta B v, K = beta v'p / 2, w = p - K v */
			for (uint32_t k = i + 1; k < N_sz; k++) Ra_p[k] *= R_beta;
			double R_K = 0.5 * R_beta * rowDot(Ra_u + i + 1, Ra_p + i + 1, N_len);
			for (uint32_t k = i + 1; k < N_sz; k++) Ra_w[k] = Ra_p[k] - R_K * Ra_u[k];
			Ra_vp = Ra_u;
		} else
			Ra_vp = NULL;
	}
	double* Ra_last = Ra_A[N_sz - 1] + N_sz - 1;
	if (Ra_vp)
		Ra_last[0] -= 2.0 * Ra_vp[N_sz - 1] * Ra_w[N_sz - 1];
	Ra_d[N_sz - 1] = Ra_last[0];
	Ra_e[N_sz - 1] = 0.0;
	free(Ra_p);
	free(Ra_w);
}

static void hhReduceBase(double** Ra_A, uint32_t N_sz, double* Ra_d, double* Ra_e,
	double* Ra_beta)
{
	hhReduceBody(Ra_A, N_sz, Ra_d, Ra_e, Ra_beta);
}

__attribute__((target("avx2")))
static void hhReduceAvx2(double** Ra_A, uint32_t N_sz, double* Ra_d, double* Ra_e,
	double* Ra_beta)
{
	hhReduceBody(Ra_A, N_sz, Ra_d, Ra_e, Ra_beta);
}

static void hhReduceUnblocked(double** Ra_A, uint32_t N_sz, double* Ra_d, double* Ra_e,
	double* Ra_beta)
{
	if (N_sz == 0) return;
	if (rowopsAvx2()) hhReduceAvx2(Ra_A, N_sz, Ra_d, Ra_e, Ra_beta);
	else hhReduceBase(Ra_A, N_sz, Ra_d, Ra_e, Ra_beta);
}

/* ------------------------------------------------------------------ */
/* Blocked form of the same reduction.  The reflections of a panel of
 * N_TRPANEL rows are made one by one from rows brought up to date with the
 * panel's earlier reflections (A - V W' - W V'), the product with the
 * trailing matrix of each taken from the matrix as it stood at the start
 * of the panel and corrected by V and W; after the panel the trailing
 * matrix receives the whole symmetric rank-2k update V W' + W V' as one
 * matrix product per block of rows.  The products with the trailing
 * matrix (one pass over its upper triangle per reflection) and the rank-2k
 * update run on the pool, in chunks fixed by the sizes only; the last
 * N_TRTAIL rows go through the unblocked form. */

static const uint32_t N_TRPANEL = 32;
static const uint32_t N_TRTAIL = 128;
static const uint32_t N_TRCHUNK = 16;	/* most chunks of one product */
static const uint32_t N_TRROWS = 128;	/* rows per block of the update */

/* Rows [r0, r1) of the trailing matrix (row j from its diagonal element on)
 * times u into p: p[j] += r_j . u, p[k] += r_j[k] u[j] (k > j).  Two rows at
 * a time share the loads of u and p; two sums per row keep the additions
 * from waiting on each other. */
KORVAN_ROWOP double evHsum8(const xEvV8& X)
{
	return ((X[0] + X[4]) + (X[2] + X[6])) + ((X[1] + X[5]) + (X[3] + X[7]));
}

KORVAN_ROWOP void symvRowsBody(double* const* Ra_A, uint32_t N_r0, uint32_t N_r1, uint32_t n,
	const double* Ra_u, double* Ra_p)
{
	uint32_t j = N_r0;
	for ( ; j + 1 < N_r1; j += 2) {
		const double* Ra_a = Ra_A[j];
		const double* Ra_b = Ra_A[j + 1];
		const double R_ua = Ra_u[j], R_ub = Ra_u[j + 1];
		/* the 2 x 2 corner */
		double R_sa = Ra_a[j] * R_ua + Ra_a[j + 1] * R_ub;
		double R_sb = Ra_b[j + 1] * R_ub;
		double R_pb = Ra_a[j + 1] * R_ua;
		const xEvV8 X_ua = { R_ua, R_ua, R_ua, R_ua, R_ua, R_ua, R_ua, R_ua };
		const xEvV8 X_ub = { R_ub, R_ub, R_ub, R_ub, R_ub, R_ub, R_ub, R_ub };
		xEvV8 X_sa0 = { 0 }, X_sa1 = X_sa0, X_sb0 = X_sa0, X_sb1 = X_sa0;
		uint32_t k = j + 2;
		for ( ; k + 16 <= n; k += 16) {
			xEvV8 X_u0 = evLd8(Ra_u + k), X_u1 = evLd8(Ra_u + k + 8);
			xEvV8 X_a0 = evLd8(Ra_a + k), X_a1 = evLd8(Ra_a + k + 8);
			xEvV8 X_b0 = evLd8(Ra_b + k), X_b1 = evLd8(Ra_b + k + 8);
			X_sa0 += X_a0 * X_u0; X_sa1 += X_a1 * X_u1;
			X_sb0 += X_b0 * X_u0; X_sb1 += X_b1 * X_u1;
			evSt8(Ra_p + k, evLd8(Ra_p + k) + (X_a0 * X_ua + X_b0 * X_ub));
			evSt8(Ra_p + k + 8, evLd8(Ra_p + k + 8) + (X_a1 * X_ua + X_b1 * X_ub));
		}
		R_sa += evHsum8(X_sa0 + X_sa1);
		R_sb += evHsum8(X_sb0 + X_sb1);
		for ( ; k < n; k++) {
			R_sa += Ra_a[k] * Ra_u[k];
			R_sb += Ra_b[k] * Ra_u[k];
			Ra_p[k] += Ra_a[k] * R_ua + Ra_b[k] * R_ub;
		}
		Ra_p[j] += R_sa;
		Ra_p[j + 1] += R_sb + R_pb;
	}
	if (j < N_r1) {
		const double* Ra_a = Ra_A[j];
		const double R_ua = Ra_u[j];
		double R_sa = Ra_a[j] * R_ua;
		for (uint32_t k = j + 1; k < n; k++) {
			R_sa += Ra_a[k] * Ra_u[k];
			Ra_p[k] += Ra_a[k] * R_ua;
		}
		Ra_p[j] += R_sa;
	}
}

static void symvRowsBase(double* const* Ra_A, uint32_t N_r0, uint32_t N_r1, uint32_t n,
	const double* Ra_u, double* Ra_p)
{
	symvRowsBody(Ra_A, N_r0, N_r1, n, Ra_u, Ra_p);
}

__attribute__((target("avx2,fma")))
static void symvRowsAvx2(double* const* Ra_A, uint32_t N_r0, uint32_t N_r1, uint32_t n,
	const double* Ra_u, double* Ra_p)
{
	symvRowsBody(Ra_A, N_r0, N_r1, n, Ra_u, Ra_p);
}

__attribute__((target("avx512f,fma")))
static void symvRowsAvx512(double* const* Ra_A, uint32_t N_r0, uint32_t N_r1, uint32_t n,
	const double* Ra_u, double* Ra_p)
{
	symvRowsBody(Ra_A, N_r0, N_r1, n, Ra_u, Ra_p);
}


/* Shared data of the team steps of the blocked reduction.  Step i makes
 * reflection j = i - i0 of the panel starting at row i0 from row i (v in
 * its columns > i) in three team steps:
 *  - product: row chunk c takes rows [Na_bound[c], Na_bound[c + 1]) of the
 *    trailing matrix B (as at the panel start) times v into Ra_part[c],
 *    and the dots of v with w_t and v_t (t < j) over its rows;
 *  - column range r of [i + 1, n) sums the chunks' products, subtracts
 *    (V W' + W V') v, scales by beta and forms its share of v'p;
 *  - column range r makes its part of w = p - K v and, inside a panel,
 *    brings the same columns of row i + 1 up to date with the panel's
 *    reflections so far, with that row's share of its squared norm.
 * The chunks' and ranges' bounds follow from the sizes alone and their
 * partial sums are added in index order. */
struct xTrdg {
	double**	Ra_A;
	uint32_t	n;
	double**	Ra_W;
	uint32_t	i0, j, i;
	double		R_beta;
	uint32_t	N_ch;
	uint32_t	Na_bound[N_TRCHUNK + 1];
	double**	Ra_part;	/* N_TRCHUNK x n */
	double**	Ra_dot;		/* N_TRCHUNK x (2 nb + 1): (w_t . v, v_t . v) over the
							 * chunk's rows, then v' times its product */
	uint32_t	N_rg;
	uint32_t	Na_col[N_TRCHUNK + 1];
	double*		Ra_p;		/* B v minus the corrections (unscaled) */
	double		Ra_ss[N_TRCHUNK];
	bool		B_next;
	/* rank-2k update of rows [q, n): A += L Ls', row j - q of L holding
	 * -(v_t[j], w_t[j]) over the panel and of Ls (w_t[j], v_t[j]) */
	uint32_t	q;
	double**	Ra_L;
	double**	Ra_Ls;
	double**	Ra_crow;	/* n row pointers into A for the update's products */
};

static void trdgSymvChunk(void* Vp, uint32_t c)
{
	xTrdg* Xp = (xTrdg*)Vp;
	const uint32_t N_r0 = Xp->Na_bound[c], N_r1 = Xp->Na_bound[c + 1];
	double* Ra_p = Xp->Ra_part[c];
	const double* Ra_u = Xp->Ra_A[Xp->i];
	memset(Ra_p + N_r0, 0, sizeof(double) * (Xp->n - N_r0));
	switch (evIsa()) {
	case 2: symvRowsAvx512(Xp->Ra_A, N_r0, N_r1, Xp->n, Ra_u, Ra_p); break;
	case 1: symvRowsAvx2(Xp->Ra_A, N_r0, N_r1, Xp->n, Ra_u, Ra_p); break;
	default: symvRowsBase(Xp->Ra_A, N_r0, N_r1, Xp->n, Ra_u, Ra_p);
	}
	const uint32_t nb = N_TRPANEL;
	double* Ra_d = Xp->Ra_dot[c];
	for (uint32_t t = 0; t < Xp->j; t++) {
		const double* Ra_vt = Xp->Ra_A[Xp->i0 + t];
		const double* Ra_wt = Xp->Ra_W[t];
		double R_a = 0.0, R_b = 0.0;
		for (uint32_t k = N_r0; k < N_r1; k++) {
			R_a += Ra_wt[k] * Ra_u[k];
			R_b += Ra_vt[k] * Ra_u[k];
		}
		Ra_d[t] = R_a;
		Ra_d[nb + t] = R_b;
	}
	/* v' (this chunk's share of B v) */
	double R_s = 0.0;
	for (uint32_t k = N_r0; k < Xp->n; k++) R_s += Ra_u[k] * Ra_p[k];
	Ra_d[2 * nb] = R_s;
}

/* p[k] = beta ((B v)[k] - sum_t (a_t v_t[k] + b_t w_t[k])): the chunks'
 * products added in chunk order, then the panel's corrections in order */
static inline double trdgProductAt(const xTrdg& X, const double* Ra_a, const double* Ra_b,
	uint32_t k)
{
	double R_p = 0.0;
	for (uint32_t c = 0; c < X.N_ch && X.Na_bound[c] <= k; c++) R_p += X.Ra_part[c][k];
	for (uint32_t t = 0; t < X.j; t++)
		R_p -= Ra_a[t] * X.Ra_A[X.i0 + t][k] + Ra_b[t] * X.Ra_W[t][k];
	return R_p * X.R_beta;
}

/* Column range r of [i + 1, n): p, w = p - K v with K = beta v'p / 2, and
 * inside a panel the same columns of row i + 1 brought up to date with
 * the panel's reflections 0 .. j, with their share of its squared norm.
 * v'p comes from the chunks' dots: v'p = beta (v'Bv - 2 sum_t a_t b_t),
 * a_t = w_t . v, b_t = v_t . v; every range forms the same scalars in the
 * same order */
static void trdgVectorChunk(void* Vp, uint32_t r)
{
	xTrdg* Xp = (xTrdg*)Vp;
	const xTrdg& X = *Xp;
	const uint32_t k0 = X.Na_col[r], k1 = X.Na_col[r + 1], i = X.i, nb = N_TRPANEL;
	const double* Ra_u = X.Ra_A[i];
	double Ra_a[N_TRPANEL], Ra_b[N_TRPANEL];
	double R_ab = 0.0;
	for (uint32_t t = 0; t < X.j; t++) {
		double R_a = 0.0, R_b = 0.0;
		for (uint32_t c = 0; c < X.N_ch; c++) {
			R_a += X.Ra_dot[c][t];
			R_b += X.Ra_dot[c][nb + t];
		}
		Ra_a[t] = R_a;
		Ra_b[t] = R_b;
		R_ab += R_a * R_b;
	}
	double R_vbv = 0.0;
	for (uint32_t c = 0; c < X.N_ch; c++) R_vbv += X.Ra_dot[c][2 * nb];
	const double R_K = 0.5 * X.R_beta * (X.R_beta * (R_vbv - 2.0 * R_ab));

	double* Ra_p = X.Ra_p;
	for (uint32_t k = k0; k < k1; k++) Ra_p[k] = 0.0;
	for (uint32_t c = 0; c < X.N_ch; c++) {
		const double* Ra_q = X.Ra_part[c];
		for (uint32_t k = std::max(k0, X.Na_bound[c]); k < k1; k++) Ra_p[k] += Ra_q[k];
	}
	for (uint32_t t = 0; t < X.j; t++) {
		const double* Ra_vt = X.Ra_A[X.i0 + t];
		const double* Ra_wt = X.Ra_W[t];
		const double R_a = Ra_a[t], R_b = Ra_b[t];
		for (uint32_t k = k0; k < k1; k++) Ra_p[k] -= R_a * Ra_vt[k] + R_b * Ra_wt[k];
	}
	double* Ra_w = X.Ra_W[X.j];
	const double R_beta = X.R_beta;
	for (uint32_t k = k0; k < k1; k++) Ra_w[k] = Ra_p[k] * R_beta - R_K * Ra_u[k];
	/* w_j[i + 1], formed alike in every range */
	const double R_wi = trdgProductAt(X, Ra_a, Ra_b, i + 1) - R_K * Ra_u[i + 1];
	if (k0 == i + 1) Ra_w[i + 1] = R_wi;
	if (!X.B_next) return;
	double* Ra_r = X.Ra_A[i + 1];
	const uint32_t N_lo = std::max(k0, i + 1);
	for (uint32_t t = 0; t <= X.j; t++) {
		const double* Ra_vt = X.Ra_A[X.i0 + t];
		const double* Ra_wt = X.Ra_W[t];
		const double R_vj = Ra_vt[i + 1];
		const double R_wj = t < X.j ? Ra_wt[i + 1] : R_wi;
		for (uint32_t k = N_lo; k < k1; k++) Ra_r[k] -= R_vj * Ra_wt[k] + R_wj * Ra_vt[k];
	}
	double R_ss = 0.0;
	for (uint32_t k = std::max(k0, i + 2); k < k1; k++) R_ss += Ra_r[k] * Ra_r[k];
	Xp->Ra_ss[r] = R_ss;
}

/* Rows [q + 128 c, ...) of L and Ls from the panel's V and W */
static void trdgPackChunk(void* Vp, uint32_t c)
{
	xTrdg* Xp = (xTrdg*)Vp;
	const uint32_t nb = N_TRPANEL, q = Xp->q;
	const uint32_t j0 = q + c * N_TRROWS, j1 = std::min(j0 + N_TRROWS, Xp->n);
	for (uint32_t j = j0; j < j1; j++) {
		double* Ra_l = Xp->Ra_L[j - q];
		double* Ra_ls = Xp->Ra_Ls[j - q];
		for (uint32_t t = 0; t < nb; t++) {
			const double R_v = Xp->Ra_A[Xp->i0 + t][j], R_w = Xp->Ra_W[t][j];
			Ra_l[t] = -R_v;
			Ra_l[nb + t] = -R_w;
			Ra_ls[t] = R_w;
			Ra_ls[nb + t] = R_v;
		}
	}
}

/* Rows [j0, j1) of the trailing matrix, columns [j0, n): A += L Ls'; the
 * part left of the diagonal is scratch the reduction never reads */
static void trdgUpdateChunk(void* Vp, uint32_t c)
{
	xTrdg* Xp = (xTrdg*)Vp;
	const uint32_t n = Xp->n, q = Xp->q;
	const uint32_t j0 = q + c * N_TRROWS, j1 = std::min(j0 + N_TRROWS, n);
	for (uint32_t j = j0; j < j1; j++) Xp->Ra_crow[j] = Xp->Ra_A[j] + j0;
	xGemmArg X = {};
	X.Ra_a = Xp->Ra_L + (j0 - q);
	X.C_opA = 'n';
	X.Ra_b = Xp->Ra_Ls + (j0 - q);
	X.C_opB = 't';
	X.N_m = j1 - j0;
	X.N_n = n - j0;
	X.N_k = 2 * N_TRPANEL;
	X.Ra_c = Xp->Ra_crow + j0;
	X.B_lower = false;
	gemmRun(X);
}

/* Bounds of the pieces of [N_lo, n) for a step: the product's row chunks
 * take equal shares of the triangle, (n - b_c)^2 = (1 - c / C) len^2, the
 * vector steps' column ranges equal widths */
static void trdgBounds(xTrdg& X, uint32_t N_lo)
{
	const uint32_t n = X.n, N_len = n - N_lo;
	uint32_t N_ch = N_len / 32;
	if (N_ch < 1) N_ch = 1;
	if (N_ch > N_TRCHUNK) N_ch = N_TRCHUNK;
	X.N_ch = N_ch;
	X.Na_bound[0] = N_lo;
	for (uint32_t c = 1; c < N_ch; c++)
		X.Na_bound[c] = n - (uint32_t)((double)N_len * sqrt(1.0 - (double)c / N_ch));
	X.Na_bound[N_ch] = n;
	uint32_t N_rg = N_len / 32;
	if (N_rg < 1) N_rg = 1;
	if (N_rg > N_TRCHUNK) N_rg = N_TRCHUNK;
	X.N_rg = N_rg;
	for (uint32_t r = 0; r <= N_rg; r++)
		X.Na_col[r] = N_lo + (uint32_t)((uint64_t)N_len * r / N_rg);
}

/* The work of an eigendecomposition of order n, for its progress line, in
 * floating-point operations weighted by their speed: the reduction makes
 * 4/3 n^3, half of them matrix-vector products bound by the memory, which
 * run at about a third of the speed of the rest, so it counts 4 n^3 (of
 * it, done once the rows before q are reduced: 4 (n^3 - (n - q)^3)); the
 * merges of the divide and conquer about 2/3 n^3 (a merge of order L about
 * L^3 / 2) and the back-transformation 2 n^3, both matrix products */
static uint64_t reductionWork(uint32_t n, uint32_t q)
{
	const double R_n = n, R_r = (double)(n - (q < n ? q : n));
	return (uint64_t)(4.0 * (R_n * R_n * R_n - R_r * R_r * R_r));
}
static uint64_t mergeWork(uint32_t L) { return (uint64_t)(0.5 * (double)L * L * L); }
static uint64_t backWork(uint32_t n, uint32_t N_m, uint32_t N_k) { return (uint64_t)4 * n * N_m * N_k; }

struct xTrdgRun {
	double**	Ra_A;
	uint32_t	n;
	double*		Ra_d;
	double*		Ra_e;
	double*		Ra_beta;
	cProgressLine*	Cp_prog;	/* the reduction's share of the work, or NULL */
	bool		B_pool;		/* the steps on the team */
	uint32_t	N_first;	/* out: first row left to the unblocked form */
};

/* The panels of the blocked reduction (on a team's leader when B_pool);
 * returns the first row left to the unblocked form */
static uint32_t trdgPanels(xTrdgRun& R)
{
	double** const Ra_A = R.Ra_A;
	const uint32_t n = R.n, nb = N_TRPANEL;
	double* const Ra_d = R.Ra_d;
	double* const Ra_e = R.Ra_e;
	double* const Ra_beta = R.Ra_beta;
	const bool B_pool = R.B_pool;
	double**	Ra_W	= _sseEmptyMatrix(nb, n);
	double**	Ra_L	= _sseMatrix(n, 2 * nb);
	double**	Ra_Ls	= _sseMatrix(n, 2 * nb);
	double**	Ra_part	= _sseMatrix(N_TRCHUNK, n);
	double**	Ra_dot	= _sseMatrix(N_TRCHUNK, 2 * nb + 8);
	double*		Ra_p	= _sseVector(n);
	double**	Ra_crow	= new double*[n];
	xTrdg		X = {};
	X.Ra_A = Ra_A; X.n = n; X.Ra_W = Ra_W; X.Ra_part = Ra_part; X.Ra_dot = Ra_dot;
	X.Ra_p = Ra_p; X.Ra_L = Ra_L; X.Ra_Ls = Ra_Ls; X.Ra_crow = Ra_crow;
	uint32_t i0 = 0;
	for ( ; n - i0 > N_TRTAIL; i0 += nb) {
		X.i0 = i0;
		/* whether row i was brought up to date (and its norm formed) by the
		 * previous step; the first row of a panel is, by the update */
		bool B_ready = false;
		double R_ss = 0.0;
		for (uint32_t j = 0; j < nb; j++) {
			const uint32_t i = i0 + j;
			double* Ra_ai = Ra_A[i];
			double* Ra_x = Ra_ai + i + 1;
			const uint32_t N_len = n - i - 1;
			if (!B_ready) {
				for (uint32_t t = 0; t < j; t++) {
					const double* Ra_v = Ra_A[i0 + t];
					const double* Ra_w = Ra_W[t];
					kRank2(Ra_ai + i, Ra_v + i, Ra_w + i, Ra_v[i], Ra_w[i], n - i);
				}
				R_ss = rowDot(Ra_x, Ra_x, N_len);
			}
			Ra_d[i] = Ra_ai[i];
			const double R_sig = sqrt(R_ss);
			const double R_x0 = Ra_x[0];
			Ra_e[i] = R_x0 > 0.0 ? -R_sig : R_sig;
			memset(Ra_W[j], 0, sizeof(double) * n);
			Ra_beta[i] = 0.0;
			B_ready = false;
			if (Ra_e[i] == 0.0) continue;
			/* v = x - e_i u_1, beta = 2 / v'v */
			Ra_x[0] = R_x0 - Ra_e[i];
			const double R_beta = 1.0 / (R_sig * (R_sig + fabs(R_x0)));
			Ra_beta[i] = R_beta;
			X.j = j; X.i = i; X.R_beta = R_beta;
			X.B_next = j + 1 < nb;
			trdgBounds(X, i + 1);
			evParallel(B_pool, X.N_ch, trdgSymvChunk, &X);
			evParallel(B_pool, X.N_rg, trdgVectorChunk, &X);
			if (X.B_next) {
				R_ss = 0.0;
				for (uint32_t r = 0; r < X.N_rg; r++) R_ss += X.Ra_ss[r];
				B_ready = true;
			}
		}
		/* trailing rows [i0 + nb, n): A -= V W' + W V' */
		X.q = i0 + nb;
		const uint32_t N_blk = (n - X.q + N_TRROWS - 1) / N_TRROWS;
		evParallel(B_pool, N_blk, trdgPackChunk, &X);
		evParallel(B_pool, N_blk, trdgUpdateChunk, &X, true);

		if (R.Cp_prog) R.Cp_prog->set(reductionWork(n, X.q));
	}
	deallocMatrix(Ra_W, nb, (void*)1);
	deallocMatrix(Ra_L, n, (void*)1);
	deallocMatrix(Ra_Ls, n, (void*)1);
	deallocMatrix(Ra_part, N_TRCHUNK, (void*)1);
	deallocMatrix(Ra_dot, N_TRCHUNK, (void*)1);
	free(Ra_p);
	delete [] Ra_crow;
	return i0;
}

static void trdgLead(void* Vp)
{
	xTrdgRun& R = *(xTrdgRun*)Vp;
	R.N_first = trdgPanels(R);
}

/* The reduction of EIGENDECOMPOSITION (see hhReduceBody for what it leaves
 * in A, d, e and beta) */
static void hhReduce(double** Ra_A, uint32_t n, double* Ra_d, double* Ra_e, double* Ra_beta,
	cProgressLine* Cp_prog, bool B_pool)
{
	if (n <= N_TRTAIL) {
		hhReduceUnblocked(Ra_A, n, Ra_d, Ra_e, Ra_beta);
		return;
	}
	/* the panels' thousands of short steps on a team */
	const bool B_team = B_pool;
	xTrdgRun X_run = { Ra_A, n, Ra_d, Ra_e, Ra_beta, Cp_prog, B_team, 0 };
	evTeamRun(B_team, trdgLead, &X_run);
	const uint32_t i0 = X_run.N_first;

	/* the rest, unblocked, on the trailing rows and columns */
	const uint32_t N_rest = n - i0;
	double** Ra_view = new double*[N_rest];
	for (uint32_t j = 0; j < N_rest; j++) Ra_view[j] = Ra_A[i0 + j] + i0;
	hhReduceUnblocked(Ra_view, N_rest, Ra_d + i0, Ra_e + i0, Ra_beta + i0);
	if (Cp_prog) Cp_prog->set(reductionWork(n, n));
	delete [] Ra_view;
}

/* Q' = H_{n-2} ... H_0 from the reflections hhReduce left in A, one block
 * of rows at a time: row r of Q' is e_r' H_{r-1} ... H_0 (the later
 * reflections leave it alone).  Each row keeps the dot product it needs
 * for its next reflection, formed in the same pass as the update by the
 * current one, so a block row is read and written once per reflection. */
KORVAN_ROWOP void hhAccumulateBody(double** Ra_A, uint32_t N_sz, const double* Ra_beta,
	double** Ra_Z)
{
	const uint32_t N_B = 16;
	double Ra_dot[N_B];
	bool Ba_started[N_B];
	for (uint32_t r0 = 0; r0 < N_sz; r0 += N_B) {
		uint32_t r1 = r0 + N_B < N_sz ? r0 + N_B : N_sz;
		for (uint32_t b = 0; b < N_B; b++) Ba_started[b] = false;
		/* reflections i <= r1 - 2 touch the rows of this block */
		int64_t i = (int64_t)r1 - 2;
		while (i >= 0 && Ra_beta[i] == 0.0) i--;
		while (i >= 0) {
			int64_t N_nxt = i - 1;
			while (N_nxt >= 0 && Ra_beta[N_nxt] == 0.0) N_nxt--;
			const double* Ra_v = Ra_A[i];		/* v_i[k], k > i */
			const double R_b = Ra_beta[i];
			uint32_t N_rs = (uint32_t)i + 1 > r0 ? (uint32_t)i + 1 : r0;
			for (uint32_t r = N_rs; r < r1; r++) {
				double* Ra_z = Ra_Z[r];
				uint32_t b = r - r0;
				/* a row joins untouched (e_r): its dot with v_i is v_i[r] */
				if (!Ba_started[b]) { Ra_dot[b] = Ra_v[r]; Ba_started[b] = true; }
				double R_s = -R_b * Ra_dot[b];
				uint32_t N_len = N_sz - (uint32_t)i - 1;
				if (N_nxt >= 0) {
					const double* Ra_w = Ra_A[N_nxt];
					/* z[k] += s v_i[k] (k > i), then z . v_next over k > next */
					double R_d = R_s != 0.0 ?
						rowAxpyDot(Ra_z + i + 1, Ra_v + i + 1, R_s, Ra_w + i + 1, N_len) :
						rowDot(Ra_z + i + 1, Ra_w + i + 1, N_len);
					uint32_t N_k0 = (uint32_t)N_nxt + 1;
					Ra_dot[b] = R_d + rowDot(Ra_z + N_k0, Ra_w + N_k0, (uint32_t)i + 1 - N_k0);
				} else if (R_s != 0.0)
					rowAxpy(Ra_z + i + 1, Ra_v + i + 1, R_s, N_len);
			}
			i = N_nxt;
		}
	}
}

static void hhAccumulateBase(double** Ra_A, uint32_t N_sz, const double* Ra_beta, double** Ra_Z)
{
	hhAccumulateBody(Ra_A, N_sz, Ra_beta, Ra_Z);
}

__attribute__((target("avx2")))
static void hhAccumulateAvx2(double** Ra_A, uint32_t N_sz, const double* Ra_beta, double** Ra_Z)
{
	hhAccumulateBody(Ra_A, N_sz, Ra_beta, Ra_Z);
}

/* Q' into the zeroed n x n rows Z */
static void hhAccumulateInto(double** Ra_A, uint32_t N_sz, const double* Ra_beta, double** Ra_Z)
{
	for (uint32_t r = 0; r < N_sz; r++) Ra_Z[r][r] = 1.0;
	if (rowopsAvx2()) hhAccumulateAvx2(Ra_A, N_sz, Ra_beta, Ra_Z);
	else hhAccumulateBase(Ra_A, N_sz, Ra_beta, Ra_Z);
}

/* Returns new n x n rows holding Q' */
static double** hhAccumulate(double** Ra_A, uint32_t N_sz, const double* Ra_beta)
{
	double** Ra_Z = _sseEmptyMatrix(N_sz, N_sz);
	hhAccumulateInto(Ra_A, N_sz, Ra_beta, Ra_Z);
	return Ra_Z;
}

/* The back-transformation: the eigenvectors of the tridiagonal form (rows
 * of M) times Q' = P_K ... P_0, where block b of N_WYBLK reflections gives
 * H_f ... H_l = I - V T V' (compact WY form, T upper triangular) and so
 * P_b = H_l ... H_f = I - V T' V'.  Every row evolves on its own: each
 * block is three products, M <- M - ((M V') T') V, the packings of V made
 * once and shared by chunks of rows on the pool. */

struct xAccBlock {
	uint32_t	N_f;		/* first reflection */
	uint32_t	N_k;		/* number of reflections */
	double**	Ra_V;		/* k rows over columns f + 1 .. n - 1 (zeros
							 * where a reflection is 0) */
	double**	Ra_T;		/* -T, k x k, upper triangle */
};

/* The reflections of hhReduce in compact WY blocks of N_WYBLK */
static const uint32_t N_WYBLK = 128;
struct xAccWy {
	uint32_t	n;
	uint32_t	N_blk;
	xAccBlock*	Xa_blk;
};

/* One block of the application: the products of its rows with V (B of
 * the first product packed in Ra_pk[0], of the last in Ra_pk[1]) */
struct xAccJob {
	const xAccBlock*	Xp_blk;
	const xGemmArg*		Xp_mv;		/* Y = M V' */
	const xGemmArg*		Xp_t;		/* Y2 = Y (-T)' */
	const xGemmArg*		Xp_up;		/* M += Y2 V */
	const double*		Ra_pk[2];
};

static void accRowsChunk(void* Vp, uint32_t c)
{
	const xAccJob& J = *(const xAccJob*)Vp;
	const uint32_t n = J.Xp_mv->N_m, N_k = J.Xp_blk->N_k;
	const uint32_t r0 = c * N_EVGROWS, r1 = std::min(n, r0 + N_EVGROWS);
	for (uint32_t r = r0; r < r1; r++) {
		memset(J.Xp_mv->Ra_c[r], 0, sizeof(double) * N_k);
		memset(J.Xp_t->Ra_c[r], 0, sizeof(double) * N_k);
	}
	gemmRowsPacked(*J.Xp_mv, r0, r1, J.Ra_pk[0]);
	gemmRows(*J.Xp_t, r0, r1);
	gemmRowsPacked(*J.Xp_up, r0, r1, J.Ra_pk[1]);
}

/* The compact WY blocks of the reflections hhReduce left in A */
struct xAccBuild {
	double**		Ra_A;
	const double*	Ra_beta;
	xAccWy*			Xp_wy;
};

/* Block b: V from the rows of A, then T from G = V V' */
static void accWyBlockChunk(void* Vp, uint32_t b)
{
	const xAccBuild& X = *(const xAccBuild*)Vp;
	double** const Ra_A = X.Ra_A;
	const double* const Ra_beta = X.Ra_beta;
	const uint32_t n = X.Xp_wy->n, N_refl = n - 1;
	xAccBlock& B = X.Xp_wy->Xa_blk[b];
	B.N_f = b * N_WYBLK;
	B.N_k = N_refl - B.N_f < N_WYBLK ? N_refl - B.N_f : N_WYBLK;
	const uint32_t N_c0 = B.N_f + 1, N_m = n - N_c0, N_k = B.N_k;
	B.Ra_V = _sseEmptyMatrix(N_k, N_m);
	B.Ra_T = _sseEmptyMatrix(N_k, N_k);
	for (uint32_t t = 0; t < N_k; t++) {
		const uint32_t i = B.N_f + t;
		if (Ra_beta[i] == 0.0) continue;
		/* v_i lives in row i of A, columns > i */
		memcpy(B.Ra_V[t] + (i + 1 - N_c0), Ra_A[i] + i + 1, sizeof(double) * (n - i - 1));
	}
	/* G = V V' */
	double** Ra_G = _sseEmptyMatrix(N_k, N_k);
	xGemmArg X_g = { B.Ra_V, 'n', B.Ra_V, 't', N_k, N_k, N_m, Ra_G, false };
	gemmRun(X_g);
	/* T: T_jj = beta_j, T[0:j, j] = -beta_j T[0:j, 0:j] G[0:j, j]; kept
	 * negated for the products */
	for (uint32_t j = 0; j < N_k; j++) {
		const double R_b = Ra_beta[B.N_f + j];
		B.Ra_T[j][j] = -R_b;
		if (R_b == 0.0) continue;
		for (uint32_t t = 0; t < j; t++) {
			double R_s = 0.0;
			for (uint32_t u = t; u < j; u++) R_s += B.Ra_T[t][u] * Ra_G[u][j];
			B.Ra_T[t][j] = -R_b * R_s;
		}
	}
	deallocMatrix(Ra_G, N_k, (void*)1);
}

/* The compact WY blocks of the reflections hhReduce left in A, the blocks
 * on the pool (the longest, first, taken first) */
static void accWyBuild(double** Ra_A, uint32_t n, const double* Ra_beta, xAccWy& W,
	bool B_pool)
{
	const uint32_t N_refl = n - 1;	/* reflection n - 1 is never made */
	W.n = n;
	W.N_blk = (N_refl + N_WYBLK - 1) / N_WYBLK;
	W.Xa_blk = new xAccBlock[W.N_blk];
	xAccBuild X = { Ra_A, Ra_beta, &W };
	evParallel(B_pool, W.N_blk, accWyBlockChunk, &X, true);
}

static void accWyFree(xAccWy& W)
{
	for (uint32_t b = 0; b < W.N_blk; b++) {
		deallocMatrix(W.Xa_blk[b].Ra_V, W.Xa_blk[b].N_k, (void*)1);
		deallocMatrix(W.Xa_blk[b].Ra_T, W.Xa_blk[b].N_k, (void*)1);
	}
	delete [] W.Xa_blk;
	W.Xa_blk = NULL;
	W.N_blk = 0;
}

/* Rows Z (n of them, n columns) times Q' = P_K ... P_0, in place: for
 * each block, from the last, M <- M - ((M V') T') V over its columns, the
 * packings of V shared by the chunks of rows */
static void accWyApply(const xAccWy& W, double** Ra_Z, bool B_pool, cProgressLine* Cp_prog)
{
	const uint32_t n = W.n;
	double** Ra_M = new double*[n];
	double** Ra_Y = _sseMatrix(n, N_WYBLK);
	double** Ra_Y2 = _sseMatrix(n, N_WYBLK);
	for (uint32_t b = W.N_blk; b-- > 0; ) {
		const xAccBlock& B = W.Xa_blk[b];
		const uint32_t N_c0 = B.N_f + 1, N_m = n - N_c0, N_k = B.N_k;
		for (uint32_t r = 0; r < n; r++) Ra_M[r] = Ra_Z[r] + N_c0;
		xGemmArg X_mv = { Ra_M, 'n', B.Ra_V, 't', n, N_k, N_m, Ra_Y, false };
		xGemmArg X_t = { Ra_Y, 'n', B.Ra_T, 't', n, N_k, N_k, Ra_Y2, false };
		xGemmArg X_up = { Ra_Y2, 'n', B.Ra_V, 'n', n, N_m, N_k, Ra_M, false };
		xEvGemm G;
		evGemmPack(B_pool, G, &X_mv, &X_up);
		xAccJob J = { &B, &X_mv, &X_t, &X_up, { G.Ra_pk[0], G.Ra_pk[1] } };
		evParallel(B_pool, (n + N_EVGROWS - 1) / N_EVGROWS, accRowsChunk, &J);
		free(G.Ra_pk[0]);
		free(G.Ra_pk[1]);
		if (Cp_prog) Cp_prog->add(backWork(n, N_m, N_k));
	}
	deallocMatrix(Ra_Y, n, (void*)1);
	deallocMatrix(Ra_Y2, n, (void*)1);
	delete [] Ra_M;
}

/* QL with implicit shifts on a tridiagonal matrix whose e_i couples i and
 * i+1 (e_{n-1} must be 0).  The rotations are queued on the rows of the
 * transformation (Cp_q may hold no rows).  Returns 0, or 1 when one value
 * needed more than N_maxIter sweeps. */
template <class tQueue>
static int qlImplicit(double* d, double* e, int n, tQueue& C_q, int N_maxIter)
{
	int m, l, iter, i;
	double s, r, p, g, f, dd, c, b;
	for (l = 0; l < n; l++) {
		iter = 0;
		do {
			for (m = l; m < n - 1; m++) {
				dd = fabs(d[m]) + fabs(d[m + 1]);
				if ((double)(fabs(e[m]) + dd) == dd) break;
			}
			if (m != l) {
				if (iter++ == N_maxIter) return 1;
				g = (d[l + 1] - d[l]) / (2.0 * e[l]);
				r = pythag(g, 1.0);
				g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? fabs(r) : -fabs(r)));
				s = c = 1.0;
				p = 0.0;
				for (i = m - 1; i >= l; i--) {
					f = s * e[i];
					b = c * e[i];
					e[i + 1] = (r = pythag(f, g));
					if (r == 0.0) {
						d[i + 1] -= p;
						e[m] = 0.0;
						break;
					}
					s = f / r;
					c = g / r;
					g = d[i + 1] - p;
					r = (d[i] - g) * s + 2.0 * c * b;
					d[i + 1] = g + (p = s * r);
					g = c * r - b;
					/* columns i+1, i of the transformation: rows of ours */
					C_q.push((uint32_t)(i + 1), (uint32_t)i, c, s);
				}
				if (r == 0.0 && i >= l) continue;
				d[l] -= p;
				e[l] = g;
				e[m] = 0.0;
			}
		} while (m != l);
	}
	return 0;
}

/* The same on a matrix whose eigenvectors are its columns */
static int qlColumns(double* d, double* e, int n, double** Ra_z, int N_maxIter)
{
	if (Ra_z) transposeSelf(Ra_z, (uint32_t)n, (uint32_t)n);
	int N_ret;
	{
		cRotQueue C_q(Ra_z, (uint32_t)n);
		N_ret = qlImplicit(d, e, n, C_q, N_maxIter);
	}
	if (Ra_z) transposeSelf(Ra_z, (uint32_t)n, (uint32_t)n);
	return N_ret;
}

/* Cut before iterating: with g the largest |d_i|, |e_i|, values of
 * magnitude at most g eps become 0 */
static void cutTridiag(double* d, double* e, int n)
{
	double R_g = 0.0;
	for (int i = 0; i < n; i++) {
		if (fabs(d[i]) > R_g) R_g = fabs(d[i]);
		if (fabs(e[i]) > R_g) R_g = fabs(e[i]);
	}
	if (R_g == 0.0) return;
	double R_thr = R_g * R_EPS;
	for (int i = 0; i < n; i++) {
		if (fabs(d[i]) <= R_thr) d[i] = 0.0;
		if (fabs(e[i]) <= R_thr) e[i] = 0.0;
	}
}

/* The eigenvalues alone by QL, the task run beside the eigenvectors */
struct xEvQlValues {
	double*	Ra_d;
	double*	Ra_e;
	int		N_sz;
	int		N_fail;
};

static void evQlValues(void* Vp)
{
	xEvQlValues& X = *(xEvQlValues*)Vp;
	cEvRotQueue C_q(NULL, (uint32_t)X.N_sz, false);
	X.N_fail = qlImplicit(X.Ra_d, X.Ra_e, X.N_sz, C_q, 500);
}

/* Index-value pair of the eigenvalue orderings */
struct xEvSort {
	uint32_t	N_idx;
	double		R_val;
};

/* Sorts d (and the rows of V when given) by descending value (B_abs:
 * descending absolute value); NaN values go last */
static void sortEigen(double* d, uint32_t n, double** Ra_V, bool B_abs)
{
	xEvSort* Xa = new xEvSort[n];
	for (uint32_t i = 0; i < n; i++) { Xa[i].N_idx = i; Xa[i].R_val = B_abs ? fabs(d[i]) : d[i]; }
	std::sort(Xa, Xa + n, [](const xEvSort& a, const xEvSort& b) {
		if (std::isnan(a.R_val)) return false;
		if (std::isnan(b.R_val)) return true;
		return a.R_val > b.R_val;
	});
	double* Ra_tmp = _sseVector(n, d);
	for (uint32_t i = 0; i < n; i++) d[i] = Ra_tmp[Xa[i].N_idx];
	free(Ra_tmp);
	if (Ra_V) {
		double** Ra_rows = new double*[n];
		memcpy(Ra_rows, Ra_V, sizeof(double*) * n);
		for (uint32_t i = 0; i < n; i++) Ra_V[i] = Ra_rows[Xa[i].N_idx];
		delete [] Ra_rows;
	}
	delete [] Xa;
}

/* ------------------------------------------------------------------ */
/* Divide and conquer on the tridiagonal form (Cuppen's method with the
 * deflation and the eigenvector formula of Gu and Eisenstat).  The matrix
 * T (d, e with e_i coupling i and i+1) is cut in the middle of each block,
 * T = diag(T1, T2) + rho v v', rho = |e_cut|, the two halves are solved
 * recursively (blocks of at most N_DCLEAF rows by QL), and the merge solves
 * D + rho z z' for z = (last row of the eigenvectors of T1, +-first row of
 * those of T2):
 *  - deflation: a component with rho |z_i| <= tol keeps its pair; two
 *    values closer than tol / |c s| are rotated so that one z vanishes
 *    (tol = 8 eps max(|d|, |z|));
 *  - every remaining root of 1 + rho sum z_i^2 / (d_i - x) = 0 is found
 *    as tau from its nearer pole (a rational step with that pole exact,
 *    bracketed, bisection when the step leaves the bracket), so that the
 *    differences d_i - x are known to working accuracy;
 *  - z is recomputed from the roots (Loewner's formula), which keeps the
 *    eigenvectors z_i / (d_i - x) orthogonal to working accuracy;
 *  - the eigenvectors of the block are the products of those vectors with
 *    the rows of the halves, two matrix products (one per half of the
 *    columns; components from the other half are zero and skipped).
 * Eigenvector k of a block is row k of S, over the columns of the block.
 * The products, the roots and the vectors are cut into chunks fixed by the
 * sizes and run on the pool, so the bits do not depend on the thread
 * count. */

static const uint32_t N_DCLEAF = 32;
/* orders up to this one keep QL with rotations of the vectors */
static const uint32_t N_DCMIN = 64;
/* blocks below this size do their merge work on the calling thread */
static const uint32_t N_DCPOOL = 256;

/* Immediate rotations on rows of a leaf block (the queue interface of
 * qlImplicit) */
struct xDcLeafQueue {
	double**	Ra_r;
	uint32_t	N_o, N_len;
	inline void push(uint32_t N_a, uint32_t N_b, double R_c, double R_s) {
		double* a = Ra_r[N_o + N_a] + N_o;
		double* b = Ra_r[N_o + N_b] + N_o;
		if (N_a == N_b) {
			for (uint32_t j = 0; j < N_len; j++) a[j] = -a[j];
			return;
		}
		for (uint32_t j = 0; j < N_len; j++) {
			double x = a[j], y = b[j];
			a[j] = R_c * x + R_s * y;
			b[j] = R_c * y - R_s * x;
		}
	}
	inline void negate(uint32_t N_a) { push(N_a, N_a, -1.0, 0.0); }
};

/* C (m x n) += A (m x k) B (k x n) for row-pointer operands (C zeroed by
 * the caller), on the pool */
static void dcProduct(bool B_pool, double** Ra_c, double** Ra_a, double** Ra_b, uint32_t m, uint32_t n,
	uint32_t k)
{
	xGemmArg X = { Ra_a, 'n', Ra_b, 'n', m, n, k, Ra_c, false };
	evGemm(B_pool, X);
}

/* The same in blocks of columns of B and C (a quarter of them, at least
 * N_DCCOLS), each product packing only its block of B: the packed copy of
 * a whole half would be the merge's largest work space after S and its
 * work rows.  Every element is the same sum as in one product */
static const uint32_t N_DCCOLS = 1024;

static void dcSlabProduct(bool B_pool, double** Ra_c, double** Ra_a, double** Ra_b, uint32_t m, uint32_t n,
	uint32_t k)
{
	const uint32_t N_w = std::max(N_DCCOLS, (n + 3) / 4);
	std::vector<double*> Ra_bc(k), Ra_cc(m);
	for (uint32_t c0 = 0; c0 < n; c0 += N_w) {
		for (uint32_t p = 0; p < k; p++) Ra_bc[p] = Ra_b[p] + c0;
		for (uint32_t i = 0; i < m; i++) Ra_cc[i] = Ra_c[i] + c0;
		dcProduct(B_pool, Ra_cc.data(), Ra_a, Ra_bc.data(), m, std::min(N_w, n - c0), k);
	}
}

/* The secular equation of one merge over its K undeflated values */
struct xDcSecular {
	const double*	Ra_dl;		/* sorted values, K */
	const double*	Ra_z;		/* components, K */
	double			R_rho;
	uint32_t		N_K;
	uint32_t*		Na_org;		/* per root: index of its pole */
	double*			Ra_tau;		/* per root: root - d[org] */
	double*			Ra_zh;		/* recomputed components */
	double**		Ra_u;		/* rows N_j0 .. N_j1 - 1 of K x K: row j =
								 * eigenvector j, columns in the order
								 * Na_col gives */
	const uint32_t*	Na_col;		/* column of value i in Ra_u */
	int*			Na_fail;	/* per root: 1 when not converged */
	uint32_t		N_j0, N_j1;	/* the rows of U made at a time */
};
static const uint32_t N_DCROWS = 64;
/* Rows of U made at a time, at least (a multiple of N_DCROWS) */
static const uint32_t N_DCUROWS = 256;

/* Root j: tau from the nearer pole */
static void dcRoot(const xDcSecular& S, uint32_t j)
{
	const double* dl = S.Ra_dl;
	const double* z = S.Ra_z;
	uint32_t K = S.N_K, o;
	double rho = S.R_rho, lo, hi;
	if (j + 1 < K) {
		double h = 0.5 * (dl[j + 1] - dl[j]), f = 1.0;
		for (uint32_t i = 0; i < K; i++) f += rho * z[i] * z[i] / ((dl[i] - dl[j]) - h);
		if (f >= 0) { o = j; lo = 0; hi = h; }
		else { o = j + 1; lo = -h; hi = 0; }
	} else {
		double zz = 0;
		for (uint32_t i = 0; i < K; i++) zz += z[i] * z[i];
		o = j; lo = 0; hi = rho * zz;
	}
	double R_o = dl[o], tau = 0.5 * (lo + hi);
	int N_fail = 1;
	for (int it = 0; it < 200; it++) {
		double g = 1.0, gp = 0.0, R_err = 1.0;
		for (uint32_t i = 0; i < K; i++) {
			double t = z[i] / ((dl[i] - R_o) - tau), w = rho * z[i] * t;
			g += w;
			gp += rho * t * t;
			R_err += fabs(w);
		}
		if (g < 0) lo = tau; else hi = tau;
		if (fabs(g) <= 8 * R_EPS * R_err || g == 0) { N_fail = 0; break; }
		/* g ~ a - b / t with the pole at 0 exact: b = g' tau^2, a = g + g' tau */
		double a = g + gp * tau, tn = a != 0 ? gp * tau * tau / a : 0.5 * (lo + hi);
		if (!(tn > lo && tn < hi)) tn = 0.5 * (lo + hi);
		if (tn == tau || hi - lo <= 2 * R_EPS * std::max(fabs(lo), fabs(hi))) { N_fail = 0; break; }
		tau = tn;
	}
	S.Na_org[j] = o;
	S.Ra_tau[j] = tau;
	S.Na_fail[j] = N_fail;
}

static void dcRootsChunk(void* Vp, uint32_t c)
{
	const xDcSecular& S = *(const xDcSecular*)Vp;
	uint32_t j1 = std::min(S.N_K, (c + 1) * N_DCROWS);
	for (uint32_t j = c * N_DCROWS; j < j1; j++) dcRoot(S, j);
}

/* lambda_j - d_i, from the pole of root j */
static inline double dcDiff(const xDcSecular& S, uint32_t i, uint32_t j)
{
	return (S.Ra_dl[S.Na_org[j]] - S.Ra_dl[i]) + S.Ra_tau[j];
}

/* z_i^2 = prod_j (lambda_j - d_i) / (rho prod_{k != i} (d_k - d_i)) */
static void dcZhatChunk(void* Vp, uint32_t c)
{
	const xDcSecular& S = *(const xDcSecular*)Vp;
	uint32_t K = S.N_K, i1 = std::min(K, (c + 1) * N_DCROWS);
	for (uint32_t i = c * N_DCROWS; i < i1; i++) {
		double w = dcDiff(S, i, i) / S.R_rho;
		for (uint32_t k = 0; k < K; k++)
			if (k != i) w *= dcDiff(S, i, k) / (S.Ra_dl[k] - S.Ra_dl[i]);
		S.Ra_zh[i] = copysign(sqrt(fabs(w)), S.Ra_z[i]);
	}
}

/* Row j of U: z^_i / (d_i - lambda_j), normalised; chunk c of the rows
 * N_j0 .. N_j1 - 1 */
static void dcVecChunk(void* Vp, uint32_t c)
{
	const xDcSecular& S = *(const xDcSecular*)Vp;
	uint32_t K = S.N_K, j1 = std::min(S.N_j1, S.N_j0 + (c + 1) * N_DCROWS);
	for (uint32_t j = S.N_j0 + c * N_DCROWS; j < j1; j++) {
		double* u = S.Ra_u[j];
		double R_ss = 0;
		for (uint32_t i = 0; i < K; i++) {
			double v = -S.Ra_zh[i] / dcDiff(S, i, j);
			u[S.Na_col[i]] = v;
			R_ss += v * v;
		}
		double R_f = 1.0 / sqrt(R_ss);
		for (uint32_t i = 0; i < K; i++) u[i] *= R_f;
	}
}

/* Zeroing on the pool, 64 rows a chunk: the rows of the two halves of a
 * merge over the other half's columns (Ra_all null), or whole rows of
 * len values from their pointers */
struct xDcZero {
	double**	Ra_s;
	uint32_t	N_o, N_m, N_len;
	double**	Ra_all;
	uint32_t	N_rows;		/* rows of Ra_all */
};

static void dcZeroChunk(void* Vp, uint32_t c)
{
	const xDcZero& X = *(const xDcZero*)Vp;
	if (X.Ra_all) {
		const uint32_t j1 = std::min(X.N_rows, c * 64 + 64);
		for (uint32_t j = c * 64; j < j1; j++) memset(X.Ra_all[j], 0, sizeof(double) * X.N_len);
		return;
	}
	const uint32_t i1 = std::min(X.N_len, c * 64 + 64);
	for (uint32_t i = c * 64; i < i1; i++) {
		if (i < X.N_m) memset(X.Ra_s[i] + X.N_o + X.N_m, 0, sizeof(double) * (X.N_len - X.N_m));
		else memset(X.Ra_s[i] + X.N_o, 0, sizeof(double) * X.N_m);
	}
}

struct xDcCtx {
	double*		d;
	double*		e;
	double**	Ra_s;		/* S: eigenvector rows of the blocks */
	double**	Ra_w;		/* work rows, swapped with those of S */
	bool		B_pool;
	int			N_maxIter;
	cProgressLine*	Cp_prog;	/* the merges' share of the work, or NULL */
	/* A merge of rows that are no longer block-diagonal (the halves'
	 * eigenvectors already taken back to the basis of the full matrix):
	 * the z components of the halves' own eigenvectors are given, the
	 * rows are used over all their columns and nothing is zeroed */
	const double*	Ra_zrow;	/* per row: its entry in the last column of
								 * its half (first half) or the first (second) */
};

static int dcSolve(xDcCtx& C, uint32_t N_o, uint32_t N_len);

/* The merge of blocks [o, o + m) and [o + m, o + len) of S (solved), cut
 * at coupling beta */
static int dcMerge(xDcCtx& C, uint32_t o, uint32_t len, uint32_t m, double R_beta)
{
	double* d = C.d + o;
	double** S = C.Ra_s + o;
	bool B_pool = C.B_pool && len >= N_DCPOOL;
	/* z, and the halves' rows made zero over the other half's columns */
	std::vector<double> z(len);
	double R_sgn = R_beta < 0 ? -1.0 : 1.0;
	const bool B_full = C.Ra_zrow != NULL;
	for (uint32_t i = 0; i < len; i++) {
		double R_z = B_full ? C.Ra_zrow[o + i] : (i < m ? S[i][o + m - 1] : S[i][o + m]);
		z[i] = i < m ? R_z : R_sgn * R_z;
	}
	if (!B_full) {
		xDcZero X_z = { S, o, m, len, NULL, 0 };
		evParallel(B_pool, (len + 63) / 64, dcZeroChunk, &X_z);
	}
	double R_rho = fabs(R_beta), R_nz = 0;
	for (uint32_t i = 0; i < len; i++) R_nz += z[i] * z[i];
	if (R_rho == 0 || R_nz == 0) return 0;
	R_rho *= R_nz;
	R_nz = sqrt(R_nz);
	for (uint32_t i = 0; i < len; i++) z[i] /= R_nz;

	/* values in ascending order (ties by position) */
	std::vector<uint32_t> Na_ord(len);
	for (uint32_t i = 0; i < len; i++) Na_ord[i] = i;
	std::sort(Na_ord.begin(), Na_ord.end(), [d](uint32_t a, uint32_t b) {
		return d[a] < d[b] || (d[a] == d[b] && a < b);
	});
	double R_dmax = 0, R_zmax = 0;
	for (uint32_t i = 0; i < len; i++) {
		R_dmax = std::max(R_dmax, fabs(d[i]));
		R_zmax = std::max(R_zmax, fabs(z[i]));
	}
	double R_tol = 8 * R_EPS * std::max(R_dmax, R_zmax);

	/* Deflation; type 1: row over the first half only, 3: second, 2: both */
	/* full rows: every row spans both halves' columns */
	std::vector<uint8_t> Na_type(len);
	for (uint32_t i = 0; i < len; i++) Na_type[i] = B_full ? 2 : (i < m ? 1 : 3);
	std::vector<uint32_t> Na_keep;
	int64_t N_pj = -1;
	for (uint32_t t = 0; t < len; t++) {
		uint32_t nj = Na_ord[t];
		if (R_rho * fabs(z[nj]) <= R_tol) continue;
		if (N_pj < 0) { N_pj = nj; continue; }
		uint32_t pj = (uint32_t)N_pj;
		double s = z[pj], c = z[nj], tau = pythag(c, s), dt = d[nj] - d[pj];
		c /= tau;
		s = -s / tau;
		if (fabs(dt * c * s) <= R_tol) {
			/* rotate the pair: z[pj] becomes 0 and pj keeps its value */
			z[nj] = tau;
			z[pj] = 0;
			double* x = S[pj] + o;
			double* y = S[nj] + o;
			for (uint32_t k = 0; k < len; k++) {
				double a = x[k], b = y[k];
				x[k] = c * a + s * b;
				y[k] = c * b - s * a;
			}
			double R_t = d[pj] * c * c + d[nj] * s * s;
			d[nj] = d[pj] * s * s + d[nj] * c * c;
			d[pj] = R_t;
			if (Na_type[pj] != Na_type[nj]) Na_type[nj] = 2;
			N_pj = nj;
		} else {
			Na_keep.push_back(pj);
			N_pj = nj;
		}
	}
	if (N_pj >= 0) Na_keep.push_back((uint32_t)N_pj);
	uint32_t K = (uint32_t)Na_keep.size();
	if (!K) return 0;
	std::stable_sort(Na_keep.begin(), Na_keep.end(), [d](uint32_t a, uint32_t b) { return d[a] < d[b]; });

	/* The secular equation over the kept values */
	std::vector<double> dl(K), zl(K), tau(K), zh(K);
	std::vector<uint32_t> Na_org(K), Na_col(K);
	std::vector<int> Na_fail(K);
	uint32_t Na_cnt[4] = { 0, 0, 0, 0 };
	for (uint32_t i = 0; i < K; i++) {
		dl[i] = d[Na_keep[i]];
		zl[i] = z[Na_keep[i]];
		Na_cnt[Na_type[Na_keep[i]]]++;
	}
	/* columns of U (and rows of the product) grouped by type 1, 2, 3 */
	uint32_t Na_pos[4] = { 0, 0, Na_cnt[1], Na_cnt[1] + Na_cnt[2] };
	std::vector<double*> Ra_b(K);
	for (uint32_t i = 0; i < K; i++) {
		uint32_t p = Na_pos[Na_type[Na_keep[i]]]++;
		Na_col[i] = p;
		Ra_b[p] = S[Na_keep[i]];
	}
	/* U is made and used a slab of rows at a time (a 32nd of its rows, at
	 * least N_DCUROWS and two row chunks of the products per thread):
	 * its K x K would otherwise be the largest work space of the merge
	 * beside S and its work rows.  A row of the product is the same sum
	 * whatever the slab, so the slab may depend on the thread count */
	const uint32_t N_thr = B_pool ? (uint32_t)std::max(1, poolSize()) : 1;
	const uint32_t N_slab = std::min(K, std::max(std::max(N_DCUROWS, 2 * N_EVGROWS * N_thr),
		(K / 32 + N_DCROWS - 1) / N_DCROWS * N_DCROWS));
	double** Ra_slab = _sseMatrix(N_slab, K);
	std::vector<double*> Ra_u(K, (double*)NULL);
	xDcSecular X = { dl.data(), zl.data(), R_rho, K, Na_org.data(), tau.data(), zh.data(), Ra_u.data(),
		Na_col.data(), Na_fail.data(), 0, K };
	uint32_t N_ch = (K + N_DCROWS - 1) / N_DCROWS;
	evParallel(B_pool, N_ch, dcRootsChunk, &X);
	for (uint32_t j = 0; j < K; j++)
		if (Na_fail[j]) {
			deallocMatrix(Ra_slab, N_slab, (void*)1);
			return 1;
		}
	evParallel(B_pool, N_ch, dcZhatChunk, &X);

	/* New rows of the kept values: U times the rows of the halves, the
	 * first half's columns from types 1 and 2, the second's from 2 and 3;
	 * each row of the product is that row of U times the same rows, so
	 * making it slab by slab gives the same rows */
	std::vector<double*> Ra_cl(K), Ra_cr(K), Ra_bl(K), Ra_br(K), Ra_ur(K);
	for (uint32_t j = 0; j < K; j++) {
		double* w = C.Ra_w[o + Na_keep[j]];
		Ra_cl[j] = w + o;
		Ra_cr[j] = w + o + m;
	}
	{
		xDcZero X_z = { NULL, 0, 0, len, Ra_cl.data(), K };
		evParallel(B_pool, (K + 63) / 64, dcZeroChunk, &X_z);
	}
	uint32_t N_l = Na_cnt[1] + Na_cnt[2], N_r = Na_cnt[2] + Na_cnt[3];
	for (uint32_t p = 0; p < K; p++) Ra_bl[p] = Ra_b[p] + o;
	for (uint32_t p = 0; p < N_r; p++) Ra_br[p] = Ra_b[Na_cnt[1] + p] + o + m;
	for (uint32_t j0 = 0; j0 < K; j0 += N_slab) {
		const uint32_t j1 = std::min(K, j0 + N_slab);
		for (uint32_t j = j0; j < j1; j++) {
			Ra_u[j] = Ra_slab[j - j0];
			Ra_ur[j] = Ra_u[j] + Na_cnt[1];
		}
		X.N_j0 = j0;
		X.N_j1 = j1;
		evParallel(B_pool, (j1 - j0 + N_DCROWS - 1) / N_DCROWS, dcVecChunk, &X);
		dcSlabProduct(B_pool, Ra_cl.data() + j0, Ra_u.data() + j0, Ra_bl.data(), j1 - j0, m, N_l);
		dcSlabProduct(B_pool, Ra_cr.data() + j0, Ra_ur.data() + j0, Ra_br.data(), j1 - j0, len - m, N_r);
	}
	for (uint32_t j = 0; j < K; j++) {
		uint32_t r = o + Na_keep[j];
		std::swap(C.Ra_s[r], C.Ra_w[r]);
	}
	for (uint32_t j = 0; j < K; j++) d[Na_keep[j]] = dl[Na_org[j]] + tau[j];
	deallocMatrix(Ra_slab, N_slab, (void*)1);
	return 0;
}

static int dcSolve(xDcCtx& C, uint32_t o, uint32_t len)
{
	if (len <= N_DCLEAF) {
		for (uint32_t i = 0; i < len; i++) {
			memset(C.Ra_s[o + i] + o, 0, sizeof(double) * len);
			C.Ra_s[o + i][o + i] = 1.0;
		}
		std::vector<double> e(C.e + o, C.e + o + len);
		e[len - 1] = 0;
		xDcLeafQueue Q = { C.Ra_s, o, len };
		return qlImplicit(C.d + o, e.data(), (int)len, Q, C.N_maxIter);
	}
	uint32_t m = len / 2;
	double R_beta = C.e[o + m - 1];
	C.d[o + m - 1] -= fabs(R_beta);
	C.d[o + m] -= fabs(R_beta);
	if (dcSolve(C, o, m) || dcSolve(C, o + m, len - m)) return 1;
	return dcMerge(C, o, len, m, R_beta);
}

/* The same with the blocks below N_DCPOOL (whose merges would run on the
 * calling thread) solved side by side as one pool job; then the merges
 * above them, each on the pool.  The blocks touch disjoint rows, columns and values, and every
 * block does the arithmetic dcSolve does, so the bits are those of
 * dcSolve(C, 0, n). */
struct xDcTop {
	xDcCtx*					Cp;
	std::vector<uint32_t>	Na_o, Na_len;	/* the blocks */
	std::vector<int>		Na_fail;
};

/* The cuts above the blocks, top down, as dcSolve makes them */
static void dcTear(xDcTop& X, uint32_t o, uint32_t len)
{
	if (len < N_DCPOOL) {
		X.Na_o.push_back(o);
		X.Na_len.push_back(len);
		return;
	}
	xDcCtx& C = *X.Cp;
	uint32_t m = len / 2;
	double R_beta = C.e[o + m - 1];
	C.d[o + m - 1] -= fabs(R_beta);
	C.d[o + m] -= fabs(R_beta);
	dcTear(X, o, m);
	dcTear(X, o + m, len - m);
}

static void dcBlockChunk(void* Vp, uint32_t c)
{
	xDcTop& X = *(xDcTop*)Vp;
	xDcCtx C = *X.Cp;
	C.B_pool = false;
	X.Na_fail[c] = dcSolve(C, X.Na_o[c], X.Na_len[c]);
}

/* The merges above the blocks, bottom up */
static int dcJoin(xDcCtx& C, uint32_t o, uint32_t len)
{
	if (len < N_DCPOOL) return 0;
	uint32_t m = len / 2;
	double R_beta = C.e[o + m - 1];
	if (dcJoin(C, o, m) || dcJoin(C, o + m, len - m)) return 1;
	int N_ret = dcMerge(C, o, len, m, R_beta);
	if (C.Cp_prog) C.Cp_prog->add(mergeWork(len));
	return N_ret;
}

static int dcSolveTop(xDcCtx& C, uint32_t n)
{
	xDcTop X;
	X.Cp = &C;
	dcTear(X, 0, n);
	X.Na_fail.assign(X.Na_o.size(), 0);
	evParallel(C.B_pool, (uint32_t)X.Na_o.size(), dcBlockChunk, &X, true);
	for (int N_f : X.Na_fail) if (N_f) return 1;
	return dcJoin(C, 0, n);
}

/* ------------------------------------------------------------------ */

/* The stage of the eigenvectors for orders up to N_TRTAIL (Q' made
 * whole, the vectors its product with S afterwards) */
struct xEvVecStage {
	xDcCtx*			Cp_dc;
	uint32_t		n;
	int				N_fail;
};

static void evVecLead(void* Vp)
{
	xEvVecStage& X = *(xEvVecStage*)Vp;
	X.N_fail = dcSolveTop(*X.Cp_dc, X.n);
}

/* The same in n^2 + max(m^2, (n - m)^2) doubles beside the reflections,
 * then 2 n^2 without them (instead of 2 n^2 beside them): the two halves
 * of the top cut are solved one after the other, each with work rows of
 * its own order, inside the n x n block S (they leave it block-diagonal);
 * their rows are taken to the basis of the full matrix (the reflections
 * applied, then freed) and the top merge combines those rows over all
 * their columns, its z taken before from the halves' own eigenvectors.
 * The halves are the blocks dcSolve makes (the same cuts, the same bits);
 * the top merge's products run over all n columns (n^3 multiply-adds
 * instead of n^3 / 2 on the two diagonal blocks).  *Cpp_w receives the
 * top merge's work block (rows of the result lie in both blocks) */
struct xEvLeanStage {
	xDcCtx*		Cp_dc;		/* d, e, S = the rows of Cp_s (n), the settings */
	xAccWy*		Xp_wy;
	cEvMat*		Cp_s;
	cEvMat**	Cpp_w;
	uint32_t	n;
	int			N_fail;
};

/* One half [o, o + len) of the top cut solved as an order-len problem over
 * columns [o, o + len) of S, with work rows of its own; rows that end in
 * the work block are copied back to their rows of S */
static int evLeanHalf(xDcCtx& C, double** Ra_s, uint32_t o, uint32_t len)
{
	cEvMat C_w(len, len, C.B_pool);
	std::vector<double*> Ra_hs(len), Ra_hw(len);
	for (uint32_t i = 0; i < len; i++) {
		Ra_hs[i] = Ra_s[o + i] + o;
		Ra_hw[i] = C_w.rows()[i];
	}
	std::vector<double*> Ra_home(Ra_hs);
	xDcCtx H = { C.d + o, C.e + o, Ra_hs.data(), Ra_hw.data(), C.B_pool, C.N_maxIter, C.Cp_prog, NULL };
	int N_fail = dcSolveTop(H, len);
	for (uint32_t i = 0; i < len; i++)
		if (Ra_hs[i] != Ra_home[i]) memcpy(Ra_home[i], Ra_hs[i], sizeof(double) * len);
	return N_fail;
}

static void evVecLeanLead(void* Vp)
{
	xEvLeanStage& X = *(xEvLeanStage*)Vp;
	xDcCtx& C = *X.Cp_dc;
	const uint32_t n = X.n, m = n / 2;
	double** Ra_s = X.Cp_s->rows();
	/* the top cut, as dcSolve makes it */
	const double R_beta = C.e[m - 1];
	C.d[m - 1] -= fabs(R_beta);
	C.d[m] -= fabs(R_beta);
	X.N_fail = evLeanHalf(C, Ra_s, 0, m);
	if (!X.N_fail) X.N_fail = evLeanHalf(C, Ra_s, m, n - m);
	if (X.N_fail) return;
	std::vector<double> Ra_z(n);
	for (uint32_t i = 0; i < n; i++) Ra_z[i] = i < m ? Ra_s[i][m - 1] : Ra_s[i][m];
	accWyApply(*X.Xp_wy, Ra_s, C.B_pool, C.Cp_prog);
	accWyFree(*X.Xp_wy);
	if (n >= 1024) returnFreedMemory();
	*X.Cpp_w = new cEvMat(n, n, C.B_pool);
	xDcCtx T = C;
	T.Ra_s = Ra_s;
	T.Ra_w = (*X.Cpp_w)->rows();
	T.Ra_zrow = Ra_z.data();
	X.N_fail = dcMerge(T, 0, n, m, R_beta);
	if (C.Cp_prog) C.Cp_prog->add(mergeWork(n));
}

/* Order from which the decomposition hands freed pages back */
static const uint32_t N_EVTRIM = 1024;

/* Order from which a decomposition shows its progress */
static const uint32_t N_EVPROGRESS = 512;

/* The solver; with B_spend the input is the caller's to give away: it is
 * freed once copied into the work rows and a failure returns null (there
 * is no input left to write) */
static double* evDecompose(double** Ra_S, int N_sz, char* Bp_flag, double*** Rp_V,
	char B_transposeV, char B_noSort, bool B_spend, double** Rp_raw = NULL)
{
	if (Rp_raw) *Rp_raw = NULL;
	if (N_sz <= 0) {
		if (B_spend) deallocMatrix(Ra_S, 0, (void*)1);
		if (Rp_V) *Rp_V = _sseMatrix(0, 0);
		if (Bp_flag) *Bp_flag = 1;
		return _sseVector(0);
	}
	uint32_t	n		= (uint32_t)N_sz;
	double*		Ra_d	= _sseVector(n);
	double*		Ra_e	= _sseVector(n);
	const bool	B_pool	= usePool();
	cEvMat*		Cp_Z	= NULL;
	/* with vectors: Q' itself for small orders, else the reflections in
	 * compact WY blocks, applied to the eigenvectors of the tridiagonal
	 * form at the end */
	xAccWy		X_wy	= { n, 0, NULL };
	/* the progress line of a long decomposition (the work as in
	 * reductionWork); a small one makes none */
	const bool	B_dc	= Rp_V && n > N_DCMIN && n > N_TRTAIL;
	std::unique_ptr<cProgressLine> Cp_line(n < N_EVPROGRESS ? NULL :
		beginProgress("EIGENDECOMPOSITION", NULL,
			reductionWork(n, n) + (B_dc ? mergeWork(n) * 4 / 3 + backWork(n, n, n) / 2 : 0)));
	cProgressLine* const Cp_prog = Cp_line.get();
	{
		cEvMat*		Cp_A	= new cEvMat(n, n, B_pool);
		double**	Ra_A	= Cp_A->rows();
		double*		Ra_beta	= _sseVector(n);
		/* the upper triangle (row j, columns >= j) of full rows: the
		 * reduction reads nothing else */
		evCopy(B_pool, Ra_S, Ra_A, n, 'u');
		if (B_spend) {
			/* the given matrix's rows go back to the system at once (large
			 * orders): they are not reused by the work blocks, which are
			 * mapped afresh */
			deallocMatrix(Ra_S, n, (void*)1);
			Ra_S = NULL;
			if (n >= N_EVTRIM) returnFreedMemory((size_t)n * n * 2);
		}
		hhReduce(Ra_A, n, Ra_d, Ra_e, Ra_beta, Cp_prog, B_pool);
		if (Rp_V && n <= N_TRTAIL) {
			Cp_Z = new cEvMat(n, n);
			hhAccumulateInto(Ra_A, n, Ra_beta, Cp_Z->rows());
		} else if (Rp_V)
			accWyBuild(Ra_A, n, Ra_beta, X_wy, B_pool);
		delete Cp_A;
		free(Ra_beta);
	}
	/* the reduction's work rows (freed on the threads that used them) are
	 * handed back before the vectors' work space comes (large orders only:
	 * the walk over the free blocks is not for the many small calls) */
	const bool B_trim = n >= N_EVTRIM;
	if (B_trim) returnFreedMemory();
	double** Ra_Z = Cp_Z ? Cp_Z->rows() : NULL;

	cutTridiag(Ra_d, Ra_e, N_sz);
	int N_fail;
	/* with reflections to apply (orders above N_TRTAIL), the vectors come
	 * out of the lean stage: rows of S and of its top merge's block W */
	const bool B_lean = Rp_V && n > N_DCMIN && X_wy.N_blk > 0;
	cEvMat* Cp_W = NULL;
	/* eigenvectors of the tridiagonal form by divide and conquer (rows of
	 * S, 2n rows with the work rows), unless the order is small */
	cEvMat* Cp_S = NULL;
	if (Rp_V && n > N_DCMIN) {
		/* the values are those of QL without vectors (the values-only call
		 * returns the same bits); the vectors pair with them by rank */
		xEvQlValues X_ql = { _sseVector(n, Ra_d), _sseVector(n, Ra_e), N_sz, 0 };
		double* Ra_dq = X_ql.Ra_d;
		if (B_lean) {
			/* the halves, the reflections and the top merge (see
			 * evVecLeanLead) on a team; the QL values beside them */
			Cp_S = new cEvMat(n, n, B_pool);
			xDcCtx C = { Ra_d, Ra_e, Cp_S->rows(), NULL, B_pool, 500, Cp_prog, NULL };
			xEvLeanStage X_vec = { &C, &X_wy, Cp_S, &Cp_W, n, 0 };
			evTeamRun(B_pool, evVecLeanLead, &X_vec, evQlValues, &X_ql);
			N_fail = X_vec.N_fail | X_ql.N_fail;
		} else {
			Cp_S = new cEvMat(2 * n, n, B_pool);
			/* the divide and conquer on a team, the QL values beside it */
			xDcCtx C = { Ra_d, Ra_e, Cp_S->rows(), Cp_S->rows() + n, B_pool, 500, Cp_prog, NULL };
			xEvVecStage X_vec = { &C, n, 0 };
			evTeamRun(B_pool, evVecLead, &X_vec, evQlValues, &X_ql);
			N_fail = X_vec.N_fail | X_ql.N_fail;
		}
		free(X_ql.Ra_e);
		if (!N_fail) {
			std::vector<uint32_t> Na_dc(n), Na_ql(n);
			for (uint32_t i = 0; i < n; i++) Na_dc[i] = Na_ql[i] = i;
			std::sort(Na_dc.begin(), Na_dc.end(), [Ra_d](uint32_t a, uint32_t b) {
				return Ra_d[a] < Ra_d[b] || (Ra_d[a] == Ra_d[b] && a < b);
			});
			std::sort(Na_ql.begin(), Na_ql.end(), [Ra_dq](uint32_t a, uint32_t b) {
				return Ra_dq[a] < Ra_dq[b] || (Ra_dq[a] == Ra_dq[b] && a < b);
			});
			double** Ra_s = Cp_S->rows();
			std::vector<double*> Ra_old(Ra_s, Ra_s + n);
			for (uint32_t r = 0; r < n; r++) Ra_s[Na_ql[r]] = Ra_old[Na_dc[r]];
			memcpy(Ra_d, Ra_dq, sizeof(double) * n);
		}
		free(Ra_dq);
		/* and the merges' work rows before the vectors are copied out */
		if (B_trim) returnFreedMemory();
	} else {
		cEvRotQueue C_q(Ra_Z, n, B_pool);
		N_fail = qlImplicit(Ra_d, Ra_e, N_sz, C_q, 500);
	}
	free(Ra_e);
	if (N_fail) {
		free(Ra_d);
		delete Cp_Z;
		delete Cp_S;
		delete Cp_W;
		accWyFree(X_wy);
		if (Bp_flag || B_spend) return NULL;
		exportSymMat(openResult("eigen.failed.mat"), Ra_S, n, NULL, NULL, 0);
		utilHalt("EIGENDECOMPOSITION", "Eigendecomposition failed of dimension [%d] matrix", N_sz);
	}

	if (!B_noSort) sortEigen(Ra_d, n, Cp_S ? Cp_S->rows() : Ra_Z, false);
	/* the values as the decomposition made them, for a caller that reads
	 * the matrix itself through them */
	if (Rp_raw) *Rp_raw = _sseVector(n, Ra_d);
	/* cut after sorting: below g eps (strictly) becomes 0, negatives too */
	double R_g = 0.0;
	for (uint32_t i = 0; i < n; i++) if (fabs(Ra_d[i]) > R_g) R_g = fabs(Ra_d[i]);
	if (R_g != 0.0) {
		double R_thr = R_g * R_EPS;
		for (uint32_t i = 0; i < n; i++) if (Ra_d[i] < R_thr) Ra_d[i] = 0.0;
	}
	if (B_lean) {
		/* the eigenvectors of A, in rows of S and W: moved out block by
		 * block (one row per column with transposeV) */
		if (B_transposeV)
			*Rp_V = evCopyOut(Cp_S->rows(), n, true, B_pool);
		else {
			cEvMat* Cpa_blk[2] = { Cp_S, Cp_W };
			*Rp_V = evMoveOutOf(Cp_S->rows(), Cpa_blk, Cp_W ? 2 : 1, n, B_pool);
		}
		delete Cp_S;
		delete Cp_W;
	} else if (Cp_S) {
		/* the eigenvectors of A: rows of S Q' */
		if (!B_transposeV) {
			*Rp_V = _sseEmptyMatrix(n, n);
			dcProduct(B_pool, *Rp_V, Cp_S->rows(), Ra_Z, n, n, n);
			delete Cp_S;
			delete Cp_Z;
		} else {
			cEvMat* Cp_E = new cEvMat(n, n, B_pool);
			dcProduct(B_pool, Cp_E->rows(), Cp_S->rows(), Ra_Z, n, n, n);
			delete Cp_S;
			delete Cp_Z;
			*Rp_V = evCopyOut(Cp_E->rows(), n, true, B_pool);
			delete Cp_E;
		}
	} else if (Cp_Z) {
		/* eigenvector k is row k; one per column with transposeV */
		*Rp_V = evCopyOut(Ra_Z, n, B_transposeV != 0, B_pool);
		delete Cp_Z;
	}
	/* the work rows of the sort and the copy go back too */
	if (B_trim) returnFreedMemory();
	if (Bp_flag) *Bp_flag = 1;
	return Ra_d;
}

double* EIGENDECOMPOSITION(double** Ra_S, int N_sz, char* Bp_flag, double*** Rp_V,
	char B_transposeV, char B_noSort)
{
	return evDecompose(Ra_S, N_sz, Bp_flag, Rp_V, B_transposeV, B_noSort, false);
}

double* EIGENDECOMPOSITION(double** Ra_S, int N_sz, double*** Rp_V, char B_transposeV,
	char B_noSort)
{
	return EIGENDECOMPOSITION(Ra_S, N_sz, NULL, Rp_V, B_transposeV, B_noSort);
}

double* eigenDecompSpent(double** Ra_S, int N_sz, double*** Rp_V, double** Rp_raw)
{
	return evDecompose(Ra_S, N_sz, NULL, Rp_V, 0, 0, true, Rp_raw);
}

double* eigenDecompRaw(double** Ra_S, int N_sz, double*** Rp_V, double** Rp_raw)
{
	return evDecompose(Ra_S, N_sz, NULL, Rp_V, 0, 0, false, Rp_raw);
}

/* q_i from eigenvalues: 0 below lambda_max eps, else f(lambda_i).  A zero
 * eigenvalue is never inverted: with lambda_max = 0 the threshold is 0 and
 * 1/0 would make the whole pseudo-inverse infinite, where the pseudo-inverse
 * of the zero matrix is the zero matrix. */
static uint32_t eigenWeights(double* Ra_e, uint32_t n, bool B_sqrt)
{
	double R_max = 0.0;
	for (uint32_t i = 0; i < n; i++) if (Ra_e[i] > R_max) R_max = Ra_e[i];
	double R_thr = R_max * R_EPS;
	uint32_t N_kept = 0;
	for (uint32_t i = 0; i < n; i++) {
		if (Ra_e[i] < R_thr || Ra_e[i] == 0.0) Ra_e[i] = 0.0;
		else { Ra_e[i] = B_sqrt ? sqrt(Ra_e[i]) : 1.0 / Ra_e[i]; N_kept++; }
	}
	return N_kept;
}

int EDinverse(double** Ra_S, uint32_t N_sz, double*** Rp_out, uint32_t* Np_rank)
{
	double** Ra_V = NULL;
	double* Ra_e = EIGENDECOMPOSITION(Ra_S, (int)N_sz, &Ra_V, 1, 0);
	uint32_t N_rank = eigenWeights(Ra_e, N_sz, false);
	if (Np_rank) *Np_rank = N_rank;
	*Rp_out = sseMDMt(Ra_V, N_sz, N_sz, Ra_e);
	deallocMatrix(Ra_V, N_sz, (void*)1);
	free(Ra_e);
	return 1;
}

double** sqrtMatrixEV(double** Ra_V, double* Ra_e, uint32_t N_sz, char)
{
	eigenWeights(Ra_e, N_sz, true);
	return sseMDMt(Ra_V, N_sz, N_sz, Ra_e, Ra_V, N_sz, N_sz);
}

double** sqrtMatrix(double** Ra_S, uint32_t N_sz, char)
{
	double** Ra_V = NULL;
	double* Ra_e = EIGENDECOMPOSITION(Ra_S, (int)N_sz, &Ra_V, 1, 0);
	double** Ra_ret = sqrtMatrixEV(Ra_V, Ra_e, N_sz, 0);
	deallocMatrix(Ra_V, N_sz, (void*)1);
	free(Ra_e);
	return Ra_ret;
}

double** eigenInvSymMatrix(double** Ra_V, double* Ra_e, uint32_t N_sz)
{
	eigenWeights(Ra_e, N_sz, false);
	double** Ra_L = sseMDMt(Ra_V, N_sz, N_sz, Ra_e);
	double** Ra_ret = _sseEmptyMatrix(N_sz, N_sz);
	for (uint32_t i = 0; i < N_sz; i++)
		memcpy(Ra_ret[i], Ra_L[i], sizeof(double) * (i + 1));
	deallocMatrix(Ra_L, N_sz, (void*)1);
	return Ra_ret;
}

/* ------------------------------------------------------------------ */
/* The published Householder reduction (from the last row up, with row
 * scaling), its symmetric products and accumulations walking rows.  With
 * B_vectors clear the transformation is neither kept nor accumulated. */
static void tred2Core(double** a, int n, double* d, double* e, bool B_vectors)
{
	int l, k, j, i;
	double scale, hh, h, g, f;
	if (n <= 0) return;
	for (i = n - 1; i > 0; i--) {
		l = i - 1;
		h = scale = 0.0;
		if (l > 0) {
			for (k = 0; k <= l; k++) scale += fabs(a[i][k]);
			if (scale == 0.0)
				e[i] = a[i][l];
			else {
				double* u = a[i];
				for (k = 0; k <= l; k++) {
					u[k] /= scale;
					h += u[k] * u[k];
				}
				f = u[l];
				g = (f >= 0.0 ? -sqrt(h) : sqrt(h));
				e[i] = scale * g;
				h -= f * g;
				u[l] = f - g;
				/* e[j] = (A u)_j / h over the leading (l+1) x (l+1) block,
				 * formed row by row from the lower triangle */
				for (j = 0; j <= l; j++) e[j] = 0.0;
				for (j = 0; j <= l; j++) {
					const double* Ra_r = a[j];
					e[j] += rowDot(Ra_r, u, (uint32_t)j + 1);
					if (j) rowAxpy(e, Ra_r, u[j], (uint32_t)j);
				}
				f = 0.0;
				for (j = 0; j <= l; j++) {
					if (B_vectors) a[j][i] = u[j] / h;
					e[j] /= h;
					f += e[j] * u[j];
				}
				hh = f / (h + h);
				for (j = 0; j <= l; j++) {
					f = u[j];
					e[j] = g = e[j] - hh * f;
					double* Ra_r = a[j];
					for (k = 0; k <= j; k++) Ra_r[k] -= (f * e[k] + g * u[k]);
				}
			}
		} else
			e[i] = a[i][l];
		d[i] = h;
	}
	d[0] = 0.0;
	e[0] = 0.0;
	if (!B_vectors) {
		for (i = 0; i < n; i++) d[i] = a[i][i];
		return;
	}
	double* Ra_g = _sseVector((uint32_t)n);
	for (i = 0; i < n; i++) {
		l = i - 1;
		if (d[i] != 0.0) {
			/* g_j = sum_k a[i][k] a[k][j]; a[k][j] -= g_j a[k][i] (k, j <= l) */
			uint32_t N_len = (uint32_t)(l + 1);
			memset(Ra_g, 0, sizeof(double) * N_len);
			for (k = 0; k <= l; k++) rowAxpy(Ra_g, a[k], a[i][k], N_len);
			for (k = 0; k <= l; k++) rowAxpy(a[k], Ra_g, -a[k][i], N_len);
		}
		d[i] = a[i][i];
		a[i][i] = 1.0;
		for (j = 0; j <= l; j++) a[j][i] = a[i][j] = 0.0;
	}
	free(Ra_g);
}

void tred2_dbl(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e)
{
	tred2Core(Ra_A, N_sz, Ra_d, Ra_e, true);
}

void tred2(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e)
{
	tred2Core(Ra_A, N_sz, Ra_d, Ra_e, true);
}

void sseTred2(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e)
{
	tred2Core(Ra_A, N_sz, Ra_d, Ra_e, true);
}

void tred1(int N_sz, double** Ra_A, double* Ra_d, double* Ra_e)
{
	tred2Core(Ra_A, N_sz, Ra_d, Ra_e, false);
}

/* e_{i-1} <- e_i, e_{n-1} <- 0: from the tred2 layout to e_i coupling i
 * and i+1 */
static void shiftSubdiag(double* e, int n)
{
	for (int i = 1; i < n; i++) e[i - 1] = e[i];
	if (n > 0) e[n - 1] = 0.0;
}

int tqli_dbl(double* Ra_d, double* Ra_e, int N_sz, double** Ra_z)
{
	shiftSubdiag(Ra_e, N_sz);
	return qlColumns(Ra_d, Ra_e, N_sz, Ra_z, 200);
}

int tqli(double* Ra_d, double* Ra_e, int N_sz, double** Ra_z)
{
	return tqli_dbl(Ra_d, Ra_e, N_sz, Ra_z);
}

int tqli1(int N_sz, double* Ra_d, double* Ra_e)
{
	shiftSubdiag(Ra_e, N_sz);
	int N_ret;
	{
		cRotQueue C_q(NULL, 0);
		N_ret = qlImplicit(Ra_d, Ra_e, N_sz, C_q, 100);
	}
	if (N_ret) return 1;
	sortEigen(Ra_d, (uint32_t)N_sz, NULL, true);
	return 0;
}

int tqli2(double* Ra_d, double* Ra_e, int N_sz, double** Ra_z, char B_vectors)
{
	if (qlColumns(Ra_d, Ra_e, N_sz, B_vectors == 1 ? Ra_z : NULL, 30)) {
		exportMatrix(openResult("d.tqli2"), &Ra_d, 1, (uint32_t)N_sz);
		exportMatrix(openResult("e.tqli2"), &Ra_e, 1, (uint32_t)N_sz);
		utilHalt("tqli2", "Too many iterations in tqli()\n");
	}
	return 0;
}

double* eigen(double** Ra_A, int N_sz, char* Bp_failed)
{
	double* Ra_ret = _sseEmptyVec((uint32_t)N_sz + 1);
	double* Ra_e = _sseVector((uint32_t)N_sz);
	sseTred2(Ra_A, N_sz, Ra_ret, Ra_e);
	char N_f = (char)tqli1(N_sz, Ra_ret, Ra_e);
	if (Bp_failed) *Bp_failed = N_f;
	free(Ra_e);
	return Ra_ret;
}

double* eigenDecomp(double** Ra_A, int N_sz, char* Bp_failed, double*** Rp_V,
	char B_byRow, char B_clipNegative)
{
	uint32_t n = (uint32_t)N_sz;
	double** Ra_z = _sseMatrix(n, n, Ra_A);
	double* Ra_d = _sseVector(n);
	double* Ra_e = _sseVector(n);
	tred2(Ra_z, N_sz, Ra_d, Ra_e);
	/* eigenvectors as rows, so that the sort moves rows */
	shiftSubdiag(Ra_e, N_sz);
	int N_f;
	{
		transposeSelf(Ra_z, n, n);
		cRotQueue C_q(Ra_z, n);
		N_f = qlImplicit(Ra_d, Ra_e, N_sz, C_q, 200);
	}
	if (Bp_failed) *Bp_failed = (char)N_f;
	free(Ra_e);
	if (B_clipNegative)
		for (uint32_t i = 0; i < n; i++) if (Ra_d[i] < 0.0) Ra_d[i] = 0.0;
	sortEigen(Ra_d, n, Ra_z, true);
	if (!B_byRow) transposeSelf(Ra_z, n, n);
	if (Rp_V) *Rp_V = Ra_z;
	else deallocMatrix(Ra_z, n, (void*)1);
	return Ra_d;
}

double** eigenInvMatrix(double** Ra_A, int N_sz)
{
	uint32_t n = (uint32_t)N_sz;
	double** Ra_z = _sseMatrix(n, n, Ra_A);
	double* Ra_d = _sseVector(n);
	double* Ra_e = _sseVector(n);
	tred2(Ra_z, N_sz, Ra_d, Ra_e);
	tqli(Ra_d, Ra_e, N_sz, Ra_z);
	for (uint32_t i = 0; i < n; i++) Ra_d[i] = Ra_d[i] > 0.0 ? sqrt(Ra_d[i]) : 0.0;
	double** Ra_ret = sseMDMt(Ra_z, n, n, Ra_d, Ra_z, n, n);
	deallocMatrix(Ra_z, n, (void*)1);
	free(Ra_d);
	free(Ra_e);
	return Ra_ret;
}

void trdg(double** Ra_A, int N_sz, double* Ra_d, double* Ra_e)
{
	if (N_sz <= 0) return;
	double* Ra_beta = _sseVector((uint32_t)N_sz);
	std::unique_ptr<cProgressLine> Cp_prog(beginProgress("trdg", NULL,
		reductionWork((uint32_t)N_sz, (uint32_t)N_sz)));
	hhReduce(Ra_A, (uint32_t)N_sz, Ra_d, Ra_e, Ra_beta, Cp_prog.get(), usePool());
	free(Ra_beta);
}

/* The cut-offs after the QL iteration of getEvEx */
static void cutEigen(double* d, int n, char B_clipNegative)
{
	double R_g = 0.0;
	for (int i = 0; i < n; i++) if (fabs(d[i]) > R_g) R_g = fabs(d[i]);
	if (R_g != 0.0) {
		double R_thr = R_g * R_EPS;
		for (int i = 0; i < n; i++) if (fabs(d[i]) < R_thr) d[i] = 0.0;
	}
	if (B_clipNegative)
		for (int i = 0; i < n; i++) if (d[i] < 0.0) d[i] = 0.0;
}

int getEvEx(double** Ra_z, double* Ra_d, double* Ra_e, int N_sz, char B_clipNegative,
	char B_noVectors)
{
	cutTridiag(Ra_d, Ra_e, N_sz);
	if (qlColumns(Ra_d, Ra_e, N_sz, B_noVectors ? NULL : Ra_z, 200)) return 1;
	cutEigen(Ra_d, N_sz, B_clipNegative);
	return 0;
}

double* eigenDecomp2(double** Ra_A, int N_sz, char* Bp_failed, double*** Rp_V,
	char B_transposeV, char B_clipNegative)
{
	if (N_sz <= 0) return NULL;
	uint32_t	n		= (uint32_t)N_sz;
	double**	Ra_W	= _sseMatrix(n, n, Ra_A);
	double*		Ra_d	= _sseVector(n);
	double*		Ra_e	= _sseVector(n);
	double*		Ra_beta	= _sseVector(n);
	cTimer		C_t;
	char		S_trdg[64], S_evcm[64] = "", S_evex[64];

	C_t.start();
	{
		std::unique_ptr<cProgressLine> Cp_prog(beginProgress("trdg", NULL, reductionWork(n, n)));
		hhReduce(Ra_W, n, Ra_d, Ra_e, Ra_beta, Cp_prog.get(), usePool());
	}
	double R_trdg = C_t.get();
	cTimer::format(S_trdg, R_trdg, false);

	C_t.start();
	double** Ra_Z = Rp_V ? hhAccumulate(Ra_W, n, Ra_beta) : NULL;
	cTimer::format(S_evcm, C_t.get(), false);
	deallocMatrix(Ra_W, n, (void*)1);
	free(Ra_beta);

	/* getEvEx on the rows of Q' (the columns of Q) */
	C_t.start();
	cutTridiag(Ra_d, Ra_e, N_sz);
	int N_f;
	{
		cRotQueue C_q(Ra_Z, n);
		N_f = qlImplicit(Ra_d, Ra_e, N_sz, C_q, 200);
	}
	if (!N_f) cutEigen(Ra_d, N_sz, B_clipNegative);
	cTimer::format(S_evex, C_t.get(), false);
	free(Ra_e);
	if (Bp_failed) *Bp_failed = (char)N_f;

	if (Ra_Z) {
		/* eigenvectors come one per column unless transposeV */
		if (!B_transposeV) transposeSelf(Ra_Z, n, n);
		*Rp_V = Ra_Z;
	}
	if (R_trdg > 1000.0) {
		utilVerbose(1, "eigenDecomp2", "TRDG %s\n", S_trdg);
		utilVerbose(1, "eigenDecomp2", "EVCM %s\n", S_evcm);
		utilVerbose(1, "eigenDecomp2", "EVEX %s\n", S_evex);
	}
	return Ra_d;
}

/* ------------------------------------------------------------------ */

int jcbi(double** a, double** Rp_out, int n, double R_tol, int N_maxLoop)
{
	int N_loop = 0, N_prevP = -1, N_prevQ = -1, N_recP = 0, N_recQ = 0;
	while (N_loop < N_maxLoop) {
		int p = 1, q = 0;
		double R_max = -1.0;
		for (int i = 1; i < n; i++)
			for (int j = 0; j < i; j++)
				if (fabs(a[i][j]) > R_max) { R_max = fabs(a[i][j]); p = i; q = j; }
		if (n < 2 || R_max < R_tol) break;
		if (p == N_prevP) N_recP++;
		if (q == N_prevQ) N_recQ++;
		N_prevP = p; N_prevQ = q;

		/* rotation in the (p, q) plane that zeroes a_pq */
		double R_apq = a[p][q];
		double R_theta = (a[q][q] - a[p][p]) / (2.0 * R_apq);
		double R_t = (R_theta >= 0.0 ? 1.0 : -1.0) /
			(fabs(R_theta) + sqrt(R_theta * R_theta + 1.0));
		double R_c = 1.0 / sqrt(R_t * R_t + 1.0), R_s = R_t * R_c;
		for (int k = 0; k < n; k++) {
			double R_akp = a[k][p], R_akq = a[k][q];
			a[k][p] = R_c * R_akp - R_s * R_akq;
			a[k][q] = R_s * R_akp + R_c * R_akq;
		}
		for (int k = 0; k < n; k++) {
			double R_apk = a[p][k], R_aqk = a[q][k];
			a[p][k] = R_c * R_apk - R_s * R_aqk;
			a[q][k] = R_s * R_apk + R_c * R_aqk;
		}
		N_loop++;
		if (N_loop % 1000 == 0)
			printf("%d loops recP/Q %d/%d, %g\r", N_loop, N_recP, N_recQ, R_max);
	}
	double* Ra_d = _sseVector((uint32_t)n);
	for (int i = 0; i < n; i++) Ra_d[i] = a[i][i];
	*Rp_out = Ra_d;
	return 1;
}

double* EVpower(double** Ra_A, int N_sz, int N_k, double R_tol)
{
	uint32_t n = (uint32_t)N_sz;
	double* Ra_ret = _sseEmptyVec((uint32_t)N_k);
	double* Ra_x = _sseVector(n);
	double* Ra_y = _sseVector(n);
	for (int N_ev = 0; N_ev < N_k; N_ev++) {
		for (uint32_t i = 0; i < n; i++) Ra_x[i] = 1.0;
		double R_lambda = 0.0;
		for (int N_it = 0; N_it < 100; N_it++) {
			for (uint32_t i = 0; i < n; i++) Ra_y[i] = rowDot(Ra_A[i], Ra_x, n);
			double R_xx = rowDot(Ra_x, Ra_x, n);
			R_lambda = rowDot(Ra_x, Ra_y, n) / R_xx;
			if (N_it >= 1) {
				double R_res = rowDot(Ra_y, Ra_y, n) / R_xx - R_lambda * R_lambda;
				if (sqrt(R_res > 0.0 ? R_res : 0.0) < R_tol) break;
			}
			double R_m = 0.0;
			for (uint32_t i = 0; i < n; i++) if (fabs(Ra_y[i]) > R_m) R_m = fabs(Ra_y[i]);
			if (R_m == 0.0) break;
			for (uint32_t i = 0; i < n; i++) Ra_x[i] = Ra_y[i] / R_m;
		}
		Ra_ret[N_ev] = R_lambda;
		/* normalise x and deflate: a_j <- a_j - (a_j . x) x */
		double R_nrm = sqrt(rowDot(Ra_x, Ra_x, n));
		if (R_nrm > 0.0) for (uint32_t i = 0; i < n; i++) Ra_x[i] /= R_nrm;
		for (uint32_t j = 0; j < n; j++) {
			double R_ax = rowDot(Ra_A[j], Ra_x, n);
			rowAxpy(Ra_A[j], Ra_x, -R_ax, n);
		}
	}
	free(Ra_x);
	free(Ra_y);
	sortEigen(Ra_ret, (uint32_t)N_k, NULL, true);
	return Ra_ret;
}

double* EVlanczos(double** Ra_A, int N_sz, int N_step, uint32_t* Np_count, uint32_t N_max,
	double R_tol)
{
	uint32_t n = (uint32_t)N_sz;
	uint32_t N_out = N_max == (uint32_t)-1 ? n : N_max;
	double* Ra_ret = _sseEmptyVec(N_out);
	double* Ra_alpha = _sseEmptyVec((uint32_t)N_step);
	double* Ra_beta = _sseEmptyVec((uint32_t)N_step + 1);
	double* Ra_rPrev = _sseEmptyVec(n);
	double* Ra_r = _sseVector(n);
	double* Ra_q = _sseVector(n);
	for (uint32_t i = 0; i < n; i++) Ra_r[i] = 1.0 / sqrt((double)n);

	int N_done = 0;
	for (int j = 0; j < N_step; j++) {
		for (uint32_t i = 0; i < n; i++)
			Ra_q[i] = rowDot(Ra_A[i], Ra_r, n) - Ra_beta[j] * Ra_rPrev[i];
		Ra_alpha[j] = rowDot(Ra_q, Ra_r, n);
		rowAxpy(Ra_q, Ra_r, -Ra_alpha[j], n);
		N_done = j + 1;
		double R_b = sqrt(rowDot(Ra_q, Ra_q, n));
		Ra_beta[j + 1] = R_b;
		/* an invariant subspace was found: the tridiagonal matrix so far
		 * holds its eigenvalues exactly */
		if (R_b == 0.0) break;
		double* Ra_t = Ra_rPrev; Ra_rPrev = Ra_r; Ra_r = Ra_t;
		for (uint32_t i = 0; i < n; i++) Ra_r[i] = Ra_q[i] / R_b;
	}
	/* tridiagonal (alpha, beta) in the tred2 layout: e[i] couples i-1, i */
	double* Ra_e = _sseEmptyVec((uint32_t)N_done);
	for (int i = 1; i < N_done; i++) Ra_e[i] = Ra_beta[i];
	tqli1(N_done, Ra_alpha, Ra_e);

	uint32_t N_cnt = 0;
	for (int k = 0; k < N_done && N_cnt < N_out; k++) {
		if (k > 0 && fabs(Ra_alpha[k] - Ra_alpha[k - 1]) < R_tol) continue;
		Ra_ret[N_cnt++] = Ra_alpha[k];
		printf("%g ", Ra_alpha[k]);
	}
	if (Np_count) *Np_count = N_cnt;
	free(Ra_e); free(Ra_alpha); free(Ra_beta); free(Ra_rPrev); free(Ra_r); free(Ra_q);
	return Ra_ret;
}

} // namespace PRAXEL
