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
//
// The one-byte matrix is read a family at a time (the parents' and the
// child's rows, contiguous).  Packed genotypes are read in variant blocks on
// the pool instead, each thread over its own variants with counters of its
// own (integer counts: their sum does not depend on the split); the full
// listing's rows are collected with their family, child and variant and
// written in the order of the matrix pass.  Memory: the blocks, the
// threads' counters and the listed errors.
#include "analyses/mendel.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/option.h"
#include "global/worker.h"
#include "output/tableexport.h"
#include "utils/chrom.h"

#include <algorithm>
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

namespace {

/* A checked nuclear family of the block pass: its key, parents' rows and
 * the range of its children in the child list */
struct xMdFam {
	const std::string*	Sp_key;
	const xNucFamily*	Xp_nf;
	uint32_t			N_pat, N_mat;
	uint32_t			N_c0, N_c1;
};

struct xMdChild {
	uint32_t	N_row;
	bool		B_son;
	const xSample*	Xp_s;
};

/* One error of the full listing: its family and child (list positions),
 * variant and the three codes */
struct xMdErr {
	uint32_t	N_fam, N_child, N_vrt;
	uint8_t		F, M, C;
};

/* Counters of one thread */
struct xMdThread {
	std::vector<int64_t>	Na_famAvail, Na_famErr;		/* per family of the list */
	std::vector<int64_t>	Na_childAvail, Na_childErr;	/* per child of the list */
	std::vector<xMdErr>		Xa_err;
};

struct xMdJob {
	cIO*						Cp_IO;
	const std::vector<xMdFam>*	Xp_fam;
	const std::vector<xMdChild>*	Xp_child;
	const int*					Na_inh;
	bool						B_list;
	xMendelStat*				Xp_st;		/* the variants' counts, each thread its own */
	std::vector<xMdThread>		Xa_thr;
};

/* The variants [N_s, N_e) of one thread, block by block */
void mendelRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xMdJob& X = *(xMdJob*)Vp;
	xMdThread& T = X.Xa_thr[N_thr];
	const std::vector<xMdFam>& Xa_f = *X.Xp_fam;
	const std::vector<xMdChild>& Xa_c = *X.Xp_child;
	int32_t* Na_vAvail = X.Xp_st->Na_varAvail.data();
	int32_t* Na_vErr = X.Xp_st->Na_varError.data();
	cVariantBlock C_b(X.Cp_IO, KORVAN_VBLOCK);
	for (uint32_t v0 = N_s; v0 < N_e; v0 += C_b.capacity()) {
		C_b.load(v0, std::min(C_b.capacity(), N_e - v0));
		for (uint32_t k = 0; k < C_b.size(); k++) {
			uint32_t v = v0 + k;
			const uint8_t* Na_g = C_b.codes(k);
			int N_inh = X.Na_inh[v];
			int32_t N_va = 0, N_ve = 0;
			for (uint32_t f = 0; f < (uint32_t)Xa_f.size(); f++) {
				const xMdFam& F = Xa_f[f];
				uint8_t g_f = Na_g[F.N_pat], g_m = Na_g[F.N_mat];
				int64_t N_fa = 0, N_fe = 0;
				for (uint32_t c = F.N_c0; c < F.N_c1; c++) {
					uint8_t g_c = Na_g[Xa_c[c].N_row];
					int N_j = judge(N_inh, Xa_c[c].B_son, g_f, g_m, g_c);
					if (!N_j) continue;
					T.Na_childAvail[c]++;
					N_fa++;
					if (N_j == 2) {
						T.Na_childErr[c]++;
						N_fe++;
						if (X.B_list) T.Xa_err.push_back({ f, c, v, g_f, g_m, g_c });
					}
				}
				T.Na_famAvail[f] += N_fa;
				T.Na_famErr[f] += N_fe;
				N_va += (int32_t)N_fa;
				N_ve += (int32_t)N_fe;
			}
			Na_vAvail[v] += N_va;
			Na_vErr[v] += N_ve;
		}
	}
}

} // namespace

/* The check of every family from packed genotypes: the same counts, and
 * the same listing, as _mendel over the families one after another */
void cMendelAnalysis::_mendelBlocks(xMendelStat& X_st, cTableExporter* Cp_all, std::vector<xVariant>& Xa_v)
{
	std::vector<xMdFam> Xa_fam;
	std::vector<xMdChild> Xa_child;
	for (auto& X_e : Cp_famStr->getNucFamData()) {
		const xNucFamily& X_nf = X_e.second;
		if (!X_nf.Xp_pat || !X_nf.Xp_mat || X_nf.Xp_pat->N_idx < 0 || X_nf.Xp_mat->N_idx < 0) continue;
		xMdFam F = { &X_nf.Xp_mat->S_FIID, &X_nf, (uint32_t)X_nf.Xp_pat->N_idx, (uint32_t)X_nf.Xp_mat->N_idx,
			(uint32_t)Xa_child.size(), 0 };
		for (const xSample* Xp_c : X_nf.Xp_childs)
			if (Xp_c->N_idx >= 0) Xa_child.push_back({ (uint32_t)Xp_c->N_idx, Xp_c->N_sex == 1, Xp_c });
		F.N_c1 = (uint32_t)Xa_child.size();
		Xa_fam.push_back(F);
	}
	size_t N_v = Xa_v.size();
	std::vector<int> Na_inh(N_v + 1);
	for (size_t j = 0; j < N_v; j++) Na_inh[j] = inheritanceOf(Xa_v[j].N_chr);
	xMdJob X;
	X.Cp_IO = Cp_IO;
	X.Xp_fam = &Xa_fam;
	X.Xp_child = &Xa_child;
	X.Na_inh = Na_inh.data();
	X.B_list = Cp_all != NULL;
	X.Xp_st = &X_st;
	uint32_t N_thr = WORKER()->getThreadCount() > 1 ? WORKER()->getThreadCount() : 1;
	X.Xa_thr.resize(N_thr);
	for (xMdThread& T : X.Xa_thr) {
		T.Na_famAvail.assign(Xa_fam.size(), 0);
		T.Na_famErr.assign(Xa_fam.size(), 0);
		T.Na_childAvail.assign(Xa_child.size(), 0);
		T.Na_childErr.assign(Xa_child.size(), 0);
	}
	if (!Xa_fam.empty()) runRanges((uint32_t)N_v, mendelRange, &X);

	/* the totals of the children and families, in the matrix pass's order */
	for (uint32_t f = 0; f < (uint32_t)Xa_fam.size(); f++) {
		const xMdFam& F = Xa_fam[f];
		int64_t N_fa = 0, N_fe = 0;
		for (uint32_t c = F.N_c0; c < F.N_c1; c++) {
			int64_t N_a = 0, N_e = 0;
			for (const xMdThread& T : X.Xa_thr) { N_a += T.Na_childAvail[c]; N_e += T.Na_childErr[c]; }
			X_st.Na_sampAvail[Xa_child[c].N_row] += (int32_t)N_a;
			X_st.Na_sampError[Xa_child[c].N_row] += (int32_t)N_e;
		}
		for (const xMdThread& T : X.Xa_thr) { N_fa += T.Na_famAvail[f]; N_fe += T.Na_famErr[f]; }
		X_st.Xm_famAvail[*F.Sp_key] += N_fa;
		X_st.Xm_famError[*F.Sp_key] += N_fe;
	}
	if (!Cp_all) return;
	/* the listing by family, child and variant (the threads hold
	 * increasing variant ranges; the sort puts the rows in order) */
	std::vector<xMdErr> Xa_err;
	for (xMdThread& T : X.Xa_thr) Xa_err.insert(Xa_err.end(), T.Xa_err.begin(), T.Xa_err.end());
	std::sort(Xa_err.begin(), Xa_err.end(), [](const xMdErr& a, const xMdErr& b) {
		if (a.N_fam != b.N_fam) return a.N_fam < b.N_fam;
		if (a.N_child != b.N_child) return a.N_child < b.N_child;
		return a.N_vrt < b.N_vrt;
	});
	for (const xMdErr& E : Xa_err) {
		const xMdFam& F = Xa_fam[E.N_fam];
		std::string a, b, c, d, e, f;
		alleles(Xa_v[E.N_vrt], E.F, a, b);
		alleles(Xa_v[E.N_vrt], E.M, c, d);
		alleles(Xa_v[E.N_vrt], E.C, e, f);
		Cp_all->write(10, F.Sp_key->c_str(), F.Xp_nf->Xp_pat->S_IID.c_str(), F.Xp_nf->Xp_mat->S_IID.c_str(),
			Xa_child[E.N_child].Xp_s->S_IID.c_str(), a.c_str(), b.c_str(), c.c_str(), d.c_str(), e.c_str(),
			f.c_str());
	}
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
	uint8_t** Na_geno = Cp_IO->peekGenotype();
	if (!Na_geno && Cp_IO->getPacked()) _mendelBlocks(X_stat, Cp_all, Xa_v);
	else for (auto& X_e : Cp_famStr->getNucFamData()) {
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
