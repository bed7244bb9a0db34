// Mendelian error check: every genotyped child of every nuclear family
// whose parents both have data is compared with its parents, variant by
// variant; the inconsistencies are counted per family (the mother's FID),
// per sample and per variant and written as three tables.
//
// Autosomes and the pseudo-autosomal region follow the two-parent rule.
// The sex chromosomes and the mitochondrion are inherited otherwise, and a
// two-parent rule there reports errors that are none (a son carries his
// mother's X only, so father 0, mother 2, son 2 is consistent):
//   X:  a son is checked against his mother alone (codes 0 and 2 are his
//       two hemizygous states); a daughter against both parents, a father's
//       heterozygous X code counting as missing;
//   Y:  a son must carry his father's code; daughters are not counted;
//   MT: every child must carry its mother's code.
// Heterozygous codes of a hemizygous or haploid genotype (a son's X, Y,
// MT) cannot be judged and are not counted.
#include "analyses/mendel.h"
#include "global/common.h"
#include "global/option.h"
#include "output/tableexport.h"
#include "utils/chrom.h"

#include <cmath>
#include <cstring>

namespace PRAXEL {

/* Allowed child codes (bit g set: code g allowed) by father and mother
 * code, index 3 = missing */
static const uint8_t Na_allowed[4][4] = {
	/* F 0 */ { 1, 3, 2, 3 },
	/* F 1 */ { 3, 7, 6, 7 },
	/* F 2 */ { 2, 6, 4, 6 },
	/* F - */ { 3, 7, 6, 7 },
};

/* Inheritance kinds of the chromosome codes */
enum { INH_AUTO, INH_X, INH_Y, INH_MT };

static int inheritanceOf(int32_t N_chr)
{
	const xChrLayout& X_l = getChrLayout();
	if (N_chr <= X_l.N_auto) return INH_AUTO;
	int N_off = N_chr - X_l.N_auto - 1;
	if (N_off < 0 || N_off >= (int)strlen(X_l.S_letters)) return INH_AUTO;
	switch (X_l.S_letters[N_off]) {
	case 'X': return INH_X;
	case 'Y': return INH_Y;
	case 'M': return INH_MT;
	default: return INH_AUTO;
	}
}

static inline int codeIdx(uint8_t g) { return g <= 2 ? g : 3; }

/* 1: counted and consistent, 2: counted and an error, 0: not counted */
static inline int judge(int N_inh, bool B_son, uint8_t F, uint8_t M, uint8_t C)
{
	if (C > 2) return 0;
	switch (N_inh) {
	case INH_X:
		if (B_son) {
			if (C == 1) return 0;
			if (M > 2 || M == 1) return 1;
			return C == M ? 1 : 2;
		}
		if (F == 1) F = KORVAN_MISGENO;
		break;
	case INH_Y:
		if (!B_son || C == 1) return 0;
		if (F != 0 && F != 2) return 1;
		return C == F ? 1 : 2;
	case INH_MT:
		if (C == 1) return 0;
		if (M != 0 && M != 2) return 1;
		return C == M ? 1 : 2;
	default:
		break;
	}
	return (Na_allowed[codeIdx(F)][codeIdx(M)] >> C) & 1 ? 1 : 2;
}

cMendelAnalysis::cMendelAnalysis(cIO* Cp_inpIO, cFamStrAnalysis* Cp_inpFamStr)
	: cAnalysis(Cp_inpIO), Cp_famStr(Cp_inpFamStr) {}

/* The two allele texts of a genotype code in the full listing */
static void alleles(const xVariant& X_v, uint8_t g, std::string& S_a, std::string& S_b)
{
	std::string S_1, S_2;
	if (OPT_ENABLED(indel)) { S_1 = X_v.S_indel1; S_2 = X_v.S_indel2; }
	else {
		if (X_v.al1) S_1 = std::string(1, X_v.al1);
		if (X_v.al2) S_2 = std::string(1, X_v.al2);
	}
	switch (g) {
	case 0: S_a = S_1; S_b = S_1; break;
	case 1: S_a = S_1; S_b = S_2; break;
	case 2: S_a = S_2; S_b = S_2; break;
	default: S_a = "<NA>"; S_b = "<NA>"; break;
	}
}

void cMendelAnalysis::_mendel(uint8_t** Na_geno, const std::string& S_key, xNucFamily& X_nf,
	xMendelStat& X_st, cTableExporter* Cp_all, std::vector<xVariant>& Xa_v)
{
	int64_t N_famAvail = 0, N_famErr = 0;
	const uint8_t* Na_f = Na_geno[X_nf.Xp_pat->N_idx];
	const uint8_t* Na_m = Na_geno[X_nf.Xp_mat->N_idx];
	size_t N_v = Xa_v.size();
	std::vector<int> Na_inh(N_v);
	for (size_t j = 0; j < N_v; j++) Na_inh[j] = inheritanceOf(Xa_v[j].N_chr);
	for (xSample* Xp_c : X_nf.Xp_childs) {
		if (Xp_c->N_idx < 0) continue;
		const uint8_t* Na_c = Na_geno[Xp_c->N_idx];
		bool B_son = Xp_c->N_sex == 1;
		int32_t N_avail = 0, N_err = 0;
		for (size_t j = 0; j < N_v; j++) {
			int N_j = judge(Na_inh[j], B_son, Na_f[j], Na_m[j], Na_c[j]);
			if (!N_j) continue;
			N_avail++;
			X_st.Na_varAvail[j]++;
			if (N_j == 2) {
				N_err++;
				X_st.Na_varError[j]++;
				if (Cp_all) {
					std::string a, b, c, d, e, f;
					alleles(Xa_v[j], Na_f[j], a, b);
					alleles(Xa_v[j], Na_m[j], c, d);
					alleles(Xa_v[j], Na_c[j], e, f);
					Cp_all->write(10, S_key.c_str(), X_nf.Xp_pat->S_IID.c_str(), X_nf.Xp_mat->S_IID.c_str(),
						Xp_c->S_IID.c_str(), a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str(), f.c_str());
				}
			}
		}
		X_st.Na_sampAvail[Xp_c->N_idx] += N_avail;
		X_st.Na_sampError[Xp_c->N_idx] += N_err;
		N_famAvail += N_avail;
		N_famErr += N_err;
	}
	X_st.Xm_famAvail[S_key] += N_famAvail;
	X_st.Xm_famError[S_key] += N_famErr;
}

void cMendelAnalysis::run()
{
	cTableExporter* Cp_all = NULL;
	if (OPT_ENABLED(verbose))
		Cp_all = new cTableExporter("mendel.all.res", "ssssssssss", "Entire Mendelian error report", 0, 10,
			"FID", "PATID", "MATID", "IID", "PAT_A1", "PAT_A2", "MAT_A1", "MAT_A2", "A1", "A2");
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	X_stat.Na_varAvail.resize(Xa_v.size(), 0);
	X_stat.Na_varError.resize(Xa_v.size(), 0);
	X_stat.Na_sampAvail.resize(Xa_s.size(), 0);
	X_stat.Na_sampError.resize(Xa_s.size(), 0);
	uint8_t** Na_geno = Cp_IO->getGenotype();
	for (auto& X_e : Cp_famStr->getNucFamData()) {
		xNucFamily& X_nf = X_e.second;
		if (!X_nf.Xp_pat || !X_nf.Xp_mat || X_nf.Xp_pat->N_idx < 0 || X_nf.Xp_mat->N_idx < 0 || !Na_geno)
			continue;
		_mendel(Na_geno, X_nf.Xp_mat->S_FIID, X_nf, X_stat, Cp_all, Xa_v);
	}
	bool B_remna = OPT_ENABLED(remna) != 0;
	cTableExporter* Cp_fam = new cTableExporter("mendel.family.res", "szzr", "Family-wise Mendelian error report",
		0, 4, "FID", "ERROR", "AVAIL", "PROP");
	for (auto& X_e : Cp_IO->getFamilyData()) {
		const std::string& S_fid = X_e.first;
		auto X_it = X_stat.Xm_famAvail.find(S_fid);
		if (X_it != X_stat.Xm_famAvail.end() && X_it->second) {
			int64_t N_e = X_stat.Xm_famError[S_fid];
			Cp_fam->write(4, S_fid.c_str(), N_e, X_it->second, (double)N_e / (double)X_it->second);
		} else if (!B_remna)
			Cp_fam->write(4, S_fid.c_str(), (int64_t)-1, (int64_t)-1, KORVAN_NAN);
	}
	cTableExporter* Cp_samp = new cTableExporter("mendel.sample.res", "ssizr", "Sample-wise Mendelian error report",
		0, 5, "FID", "IID", "ERROR", "AVAIL", "PROP");
	for (xSample* Xp_s : Xa_s) {
		if (Xp_s->N_idx < 0 || (size_t)Xp_s->N_idx >= X_stat.Na_sampAvail.size()) continue;
		int32_t N_a = X_stat.Na_sampAvail[Xp_s->N_idx], N_e = X_stat.Na_sampError[Xp_s->N_idx];
		if (!N_a) continue;
		Cp_samp->write(5, Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), N_e, (int64_t)N_a,
			(double)N_e / (double)N_a);
	}
	cTableExporter* Cp_var = new cTableExporter("mendel.variant.res", "iir", "Variant-wise Mendelian error report",
		1, 3, "ERROR", "AVAIL", "PROP");
	for (size_t j = 0; j < Xa_v.size(); j++) {
		int32_t N_a = X_stat.Na_varAvail[j], N_e = X_stat.Na_varError[j];
		if (N_a) Cp_var->writeVariant(&Xa_v[j], N_e, N_a, (double)N_e / (double)N_a);
		else if (!B_remna) Cp_var->writeVariant(&Xa_v[j], (int32_t)-1, (int32_t)-1, KORVAN_NAN);
	}
	delete Cp_fam;
	delete Cp_samp;
	delete Cp_var;
	delete Cp_all;
}

void runMendelCheck(cIO* Cp_IO, xMendelStat& X_out)
{
	cFamStrAnalysis C_fs(Cp_IO);
	C_fs.run();
	cMendelAnalysis C_md(Cp_IO, &C_fs);
	C_md.run();
	X_out = C_md.getStat();
}

} // namespace PRAXEL
