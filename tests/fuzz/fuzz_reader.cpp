// Fuzz target of one reader of outside input, chosen at build time by
// KORVAN_FUZZ_KIND (one executable per reader, see CMakeLists.txt).
//
// Each kind is a small fileset from tests/data and the command line that
// reads it.  The first byte of an input picks which of the kind's files the
// rest of the input replaces; the other files stay as in the fixture, so a
// mutation of one file meets valid companions.  The input is read the way
// the program reads it (option parse, the reader, the finalisation) and,
// for the kinds read by an analysis (relatedness matrices, gene and
// gene-set files), that analysis's loader.
#include "harness.h"

#include "analyses/setmgr.h"
#include "global/analysis.h"
#include "global/io.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#ifndef KORVAN_FUZZ_KIND
#error "KORVAN_FUZZ_KIND names the reader under test"
#endif
#ifndef KORVAN_FUZZ_DATA
#error "KORVAN_FUZZ_DATA is the fixture folder"
#endif

using namespace PRAXEL;

namespace {

/* What follows the parse: the dataset (NONE), and then the relatedness
 * matrix (COR) or the gene sets (SET); PARSE stops after the options (an
 * options file may name any input or output, and only its parse is under
 * test) */
enum xAfter { AFTER_NONE, AFTER_COR, AFTER_SET, AFTER_PARSE };

/* A fileset: files named in.<ext> in the scratch folder, "@ext" in the
 * arguments stands for such a file's path; files with a fixture of "" are
 * written by the input only */
struct xFile { const char* S_ext; const char* S_fixture; };
struct xKind {
	const char*		S_name;
	xFile			Xa_file[4];
	uint32_t		N_fuzzed;	/* the first N files take the input */
	const char*		Sa_args[8];
	xAfter			X_after;
};

const xKind Xa_kind[] = {
	{ "plink", { { "bed", "plink/fx.bed" }, { "bim", "plink/fx.bim" }, { "fam", "plink/fx.fam" } }, 3,
		{ "--bed", "@bed" }, AFTER_NONE },
	{ "ped", { { "ped", "pedinput/fx.ped" }, { "map", "pedinput/fx.map" } }, 2,
		{ "--ped", "@ped" }, AFTER_NONE },
	{ "tped", { { "tped", "pedinput/fx.tped" }, { "tfam", "pedinput/fx.tfam" } }, 2,
		{ "--tped", "@tped" }, AFTER_NONE },
	{ "lgen", { { "lgen", "pedinput/fx.lgen" }, { "map", "pedinput/fx.map" }, { "fam", "pedinput/fx.fam" } }, 3,
		{ "--lgen", "@lgen" }, AFTER_NONE },
	{ "vcf", { { "vcf", "" } }, 1, { "--vcf", "@vcf" }, AFTER_NONE },
	{ "vcfgz", { { "vcf.gz", "vcf/interop.vcf.gz" } }, 1, { "--vcf", "@vcf.gz" }, AFTER_NONE },
	{ "dosage", { { "dose", "vcf/dos_beagle.dose" } }, 1, { "--dosage", "@dose" }, AFTER_NONE },
	{ "expression", { { "txt", "" } }, 1, { "--expression", "@txt" }, AFTER_NONE },
	{ "sampvar", { { "txt", "sampvar/traits.txt" }, { "bed", "sampvar/sv.bed" }, { "bim", "sampvar/sv.bim" },
		{ "fam", "sampvar/sv.fam" } }, 1, { "--bed", "@bed", "--sampvar", "@txt" }, AFTER_NONE },
	{ "cor", { { "txt", "gene/kin.txt" }, { "bed", "gene/gene.bed" }, { "bim", "gene/gene.bim" },
		{ "fam", "gene/gene.fam" } }, 1, { "--bed", "@bed", "--cor", "@txt" }, AFTER_COR },
	{ "corgz", { { "grm.gz", "rel/peer_gz.grm.gz" }, { "grm.id", "rel/peer_gz.grm.id" },
		{ "bed", "rel/grm.bed" }, { "bim", "rel/grm.bim" } }, 2, { "--bed", "@bed", "--fam", "@fam", "--cor", "@grm.gz" },
		AFTER_COR },
	{ "corbin", { { "grm.bin", "rel/peer_grm.grm.bin" }, { "grm.id", "rel/peer_grm.grm.id" },
		{ "bed", "rel/grm.bed" }, { "bim", "rel/grm.bim" } }, 2, { "--bed", "@bed", "--fam", "@fam", "--cor", "@grm" },
		AFTER_COR },
	{ "set", { { "txt", "gene/genes.txt" }, { "bed", "gene/gene.bed" }, { "bim", "gene/gene.bim" },
		{ "fam", "gene/gene.fam" } }, 1, { "--bed", "@bed", "--set", "@txt" }, AFTER_SET },
	{ "geneset", { { "map", "" }, { "bed", "plink/fx.bed" }, { "bim", "plink/fx.bim" }, { "fam", "plink/fx.fam" } }, 1,
		{ "--bed", "@bed", "--set", "@set", "--geneset", "@map" }, AFTER_SET },
	{ "meta", { { "txt", "meta/study1.txt" }, { "two", "meta/study2.txt" } }, 2,
		{ "--meta", "@txt,@two" }, AFTER_NONE },
	{ "runas", { { "opt", "" } }, 1, { "--runas", "@opt" }, AFTER_PARSE },
};

const xKind* Xp_kind = NULL;

std::string pathOf(const char* S_ext) { return fuzz::scratch() + "/in." + S_ext; }

void copyFixture(const char* S_fixture, const char* S_ext)
{
	static std::map<std::string, std::string> Xm_cache;
	std::string& S = Xm_cache[S_fixture];
	if (S.empty()) {
		std::ifstream H_in(std::string(KORVAN_FUZZ_DATA) + "/" + S_fixture, std::ios::binary);
		if (!H_in) { fprintf(stderr, "fixture %s missing\n", S_fixture); abort(); }
		std::stringstream S_all;
		S_all << H_in.rdbuf();
		S = S_all.str();
	}
	fuzz::writeFile(pathOf(S_ext), (const uint8_t*)S.data(), S.size());
}

/* "@ext" -> the scratch path; "@a,@b" lists too */
std::string expand(const char* S_arg)
{
	std::string S_out, S_in = S_arg;
	size_t i = 0;
	while (i < S_in.size()) {
		if (S_in[i] != '@') { S_out += S_in[i++]; continue; }
		size_t j = S_in.find(',', i);
		if (j == std::string::npos) j = S_in.size();
		S_out += pathOf(S_in.substr(i + 1, j - i - 1).c_str());
		i = j;
	}
	return S_out;
}

void dropShared()
{
	/* abandoned with the halted run (see harness.h) */
	Cp_corr = NULL;
	Cp_PPP = NULL;
	Cp_anaFamStr = NULL;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	for (const xKind& X : Xa_kind)
		if (!strcmp(X.S_name, KORVAN_FUZZ_KIND)) Xp_kind = &X;
	if (!Xp_kind) abort();
	for (const xFile& X : Xp_kind->Xa_file)
		if (X.S_ext && X.S_fixture && X.S_fixture[0]) copyFixture(X.S_fixture, X.S_ext);
	/* companions the kinds name without fuzzing them */
	if (!strcmp(Xp_kind->S_name, "corgz") || !strcmp(Xp_kind->S_name, "corbin"))
		copyFixture("rel/grm.fam", "fam");
	if (!strcmp(Xp_kind->S_name, "geneset")) {
		static const char S_set[] = "G1 rs1\nG2 rs2\nG3 rs3\nG4 rs4\nG5 rs5\nG6 rs6\nG7 rs7\n";
		fuzz::writeFile(pathOf("set"), (const uint8_t*)S_set, sizeof(S_set) - 1);
	}
	fuzz::pristine();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Ba_data, size_t N_len)
{
	if (!N_len) return 0;
	const xFile& X_file = Xp_kind->Xa_file[Ba_data[0] % Xp_kind->N_fuzzed];
	fuzz::writeFile(pathOf(X_file.S_ext), Ba_data + 1, N_len - 1);

	std::vector<std::string> Sv_args;
	for (const char* S : Xp_kind->Sa_args) if (S) Sv_args.push_back(expand(S));
	Sv_args.insert(Sv_args.end(), { "--out", fuzz::scratch() + "/o", "--thread", "1", "--quiet" });
	fuzz::runGuarded([&] {
		fuzz::parseArgs(Sv_args);
		if (Xp_kind->X_after == AFTER_PARSE) return;
		cIO* Cp_IO = qzInitDataImpl();
		if (!Cp_IO) return;
		if (Xp_kind->X_after == AFTER_COR || Xp_kind->X_after == AFTER_SET) {
			/* the analyses' common first step */
			Cp_anaFamStr = newFamStr(Cp_IO);
			Cp_anaFamStr->run();
		}
		if (Xp_kind->X_after == AFTER_COR) getCorrelation(Cp_IO);
		if (Xp_kind->X_after == AFTER_SET) {
			cSetManagerAnalysis C_set(Cp_IO);
		}
		if (Cp_anaFamStr) { delete Cp_anaFamStr; Cp_anaFamStr = NULL; }
		if (Cp_PPP) { delete Cp_PPP; Cp_PPP = NULL; }
		if (Cp_corr) { delete Cp_corr; Cp_corr = NULL; }
		delete Cp_IO;
	}, dropShared);
	/* the fixture back, so the next input meets the fileset unchanged */
	if (X_file.S_fixture && X_file.S_fixture[0]) copyFixture(X_file.S_fixture, X_file.S_ext);
	return 0;
}
