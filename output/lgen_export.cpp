// Long-format fileset of the final dataset (--makelgen): prefix.lgen with
// one line per sample and variant (FID, IID, variant, the two alleles),
// prefix.map and prefix.fam, in one set or one per chromosome (--split).
//
// The .lgen lines of a sample are made from its row of the matrix, read
// contiguously; every set's .fam lists every sample.  Alleles are the
// letters, or the allele texts under --indel; an absent allele is "0".
// Datasets without genotype calls (dosage, expression) are refused.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"

namespace PRAXEL {

void cIO::exportLGEN()
{
	const char* S_out = OPT_STRING(out);
	if (!Na_data && N_sample && N_variant)
		__halt("exportLGEN", "--makelgen exports genotype calls only; this dataset holds none");
	xExportSets X_sets;
	buildExportSets(this, OPT_ENABLED(split) != 0, false, "exportLGEN", X_sets);
	if (X_sets.B_split)
		LOGoutput("exportLGEN", "Final dataset is exported with [%s.chr***.lgen] [%s.chr***.map] [%s.chr***.fam]\n",
			S_out, S_out, S_out);
	else
		LOGoutput("exportLGEN", "Final dataset is exported with [%s.lgen] [%s.map] [%s.fam]\n", S_out, S_out, S_out);

	bool B_indel = OPT_ENABLED(indel) != 0;
	const char* S_mis = exportMisGeno("0");
	std::vector<xGenoText> Xa_txt(N_variant);
	for (uint32_t j = 0; j < N_variant; j++) {
		std::string S_1, S_2;
		exportAlleles(Xa_vrt[j], B_indel, "0", S_1, S_2);
		const std::string S_name = "\t" + Xa_vrt[j].S_name + "\t";
		Xa_txt[j].Sa[0] = S_name + S_1 + " " + S_1 + "\n";
		Xa_txt[j].Sa[1] = S_name + S_1 + " " + S_2 + "\n";
		Xa_txt[j].Sa[2] = S_name + S_2 + " " + S_2 + "\n";
		Xa_txt[j].Sa[3] = S_name + S_mis + " " + S_mis + "\n";
	}
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);

	cSinkGroup C_g;
	std::vector<cExporter*> Xa_lgen, Xa_map, Xa_fam;
	for (size_t k = 0; k < X_sets.size(); k++) {
		Xa_lgen.push_back(C_g.add(X_sets.name(k, "lgen")));
		Xa_map.push_back(C_g.add(X_sets.name(k, "map")));
		Xa_fam.push_back(C_g.add(X_sets.name(k, "fam")));
	}
	std::vector<std::string> Sa_buf(X_sets.size());
	for (uint32_t i = 0; i < N_sample; i++) {
		xSample* Xp_s = Xa_sample[i];
		std::string S_l = exportPedLine(this, Xp_s, S_case, S_ctrl) + "\n";
		for (cExporter* Cp_f : Xa_fam) Cp_f->put(S_l.c_str());
		const std::string S_id = Xp_s->S_FIID + "\t" + Xp_s->S_IID;
		uint32_t N_row = Xp_s->N_idx < 0 ? i : (uint32_t)Xp_s->N_idx;
		for (std::string& S : Sa_buf) S.clear();
		for (uint32_t j = 0; j < N_variant; j++) {
			uint8_t N_g = Na_data[N_row][j];
			int N_slot = genoSlot(N_g);
			if (N_slot < 0) haltBadGeno("exportLGEN", this, j, i, N_g);
			std::string& S_b = Sa_buf[X_sets.ofVariant(j)];
			S_b += S_id;
			S_b += Xa_txt[j].Sa[N_slot];
		}
		for (size_t k = 0; k < X_sets.size(); k++) if (!Sa_buf[k].empty()) Xa_lgen[k]->put(Sa_buf[k].c_str());
	}
	for (uint32_t j = 0; j < N_variant; j++) {
		const xVariant& X_v = Xa_vrt[j];
		Xa_map[X_sets.ofVariant(j)]->fmt("%d %s %g %d\n", (int)X_v.N_chr, X_v.S_name.c_str(), X_v.R_gDist,
			(int)X_v.N_pos);
	}
	C_g.finish();
}

} // namespace PRAXEL
