// Oxford genotype-probability files of the final dataset (--makegen):
// prefix.gen with one line per variant (the literal 0, name, position, the
// two alleles, one probability triplet per sample) and prefix.sample, in
// one set or one per chromosome (--split).
//
// Hard calls are written as triplets 1 0 0, 0 1 0, 0 0 1 (allele-1
// homozygote, heterozygote, allele-2 homozygote); a missing genotype is
// 0 0 0 whatever --outmisgeno says.  Lines are formatted from blocks of
// variants (cVariantBlock) on the pool.  The sample file lists every phenotype (P continuous,
// B dichotomous) and covariate (C) column in every set; a binary column is
// written 1 case / 0 control and a missing value NA, the format's own
// codes that Oxford readers require, unless --outcact or --outmispheno
// (other than the "-9" the start-up assigns) name other texts.  Datasets without
// genotype calls (dosage, expression) are refused.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"

#include <cstdio>
#include <cstring>

namespace PRAXEL {

void exportOxfordSample(cIO* Cp_IO, cExporter* Cp_f, bool B_sex, const std::string& S_inpCase,
	const std::string& S_inpCtrl)
{
	std::vector<_xPheno>& Xa_ph = Cp_IO->getPhenoInfo();
	std::vector<_xCovar>& Xa_cv = Cp_IO->getCovInfo();
	uint32_t N_p = Cp_IO->sizePheno(), N_c = Cp_IO->getCovariates() ? Cp_IO->sizeCovar() : 0;
	char* Ba_cont = Cp_IO->getIsContPheno();
	std::string S_h = B_sex ? "ID_1 ID_2 missing sex" : "ID_1 ID_2 missing";
	for (uint32_t p = 0; p < N_p; p++) S_h += " " + (p < Xa_ph.size() ? Xa_ph[p].S_name : std::string());
	for (uint32_t c = 0; c < N_c; c++) S_h += " " + (c < Xa_cv.size() ? Xa_cv[c].S_name : std::string());
	S_h += B_sex ? "\n0 0 0 D" : "\n0 0 0";
	for (uint32_t p = 0; p < N_p; p++) S_h += (Ba_cont && Ba_cont[p]) ? " P" : " B";
	for (uint32_t c = 0; c < N_c; c++) S_h += " C";
	S_h += "\n";
	Cp_f->put(S_h.c_str());
	double** Ra_cov = Cp_IO->getCovariates();
	/* The format codes a binary column 1 case / 0 control and a missing
	 * value NA: those are written unless --outcact or --outmispheno asks
	 * for other texts */
	bool B_misGiven = OPTION()->isAssigned("outmispheno") && OPT_STRING(outmispheno) &&
		strcmp(OPT_STRING(outmispheno), "-9");
	std::string S_case = S_inpCase, S_ctrl = S_inpCtrl;
	if (!OPTION()->isAssigned("outcact")) { S_case = "1"; S_ctrl = "0"; }
	for (xSample* Xp_s : Cp_IO->getSample()) {
		std::string S_r = Xp_s->S_FIID + " " + Xp_s->S_IID + " 0";
		/* Unknown sex is 0 in the format (readers refuse -9) */
		if (B_sex) S_r += " " + std::to_string(Xp_s->N_sex == 1 || Xp_s->N_sex == 2 ? (int)Xp_s->N_sex : 0);
		for (uint32_t p = 0; p < N_p; p++) {
			double R_v = (Cp_IO->getPhenotypes() && Xp_s->N_idx >= 0) ? Cp_IO->getPhenotypes()[p][Xp_s->N_idx] :
				KORVAN_NA_REAL;
			S_r += " " + (R_v == KORVAN_NA_REAL && !B_misGiven ? std::string("NA") :
				exportPhenoText(Cp_IO, Xp_s, p, S_case, S_ctrl));
		}
		char S_buf[64];
		for (uint32_t c = 0; c < N_c; c++) {
			snprintf(S_buf, sizeof(S_buf), " %g", Xp_s->N_idx < 0 ? KORVAN_NA_REAL : Ra_cov[c][Xp_s->N_idx]);
			S_r += S_buf;
		}
		S_r += "\n";
		Cp_f->put(S_r.c_str());
	}
}

void cIO::exportGEN()
{
	if (OPTION()->isAssigned("outmisgeno")) LOGwarn("exportGEN", "GEN conversion does not affected by --outmisgeno\n");
	if (OPT_ENABLED(outphenoonly)) LOGwarn("exportGEN", "GEN file does not support --outphenoonly, will be ignored\n");
	requireCalls(this, "exportGEN", "--makegen");
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_f;
	openExportFiles(this, "exportGEN", false, { "gen", "sample" }, X_sets, C_g, Xa_f);
	std::vector<cExporter*>& Xa_gen = Xa_f[0];
	std::vector<cExporter*>& Xa_smp = Xa_f[1];
	bool B_indel = OPT_ENABLED(indel) != 0;
	static const char* Sa_tri[4] = { " 1 0 0", " 0 1 0", " 0 0 1", " 0 0 0" };
	std::vector<uint32_t> Na_row(N_sample);
	for (uint32_t i = 0; i < N_sample; i++) Na_row[i] = Xa_sample[i]->N_idx < 0 ? i : (uint32_t)Xa_sample[i]->N_idx;
	/* Lines are formatted on the pool (only locals are written) */
	auto fmtLine = [&](uint32_t j, const uint8_t* Na_g, std::string& S_line) -> int {
		const xVariant& X_v = Xa_vrt[j];
		char S_pos[32];
		snprintf(S_pos, sizeof(S_pos), " %d ", (int)X_v.N_pos);
		S_line = "0 " + X_v.S_name + S_pos;
		if (B_indel) S_line += (X_v.S_indel1.empty() ? std::string("0") : X_v.S_indel1.str()) + " " +
			(X_v.S_indel2.empty() ? std::string("<NA>") : X_v.S_indel2.str());
		else {
			S_line += X_v.al1 ? X_v.al1 : '0';
			S_line += ' ';
			S_line += X_v.al2 ? X_v.al2 : (X_v.al1 ? X_v.al1 : '0');
		}
		for (uint32_t i = 0; i < N_sample; i++) {
			int N_slot = genoSlot(Na_g[Na_row[i]]);
			S_line += Sa_tri[N_slot < 0 ? 3 : N_slot];
		}
		S_line += '\n';
		return -1;
	};
	writeVariantTexts(this, "exportGEN", 6, fmtLine,
		[&](uint32_t j, const std::string& S_line) { Xa_gen[X_sets.ofVariant(j)]->put(S_line.c_str()); });
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	for (cExporter* Cp_f : Xa_smp) exportOxfordSample(this, Cp_f, true, S_case, S_ctrl);
	C_g.finish();
}

} // namespace PRAXEL
