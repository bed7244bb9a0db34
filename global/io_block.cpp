// Variant blocks, code counting and range jobs (see include/global/io_block.h).
//
// The transpose works on squares of 16 samples x 16 variants: sixteen
// 16-byte loads from consecutive sample rows, four rounds of byte
// interleaving (each round rotates the 8-bit cell address by one bit, so
// four rounds exchange the row and column halves), sixteen aligned 16-byte
// stores into consecutive variant rows.  Edges (fewer than 16 samples left,
// a row end closer than 16 bytes) are copied cell by cell.
#include "global/io_block.h"
#include "utils/fmtfinite.h"
#include "utils/numfmt.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_packed.h"
#include "global/worker.h"
#include "utils/chrom.h"
#include "utils/memmgr.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace PRAXEL {

static void* alignedOrHalt(size_t N_sz, int N_line)
{
	void* Vp = NULL;
	if (posix_memalign(&Vp, 64, N_sz ? N_sz : 64))
		__halt_format("cVariantBlock", FAIL_MEMALLOC_W_SYSMSG, (int)(N_sz > INT32_MAX ? INT32_MAX : N_sz),
			KORVAN_SRCNAME, N_line, strerror(ENOMEM));
	return Vp;
}

uint32_t blockSizeFor(uint32_t N_samp, uint32_t N_cellSz)
{
	size_t N_row = (size_t)(N_samp ? N_samp : 1) * (N_cellSz ? N_cellSz : 1);
	size_t N_b = ((size_t)2 << 20) / N_row;
	N_b &= ~(size_t)15;
	if (N_b < 16) N_b = 16;
	if (N_b > 4096) N_b = 4096;
	return (uint32_t)N_b;
}

cVariantBlock::cVariantBlock(cIO* Cp_IO, uint32_t N_inCap)
	: cVariantBlock(Cp_IO->peekGenotype(), Cp_IO->sizeSample(), Cp_IO->sizeVariant(), N_inCap)
{
	/* The matrix where it is made, else the packed genotypes (a block
	 * never makes the matrix) */
	if (Na_rows) return;
	Xp_pk = Cp_IO->getPackedView();
	if (!Xp_pk) return;
	if (Xp_pk->N_samp != N_samp || Xp_pk->N_vrt != N_vrt)
		__halt("cVariantBlock", "SYSERR: packed genotypes of [%u] samples and [%u] variants, the dataset has "
			"[%u] and [%u]", Xp_pk->N_samp, Xp_pk->N_vrt, N_samp, N_vrt);
	Xp_pk->N_users.fetch_add(1);
}

cVariantBlock::cVariantBlock(uint8_t** Na_mat, uint32_t N_inSamp, uint32_t N_inVrt, uint32_t N_inCap)
	: Na_rows(Na_mat), Xp_pk(NULL), Na_pkRow(NULL), Na_pkTmp(NULL), N_samp(N_inSamp), N_vrt(N_inVrt), N_cap(N_inCap ? N_inCap : 1),
	N_first(0), N_cnt(0), Ra_tile(NULL), Ra_rows(NULL), B_stream(false), N_relFrom(UINT32_MAX)
{
	N_stride = ((size_t)N_samp + 63) & ~(size_t)63;
	if (!N_stride) N_stride = 64;
	N_dstride = ((size_t)N_samp + 7) & ~(size_t)7;
	if (!N_dstride) N_dstride = 8;
	Na_tile = (uint8_t*)alignedOrHalt(N_stride * N_cap, __LINE__);
	memset(Na_tile, 0, N_stride * N_cap);
}

cVariantBlock::cVariantBlock(const xPackedGeno* Xp_packed, const uint32_t* Na_row, uint32_t N_rows,
	uint32_t N_inCap)
	: cVariantBlock((uint8_t**)NULL, N_rows, Xp_packed->N_vrt, N_inCap)
{
	Xp_pk = Xp_packed;
	Xp_pk->N_users.fetch_add(1);
	Na_pkRow = Na_row;
	Na_pkTmp = (uint8_t*)alignedOrHalt(((size_t)Xp_pk->N_samp + 3) / 4 * 4, __LINE__);
}

cVariantBlock::~cVariantBlock()
{
	endPass();
	if (Xp_pk) Xp_pk->N_users.fetch_sub(1);
	free(Na_pkTmp);
	free(Na_tile);
	free(Ra_tile);
	delete[] Ra_rows;
}

void cVariantBlock::endPass()
{
	if (B_stream && Xp_pk && N_relFrom != UINT32_MAX && N_first + N_cnt > N_relFrom)
		releasePackedPages(Xp_pk, N_relFrom, N_first + N_cnt);
	N_relFrom = UINT32_MAX;
}

/* Transposes the 16 x 16 bytes of a[] in place (a[r] byte c -> a[c] byte r) */
static inline void transpose16(__m128i* a)
{
	__m128i b[16];
	for (int N_round = 0; N_round < 4; N_round++) {
		for (int i = 0; i < 8; i++) {
			b[2 * i] = _mm_unpacklo_epi8(a[i], a[i + 8]);
			b[2 * i + 1] = _mm_unpackhi_epi8(a[i], a[i + 8]);
		}
		for (int i = 0; i < 16; i++) a[i] = b[i];
	}
}

void cVariantBlock::load(uint32_t N_v0, uint32_t N_b)
{
	if (N_b > N_cap || (uint64_t)N_v0 + N_b > N_vrt)
		__halt("cVariantBlock::load", "SYSERR: block [%u, +%u) outside the matrix of [%u] variants "
			"or above the capacity [%u]", N_v0, N_b, N_vrt, N_cap);
	/* A dataset of dosage or expression values holds no genotype codes:
	 * its analyses read the values, never a block */
	if (N_b && !Xp_pk && !Na_rows)
		__halt("cVariantBlock::load", "SYSERR: genotype calls read from a dataset that holds none");
	/* Rows that held more variants last time: their padding goes back to 0 */
	for (uint32_t k = N_b; k < N_cnt; k++) memset(Na_tile + N_stride * k, 0, N_samp);
	N_first = N_v0;
	N_cnt = N_b;
	/* An empty block reads no row (a dataset without calls has none) */
	if (!N_b) return;
	if (Xp_pk) {
		/* the row holds N_stride >= (N + 3) / 4 * 4 bytes */
		for (uint32_t k = 0; k < N_b; k++) {
			uint8_t* Na_o = Na_tile + N_stride * k;
			if (!Na_pkRow) { packedDecode(*Xp_pk, N_v0 + k, Na_o); continue; }
			packedDecode(*Xp_pk, N_v0 + k, Na_pkTmp);
			for (uint32_t r = 0; r < N_samp; r++) Na_o[r] = Na_pkTmp[Na_pkRow[r]];
		}
		if (B_stream) {
			/* a step of about 256 KiB behind the loads given back at a time (a
			 * pool thread each holds so much of the file, whatever its size) */
			if (N_relFrom == UINT32_MAX || N_v0 < N_relFrom) N_relFrom = N_v0;
			size_t N_step = ((size_t)256 << 10) / (Xp_pk->N_blk ? Xp_pk->N_blk : 1) + 1;
			if (N_v0 + N_b >= N_relFrom + N_step) {
				releasePackedPages(Xp_pk, N_relFrom, N_v0 + N_b);
				N_relFrom = N_v0 + N_b;
			}
		}
		return;
	}
	size_t N_rowSz = genoRowSize(N_vrt);
	uint32_t N_s16 = N_samp & ~15u;
	/* Sixteen samples at a time, each of their rows read over the whole
	 * block at once (consecutive lines, which the prefetcher follows) */
	for (uint32_t i0 = 0; i0 < N_s16; i0 += 16) {
		for (uint32_t j0 = 0; j0 < N_b; j0 += 16) {
			uint32_t N_w = std::min<uint32_t>(16, N_b - j0);
			size_t N_col = (size_t)N_v0 + j0;
			uint8_t* Na_out = Na_tile + N_stride * j0 + i0;
			/* A 16-byte load stays inside the row's padded length */
			if (N_col + 16 <= N_rowSz) {
				__m128i a[16];
				for (int r = 0; r < 16; r++)
					a[r] = _mm_loadu_si128((const __m128i*)(Na_rows[i0 + r] + N_col));
				transpose16(a);
				for (uint32_t c = 0; c < N_w; c++)
					_mm_store_si128((__m128i*)(Na_out + N_stride * c), a[c]);
			} else
				for (uint32_t r = 0; r < 16; r++) {
					const uint8_t* Na_r = Na_rows[i0 + r] + N_col;
					for (uint32_t c = 0; c < N_w; c++) Na_out[N_stride * c + r] = Na_r[c];
				}
		}
	}
	for (uint32_t i = N_s16; i < N_samp; i++) {
		const uint8_t* Na_r = Na_rows[i] + N_v0;
		for (uint32_t c = 0; c < N_b; c++) Na_tile[N_stride * c + i] = Na_r[c];
	}
}

void cVariantBlock::centre(const double* Ra_freq, char B_std)
{
	if (!Ra_tile) {
		size_t N_sz = sizeof(double) * N_dstride * N_cap;
		Ra_tile = (double*)alignedOrHalt(N_sz, __LINE__);
		memset(Ra_tile, 0, N_sz);
		Ra_rows = new double*[N_cap];
		for (uint32_t k = 0; k < N_cap; k++) Ra_rows[k] = Ra_tile + N_dstride * k;
	}
	for (uint32_t k = 0; k < N_cnt; k++) {
		double p = Ra_freq[N_first + k];
		double R_sd = std::sqrt(2.0 * p * (1.0 - p));
		double R_mul = B_std ? (R_sd > 0 ? 1.0 / R_sd : 0.0) : 1.0;
		/* Value of each code; any other byte is missing */
		double Ra_v[256];
		for (int c = 0; c < 256; c++) Ra_v[c] = 0.0;
		for (int c = 0; c < 3; c++) Ra_v[c] = ((double)c - 2.0 * p) * R_mul;
		const uint8_t* Na_g = codes(k);
		double* Ra_o = Ra_rows[k];
		for (uint32_t i = 0; i < N_samp; i++) Ra_o[i] = Ra_v[Na_g[i]];
	}
}

/*
 * Code counting: per-byte counters (compare masks subtracted: -1 per
 * match) for up to 255 vectors, then summed horizontally with SAD
 */

static inline uint32_t hsum8(__m128i v)
{
	__m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
	return (uint32_t)_mm_cvtsi128_si32(s) + (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(s, 8));
}

template <bool B_mask>
static void countCodesT(const uint8_t* Na_g, const uint8_t* Na_m, size_t N, uint32_t* Na_cnt)
{
	const __m128i X_0 = _mm_setzero_si128(), X_1 = _mm_set1_epi8(1), X_2 = _mm_set1_epi8(2);
	const __m128i X_9 = _mm_set1_epi8((char)KORVAN_MISGENO);
	size_t i = 0, N16 = N & ~(size_t)15;
	while (i < N16) {
		size_t N_end = std::min(N16, i + 255 * 16);
		__m128i a0 = X_0, a1 = X_0, a2 = X_0, a9 = X_0;
		for (; i < N_end; i += 16) {
			__m128i v = _mm_loadu_si128((const __m128i*)(Na_g + i));
			if (B_mask) {
				/* Masked-out bytes become 0xFF, which no code equals */
				__m128i m = _mm_loadu_si128((const __m128i*)(Na_m + i));
				v = _mm_or_si128(v, _mm_andnot_si128(m, _mm_set1_epi8((char)0xFF)));
			}
			a0 = _mm_sub_epi8(a0, _mm_cmpeq_epi8(v, X_0));
			a1 = _mm_sub_epi8(a1, _mm_cmpeq_epi8(v, X_1));
			a2 = _mm_sub_epi8(a2, _mm_cmpeq_epi8(v, X_2));
			a9 = _mm_sub_epi8(a9, _mm_cmpeq_epi8(v, X_9));
		}
		Na_cnt[0] += hsum8(a0);
		Na_cnt[1] += hsum8(a1);
		Na_cnt[2] += hsum8(a2);
		Na_cnt[3] += hsum8(a9);
	}
	for (; i < N; i++) {
		if (B_mask && !Na_m[i]) continue;
		uint8_t g = Na_g[i];
		if (g <= 2) Na_cnt[g]++;
		else if (g == KORVAN_MISGENO) Na_cnt[3]++;
	}
}

/* The same, thirty-two bytes a step, for processors with AVX2; the bytes
 * after the last whole step go through countCodesT */
__attribute__((target("avx2")))
static inline uint32_t hsum8x2(__m256i v)
{
	__m256i s = _mm256_sad_epu8(v, _mm256_setzero_si256());
	__m128i t = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
	return (uint32_t)_mm_cvtsi128_si32(t) + (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(t, 8));
}

template <bool B_mask>
__attribute__((target("avx2")))
static void countCodesAvx2(const uint8_t* Na_g, const uint8_t* Na_m, size_t N, uint32_t* Na_cnt)
{
	const __m256i X_0 = _mm256_setzero_si256(), X_1 = _mm256_set1_epi8(1), X_2 = _mm256_set1_epi8(2);
	const __m256i X_9 = _mm256_set1_epi8((char)KORVAN_MISGENO), X_ff = _mm256_set1_epi8((char)0xFF);
	size_t i = 0, N32 = N & ~(size_t)31;
	while (i < N32) {
		size_t N_end = std::min(N32, i + 255 * 32);
		__m256i a0 = X_0, a1 = X_0, a2 = X_0, a9 = X_0;
		for (; i < N_end; i += 32) {
			__m256i v = _mm256_loadu_si256((const __m256i*)(Na_g + i));
			if (B_mask)
				v = _mm256_or_si256(v, _mm256_andnot_si256(_mm256_loadu_si256((const __m256i*)(Na_m + i)), X_ff));
			a0 = _mm256_sub_epi8(a0, _mm256_cmpeq_epi8(v, X_0));
			a1 = _mm256_sub_epi8(a1, _mm256_cmpeq_epi8(v, X_1));
			a2 = _mm256_sub_epi8(a2, _mm256_cmpeq_epi8(v, X_2));
			a9 = _mm256_sub_epi8(a9, _mm256_cmpeq_epi8(v, X_9));
		}
		Na_cnt[0] += hsum8x2(a0);
		Na_cnt[1] += hsum8x2(a1);
		Na_cnt[2] += hsum8x2(a2);
		Na_cnt[3] += hsum8x2(a9);
	}
	countCodesT<B_mask>(Na_g + N32, B_mask ? Na_m + N32 : NULL, N - N32, Na_cnt);
}

static const bool B_ioAvx2 = __builtin_cpu_supports("avx2");

void countCodes(const uint8_t* Na_g, size_t N, uint32_t* Na_cnt)
{
	if (B_ioAvx2) countCodesAvx2<false>(Na_g, NULL, N, Na_cnt);
	else countCodesT<false>(Na_g, NULL, N, Na_cnt);
}

void countCodesMasked(const uint8_t* Na_g, const uint8_t* Na_mask, size_t N, uint32_t* Na_cnt)
{
	if (B_ioAvx2) countCodesAvx2<true>(Na_g, Na_mask, N, Na_cnt);
	else countCodesT<true>(Na_g, Na_mask, N, Na_cnt);
}

/* One row's N_vec (a multiple of 32) cells added to the 8-bit counters of
 * the codes 0, 1 and 2 (Na_c8 rows of 4096) */
static void columnRowSse2(const uint8_t* Na_r, uint8_t (*Na_c8)[4096], uint32_t N_vec)
{
	const __m128i X_0 = _mm_setzero_si128(), X_1 = _mm_set1_epi8(1), X_2 = _mm_set1_epi8(2);
	for (uint32_t j = 0; j < N_vec; j += 16) {
		__m128i v = _mm_loadu_si128((const __m128i*)(Na_r + j));
		__m128i* Xp0 = (__m128i*)(Na_c8[0] + j);
		__m128i* Xp1 = (__m128i*)(Na_c8[1] + j);
		__m128i* Xp2 = (__m128i*)(Na_c8[2] + j);
		_mm_store_si128(Xp0, _mm_sub_epi8(_mm_load_si128(Xp0), _mm_cmpeq_epi8(v, X_0)));
		_mm_store_si128(Xp1, _mm_sub_epi8(_mm_load_si128(Xp1), _mm_cmpeq_epi8(v, X_1)));
		_mm_store_si128(Xp2, _mm_sub_epi8(_mm_load_si128(Xp2), _mm_cmpeq_epi8(v, X_2)));
	}
}

__attribute__((target("avx2")))
static void columnRowAvx2(const uint8_t* Na_r, uint8_t (*Na_c8)[4096], uint32_t N_vec)
{
	const __m256i X_0 = _mm256_setzero_si256(), X_1 = _mm256_set1_epi8(1), X_2 = _mm256_set1_epi8(2);
	for (uint32_t j = 0; j < N_vec; j += 32) {
		__m256i v = _mm256_loadu_si256((const __m256i*)(Na_r + j));
		__m256i* Xp0 = (__m256i*)(Na_c8[0] + j);
		__m256i* Xp1 = (__m256i*)(Na_c8[1] + j);
		__m256i* Xp2 = (__m256i*)(Na_c8[2] + j);
		_mm256_store_si256(Xp0, _mm256_sub_epi8(_mm256_load_si256(Xp0), _mm256_cmpeq_epi8(v, X_0)));
		_mm256_store_si256(Xp1, _mm256_sub_epi8(_mm256_load_si256(Xp1), _mm256_cmpeq_epi8(v, X_1)));
		_mm256_store_si256(Xp2, _mm256_sub_epi8(_mm256_load_si256(Xp2), _mm256_cmpeq_epi8(v, X_2)));
	}
}

void countColumnCodes(uint8_t* const* Na_rows, uint32_t N_rows, const char* Ba_rowUse, uint32_t N_v0,
	uint32_t N_v1, uint32_t* Na_cnt)
{
	void (*const H_row)(const uint8_t*, uint8_t (*)[4096], uint32_t) =
		B_ioAvx2 ? columnRowAvx2 : columnRowSse2;
	if (N_v1 <= N_v0) return;
	/* Per chunk of W columns: 8-bit counters of the three codes, in the
	 * first-level cache, flushed into the 32-bit totals every 255 rows */
	const uint32_t W = 4096;
	alignas(32) uint8_t Na_c8[3][W];
	for (uint32_t c0 = N_v0; c0 < N_v1; c0 += W) {
		uint32_t N_w = std::min(W, N_v1 - c0), N_vec = N_w & ~31u;
		uint32_t* Np_out = Na_cnt + 3 * (size_t)(c0 - N_v0);
		memset(Na_c8, 0, sizeof(Na_c8));
		uint32_t N_batch = 0;
		auto flush = [&]() {
			for (uint32_t j = 0; j < N_vec; j++)
				for (int c = 0; c < 3; c++) { Np_out[3 * j + c] += Na_c8[c][j]; Na_c8[c][j] = 0; }
			N_batch = 0;
		};
		for (uint32_t i = 0; i < N_rows; i++) {
			if (Ba_rowUse && !Ba_rowUse[i]) continue;
			const uint8_t* Na_r = Na_rows[i] + c0;
			H_row(Na_r, Na_c8, N_vec);
			for (uint32_t j = N_vec; j < N_w; j++)
				if (Na_r[j] < 3) Np_out[3 * j + Na_r[j]]++;
			if (++N_batch == 255) flush();
		}
		flush();
	}
}

void appendf(std::string& S_out, const char* S_fmt, ...)
{
	char S_buf[512];
	va_list H_args;
	va_start(H_args, S_fmt);
	int N = vsnprintf(S_buf, sizeof(S_buf), S_fmt, H_args);
	va_end(H_args);
	if (N < 0) return;
	if ((size_t)N < sizeof(S_buf) && textHasNonFinite(S_buf, (size_t)N)) {
		/* a value that is not finite is written NA */
		va_start(H_args, S_fmt);
		appendFormatNA(S_out, S_fmt, H_args);
		va_end(H_args);
		return;
	}
	if ((size_t)N < sizeof(S_buf)) { S_out.append(S_buf, (size_t)N); return; }
	size_t N_at = S_out.size();
	S_out.resize(N_at + (size_t)N + 1);
	va_start(H_args, S_fmt);
	vsnprintf(&S_out[N_at], (size_t)N + 1, S_fmt, H_args);
	va_end(H_args);
	S_out.resize(N_at + (size_t)N);
	if (textHasNonFinite(S_out.data() + N_at, (size_t)N)) {
		S_out.resize(N_at);
		va_start(H_args, S_fmt);
		appendFormatNA(S_out, S_fmt, H_args);
		va_end(H_args);
	}
}

/*
 * Range jobs
 */

struct xRangeJob {
	uint32_t	N;
	fnRange		H_fn;
	void*		Vp_data;
	int			B_given;
};

static int distRanges(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shareData, uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	xRangeJob* Xp = (xRangeJob*)Vp_shareData;
	switch (N_mode) {
	case DISTCMD_START: Xp->B_given = 0; return 0;
	case DISTCMD_AFTER: case DISTCMD_END: return 0;
	case DISTCMD_FILL: break;
	default: __halt_format("distRanges", SYST_INVL_DISTFUNC_CMD, N_mode);
	}
	if (Xp->B_given) return 0;
	Xp->B_given = 1;
	for (int i = 0; i < N_thread; i++) {
		uint32_t* Np = (uint32_t*)((char*)Vp_thrData + (size_t)i * N_szData);
		Np[0] = (uint32_t)((uint64_t)Xp->N * i / N_thread);
		Np[1] = (uint32_t)((uint64_t)Xp->N * (i + 1) / N_thread);
	}
	return N_thread;
}

static int thrRanges(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_res;
	xRangeJob* Xp = (xRangeJob*)Vp_shared;
	uint32_t* Np = (uint32_t*)Vp_data;
	if (Np[1] > Np[0]) Xp->H_fn(N_idx, Np[0], Np[1], Xp->Vp_data);
	return 0;
}

void runRanges(uint32_t N, fnRange H_fn, void* Vp_data)
{
	if (!N) return;
	cWorker* Cp_w = WORKER();
	if (!usePool(N, 2)) {
		H_fn(0, 0, N, Vp_data);
		return;
	}
	xRangeJob X_job = { N, H_fn, Vp_data, 0 };
	Cp_w->run(thrRanges, distRanges, &X_job, NULL, 2 * sizeof(uint32_t));
}

struct xZeroRows {
	double**	Ra;
	size_t		N_bytes;
};

double** emptyMatrixOnPool(uint32_t N_row, uint32_t N_col)
{
	xZeroRows X = { _sseMatrix(N_row, N_col), sizeof(double) * N_col };
	runRanges(N_row, [](int, uint32_t s, uint32_t e, void* Vp) {
		xZeroRows& Z = *(xZeroRows*)Vp;
		for (uint32_t i = s; i < e; i++) memset(Z.Ra[i], 0, Z.N_bytes);
	}, &X);
	return X.Ra;
}

void appendVariantCols(std::string& S, const xVariant& X_v, bool B_anno, bool B_indel)
{
	/* "%s\t%s\t%d\t%s" without printf, written in place: these columns
	 * lead every row */
	const char* S_chr = getChrName2(X_v.N_chr);
	const size_t N_chr = strlen(S_chr);
	const size_t N_at = S.size();
	S.resize(N_at + N_chr + X_v.S_name.size() + (B_indel ? X_v.S_indel2.size() : 0) +
		(B_anno ? X_v.S_anno.size() : 0) + 32);
	char* p0 = &S[N_at];
	char* p = p0;
	memcpy(p, S_chr, N_chr);
	p += N_chr;
	*p++ = '\t';
	memcpy(p, X_v.S_name.data(), X_v.S_name.size());
	p += X_v.S_name.size();
	*p++ = '\t';
	p = fmtInt(p, (int)X_v.N_pos);
	*p++ = '\t';
	if (B_indel ? X_v.S_indel2.empty() : !X_v.al2) { memcpy(p, "<NA>", 4); p += 4; }
	else if (B_indel) { memcpy(p, X_v.S_indel2.data(), X_v.S_indel2.size()); p += X_v.S_indel2.size(); }
	else *p++ = X_v.al2;
	if (B_anno) {
		*p++ = '\t';
		memcpy(p, X_v.S_anno.data(), X_v.S_anno.size());
		p += X_v.S_anno.size();
	}
	S.resize(N_at + (size_t)(p - p0));
}

} // namespace PRAXEL
