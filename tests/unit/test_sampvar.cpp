// Sample-variable files: the line splitter, the number test, and the whole
// loader (header scan, --pname/--cname/--fname selection, both passes and
// the interpretation) on the fixture files of tests/data/sampvar and on
// small files written per case.
//
// Every load runs in a child process (childrun.h): the child parses one
// command line, builds a dataset of the fixture's eight samples, runs
// loadSampVar and prints what the dataset then holds as lines beginning
// with "@@"; the parent compares those lines, or the exit status and the
// fatal message of a failing case.
#include <gtest/gtest.h>
#include "input/sampvar.h"
#include "global/io.h"
#include "global/option.h"
#include "global/common.h"
#include "childrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

const std::string S_data = std::string(KORVAN_TEST_DATA) + "/sampvar/";

/*
 * Line splitter and number test
 */

struct xSplitCase {
	const char*					S_line;
	char						B_commaIn;
	std::vector<std::string>	Sa_expect;
	char						B_commaOut;
};

TEST(SampVarSplit, FieldsAndSeparatorState)
{
	const xSplitCase Xa[] = {
		{ "F1 P1 1.5\n", 0, { "F1", "P1", "1.5" }, 0 },
		{ "F1\tP1  2\r\n", 0, { "F1", "P1", "2" }, 0 },
		{ "  F1 P1\n", 0, { "F1", "P1" }, 0 },
		/* a lone first field switches the file to commas */
		{ "FID,IID,BMI,AGE\n", 0, { "FID", "IID", "BMI", "AGE" }, 1 },
		/* blanks after commas matter only once the file is in comma form */
		{ "F1, P1, 2\r\n", 0, { "F1,", "P1,", "2" }, 0 },
		{ "F1, P1, 2\r\n", 1, { "F1", "P1", "2" }, 1 },
		/* two commas in a row enclose an empty field */
		{ "a,,b\n", 0, { "a", "", "b" }, 1 },
		{ "a b,c\n", 0, { "a", "b,c" }, 0 },
		{ "a b,c\n", 1, { "a", "b", "c" }, 1 },
		{ "a,b,\n", 1, { "a", "b" }, 1 },
		{ "alone\n", 0, { "alone" }, 1 },
		{ "\n", 0, { "" }, 1 },
		{ "", 1, { "" }, 1 },
	};
	for (const xSplitCase& X : Xa) {
		std::string S_buf = X.S_line;
		std::vector<char> Sa_buf(S_buf.begin(), S_buf.end());
		Sa_buf.push_back('\0');
		char B_comma = X.B_commaIn;
		std::vector<char*> Sa_f;
		svSplitLine(Sa_buf.data(), B_comma, Sa_f);
		std::vector<std::string> Sa_got(Sa_f.begin(), Sa_f.end());
		EXPECT_EQ(Sa_got, X.Sa_expect) << "line [" << X.S_line << "]";
		EXPECT_EQ(B_comma, X.B_commaOut) << "line [" << X.S_line << "]";
	}
}

TEST(SampVarSplit, NumberTest)
{
	const struct { const char* S; bool B; double R; } Xa[] = {
		{ "1.5", true, 1.5 }, { "-9", true, -9 }, { "-9.0", true, -9 }, { "1e3", true, 1000 },
		{ "+2", true, 2 }, { "0", true, 0 }, { ".5", true, 0.5 },
		{ "abc", false, 0 }, { "", false, 0 }, { "-", false, 0 }, { ".", false, 0 },
		{ "1.5x", false, 0 }, { "NA", false, 0 }, { "nan", false, 0 }, { "inf", false, 0 },
		{ "12a", false, 0 }, { "e5", false, 0 },
		/* beyond the range of a real number, and below it */
		{ "1e999", false, 0 }, { "-1e400", false, 0 }, { "1e-400", true, 0 }, { "2.5e-310", true, 2.5e-310 },
		{ "1e300", true, 1e300 },
	};
	for (auto& X : Xa) {
		double R = -1;
		EXPECT_EQ(svIsNumber(X.S, &R), X.B) << X.S;
		if (X.B) {
			EXPECT_EQ(R, X.R) << X.S;
		}
	}
}

/*
 * The loader
 */

/* The eight samples of the fixture fileset */
class cSvIO : public cIO
{
public:
	cSvIO()
	{
		static const char* Sa[][3] = {
			{ "F1", "P1", "1" }, { "F1", "M1", "2" }, { "F1", "C1", "1" }, { "F1", "C2", "2" },
			{ "F2", "D1", "2" }, { "F2", "D2", "1" }, { "F3", "E1", "-9" }, { "F3", "E2", "1" },
		};
		for (auto& X : Sa) {
			xSample& X_s = Xm_sampleReg[sampleKey(X[0], X[1])];
			X_s.S_FIID = X[0];
			X_s.S_IID = X[1];
			X_s.N_sex = (int8_t)atoi(X[2]);
			X_s.B_isAssigned = 1;
			X_s.B_isMissing = 0;
			X_s.N_idx = (int32_t)Xa_sample.size();
			Xa_sample.push_back(&X_s);
			Ba_filtSamp.push_back(0);
		}
		N_sample = N_sampOrig = (uint32_t)Xa_sample.size();
		_initMemories(1);
	}
	const char* getFormat() { return "test.sampvar"; }

	/* Leaves a sample without a data row (as a reader's left-out sample) */
	void dropData(const char* S_iid)
	{
		for (xSample* Xp : Xa_sample)
			if (Xp->S_IID == S_iid) Xp->B_isMissing = 1;
	}

	void dump()
	{
		auto H_row = [&](const double* Ra, uint32_t N) {
			std::string S;
			char S_b[64];
			for (uint32_t i = 0; i < N; i++) {
				snprintf(S_b, sizeof(S_b), "%s%g", i ? "," : "", Ra[i]);
				S += S_b;
			}
			return S;
		};
		std::string S_names;
		for (uint32_t p = 0; p < Xa_phenoInfo.size(); p++)
			S_names += (p ? "," : "") + Xa_phenoInfo[p].S_name;
		fprintf(stderr, "@@PHENONAMES %s\n", S_names.c_str());
		for (uint32_t p = 0; p < N_pheno; p++)
			fprintf(stderr, "@@PHENO %s %s %s\n", p < Xa_phenoInfo.size() ? Xa_phenoInfo[p].S_name.c_str() : "-",
				Ba_isContPheno[p] ? "cont" : "bin", H_row(Ra_pheno[p], N_sample).c_str());
		S_names.clear();
		for (uint32_t k = 0; k < Xa_covInfo.size(); k++) S_names += (k ? "," : "") + Xa_covInfo[k].S_name;
		fprintf(stderr, "@@COVNAMES %s\n", S_names.c_str());
		for (uint32_t k = 0; k < N_covar; k++) {
			const _xCovar& X_c = Xa_covInfo[k];
			fprintf(stderr, "@@COV %s %s %s\n", X_c.S_name.c_str(), X_c.N_type == 2 ? "factor" : "real",
				H_row(Ra_cov[X_c.N_rowIdx], N_sample).c_str());
		}
		std::string S;
		for (uint32_t g = 0; g < N_gxe; g++) {
			S += (g ? "," : "") + std::to_string(Ia_gxeIdx[g]);
			if (Ra_gxe[g] != Ra_cov[Ia_gxeIdx[g]]) S += "(bad)";
		}
		fprintf(stderr, "@@GXE %d %s\n", (int)N_gxe, S.c_str());
		S.clear();
		for (xSample* Xp : Xa_sample) S += std::to_string((int)Xp->N_grpTwin);
		fprintf(stderr, "@@TWIN %d %s\n", (int)N_twin, S.c_str());
		S.clear();
		for (xSample* Xp : Xa_sample) S += std::to_string((int)Xp->B_isProband);
		fprintf(stderr, "@@PROBAND %d %s\n", (int)B_probandAvail, S.c_str());
		S.clear();
		for (xSample* Xp : Xa_sample) S += (S.empty() ? "" : ",") + std::to_string(Xp->N_grpPop);
		std::string S_g;
		for (size_t g = 0; g < Sa_popGroups.size(); g++) S_g += (g ? "," : "") + Sa_popGroups[g];
		fprintf(stderr, "@@POP %s %s\n", S_g.c_str(), S.c_str());
		S.clear();
		for (char B : Ba_filtSamp) S += B ? "1" : "0";
		fprintf(stderr, "@@FILT %d %s\n", (int)N_filtSample, S.c_str());
		if (V_sampWeight.size())
			fprintf(stderr, "@@WEIGHT %s\n", H_row(V_sampWeight.get(), V_sampWeight.size()).c_str());
		fprintf(stderr, "@@COUNT %d %d\n", (int)N_sampVarSample, (int)Sv_sampVarNames.size());
	}
};

void parseArgs(const std::vector<std::string>& Sv_args)
{
	parseKorvanArgs({ "--quiet" }, Sv_args);
}

/* Scratch folder for written files and the output prefix */
class SampVarTest : public ::testing::Test
{
protected:
	std::string	S_dir;
	void SetUp() override
	{
		char S_tmpl[] = "/tmp/korvan_svXXXXXX";
		ASSERT_NE(mkdtemp(S_tmpl), nullptr);
		S_dir = S_tmpl;
	}
	void TearDown() override
	{
		std::string S_cmd = "rm -rf '" + S_dir + "'";
		if (system(S_cmd.c_str())) {}
	}
	/* Writes a file in the scratch folder; returns its path */
	std::string file(const std::string& S_name, const std::string& S_text)
	{
		std::string S_p = S_dir + "/" + S_name;
		std::ofstream(S_p, std::ios::binary) << S_text;
		return S_p;
	}
	/* Runs a load; H_prep may change the dataset first */
	xChildResult load(std::vector<std::string> Sv_args, void (*H_prep)(cSvIO&) = NULL)
	{
		Sv_args.push_back("--out");
		Sv_args.push_back(S_dir + "/res");
		return runChild([&]() {
			parseArgs(Sv_args);
			cSvIO C_io;
			if (H_prep) H_prep(C_io);
			loadSampVar(&C_io);
			C_io.dump();
		});
	}
	static std::vector<std::string> dumpLines(const xChildResult& X)
	{
		std::vector<std::string> Sa;
		std::istringstream C_in(X.S_err);
		std::string S;
		while (std::getline(C_in, S))
			if (!S.compare(0, 2, "@@")) Sa.push_back(S);
		return Sa;
	}
	/* Every expected line is among the dump lines */
	static void expectLines(const xChildResult& X, const std::vector<std::string>& Sa_exp,
		const std::string& S_case)
	{
		ASSERT_EQ(X.N_status, 0) << S_case << "\n" << X.S_err;
		std::vector<std::string> Sa_got = dumpLines(X);
		for (const std::string& S : Sa_exp) {
			bool B_found = false;
			for (const std::string& S_g : Sa_got) if (S_g == S) B_found = true;
			EXPECT_TRUE(B_found) << S_case << ": no line [" << S << "] in\n" << X.S_err;
		}
	}
	static void expectHalt(const xChildResult& X, const std::string& S_msg, const std::string& S_case)
	{
		EXPECT_EQ(X.N_status, 1) << S_case << "\n" << X.S_err;
		EXPECT_NE(X.S_err.find(S_msg), std::string::npos) << S_case << ": no [" << S_msg << "] in\n" << X.S_err;
	}
};

std::string bothFiles() { return S_data + "traits.txt," + S_data + "traits2.csv"; }

/* The fixture read in full: two phenotypes and the three covariates */
TEST_F(SampVarTest, FixtureBothFiles)
{
	xChildResult X = load({ "--sampvar", bothFiles(), "--pname", "QT,DISEASE", "--cname", "BMI,SITE,AGE" });
	expectLines(X, {
		"@@PHENONAMES QT,DISEASE",
		/* E2 has no line in traits.txt: missing; DISEASE holds only the
		 * case and control codes, so it stays dichotomous */
		"@@PHENO QT cont 1.5,2.25,-9,0.5,3,-1.25,0.75,-9",
		"@@PHENO DISEASE bin 1,2,2,1,-9,1,2,-9",
		/* SITE: levels north, south, east; baseline east (text order) */
		"@@COVNAMES BMI,SITE=north,SITE=south,AGE",
		"@@COV BMI real 22.5,-9,30.1,27,24,19.5,26,-9",
		"@@COV SITE=north factor 1,0,1,0,0,1,-9,-9",
		"@@COV SITE=south factor 0,1,0,0,1,0,-9,-9",
		"@@COV AGE real 40,38,10,10,55,57,33,35",
		"@@GXE 0 ",
		"@@TWIN 1 00110000",
		"@@PROBAND 0 00000000",
		"@@POP A,B,C 0,0,0,0,1,1,2,2",
		"@@FILT 0 00000000",
		"@@COUNT 8 8",
	}, "both files");
	EXPECT_NE(X.S_err.find("Sample [X9::NOPE] in [" + S_data + "traits.txt] is not exists in the dataset"),
		std::string::npos);
	EXPECT_NE(X.S_err.find("Covariate [SITE] have type [FACTOR] with 3 levels (Baseline east)"), std::string::npos);
	EXPECT_NE(X.S_err.find("2 phenotype(s) and 3 covariate(s) selected"), std::string::npos);
}

/* --pname and --cname selections and the columns they give */
TEST_F(SampVarTest, SelectionTable)
{
	struct xCase {
		std::vector<std::string>	Sv_args;
		std::vector<std::string>	Sa_expect;
	};
	/* Phenotypes over two all-numeric files */
	std::string S_rows[8] = { "F1 P1", "F1 M1", "F1 C1", "F1 C2", "F2 D1", "F2 D2", "F3 E1", "F3 E2" };
	std::string S_a = "FID IID A B C D\n", S_b = "FID,IID,E,TWIN\n";
	for (int i = 0; i < 8; i++) {
		S_a += S_rows[i] + " 1 2 3 4\n";
		S_b += S_rows[i].replace(2, 1, ",") + ",5,0\n";
	}
	std::string S_num = file("pa.txt", S_a) + "," + file("pb.csv", S_b);
	const std::vector<xCase> Xa_p = {
		/* every ordinary column (TWIN is special) */
		{ { "--pname", "*" }, { "@@PHENONAMES A,B,C,D,E" } },
		/* given without a value, --pname is "*" */
		{ { "--pname" }, { "@@PHENONAMES A,B,C,D,E" } },
		{ { "--pname", "A-C" }, { "@@PHENONAMES A,B,C", "@@PHENO C cont 3,3,3,3,3,3,3,3" } },
		{ { "--pname", "C-A" }, { "@@PHENONAMES C,B,A" } },
		{ { "--pname", "E,A" }, { "@@PHENONAMES E,A" } },
		/* an item with '+' naming no column selects nothing */
		{ { "--pname", "A,X+Y" }, { "@@PHENONAMES A" } },
	};
	for (const xCase& X_c : Xa_p) {
		std::vector<std::string> Sv = { "--sampvar", S_num };
		Sv.insert(Sv.end(), X_c.Sv_args.begin(), X_c.Sv_args.end());
		expectLines(load(Sv), X_c.Sa_expect, X_c.Sv_args.back());
	}
	const std::vector<xCase> Xa = {
		/* without --pname the genotype input's phenotype stays */
		{ { "--cname", "AGE" }, { "@@PHENONAMES ", "@@PHENO - bin -9,-9,-9,-9,-9,-9,-9,-9" } },
		/* derived terms take the rows after the plain ones */
		{ { "--cname", "BMI*AGE,AGE,AGE^2" },
			{ "@@COVNAMES AGE,BMI*AGE,AGE^2", "@@COV AGE real 40,38,10,10,55,57,33,35",
			  "@@COV BMI*AGE real 900,-9,301,270,1320,1111.5,858,-9",
			  "@@COV AGE^2 real 1600,1444,100,100,3025,3249,1089,1225" } },
		/* with a factor the rows follow the list order */
		{ { "--cname", "SITE,BMI*AGE,AGE" }, { "@@COVNAMES SITE=north,SITE=south,BMI*AGE,AGE" } },
		{ { "--cname", "QT-BMI" }, { "@@COVNAMES QT,DISEASE,BMI" } },
		{ { "--cname", "*" },
			{ "@@COVNAMES QT,DISEASE,BMI,SITE=north,SITE=south,AGE,SMOKE" } },
		/* --fname under "*" makes its column a factor */
		{ { "--cname", "*", "--fname", "SMOKE" },
			{ "@@COVNAMES QT,DISEASE,BMI,SITE=north,SITE=south,AGE,SMOKE=1",
			  "@@COV SMOKE=1 factor 0,1,0,-9,1,0,1,0" } },
		{ { "--fname", "SMOKE,DISEASE" },
			{ "@@COVNAMES SMOKE=1,DISEASE=2", "@@COV DISEASE=2 factor 0,1,1,0,-9,0,1,-9" } },
		{ { "--cname", "SITE", "--baseline", "SITE=south" },
			{ "@@COVNAMES SITE=east,SITE=north", "@@COV SITE=east factor 0,0,0,1,0,0,-9,-9" } },
		{ { "--cname", "!SMOKE" }, { "@@COV !SMOKE real 1,0,1,-9,0,1,0,1" } },
		/* sex: 0 male, 1 female, -9 unknown */
		{ { "--cname", "SEX,AGE" },
			{ "@@COVNAMES SEX,AGE", "@@COV SEX real 0,1,0,1,1,0,-9,0" } },
		/* a special column also serves as a selected covariate */
		{ { "--fname", "POP_GROUP" },
			{ "@@COVNAMES POP_GROUP=B,POP_GROUP=C", "@@POP A,B,C 0,0,0,0,1,1,2,2" } },
		{ { "--cname", "BMI,AGE", "--gxecovs", "AGE" }, { "@@GXE 1 1" } },
		{ { "--cname", "QT-BMI,AGE", "--gxecovs", "DISEASE-AGE,QT" }, { "@@GXE 4 1,2,3,0" } },
		{ { "--cname", "SITE,AGE", "--gxecovs", "SITE=south" }, { "@@GXE 1 1" } },
		{ { "--cname", "BMI,AGE", "--gxe" }, { "@@GXE 2 0,1" } },
	};
	for (const xCase& X_c : Xa) {
		std::vector<std::string> Sv = { "--sampvar", bothFiles() };
		Sv.insert(Sv.end(), X_c.Sv_args.begin(), X_c.Sv_args.end());
		std::string S_case;
		for (const std::string& S : X_c.Sv_args) S_case += S + " ";
		expectLines(load(Sv), X_c.Sa_expect, S_case);
	}
}

/* Selections and baselines that stop the run */
TEST_F(SampVarTest, SelectionErrors)
{
	const std::vector<std::pair<std::vector<std::string>, std::string>> Xa = {
		{ { "--pname", "QT,QT" }, "Column [QT] in [" + S_data + "traits.txt] assigned twice in --pname!" },
		{ { "--pname", "QT-AGE" }, "Phenotype [QT] in [" + S_data + "traits.txt] but [AGE] in [" + S_data +
			"traits2.csv], both file must be match!" },
		{ { "--pname", "QT-" }, "Phenotype [QT-] was not found on sample variable file" },
		{ { "--pname", "NO-QT" }, "Phenotype [NO-QT] recognized ranged type, but first one is does not exists" },
		{ { "--pname", "QT-NO" }, "Phenotype [QT-NO] recognized ranged type, but second one is does not exists" },
		{ { "--pname", "NOPE" }, "Phenotype [NOPE] was not found on altpheno file" },
		{ { "--cname", "AGE,AGE" }, "Column [AGE] in alternative phenotype assigned twice in --cname!" },
		{ { "--cname", "AGE-QT" }, "both file must be match!" },
		{ { "--cname", "-AGE" }, "Covariate [-AGE] was not found on altpheno file" },
		{ { "--cname", "AGE^-1" }, "Covariate [AGE^-1] recognized ranged type, but first one does not exists" },
		{ { "--cname", "AGE^x" }, "Covariate [AGE^x] was not found on alternative phenotype list" },
		{ { "--cname", "NOPE^2" }, "Covariate [NOPE^2] was not found on alternative phenotype list" },
		{ { "--cname", "AGE*NOPE" }, "Covariate [AGE*NOPE] was not found on alternative phenotype list" },
		{ { "--cname", "!NOPE" }, "Covariate [!NOPE] was not found on alternative phenotype list" },
		{ { "--cname", "NOPE" }, "Covariate [NOPE] was not found on alternative phenotype list" },
		{ { "--cname", "SITE*AGE,SITE" }, "Covariate [SITE] is factor, so [SITE*AGE] cannot be applied" },
		{ { "--cname", "!AGE" }, "More than two value found for column [!AGE] in [" + S_data +
			"traits2.csv], ! operator cannot be applied" },
		{ { "--cname", "AGE", "--baseline", "AGE" }, "--baseline error, should formatted as column=baseline_value" },
		{ { "--cname", "AGE", "--baseline", "BMI=1" }, "--baseline error, column [BMI] is not assigned in --cname" },
		{ { "--cname", "AGE", "--baseline", "AGE=10" },
			"Covariate [AGE] recognized as real number, but --baseline has assigned to determine baseline value" },
		{ { "--cname", "SITE", "--baseline", "SITE=west" },
			"--baseline value [west] for covariate column [SITE] not found in the possible values of covariates" },
		{ { "--cname", "AGE", "--gxecovs", "BMI" },
			"Column name [BMI] in --gxecovs does not exists in the column names from --cname" },
		{ { "--fst", "A", "--popuniq", "B" }, "[--fst] option and [--popuniq] option are mutually exclusive!" },
	};
	for (auto& X_c : Xa) {
		std::vector<std::string> Sv = { "--sampvar", bothFiles() };
		Sv.insert(Sv.end(), X_c.first.begin(), X_c.first.end());
		expectHalt(load(Sv), X_c.second, X_c.second);
	}
}

/* Missing codes, the case and control filters, --filsample/--incsample */
TEST_F(SampVarTest, MissingCodesAndFilters)
{
	std::string S_f = file("m.txt",
		"FID IID Y Q\n"
		"F1 P1 2 NA\nF1 M1 1 -9\nF1 C1 NA 3\nF1 C2 -9.0 4\n"
		"F2 D1 2 5\nF2 D2 1 6\nF3 E1 2 7\nF3 E2 1 8\n");
	/* -9 is no missing code under --mispheno NA; -9.0 is never the text */
	expectLines(load({ "--sampvar", S_f, "--pname", "Y", "--cname", "Q", "--mispheno", "NA" }),
		{ "@@PHENO Y cont 2,1,-9,-9,2,1,2,1", "@@COV Q real -9,-9,3,4,5,6,7,8" }, "mispheno NA");
	expectHalt(load({ "--sampvar", S_f, "--pname", "Y" }), "Phenotype [Y] have invalid value [NA]; if it marks a "
		"missing value, give it with [--mispheno NA]", "NA is text under the default code");
	std::string S_g = file("g.txt",
		"FID IID Y Z\n"
		"F1 P1 2 1\nF1 M1 1 2\nF1 C1 -9 3\nF1 C2 2 4\n"
		"F2 D1 2 5\nF2 D2 1 6\nF3 E1 2 7\nF3 E2 1 8\n");
	expectLines(load({ "--sampvar", S_g, "--pname", "Y" }), { "@@PHENO Y bin 2,1,-9,2,2,1,2,1", "@@FILT 0 00000000" },
		"plain");
	expectLines(load({ "--sampvar", S_g, "--pname", "Y", "--filcase" }), { "@@FILT 4 10011010" }, "filcase");
	expectLines(load({ "--sampvar", S_g, "--pname", "Y", "--filcontrol" }), { "@@FILT 3 01000101" }, "filcontrol");
	expectLines(load({ "--sampvar", S_g, "--pname", "Y", "--filmispheno" }), { "@@FILT 1 00100000" }, "filmispheno");
	expectLines(load({ "--sampvar", S_g, "--pname", "Y", "--1case" }), { "@@PHENO Y cont 2,1,-9,2,2,1,2,1" },
		"1case makes 2 no code");
	expectLines(load({ "--sampvar", S_g, "--pname", "Y", "--filsample", "Z > 4" }), { "@@FILT 4 00001111" },
		"filsample");
	expectLines(load({ "--sampvar", S_g, "--pname", "Y", "--incsample", "Z > 4" }), { "@@FILT 4 11110000" },
		"incsample");
	expectLines(load({ "--sampvar", S_g, "--incsample", "Z > 0" }), { "@@FILT 0 00000000" }, "incsample all true");
	/* a sample already filtered is counted once */
	expectLines(load({ "--sampvar", S_g, "--pname", "Y", "--filcase", "--filsample", "Z < 2" }),
		{ "@@FILT 4 10011010" }, "filtered once");
	expectHalt(load({ "--sampvar", S_g, "--incsample", "Z + 1" }), "Result of [--incsample] is not logical for sample [F1::P1]",
		"numeric condition");
}

/* Factor levels, real covariates with text, the NA warning */
TEST_F(SampVarTest, CovariateKinds)
{
	std::string S_f = file("c.txt",
		"FID IID COL R L\n"
		"F1 P1 b 3.5 x\nF1 M1 a 1 NA\nF1 C1 c 2 x\nF1 C2 3.5 4 y\n"
		"F2 D1 -9 5 x\nF2 D2 a 6 y\nF3 E1 b 7 x\nF3 E2 c 8 x\n");
	/* levels b, a, c (first seen), then 3.5: text order 3.5, a, b, c */
	expectLines(load({ "--sampvar", S_f, "--cname", "COL" }),
		{ "@@COVNAMES COL=a,COL=b,COL=c", "@@COV COL=a factor 0,1,0,0,-9,1,0,0",
		  "@@COV COL=b factor 1,0,0,0,-9,0,1,0" }, "factor");
	/* the number -9 stays missing when the missing text is another one */
	expectLines(load({ "--sampvar", S_f, "--cname", "COL", "--mispheno", "NA" }),
		{ "@@COVNAMES COL=a,COL=b,COL=c", "@@COV COL=a factor 0,1,0,0,-9,1,0,0" }, "-9 under --mispheno NA");
	expectLines(load({ "--sampvar", S_f, "--cname", "COL", "--baseline", "COL=c" }),
		{ "@@COVNAMES COL=3.5,COL=a,COL=b" }, "baseline c");
	/* "NA" is a missing value, not a level (nor the baseline) */
	xChildResult X = load({ "--sampvar", S_f, "--cname", "L" });
	expectLines(X, { "@@COVNAMES L=y", "@@COV L=y factor 0,-9,0,1,0,1,0,0" }, "NA missing");
	std::string S_g = file("d.txt",
		"FID IID L R\n"
		"F1 P1 NA 1\nF1 M1 NA x\nF1 C1 x 1\nF1 C2 x 1\nF2 D1 x 1\nF2 D2 x 1\nF3 E1 x 1\nF3 E2 x 1\n");
	/* a first value "NA" does not decide the type: the next one does */
	X = load({ "--sampvar", S_g, "--cname", "L" });
	ASSERT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_NE(X.S_err.find("Covariate [L] have type [FACTOR] with 1 levels (Baseline x)"), std::string::npos)
		<< X.S_err;
	/* a letter after a number: fatal, with where it was read */
	X = load({ "--sampvar", S_g, "--cname", "R" });
	expectHalt(X, "Covariate [R] recognized as real number, but factor-like [x] found for sample [F1::M1]", "letter");
	EXPECT_NE(X.S_err.find("Value [x] read from sample variable file [" + S_g + "], data line [2], column [R]"),
		std::string::npos) << X.S_err;
	/* a power of a text column */
	expectHalt(load({ "--sampvar", S_g, "--cname", "R^2" }),
		"Covariate [R^2] needs a number, but [x] found in sample variable file [" + S_g + "] at data line [2], column [R]",
		"power of text");
	/* a --cname column with no value at all has no type */
	std::string S_h = file("h.txt", "FID IID E\nF1 P1 -9\nF1 M1 -9\nF1 C1 -9\nF1 C2 -9\n"
		"F2 D1 -9\nF2 D2 -9\nF3 E1 -9\nF3 E2 -9\n");
	expectHalt(load({ "--sampvar", S_h, "--cname", "E" }),
		"SYSERR: Covariate type [0] for [E] should be fixed at this point, retrieved data [8] samples", "no value");
	/* ... while a --fname one is a factor without levels: no row */
	expectLines(load({ "--sampvar", S_h, "--fname", "E" }), { "@@COVNAMES " }, "empty factor");
}

/* The twin, proband, population-group and sample-weight columns */
TEST_F(SampVarTest, SpecialColumns)
{
	auto H_file = [&](const std::string& S_name, const std::string& S_twin, const std::string& S_prob,
		const std::string& S_w) {
		std::string S = "FID IID TWIN PROBAND W\n";
		const char* Sa[][2] = { { "F1", "P1" }, { "F1", "M1" }, { "F1", "C1" }, { "F1", "C2" },
			{ "F2", "D1" }, { "F2", "D2" }, { "F3", "E1" }, { "F3", "E2" } };
		for (int i = 0; i < 8; i++)
			S += std::string(Sa[i][0]) + " " + Sa[i][1] + " " + (i == 2 ? S_twin : std::string("0")) + " " +
				(i == 0 ? S_prob : std::string("0")) + " " + (i == 3 ? S_w : std::string("2")) + "\n";
		return file(S_name, S);
	};
	std::string S_ok = H_file("ok.txt", "127", "1", "4");
	expectLines(load({ "--sampvar", S_ok, "--sampleweight", "W" }),
		{ "@@TWIN 127 0012700000", "@@PROBAND 1 10000000", "@@WEIGHT 0.5,0.5,0.5,0.25,0.5,0.5,0.5,0.5" },
		"specials");
	/* --probandcol and --twincol rename the columns */
	std::string S_ren = file("ren.txt", "FID IID T P\nF1 P1 0 1\nF1 M1 0 0\nF1 C1 1 0\nF1 C2 1 0\n"
		"F2 D1 0 0\nF2 D2 0 0\nF3 E1 0 0\nF3 E2 0 0\n");
	expectLines(load({ "--sampvar", S_ren, "--twincol", "T", "--probandcol", "P" }),
		{ "@@TWIN 1 00110000", "@@PROBAND 1 10000000" }, "renamed");
	/* --popuniq names the group column */
	expectLines(load({ "--sampvar", S_ren, "--popuniq", "T" }), { "@@POP 0,1 0,0,1,1,0,0,0,0" }, "popuniq");
	expectHalt(load({ "--sampvar", H_file("t1.txt", "12a", "0", "1") }),
		"Sample [F1::C1] have invalid twin id [12a]", "twin 12a");
	expectHalt(load({ "--sampvar", H_file("t2.txt", "128", "0", "1") }), "Too large twin ID >= 128!", "twin 128");
	expectHalt(load({ "--sampvar", H_file("p1.txt", "0", "2", "1") }),
		"Sample [F1::P1] have invalid proband status [2] : should be 0 or 1", "proband 2");
	expectHalt(load({ "--sampvar", H_file("w1.txt", "0", "0", "x") , "--sampleweight", "W" }),
		"Sample [F1::C2] have invalid sample weight [x] defined in the column [W], cannot be this value!", "weight x");
	expectHalt(load({ "--sampvar", H_file("w2.txt", "0", "0", "0"), "--sampleweight", "W" }),
		"Sample [F1::C2] have invalid sample weight [0] defined in the column [W], cannot be this value!", "weight 0");
	/* a sample without a line in the twin column's file */
	std::string S_a = file("a.txt", "FID IID TWIN\nF1 P1 0\nF1 M1 0\nF1 C1 0\nF1 C2 0\nF2 D1 0\nF2 D2 0\nF3 E1 0\n");
	std::string S_b = file("b.txt", "FID IID X\nF3 E2 1\n");
	expectHalt(load({ "--sampvar", S_a + "," + S_b }), "Sample [F3::E2] does not have twin information!",
		"no twin value");
	/* --sampleweight naming no column leaves NaN weights */
	expectLines(load({ "--sampvar", S_a + "," + S_b, "--twincol", "NOTWIN", "--sampleweight", "NOCOL" }),
		{ "@@WEIGHT nan,nan,nan,nan,nan,nan,nan,nan" }, "no weight column");
}

/* Header forms: no header, nofid, flags, commas, errors of the first line */
TEST_F(SampVarTest, HeaderForms)
{
	/* two files without header: V1..V4 from the first, V5.. from the second */
	std::string S_n2 = file("n2.txt", "F1 P1 9 8\nF1 M1 9 8\nF1 C1 9 8\nF1 C2 9 8\nF2 D1 9 8\n"
		"F2 D2 9 8\nF3 E1 9 8\nF3 E2 9 8\n");
	xChildResult X = load({ "--sampvar", S_data + "traits_nohdr.txt," + S_n2, "--nosampvarhdr", "--pname",
		"V1,V6", "--cname", "V4" });
	expectLines(X, { "@@PHENONAMES V1,V6", "@@PHENO V1 cont 1.5,2.25,-9,0.5,3,-1.25,0.75,-9",
		"@@PHENO V6 cont 8,8,8,8,8,8,8,8", "@@COVNAMES V4=north,V4=south" }, "no header");
	EXPECT_NE(X.S_err.find("--nosampvarhdr found, assume there is no header..."), std::string::npos);
	EXPECT_NE(X.S_err.find("In sample variable file [" + S_data + "traits_nohdr.txt], [V1] to [V4] found"),
		std::string::npos) << X.S_err;
	EXPECT_NE(X.S_err.find("In sample variable file [" + S_n2 + "], [V5] to [V6] found"), std::string::npos);
	std::string S_n1 = file("n1.txt", "F1 P1 9\nF1 M1 9\nF1 C1 9\nF1 C2 9\nF2 D1 9\nF2 D2 9\nF3 E1 9\nF3 E2 9\n");
	X = load({ "--sampvar", S_n1, "--nosampvarhdr" });
	EXPECT_NE(X.S_err.find("In sample variable file [" + S_n1 + "], [V1] found"), std::string::npos) << X.S_err;

	/* nofid without header: one identifier column */
	std::string S_nn = file("nn.txt", "P1 5\nM1 5\nC1 5\nC2 5\nD1 5\nD2 5\nE1 5\nE2 6\n");
	expectLines(load({ "--sampvar", S_nn, "--nosampvarhdr", "--sampvarflag", "nofid", "--pname", "V1" }),
		{ "@@PHENO V1 cont 5,5,5,5,5,5,5,6" }, "nofid without header");
	/* nofid with iid=ID: samples matched by IID alone, whatever the family */
	std::string S_id = file("id.txt", "ID BMI\nP1 1\nM1 2\nC1 3\nC2 4\nD1 5\nD2 6\nE1 7\nE2 8\n");
	expectLines(load({ "--sampvar", S_id, "--sampvarflag", "nofid,iid=ID", "--pname", "BMI" }),
		{ "@@PHENO BMI cont 1,2,3,4,5,6,7,8" }, "nofid");
	X = load({ "--sampvar", S_id, "--sampvarflag", "nofid,fid=X,iid=ID", "--pname", "BMI" });
	ASSERT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_NE(X.S_err.find("Flag 'nofid' ignores flag 'fid'"), std::string::npos);
	std::string S_fi = file("fi.txt", "FAM ID BMI\nF1 P1 1\nF1 M1 2\nF1 C1 3\nF1 C2 4\nF2 D1 5\nF2 D2 6\n"
		"F3 E1 7\nF3 E2 8\n");
	expectLines(load({ "--sampvar", S_fi, "--sampvarflag", "fid=FAM,iid=ID", "--pname", "BMI" }),
		{ "@@PHENO BMI cont 1,2,3,4,5,6,7,8" }, "fid and iid names");
	/* comma form read like its blank-separated twin; an empty column name */
	std::string S_c = file("c.csv", "FID,IID,,AGE\nF1,P1,1,2\nF1,M1,1,2\nF1,C1,1,2\nF1,C2,1,2\nF2,D1,1,2\n"
		"F2,D2,1,2\nF3,E1,1,2\nF3,E2,1,2\n");
	expectLines(load({ "--sampvar", S_c, "--pname", "*" }), { "@@PHENONAMES ,AGE" }, "empty name");

	const std::vector<std::pair<std::string, std::string>> Xa_bad = {
		{ "", "[Sample variable file] file [%] error : Failed to read the first line, maybe file is empty?" },
		{ "FID\n", "error : At least three columns are required at the first row" },
		{ "FID IID\n", "error : No sample variable found in this file" },
		{ "fid IID BMI\n", "error : No column(s) found for Family ID and Individual ID" },
		{ "FID IID BMI BMI\nF1 P1 1 1\n", "Column [BMI] is duplicated: Existing in [%]" },
	};
	int N = 0;
	for (auto& X_b : Xa_bad) {
		std::string S_p = file("bad" + std::to_string(N++) + ".txt", X_b.first);
		std::string S_msg = X_b.second;
		size_t N_pct = S_msg.find('%');
		if (N_pct != std::string::npos) S_msg.replace(N_pct, 1, S_p);
		expectHalt(load({ "--sampvar", S_p }), S_msg, X_b.first);
	}
	/* a column in two files: the second one is named */
	std::string S_dup = file("dup.txt", "FID IID AGE\nF1 P1 1\n");
	expectHalt(load({ "--sampvar", S_data + "traits2.csv," + S_dup }),
		"Column [AGE] is duplicated: Existing in [" + S_dup + "]", "duplicate over files");
	expectHalt(load({ "--sampvar", "," }), "Failed to open [Sample-wise variable file] file []", "empty name");
	expectHalt(load({ "--sampvar", S_dir + "/nosuch.txt" }), "Sample-wise variable file", "no file");
}

/* Lines of the reading passes */
TEST_F(SampVarTest, DataLines)
{
	const char* S_head = "FID IID A B\n";
	std::string S_body = "F1 M1 1 2\nF1 C1 1 2\nF1 C2 1 2\nF2 D1 1 2\nF2 D2 1 2\nF3 E1 1 2\nF3 E2 1 2\n";
	auto H = [&](const std::string& S_name, const std::string& S_first) {
		return file(S_name, S_head + S_first + S_body);
	};
	std::string S_p;
	S_p = H("l1.txt", "F1 P1 1 2 3\n");
	expectHalt(load({ "--sampvar", S_p }), "[F1::P1] have invalid number of phenotypes in [" + S_p + "] at line [1]",
		"one too many");
	S_p = H("l2.txt", "F1 P1 1\n");
	expectHalt(load({ "--sampvar", S_p }), "[Sample variable file] file [" + S_p + "] have incomplete data in line [1]",
		"one too few");
	S_p = H("l3.txt", "F1\n");
	expectHalt(load({ "--sampvar", S_p }), "have incomplete data in line [1]", "lone FID");
	S_p = H("l4.txt", "F9 P1 1 2\n");
	/* P1 of family F9 is another sample than P1 of F1, which then lacks */
	expectHalt(load({ "--sampvar", S_p }), "[1] samples are lacked in sample variable file", "wrong family");
	S_p = file("l5.txt", std::string(S_head) + "F1 P1 1 2\n" + S_body + "F1 P1 1 2\n");
	expectHalt(load({ "--sampvar", S_p }), "Sample [F1::P1] in [" + S_p + "] is duplicated!", "duplicated");
	/* trailing blanks, an empty trailing comma field, CR LF */
	S_p = file("l6.csv", "FID,IID,A,B\r\nF1,P1,1,2,\r\nF1,M1,1,2 \r\nF1,C1,1,2\nF1,C2,1,2\nF2,D1,1,2\n"
		"F2,D2,1,2\nF3,E1,1,2\nF3,E2,1,2\n");
	expectLines(load({ "--sampvar", S_p, "--pname", "A-B" }), { "@@PHENO B bin 2,2,2,2,2,2,2,2" }, "trailing");

	/* missing samples: the list is written, then the run stops */
	S_p = file("l7.txt", std::string(S_head) + "F1 P1 1 2\nF1 M1 1 2\nF3 E1 1 2\n");
	xChildResult X = load({ "--sampvar", S_p });
	expectHalt(X, "[5] samples are lacked in sample variable file; they are listed in [" + S_dir + "/res.sampvar.missing.lst], "
		"which [--remsamp " + S_dir + "/res.sampvar.missing.lst] leaves out of the run", "lacking");
	EXPECT_NE(X.S_err.find("Sample [F1::C1] does not exists in sample variable file"), std::string::npos);
	std::ifstream C_in(S_dir + "/res.sampvar.missing.lst");
	std::stringstream C_all;
	C_all << C_in.rdbuf();
	EXPECT_EQ(C_all.str(), "F1\tC1\nF1\tC2\nF2\tD1\nF2\tD2\nF3\tE2\n");
	/* a sample without data need not appear; its line is skipped */
	expectLines(load({ "--sampvar", S_p + "," + file("l8.txt", "FID IID Z\nF1 C1 1\nF1 C2 1\nF2 D1 1\nF2 D2 1\n") },
		[](cSvIO& C) { C.dropData("E2"); }), { "@@COUNT 7 3" }, "no data row");
	/* notices for unknown samples stop after nine per pass */
	std::string S_many = std::string(S_head) + "F1 P1 1 2\n" + S_body;
	for (int i = 0; i < 12; i++) S_many += "X" + std::to_string(i) + " N" + std::to_string(i) + " 1 2\n";
	X = load({ "--sampvar", file("l9.txt", S_many) });
	ASSERT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_NE(X.S_err.find("Sample [X8::N8] in"), std::string::npos);
	EXPECT_EQ(X.S_err.find("Sample [X9::N9] in"), std::string::npos);
	EXPECT_NE(X.S_err.find("[X8::N8] not exists in the dataset"), std::string::npos);
	EXPECT_EQ(X.S_err.find("[X9::N9] not exists in the dataset"), std::string::npos);
	/* three files read like two; a sample in the second only */
	std::string S_f1 = file("f1.txt", "FID IID A\nF1 P1 1\n");
	std::string S_f2 = file("f2.txt", "FID IID B\nF1 P1 1\nF1 M1 2\nF1 C1 3\nF1 C2 4\nF2 D1 5\nF2 D2 6\n");
	std::string S_f3 = file("f3.txt", "FID IID C\nF3 E1 7\nF3 E2 8\n");
	expectLines(load({ "--sampvar", S_f1 + "," + S_f2 + "," + S_f3, "--pname", "A,B,C" }),
		{ "@@PHENO A bin 1,-9,-9,-9,-9,-9,-9,-9", "@@PHENO B cont 1,2,3,4,5,6,-9,-9",
		  "@@PHENO C cont -9,-9,-9,-9,-9,-9,7,8" }, "three files");
	/* gzip input */
	std::string S_gz = S_dir + "/t.txt.gz";
	std::string S_cmd = "gzip -c '" + S_data + "traits2.csv' > '" + S_gz + "'";
	ASSERT_EQ(system(S_cmd.c_str()), 0);
	expectLines(load({ "--sampvar", S_gz, "--pname", "AGE" }), { "@@PHENO AGE cont 40,38,10,10,55,57,33,35" }, "gz");
}

} // namespace
