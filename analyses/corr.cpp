// Empirical relatedness: the estimators and their pool jobs (see corr.h).
// The file forms (exports and --cor loading) live in corr_file.cpp.
#include "analyses/corr.h"
#include "analyses/pddt.h"
#include "analyses/ppp.h"
#include "analyses/relkern.h"
#include "analyses/rowtiles.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "global/progress.h"
#include "global/worker.h"
#include "output/export_common.h"
#include "output/exporter.h"
#include "utils/gemm.h"
#include "utils/memmgr.h"
#include "utils/numfmt.h"
#include "utils/sysutil.h"
#include "utils/timer.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PRAXEL {

/*
 * Construction
 */

void cCorrAnalysis::_alloc(uint32_t N_n, bool B_counts)
{
	N_sz = N_n;
	uint32_t N_a = N_n ? N_n : 1;
	if (!Ra_corr) Ra_corr = emptyMatrixOnPool(N_a, N_a);
	if (B_counts && !Na_corrN) {
		Na_corrN = new (std::nothrow) uint32_t*[N_a];
		if (!Na_corrN)
			__halt_format("cCorrAnalysis", FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(uint32_t*) * N_a), KORVAN_SRCNAME,
				__LINE__, strerror(errno));
		for (uint32_t i = 0; i < N_a; i++) {
			Na_corrN[i] = (uint32_t*)calloc(N_a, sizeof(uint32_t));
			if (!Na_corrN[i])
				__halt_format("cCorrAnalysis", FAIL_MEMALLOC_W_SYSMSG, (int)(sizeof(uint32_t) * N_a), KORVAN_SRCNAME,
					__LINE__, strerror(errno));
		}
	}
}

uint32_t cCorrAnalysis::_pairCount(uint32_t i, uint32_t j, uint32_t N_none) const
{
	if (Na_corrN) return Na_corrN[i][j];
	if (!B_cntParts) return N_none;
	if (j > i) std::swap(i, j);
	/* Both present = usable - missing in i - missing in j + missing in both */
	uint32_t N = N_cntUsable - Na_cntMiss[i] - Na_cntMiss[j];
	int32_t a = Na_cntSlot[i], b = Na_cntSlot[j];
	if (a >= 0 && b >= 0) N += Na_cntBoth[(size_t)a * (a + 1) / 2 + b];
	return N;
}

cCorrAnalysis::cCorrAnalysis(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP)
	: cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), N_sz(0), Ra_corr(NULL), Na_corrN(NULL),
	B_cntParts(false), N_cntUsable(0), B_idt(false)
{
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	char* Ba_f = Cp_IO->getIsFounder();
	for (xSample* Xp : Xa_s)
		if (!OPT_ENABLED(founderonly) || (Ba_f && Ba_f[Xp->N_idx])) Xa_rows.push_back(Xp);
	if (OPTION()->isAssigned("dosage"))
		__notice(1, "cCorrAnalysis", OPT_ENABLED(corpearson) ?
			"Sample relatedness matrix with dosage will be computed using Pearson's correlation coefficient\n" :
			"Empirical sample relatedness matrix with dosage will be computed\n");
	N_sz = (uint32_t)Xa_rows.size();
	/* the pair kernels allocate their table of pair counts themselves */
	if (!Cp_IO->sizeVariant() || indepInEffect()) B_idt = true;
	else _alloc(N_sz, false);
}

cCorrAnalysis::~cCorrAnalysis()
{
	uint32_t N_a = N_sz ? N_sz : 1;
	if (Ra_corr) deallocMatrix(Ra_corr, N_a, (void*)1);
	if (Na_corrN) {
		for (uint32_t i = 0; i < N_a; i++) free(Na_corrN[i]);
		delete[] Na_corrN;
	}
}

double** cCorrAnalysis::getCorr()
{
	if (B_taken)
		__halt("cCorrAnalysis", "SYSERR: the relatedness matrix was asked for after its last reader took it");
	if (!Ra_corr) {
		/* The identity, made on first request */
		_alloc(N_sz, false);
		for (uint32_t i = 0; i < N_sz; i++) Ra_corr[i][i] = 1.0;
	}
	return Ra_corr;
}

double** cCorrAnalysis::takeCorr()
{
	/* a second taker gets nothing and reads the matrix (which halts) */
	if (B_taken) return NULL;
	double** Ra_m = getCorr();
	Ra_corr = NULL;
	B_taken = true;
	return Ra_m;
}

/* The dataset's accessors reach the matrix through this service */
double** corrGetMatrix(cAnalysis* Cp_corr)
{
	return ((cCorrAnalysis*)Cp_corr)->getCorr();
}

double** corrTakeMatrix(cAnalysis* Cp_corr)
{
	return ((cCorrAnalysis*)Cp_corr)->takeCorr();
}

/*
 * Pool plumbing: a job is a phase over row ranges, one range per thread,
 * or one row per thread per pass (row jobs)
 */

namespace {

struct xRange {
	uint32_t	N_first, N_end;
};

/* Ranges of [0, n) with equal rows (B_tri false) or equal shares of the
 * lower triangle (B_tri true) */
std::vector<xRange> splitRows(uint32_t N_n, uint32_t N_t, bool B_tri)
{
	std::vector<xRange> Xa;
	uint32_t N_prev = 0;
	for (uint32_t t = 1; t <= N_t; t++) {
		double R_f = (double)t / (double)N_t;
		uint32_t N_e = t == N_t ? N_n : (uint32_t)((B_tri ? sqrt(R_f) : R_f) * N_n);
		if (N_e < N_prev) N_e = N_prev;
		Xa.push_back({ N_prev, N_e });
		N_prev = N_e;
	}
	return Xa;
}

struct xPoolJob {
	void*	Vp_ctx;
	void	(*H_range)(void* Vp_ctx, uint32_t N_first, uint32_t N_end);
	void	(*H_row)(void* Vp_ctx, uint32_t N_row, int N_thr);
	std::vector<xRange>	Xa_rng;
	uint32_t	N_rows;		/* row jobs: rows to hand out */
	uint32_t	N_pos;
	bool		B_done;
	cProgress*	Cp_prog;	/* row jobs: the rows done */
};

int thrRange(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res)
{
	(void)Vp_res;
	xPoolJob* Xp = (xPoolJob*)Vp_shared;
	uint32_t* Np = (uint32_t*)Vp_data;
	if (Xp->H_range) Xp->H_range(Xp->Vp_ctx, Np[0], Np[1]);
	else {
		Xp->H_row(Xp->Vp_ctx, Np[0], N_idx);
		if (Xp->Cp_prog) Xp->Cp_prog->add(1);
	}
	return 0;
}

int distRange(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData, void* Vp_shareData,
	uint32_t* Na_waitQueue)
{
	(void)Na_waitQueue;
	xPoolJob* Xp = (xPoolJob*)Vp_shareData;
	switch (N_mode) {
	case DISTCMD_START: Xp->B_done = false; Xp->N_pos = 0; return 0;
	case DISTCMD_END:
	case DISTCMD_AFTER: return 0;
	case DISTCMD_FILL: {
		char* Sp = (char*)Vp_thrData;
		if (Xp->H_range) {
			if (Xp->B_done) return 0;
			Xp->B_done = true;
			int k = 0;
			for (; k < N_thread && k < (int)Xp->Xa_rng.size(); k++) {
				uint32_t* Np = (uint32_t*)(Sp + (size_t)k * N_szData);
				Np[0] = Xp->Xa_rng[k].N_first;
				Np[1] = Xp->Xa_rng[k].N_end;
				Np[2] = 0;
			}
			return k;
		}
		/* Row jobs: the next rows in order, one per thread */
		int k = 0;
		for (; k < N_thread && Xp->N_pos < Xp->N_rows; k++, Xp->N_pos++) {
			uint32_t* Np = (uint32_t*)(Sp + (size_t)k * N_szData);
			Np[0] = Xp->N_pos;
		}
		return k;
	}
	default:
		__halt_format("forAllSample_corr", SYST_INVL_DISTFUNC_CMD, N_mode);
	}
}

int poolThreads()
{
	return usePool() ? WORKER()->getThreadCount() : 1;
}

/* Runs H over row ranges of [0, n) on the pool (or on this thread) */
void splitJob(void* Vp_ctx, void (*H)(void*, uint32_t, uint32_t), uint32_t N_n, bool B_tri)
{
	int N_t = poolThreads();
	if (N_t <= 1) {
		H(Vp_ctx, 0, N_n);
		return;
	}
	xPoolJob X_j;
	X_j.Vp_ctx = Vp_ctx;
	X_j.H_range = H;
	X_j.H_row = NULL;
	X_j.Xa_rng = splitRows(N_n, (uint32_t)N_t, B_tri);
	X_j.N_rows = N_n;
	X_j.N_pos = 0;
	X_j.B_done = false;
	X_j.Cp_prog = NULL;
	WORKER()->run(thrRange, distRange, &X_j, NULL, 3 * sizeof(uint32_t));
}

/* Runs H once per row of [0, n), T rows at a time in row order */
void runRows(void* Vp_ctx, void (*H)(void*, uint32_t, int), uint32_t N_n)
{
	int N_t = poolThreads();
	cProgress C_prog("forAllSample_corr", "samples", N_n);
	if (N_t <= 1) {
		for (uint32_t r = 0; r < N_n; r++) {
			H(Vp_ctx, r, 0);
			C_prog.add(1);
		}
	} else {
		xPoolJob X_j;
		X_j.Vp_ctx = Vp_ctx;
		X_j.H_range = NULL;
		X_j.H_row = H;
		X_j.N_rows = N_n;
		X_j.N_pos = 0;
		X_j.B_done = false;
		X_j.Cp_prog = &C_prog;
		WORKER()->run(thrRange, distRange, &X_j, NULL, 3 * sizeof(uint32_t));
	}
	__notice(1, "forAllSample_corr", "%d/%d samples processed\n", (int)N_n, (int)N_n);
}

__attribute__((target("popcnt"))) uint32_t andCountHw(const uint64_t* Na_a, const uint64_t* Na_b, uint32_t N_w)
{
	uint64_t N_c = 0;
	for (uint32_t w = 0; w < N_w; w++) N_c += (uint64_t)__builtin_popcountll(Na_a[w] & Na_b[w]);
	return (uint32_t)N_c;
}

uint32_t andCountSw(const uint64_t* Na_a, const uint64_t* Na_b, uint32_t N_w)
{
	uint64_t N_c = 0;
	for (uint32_t w = 0; w < N_w; w++) N_c += (uint64_t)__builtin_popcountll(Na_a[w] & Na_b[w]);
	return (uint32_t)N_c;
}

/* Number of set bits of the AND of two masks of N_w words */
inline uint32_t andCount(const uint64_t* Na_a, const uint64_t* Na_b, uint32_t N_w)
{
	static const bool B_hw = __builtin_cpu_supports("popcnt");
	return B_hw ? andCountHw(Na_a, Na_b, N_w) : andCountSw(Na_a, Na_b, N_w);
}

/* C(i, j <= i) += sum_k T[k][i] T[k][j] for the rows [i0, i1) on the
 * packed-panel engine: each element one running sum in k order, whatever
 * the rows a thread takes */
void gramRows(double** Ra_t, uint32_t N_k, uint32_t N_n, double** Ra_c, uint32_t i0, uint32_t i1)
{
	if (!N_k || i0 >= i1) return;
	xGemmArg X;
	X.Ra_a = Ra_t;
	X.C_opA = 't';
	X.Ra_b = Ra_t;
	X.C_opB = 'n';
	X.N_m = N_n;
	X.N_n = N_n;
	X.N_k = N_k;
	X.Ra_c = Ra_c;
	X.B_lower = true;
	gemmRows(X, i0, i1);
}

/*
 * Default estimator and Balding-Nichols: blocks of variants
 */

struct xGramCtx {
	uint32_t		N_n;		/* matrix rows */
	uint32_t		N_blk;		/* variants per block (a multiple of 64) */
	uint32_t		N_words;	/* mask words per block */
	bool			B_diag;		/* diagonal adjustment terms */
	bool			B_dosage;
	const uint8_t**	Na_geno;	/* genotype row of each matrix row */
	const float**	Fa_dos;		/* dosage row of each matrix row */
	const uint8_t*	Ba_miss;	/* 1: the row's sample has missing genotypes */
	std::vector<uint32_t>	Na_vrt;	/* usable variants, in order */
	std::vector<double>		Ra_p;	/* their frequencies (2p subtracted) */
	std::vector<double>		Ra_s;	/* their scale (1 / sd) */
	std::vector<double>		Ra_tab;	/* 4 standardised values per variant
									 * (codes 0, 1, 2, missing) */
	std::vector<double>		Ra_dtab;/* 4 diagonal terms per variant */
	std::vector<int32_t>	Na_mslot;	/* mask slot of each row, -1 none */
	std::vector<uint32_t>	Na_mrows;	/* rows with a mask, ascending */
	std::vector<uint64_t>	Na_mask;	/* N_words per masked row */
	std::vector<uint32_t>	Na_miss;	/* usable variants each row misses */
	std::vector<double>		Ra_dsum;	/* diagonal term sums */
	std::vector<uint32_t>	Na_dcnt;	/* and their counts */
	double**		Ra_tile;	/* N_blk rows of N_n (padded) doubles */
	cVariantBlock*	Cp_blk;		/* genotype codes of the current block */
	std::vector<uint32_t>	Na_kpos;	/* tile row -> variant of the block */
	uint32_t		N_v0, N_vb;	/* current block: first position in
								 * Na_vrt and its usable variants */
	double**		Ra_c;
	uint32_t*		Na_both;	/* shared missing variants of the masked
								 * pairs, lower triangle by mask slot */
	uint32_t		N_usable;
};

inline int codeIdx(uint8_t g)
{
	return g <= 2 ? g : 3;
}

/* Standardises the block into the tile for rows [r0, r1): each tile row is
 * one usable variant, read from the variant-major codes of the block */
void gramFill(void* Vp, uint32_t r0, uint32_t r1)
{
	xGramCtx& X = *(xGramCtx*)Vp;
	uint32_t N_vb = X.N_vb;
	const double* Ra_tab = X.Ra_tab.data() + 4 * (size_t)X.N_v0;
	const double* Ra_dtab = X.Ra_dtab.data() + 4 * (size_t)X.N_v0;
	for (uint32_t r = r0; r < r1; r++) {
		int32_t N_slot = X.Na_mslot[r];
		if (N_slot >= 0) memset(X.Na_mask.data() + (size_t)N_slot * X.N_words, 0, sizeof(uint64_t) * X.N_words);
	}
	if (!X.B_dosage) {
		for (uint32_t k = 0; k < N_vb; k++) {
			const uint8_t* Na_g = X.Cp_blk->codes(X.Na_kpos[k]);
			const double* Ra_t4 = Ra_tab + 4 * k;
			const double* Ra_d4 = Ra_dtab + 4 * k;
			double* Ra_out = X.Ra_tile[k];
			uint64_t N_bit = (uint64_t)1 << (k & 63);
			for (uint32_t r = r0; r < r1; r++) {
				int c = codeIdx(Na_g[r]);
				Ra_out[r] = Ra_t4[c];
				if (c == 3) {
					X.Na_miss[r]++;
					int32_t N_slot = X.Na_mslot[r];
					if (N_slot >= 0) X.Na_mask[(size_t)N_slot * X.N_words + (k >> 6)] |= N_bit;
				} else if (X.B_diag) {
					X.Ra_dsum[r] += Ra_d4[c];
					X.Na_dcnt[r]++;
				}
			}
		}
		return;
	}
	const uint32_t* Na_v = X.Na_vrt.data() + X.N_v0;
	const double* Ra_p = X.Ra_p.data() + X.N_v0;
	const double* Ra_s = X.Ra_s.data() + X.N_v0;
	for (uint32_t r = r0; r < r1; r++) {
		int32_t N_slot = X.Na_mslot[r];
		uint64_t* Na_m = N_slot >= 0 ? X.Na_mask.data() + (size_t)N_slot * X.N_words : NULL;
		const float* Fa_g = X.Fa_dos[r];
		for (uint32_t k = 0; k < N_vb; k++) {
			float x = Fa_g[Na_v[k]];
			if (x == -9.0f) {
				X.Ra_tile[k][r] = 0.0;
				X.Na_miss[r]++;
				if (Na_m) Na_m[k >> 6] |= (uint64_t)1 << (k & 63);
				continue;
			}
			double p = Ra_p[k], R_x = x;
			X.Ra_tile[k][r] = (R_x - 2.0 * p) * Ra_s[k];
			if (X.B_diag) {
				X.Ra_dsum[r] += (R_x * R_x - (1.0 + 2.0 * p) * R_x + 2.0 * p * p) / (2.0 * p * (1.0 - p));
				X.Na_dcnt[r]++;
			}
		}
	}
}

/* Multiplies the tile into the rows [i0, i1) and counts their pairs'
 * shared missing genotypes */
void gramProduct(void* Vp, uint32_t i0, uint32_t i1)
{
	xGramCtx& X = *(xGramCtx*)Vp;
	gramRows(X.Ra_tile, X.N_vb, X.N_n, X.Ra_c, i0, i1);
	if (X.Na_mrows.empty()) return;
	for (uint32_t i = i0; i < i1; i++) {
		int32_t N_si = X.Na_mslot[i];
		if (N_si < 0) continue;
		const uint64_t* Na_mi = X.Na_mask.data() + (size_t)N_si * X.N_words;
		uint32_t* Na_bi = X.Na_both + (size_t)N_si * (N_si + 1) / 2;
		for (uint32_t j : X.Na_mrows) {
			if (j > i) break;
			Na_bi[X.Na_mslot[j]] += andCount(Na_mi, X.Na_mask.data() + (size_t)X.Na_mslot[j] * X.N_words,
				X.N_words);
		}
	}
}

/* Divides the rows [i0, i1) by their pair counts and mirrors them */
void gramFinish(void* Vp, uint32_t i0, uint32_t i1)
{
	xGramCtx& X = *(xGramCtx*)Vp;
	for (uint32_t i = i0; i < i1; i++) {
		double* Ra_ci = X.Ra_c[i];
		int32_t N_si = X.Na_mslot[i];
		const uint32_t* Na_bi = N_si >= 0 ? X.Na_both + (size_t)N_si * (N_si + 1) / 2 : NULL;
		for (uint32_t j = 0; j <= i; j++) {
			/* Both present = usable - missing in i - missing in j + missing in both */
			uint32_t N = X.N_usable - X.Na_miss[i] - X.Na_miss[j];
			if (Na_bi && X.Na_mslot[j] >= 0) N += Na_bi[X.Na_mslot[j]];
			double R_v = Ra_ci[j] / (double)N;
			Ra_ci[j] = R_v;
			X.Ra_c[j][i] = R_v;
		}
		if (X.B_diag && X.Na_dcnt[i]) Ra_ci[i] = X.Ra_dsum[i] / (double)X.Na_dcnt[i] + 1.0;
	}
}

} // namespace

void cCorrAnalysis::_defaultGRM(bool B_bn)
{
	uint32_t N_v = Cp_IO->sizeVariant();
	xGramCtx X;
	X.N_n = N_sz;
	X.B_diag = !B_bn;
	X.B_dosage = OPTION()->isAssigned("dosage") && Cp_IO->getDosage();
	uint8_t** Na_g = Cp_IO->peekGenotype();
	const xPackedGeno* Xp_pk = Na_g ? NULL : Cp_IO->getPacked();
	if (!X.B_dosage && !Na_g && !Xp_pk) __halt("_getGRM", "SYSERR: Non-dosage data have NULL genotype!");
	std::vector<const uint8_t*> Na_rowG(N_sz);
	std::vector<uint32_t> Na_rowIdx(N_sz);	/* packed genotypes: the sample of each row */
	std::vector<const float*> Fa_rowD(N_sz);
	std::vector<uint8_t> Ba_miss(N_sz);
	float** Fa_d = Cp_IO->getDosage();
	for (uint32_t r = 0; r < N_sz; r++) {
		uint32_t N_d = (uint32_t)Xa_rows[r]->N_idx;
		Na_rowG[r] = Na_g ? Na_g[N_d] : NULL;
		Na_rowIdx[r] = N_d;
		Fa_rowD[r] = Fa_d ? Fa_d[N_d] : NULL;
		Ba_miss[r] = Xa_rows[r]->B_isComplete != 1;
	}
	X.Na_geno = Na_rowG.data();
	X.Fa_dos = Fa_rowD.data();
	X.Ba_miss = Ba_miss.data();

	/* Usable variants with their standardisation tables */
	const uint8_t* Ba_mark = Cp_anaPPP->getPPPmaskByte();
	const double* Ra_ppp = Cp_anaPPP->getPPP();
	const double* Ra_sd = Cp_anaPPP->getPPPsqrt();
	_xMaf* Xa_maf = Cp_IO->getMAF();
	for (uint32_t j = 0; j < N_v; j++) {
		if (Ba_mark && !Ba_mark[j]) continue;
		double p, s;
		if (B_bn) {
			double q = Xa_maf[j].R_maf;
			p = q;
			/* A monomorphic founder frequency carries no information */
			s = (q > 0.0 && q < 1.0) ? sqrt(1.0 / ((1.0 - q) * 2.0 * q)) : 0.0;
		} else {
			p = Ra_ppp[j];
			s = 1.0 / Ra_sd[j];
		}
		X.Na_vrt.push_back(j);
		X.Ra_p.push_back(p);
		X.Ra_s.push_back(s);
		for (int g = 0; g < 3; g++) {
			X.Ra_tab.push_back(((double)g - 2.0 * p) * s);
			X.Ra_dtab.push_back(((double)(g * g) - (1.0 + 2.0 * p) * g + 2.0 * p * p) / (2.0 * p * (1.0 - p)));
		}
		X.Ra_tab.push_back(0.0);
		X.Ra_dtab.push_back(0.0);
	}
	X.N_usable = (uint32_t)X.Na_vrt.size();

	/* Block length: the tile takes at most about 256 MiB, 64 to 4096
	 * variants */
	size_t N_pad = ((size_t)N_sz + 7) & ~(size_t)7;
	size_t N_b = ((size_t)256 << 20) / (8 * (N_pad ? N_pad : 8));
	N_b = std::max<size_t>(64, std::min<size_t>(4096, N_b & ~(size_t)63));
	X.N_blk = (uint32_t)N_b;
	X.N_words = X.N_blk / 64;
	X.Ra_tile = _sseEmptyMatrix(X.N_blk, (uint32_t)N_pad);
	X.Na_mslot.assign(N_sz, -1);
	for (uint32_t r = 0; r < N_sz; r++)
		if (Ba_miss[r]) {
			X.Na_mslot[r] = (int32_t)X.Na_mrows.size();
			X.Na_mrows.push_back(r);
		}
	X.Na_mask.assign(X.Na_mrows.size() * X.N_words, 0);
	X.Na_miss.assign(N_sz, 0);
	X.Ra_dsum.assign(N_sz, 0.0);
	X.Na_dcnt.assign(N_sz, 0);
	X.Ra_c = Ra_corr;
	std::vector<uint32_t> Na_both((size_t)X.Na_mrows.size() * (X.Na_mrows.size() + 1) / 2, 0);
	X.Na_both = Na_both.data();
	X.Cp_blk = NULL;

	/* Blocks of consecutive variants; their usable ones become the tile */
	cVariantBlock* Cp_blk = NULL;
	if (!X.B_dosage) {
		Cp_blk = Xp_pk ? new cVariantBlock(Xp_pk, Na_rowIdx.data(), N_sz, X.N_blk) :
			new cVariantBlock((uint8_t**)Na_rowG.data(), N_sz, N_v, X.N_blk);
		X.Cp_blk = Cp_blk;
	}
	X.N_v0 = 0;
	cProgress C_prog("_getGRM", "variants", X.N_usable);
	for (uint32_t N_b0 = 0; N_b0 < N_v && X.N_v0 < X.N_usable; N_b0 += X.N_blk) {
		uint32_t N_b = std::min(X.N_blk, N_v - N_b0);
		X.Na_kpos.clear();
		for (uint32_t c = X.N_v0; c < X.N_usable && X.Na_vrt[c] < N_b0 + N_b; c++)
			X.Na_kpos.push_back(X.Na_vrt[c] - N_b0);
		X.N_vb = (uint32_t)X.Na_kpos.size();
		if (!X.N_vb) continue;
		if (Cp_blk) Cp_blk->load(N_b0, N_b);
		splitJob(&X, gramFill, N_sz, false);
		splitJob(&X, gramProduct, N_sz, true);
		X.N_v0 += X.N_vb;
		C_prog.set(X.N_v0);
	}
	delete Cp_blk;
	splitJob(&X, gramFinish, N_sz, true);
	deallocMatrix(X.Ra_tile, X.N_blk, (void*)1);
	B_cntParts = true;
	N_cntUsable = X.N_usable;
	Na_cntMiss.swap(X.Na_miss);
	Na_cntSlot.swap(X.Na_mslot);
	Na_cntBoth.swap(Na_both);
	if (OPT_ENABLED(verbose)) {
		/* Pair counts of the lower triangle, one row per line */
		char S_fn[1024];
		snprintf(S_fn, sizeof(S_fn), "%s.empi.corN", OPT_STRING(out));
		cExporter* Cp_n = cExporter::summonPath(S_fn, 0, EXPORT_TEXT);
		writeMatrixRows(Cp_n, N_sz, [](uint32_t i) { return 12 * (size_t)(i + 1); }, [&](uint32_t i, cRowText& S) {
			char* p = S.room(12 * (size_t)(i + 1) + 16);
			for (uint32_t j = 0; j <= i; j++) {
				if (j) *p++ = '\t';
				p = fmtInt(p, (int)_pairCount(i, j, 0));
			}
			*p++ = '\n';
			S.commit(p);
		});
		delete Cp_n;
	}
}

/*
 * Row jobs: one pair kernel per (row, later row)
 */

namespace {

enum { RJ_IBS, RJ_HAMMING, RJ_PEARSON_G, RJ_PEARSON_F, RJ_TAU_G, RJ_TAU_F, RJ_MEDIAN, RJ_TAU2 };

struct xRowCtx {
	int				N_kind;
	uint32_t		N_n, N_v;
	const uint8_t**	Na_geno;
	const float**	Fa_rows;	/* standardised rows or dosages */
	const uint8_t*	Ba_mark;	/* byte marks, null all usable */
	const int32_t*	Na_mark;	/* lane marks, null all usable */
	bool			B_miss;		/* float rows may hold -9 */
	double**		Ra_c;
	uint32_t**		Na_c;
	std::vector<std::vector<double>>	Ra_buf;	/* one work buffer per thread */
	/* Two-stage Kendall: per-row words and tie sums */
	uint32_t		N_words;
	double			R_pairs;
	std::vector<std::vector<uint64_t>>	Na_diff, Na_gt;
	std::vector<double>	Ra_ties;
};

/* Row c against the rows [max(c, i0), i1) */
KORVAN_POPCNT_CLONES
void rowPairs(void* Vp, uint32_t c, uint32_t i0, uint32_t i1, int N_thr)
{
	xRowCtx& X = *(xRowCtx*)Vp;
	for (uint32_t i = std::max(c, i0); i < i1; i++) {
		uint32_t N = 0;
		double e = 0.0;
		switch (X.N_kind) {
		case RJ_IBS: e = ibsG(X.Na_geno[c], X.Na_geno[i], X.N_v, X.Ba_mark, &N); break;
		case RJ_HAMMING: e = hammingG(X.Na_geno[c], X.Na_geno[i], X.N_v, X.Ba_mark, &N); break;
		case RJ_PEARSON_G: e = corPearsonG(X.Na_geno[c], X.Na_geno[i], X.N_v, X.Ba_mark, &N); break;
		case RJ_PEARSON_F: e = corPearsonF(X.Fa_rows[c], X.Fa_rows[i], X.N_v, X.Na_mark, X.B_miss, &N); break;
		case RJ_TAU_G: e = corTauG(X.Na_geno[c], X.Na_geno[i], X.N_v, X.Ba_mark, &N); break;
		case RJ_TAU_F: e = corTauF(X.Fa_rows[c], X.Fa_rows[i], X.N_v, X.Na_mark, &N); break;
		case RJ_MEDIAN:
			e = corMedianF(X.Fa_rows[c], X.Fa_rows[i], X.N_v, X.Na_mark, true, X.Ra_buf[N_thr].data(), &N,
				X.Na_geno[c], X.Na_geno[i]);
			break;
		case RJ_TAU2: {
			/* Pairs of variants differing in both rows: concordant when
			 * they order the same way in both */
			const uint64_t* Da = X.Na_diff[c].data(); const uint64_t* Db = X.Na_diff[i].data();
			const uint64_t* Ga = X.Na_gt[c].data(); const uint64_t* Gb = X.Na_gt[i].data();
			uint64_t C = 0, D = 0;
			for (uint32_t w = 0; w < X.N_words; w++) {
				uint64_t B = Da[w] & Db[w], Xo = Ga[w] ^ Gb[w];
				D += (uint64_t)__builtin_popcountll(B & Xo);
				C += (uint64_t)__builtin_popcountll(B & ~Xo);
			}
			double Q = X.R_pairs, R_d = (Q - X.Ra_ties[c]) * (Q - X.Ra_ties[i]);
			e = R_d > 0 ? ((double)C - (double)D) / sqrt(R_d) : KORVAN_NAN;
			N = (uint32_t)Q;
			break;
		}
		}
		X.Ra_c[c][i] = X.Ra_c[i][c] = e;
		X.Na_c[c][i] = X.Na_c[i][c] = N;
	}
}

/* Row c against every later row */
void rowPair(void* Vp, uint32_t c, int N_thr)
{
	rowPairs(Vp, c, 0, ((xRowCtx*)Vp)->N_n, N_thr);
}

/* Stage one of the complete-data Kendall's tau: the variant-pair bits of
 * one row, the pair (j, k) of usable variants j < k as one bit, filled
 * from the most significant bit of each word */
void rowTauBits(void* Vp, uint32_t c, int N_thr)
{
	(void)N_thr;
	xRowCtx& X = *(xRowCtx*)Vp;
	std::vector<double> Ra_v;
	for (uint32_t k = 0; k < X.N_v; k++)
		if (!X.Na_mark || X.Na_mark[k])
			Ra_v.push_back(X.Fa_rows ? (double)X.Fa_rows[c][k] : (double)X.Na_geno[c][k]);
	std::vector<uint64_t>& Na_d = X.Na_diff[c];
	std::vector<uint64_t>& Na_g = X.Na_gt[c];
	Na_d.assign(X.N_words, 0);
	Na_g.assign(X.N_words, 0);
	uint64_t N_d = 0, N_g = 0;
	uint32_t N_bits = 0, N_w = 0;
	size_t w = Ra_v.size();
	for (size_t j = 0; j < w; j++)
		for (size_t k = j + 1; k < w; k++) {
			N_d = (N_d << 1) | (uint64_t)(Ra_v[j] != Ra_v[k]);
			N_g = (N_g << 1) | (uint64_t)(Ra_v[j] > Ra_v[k]);
			if (++N_bits == 64) {
				Na_d[N_w] = N_d; Na_g[N_w] = N_g; N_w++;
				N_d = N_g = 0; N_bits = 0;
			}
		}
	if (N_bits) { Na_d[N_w] = N_d; Na_g[N_w] = N_g; N_w++; }
	if (N_w != X.N_words) __halt("calcCorrV2tauS1", "COUNTING ERR");
	/* Ties: pairs of equal values */
	std::sort(Ra_v.begin(), Ra_v.end());
	double R_t = 0.0;
	for (size_t a = 0; a < w;) {
		size_t b = a;
		while (b < w && Ra_v[b] == Ra_v[a]) b++;
		double t = (double)(b - a);
		R_t += t * (t - 1) / 2;
		a = b;
	}
	X.Ra_ties[c] = R_t;
}

/* Stage one of the complete-data Kendall's tau over rows of a tile */
void tileTauBits(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	for (uint32_t c = N_s; c < N_e; c++) rowTauBits(Vp, c, N_thr);
}

} // namespace

void cCorrAnalysis::_rowsJob(int N_kind)
{
	xRowCtx X;
	X.N_kind = N_kind;
	X.N_n = N_sz;
	X.N_v = Cp_IO->sizeVariant();
	X.Ba_mark = Cp_anaPPP ? Cp_anaPPP->getPPPmaskByte() : NULL;
	X.Na_mark = Cp_anaPPP ? Cp_anaPPP->getPPPmask() : NULL;
	X.B_miss = true;
	_alloc(N_sz, true);
	X.Ra_c = Ra_corr;
	X.Na_c = Na_corrN;
	X.N_words = 0;
	X.R_pairs = 0;
	std::vector<const uint8_t*> Na_g(N_sz);
	std::vector<const float*> Fa_r(N_sz);
	uint8_t** Na_geno = Cp_IO->peekGenotype();
	const xPackedGeno* Xp_pk = Na_geno ? NULL : Cp_IO->getPacked();
	bool B_float = N_kind == RJ_PEARSON_F || N_kind == RJ_TAU_F || N_kind == RJ_MEDIAN ||
		(N_kind == RJ_TAU2 && OPT_ENABLED(empktau) && !OPT_ENABLED(ktau));
	/* the pair kernels of genotype codes read packed genotypes too; the
	 * others the matrix, made for them */
	const bool B_pkRows = !B_float && Xp_pk && N_kind != RJ_TAU2;
	/* the kernels of standardised values (the median, the complete-data
	 * Kendall's tau) on packed genotypes: their tiles' standardised rows
	 * made from the decoded codes, instead of the whole standardised matrix */
	const bool B_pkStd = B_float && Xp_pk && (N_kind == RJ_MEDIAN || N_kind == RJ_TAU2);
	xStdRows X_std = { NULL, NULL, NULL, false };
	if (B_pkStd) X_std = packedStandardisation(Cp_IO, Cp_anaPPP);
	if (!B_float && !B_pkRows && !Na_geno) Na_geno = Cp_IO->getGenotype();
	if (!B_float && !Na_geno && !B_pkRows) __halt("_getGRM", "SYSERR: Non-dosage data have NULL genotype!");
	/* Pearson's correlation on dosages takes the dosages themselves */
	float** Fa_src = !B_float || B_pkStd ? NULL :
		(N_kind == RJ_PEARSON_F ? Cp_IO->getDosage() : Cp_IO->getData(0));
	for (uint32_t r = 0; r < N_sz; r++) {
		uint32_t N_d = (uint32_t)Xa_rows[r]->N_idx;
		Na_g[r] = Na_geno ? Na_geno[N_d] : NULL;
		Fa_r[r] = Fa_src ? Fa_src[N_d] : NULL;
	}
	X.Na_geno = Na_g.data();
	X.Fa_rows = B_float ? Fa_r.data() : NULL;
	if (N_kind == RJ_MEDIAN)
		X.Ra_buf.assign(std::max(poolThreads(), WORKER()->getThreadCount()), std::vector<double>(X.N_v ? X.N_v : 1));
	std::vector<uint32_t> Na_data;
	if (B_pkRows || B_pkStd) {
		Na_data.resize(N_sz);
		for (uint32_t r = 0; r < N_sz; r++) Na_data[r] = (uint32_t)Xa_rows[r]->N_idx;
	}
	if (N_kind == RJ_TAU2) {
		__notice(1, "_getGRM", "Confirmed that the data have complete genotype, use faster manner\n");
		uint64_t w = 0;
		for (uint32_t k = 0; k < X.N_v; k++) w += !X.Na_mark || X.Na_mark[k];
		uint64_t P = w ? w * (w - 1) / 2 : 0, W = (P + 63) / 64;
		__notice(1, "_getGRM", "Use [%d] SNPs to calculate Kendall's tau\n", (int)w);
		if (W > 4294967294ULL) __halt("_getGRM", "Too large number of combinations are required, cannot proceed!");
		__notice(1, "_getGRM", "Use [%d] bytes for each sample\n", (int)W);
		X.N_words = (uint32_t)W;
		X.R_pairs = (double)P;
		X.Na_diff.resize(N_sz);
		X.Na_gt.resize(N_sz);
		X.Ra_ties.assign(N_sz, 0.0);
		if (B_pkStd) packedRowTiles(*Xp_pk, Na_data.data(), N_sz, &X_std, Na_g, &Fa_r, tileTauBits, &X, true);
		else runRows(&X, rowTauBits, N_sz);
		/* the pairs read the words alone */
		if (B_pkStd) X.Fa_rows = NULL;
	}
	if (B_pkRows || (B_pkStd && N_kind == RJ_MEDIAN))
		packedRowPairs(*Xp_pk, Na_data.data(), N_sz, B_pkStd ? &X_std : NULL, Na_g, B_pkStd ? &Fa_r : NULL,
			rowPairs, &X, true);
	else
		runRows(&X, rowPair, N_sz);
}

/*
 * Diagonal of --medcor: 1 + the median of the per-variant terms
 */

static void medianDiagonal(cIO* Cp_IO, cPPPAnalysisV2* Cp_ppp, const std::vector<xSample*>& Xa_rows,
	double** Ra_c)
{
	uint32_t N_v = Cp_IO->sizeVariant();
	const double* Ra_p = Cp_ppp->getPPP();
	const uint8_t* Ba_m = Cp_ppp->getPPPmaskByte();
	/* each row from the matrix, or decoded from the packed genotypes */
	uint8_t** Na_g = Cp_IO->peekGenotype();
	const xPackedGeno* Xp_pk = Na_g ? NULL : Cp_IO->getPacked();
	if (!Na_g && !Xp_pk) Na_g = Cp_IO->getGenotype();
	std::vector<uint8_t> Na_one(Xp_pk ? (size_t)N_v + 64 : 0);
	float** Fa_d = Cp_IO->getDosage();
	std::vector<double> Ra_v;
	for (size_t r = 0; r < Xa_rows.size(); r++) {
		Ra_v.clear();
		uint32_t N_d = (uint32_t)Xa_rows[r]->N_idx;
		const uint8_t* Na_row = Na_g ? Na_g[N_d] : NULL;
		if (Xp_pk) {
			packedSampleRows(*Xp_pk, &N_d, 1, Na_one.data(), Na_one.size());
			Na_row = Na_one.data();
		}
		for (uint32_t k = 0; k < N_v; k++) {
			if (Ba_m && !Ba_m[k]) continue;
			double g;
			if (Na_row) {
				if (Na_row[k] == KORVAN_MISGENO) continue;
				g = Na_row[k];
			} else {
				if (!Fa_d || Fa_d[N_d][k] == -9.0f) continue;
				g = Fa_d[N_d][k];
			}
			double p = Ra_p[k];
			Ra_v.push_back((g * g - (1.0 + 2.0 * p) * g + 2.0 * p * p) / (2.0 * p * (1.0 - p)));
		}
		Ra_c[r][r] = Ra_v.empty() ? 1.0 : quickmedian(Ra_v.data(), (uint32_t)Ra_v.size()) + 1.0;
	}
}

void cCorrAnalysis::_compute()
{
	if (OPT_ENABLED(verbose)) {
		cExporter* Cp_v = cExporter::summon("cor.inclusion.variant", 0, EXPORT_DEFAULT);
		std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
		_xMaf* Xa_m = Cp_IO->getMAF();
		const int32_t* Na_m = Cp_anaPPP->getPPPmask();
		for (size_t j = 0; j < Xa_v.size(); j++)
			Cp_v->fmt("%s\t%g\t%g\t%d\n", Xa_v[j].S_name.c_str(), Xa_m[j].R_maf, Cp_anaPPP->getPPP()[j],
				Na_m && Na_m[j] ? 1 : 0);
		delete Cp_v;
	}
	bool B_dos = OPTION()->isAssigned("dosage") != 0;
	if (OPT_ENABLED(ibs)) {
		__notice(1, "_getGRM", "IBS will be calculated instead of correlation\n");
		_rowsJob(RJ_IBS);
	} else if (OPT_ENABLED(hamming)) {
		__notice(1, "_getGRM", "Hamming distance will be calculated instead of correlation\n");
		_rowsJob(RJ_HAMMING);
	} else if (OPT_ENABLED(baldingnichols)) {
		__notice(1, "_getGRM", "Balding-Nichols model will be used\n");
		_defaultGRM(true);
	} else if (OPT_ENABLED(corpearson)) {
		__notice(1, "_getGRM", "Pearson correlation will be calculated\n");
		if (OPT_ENABLED(medcor))
			__halt_format("calcCorrV2pearson", CANT_MEDCOR_W_CORPEARSON);
		_rowsJob(B_dos ? RJ_PEARSON_F : RJ_PEARSON_G);
	} else if (OPT_ENABLED(ktau) || OPT_ENABLED(empktau)) {
		__notice(1, "_getGRM", "Kendall's tau rank correlation will be calculated\n");
		if (OPT_ENABLED(medcor)) __halt_format("calcCorrV2tau", CANT_MEDCOR_W_CORPEARSON);
		bool B_full = Cp_IO->isFullGeno() != 0;
		/* Genotype codes take three values: the 3 x 3 table of each pair
		 * gives Kendall's tau in one pass, complete data or not */
		if (OPT_ENABLED(ktau) && !B_dos) _rowsJob(RJ_TAU_G);
		else if (B_dos) _rowsJob(RJ_TAU_F);
		else if (B_full) _rowsJob(RJ_TAU2);
		else _rowsJob(RJ_TAU_G);
	} else if (OPT_ENABLED(medcor)) {
		cTimer C_t;
		_rowsJob(RJ_MEDIAN);
		C_t.start();
		medianDiagonal(Cp_IO, Cp_anaPPP, Xa_rows, Ra_corr);
		__notice(1, "_getGRM", "Adjustment taken [%s]\n", C_t.getReadable());
	} else
		_defaultGRM(false);

	if (OPT_ENABLED(cordiag1))
		for (uint32_t i = 0; i < N_sz; i++)
			if (Ra_corr[i][i] < 1.0) Ra_corr[i][i] = 1.0;
	if (OPT_ENABLED(x2)) _x2adjust();
}

/*
 * --x2: each pair of one family scaled by its X-chromosome coefficient,
 * pairs of different families 0
 */

static void getX2coeff(mPDDTgraph& Xm_g, std::vector<double>& Ra_terms, xSample* Xp_c0, xSample* Xp_tgt,
	int N_twin, double R_c, int N_depth)
{
	_xPDDTnode& X_n = Xm_g[Xp_c0->S_IID];
	if (Xp_c0 == Xp_tgt) {
		Ra_terms.push_back((N_twin + 1) * R_c * (Xp_tgt->N_sex == 1 ? 2.0 : 1.0));
		return;
	}
	/* A pedigree loop cannot make the walk endless */
	if (N_depth > 256) return;
	for (size_t e = 0; e < X_n.next.size(); e++) {
		xSample* Xp_c = X_n.next[e];
		if (!N_twin)
			for (xSample* Xp_t : Xp_c->Xp_twins)
				if (Xm_g.count(Xp_t->S_IID)) { N_twin = 1; break; }
		double f;
		if (Xp_c0->N_sex == 1) f = Xp_c->N_sex == 1 ? 0.0 : (Xp_c->N_sex == 2 ? 2.0 : 1.0);
		else if (Xp_c0->N_sex == 2) f = 1.0;
		else f = 0.0;
		getX2coeff(Xm_g, Ra_terms, Xp_c, Xp_tgt, N_twin, f * R_c, N_depth + 1);
	}
}

void cCorrAnalysis::_x2adjust()
{
	double** Ra_c = getCorr();
	/* Matrix row of each data row (-1 not a row) */
	std::vector<int32_t> Na_row(Cp_IO->sizeSample(), -1);
	for (uint32_t r = 0; r < N_sz; r++) Na_row[Xa_rows[r]->N_idx] = (int32_t)r;
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	std::vector<char> Ba_mark(N_sz);
	for (auto& X_f : Cp_IO->getFamilyData()) {
		const std::vector<uint32_t>& Na_m = X_f.second.Na_members;
		for (size_t k = 0; k < Na_m.size(); k++) {
			int32_t a = Na_row[Na_m[k]];
			if (a < 0) continue;
			std::fill(Ba_mark.begin(), Ba_mark.end(), 0);
			xSample* Xp_a = Xa_s[Na_m[k]];
			for (size_t l = 0; l <= k; l++) {
				int32_t b = Na_row[Na_m[l]];
				if (b < 0) continue;
				xSample* Xp_b = Xa_s[Na_m[l]];
				mPDDTgraph Xm_g;
				buildGraph(Xm_g, Xp_a, 1);
				buildGraph(Xm_g, Xp_b, 0);
				std::vector<double> Ra_t;
				getX2coeff(Xm_g, Ra_t, Xp_a, Xp_b, 0, 1.0, 0);
				double R_co = Ra_t.size() == 1 ? Ra_t[0] : (Ra_t.size() == 2 ? (Ra_t[0] + Ra_t[1]) / 2 : 0.0);
				__verbose(1, "_x2adjust", "[%s] <-> [%s] : %g\n", Xp_a->S_IID.c_str(), Xp_b->S_IID.c_str(), R_co);
				Ra_c[a][b] *= R_co;
				Ra_c[b][a] = Ra_c[a][b];
				Ba_mark[b] = 1;
			}
			for (uint32_t b = 0; b < N_sz; b++)
				if (!Ba_mark[b]) Ra_c[a][b] = 0.0;
		}
	}
}

/*
 * run
 */

void cCorrAnalysis::run()
{
	Cp_IO->getMAF();
	uint32_t N_v = Cp_IO->sizeVariant();
	uint32_t N_ex = Cp_anaPPP ? Cp_anaPPP->getExcludedCount() : 0;
	if (Cp_anaPPP && Cp_anaPPP->getExcludedNonAutoCount())
		LOGnote("cCorrAnalysis::run", "[%d] sex-chromosome variants are excluded from correlation analysis\n",
			(int)Cp_anaPPP->getExcludedNonAutoCount());
	bool B_kc = OPT_ENABLED(kinship) || OPTION()->isAssigned("cor");
	if (N_ex == N_v) {
		if (!B_kc) {
			LOGwarn("cCorrAnalysis::run", "Warning : There is no variant to available to calculate empirical "
				"correlation, the range of --cormaf should be extended!\n");
			/* Every later reader of --indep sees it (indepInEffect) */
			setIndepImplied("no variant can enter the empirical relatedness matrix (it takes the autosomal variants whose MAF lies in the range of --cormaf)");
			B_idt = true;
			if (Ra_corr) {
				deallocMatrix(Ra_corr, N_sz ? N_sz : 1, (void*)1);
				Ra_corr = NULL;
			}
		}
		/* a step that used no variant: the run says so at its end */
		if (!B_kc) noteEmptyResult();
		LOGwarn("cCorrAnalysis::run", "No variants available for correlation computation\n");
	} else {
		uint32_t u = N_v - N_ex;
		if (Cp_anaPPP && !B_kc) Cp_anaPPP->noteVariantUse("cCorrAnalysis::run", "The relatedness matrix", N_v);
		if (u >= 10000) __notice(1, "cCorrAnalysis::run", "Correlation computation with [%d] variants\n", (int)u);
		else if (OPT_ENABLED(ibs))
			LOGwarn("cCorrAnalysis::run", "Too small number of variants will be incorporated to IBS estimation, it is "
				"recommended to extend the range of --cormaf (%d variants included)\n", (int)u);
		else if (!B_kc)
			LOGwarn("cCorrAnalysis::run", "Too small number of variants will be incorporated to empirical "
				"correlation estimation, it is recommended to extend the range of --cormaf (%d variants included)\n",
				(int)u);
		/* The matrix comes from the variants this run keeps: a candidate
		 * list or one chromosome of a split study gives a matrix of a few
		 * variants, largely the tested ones, and deflated tests under it.
		 * A fileset of few variants kept whole has no more to build it
		 * from: the advice is for a run that left some out */
		const uint32_t N_few = 500;
		if (u < N_few && !B_kc && N_v < Cp_IO->sizeVariantRead())
			LOGwarn("cCorrAnalysis::run", "The relatedness matrix is built from only [%d] variants, those this run "
				"keeps (after --chr, --selvariant and the filters), so the tests under it are deflated: "
				"make it once from all variants with --makecor and give it to this run with --cor\n", (int)u);
	}
	if (!B_idt && N_v) _compute();
	_export();
	/* the tiles of standardised genotypes (n x a block each) go back to
	 * the system: the n x n work that follows maps fresh pages and would
	 * otherwise sit beside what the heap keeps of them */
	returnFreedMemory(0);
	if (OPT_ENABLED(founderonly)) __halt("cCorrAnalysis::run", "Cannot perform subsequent analysis due to --founderonly");
}

} // namespace PRAXEL
