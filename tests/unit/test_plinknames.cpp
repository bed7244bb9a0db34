// The table of PLINK, GEMMA and GCTA option names: every row names options
// the option table has, a peer name KORVAN does not read otherwise, a page
// and section of the documentation that exist, and a line of
// docs/from-plink.md; the answer is built from the values given after the
// name.
#include <gtest/gtest.h>
#include "global/option.h"
#include "global/plinknames.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

using namespace PRAXEL;

namespace {

std::string sourceRoot()
{
	return std::string(KORVAN_TEST_DATA) + "/../..";
}

std::string readFile(const std::string& S_path)
{
	std::ifstream C_in(S_path);
	std::stringstream C_s;
	C_s << C_in.rdbuf();
	return C_s.str();
}

/* Whether a token is a name of the option table (long name, alias or
 * short name), as the command line matches it */
bool korvanName(const std::string& S_tok)
{
	for (uint32_t i = 0; i < KORVAN_NOPTION; i++)
		for (const char* S : { Xa_defOption[i].S_longName, Xa_defOption[i].S_alias, Xa_defOption[i].S_alias2,
				Xa_defOption[i].S_shortName })
			if (S && S_tok == S) return true;
	return false;
}

/* Every word "--name" of a text */
std::vector<std::string> optionWords(const std::string& S)
{
	std::vector<std::string> Sa;
	for (size_t i = 0; i + 2 < S.size(); i++) {
		if (S[i] != '-' || S[i + 1] != '-' || (i && (isalnum((unsigned char)S[i - 1]) || S[i - 1] == '-'))) continue;
		size_t j = i + 2;
		while (j < S.size() && (isalnum((unsigned char)S[j]) || S[j] == '-')) j++;
		if (j > i + 2) Sa.push_back(S.substr(i, j - i));
		i = j - 1;
	}
	return Sa;
}

} // namespace

TEST(PlinkNames, EveryRowNamesRealOptionsAndDocs)
{
	size_t N = 0;
	const xPlinkName* Xa = plinkNames(N);
	ASSERT_GT(N, 40u);
	const std::string S_page = readFile(sourceRoot() + "/docs/from-plink.md");
	ASSERT_FALSE(S_page.empty()) << "docs/from-plink.md is missing";
	for (size_t r = 0; r < N; r++) {
		const xPlinkName& X = Xa[r];
		std::string S_peer, S_korvan;
		plinkExample(X, S_peer, S_korvan);
		SCOPED_TRACE(S_peer);
		/* the peer's name is no KORVAN name, or the row would never be
		 * reached (the rows of a name KORVAN has too say so) */
		std::string S_name = S_peer.substr(0, S_peer.find(' '));
		EXPECT_EQ(korvanName(S_name), X.B_known) << S_name;
		/* every KORVAN option the row names is one of the table */
		for (const char* S : { X.S_korvan, X.S_note }) {
			if (!S) continue;
			for (const std::string& S_w : optionWords(S))
				EXPECT_TRUE(korvanName(S_w)) << S_w << " in [" << S << "]";
		}
		/* its page, with the section as a heading */
		const std::string S_doc = readFile(sourceRoot() + "/" + X.S_page);
		EXPECT_FALSE(S_doc.empty()) << X.S_page;
		if (X.S_section) {
			EXPECT_NE(S_doc.find(std::string("## ") + X.S_section + "\n"), std::string::npos)
				<< X.S_page << " has no section \"" << X.S_section << "\"";
		}
		/* the line of docs/from-plink.md that lists it */
		std::string S_line = "| " + std::string(X.S_prog) + " | `" + S_peer + "` | ";
		size_t N_at = S_page.find(S_line);
		EXPECT_NE(N_at, std::string::npos) << "docs/from-plink.md lacks the row " << S_line;
		if (N_at != std::string::npos && X.S_korvan[0] && strcmp(X.S_korvan, "an export option")) {
			std::string S_rest = S_page.substr(N_at, S_page.find('\n', N_at) - N_at);
			for (const std::string& S_w : optionWords(S_korvan))
				EXPECT_NE(S_rest.find(S_w), std::string::npos) << "docs/from-plink.md row " << S_line << " lacks " << S_w;
		}
	}
}

/* The answer: the values after the name (up to the next option name, a
 * negative number being a value), the row a value picks, the example
 * where the values do not fit, and nothing for a name of KORVAN's given
 * a value of KORVAN's kind */
TEST(PlinkNames, AnswerReadsTheValuesGiven)
{
	const struct { std::vector<const char*> Sa_tok; const char* S_want; } Xa_case[] = {
		{ { "--indep-pairwise", "200", "50", "0.1", "--out", "x" },
			"PLINK's --indep-pairwise 200 50 0.1 is --prunepw 200,50,0.1 in KORVAN (its values joined by commas; "
			"PREFIX.prune.in.lst lists the kept variants, which the run goes on with; docs/marker-ld.md, "
			"\"Which variant of a pair pruning drops\")" },
		/* a window in kilobases is no count: the form of PLINK's example */
		{ { "--indep-pairwise", "50kb", "5", "0.2" }, "PLINK's --indep-pairwise 50 5 0.2 is --prunepw 50,5,0.2 in KORVAN" },
		{ { "--indep-pairwise", "50", "5" }, "PLINK's --indep-pairwise 50 5 0.2 is --prunepw 50,5,0.2 in KORVAN" },
		{ { "--extract", "my.snps" }, "PLINK's --extract my.snps is --selvariant my.snps in KORVAN (a file of variant names" },
		{ { "--extract", "range", "r.txt" }, "PLINK's --extract range r.txt is --incrange r.txt in KORVAN" },
		{ { "--EXCLUDE", "range", "r.txt" }, "PLINK's --exclude range r.txt is --filrange r.txt in KORVAN" },
		{ { "--extract", "--out", "x" }, "PLINK's --extract snps.txt is --selvariant snps.txt in KORVAN" },
		{ { "--covar", "c.txt" }, "PLINK's --covar c.txt is --sampvar c.txt in KORVAN (its covariates named with --cname; "
			"with a phenotype file, --sampvar pheno.txt,c.txt; docs/input.md, \"Sample-variable files (`--sampvar`)\")" },
		{ { "--glm", "hide-covar", "firth" }, "PLINK's --glm is --regression in KORVAN (" },
		{ { "--recode", "12", "transpose" }, "PLINK's --recode transpose is --maketped in KORVAN (docs/exports.md)" },
		{ { "--recode", "vcf", "bgz" }, "PLINK's --recode vcf is --makevcf in KORVAN" },
		{ { "--recode", "AD" }, "PLINK's --recode is --makeped in KORVAN (the .ped and .map; by PLINK's format:" },
		{ { "--export", "bgen-1.1" }, "PLINK's --export bgen-1.1 is --makebgen in KORVAN (docs/exports.md)" },
		{ { "--export" }, "PLINK's --export is an export option in KORVAN (by PLINK's format: ped --makeped," },
		{ { "--missing-phenotype", "-99" }, "PLINK's --missing-phenotype -99 is --mispheno -99 in KORVAN (docs/input.md)" },
		{ { "--geno", "0.02" }, "PLINK's --geno 0.02 is --filgvar \"<0.98\" in KORVAN (a genotyping rate, 1 minus PLINK's "
			"missing rate; docs/selection-qc.md, \"From PLINK\")" },
		{ { "--geno", "2" }, "PLINK's --geno 0.05 is --filgvar \"<0.95\" in KORVAN" },
		{ { "--mac", "3" }, "PLINK's --mac 3 is --filmac \"<3\" in KORVAN" },
		{ { "--allow-no-sex" }, "PLINK's --allow-no-sex needs no option in KORVAN (a sample of unknown sex keeps its "
			"phenotype" },
		{ { "-bfile", "mouse_hs1940" }, "GEMMA's -bfile mouse_hs1940 is --bed mouse_hs1940 in KORVAN (docs/input.md)" },
		{ { "-lmm", "1" }, "GEMMA's -lmm 1 is --gemma in KORVAN (" },
		{ { "--1" }, "PLINK's --1 is --1case in KORVAN" },
		/* KORVAN's --maf and --hwe: only a PLINK value is answered */
		{ { "--maf", "0.01" }, "PLINK's --maf 0.01 is --filmaf \"<0.01\" in KORVAN (docs/selection-qc.md, \"From PLINK\")" },
		{ { "--maf", "freqs.txt" }, "" },
		{ { "--hwe", "all" }, "" },
		/* a number, or no name of the table */
		{ { "-1" }, "" },
		{ { "--within", "clusters.txt" }, "" },
		{ { "extract" }, "" },
	};
	for (const auto& X : Xa_case) {
		std::string S_got = plinkNameHint(X.Sa_tok[0], X.Sa_tok.data() + 1, X.Sa_tok.size() - 1);
		if (!X.S_want[0]) EXPECT_EQ(S_got, "") << X.Sa_tok[0];
		else EXPECT_EQ(S_got.compare(0, strlen(X.S_want), X.S_want), 0) << S_got << "\nexpected to begin with\n" << X.S_want;
	}
	/* the one-value form of the readers of --maf and --hwe */
	EXPECT_EQ(plinkSpelling("hwe", "1e-6"), "PLINK's --hwe 1e-6 is --filhwe \"<1e-6\" in KORVAN (docs/selection-qc.md, "
		"\"From PLINK\")");
	EXPECT_EQ(plinkSpelling("maf", NULL), "");
}
