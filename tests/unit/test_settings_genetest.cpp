// The readers of the gene tests' settings: a table of command lines and the
// fields each fills, the couplings among them (--rodvel and --rodvelx
// switching SKAT-O on, the permutations an earlier step took by default,
// the samples the relatedness step takes as unrelated, the run's
// weighting), each case parsed in a child of its own (the option object
// parses once per process), so the test binary's option state stays as it
// was.
#include <gtest/gtest.h>
#include "global/analysis.h"
#include "global/io.h"
#include "global/settings_genetest.h"
#include "childrun.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

/* The fields of a record as "name=value" lines */
std::string rangeText(const xValueRange& X)
{
	std::ostringstream S;
	S << X.B_given << "," << (int)X.B_includeL << "," << (int)X.B_includeH << "," << X.R_s << "," << X.R_e;
	return S.str();
}

std::string weightText(const xWeighting& X)
{
	std::ostringstream S;
	S << "no=" << X.B_no << " maf=" << X.B_maf << " beta=" << X.B_beta << " file=" << X.B_file << " shapes="
	  << X.S_betaShapes;
	return S.str();
}

std::string dumpGene(const xGeneTestSettings& X)
{
	std::ostringstream S;
	S << "|genetest=" << X.B_genetest << "|skato=" << X.B_skato << "|skat=" << X.B_skat << "|rodvel=" << X.B_rodvel
	  << "|rodvelx=" << X.B_rodvelx << "|makerodvel=" << X.B_makerodvel << "|mfhom=" << X.B_mfhom
	  << "|mfhet=" << X.B_mfhet << "|pedcmc=" << X.B_pedcmc << "|kbac=" << X.B_kbac << "|wsum=" << X.B_wsum
	  << "|vt=" << X.B_vt << "|famvt=" << X.B_famvt << "|pedgene=" << X.B_pedgene << "|ggemma=" << X.B_ggemma
	  << "|skatoOn=" << X.B_skatoOn << "|time=" << X.B_time << "|makegeno=" << X.B_makegeno
	  << "|verbose=" << X.B_verbose << "|logistic=" << X.B_logistic << "|adjf1=" << X.B_adjf1
	  << "|adjf2=" << X.B_adjf2 << "|imputepheno=" << X.B_imputepheno << "|nolmm=" << X.B_nolmm
	  << "|blup=" << X.B_blup << "|heri=" << X.B_heri << "|prevalence=" << X.B_prevalence << ":" << X.S_prevalence
	  << "|longitudinal=" << X.B_longitudinal << ":" << X.S_longitudinal << "|sampleweight=" << X.B_sampleweight
	  << "|indep=" << X.B_indep << "|indepImplied=" << X.B_indepImplied << ":" << X.S_indepWhy
	  << "|kinship=" << X.B_kinship << "|hybrid=" << X.B_hybrid << "|lrt=" << X.B_lrt << "|specdcmp=" << X.B_specdcmp
	  << "|makeev=" << X.B_makeev << "|ev=" << X.B_ev << ":" << X.S_ev << "|fbskat=" << X.B_fbskat
	  << "|permDefaulted=" << X.B_permDefaulted << "|nperm=" << X.B_nperm << ":" << X.N_nperm
	  << "|raremaf=" << X.B_rareMaf << "|kbacalpha=" << X.B_kbacAlpha << ":" << X.R_kbacAlpha
	  << "|kbackernel=" << X.S_kbacKernel << "|kbac2side=" << X.B_kbac2side << "|gsmacthr=" << X.B_gsMacThr << ":"
	  << X.N_gsMacThr << "|x2=" << X.B_x2 << "|autoonly=" << X.B_autoonly << "|rodvelxndiv=" << X.N_rodvelxDiv
	  << "|rodvelxd=" << X.R_rodvelxD << "|freq=" << X.S_freq << "|maxauto=" << X.N_maxAutoChr
	  << "|rhodiv=" << X.X_rhoGrid.N_div << "|rhodivs=" << X.X_rhoGrid.B_divs << ":" << X.X_rhoGrid.S_divs << "|";
	return S.str();
}

std::string dumpQtest(const xQtestSettings& X)
{
	std::ostringstream S;
	S << "|clump=" << X.B_clump << "|avail=" << X.B_avail << "|makebeta=" << X.B_makeBeta << "|betacov=" << X.B_betaCov
	  << "|clgeno=" << X.B_clGeno << "|stt=" << X.R_stt << "|range=" << rangeText(X.X_range)
	  << "|filmac=" << rangeText(X.X_filmac) << "|incmac=" << rangeText(X.X_incmac) << "|geneset=" << X.B_geneset
	  << "|remna=" << X.B_remna << "|weight=" << weightText(X.X_weighting) << "|betagiven=" << X.S_betaGiven << "|";
	return S.str();
}

std::string dumpRvtdt(const xRvtdtSettings& X)
{
	std::ostringstream S;
	S << "|rvtdt=" << X.B_rvtdt << "|fbskat=" << X.B_fbskat << "|nperm=" << X.N_perm
	  << "|genesize=" << rangeText(X.X_geneSize) << "|weight=" << weightText(X.X_weighting) << "|";
	return S.str();
}

/* One command line: the record read (after the frame's records the case
 * sets: 'p' an earlier step took the default permutations, 'i' the
 * relatedness step took the samples as unrelated) and the fields it must
 * hold, each "|name=value|" in the record's dump */
struct xCase {
	std::vector<std::string>	Sv_args;
	char						C_record;	/* 'g' gene tests, 'q' Q-test, 'r' rvTDT */
	const char*					S_frame;
	std::vector<std::string>	Sv_fields;
};

const xCase Xa_cases[] = {
	/* the gene-level tests: defaults, then the forms that switch SKAT-O on */
	{ { "--genetest" }, 'g', "", { "genetest=1", "skato=0", "skatoOn=0", "rodvel=0", "nperm=0:", "freq=founder",
		"kbackernel=hypergeometric", "rodvelxndiv=5", "rodvelxd=0.5", "rhodiv=0", "rhodivs=0:", "indep=0",
		"permDefaulted=0", "fbskat=0", "maxauto=22", "prevalence=0:" } },
	{ { "--skato" }, 'g', "", { "genetest=0", "skato=1", "skatoOn=1" } },
	{ { "--genetest", "--rodvel" }, 'g', "", { "skato=0", "rodvel=1", "skatoOn=1" } },
	{ { "--genetest", "--rodvelx", "--x2" }, 'g', "", { "skato=0", "rodvelx=1", "skatoOn=1", "x2=1" } },
	{ { "--genetest", "--skat", "--mfhom" }, 'g', "", { "skat=1", "mfhom=1", "mfhet=0", "skatoOn=0" } },
	{ { "--genetest", "--rodvelxndiv", "7", "--rodvelxd", "0.25", "--freq", "all" }, 'g', "",
		{ "rodvelxndiv=7", "rodvelxd=0.25", "freq=all" } },
	{ { "--skato", "--skatondiv", "10" }, 'g', "", { "rhodiv=10", "rhodivs=0:" } },
	{ { "--skato", "--skatodivs", "0.2,0.7" }, 'g', "", { "rhodiv=0", "rhodivs=1:0.2,0.7" } },
	{ { "--genetest", "--kbac", "--kbacalpha", "0.1", "--kbac2side", "--nperm", "50", "--gsmacthr", "3" }, 'g', "",
		{ "kbac=1", "kbacalpha=1:0.1", "kbac2side=1", "nperm=1:50", "gsmacthr=1:3" } },
	{ { "--genetest", "--prevalence", "0.1", "--heri", "0.4", "--logistic" }, 'g', "",
		{ "prevalence=1:0.1", "heri=1", "logistic=1", "blup=0" } },
	{ { "--genetest", "--kinship", "--makeev", "--sampleweight", "w.txt", "--imputepheno" }, 'g', "",
		{ "kinship=1", "makeev=1", "sampleweight=1", "imputepheno=1" } },
	/* what another step changes: --fbskat beside, the permutations the
	 * rare-variant TDT took by default, the samples the relatedness step
	 * took as unrelated, --indep given */
	{ { "--genetest", "--vt", "--fbskat" }, 'g', "p", { "vt=1", "fbskat=1", "permDefaulted=1", "nperm=0:" } },
	{ { "--genetest", "--rodvelx" }, 'g', "i",
		{ "indep=1", "indepImplied=1:no variant can enter the relatedness matrix" } },
	{ { "--genetest", "--indep" }, 'g', "", { "indep=1", "indepImplied=0:" } },
	/* the Q-test: --qtestrange's default, given ranges, the weighting */
	{ { "--qtest" }, 'q', "", { "range=0,0,0,0,0.05", "stt=0.2", "clump=0", "filmac=0,", "incmac=0,",
		"weight=no=0 maf=0 beta=0 file=0 shapes=1,25", "betagiven=" } },
	{ { "--qtest", "--qtestrange", "[0.01,0.1]", "--qteststt", "0.3", "--qtestclump", "--betaweight", "2,30" }, 'q',
		"", { "range=1,1,1,0.01,0.1", "stt=0.3", "clump=1", "weight=no=0 maf=0 beta=1 file=0 shapes=2,30",
		"betagiven=2,30" } },
	{ { "--qtest", "--noweight", "--remna", "--incmac", "[2,10]" }, 'q', "",
		{ "weight=no=1 maf=0 beta=0 file=0 shapes=1,25", "remna=1", "incmac=1,1,1,2,10" } },
	/* the rare-variant TDT and FB-SKAT: the default count of permutations,
	 * --genesize, FB-SKAT's weighting */
	{ { "--rvtdt" }, 'r', "", { "rvtdt=1", "fbskat=0", "nperm=1000", "genesize=0,",
		"weight=no=0 maf=0 beta=0 file=0 shapes=1,25" } },
	{ { "--fbskat", "--nperm", "20", "--genesize", "[2,5]", "--mafweight" }, 'r', "",
		{ "rvtdt=0", "fbskat=1", "nperm=20", "genesize=1,1,1,2,5", "weight=no=0 maf=1 beta=0 file=0 shapes=1,25" } },
};

} // namespace

TEST(GeneTestSettings, CommandLinesFillTheirRecords)
{
	xScratch X_dir;
	for (const xCase& X_c : Xa_cases) {
		std::string S_line;
		for (const std::string& S : X_c.Sv_args) S_line += S + " ";
		xChildResult X_r = runChild([&]() {
			parseKorvanArgs({ "--quiet", "--out", X_dir.prefix() }, X_c.Sv_args);
			for (const char* p = X_c.S_frame; *p; p++) {
				if (*p == 'p') setPermutationsDefaulted(true);
				if (*p == 'i') setIndepImplied("no variant can enter the relatedness matrix");
			}
			std::string S_dump = X_c.C_record == 'g' ? dumpGene(readGeneTestSettings())
				: X_c.C_record == 'q' ? dumpQtest(readQtestSettings()) : dumpRvtdt(readRvtdtSettings());
			fprintf(stderr, "DUMP%s\n", S_dump.c_str());
		});
		ASSERT_EQ(X_r.N_status, 0) << S_line << ": " << X_r.S_err;
		for (const std::string& S_f : X_c.Sv_fields)
			EXPECT_NE(X_r.S_err.find("|" + S_f), std::string::npos) << S_line << "lacks " << S_f << ": " << X_r.S_err;
	}
}

/* The record is what the command line gave at the time of the call: two
 * weight options are both in it, and the rule of one weighting stops the
 * analysis that resolves it, in that analysis's name; a beta text that is
 * no pair of reals stops its reader */
TEST(GeneTestSettings, WeightingRecordAndItsRule)
{
	xScratch X_dir;
	xChildResult X_r = runChild([&]() {
		parseKorvanArgs({ "--quiet", "--out", X_dir.prefix() }, { "--fbskat", "--noweight", "--mafweight" });
		xRvtdtSettings X = readRvtdtSettings();
		if (!X.X_weighting.B_no || !X.X_weighting.B_maf) _exit(3);
		weightingOf(X.X_weighting, "cRvtdtAnalysis::run");
	});
	EXPECT_NE(X_r.N_status, 0);
	EXPECT_NE(X_r.S_err.find("Only one weight-related option can be applied! [--noweight--mafweightassigned]"),
		std::string::npos) << X_r.S_err;
	EXPECT_NE(X_r.S_err.find("cRvtdtAnalysis::run"), std::string::npos) << X_r.S_err;

	X_r = runChild([&]() {
		xWeighting X;
		double R_a = 0, R_b = 0;
		betaShapesOf("1,25", "test", &R_a, &R_b);
		if (R_a != 1 || R_b != 25 || weightingOf(X, "test") != WEIGHTING_BETA) _exit(3);
		X.B_file = true;
		if (weightingOf(X, "test") != WEIGHTING_FILE) _exit(4);
		betaShapesOf("1,2,3", "fbskatShapes", &R_a, &R_b);
	});
	EXPECT_NE(X_r.N_status, 0);
	EXPECT_NE(X_r.N_status, 3);
	EXPECT_NE(X_r.N_status, 4);
	EXPECT_NE(X_r.S_err.find("--betaweight should take 2 real values!"), std::string::npos) << X_r.S_err;
}

/* A range record keeps the option's rule: ends inclusive or exclusive */
TEST(GeneTestSettings, ValueRangesKeepTheirEnds)
{
	xValueRange X;
	X.B_given = true;
	X.R_s = 0;
	X.R_e = 0.05;
	EXPECT_FALSE(inValueRange(X, 0));
	EXPECT_TRUE(inValueRange(X, 0.01));
	EXPECT_FALSE(inValueRange(X, 0.05));
	X.B_includeL = X.B_includeH = 1;
	EXPECT_TRUE(inValueRange(X, 0));
	EXPECT_TRUE(inValueRange(X, 0.05));
	EXPECT_FALSE(inValueRange(X, 0.06));
}
