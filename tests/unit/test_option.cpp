// The option table, the parser and the option queries.
//
// Every parse runs in a child process (childrun.h): the child parses one
// command line, checks the values it expects and reports each miss on
// standard error; the parent expects exit status 0, or for a fatal case
// status 1 with the error code name and message.
#include <gtest/gtest.h>
#include "global/option.h"
#include "global/common.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

/* Parses "korvan" + args on the singleton */
void parseArgs(const std::vector<std::string>& Sv_args)
{
	parseKorvanArgs({}, Sv_args);
}

// Missed checks so far. Each child sets it to 0 before it parses and turns it into its exit
// status, so the count tells nothing in the parent.
int N_miss = 0;
// A miss is printed and counted but does not stop the child, so one run reports all misses of a
// case. The do/while(0) makes the macro a single statement, which the unbraced for loops below
// rely on. Only the text of the condition is printed, not the values in it.
#define CHK(cond) do { if (!(cond)) { fprintf(stderr, "CHECK FAILED: %s\n", #cond); \
	N_miss++; } } while (0)

// False when either side is NULL, even when both are, so a text member that was never set shows up
// as a missed check instead of crashing strcmp.
bool streq(const char* S_a, const char* S_b)
{
	return S_a && S_b && !strcmp(S_a, S_b);
}

// The arguments stand in the order of the written form: "(0.1,0.2]" is rangeIs(X, 0, 0.1, 0.2, 1).
// The ends are compared exactly, without a tolerance, so the expected literal must convert to the
// same double as the text on the command line.
bool rangeIs(const xOptRange& X, int B_l, double R_s, double R_e, int B_h)
{
	return X.B_includeL == B_l && X.B_includeH == B_h && X.R_s == R_s && X.R_e == R_e;
}

// Marks an end without a bound, and the same value serves both ends: ">0.05" has it as R_e, while
// "<0.5" has it as R_s, without a minus sign.
const double INF = KORVAN_INF;

/* A value case: a command line and the checks made after its parse */
struct xValueCase {
	const char*					S_name;
	std::vector<std::string>	Sv_args;
	// Runs in the child right after the parse, so it may read and change the option singleton
	// without any effect on the next case.
	std::function<void()>		H_check;
	const char*					S_stderr;	/* text expected on stderr, or NULL */
};

// Each case gets its own child, because options assigned by one parse would still be assigned in
// the next and a repeated option is fatal. A case passes when the parse returns, no CHK misses and
// the wanted text, if there is one, appears on standard error.
void runValueCases(const std::vector<xValueCase>& Xv)
{
	for (const xValueCase& X : Xv) {
		xChildResult X_r = runChild([&]() {
			N_miss = 0;
			parseArgs(X.Sv_args);
			X.H_check();
			// _exit does not flush stdio buffers, so this is done by hand to keep the messages of
			// missed checks.
			fflush(stderr);
			// Status 3 stands for a missed check and differs from the 1 of a halted parse, so the
			// reported status tells the two kinds of failure apart.
			_exit(N_miss ? 3 : 0);
		});
		EXPECT_EQ(X_r.N_status, 0) << X.S_name << "\n" << X_r.S_err;
		if (X.S_stderr) {
			EXPECT_NE(X_r.S_err.find(X.S_stderr), std::string::npos)
				<< X.S_name << " lacks: " << X.S_stderr << "\n" << X_r.S_err;
		}
	}
}

/* A fatal case: a command line, the error code name ("" for none) and text */
struct xFatalCase {
	std::vector<std::string>	Sv_args;
	// An empty string skips the code check; it must not be NULL, since the runner reads its first
	// character.
	const char*					S_code;
	// A std::string rather than a plain pointer, because some cases build the text from the path
	// of a temporary file.
	std::string					S_text;
};

// Each command line must halt its child with status 1, print the halt banner, name the error code
// if one is given and contain the message. A parse halts at its first error, so every bad command
// line needs a case of its own.
void runFatalCases(const std::vector<xFatalCase>& Xv)
{
	for (const xFatalCase& X : Xv) {
		std::string S_line;
		for (const std::string& S : X.Sv_args) S_line += S + " ";
		// The child makes no checks of its own: if the parse were to return, the status and banner
		// checks in the parent would report it.
		xChildResult X_r = runChild([&]() { parseArgs(X.Sv_args); });
		EXPECT_EQ(X_r.N_status, 1) << S_line << "\n" << X_r.S_err;
		EXPECT_NE(X_r.S_err.find(" *** HALTED in ["), std::string::npos) << S_line;
		if (X.S_code[0]) {
			// The newline is part of the search, so a longer code that merely begins with the
			// wanted one does not pass.
			EXPECT_NE(X_r.S_err.find(std::string(" ERROR CODE : ") + X.S_code + "\n"),
				std::string::npos) << S_line << "\n" << X_r.S_err;
		}
		EXPECT_NE(X_r.S_err.find(X.S_text), std::string::npos)
			<< S_line << " lacks: " << X.S_text << "\n" << X_r.S_err;
	}
}

// Returns the path of a new file in /tmp that ends in S_tag and holds S_text. The caller has to
// unlink it. The stream is closed when the function returns, so the text is complete on disk
// before a child opens the file.
std::string tempFile(const char* S_tag, const std::string& S_text)
{
	// An array and not a pointer to a literal, because mkstemp writes the unique name over the six
	// X characters.
	char S_path[] = "/tmp/korvan_optXXXXXX";
	int N_fd = mkstemp(S_path);
	if (N_fd >= 0) close(N_fd);
	std::string S_p = std::string(S_path) + S_tag;
	// The template has to end in the X characters, so the tag can only be added afterwards by a
	// rename. The stream below then writes to the renamed file.
	rename(S_path, S_p.c_str());
	std::ofstream H(S_p);
	H << S_text;
	return S_p;
}

} // namespace

/*
 * The table itself
 */

TEST(OptionTable, CountsTypesAndKinds)
{
	std::map<int, int> Nm_type;
	int N_alias = 0;
	std::set<std::string> Ss_long, Ss_short;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		const xOption& X = Xa_defOption[i];
		Nm_type[X.N_type]++;
		// An ASSERT, because other code here skips the two hyphens with S_longName + 2 and would
		// read past a shorter name.
		ASSERT_EQ(strncmp(X.S_longName, "--", 2), 0) << i;
		ASSERT_EQ(X.S_shortName[0], '-') << i;
		ASSERT_NE(X.S_shortName[1], '-') << i;
		size_t N_sl = strlen(X.S_shortName);
		// A hyphen and one or two characters, as in "-q" and "-fk".
		EXPECT_TRUE(N_sl == 2 || N_sl == 3) << X.S_shortName;
		// insert().second is false when the name is already in the set, so a repeated name is
		// reported at its second row. The comparison respects letter case: "-c", "-C", "-mc" and
		// "-MC" are four different names.
		EXPECT_TRUE(Ss_long.insert(X.S_longName).second) << X.S_longName;
		EXPECT_TRUE(Ss_short.insert(X.S_shortName).second) << X.S_shortName;
		// Holds because the parses run in child processes, which leaves the table of the test
		// process in its start state.
		EXPECT_EQ(X.B_assigned, 0);
		EXPECT_EQ(X.S_alias2, nullptr);
		if (X.S_alias) {
			N_alias++;
			EXPECT_EQ(strncmp(X.S_alias, "--", 2), 0);
		}
		// The kind follows from the type for these rows: 5 for ON/OFF, 8 for text and expressions.
		// The numeric types use the other kinds, which set the permitted values.
		if (X.N_type == OT_ONOFF) { EXPECT_EQ(X.N_rangeType, 5) << X.S_longName; }
		if (X.N_type == OT_STRING || X.N_type == OT_EXPR) {
			EXPECT_EQ(X.N_rangeType, 8) << X.S_longName;
		}
		// Descriptions sit in an array of their own that is matched to the table by index alone,
		// so a row added to one must be added at the same place in the other.
		ASSERT_NE(Sa_descOption[i], nullptr);
		EXPECT_GT(strlen(Sa_descOption[i]), 5u) << X.S_longName;
	}
	// The six counts add up to the 437 rows: 225 + 32 + 33 + 117 + 24 + 6. A new option changes
	// one of them, and also the sizes expected in NoArgumentsGivesTheStartDefaults and
	// EveryOptionAtOnce.
	EXPECT_EQ(Nm_type[OT_ONOFF], 225);
	EXPECT_EQ(Nm_type[OT_NUMBER], 32);
	EXPECT_EQ(Nm_type[OT_RANGE], 33);
	EXPECT_EQ(Nm_type[OT_STRING], 117);
	EXPECT_EQ(Nm_type[OT_REAL], 24);
	EXPECT_EQ(Nm_type[OT_EXPR], 6);
	EXPECT_EQ(N_alias, 25);
}

// Pins sample rows to their index. Other tests here address rows by number, such as 4 for --bed, 7
// for --out, 10 for --thread and 44 for --filmaf, so a row inserted in the middle of the table
// breaks them as well.
TEST(OptionTable, RowsAndStartDefaults)
{
	struct { uint32_t idx; const char* name; const char* alias; const char* shrt;
		int type; int kind; const char* def; } Xa[] = {
		{ 0, "--quiet", NULL, "-q", OT_ONOFF, 5, "" },
		{ 2, "--ped", "--file", "-i", OT_STRING, 8, "" },
		{ 4, "--bed", "--bfile", "-j", OT_STRING, 8, "" },
		{ 10, "--thread", NULL, "-t", OT_NUMBER, 0, "1" },
		{ 11, "--kinship", "--pddt", "-k", OT_ONOFF, 5, "0" },
		{ 15, "--filvariant", NULL, "-fk", OT_EXPR, 8, "" },
		{ 26, "--randnasamp", NULL, "-rx", OT_REAL, 1, "" },
		{ 33, "--varresize", "--varesize", "-sz", OT_REAL, 1, "0" },
		{ 44, "--filmaf", "--filfreq", "-ff", OT_RANGE, 4, "" },
		{ 77, "--cor", NULL, "-c", OT_STRING, 8, "" },
		{ 78, "--makecor", NULL, "-MC", OT_STRING, 8, "default" },
		{ 90, "--makecov", NULL, "-mc", OT_ONOFF, 5, "0" },
		{ 98, "--seed", NULL, "-S", OT_NUMBER, 6, "" },
		{ 116, "--cormaf", NULL, "-C", OT_RANGE, 4, "(0.05,1]" },
		{ 197, "--kbackernel", NULL, "-kk", OT_STRING, 8, "hypergeometric" },
		{ 199, "--mfhet", NULL, "-mf", OT_ONOFF, 5, "0" },
		{ 211, "--qtestrange", NULL, "-Qr", OT_RANGE, 4, "(0,0.05)" },
		{ 263, "--makebed", "--make-bed", "-mb", OT_ONOFF, 5, "0" },
		{ 264, "--makeraw", "--recodeA", "-mr", OT_ONOFF, 5, "0" },
		{ 294, "--rho", NULL, "-rh", OT_REAL, 7, "0" },
		{ 296, "--nsamp", NULL, "-Ns", OT_RANGE, 0, "0" },
		{ 341, "--ext", NULL, "-X", OT_STRING, 8, "" },
		{ 347, "--R", NULL, "-R", OT_STRING, 8, "" },
		{ 399, "--window", NULL, "-W", OT_NUMBER, 0, "0" },
		{ 428, "--baldingnichols", "--bn", "-bn", OT_ONOFF, 5, "" },
		{ 436, "--remgene", NULL, "-en", OT_STRING, 8, "" },
	};
	for (auto& c : Xa) {
		const xOption& X = Xa_defOption[c.idx];
		EXPECT_STREQ(X.S_longName, c.name);
		if (c.alias) { EXPECT_STREQ(X.S_alias, c.alias); }
		else { EXPECT_EQ(X.S_alias, nullptr); }
		EXPECT_STREQ(X.S_shortName, c.shrt) << c.name;
		EXPECT_EQ(X.N_type, c.type) << c.name;
		EXPECT_EQ(X.N_rangeType, c.kind) << c.name;
		EXPECT_STREQ(X.S_defVal, c.def) << c.name;
	}
	// The rows whose default is applied at start-up even when the option is not on the command
	// line.
	struct { uint32_t idx; const char* desc; } Xa_start[] = {
		{ 7, "Output prefix" }, { 9, "Provide verbose output" },
		{ 10, "Number of threads used in analysis" },
		{ 83, "String for phenotype missingness" }, { 84, "String for genotype missingness" },
		{ 85, "Treat 1=case/0=control for binary phenotype" },
		{ 87, "Treat 1=female/0=male for sex encoding" },
		{ 171, "Genetic model used in the dataset" },
	};
	// The flags must add up to 8, and each of the eight rows listed above must have its flag at 1.
	// Together the two checks show that no other row applies its default at start.
	int N_apply = 0;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) N_apply += Xa_defOption[i].B_applyDef;
	EXPECT_EQ(N_apply, 8);
	for (auto& c : Xa_start) {
		EXPECT_EQ(Xa_defOption[c.idx].B_applyDef, 1);
		EXPECT_STREQ(Sa_descOption[c.idx], c.desc);
	}
}

// Checks both directions: every alias in the table must be expected and lead to the right long
// name, and the final count shows that no expected alias is absent from the table.
TEST(OptionTable, DeprecatedAliases)
{
	std::map<std::string, std::string> Sm_alias = {
		{ "--file", "--ped" }, { "--bfile", "--bed" }, { "--tfile", "--tped" },
		{ "--pddt", "--kinship" }, { "--pheno", "--sampvar" }, { "--indrem", "--remsamp" },
		{ "--indsel", "--selsamp" }, { "--snprem", "--remvariant" },
		{ "--snpsel", "--selvariant" }, { "--varesize", "--varresize" },
		{ "--filfreq", "--filmaf" }, { "--incfreq", "--incmaf" },
		{ "--equalweight", "--noweight" }, { "--nophenohdr", "--nosampvarhdr" },
		{ "--cite", "--citation" }, { "--mrodvel", "--mfqls" },
		{ "--gsmissthr", "--genemiss" }, { "--gsrange", "--genesize" },
		{ "--szfam", "--nsim" }, { "--simfam", "--sim" }, { "--usepp", "--usemf" },
		{ "--make-bed", "--makebed" }, { "--recodeA", "--makeraw" },
		{ "--femma", "--gemma" }, { "--bn", "--baldingnichols" },
	};
	size_t N_found = 0;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		const xOption& X = Xa_defOption[i];
		if (!X.S_alias) continue;
		// This has to come before the lookup with [], which would insert an empty entry for an
		// unknown alias and so change the size compared at the end.
		ASSERT_TRUE(Sm_alias.count(X.S_alias)) << X.S_alias;
		EXPECT_EQ(Sm_alias[X.S_alias], X.S_longName);
		N_found++;
	}
	EXPECT_EQ(N_found, Sm_alias.size());
}

/*
 * Parsing: values
 */

TEST(OptionParse, NoArgumentsGivesTheStartDefaults)
{
	runValueCases({
		{ "no arguments", {}, []() {
			cOption* O = OPTION();
			CHK(O->size() == 437);
			CHK(streq(O->getCmdLine(), "<NO ARGUMENT>"));
			CHK(streq(OPT_STRING(out), "res"));
			CHK(OPT_ENABLED(verbose) == 0 && OPT_NUMBER(thread) == 1);
			CHK(streq(OPT_STRING(mispheno), "-9") && streq(OPT_STRING(misgeno), "0"));
			CHK(OPT_ENABLED(1case) == 0 && OPT_ENABLED(1sex) == 0);
			CHK(streq(OPT_STRING(model), "additive"));
			const char* Sa_on[] = { "out", "verbose", "thread", "mispheno", "misgeno",
				"1case", "1sex", "model", "data" };
			// Names are passed without their hyphens. Nine options count as assigned although the
			// command line is empty: the eight with a start default and --data.
			for (const char* S : Sa_on) CHK(O->isAssigned(S));
			CHK(!O->isAssigned("bed") && !O->isAssigned("seed") && !O->isAssigned("cormaf"));
			CHK(!O->isAssigned("nosuchoption"));
			/* --data defaults to the executable's folder */
			CHK(OPT_STRING(data) && OPT_STRING(data)[strlen(OPT_STRING(data)) - 1] == '/');
			/* assigned in order: --data, then the start defaults in table order */
			const char* Sa_order[] = { "--data", "--out", "--verbose", "--thread",
				"--mispheno", "--misgeno", "--1case", "--1sex", "--model" };
			// The size is checked first; the loop below also stops at the real size, so a list
			// that is too short gives a missed check and no read past its end.
			CHK(O->getAssigned().size() == 9);
			for (size_t i = 0; i < 9 && i < O->getAssigned().size(); i++)
				CHK(streq(O->getAssigned()[i]->S_longName, Sa_order[i]));
			// The phenotype codes are integers, while the sex codes on the next line are
			// characters, hence '1' and '2' in quotes there.
			CHK(O->N_phenoCase == 2 && O->N_phenoCtrl == 1);
			CHK(O->N_sexMale == '1' && O->N_sexFemale == '2');
			// The largest chromosome number is the autosomes plus one for each letter of the
			// non-autosome list: 22 + 4 for "XYZM" = 26.
			CHK(O->N_maxChr == 26 && O->N_maxAutoChr == 22 && streq(O->S_nonAutoChr, "XYZM"));
			// Members of options that were neither given nor defaulted stay zero: a NULL text, a
			// range from 0 and an expression without operands. Callers must ask isAssigned before
			// they trust such a value.
			CHK(O->S_bed == NULL && O->X_filmaf.R_s == 0 && O->E_filvariant.Xp_left == NULL);
		}, "[Output prefix(`--out`)] allocated default value `res`" },
	});
}

// The wording matters beyond the screen: the "Run korvan as : " line is what --runas looks for in
// an earlier log, as the OptionsFilesAndLogs cases show.
TEST(OptionParse, StartupReport)
{
	runValueCases({
		{ "report", { "--seed", "4", "--out", "r" }, []() {
			// The arguments are joined by single blanks, without the program name.
			CHK(streq(OPTION()->getCmdLine(), "--seed 4 --out r"));
		}, "Run korvan as : --seed 4 --out r\n\n" },
		{ "machine", {}, []() {}, "[init] Working machine : " },
		{ "no argument", {}, []() {}, "Run korvan as : <NO ARGUMENT>\n" },
		{ "case line", {}, []() {}, "[init] Case phenotype is [2], control phenotype is [1]\n" },
		{ "sex line", {}, []() {}, "[init] Male coding is [1], female coding is [2]\n" },
		{ "model default", {}, []() {},
			"[init] [Genetic model used in the dataset(`--model`)] allocated default value `additive`\n" },
	});
}

// The suffixes are decimal, so 2k is 2000 and not 2048, and they work in either letter case. A
// text written as a real number passes when its value is whole: "1e3" gives 1000 and "2.0" gives
// 2. The limit is the integer range: 2g fits, while 3G is refused in FatalErrors.
TEST(OptionParse, IntegerValues)
{
	runValueCases({
		{ "plain", { "--thread", "4" }, []() { CHK(OPT_NUMBER(thread) == 4); }, NULL },
		{ "short name", { "-t", "3" }, []() { CHK(OPT_NUMBER(thread) == 3); }, NULL },
		{ "k suffix", { "--thread", "2k" }, []() { CHK(OPT_NUMBER(thread) == 2000); }, NULL },
		{ "M suffix", { "--nperm", "1M" }, []() { CHK(OPT_NUMBER(nperm) == 1000000); }, NULL },
		{ "g suffix", { "--seed", "2g" }, []() { CHK(OPT_NUMBER(seed) == 2000000000); }, NULL },
		{ "negative M", { "--seed", "-3M" }, []() { CHK(OPT_NUMBER(seed) == -3000000); }, NULL },
		{ "real text 1e3", { "--thread", "1e3" }, []() { CHK(OPT_NUMBER(thread) == 1000); }, NULL },
		{ "real text 2.0", { "--thread", "2.0" }, []() { CHK(OPT_NUMBER(thread) == 2); }, NULL },
		{ "any integer", { "--seed", "-5" }, []() { CHK(OPT_NUMBER(seed) == -5); }, NULL },
		{ "zero allowed", { "--mergemode", "0" }, []() { CHK(OPT_NUMBER(mergemode) == 0); }, NULL },
		{ "leading blank", { "--thread", " 5" }, []() { CHK(OPT_NUMBER(thread) == 5); }, NULL },
		{ "default by --x", { "--order", "--out", "x" }, []() {
			// The token after --order begins with two hyphens and a name, so it is not taken as a
			// value: --order gets its table default 1, and --out is then read as an option of its
			// own.
			CHK(OPT_NUMBER(order) == 1 && streq(OPT_STRING(out), "x")); }, NULL },
		{ "window range", { "--window", "100" }, []() {
			CHK(OPT_NUMBER(window) == 100);
			// A number given to --window also fills a range member with the same distance on both
			// sides, ends included: 100 becomes [-100,100].
			CHK(rangeIs(OPT_RANGE(window), 1, -100, 100, 1)); }, NULL },
	});
}

// The kind of a real option limits its values; the values refused for each kind are in
// FatalErrors. An option that is not given leaves its member at 0.0, while the bare name assigns
// the table default, as the two --grmalpha cases show.
TEST(OptionParse, RealValues)
{
	runValueCases({
		{ "prob", { "--retestthr", "0.01" }, []() { CHK(OPT_REAL(retestthr) == 0.01); }, NULL },
		{ "kind 6", { "--beta", "-3.5" }, []() { CHK(OPT_REAL(beta) == -3.5); }, NULL },
		{ "kind 7 edge", { "--rho", "-1" }, []() { CHK(OPT_REAL(rho) == -1.0); }, NULL },
		{ "kind 1 fraction", { "--randnasamp", "0.5" }, []() {
			// This kind takes either a fraction between 0 and 1 or a whole number from 1 up, so
			// 0.5 and 3 pass while 1.5 is fatal.
			CHK(OPT_REAL(randnasamp) == 0.5); }, NULL },
		{ "kind 1 count", { "--randnasamp", "3" }, []() { CHK(OPT_REAL(randnasamp) == 3); }, NULL },
		{ "exponent", { "--aithr", "1e-6" }, []() {
			// Compared with a tolerance, so that a difference in the last bits of the converted
			// number does not fail the case.
			CHK(std::fabs(OPT_REAL(aithr) - 1e-6) < 1e-20); }, NULL },
		{ "not given", {}, []() { CHK(OPT_REAL(grmalpha) == 0.0); }, NULL },
		{ "default by --x", { "--grmalpha", "--out", "x" }, []() {
			CHK(OPT_REAL(grmalpha) == 0.001); }, NULL },
	});
}

// A square bracket includes its end and a round one excludes it. The form a~b includes both ends,
// and a single value v becomes the range [v,v]. A one-sided form leaves the other end at INF and
// marks it as not included.
TEST(OptionParse, RangeValues)
{
	runValueCases({
		{ "[a,b)", { "--filmaf", "[0.01,0.5)" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 1, 0.01, 0.5, 0)); }, NULL },
		{ "(a,b]", { "--filmaf", "(0.1,0.2]" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 0, 0.1, 0.2, 1)); }, NULL },
		{ "a~b", { "--filmaf", "0.01~0.5" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 1, 0.01, 0.5, 1)); }, NULL },
		{ ">=", { "--filmaf", ">=0.05" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 1, 0.05, INF, 0)); }, NULL },
		{ ">", { "--filmaf", ">0.05" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 0, 0.05, INF, 0)); }, NULL },
		{ "<", { "--filmaf", "<0.5" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 0, INF, 0.5, 0)); }, NULL },
		{ "<=", { "--filmaf", "<=0.5" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 0, INF, 0.5, 1)); }, NULL },
		{ "single", { "--filmaf", "0.05" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 1, 0.05, 0.05, 1)); }, NULL },
		{ "single filter warns", { "--incmaf", "0.05" }, []() {
			// The single value is accepted with a warning: the parse goes on and the child still
			// exits with 0.
			CHK(rangeIs(OPT_RANGE(incmaf), 1, 0.05, 0.05, 1)); },
			"Range [0.05] of option [--incmaf] is a single value: it selects the value 0.05 exactly" },
		{ "k and M bounds", { "--genesize", "[2k,3M]" }, []() {
			// The suffixes are applied to each end on its own: 2k gives 2000 and 3M gives 3000000.
			CHK(rangeIs(OPT_RANGE(genesize), 1, 2000, 3000000, 1)); }, NULL },
		{ "kind 0 open zero", { "--gsetconsec", "(0,10]" }, []() {
			// This option requires values above 0. The range may still start at 0 as long as that
			// end is excluded; "[0,10]" is fatal in FatalErrors.
			CHK(rangeIs(OPT_RANGE(gsetconsec), 0, 0, 10, 1)); }, NULL },
		{ "equal ends", { "--filmac", "[5,5]" }, []() {
			// Equal ends are allowed; only a low end above the high end is refused.
			CHK(rangeIs(OPT_RANGE(filmac), 1, 5, 5, 1)); }, NULL },
		{ "negative ends in order", { "--filmac", "-3~-1" }, []() {
			// The minus signs belong to the numbers, and only the tilde separates the two ends.
			CHK(rangeIs(OPT_RANGE(filmac), 1, -3, -1, 1)); }, NULL },
		{ "default by --x", { "--cormaf", "--out", "x" }, []() {
			CHK(rangeIs(OPT_RANGE(cormaf), 0, 0.05, 1, 1)); }, NULL },
		{ "alias", { "--filfreq", "0.1~0.2" }, []() {
			CHK(rangeIs(OPT_RANGE(filmaf), 1, 0.1, 0.2, 1)); },
			"Option [--filfreq] is deprecated, use [--filmaf] instead" },
	});
}

// Decides what counts as a value. A token that begins with two hyphens and has more text after
// them is taken as the next option, and the waiting option falls back on its default. Anything
// else is a value, including "-9", "--" and a short name such as "-o".
TEST(OptionParse, TextValuesAndTokens)
{
	runValueCases({
		{ "text", { "--out", "my" }, []() { CHK(streq(OPT_STRING(out), "my")); }, NULL },
		{ "one hyphen is a value", { "--mispheno", "-9" }, []() {
			CHK(streq(OPT_STRING(mispheno), "-9")); }, NULL },
		{ "two hyphens alone is a value", { "--sep", "--" }, []() {
			CHK(streq(OPT_STRING(sep), "--")); }, NULL },
		{ "--out then --bed", { "--out", "--bed", "p" }, []() {
			// --out falls back on "res" because --bed follows it, and --bed is then read as an
			// option with the value p.
			CHK(streq(OPT_STRING(out), "res") && streq(OPT_STRING(bed), "p")); }, NULL },
		{ "--bed takes -o", { "--bed", "-o", "--seed", "3" }, []() {
			CHK(streq(OPT_STRING(bed), "-o") && OPT_NUMBER(seed) == 3);
			// Shows that -o was used up as the value of --bed and did not assign --out.
			CHK(streq(OPT_STRING(out), "res")); }, NULL },
		{ "empty default mid-line", { "--bed", "--seed", "3" }, []() {
			// In the middle of a line an option with an empty default is assigned the empty text.
			// As the last token it is fatal instead (NULL_OPTVALUE), whereas --out, whose default
			// is not empty, is accepted there.
			CHK(streq(OPT_STRING(bed), "") && OPTION()->isAssigned("bed")); }, NULL },
		{ "last token default", { "--out" }, []() { CHK(streq(OPT_STRING(out), "res")); },
			NULL },
		{ "trailing CR LF", { "--out", "a\r\n" }, []() { CHK(streq(OPT_STRING(out), "a")); },
			NULL },
		{ "alias", { "--file", "p" }, []() {
			CHK(streq(OPT_STRING(ped), "p") && OPTION()->isAssigned("ped")); },
			"[__procOption] [WARNING] Option [--file] is deprecated, use [--ped] instead\n" },
		{ "case of short names", { "-c", "k.mat", "-C", "(0.1,1]", "-MC", "x", "-mc",
			"-mf", "-MF", "M,F" }, []() {
			// Short names respect letter case, so these seven tokens reach different options: -c
			// is --cor, -C is --cormaf, -MC is --makecor, -mc is --makecov, -mf is --mfhet and -MF
			// is --mafe.
			CHK(streq(OPT_STRING(cor), "k.mat"));
			CHK(rangeIs(OPT_RANGE(cormaf), 0, 0.1, 1, 1));
			CHK(streq(OPT_STRING(makecor), "x") && OPT_ENABLED(makecov) == 1);
			CHK(OPT_ENABLED(mfhet) == 1 && streq(OPT_STRING(mafe), "M,F"));
			// --mafe is split at its comma, the male code first and the female code second, and
			// replaces the default codes '1' and '2'.
			CHK(OPTION()->N_sexMale == 'M' && OPTION()->N_sexFemale == 'F'); },
			"Male coding is [M], female coding is [F]" },
		{ "expression", { "--filvariant", "QUAL >= 30" }, []() {
			// The expression is stored as an operator with two operand nodes: the name QUAL
			// becomes a text operand and 30 a numeric one. The pointers are tested before use so
			// that a failed parse is reported instead of crashing the child.
			const _xOperation& E = OPT_EXPR(filvariant);
			CHK(E.X_op == OP_GE && E.Xp_left && E.Xp_left->N_type == OPD_STRING);
			CHK(E.Xp_left && streq(E.Xp_left->S_val, "QUAL"));
			CHK(E.Xp_right && E.Xp_right->N_type == OPD_NUMERIC && E.Xp_right->R_val == 30); },
			"[print] LEFT : STRING  (QUAL)\n[print] OP : >=\n[print] RGHT : NUMERIC  (30)\n" },
	});
}

// An ON/OFF option takes no value, so the token after it must be an option name; "--sampmajor
// word" is fatal. --quiet is accepted in any letter case, while another name in capitals, such as
// --BED, is refused. An alias assigns the option it stands for and prints a warning.
TEST(OptionParse, BooleansAndAliases)
{
	runValueCases({
		{ "boolean", { "--sampmajor", "--seed", "1" }, []() {
			CHK(OPT_ENABLED(sampmajor) == 1 && OPT_ENABLED(makebed) == 0); }, NULL },
		{ "quiet exact", { "--quiet" }, []() { CHK(OPT_ENABLED(quiet) == 1); }, NULL },
		{ "quiet capitals", { "--QUIET" }, []() { CHK(OPT_ENABLED(quiet) == 1); }, NULL },
		{ "quiet mixed", { "--Quiet" }, []() { CHK(OPT_ENABLED(quiet) == 1); }, NULL },
		{ "cite", { "--cite" }, []() { CHK(OPT_ENABLED(citation) == 1); },
			"Option [--cite] is deprecated, use [--citation] instead" },
		{ "make-bed", { "--make-bed" }, []() { CHK(OPT_ENABLED(makebed) == 1); },
			"Option [--make-bed] is deprecated, use [--makebed] instead" },
		{ "recodeA", { "--recodeA" }, []() { CHK(OPT_ENABLED(makeraw) == 1); },
			"Option [--recodeA] is deprecated, use [--makeraw] instead" },
		{ "bn alias", { "--bn" }, []() { CHK(OPT_ENABLED(baldingnichols) == 1); },
			"Option [--bn] is deprecated, use [--baldingnichols] instead" },
		{ "bn short", { "-bn" }, []() { CHK(OPT_ENABLED(baldingnichols) == 1); }, NULL },
		{ "szfam", { "--szfam", "3" }, []() { CHK(OPT_NUMBER(nsim) == 3); },
			"Option [--szfam] is deprecated, use [--nsim] instead" },
	});
}

// Settings that are worked out after the values have been read: case and control codes, sex codes,
// chromosome numbers and the output format note.
TEST(OptionParse, DerivedSettings)
{
	runValueCases({
		{ "1case", { "--1case" }, []() {
			CHK(OPTION()->N_phenoCase == 1 && OPTION()->N_phenoCtrl == 0); },
			"Case phenotype is [1], control phenotype is [0]" },
		{ "cact", { "--cact", "3,4" }, []() {
			// The case code comes first and the control code second, so "3,4" gives case 3 and
			// control 4.
			CHK(OPTION()->N_phenoCase == 3 && OPTION()->N_phenoCtrl == 4); },
			"Case phenotype is [3], control phenotype is [4]" },
		{ "1sex", { "--1sex" }, []() {
			CHK(OPTION()->N_sexMale == '0' && OPTION()->N_sexFemale == '1'); }, NULL },
		{ "species dog", { "--species", "Dog" }, []() {
			// The name of the species is matched without regard to letter case. The same sum as
			// for the default holds: 38 autosomes + 3 letters of "XYM" = 41.
			CHK(OPTION()->N_maxChr == 41 && OPTION()->N_maxAutoChr == 38);
			CHK(streq(OPTION()->S_nonAutoChr, "XYM")); }, NULL },
		{ "species rice", { "--species", "RICE" }, []() {
			CHK(OPTION()->N_maxChr == 14 && streq(OPTION()->S_nonAutoChr, "MC")); }, NULL },
		{ "species unknown", { "--species", "yak" }, []() {
			// An unknown species does not halt the parse; it leaves no chromosomes and an empty
			// letter list.
			CHK(OPTION()->N_maxChr == 0 && OPTION()->N_maxAutoChr == 0);
			CHK(streq(OPTION()->S_nonAutoChr, "")); }, NULL },
		{ "json", { "--outformat", "JSON" }, []() {},
			"[init] [NOTE] Output will be provided as JSON format\n" },
		{ "csv", { "--outformat", "csv" }, []() {}, "Output will be provided as CSV format" },
		{ "xml", { "--outformat", "Xml" }, []() {}, "Output will be provided as XML format" },
	});
	// Written out by hand because a value case can only ask for text to be present, and this one
	// needs it to be absent: the tabular format is accepted without a note.
	xChildResult X_r = runChild([]() { parseArgs({ "--outformat", "tabular" }); });
	EXPECT_EQ(X_r.N_status, 0);
	EXPECT_EQ(X_r.S_err.find("Output will be provided"), std::string::npos);
}

/* Every option takes a value of its type in one run, and each member holds
 * its entry's value */
TEST(OptionParse, EveryOptionAtOnce)
{
	// --runas needs a file that exists. This one holds only a line break, so it adds no options
	// that would count as given twice.
	std::string S_empty = tempFile(".opt", "\n");
	xChildResult X_r = runChild([&]() {
		std::vector<std::string> Sv;
		for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
			const xOption& X = Xa_defOption[i];
			/* --interactive starts the question wizard on standard input
			 * (its own tests give it answers) */
			if (!strcmp(X.S_longName, "--1case") || !strcmp(X.S_longName, "--1sex") ||
				!strcmp(X.S_longName, "--interactive"))
				continue;
			// Three options are left out above. --1case and --1sex exclude --cact and --mafe,
			// which are given here, so leaving all four in would halt the parse.
			Sv.push_back(X.S_longName);
			// The four options from here on check the form of their text, so the made-up value of
			// the switch below would halt the parse.
			if (!strcmp(X.S_longName, "--runas")) { Sv.push_back(S_empty); continue; }
			if (!strcmp(X.S_longName, "--cact")) { Sv.push_back("2,1"); continue; }
			if (!strcmp(X.S_longName, "--mafe")) { Sv.push_back("M,F"); continue; }
			if (!strcmp(X.S_longName, "--outformat")) { Sv.push_back("csv"); continue; }
			// The values are chosen to lie within every kind of their type: 0.5, for example, is
			// valid as a fraction, in [0, 1], in [-1, 1] and above 0. OT_ONOFF has no case because
			// such an option takes no value.
			switch (X.N_type) {
			case OT_NUMBER:	Sv.push_back("1"); break;
			case OT_REAL:	Sv.push_back("0.5"); break;
			case OT_RANGE:	Sv.push_back("(0.1,0.5]"); break;
			// The value contains the option's own short name, so "t-en" can only have come from
			// --remgene and a mix-up of two members shows. The leading t keeps it from being taken
			// for an option.
			case OT_STRING:	Sv.push_back(std::string("t") + X.S_shortName); break;
			case OT_EXPR:	Sv.push_back("a > 1"); break;
			}
		}
		N_miss = 0;
		parseArgs(Sv);
		// 437 rows less --interactive. The command line assigns 434 of them, and the start
		// defaults add --1case and --1sex.
		CHK(OPTION()->getAssigned().size() == 436);
		CHK(OPT_ENABLED(quiet) && OPT_ENABLED(version) && OPT_ENABLED(gxgall));
		CHK(OPT_ENABLED(nopos) && OPT_ENABLED(lassoall) && OPT_REAL(rodvelxd) == 0.5);
		CHK(OPT_NUMBER(thread) == 1 && OPT_NUMBER(seed) == 1 && OPT_NUMBER(setspan) == 1);
		CHK(OPT_REAL(rho) == 0.5 && OPT_REAL(variantblup) == 0.5);
		CHK(rangeIs(OPT_RANGE(mdrthr), 0, 0.1, 0.5, 1));
		CHK(streq(OPT_STRING(remgene), "t-en") && streq(OPT_STRING(R), "t-R"));
		// Compares the pointers: the member shares the text of its table row and does not hold a
		// copy.
		CHK(OPT_STRING(bed) == Xa_defOption[4].S_value);
		CHK(OPT_EXPR(incsample).X_op == OP_GT);
		CHK(rangeIs(OPT_RANGE(window), 1, -1, 1, 1));
		_exit(N_miss ? 3 : 0);
	});
	// Shows only the last 3000 characters, since a run with all options prints a lot and a halt is
	// reported last. The size is tested first because the subtraction is unsigned and would wrap
	// for a shorter text.
	EXPECT_EQ(X_r.N_status, 0) << X_r.S_err.substr(X_r.S_err.size() > 3000 ?
		X_r.S_err.size() - 3000 : 0);
	unlink(S_empty.c_str());
}

/*
 * Parsing: fatal errors
 */

/* A range with an end left out used to read that end as 0, and one with
 * its ends swapped used to be kept and then match no value at all */
TEST(OptionParse, RangeWithoutAnEndOrWithSwappedEndsIsRefused)
{
	// No error code is expected in these cases, so only the banner and the message are checked.
	// The message puts the value in brackets of its own, which is why "[,]" appears as "[[,]]".
	// Suffixes count before the ends are compared: 3k~2k is 3000 above 2000.
	runFatalCases({
		{ { "--filmaf", ">=" }, "", "Invalid range value [>=] of option [--filmaf]" },
		{ { "--filmaf", "<" }, "", "Invalid range value [<] of option [--filmaf]" },
		{ { "--filmaf", "~" }, "", "Invalid range value [~] of option [--filmaf]" },
		{ { "--filmaf", "0.1~" }, "", "Invalid range value [0.1~] of option [--filmaf]" },
		{ { "--filmaf", "[,]" }, "", "Invalid range value [[,]] of option [--filmaf]" },
		{ { "--filmaf", "[0.1, ]" }, "", "Invalid range value [[0.1, ]] of option [--filmaf]" },
		{ { "--filmaf", "(,0.5]" }, "", "Invalid range value [(,0.5]] of option [--filmaf]" },
		{ { "--filmaf", "[0.5,0.1]" }, "",
			"Invalid range [[0.5,0.1]] of option [--filmaf], its low end is above its high end" },
		{ { "--filmac", "[5,1]" }, "", "Invalid range [[5,1]] of option [--filmac]" },
		{ { "--incgdist", "3k~2k" }, "", "Invalid range [3k~2k] of option [--incgdist]" },
	});
}

// A value has to pass two steps, and the code tells which one failed. Text that cannot be read as
// the type gives a SYST_INVL code; a readable value outside the kind's range gives an INVL_RANGE
// code. "0.0" is read as the integer 0 and fails only in the second step.
TEST(OptionParse, FatalErrors)
{
	// Defaults are checked like given values: --nsim without a value gets 0 and is refused. Names
	// that lead to the same row count as the same option, so --file with --ped is a duplicate. A
	// stray word after a value gets a hint about the blank; it names the space after a comma if
	// the value ends in one, and otherwise shows the joined form, as in [50,5].
	runFatalCases({
		{ { "--thread", "0.0" }, "INVL_RANGE_NUMBER",
			"Option [--thread] requires range (0, inf), but the parameter is [0]" },
		{ { "--thread", "2.5k" }, "SYST_INVL_NUMBEROPTVAL",
			"SYSERR : Invalid option parameter [2.5k] for integer option [--thread]" },
		{ { "--thread", "2kb" }, "SYST_INVL_NUMBEROPTVAL", "[2kb] for integer option" },
		{ { "--thread", "+2k" }, "SYST_INVL_NUMBEROPTVAL", "[+2k] for integer option" },
		{ { "--thread", "-" }, "SYST_INVL_NUMBEROPTVAL", "[-] for integer option" },
		{ { "--seed", "3G" }, "SYST_INVL_NUMBEROPTVAL", "[3G] for integer option [--seed]" },
		{ { "--seed", "99999999999" }, "SYST_INVL_NUMBEROPTVAL", "[99999999999]" },
		{ { "--mergemode", "-1" }, "INVL_RANGE_NUMBER",
			"Option [--mergemode] requires range [0, inf), but the parameter is [-1]" },
		{ { "--nsim", "--out", "x" }, "INVL_RANGE_NUMBER",
			"Option [--nsim] requires range (0, inf), but the parameter is [0]" },
		{ { "--nsim" }, "INVL_RANGE_NUMBER", "Option [--nsim] requires range (0, inf)" },
		{ { "--retestthr", "abc" }, "SYST_INVL_REALOPTVAL",
			"SYSERR : Invalid option parameter [abc] for real option [--retestthr]" },
		{ { "--retestthr", "2k" }, "SYST_INVL_REALOPTVAL", "[2k] for real option" },
		{ { "--retestthr", "1.5" }, "INVL_RANGE_REAL",
			"Option [--retestthr] requires range [0, 1], but the parameter is [1.5]" },
		{ { "--randnasamp", "1.5" }, "INVL_RANGE_REAL",
			"Option [--randnasamp] requires range (0,1) or integer >= 1, but the parameter is [1.5]" },
		{ { "--rho", "1.5" }, "INVL_RANGE_REAL", "requires range [-1, 1]" },
		{ { "--aithr", "0" }, "INVL_RANGE_REAL", "Option [--aithr] requires range (0, inf)" },
		{ { "--thrboost", "-1" }, "INVL_RANGE_REAL", "requires range [0, inf)" },
		{ { "--filmaf", "1G" }, "", "Invalid range value [1G] of option [--filmaf]" },
		{ { "--filmaf", "[0.1,x]" }, "", "Invalid range value [[0.1,x]] of option [--filmaf]" },
		{ { "--filmaf", "0.01,0.5" }, "",
			"Invalid range definition [0.01,0.5], maybe bogus character or invalid expression?" },
		{ { "--filmaf", "0.1\\" }, "",
			"Bogus backslash found in value [0.1\\] of option [--filmaf]!" },
		{ { "--gsetconsec", "[0,10]" }, "INVL_RANGE_STRING",
			"Option [--gsetconsec] requires range (0, inf), but the parameter is [[0,10]]" },
		{ { "--nsamp", "--out", "x" }, "INVL_RANGE_STRING",
			"Option [--nsamp] requires range (0, inf), but the parameter is [0]" },
		{ { "--bed" }, "NULL_OPTVALUE", "Option [--bed] requires value, but no value found" },
		{ { "-j" }, "NULL_OPTVALUE", "Option [-j] requires value, but no value found" },
		{ { "--chr", "1,", "2" }, "INVL_OPTVAL_SC",
			"Argument [2] is not valid option name, maybe there is a space between [1,] and [2]?" },
		{ { "--prunepw", "50", "5", "0.5" }, "INVL_OPTVAL_SPACE",
			"Argument [5] is not valid option name: the values of an option are joined by commas, as in [50,5]" },
		{ { "--nosuchoption" }, "INVL_OPTNAME",
			"Argument [--nosuchoption] is not valid option name" },
		{ { "--BED", "x" }, "INVL_OPTNAME", "Argument [--BED] is not valid option name" },
		{ { "" }, "INVL_OPTNAME", "Argument [] is not valid option name" },
		{ { "--sampmajor", "word" }, "INVL_OPTNAME", "Argument [word] is not valid option name" },
		{ { "--bed", "a", "--bed", "b" }, "DUPL_OPTION",
			"Option [--bed] allocated twice, check the command line!" },
		{ { "--file", "a", "--ped", "b" }, "DUPL_OPTION", "Option [--ped] allocated twice" },
		{ { "--sampmajor", "--sampmajor" }, "DUPL_OPTION", "Option [--sampmajor] allocated twice" },
		{ { "--quiet", "--QUIET" }, "DUPL_OPTION", "Option [--quiet] allocated twice" },
		{ { "--1case", "--cact", "2,1" }, "CANT_EXCL_OPT",
			"[--1case] option and [--cact] option are mutually exclusive!" },
		{ { "--cact", "2,1.5" }, "",
			"Argument of --cact [2,1.5] must be two integers divided by comma[,] with no whitespaces" },
		{ { "--cact", "2" }, "", "Argument of --cact [2] must be two integers" },
		{ { "--1sex", "--mafe", "M,F" }, "CANT_EXCL_OPT",
			"[--1sex] option and [--mafe] option are mutually exclusive!" },
		{ { "--mafe", "MM,F" }, "",
			"Argument of --mafe [MM,F] must be two single characters divided by comma[,] with no whitespaces" },
		{ { "--outformat", "yaml" }, "", "Invalid --outformat value [yaml]" },
		{ { "--runas", "/nonexistent/korvan.opt" }, "FAIL_OPEN_RUNAS",
			"Failed to open runas description file [/nonexistent/korvan.opt]" },
		{ { "--filvariant", "x = 5" }, "", "Assignment operator(=) is not supported" },
		{ { "--filvariant", "--out", "x" }, "", "HALTED in [parse]" },
	});
}

/* An unknown name is answered with the closest long names of the table:
 * a letter missing, added, changed or two letters exchanged, any letter
 * case, or a beginning of several names; nothing when none is close */
TEST(OptionParse, ClosestNamesOfAnUnknownOption)
{
	// One case per kind of slip: a letter missing, two letters exchanged, capitals, a single
	// hyphen, a letter too many. A beginning shared by several names lists them all with "or"
	// before the last. The answer is an empty text when nothing is close.
	const struct { const char* S_tok; const char* S_want; } Xa_case[] = {
		{ "--regresion", "--regression" },
		{ "--makebde", "--makebed" },
		{ "--REGRESSION", "--regression" },
		{ "-regression", "--regression" },
		{ "--freqq", "--freq" },
		{ "--zzzzzzzzzz", "" },
		{ "--", "" },
		{ "--makeb", "--makeblup, --makebeta, --makebed, --makebcf, --makebgen or --makebeagle" },
	};
	for (const auto& X : Xa_case)
		EXPECT_EQ(closestOptions(X.S_tok), X.S_want) << X.S_tok;
}

/*
 * Queries
 */

TEST(OptionQuery, LookupsAndAssign)
{
	runValueCases({
		{ "find", { "--thread", "2", "--out", "o" }, []() {
			cOption* O = OPTION();
			// findOption ignores letter case and also knows the aliases: "file" leads to row 2,
			// which is --ped.
			CHK(O->findOption("BED") == 4 && O->findOption("bed") == 4);
			CHK(O->findOption("file") == 2 && O->findOption("FILE") == 2);
			// With 1 as second argument a miss returns 0xffffffff; without it a miss halts the
			// program. Names are given without hyphens, so "--bed" is a miss.
			CHK(O->findOption("--bed", 1) == 0xffffffff);
			CHK(O->findOption("nosuch", 1) == 0xffffffff);
			CHK(streq(O->getDefVal("out"), "res") && streq(O->getDefVal("CorMaf"), "(0.05,1]"));
			CHK(O->isAssigned("OUT") && O->isAssigned("thread"));
			/* force: the table changes, the member stays */
			CHK(O->assign("thread", "8", 1) == 0);
			// A late assign changes only the table row. Code that reads through OPT_NUMBER still
			// sees the 2 of the command line.
			CHK(Xa_defOption[10].N_value == 8 && OPT_NUMBER(thread) == 2);
			/* a value beginning with --x takes the default */
			CHK(O->assign("out", "--foo", 1) == 1 && streq(Xa_defOption[7].S_value, "res"));
			// --bed was not assigned before, so no force is needed; without force a second assign
			// halts with DUPL_OPTION. isAssigned then also answers for the alias bfile.
			CHK(O->assign("bed", "p.bed") == 0 && O->isAssigned("bfile"));
			O->setUnassigned("out");
			// Only the assigned flag is cleared here; S_value already was "res" from the assign
			// above and stays readable.
			CHK(!O->isAssigned("out") && streq(Xa_defOption[7].S_value, "res"));
			/* the member still holds the text given at start-up */
			CHK(streq(OPT_STRING(out), "o"));
			// An unknown name is ignored here, unlike in findOption without the second argument.
			O->setUnassigned("nosuchoption");
			O->assertOption("bed");
			// Passes although --blup is not assigned: one assigned option of the two is enough.
			O->assertOptionAnd("blup", "bed");
			// Once the first option is found to be assigned, the second name is not looked up, so
			// even a wrong name passes. With the first one unassigned, the wrong name "Prevalence"
			// halts in the table below.
			O->assertOptionAnd("bed", "no such name is looked up");
		}, NULL },
	});
	// Separate from runFatalCases because most of these halt in a call made after a good parse.
	// The assertOption cases show that it wants the exact long name: neither the capital in "Bed"
	// nor the alias "bfile" is accepted.
	struct { std::function<void()> H; const char* S_code; const char* S_text; } Xa[] = {
		{ []() { parseArgs({ "--thread", "2" }); OPTION()->assign("thread", "8"); },
			"DUPL_OPTION", "Option [--thread] allocated twice" },
		{ []() { parseArgs({}); OPTION()->findOption("nosuch"); }, "INVL_OPTNAME",
			"HALTED in [findOption]" },
		{ []() { parseArgs({}); OPTION()->getDefVal("nosuch"); }, "INVL_OPTNAME",
			"Argument [nosuch] is not valid option name" },
		{ []() { parseArgs({}); OPTION()->assign("nosuch", "1"); }, "INVL_OPTNAME",
			"HALTED in [findOption]" },
		{ []() { parseArgs({}); OPTION()->assign("version", ""); }, "SYST_INVL_BOOLOPTVAL",
			"SYSERR : Invalid option parameter [] for ON/OFF option [--version]" },
		{ []() { parseArgs({ "--bed", "x" }); OPTION()->assertOption("Bed"); },
			"SYST_INVL_NOSUCHOPT", "SYSERR : No such option [Bed] is defined" },
		{ []() { parseArgs({ "--bed", "x" }); OPTION()->assertOption("bfile"); },
			"SYST_INVL_NOSUCHOPT", "No such option [bfile]" },
		{ []() { parseArgs({}); OPTION()->assertOption("bed"); }, "NULL_ESSENTIALOPT",
			"Option [bed] is essential in order to continue, but not assigned" },
		{ []() { parseArgs({}); OPTION()->assertOptionAnd("blup", "prevalence"); },
			"NULL_ESSENTIALOPT_OR",
			"Option [blup] or [prevalence] is essential in order to continue, but not assigned" },
		{ []() { parseArgs({}); OPTION()->assertOptionAnd("blup", "Prevalence"); },
			"SYST_INVL_NOSUCHOPT", "No such option [Prevalence]" },
		{ []() { cOption X_second; }, "SYST_INVL_OPTCLASSINIT",
			"SYSERR : Initiation of option class called twice!" },
	};
	for (auto& c : Xa) {
		xChildResult X_r = runChild(c.H);
		EXPECT_EQ(X_r.N_status, 1) << c.S_text << "\n" << X_r.S_err;
		EXPECT_NE(X_r.S_err.find(std::string(" ERROR CODE : ") + c.S_code), std::string::npos)
			<< c.S_code << "\n" << X_r.S_err;
		EXPECT_NE(X_r.S_err.find(c.S_text), std::string::npos) << c.S_text << "\n" << X_r.S_err;
	}
}

/* Every name resolves through the name index exactly as a walk of the
 * table in order would: findOption over long names and aliases in any
 * letter case, findToken over the exact tokens (long, short, alias) with the
 * alias flag of the entry found first */
TEST(OptionQuery, NameIndexAgreesWithATableWalk)
{
	// Compares two names without regard to letter case. The loop stops at the end of the shorter
	// one, so the last comparison is true only when both end there; "be" does not equal "bed". The
	// casts are needed because tolower is undefined for negative char values.
	auto foldEq = [](const char* a, const char* b) {
		for (; *a && *b; a++, b++)
			if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
		return *a == *b;
	};
	// The plain search that findOption has to agree with: the first row whose long name or alias
	// matches, both taken without their two hyphens.
	auto walkName = [&](const char* S) {
		for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
			const xOption& X = Xa_defOption[i];
			if (foldEq(X.S_longName + 2, S) || (X.S_alias && foldEq(X.S_alias + 2, S))) return i;
		}
		return 0xffffffffu;
	};
	// The plain search that findToken has to agree with: exact letter case, hyphens included. The
	// flag is 1 only when the alias made the match, and it is set to 0 on a miss too.
	auto walkToken = [](const char* S, char& B_alias) {
		B_alias = 0;
		for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
			const xOption& X = Xa_defOption[i];
			if (!strcmp(X.S_longName, S) || !strcmp(X.S_shortName, S)) return i;
			if (X.S_alias && !strcmp(X.S_alias, S)) { B_alias = 1; return i; }
		}
		return 0xffffffffu;
	};
	std::vector<std::string> Sv;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		const xOption& X = Xa_defOption[i];
		for (const char* S : { X.S_longName, X.S_alias, X.S_shortName }) {
			if (!S) continue;
			std::string S_up(S), S_mix(S);
			for (size_t k = 0; k < S_up.size(); k++) {
				S_up[k] = (char)toupper((unsigned char)S_up[k]);
				// Capitals at the odd positions only: "--bed" becomes "--bEd".
				if (k % 2) S_mix[k] = S_up[k];
			}
			// Each spelling is tried whole, without its first two characters and without its last
			// one, so "--bed" yields "--bed", "bed" and "--be". The shortened forms are mostly
			// misses, and they catch an index that matches only the beginning of a name.
			for (const std::string& S_v : { std::string(S), S_up, S_mix }) {
				Sv.push_back(S_v);
				if (S_v.size() > 2) Sv.push_back(S_v.substr(2));
				if (S_v.size() > 1) Sv.push_back(S_v.substr(0, S_v.size() - 1));
			}
		}
	}
	/* names of no entry, and near misses */
	for (const char* S : { "", "-", "--", "nosuch", "--nosuch", "bed ", " bed", "be", "bedx" })
		Sv.push_back(S);
	// Queries do not change the options, so they run in the test process itself without a child.
	cOption* O = OPTION();
	for (const std::string& S : Sv) {
		EXPECT_EQ(O->findOption(S.c_str(), 1), walkName(S.c_str())) << "[" << S << "]";
		// B_got starts at 9, which is neither answer, so a findToken that leaves the flag unset on
		// a miss is noticed.
		char B_want = 0, B_got = 9;
		uint32_t N_want = walkToken(S.c_str(), B_want);
		EXPECT_EQ(O->findToken(S.c_str(), &B_got), N_want) << "[" << S << "]";
		EXPECT_EQ(B_got, B_want) << "[" << S << "]";
		uint32_t N_name = walkName(S.c_str());
		// The row is read only after the index is known to be valid; 0xffffffff would reach far
		// outside the table.
		EXPECT_EQ(O->isAssigned(S.c_str()), N_name != 0xffffffffu && Xa_defOption[N_name].B_assigned)
			<< "[" << S << "]";
	}
	/* the aliases of the table are found under their entry, with the flag */
	char B_a = 0;
	// Row 4 is reached through its alias, its long name and its short name, and only the alias
	// sets the flag.
	EXPECT_EQ(O->findToken("--bfile", &B_a), 4u);
	EXPECT_EQ(B_a, 1);
	EXPECT_EQ(O->findToken("--bed", &B_a), 4u);
	EXPECT_EQ(B_a, 0);
	EXPECT_EQ(O->findToken("-j", &B_a), 4u);
	EXPECT_EQ(O->findOption("BFile", 1), 4u);
}

TEST(OptionQuery, RangeMembership)
{
	/* ranges made by the parser's own range reader */
	xChildResult X_r = runChild([]() {
		N_miss = 0;
		// A copy of the --filmaf row. procRange writes its result into the row it is given, so the
		// table itself stays as it was.
		xOption X_opt = Xa_defOption[44];
		auto R = [&](const char* S) { OPTION()->procRange(&X_opt, S); return X_opt.X_range; };
		xOptRange X;
		X = R(">0.5");	CHK(isInRange(X, 0.6) && !isInRange(X, 0.5));
		X = R(">=0.5");	CHK(isInRange(X, 0.5) && !isInRange(X, 0.49));
		// The stored low end is INF here, yet -1e6 is a member: that mark must be read as "no
		// lower bound" and not compared as a number.
		X = R("<0.5");	CHK(isInRange(X, -1e6) && !isInRange(X, 0.5));
		X = R("<=0.5");	CHK(isInRange(X, 0.5) && !isInRange(X, 0.51));
		X = R("3");		CHK(isInRange(X, 3) && !isInRange(X, 3.0001) && !isInRange(X, 2));
		X = R("[1,2)");	CHK(isInRange(X, 1) && !isInRange(X, 2) && isInRange(X, 1.5));
		X = R("(1,2]");	CHK(!isInRange(X, 1) && isInRange(X, 2));
		// X keeps this range, [1,2], for the checks that follow; the later procRange calls change
		// only X_opt.
		X = R("1~2");	CHK(isInRange(X, 1) && isInRange(X, 2) && !isInRange(X, 2.5));
		// NaN lies in no range, so a missing value never passes as a member.
		CHK(!isInRange(X, KORVAN_NAN));
		// The return value is the number of ends read: 2 for a pair and 1 for a single value.
		CHK(OPTION()->procRange(&X_opt, "1~2") == 2 && OPTION()->procRange(&X_opt, "7") == 1);
		double Ra[] = { 0.5, 1.5, 3 };
		// Of 0.5, 1.5 and 3 only 1.5 lies in [1,2], so OR is true and AND is false.
		CHK(isInRangeOR(X, Ra, 3) && !isInRangeAND(X, Ra, 3));
		// The first check sees just the 1.5. With a count of 0 the usual rule for empty sets
		// applies: OR is false and AND is true.
		CHK(isInRangeAND(X, Ra + 1, 1) && !isInRangeOR(X, Ra, 0) && isInRangeAND(X, Ra, 0));
		// Real values know k and M but not G, which gives NaN; integer options do accept g.
		CHK(std::isnan(getReal("1G")) && getReal("2k") == 2000 && getReal("3M") == 3e6);
		// An empty text gives 0 and not NaN, so a caller that must refuse one has to test for it
		// before the call.
		CHK(std::isnan(getReal("abc")) && getReal("") == 0 && std::isnan(getReal("2kk")));
		_exit(N_miss ? 3 : 0);
	});
	EXPECT_EQ(X_r.N_status, 0) << X_r.S_err;
}

/*
 * Options files and earlier logs
 */

TEST(OptionRunAs, OptionsFilesAndLogs)
{
	// A blank first line, a line of blanks only and a leading tab must all be skipped.
	std::string S_two = tempFile(".opt", "\n--bed p1\n\n   \n\t--scoretest\n");
	std::string S_split = tempFile(".opt", "--bed\n/data/p2\n");
	// A file counts as an earlier log when its second line is the KORVAN banner. The options are
	// then taken from the "Run korvan as : " line, and the rest is not parsed.
	std::string S_log = tempFile(".log",
		"-------------------------------------------------------------\n"
		" KORVAN - Genetic association workbench\n"
		"[init] Working machine : m\n"
		"[init] Run korvan as : --seed 7 --out q --filmaf (0.1,0.2]\n\n");
	// The placeholder written for an empty command line must not be parsed as an argument when the
	// log is read back.
	std::string S_noarg = tempFile(".log",
		"----\n KORVAN - x\n[init] Run korvan as : <NO ARGUMENT>\n");
	// Three forms of an option that files may not set: with a value and another option behind it,
	// by its short name, and without a value at the end.
	std::string S_ext = tempFile(".opt", "--ext libevil.so --seed 3\n-X other.so\n--ext\n");
	// --bed has no default to fall back on at the end of the file, so this is fatal; --out in the
	// next file has one and is accepted.
	std::string S_pend = tempFile(".opt", "--seed 5 --bed");
	std::string S_pendOut = tempFile(".opt", "--seed 5\n--out\n");
	// The length 14 covers the 9 characters of the first line with its break and 5 more, the last
	// of which is the 0x02 that the message names. The literal is split after \x7f because the E
	// that follows would be read as another hex digit.
	std::string S_binary = tempFile(".opt", std::string("--seed 5\n\x7f" "ELF\x02\x01\x01", 14));
	std::string S_badLine = tempFile(".opt", "--seed 5\n\n--thread x\n");
	std::string S_comma = tempFile(".opt", "--chr 1,\n2\n");
	std::string S_notlog = tempFile(".opt", "x\nKORV\n");
	std::string S_blank2 = tempFile(".opt", "--seed 3\n\n--out b\n");
	// The second line is the banner, so the file is recognised as a log, but it has no command
	// line to inherit. It is then parsed as plain options, which makes KORVAN the value of --out.
	std::string S_banner = tempFile(".opt", "--out\n KORVAN\n--seed 3\n");
	runValueCases({
		{ "two lines and blanks", { "--runas", S_two }, []() {
			CHK(streq(OPT_STRING(bed), "p1") && OPT_ENABLED(scoretest) == 1); }, NULL },
		{ "value on next line", { "--runas", S_split }, []() {
			CHK(streq(OPT_STRING(bed), "/data/p2")); }, NULL },
		{ "earlier log", { "--runas", S_log }, []() {
			CHK(OPT_NUMBER(seed) == 7 && streq(OPT_STRING(out), "q"));
			CHK(rangeIs(OPT_RANGE(filmaf), 0, 0.1, 0.2, 1)); },
			"[_isKorvanLog] KORVAN log file given, options will be inherited\n"
			"[_isKorvanLog] Following options will inherited : --seed 7 --out q --filmaf (0.1,0.2]\n" },
		{ "log without arguments", { "--runas", S_noarg }, []() {
			CHK(streq(OPT_STRING(out), "res")); }, NULL },
		{ "--ext refused in a file", { "--runas", S_ext }, []() {
			// The refused option is skipped with a message together with its value, and the member
			// stays unset. The --seed behind it on the same line still counts.
			CHK(!OPTION()->isAssigned("ext") && OPT_STRING(ext) == NULL);
			CHK(OPT_NUMBER(seed) == 3); },
			"Option [--ext] in [" },
		{ "--ext on the command line", { "--ext", "liba.so" }, []() {
			CHK(streq(OPT_STRING(ext), "liba.so")); }, NULL },
		{ "pending at end takes its default", { "--runas", S_pendOut }, []() {
			CHK(OPT_NUMBER(seed) == 5 && OPTION()->isAssigned("out"));
			CHK(streq(OPT_STRING(out), "res")); }, NULL },
		{ "empty second line", { "--runas", S_blank2 }, []() {
			CHK(OPT_NUMBER(seed) == 3 && streq(OPT_STRING(out), "b")); }, NULL },
		{ "banner without a command line", { "--runas", S_banner }, []() {
			CHK(OPT_NUMBER(seed) == 3 && streq(OPT_STRING(out), "KORVAN")); },
			"KORVAN log file given" },
	});
	// Options from a file join those of the command line, so --seed given in both is a duplicate.
	// Errors found while reading a file name the file and the line.
	runFatalCases({
		{ { "--seed", "1", "--runas", S_log }, "DUPL_OPTION", "Option [--seed] allocated twice" },
		{ { "--runas", S_comma }, "INVL_OPTVAL_SC",
			"Argument [2] is not valid option name, maybe there is a space between [1,] and [2]?" },
		{ { "--runas", S_notlog }, "INVL_OPTNAME", "Argument [x] is not valid option name" },
		/* a value-less option at the end of a file is refused as on the
		 * command line, naming the file and the line */
		{ { "--runas", S_pend }, "NULL_OPTVALUE",
			"Option [--bed] requires value, but no value found\n (in options file [" +
			S_pend + "] line [1])" },
		{ { "--runas", S_binary }, "",
			"Line [2] of options file [" + S_binary + "] holds the control character [0x02]" },
		{ { "--runas", S_badLine }, "SYST_INVL_NUMBEROPTVAL",
			"[x] for integer option [--thread]\n (in options file [" + S_badLine + "] line [3])" },
	});
	unlink(S_pendOut.c_str());
	unlink(S_binary.c_str());
	unlink(S_badLine.c_str());
	for (const std::string& S : { S_two, S_split, S_log, S_noarg, S_ext, S_pend, S_comma,
		S_notlog, S_blank2, S_banner })
		unlink(S.c_str());
}

/* The harness restores the option state after every test; a restore that
 * left a value, a member or the assigned list behind would let one test's
 * options reach the next */
TEST(OptionState, RestoreUndoesEveryKindOfAssignment)
{
	/* a full parse first (in a child: the test binary itself never parses) */
	xChildResult X_r = runChild([]() {
		N_miss = 0;
		parseArgs({ "--out", "a", "--filvariant", "QUAL > 3", "--filmaf", "[0.1,0.2]" });
		cOption* O = OPTION();
		cOption::xState X_s = O->save();
		size_t N_list = O->getAssigned().size();
		// Keeps the pointer and not a copy, because the check below asks for the very same text
		// block to be back in place.
		const char* S_out = OPT_STRING(out);
		const _xOperation E_fv = OPT_EXPR(filvariant);
		// Mixes options given on the command line, one with a start default (thread) and ones not
		// assigned before, across text, expression, range and number values, since restore has to
		// undo each in its own way.
		struct { const char* S_name; const char* S_val; } Xa_set[] = {
			{ "out", "b" }, { "filvariant", "DP < 5" }, { "filmaf", "[0.3,0.4]" },
			{ "thread", "3" }, { "mistest", "1" }, { "selsamp", "x,y" },
			{ "incvariant", "GQ > 1" },
		};
		// The second round shows that a saved state can be used again: the first restore must not
		// free or alter anything that the state still refers to.
		for (int N_round = 0; N_round < 2; N_round++) {
			for (auto& X : Xa_set) O->assign(X.S_name, X.S_val, 1);
			// assign with force leaves the members alone, so they are changed by hand here. The
			// literal is not heap memory, so a restore that freed the text it finds in the member
			// would fail.
			OPT_STRING(out) = (char*)"member";
			OPT_NUMBER(thread) = 9;
			O->N_phenoCase = 7;
			O->restore(X_s);
			CHK(O->getAssigned().size() == N_list);
			CHK(OPT_STRING(out) == S_out && streq(Xa_defOption[O->findOption("out")].S_value, "a"));
			CHK(OPT_NUMBER(thread) == 1 && O->N_phenoCase == 2);
			// The same operand node must be back, not an equal one that was parsed anew.
			CHK(OPT_EXPR(filvariant).Xp_left == E_fv.Xp_left);
			CHK(rangeIs(Xa_defOption[O->findOption("filmaf")].X_range, 1, 0.1, 0.2, 1));
			CHK(!O->isAssigned("mistest") && !O->isAssigned("selsamp"));
			CHK(!O->isAssigned("incvariant"));
		}
		/* every text is freed once */
		O->clear();
		_exit(N_miss ? 3 : 0);
	});
	EXPECT_EQ(X_r.N_status, 0) << X_r.S_err;
}
