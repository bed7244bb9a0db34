// Long-format fileset of the final dataset (--makelgen): prefix.lgen with
// one line per sample and variant (FID, IID, variant, the two alleles),
// prefix.map and prefix.fam, in one set or one per chromosome (--split).
//
// The .lgen lines of a sample are made from its row of the matrix, read
// contiguously, on the pool; every set's .fam lists every sample.
// Alleles are the letters, or the allele texts under --indel; an absent
// allele is "0".
// Datasets without genotype calls (dosage, expression) are refused.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"
#include "utils/chrom.h"

namespace PRAXEL {

void cIO::exportLGEN()
{
	requireCalls(this, "exportLGEN", "--makelgen");
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_f;
	openExportFiles(this, "exportLGEN", false, { "lgen", "map", "fam" }, X_sets, C_g, Xa_f);
	std::vector<cExporter*>& Xa_lgen = Xa_f[0];
	std::vector<cExporter*>& Xa_map = Xa_f[1];
	std::vector<cExporter*>& Xa_fam = Xa_f[2];

	bool B_indel = OPT_ENABLED(indel) != 0;
	const char* S_mis = exportMisGeno("0");
	std::vector<xGenoText> Xa_txt(N_variant);
	for (uint32_t j = 0; j < N_variant; j++) {
		std::string S_1, S_2;
		exportAlleles(Xa_vrt[j], B_indel, "0", S_1, S_2);
		makeGenoTexts(S_1, S_2, "\t" + Xa_vrt[j].S_name + "\t", "\n", false, S_mis, Xa_txt[j]);
	}
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	/* A sample's .lgen lines, formatted on the pool (only locals written) */
	auto fmtSample = [&](uint32_t i, const uint8_t* Na_g, std::vector<std::string>& Sa_buf) -> int {
		xSample* Xp_s = Xa_sample[i];
		const std::string S_id = Xp_s->S_FIID + "\t" + Xp_s->S_IID;
		for (uint32_t j = 0; j < N_variant; j++) {
			int N_slot = genoSlot(Na_g[j]);
			if (N_slot < 0) return (int)j;
			std::string& S_b = Sa_buf[X_sets.ofVariant(j)];
			S_b += S_id;
			S_b += Xa_txt[j].Sa[N_slot];
		}
		return -1;
	};
	writeSampleTexts(this, "exportLGEN", X_sets.size(), 24, false, fmtSample,
		[&](uint32_t i, const std::vector<std::string>& Sa_buf) {
			std::string S_l = exportPedLine(this, Xa_sample[i], S_case, S_ctrl) + "\n";
			for (cExporter* Cp_f : Xa_fam) Cp_f->put(S_l.c_str());
			for (size_t k = 0; k < Sa_buf.size(); k++) if (!Sa_buf[k].empty()) Xa_lgen[k]->put(Sa_buf[k].c_str());
		});
	for (uint32_t j = 0; j < N_variant; j++) {
		const xVariant& X_v = Xa_vrt[j];
		Xa_map[X_sets.ofVariant(j)]->fmt("%d %s %g %d\n", getChrOutCode(X_v.N_chr), X_v.S_name.c_str(), (double)X_v.R_gDist,
			(int)X_v.N_pos);
	}
	C_g.finish();
}

} // namespace PRAXEL
