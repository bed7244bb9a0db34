// Chromosome coding for every species, PLINK numbering for human.
#include <gtest/gtest.h>
#include "utils/chrom.h"

#include <string>

using namespace PRAXEL;

struct xSpeciesCase {
	const char*	name;
	int			n_chr;
	int			n_auto;
	const char*	others[5];	/* names of the codes after the autosomes */
};

static const xSpeciesCase Xa_species[] = {
	{ "human",	26, 22, { "X", "Y", "XY", "MT", NULL } },
	{ "rice",	14, 12, { "MT", "CH", NULL } },
	{ "mouse",	22, 19, { "X", "Y", "MT", NULL } },
	{ "rat",	23, 20, { "X", "Y", "MT", NULL } },
	{ "rabbit",	24, 21, { "X", "Y", "MT", NULL } },
	{ "sheep",	29, 26, { "X", "Y", "MT", NULL } },
	{ "cow",	32, 29, { "X", "Y", "MT", NULL } },
	{ "horse",	34, 31, { "X", "Y", "MT", NULL } },
	{ "dog",	41, 38, { "X", "Y", "MT", NULL } },
	{ "pig",	21, 18, { "X", "Y", "MT", NULL } },
};

TEST(ChromosomeCoding, EverySpeciesRoundTrips)
{
	for (auto& x : Xa_species) {
		ASSERT_TRUE(setChrLayout(x.name)) << x.name;
		EXPECT_EQ(getChrLayout().N_chr, x.n_chr);
		EXPECT_EQ(getChrLayout().N_auto, x.n_auto);
		for (int c = 1; c <= x.n_auto; c++) {
			std::string S = std::to_string(c);
			EXPECT_EQ(getChr(S.c_str()), c) << x.name << " " << S;
			EXPECT_EQ(getChr(("chr" + S).c_str()), c) << x.name;
			EXPECT_EQ(getChr(("Chr" + S).c_str()), c) << x.name;
			EXPECT_EQ(getChr(("CHR" + S).c_str()), c) << x.name;
			EXPECT_EQ(std::string(getChrName2(c)), S) << x.name;
			EXPECT_EQ(getChrAuto(c), c);
		}
		int c = x.n_auto;
		for (const char* const* Sp = x.others; *Sp; Sp++) {
			c++;
			EXPECT_STREQ(getChrName2(c), *Sp) << x.name << " " << c;
			EXPECT_EQ(getChr(*Sp), c) << x.name << " " << *Sp;
			EXPECT_EQ(getChr(("chr" + std::string(*Sp)).c_str()), c) << x.name;
			EXPECT_EQ(getChr(std::to_string(c).c_str()), c) << x.name;
			EXPECT_EQ(getChrAuto(c), -1);
		}
		EXPECT_EQ(c, x.n_chr) << x.name;
		/* Beyond the layout, zero, negative, unplaced */
		for (const char* S : { "0", "chr0", "-1", "chrUn", "Un", "x", "cHr1", "", "chr",
			"Xq", "PAR" })
			EXPECT_EQ(getChr(S), -1) << x.name << " '" << S << "'";
		EXPECT_EQ(getChr(std::to_string(x.n_chr + 1).c_str()), -1) << x.name;
		for (int N : { 0, -1, x.n_chr + 1 }) EXPECT_STREQ(getChrName2(N), "Un");
		EXPECT_EQ(getChrAuto(0), -1);
	}
	setChrLayout("human");
}

TEST(ChromosomeCoding, HumanFollowsPlinkNumbering)
{
	ASSERT_TRUE(setChrLayout("Human"));
	struct { const char* text; int code; } Xa[] = {
		{ "chr1", 1 }, { "CHR22", 22 }, { "chrX", 23 }, { "X", 23 }, { "23", 23 },
		{ "chrY", 24 }, { "Y", 24 }, { "24", 24 },
		{ "XY", 25 }, { "chrXY", 25 }, { "25", 25 },
		{ "MT", 26 }, { "M", 26 }, { "chrM", 26 }, { "26", 26 },
		{ "27", -1 }, { "chrUn", -1 }, { "x", -1 }, { "0", -1 }, { "cHr1", -1 },
		{ "C", -1 },
		/* a number counts only as the whole text: a contig such as
		 * chr7_random lies on no chromosome of the layout, a number of
		 * another form names none */
		{ "chr7_random", -1 }, { "23abc", -1 }, { "6_cox_hap2", -1 }, { "17.5", -1 }, { "1e3", -1 },
		{ "chr01", 1 }, { "-3", -1 },
		/* only a whole chromosome name maps to its letter: contigs whose
		 * names begin with one lie on no chromosome */
		{ "chrY_KI270740v1_random", -1 }, { "Y_random", -1 }, { "MT_random", -1 },
		{ "chrM_x", -1 }, { "Mito", -1 }, { "MTX", -1 }, { "XYZ", -1 }, { "X_random", -1 },
		{ "Yp", -1 }, { "chrXY", 25 }, { "chrMT", 26 }, { "CHRY", 24 },
	};
	for (auto& x : Xa) EXPECT_EQ(getChr(x.text), x.code) << x.text;
	struct { int code; const char* name; } Xn[] = {
		{ 23, "X" }, { 24, "Y" }, { 25, "XY" }, { 26, "MT" }, { 0, "Un" }, { -1, "Un" },
		{ 27, "Un" }, { 1, "1" }, { 22, "22" },
	};
	for (auto& x : Xn) EXPECT_STREQ(getChrName2(x.code), x.name) << x.code;
	/* what the exports write: the code, or 0 (PLINK's unplaced code) for
	 * an unplaced variant or a contig */
	struct { int code; int out; const char* name; } Xo[] = {
		{ 1, 1, "1" }, { 23, 23, "X" }, { 26, 26, "MT" }, { 0, 0, "0" }, { -1, 0, "0" }, { 27, 0, "0" },
	};
	for (auto& x : Xo) {
		EXPECT_EQ(getChrOutCode(x.code), x.out) << x.code;
		EXPECT_STREQ(getChrOutName(x.code), x.name) << x.code;
	}
}

/* Texts a .bim may hold as its chromosome: contig names and the unplaced
 * code pass, numbers beyond the species and characters no sequence name
 * holds do not */
TEST(ChromosomeCoding, TextThatCanNameAChromosome)
{
	ASSERT_TRUE(setChrLayout("human"));
	struct { const char* text; bool ok; } Xa[] = {
		{ "1", true }, { "26", true }, { "chr26", true }, { "0", true }, { "chr0", true },
		{ "X", true }, { "chrUn_gl000220", true }, { "GL000220.1", true }, { "HLA-A*01:01", true },
		{ "-1", false }, { "chr-2", false }, { "-0", false }, { "1a", true }, { "x", true }, { "chr", true },
		{ "27", false }, { "chr27", false }, { "99999999999", false }, { "", false },
		{ "2,3", false }, { "a b", false }, { "*1", false }, { "=1", false }, { "1\x7f", false },
		{ "\xc3\xa9", false }, { "(1)", false }, { "\"1\"", false }, { "a\\b", false },
		/* numbers that are no whole code, against names that begin with digits */
		{ "17.5", false }, { "1e3", false }, { "chr1e3", false }, { "0x1A", false }, { "+5", false },
		{ "-1.5", false }, { ".5", false }, { "1.", false },
		{ "1_random", true }, { "chr6_cox_hap2", true }, { "1e", true }, { "1.2.3", true },
	};
	for (auto& x : Xa) EXPECT_EQ(isChrText(x.text), x.ok) << "'" << x.text << "'";
	const char* S_why = NULL;
	EXPECT_FALSE(isChrText("27", &S_why));
	EXPECT_NE(std::string(S_why).find("beyond the chromosome codes"), std::string::npos);
	EXPECT_FALSE(isChrText("2,3", &S_why));
	EXPECT_NE(std::string(S_why).find("no sequence name may hold"), std::string::npos);
	EXPECT_FALSE(isChrText("-1", &S_why));
	EXPECT_NE(std::string(S_why).find("negative number"), std::string::npos);
	EXPECT_FALSE(isChrText("17.5", &S_why));
	EXPECT_NE(std::string(S_why).find("no whole chromosome code"), std::string::npos);
	/* a larger layout knows 27 */
	ASSERT_TRUE(setChrLayout("dog"));
	EXPECT_TRUE(isChrText("27"));
	EXPECT_FALSE(isChrText("42"));
	setChrLayout("human");
}

TEST(ChromosomeCoding, UnknownSpeciesMapsNothing)
{
	EXPECT_FALSE(setChrLayout("unicorn"));
	EXPECT_EQ(getChr("1"), -1);
	EXPECT_EQ(getChr("X"), -1);
	EXPECT_STREQ(getChrName2(1), "Un");
	setChrLayout("rice");
	EXPECT_EQ(getChr("M"), 13);
	EXPECT_EQ(getChr("C"), 14);
	EXPECT_EQ(getChr("CH"), 14);
	EXPECT_EQ(getChr("Chloro"), -1);
	EXPECT_EQ(getChr("X"), -1);
	setChrLayout(NULL);
	EXPECT_EQ(getChr("X"), 23);
}

TEST(ChromosomeCoding, AutosomeOfText)
{
	setChrLayout("human");
	EXPECT_EQ(getChrAuto("7"), 7);
	EXPECT_EQ(getChrAuto("22"), 22);
	EXPECT_EQ(getChrAuto("X"), -1);
	EXPECT_EQ(getChrAuto("23"), -1);
	EXPECT_EQ(getChrAuto("0"), -1);
	EXPECT_EQ(getChrAuto("MT"), -1);
	EXPECT_EXIT(getChrAuto("chr7"), ::testing::ExitedWithCode(1),
		"Invalid chromosome definition \\[chr7\\]");
}

TEST(ChromosomeCoding, PartialSequence)
{
	char S_out[16];
	struct { int from, to; const char* out; } Xa[] = {
		{ 1, 3, "CGT" }, { 3, 1, "ACG" }, { 2, 2, "C" }, { 0, 4, "ACGTN" }, { 4, 0, "NACGT" },
	};
	for (auto& x : Xa) {
		EXPECT_EQ(getPartialSeq("ACGTN", x.from, x.to, S_out), 1);
		EXPECT_STREQ(S_out, x.out) << x.from << ".." << x.to;
	}
	/* A base without a complement ends the text */
	getPartialSeq("ACRGT", 4, 0, S_out);
	EXPECT_STREQ(S_out, "AC");
	EXPECT_EQ(Ta_compBase[(unsigned char)'A'], 'T');
	EXPECT_EQ(Ta_compBase[(unsigned char)'G'], 'C');
	EXPECT_EQ(Ta_compBase[(unsigned char)'a'], 0);
	EXPECT_EQ(Ta_compBase[0xff], 0);
}
