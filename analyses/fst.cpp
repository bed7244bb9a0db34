// Fixation index (see analyses/fst.h).
#include "analyses/fst.h"
#include "analyses/setmgr.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/option.h"
#include "output/tableexport.h"

#include <algorithm>
#include <cmath>

namespace PRAXEL {

// Computes the fixation index between sample groups in two stages. The run first numbers the
// groups that have samples and builds one membership mask per group, then pool threads count
// alleles per variant and group. After those counts are complete, the main thread turns them into
// the estimate, one row per gene when gene definitions exist and otherwise one per variant. Both
// outputs share the same estimator, which takes a list of variants.
cFstAnalysis::cFstAnalysis(cIO* Cp_inpIO, cSetManagerAnalysis* Cp_inpGS) : cAnalysis(Cp_inpIO), Cp_anaGS(Cp_inpGS) {}

double _getFst(const std::vector<uint32_t>& Na_idx, const xFstCount* Xa_cnt, uint32_t G, const double* Ra_maf)
{
	double R_num = 0, R_den = 0;
	uint32_t N_kept = 0;
	for (uint32_t v : Na_idx) {
		// Written as a negated test so that a NaN frequency is skipped too.
		if (!(Ra_maf[v] > 0)) continue;
		N_kept++;
		const xFstCount* X = Xa_cnt + (size_t)v * G;
		/* Group sizes in alleles genotyped at this variant */
		double N = 0, N2 = 0, R_pbar = 0;
		for (uint32_t g = 0; g < G; g++) {
			double n = 2.0 * X[g].N_geno;
			// A group without genotypes here gives 0/0; the NaN spreads through both sums, so the
			// whole list returns NaN.
			double p = (double)X[g].N_alt / n;
			N += n;
			N2 += n * n;
			R_pbar += n * p;
		}
		R_pbar /= N;
		double R_msp = 0, R_msw = 0;
		for (uint32_t g = 0; g < G; g++) {
			double n = 2.0 * X[g].N_geno;
			double p = (double)X[g].N_alt / n;
			R_msp += n * (p - R_pbar) * (p - R_pbar);
			R_msw += n * p * (1 - p);
		}
		// Needs G of at least 2, which run() enforces before any call.
		R_msp /= G - 1;
		R_msw /= N - G;
		// With equal groups this is the group size: two groups of 20 alleles give (40 - 800/40) /
		// 1 = 20.
		double R_nc = (N - N2 / N) / (G - 1);
		// Terms are summed over variants and divided once at the end, so a gene's value is not a
		// mean of per-variant ratios.
		R_num += R_msp - R_msw;
		R_den += R_msp + (R_nc - 1) * R_msw;
	}
	if (!N_kept) return KORVAN_NAN;
	double R = R_num / R_den;
	return std::isfinite(R) ? R : KORVAN_NAN;
}

struct xFstJob {
	cIO*					Cp_IO;
	uint32_t				N_grp;
	std::vector<uint8_t>	Na_mask;	/* per group, N samples, 0xFF member */
	xFstCount*				Xa_cnt;
};

static void fstRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xFstJob& X = *(xFstJob*)Vp;
	uint32_t N_samp = X.Cp_IO->sizeSample();
	cVariantBlock C_b(X.Cp_IO, KORVAN_VBLOCK);
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		for (uint32_t k = 0; k < C_b.size(); k++)
			for (uint32_t g = 0; g < X.N_grp; g++) {
				uint32_t Na_c[4] = { 0, 0, 0, 0 };
				countCodesMasked(C_b.codes(k), &X.Na_mask[(size_t)g * N_samp], N_samp, Na_c);
				// Rows are addressed by variant, so threads on separate ranges never write the
				// same record.
				xFstCount& C = X.Xa_cnt[(size_t)(v0 + k) * X.N_grp + g];
				// Counts of 5, 3 and 2 for codes 0, 1 and 2 give 7 alleles over 10 samples.
				C.N_alt = Na_c[1] + 2 * Na_c[2];
				C.N_geno = Na_c[0] + Na_c[1] + Na_c[2];
			}
	}
}

void cFstAnalysis::run()
{
	const char* S_fn = "cFstAnalysis::run";
	_xMaf* Xa_maf = Cp_IO->getMAF();
	uint32_t N_samp = Cp_IO->sizeSample(), N_vrt = Cp_IO->sizeVariant();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	int32_t N_max = -1;
	for (xSample* Xp : Xa_s) {
		if (Xp->N_grpPop < 0) __halt(S_fn, "Sample [%s:%s] does not contains Fst group info!", Xp->S_FIID.c_str(),
			Xp->S_IID.c_str());
		N_max = std::max(N_max, Xp->N_grpPop);
	}
	/* Only groups with a sample in the dataset count: a group left empty
	 * by the filters has no frequency to compare */
	std::vector<int32_t> Na_map(N_max + 1, -1);
	uint32_t G = 0;
	for (xSample* Xp : Xa_s)
		if (Xp->N_idx >= 0 && Na_map[Xp->N_grpPop] < 0) Na_map[Xp->N_grpPop] = 0;
	// Renumbers the used groups densely in ascending order: with groups 0 and 2 used and 1 empty,
	// the map becomes 0, -1, 1.
	for (int32_t& N : Na_map) if (N == 0) N = (int32_t)G++;
	if (G < 2) __halt(S_fn, "Only one group exists in Fst group info, can't do anymore!");
	__notice(1, S_fn, "[%d] groups found for Fst computation\n", (int)G);

	xFstJob X;
	X.Cp_IO = Cp_IO;
	X.N_grp = G;
	X.Na_mask.assign((size_t)G * N_samp + 64, 0);
	// Filtered samples must be skipped, as their group may still map to -1.
	for (xSample* Xp : Xa_s)
		if (Xp->N_idx >= 0 && (uint32_t)Xp->N_idx < N_samp)
			X.Na_mask[(size_t)Na_map[Xp->N_grpPop] * N_samp + Xp->N_idx] = 0xFF;
	std::vector<xFstCount> Xa_cnt((size_t)N_vrt * G + 1);
	X.Xa_cnt = Xa_cnt.data();
	if (Cp_IO->hasGenotypes()) runRanges(N_vrt, fstRange, &X);
	std::vector<double> Ra_maf(N_vrt + 1, KORVAN_NAN);
	for (uint32_t v = 0; Xa_maf && v < N_vrt; v++) Ra_maf[v] = Xa_maf[v].R_maf;
	bool B_remna = OPT_ENABLED(remna) != 0;

	if (Cp_anaGS) {
		cTableExporter C_t("fst.res", "sur", "Gene-level Fst result", 0, 3, "GENE", "NVARIANT", "F_ST");
		for (auto& E : Cp_anaGS->getGeneDef()) {
			double F = _getFst(E.second, Xa_cnt.data(), G, Ra_maf.data());
			if (std::isnan(F) && B_remna) continue;
			// The variant count is the gene's full list, including variants the estimator skipped.
			C_t.write(3, E.first.c_str(), (uint32_t)E.second.size(), F);
		}
		return;
	}
	cTableExporter C_t("fst.res", "r", "Variant-level Fst result", 1, 1, "F_ST");
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<uint32_t> Na_one(1);
	for (uint32_t v = 0; v < N_vrt; v++) {
		Na_one[0] = v;
		double F = _getFst(Na_one, Xa_cnt.data(), G, Ra_maf.data());
		if (std::isnan(F) && B_remna) continue;
		C_t.writeVariant(&Xa_v[v], F);
	}
}

} // namespace PRAXEL
