// Multifactor dimensionality reduction (see analyses/mdr.h).
#include "analyses/mdr.h"
#include "analyses/regr.h"
#include "analyses/setmgr.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "input/stream.h"
#include "output/exporter.h"
#include "output/result.h"
#include "utils/covscale.h"
#include "utils/comb.h"
#include "utils/memmgr.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace PRAXEL {

/* Largest and smallest chunk of combinations handed out at once */
const uint32_t MDR_SLOT = 2048, MDR_MINCHUNK = 64;
/* Rows a search thread scores between two reads of the buffers' worst
 * values */
const uint32_t MDR_REREAD = 32;
/* A cell of a combination with a missing genotype */
const uint32_t MDR_MISS = 0xFFFFFFFFu;
/* Sizes of hierarchical candidates (the minP table) */
const uint32_t HMDR_MAXSIZE = 20;

/*
 * Scoring of one combination's labelled cells
 */

float mdrMeasure(int N_kind, uint32_t N_cell, const uint32_t* Na_a, const uint32_t* Na_b,
	const uint32_t* Na_ea, const uint32_t* Na_eb, const double* Ra_caseS, const double* Ra_ctrlS)
{
	if (N_kind == MDR_FUZZY) {
		/* Memberships from the training ratio against the overall one */
		double R_sa = 0, R_sb = 0;
		for (uint32_t c = 0; c < N_cell; c++) { R_sa += Na_a[c]; R_sb += Na_b[c]; }
		double T = R_sa / R_sb, S1 = 0, S2 = 0, S3 = 0, S4 = 0;
		for (uint32_t c = 0; c < N_cell; c++) {
			double a = Na_a[c], b = Na_b[c];
			double q = Na_b[c] ? a / b : a / 0.1;
			if (!Na_a[c]) q += 0.1;
			double x = log10(q / T), L, H;
			if (x <= -0.5) { L = 1; H = 0; }
			else if (x >= 0.5) { L = 0; H = 1; }
			else {
				double l = (x + 0.5) / (x - 0.5), h = (x - 0.5) / (x + 0.5);
				L = 1.0 / (1.0 + l * l);
				H = 1.0 / (1.0 + h * h);
			}
			S1 += a * H; S2 += b * H; S3 += b * L; S4 += a * L;
		}
		return (float)(S1 + S3) / (float)(S1 + S3 + S2 + S4);
	}
	uint64_t TP = 0, FP = 0, FN = 0, TN = 0;
	for (uint32_t c = 0; c < N_cell; c++) {
		bool B_high = (N_kind & MDR_GENERAL) ? Ra_caseS[c] + Ra_ctrlS[c] > 0 : Na_a[c] > Na_b[c];
		if (B_high) { TP += Na_ea[c]; FP += Na_eb[c]; }
		else { FN += Na_ea[c]; TN += Na_eb[c]; }
	}
	return (float)(TP + TN) / (float)(TP + TN + FP + FN);
}

/* "%g" of a value, "NA" for NaN */
static void putValue(cExporter* Cp, const char* S_pre, double R_v)
{
	if (std::isnan(R_v)) Cp->fmt("%sNA", S_pre);
	else Cp->fmt("%s%g", S_pre, R_v);
}

/* "%g" texts of written values, "NA" for NaN: balanced accuracies and
 * p-values take few distinct values, so most come from a small table
 * instead of a formatted print */
class cValueText
{
	struct xEnt { uint64_t N_bits; double R_printed; char S[32]; };
	std::vector<xEnt>	Xa_ent;
	std::vector<char>	Ba_used;
	xEnt& entry(double R_v)
	{
		uint64_t N_b;
		memcpy(&N_b, &R_v, sizeof(N_b));
		size_t h = (size_t)((N_b * 0x9E3779B97F4A7C15ull) >> 52);
		xEnt& X = Xa_ent[h];
		if (!Ba_used[h] || X.N_bits != N_b) {
			snprintf(X.S, sizeof(X.S), "%g", R_v);
			X.R_printed = strtod(X.S, NULL);
			X.N_bits = N_b;
			Ba_used[h] = 1;
		}
		return X;
	}
public:
	cValueText() : Xa_ent(4096), Ba_used(4096, 0) {}
	const char* get(double R_v) { return std::isnan(R_v) ? "NA" : entry(R_v).S; }
	/* The value as written, read back */
	double printed(double R_v) { return std::isnan(R_v) ? R_v : entry(R_v).R_printed; }
};

/* --mdrthr takes a value as it is written: values are held as 32-bit
 * floats, so a row printed as 0.53 may hold 0.52999997, which a range
 * from 0.53 would drop although the file shows 0.53 */
static bool mdrThrKeeps(cValueText& C_txt, double R_v)
{
	return isInRange(OPT_RANGE(mdrthr), C_txt.printed(R_v));
}

/* C(n, k), or UINT64_MAX past 2^63 */
static uint64_t nChoose(uint64_t n, uint64_t k)
{
	if (k > n) return 0;
	long double R = 1;
	for (uint64_t i = 1; i <= k; i++) R = R * (long double)(n - k + i) / (long double)i;
	if (R > 9.2e18L) return UINT64_MAX;
	return (uint64_t)(R + 0.5L);
}

/*
 * Construction
 */

cMdrAnalysis::cMdrAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS)
	: cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS), nSamp(0), kind(MDR_PLAIN), nCase(0), nCtrl(0),
	N_order(1), N_K(1), N_top(0), N_perm(0), B_top(false), B_perm(false), N_gstride(0)
{
	const char* F = "cMdrAnalysis";
	cOption* Cp_o = OPTION();
	bool B_cv = Cp_o->isAssigned("cv"), B_h = Cp_o->isAssigned("hmdr");
	if (B_cv && OPT_ENABLED(loocv)) __halt_format(F, CANT_EXCL_OPT, "--cv", "--loocv");
	if (B_cv && Cp_o->isAssigned("nperm")) __halt_format(F, CANT_EXCL_OPT, "--cv", "--nperm");
	if (B_h && OPT_ENABLED(gmdr)) __halt_format(F, CANT_EXCL_OPT, "--hmdr", "--gmdr");
	if (B_h && OPT_ENABLED(fuzzymdr)) __halt_format(F, CANT_EXCL_OPT, "--hmdr", "--fuzzymdr");
	if (OPT_ENABLED(fuzzymdr) && OPT_ENABLED(gmdr)) __halt_format(F, CANT_EXCL_OPT, "--fuzzymdr", "--gmdr");

	/* Counts that must be positive (none of them means anything at 0) */
	int N_ord = Cp_o->isAssigned("order") ? OPT_NUMBER(order) : 1;
	if (N_ord < 1) __halt(F, "--order must be a positive number, [%d] given", N_ord);
	N_order = (uint32_t)N_ord;
	/* Combinations of HMDR_MAXSIZE variants or more are never formed: an
	 * order or a hierarchical level there is refused rather than searched
	 * for ever */
	char S_sizes[32];
	snprintf(S_sizes, sizeof(S_sizes), "(0, %u)", HMDR_MAXSIZE);
	if (N_order >= HMDR_MAXSIZE) __halt_format(F, INVL_RANGE_NUMBER, "--order", S_sizes, N_ord);
	if (B_h && OPT_NUMBER(hmdr) >= (int)HMDR_MAXSIZE)
		__halt_format(F, INVL_RANGE_NUMBER, "--hmdr", S_sizes, OPT_NUMBER(hmdr));
	B_top = Cp_o->isAssigned("top");
	if (B_top && OPT_NUMBER(top) < 1) __halt(F, "--top must be a positive number, [%d] given", OPT_NUMBER(top));
	if (B_top) N_top = (uint32_t)OPT_NUMBER(top);
	if (B_cv && OPT_NUMBER(cv) < 1) __halt(F, "--cv must be a positive number, [%d] given", OPT_NUMBER(cv));
	B_perm = Cp_o->isAssigned("nperm");
	if (B_perm && OPT_NUMBER(nperm) < 0) __halt(F, "--nperm must not be negative, [%d] given", OPT_NUMBER(nperm));
	if (B_perm) N_perm = (uint32_t)OPT_NUMBER(nperm);

	/* The form */
	if (OPT_ENABLED(fuzzymdr)) {
		kind = MDR_FUZZY;
		if (OPT_ENABLED(mdr))
			__notice(1, F, "MDR analysis cannot concurrently performed with Fuzzy MDR analysis, MDR analysis will not performed\n");
	} else if (B_h) {
		kind = MDR_HIER;
		if (OPT_ENABLED(mdr))
			__notice(1, F, "MDR analysis cannot concurrently performed with Hierarchical MDR analysis, MDR analysis will not performed\n");
		if (!B_top) { B_top = true; N_top = 1000; }
	} else
		kind = OPT_ENABLED(gmdr) ? MDR_GENERAL : MDR_PLAIN;
	if (B_cv && !B_top) __halt(F, "--top should be defined to use --cv in MDR");
	if (OPT_ENABLED(genemdr)) {
		Cp_o->assertOptionAnd("set", "setconsec");
		__notice(1, F, "Gene-level MDR analysis is now performed\n");
	}

	/* Complete samples */
	if (!Cp_IO->sizePheno()) __halt(F, "No phenotype is available for MDR analysis");
	uint32_t N_compl = 0;
	char* Ba_miss = Cp_IO->getPheCovMissing(&N_compl);
	uint32_t N_s = Cp_IO->sizeSample();
	std::vector<uint32_t> Na_keep;
	for (uint32_t i = 0; i < N_s; i++) if (!Ba_miss[i]) Na_keep.push_back(i);
	delete[] Ba_miss;
	Cp_IO->noteLeftOut(F, Na_keep, Cp_IO->sizePheno());
	nSamp = (uint32_t)Na_keep.size();
	double* Ra_y = Cp_IO->getPhenotypes()[0];
	Na_cls.assign(nSamp, 0);

	char* Ba_cont = Cp_IO->getIsContPheno();
	if (Ba_cont[0] || Cp_o->isAssigned("blup") || OPT_ENABLED(phenostdize) || OPT_ENABLED(gmdr)) {
		if (!OPT_ENABLED(gmdr)) __halt(F, "MDR analysis for continuous phenotype requires --gmdr");
		kind = MDR_GENERAL;
		_scores();
	} else
		for (uint32_t k = 0; k < nSamp; k++) Na_cls[k] = Ra_y[Na_keep[k]] != 0 ? 1 : 0;
	for (uint32_t k = 0; k < nSamp; k++) (Na_cls[k] ? nCase : nCtrl)++;
	if (!nCase || !nCtrl)
		__halt(F, "Either of # of affected [%d] or unaffected [%d] is zero, cannot proceed!", (int)nCase, (int)nCtrl);
	__notice(1, F, "%sMDR is now performed (order %d)\n",
		kind == MDR_GENERAL ? "Generalized " : (kind == MDR_FUZZY ? "Fuzzy " : ""), (int)N_order);

	if (B_cv) {
		N_K = (uint32_t)OPT_NUMBER(cv);
		for (uint32_t k = 0; k < nSamp; k++) (Na_cls[k] ? caseIdx : ctrlIdx).push_back(k);
		if (N_K > nCase || N_K > nCtrl)
			__halt(F, "# of cross-validation [%d] cannot exceed the number of case[%d] or control[%d]!",
				(int)N_K, (int)nCase, (int)nCtrl);
	}

	/* Result buffers: one per fold */
	uint32_t V = Cp_IO->sizeVariant();
	if (B_top)
		checkOptionMemory(F, "--top", N_top, (unsigned long long)N_K * 4 *
			((unsigned long long)N_top * (N_order + 1) + 2), "the result buffers");
	for (uint32_t f = 0; f < N_K; f++) {
		if (B_top)
			Cp_results.push_back(new cTopResult(N_top, N_order, 1, 0, B_perm ? 0 : 1));
		else {
			uint64_t N_all = nChoose(V, N_order);
			if (N_all > 0xFFFFFFFFull)
				__halt(F, "[%g] combinations of [%d] variants are too many to keep all of them, use --top",
					(double)N_all, (int)N_order);
			Cp_results.push_back(new cAllResult((uint32_t)N_all, N_order, 1));
		}
	}
	Na_fold.assign(nSamp, 0);
	Na_keepRow.swap(Na_keep);
}

cMdrAnalysis::~cMdrAnalysis()
{
	for (cResult* Cp : Cp_results) delete Cp;
}

/* Null-model scores of the generalized form: residuals of a linear fit of
 * a continuous phenotype, y - p of a logistic fit of a dichotomous one */
void cMdrAnalysis::_scores()
{
	const char* F = "cMdrAnalysis";
	uint32_t N_s = Cp_IO->sizeSample();
	uint32_t N_compl = 0;
	char* Ba_miss = Cp_IO->getPheCovMissing(&N_compl);
	std::vector<uint32_t> Na_keep;
	for (uint32_t i = 0; i < N_s; i++) if (!Ba_miss[i]) Na_keep.push_back(i);
	delete[] Ba_miss;
	const uint32_t n = (uint32_t)Na_keep.size();
	uint32_t c = Cp_IO->getCovariates() ? Cp_IO->sizeCovar() : 0, p = c + 1;
	double** Ra_cov = Cp_IO->getCovariates();
	double* Ra_phe = Cp_IO->getPhenotypes()[0];
	double** Ra_X = _sseEmptyMatrix(p, n ? n : 1);
	std::vector<double> Ra_y(n);
	for (uint32_t k = 0; k < n; k++) {
		Ra_X[0][k] = 1.0;
		for (uint32_t j = 0; j < c; j++) Ra_X[j + 1][k] = Ra_cov[j][Na_keep[k]];
		Ra_y[k] = Ra_phe[Na_keep[k]];
	}
	/* the covariates centred and scaled: the same fitted values, from
	 * cross products and Newton steps that do not depend on their offsets
	 * and units; a covariate that the intercept and the covariates before
	 * it explain (a constant one, Q2 = 2 Q1 + 1) is named and left out */
	centreScaleDesign(Ra_X, p, n);
	std::vector<double> Ra_A((size_t)p * p), Ra_inv((size_t)p * p), Ra_work((size_t)p * (p + 1)), Ra_xy(p, 0.0);
	std::vector<char> Ba_red(p);
	for (uint32_t j = 0; j < p; j++) {
		for (uint32_t l = 0; l <= j; l++) {
			double s = 0;
			for (uint32_t k = 0; k < n; k++) s += Ra_X[j][k] * Ra_X[l][k];
			Ra_A[(size_t)j * p + l] = Ra_A[(size_t)l * p + j] = s;
		}
		for (uint32_t k = 0; k < n; k++) Ra_xy[j] += Ra_X[j][k] * Ra_y[k];
	}
	rankInverse(Ra_A.data(), p, rankTolerance(p, n), Ra_inv.data(), Ba_red.data(), Ra_work.data());
	if (Ba_red[0]) __halt_format(F, FAIL_FIT_NULLMODEL);
	std::vector<double*> Ra_kept;
	std::vector<_xCovar>& Xa_cov = Cp_IO->getCovInfo();
	for (uint32_t j = 0; j < p; j++) {
		if (!Ba_red[j]) { Ra_kept.push_back(Ra_X[j]); continue; }
		LOGwarn(F, "Covariate [%s] is collinear with the intercept and the covariates before it over the [%d] "
			"samples of the null model: it is left out\n", j - 1 < Xa_cov.size() ? Xa_cov[j - 1].S_name.c_str() : "",
			(int)n);
	}
	const uint32_t r = (uint32_t)Ra_kept.size();
	Ra_score.assign(n, 0.0);
	if (Cp_IO->getIsContPheno()[0]) {
		/* least squares through the inverse of the kept rows' block */
		std::vector<double> Ra_b(p, 0.0);
		for (uint32_t j = 0; j < p; j++)
			for (uint32_t l = 0; l < p; l++) Ra_b[j] += Ra_inv[(size_t)j * p + l] * Ra_xy[l];
		for (uint32_t k = 0; k < n; k++) {
			double f = 0;
			for (uint32_t j = 0; j < p; j++) f += Ra_b[j] * Ra_X[j][k];
			Ra_score[k] = Ra_y[k] - f;
		}
	} else {
		std::vector<double> Ra_beta(r, 0.0), Ra_w(n ? n : 1);
		bool B_conv = false;
		double* Ra_mu = NULL;
		cRegrAnalysis::fitLogisticByNR(n, r, Ra_kept.data(), Ra_y.data(), Ra_beta.data(), Ra_w.data(), 20, B_conv,
			&Ra_mu);
		for (uint32_t k = 0; k < n; k++) Ra_score[k] = Ra_y[k] - Ra_mu[k];
		free(Ra_mu);
		/* A null fit that does not converge (covariates that separate the
		 * cases from the controls) drives the fitted probabilities to 0
		 * and 1: the scores are rounding noise, and so would be every cell
		 * they judge */
		if (!B_conv) {
			deallocMatrix(Ra_X, p, (void*)1);
			std::vector<_xPheno>& Xa_ph = Cp_IO->getPhenoInfo();
			__halt(F, "The logistic fit of phenotype [%s] on the intercept and the covariates does not converge in "
				"[20] iterations: the covariates separate its cases from its controls, and --gmdr has no scores to "
				"judge the cells by (leave the separating covariates out of --cname)",
				Xa_ph.empty() ? "" : Xa_ph[0].S_name.c_str());
		}
	}
	deallocMatrix(Ra_X, p, (void*)1);
	for (uint32_t k = 0; k < n; k++) Na_cls[k] = Ra_score[k] >= 0 ? 1 : 0;
}

/* Rows [N_s, N_e) of the genotype table, through variant blocks */
void mdrGenoRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	(void)N_thr;
	cMdrAnalysis& A = *(cMdrAnalysis*)Vp;
	const uint32_t n = A.nSamp;
	const uint32_t* Na_keep = A.Na_keepRow.data();
	cVariantBlock C_b(A.Cp_IO, std::min<uint32_t>(KORVAN_VBLOCK, N_e - N_s));
	for (uint32_t v = N_s; v < N_e; v += C_b.capacity()) {
		C_b.load(v, std::min(C_b.capacity(), N_e - v));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			const uint8_t* Na_g = C_b.codes(k);
			uint8_t* Na_o = A.Na_geno.get() + (size_t)(v + k) * A.N_gstride;
			for (uint32_t i = 0; i < n; i++) {
				uint8_t g = Na_g[Na_keep[i]];
				Na_o[i] = g > 2 ? 0xFF : g;
			}
			memset(Na_o + n, 0, A.N_gstride - n);
		}
	}
}

/* The complete samples' genotypes, variant-major, made on the pool (each
 * thread writes, and so first touches, its own rows) */
void cMdrAnalysis::_loadGenotypes()
{
	uint32_t V = Cp_IO->sizeVariant();
	N_gstride = ((size_t)nSamp + 63) & ~(size_t)63;
	size_t N_sz = (size_t)V * N_gstride + 64;
	Na_geno.reset(new uint8_t[N_sz]);
	memset(Na_geno.get() + (size_t)V * N_gstride, 0, 64);
	runRanges(V, mdrGenoRange, this);
}

/* The permutations: each a random rearrangement of the sample positions,
 * entry j drawn by rand() % (n - j) among the positions not yet drawn
 * (the r-th remaining in order, found in a Fenwick tree of the remaining
 * positions) */
void cMdrAnalysis::_drawPermutations()
{
	const uint32_t n = nSamp;
	/* the positions, and the classes and scores they give each worker */
	checkOptionMemory("cMdrAnalysis", "--nperm", N_perm, (unsigned long long)N_perm * n *
		(sizeof(uint32_t) + (unsigned long long)OPT_NUMBER(thread) * (sizeof(uint32_t) + sizeof(double))),
		"the permuted phenotypes");
	Na_perm.assign((size_t)N_perm * n, 0);
	std::vector<uint32_t> Na_tree(n + 1);
	uint32_t N_log = 1;
	while ((N_log << 1) <= n) N_log <<= 1;
	for (uint32_t p = 0; p < N_perm; p++) {
		for (uint32_t i = 1; i <= n; i++) Na_tree[i] = 1;
		for (uint32_t i = 1; i <= n; i++) {
			uint32_t j = i + (i & (0u - i));
			if (j <= n) Na_tree[j] += Na_tree[i];
		}
		uint32_t* Na_o = Na_perm.data() + (size_t)p * n;
		for (uint32_t j = 0; j < n; j++) {
			uint32_t r = (uint32_t)rand() % (n - j);
			/* The (r + 1)-th remaining position */
			uint32_t pos = 0, rem = r + 1;
			for (uint32_t s = N_log; s; s >>= 1)
				if (pos + s <= n && Na_tree[pos + s] < rem) { pos += s; rem -= Na_tree[pos]; }
			Na_o[j] = pos;
			for (uint32_t i = pos + 1; i <= n; i += i & (0u - i)) Na_tree[i]--;
		}
	}
}

/*
 * The exhaustive search on the pool
 */

struct xMdrWork {
	std::vector<uint32_t>	Na_cnt;		/* 2 K cells tables: (fold, class) */
	std::vector<uint32_t>	Na_cell;	/* per sample */
	std::vector<uint32_t>	Na_a, Na_b;	/* training counts */
	std::vector<double>		Ra_cs, Ra_ts;
	std::vector<float>		Ra_v;		/* value of each fold */
};

struct xMdrJob {
	cMdrAnalysis*	Cp;
	int				N_kind;
	uint32_t		N_order, N_K, N_n, N_cell, N_W, N_perm;
	bool			B_cells;
	const uint8_t*	Na_geno;
	size_t			N_gstride;
	const uint8_t*	Na_cls;
	const uint32_t*	Na_fold;
	const double*	Ra_score;
	std::vector<uint32_t>	Na_base;	/* cell table of each sample */
	std::vector<uint8_t>	Na_pcls;	/* permuted classes */
	std::vector<double>		Ra_pscore;	/* permuted scores */
	std::vector<xMdrWork>	Xv_work;
	cComb			C_comb;
	std::vector<uint32_t>	Na_stage;
	uint32_t		N_vrt;
	/* Chunks of consecutive combinations, handed by the main thread to
	 * whichever thread is idle; their rows wait in a ring of N_ring chunks
	 * until every earlier chunk was offered, so the buffers see the
	 * enumeration order.  The thread that finishes a chunk offers the
	 * finished chunks that have no unfinished one before them, unless
	 * another thread is offering (that one looks again when it is done);
	 * the main thread only hands out chunks, so an idle thread gets its next
	 * chunk while the rows are offered */
	uint32_t		N_chunk, N_ring;
	uint64_t		N_total, N_handed;
	uint64_t		N_nextId;		/* main thread only */
	std::atomic<uint64_t>	N_flushId;	/* chunks offered so far */
	std::atomic<bool>		B_flushing;	/* a thread is offering rows */
	std::atomic<uint64_t>	N_scored;	/* combinations scored, for progress */
	std::vector<uint32_t>	Na_ring;		/* N_ring x N_chunk rows of N_W */
	std::vector<uint32_t>	Na_ringCnt;
	/* ring position finished; set by its thread, cleared when offered */
	std::unique_ptr<std::atomic<char>[]>	Ba_ringDone;
	/* Per fold the worst held value of a full buffer (float bits, with
	 * bit 32 set when full), published after each flush; workers drop rows
	 * against it.  A stale value is a weaker but still exact filter: held
	 * rows only get better */
	std::unique_ptr<std::atomic<uint64_t>[]>	Xa_worst;

	void	init(cMdrAnalysis* Cp_a, uint32_t N_thr);
	void	score(xMdrWork& W, const uint32_t* Na_comb, float* Ra_out) const;
	void	flush();
	/* Offers what can be offered unless another thread is doing so */
	void	tryFlush();
};

void xMdrJob::init(cMdrAnalysis* Cp_a, uint32_t N_thr)
{
	Cp = Cp_a;
	N_kind = Cp->kind;
	N_order = Cp->N_order;
	N_K = Cp->N_K;
	N_n = Cp->nSamp;
	N_cell = 1;
	for (uint32_t k = 0; k < N_order; k++) N_cell *= 3;
	/* a row: the combination, the value of each fold, the folds whose
	 * buffer may keep it (a bit per fold; folds past the 32nd take every
	 * row) */
	N_W = N_order + N_K + 1;
	N_perm = Cp->B_perm ? Cp->N_perm : 0;
	B_cells = Cp->B_perm || (N_kind & MDR_GENERAL);
	Na_geno = Cp->Na_geno.get();
	N_gstride = Cp->N_gstride;
	Na_cls = Cp->Na_cls.data();
	Na_fold = Cp->Na_fold.data();
	Ra_score = Cp->Ra_score.empty() ? NULL : Cp->Ra_score.data();
	Na_base.resize(N_n);
	for (uint32_t i = 0; i < N_n; i++) Na_base[i] = N_cell * (2 * Na_fold[i] + Na_cls[i]);
	if (Cp->B_perm) {
		Na_pcls.resize((size_t)N_perm * N_n);
		if (Ra_score) Ra_pscore.resize((size_t)N_perm * N_n);
		for (size_t x = 0; x < (size_t)N_perm * N_n; x++) {
			uint32_t s = Cp->Na_perm[x];
			Na_pcls[x] = Na_cls[s];
			if (Ra_score) Ra_pscore[x] = Ra_score[s];
		}
	}
	Xv_work.resize(N_thr);
	for (xMdrWork& W : Xv_work) {
		W.Na_cnt.assign((size_t)2 * N_K * N_cell + 1, 0);
		W.Na_cell.assign(N_n, 0);
		W.Na_a.assign(N_cell, 0);
		W.Na_b.assign(N_cell, 0);
		W.Ra_cs.assign(N_cell, 0.0);
		W.Ra_ts.assign(N_cell, 0.0);
		W.Ra_v.assign(N_K, 0.0f);
	}
	N_vrt = Cp->Cp_IO->sizeVariant();
	/* About eight chunks per thread (so that a slow or descheduled thread
	 * delays no one), of 64 to MDR_SLOT combinations */
	N_total = N_vrt >= N_order ? nChoose(N_vrt, N_order) : 0;
	uint64_t N_per = N_total / ((uint64_t)N_thr * 8) + 1;
	N_chunk = (uint32_t)std::min<uint64_t>(std::max<uint64_t>(N_per, 64), MDR_SLOT);
	N_ring = 3 * N_thr + 2;
	N_handed = N_nextId = 0;
	N_scored.store(0);
	N_flushId.store(0);
	B_flushing.store(false);
	Na_ring.assign((size_t)N_ring * N_chunk * N_W, 0);
	Na_ringCnt.assign(N_ring, 0);
	Ba_ringDone.reset(new std::atomic<char>[N_ring]);
	for (uint32_t r = 0; r < N_ring; r++) Ba_ringDone[r].store(0);
	Na_stage.resize((size_t)N_chunk * (N_order + 1));
	Xa_worst.reset(new std::atomic<uint64_t>[N_K]);
	for (uint32_t f = 0; f < N_K; f++) Xa_worst[f].store(0, std::memory_order_relaxed);
}

/* The values of one combination in every fold (Ra_out[0 .. K)) */
void xMdrJob::score(xMdrWork& W, const uint32_t* Na_comb, float* Ra_out) const
{
	const uint32_t n = N_n, C = N_cell;
	uint32_t* Na_c = W.Na_cnt.data();
	uint32_t* Na_x = W.Na_cell.data();
	const uint32_t* Na_bs = Na_base.data();
	memset(Na_c, 0, sizeof(uint32_t) * 2 * N_K * C);
	const uint32_t N_spare = 2 * N_K * C;
	/* Cells and counts per (fold, class) in one pass */
	if (N_order == 2) {
		const uint8_t* G1 = Na_geno + N_gstride * Na_comb[0];
		const uint8_t* G2 = Na_geno + N_gstride * Na_comb[1];
		if (B_cells)
			for (uint32_t i = 0; i < n; i++) {
				uint32_t x = G1[i], y = G2[i];
				uint32_t c = x * 3 + y;
				if ((x | y) & 0x80) c = MDR_MISS;
				else Na_c[Na_bs[i] + c]++;
				Na_x[i] = c;
			}
		else
			/* Missing codes (0xFF) make the index land in the spare table
			 * past the counted ones, which is never read */
			for (uint32_t i = 0; i < n; i++) {
				uint32_t x = G1[i], y = G2[i];
				uint32_t m = ((x | y) >> 7) & 1;
				Na_c[m ? N_spare : Na_bs[i] + x * 3 + y]++;
			}
	} else {
		const uint8_t* G[HMDR_MAXSIZE];
		for (uint32_t k = 0; k < N_order; k++) G[k] = Na_geno + N_gstride * Na_comb[k];
		for (uint32_t i = 0; i < n; i++) {
			uint32_t c = 0, m = 0;
			for (uint32_t k = 0; k < N_order; k++) {
				uint32_t g = G[k][i];
				m |= g;
				c = c * 3 + g;
			}
			if (m & 0x80) c = MDR_MISS;
			else Na_c[Na_bs[i] + c]++;
			Na_x[i] = c;
		}
	}
	const bool B_gen = (N_kind & MDR_GENERAL) != 0;
	double* Ra_cs = W.Ra_cs.data();
	double* Ra_ts = W.Ra_ts.data();
	/* Score sums of the training samples of fold f */
	auto sums = [&](uint32_t f) {
		std::fill(Ra_cs, Ra_cs + C, 0.0);
		std::fill(Ra_ts, Ra_ts + C, 0.0);
		for (uint32_t i = 0; i < n; i++) {
			uint32_t c = Na_x[i];
			if (c == MDR_MISS || (N_K > 1 && Na_fold[i] == f)) continue;
			(Na_cls[i] ? Ra_cs : Ra_ts)[c] += Ra_score[i];
		}
	};
	if (N_K == 1) {
		if (B_gen) sums(0);
		Ra_out[0] = mdrMeasure(N_kind, C, Na_c + C, Na_c, Na_c + C, Na_c, Ra_cs, Ra_ts);
	} else {
		uint32_t* Na_a = W.Na_a.data();
		uint32_t* Na_b = W.Na_b.data();
		for (uint32_t f = 0; f < N_K; f++) {
			const uint32_t* Na_fb = Na_c + (size_t)2 * f * C;
			const uint32_t* Na_fa = Na_fb + C;
			for (uint32_t c = 0; c < C; c++) {
				uint32_t a = 0, b = 0;
				for (uint32_t g = 0; g < N_K; g++) {
					if (g == f) continue;
					b += Na_c[(size_t)2 * g * C + c];
					a += Na_c[(size_t)(2 * g + 1) * C + c];
				}
				Na_a[c] = a;
				Na_b[c] = b;
			}
			if (B_gen) sums(f);
			Ra_out[f] = mdrMeasure(N_kind, C, Na_a, Na_b, Na_fa, Na_fb, Ra_cs, Ra_ts);
		}
	}
	if (!Cp->B_perm) return;

	/* Permutation p-value: classes and scores move together */
	float v = Ra_out[0];
	uint32_t N_ge = 1;
	for (uint32_t p = 0; p < N_perm; p++) {
		const uint8_t* Na_pc = Na_pcls.data() + (size_t)p * n;
		memset(Na_c, 0, sizeof(uint32_t) * 2 * C);
		if (B_gen) {
			const double* Ra_ps = Ra_pscore.data() + (size_t)p * n;
			std::fill(Ra_cs, Ra_cs + C, 0.0);
			std::fill(Ra_ts, Ra_ts + C, 0.0);
			for (uint32_t i = 0; i < n; i++) {
				uint32_t c = Na_x[i];
				if (c == MDR_MISS) continue;
				Na_c[C * Na_pc[i] + c]++;
				(Na_pc[i] ? Ra_cs : Ra_ts)[c] += Ra_ps[i];
			}
		} else
			for (uint32_t i = 0; i < n; i++) {
				uint32_t c = Na_x[i];
				if (c != MDR_MISS) Na_c[C * Na_pc[i] + c]++;
			}
		float vk = mdrMeasure(N_kind, C, Na_c + C, Na_c, Na_c + C, Na_c, Ra_cs, Ra_ts);
		if (vk >= v) N_ge++;
	}
	Ra_out[0] = std::isnan(v) ? NAN : (float)((double)N_ge / ((double)N_perm + 1.0));
}

/* Slot: the chunk's ring position and its row count */
static const uint32_t MDR_SLOTBYTES = 4 * sizeof(uint32_t);

int thr_mdr(int N_idx, void* Vp_shared, void* Vp_slot, void* Vp_res)
{
	(void)Vp_res;
	xMdrJob& J = *(xMdrJob*)Vp_shared;
	const uint32_t* Np = (const uint32_t*)Vp_slot;
	uint32_t* Na_rows = J.Na_ring.data() + (size_t)Np[0] * J.N_chunk * J.N_W;
	xMdrWork& W = J.Xv_work[N_idx];
	const std::vector<cResult*>& Cv = J.Cp->Cp_results;
	/* the published worst values, read again every MDR_REREAD rows (the
	 * buffers may have been offered rows meanwhile) */
	uint64_t Na_worst[32];
	const uint32_t N_kf = std::min<uint32_t>(J.N_K, 32);
	for (uint32_t r = 0; r < Np[1]; r++) {
		if (r % MDR_REREAD == 0)
			for (uint32_t f = 0; f < N_kf; f++) Na_worst[f] = J.Xa_worst[f].load(std::memory_order_acquire);
		uint32_t* Na_r = Na_rows + (size_t)r * J.N_W;
		J.score(W, Na_r, W.Ra_v.data());
		uint32_t N_mask = 0;
		for (uint32_t f = 0; f < J.N_K; f++) {
			Na_r[J.N_order + f] = resultCell(W.Ra_v[f]);
			if (f >= 32) continue;
			bool B_full = Na_worst[f] >> 32 != 0;
			if (!B_full || Cv[f]->ranksAbove(W.Ra_v[f], resultValue((uint32_t)Na_worst[f]))) N_mask |= 1u << f;
		}
		Na_r[J.N_order + J.N_K] = N_mask;
	}
	J.Ba_ringDone[Np[0]].store(1);
	J.N_scored.fetch_add(Np[1], std::memory_order_relaxed);
	J.tryFlush();
	return 0;
}

/* Offers the finished chunks that have no unfinished one before them, in
 * order, and publishes each fold's worst held value.  One thread at a time
 * (tryFlush, or the main thread once every thread has stopped) */
void xMdrJob::flush()
{
	std::vector<cResult*>& Cv = Cp->Cp_results;
	const uint32_t W1 = N_order + 1;
	bool B_any = false;
	for (uint64_t N_id = N_flushId.load();; N_id++) {
		/* a finished position holds chunk N_id: the chunk N_ring later is
		 * handed out only once this one was offered */
		uint32_t N_pos = (uint32_t)(N_id % N_ring);
		if (!Ba_ringDone[N_pos].load()) break;
		uint32_t n = Na_ringCnt[N_pos];
		const uint32_t* Na_rows = Na_ring.data() + (size_t)N_pos * N_chunk * N_W;
		for (uint32_t f = 0; f < N_K; f++) {
			uint32_t m = 0;
			for (uint32_t r = 0; r < n; r++) {
				const uint32_t* Na_s = Na_rows + (size_t)r * N_W;
				if (f < 32 && !(Na_s[N_order + N_K] >> f & 1)) continue;
				uint32_t* Na_d = Na_stage.data() + (size_t)m++ * W1;
				memcpy(Na_d, Na_s, N_order * sizeof(uint32_t));
				Na_d[N_order] = Na_s[N_order + f];
			}
			Cv[f]->update(Na_stage.data(), m);
		}
		Ba_ringDone[N_pos].store(0);
		N_flushId.store(N_id + 1);
		B_any = true;
	}
	if (!B_any) return;
	for (uint32_t f = 0; f < N_K && f < 32; f++) {
		float R_w;
		uint64_t N_v = Cv[f]->worst(&R_w) ? ((uint64_t)1 << 32) | resultCell(R_w) : 0;
		Xa_worst[f].store(N_v, std::memory_order_release);
	}
}

/* The finishing thread marks its chunk done, then offers.  A thread that
 * finds another one offering leaves; the offering one looks at the next
 * chunk again after it stopped offering, so no finished chunk is left
 * waiting (the flags are sequentially consistent: either the leaving thread
 * saw the flag taken after its chunk was marked, and the offering thread
 * sees the mark after dropping the flag, or it took the flag itself) */
void xMdrJob::tryFlush()
{
	for (;;) {
		if (B_flushing.exchange(true)) return;
		flush();
		B_flushing.store(false);
		if (!Ba_ringDone[N_flushId.load() % N_ring].load()) return;
	}
}

/* Asynchronous distributor: an idle thread's chunk is finished; finished
 * chunks are offered in order; idle threads get the next chunks while the
 * ring has room */
int dist_mdr(int N_mode, int N_thread, void* Vp_thrData, uint32_t N_szData,
	void* Vp_shareData, uint32_t* Na_waitQueue)
{
	xMdrJob& J = *(xMdrJob*)Vp_shareData;
	switch (N_mode) {
	case DISTCMD_START:
		J.C_comb.init(J.N_order, J.N_vrt);
		return 0;
	case DISTCMD_REMAIN:
		return J.N_handed < J.N_total ? 1 : 0;
	case DISTCMD_FILLWAIT:
		/* Progress from the main thread, once per round of hand-outs */
		if (J.N_scored.load(std::memory_order_relaxed))
			__notice(0, NULL, "[%llu/%llu] combinations searched...\r",
				(unsigned long long)J.N_scored.load(std::memory_order_relaxed), (unsigned long long)J.N_total);
		for (int i = 0; i < N_thread; i++) {
			if (!Na_waitQueue[i]) continue;
			if (J.N_handed >= J.N_total || J.N_nextId - J.N_flushId.load() >= J.N_ring) {
				Na_waitQueue[i] = 0;
				continue;
			}
			uint32_t N_pos = (uint32_t)(J.N_nextId % J.N_ring);
			uint32_t* Na_rows = J.Na_ring.data() + (size_t)N_pos * J.N_chunk * J.N_W;
			/* With several threads chunks shrink towards the end (a
			 * quarter of the remaining combinations per thread, at least
			 * MDR_MINCHUNK), so that the threads finish close together */
			uint64_t N_left = J.N_total - J.N_handed;
			uint32_t N_want = N_thread < 2 ? J.N_chunk : (uint32_t)std::min<uint64_t>(J.N_chunk,
				std::max<uint64_t>(N_left / (4 * (uint64_t)N_thread), MDR_MINCHUNK));
			uint32_t n = J.C_comb.get(N_want, Na_rows, J.N_W);
			if (!n) __halt("dist_mdr", "SYSERR: Combinations ended early");
			uint32_t* Np = (uint32_t*)((char*)Vp_thrData + (size_t)i * N_szData);
			Np[0] = N_pos;
			Np[1] = n;
			J.Na_ringCnt[N_pos] = n;
			J.N_nextId++;
			J.N_handed += n;
		}
		return 0;
	case DISTCMD_END:
		/* every thread has stopped: what is left (nothing, normally) */
		J.flush();
		if (J.N_flushId.load() != J.N_nextId)
			__halt("dist_mdr", "SYSERR: [%d] chunks of combinations were not offered",
				(int)(J.N_nextId - J.N_flushId.load()));
		J.C_comb.uninit();
		return 0;
	default:
		__halt("dist_mdr", "Unsupported distFunc command [%d]", N_mode);
	}
}

void cMdrAnalysis::_search()
{
	int N_thr = WORKER()->getThreadCount();
	xMdrJob J;
	J.init(this, N_thr < 1 ? 1 : (uint32_t)N_thr);
	if (!J.N_total) return;
	if (Cp_results.empty()) __halt_format("dist_mdr", SYST_NULL_MDR_RESULT);
	WORKER()->runAsync(thr_mdr, dist_mdr, &J, NULL, MDR_SLOTBYTES);
	__notice(1, NULL, "%llu/%llu combinations searched\n", (unsigned long long)J.N_scored.load(),
		(unsigned long long)J.N_total);
}

/* Combinations within each gene, on the main thread */
void cMdrAnalysis::_geneSearch()
{
	xMdrJob J;
	J.init(this, 1);
	mGeneDef& Xm = Cp_anaGS->getGeneDef();
	std::vector<uint32_t> Na_pos((size_t)MDR_SLOT * N_order), Na_rows((size_t)MDR_SLOT * (N_order + 1));
	std::vector<uint32_t> Na_comb(N_order);
	std::vector<float> Ra_v(N_K);
	uint32_t N_gene = 0;
	for (auto& X : Xm) {
		if (N_gene++ % 16 == 0)
			__notice(0, NULL, "[%u/%u] genes searched...\r", N_gene - 1, (unsigned)Xm.size());
		const std::vector<uint32_t>& Na_g = X.second;
		uint32_t m = (uint32_t)Na_g.size();
		if (m < N_order) continue;
		cComb C_c(N_order, m);
		for (;;) {
			uint32_t N_got = C_c.get(MDR_SLOT, Na_pos.data());
			if (!N_got) break;
			for (uint32_t r = 0; r < N_got; r++) {
				uint32_t* Na_r = Na_rows.data() + (size_t)r * (N_order + 1);
				for (uint32_t k = 0; k < N_order; k++) Na_r[k] = Na_g[Na_pos[(size_t)r * N_order + k]];
			}
			/* Score once for all folds, then offer fold by fold */
			std::vector<std::vector<uint32_t>> Na_byFold(N_K, std::vector<uint32_t>((size_t)N_got * (N_order + 1)));
			for (uint32_t r = 0; r < N_got; r++) {
				uint32_t* Na_r = Na_rows.data() + (size_t)r * (N_order + 1);
				J.score(J.Xv_work[0], Na_r, Ra_v.data());
				for (uint32_t f = 0; f < N_K; f++) {
					uint32_t* Na_d = Na_byFold[f].data() + (size_t)r * (N_order + 1);
					memcpy(Na_d, Na_r, N_order * sizeof(uint32_t));
					Na_d[N_order] = resultCell(Ra_v[f]);
				}
			}
			for (uint32_t f = 0; f < N_K; f++) Cp_results[f]->update(Na_byFold[f].data(), N_got);
			if (N_got < MDR_SLOT) break;
		}
	}
	if (Xm.empty()) return;
	__notice(1, NULL, "%u/%u genes searched\n", N_gene, (unsigned)Xm.size());
	if (N_K == 1) _writeRes(0, "mdr.res", true);
	else if (OPT_ENABLED(verbose))
		for (uint32_t f = 0; f < N_K; f++) {
			char S_n[64];
			snprintf(S_n, sizeof(S_n), "mdr.cv%u.res", f);
			_writeRes(f, S_n, false);
		}
}

/*
 * Outputs
 */

/* Text of one buffer's file, header first; rows failing --mdrthr (or, for
 * the gene search's "mdr.res", --pvalrange) left out */
void cMdrAnalysis::_formatRes(uint32_t N_fold, bool B_gene, std::string& S_row, cExporter* Cp_out)
{
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	S_row = "SNP1";
	for (uint32_t k = 2; k <= N_order; k++) (S_row += "\tSNP") += std::to_string(k);
	(S_row += B_perm ? "\tP_MDR" : "\tBAL_ACC") += '\n';
	cResult* Cp_r = Cp_results[N_fold];
	const uint32_t* Na = Cp_r->getResult();
	const uint32_t W = N_order + 1;
	bool B_thr = !B_gene && OPTION()->isAssigned("mdrthr");
	bool B_pr = B_gene && N_K == 1 && OPTION()->isAssigned("pvalrange");
	cValueText C_txt;
	for (uint32_t r = 0; r < Cp_r->getResultSize(); r++) {
		const uint32_t* Np = Na + (size_t)r * W;
		double v = resultValue(Np[N_order]);
		if (B_thr && !mdrThrKeeps(C_txt, v)) continue;
		if (B_pr && !isInRange(OPT_RANGE(pvalrange), v)) continue;
		S_row += Xa_v[Np[0]].S_name;
		for (uint32_t k = 1; k < N_order; k++) (S_row += '\t') += Xa_v[Np[k]].S_name;
		((S_row += '\t') += C_txt.get(v)) += '\n';
		if (S_row.size() >= ((size_t)1 << 16)) {
			Cp_out->put(S_row.c_str());
			S_row.clear();
		}
	}
}

void cMdrAnalysis::_writeRes(uint32_t N_fold, const char* S_name, bool B_gene)
{
	cExporter* Cp = cExporter::summon(S_name);
	std::string S_text;
	_formatRes(N_fold, B_gene, S_text, Cp);
	Cp->put(S_text.c_str());
	delete Cp;
}

/* Cross-validation consistency: how many folds kept each combination.
 * Combinations are grouped by sorting the kept rows of all folds once;
 * within a CVC and mean, they come in the order of their keys compared as
 * the texts "i1 i2 ... " of their variant indices (each index compared as
 * its decimal digits), then by fold.  The buffers are read in reading
 * order already */
void cMdrAnalysis::_formatCvc(std::string& S_out)
{
	bool B_thr = OPTION()->isAssigned("mdrthr");
	const uint32_t W = N_order + 1, V = Cp_IO->sizeVariant();
	/* Rank of each variant index by its decimal text */
	std::vector<uint32_t> Na_txt(V), Na_rank(V);
	std::vector<std::array<char, 12>> Sa_dec(V);
	for (uint32_t v = 0; v < V; v++) {
		Na_txt[v] = v;
		snprintf(Sa_dec[v].data(), 12, "%u", v);
	}
	std::sort(Na_txt.begin(), Na_txt.end(), [&](uint32_t a, uint32_t b) {
		return strcmp(Sa_dec[a].data(), Sa_dec[b].data()) < 0;
	});
	for (uint32_t k = 0; k < V; k++) Na_rank[Na_txt[k]] = k;

	/* Kept rows of every fold, in fold order */
	cValueText C_thr;
	std::vector<const uint32_t*> Na_row;
	for (uint32_t f = 0; f < N_K; f++) {
		const uint32_t* Na = Cp_results[f]->getResult();
		for (uint32_t r = 0; r < Cp_results[f]->getResultSize(); r++) {
			const uint32_t* Np = Na + (size_t)r * W;
			if (B_thr && !mdrThrKeeps(C_thr, resultValue(Np[N_order]))) continue;
			Na_row.push_back(Np);
		}
	}
	auto keyLess = [&](const uint32_t* a, const uint32_t* b) {
		for (uint32_t k = 0; k < N_order; k++)
			if (a[k] != b[k]) return Na_rank[a[k]] < Na_rank[b[k]];
		return false;
	};
	/* Stable: the rows of one combination stay in fold order */
	std::stable_sort(Na_row.begin(), Na_row.end(), keyLess);

	struct xCvc {
		const uint32_t*	Np_comb;
		uint32_t		N_cvc;
		double			R_mean, R_min, R_max;
	};
	std::vector<xCvc> Xv;
	for (size_t i = 0; i < Na_row.size();) {
		size_t e = i + 1;
		while (e < Na_row.size() && !keyLess(Na_row[i], Na_row[e])) e++;
		xCvc C = { Na_row[i], (uint32_t)(e - i), 0, 1, 0 };
		double s = 0;
		bool B_num = false;
		for (size_t x = i; x < e; x++) {
			float v = resultValue(Na_row[x][N_order]);
			s += v;
			if (std::isnan(v)) continue;
			B_num = true;
			if (v < C.R_min) C.R_min = v;
			if (v > C.R_max) C.R_max = v;
		}
		if (!B_num) C.R_min = C.R_max = NAN;
		C.R_mean = s / (double)C.N_cvc;
		Xv.push_back(C);
		i = e;
	}
	/* Groups by CVC, within a group by decreasing mean (NaN last), equal
	 * means in key order */
	std::stable_sort(Xv.begin(), Xv.end(), [](const xCvc& a, const xCvc& b) {
		if (a.N_cvc != b.N_cvc) return a.N_cvc > b.N_cvc;
		if (std::isnan(a.R_mean)) return false;
		if (std::isnan(b.R_mean)) return true;
		return a.R_mean > b.R_mean;
	});
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	S_out = "SNP1";
	for (uint32_t k = 2; k <= N_order; k++) (S_out += "\tSNP") += std::to_string(k);
	S_out += "\tCVC\tMIN_BA\tMAX_BA\tMEAN_BA\n";
	cValueText C_txt;
	for (const xCvc& X : Xv) {
		S_out += Xa_v[X.Np_comb[0]].S_name;
		for (uint32_t k = 1; k < N_order; k++) (S_out += '\t') += Xa_v[X.Np_comb[k]].S_name;
		(S_out += '\t') += std::to_string(X.N_cvc);
		(S_out += '\t') += C_txt.get(X.R_min);
		(S_out += '\t') += C_txt.get(X.R_max);
		((S_out += '\t') += C_txt.get(X.R_mean)) += '\n';
	}
}

/* Text of "mdr.cv.res" (item 0, the largest, alone on its thread: the
 * pool's ranges give the first thread one item) and the fold files (items
 * 1 .. K), each formatted and written by its thread; a sink is used by one
 * thread, and the file names do not depend on the order of writing */
struct xMdrTextJob {
	cMdrAnalysis*	Cp;
	std::string		S_cvc;
};

void mdrTextRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	(void)N_thr;
	xMdrTextJob& J = *(xMdrTextJob*)Vp;
	for (uint32_t x = N_s; x < N_e; x++) {
		if (!x) {
			J.Cp->_formatCvc(J.S_cvc);
			continue;
		}
		char S_n[64];
		snprintf(S_n, sizeof(S_n), "mdr.cv%u.res", x - 1);
		J.Cp->_writeRes(x - 1, S_n, false);
	}
}

/* Puts the rows of buffers [N_s, N_e) in reading order */
static void settleRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	(void)N_thr;
	std::vector<cResult*>& Cv = *(std::vector<cResult*>*)Vp;
	for (uint32_t f = N_s; f < N_e; f++) Cv[f]->getResult();
}

void cMdrAnalysis::_writeFolds(std::string& S_cvc)
{
	/* Every buffer in reading order before any thread reads one */
	runRanges(N_K, settleRange, &Cp_results);
	xMdrTextJob J = { this, std::string() };
	runRanges(N_K + 1, mdrTextRange, &J);
	S_cvc.swap(J.S_cvc);
}

/*
 * The run
 */

void cMdrAnalysis::run()
{
	const char* F = "cMdrAnalysis";
	__notice(1, F, "Exhaustive MDR analysis with %d-order start\n", (int)N_order);
	if (N_K > 1 || OPTION()->isAssigned("cv"))
		__notice(1, F, "Cross-validation count is [%d]\n", (int)N_K);
	else if (B_perm) {
		__notice(1, F, "Permutation count for MDR is [%d]\n", (int)N_perm);
	}
	if (kind == MDR_HIER)
		__notice(1, F, "Hierarchical MDR analysis start with initial order [%d], top [%d] results\n",
			(int)N_order, (int)N_top);
	_loadGenotypes();
	if (B_perm && N_K == 1) _drawPermutations();

	/* Folds: consecutive blocks of the cases and of the controls */
	if (N_K > 1) {
		for (uint32_t f = 0; f < N_K; f++) {
			uint32_t s = (uint32_t)floor(f * (double)nCase / N_K + 0.5), e = (uint32_t)floor((f + 1) * (double)nCase / N_K + 0.5);
			for (uint32_t x = s; x < e; x++) Na_fold[caseIdx[x]] = f;
			s = (uint32_t)floor(f * (double)nCtrl / N_K + 0.5);
			e = (uint32_t)floor((f + 1) * (double)nCtrl / N_K + 0.5);
			for (uint32_t x = s; x < e; x++) Na_fold[ctrlIdx[x]] = f;
		}
	}

	/* The text of "mdr.cv.res" is made with the fold files' texts, on the
	 * pool, and written last */
	std::string S_cvc;
	bool B_cvc = false;
	if (OPTION()->isAssigned("hmdrprior"))
		_loadPrior();
	else if (OPT_ENABLED(genemdr))
		_geneSearch();
	else {
		_search();
		if (N_K == 1) _writeRes(0, "mdr.res", false);
		else {
			_writeFolds(S_cvc);
			B_cvc = true;
		}
	}
	if (kind == MDR_HIER) _hmdr();
	if (N_K > 1) {
		if (!B_cvc) _formatCvc(S_cvc);
		cExporter* Cp = cExporter::summon("mdr.cv.res");
		Cp->put(S_cvc.c_str());
		delete Cp;
	}
}

/*
 * Hierarchical MDR
 */

/* The prior list of --hmdrprior: --order names and a value per line, offered
 * to the first buffer in place of the exhaustive search */
void cMdrAnalysis::_loadPrior()
{
	const char* F = "cMdrAnalysis";
	const char* S_path = OPT_STRING(hmdrprior);
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::unordered_map<std::string, uint32_t> Xm_idx;
	for (uint32_t v = 0; v < (uint32_t)Xa_v.size(); v++) Xm_idx.emplace(Xa_v[v].S_name, v);
	std::set<std::string> Xs_warned;
	cStrFile C_f(S_path, "HMDR prior interaction pairs");
	std::vector<uint32_t> Na_rows;
	bool B_thr = OPTION()->isAssigned("mdrthr");
	cValueText C_thr;
	char S_buf[65536];
	int N_line = 0;
	uint32_t N_acc = 0;
	const char* S_sep = " \t\r\n";
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		char* Sp_save = NULL;
		char* S_tok = strtok_r(S_buf, S_sep, &Sp_save);
		if (!S_tok) __halt(F, "Line [%d] in file [%s] have invalid data", N_line, S_path);
		std::vector<uint32_t> Na_c;
		bool B_ok = true;
		for (uint32_t k = 0; k < N_order && S_tok; k++) {
			auto X = Xm_idx.find(S_tok);
			if (X == Xm_idx.end()) {
				if (Xs_warned.insert(S_tok).second)
					LOGwarn(F, "Failed to find variant [%s] in the final dataset\n", S_tok);
				B_ok = false;
				break;
			}
			Na_c.push_back(X->second);
			S_tok = strtok_r(NULL, S_sep, &Sp_save);
		}
		if (!B_ok || Na_c.size() < N_order) continue;
		/* A line naming its variants without a value is not usable data */
		char* Sp_end = NULL;
		double R_v = S_tok ? strtod(S_tok, &Sp_end) : 0;
		if (!S_tok || Sp_end == S_tok) __halt(F, "Line [%d] in file [%s] have invalid data", N_line, S_path);
		float R_f = (float)R_v;
		if (B_thr && !mdrThrKeeps(C_thr, R_f)) continue;
		std::sort(Na_c.begin(), Na_c.end());
		Na_rows.insert(Na_rows.end(), Na_c.begin(), Na_c.end());
		Na_rows.push_back(resultCell(R_f));
		N_acc++;
	}
	/* A prior that offers nothing leaves the search without a start */
	if (!N_acc) {
		char S_why[160];
		snprintf(S_why, sizeof(S_why), "none of its [%d] lines names [%u] variants of the dataset with a value%s",
			N_line, N_order, B_thr ? " within --mdrthr" : "");
		__halt_format(F, INVL_FILE_GENERAL, "HMDR prior interaction pairs", S_path, S_why);
	}
	Cp_results[0]->update(Na_rows.data(), N_acc);
	__notice(1, F, "[%d] of HMDR prior results loaded and updated\n", (int)N_acc);
}

/* True when value v beats value b (NaN never beats, any number beats NaN) */
static bool hmdrBeats(float v, float b)
{
	if (std::isnan(v)) return false;
	return std::isnan(b) || v > b;
}

static std::string hmdrKey(const std::vector<int32_t>& Na_c)
{
	std::string S;
	char S_b[16];
	for (int32_t v : Na_c) { snprintf(S_b, sizeof(S_b), "%d,", v); S += S_b; }
	return S;
}

/* Scores the candidate made of the new variants followed by the base's
 * variants on all complete samples, plain rule; fills the candidate's cells */
float cMdrAnalysis::_hmdrScore(const xHmdrEntry& X_base, const int32_t* Na_new, uint32_t N_new,
	std::vector<int32_t>& Na_cells, std::vector<uint32_t>& Na_cnt)
{
	const uint32_t n = nSamp;
	const uint32_t s = (uint32_t)X_base.Na_comb.size() + N_new;
	uint64_t N_cell = 1;
	for (uint32_t k = 0; k < s; k++) N_cell *= 3;
	Na_cells.assign(n, -1);
	const bool B_cells = !X_base.Na_cells.empty();
	std::vector<const uint8_t*> G;
	for (uint32_t k = 0; k < N_new; k++) G.push_back(Na_geno.get() + N_gstride * (uint32_t)Na_new[k]);
	if (!B_cells)
		for (int32_t v : X_base.Na_comb) G.push_back(Na_geno.get() + N_gstride * (uint32_t)v);
	for (uint32_t i = 0; i < n; i++) {
		int64_t c = 0;
		if (B_cells) {
			if (X_base.Na_cells[i] < 0) continue;
			c = X_base.Na_cells[i];
		}
		uint32_t m = 0;
		for (const uint8_t* Gp : G) { m |= Gp[i]; c = c * 3 + Gp[i]; }
		if (m & 0x80) continue;
		if ((uint64_t)c >= N_cell)
			__halt_format("cMdrAnalysis", SYST_INVL_MDR_CELLRANGE, (int)c, (int)N_cell);
		Na_cells[i] = (int32_t)c;
	}
	/* Counts per occupied cell: dense for small tables, else by sorting */
	uint64_t TP = 0, FP = 0, FN = 0, TN = 0;
	auto add = [&](uint32_t a, uint32_t b) {
		if (a > b) { TP += a; FP += b; }
		else { FN += a; TN += b; }
	};
	if (N_cell <= (1u << 16)) {
		Na_cnt.assign(2 * N_cell, 0);
		for (uint32_t i = 0; i < n; i++)
			if (Na_cells[i] >= 0) Na_cnt[2 * (size_t)Na_cells[i] + Na_cls[i]]++;
		for (uint64_t c = 0; c < N_cell; c++) add(Na_cnt[2 * c + 1], Na_cnt[2 * c]);
	} else {
		Na_cnt.clear();
		for (uint32_t i = 0; i < n; i++)
			if (Na_cells[i] >= 0) Na_cnt.push_back(((uint32_t)Na_cells[i] << 1) | Na_cls[i]);
		std::sort(Na_cnt.begin(), Na_cnt.end());
		for (size_t x = 0; x < Na_cnt.size();) {
			uint32_t c = Na_cnt[x] >> 1, a = 0, b = 0;
			for (; x < Na_cnt.size() && (Na_cnt[x] >> 1) == c; x++) (Na_cnt[x] & 1 ? a : b)++;
			add(a, b);
		}
	}
	return (float)(TP + TN) / (float)(TP + TN + FP + FN);
}

/* One level of the hierarchical search */
void cMdrAnalysis::_hmdr2(std::vector<xHmdrEntry>& Xv_ent, double* Ra_minP, cExporter* Cp_out)
{
	const char* F = "cMdrAnalysis";
	if (Xv_ent.empty()) __halt(F, "SYSERR : No entries were left!");
	int Na_sw[3] = { 1, 1, 1 };
	bool B_all = OPTION()->isAssigned("hmdrall");
	if (B_all) {
		const char* Sp = OPT_STRING(hmdrall);
		for (int k = 0; k < 3 && Sp && *Sp; k++) {
			char* Sp_end = NULL;
			long N = strtol(Sp, &Sp_end, 10);
			if (Sp_end == Sp) __halt(F, "--hmdrall takes comma-separated integers, [%s] given", OPT_STRING(hmdrall));
			Na_sw[k] = (int)N;
			Sp = *Sp_end == ',' ? Sp_end + 1 : Sp_end;
		}
	}
	std::unordered_set<std::string> Xs_seen;
	for (const xHmdrEntry& X : Xv_ent) Xs_seen.insert(hmdrKey(X.Na_comb));
	double Ra_best[HMDR_MAXSIZE];
	for (uint32_t k = 0; k < HMDR_MAXSIZE; k++) Ra_best[k] = 1;
	std::vector<xHmdrEntry> Xv_find;
	uint32_t N_filt = 0, N_maxSz = 0;
	double R_lo = 999, R_hi = -999;
	const uint32_t V = Cp_IO->sizeVariant();
	const uint32_t N_ent = (uint32_t)Xv_ent.size();
	std::vector<uint32_t> Na_cnt;
	std::vector<int32_t> Na_new;
	auto bounds = [&](const xHmdrEntry& X) {
		if (X.R_value < R_lo) R_lo = X.R_value;
		if (X.R_value > R_hi) R_hi = X.R_value;
		if (X.Na_comb.size() > N_maxSz) N_maxSz = (uint32_t)X.Na_comb.size();
	};
	for (uint32_t p = 0; N_ent > 1 && p + 1 < N_ent; p++) {
		const xHmdrEntry& B = Xv_ent[p];
		if (p % 10 == 0)
			__notice(0, F, "[%d/%d] checked, size [%d], BA [%g ~ %g], max. order [%d]...\r", (int)p, (int)N_ent,
				(int)Xv_find.size(), R_lo, R_hi, (int)N_maxSz);
		std::vector<xHmdrEntry> Xv_pool[2];
		xHmdrEntry X_choice;
		bool B_choice = false;
		/* Scores one candidate of scan w (0 merge, 1 extension) */
		auto consider = [&](int w) {
			uint32_t s = (uint32_t)(B.Na_comb.size() + Na_new.size());
			/* Candidates of 20 or more variants are not formed */
			if (s >= HMDR_MAXSIZE) return;
			xHmdrEntry X;
			X.R_value = _hmdrScore(B, Na_new.data(), (uint32_t)Na_new.size(), X.Na_cells, Na_cnt);
			if (X.R_value > 1) __halt(F, "ERROR");
			if (!hmdrBeats(X.R_value, B.R_value)) return;
			X.Na_comb = Na_new;
			X.Na_comb.insert(X.Na_comb.end(), B.Na_comb.begin(), B.Na_comb.end());
			std::sort(X.Na_comb.begin(), X.Na_comb.end());
			if (B_all) {
				bounds(X);
				if (X.R_value > Ra_minP[s]) {
					if (X.R_value < Ra_best[s]) Ra_best[s] = X.R_value;
					Xv_pool[w].push_back(std::move(X));
				} else
					N_filt++;
			} else {
				X_choice = std::move(X);
				B_choice = true;
			}
		};
		auto takeChoice = [&]() {
			if (!B_choice) return;
			bounds(X_choice);
			Xv_find.push_back(std::move(X_choice));
			B_choice = false;
		};
		if (Na_sw[0]) {
			for (uint32_t e = p + 1; e < N_ent; e++) {
				Na_new.clear();
				for (int32_t v : Xv_ent[e].Na_comb)
					if (std::find(B.Na_comb.begin(), B.Na_comb.end(), v) == B.Na_comb.end()) Na_new.push_back(v);
				if (Na_new.empty()) continue;
				consider(0);
			}
			if (!B_all) takeChoice();
		}
		if (Na_sw[1]) {
			for (uint32_t k = 0; k < V; k++) {
				if (std::find(B.Na_comb.begin(), B.Na_comb.end(), (int32_t)k) != B.Na_comb.end()) continue;
				Na_new.assign(1, (int32_t)k);
				consider(1);
			}
			if (!B_all) takeChoice();
		}
		if (B_all && !Xv_pool[0].empty()) {
			for (int w = 0; w < 2; w++) {
				std::vector<xHmdrEntry>& Xv = Xv_pool[w];
				std::stable_sort(Xv.begin(), Xv.end(),
					[](const xHmdrEntry& a, const xHmdrEntry& b) { return a.R_value > b.R_value; });
				for (int q = 0; q < Na_sw[w] && q < (int)Xv.size(); q++)
					if (Xs_seen.insert(hmdrKey(Xv[q].Na_comb)).second) Xv_find.push_back(Xv[q]);
			}
		}
	}
	for (uint32_t k = 0; k < HMDR_MAXSIZE; k++)
		if (Ra_best[k] != 1) Ra_minP[k] = Ra_best[k];
	__notice(1, F, "[%d/%d] checked, size [%d], BA [%g ~ %g], max. order [%d]\n", (int)N_ent, (int)N_ent,
		(int)Xv_find.size(), R_lo, R_hi, (int)N_maxSz);
	if (Cp_out) {
		std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
		for (const xHmdrEntry& X : Xv_find) {
			Cp_out->put(Xa_v[X.Na_comb[0]].S_name.c_str());
			for (size_t k = 1; k < X.Na_comb.size(); k++) Cp_out->fmt(",%s", Xa_v[X.Na_comb[k]].S_name.c_str());
			putValue(Cp_out, "\t", X.R_value);
			Cp_out->put("\n");
		}
	}
	if (OPT_ENABLED(verbose)) {
		for (uint32_t k = 0; k < HMDR_MAXSIZE; k++)
			if (Ra_minP[k] != 0) __notice(1, F, "minP for order [%d] is [%g]\n", (int)k, Ra_minP[k]);
		__notice(1, F, "[%d] entries were filtered by minP\n", (int)N_filt);
	}
	Xv_ent.swap(Xv_find);
}

/* Levels of the hierarchical search from the first buffer's rows */
void cMdrAnalysis::_hmdr()
{
	const char* F = "cMdrAnalysis";
	std::vector<xHmdrEntry> Xv;
	const uint32_t W = N_order + 1;
	const uint32_t* Na = Cp_results[0]->getResult();
	/* With folds or p-values the buffer ranks by something else: the
	 * entries of the search get their value on all samples */
	bool B_recompute = (N_K > 1 || B_perm) && !OPTION()->isAssigned("hmdrprior");
	std::vector<uint32_t> Na_cnt;
	for (uint32_t r = 0; r < Cp_results[0]->getResultSize(); r++) {
		const uint32_t* Np = Na + (size_t)r * W;
		xHmdrEntry X;
		X.Na_comb.assign(Np, Np + N_order);
		X.R_value = resultValue(Np[N_order]);
		if (B_recompute) {
			xHmdrEntry X_e;
			X.R_value = _hmdrScore(X_e, X.Na_comb.data(), N_order, X.Na_cells, Na_cnt);
			X.Na_cells.clear();
		}
		Xv.push_back(std::move(X));
	}
	cExporter* Cp_out = cExporter::summon("hmdr.res");
	Cp_out->put("COMBIN\tBAL_ACC\n");
	double Ra_minP[HMDR_MAXSIZE] = { 0 };
	uint32_t N_max = 0;
	for (;;) {
		_hmdr2(Xv, Ra_minP, Cp_out);
		if (Xv.empty()) {
			LOGwarn(F, "Failed to find better interaction scores, cannot perform HMDR\n");
			break;
		}
		for (const xHmdrEntry& X : Xv)
			if (X.Na_comb.size() > N_max) N_max = (uint32_t)X.Na_comb.size();
		if (N_max >= (uint32_t)OPT_NUMBER(hmdr)) break;
	}
	delete Cp_out;
}

} // namespace PRAXEL
