// PLINK text filesets of the final dataset: .ped/.map (--makeped) and
// .tped/.tfam (--maketped), in one set, one per chromosome (--split) or,
// for PED, one per family (--famsplit).
//
// A genotype is two blanks and its two alleles separated by one blank;
// the texts of each variant's four genotype states (0, 1, 2 copies of the
// counted allele, missing) are made once per variant, so a line is only
// concatenated.  PED formats each sample's row of the matrix (read
// contiguously) on the pool;
// TPED formats blocks of variants (cVariantBlock) on the pool.  Dosage
// datasets are written from the dosages rounded to the nearest genotype.
// An absent allele letter is written "0", PLINK's missing allele.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "output/export_common.h"
#include "utils/chrom.h"

#include <cstring>

namespace PRAXEL {

/* --out1234 recoding of an allele letter */
static char recode1234(char C_a)
{
	switch (C_a) {
	case 'A': case 'a': return '1';
	case 'C': case 'c': return '2';
	case 'G': case 'g': return '3';
	case 'T': case 't': return '4';
	case 0: return '0';
	default:
		__halt("exportPED", "Invalid character [%c](%d) found, this dataset can't be converted with --out1234!",
			C_a, (int)C_a);
	}
}

/* Genotype texts of a variant: B_hetRev writes a heterozygote allele 2
 * first */
static void genoTexts(const xVariant& X_v, bool B_indel, bool B_1234, bool B_hetRev, const char* S_mis,
	xGenoText& X_t)
{
	std::string S_1, S_2;
	if (B_1234 && !B_indel) {
		S_1 = std::string(1, recode1234(X_v.al1));
		S_2 = std::string(1, recode1234(X_v.al2));
	} else
		exportAlleles(X_v, B_indel, "0", S_1, S_2);
	makeGenoTexts(S_1, S_2, "  ", "", B_hetRev, S_mis, X_t);
}

/* Genotype of a dosage; halts on a value outside [0, 2] */
static int dosageSlot(cIO* Cp_IO, uint32_t N_v, uint32_t N_s, float R_d, const char* S_func)
{
	if (R_d == (float)KORVAN_NA_REAL) return 3;
	if (R_d < 0 || R_d > 2)
		__halt(S_func, "Dosage [%s] of sample [%s] have invalid value [%g]", Cp_IO->getVariant()[N_v].S_name.c_str(),
			Cp_IO->getSample()[N_s]->S_IID.c_str(), (double)R_d);
	return R_d < 0.5f ? 0 : R_d < 1.5f ? 1 : 2;
}

void exportPED(cIO* Cp_IO)
{
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_f;
	openExportFiles(Cp_IO, "exportPED", true, { "ped", "map" }, X_sets, C_g, Xa_f);
	std::vector<cExporter*>& Xa_ped = Xa_f[0];
	std::vector<cExporter*>& Xa_map = Xa_f[1];

	const bool B_calls = hasCalls(Cp_IO);
	float** Fa_dos = B_calls ? NULL : Cp_IO->getDosage();
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	if (!B_calls && !Fa_dos && N_s && N_v) __halt("exportPED", "SYSERR : No genotype to export");
	bool B_indel = OPT_ENABLED(indel) && !Fa_dos;
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<xGenoText> Xa_txt(N_v);
	const char* S_mis = exportMisGeno("0");
	/* Letters write a heterozygote allele 2 first, texts allele 1 first */
	for (uint32_t j = 0; j < N_v; j++)
		genoTexts(Xa_v[j], B_indel, OPT_ENABLED(out1234) != 0, !B_indel, S_mis, Xa_txt[j]);

	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);
	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	/* A sample's line in its family's .ped, or its part of every
	 * chromosome's .ped; formatted on the pool (dosages, whose check may
	 * halt, on the main thread) */
	auto fmtSample = [&](uint32_t i, const uint8_t* Na_g, std::vector<std::string>& Sa_line) -> int {
		xSample* Xp_s = Xa_samp[i];
		std::string S_ped = exportPedLine(Cp_IO, Xp_s, S_case, S_ctrl);
		uint32_t N_row = Xp_s->N_idx < 0 ? i : (uint32_t)Xp_s->N_idx;
		uint32_t N_own = X_sets.ofSample(i);
		if (X_sets.B_split) for (std::string& S : Sa_line) S = S_ped;
		else Sa_line[N_own] = S_ped;
		for (uint32_t j = 0; j < N_v; j++) {
			int N_slot;
			if (Na_g) {
				N_slot = genoSlot(Na_g[j]);
				if (N_slot < 0) return (int)j;
			} else
				N_slot = dosageSlot(Cp_IO, j, i, Fa_dos[N_row][j], "exportPED");
			Sa_line[X_sets.B_split ? X_sets.ofVariant(j) : N_own] += Xa_txt[j].Sa[N_slot];
		}
		for (std::string& S : Sa_line) if (!S.empty()) S += '\n';
		return -1;
	};
	writeSampleTexts(Cp_IO, "exportPED", X_sets.size(), 4, !B_calls, fmtSample,
		[&](uint32_t, const std::vector<std::string>& Sa_line) {
			for (size_t k = 0; k < Sa_line.size(); k++) if (!Sa_line[k].empty()) Xa_ped[k]->put(Sa_line[k].c_str());
		});
	for (uint32_t j = 0; j < N_v; j++) {
		const xVariant& X_v = Xa_v[j];
		if (X_sets.B_famsplit)
			for (cExporter* Cp_m : Xa_map) Cp_m->fmt("%d %s %g %d\n", getChrOutCode(X_v.N_chr), X_v.S_name.c_str(), (double)X_v.R_gDist, (int)X_v.N_pos);
		else
			Xa_map[X_sets.ofVariant(j)]->fmt("%d %s %g %d\n", getChrOutCode(X_v.N_chr), X_v.S_name.c_str(), (double)X_v.R_gDist,
				(int)X_v.N_pos);
	}
	C_g.finish();
}

void exportTPED(cIO* Cp_IO)
{
	xExportSets X_sets;
	cSinkGroup C_g;
	std::vector<std::vector<cExporter*>> Xa_f;
	openExportFiles(Cp_IO, "exportTPED", false, { "tped", "tfam" }, X_sets, C_g, Xa_f);
	std::vector<cExporter*>& Xa_tped = Xa_f[0];
	std::vector<cExporter*>& Xa_tfam = Xa_f[1];

	const bool B_calls = hasCalls(Cp_IO);
	float** Fa_dos = B_calls ? NULL : Cp_IO->getDosage();
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	if (!B_calls && !Fa_dos && N_s && N_v) __halt("exportTPED", "SYSERR : No genotype to export");
	bool B_indel = OPT_ENABLED(indel) != 0;
	const char* S_mis = exportMisGeno("0");
	std::string S_case, S_ctrl;
	getOutCaCt(S_case, S_ctrl);

	std::vector<xSample*>& Xa_samp = Cp_IO->getSample();
	for (uint32_t i = 0; i < N_s; i++) {
		std::string S_l = exportPedLine(Cp_IO, Xa_samp[i], S_case, S_ctrl) + "\n";
		for (cExporter* Cp_f : Xa_tfam) Cp_f->put(S_l.c_str());
	}

	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	std::vector<uint32_t> Na_row(N_s);
	for (uint32_t i = 0; i < N_s; i++) Na_row[i] = Xa_samp[i]->N_idx < 0 ? i : (uint32_t)Xa_samp[i]->N_idx;
	/* One .tped line; a dosage heterozygote is written allele 2 first.
	 * Genotype calls are formatted on the pool (only locals are written) */
	auto fmtLine = [&](uint32_t j, const uint8_t* Na_g, std::string& S_line) -> int {
		const xVariant& X_v = Xa_v[j];
		xGenoText X_t;
		genoTexts(X_v, B_indel, false, !Na_g, S_mis, X_t);
		char S_head[64];
		snprintf(S_head, sizeof(S_head), "\t0\t%d", (int)X_v.N_pos);
		S_line = std::string(getChrOutName(X_v.N_chr)) + "\t" + X_v.S_name + S_head;
		for (uint32_t i = 0; i < N_s; i++) {
			int N_slot;
			if (Na_g) {
				N_slot = genoSlot(Na_g[Na_row[i]]);
				if (N_slot < 0) return (int)i;
			} else
				N_slot = dosageSlot(Cp_IO, j, i, Fa_dos[Na_row[i]][j], "exportTPED");
			S_line += X_t.Sa[N_slot];
		}
		S_line += '\n';
		return -1;
	};
	auto putLine = [&](uint32_t j, const std::string& S_line) { Xa_tped[X_sets.ofVariant(j)]->put(S_line.c_str()); };
	if (B_calls) writeVariantTexts(Cp_IO, "exportTPED", 4, fmtLine, putLine);
	else {
		std::string S_line;
		for (uint32_t j = 0; j < N_v; j++) {
			fmtLine(j, NULL, S_line);
			putLine(j, S_line);
		}
	}
	C_g.finish();
}

} // namespace PRAXEL
