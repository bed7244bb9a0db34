// Threaded row-split products and their single-thread relatives.
//
// Every threaded product fills a job record (xThrMatJob) with the result
// rows and the operands and hands it to the worker pool.  The block
// distributor gives each thread one contiguous range of result rows; the
// row distributor hands out one row per thread and pass.  The sse* row-split
// products run on the dense engine (utils/gemm.h) in two passes: the
// threads first pack the second operand once, each a range of its column
// panels, then each computes its block of rows from that shared packing.  A thread writes
// only the rows it was given (the A A' case also writes the mirrored
// elements of its rows), so no locks are taken and the result does not
// depend on the thread count: each row is computed by the same arithmetic
// as the single-thread kernel.
#include "utils/thrprod.h"
#include "utils/gemm.h"
#include "utils/memmgr.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/matrices/sym.h"
#include "utils/matwriter.h"
#include "utils/svd.h"
#include "utils/message.h"
#include "utils/host.h"
#include "utils/pool.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace PRAXEL {

cSharedMatrix Y;
cSharedMatrix& S() { return Y; }

/* Distributor positions; the pool runs one job at a time and distributors
 * run only on the main thread */
static uint32_t N_proc = 0;
static uint32_t N_idxRow = 0;

/* Zero-filled rows and pointer array from new[] (released with
 * deallocMatrix and a null flag) */
static double** _newRows(uint32_t N_row, uint32_t N_col)
{
	double** Ra_ret = new (std::nothrow) double*[N_row ? N_row : 1];
	if (!Ra_ret)
		utilHaltFormat("_newRows", FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(double*) * N_row),
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	for (uint32_t i = 0; i < N_row; i++) {
		Ra_ret[i] = new (std::nothrow) double[N_col ? N_col : 1]();
		if (!Ra_ret[i])
			utilHaltFormat("_newRows", FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(double) * N_col),
				KORVAN_SRCNAME, __LINE__, strerror(errno));
	}
	return Ra_ret;
}

static void _setJob(xThrMatJob& X_job, double** Ra_res, double** Ra_A,
	uint32_t N_rA, uint32_t N_cA, double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C = NULL, uint32_t N_rC = 0, uint32_t N_cC = 0)
{
	X_job.Ra_res		= Ra_res;
	X_job.N_mat			= Ra_C ? 3 : 2;
	X_job.Ra_mat[0]		= Ra_A;
	X_job.Ra_mat[1]		= Ra_B;
	X_job.Ra_mat[2]		= Ra_C;
	X_job.Na_dim[0][0]	= N_rA;
	X_job.Na_dim[0][1]	= N_cA;
	X_job.Na_dim[1][0]	= N_rB;
	X_job.Na_dim[1][1]	= N_cB;
	X_job.Na_dim[2][0]	= N_rC;
	X_job.Na_dim[2][1]	= N_cC;
}

/* out[j] = sum over k of a[k] B[k][j], one running sum in index order (the
 * plain-loop products) */
static void _plainRow(const double* Ra_a, uint32_t N_inner, double** Ra_B,
	uint32_t N_cB, double* Ra_out)
{
	for (uint32_t j = 0; j < N_cB; j++) {
		double R_s = 0.0;
		for (uint32_t k = 0; k < N_inner; k++) R_s += Ra_a[k] * Ra_B[k][j];
		Ra_out[j] = R_s;
	}
}

static double* _newRow(const char* S_func, uint32_t N_sz)
{
	double* Ra_ret = new (std::nothrow) double[N_sz ? N_sz : 1];
	if (!Ra_ret)
		utilHaltFormat(S_func, FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(double) * N_sz),
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	return Ra_ret;
}

/*
 * Distributors
 */

/* Block distribution of Na_dim[0][0] rows: contiguous blocks of equal row
 * counts, or (B_tri) of equal areas of the lower triangle, for products
 * that compute only j <= i */
static int _blockDist(const char* S_func, bool B_tri, int N_mode, int N_thread,
	void* Vp_thrData, void* Vp_shareData)
{
	xThrMatJob* Xp_job = (xThrMatJob*)Vp_shareData;
	switch (N_mode) {
	case 0:
	case 2:
		N_proc = 0;
		break;
	case 1: {
		if (N_proc) return 0;
		uint32_t N_row = Xp_job->Na_dim[0][0];
		uint32_t N_t = N_thread < 1 ? 1 : (uint32_t)N_thread;
		uint32_t N_m = N_row < N_t ? N_row : N_t;
		if (N_m == 0) return 0;
		xThrRowBlock* Xa_slot = (xThrRowBlock*)Vp_thrData;
		/* Block t ends where the share (t + 1) / m of the rows, or of the
		 * triangle's area (rows to the power 2), is reached */
		uint32_t N_s = 0;
		for (uint32_t t = 0; t < N_m; t++) {
			double R_f = (double)(t + 1) / (double)N_m;
			double R_e = (double)N_row * (B_tri ? sqrt(R_f) : R_f);
			uint32_t N_e = t + 1 == N_m ? N_row : (uint32_t)(R_e + 0.5);
			Xa_slot[t].N_start = N_s;
			Xa_slot[t].N_end = N_e < N_s ? N_s : N_e < N_row ? N_e : N_row;
			Xa_slot[t].N_done = 0;
			N_s = Xa_slot[t].N_end;
		}
		N_proc = N_m;
		return (int)N_m;
	}
	case 5:
		break;
	default:
		utilHaltFormat(S_func, SYST_INVL_DISTFUNC_CMD, N_mode);
	}
	return 0;
}

int forAllRow_array_equal(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t, void* Vp_shareData, uint32_t*)
{
	return _blockDist("forAllRow_array_equal", false, N_mode, N_thread, Vp_thrData,
		Vp_shareData);
}

/* Blocks of equal areas of the lower triangle */
static int forAllRow_array_lower(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t, void* Vp_shareData, uint32_t*)
{
	return _blockDist("forAllRow_array_lower", true, N_mode, N_thread, Vp_thrData,
		Vp_shareData);
}

int forAllRow_array(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t, void* Vp_shareData, uint32_t*)
{
	xThrMatJob* Xp_job = (xThrMatJob*)Vp_shareData;
	switch (N_mode) {
	case 0:
	case 2:
		N_idxRow = 0;
		break;
	case 1: {
		uint32_t N_row = Xp_job->Na_dim[0][0];
		uint32_t N_t = N_thread < 1 ? 1 : (uint32_t)N_thread;
		uint32_t* Na_slot = (uint32_t*)Vp_thrData;
		uint32_t k = 0;
		for (; k < N_t && N_idxRow + k < N_row; k++) {
			uint32_t N_r = N_idxRow + k;
			Na_slot[k] = N_r;
			if (N_idxRow && (N_r % 10) == 0)
				utilNotice(0, "forAllRow_array", "%d/%d Rows processed\r",
					(int)N_r, (int)N_row);
		}
		N_idxRow += N_t;
		return (int)k;
	}
	case 5:
		break;
	default:
		utilHaltFormat("forAllRow_array", SYST_INVL_DISTFUNC_CMD, N_mode);
	}
	return 0;
}

/* r += x * b over n values, in pairs with a scalar tail */
static inline void _rowAxpy(double* Ra_r, double R_x, const double* Ra_b, uint32_t N_n)
{
	uint32_t N_e = N_n & ~1u;
	for (uint32_t j = 0; j < N_e; j += 2) {
		Ra_r[j] += Ra_b[j] * R_x;
		Ra_r[j + 1] += Ra_b[j + 1] * R_x;
	}
	if (N_n & 1) Ra_r[N_e] += Ra_b[N_e] * R_x;
}

/*
 * Thread functions
 */

/* The thread functions on a plain job record (xThrMatJob): each computes
 * its block of rows on the dense engine with its own packing */

int thr_multMM_arraySSE_equal(int, void* Vp_shared, void* Vp_data, void*)
{
	xThrMatJob* Xp_job = (xThrMatJob*)Vp_shared;
	xThrRowBlock* Xp_blk = (xThrRowBlock*)Vp_data;
	uint32_t N_s = Xp_blk->N_start, N_n = Xp_blk->N_end - Xp_blk->N_start;
	if (!N_n) return 0;
	/* The block's rows through sseMpM on a row view of A; they become the
	 * result's rows without a copy */
	double** Ra_blk = sseMpM(Xp_job->Ra_mat[0] + N_s, N_n, Xp_job->Na_dim[0][1],
		Xp_job->Ra_mat[1], Xp_job->Na_dim[1][0], Xp_job->Na_dim[1][1], NULL);
	for (uint32_t i = 0; i < N_n; i++, Xp_blk->N_done++)
		Xp_job->Ra_res[N_s + i] = Ra_blk[i];
	delete[] Ra_blk;
	return 0;
}

int thr_multSS_arraySSE_equal(int, void* Vp_shared, void* Vp_data, void*)
{
	xThrMatJob* Xp_job = (xThrMatJob*)Vp_shared;
	xThrRowBlock* Xp_blk = (xThrRowBlock*)Vp_data;
	uint32_t N_n = Xp_job->Na_dim[0][0];
	/* S as its lower triangle, T in full rows */
	xGemmArg X = { Xp_job->Ra_mat[0], 's', Xp_job->Ra_mat[1], 'n', N_n, N_n, N_n,
		Xp_job->Ra_res, false };
	gemmRows(X, Xp_blk->N_start, Xp_blk->N_end);
	Xp_blk->N_done = Xp_blk->N_end - Xp_blk->N_start;
	return 0;
}

int thr_multMMt_arraySSE_equal(int, void* Vp_shared, void* Vp_data, void*)
{
	xThrMatJob* Xp_job = (xThrMatJob*)Vp_shared;
	xThrRowBlock* Xp_blk = (xThrRowBlock*)Vp_data;
	double** Ra_R = Xp_job->Ra_res;
	bool B_self = Xp_job->Ra_mat[0] == Xp_job->Ra_mat[1];
	/* A A': the block's rows up to the diagonal, then mirrored; (j, i) of a
	 * row owned by another thread is written by the owner of row i alone */
	xGemmArg X = { Xp_job->Ra_mat[0], 'n', Xp_job->Ra_mat[1], 't', Xp_job->Na_dim[0][0],
		Xp_job->Na_dim[1][0], Xp_job->Na_dim[0][1], Ra_R, B_self };
	gemmRows(X, Xp_blk->N_start, Xp_blk->N_end);
	if (B_self)
		for (uint32_t i = Xp_blk->N_start; i < Xp_blk->N_end; i++)
			for (uint32_t j = 0; j < i; j++) Ra_R[j][i] = Ra_R[i][j];
	Xp_blk->N_done = Xp_blk->N_end - Xp_blk->N_start;
	return 0;
}

/* A row-split product on the dense engine: the job record (read by the
 * block distributor through its first member), the operands, and op(B)
 * packed once for all threads */
struct xThrGemmJob {
	xThrMatJob	X_mat;		/* Na_dim[0][0]: the count the distributor splits */
	xGemmArg	X;
	double*		Ra_packed;
	bool		B_ownRows;	/* each thread allocates its result rows */
	bool		B_mirror;	/* A A': the lower part is mirrored */
};

/* First pass: each thread packs a range of the column panels of op(B) */
static int thr_gemmPack(int, void* Vp_shared, void* Vp_data, void*)
{
	xThrGemmJob* Xp_job = (xThrGemmJob*)Vp_shared;
	xThrRowBlock* Xp_blk = (xThrRowBlock*)Vp_data;
	gemmPackB(Xp_job->X, Xp_blk->N_start, Xp_blk->N_end, Xp_job->Ra_packed);
	Xp_blk->N_done = Xp_blk->N_end - Xp_blk->N_start;
	return 0;
}

/* Second pass: each thread computes its block of result rows, allocating
 * them itself where asked (their pages are then first touched by the
 * thread that fills them) */
static int thr_gemmRows(int, void* Vp_shared, void* Vp_data, void*)
{
	xThrGemmJob* Xp_job = (xThrGemmJob*)Vp_shared;
	xThrRowBlock* Xp_blk = (xThrRowBlock*)Vp_data;
	const xGemmArg& X = Xp_job->X;
	double** Ra_R = X.Ra_c;
	if (Xp_job->B_ownRows)
		for (uint32_t i = Xp_blk->N_start; i < Xp_blk->N_end; i++)
			Ra_R[i] = _sseEmptyVec(X.N_n);
	gemmRowsPacked(X, Xp_blk->N_start, Xp_blk->N_end, Xp_job->Ra_packed);
	/* (j, i) of a row owned by another thread is written by the owner of
	 * row i alone */
	if (Xp_job->B_mirror)
		for (uint32_t i = Xp_blk->N_start; i < Xp_blk->N_end; i++)
			for (uint32_t j = 0; j < i; j++) Ra_R[j][i] = Ra_R[i][j];
	Xp_blk->N_done = Xp_blk->N_end - Xp_blk->N_start;
	return 0;
}

/* Runs X (result rows X.Ra_c) on the pool: op(B) packed by all threads,
 * then the result rows split into one block per thread */
static void _runGemm(const xGemmArg& X, bool B_ownRows, bool B_mirror)
{
	xThrGemmJob X_job;
	memset(&X_job.X_mat, 0, sizeof(X_job.X_mat));
	X_job.X = X;
	X_job.B_ownRows = B_ownRows;
	X_job.B_mirror = B_mirror;
	X_job.Ra_packed = gemmPackedAlloc(X);
	X_job.X_mat.Na_dim[0][0] = gemmPanelsB(X);
	if (X.N_k)
		poolRun(thr_gemmPack, forAllRow_array_equal, &X_job, NULL, sizeof(xThrRowBlock));
	X_job.X_mat.Na_dim[0][0] = X.N_m;
	poolRun(thr_gemmRows, X.B_lower ? forAllRow_array_lower : forAllRow_array_equal,
		&X_job, NULL, sizeof(xThrRowBlock));
	free(X_job.Ra_packed);
}

/* A row job's operands: the row the distributor handed out, the result
 * rows, the factors and their column counts */
struct xRowJob {
	uint32_t	i;
	double**	Ra_res;
	double**	Ra_A;
	double**	Ra_B;
	double**	Ra_C;
	uint32_t	N_cA, N_cB, N_cC;
};

static inline xRowJob _rowJob(void* Vp_shared, void* Vp_data)
{
	const xThrMatJob* Xp_job = (const xThrMatJob*)Vp_shared;
	xRowJob X;
	X.i			= *(uint32_t*)Vp_data;
	X.Ra_res	= Xp_job->Ra_res;
	X.Ra_A		= Xp_job->Ra_mat[0];
	X.Ra_B		= Xp_job->Ra_mat[1];
	X.Ra_C		= Xp_job->Ra_mat[2];
	X.N_cA		= Xp_job->Na_dim[0][1];
	X.N_cB		= Xp_job->Na_dim[1][1];
	X.N_cC		= Xp_job->Na_dim[2][1];
	return X;
}

int thr_mult2Matrix_array(int, void* Vp_shared, void* Vp_data, void*)
{
	const xRowJob X = _rowJob(Vp_shared, Vp_data);
	_plainRow(X.Ra_A[X.i], X.N_cA, X.Ra_B, X.N_cB, X.Ra_res[X.i]);
	return 0;
}

int thr_mult2Matrix_arraySSE(int, void* Vp_shared, void* Vp_data, void*)
{
	const xRowJob X = _rowJob(Vp_shared, Vp_data);
	double* Ra_r = X.Ra_res[X.i];
	const double* Ra_a = X.Ra_A[X.i];
	for (uint32_t k = 0; k < X.N_cA; k++) _rowAxpy(Ra_r, Ra_a[k], X.Ra_B[k], X.N_cB);
	return 0;
}

int thr_mult3Matrix_array(int, void* Vp_shared, void* Vp_data, void*)
{
	const xRowJob X = _rowJob(Vp_shared, Vp_data);
	double* Ra_t = _newRow("thr_mult3Matrix_array", X.N_cB);
	_plainRow(X.Ra_A[X.i], X.N_cA, X.Ra_B, X.N_cB, Ra_t);
	_plainRow(Ra_t, X.N_cB, X.Ra_C, X.N_cC, X.Ra_res[X.i]);
	delete[] Ra_t;
	return 0;
}

int thr_mult3Matrix_arraySSE_AB_C(int, void* Vp_shared, void* Vp_data, void*)
{
	const xRowJob X = _rowJob(Vp_shared, Vp_data);
	const uint32_t N_cB = X.N_cB, N_cC = X.N_cC;
	double** Ra_C = X.Ra_C;
	const double* Ra_a = X.Ra_A[X.i];
	double* Ra_t = _sseEmptyVec(N_cB);
	for (uint32_t k = 0; k < X.N_cA; k++) _rowAxpy(Ra_t, Ra_a[k], X.Ra_B[k], N_cB);
	double* Ra_r = X.Ra_res[X.i];
	if (N_cC == 1) {
		double R_s = 0.0;
		for (uint32_t j = 0; j < N_cB; j++) R_s += Ra_t[j] * Ra_C[j][0];
		Ra_r[0] = R_s;
	} else {
		memset(Ra_r, 0, sizeof(double) * N_cC);
		for (uint32_t j = 0; j < N_cB; j++) _rowAxpy(Ra_r, Ra_t[j], Ra_C[j], N_cC);
	}
	free(Ra_t);
	return 0;
}

/*
 * Products
 */

double** sseThrRowMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB)
{
	if (!usePool())
		return sseMpM(Ra_A, N_rA, N_cA, Ra_B, N_rB, N_cB, NULL);
	if (N_cA != N_rB)
		utilHaltFormat("sseThrRowMM", SYST_INVL_DIM, (int)N_cA, (int)N_rB);
	/* The threads allocate their rows; the array starts cleared so that an
	 * empty product is well formed */
	double** Ra_res = new double*[N_rA ? N_rA : 1]();
	xGemmArg X = { Ra_A, 'n', Ra_B, 'n', N_rA, N_cB, N_cA, Ra_res, false };
	_runGemm(X, true, false);
	return Ra_res;
}

double** sseThrRowSS(double** Ra_S, uint32_t N_n, double** Ra_T, uint32_t N_m)
{
	if (!usePool())
		return sseSpS(Ra_S, N_n, Ra_T, N_m);
	if (N_n != N_m)
		utilHaltFormat("sseThrRowSS", SYST_INVL_DIM, (int)N_n, (int)N_m);
	double** Ra_res = new double*[N_n ? N_n : 1]();
	/* Both triangles are read directly while packing */
	xGemmArg X = { Ra_S, 's', Ra_T, 's', N_n, N_n, N_n, Ra_res, false };
	_runGemm(X, true, false);
	return Ra_res;
}

double** sseThrRowMMt(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB)
{
	if (Ra_B && N_cA != N_cB)
		utilHaltFormat("sseThrRowMMt", SYST_INVL_DIM, (int)N_cA, (int)N_cB);
	bool B_self = !Ra_B || Ra_B == Ra_A;
	if (!Ra_B) {
		Ra_B = Ra_A;
		N_rB = N_rA;
	}
	/* A A' mirrors into rows of other threads: the rows exist beforehand */
	double** Ra_res = B_self ? _sseEmptyMatrix(N_rA, N_rB) : new double*[N_rA ? N_rA : 1]();
	xGemmArg X = { Ra_A, 'n', Ra_B, 't', N_rA, N_rB, N_cA, Ra_res, B_self };
	_runGemm(X, !B_self, B_self);
	return Ra_res;
}

double** multThrRowMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB)
{
	if (N_cA != N_rB)
		utilHaltFormat("multThrRowMM", SYST_INVL_DIM, (int)N_cA, (int)N_rB);
	double** Ra_res = _newRows(N_rA, N_cB);
	xThrMatJob X_job;
	_setJob(X_job, Ra_res, Ra_A, N_rA, N_cA, Ra_B, N_rB, N_cB);
	poolRun(thr_mult2Matrix_array, forAllRow_array, &X_job, NULL,
		sizeof(uint32_t));
	return Ra_res;
}

static void _check3(const char* S_func, uint32_t N_cA, uint32_t N_rB,
	uint32_t N_cB, uint32_t N_rC)
{
	if (N_cA != N_rB) utilHaltFormat(S_func, SYST_INVL_DIM, (int)N_cA, (int)N_rB);
	if (N_cB != N_rC) utilHaltFormat(S_func, SYST_INVL_DIM, (int)N_cB, (int)N_rC);
}

/* Three-factor product on the pool; B_aligned selects aligned result rows
 * and the paired thread function */
static double** _thr3(const char* S_func, double** Ra_A, uint32_t N_rA,
	uint32_t N_cA, double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC, char B_debug, bool B_aligned)
{
	_check3(S_func, N_cA, N_rB, N_cB, N_rC);
	if (B_debug == 1) {
		exportMatrix(openResult("ma1"), Ra_A, N_rA, N_cA);
		exportMatrix(openResult("ma2"), Ra_B, N_rB, N_cB);
		exportMatrix(openResult("ma3"), Ra_C, N_rC, N_cC);
	}
	double** Ra_res = B_aligned ? _sseEmptyMatrix(N_rA, N_cC) : _newRows(N_rA, N_cC);
	xThrMatJob X_job;
	_setJob(X_job, Ra_res, Ra_A, N_rA, N_cA, Ra_B, N_rB, N_cB, Ra_C, N_rC, N_cC);
	poolRun(B_aligned ? thr_mult3Matrix_arraySSE_AB_C : thr_mult3Matrix_array,
		forAllRow_array, &X_job, NULL, sizeof(uint32_t));
	if (B_debug == 1) exportMatrix(openResult("maR"), Ra_res, N_rA, N_cC);
	return Ra_res;
}

double** multMMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC, char B_debug)
{
	return _thr3("multMMM", Ra_A, N_rA, N_cA, Ra_B, N_rB, N_cB, Ra_C, N_rC,
		N_cC, B_debug, false);
}

double** mult3MatrixSSE(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC, char B_debug)
{
	return _thr3("mult3MatrixSSE", Ra_A, N_rA, N_cA, Ra_B, N_rB, N_cB, Ra_C,
		N_rC, N_cC, B_debug, true);
}

double** mult3MatrixSSE2(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC)
{
	_check3("mult3MatrixSSE2", N_cA, N_rB, N_cB, N_rC);
	/* Cost of (A B) C row by row against that of A (B C) */
	double R_d = (double)N_rA * N_cB * ((double)N_cA + N_cC);
	double R_e = (double)N_cA * N_cC * ((double)N_rA + N_cB);
	if (!(R_d < R_e))
		utilNotice(0, "mult3MatrixSSE2", "Warning, %.2g times inefficient\n", R_d / R_e);
	return _thr3("mult3MatrixSSE2", Ra_A, N_rA, N_cA, Ra_B, N_rB, N_cB, Ra_C,
		N_rC, N_cC, 0, true);
}

double** multMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB)
{
	if (N_cA != N_rB)
		utilHaltFormat("multMM", SYST_INVL_DIM, (int)N_cA, (int)N_rB);
	double** Ra_res = _newRows(N_rA, N_cB);
	for (uint32_t i = 0; i < N_rA; i++) _plainRow(Ra_A[i], N_cA, Ra_B, N_cB, Ra_res[i]);
	return Ra_res;
}

double** multMMt(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB)
{
	if (N_cA != N_cB)
		utilHaltFormat("multMMt", SYST_INVL_DIM, (int)N_cA, (int)N_cB);
	double** Ra_res = _newRows(N_rA, N_rB);
	for (uint32_t i = 0; i < N_rA; i++)
		for (uint32_t j = 0; j < N_rB; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < N_cA; k++) R_s += Ra_A[i][k] * Ra_B[j][k];
			Ra_res[i][j] = R_s;
		}
	return Ra_res;
}

double** _mult2Matrix(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB)
{
	/* _newRows clears the rows before the sums are stored */
	return multMM(Ra_A, N_rA, N_cA, Ra_B, N_rB, N_cB);
}

double** _mult3Matrix(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC)
{
	_check3("_mult3Matrix", N_cA, N_rB, N_cB, N_rC);
	double** Ra_res = _newRows(N_rA, N_cC);
	double* Ra_t = _newRow("_mult3Matrix", N_cB);
	for (uint32_t i = 0; i < N_rA; i++) {
		_plainRow(Ra_A[i], N_cA, Ra_B, N_cB, Ra_t);
		_plainRow(Ra_t, N_cB, Ra_C, N_cC, Ra_res[i]);
	}
	delete[] Ra_t;
	return Ra_res;
}

void getIdentityError(double** Ra_mat, uint32_t N_sz)
{
	double R_min = KORVAN_INF, R_max = -KORVAN_INF;
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t j = 0; j < N_sz; j++) {
			double R_v = Ra_mat[i][j] - (i == j ? 1.0 : 0.0);
			if (R_v < R_min) R_min = R_v;
			if (R_v > R_max) R_max = R_v;
		}
	utilNotice(1, "getIdentityError", "Matrix error is (%g) %g~%g\n",
		fabs(R_min) + fabs(R_max), R_min, R_max);
}

/*
 * Golub-Reinsch decomposition of an m x n matrix (utils/svd.h) with the
 * results in vectors
 */

bool svdcmp(double** a, int m, int n, std::vector<double>& Ra_w,
	std::vector<std::vector<double>>& Ra_v)
{
	if (m == 0)
		utilHalt("svdcmp", "Internal problem in SVD function (no observations left?)");
	Ra_w.assign(n, 0.0);
	Ra_v.assign(n, std::vector<double>(n, 0.0));
	if (n <= 0) return true;
	/* V's rows are the vectors' storage, seen through row pointers */
	std::vector<double*> Ra_vrow(n);
	for (int j = 0; j < n; j++) Ra_vrow[j] = Ra_v[j].data();
	return SingularValueDecomposition(a, m, n, Ra_w.data(), Ra_vrow.data());
}

} // namespace PRAXEL
