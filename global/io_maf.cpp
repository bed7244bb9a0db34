// Allele frequencies of the dataset and the frequency filters.
//
// getMAF computes, once per dataset layout, one _xMaf record per variant on
// the worker pool; each worker takes a contiguous chunk of variants, walks
// the sample-major matrix row by row over its chunk's cells and writes only
// its own records, cells and allele fields.  The first computation of a run
// fixes the counted allele: when the founders' frequency of the counted
// allele exceeds 0.5, or is 0.5 and its allele text the larger of the two,
// the variant is flipped (its alleles swap and every genotype code g becomes
// 2 - g), so that code 2 means two copies of the founders' minor allele.  The finalisation computes it before anything is
// written, and a recomputation after the resize never flips again, so every
// result file of a run names the same allele whatever options are added.
// Each variant remembers the swap (B_swapped): toggleReadOrder undoes it
// for the exports, which write the alleles in the order read.  _freq,
// the finalisation step, writes the frequency tables and marks the variants
// that fail the MAF, MAC and genotyping-rate filters.
#include "global/io.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "global/io_dist.h"
#include "global/worker.h"
#include "utils/instream.h"
#include "utils/outsink.h"
#include "utils/chrom.h"
#include "utils/numfmt.h"
#include "utils/sysutil.h"
#include "utils/util.h"
#include "utils/timer.h"

#include <cmath>
#include <algorithm>
#include <emmintrin.h>
#include <immintrin.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace PRAXEL {

/* Slot of one worker: first variant, variant after the last, done count */
struct xMafSlot {
	uint32_t	N_start;
	uint32_t	N_end;
	uint32_t	N_done;
};

/* One row's N_vec (a multiple of 32) cells added to the 8-bit partial sums
 * Np_s and, with B_cnt, their non-missing counts to Np_c; a missing
 * genotype adds nothing */
static void mafRowSse2(const uint8_t* Na_r, uint8_t* Np_s, uint8_t* Np_c, uint32_t N_vec, bool B_cnt)
{
	const __m128i X_mis = _mm_set1_epi8((char)KORVAN_MISGENO), X_one = _mm_set1_epi8(1);
	for (uint32_t j = 0; j < N_vec; j += 16) {
		__m128i v = _mm_loadu_si128((const __m128i*)(Na_r + j));
		if (B_cnt) {
			__m128i m = _mm_cmpeq_epi8(v, X_mis);
			v = _mm_andnot_si128(m, v);
			__m128i* Xp_c = (__m128i*)(Np_c + j);
			_mm_store_si128(Xp_c, _mm_add_epi8(_mm_load_si128(Xp_c), _mm_andnot_si128(m, X_one)));
		}
		__m128i* Xp_s = (__m128i*)(Np_s + j);
		_mm_store_si128(Xp_s, _mm_add_epi8(_mm_load_si128(Xp_s), v));
	}
}

__attribute__((target("avx2")))
static void mafRowAvx2(const uint8_t* Na_r, uint8_t* Np_s, uint8_t* Np_c, uint32_t N_vec, bool B_cnt)
{
	const __m256i X_mis = _mm256_set1_epi8((char)KORVAN_MISGENO), X_one = _mm256_set1_epi8(1);
	for (uint32_t j = 0; j < N_vec; j += 32) {
		__m256i v = _mm256_loadu_si256((const __m256i*)(Na_r + j));
		if (B_cnt) {
			__m256i m = _mm256_cmpeq_epi8(v, X_mis);
			v = _mm256_andnot_si256(m, v);
			__m256i* Xp_c = (__m256i*)(Np_c + j);
			_mm256_store_si256(Xp_c, _mm256_add_epi8(_mm256_load_si256(Xp_c), _mm256_andnot_si256(m, X_one)));
		}
		__m256i* Xp_s = (__m256i*)(Np_s + j);
		_mm256_store_si256(Xp_s, _mm256_add_epi8(_mm256_load_si256(Xp_s), v));
	}
}

/* Sums of the codes (Na_t[0] founders, Na_t[1] the others) and, with
 * B_cnt, the non-missing counts (Na_t[2], Na_t[3]) of the columns
 * [N_s, N_s + N_len), added to Na_t.  Per chunk of W columns, 8-bit
 * partial sums in the first-level cache, flushed into the totals every
 * 127 rows (a code adds at most 2) */
static void mafCount(uint8_t* const* Na_rows, uint32_t N_rows, const char* Ba_f, uint32_t N_s,
	uint32_t N_len, bool B_cnt, uint32_t* const* Na_t)
{
	static void (*const H_row)(const uint8_t*, uint8_t*, uint8_t*, uint32_t, bool) =
		__builtin_cpu_supports("avx2") ? mafRowAvx2 : mafRowSse2;
	const uint32_t W = 4096;
	alignas(32) uint8_t Na_p[4][W];
	for (uint32_t c0 = 0; c0 < N_len; c0 += W) {
		uint32_t N_w = std::min(W, N_len - c0), N_vec = N_w & ~31u;
		memset(Na_p, 0, sizeof(Na_p));
		uint32_t N_batch = 0;
		auto flush = [&]() {
			for (int q = 0; q < 4; q++) {
				uint32_t* Np_o = Na_t[q] + c0;
				for (uint32_t j = 0; j < N_vec; j++) { Np_o[j] += Na_p[q][j]; Na_p[q][j] = 0; }
			}
			N_batch = 0;
		};
		for (uint32_t i = 0; i < N_rows; i++) {
			const uint8_t* Na_r = Na_rows[i] + N_s + c0;
			int q = Ba_f[i] ? 0 : 1;
			H_row(Na_r, Na_p[q], Na_p[q + 2], N_vec, B_cnt);
			/* Columns after the last whole vector straight into the totals */
			for (uint32_t j = N_vec; j < N_w; j++) {
				uint32_t v = Na_r[j];
				bool B_m = B_cnt && v == KORVAN_MISGENO;
				Na_t[q][c0 + j] += B_m ? 0 : v;
				if (B_cnt) Na_t[q + 2][c0 + j] += B_m ? 0 : 1;
			}
			if (++N_batch == 127) flush();
		}
		flush();
	}
}

/* Rewrites the genotypes of the flagged variants among the columns
 * [N_s, N_s + N_len) (Ba_flip indexed from N_s): codes 0 and 2 exchange, 1
 * and missing stay; a dosage v becomes 2 - v.  Packed genotypes only
 * change the way their codes are read.  One chunk per worker: each touches
 * only its own columns of every row */
static void flipChunk(cIO* Cp_IO, uint32_t N_s, uint32_t N_len, const char* Ba_flip)
{
	uint32_t N_samp = Cp_IO->sizeSample();
	xPackedGeno* Xp_pk = Cp_IO->getPackedView();
	uint8_t** Na_data = Cp_IO->peekGenotype();
	float** Fa_dosage = Cp_IO->getDosage();
	/* (a matrix made from the packed genotypes beside them is flipped too) */
	if (Xp_pk) {
		for (uint32_t j = 0; j < N_len; j++) if (Ba_flip[j]) Xp_pk->Ba_swap[N_s + j] ^= 1;
		if (!Na_data) return;
	}
	/* 0 and 2 exchange; 1 and the missing code stay */
	uint8_t Na_tab[256];
	for (int c = 0; c < 256; c++) Na_tab[c] = (uint8_t)c;
	Na_tab[0] = 2;
	Na_tab[2] = 0;
	/* Sixteen columns at a time: a 0 or 2 of a flipped column has its bit 1
	 * toggled; groups without a flipped column are not touched */
	uint32_t N_vec = N_len & ~15u;
	std::vector<uint8_t> Na_fm(N_vec + 16, 0);
	std::vector<uint32_t> Na_grp;
	for (uint32_t j = 0; j < N_vec; j++) if (Ba_flip[j]) Na_fm[j] = 0xFF;
	for (uint32_t j = 0; j < N_vec; j += 16)
		for (uint32_t k = j; k < j + 16; k++) if (Ba_flip[k]) { Na_grp.push_back(j); break; }
	const __m128i X_0 = _mm_setzero_si128(), X_2 = _mm_set1_epi8(2);
	for (uint32_t i = 0; i < N_samp; i++) {
		if (Na_data) {
			uint8_t* Na_r = Na_data[i] + N_s;
			for (uint32_t j : Na_grp) {
				__m128i v = _mm_loadu_si128((const __m128i*)(Na_r + j));
				__m128i X_f = _mm_loadu_si128((const __m128i*)(Na_fm.data() + j));
				__m128i X_02 = _mm_or_si128(_mm_cmpeq_epi8(v, X_0), _mm_cmpeq_epi8(v, X_2));
				v = _mm_xor_si128(v, _mm_and_si128(_mm_and_si128(X_f, X_02), X_2));
				_mm_storeu_si128((__m128i*)(Na_r + j), v);
			}
			for (uint32_t j = N_vec; j < N_len; j++)
				if (Ba_flip[j]) Na_r[j] = Na_tab[Na_r[j]];
		} else if (Fa_dosage) {
			float* Ra_r = Fa_dosage[i] + N_s;
			for (uint32_t j = 0; j < N_len; j++)
				if (Ba_flip[j] && Ra_r[j] != (float)KORVAN_NA_REAL) Ra_r[j] = 2.0f - Ra_r[j];
		}
	}
}

/* Scratch of one worker's piece of variants, reused piece after piece */
struct xMafScratch {
	std::vector<double>		Ra_all, Ra_fnd;
	std::vector<uint32_t>	Na_all, Na_fnd, Na_tot[4], Na_f, Na_a;
	std::vector<char>		Ba_flip;
	explicit xMafScratch(uint32_t N) : Ra_all(N), Ra_fnd(N), Na_all(N), Na_fnd(N), Ba_flip(N) {
		for (int q = 0; q < 4; q++) Na_tot[q].resize(N);
	}
};

int mafCalc(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_res;
	cIO*		Cp_IO = (cIO*)Vp_shared;
	xMafSlot*	Xp_slot = (xMafSlot*)Vp_data;
	if (Cp_IO->B_mafDone || !Cp_IO->Xa_maf)
		__halt("mafCalc", "SYSERR: Unmatched calling condition!");
	uint32_t N_first = Xp_slot->N_start, N_end = Xp_slot->N_end;
	if (N_end <= N_first) return 0;
	bool B_geno = Cp_IO->Na_data != NULL || Cp_IO->Xp_packed;
	if (!B_geno && !OPTION()->isAssigned("dosage") && !OPTION()->isAssigned("expression"))
		__halt("mafCalc", "SYSERR: Input is not dosage/expression but genotype data is missing!");
	if (B_geno && !Cp_IO->B_fullGeno)
		__notice(1, "mafCalc", "Sample size %d founder %d\n", (int)Cp_IO->N_sample, (int)Cp_IO->N_founder);
	/* Frequencies (and the flips) of the variants [N_s, N_e) */
	auto mafPiece = [&](uint32_t N_s, uint32_t N_e, xMafScratch& W) {
		uint32_t N_len = N_e - N_s;
		uint32_t N_samp = Cp_IO->N_sample;
		const char* Ba_f = Cp_IO->Ba_isFounder;
		xPackedGeno* Xp_pk = Cp_IO->Xp_packed;
		bool B_geno = Cp_IO->Na_data != NULL || Xp_pk;
		bool B_full = Cp_IO->B_fullGeno != 0;

		double* Ra_all = W.Ra_all.data();
		double* Ra_fnd = W.Ra_fnd.data();
		uint32_t* Na_all = W.Na_all.data();
		uint32_t* Na_fnd = W.Na_fnd.data();
		std::fill(Ra_all, Ra_all + N_len, 0.0);
		std::fill(Ra_fnd, Ra_fnd + N_len, 0.0);
		std::fill(Na_all, Na_all + N_len, 0u);
		std::fill(Na_fnd, Na_fnd + N_len, 0u);
		if (B_geno) {
			/* Without a missing genotype the counting of non-missing cells is
			 * left out (the counts are the sample and founder counts) */
			bool B_noMiss = B_full || Cp_IO->B_mafNoMiss;
			/* Sums and non-missing counts of the founders and of the other
			 * samples, kept apart so that each row is added once */
			uint32_t* Na_t[4];
			for (int q = 0; q < 4; q++) {
				Na_t[q] = W.Na_tot[q].data();
				std::fill(Na_t[q], Na_t[q] + N_len, 0u);
			}
			if (Xp_pk) {
				/* The same sums and counts from the code counts of the founders
				 * and of every sample (the latter kept from the load) */
				W.Na_f.resize(4 * (size_t)N_len);
				W.Na_a.resize(4 * (size_t)N_len);
				packedVariantCounts(*Xp_pk, Ba_f, N_s, N_e, W.Na_f.data());
				packedVariantCounts(*Xp_pk, NULL, N_s, N_e, W.Na_a.data());
				for (uint32_t j = 0; j < N_len; j++) {
					const uint32_t* F = &W.Na_f[4 * (size_t)j];
					const uint32_t* A = &W.Na_a[4 * (size_t)j];
					Na_t[0][j] = F[1] + 2 * F[2];
					Na_t[1][j] = A[1] + 2 * A[2] - Na_t[0][j];
					if (!B_noMiss) {
						Na_t[2][j] = F[0] + F[1] + F[2];
						Na_t[3][j] = A[0] + A[1] + A[2] - Na_t[2][j];
					}
				}
			} else
				mafCount(Cp_IO->Na_data, N_samp, Ba_f, N_s, N_len, !B_noMiss, Na_t);
			for (uint32_t j = 0; j < N_len; j++) {
				Ra_fnd[j] = Na_t[0][j];
				Ra_all[j] = (double)Na_t[0][j] + Na_t[1][j];
				if (!B_noMiss) {
					Na_fnd[j] = Na_t[2][j];
					Na_all[j] = Na_t[2][j] + Na_t[3][j];
				}
			}
			if (B_noMiss && !B_full)
				for (uint32_t j = 0; j < N_len; j++) {
					Na_all[j] = N_samp;
					Na_fnd[j] = Cp_IO->N_founder;
				}
		} else {
			for (uint32_t i = 0; i < N_samp; i++) {
				const float* Ra_r = Cp_IO->Fa_dosage[i] + N_s;
				bool B_fo = Ba_f[i] != 0;
				for (uint32_t j = 0; j < N_len; j++) {
					double v = Ra_r[j];
					if (!B_full && v == KORVAN_NA_REAL) continue;
					Ra_all[j] += v;
					if (!B_full) Na_all[j]++;
					if (B_fo) { Ra_fnd[j] += v; if (!B_full) Na_fnd[j]++; }
				}
			}
		}
		if (B_full)
			for (uint32_t j = 0; j < N_len; j++) {
				Na_all[j] = N_samp;
				Na_fnd[j] = Cp_IO->N_founder;
			}

		/* Per-variant records and the flip decision */
		char* Ba_flip = W.Ba_flip.data();
		std::fill(Ba_flip, Ba_flip + N_len, 0);
		bool B_anyFlip = false;
		bool B_pre = !Cp_IO->Xm_preMaf.empty();
		bool B_indel = OPT_ENABLED(indel) != 0;
		/* Once fixed, the counted allele stays even where the kept founders'
		 * frequency of it passes 0.5 */
		bool B_mayFlip = !Cp_IO->B_alleleFixed;
		for (uint32_t j = 0; j < N_len; j++) {
			uint32_t N_v = N_s + j;
			_xMaf& X_m = Cp_IO->Xa_maf[N_v];
			double R_f = Na_fnd[j] ? Ra_fnd[j] / (2.0 * Na_fnd[j]) : 0;
			double R_a = Na_all[j] ? Ra_all[j] / (2.0 * Na_all[j]) : 0;
			X_m.B_flipped = 0;
			xVariant& X_v = Cp_IO->Xa_vrt[N_v];
			/* At a frequency of exactly 0.5 (twice the count equals the
			 * allele number, an exact comparison of integers) the counted
			 * allele is the one of the smaller allele text, so that no input
			 * format or allele column order decides it */
			bool B_tie = Na_fnd[j] && Ra_fnd[j] == (double)Na_fnd[j] && (B_indel ?
				!X_v.S_indel1.empty() && !X_v.S_indel2.empty() && X_v.S_indel2 > X_v.S_indel1 :
				X_v.al1 && X_v.al2 && (unsigned char)X_v.al2 > (unsigned char)X_v.al1);
			if (B_mayFlip && (R_f > 0.5 || B_tie)) {
				Ba_flip[j] = 1;
				B_anyFlip = true;
				if (B_indel) X_v.swapIndels();
				else std::swap(X_v.al1, X_v.al2);
				X_v.B_swapped ^= 1;
				Ra_all[j] = 2.0 * Na_all[j] - Ra_all[j];
				Ra_fnd[j] = 2.0 * Na_fnd[j] - Ra_fnd[j];
				/* from the swapped counts: 1 - p differs from the count's
				 * quotient in the last bits, and two variants with the same
				 * minor-allele count would get two frequencies depending on
				 * which allele the input counted */
				R_f = Na_fnd[j] ? Ra_fnd[j] / (2.0 * Na_fnd[j]) : 0;
				R_a = Na_all[j] ? Ra_all[j] / (2.0 * Na_all[j]) : 0;
				X_m.B_flipped = 1;
			}
			if (B_pre) {
				auto X_it = Cp_IO->Xm_preMaf.find(Cp_IO->Xa_vrt[N_v].S_name);
				if (X_it == Cp_IO->Xm_preMaf.end())
					__halt("mafCalc", "Pre-defined MAF of variant [%s] is not exists!",
						Cp_IO->Xa_vrt[N_v].S_name.c_str());
				X_m.R_maf = X_m.R_allMaf = X_it->second;
			} else {
				X_m.R_maf = R_f;
				X_m.R_allMaf = R_a;
			}
			X_m.N_allele = 2 * Na_all[j];
			X_m.N_mac = (uint32_t)llround(Ra_all[j]);
			X_m.N_fmac = (uint32_t)llround(Ra_fnd[j]);
			if (N_idx == 0 && N_v % 1000 == 0) {
				/* Approximate: the other workers' counters are read while they
				 * count (relaxed atomic loads, no lock) */
				uint32_t N_sum = 0;
				xMafSlot* Xp_all = Xp_slot - N_idx;
				int N_thr = WORKER()->getThreadCount() > 0 ? WORKER()->getThreadCount() : 1;
				for (int t = 0; t < N_thr; t++) N_sum += __atomic_load_n(&Xp_all[t].N_done, __ATOMIC_RELAXED);
				__notice(0, NULL, "%d/%d variants processed...\r", (int)N_sum, (int)Cp_IO->Xa_vrt.size());
			}
			__atomic_store_n(&Xp_slot->N_done, Xp_slot->N_done + 1, __ATOMIC_RELAXED);
		}

		/* Genotype codes of the flipped variants, row by row over the piece */
		if (B_anyFlip) flipChunk(Cp_IO, N_s, N_len, Ba_flip);
	};

	/* The worker's variants in pieces: the scratch of one piece is small
	 * and reused, where one of the whole range would be fresh memory (a
	 * page fault every 4 KiB); each variant is counted alone, so the
	 * pieces give the same records */
	const uint32_t N_piece = 1024;
	xMafScratch X_w(std::min(N_piece, N_end - N_first));
	for (uint32_t N_p = N_first; N_p < N_end; N_p += N_piece)
		mafPiece(N_p, std::min(N_end, N_p + N_piece), X_w);
	return 0;
}

/* The frequency job on the pool; with one thread, or when the job is
 * small, on the calling thread, slot after slot, through the same
 * distributor and slots as the pool would give its threads (each variant
 * is counted alone, so the records and the notices are the same).  Handing
 * a job to the pool's threads and back costs two wake-ups a thread, each a
 * wait for a processor on a busy machine: more than the job itself when
 * it reads at most 8 MiB (N_bytes: the packed fields or the matrix cells) */
static void runMafJob(cIO* Cp_IO, uint64_t N_bytes)
{
	cWorker* Cp_w = WORKER();
	int N_n = Cp_w->getThreadCount() > 1 ? Cp_w->getThreadCount() : 1;
	if (Cp_w->running() || usePool(N_bytes, ((uint64_t)8 << 20) + 1)) {
		Cp_w->run(mafCalc, forAllVariant_equal, Cp_IO, NULL, sizeof(xMafSlot));
		return;
	}
	std::vector<xMafSlot> Xa_slot(N_n, xMafSlot{ 0, 0, 0 });
	forAllVariant_equal(DISTCMD_START, N_n, NULL, 0, Cp_IO, NULL);
	for (;;) {
		int N_k = forAllVariant_equal(DISTCMD_FILL, N_n, Xa_slot.data(), sizeof(xMafSlot), Cp_IO, NULL);
		if (N_k == 0) break;
		if (N_k > N_n)
			__halt("getMAF", "SYSERR: Distributor filled [%d] slots for [%d] threads", N_k, N_n);
		for (int i = 0; i < N_k; i++) mafCalc(i, Cp_IO, &Xa_slot[(size_t)i], NULL);
		forAllVariant_equal(DISTCMD_AFTER, N_k, Xa_slot.data(), sizeof(xMafSlot), Cp_IO, NULL);
	}
	forAllVariant_equal(DISTCMD_END, N_n, NULL, 0, Cp_IO, NULL);
}

/* Predefined frequencies of --maf */
static void loadPreMaf(std::map<std::string, double>& Xm_pre)
{
	const char* S_path = OPT_STRING(maf);
	/* PLINK's --maf 0.01 is a threshold, this --maf a file: the open
	 * failure says which option the threshold belongs to */
	if (access(S_path, R_OK) != 0) {
		std::string S_plink = plinkSpelling("maf", S_path);
		if (!S_plink.empty())
			__halt_format_hint("getMAF", S_plink.c_str(), FAIL_OPEN_FILEWITHDESC, "Pre-defined MAF", S_path);
	}
	cInFile C_f(S_path, "Pre-defined MAF");
	char S_buf[1024];
	int N_line = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		std::string S_orig(S_buf);
		while (!S_orig.empty() && (S_orig.back() == '\n' || S_orig.back() == '\r')) S_orig.pop_back();
		char* Sp_n = NULL;
		char* S_name = cutField(S_buf, &Sp_n);
		if (!S_name[0] || !Sp_n)
			__halt_format("getMAF", INVL_FILE_INVALID, "Pre-defined MAF", S_path, S_orig.c_str(), N_line);
		char* S_val = cutField(Sp_n, &Sp_n);
		/* A text that is no number is kept as NaN: harmless on a line that
		 * names no variant of the dataset (a header), refused on one that
		 * does (see checkPreMaf) */
		char* Sp_e = NULL;
		double R_v = qz_str2dbl(S_val, &Sp_e);
		if (Sp_e == S_val || *Sp_e || std::isinf(strtod(S_val, NULL))) R_v = std::nan("");
		Xm_pre.emplace(S_name, R_v);
	}
	/* an empty file would leave the frequencies to be computed again, as
	 * if --maf had not been given */
	if (!N_line) __halt_format("getMAF", NULL_FILEWITHDESC, "Pre-defined MAF", S_path);
	__notice(1, "getMAF", "[%d] pre-defined MAFs loaded\n", (int)Xm_pre.size());
}

/* Every pre-defined frequency of a dataset variant is a number within
 * [0, 1]: a text read as 0 or a value outside would give a wrong frequency
 * to every analysis without a word */
static void checkPreMaf(const std::map<std::string, double>& Xm_pre, const std::vector<xVariant>& Xa_v)
{
	for (const xVariant& X_v : Xa_v) {
		auto X_it = Xm_pre.find(X_v.S_name);
		if (X_it == Xm_pre.end()) continue;
		if (!(X_it->second >= 0.0 && X_it->second <= 1.0))
			__halt("getMAF", "Pre-defined MAF of variant [%s] in [%s] is not a frequency within [0, 1]",
				X_v.S_name.c_str(), OPT_STRING(maf));
	}
}

_xMaf* cIO::getMAF()
{
	if (OPTION()->isAssigned("expression")) {
		LOGwarn("getMAF", "--expression do not require MAF computation\n");
		return NULL;
	}
	if (B_mafDone) {
		if (!Xa_maf) __halt("getMAF", "SYSERR: MAF computed but the pointer is NULL!");
		/* Frequencies handed over by the reader (the simulator) fix the
		 * alleles as a computation does.  Analyses call this from the
		 * pool's threads: the flag is only read once it is set */
		if (!B_alleleFixed) B_alleleFixed = 1;
		return Xa_maf;
	}
	if (Xa_maf) free(Xa_maf);
	/* On huge pages: every record is written */
	size_t N_mafSz = hugeFitSize((size_t)(N_variant ? N_variant : 1) * sizeof(_xMaf));
	Xa_maf = (_xMaf*)calloc(1, N_mafSz);
	/* (the records' own bytes: the huge page that would hold the last of
	 * them and the rounding stay small pages, written only in part) */
	adviseHugePages(Xa_maf, (size_t)N_variant * sizeof(_xMaf));
	if (!Xa_maf)
		__halt_format("getMAF", FAIL_MEMALLOC_W_SYSMSG, (int)(N_variant * sizeof(_xMaf)),
			KORVAN_SRCNAME, __LINE__, "out of memory");
	if (!N_variant) {
		LOGwarn("getMAF", "No MAF recalculation performed due to the lack of variants\n");
		B_mafDone = 1;
		B_alleleFixed = 1;
		return Xa_maf;
	}
	__notice(1, "getMAF", "MAF recalculation start...\n");
	cTimer C_t;
	C_t.start();
	if (OPTION()->isAssigned("maf") && Xm_preMaf.empty()) {
		loadPreMaf(Xm_preMaf);
		checkPreMaf(Xm_preMaf, Xa_vrt);
	}
	/* The missing count is exact unless --updgeno rewrote genotypes */
	B_mafNoMiss = N_missGeno == 0 && !OPTION()->isAssigned("updgeno");
	runMafJob(this, (uint64_t)N_variant * (Xp_packed ? ((uint64_t)N_sample + 3) / 4 : (uint64_t)N_sample));
	uint32_t N_flip = 0, N_zero = 0;
	for (uint32_t j = 0; j < N_variant; j++) {
		if (Xa_maf[j].B_flipped) N_flip++;
		/* Without a minor allele: the counted one absent, or (after a
		 * recomputation, when the alleles no longer flip) the only one */
		if (Xa_maf[j].R_maf == 0 || Xa_maf[j].R_maf == 1) N_zero++;
	}
	if (N_flip) LOGnote("getMAF", "[%d] variants were flipped due to flipped MAF\n", (int)N_flip);
	__notice(1, "getMAF", "[%s] MAF recalculation end, %d variants having no minor allele found\n",
		C_t.getReadable(), (int)N_zero);
	B_mafDone = 1;
	B_alleleFixed = 1;
	return Xa_maf;
}

/* Worker of toggleReadOrder over its chunk of variants */
int readOrderCalc(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)N_idx; (void)Vp_res;
	cIO* Cp_IO = (cIO*)Vp_shared;
	xMafSlot* Xp_slot = (xMafSlot*)Vp_data;
	uint32_t N_s = Xp_slot->N_start, N_e = Xp_slot->N_end;
	if (N_e <= N_s) return 0;
	std::vector<char> Ba_flip(N_e - N_s, 0);
	bool B_any = false;
	bool B_indel = OPT_ENABLED(indel) != 0;
	for (uint32_t j = N_s; j < N_e; j++) {
		xVariant& X_v = Cp_IO->Xa_vrt[j];
		if (!X_v.B_swapped) continue;
		if (B_indel) X_v.swapIndels();
		else std::swap(X_v.al1, X_v.al2);
		Ba_flip[j - N_s] = 1;
		B_any = true;
	}
	if (B_any) flipChunk(Cp_IO, N_s, N_e - N_s, Ba_flip.data());
	return 0;
}

uint32_t cIO::toggleReadOrder()
{
	uint32_t N_sw = 0;
	for (uint32_t j = 0; j < N_variant; j++) if (Xa_vrt[j].B_swapped) N_sw++;
	if (N_sw) WORKER()->run(readOrderCalc, forAllVariant_equal, this, NULL, sizeof(xMafSlot));
	return N_sw;
}

/* Allele text of a table row: "0" for an absent allele */
static inline char alleleChar(char C) { return C ? C : '0'; }
static inline const char* alleleText(const std::string& S) { return S.empty() ? "0" : S.c_str(); }

struct xFreqRows {
	cIO*						Cp_IO;
	_xMaf*						Xa_m;
	/* X and Y as PLINK counts copies (sexChrCopies; empty without them) */
	const std::vector<double>*	Rp_cp;
	bool						B_all, B_anno, B_indel;
	std::vector<std::string>	Sa_rows;	/* per thread */
	std::vector<uint32_t>		Na_pkCnt;	/* packed genotypes: 4 per sample */
	uint32_t					N_off = 0;	/* first variant of the chunk */
};

/* What the table and the MAF and MAC filters give a variant: the record's
 * frequency and counts, or on X and Y the copies as PLINK counts them */
struct xTableCounts {
	double		R_maf;
	uint32_t	N_mac, N_fmac;
};
static xTableCounts tableCounts(const _xMaf& X_m, const std::vector<double>* Rp_cp, uint32_t j, bool B_all)
{
	xTableCounts X = { B_all ? X_m.R_allMaf : X_m.R_maf, X_m.N_mac, X_m.N_fmac };
	if (!Rp_cp || Rp_cp->empty()) return X;
	const double* C = Rp_cp->data() + 4 * (size_t)j;
	if (C[1] < 0) return X;
	double R_s = B_all ? C[2] : C[0], R_n = B_all ? C[3] : C[1];
	X.R_maf = R_n ? R_s / R_n : 0;
	X.N_fmac = (uint32_t)llround(C[0]);
	X.N_mac = (uint32_t)llround(C[2]);
	return X;
}

/* Rows of the variant frequency table for the variants [N_s, N_e) */
static void freqVariantRows(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xFreqRows& X = *(xFreqRows*)Vp;
	std::string& S = X.Sa_rows[N_thr];
	std::vector<xVariant>& Xa_vrt = X.Cp_IO->getVariant();
	N_s += X.N_off;
	N_e += X.N_off;
	for (uint32_t j = N_s; j < N_e; j++) {
		xVariant& X_v = Xa_vrt[j];
		_xMaf& X_m = X.Xa_m[j];
		xTableCounts X_c = tableCounts(X_m, X.Rp_cp, j, X.B_all);
		double R_f = X_c.R_maf;
		const char* S_chr = getChrName2(X_v.N_chr);
		/* "%s\t%s\t[%s\t]%c\t%c\t%g\t%d\t%d\t%d\n" (alleles "%s" under --indel),
		 * printf's bytes, a real that is not finite written NA */
		S += S_chr;
		S += '\t';
		S += X_v.S_name;
		S += '\t';
		if (X.B_anno) {
			S += X_v.S_anno.empty() ? "<NA>" : X_v.S_anno.c_str();
			S += '\t';
		}
		if (X.B_indel) {
			S += alleleText(X_v.S_indel1);
			S += '\t';
			S += alleleText(X_v.S_indel2);
		} else {
			S += alleleChar(X_v.al1);
			S += '\t';
			S += alleleChar(X_v.al2);
		}
		S += '\t';
		appendRealNA(S, R_f);
		S += '\t';
		appendInt(S, (int)X_c.N_mac);
		S += '\t';
		appendInt(S, (int)X_c.N_fmac);
		S += '\t';
		appendInt(S, (int)(X_m.N_allele / 2));
		S += '\n';
		if (X.B_all) X_m.R_maf = X_m.R_allMaf;
	}
}

/* Rows of the per-sample genotype counts for the samples [N_s, N_e): each
 * row of the matrix counted with vector compares */
static void freqSampleRows(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xFreqRows& X = *(xFreqRows*)Vp;
	std::string& S = X.Sa_rows[N_thr];
	uint8_t** Na_data = X.Cp_IO->peekGenotype();
	std::vector<xSample*>& Xa_sample = X.Cp_IO->getSample();
	for (uint32_t i = N_s; i < N_e; i++) {
		uint32_t Na_c[4] = { 0, 0, 0, 0 };
		if (!X.Na_pkCnt.empty()) memcpy(Na_c, &X.Na_pkCnt[4 * (size_t)i], sizeof(Na_c));
		else if (Na_data) countCodes(Na_data[i], X.Cp_IO->sizeVariant(), Na_c);
		appendf(S, "%s\t%s\t%d\t%d\t%d\t%d\n", Xa_sample[i]->S_FIID.c_str(),
			Xa_sample[i]->S_IID.c_str(), (int)Na_c[0], (int)Na_c[1], (int)Na_c[2], (int)Na_c[3]);
	}
}

void cIO::_freq()
{
	static const char* Sa_filt[] = { "filmaf", "incmaf", "filmac", "incmac", "filgvar", "incgvar" };
	bool B_anyFilt = false;
	for (const char* S : Sa_filt) if (OPTION()->isAssigned(S)) B_anyFilt = true;
	bool B_freq = OPTION()->isAssigned("freq");
	if (!B_freq && !B_anyFilt) return;

	/* Mode and tables */
	std::string S_mode = B_freq && OPT_STRING(freq) ? OPT_STRING(freq) : "";
	if (S_mode.empty()) S_mode = "all";
	bool B_all = S_mode == "all";
	if (!B_all && S_mode != "founder" && S_mode != "blue")
		__halt("_freq", "Invalid option parameter [%s] for --freq", S_mode.c_str());
	cSink* Cp_tab = NULL;
	cSink* Cp_samp = NULL;
	if (B_all) {
		Cp_tab = openSink("all.maf");
		LOGoutput("_freq", "Variant MAF using all samples is exported to [%s.all.maf]\n", OPT_STRING(out));
		LOGoutput("_freq", "Sample allele info is exported to [%s.sample.maf]\n", OPT_STRING(out));
		Cp_samp = openSink("sample.maf");
		Cp_samp->put("FID\tIID\tN_AA\tN_Aa\tN_aa\tN_miss\n");
	} else {
		Cp_tab = openSink("founders.maf");
		LOGoutput("_freq", "Variant MAF using founder samples is exported to [%s.founders.maf]\n",
			OPT_STRING(out));
	}
	bool B_anno = OPTION()->isAssigned("annogene");
	bool B_indel = OPT_ENABLED(indel) != 0;
	Cp_tab->put(B_anno ? "CHR\tVARIANT\tANNOT\tMAJOR\tMINOR\tMAF\tMAC\tFMAC\tNIND\n" :
		"CHR\tVARIANT\tMAJOR\tMINOR\tMAF\tMAC\tFMAC\tNIND\n");
	_xMaf* Xa_m = getMAF();
	if (!B_all) {
		uint32_t N_cnt = 0;
		for (uint32_t i = 0; i < N_sample; i++) if (Ba_isFounder[i]) N_cnt++;
		if (N_cnt != N_founder)
			__halt("_freq", "SYSERR: # of founders from founder indicator[%d] unmatch! Expected [%d]",
				(int)N_cnt, (int)N_founder);
	}
	/* Rows of both tables, formatted on the pool and written in order */
	xFreqRows X_rows;
	X_rows.Cp_IO = this;
	X_rows.Xa_m = Xa_m;
	X_rows.B_all = B_all;
	X_rows.B_anno = B_anno;
	X_rows.B_indel = B_indel;
	int N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	X_rows.Sa_rows.assign(N_thr, std::string());
	std::vector<double> Ra_cp;
	if (Xa_m) sexChrCopies(this, Xa_m, Ra_cp);
	X_rows.Rp_cp = &Ra_cp;
	/* a chunk of variants at a time: the rows held are a chunk's */
	for (uint32_t v0 = 0; Xa_m && v0 < N_variant; v0 += KORVAN_ROWCHUNK) {
		X_rows.N_off = v0;
		runRanges(std::min(KORVAN_ROWCHUNK, N_variant - v0), freqVariantRows, &X_rows);
		for (std::string& S : X_rows.Sa_rows) { if (!S.empty()) Cp_tab->put(S.c_str()); S.clear(); }
	}
	X_rows.N_off = 0;
	if (B_all) {
		if (Xp_packed) {
			X_rows.Na_pkCnt.assign(4 * (size_t)N_sample, 0);
			packedSampleCounts(*Xp_packed, NULL, X_rows.Na_pkCnt.data());
		}
		runRanges(N_sample, freqSampleRows, &X_rows);
		for (const std::string& S : X_rows.Sa_rows) if (!S.empty()) Cp_samp->put(S.c_str());
		delete Cp_samp;
	}
	delete Cp_tab;
	if (!Xa_m) return;

	/* Minor-allele frequency */
	if (S_mode != "blue") {
		/* (the table's frequency: the mode-"all" copy sits in R_maf) */
		if (OPTION()->isAssigned("filmaf")) {
			for (uint32_t j = 0; j < N_variant; j++)
				if (isInRange(OPT_RANGE(filmaf), tableCounts(Xa_m[j], &Ra_cp, j, B_all).R_maf))
					_markVariant(j, FILT_MAF);
		} else if (OPTION()->isAssigned("incmaf")) {
			for (uint32_t j = 0; j < N_variant; j++)
				if (!isInRange(OPT_RANGE(incmaf), tableCounts(Xa_m[j], &Ra_cp, j, B_all).R_maf))
					_markVariant(j, FILT_MAF);
		}
	}
	/* Minor-allele count */
	if (OPTION()->isAssigned("filmac")) {
		for (uint32_t j = 0; j < N_variant; j++)
			if (isInRange(OPT_RANGE(filmac), (double)tableCounts(Xa_m[j], &Ra_cp, j, false).N_mac))
				_markVariant(j, FILT_MAC);
	} else if (OPTION()->isAssigned("incmac")) {
		for (uint32_t j = 0; j < N_variant; j++)
			if (!isInRange(OPT_RANGE(incmac), (double)tableCounts(Xa_m[j], &Ra_cp, j, false).N_mac))
				_markVariant(j, FILT_MAC);
	}
	/* Genotyping rate */
	if (N_sample && (OPTION()->isAssigned("filgvar") || OPTION()->isAssigned("incgvar"))) {
		bool B_fil = OPTION()->isAssigned("filgvar");
		/* on Y the rate is the males' (nobody else carries it); without a
		 * male there is no rate, and neither filter removes the variant */
		std::vector<uint32_t> Na_yMale;
		uint32_t N_male = maleYMissing(this, Na_yMale);
		for (uint32_t j = 0; j < N_variant; j++) {
			bool B_y = chrKindOf(Xa_vrt[j].N_chr) == CHRK_Y;
			if (B_y && !N_male) continue;
			double R_rate = B_y ? 1.0 - (double)Na_yMale[j] / (double)N_male :
				1.0 - (double)Xa_vrt[j].N_nmiss / (double)N_sample;
			bool B_in = B_fil ? isInRange(OPT_RANGE(filgvar), R_rate) : isInRange(OPT_RANGE(incgvar), R_rate);
			if (B_in == B_fil) _markVariant(j, FILT_GENORATE);
		}
	}
	if (N_filtVariant)
		__notice(1, "_freq", "[%d/%d] variants will be removed from dataset\n", (int)N_filtVariant,
			(int)N_variant);
}

} // namespace PRAXEL
