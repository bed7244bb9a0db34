// BEAGLE genotype file of the final dataset (--makebeagle): prefix.bgl
// (an "I id" line of sample identifiers, an "A phenotype" line, one "M"
// line per variant with two allele columns per sample) and prefix.markers
// (name, position, alleles), in one set or one per chromosome (--split).
//
// Lines are formatted from blocks of variants (cVariantBlock) on the pool;
// an absent allele
// is "0", a missing genotype the --outmisgeno text (else "0") twice.
// Datasets without genotype calls (dosage, expression) are refused.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"

#include <cstdio>

namespace PRAXEL {

void cIO::exportBeagle()
{
	if (OPT_ENABLED(outphenoonly))
		LOGwarn("exportBeagle", "Beagle file does not support --outphenoonly, will be ignored\n");
	requireCalls(this, "exportBeagle", "--makebeagle");
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_f;
	openExportFiles(this, "exportBeagle", false, { "bgl", "markers" }, X_sets, C_g, Xa_f);
	std::vector<cExporter*>& Xa_bgl = Xa_f[0];
	std::vector<cExporter*>& Xa_mrk = Xa_f[1];
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	std::string S_h = "I id";
	for (xSample* Xp_s : Xa_sample) S_h += " " + Xp_s->S_IID + " " + Xp_s->S_IID;
	S_h += "\nA phenotype";
	for (xSample* Xp_s : Xa_sample) {
		std::string S_p = exportPhenoText(this, Xp_s, 0, S_case, S_ctrl);
		S_h += " " + S_p + " " + S_p;
	}
	S_h += "\n";
	for (cExporter* Cp_f : Xa_bgl) Cp_f->put(S_h.c_str());

	bool B_indel = OPT_ENABLED(indel) != 0;
	const char* S_mis = exportMisGeno("0");
	std::vector<uint32_t> Na_row(N_sample);
	for (uint32_t i = 0; i < N_sample; i++) Na_row[i] = Xa_sample[i]->N_idx < 0 ? i : (uint32_t)Xa_sample[i]->N_idx;
	/* "M" lines are formatted on the pool (only locals are written) */
	auto fmtLine = [&](uint32_t j, const uint8_t* Na_g, std::string& S_line) -> int {
		const xVariant& X_v = Xa_vrt[j];
		std::string S_1, S_2;
		xGenoText X_t;
		exportAlleles(X_v, B_indel, "0", S_1, S_2);
		makeGenoTexts(S_1, S_2, " ", "", false, S_mis, X_t);
		S_line = "M " + X_v.S_name;
		for (uint32_t i = 0; i < N_sample; i++) {
			int N_slot = genoSlot(Na_g[Na_row[i]]);
			if (N_slot < 0) return (int)i;
			S_line += X_t.Sa[N_slot];
		}
		S_line += '\n';
		return -1;
	};
	std::string S_1, S_2;
	writeVariantTexts(this, "exportBeagle", 4, fmtLine, [&](uint32_t j, const std::string& S_line) {
		const xVariant& X_v = Xa_vrt[j];
		uint32_t N_set = X_sets.ofVariant(j);
		exportAlleles(X_v, B_indel, "0", S_1, S_2);
		Xa_bgl[N_set]->put(S_line.c_str());
		Xa_mrk[N_set]->fmt("%s %d %s %s\n", X_v.S_name.c_str(), (int)X_v.N_pos, S_1.c_str(), S_2.c_str());
	});
	C_g.finish();
}

} // namespace PRAXEL
