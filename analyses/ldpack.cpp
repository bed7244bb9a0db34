// Packed genotypes for pair statistics (see analyses/ldpack.h).
//
// The AND + popcount kernels have an AVX2 form (nibble table look-ups,
// byte sums every vector) and a scalar form with the popcnt instruction;
// the sums of products of covBatch also an AVX-512 form with its 64-bit
// population count; the one the processor supports is chosen once.
#include "analyses/ldpack.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/worker.h"
#include "utils/sysutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace PRAXEL {

/* ---- popcount kernels ---- */

/* Na_out[k] = popcount(A[k] & B[k]) summed over N words, for the K pairs
 * of planes (A[k], B[k]) */
typedef void (*fnAndCount)(const uint64_t* const* Pa, const uint64_t* const* Pb,
	uint32_t K, uint32_t N, uint32_t* Na_out);

__attribute__((target("popcnt")))
static void andCountScalar(const uint64_t* const* Pa, const uint64_t* const* Pb,
	uint32_t K, uint32_t N, uint32_t* Na_out)
{
	for (uint32_t k = 0; k < K; k++) {
		const uint64_t* a = Pa[k];
		const uint64_t* b = Pb[k];
		uint64_t s = 0;
		for (uint32_t w = 0; w < N; w++) s += (uint64_t)__builtin_popcountll(a[w] & b[w]);
		Na_out[k] = (uint32_t)s;
	}
}

__attribute__((target("avx2")))
static inline __m256i popBytes(__m256i v)
{
	const __m256i lut = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,
		0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
	const __m256i lo = _mm256_set1_epi8(0x0f);
	__m256i l = _mm256_shuffle_epi8(lut, _mm256_and_si256(v, lo));
	__m256i h = _mm256_shuffle_epi8(lut, _mm256_and_si256(_mm256_srli_epi16(v, 4), lo));
	return _mm256_add_epi8(l, h);
}

__attribute__((target("avx2")))
static inline uint64_t hsum4(__m256i v)
{
	__m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
	return (uint64_t)_mm_cvtsi128_si64(s) + (uint64_t)_mm_extract_epi64(s, 1);
}

/* N is a multiple of 4 (planes are padded to whole vectors) */
__attribute__((target("avx2")))
static void andCountAvx2(const uint64_t* const* Pa, const uint64_t* const* Pb,
	uint32_t K, uint32_t N, uint32_t* Na_out)
{
	const __m256i z = _mm256_setzero_si256();
	uint32_t k = 0;
	/* Four pairs at a time share the loop */
	for (; k + 4 <= K; k += 4) {
		__m256i s0 = z, s1 = z, s2 = z, s3 = z;
		for (uint32_t w = 0; w < N; w += 4) {
			__m256i c0 = popBytes(_mm256_and_si256(_mm256_loadu_si256((const __m256i*)(Pa[k] + w)),
				_mm256_loadu_si256((const __m256i*)(Pb[k] + w))));
			__m256i c1 = popBytes(_mm256_and_si256(_mm256_loadu_si256((const __m256i*)(Pa[k + 1] + w)),
				_mm256_loadu_si256((const __m256i*)(Pb[k + 1] + w))));
			__m256i c2 = popBytes(_mm256_and_si256(_mm256_loadu_si256((const __m256i*)(Pa[k + 2] + w)),
				_mm256_loadu_si256((const __m256i*)(Pb[k + 2] + w))));
			__m256i c3 = popBytes(_mm256_and_si256(_mm256_loadu_si256((const __m256i*)(Pa[k + 3] + w)),
				_mm256_loadu_si256((const __m256i*)(Pb[k + 3] + w))));
			s0 = _mm256_add_epi64(s0, _mm256_sad_epu8(c0, z));
			s1 = _mm256_add_epi64(s1, _mm256_sad_epu8(c1, z));
			s2 = _mm256_add_epi64(s2, _mm256_sad_epu8(c2, z));
			s3 = _mm256_add_epi64(s3, _mm256_sad_epu8(c3, z));
		}
		Na_out[k] = (uint32_t)hsum4(s0);
		Na_out[k + 1] = (uint32_t)hsum4(s1);
		Na_out[k + 2] = (uint32_t)hsum4(s2);
		Na_out[k + 3] = (uint32_t)hsum4(s3);
	}
	for (; k < K; k++) {
		__m256i s0 = z;
		for (uint32_t w = 0; w < N; w += 4) {
			__m256i c0 = popBytes(_mm256_and_si256(_mm256_loadu_si256((const __m256i*)(Pa[k] + w)),
				_mm256_loadu_si256((const __m256i*)(Pb[k] + w))));
			s0 = _mm256_add_epi64(s0, _mm256_sad_epu8(c0, z));
		}
		Na_out[k] = (uint32_t)hsum4(s0);
	}
}

/* sum of x_a x_b over the samples of two variants without missing
 * genotypes: c11 + 2 (c12 + c21) + 4 c22 in one pass, the weighted byte
 * counts (at most 72 a byte) summed before one horizontal add */
__attribute__((target("avx2")))
static uint64_t crossAvx2(const uint64_t* a1, const uint64_t* a2, const uint64_t* b1, const uint64_t* b2, uint32_t N)
{
	const __m256i z = _mm256_setzero_si256();
	__m256i s = z;
	for (uint32_t w = 0; w < N; w += 4) {
		__m256i x1 = _mm256_loadu_si256((const __m256i*)(a1 + w)), x2 = _mm256_loadu_si256((const __m256i*)(a2 + w));
		__m256i y1 = _mm256_loadu_si256((const __m256i*)(b1 + w)), y2 = _mm256_loadu_si256((const __m256i*)(b2 + w));
		__m256i c11 = popBytes(_mm256_and_si256(x1, y1));
		__m256i c12 = popBytes(_mm256_and_si256(x1, y2));
		__m256i c21 = popBytes(_mm256_and_si256(x2, y1));
		__m256i c22 = popBytes(_mm256_and_si256(x2, y2));
		__m256i m = _mm256_add_epi8(c12, c21);
		m = _mm256_add_epi8(m, m);
		__m256i q = _mm256_add_epi8(c22, c22);
		q = _mm256_add_epi8(q, q);
		s = _mm256_add_epi64(s, _mm256_sad_epu8(_mm256_add_epi8(_mm256_add_epi8(c11, m), q), z));
	}
	return hsum4(s);
}

static fnAndCount andCount()
{
	static const fnAndCount H = __builtin_cpu_supports("avx2") ? andCountAvx2 : andCountScalar;
	return H;
}

/* ---- packing ---- */

struct xPackJob {
	cLdPack*				Cp_pack;
	const uint32_t*			Na_vrt;		/* slot k's dataset variant; NULL: k itself */
	std::vector<std::vector<std::pair<uint32_t, size_t>>> Xa_nm;	/* per thread: slot, offset */
};

/* The even bits of x (fields' low bits) moved together into the low 32 */
static inline uint64_t evenBits(uint64_t x)
{
	x &= 0x5555555555555555ULL;
	x = (x | (x >> 1)) & 0x3333333333333333ULL;
	x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0FULL;
	x = (x | (x >> 4)) & 0x00FF00FF00FF00FFULL;
	x = (x | (x >> 8)) & 0x0000FFFF0000FFFFULL;
	x = (x | (x >> 16)) & 0x00000000FFFFFFFFULL;
	return x;
}

/* The planes of the variants [N_s, N_e) straight from the packed two-bit
 * fields (every sample kept): per 64 samples the fields' low and high bits
 * give the heterozygotes (10), the missing calls (01) and the two
 * homozygotes (00 and 11, which of them carries two counted alleles being
 * the variant's swap flag), the planes the byte codes would give */
struct xPlaneOut {
	uint64_t*	Na_planes;	/* two planes of N_w words per variant */
	uint32_t	N_w;
	uint32_t*	Na_cnt1;
	uint32_t*	Na_cnt2;
	uint32_t*	Na_cntN;
};

static inline __attribute__((always_inline)) void packFromFields(const xPlaneOut& P, const xPackedGeno& X_pk, uint32_t N, uint32_t N_s, uint32_t N_e,
	const uint32_t* Na_vrt, std::vector<uint64_t>& Na_nm, std::vector<std::pair<uint32_t, size_t>>& Xa_nm,
	std::vector<uint64_t>& Na_p)
{
	uint32_t N_w = P.N_w;
	uint32_t N_used = (N + 63) >> 6;
	for (uint32_t v = N_s; v < N_e; v++) {
		uint32_t N_d = Na_vrt ? Na_vrt[v] : v;
		const uint8_t* Na_b = X_pk.Na + (size_t)N_d * X_pk.N_blk;
		bool B_swap = X_pk.Ba_swap[N_d] != 0;
		uint64_t* Na_1 = P.Na_planes + (size_t)v * 2 * N_w;
		uint64_t* Na_2 = Na_1 + N_w;
		uint32_t N_miss = 0, N_1 = 0, N_2 = 0;
		for (uint32_t w = 0; w < N_used; w++) {
			/* 64 samples: 16 bytes of fields, fewer at the end */
			uint64_t Na_f[2] = { 0, 0 };
			size_t N_off = (size_t)w * 16;
			size_t N_have = std::min<size_t>(16, X_pk.N_blk - N_off);
			memcpy(Na_f, Na_b + N_off, N_have);
			uint64_t lo = evenBits(Na_f[0]) | (evenBits(Na_f[1]) << 32);
			uint64_t hi = evenBits(Na_f[0] >> 1) | (evenBits(Na_f[1] >> 1) << 32);
			uint64_t R_mask = (w + 1 < N_used || !(N & 63)) ? ~0ULL : ((1ULL << (N & 63)) - 1);
			uint64_t w1 = hi & ~lo & R_mask;
			uint64_t w2 = (B_swap ? (lo & hi) : ~(lo | hi)) & R_mask;
			uint64_t wm = lo & ~hi & R_mask;
			Na_1[w] = w1;
			Na_2[w] = w2;
			Na_p[w] = ~wm & R_mask;
			N_miss += (uint32_t)__builtin_popcountll(wm);
			N_1 += (uint32_t)__builtin_popcountll(w1);
			N_2 += (uint32_t)__builtin_popcountll(w2);
		}
		for (uint32_t w = N_used; w < N_w; w++) Na_1[w] = Na_2[w] = Na_p[w] = 0;
		P.Na_cnt1[v] = N_1;
		P.Na_cnt2[v] = N_2;
		P.Na_cntN[v] = N - N_miss;
		if (N_miss) {
			Xa_nm.push_back(std::make_pair(v, Na_nm.size()));
			Na_nm.insert(Na_nm.end(), Na_p.begin(), Na_p.end());
		}
	}
}

KORVAN_POPCNT_CLONES
void packRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xPackJob& X = *(xPackJob*)Vp;
	cLdPack& P = *X.Cp_pack;
	cIO* Cp_IO = P.Cp_IO;
	const std::vector<uint32_t>& Na_sel = P.Na_sel;
	uint32_t N_all = Cp_IO->sizeSample();
	uint32_t N_w = P.N_word;
	std::vector<uint64_t>& Na_nm = P.Na_nmStore[N_thr];
	std::vector<uint8_t> Na_sub(Na_sel.size() + 64, 0);
	std::vector<uint64_t> Na_p(N_w);
	/* the block holds the packed store for the time it is read; the
	 * planes made straight from its fields need no tile of codes (a tile
	 * at every repack would be memory the allocator keeps per thread) */
	const xPackedGeno* Xp_peek = Cp_IO->getPacked();
	bool B_fields = Xp_peek && Na_sel.empty() && Xp_peek->N_samp == N_all && N_all;
	cVariantBlock C_b(Cp_IO, B_fields ? 1 : KORVAN_VBLOCK);
	const xPackedGeno* Xp_pk = Cp_IO->getPacked();
	if (B_fields && Xp_pk) {
		xPlaneOut X_o = { P.Na_planes, P.N_word, P.Na_cnt1.data(), P.Na_cnt2.data(), P.Na_cntN.data() };
		packFromFields(X_o, *Xp_pk, N_all, N_s, N_e, X.Na_vrt, Na_nm, X.Xa_nm[N_thr], Na_p);
		return;
	}
	/* slots in runs of consecutive dataset variants, a block at a time */
	for (uint32_t v0 = N_s; v0 < N_e; ) {
		uint32_t N_d0 = X.Na_vrt ? X.Na_vrt[v0] : v0;
		uint32_t N_run = 1;
		while (v0 + N_run < N_e && N_run < C_b.capacity() &&
			(X.Na_vrt ? X.Na_vrt[v0 + N_run] : v0 + N_run) == N_d0 + N_run) N_run++;
		C_b.load(N_d0, N_run);
		for (uint32_t k = 0; k < C_b.size(); k++) {
			uint32_t v = v0 + k;
			const uint8_t* Na_g = C_b.codes(k);
			uint32_t N = N_all;
			if (!Na_sel.empty()) {
				N = (uint32_t)Na_sel.size();
				for (uint32_t i = 0; i < N; i++) Na_sub[i] = Na_g[Na_sel[i]];
				Na_g = Na_sub.data();
			}
			uint64_t* Na_1 = P.Na_planes + (size_t)v * 2 * N_w;
			uint64_t* Na_2 = Na_1 + N_w;
			memset(Na_p.data(), 0, N_w * sizeof(uint64_t));
			const __m128i e1 = _mm_set1_epi8(1), e2 = _mm_set1_epi8(2), em = _mm_set1_epi8((char)KORVAN_MISGENO);
			uint32_t N_miss = 0, N_1 = 0, N_2 = 0;
			uint32_t i = 0;
			/* 64 samples a word, 16 by movemask */
			for (; i + 64 <= N; i += 64) {
				uint64_t w1 = 0, w2 = 0, wm = 0;
				for (int q = 0; q < 4; q++) {
					__m128i g = _mm_loadu_si128((const __m128i*)(Na_g + i + 16 * q));
					w1 |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(g, e1)) << (16 * q);
					w2 |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(g, e2)) << (16 * q);
					wm |= (uint64_t)(uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(g, em)) << (16 * q);
				}
				Na_1[i >> 6] = w1;
				Na_2[i >> 6] = w2;
				Na_p[i >> 6] = ~wm;
				N_miss += (uint32_t)__builtin_popcountll(wm);
				N_1 += (uint32_t)__builtin_popcountll(w1);
				N_2 += (uint32_t)__builtin_popcountll(w2);
			}
			if (i < N) {
				uint64_t w1 = 0, w2 = 0, wp = 0;
				for (uint32_t j = i; j < N; j++) {
					uint64_t b = (uint64_t)1 << (j - i);
					if (Na_g[j] == 1) { w1 |= b; N_1++; }
					else if (Na_g[j] == 2) { w2 |= b; N_2++; }
					if (Na_g[j] == KORVAN_MISGENO) N_miss++;
					else wp |= b;
				}
				Na_1[i >> 6] = w1;
				Na_2[i >> 6] = w2;
				Na_p[i >> 6] = wp;
			}
			for (uint32_t w = (N + 63) >> 6; w < N_w; w++) Na_1[w] = Na_2[w] = 0;
			P.Na_cnt1[v] = N_1;
			P.Na_cnt2[v] = N_2;
			P.Na_cntN[v] = N - N_miss;
			if (N_miss) {
				X.Xa_nm[N_thr].push_back(std::make_pair(v, Na_nm.size()));
				Na_nm.insert(Na_nm.end(), Na_p.begin(), Na_p.end());
			}
		}
		v0 += N_run;
	}
}

void cLdPack::_select(const char* Ba_mask)
{
	uint32_t N_all = Cp_IO->sizeSample();
	Na_sel.clear();
	if (Ba_mask) {
		for (uint32_t i = 0; i < N_all; i++) if (Ba_mask[i]) Na_sel.push_back(i);
		if (Na_sel.size() == N_all) Na_sel.clear();
		N_samp = Na_sel.empty() && N_all ? N_all : (uint32_t)Na_sel.size();
	} else N_samp = N_all;
	N_word = ((N_samp + 255) / 256) * 4;
	if (!N_word) N_word = 4;
	Na_all.assign(N_word, 0);
	for (uint32_t i = 0; i < N_samp; i++) Na_all[i >> 6] |= (uint64_t)1 << (i & 63);
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	Na_nmStore.assign(N_thr, std::vector<uint64_t>());
}

void cLdPack::_alloc(uint32_t N_slots)
{
	N_cap = N_slots;
	/* Zero until written, on huge pages: the packing writes every word of
	 * every plane it fills, the four after the last stay zero */
	N_planeSz = ((size_t)N_cap * 2 * N_word + 4) * sizeof(uint64_t);
	Na_planes = (uint64_t*)allocHugeBuffer(N_planeSz);
	if (!Na_planes)
		__halt_format("cLdPack", FAIL_MEMALLOC, (int)std::min<size_t>(N_planeSz, INT32_MAX), KORVAN_SRCNAME,
			__LINE__);
	Pa_nm.assign(N_cap, nullptr);
	Na_cnt1.assign(N_cap, 0);
	Na_cnt2.assign(N_cap, 0);
	Na_cntN.assign(N_cap, 0);
}

void cLdPack::_fill(const uint32_t* Na_vrt, uint32_t N)
{
	N_vrt = N;
	for (auto& V : Na_nmStore) V.clear();
	std::fill(Pa_nm.begin(), Pa_nm.begin() + N, nullptr);
	xPackJob X;
	X.Cp_pack = this;
	X.Na_vrt = Na_vrt;
	X.Xa_nm.assign(Na_nmStore.size(), {});
	if (N && N_samp && Cp_IO->hasGenotypes()) runRanges(N, packRange, &X);
	/* Plane addresses once every thread's store is complete */
	for (size_t t = 0; t < Na_nmStore.size(); t++)
		for (auto& P : X.Xa_nm[t]) Pa_nm[P.first] = Na_nmStore[t].data() + P.second;
}

cLdPack::cLdPack(cIO* Cp_inpIO, const char* Ba_mask) : Cp_IO(Cp_inpIO)
{
	_select(Ba_mask);
	_alloc(Cp_IO->sizeVariant());
	_fill(NULL, N_cap);
}

cLdPack::cLdPack(cIO* Cp_inpIO, const char* Ba_mask, uint32_t N_slots) : N_vrt(0), Cp_IO(Cp_inpIO)
{
	_select(Ba_mask);
	_alloc(N_slots);
}

void cLdPack::repack(const uint32_t* Na_vrt, uint32_t N)
{
	if (N > N_cap) __halt("cLdPack::repack", "[%u] variants do not fit [%u] slots", N, N_cap);
	_fill(Na_vrt, N);
}

cLdPack::~cLdPack()
{
	freeHugeBuffer(Na_planes, N_planeSz);
}

void cLdPack::table(uint32_t a, uint32_t b, xPairTable& X_t) const
{
	const uint64_t* pa = Pa_nm[a];
	const uint64_t* pb = Pa_nm[b];
	const uint64_t* Pa[9];
	const uint64_t* Pb[9];
	uint32_t K = 4;
	Pa[0] = ones(a); Pb[0] = ones(b);
	Pa[1] = ones(a); Pb[1] = twos(b);
	Pa[2] = twos(a); Pb[2] = ones(b);
	Pa[3] = twos(a); Pb[3] = twos(b);
	uint32_t c[9];
	uint32_t A1, A2, B1, B2, M;
	if (!pa && !pb) {
		andCount()(Pa, Pb, K, N_word, c);
		A1 = Na_cnt1[a]; A2 = Na_cnt2[a]; B1 = Na_cnt1[b]; B2 = Na_cnt2[b]; M = N_samp;
	} else {
		const uint64_t* qa = pa ? pa : Na_all.data();
		const uint64_t* qb = pb ? pb : Na_all.data();
		Pa[4] = ones(a); Pb[4] = qb;
		Pa[5] = twos(a); Pb[5] = qb;
		Pa[6] = qa; Pb[6] = ones(b);
		Pa[7] = qa; Pb[7] = twos(b);
		Pa[8] = qa; Pb[8] = qb;
		K = 9;
		andCount()(Pa, Pb, K, N_word, c);
		A1 = c[4]; A2 = c[5]; B1 = c[6]; B2 = c[7]; M = c[8];
	}
	X_t.n[1][1] = c[0]; X_t.n[1][2] = c[1]; X_t.n[2][1] = c[2]; X_t.n[2][2] = c[3];
	X_t.n[1][0] = A1 - c[0] - c[1];
	X_t.n[2][0] = A2 - c[2] - c[3];
	X_t.n[0][1] = B1 - c[0] - c[2];
	X_t.n[0][2] = B2 - c[1] - c[3];
	X_t.n[0][0] = M - A1 - A2 - X_t.n[0][1] - X_t.n[0][2];
	X_t.N_tot = M;
}

/* Sums of a table: n, sx, sy, sxx, syy, sxy; whole numbers below 2^36,
 * summed exactly in integers (the values the sums of reals give) */
static void tableSums(const xPairTable& X_t, double* R)
{
	const uint32_t (*c)[3] = X_t.n;
	uint64_t r1 = (uint64_t)c[1][0] + c[1][1] + c[1][2], r2 = (uint64_t)c[2][0] + c[2][1] + c[2][2];
	uint64_t k1 = (uint64_t)c[0][1] + c[1][1] + c[2][1], k2 = (uint64_t)c[0][2] + c[1][2] + c[2][2];
	uint64_t sxy = (uint64_t)c[1][1] + 2 * ((uint64_t)c[1][2] + c[2][1]) + 4 * (uint64_t)c[2][2];
	R[0] = X_t.N_tot;
	R[1] = (double)(r1 + 2 * r2);
	R[2] = (double)(k1 + 2 * k2);
	R[3] = (double)(r1 + 4 * r2);
	R[4] = (double)(k1 + 4 * k2);
	R[5] = (double)sxy;
}

double cLdPack::cov(uint32_t a, uint32_t b) const
{
	static const bool B_avx2 = __builtin_cpu_supports("avx2");
	if (B_avx2 && !Pa_nm[a] && !Pa_nm[b]) {
		double n = N_samp;
		if (n < 2) return 0.0;
		double sxy = (double)crossAvx2(ones(a), twos(a), ones(b), twos(b), N_word);
		double sx = (double)Na_cnt1[a] + 2.0 * Na_cnt2[a], sy = (double)Na_cnt1[b] + 2.0 * Na_cnt2[b];
		return (sxy - sx * sy / n) / n;
	}
	xPairTable X_t;
	table(a, b, X_t);
	double R[6];
	tableSums(X_t, R);
	if (R[0] < 2) return 0.0;
	return (R[5] - R[1] * R[2] / R[0]) / R[0];
}

/* r from the sums of its table */
static double sumsR(const double* R)
{
	double n = R[0];
	if (n == 0) return KORVAN_NAN;
	double vx = n * R[3] - R[1] * R[1], vy = n * R[4] - R[2] * R[2];
	return (n * R[5] - R[1] * R[2]) / (sqrt(vx) * sqrt(vy));
}

double tableR(const xPairTable& X_t)
{
	double R[6];
	tableSums(X_t, R);
	return sumsR(R);
}

/* The haplotype frequencies at h11 = x and fixed allele frequencies (q1,
 * q2 of allele 1), negative ones taken as 0, and the probability h11 h22 +
 * h12 h21 of a double heterozygote; true when the log-likelihood below is
 * finite: no counted haplotype of frequency 0, no undefined frequency, a
 * positive double heterozygote probability (its logs are finite then, and
 * so is their sum: each term is at least -745 times a count) */
static bool hapFreqs(double x, const double* f, double q1, double q2, double* h, double* Rp_dh)
{
	h[0] = x; h[1] = q1 - x; h[2] = q2 - x; h[3] = 1 - q1 - q2 + x;
	bool B_fin = true;
	for (int i = 0; i < 4; i++) {
		if (h[i] < 0) h[i] = 0;
		if (std::isnan(h[i]) || (f[i] > 0 && h[i] == 0)) B_fin = false;
	}
	*Rp_dh = h[0] * h[3] + h[1] * h[2];
	return B_fin && *Rp_dh > 0;
}

/* Log-likelihood of the haplotype frequency x = h11 at fixed allele
 * frequencies with double heterozygotes present (dh > 0): the
 * unambiguous haplotype counts f and the dh double heterozygotes, whose
 * two phases have probability h11 h22 + h12 h21.  A zero count
 * contributes nothing (0 log 0 = 0); -inf where hapFreqs() is false (a
 * log of 0, or an undefined sum) */
static double hapLogL(double x, const double* f, double dh, double q1, double q2)
{
	double h[4], R_dh;
	if (!hapFreqs(x, f, q1, q2, h, &R_dh)) return -HUGE_VAL;
	double l = 0;
	for (int i = 0; i < 4; i++)
		if (f[i] > 0) l += f[i] * log(h[i]);
	return l + dh * log(R_dh);
}

/* The root of the cubic c in [a, b], where c(a) and c(b) differ in sign
 * (or one is 0): Newton steps kept inside the bracket, bisection when a
 * step leaves it */
static double cubicRoot(const double* c, double a, double b)
{
	auto val = [c](double x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; };
	double fa = val(a), fb = val(b);
	if (fa == 0) return a;
	if (fb == 0) return b;
	if (fa > 0) std::swap(a, b);	/* c(a) < 0 < c(b) from here on */
	double x = 0.5 * (a + b);
	for (int it = 0; it < 100; it++) {
		double fx = val(x);
		if (fx == 0) return x;
		if (fx < 0) a = x;
		else b = x;
		double d = (3 * c[3] * x + 2 * c[2]) * x + c[1];
		double xn = d != 0 ? x - fx / d : 0.5 * (a + b);
		if (!((xn > a && xn < b) || (xn < a && xn > b))) xn = 0.5 * (a + b);
		if (xn == x || fabs(xn - x) <= 1e-15 * fabs(x) + 1e-300) return xn;
		x = xn;
	}
	return x;
}

/* D' from a table and its sums */
static double sumsDprime(const xPairTable& X_t, const double* R, char* Bp_conv)
{
	const uint32_t (*n)[3] = X_t.n;
	double m = X_t.N_tot;
	if (Bp_conv) *Bp_conv = 0;
	/* Degenerate tables (no sample, a variant without variation) have no
	 * disequilibrium: the genotype correlation is not defined either */
	double m1 = R[1] / m, m2 = R[2] / m;
	double s1 = R[3] / m - m1 * m1, s2 = R[4] / m - m2 * m2;
	if (!(m > 0) || !(s1 > 0) || !(s2 > 0)) return KORVAN_NAN;
	/* Haplotype counts of every genotype pair except the double
	 * heterozygote: h11, h12, h21, h22 (allele 1 is the uncounted one) */
	double f[4] = { 2.0 * n[0][0] + n[0][1] + n[1][0], (double)n[0][1] + 2.0 * n[0][2] + n[1][2],
		(double)n[1][0] + 2.0 * n[2][0] + n[2][1], (double)n[1][2] + n[2][1] + 2.0 * n[2][2] };
	double dh = n[1][1], T = 2 * m;
	/* Allele-1 frequencies do not depend on the phase */
	double q1 = (f[0] + f[1] + dh) / T, q2 = (f[0] + f[2] + dh) / T;
	double x;
	if (dh == 0) x = f[0] / T;
	else {
		/* The maximum of the likelihood in h11 over its feasible range:
		 * stationary points solve the cubic
		 *   (T x - f11)(h11 h22 + h12 h21) - dh h11 h22 = 0,
		 * the ends of the range are candidates too.  Solved directly,
		 * since the EM crawls (sublinearly) towards a maximum on the
		 * boundary and stops short of it at any fixed step count */
		double lo = std::max(0.0, q1 + q2 - 1), hi = std::min(q1, q2), r = 1 - q1 - q2;
		double c[4] = { -f[0] * q1 * q2, T * q1 * q2 - f[0] * (1 - 2 * q1 - 2 * q2) - dh * r,
			T * (1 - 2 * q1 - 2 * q2) - 2 * f[0] - dh, 2 * T };
		auto val = [&c](double y) { return ((c[3] * y + c[2]) * y + c[1]) * y + c[0]; };
		/* monotone pieces of the cubic between the roots of its derivative */
		double Xa_cut[4] = { lo, 0, 0, 0 };
		int N_cut = 1;
		double A = 3 * c[3], B = 2 * c[2], C = c[1], disc = B * B - 4 * A * C;
		if (disc > 0) {
			double s = sqrt(disc), t1 = (-B - s) / (2 * A), t2 = (-B + s) / (2 * A);
			if (t1 > t2) std::swap(t1, t2);
			if (t1 > lo && t1 < hi) Xa_cut[N_cut++] = t1;
			if (t2 > lo && t2 < hi) Xa_cut[N_cut++] = t2;
		}
		Xa_cut[N_cut++] = hi;
		double Xa_cand[5];
		int N_cand = 0;
		Xa_cand[N_cand++] = lo;
		Xa_cand[N_cand++] = hi;
		for (int i = 0; i + 1 < N_cut; i++) {
			double a = Xa_cut[i], b = Xa_cut[i + 1];
			if (val(a) * val(b) <= 0) Xa_cand[N_cand++] = cubicRoot(c, a, b);
		}
		/* Candidates of finite likelihood; the only one is the maximum
		 * (the others are -inf), no log needed */
		char Ba_fin[5];
		int N_fin = 0, N_last = 0;
		for (int i = 0; i < N_cand; i++) {
			double h[4], R_dh;
			Ba_fin[i] = hapFreqs(Xa_cand[i], f, q1, q2, h, &R_dh);
			if (Ba_fin[i]) { N_fin++; N_last = i; }
		}
		/* The cubic has the opposite sign of the likelihood's slope: a
		 * single root with the cubic negative at lo and positive at hi is
		 * the only turn of a likelihood that rises to it and falls after
		 * it, the strict maximum, no log needed either */
		if (N_fin > 1 && N_cand == 3 && Ba_fin[2] && val(lo) < 0 && val(hi) > 0) {
			N_fin = 1;
			N_last = 2;
		}
		if (N_fin == 1) x = Xa_cand[N_last];
		else {
			double Ra_l[5], R_best = -HUGE_VAL;
			for (int i = 0; i < N_cand; i++)
				R_best = std::max(R_best, Ra_l[i] = Ba_fin[i] ? hapLogL(Xa_cand[i], f, dh, q1, q2) : -HUGE_VAL);
			/* Equal maxima (a symmetric likelihood) go to the one nearest
			 * the start the EM would take: allele frequencies and the
			 * genotype correlation */
			double p1 = m1 / 2, p2 = m2 / 2;
			double D0 = (R[5] / m - m1 * m2) / sqrt(s1 * s2 / (p1 * (1 - p1) * p2 * (1 - p2)));
			double x0 = q1 * q2 + D0;
			double R_tie = 1e-12 * (1 + fabs(R_best));
			x = NAN;
			for (int i = 0; i < N_cand; i++)
				if (Ra_l[i] >= R_best - R_tie && !(fabs(Xa_cand[i] - x0) >= fabs(x - x0))) x = Xa_cand[i];
		}
	}
	if (Bp_conv) *Bp_conv = 1;
	double D = x - q1 * q2;
	if (D > 0) return D / std::min(q1 * (1 - q2), (1 - q1) * q2);
	return -D / std::min(q1 * q2, (1 - q1) * (1 - q2));
}

double tableDprime(const xPairTable& X_t, char* Bp_conv)
{
	double R[6];
	tableSums(X_t, R);
	return sumsDprime(X_t, R, Bp_conv);
}

double tableRDprime(const xPairTable& X_t, double* Rp_r, bool B_dp)
{
	double R[6];
	tableSums(X_t, R);
	*Rp_r = sumsR(R);
	return B_dp ? sumsDprime(X_t, R, nullptr) : 1.0;
}

/* Sums of the products of variants Pa1/Pa2[k] with b (planes b1, b2), k < K */
__attribute__((target("avx2")))
static void crossManyAvx2(const uint64_t* const* Pa1, const uint64_t* const* Pa2, const uint64_t* b1,
	const uint64_t* b2, uint32_t N_w, uint32_t K, double* Ra_sxy)
{
	for (uint32_t k = 0; k < K; k++) Ra_sxy[k] = (double)crossAvx2(Pa1[k], Pa2[k], b1, b2, N_w);
}

/* The same with the 64-bit population count of AVX-512: eight words a
 * step, the last four (planes are whole multiples of four words) masked */
__attribute__((target("avx512f,avx512vpopcntdq")))
static void crossManyAvx512(const uint64_t* const* Pa1, const uint64_t* const* Pa2, const uint64_t* b1,
	const uint64_t* b2, uint32_t N_w, uint32_t K, double* Ra_sxy)
{
	for (uint32_t k = 0; k < K; k++) {
		const uint64_t* a1 = Pa1[k];
		const uint64_t* a2 = Pa2[k];
		__m512i s = _mm512_setzero_si512();
		for (uint32_t w = 0; w < N_w; w += 8) {
			__mmask8 m = N_w - w >= 8 ? (__mmask8)0xFF : (__mmask8)0x0F;
			__m512i x1 = _mm512_maskz_loadu_epi64(m, a1 + w), x2 = _mm512_maskz_loadu_epi64(m, a2 + w);
			__m512i y1 = _mm512_maskz_loadu_epi64(m, b1 + w), y2 = _mm512_maskz_loadu_epi64(m, b2 + w);
			__m512i c11 = _mm512_popcnt_epi64(_mm512_and_si512(x1, y1));
			__m512i c12 = _mm512_popcnt_epi64(_mm512_and_si512(x1, y2));
			__m512i c21 = _mm512_popcnt_epi64(_mm512_and_si512(x2, y1));
			__m512i c22 = _mm512_popcnt_epi64(_mm512_and_si512(x2, y2));
			/* c11 + 2 (c12 + c21 + 2 c22) */
			__m512i t = _mm512_add_epi64(_mm512_add_epi64(c12, c21), _mm512_add_epi64(c22, c22));
			s = _mm512_add_epi64(s, _mm512_add_epi64(c11, _mm512_add_epi64(t, t)));
		}
		alignas(64) uint64_t Na_s[8];
		_mm512_store_si512((__m512i*)Na_s, s);
		uint64_t N_sum = 0;
		for (int q = 0; q < 8; q++) N_sum += Na_s[q];
		Ra_sxy[k] = (double)N_sum;
	}
}

/* The covariances from the sums of products, four at a time: the
 * expression of cov() (the same operations in the same order, each
 * correctly rounded, so the same values) */
__attribute__((target("avx2")))
static void covFromSums(const double* Ra_sxy, const double* Ra_sx, double R_sy, double R_n, uint32_t K,
	double* Ra_out)
{
	const __m256d X_n = _mm256_set1_pd(R_n), X_sy = _mm256_set1_pd(R_sy);
	uint32_t k = 0;
	for (; k + 4 <= K; k += 4) {
		__m256d X_sxy = _mm256_loadu_pd(Ra_sxy + k);
		__m256d X_sx = _mm256_loadu_pd(Ra_sx + k);
		__m256d X_c = _mm256_div_pd(_mm256_sub_pd(X_sxy, _mm256_div_pd(_mm256_mul_pd(X_sx, X_sy), X_n)), X_n);
		_mm256_storeu_pd(Ra_out + k, X_c);
	}
	for (; k < K; k++) Ra_out[k] = (Ra_sxy[k] - Ra_sx[k] * R_sy / R_n) / R_n;
}

void cLdPack::covBatch(const uint32_t* Na_a, uint32_t b, uint32_t K, double* Ra_out) const
{
	static const bool B_avx2 = __builtin_cpu_supports("avx2");
	static void (*const H_cross)(const uint64_t* const*, const uint64_t* const*, const uint64_t*,
		const uint64_t*, uint32_t, uint32_t, double*) =
		__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq") ? crossManyAvx512 :
		crossManyAvx2;
	if (!B_avx2 || Pa_nm[b] || N_samp < 2) {
		for (uint32_t k = 0; k < K; k++) Ra_out[k] = cov(Na_a[k], b);
		return;
	}
	/* Runs of partners without a missing genotype go together, the others
	 * through cov() */
	const uint32_t N_run = 64;
	const uint64_t* Pa1[N_run];
	const uint64_t* Pa2[N_run];
	double Ra_sx[N_run], Ra_sxy[N_run];
	double R_n = N_samp;
	double R_sy = (double)Na_cnt1[b] + 2.0 * Na_cnt2[b];
	uint32_t k = 0;
	while (k < K) {
		if (Pa_nm[Na_a[k]]) { Ra_out[k] = cov(Na_a[k], b); k++; continue; }
		uint32_t m = 0;
		while (k + m < K && m < N_run && !Pa_nm[Na_a[k + m]]) {
			uint32_t a = Na_a[k + m];
			Pa1[m] = ones(a);
			Pa2[m] = twos(a);
			Ra_sx[m] = (double)Na_cnt1[a] + 2.0 * Na_cnt2[a];
			m++;
		}
		H_cross(Pa1, Pa2, ones(b), twos(b), N_word, m, Ra_sxy);
		covFromSums(Ra_sxy, Ra_sx, R_sy, R_n, m, Ra_out + k);
		k += m;
	}
}

/* r from the sums of products of pairs without a missing genotype, four
 * at a time: the expression of sumsR() (the same operations in the same
 * order, each correctly rounded, so the same values) */
__attribute__((target("avx2")))
static void rFromSums(const double* Ra_sxy, const double* Ra_sx, const double* Ra_sxx, double R_sy, double R_syy,
	double R_n, uint32_t K, double* Ra_out)
{
	const __m256d X_n = _mm256_set1_pd(R_n), X_sy = _mm256_set1_pd(R_sy);
	const __m256d X_dy = _mm256_sqrt_pd(_mm256_set1_pd(R_n * R_syy - R_sy * R_sy));
	uint32_t k = 0;
	for (; k + 4 <= K; k += 4) {
		__m256d X_sx = _mm256_loadu_pd(Ra_sx + k);
		__m256d X_num = _mm256_sub_pd(_mm256_mul_pd(X_n, _mm256_loadu_pd(Ra_sxy + k)), _mm256_mul_pd(X_sx, X_sy));
		__m256d X_vx = _mm256_sub_pd(_mm256_mul_pd(X_n, _mm256_loadu_pd(Ra_sxx + k)), _mm256_mul_pd(X_sx, X_sx));
		_mm256_storeu_pd(Ra_out + k, _mm256_div_pd(X_num, _mm256_mul_pd(_mm256_sqrt_pd(X_vx), X_dy)));
	}
	double R_dy = sqrt(R_n * R_syy - R_sy * R_sy);
	for (; k < K; k++)
		Ra_out[k] = (R_n * Ra_sxy[k] - Ra_sx[k] * R_sy) / (sqrt(R_n * Ra_sxx[k] - Ra_sx[k] * Ra_sx[k]) * R_dy);
}

void cLdPack::rBatch(const uint32_t* Na_a, uint32_t b, uint32_t K, double* Ra_out) const
{
	static const bool B_avx2 = __builtin_cpu_supports("avx2");
	static void (*const H_cross)(const uint64_t* const*, const uint64_t* const*, const uint64_t*,
		const uint64_t*, uint32_t, uint32_t, double*) =
		__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq") ? crossManyAvx512 :
		crossManyAvx2;
	auto pairR = [this](uint32_t a, uint32_t b) {
		xPairTable X_t;
		table(a, b, X_t);
		return tableR(X_t);
	};
	if (!B_avx2 || Pa_nm[b] || !N_samp) {
		for (uint32_t k = 0; k < K; k++) Ra_out[k] = pairR(Na_a[k], b);
		return;
	}
	/* Runs of partners without a missing genotype go together, the others
	 * through their table */
	const uint32_t N_run = 64;
	const uint64_t* Pa1[N_run];
	const uint64_t* Pa2[N_run];
	double Ra_sx[N_run], Ra_sxx[N_run], Ra_sxy[N_run];
	double R_n = N_samp;
	double R_sy = (double)Na_cnt1[b] + 2.0 * Na_cnt2[b], R_syy = (double)Na_cnt1[b] + 4.0 * Na_cnt2[b];
	uint32_t k = 0;
	while (k < K) {
		if (Pa_nm[Na_a[k]]) { Ra_out[k] = pairR(Na_a[k], b); k++; continue; }
		uint32_t m = 0;
		while (k + m < K && m < N_run && !Pa_nm[Na_a[k + m]]) {
			uint32_t a = Na_a[k + m];
			Pa1[m] = ones(a);
			Pa2[m] = twos(a);
			Ra_sx[m] = (double)Na_cnt1[a] + 2.0 * Na_cnt2[a];
			Ra_sxx[m] = (double)Na_cnt1[a] + 4.0 * Na_cnt2[a];
			m++;
		}
		H_cross(Pa1, Pa2, ones(b), twos(b), N_word, m, Ra_sxy);
		rFromSums(Ra_sxy, Ra_sx, Ra_sxx, R_sy, R_syy, R_n, m, Ra_out + k);
		k += m;
	}
}

} // namespace PRAXEL
