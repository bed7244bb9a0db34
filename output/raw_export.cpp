// One-row-per-sample tables of the final dataset (prefix.raw): the PLINK
// RAW layout with additive (--makeraw), dominant (--makedom) or recessive
// (--makerec) codes, or the MDR input table (--makemdr), in one file, one
// per chromosome (--split) or one per family (--famsplit).
//
// Codes from a genotype g (copies of the counted allele): additive g,
// dominant (g + 1) / 2, recessive g / 2, MDR g; a missing genotype is the
// --outmisgeno text (else "NA").  The four texts of each variant are made
// once, so a row is read contiguously from the sample's row of the matrix
// and only concatenated, sample by sample on the pool.  Datasets of
// dosages or expression values are written from their floats ("%g";
// dominant and recessive codes of the truncated dosage); the MDR table
// refuses them, and refuses a dataset without a phenotype (no class can
// be formed).
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"

#include <cstdio>

namespace PRAXEL {

void cIO::exportRAW(char N_mode)
{
	bool B_expr = OPTION()->isAssigned("expression") != 0;
	if (B_expr && N_mode) LOGwarn("exportRAW", "Genotype mode will be ignored due to --expression\n");
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_sinks;
	openExportFiles(this, "exportRAW", true, { "raw" }, X_sets, C_g, Xa_sinks);
	std::vector<cExporter*>& Xa_f = Xa_sinks[0];

	const bool B_calls = hasCalls(this);
	float** Fa_val = B_calls ? NULL : (Fa_dosage ? Fa_dosage : Fa_data);
	if (!B_calls && !Fa_val && N_sample && N_variant) __halt("exportRAW", "SYSERR : No genotype to export");
	if (N_mode == 3 && !B_calls) __halt("exportRAW", "--makemdr cannot be used to export non-genotype data!");
	if (N_mode == 3 && (!N_pheno || !Ra_pheno))
		__halt("exportRAW", "--makemdr needs a phenotype to form the class column, but the dataset has none");
	bool B_phOnly = OPT_ENABLED(outphenoonly) != 0;
	const char* S_mis = exportMisGeno("NA");

	/* Header */
	if (!OPT_ENABLED(outnoheader)) {
		std::vector<std::string> Sa_h(X_sets.size(), N_mode == 3 ? "" : B_phOnly ? "PHENOTYPE" :
			"FID IID PAT MAT SEX PHENOTYPE");
		for (uint32_t j = 0; j < N_variant; j++) {
			std::string& S_h = Sa_h[X_sets.ofVariant(j)];
			if (N_mode == 3) { S_h += Xa_vrt[j].S_name; S_h += '\t'; }
			else { S_h += ' '; S_h += Xa_vrt[j].S_name; }
		}
		/* A family file's header names every variant */
		for (size_t k = 0; k < X_sets.size(); k++) {
			std::string& S_h = Sa_h[X_sets.B_famsplit ? 0 : k];
			Xa_f[k]->put(S_h.c_str());
			Xa_f[k]->put(N_mode == 3 ? "Class\n" : "\n");
		}
	}

	/* Texts of the codes 0, 1, 2 and missing */
	static const char* Sa_code[4][3] = {
		{ "0", "1", "2" }, { "0", "1", "1" }, { "0", "0", "1" }, { "0", "1", "2" } };
	std::string Sa_txt[4];
	for (int g = 0; g < 3; g++) Sa_txt[g] = N_mode == 3 ? std::string(Sa_code[3][g]) + "\t" : std::string(" ") + Sa_code[(int)N_mode][g];
	Sa_txt[3] = N_mode == 3 ? std::string(S_mis) + "\t" : std::string(" ") + S_mis;

	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	for (xSample* Xp_s : Xa_sample)
		if (Xp_s->N_idx < 0)
			__halt("exportRAW", "Sample [%s:%s] marked as nonmissing but do not have data", Xp_s->S_FIID.c_str(),
				Xp_s->S_IID.c_str());
	/* A sample's row in its family's file, or its part in every
	 * chromosome's file; formatted on the pool (only locals written) */
	auto fmtSample = [&](uint32_t i, const uint8_t* Na_g, std::vector<std::string>& Sa_row) -> int {
		xSample* Xp_s = Xa_sample[i];
		uint32_t N_row = (uint32_t)Xp_s->N_idx;
		if (N_mode == 3 && Ra_pheno[0][N_row] == KORVAN_NA_REAL) return -1;
		std::string S_begin = N_mode == 3 ? "" : B_phOnly ? exportPhenoText(this, Xp_s, 0, S_case, S_ctrl) :
			exportPedLine(this, Xp_s, S_case, S_ctrl);
		uint32_t N_own = X_sets.ofSample(i);
		if (X_sets.B_split) for (std::string& S : Sa_row) S = S_begin;
		else Sa_row[N_own] = S_begin;
		char S_buf[64];
		for (uint32_t j = 0; j < N_variant; j++) {
			std::string& S_r = Sa_row[X_sets.B_split ? X_sets.ofVariant(j) : N_own];
			if (Na_g) {
				int N_slot = genoSlot(Na_g[j]);
				if (N_slot < 0) return (int)j;
				S_r += Sa_txt[N_slot];
				continue;
			}
			float R_v = Fa_val[N_row][j];
			if (R_v == (float)KORVAN_NA_REAL) { S_r += Sa_txt[3]; continue; }
			if (N_mode == 0 || B_expr) snprintf(S_buf, sizeof(S_buf), " %g", (double)R_v);
			else {
				int N_d = (int)R_v;
				snprintf(S_buf, sizeof(S_buf), " %d", N_mode == 1 ? (N_d + 1) / 2 : N_d / 2);
			}
			S_r += S_buf;
		}
		/* The row ends in every file that received its beginning */
		snprintf(S_buf, sizeof(S_buf), "%d\n", Ra_pheno && Ra_pheno[0][N_row] == 1 ? 1 : 0);
		for (size_t k = 0; k < Sa_row.size(); k++)
			if (X_sets.B_split || k == N_own) Sa_row[k] += N_mode == 3 ? S_buf : "\n";
		return -1;
	};
	writeSampleTexts(this, "exportRAW", X_sets.size(), 3, false, fmtSample,
		[&](uint32_t i, const std::vector<std::string>& Sa_row) {
			for (size_t k = 0; k < Sa_row.size(); k++) if (!Sa_row[k].empty()) Xa_f[k]->put(Sa_row[k].c_str());
			if ((i + 1) % 10 == 0) __notice(0, "exportRAW", " %d samples exported\r", (int)(i + 1));
		});
	C_g.finish();
	__notice(1, "exportRAW", "[%d] samples exported\n", (int)N_sample);
}

} // namespace PRAXEL
