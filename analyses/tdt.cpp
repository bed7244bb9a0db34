// Transmission and sibship disequilibrium tests (see analyses/tdt.h).
//
// The nuclear families are flattened once into data rows; a thread then
// reads its variants block by block, each variant's codes one contiguous
// row by data index, and writes the STAT and P of its own variants into
// the result rows (one per phenotype, two doubles per variant).  The main
// thread writes the table and the adjusted tables afterwards.
#include "analyses/tdt.h"
#include "analyses/famstr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/io_dist.h"
#include "global/worker.h"
#include "output/export_common.h"
#include "output/exporter.h"
#include "output/multitest.h"
#include "output/tableexport.h"
#include "utils/filesafe.h"
#include "utils/numfmt.h"
#include "utils/pvalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace PRAXEL {

/*
 * Families
 */

static inline bool hasData(const xSample* Xp_s, uint32_t N_samp)
{
	return Xp_s && Xp_s->N_idx >= 0 && (uint32_t)Xp_s->N_idx < N_samp;
}

static void buildUnits(cIO* Cp_IO, cFamStrAnalysis* Cp_fs, xFamUnits& X_u, bool B_needParents)
{
	uint32_t N_s = Cp_IO->sizeSample();
	uint32_t N_p = Cp_IO->sizePheno();
	double** Ra_phe = Cp_IO->getPhenotypes();
	X_u = xFamUnits();
	X_u.N_pheno = N_p;
	X_u.Na_beg.push_back(0);
	for (auto& X_e : Cp_fs->getNucFamData()) {
		xNucFamily& X_nf = X_e.second;
		bool B_par = hasData(X_nf.Xp_pat, N_s) && hasData(X_nf.Xp_mat, N_s);
		if (B_needParents && !B_par) continue;
		uint32_t N_before = (uint32_t)X_u.Na_child.size();
		for (xSample* Xp_c : X_nf.Xp_childs) {
			if (!hasData(Xp_c, N_s)) continue;
			X_u.Na_child.push_back(Xp_c->N_idx);
			for (uint32_t k = 0; k < N_p; k++) {
				double R_y = Ra_phe[k][Xp_c->N_idx];
				X_u.Na_stat.push_back(R_y == 1.0 ? 1 : (R_y == 0.0 ? 0 : -1));
			}
		}
		if (X_u.Na_child.size() == N_before) continue;
		X_u.Na_pat.push_back(B_par ? X_nf.Xp_pat->N_idx : -1);
		X_u.Na_mat.push_back(B_par ? X_nf.Xp_mat->N_idx : -1);
		X_u.Na_beg.push_back((uint32_t)X_u.Na_child.size());
	}
}

void buildTdtUnits(cIO* Cp_IO, cFamStrAnalysis* Cp_fs, xFamUnits& X_u)
{
	buildUnits(Cp_IO, Cp_fs, X_u, true);
}

void buildSdtUnits(cIO* Cp_IO, cFamStrAnalysis* Cp_fs, xFamUnits& X_u)
{
	buildUnits(Cp_IO, Cp_fs, X_u, false);
}

/*
 * Counts of one variant
 */

void tdtCount(const xFamUnits& X_u, const uint8_t* Na_g, uint32_t* Na_t)
{
	uint32_t N_p = X_u.N_pheno;
	for (uint32_t k = 0; k < 2 * N_p; k++) Na_t[k] = 0;
	size_t N_fam = X_u.Na_pat.size();
	for (size_t f = 0; f < N_fam; f++) {
		uint8_t g_f = Na_g[X_u.Na_pat[f]], g_m = Na_g[X_u.Na_mat[f]];
		if (g_f > 2 || g_m > 2) continue;
		uint32_t h = (g_f == 1) + (g_m == 1);
		if (!h) continue;
		/* the homozygous parent's code when only one is heterozygous */
		uint8_t g_hom = g_f == 1 ? g_m : g_f;
		for (uint32_t c = X_u.Na_beg[f]; c < X_u.Na_beg[f + 1]; c++) {
			uint8_t g_c = Na_g[X_u.Na_child[c]];
			if (g_c == KORVAN_MISGENO) continue;
			uint32_t d1, d2;
			switch (g_c) {
			case 0: d1 = h; d2 = 0; break;
			case 2: d1 = 0; d2 = h; break;
			case 1:
				if (h == 2) d1 = d2 = 1;
				else if (g_hom == 0) { d1 = 0; d2 = 1; }
				else { d1 = 1; d2 = 0; }
				break;
			default:
				__halt("tdtCount", "Errornous case");
			}
			const int8_t* Na_s = &X_u.Na_stat[(size_t)c * N_p];
			for (uint32_t k = 0; k < N_p; k++)
				if (Na_s[k] == 1) {
					Na_t[2 * k] += d1;
					Na_t[2 * k + 1] += d2;
				}
		}
	}
}

void sdtCount(const xFamUnits& X_u, const uint8_t* Na_g, uint32_t* Na_d, uint32_t* Na_work)
{
	uint32_t N_p = X_u.N_pheno;
	for (uint32_t k = 0; k < 2 * N_p; k++) Na_d[k] = 0;
	size_t N_fam = X_u.Na_beg.size() - 1;
	for (size_t f = 0; f < N_fam; f++) {
		/* per phenotype: affected, affected carriers, unaffected,
		 * unaffected carriers */
		for (uint32_t k = 0; k < 4 * N_p; k++) Na_work[k] = 0;
		for (uint32_t c = X_u.Na_beg[f]; c < X_u.Na_beg[f + 1]; c++) {
			uint8_t g_c = Na_g[X_u.Na_child[c]];
			if (g_c == KORVAN_MISGENO) continue;
			uint32_t B_car = g_c == 1 || g_c == 2;
			const int8_t* Na_s = &X_u.Na_stat[(size_t)c * N_p];
			for (uint32_t k = 0; k < N_p; k++) {
				if (Na_s[k] < 0) continue;
				uint32_t* Np = Na_work + 4 * k + (Na_s[k] == 1 ? 0 : 2);
				Np[0]++;
				Np[1] += B_car;
			}
		}
		for (uint32_t k = 0; k < N_p; k++) {
			const uint32_t* Np = Na_work + 4 * k;
			if (!Np[0] || !Np[2]) continue;
			/* carriers/affected against carriers/unaffected, compared
			 * exactly by cross-multiplication */
			uint64_t N_a = (uint64_t)Np[1] * Np[2], N_b = (uint64_t)Np[3] * Np[0];
			if (N_a > N_b) Na_d[2 * k]++;
			else if (N_a < N_b) Na_d[2 * k + 1]++;
		}
	}
}

void mcnemarPair(uint32_t N_a, uint32_t N_b, double* Rp_stat, double* Rp_p)
{
	double R_a = N_a, R_b = N_b;
	if (R_a + R_b == 0) {
		*Rp_stat = *Rp_p = KORVAN_NAN;
		return;
	}
	double R_s = (R_a - R_b) * (R_a - R_b) / (R_a + R_b);
	*Rp_stat = R_s;
	*Rp_p = PVchisqCell(R_s, 1.0);
}

/*
 * The variant loop
 */


struct xFamTestShare {
	cIO*				Cp_IO;
	const xFamUnits*	Xp_units;
	char				B_sdt;
	/* The results of the variants [N_base, N_base + N_bufV), a chunk of
	 * them whose rows are written before the next chunk is tested:
	 * phenotype k, variant N_base + v: STAT at k * 2 N_bufV + 2v, P at
	 * k * 2 N_bufV + 2v + 1 */
	double*				Ra_res;
	uint32_t			N_base, N_bufV;
	/* Per thread (the main thread's is the first): its genotype block, made
	 * on its first range and kept over the chunks */
	cVariantBlock**		Xa_blk;
};

/* Whether every parent and child of the units with a call has the same
 * genotype: a het x het trio with a het child then counts one
 * transmission of each allele, which carries no information */
static bool unitsConstant(const xFamUnits& X_u, const uint8_t* Na_g)
{
	uint8_t N_first = KORVAN_MISGENO;
	auto H_same = [&](int32_t r) {
		uint8_t c = Na_g[r];
		if (c == KORVAN_MISGENO) return true;
		if (N_first == KORVAN_MISGENO) N_first = c;
		return c == N_first;
	};
	for (size_t f = 0; f < X_u.Na_pat.size(); f++)
		if (!H_same(X_u.Na_pat[f]) || !H_same(X_u.Na_mat[f])) return false;
	for (int32_t r : X_u.Na_child)
		if (!H_same(r)) return false;
	return true;
}

/* Variants [N_s, N_e) of one thread (N_thr; the main thread 0) */
static void famTestRange(xFamTestShare* Xp, int N_thr, uint32_t N_s, uint32_t N_e)
{
	const xFamUnits& X_u = *Xp->Xp_units;
	uint32_t N_p = X_u.N_pheno;
	size_t N_row = 2 * (size_t)Xp->N_bufV;
	std::vector<uint32_t> Na_cnt(2 * (size_t)N_p + 1), Na_work(4 * (size_t)N_p + 1);
	cVariantBlock*& Cp_b = Xp->Xa_blk[N_thr];
	if (!Cp_b) {
		Cp_b = new cVariantBlock(Xp->Cp_IO, std::min(KORVAN_VBLOCK, blockSizeFor(Xp->Cp_IO->sizeSample(), 1)));
		/* one pass: a mapped .bed is held a few megabytes at a time */
		Cp_b->streamPages();
	}
	cVariantBlock& C_b = *Cp_b;
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		for (uint32_t j = 0; j < C_b.size(); j++) {
			const uint8_t* Na_g = C_b.codes(j);
			if (Xp->B_sdt) sdtCount(X_u, Na_g, Na_cnt.data(), Na_work.data());
			else tdtCount(X_u, Na_g, Na_cnt.data());
			if (!Xp->B_sdt && unitsConstant(X_u, Na_g))
				for (uint32_t k = 0; k < 2 * N_p; k++) Na_cnt[k] = 0;
			size_t N_at = 2 * (size_t)(v0 + j - Xp->N_base);
			for (uint32_t k = 0; k < N_p; k++)
				mcnemarPair(Na_cnt[2 * k], Na_cnt[2 * k + 1], Xp->Ra_res + k * N_row + N_at,
					Xp->Ra_res + k * N_row + N_at + 1);
		}
	}
	C_b.endPass();
}

/* The pool's share of a chunk: its own variants of it */
static void famTestChunkRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xFamTestShare* Xp = (xFamTestShare*)Vp;
	famTestRange(Xp, N_thr, Xp->N_base + N_s, Xp->N_base + N_e);
}

/* Variants tested before their rows are written (at least; more with
 * many threads, 2,048 a thread) */
static const uint32_t FAMTEST_CHUNK = 16384;

/* What the rows of the TDT/SDT table are made of */
struct xFamTestRows {
	const std::vector<xVariant>*	Xa_v;
	const std::vector<_xPheno>*		Xa_pi;
	const double*					Ra_res;		/* per phenotype N_row values: statistic and p per variant
												 * of the chunk */
	size_t							N_row;
	uint32_t						N_v0;		/* the chunk's first variant */
	uint32_t						N_p;
	bool							B_sdt, B_phenoCol, B_remna, B_range, B_anno, B_indel;
};

/* Row r (variant r / N_p, phenotype r % N_p), or nothing when --remna or
 * the p-value range leaves it out (a missing p lies in no range) */
static bool famTestRow(uint32_t r, std::string& S, void* Vp)
{
	const xFamTestRows& X = *(const xFamTestRows*)Vp;
	uint32_t v = r / X.N_p, k = r % X.N_p;
	double R_s = X.Ra_res[k * X.N_row + 2 * (size_t)v], R_p = X.Ra_res[k * X.N_row + 2 * (size_t)v + 1];
	if ((X.B_remna && std::isnan(R_p)) || (X.B_range && !pvalInRange(OPT_RANGE(pvalrange), R_p))) return false;
	const xVariant& V = (*X.Xa_v)[X.N_v0 + v];
	const std::string& S_phe = (*X.Xa_pi)[k].S_name;
	const size_t N_at = S.size();
	S.resize(N_at + variantKeyRoom(V, X.B_anno, X.B_indel) + S_phe.size() + NUMFMT_REAL + 64 + 8);
	char* p0 = &S[N_at];
	char* p = putVariantKey(p0, V, X.B_anno, X.B_indel);
	if (X.B_phenoCol) {
		*p++ = '\t';
		memcpy(p, S_phe.data(), S_phe.size());
		p += S_phe.size();
	}
	if (std::isnan(X.B_sdt ? R_p : R_s)) { memcpy(p, "\tNA\tNA", 6); p += 6; }
	else {
		/* "%g" of the statistic (printf's text, NaN and infinities too);
		 * the p-value cell below the smallest double from its logarithm */
		*p++ = '\t';
		p = fmtG(p, R_s);
		*p++ = '\t';
		p += pvalText(p, 64, R_p);
	}
	*p++ = '\n';
	S.resize(N_at + (size_t)(p - p0));
	return true;
}


/* The whole test of either kind: results, table, adjusted tables */
static void runFamTest(cIO* Cp_IO, cFamStrAnalysis* Cp_fs, bool B_sdt)
{
	const char* S_func = B_sdt ? "cSDTanalysis::run" : "cTDTanalysis::run";
	const char* S_kind = B_sdt ? "sdt" : "tdt";
	uint32_t N_v = Cp_IO->sizeVariant(), N_p = Cp_IO->sizePheno();
	xFamUnits X_u;
	if (B_sdt) buildSdtUnits(Cp_IO, Cp_fs, X_u);
	else buildTdtUnits(Cp_IO, Cp_fs, X_u);

	std::string S_file = std::string(S_kind) + ".res";
	cExporter* Cp_out = cExporter::summon(S_file.c_str(), 0, EXPORT_DEFAULT);
	if (B_sdt) LOGoutput(S_func, "Result of Sibship Disequilibrium Test is exported to [%s.sdt.res]\n", OPT_STRING(out));
	else LOGoutput(S_func, "Result of Transmission Disequilibrium Test is exported to [%s.tdt.res]\n",
		OPT_STRING(out));
	writeVariantKeyHeader(Cp_out);
	bool B_phenoCol = !B_sdt || N_p >= 2;
	Cp_out->put(B_phenoCol ? (B_sdt ? "\tPHENO\tSTAT\tP_SDT\n" : "\tPHENO\tSTAT\tP_TDT\n") : "\tSTAT\tP_SDT\n");

	/* The variants are tested a chunk at a time and the chunk's rows
	 * written before the next (variant by variant, each variant's
	 * phenotypes in order, formatted on the pool): the results held are a
	 * chunk's, except for the adjusted tables, which take every variant's
	 * statistic */
	const bool B_adj = OPT_ENABLED(adjust) || OPT_ENABLED(genoctrl);
	const bool B_pool = usePool();
	const int N_thr = B_pool ? std::max(1, WORKER()->getThreadCount()) : 1;
	const uint32_t N_buf = std::max(1u, std::min(N_v, std::max<uint32_t>(FAMTEST_CHUNK, 2048 * (uint32_t)N_thr)));
	size_t N_row = 2 * (size_t)N_buf;
	std::vector<double> Ra_res(N_row * N_p + 1);
	std::vector<cVariantBlock*> Xa_blk(N_thr, NULL);
	xFamTestShare X_sh = { Cp_IO, &X_u, (char)B_sdt, Ra_res.data(), 0, N_buf, Xa_blk.data() };
	std::vector<_xPheno>& Xa_pi = Cp_IO->getPhenoInfo();
	xFamTestRows X_rows = { &Cp_IO->getVariant(), &Xa_pi, Ra_res.data(), N_row, 0, N_p, B_sdt, B_phenoCol,
		OPT_ENABLED(remna) != 0, OPTION()->isAssigned("pvalrange"), OPTION()->isAssigned("annogene"),
		OPT_ENABLED(indel) != 0 };
	std::vector<std::vector<double>> Ra_stat(B_adj ? N_p : 0, std::vector<double>(N_v));
	for (uint32_t c0 = 0; N_p && c0 < N_v; c0 += N_buf) {
		const uint32_t c1 = std::min(N_v, c0 + N_buf);
		X_sh.N_base = X_rows.N_v0 = c0;
		if (B_pool) runRanges(c1 - c0, famTestChunkRange, &X_sh);
		else famTestRange(&X_sh, 0, c0, c1);
		writeRowsOnPool(Cp_out, (c1 - c0) * N_p, famTestRow, &X_rows);
		for (uint32_t k = 0; k < Ra_stat.size(); k++)
			for (uint32_t v = c0; v < c1; v++) Ra_stat[k][v] = Ra_res[k * N_row + 2 * (size_t)(v - c0)];
	}
	for (cVariantBlock* Cp_b : Xa_blk) delete Cp_b;
	delete Cp_out;

	if (!B_adj) return;
	for (uint32_t k = 0; k < N_p; k++) {
		std::string S_suf;
		if (N_p == 1) S_suf = std::string(S_kind) + ".adjust.res";
		else {
			/* the phenotype's name becomes part of a file name */
			assertSafeNameComponent(S_func, "Phenotype name", Xa_pi[k].S_name.c_str(), B_sdt ? "--sdt" : "--tdt");
			S_suf = std::string(S_kind) + "." + Xa_pi[k].S_name + ".adjust.res";
		}
		multcomp(Cp_IO, Ra_stat[k], S_suf);
	}
}

/* Constructor checks of both tests */
static void checkFamTest(cIO* Cp_IO, const char* S_func, const char* S_opt, const char* S_test)
{
	if (OPTION()->isAssigned("blup")) __halt_format(S_func, CANT_EXCL_OPT, "--blup", S_opt);
	char* Ba_cont = Cp_IO->getIsContPheno();
	for (uint32_t k = 0; Ba_cont && k < Cp_IO->sizePheno(); k++)
		if (Ba_cont[k]) __halt(S_func, "[%d]th phenotype is continuous, %s cannot be applied\n", (int)k + 1, S_test);
}

/*
 * The analyses
 */

cTDTanalysis::cTDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr)
	: cAnalysis(Cp_inpIO), Cp_anaFamStr(Cp_inpFamStr)
{
	checkFamTest(Cp_IO, "cTDTanalysis", "--tdt", "TDT");
}

void cTDTanalysis::run()
{
	runFamTest(Cp_IO, Cp_anaFamStr, false);
}

cSDTanalysis::cSDTanalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr)
	: cAnalysis(Cp_inpIO), Cp_anaFamStr(Cp_inpFamStr)
{
	checkFamTest(Cp_IO, "cSDTanalysis", "--sdt", "SDT");
}

void cSDTanalysis::run()
{
	runFamTest(Cp_IO, Cp_anaFamStr, true);
}

} // namespace PRAXEL
