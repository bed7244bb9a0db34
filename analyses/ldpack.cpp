// Packed genotypes for pair statistics (see analyses/ldpack.h).
//
// The AND + popcount kernels have an AVX2 form (nibble table look-ups,
// byte sums every vector) and a scalar form with the popcnt instruction;
// the one the processor supports is chosen once.
#include "analyses/ldpack.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/worker.h"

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
	cIO*					Cp_IO;
	std::vector<uint32_t>	Na_sel;		/* selected data rows; empty: all */
	std::vector<std::vector<std::pair<uint32_t, size_t>>> Xa_nm;	/* per thread: variant, offset */
};

void packRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xPackJob& X = *(xPackJob*)Vp;
	cLdPack& P = *X.Cp_pack;
	uint32_t N_all = X.Cp_IO->sizeSample();
	uint32_t N_w = P.N_word;
	std::vector<uint64_t>& Na_nm = P.Na_nmStore[N_thr];
	std::vector<uint8_t> Na_sub(X.Na_sel.size() + 64, 0);
	std::vector<uint64_t> Na_p(N_w);
	cVariantBlock C_b(X.Cp_IO, KORVAN_VBLOCK);
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			uint32_t v = v0 + k;
			const uint8_t* Na_g = C_b.codes(k);
			uint32_t N = N_all;
			if (!X.Na_sel.empty()) {
				N = (uint32_t)X.Na_sel.size();
				for (uint32_t i = 0; i < N; i++) Na_sub[i] = Na_g[X.Na_sel[i]];
				Na_g = Na_sub.data();
			}
			uint64_t* Na_1 = P.Na_planes.data() + (size_t)v * 2 * N_w;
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
	}
}

cLdPack::cLdPack(cIO* Cp_IO, const char* Ba_mask)
{
	xPackJob X;
	X.Cp_pack = this;
	X.Cp_IO = Cp_IO;
	uint32_t N_all = Cp_IO->sizeSample();
	if (Ba_mask) {
		for (uint32_t i = 0; i < N_all; i++) if (Ba_mask[i]) X.Na_sel.push_back(i);
		if (X.Na_sel.size() == N_all) X.Na_sel.clear();
		N_samp = X.Na_sel.empty() && N_all ? N_all : (uint32_t)X.Na_sel.size();
	} else N_samp = N_all;
	N_word = ((N_samp + 255) / 256) * 4;
	if (!N_word) N_word = 4;
	N_vrt = Cp_IO->sizeVariant();
	Na_planes.assign((size_t)N_vrt * 2 * N_word + 4, 0);
	Pa_nm.assign(N_vrt, nullptr);
	Na_cnt1.assign(N_vrt, 0);
	Na_cnt2.assign(N_vrt, 0);
	Na_cntN.assign(N_vrt, 0);
	Na_all.assign(N_word, 0);
	for (uint32_t i = 0; i < N_samp; i++) Na_all[i >> 6] |= (uint64_t)1 << (i & 63);
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	Na_nmStore.assign(N_thr, std::vector<uint64_t>());
	X.Xa_nm.assign(N_thr, {});
	if (N_samp && Cp_IO->getGenotype()) runRanges(N_vrt, packRange, &X);
	/* Plane addresses once every thread's store is complete */
	for (int t = 0; t < N_thr; t++)
		for (auto& P : X.Xa_nm[t]) Pa_nm[P.first] = Na_nmStore[t].data() + P.second;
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

/* Sums of a table: n, sx, sy, sxx, syy, sxy */
static void tableSums(const xPairTable& X_t, double* R)
{
	double n = X_t.N_tot, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 3; j++) {
			double c = X_t.n[i][j];
			sx += c * i; sy += c * j; sxx += c * i * i; syy += c * j * j; sxy += c * i * j;
		}
	R[0] = n; R[1] = sx; R[2] = sy; R[3] = sxx; R[4] = syy; R[5] = sxy;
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

double tableR(const xPairTable& X_t)
{
	double R[6];
	tableSums(X_t, R);
	double n = R[0];
	if (n == 0) return KORVAN_NAN;
	double vx = n * R[3] - R[1] * R[1], vy = n * R[4] - R[2] * R[2];
	return (n * R[5] - R[1] * R[2]) / (sqrt(vx) * sqrt(vy));
}

double tableDprime(const xPairTable& X_t, uint32_t N_maxIter, char* Bp_conv)
{
	const uint32_t (*n)[3] = X_t.n;
	double m = X_t.N_tot;
	double R[6];
	tableSums(X_t, R);
	/* Starting values from the genotype moments (population form) */
	double m1 = R[1] / m, m2 = R[2] / m;
	double s1 = R[3] / m - m1 * m1, s2 = R[4] / m - m2 * m2, cv = R[5] / m - m1 * m2;
	double p1 = m1 / 2, p2 = m2 / 2;
	double D0 = cv / sqrt(s1 * s2 / (p1 * (1 - p1) * p2 * (1 - p2)));
	double h22 = p1 * p2 + D0, h21 = p1 * (1 - p2) - D0, h12 = (1 - p1) * p2 - D0,
		h11 = (1 - p1) * (1 - p2) + D0;
	/* Fixed haplotype counts of every genotype pair except the double
	 * heterozygote */
	double f11 = 2.0 * n[0][0] + n[0][1] + n[1][0], f12 = (double)n[0][1] + 2.0 * n[0][2] + n[1][2],
		f21 = (double)n[1][0] + 2.0 * n[2][0] + n[2][1], f22 = (double)n[1][2] + n[2][1] + 2.0 * n[2][2];
	double dh = n[1][1];
	char B_conv = 0;
	if (!std::isnan(D0)) for (uint32_t it = 0; it < N_maxIter; it++) {
		double a = h11 * h22, b = h12 * h21;
		double w = a / (a + b);
		/* A start outside the simplex can give a weight outside [0, 1];
		 * a phase share is a proportion */
		if (w < 0) w = 0;
		else if (w > 1) w = 1;
		else if (std::isnan(w)) w = 0.5;
		double c = dh * w, s = dh * (1 - w);
		double g11 = f11 + c, g12 = f12 + s, g21 = f21 + s, g22 = f22 + c;
		double t = g11 + g12 + g21 + g22;
		g11 /= t; g12 /= t; g21 /= t; g22 /= t;
		double d = fabs(g11 - h11) + fabs(g12 - h12) + fabs(g21 - h21) + fabs(g22 - h22);
		h11 = g11; h12 = g12; h21 = g21; h22 = g22;
		if (d <= 1e-10) { B_conv = 1; break; }
	}
	if (Bp_conv) *Bp_conv = B_conv;
	if (std::isnan(D0)) return KORVAN_NAN;
	double q1 = h11 + h12, q2 = h11 + h21;
	double D = h11 - q1 * q2;
	if (D > 0) return D / std::min(q1 * (1 - q2), (1 - q1) * q2);
	return -D / std::min(q1 * q2, (1 - q1) * (1 - q2));
}

} // namespace PRAXEL
