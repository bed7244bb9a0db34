// Every option of the table that requests an analysis or an export either
// runs (status 0 and a result file a run without it does not write) or
// stops with the not-available error naming the option: a request must
// never end in silent success.
//
// The two tables below classify every entry of the option table; an
// option added to the table without being classified here fails
// EveryOptionIsClassified, so a new analysis cannot be forgotten.  Each
// request is run as the whole program would (korvanMain) in a child
// process, in a folder of its own, on the small pedigree fixture.
#include <gtest/gtest.h>
#include "global/korvan.h"
#include "global/option.h"
#include "childrun.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

namespace {

/* An option that asks for an analysis or an export: its value (NULL for a
 * boolean), further arguments it needs ("@sv/" is the sample-variable
 * fixture folder), the feature a stand-in names (NULL: the option itself;
 * a leading '!' gives a whole message instead, a leading '?' a message of
 * a run that succeeds without a result) and the fixture (0 the
 * pedigree fileset fx, 1 the sample-variable fileset sv) */
struct xRequest {
	// Long name without the leading dashes, as the classification test gets it by skipping two
	// characters of S_longName. It goes on the command line with "--" put back in front.
	const char*					S_opt;
	const char*					S_val;
	// Passed after the option and its value, one list entry per argument, so an option and its own
	// value are two entries.
	std::vector<std::string>	Sv_extra;
	// The exit status decides first how this is used. With status 0 only a '?' text is looked up,
	// and any other row is judged by the files it wrote. With another status it supplies the
	// wanted error text.
	const char*					S_expect;
	// Index into the two baseline file sets as well as the choice of fileset, so it has to be 0 or
	// 1.
	int							N_fixture;
};

// Each row becomes one run of the program. The makecov row, for example, gives the base arguments
// of the sample-variable fileset, then --makecov, then --sampvar with both paths filled in,
// --pname and --cname with their lists. The first row with fixture 1 also supplies the arguments
// of that fixture's baseline run, so a row added before it changes what the baseline reads.
const xRequest Xa_requests[] = {
	{ "prunevif", "10,5,2", {}, NULL, 0 },
	{ "prunepw", "10,5,0.5", {}, NULL, 0 },
	{ "het", NULL, {}, NULL, 0 },
	{ "hethom", NULL, {}, NULL, 0 },
	{ "density", "1000", {}, NULL, 0 },
	{ "tstv", "1000", {}, NULL, 0 },
	{ "mdr", NULL, {}, NULL, 0 },
	{ "gmdr", NULL, {}, NULL, 0 },
	{ "fuzzymdr", NULL, {}, NULL, 0 },
	{ "ldcontrast", NULL, {}, "!This function is under development!", 0 },
	{ "boost", NULL, {}, NULL, 0 },
	{ "quickepi", NULL, {}, NULL, 0 },
	{ "ld", NULL, {}, NULL, 0 },
	{ "lod", NULL, {}, "?No available nuclear family in the dataset for LoD analysis!", 0 },
	{ "tridge", NULL, {}, "?Cross-validation chose tau [", 0 },
	{ "fst", "pop", {}, "!does not contains Fst group info!", 0 },
	{ "tdt", NULL, {}, NULL, 0 },
	{ "sdt", NULL, {}, NULL, 0 },
	{ "famuniq", NULL, {}, NULL, 0 },
	{ "monotone", NULL, {}, NULL, 0 },
	{ "singleton", NULL, {}, NULL, 0 },
	{ "doubleton", NULL, {}, NULL, 0 },
	{ "fisher", NULL, {}, NULL, 0 },
	{ "trend", NULL, {}, NULL, 0 },
	{ "variantsummary", NULL, {}, NULL, 0 },
	{ "popuniq", "pop", {}, NULL, 0 },
	{ "grm", "g.txt", { "--kinship" }, "!Can't open GRM matrix input", 0 },
	{ "pca", NULL, {}, NULL, 0 },
	{ "mds", NULL, {}, NULL, 0 },
	{ "variantblup", "0.5", {}, NULL, 0 },
	{ "makecov", NULL, { "--sampvar", "@sv/traits.txt,@sv/traits2.csv", "--pname", "QT,DISEASE", "--cname", "BMI,SITE,AGE" }, NULL, 1 },
	{ "regression", NULL, {}, NULL, 0 },
	{ "freq", "blue", {}, NULL, 0 },
	{ "powercalc", NULL, { "--prevalence", "0.3", "--heri", "0.5", "--nperm", "3" }, NULL, 0 },
	{ "powercalc2", NULL, { "--prevalence", "0.3", "--heri", "0.5" }, NULL, 0 },
	{ "sxa", NULL, { "--nsamp", "10", "--kinship" }, NULL, 0 },
	{ "qls", NULL, {}, NULL, 0 },
	{ "mfqls", NULL, { "--prevalence", "0.1" }, NULL, 0 },
	{ "fqls", NULL, { "--heri", "0.5", "--prevalence", "0.1" }, NULL, 0 },
	{ "mqls", NULL, { "--heri", "0.5", "--prevalence", "0.1" }, NULL, 0 },
	{ "fastfqls", NULL, { "--heri", "0.5", "--prevalence", "0.1" }, NULL, 0 },
	{ "fastmqls", NULL, { "--heri", "0.5", "--prevalence", "0.1" }, NULL, 0 },
	{ "gemma", NULL, {}, NULL, 0 },
	{ "qtest", NULL, {}, "!Qtest is only applicable to continuous phenotype", 0 },
	{ "quintar", NULL, { "--set", "@gs/genes.txt", "--geneset", "@gs/sets.txt", "--prolambda", "10",
		"--nperm", "5" }, NULL, 0 },
	{ "proopt", NULL, { "--set", "@gs/genes.txt", "--geneset", "@gs/sets.txt", "--cv", "3", "--nperm", "5" },
		NULL, 0 },
	{ "gesca", NULL, { "--set", "@gs/genes.txt", "--geneset", "@gs/sets.txt", "--prolambda", "1",
		"--nperm", "5" }, NULL, 0 },
	{ "rvtdt", NULL, { "--set", "@gs/genes.txt", "--nperm", "20" }, NULL, 0 },
	{ "fbskat", NULL, { "--set", "@gs/genes.txt", "--nperm", "20" }, NULL, 0 },
	{ "scoretest", NULL, {}, NULL, 0 },
	{ "heritability", NULL, {}, NULL, 0 },
	{ "makeblup", NULL, {}, NULL, 0 },
	{ "genetest", NULL, { "--set", "@gs/genes.txt" }, NULL, 0 },
	{ "skato", NULL, { "--set", "@gs/genes.txt" }, "![--skat / --skato] option is not allowed when [binary phenotype, whose kernel test is --rodvel]", 0 },
	{ "corpair", NULL, {}, NULL, 0 },
	{ "makecor", "default", {}, NULL, 0 },
	{ "ext", "x.so", {}, "!External load failed [x.so]", 0 },
	{ "makeweight", NULL, {}, NULL, 0 },
	{ "impute", NULL, {}, "?variants imputed", 0 },
	{ "genesplit", NULL, { "--setconsec", "5" }, NULL, 0 },
	{ "genesummary", NULL, { "--set", "@gs/genes.txt" }, NULL, 0 },
	{ "gmapsummary", NULL, { "--set", "@gs/genes.txt", "--geneset", "@gs/sets.txt" }, NULL, 0 },
	{ "makeset", NULL, { "--setrandom", "[5,10]" }, NULL, 0 },
	{ "makeped", NULL, {}, NULL, 0 },
	{ "makebed", NULL, {}, NULL, 0 },
	{ "makeraw", NULL, {}, NULL, 0 },
	{ "makedom", NULL, {}, NULL, 0 },
	{ "makerec", NULL, {}, NULL, 0 },
	{ "makemdr", NULL, {}, NULL, 0 },
	{ "maketped", NULL, {}, NULL, 0 },
	{ "makelgen", NULL, {}, NULL, 0 },
	{ "makevcf", NULL, {}, NULL, 0 },
	{ "makebcf", NULL, {}, NULL, 0 },
	{ "makegen", NULL, {}, NULL, 0 },
	{ "makebgen", NULL, {}, NULL, 0 },
	{ "makebeagle", NULL, {}, NULL, 0 },
	{ "makemerlin", NULL, {}, NULL, 0 },
	{ "listvariant", NULL, {}, NULL, 0 },
	{ "listsample", NULL, {}, NULL, 0 },
	{ "listfounder", NULL, {}, NULL, 0 },
	{ "makepheno", NULL, {}, NULL, 0 },
	{ "miss", NULL, {}, NULL, 0 },
	{ "hwe", "all", {}, NULL, 0 },
	{ "mistest", NULL, {}, NULL, 0 },
	{ "inbreed", NULL, {}, NULL, 0 },
	{ "mendel", NULL, {}, NULL, 0 },
	{ "famsummary", NULL, {}, NULL, 0 },
	{ "ncsummary", NULL, {}, NULL, 0 },
	{ "filtreport", NULL, {}, NULL, 0 },
	{ "explore", NULL, {}, "?Welcome to the interactive shell of KORVAN.", 0 },
	{ "markercheck", NULL, { "--data", "@mk/ref" }, NULL, 0 },
};

/* Every other option: inputs, selections, filters, modifiers of an
 * analysis and settings, which need not produce anything on their own */
const char* Sa_others[] = {
	"quiet", "version", "ped", "lgen", "bed", "tped", "merge", "fam", "out", "data", "verbose", "thread", "kinship",
	"sampvar", "sampvarflag", "variantvar", "filvariant", "incvariant", "filgeno", "incgeno", "pname", "corgrm",
	"corepacts", "remsamp", "selsamp", "nasamp", "randnasamp", "remvariant", "selvariant", "remfam", "selfam",
	"filrange", "incrange", "varresize", "varwindow", "sampresize", "emcount", "aithr", "autoonly", "sexonly",
	"chr", "filmaf", "filmac", "filhwe", "filgind", "filgvar", "filnf", "filmf", "filcase", "filcontrol",
	"filmispheno", "filsample", "filgdist", "filnosex", "filmale", "filfemale", "snvonly", "indelonly",
	"incmaf", "incmac", "inchwe", "incgind", "incgvar", "incgdist", "incsample", "ml", "blup", "prevalence",
	"medcor", "imputepheno", "cname", "cor", "cordiag1", "empiall", "corpearson", "indep", "mispheno",
	"misgeno", "1case", "cact", "1sex", "mafe", "ginv", "makeflag", "bim", "founderonly", "ibs", "seed", "map",
	"specdcmp", "runas", "nostop", "x", "x2", "ignoreparent", "ignorefid", "nofid", "sepid", "noparent",
	"nosex", "nopheno", "nopos", "nogdist", "probandcol", "twincol", "cormaf", "noweight", "betaweight",
	"mafweight", "hybrid", "gsmacthr", "chrwise", "est", "weight", "nomap", "makeclgeno", "indel", "logistic",
	"sortvariant", "sortpos", "sortsample", "sortiid", "baseline", "gz", "ktau", "empktau", "makenrm",
	"nosampvarhdr", "pvalrange", "time", "phenostdize", "outmispheno", "outmisgeno", "gxecovs", "passemptyline",
	"nolmm", "gsetconsec", "set", "geneset", "setconsec", "setrandom", "nosysfeat", "fname", "makeev", "ev", "natural", "dupnaming", "acgt", "1234",
	"sepallele", "consecallele", "citation", "misparent", "sampmajor", "nospecdcmp", "species", "nodata",
	"regex", "model", "fqlsnopddt", "retestthr", "avail", "heri", "mqlsconsec", "pedcmc", "raremaf", "genemiss",
	"genesize", "skat", "skatondiv", "skatodivs", "wsum", "kbac", "kbacalpha", "kbac2side", "kbackernel",
	"mfhom", "mfhet", "asum", "makegeno", "rodvel", "pedgene", "adjf1", "adjf2", "makerodvel", "rodvelx",
	"rodvelxndiv", "rodvelxd", "qtestrange", "qtestclump", "qteststt", "qtestbetacov", "makebeta", "order",
	"top", "hmdr", "hmdrall", "hmdrprior", "prolambda", "prorange", "prothr", "promaxiter", "progenesize",
	"progsetsize", "prosingle", "propermcov", "nperm", "seqperm", "permfile", "cv", "modeltype", "ggpath",
	"makecolgeno", "dosage", "expression", "vcf", "simtrio", "nsim", "szvar", "sim", "trio", "extfam", "nsig",
	"sigmaf", "simfreq", "mafvar", "npc", "proppc", "usemf", "fullpca", "rpath", "grmalpha", "zipbgen",
	"filqual", "incqual", "filmendelfam", "incmendelfam", "filmendelsamp", "incmendelsamp", "filmendelvar",
	"incmendelvar", "lrt", "vcfqc", "phasedonly", "unphasedonly", "interactive", "check", "gxe", "beta", "rho",
	"rhopheno", "nsamp", "npheno", "noshuffle", "shuffle", "split", "mergemode", "testmatrix", "testmatfunc",
	"testmatclass", "testfunc", "longitudinal", "vt", "famvt", "ldcor", "annogene", "annorange", "annovar",
	"sep", "dsgdist", "pc2cov", "donull", "updvariant", "updchr", "updname", "updgdist", "updpos", "updgeno",
	"ref", "ldbin", "ldsize", "ldvar", "remna", "thrboost", "makeimpute", "R", "randbinpheno", "randpheno",
	"genoctrl", "usergc", "adjust", "genemdr", "variant2cov", "group", "filgenic", "filintergenic",
	"sampleorder", "variantorder", "cosi", "setoverlap", "settype", "outcact", "out1case", "incmistest",
	"filmistest", "nageno", "napheno", "ggemma", "genofield", "outphenoonly", "outnoheader", "emmax", "gxg",
	"invnorm", "forceconv", "out1234", "outacgt", "dfam", "updallele", "window", "ci", "lasso", "lassolambda",
	"lassoall", "pls", "sampleweight", "nskip", "singleparent", "bcf", "loocv", "mdrthr", "flip", "varsubset",
	"meta", "fid", "outformat", "maf", "famsplit", "setspan", "hamming", "baldingnichols", "gxgall", "gxglist",
	"gxglambda", "selgene", "remgene"
};

// The child changes its working folder before the program opens these paths, so KORVAN_TEST_DATA
// has to be an absolute path; a relative one would be looked up inside the new folder.
std::string dataPath(const char* S_rel)
{
	return std::string(KORVAN_TEST_DATA) + "/" + S_rel;
}

// Collects names only, not sizes or contents. Names starting with a dot are left out, which
// removes "." and ".." and also hidden files. A folder that cannot be opened gives an empty set,
// the same as a folder without files.
std::set<std::string> listFolder(const std::string& S_dir)
{
	std::set<std::string> Xs;
	DIR* Hp = opendir(S_dir.c_str());
	if (!Hp) return Xs;
	while (struct dirent* Xp = readdir(Hp))
		if (Xp->d_name[0] != '.') Xs.insert(Xp->d_name);
	closedir(Hp);
	return Xs;
}

/* Runs the program with the arguments in a new folder; returns the result
 * and the files it left */
xChildResult runProgram(const std::vector<std::string>& Sv_args, std::set<std::string>& Xs_files)
{
	// A writable array and not a pointer to a literal, because mkdtemp replaces the six X
	// characters in place.
	char S_dir[] = "/tmp/korvan_req_XXXXXX";
	// The status -1 matches neither the 0 nor the 1 the tests accept, so a failure to create the
	// folder shows up as a failed expectation. Xs_files is left as the caller passed it.
	if (!mkdtemp(S_dir)) return { -1, "mkdtemp failed" };
	// The folder change and the redirected input happen inside the child, so the test process
	// keeps its own working folder and input for the next request. Status 9 tells a failed setup
	// apart from the 0 and 1 expected of the program.
	xChildResult X = runChild([&]() {
		if (chdir(S_dir)) _exit(9);
		/* no request reads a terminal: the explore shell ends at once */
		if (!freopen("/dev/null", "r", stdin)) _exit(9);
		// The argument pointers taken below lead into these strings, so the list has to be
		// complete before the first pointer is stored; a later insertion could move the strings
		// and leave the pointers dangling.
		static std::vector<std::string> Sv_keep;
		// The program name takes the place of argv[0], so the real arguments begin at index 1 as
		// in a normal start.
		Sv_keep = { "korvan" };
		Sv_keep.insert(Sv_keep.end(), Sv_args.begin(), Sv_args.end());
		std::vector<char*> Sa_argv;
		for (std::string& S : Sv_keep) Sa_argv.push_back(&S[0]);
		// Ends the array as the language promises for argv. It is not part of the count, which
		// comes from Sv_keep.
		Sa_argv.push_back(NULL);
		// Ends the child with the program's status right here. Returning or calling exit would run
		// the exit handlers and static destructors copied from the test process.
		_exit(korvanMain((int)Sv_keep.size(), Sa_argv.data()));
	});
	// The listing has to come before the removal below, since the names are all that is kept of
	// the results.
	Xs_files = listFolder(S_dir);
	std::string S_rm = std::string("rm -rf ") + S_dir;
	// The empty branch takes up the return value; a folder that could not be removed does not
	// change the verdict on the request.
	if (system(S_rm.c_str())) {}
	return X;
}

std::vector<std::string> baseArgs(int N_fixture)
{
	// The output name is relative, so the results land in the child's own folder. The baseline and
	// the requests share this name and the seed, which makes their file names comparable: what
	// differs comes from the arguments added later.
	return { "--bed", dataPath(N_fixture ? "sampvar/sv" : "plink/fx"), "--out", "r", "--seed", "1" };
}

/* The further arguments with the fixture folders filled in */
void addExtra(std::vector<std::string>& Sv, const std::vector<std::string>& Sv_extra)
{
	// Taken by value because the replacement edits the string while the table stays constant. The
	// loops handle several marks in one argument: "@sv/traits.txt,@sv/traits2.csv" becomes two
	// full paths joined by the comma. They end only if the inserted path does not contain the mark
	// itself.
	for (std::string S : Sv_extra) {
		size_t N_at;
		while ((N_at = S.find("@sv/")) != std::string::npos) S.replace(N_at, 4, dataPath("sampvar/"));
		while ((N_at = S.find("@gs/")) != std::string::npos) S.replace(N_at, 4, dataPath("exports/"));
		while ((N_at = S.find("@mk/")) != std::string::npos) S.replace(N_at, 4, dataPath("markercheck/"));
		Sv.push_back(S);
	}
}

TEST(AnalysisRequests, EveryOptionIsClassified)
{
	std::set<std::string> Xs_req, Xs_oth;
	// insert reports false in second when the name is already in the set, so a name listed twice
	// within one table fails here and is printed.
	for (const xRequest& X : Xa_requests) EXPECT_TRUE(Xs_req.insert(X.S_opt).second) << "twice: " << X.S_opt;
	for (const char* S : Sa_others) EXPECT_TRUE(Xs_oth.insert(S).second) << "twice: " << S;
	std::set<std::string> Xs_table;
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++) {
		// Skips the two leading dashes of the long name to get the spelling used in the two
		// tables.
		std::string S_name = Xa_defOption[i].S_longName + 2;
		Xs_table.insert(S_name);
		bool B_req = Xs_req.count(S_name), B_oth = Xs_oth.count(S_name);
		// Exactly one of the two has to hold. A name in neither table fails as unclassified, and a
		// name in both fails as contradictory; the message tells which of the two happened.
		EXPECT_TRUE(B_req != B_oth) << "--" << S_name
			<< (B_req ? " is listed as both a request and not" : " is not classified: add it to a table here");
	}
	// The opposite direction: a name in these tables that the option table does not hold, such as
	// a misspelled or dropped option, would go unnoticed in the loop above.
	for (const std::string& S : Xs_req) EXPECT_TRUE(Xs_table.count(S)) << "no option --" << S;
	for (const std::string& S : Xs_oth) EXPECT_TRUE(Xs_table.count(S)) << "no option --" << S;
}

TEST(AnalysisRequests, EachRunsOrSaysItIsNotAvailable)
{
	// File names each fixture leaves without a request, indexed by N_fixture. Files that a plain
	// run writes anyway must not pass as the result of an analysis.
	std::set<std::string> Xa_base[2];
	for (int f = 0; f < 2; f++) {
		std::vector<std::string> Sv = baseArgs(f);
		/* The sample-variable fixture is read with the files its requests name */
		for (const xRequest& X_r : Xa_requests)
			if (f == 1 && X_r.N_fixture == 1) {
				// Adds the sample-variable arguments without the request itself, so files that
				// come from merely reading them belong to the baseline.
				addExtra(Sv, X_r.Sv_extra);
				// One row is enough; going on would append the arguments of further rows to the
				// same command line.
				break;
			}
		xChildResult X = runProgram(Sv, Xa_base[f]);
		// Stops the whole test, since without a valid baseline the comparison of files below would
		// mean nothing.
		ASSERT_EQ(X.N_status, 0) << X.S_err;
	}
	for (const xRequest& X_r : Xa_requests) {
		std::vector<std::string> Sv = baseArgs(X_r.N_fixture);
		Sv.push_back(std::string("--") + X_r.S_opt);
		// A boolean option has no value, and an empty argument in its place would reach the
		// program as an extra word.
		if (X_r.S_val) Sv.push_back(X_r.S_val);
		addExtra(Sv, X_r.Sv_extra);
		std::set<std::string> Xs_files;
		xChildResult X = runProgram(Sv, Xs_files);
		std::string S_cmd;
		for (const std::string& S : Sv) S_cmd += " " + S;
		// Applies only to a successful run. The text after the '?' has to appear in the captured
		// error output, and the files are not looked at.
		if (X.N_status == 0 && X_r.S_expect && X_r.S_expect[0] == '?') {
			/* A request that ends without a result and says why */
			EXPECT_NE(X.S_err.find(X_r.S_expect + 1), std::string::npos) << "korvan" << S_cmd << "\n" << X.S_err;
			continue;
		}
		if (X.N_status == 0) {
			bool B_new = false;
			// One name absent from the baseline is enough. A file that both runs write does not
			// count, even if its contents differ.
			for (const std::string& S : Xs_files) B_new |= !Xa_base[X_r.N_fixture].count(S);
			EXPECT_TRUE(B_new) << "korvan" << S_cmd << ": succeeded without writing a result";
			continue;
		}
		std::string S_want;
		// A '!' row wants its own text, without the mark. Otherwise the name in brackets is
		// S_expect if given, or else the option: "mdr" would want "[--mdr]". The temporary string
		// behind c_str() lives until the end of that statement, so the text has to be built in one
		// expression.
		if (X_r.S_expect && X_r.S_expect[0] == '!') S_want = X_r.S_expect + 1;
		else
			S_want = std::string("Program tried to fetch feature [") +
				(X_r.S_expect ? X_r.S_expect : (std::string("--") + X_r.S_opt).c_str()) +
				"], which is not supported in this version";
		// Any other status, such as the 9 of a failed setup, is a failure even if the wanted text
		// was printed.
		EXPECT_EQ(X.N_status, 1) << "korvan" << S_cmd << "\n" << X.S_err;
		// A substring search, so the program may print further lines around the message. The whole
		// command is shown on failure to allow running it by hand.
		EXPECT_NE(X.S_err.find(S_want), std::string::npos) << "korvan" << S_cmd << "\nwanted: " << S_want << "\n"
			<< X.S_err;
	}
}

} // namespace
