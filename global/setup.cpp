// Dataset set-up: chooses the input by the first input option given, has
// the reader build the dataset, finalises it, writes the missingness tables
// and the requested exports in their fixed order, and reports the result.
#include "global/explore.h"
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "global/io_sexchr.h"
#include "output/export_common.h"
#include "output/tableexport.h"
#include "utils/timer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace PRAXEL {

/* Missingness tables of --miss: samples, variants, families */
static void writeMissTables(cIO* Cp_IO)
{
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	cTableExporter C_samp("sample.miss.lst", "ssir", "Genotype call rate status for samples", 0, 4,
		"FID", "IID", "NMISS", "PROP");
	cTableExporter C_vrt("variant.miss.lst", "ir", "Genotype call rate status for variants", 1, 2,
		"NMISS", "PROP");
	cTableExporter C_fam("family.miss.lst", "szr", "Genotype call rate status for families", 0, 3,
		"FID", "NMISS", "PROP");
	/* Y is no part of the calls of a sample that is not male, and only the
	 * males count at a Y variant (as in PLINK): a female's missing Y calls
	 * are neither her missing calls nor the variant's */
	std::vector<uint32_t> Na_yMiss, Na_yMale;
	uint32_t N_y = nonmaleYMissing(Cp_IO, Na_yMiss);
	uint32_t N_male = N_y ? maleYMissing(Cp_IO, Na_yMale) : 0;
	/* per family: missing calls, and the calls its samples have */
	std::map<std::string, std::pair<uint64_t, uint64_t>> Xm_fam;
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (uint32_t i = 0; i < Xa_s.size(); i++) {
		xSample* Xp_s = Xa_s[i];
		bool B_noY = N_y && i < N_s && Xp_s->N_sex != 1;
		uint32_t N_miss = Xp_s->N_missGeno - (B_noY ? std::min(Xp_s->N_missGeno, Na_yMiss[i]) : 0);
		uint32_t N_calls = N_v - (B_noY ? N_y : 0);
		C_samp.write(4, Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), (int32_t)N_miss,
			N_calls ? (double)N_miss / N_calls : KORVAN_NAN);
		auto& X_f = Xm_fam[Xp_s->S_FIID];
		X_f.first += N_miss;
		X_f.second += N_calls;
	}
	_xMaf* Xa_maf = Cp_IO->getMAF();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	for (uint32_t j = 0; Xa_maf && j < N_v; j++) {
		bool B_y = N_y && chrKindOf(Xa_v[j].N_chr) == CHRK_Y;
		int32_t N_miss = B_y ? (int32_t)Na_yMale[j] : (int32_t)N_s - (int32_t)(Xa_maf[j].N_allele / 2);
		uint32_t N_cnt = B_y ? N_male : N_s;
		C_vrt.writeVariant(&Xa_v[j], N_miss, N_cnt ? (double)N_miss / N_cnt : KORVAN_NAN);
	}
	for (auto& X_f : Xm_fam)
		C_fam.write(3, X_f.first.c_str(), (int64_t)X_f.second.first,
			X_f.second.second ? (double)X_f.second.first / (double)X_f.second.second : KORVAN_NAN);
}

cIO* qzInitDataImpl()
{
	cTimer C_t;
	C_t.start();

	/* Input kind by the first input option given */
	static const struct { const char* S_opt; _xFileType X_type; } Xa_input[] = {
		{ "sim", FT_SIMFAM }, { "ped", FT_PED }, { "lgen", FT_LGEN }, { "bed", FT_BED },
		{ "tped", FT_TPED }, { "vcf", FT_VCF }, { "bcf", FT_BCF }, { "dosage", FT_DOSAGE },
		{ "expression", FT_EXPR }, { "meta", FT_META },
	};
	/* --sim: its value names the template (trio, extended) */
	if (OPTION()->isAssigned("sim")) {
		if (OPTION()->isAssigned("trio") || OPTION()->isAssigned("extfam"))
			__halt("qzInitData", "Mutually exclusive options detected, use \"--sim (no argument) / indep / trio / extended\" instead of --extfam / --trio");
		const char* S_v = OPT_STRING(sim) ? OPT_STRING(sim) : "indep";
		if (!strcmp(S_v, "trio")) {
			OPTION()->assign("trio", "1", 1);
			OPT_ENABLED(trio) = 1;
		} else if (!strcmp(S_v, "extended")) {
			OPTION()->assign("extfam", "1", 1);
			OPT_ENABLED(extfam) = 1;
		} else if (strcmp(S_v, "indep"))
			__halt("qzInitData", "Value of --sim must be one of (no argument) / indep / trio / extended");
	}
	bool B_input = false;
	for (auto& X_in : Xa_input) if (OPTION()->isAssigned(X_in.S_opt)) B_input = true;
	if (OPTION()->isAssigned("simtrio") && OPT_ENABLED(simtrio)) B_input = true;
	/* The meta-analysis reads summary tables, not genotypes: beside a
	 * genotype input it would be passed over without a word */
	if (OPTION()->isAssigned("meta")) {
		if (OPTION()->isAssigned("simtrio") && OPT_ENABLED(simtrio))
			__halt_format("qzInitData", CANT_EXCL_OPT, "--simtrio", "--meta");
		for (auto& X_in : Xa_input)
			if (X_in.X_type != FT_META && OPTION()->isAssigned(X_in.S_opt)) {
				std::string S_opt = std::string("--") + X_in.S_opt;
				__halt_format("qzInitData", CANT_EXCL_OPT, S_opt.c_str(), "--meta");
			}
	}
	/* Two exports that would write the same file are refused before
	 * anything is read */
	if (B_input) checkExportClash();
	cIO* Cp_IO = NULL;
	/* --simtrio: the simulated trios (the simulation reader tells them
	 * from pedigrees by the option) */
	bool B_trio = OPTION()->isAssigned("simtrio") && OPT_ENABLED(simtrio);
	if (B_trio) Cp_IO = cIO::summon(FT_SIMFAM, NULL, 0);
	for (auto& X_in : Xa_input) {
		if (Cp_IO) break;
		if (!OPTION()->isAssigned(X_in.S_opt)) continue;
		const char* S_path = X_in.X_type == FT_SIMFAM ? (OPTION()->isAssigned("fam") ? OPT_STRING(fam) : NULL) :
			X_in.X_type == FT_BED ? OPT_STRING(bed) : X_in.X_type == FT_PED ? OPT_STRING(ped) :
			X_in.X_type == FT_LGEN ? OPT_STRING(lgen) : X_in.X_type == FT_TPED ? OPT_STRING(tped) :
			X_in.X_type == FT_VCF ? OPT_STRING(vcf) : X_in.X_type == FT_DOSAGE ? OPT_STRING(dosage) :
			X_in.X_type == FT_EXPR ? OPT_STRING(expression) : X_in.X_type == FT_META ? OPT_STRING(meta) :
			OPT_STRING(bcf);
		Cp_IO = cIO::summon(X_in.X_type, S_path, 0);
		break;
	}
	if (!Cp_IO) {
		for (auto& X_in : Xa_input) if (OPTION()->isAssigned(X_in.S_opt))
			__halt("qzInitData", "SYSERR : Failed to initialize IO object");
		return NULL;
	}

	if ((OPTION()->isAssigned("incqual") || OPTION()->isAssigned("filqual")) &&
		strcmp(Cp_IO->getFormat(), "io.vcf") && strcmp(Cp_IO->getFormat(), "io.bcf"))
		__notice(1, "qzInitData", "--incqual/--filqual is VCF only option, it will be ignored\n");
	if (!strcmp(Cp_IO->getFormat(), "io.meta")) return Cp_IO;

	/* Further filesets, merged before the finalisation */
	if (OPTION()->isAssigned("merge")) {
		if (!OPTION()->isAssigned("mergemode")) {
			OPTION()->assign("mergemode", "1", 1);
			OPT_NUMBER(mergemode) = 1;
		}
		static const char* Sa_mode[6] = { "Invalid merge mode", "Consensus call", "Overwrite missing only",
			"Overwrite all non-missing", "Do not overwrite", "Always overwrite" };
		int N_m = OPT_NUMBER(mergemode);
		__notice(1, "qzInitData", "Merge start, mode is [%d] (%s)\n", N_m, N_m >= 0 && N_m <= 5 ? Sa_mode[N_m] : "Invalid merge mode");
		cTimer C_m;
		C_m.start();
		mergeDatasets(Cp_IO, OPT_STRING(merge));
		__notice(1, "qzInitData", "Merge end, took [%s]\n", C_m.getReadable());
	}

	Cp_IO->_finalize();

	if (OPT_ENABLED(miss)) writeMissTables(Cp_IO);

	static const char* Sa_makes[] = { "makeped", "makebed", "makeraw", "makerec", "makedom", "maketped",
		"makelgen", "makemerlin", "makevcf", "makebcf" };
	bool B_make = false;
	for (const char* S : Sa_makes) if (OPTION()->isAssigned(S)) B_make = true;
	if (B_make && !OPTION()->isAssigned("outmispheno")) {
		OPTION()->assign("outmispheno", "-9", 1);
		OPT_STRING(outmispheno) = (char*)"-9";
	}

	if (OPT_ENABLED(split) && OPT_ENABLED(genesplit))
		__halt_format("qzInitData", CANT_EXCL_OPT, "--split", "--genesplit");
	if (OPT_ENABLED(split) && OPT_ENABLED(famsplit))
		__halt_format("qzInitData", CANT_EXCL_OPT, "--split", "--famsplit");
	if (OPT_ENABLED(famsplit) && OPT_ENABLED(genesplit))
		__halt_format("qzInitData", CANT_EXCL_OPT, "--famsplit", "--genesplit");

	/* Exports in their fixed order.  They write each variant's alleles and
	 * genotypes in the order read: the variants whose alleles the frequency
	 * computation swapped (to count the founders' minor allele) are swapped
	 * back for them, and again afterwards for the analyses */
	bool B_readOrder = false;
	auto readOrder = [&](bool B_want) {
		if (B_want == B_readOrder) return;
		Cp_IO->toggleReadOrder();
		B_readOrder = B_want;
	};
	bool B_fileset = OPT_ENABLED(makeped) || OPT_ENABLED(makebed) || OPT_ENABLED(makeraw) ||
		OPT_ENABLED(makedom) || OPT_ENABLED(makerec) || OPT_ENABLED(makemdr) || OPT_ENABLED(maketped) ||
		OPT_ENABLED(makelgen) || OPT_ENABLED(makevcf) || OPT_ENABLED(makebcf);
	if (B_fileset) readOrder(true);
	if (OPT_ENABLED(makeped)) exportPED(Cp_IO);
	if (OPT_ENABLED(makebed)) Cp_IO->exportBED(OPT_ENABLED(sampmajor) ? 0 : 1);
	if (OPT_ENABLED(makeraw)) Cp_IO->exportRAW(0);
	if (OPT_ENABLED(makedom)) Cp_IO->exportRAW(1);
	if (OPT_ENABLED(makerec)) Cp_IO->exportRAW(2);
	if (OPT_ENABLED(makemdr)) Cp_IO->exportRAW(3);
	if (OPT_ENABLED(maketped)) exportTPED(Cp_IO);
	if (OPT_ENABLED(makelgen)) Cp_IO->exportLGEN();
	if (OPT_ENABLED(makevcf)) Cp_IO->exportVCF(0);
	if (OPT_ENABLED(makebcf)) Cp_IO->exportVCF(1);
	/* The variant list names the major and minor alleles */
	readOrder(false);
	if (OPT_ENABLED(listvariant)) Cp_IO->exportListVariant();
	if (OPT_ENABLED(listsample)) Cp_IO->exportListSample();
	if (OPT_ENABLED(listfounder)) Cp_IO->exportListFounder();
	if (OPT_ENABLED(makepheno)) Cp_IO->exportPhenotypes();
	if (OPT_ENABLED(makegen) || OPT_ENABLED(makebgen) || OPT_ENABLED(makebeagle) || OPT_ENABLED(makemerlin))
		readOrder(true);
	if (OPT_ENABLED(makegen)) Cp_IO->exportGEN();
	if (OPT_ENABLED(makebgen)) Cp_IO->exportBGEN(OPT_ENABLED(zipbgen) ? 1 : 0);
	if (OPT_ENABLED(makebeagle)) Cp_IO->exportBeagle();
	if (OPT_ENABLED(makemerlin)) Cp_IO->exportMerlin();
	readOrder(false);

	__notice(1, "qzInitData", "[%s] Data file loaded [%d sample(s)/%d variant(s)]\n", C_t.getReadable(),
		(int)Cp_IO->sizeSample(), (int)Cp_IO->sizeVariant());
	if (Cp_IO->sizeMissGeno())
		LOGnote("qzInitData", "[%d] genotypes are missing\n", (int)Cp_IO->sizeMissGeno());
	if (!Cp_IO->sizeSample()) __halt_format("qzInitData", NULL_SAMPLE);

	if (OPTION()->isAssigned("annogene")) qzAnnot(Cp_IO);
	if (OPT_ENABLED(explore)) interactiveExplore(Cp_IO);
	return Cp_IO;
}

} // namespace PRAXEL
