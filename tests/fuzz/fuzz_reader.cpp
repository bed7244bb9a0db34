// Fuzz target of one reader of outside input, chosen at build time by
// KORVAN_FUZZ_KIND (one executable per reader, see CMakeLists.txt).
//
// Each kind is a small fileset of the test fixtures and the command line
// that reads it.  The first byte of an input picks which of the kind's files
// the rest of the input replaces; the other files stay as in the fixture, so
// a mutation of one file meets valid companions.  The input is read the way
// the program reads it (the options, the reader, the finalisation) and, for
// the kinds read by an analysis (relatedness matrices, gene and gene-set
// files), that analysis's loader.  The command line is fixed per kind, so it
// is parsed once (harness.h); the options-file kind parses it per input.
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
#error "KORVAN_FUZZ_DATA is the tests folder (fixtures are named from there)"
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

/* Fixtures are named from tests/: the large ones of data/ are cut to a few
 * samples and variants in fuzz/data (make_fixtures.py), as every execution
 * reads the whole fileset */
const xKind Xa_kind[] = {
	{ "plink", { { "bed", "data/plink/fx.bed" }, { "bim", "data/plink/fx.bim" }, { "fam", "data/plink/fx.fam" } }, 3,
		{ "--bed", "@bed" }, AFTER_NONE },
	{ "ped", { { "ped", "data/pedinput/fx.ped" }, { "map", "data/pedinput/fx.map" } }, 2,
		{ "--ped", "@ped" }, AFTER_NONE },
	{ "tped", { { "tped", "data/pedinput/fx.tped" }, { "tfam", "data/pedinput/fx.tfam" } }, 2,
		{ "--tped", "@tped" }, AFTER_NONE },
	{ "lgen", { { "lgen", "data/pedinput/fx.lgen" }, { "map", "data/pedinput/fx.map" }, { "fam", "data/pedinput/fx.fam" } }, 3,
		{ "--lgen", "@lgen" }, AFTER_NONE },
	{ "vcf", { { "vcf", "fuzz/data/small.vcf" } }, 1, { "--vcf", "@vcf" }, AFTER_NONE },
	{ "vcfgz", { { "vcf.gz", "fuzz/data/small.vcf.gz" } }, 1, { "--vcf", "@vcf.gz" }, AFTER_NONE },
	{ "dosage", { { "dose", "fuzz/data/small.dose" } }, 1, { "--dosage", "@dose" }, AFTER_NONE },
	{ "expression", { { "txt", "fuzz/seeds/expression.txt" } }, 1, { "--expression", "@txt" }, AFTER_NONE },
	/* two files, as together they name every sample */
	{ "sampvar", { { "txt", "data/sampvar/traits.txt" }, { "csv", "data/sampvar/traits2.csv" },
		{ "bed", "data/sampvar/sv.bed" }, { "bim", "data/sampvar/sv.bim" } }, 2,
		{ "--bed", "@bed", "--sampvar", "@txt,@csv", "--pname", "QT,DISEASE" }, AFTER_NONE },
	{ "cor", { { "txt", "fuzz/data/kin8.txt" }, { "bed", "fuzz/data/gene8.bed" }, { "bim", "fuzz/data/gene8.bim" },
		{ "fam", "fuzz/data/gene8.fam" } }, 1, { "--bed", "@bed", "--cor", "@txt" }, AFTER_COR },
	{ "corgz", { { "grm.gz", "fuzz/data/rel8.grm.gz" }, { "grm.id", "fuzz/data/rel8.grm.id" },
		{ "bed", "fuzz/data/rel8.bed" }, { "bim", "fuzz/data/rel8.bim" } }, 2,
		{ "--bed", "@bed", "--fam", "@fam", "--cor", "@grm.gz" }, AFTER_COR },
	{ "corbin", { { "grm.bin", "fuzz/data/rel8.grm.bin" }, { "grm.id", "fuzz/data/rel8.grm.id" },
		{ "bed", "fuzz/data/rel8.bed" }, { "bim", "fuzz/data/rel8.bim" } }, 2,
		{ "--bed", "@bed", "--fam", "@fam", "--cor", "@grm" }, AFTER_COR },
	{ "set", { { "txt", "fuzz/data/genes8.txt" }, { "bed", "fuzz/data/gene8.bed" }, { "bim", "fuzz/data/gene8.bim" },
		{ "fam", "fuzz/data/gene8.fam" } }, 1, { "--bed", "@bed", "--set", "@txt" }, AFTER_SET },
	{ "geneset", { { "map", "fuzz/seeds/geneset.map" }, { "bed", "data/plink/fx.bed" }, { "bim", "data/plink/fx.bim" },
		{ "fam", "data/plink/fx.fam" } }, 1, { "--bed", "@bed", "--set", "@set", "--geneset", "@map" }, AFTER_SET },
	{ "meta", { { "txt", "fuzz/data/study1.txt" }, { "two", "fuzz/data/study2.txt" } }, 2,
		{ "--meta", "@txt,@two" }, AFTER_NONE },
	{ "runas", { { "opt", "fuzz/seeds/runas.opt" } }, 1, { "--runas", "@opt" }, AFTER_PARSE },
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

/* The file the last input replaced (-1: the fileset is as in the
 * fixtures); it is put back only when the next input replaces another */
int N_dirty = -1;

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

/* Reads the fileset as it stands: the options (parsed again for an options
 * file, else the state parsed once), the reader and what follows it */
bool readFileset()
{
	return fuzz::runGuarded([&] {
		if (Xp_kind->X_after == AFTER_PARSE) {
			fuzz::parseArgs(fuzz::base().Sv_args);
			return;
		}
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
}

/* Whether an options file names the question wizard: asked for, it reads
 * standard input and ends the process at its end, with status 1 and no
 * message, as it should, so such an input tells nothing of the reader.
 * Every token the file's lines and an earlier log's option record can hold
 * is looked at (NUL also cuts, which looks at more) */
bool namesWizard(const uint8_t* Ba_data, size_t N_len)
{
	static const uint32_t N_wizard = OPTION()->findOption("interactive");
	std::string S_tok;
	for (size_t i = 0; i <= N_len; i++) {
		const uint8_t C = i < N_len ? Ba_data[i] : 0;
		if (C && C != ' ' && C != '\t' && C != '\r' && C != '\n') {
			S_tok += (char)C;
			continue;
		}
		if (!S_tok.empty() && OPTION()->findToken(S_tok.c_str()) == N_wizard) return true;
		S_tok.clear();
	}
	return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	for (const xKind& X : Xa_kind)
		if (!strcmp(X.S_name, KORVAN_FUZZ_KIND)) Xp_kind = &X;
	if (!Xp_kind) abort();
	for (const xFile& X : Xp_kind->Xa_file)
		if (X.S_ext) copyFixture(X.S_fixture, X.S_ext);
	/* companions the kinds name without fuzzing them */
	if (!strcmp(Xp_kind->S_name, "corgz") || !strcmp(Xp_kind->S_name, "corbin"))
		copyFixture("fuzz/data/rel8.fam", "fam");
	if (!strcmp(Xp_kind->S_name, "sampvar")) copyFixture("data/sampvar/sv.fam", "fam");
	if (!strcmp(Xp_kind->S_name, "geneset")) {
		static const char S_set[] = "G1 rs1\nG2 rs2\nG3 rs3\nG4 rs4\nG5 rs5\nG6 rs6\nG7 rs7\n";
		fuzz::writeFile(pathOf("set"), (const uint8_t*)S_set, sizeof(S_set) - 1);
	}
	std::vector<std::string> Sv_args;
	for (const char* S : Xp_kind->Sa_args) if (S) Sv_args.push_back(expand(S));
	Sv_args.insert(Sv_args.end(), { "--out", fuzz::scratch() + "/o", "--thread", "1", "--quiet" });
	if (Xp_kind->X_after == AFTER_PARSE) {
		fuzz::pristine();
		fuzz::base().Sv_args = Sv_args;
	} else
		fuzz::setBaseArgs(Sv_args);
	/* the fixtures must read without a fatal error, or every input would
	 * stop at the first file */
	if (!readFileset()) {
		fprintf(stderr, "the fixtures of fuzz_%s do not read\n", Xp_kind->S_name);
		abort();
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Ba_data, size_t N_len)
{
	if (!N_len) return 0;
	int N_file = (int)(Ba_data[0] % Xp_kind->N_fuzzed);
	if (Xp_kind->X_after == AFTER_PARSE && namesWizard(Ba_data + 1, N_len - 1)) return 0;
	if (N_dirty >= 0 && N_dirty != N_file) {
		const xFile& X_old = Xp_kind->Xa_file[N_dirty];
		copyFixture(X_old.S_fixture, X_old.S_ext);
	}
	fuzz::writeFile(pathOf(Xp_kind->Xa_file[N_file].S_ext), Ba_data + 1, N_len - 1);
	N_dirty = N_file;
	readFileset();
	return 0;
}
