// Dense inverses (see utils/inverse.h): the LU inverse of a symmetric
// matrix with its threaded column solve and pseudo-inverse fallback, the
// sweep-operator inverse, the triangular solvers and Kronecker products.
//
// The LU decomposition builds each row of U and each column of L (kept as a
// row) as a sum of scaled earlier rows, so every pass is contiguous; the
// column solves are two triangular substitutions whose inner products run
// along rows of the LU storage.  Cost: 2/3 n^3 flops for the decomposition
// and 4/3 n^3 for the n solves; with threading asked, the pool splits the
// solves by columns and the contributions of the finished rows to each
// block of the decomposition by pieces of its columns and rows (every
// element receives the same operations in the same order, so the bits do
// not depend on it).
#include "utils/inverse.h"
#include "utils/memmgr.h"
#include "utils/rowops.h"
#include "utils/matop.h"
#include "utils/matwriter.h"
#include "utils/svd.h"
#include "utils/eigen.h"
#include "utils/timer.h"
#include "utils/message.h"
#include "utils/host.h"
#include "utils/pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstring>
#include <mutex>

namespace PRAXEL {

/* ------------------------------------------------------------------ */
/* The generalised-inverse switch and its dump file */

static std::atomic<bool>	B_ginvOn(false);
static std::mutex			H_ginvFile;

void switchOnGinv()
{
	/* Only ever set, from any thread; read once the work is done */
	B_ginvOn.store(true, std::memory_order_release);
}

bool ginvSwitchedOn() { return B_ginvOn.load(std::memory_order_acquire); }

void clearGinvSwitch() { B_ginvOn.store(false, std::memory_order_release); }

void exportGinvFallback(double** Ra_inv, uint32_t N_sz)
{
	std::lock_guard<std::mutex> H_lock(H_ginvFile);
	exportMatrix(openResult("SVD.inv.cor"), Ra_inv, N_sz, N_sz);
}

/* ------------------------------------------------------------------ */
/* The contributions of rows [0, k0) of the decomposition to the block of
 * rows [k0, k1), columns [N_j0, N_j1) only: u(k, j) -= l(k, m) u(m, j)
 * (j >= k) and l(j, k) -= u(m, k) l(j, m) (j > k), in the order of m.
 * Every element receives the same operations however the columns are cut,
 * so a block's columns can be shared between threads. */
struct xLuBlock {
	double**	Ra_LU;
	double**	Ra_LT;
	uint32_t	n, k0, k1;
};

KORVAN_ROWOP void luContribBody(const xLuBlock& X, uint32_t N_j0, uint32_t N_j1,
	uint32_t N_k0, uint32_t N_k1)
{
	for (uint32_t m = 0; m < X.k0; m++) {
		const double* Ra_um = X.Ra_LU[m];
		const double* Ra_lm = X.Ra_LT[m];
		for (uint32_t k = N_k0; k < N_k1; k++) {
			const uint32_t N_u = N_j0 > k ? N_j0 : k;
			const double R_l = Ra_lm[k];
			if (R_l != 0.0 && N_u < N_j1)
				rowAxpy(X.Ra_LU[k] + N_u, Ra_um + N_u, -R_l, N_j1 - N_u);
			const uint32_t N_v = N_j0 > k + 1 ? N_j0 : k + 1;
			const double R_umk = Ra_um[k];
			if (R_umk != 0.0 && N_v < N_j1)
				rowAxpy(X.Ra_LT[k] + N_v, Ra_lm + N_v, -R_umk, N_j1 - N_v);
		}
	}
}

static void luContribBase(const xLuBlock& X, uint32_t N_j0, uint32_t N_j1, uint32_t N_k0,
	uint32_t N_k1)
{
	luContribBody(X, N_j0, N_j1, N_k0, N_k1);
}

__attribute__((target("avx2")))
static void luContribAvx2(const xLuBlock& X, uint32_t N_j0, uint32_t N_j1, uint32_t N_k0,
	uint32_t N_k1)
{
	luContribBody(X, N_j0, N_j1, N_k0, N_k1);
}

static void luContribRange(const xLuBlock& X, uint32_t N_j0, uint32_t N_j1, uint32_t N_k0,
	uint32_t N_k1)
{
	if (rowopsAvx2()) luContribAvx2(X, N_j0, N_j1, N_k0, N_k1);
	else luContribBase(X, N_j0, N_j1, N_k0, N_k1);
}

/* Pieces of the pooled contributions: column ranges of N_LUCOLS times
 * N_LUPARTS parts of the block's rows.  The ranges are wide so that a
 * piece reads long runs of each finished row (narrow ones cost an address
 * translation per row and piece) */
static const uint32_t N_LUCOLS = 1024, N_LUPARTS = 8;

struct xLuJob {
	uint32_t		N_all;		/* pieces (distStrided's record) */
	uint32_t		N_pass;
	const xLuBlock*	Xp;
	uint32_t		N_width;	/* columns per piece */
	uint32_t		N_piece;	/* column ranges */
	uint32_t		N_rowPart;	/* parts of the block's rows */
};

static int luContribThread(int, void* Vp_share, void* Vp_data, void*)
{
	const xLuJob* Xp = (const xLuJob*)Vp_share;
	const uint32_t* Na_slot = (const uint32_t*)Vp_data;
	const xLuBlock& X = *Xp->Xp;
	const uint32_t N_rows = X.k1 - X.k0;
	for (uint32_t c = Na_slot[0]; c < Xp->N_all; c += Na_slot[1]) {
		const uint32_t N_c = c / Xp->N_rowPart, N_r = c % Xp->N_rowPart;
		uint32_t N_j0 = X.k0 + N_c * Xp->N_width;
		uint32_t N_j1 = N_j0 + Xp->N_width < X.n ? N_j0 + Xp->N_width : X.n;
		uint32_t N_k0 = X.k0 + N_rows * N_r / Xp->N_rowPart;
		uint32_t N_k1 = X.k0 + N_rows * (N_r + 1) / Xp->N_rowPart;
		luContribRange(X, N_j0, N_j1, N_k0, N_k1);
	}
	return 0;
}

/* The contributions to a block, in pieces of its columns and rows on the
 * pool when asked and the block is large enough to pay for a job (the cut
 * does not change the bits) */
static void luContrib(const xLuBlock& X, bool B_pool)
{
	const uint32_t N_cols = X.n - X.k0;
	const uint32_t N_W = N_LUCOLS, N_R = N_LUPARTS;
	const uint32_t N_piece = (N_cols + N_W - 1) / N_W;
	if (B_pool && N_piece * N_R > 1 && (uint64_t)X.k0 * N_cols >= ((uint64_t)1 << 16)) {
		xLuJob X_job = { N_piece * N_R, 0, &X, N_W, N_piece, N_R };
		poolRun(luContribThread, distStrided, &X_job, NULL, 2 * sizeof(uint32_t));
	} else
		luContribRange(X, X.k0, X.n, X.k0, X.k1);
}

/* ------------------------------------------------------------------ */
/* LU decomposition of a symmetric matrix, Doolittle order; element (i, j)
 * of the input is read through F.  L is built column by column into the
 * rows of LT (LT[k][j] = l(j, k)) and copied below the diagonal at the end.
 * Returns null (and the notice) on a zero pivot; with B_nanTest, null
 * (without a notice) when a multiplier is not a number. */
template <typename F>
KORVAN_ROWOP double** luDecompBody(uint32_t n, F A, bool B_nanTest, bool B_pool)
{
	if (n == 0) return _sseMatrix(0, 0);
	double** Ra_LU = _sseEmptyMatrix(n, n);
	if (n == 1) {
		Ra_LU[0][0] = A(0, 0);
		return Ra_LU;
	}
	double** Ra_LT = _sseEmptyMatrix(n, n);
	/* Rows are taken in blocks: the contributions of the rows before a block
	 * are added to all its rows in one pass over those rows (each is read
	 * once per block, not once per row), then the block is finished row by
	 * row.  Every element still sums its terms in the order of m. */
	const uint32_t N_B = 32;
	for (uint32_t k0 = 0; k0 < n; k0 += N_B) {
		uint32_t k1 = k0 + N_B < n ? k0 + N_B : n;
		for (uint32_t k = k0; k < k1; k++) {
			double* Ra_u = Ra_LU[k];
			for (uint32_t j = k; j < n; j++) Ra_u[j] = A(k, j);
			if (k + 1 < n) {
				double* Ra_l = Ra_LT[k];
				for (uint32_t j = k + 1; j < n; j++) Ra_l[j] = A(k, j);
			}
		}
		if (k0) {
			xLuBlock X_blk = { Ra_LU, Ra_LT, n, k0, k1 };
			luContrib(X_blk, B_pool);
		}
		for (uint32_t k = k0; k < k1; k++) {
			/* U row k: u(k, j) = a(k, j) - sum_{m<k} l(k, m) u(m, j), j >= k */
			double* Ra_u = Ra_LU[k];
			for (uint32_t m = k0; m < k; m++) {
				double R_l = Ra_LT[m][k];
				if (R_l != 0.0) rowAxpy(Ra_u + k, Ra_LU[m] + k, -R_l, n - k);
			}
			double R_piv = Ra_u[k];
			if (R_piv == 0.0) {
				deallocMatrix(Ra_LU, n, (void*)1);
				deallocMatrix(Ra_LT, n, (void*)1);
				utilNotice(1, "symLUdecomp", "This matrix is singular\n");
				return NULL;
			}
			if (k + 1 == n) break;
			/* L column k: l(j, k) = (a(k, j) - sum_{m<k} u(m, k) l(j, m)) / u(k, k) */
			double* Ra_l = Ra_LT[k];
			for (uint32_t m = k0; m < k; m++) {
				double R_umk = Ra_LU[m][k];
				if (R_umk != 0.0) rowAxpy(Ra_l + k + 1, Ra_LT[m] + k + 1, -R_umk, n - k - 1);
			}
			for (uint32_t j = k + 1; j < n; j++) Ra_l[j] /= R_piv;
		}
	}
	/* the multipliers below the diagonal */
	bool B_nan = false;
	for (uint32_t k = 0; k + 1 < n; k++)
		for (uint32_t j = k + 1; j < n; j++) {
			double R_l = Ra_LT[k][j];
			if (std::isnan(R_l)) B_nan = true;
			Ra_LU[j][k] = R_l;
		}
	deallocMatrix(Ra_LT, n, (void*)1);
	if (B_nanTest && B_nan) {
		deallocMatrix(Ra_LU, n, (void*)1);
		return NULL;
	}
	return Ra_LU;
}

/* The decomposition compiled for the baseline and for AVX2 (same bits) */
template <typename F>
static double** luDecompBase(uint32_t n, F A, bool B_nanTest, bool B_pool)
{
	return luDecompBody(n, A, B_nanTest, B_pool);
}

template <typename F>
__attribute__((target("avx2")))
static double** luDecompAvx2(uint32_t n, F A, bool B_nanTest, bool B_pool)
{
	return luDecompBody(n, A, B_nanTest, B_pool);
}

template <typename F>
static double** luDecomp(uint32_t n, F A, bool B_nanTest, bool B_pool)
{
	return rowopsAvx2() ? luDecompAvx2(n, A, B_nanTest, B_pool) :
		luDecompBase(n, A, B_nanTest, B_pool);
}

static double** symLUdecompOn(double** Ra_A, uint32_t N_sz, bool B_pool)
{
	return luDecomp(N_sz, [Ra_A](uint32_t i, uint32_t j) { return Ra_A[i][j]; }, true, B_pool);
}

static double** SsymLUdecompOn(double** Ra_S, uint32_t N_sz, bool B_pool)
{
	return luDecomp(N_sz, [Ra_S](uint32_t i, uint32_t j) {
		return i >= j ? Ra_S[i][j] : Ra_S[j][i]; }, false, B_pool);
}

double** symLUdecomp(double** Ra_A, uint32_t N_sz)
{
	return symLUdecompOn(Ra_A, N_sz, false);
}

double** SsymLUdecomp(double** Ra_S, uint32_t N_sz)
{
	return SsymLUdecompOn(Ra_S, N_sz, false);
}

void LTsolve(double** Ra_LU, double* Ra_y, uint32_t N_sz, uint32_t N_col)
{
	/* y[j] = [j = i] - sum_{m<j} l(j, m) y[m]; y is 0 before i */
	for (uint32_t j = 0; j < N_sz && j < N_col; j++) Ra_y[j] = 0.0;
	for (uint32_t j = N_col; j < N_sz; j++) {
		double R_s = rowDot(Ra_LU[j] + N_col, Ra_y + N_col, j - N_col);
		Ra_y[j] = (j == N_col ? 1.0 : 0.0) - R_s;
	}
}

int UTsolve(double** Ra_LU, double* Ra_y, uint32_t N_sz, double* Ra_out)
{
	for (int64_t j = (int64_t)N_sz - 1; j >= 0; j--) {
		const double* Ra_r = Ra_LU[j];
		if (Ra_r[j] == 0.0) return -1;
		uint32_t N_rest = N_sz - (uint32_t)j - 1;
		double R_v = (Ra_y[j] - rowDot(Ra_r + j + 1, Ra_y + j + 1, N_rest)) / Ra_r[j];
		Ra_y[j] = R_v;
		Ra_out[j] = R_v;
	}
	return 0;
}

int symLUsolve(double** Ra_LU, uint32_t N_col, double* Ra_out, uint32_t N_sz)
{
	double* Ra_y = _sseVector(N_sz);
	LTsolve(Ra_LU, Ra_y, N_sz, N_col);
	int N_ret = UTsolve(Ra_LU, Ra_y, N_sz, Ra_out);
	free(Ra_y);
	return N_ret;
}

/* Columns handled per pass over the LU storage */
static const uint32_t N_SOLVEBLK = 8;

/* symLUsolve for the columns [N_c0, N_c1) (at most N_SOLVEBLK), column c
 * into Ra_res[c]: one pass over the rows of the LU storage serves every
 * column of the block, each solved with exactly the arithmetic of
 * symLUsolve */
KORVAN_ROWOP void solveBlockBody(double** Ra_LU, uint32_t N_c0, uint32_t N_c1,
	double** Ra_res, uint32_t n)
{
	const uint32_t N_nc = N_c1 - N_c0;
	double* Ra_y[N_SOLVEBLK];
	for (uint32_t c = 0; c < N_nc; c++) {
		Ra_y[c] = _sseVector(n);
		memset(Ra_y[c], 0, sizeof(double) * (N_c0 + c));
	}
	/* forward: y_c = L^-1 e_(c0 + c) */
	for (uint32_t j = N_c0; j < n; j++) {
		const double* Ra_r = Ra_LU[j];
		for (uint32_t c = 0; c < N_nc && N_c0 + c <= j; c++) {
			uint32_t N_i = N_c0 + c;
			Ra_y[c][j] = (j == N_i ? 1.0 : 0.0) - rowDot(Ra_r + N_i, Ra_y[c] + N_i, j - N_i);
		}
	}
	/* back: y_c = U^-1 y_c, written into the result rows */
	for (int64_t j = (int64_t)n - 1; j >= 0; j--) {
		const double* Ra_r = Ra_LU[j];
		const double R_p = Ra_r[j];
		if (R_p == 0.0) break;
		uint32_t N_rest = n - (uint32_t)j - 1;
		for (uint32_t c = 0; c < N_nc; c++) {
			double R_v = (Ra_y[c][j] - rowDot(Ra_r + j + 1, Ra_y[c] + j + 1, N_rest)) / R_p;
			Ra_y[c][j] = R_v;
			Ra_res[N_c0 + c][j] = R_v;
		}
	}
	for (uint32_t c = 0; c < N_nc; c++) free(Ra_y[c]);
}

/* Columns [N_c0, N_c1) in blocks, compiled for the baseline and for AVX2 */
static void solveRangeBase(double** Ra_LU, uint32_t N_c0, uint32_t N_c1, double** Ra_res,
	uint32_t n)
{
	for (uint32_t c = N_c0; c < N_c1; c += N_SOLVEBLK)
		solveBlockBody(Ra_LU, c, c + N_SOLVEBLK < N_c1 ? c + N_SOLVEBLK : N_c1, Ra_res, n);
}

__attribute__((target("avx2")))
static void solveRangeAvx2(double** Ra_LU, uint32_t N_c0, uint32_t N_c1, double** Ra_res,
	uint32_t n)
{
	for (uint32_t c = N_c0; c < N_c1; c += N_SOLVEBLK)
		solveBlockBody(Ra_LU, c, c + N_SOLVEBLK < N_c1 ? c + N_SOLVEBLK : N_c1, Ra_res, n);
}

static void solveRange(double** Ra_LU, uint32_t N_c0, uint32_t N_c1, double** Ra_res,
	uint32_t n)
{
	if (rowopsAvx2()) solveRangeAvx2(Ra_LU, N_c0, N_c1, Ra_res, n);
	else solveRangeBase(Ra_LU, N_c0, N_c1, Ra_res, n);
}

int LUdist(int N_mode, int N_thread, void* Vp_thrData, uint32_t, void* Vp_shareData,
	uint32_t*)
{
	xLUsolve* Xp = (xLUsolve*)Vp_shareData;
	switch (N_mode) {
	case DISTCMD_START:
		Xp->N_pass = 0;
		return 0;
	case DISTCMD_FILL: {
		if (Xp->N_pass++) return 0;
		uint32_t* Na_slot = (uint32_t*)Vp_thrData;
		double R_step = (double)Xp->N_sz / (double)N_thread, R_s = 0.0;
		for (int t = 0; t < N_thread; t++) {
			uint32_t N_start = (uint32_t)(R_s + 0.5);
			R_s += R_step;
			uint32_t N_end = (uint32_t)(R_s + 0.5);
			if (N_end > Xp->N_sz) N_end = Xp->N_sz;
			if (N_start > N_end) N_start = N_end;
			Na_slot[2 * t] = N_start;
			Na_slot[2 * t + 1] = N_end;
		}
		return N_thread;
	}
	case DISTCMD_END:
	case DISTCMD_AFTER:
		return 0;
	default:
		utilHalt("LUdist", "Unsupported distFunc command [%d]", N_mode);
	}
}

int LUsolve(int, void* Vp_shared, void* Vp_data, void*)
{
	xLUsolve* Xp = (xLUsolve*)Vp_shared;
	const uint32_t* Na_slot = (const uint32_t*)Vp_data;
	solveRange(Xp->Ra_LU, Na_slot[0], Na_slot[1], Xp->Ra_res, Xp->N_sz);
	return 0;
}

/* Closed forms of orders 1 and 2; element (i, j) read through F */
template <typename F>
static double** smallInverse(uint32_t n, F A)
{
	if (n == 1) {
		if (A(0, 0) == 0.0) {
			utilNotice(1, "invSymMat", "Matrix is singular\n");
			return NULL;
		}
		double** Ra_ret = _sseMatrix(1, 1);
		Ra_ret[0][0] = 1.0 / A(0, 0);
		return Ra_ret;
	}
	double R_d = A(0, 0) * A(1, 1) - A(1, 0) * A(1, 0);
	if (R_d == 0.0) {
		utilNotice(1, "invSymMat", "Matrix is singular\n");
		return NULL;
	}
	double** Ra_ret = _sseMatrix(2, 2);
	Ra_ret[0][0] = A(1, 1) / R_d;
	Ra_ret[0][1] = Ra_ret[1][0] = -A(1, 0) / R_d;
	Ra_ret[1][1] = A(0, 0) / R_d;
	return Ra_ret;
}

/* The column solve of an LU storage, on the pool when asked and possible */
static double** solveColumns(double** Ra_LU, uint32_t n, char B_thread)
{
	double** Ra_res = _sseMatrix(n, n);
	if (B_thread && usePool()) {
		xLUsolve X_job = { n, Ra_res, Ra_LU, 0 };
		poolRun(LUsolve, LUdist, &X_job, NULL, 2 * sizeof(uint32_t));
	} else
		solveRange(Ra_LU, 0, n, Ra_res, n);
	return Ra_res;
}

/* The fallback: --ginv on, the pseudo-inverse of the full matrix */
static double** ginvFallback(double** Ra_full, uint32_t n, bool B_export)
{
	utilNotice(1, "invSymMat", "Matrix is not invertible so --ginv is used instead\n");
	switchOnGinv();
	double** Ra_res = NULL;
	if (!SVDinverse(Ra_full, n, &Ra_res, NULL))
		utilHalt("invSymMat", "Generalized inverse with SVD failed");
	if (B_export) exportGinvFallback(Ra_res, n);
	return Ra_res;
}

double** invSymMat(double** Ra_A, uint32_t N_sz, char B_thread)
{
	auto F = [Ra_A](uint32_t i, uint32_t j) { return Ra_A[i][j]; };
	if (N_sz == 0) return _sseMatrix(0, 0);
	if (N_sz < 3) return smallInverse(N_sz, F);
	cTimer C_t;
	C_t.start();
	double** Ra_LU = symLUdecompOn(Ra_A, N_sz, B_thread && usePool());
	double** Ra_res;
	if (Ra_LU) {
		Ra_res = solveColumns(Ra_LU, N_sz, B_thread);
		deallocMatrix(Ra_LU, N_sz, (void*)1);
	} else
		Ra_res = ginvFallback(Ra_A, N_sz, true);
	if (C_t.get() >= 1000.0)
		utilVerbose(1, "invSymMat", "solve %s\n", C_t.getReadable());
	return Ra_res;
}

double** SinvSymMat(double** Ra_S, uint32_t N_sz, char B_thread)
{
	auto F = [Ra_S](uint32_t i, uint32_t j) { return i >= j ? Ra_S[i][j] : Ra_S[j][i]; };
	if (N_sz == 0) return _sseMatrix(0, 0);
	if (N_sz < 3) return smallInverse(N_sz, F);
	cTimer C_t;
	C_t.start();
	double** Ra_LU = SsymLUdecompOn(Ra_S, N_sz, B_thread && usePool());
	double** Ra_res;
	if (Ra_LU) {
		Ra_res = solveColumns(Ra_LU, N_sz, B_thread);
		deallocMatrix(Ra_LU, N_sz, (void*)1);
	} else {
		double** Ra_full = sseSym2Mat(Ra_S, N_sz);
		Ra_res = ginvFallback(Ra_full, N_sz, false);
		deallocMatrix(Ra_full, N_sz, (void*)1);
	}
	utilVerbose(1, "SinvSymMat", "solve %s\n", C_t.getReadable());
	return Ra_res;
}

/* ------------------------------------------------------------------ */

double** SO_invMatrix(double** Ra_M, uint32_t N_sz, int N_first, int N_last, double* Rp_det,
	char)
{
	double** Ra_W = _sseMatrix(N_sz, N_sz, Ra_M);
	if (N_last < 0) N_last = (int)N_sz - 1;
	double* Ra_q = _sseVector(N_sz);
	double R_det = 1.0;
	for (int k = N_first < 0 ? 0 : N_first; k <= N_last && k < (int)N_sz; k++) {
		double R_f = Ra_W[k][k];
		if (R_f == 0.0) {
			deallocMatrix(Ra_W, N_sz, (void*)1);
			free(Ra_q);
			utilNotice(1, "SO_invMatrix", "This matrix is singular\n");
			return NULL;
		}
		memcpy(Ra_q, Ra_W[k], sizeof(double) * N_sz);
		for (uint32_t j = 0; j < N_sz; j++) {
			if ((int)j == k) continue;
			double* Ra_r = Ra_W[j];
			double R_jk = Ra_r[k];
			if (R_jk != 0.0) rowAxpy(Ra_r, Ra_q, -R_jk / R_f, N_sz);
			Ra_r[k] = -R_jk / R_f;
		}
		double* Ra_r = Ra_W[k];
		for (uint32_t l = 0; l < N_sz; l++) Ra_r[l] = Ra_q[l] / R_f;
		Ra_r[k] = 1.0 / R_f;
		R_det *= R_f;
	}
	free(Ra_q);
	if (Rp_det) *Rp_det = R_det;
	return Ra_W;
}

double** SO_invMatrix(double** Ra_M, uint32_t N_sz)
{
	return SO_invMatrix(Ra_M, N_sz, 0, -1, NULL, 0);
}

double** SO_invMatrix(double** Ra_M, uint32_t N_sz, double* Rp_det)
{
	return SO_invMatrix(Ra_M, N_sz, 0, -1, Rp_det, 0);
}

double** dbgSO_invMatrix(double** Ra_M, uint32_t N_sz)
{
	return SO_invMatrix(Ra_M, N_sz, 0, -1, NULL, 1);
}

fnInvMatrix getInvMethod()
{
	return static_cast<double** (*)(double**, uint32_t)>(SO_invMatrix);
}

/* ------------------------------------------------------------------ */

double** krnkMM(double** Ra_a, uint32_t N_rA, uint32_t N_cA, double** Ra_b, uint32_t N_rB,
	uint32_t N_cB)
{
	double** Ra_ret = _sseMatrix(N_rA * N_rB, N_cA * N_cB);
	for (uint32_t i = 0; i < N_rA; i++)
		for (uint32_t k = 0; k < N_rB; k++) {
			double* Ra_r = Ra_ret[i * N_rB + k];
			for (uint32_t j = 0; j < N_cA; j++) {
				double R_a = Ra_a[i][j];
				for (uint32_t l = 0; l < N_cB; l++) Ra_r[j * N_cB + l] = R_a * Ra_b[k][l];
			}
		}
	return Ra_ret;
}

double** krnkSS(double** Ra_a, uint32_t N_szA, double** Ra_b, uint32_t N_szB)
{
	return sseSkS(Ra_a, N_szA, Ra_b, N_szB);
}

double** krnkSI(double** Ra_a, uint32_t N_szA, uint32_t N_m)
{
	uint32_t N_sz = N_szA * N_m;
	double** Ra_ret = _sseEmptySymMat(N_sz);
	for (uint32_t i = 0; i < N_szA; i++)
		for (uint32_t j = 0; j <= i; j++)
			for (uint32_t k = 0; k < N_m; k++)
				Ra_ret[i * N_m + k][j * N_m + k] = Ra_a[i][j];
	return Ra_ret;
}

/* ------------------------------------------------------------------ */

double** subsetMatrix(double** Ra_M, uint32_t N_row0, uint32_t N_nrow, uint32_t N_col0,
	uint32_t N_ncol)
{
	double** Ra_ret = allocateMatrix(N_nrow, N_ncol);
	for (uint32_t i = 0; i < N_nrow; i++)
		memcpy(Ra_ret[i], Ra_M[N_row0 + i] + N_col0, sizeof(double) * N_ncol);
	return Ra_ret;
}

double** GJ_invMatrix(double** Ra_M, uint32_t N_sz)
{
	/* [M | I] reduced to [I | M^-1], no pivoting */
	double** Ra_W = _sseMatrix(N_sz, N_sz, Ra_M);
	double** Ra_I = _sseEmptyMatrix(N_sz, N_sz);
	for (uint32_t i = 0; i < N_sz; i++) Ra_I[i][i] = 1.0;
	for (uint32_t k = 0; k < N_sz; k++) {
		if (Ra_W[k][k] == 0.0) {
			deallocMatrix(Ra_W, N_sz, (void*)1);
			deallocMatrix(Ra_I, N_sz, (void*)1);
			return NULL;
		}
		/* normalise every remaining row by its entry in the pivot column */
		for (uint32_t j = k; j < N_sz; j++) {
			double R_p = Ra_W[j][k];
			if (R_p == 0.0) continue;
			for (uint32_t l = 0; l < N_sz; l++) { Ra_W[j][l] /= R_p; Ra_I[j][l] /= R_p; }
		}
		for (uint32_t j = 0; j < N_sz; j++) {
			if (j == k) continue;
			double R_f = Ra_W[j][k];
			if (R_f == 0.0) continue;
			rowAxpy(Ra_W[j], Ra_W[k], -R_f, N_sz);
			rowAxpy(Ra_I[j], Ra_I[k], -R_f, N_sz);
		}
	}
	deallocMatrix(Ra_W, N_sz, (void*)1);
	return Ra_I;
}

double** LUdecomp(double** Ra_M, uint32_t N_sz)
{
	for (uint32_t k = 0; k < N_sz; k++) {
		/* row k of U, then column k of L, in place */
		for (uint32_t j = k; j < N_sz; j++) {
			double R_s = Ra_M[k][j];
			for (uint32_t m = 0; m < k; m++) R_s -= Ra_M[k][m] * Ra_M[m][j];
			Ra_M[k][j] = R_s;
		}
		if (Ra_M[k][k] == 0.0) return NULL;
		for (uint32_t i = k + 1; i < N_sz; i++) {
			double R_s = Ra_M[i][k];
			for (uint32_t m = 0; m < k; m++) R_s -= Ra_M[i][m] * Ra_M[m][k];
			Ra_M[i][k] = R_s / Ra_M[k][k];
		}
	}
	return Ra_M;
}

void LU(double** Ra_M, uint32_t N_sz)
{
	for (uint32_t k = 0; k + 1 < N_sz; k++) {
		double R_p = Ra_M[k][k];
		for (uint32_t i = k + 1; i < N_sz; i++) {
			double R_l = Ra_M[i][k] / R_p;
			Ra_M[i][k] = R_l;
			for (uint32_t j = k + 1; j < N_sz; j++) Ra_M[i][j] -= R_l * Ra_M[k][j];
		}
	}
}

void Unit_Lower_Triangular_Solve(double** Ra_L, const double* Ra_b, double* Ra_x,
	uint32_t N_sz)
{
	for (uint32_t j = 0; j < N_sz; j++)
		Ra_x[j] = Ra_b[j] - rowDot(Ra_L[j], Ra_x, j);
}

void Unit_Lower_Triangular_Solve2(double** Ra_L, uint32_t N_col, double* Ra_x, uint32_t N_sz)
{
	LTsolve(Ra_L, Ra_x, N_sz, N_col);
}

int Upper_Triangular_Solve(double** Ra_U, uint32_t, const double* Ra_b, double* Ra_x,
	uint32_t N_sz, double* Ra_out)
{
	if (Ra_x != Ra_b) memcpy(Ra_x, Ra_b, sizeof(double) * N_sz);
	return UTsolve(Ra_U, Ra_x, N_sz, Ra_out);
}

/* ------------------------------------------------------------------ */
/* Gauss-Jordan with partial pivoting */

bool invGaussJordan(std::vector<double> A, uint32_t K, std::vector<double>& Ra_inv)
{
	Ra_inv.assign((size_t)K * K, 0.0);
	for (uint32_t i = 0; i < K; i++) Ra_inv[i * K + i] = 1.0;
	for (uint32_t c = 0; c < K; c++) {
		uint32_t r = c;
		for (uint32_t i = c + 1; i < K; i++)
			if (fabs(A[i * K + c]) > fabs(A[r * K + c])) r = i;
		if (A[r * K + c] == 0.0 || std::isnan(A[r * K + c])) return false;
		for (uint32_t j = 0; j < K; j++) {
			std::swap(A[c * K + j], A[r * K + j]);
			std::swap(Ra_inv[c * K + j], Ra_inv[r * K + j]);
		}
		double R_p = A[c * K + c];
		for (uint32_t j = 0; j < K; j++) { A[c * K + j] /= R_p; Ra_inv[c * K + j] /= R_p; }
		for (uint32_t i = 0; i < K; i++) {
			if (i == c) continue;
			double R_f = A[i * K + c];
			for (uint32_t j = 0; j < K; j++) {
				A[i * K + j] -= R_f * A[c * K + j];
				Ra_inv[i * K + j] -= R_f * Ra_inv[c * K + j];
			}
		}
	}
	return true;
}

/* ------------------------------------------------------------------ */
/* The pseudo-inverse by eigenvalues */

bool invPseudoEigen(const double* Ra_A, uint32_t p, double* Ra_out, uint32_t* Np_rank)
{
	for (size_t i = 0; i < (size_t)p * p; i++)
		if (!std::isfinite(Ra_A[i])) return false;
	double** Ra_S = _sseSymMat(p);
	for (uint32_t i = 0; i < p; i++) for (uint32_t j = 0; j <= i; j++) Ra_S[i][j] = Ra_A[(size_t)i * p + j];
	double** Ra_vec = NULL;
	char B_ok = 0;
	double* Ra_e = EIGENDECOMPOSITION(Ra_S, (int)p, &B_ok, &Ra_vec, 0, 0);
	deallocMatrix(Ra_S, p, (void*)1);
	if (!Ra_e) return false;
	double R_max = 0.0;
	for (uint32_t c = 0; c < p; c++) R_max = std::max(R_max, Ra_e[c]);
	const double R_thr = R_max * (double)p * std::numeric_limits<double>::epsilon();
	uint32_t N_rank = 0;
	std::fill(Ra_out, Ra_out + (size_t)p * p, 0.0);
	for (uint32_t c = 0; c < p; c++) {
		if (!(Ra_e[c] > R_thr)) continue;
		N_rank++;
		double R_w = 1.0 / Ra_e[c];
		const double* v = Ra_vec[c];
		for (uint32_t i = 0; i < p; i++)
			for (uint32_t j = 0; j < p; j++) Ra_out[(size_t)i * p + j] += v[i] * v[j] * R_w;
	}
	free(Ra_e);
	deallocMatrix(Ra_vec, p, (void*)1);
	*Np_rank = N_rank;
	return N_rank > 0;
}

} // namespace PRAXEL
