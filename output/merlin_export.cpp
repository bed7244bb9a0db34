// MERLIN input files of the final dataset (--makemerlin): prefix.ped
// (pedigree columns, every phenotype and covariate, then two alleles per
// variant), prefix.map (chromosome, marker, position under a header line)
// and prefix.dat (A/T per phenotype, C per covariate, M per marker), in
// one set or one per chromosome (--split).
//
// A sample's genotypes are read from its row of the matrix, contiguously,
// and formatted on the pool.
// A heterozygote is written allele 2 first with letters and allele 1
// first with texts (--indel); an absent allele is "0", a missing genotype
// the --outmisgeno text (else "0") twice.  Every row, the last included,
// ends with a line feed.  Datasets without genotype calls are refused.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"
#include "utils/chrom.h"

#include <cstdio>

namespace PRAXEL {

void cIO::exportMerlin()
{
	if (OPT_ENABLED(outphenoonly))
		LOGwarn("exportMerlin", "Merlin file does not support --outphenoonly, will be ignored\n");
	requireCalls(this, "exportMerlin", "--makemerlin");
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_f;
	openExportFiles(this, "exportMerlin", false, { "ped", "map", "dat" }, X_sets, C_g, Xa_f);
	std::vector<cExporter*>& Xa_ped = Xa_f[0];
	std::vector<cExporter*>& Xa_map = Xa_f[1];
	std::vector<cExporter*>& Xa_dat = Xa_f[2];
	uint32_t N_p = N_pheno, N_c = getCovariates() ? N_covar : 0;
	std::string S_dat;
	for (uint32_t p = 0; p < N_p; p++)
		S_dat += std::string((Ba_isContPheno && Ba_isContPheno[p]) ? "T\t" : "A\t") +
			(p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name : std::string()) + "\n";
	for (uint32_t c = 0; c < N_c; c++)
		S_dat += "C\t" + (c < Xa_covInfo.size() ? Xa_covInfo[c].S_name : std::string()) + "\n";
	for (size_t k = 0; k < X_sets.size(); k++) {
		Xa_dat[k]->put(S_dat.c_str());
		Xa_map[k]->put("CHROMOSOME\tMARKER\tPOSITION\n");
	}
	for (uint32_t j = 0; j < N_variant; j++) Xa_dat[X_sets.ofVariant(j)]->fmt("M\t%s\n", Xa_vrt[j].S_name.c_str());

	bool B_indel = OPT_ENABLED(indel) != 0;
	const char* S_mis = exportMisGeno("0");
	std::vector<xGenoText> Xa_txt(N_variant);
	for (uint32_t j = 0; j < N_variant; j++) {
		std::string S_1, S_2;
		exportAlleles(Xa_vrt[j], B_indel, "0", S_1, S_2);
		makeGenoTexts(S_1, S_2, "  ", "", !B_indel, S_mis, Xa_txt[j]);
	}
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	/* A sample's row in every set, formatted on the pool (only locals
	 * written) */
	auto fmtSample = [&](uint32_t i, const uint8_t* Na_g, std::vector<std::string>& Sa_row) -> int {
		xSample* Xp_s = Xa_sample[i];
		uint32_t N_row = Xp_s->N_idx < 0 ? i : (uint32_t)Xp_s->N_idx;
		std::string S_b = Xp_s->S_FIID + " " + Xp_s->S_IID + " " + parentName(Xp_s, false) + " " +
			parentName(Xp_s, true) + " " + std::to_string((int)Xp_s->N_sex);
		for (uint32_t p = 0; p < N_p; p++) S_b += " " + exportPhenoText(this, Xp_s, p, S_case, S_ctrl);
		char S_buf[64];
		for (uint32_t c = 0; c < N_c; c++) {
			snprintf(S_buf, sizeof(S_buf), " %g", Ra_cov[c][N_row]);
			S_b += S_buf;
		}
		for (std::string& S : Sa_row) S = S_b;
		for (uint32_t j = 0; j < N_variant; j++) {
			int N_slot = genoSlot(Na_g[j]);
			if (N_slot < 0) return (int)j;
			Sa_row[X_sets.ofVariant(j)] += Xa_txt[j].Sa[N_slot];
		}
		for (std::string& S : Sa_row) S += '\n';
		return -1;
	};
	writeSampleTexts(this, "exportMerlin", X_sets.size(), 4, false, fmtSample,
		[&](uint32_t, const std::vector<std::string>& Sa_row) {
			for (size_t k = 0; k < Sa_row.size(); k++) Xa_ped[k]->put(Sa_row[k].c_str());
		});
	for (uint32_t j = 0; j < N_variant; j++)
		Xa_map[X_sets.ofVariant(j)]->fmt("%d\t%s\t%d\n", getChrOutCode(Xa_vrt[j].N_chr), Xa_vrt[j].S_name.c_str(),
			(int)Xa_vrt[j].N_pos);
	C_g.finish();
}

} // namespace PRAXEL
