// Two-point LoD linkage (see analyses/lod.h).
#include "analyses/lod.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "output/tableexport.h"
#include "utils/minimize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace PRAXEL {

// Scores linkage between a binary trait and markers by checking whether children carry the
// genotype of the parent who shares their affection status. Construction picks the usable families
// once; run() then gets totals from count(), gene by gene on the calling thread or variant by
// variant through lodRange(), and passes them to lodMax() and lodDecision(). count() sees
// genotypes only through the accessor it is given, so the matrix, gathered gene rows and variant
// blocks share one counting rule. The family map is left alone after construction, which lets
// concurrent ranges read it.
cLodAnalysis::cLodAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr, cSetManagerAnalysis* Cp_inpGS)
	: cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS), Cp_anaFamStr(Cp_inpFamStr)
{
	const char* S_fn = "cLodAnalysis";
	char* Ba_cont = Cp_IO->getIsContPheno();
	if (!Cp_IO->sizePheno() || (Ba_cont && Ba_cont[0]))
		__halt(S_fn, "Can't do LoD analysis on continuous phenotype");
	double* Ra_y = Cp_IO->getPhenotypes()[0];
	auto phe = [&](const xSample* Xp) { return Xp && Xp->N_idx >= 0 ? Ra_y[Xp->N_idx] : KORVAN_NA_REAL; };
	mNucFam& Xm_all = Cp_anaFamStr->getNucFamData();
	for (auto& E : Xm_all) {
		const xNucFamily& F = E.second;
		double yp = phe(F.Xp_pat), ym = phe(F.Xp_mat);
		// An absent parent reads as a missing phenotype through phe, so one-parent families are
		// dropped here too. With statuses 0 and 1, a difference of exactly 1 means one parent is
		// affected and the other is not.
		if (yp == KORVAN_NA_REAL || ym == KORVAN_NA_REAL || fabs(yp - ym) != 1.0) continue;
		xNucFamily X_u;
		X_u.Xp_pat = F.Xp_pat;
		X_u.Xp_mat = F.Xp_mat;
		// The copy holds only children with a phenotype and a data row, so count() can index by
		// N_idx without checking again.
		for (xSample* Xp : F.Xp_childs) if (phe(Xp) != KORVAN_NA_REAL) X_u.Xp_childs.push_back(Xp);
		if (X_u.Xp_childs.empty()) continue;
		Xm_fam.emplace(E.first, X_u);
	}
	if (Xm_fam.size())
		__notice(1, S_fn, "[%d/%d] nuclear families are included to LoD analysis\n", (int)Xm_fam.size(),
			(int)Xm_all.size());
	else LOGwarn(S_fn, "No available nuclear family in the dataset for LoD analysis!\n");
}

// With an affected parent of genotype 1 and an unaffected one of 0, an affected child of genotype
// 1 adds to N_kid only, while an affected child of genotype 0 adds to N_kid and N_rec.
template <typename F> xLoD cLodAnalysis::count(uint32_t N_var, F Na_code) const
{
	double* Ra_y = Cp_IO->getPhenotypes()[0];
	xLoD X = { 0, 0 };
	for (auto& E : Xm_fam) {
		const xNucFamily& Fm = E.second;
		const xSample* Xp_aff = Ra_y[Fm.Xp_pat->N_idx] == 1.0 ? Fm.Xp_pat : Fm.Xp_mat;
		const xSample* Xp_una = Xp_aff == Fm.Xp_pat ? Fm.Xp_mat : Fm.Xp_pat;
		uint32_t a = (uint32_t)Xp_aff->N_idx, u = (uint32_t)Xp_una->N_idx;
		/* Informative: both parents genotyped at every variant, different at one */
		bool B_diff = false, B_ok = true;
		for (uint32_t k = 0; k < N_var && B_ok; k++) {
			uint8_t ga = Na_code(a, k), gu = Na_code(u, k);
			if (ga == KORVAN_MISGENO || gu == KORVAN_MISGENO) B_ok = false;
			else if (ga != gu) B_diff = true;
		}
		if (!B_ok || !B_diff) continue;
		for (const xSample* Xp_c : Fm.Xp_childs) {
			uint32_t c = (uint32_t)Xp_c->N_idx;
			uint32_t p = Ra_y[c] == 1.0 ? a : u;
			bool B_rec = false, B_gen = true;
			for (uint32_t k = 0; k < N_var; k++) {
				uint8_t gc = Na_code(c, k);
				// A missing call at any variant drops the child, even when an earlier variant
				// already made it recombinant.
				if (gc == KORVAN_MISGENO) { B_gen = false; break; }
				if (gc != Na_code(p, k)) B_rec = true;
			}
			if (!B_gen) continue;
			X.N_kid++;
			X.N_rec += B_rec;
		}
	}
	return X;
}

// For 1 recombinant of 10 at t = 0.1 the terms are -1, 9 log10(0.9) = -0.41 and 10 log10(2) =
// 3.01, so the LoD is 1.60 and -1.60 is returned.
double lodAt(double t, const xLoD& X)
{
	double R = X.N_rec, n = X.N_kid;
	/* 0 log 0 = 0: no recombinant child at t = 0 costs nothing */
	double R_l = (R > 0 ? R * log10(t) : 0) + (n - R > 0 ? (n - R) * log10(1 - t) : 0) + n * log10(2.0);
	return -R_l;
}

// Brent_fmin looks for a minimum, which is why lodAt() has its sign turned; the factor -0.5 turns
// it back and halves it. The 1 of 10 case peaks near t = 0.1 and yields about 0.80, an AMBIGUOUS
// result.
void lodMax(const xLoD& X, double* Rp_lod, double* Rp_t)
{
	double t = Brent_fmin(0, 0.5, [](double x, void* Vp) { return lodAt(x, *(const xLoD*)Vp); },
		(void*)&X, 1e-5);
	*Rp_t = t;
	*Rp_lod = -0.5 * lodAt(t, X);
}

const char* lodDecision(double R_lod)
{
	// NaN fails every comparison below and would end as AMBIGUOUS, so it is tested first. The
	// limits are strict: a score of exactly 3 is POSSIBLE.
	if (std::isnan(R_lod)) return "<NA>";
	if (R_lod > 3) return "LINKED";
	if (R_lod > 1.73) return "POSSIBLE";
	if (R_lod < -2) return "NOT_LINKED";
	return "AMBIGUOUS";
}

struct xLodJob {
	const cLodAnalysis*	Cp_an;
	cIO*				Cp_IO;
	std::vector<double>	Ra_lod, Ra_t;
};

// Each range writes only the entries of its own variants in arrays sized beforehand, so no lock is
// needed.
void lodRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xLodJob& X = *(xLodJob*)Vp;
	cVariantBlock C_b(X.Cp_IO, KORVAN_VBLOCK);
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			const uint8_t* Na_g = C_b.codes(k);
			xLoD L = X.Cp_an->count(1, [&](uint32_t i, uint32_t) { return Na_g[i]; });
			lodMax(L, &X.Ra_lod[v0 + k], &X.Ra_t[v0 + k]);
		}
	}
}

/* The codes of the gene's variants, variant k of Na_v in the row
 * Na_out[k N .. (k + 1) N) of the N samples, read block by block in
 * variant order */
static void gatherGene(cIO* Cp_IO, const std::vector<uint32_t>& Na_v, std::vector<uint8_t>& Na_out)
{
	uint32_t n = (uint32_t)Na_v.size(), N_s = Cp_IO->sizeSample(), N_vrt = Cp_IO->sizeVariant();
	Na_out.resize((size_t)n * N_s + 1);
	std::vector<std::pair<uint32_t, uint32_t>> Xa_ord(n);
	for (uint32_t k = 0; k < n; k++) Xa_ord[k] = { Na_v[k], k };
	// Sorting lets one block serve neighbouring variants while the second member remembers the row
	// in the gene's order. Variants 5, 40, 20 take two loads: 5 to 36 covers 5 and 20, then one
	// starts at 40. A variant listed twice fills both of its rows.
	std::sort(Xa_ord.begin(), Xa_ord.end());
	static const uint32_t N_cap = 32;
	cVariantBlock C_b(Cp_IO, N_cap);
	for (uint32_t k = 0; k < n;) {
		uint32_t v0 = Xa_ord[k].first;
		if (v0 >= N_vrt) __halt("cLodAnalysis::run", "SYSERR: gene variant [%u] outside the dataset", v0);
		uint32_t N_b = std::min(N_cap, N_vrt - v0);
		C_b.load(v0, N_b);
		for (; k < n && Xa_ord[k].first < v0 + N_b; k++)
			memcpy(Na_out.data() + (size_t)Xa_ord[k].second * N_s, C_b.codes(Xa_ord[k].first - v0), N_s);
	}
}

// A null Xp_v selects the gene form of the row. The fraction is blanked together with the LoD,
// since it means nothing without one.
static void lodRow(cTableExporter& C_t, const xVariant* Xp_v, const char* S_gene, double R_lod, double R_t)
{
	if (std::isnan(R_lod)) R_t = KORVAN_NAN;
	if (Xp_v) C_t.writeVariant(Xp_v, R_lod, R_t, lodDecision(R_lod));
	else C_t.write(4, S_gene, R_lod, R_t, lodDecision(R_lod));
}

void cLodAnalysis::run()
{
	if (Xm_fam.empty()) return;
	bool B_remna = OPT_ENABLED(remna) != 0;
	if (Cp_anaGS) {
		cTableExporter C_t("lod.res", "srrs", "Gene-level LoD result", 0, 4, "GENE", "LOD", "R", "DECISION");
		/* the matrix's cells where it is made, else the gene's variants
		 * gathered from blocks (n rows of every sample); no genotypes: no
		 * informative family */
		uint8_t** Na_d = Cp_IO->peekGenotype();
		// Packed calls are gathered only when no matrix exists; Na_tile is reused from gene to
		// gene.
		bool B_tile = !Na_d && Cp_IO->getPacked();
		uint32_t N_s = Cp_IO->sizeSample();
		std::vector<uint8_t> Na_tile;
		for (auto& E : Cp_anaGS->getGeneDef()) {
			const std::vector<uint32_t>& Na_v = E.second;
			xLoD L = { 0, 0 };
			double R_lod = KORVAN_NAN, R_t = KORVAN_NAN;
			if (B_tile) {
				gatherGene(Cp_IO, Na_v, Na_tile);
				const uint8_t* Na_g = Na_tile.data();
				L = count((uint32_t)Na_v.size(), [&](uint32_t i, uint32_t k) { return Na_g[(size_t)k * N_s + i]; });
			} else if (Na_d)
				L = count((uint32_t)Na_v.size(), [&](uint32_t i, uint32_t k) { return Na_d[i][Na_v[k]]; });
			// Totals of zero still give a LoD of 0, so a gene without an informative family is
			// reported as AMBIGUOUS; NaN remains when there are no genotypes at all.
			if (Na_d || B_tile) lodMax(L, &R_lod, &R_t);
			if (std::isnan(R_lod) && B_remna) continue;
			lodRow(C_t, NULL, E.first.c_str(), R_lod, R_t);
		}
		return;
	}
	cTableExporter C_t("lod.res", "rrs", "Variant-wise LoD result", 1, 3, "LOD", "R", "DECISION");
	uint32_t N_vrt = Cp_IO->sizeVariant();
	xLodJob X;
	X.Cp_an = this;
	X.Cp_IO = Cp_IO;
	// Filled with NaN so that, without genotypes, the rows come out as missing or are dropped
	// under the remna option.
	X.Ra_lod.assign(N_vrt + 1, KORVAN_NAN);
	X.Ra_t.assign(N_vrt + 1, KORVAN_NAN);
	if (Cp_IO->hasGenotypes()) runRanges(N_vrt, lodRange, &X);
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	for (uint32_t v = 0; v < N_vrt; v++) {
		if (std::isnan(X.Ra_lod[v]) && B_remna) continue;
		lodRow(C_t, &Xa_v[v], NULL, X.Ra_lod[v], X.Ra_t[v]);
	}
}

} // namespace PRAXEL
