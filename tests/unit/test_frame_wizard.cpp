// The question wizard (--interactive), run by the start-up parse on piped
// answers: each answer becomes the option it names (also seen by the typed
// members), invalid answers are asked again with their message, an option
// given twice halts with DUPL_OPTION, and the end of input ends the
// process with status 1.
#include <gtest/gtest.h>
#include "global/option.h"
#include "global/wizard.h"
#include "childrun.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

const std::string S_fx = std::string(KORVAN_TEST_DATA) + "/plink/fx";

struct xWizardRun {
	int			N_status;
	std::string	S_err;		/* notices, fatal errors and the option dump */
	std::string	S_out;		/* the question boxes */
};

/* The value text of an assigned option, as the dump prints it */
std::string valueText(const xOption& X)
{
	char S_b[128];
	switch (X.N_type) {
	case OT_STRING: return X.S_value ? X.S_value : "";
	case OT_RANGE:
		snprintf(S_b, sizeof(S_b), "%c%g,%g%c", X.X_range.B_includeL ? '[' : '(', X.X_range.R_s,
			X.X_range.R_e, X.X_range.B_includeH ? ']' : ')');
		return S_b;
	case OT_REAL: snprintf(S_b, sizeof(S_b), "%g", X.R_value); return S_b;
	default: return std::to_string(X.N_value);
	}
}

/* Parses the arguments with the wizard reading S_answers; the child dumps
 * every assigned option as "=name=value" lines on standard error */
xWizardRun runWizard(const std::string& S_answers, std::vector<std::string> Sv_args = {})
{
	char S_tmpl[] = "/tmp/korvan_wizXXXXXX";
	int N_fd = mkstemp(S_tmpl);
	if (N_fd >= 0) close(N_fd);
	std::string S_outPath = S_tmpl;
	Sv_args.insert(Sv_args.begin(), "--interactive");
	xChildResult X = runChild([&]() {
		FILE* H_in = fmemopen((void*)S_answers.data(), S_answers.size(), "r");
		FILE* H_out = fopen(S_outPath.c_str(), "w");
		if (!H_in || !H_out) _exit(9);
		setvbuf(H_out, NULL, _IONBF, 0);
		wizardStreams(H_in, H_out);
		parseKorvanArgs({}, Sv_args);
		for (const xOption* Xp : OPTION()->getAssigned())
			fprintf(stderr, "=%s=%s\n", Xp->S_longName + 2, valueText(*Xp).c_str());
		/* the typed members were filled after the wizard */
		fprintf(stderr, "=member.bed=%s\n", OPT_STRING(bed) ? OPT_STRING(bed) : "");
	});
	std::ifstream H(S_outPath);
	std::stringstream X_s;
	X_s << H.rdbuf();
	unlink(S_outPath.c_str());
	return { X.N_status, X.S_err, X_s.str() };
}

bool has(const std::string& S_text, const std::string& S_part)
{
	return S_text.find(S_part) != std::string::npos;
}

TEST(Wizard, AnswersBecomeOptions)
{
	const struct {
		const char*					S_what;
		std::string					S_answers;
		std::vector<std::string>	Sv_want;	/* "=name=value" lines */
	} Xa[] = {
		{ "BED fileset by its prefix, nothing else", "3\n" + S_fx + "\nn\nn\n9\n",
			{ "=bed=" + S_fx + "\n", "=member.bed=" + S_fx + "\n" } },
		{ "trio simulation, score test with ML", "1\nn\nn\n1\ny\n9\n",
			{ "=simtrio=1\n", "=scoretest=1\n", "=ml=1\n" } },
		{ "independent samples: the family type is the --sim value",
			"2\n1\n100\n50\nn\nn\n9\n", { "=sim=indep\n", "=nsim=100\n", "=szvar=50\n" } },
		{ "extended families", "2\n3\n20\n30\nn\nn\n9\n", { "=sim=extended\n", "=nsim=20\n" } },
		{ "covariates; empty phenotype columns mean the default",
			"3\n" + S_fx + "\ny\ncov.txt\nAGE,SEX\n\nn\n9\n", { "=sampvar=cov.txt\n", "=cname=AGE,SEX\n" } },
		{ "MAF selected with y, MAC filtered with n, chromosomes, flags",
			"3\n" + S_fx + "\nn\ny\n1\n2\ny\n(0.01,0.5]\n1\n3\nn\n[1,5]\n1\n11\n1-3\n1\n8\n1\n12\n9\n",
			{ "=incmaf=(0.01,0.5]\n", "=filmac=[1,5]\n", "=chr=1-3\n", "=snvonly=1\n" } },
		{ "variant name lists go to the list options",
			"3\n" + S_fx + "\nn\ny\n1\n1\nn\n" + S_fx + ".bim\n1\n12\n9\n", { "=remvariant=" + S_fx + ".bim\n" } },
		{ "samples in the filter loop open the list filter",
			"3\n" + S_fx + "\nn\ny\n2\n3\nkeep.txt\n1\n12\n9\n", { "=selsamp=keep.txt\n" } },
		{ "PCA with a blank count takes the default, with covariates",
			"3\n" + S_fx + "\nn\nn\n2\nn\n\nn\n9\n", { "=pca=1\n", "=npc=5\n", "=pc2cov=1\n", "=scoretest=1\n" } },
		{ "PCA count typed, then the relatedness dialogue", "3\n" + S_fx + "\nn\nn\n2\nn\n7\nn\n7\n4\n9\n",
			{ "=npc=7\n", "=medcor=1\n" } },
		{ "all PCs", "3\n" + S_fx + "\nn\nn\n2\ny\nn\n9\n", { "=fullpca=1\n" } },
		{ "gene-level test with a size range", "3\n" + S_fx + "\nn\nn\n4\n0.1\ngenes.txt\ny\nn\ny\n10-20\n9\n",
			{ "=genetest=1\n", "=set=genes.txt\n", "=genesummary=1\n", "=imputepheno=1\n",
			  "=genesize=[10,20]\n" } },
		{ "gene-level test, family CMC, open size", "3\n" + S_fx + "\nn\nn\n4\n0.1\ng.txt\nn\ny\n0.05\n>5\n9\n",
			{ "=pedcmc=1\n", "=raremaf=0.05\n", "=genesize=(5,inf)\n" } },
		{ "alternative correlation file", "3\n" + S_fx + "\nn\nn\n7\n3\nmy.cor\n9\n", { "=cor=my.cor\n" } },
		/* the gene-gene and export dialogues, items 10 and 11 of the menu */
		{ "MDR", "3\n" + S_fx + "\nn\nn\n10\n1\n9\n",
			{ "=mdr=1\n" } },
		{ "BOOST", "3\n" + S_fx + "\nn\nn\n10\n2\n9\n", { "=boost=1\n" } },
		{ "quick epistasis and a VCF export", "3\n" + S_fx + "\nn\nn\n10\n3\n11\n4\n9\n",
			{ "=quickepi=1\n", "=makevcf=1\n" } },
		{ "binary and transposed exports", "3\n" + S_fx + "\nn\nn\n11\n2\n11\n6\n9\n",
			{ "=makebed=1\n", "=maketped=1\n" } },
	};
	for (auto& C : Xa) {
		xWizardRun X = runWizard(C.S_answers);
		EXPECT_EQ(X.N_status, 0) << C.S_what << "\n" << X.S_err;
		for (const std::string& S : C.Sv_want) EXPECT_TRUE(has(X.S_err, S)) << C.S_what << ": " << S << X.S_err;
	}
}

TEST(Wizard, InvalidAnswersAreAskedAgain)
{
	/* 0, 11 and a letter to the data type; GEN is not read; a path that
	 * does not open; "yes" in full */
	xWizardRun X = runWizard("0\n11\nx\n8\n3\n/no/such\n" + S_fx + "\nyes\nY\nnone.txt\n\n\nn\n9\n");
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_TRUE(has(X.S_out, "Error : Select one of selection\n"));
	EXPECT_TRUE(has(X.S_out, "Error : [x] is invalid integer value\n"));
	EXPECT_TRUE(has(X.S_out, "Error : [GEN file format] cannot be read by this version, select another\n"));
	EXPECT_TRUE(has(X.S_out, "Error : The answer should be 'y/Y' or 'n/N'\n"));
	EXPECT_TRUE(has(X.S_err, "Given path [/no/such] is not valid, re-enter path"));
	EXPECT_FALSE(has(X.S_err, "Given path [" + S_fx + "] is not valid"));
	EXPECT_TRUE(has(X.S_err, "=sampvar=none.txt\n"));
	EXPECT_FALSE(has(X.S_err, "=cname="));
	/* the box: 79-hyphen rules, numbered items, the prompt */
	std::string S_rule(79, '-');
	EXPECT_TRUE(has(X.S_out, S_rule + "\n*** Enter the type of data you will use\n" + S_rule +
		"\n 1 : Trio simulation\n 2 : Family simulation\n"));
	EXPECT_TRUE(has(X.S_out, "\n 10 : Dosage format\n> "));
	EXPECT_TRUE(has(X.S_out, "(y/n) > "));
}

TEST(Wizard, FailuresEndTheRun)
{
	const struct {
		const char*					S_what;
		std::string					S_answers;
		std::vector<std::string>	Sv_args;
		const char*					S_msg;
	} Xa[] = {
		{ "end of input at the first prompt", "", {}, NULL },
		{ "end of input in the middle", "3\n" + S_fx + "\nn\n", {}, NULL },
		{ "--bed on the command line and chosen again", "3\n" + S_fx + "\n", { "--bed", S_fx },
			"Option [--bed] allocated twice" },
		{ "the same filter item twice", "3\n" + S_fx + "\nn\ny\n1\n2\ny\n0.1\n1\n2\ny\n0.2\n", {},
			"allocated twice" },
		{ "a range that does not read", "3\n" + S_fx + "\nn\ny\n1\n2\ny\nabc\n", {}, "abc" },
	};
	for (auto& C : Xa) {
		xWizardRun X = runWizard(C.S_answers, C.Sv_args);
		EXPECT_EQ(X.N_status, 1) << C.S_what << "\n" << X.S_err;
		if (C.S_msg) EXPECT_TRUE(has(X.S_err, C.S_msg)) << C.S_what << "\n" << X.S_err;
		else EXPECT_FALSE(has(X.S_err, "=member.bed=")) << C.S_what;
	}
}

} // namespace
