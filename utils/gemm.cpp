// Dense matrix products.
//
// Every general product (A B, A'B, A B', their symmetric forms and the
// products with a symmetric operand expanded to full rows) runs on one
// cache-blocked engine (utils/gemm.h): a KC x NC block of B packed into
// NR-column panels, an MC x KC block of A packed into MR-row panels, and an
// MR x NR register kernel (SSE2, AVX2 + FMA or AVX-512 + FMA, chosen at run
// time) updating one tile of the result.  Within a block, each packed A
// panel (MR x KC, first-level cache) meets the B panels of a group of NB
// columns (second-level cache) one after the other, so the tiles of a row
// of tiles are visited left to right and their rows of C stream in order.
// Each kernel loads its tile, adds the block's terms in inner-index order
// and stores it back, so every element is one running sum over the inner
// index: the same for any blocking, any tile and any split of the rows.
// The engine keeps no state between calls.
#include "utils/matop.h"
#include "utils/gemm.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"

#include <immintrin.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* The kernels take 512- and 256-bit vectors only inside their own bodies */
#pragma GCC diagnostic ignored "-Wpsabi"

/* ====================================================== kernel choice */

namespace {

eGemmKind bestKind()
{
	if (__builtin_cpu_supports("avx512f")) return GEMM_AVX512;
	if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return GEMM_AVX2;
	return GEMM_BASE;
}

/* Decided on first use; only the test hook changes it afterwards */
std::atomic<int>& kindSlot()
{
	static std::atomic<int> N_kind((int)bestKind());
	return N_kind;
}

} // namespace

bool gemmKindSupported(eGemmKind X_kind)
{
	static const eGemmKind X_best = bestKind();
	switch (X_kind) {
	case GEMM_BASE:		return true;
	case GEMM_AVX2:		return X_best >= GEMM_AVX2 ||
		(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
	case GEMM_AVX512:	return X_best == GEMM_AVX512;
	}
	return false;
}

eGemmKind gemmKind()
{
	return (eGemmKind)kindSlot().load(std::memory_order_relaxed);
}

eGemmKind gemmForceKind(eGemmKind X_kind)
{
	eGemmKind X_old = gemmKind();
	if (gemmKindSupported(X_kind)) kindSlot().store((int)X_kind);
	return X_old;
}

const char* gemmKindName(eGemmKind X_kind)
{
	switch (X_kind) {
	case GEMM_BASE:		return "SSE2";
	case GEMM_AVX2:		return "AVX2+FMA";
	case GEMM_AVX512:	return "AVX-512+FMA";
	}
	return "?";
}

/* ============================================================ kernels */

namespace {

/* A kernel: C[r][0 .. NR) += sum over p < kc of pa[p MR + r] pb[p NR + c],
 * p in order, for the MR rows given by Ra_crow (each row holds NR readable
 * and writable values) */
typedef void (*tGemmKernel)(uint32_t kc, const double* Ra_pa, const double* Ra_pb,
	double* const* Ra_crow);

/* The register kernel of one instruction set, MR rows x W NV columns (W
 * doubles per vector): the tile in NV vectors per row, and per inner index
 * NV vectors of B and one broadcast value of A per row.  MADD(a, b, c) is
 * c + a b: fused or a product then a sum. */
#define KORVAN_GEMM_KERNEL(NAME, TARGET, VEC, W, LOADU, LOAD, BCAST, MADD, STOREU)	\
template <uint32_t MR, uint32_t NV>												\
TARGET void NAME(uint32_t kc, const double* __restrict Ra_pa,						\
	const double* __restrict Ra_pb, double* const* Ra_crow)							\
{																					\
	VEC X_c[MR][NV];																\
	_Pragma("GCC unroll 16")														\
	for (uint32_t r = 0; r < MR; r++)												\
		_Pragma("GCC unroll 8")														\
		for (uint32_t v = 0; v < NV; v++) X_c[r][v] = LOADU(Ra_crow[r] + W * v);	\
	for (uint32_t p = 0; p < kc; p++) {												\
		VEC X_b[NV];																\
		_Pragma("GCC unroll 8")														\
		for (uint32_t v = 0; v < NV; v++) X_b[v] = LOAD(Ra_pb + W * v);			\
		_Pragma("GCC unroll 16")													\
		for (uint32_t r = 0; r < MR; r++) {											\
			const VEC X_a = BCAST(Ra_pa + r);										\
			_Pragma("GCC unroll 8")													\
			for (uint32_t v = 0; v < NV; v++) X_c[r][v] = MADD(X_a, X_b[v], X_c[r][v]);	\
		}																			\
		Ra_pa += MR;																\
		Ra_pb += W * NV;															\
	}																				\
	_Pragma("GCC unroll 16")														\
	for (uint32_t r = 0; r < MR; r++)												\
		_Pragma("GCC unroll 8")														\
		for (uint32_t v = 0; v < NV; v++) STOREU(Ra_crow[r] + W * v, X_c[r][v]);	\
}

inline __m128d baseBcast(const double* Rp) { return _mm_set1_pd(*Rp); }
inline __m128d baseMadd(__m128d a, __m128d b, __m128d c) { return _mm_add_pd(c, _mm_mul_pd(a, b)); }
__attribute__((target("avx512f"))) inline __m512d avx512Bcast(const double* Rp)
{
	return _mm512_set1_pd(*Rp);
}

/* SSE2: a product, then a sum */
KORVAN_GEMM_KERNEL(kernBase, , __m128d, 2, _mm_loadu_pd, _mm_load_pd, baseBcast, baseMadd,
	_mm_storeu_pd)
/* AVX2 with fused multiply-add */
KORVAN_GEMM_KERNEL(kernAvx2, __attribute__((target("avx2,fma"))), __m256d, 4, _mm256_loadu_pd,
	_mm256_load_pd, _mm256_broadcast_sd, _mm256_fmadd_pd, _mm256_storeu_pd)
/* AVX-512F with fused multiply-add */
KORVAN_GEMM_KERNEL(kernAvx512, __attribute__((target("avx512f"))), __m512d, 8,
	_mm512_loadu_pd, _mm512_load_pd, avx512Bcast, _mm512_fmadd_pd, _mm512_storeu_pd)

#undef KORVAN_GEMM_KERNEL

/* Tile and block sizes of a kind: an MR x KC panel of A stays in the
 * first-level cache while it meets the NB / NR panels of a KC x NB group of
 * B, which stays in the second; MC x KC of A is packed at a time (third
 * level); without a shared packing, B is packed NC columns at a time */
struct xGemmShape {
	uint32_t	MR, NR, KC, MC, NC, NB;
	tGemmKernel	fn;
};

const uint32_t GE_MRMAX = 16, GE_NRMAX = 32;

/* The shape of a kind for a result of N_rows x N_cols: narrow results take
 * a kernel of fewer columns or rows, so that a matrix-vector sized product
 * does not compute mostly padding (the sums are the same) */
const xGemmShape& shapeOf(eGemmKind X_kind, uint32_t N_rows, uint32_t N_cols)
{
	static const xGemmShape Xa_shape[3][4] = {
		{ { 4, 6, 256, 256, 1536, 96, kernBase<4, 3> },
		  { 4, 2, 256, 256, 1536, 96, kernBase<4, 1> },
		  { 2, 6, 256, 256, 1536, 96, kernBase<2, 3> },
		  { 2, 2, 256, 256, 1536, 96, kernBase<2, 1> } },
		{ { 6, 8, 256, 504, 2048, 96, kernAvx2<6, 2> },
		  { 6, 4, 256, 504, 2048, 96, kernAvx2<6, 1> },
		  { 2, 8, 256, 504, 2048, 96, kernAvx2<2, 2> },
		  { 2, 4, 256, 504, 2048, 96, kernAvx2<2, 1> } },
		{ { 8, 24, 256, 504, 2064, 240, kernAvx512<8, 3> },
		  { 8, 8, 256, 504, 2064, 240, kernAvx512<8, 1> },
		  { 4, 24, 256, 504, 2064, 240, kernAvx512<4, 3> },
		  { 4, 8, 256, 504, 2064, 240, kernAvx512<4, 1> } },
	};
	const xGemmShape* Xa = Xa_shape[X_kind];
	bool B_fewCols = N_cols <= Xa[1].NR, B_fewRows = N_rows <= Xa[2].MR;
	return Xa[(B_fewCols ? 1 : 0) + (B_fewRows ? 2 : 0)];
}

/* 64-byte aligned scratch of N_sz doubles inside a block from _sseVector */
struct xPackBuf {
	double* Ra_base;
	double* Ra_p;
	explicit xPackBuf(size_t N_sz) {
		Ra_base = _sseVector((uint32_t)(N_sz + 8));
		Ra_p = (double*)(((uintptr_t)Ra_base + 63) & ~(uintptr_t)63);
	}
	~xPackBuf() { free(Ra_base); }
};

/* Element (i, j) of a symmetric matrix held as lower-triangle rows */
inline double symAt(double** Ra_s, uint32_t i, uint32_t j)
{
	return j <= i ? Ra_s[i][j] : Ra_s[j][i];
}

/* Packs rows [i0, i0 + mc) x inner [p0, p0 + kc) of a matrix M seen
 * through C_op (element (i, p) is M[i][p] for 'n', M[p][i] for 't', the
 * symmetric (i, p) for 's') into W-row panels: panel q, inner p, row r at
 * (q kc + p) W + r; missing rows are 0 */
void packPanels(double** Ra_m, char C_op, uint32_t W, uint32_t i0, uint32_t mc, uint32_t p0,
	uint32_t kc, double* Ra_pack)
{
	for (uint32_t q = 0; q < mc; q += W) {
		double* Ra_dst = Ra_pack + (size_t)q * kc;
		uint32_t N_rows = std::min(W, mc - q);
		if (C_op == 't') {
			/* One contiguous run of M per inner index */
			for (uint32_t p = 0; p < kc; p++) {
				const double* Ra_src = Ra_m[p0 + p] + i0 + q;
				double* d = Ra_dst + (size_t)p * W;
				uint32_t r = 0;
				/* a short run: a loop, not a library call per inner index */
				if (N_rows == W) { for (; r < W; r++) d[r] = Ra_src[r]; continue; }
				for (; r < N_rows; r++) d[r] = Ra_src[r];
				for (; r < W; r++) d[r] = 0.0;
			}
			continue;
		}
		for (uint32_t r = 0; r < W; r++) {
			double* d = Ra_dst + r;
			uint32_t i = i0 + q + r;
			if (r >= N_rows)
				for (uint32_t p = 0; p < kc; p++) d[(size_t)p * W] = 0.0;
			else if (C_op == 's')
				for (uint32_t p = 0; p < kc; p++) d[(size_t)p * W] = symAt(Ra_m, i, p0 + p);
			else {
				const double* Ra_src = Ra_m[i] + p0;
				for (uint32_t p = 0; p < kc; p++) d[(size_t)p * W] = Ra_src[p];
			}
		}
	}
}

/* Rows [i0, i0 + mc) x inner [p0, p0 + kc) of op(A) in MR-row panels */
inline void packA(const xGemmArg& X, uint32_t MR, uint32_t i0, uint32_t mc, uint32_t p0,
	uint32_t kc, double* Ra_pack)
{
	packPanels(X.Ra_a, X.C_opA, MR, i0, mc, p0, kc, Ra_pack);
}

/* Inner [p0, p0 + kc) x columns [j0, j0 + nc) of op(B) in NR-column panels:
 * the columns of op(B) are the rows of its transpose */
inline void packB(const xGemmArg& X, uint32_t NR, uint32_t p0, uint32_t kc, uint32_t j0,
	uint32_t nc, double* Ra_pack)
{
	char C_opT = X.C_opB == 'n' ? 't' : X.C_opB == 't' ? 'n' : 's';
	packPanels(X.Ra_b, C_opT, NR, j0, nc, p0, kc, Ra_pack);
}

/* One MR x NR tile at (i, j) of the result, rows below N_iEnd, columns below
 * N_jEnd, for one inner block */
void gemmTile(const xGemmArg& X, const xGemmShape& K, uint32_t i, uint32_t N_iEnd, uint32_t j,
	uint32_t N_jEnd, uint32_t kc, const double* Ra_pa, const double* Ra_pb)
{
	uint32_t N_rows = std::min(K.MR, N_iEnd - i);
	uint32_t N_cols = std::min(K.NR, N_jEnd - j);
	/* Lower mode: the tile lies above the diagonal */
	if (X.B_lower && j > i + N_rows - 1) return;
	double* Ra_crow[GE_MRMAX] = {};
	if (N_rows == K.MR && N_cols == K.NR && (!X.B_lower || j + K.NR - 1 <= i)) {
		for (uint32_t r = 0; r < K.MR; r++) Ra_crow[r] = X.Ra_c[i + r] + j;
		K.fn(kc, Ra_pa, Ra_pb, Ra_crow);
		return;
	}
	/* Partial tile: through a local copy of the valid elements (the rest
	 * is 0 and never stored) */
	double Ra_tmp[GE_MRMAX][GE_NRMAX];
	for (uint32_t r = 0; r < K.MR; r++) {
		Ra_crow[r] = Ra_tmp[r];
		for (uint32_t c = 0; c < K.NR; c++) {
			bool B_ok = r < N_rows && c < N_cols && (!X.B_lower || j + c <= i + r);
			Ra_tmp[r][c] = B_ok ? X.Ra_c[i + r][j + c] : 0.0;
		}
	}
	K.fn(kc, Ra_pa, Ra_pb, Ra_crow);
	for (uint32_t r = 0; r < N_rows; r++)
		for (uint32_t c = 0; c < N_cols; c++)
			if (!X.B_lower || j + c <= i + r) X.Ra_c[i + r][j + c] = Ra_tmp[r][c];
}

/* Asks for the rows of C of the tile at (i, j) (the one after the tile
 * being computed), so that the kernel finds them in cache */
inline void prefetchTile(const xGemmArg& X, const xGemmShape& K, uint32_t i, uint32_t N_iEnd,
	uint32_t j, uint32_t N_jEnd)
{
	if (i >= N_iEnd) return;
	uint32_t N_rows = std::min(K.MR, N_iEnd - i);
	size_t N_bytes = sizeof(double) * std::min(K.NR, N_jEnd - j);
	for (uint32_t r = 0; r < N_rows; r++) {
		const char* Vp_row = (const char*)(X.Ra_c[i + r] + j);
		for (size_t N_b = 0; N_b < N_bytes + 63; N_b += 64) _mm_prefetch(Vp_row + N_b, _MM_HINT_T0);
	}
}

/* The tiles of result rows [i0, i0 + mc) and columns [j0, j1) for one
 * inner block of kc: A packed from row i0, B's panels from column j0 (the
 * panel of column j at (j - j0) kc); tiles stop at column N_jEnd.  The
 * columns go NB at a time: each panel of A meets the group's panels of B
 * one after the other, so a row of tiles is visited left to right. */
void blockRun(const xGemmArg& X, const xGemmShape& K, uint32_t i0, uint32_t mc, uint32_t j0,
	uint32_t j1, uint32_t N_jEnd, uint32_t kc, const double* Ra_pa, const double* Ra_pb)
{
	for (uint32_t jg = j0; jg < j1; jg += K.NB) {
		uint32_t N_jgEnd = std::min(j1, jg + K.NB);
		for (uint32_t ir = 0; ir < mc; ir += K.MR) {
			uint32_t i = i0 + ir;
			const double* Ra_a = Ra_pa + (size_t)ir * kc;
			for (uint32_t jr = jg; jr < N_jgEnd; jr += K.NR) {
				/* Lower mode: the rest of the row of tiles is above the diagonal */
				if (X.B_lower && jr > i + K.MR - 1) break;
				/* The next tile's part of C, while this one runs */
				if (jr + K.NR < N_jgEnd) prefetchTile(X, K, i, i0 + mc, jr + K.NR, N_jEnd);
				gemmTile(X, K, i, i0 + mc, jr, N_jEnd, kc, Ra_a,
					Ra_pb + (size_t)(jr - j0) * kc);
			}
		}
	}
}

} // namespace

void gemmRows(const xGemmArg& X, uint32_t N_i0, uint32_t N_i1)
{
	N_i1 = std::min(N_i1, X.N_m);
	if (N_i0 >= N_i1 || !X.N_n || !X.N_k) return;
	/* Lower mode: no row of the range reaches columns from N_i1 on */
	uint32_t N_nEnd = X.B_lower ? std::min(X.N_n, N_i1) : X.N_n;
	const xGemmShape& K = shapeOf(gemmKind(), N_i1 - N_i0, N_nEnd);
	uint32_t N_kc = std::min(K.KC, X.N_k);
	uint32_t N_mcMax = std::min(K.MC, (N_i1 - N_i0 + K.MR - 1) / K.MR * K.MR);
	uint32_t N_ncMax = std::min(K.NC, (N_nEnd + K.NR - 1) / K.NR * K.NR);
	xPackBuf X_pa((size_t)N_mcMax * N_kc), X_pb((size_t)N_ncMax * N_kc);
	for (uint32_t j0 = 0; j0 < N_nEnd; j0 += K.NC) {
		uint32_t nc = std::min(K.NC, N_nEnd - j0);
		for (uint32_t p0 = 0; p0 < X.N_k; p0 += K.KC) {
			uint32_t kc = std::min(K.KC, X.N_k - p0);
			packB(X, K.NR, p0, kc, j0, nc, X_pb.Ra_p);
			for (uint32_t i0 = N_i0; i0 < N_i1; i0 += K.MC) {
				uint32_t mc = std::min(K.MC, N_i1 - i0);
				if (X.B_lower && j0 > i0 + mc - 1) continue;
				packA(X, K.MR, i0, mc, p0, kc, X_pa.Ra_p);
				blockRun(X, K, i0, mc, j0, j0 + nc, j0 + nc, kc, X_pa.Ra_p, X_pb.Ra_p);
			}
		}
	}
}

/* The shape of a product whose packed B is shared by every row range */
static const xGemmShape& sharedShape(const xGemmArg& X)
{
	return shapeOf(gemmKind(), X.N_m, X.N_n);
}

uint32_t gemmPanelsB(const xGemmArg& X)
{
	const xGemmShape& K = sharedShape(X);
	return (X.N_n + K.NR - 1) / K.NR;
}

size_t gemmPackedSizeB(const xGemmArg& X)
{
	return (size_t)gemmPanelsB(X) * sharedShape(X).NR * X.N_k;
}

double* gemmPackedAlloc(const xGemmArg& X)
{
	size_t N_bytes = std::max<size_t>(64, gemmPackedSizeB(X) * sizeof(double));
	void* Vp_ret = NULL;
	if (posix_memalign(&Vp_ret, 64, N_bytes) != 0 || !Vp_ret)
		utilHaltFormat("gemmPackedAlloc", FAIL_MEMALLOC,
			N_bytes > (size_t)INT32_MAX ? INT32_MAX : (int)N_bytes, KORVAN_SRCNAME, __LINE__);
	return (double*)Vp_ret;
}

void gemmPackB(const xGemmArg& X, uint32_t N_q0, uint32_t N_q1, double* Ra_packed)
{
	const xGemmShape& K = sharedShape(X);
	size_t N_npad = (size_t)gemmPanelsB(X) * K.NR;
	uint32_t N_j0 = N_q0 * K.NR, N_j1 = std::min(X.N_n, N_q1 * K.NR);
	if (N_j0 >= N_j1) return;
	/* Inner block p0 starts at p0 Npad; its panel q at q NR kc */
	for (uint32_t p0 = 0; p0 < X.N_k; p0 += K.KC) {
		uint32_t kc = std::min(K.KC, X.N_k - p0);
		packB(X, K.NR, p0, kc, N_j0, N_j1 - N_j0, Ra_packed + p0 * N_npad + (size_t)N_j0 * kc);
	}
}

void gemmRowsPacked(const xGemmArg& X, uint32_t N_i0, uint32_t N_i1, const double* Ra_packed)
{
	N_i1 = std::min(N_i1, X.N_m);
	if (N_i0 >= N_i1 || !X.N_n || !X.N_k) return;
	const xGemmShape& K = sharedShape(X);
	size_t N_npad = (size_t)gemmPanelsB(X) * K.NR;
	uint32_t N_kc = std::min(K.KC, X.N_k);
	uint32_t N_mcMax = std::min(K.MC, (N_i1 - N_i0 + K.MR - 1) / K.MR * K.MR);
	xPackBuf X_pa((size_t)N_mcMax * N_kc);
	for (uint32_t p0 = 0; p0 < X.N_k; p0 += K.KC) {
		uint32_t kc = std::min(K.KC, X.N_k - p0);
		const double* Ra_pb = Ra_packed + p0 * N_npad;
		for (uint32_t i0 = N_i0; i0 < N_i1; i0 += K.MC) {
			uint32_t mc = std::min(K.MC, N_i1 - i0);
			/* Lower mode: no row of the block reaches columns from i0 + mc on */
			uint32_t N_nEnd = X.B_lower ? std::min(X.N_n, i0 + mc) : X.N_n;
			packA(X, K.MR, i0, mc, p0, kc, X_pa.Ra_p);
			blockRun(X, K, i0, mc, 0, N_nEnd, X.N_n, kc, X_pa.Ra_p, Ra_pb);
		}
	}
}

namespace {

/* Row means of an r x c product (row sum / c) as a new aligned array */
double* rowMeans(double** Ra_m, uint32_t N_row, uint32_t N_col)
{
	double* Ra_ret = _sseVector(N_row);
	for (uint32_t i = 0; i < N_row; i++)
		Ra_ret[i] = sseVsum(Ra_m[i], N_col) / (double)N_col;
	return Ra_ret;
}

} // namespace

/* ======================================================== A B and A'B */

double** sseMpM(double** A, uint32_t rA, uint32_t cA, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (cA != rB)
		utilHalt("sseMpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)", cA, rB);
	double** Ra_ret = _sseEmptyMatrix(rA, cB);
	xGemmArg X = { A, 'n', B, 'n', rA, cB, cA, Ra_ret, false };
	gemmRun(X);
	if (Rp_means) *Rp_means = rowMeans(Ra_ret, rA, cB);
	return Ra_ret;
}

double** sym_sseMpM(double** A, uint32_t r, uint32_t n, double** B, uint32_t rB, uint32_t c)
{
	if (n != rB)
		utilHalt("sym_sseMpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)", n, rB);
	double** Ra_ret = _sseEmptyMatrix(r, c);
	xGemmArg X = { A, 'n', B, 'n', r, c, n, Ra_ret, true };
	gemmRun(X);
	return Ra_ret;
}

double** sseMtM(double** M, uint32_t r, uint32_t c, double x)
{
	double** Ra_ret = _sseEmptySymMat(c);
	xGemmArg X = { M, 't', M, 'n', c, c, r, Ra_ret, true };
	gemmRun(X);
	if (x != 0.0)
		for (uint32_t i = 0; i < c; i++)
			sseVectorMul(i + 1, Ra_ret[i], x);
	return Ra_ret;
}

double** sseMtM(double** A, uint32_t rA, uint32_t cA, double** B, uint32_t rB, uint32_t cB)
{
	if (rA != rB)
		utilHaltFormat("sseMtM", SYST_INVL_DIM_MSG, "matrix multiplication", rA, rB);
	double** Ra_ret = _sseEmptyMatrix(cA, cB);
	xGemmArg X = { A, 't', B, 'n', cA, cB, rA, Ra_ret, false };
	gemmRun(X);
	return Ra_ret;
}

double** sym_sseMtM(double** A, uint32_t rA, uint32_t cA, double** B, uint32_t rB, uint32_t cB)
{
	if (rA != rB)
		utilHaltFormat("sym_sseMtM", SYST_INVL_DIM_MSG, "matrix multiplication", rA, rB);
	if (cA != cB)
		utilHaltFormat("sym_sseMtM", SYST_INVL_DIM_MSG, "matrix multiplication", cA, cB);
	double** Ra_ret = _sseEmptySymMat(cA);
	xGemmArg X = { A, 't', B, 'n', cA, cA, rA, Ra_ret, true };
	gemmRun(X);
	return Ra_ret;
}

double** sseMtS(double** M, uint32_t r, uint32_t c, double** S, uint32_t n)
{
	if (r != n)
		utilHaltFormat("sseMtS", SYST_INVL_DIM_MSG, "matrix multiplication", r, n);
	double** Ra_ret = _sseEmptyMatrix(c, n);
	xGemmArg X = { M, 't', S, 's', c, n, r, Ra_ret, false };
	gemmRun(X);
	return Ra_ret;
}

/* ============================================================= A B' */

double** sseMpMt(double** A, uint32_t rA, uint32_t c, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (c != cB)
		utilHalt("sseMpMt", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=C(mat2)", c, cB);
	double** Ra_ret = _sseEmptyMatrix(rA, rB);
	xGemmArg X = { A, 'n', B, 't', rA, rB, c, Ra_ret, false };
	gemmRun(X);
	if (Rp_means) {
		double* Ra_m = new double[rA]();
		for (uint32_t i = 0; i < rA; i++) Ra_m[i] = sseVsum(Ra_ret[i], rB) / (double)rB;
		*Rp_means = Ra_m;
	}
	return Ra_ret;
}

double** sseMpMt(double** M, uint32_t r, uint32_t c)
{
	double** Ra_ret = _sseEmptyMatrix(r, r);
	xGemmArg X = { M, 'n', M, 't', r, r, c, Ra_ret, true };
	gemmRun(X);
	/* (i, j) and (j, i) are the same running sum bit for bit */
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < i; j++) Ra_ret[j][i] = Ra_ret[i][j];
	return Ra_ret;
}

double** sym_sseMpMt(double** A, uint32_t r, uint32_t c, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (B) {
		if (c != cB)
			utilHalt("sym_sseMpMt", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=C(mat2)",
				c, cB);
		if (r != rB)
			utilHalt("sym_sseMpMt", "Can't do matrix multplication, R(mat1)=[%u] != [%u]=R(mat2)",
				r, rB);
	} else
		B = A;
	double** Ra_ret = _sseEmptySymMat(r);
	xGemmArg X = { A, 'n', B, 't', r, r, c, Ra_ret, true };
	gemmRun(X);
	if (Rp_means) {
		/* Row means of the full symmetric result */
		double* Ra_m = new double[r]();
		double* Ra_s = sseSsumR(Ra_ret, r);
		for (uint32_t i = 0; i < r; i++) Ra_m[i] = Ra_s[i] / (double)r;
		free(Ra_s);
		*Rp_means = Ra_m;
	}
	return Ra_ret;
}

/* ============================================== sub-block plain loops */

void multMpM(double** A, uint32_t rAe, uint32_t cAe, uint32_t rAs, uint32_t cAs,
	double** B, uint32_t rBe, uint32_t cBe, uint32_t rBs, uint32_t cBs,
	double** C, uint32_t /*rCe*/, uint32_t /*cCe*/, uint32_t rCs, uint32_t cCs)
{
	if (cAe - cAs != rBe - rBs)
		utilHalt("multMpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)",
			cAe - cAs, rBe - rBs);
	uint32_t N_r = rAe - rAs, N_in = cAe - cAs, N_c = cBe - cBs;
	for (uint32_t i = 0; i < N_r; i++) {
		double* Ra_ci = C[rCs + i] + cCs;
		const double* Ra_ai = A[rAs + i] + cAs;
		for (uint32_t j = 0; j < N_in; j++) {
			double R_a = Ra_ai[j];
			const double* Ra_bj = B[rBs + j] + cBs;
			for (uint32_t k = 0; k < N_c; k++) Ra_ci[k] += R_a * Ra_bj[k];
		}
	}
}

void multMpMt(double** A, uint32_t rAe, uint32_t cAe, uint32_t rAs, uint32_t cAs,
	double** B, uint32_t rBe, uint32_t cBe, uint32_t rBs, uint32_t cBs,
	double** C, uint32_t /*rCe*/, uint32_t /*cCe*/, uint32_t rCs, uint32_t cCs,
	double** Rp_means)
{
	if (cAe - cAs != cBe - cBs)
		utilHalt("multMpMt", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=C(mat2)",
			cAe - cAs, cBe - cBs);
	uint32_t N_r = rAe - rAs, N_in = cAe - cAs, N_c = rBe - rBs;
	double* Ra_means = Rp_means ? new double[N_r]() : NULL;
	for (uint32_t i = 0; i < N_r; i++) {
		const double* Ra_ai = A[rAs + i] + cAs;
		double* Ra_ci = C[rCs + i] + cCs;
		for (uint32_t k = 0; k < N_c; k++) {
			const double* Ra_bk = B[rBs + k] + cBs;
			double R_s = 0.0;
			for (uint32_t l = 0; l < N_in; l++) R_s += Ra_ai[l] * Ra_bk[l];
			Ra_ci[k] = R_s;
			if (Ra_means) Ra_means[i] += R_s;
		}
		if (Ra_means) Ra_means[i] /= (double)N_c;
	}
	if (Rp_means) *Rp_means = Ra_means;
}

double** multMpMt(double** A, uint32_t r, uint32_t c, double** B, uint32_t rB, uint32_t cB,
	double** Rp_means)
{
	if (c != cB) utilHalt("multMpMt", "DIMERR");
	double** Ra_ret = _sseMatrix(r, rB);
	multMpMt(A, r, c, 0, 0, B, rB, cB, 0, 0, Ra_ret, r, rB, 0, 0, Rp_means);
	return Ra_ret;
}

double** multMS(double** M, uint32_t r, uint32_t c, double** S, uint32_t n)
{
	if (c != n)
		utilHalt("multMS", "Column size of first matrix [%d] is not match with dimension of "
			"second symmetric matrix [%d]", (int)c, (int)n);
	double** Ra_ret = _sseMatrix(r, n);
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < n; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < n; k++) R_s += M[i][k] * (k >= j ? S[k][j] : S[j][k]);
			Ra_ret[i][j] = R_s;
		}
	return Ra_ret;
}

double** multSMt(double** S, uint32_t n, double** M, uint32_t r, uint32_t c)
{
	if (n != c)
		utilHaltFormat("multSMt", SYST_INVL_DIM_MSG, "matrix multiplication", n, c);
	double** Ra_ret = _sseMatrix(n, r);
	double* Ra_row = _sseVector(n);
	for (uint32_t i = 0; i < n; i++) {
		/* Full row i of S */
		for (uint32_t k = 0; k < n; k++) Ra_row[k] = k <= i ? S[i][k] : S[k][i];
		for (uint32_t j = 0; j < r; j++) {
			double R_s = 0.0;
			for (uint32_t k = 0; k < n; k++) R_s += Ra_row[k] * M[j][k];
			Ra_ret[i][j] = R_s;
		}
	}
	free(Ra_row);
	return Ra_ret;
}

double** multMP(double** M, uint32_t r, uint32_t c, const double* Ra_pVal, uint32_t rP,
	uint32_t cP, const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx)
{
	if (c != rP)
		utilHalt("multMP", "Column size of first matrix [%d] is not match with row size of "
			"second sparase matrix [%d]", (int)c, (int)rP);
	double** Ra_ret = _sseEmptyMatrix(r, cP);
	uint32_t N_start = 0;
	for (uint32_t i = 0; i < rP; i++) {
		for (uint32_t q = N_start; q < Na_rowEnd[i]; q++) {
			uint32_t k = Na_colIdx[q];
			double R_p = Ra_pVal[q];
			for (uint32_t j = 0; j < r; j++) Ra_ret[j][k] += M[j][i] * R_p;
		}
		N_start = Na_rowEnd[i];
	}
	return Ra_ret;
}

/* ====================================================== vector forms */

double* sseVpM(const double* v, uint32_t n, double** M, uint32_t r, uint32_t c,
	double** Rp_mean)
{
	if (n != r)
		utilHalt("sseVpM", "Can't do matrix multplication, C(mat1)=[%u] != [%u]=R(mat2)", n, r);
	double* Ra_ret = _sseEmptyVec(c);
	for (uint32_t i = 0; i < r; i++) sseVpCadd(M[i], v[i], Ra_ret, c);
	if (Rp_mean) {
		double* Ra_m = _sseVector(1);
		Ra_m[0] = sseVsum(Ra_ret, c) / (double)c;
		*Rp_mean = Ra_m;
	}
	return Ra_ret;
}

double* sseMpV(double** M, uint32_t r, uint32_t c, const double* v, double x)
{
	double* Ra_ret = _sseVector(r);
	for (uint32_t i = 0; i < r; i++) Ra_ret[i] = sseVV(M[i], c, v, x);
	return Ra_ret;
}

double* sseMtV(double** M, uint32_t r, uint32_t c, const double* v, uint32_t n)
{
	double* Ra_ret = _sseEmptyVec(c);
	if (n == r)
		for (uint32_t i = 0; i < r; i++) sseVpCadd(M[i], v[i], Ra_ret, c);
	else if (n && n < r && r % n == 0) {
		/* Each vector element serves a run of k consecutive rows */
		uint32_t k = r / n;
		for (uint32_t i = 0; i < r; i++) sseVpCadd(M[i], v[i / k], Ra_ret, c);
	} else if (r && n > r && n % r == 0) {
		/* Each row serves a run of k consecutive vector elements */
		uint32_t k = n / r;
		for (uint32_t i = 0; i < r; i++) {
			double R_s = 0.0;
			for (uint32_t t = 0; t < k; t++) R_s += v[i * k + t];
			sseVpCadd(M[i], R_s, Ra_ret, c);
		}
	} else {
		free(Ra_ret);
		utilHaltFormat("sseMtV", SYST_INVL_DIM_MSG, "matrix-vector multiplication", r, n);
	}
	return Ra_ret;
}

} // namespace PRAXEL
