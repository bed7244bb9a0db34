// The question wizard.
//
// Runs during the start-up parse, after the command line, the
// configuration file, --runas and the start-up defaults were read and
// before the typed members are filled.  Every answer becomes an ordinary
// assignment (cOption::assign without force): the option's type and range
// rules apply, and an option given twice halts with DUPL_OPTION.
//
// The question box repeats until the answer is valid.  A line is read
// whole, however long, so an answer is never cut nor split into two.  The
// end of standard input ends the process with status 1 at once.
//
// Where the menus name options that do not exist or values the data
// set-up refuses, the wizard assigns what the item means:
//  - the GEN and binary GEN items, which no input option reads, say so and
//    ask the data type again; the dosage item assigns --dosage;
//  - a family simulation gives its family type to --sim (indep, trio,
//    extended; a FAM template keeps the default), as the data set-up reads
//    it;
//  - a list of variant names goes to --selvariant/--remvariant;
//  - "Selecting/filtering subset of samples" opens the list-filter dialogue;
//  - the analysis menu items start the dialogues their labels name; the
//    gene-gene and export dialogues are items 10 and 11, after END SELECT;
//  - "extract all possible PCs" sets --fullpca;
//  - a gene-set size "SMALLEST-LARGEST" is given as the range
//    "[SMALLEST,LARGEST]";
//  - an empty answer to the covariate and alternative-phenotype columns
//    assigns nothing (the question says empty means the default).
#include "global/wizard.h"
#include "global/common.h"
#include "global/option.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

xAnswer ANS;

static FILE* H_wizIn = NULL;
static FILE* H_wizOut = NULL;

void wizardStreams(FILE* H_in, FILE* H_out)
{
	H_wizIn = H_in;
	H_wizOut = H_out;
}

static FILE* wizIn() { return H_wizIn ? H_wizIn : stdin; }
static FILE* wizOut() { return H_wizOut ? H_wizOut : stdout; }

/* One whole line without its line feed; false at the end of input */
static bool readAnswer(std::string& S_line)
{
	S_line.clear();
	int C;
	bool B_any = false;
	while ((C = fgetc(wizIn())) != EOF) {
		B_any = true;
		if (C == '\n') return true;
		S_line += (char)C;
	}
	return B_any;
}

/* A decimal 32-bit integer using the whole, non-empty text */
static bool readInt(const std::string& S, int32_t& N_out)
{
	if (S.empty()) return false;
	char* Sp_end = NULL;
	errno = 0;
	long long N_v = strtoll(S.c_str(), &Sp_end, 10);
	if (errno || *Sp_end || N_v < INT32_MIN || N_v > INT32_MAX) return false;
	N_out = (int32_t)N_v;
	return true;
}

static void askImpl(_askType X_type, const char* S_question, const char* const* Sa_items,
	size_t N_items)
{
	FILE* H = wizOut();
	static const char* S_rule =
		"-------------------------------------------------------------------------------";
	std::string S_ans;
	while (true) {
		fprintf(H, "%s\n*** %s\n%s\n", S_rule, S_question, S_rule);
		for (size_t i = 0; i < N_items; i++) fprintf(H, " %d : %s\n", (int)i + 1, Sa_items[i]);
		if (X_type == ASK_YN) fputs("(y/n) ", H);
		fputs("> ", H);
		fflush(H);
		if (!readAnswer(S_ans)) {
			fflush(H);
			exit(1);
		}
		while (!S_ans.empty() && strchr("\t\r\n", S_ans.back())) S_ans.pop_back();
		switch (X_type) {
		case ASK_CHOICE:
		case ASK_INT:
		case ASK_INTBLANK: {
			if (X_type == ASK_INTBLANK && S_ans.empty()) {
				ANS.N_value = -1;
				ANS.S_text = S_ans;
				return;
			}
			int32_t N_v = 0;
			if (!readInt(S_ans, N_v)) {
				fprintf(H, "Error : [%s] is invalid integer value\n", S_ans.c_str());
				continue;
			}
			if (X_type == ASK_CHOICE && (N_v < 1 || (size_t)N_v > N_items)) {
				fprintf(H, "Error : Select one of selection\n");
				continue;
			}
			ANS.N_value = N_v;
			ANS.S_text = S_ans;
			return;
		}
		case ASK_YN:
			if (S_ans.size() != 1 || !strchr("yYnN", S_ans[0])) {
				fprintf(H, "Error : The answer should be 'y/Y' or 'n/N'\n");
				continue;
			}
			ANS.B_yes = (S_ans[0] == 'y' || S_ans[0] == 'Y') ? 1 : 0;
			ANS.S_text = S_ans;
			return;
		case ASK_TEXT:
		default:
			ANS.S_text = S_ans;
			return;
		}
	}
}

void ask(_askType X_type, const char* S_question, std::initializer_list<const char*> Sa_items)
{
	askImpl(X_type, S_question, Sa_items.begin(), Sa_items.size());
}

void ask(_askType X_type, const char* S_question)
{
	askImpl(X_type, S_question, NULL, 0);
}

bool isPathValid(const char* S_path, const char* S_ext)
{
	std::string S_try = S_path;
	if (S_ext) S_try += std::string(".") + S_ext;
	FILE* H = fopen(S_try.c_str(), "r");
	if (H) {
		fclose(H);
		return true;
	}
	__notice(0, "isPathValid", "Given path [%s] is not valid, re-enter path\n", S_path);
	return false;
}

/* An assignment as if typed on the command line */
static void setOpt(const char* S_name, const char* S_val)
{
	OPTION()->assign(S_name, S_val, 0);
}

/* Asks a path until it (or it with the extension) opens */
static void askPath(const char* S_question, const char* S_ext)
{
	while (true) {
		ask(ASK_TEXT, S_question);
		/* one notice when neither form opens */
		std::string S_with = S_ext ? ANS.S_text + "." + S_ext : std::string();
		FILE* H = S_ext ? fopen(S_with.c_str(), "r") : NULL;
		if (H) {
			fclose(H);
			return;
		}
		if (isPathValid(ANS.S_text.c_str(), NULL)) return;
	}
}

static void askML()
{
	ask(ASK_YN, "Do you want to use ML method instead of REML method?");
	if (ANS.B_yes) setOpt("ml", "1");
}

/*
 * The dialogues
 */

/* "SMALLEST-LARGEST" as a range; any other text as it is */
static std::string geneSizeRange(const std::string& S)
{
	size_t N_dash = S.find('-');
	if (N_dash == std::string::npos || !N_dash || N_dash + 1 >= S.size()) return S;
	std::string S_lo = S.substr(0, N_dash), S_hi = S.substr(N_dash + 1);
	if (S_lo.find_first_not_of("0123456789") != std::string::npos ||
		S_hi.find_first_not_of("0123456789") != std::string::npos) return S;
	return "[" + S_lo + "," + S_hi + "]";
}

void _ask_gstest()
{
	setOpt("genetest", "1");
	ask(ASK_TEXT, "Gene-set test requires prevalence parameter, please assign this\n"
		"(Range should be 0 < prevalence < 1)\n"
		"(One value to give same prevalence for male/female,\n"
		" or two values to give different prevalence [male and female]");
	setOpt("prevalence", ANS.S_text.c_str());
	ask(ASK_TEXT, "Gene-set test requires gene-set definition file,\n"
		"Enter the path of gene-set definition file located");
	setOpt("set", ANS.S_text.c_str());
	ask(ASK_YN, "Do you want to export the summary of given gene-set definition file?");
	if (ANS.B_yes) setOpt("genesummary", "1");
	ask(ASK_YN, "Do you want to perform family-based CMC test?");
	if (ANS.B_yes) {
		setOpt("pedcmc", "1");
		ask(ASK_TEXT, "Input MAF that categorizes variant into 'rare' in PEDCMC");
		setOpt("raremaf", ANS.S_text.c_str());
	} else {
		ask(ASK_YN, "Will you include samples having missing phenotype into gene-set analysis?");
		if (ANS.B_yes) setOpt("imputepheno", "1");
	}
	ask(ASK_TEXT, "Please input the size of gene-set to be included\n"
		"(To include gene-sets having smaller size than given value, `<SIZE`)\n"
		"(To include gene-sets having larger size than given value, `>SIZE`)\n"
		"(To include gene-sets having specific range, `SMALLEST-LARGEST`)\n"
		"(Leave it blank to use all available gene-set)");
	if (!ANS.S_text.empty()) setOpt("genesize", geneSizeRange(ANS.S_text).c_str());
}

void _ask_gxgtest()
{
	ask(ASK_CHOICE, "Select GxG test to perform", { "Multiple Dimensionality Reduction (MDR) analysis",
		"BOOST analysis", "PLINK fast-epistasis analysis" });
	static const char* Sa_opt[] = { "mdr", "boost", "quickepi" };
	setOpt(Sa_opt[ANS.N_value - 1], "1");
}

void _ask_pca()
{
	setOpt("pca", "1");
	ask(ASK_YN, "Do you want to extract all possible PCs? it requires long time");
	if (ANS.B_yes) {
		setOpt("fullpca", "1");
		return;
	}
	const char* S_def = OPTION()->getDefVal("npc");
	char S_q[256];
	snprintf(S_q, sizeof(S_q), "Give the number of PCs you will extract\n"
		"(Default value is %s, leave it blank then default will used)", S_def);
	ask(ASK_INTBLANK, S_q);
	if (ANS.N_value == -1 && ANS.S_text.empty()) setOpt("npc", S_def);
	else setOpt("npc", ANS.S_text.c_str());
}

void _ask_recode()
{
	ask(ASK_CHOICE, "Select the format of recode", { "PLINK PED format", "PLINK binary PED format",
		"PLINK RAW format", "VCF format", "PLINK long file format", "PLINK transposed PED format" });
	static const char* Sa_opt[] = { "makeped", "makebed", "makeraw", "makevcf", "makelgen", "maketped" };
	setOpt(Sa_opt[ANS.N_value - 1], "1");
}

void _ask_cor()
{
	ask(ASK_CHOICE, "Select the task what you will apply to correlation calculation", {
		"Using theoretical correlation (fast calculation)", "Using IBS instead of correlation",
		"Assign alternative correlation matrix into analysis",
		"Using median in the calculation of empirical correlation" });
	switch (ANS.N_value) {
	case 1: setOpt("kinship", "1"); break;
	case 2: setOpt("ibs", "1"); break;
	case 3:
		ask(ASK_TEXT, "Input the path of alternative correlation file");
		setOpt("cor", ANS.S_text.c_str());
		break;
	default: setOpt("medcor", "1"); break;
	}
}

void _ask_scoretest()
{
	setOpt("scoretest", "1");
	askML();
}

void _ask_filter()
{
	ask(ASK_CHOICE, "Select the type of filter what you will apply", {
		"SELECT ONLY specified variants from dataset", "REMOVE specified variants from dataset",
		"SELECT ONLY specified samples from dataset", "REMOVE specified samples from dataset",
		"Return to previous menu" });
	int N_item = ANS.N_value;
	if (N_item == 5) return;
	if (N_item <= 2) {
		ask(ASK_TEXT, "Enter the path of variant filter file\n");
		setOpt(N_item == 1 ? "selvariant" : "remvariant", ANS.S_text.c_str());
	} else {
		ask(ASK_TEXT, "Enter the path of sample filter file\n");
		setOpt(N_item == 3 ? "selsamp" : "remsamp", ANS.S_text.c_str());
	}
}

/*
 * The wizard
 */

static void askDataType()
{
	while (true) {
		ask(ASK_CHOICE, "Enter the type of data you will use", { "Trio simulation",
			"Family simulation", "BED file format", "PED/RAW file format", "LGEN file format",
			"Transposed PED format", "VCF format file", "GEN file format", "Binary GEN file",
			"Dosage format" });
		switch (ANS.N_value) {
		case 1:
			setOpt("simtrio", "1");
			return;
		case 2: {
			ask(ASK_CHOICE, "Enter the type of family you will use", { "Independent samples",
				"Trio family", "Extended family", "Arbitrary type of family (via FAM file)" });
			int N_fam = ANS.N_value;
			/* the family type is the value of --sim */
			static const char* Sa_sim[] = { "indep", "trio", "extended" };
			if (N_fam <= 3) {
				setOpt("sim", Sa_sim[N_fam - 1]);
				ask(ASK_TEXT, N_fam == 1 ? "Enter the number of samples being simulated" :
					"Enter the number of families being simulated");
				setOpt("nsim", ANS.S_text.c_str());
			} else {
				setOpt("sim", NULL);
				ask(ASK_TEXT, "Enter the path of FAM file located");
				setOpt("fam", ANS.S_text.c_str());
			}
			ask(ASK_TEXT, "Enter the number of variants being simulated");
			setOpt("szvar", ANS.S_text.c_str());
			return;
		}
		case 3:
			askPath("Enter the path of BED file located", "bed");
			setOpt("bed", ANS.S_text.c_str());
			return;
		case 4:
		case 5:
		case 6: {
			static const char* Sa_q[3][2] = {
				{ "Enter the path of PED/RAW file located (with extension)", "ped" },
				{ "Enter the path of LGEN file located (with extension)", "lgen" },
				{ "Enter the path of transposed PED file located (with extension)", "tped" } };
			const char** Sp = Sa_q[ANS.N_value - 4];
			askPath(Sp[0], NULL);
			setOpt(Sp[1], ANS.S_text.c_str());
			return;
		}
		case 7:
			askPath("Enter the path of VCF file located (with extension)", NULL);
			setOpt("vcf", ANS.S_text.c_str());
			ask(ASK_YN, "Is this VCF file have corresponding FAM file?");
			if (ANS.B_yes) {
				ask(ASK_TEXT, "Enter the path of FAM file located");
				setOpt("fam", ANS.S_text.c_str());
			}
			return;
		case 8:
		case 9:
			/* no input option reads these formats */
			fprintf(wizOut(), "Error : [%s] cannot be read by this version, select another\n",
				ANS.N_value == 8 ? "GEN file format" : "Binary GEN file");
			continue;
		default:
			askPath("Enter the path of dosage file located (with extension)", NULL);
			setOpt("dosage", ANS.S_text.c_str());
			return;
		}
	}
}

static void askCovariates()
{
	ask(ASK_YN, "Do you want to load covariate/alternative phenotype?");
	if (!ANS.B_yes) return;
	ask(ASK_TEXT, "Enter the path of covariate/alternative phenotype file located");
	setOpt("sampvar", ANS.S_text.c_str());
	ask(ASK_TEXT, "Enter the name of columns to be included as covariates\n('*' mean all columns)");
	if (!ANS.S_text.empty()) setOpt("cname", ANS.S_text.c_str());
	ask(ASK_TEXT, "Enter the name of columns to be included as alternative phenotype\n"
		"('*' mean all columns, leave empty mean use default phenotype)");
	if (!ANS.S_text.empty()) setOpt("pname", ANS.S_text.c_str());
}

static void askFilters()
{
	ask(ASK_YN, "Do you want to apply some filters on samples/variants?");
	if (!ANS.B_yes) return;
	/* items 1..6: the selecting and the filtering option */
	static const struct { const char* S_inc; const char* S_fil; const char* S_q; } Xa_rng[] = {
		{ "selvariant", "remvariant", "Give the location of file contains the list of variants to be filtered/selected" },
		{ "incmaf", "filmaf", "Give the range-formatted MAF to be filtered/selected" },
		{ "incmac", "filmac", "Give the range-formatted MAC to be filtered/selected" },
		{ "inchwe", "filhwe", "Give the range-formatted p-value from HWE to be filtered/selected" },
		{ "incgdist", "filgdist", "Give the range-formatted genetic distance to be filtered/selected" },
		{ "incgvar", "filgvar", "Give the range-formatted genotyping rate to be filtered/selected" },
	};
	static const char* Sa_flag[] = { "indelonly", "snvonly", "autoonly", "sexonly" };
	while (true) {
		ask(ASK_CHOICE, "Select the filter what you want to apply", {
			"Selecting/filtering subset of variants", "Selecting/filtering subset of samples" });
		if (ANS.N_value == 2) {
			_ask_filter();
			continue;
		}
		ask(ASK_CHOICE, "What kind of selecting/filtering scheme do you want?", {
			"Selecting/filtering variants by the names of variant",
			"Selecting/filtering variants by MAF of variant",
			"Selecting/filtering variants by MAC of variant",
			"Selecting/filtering variants by the p-value of HWE test",
			"Selecting/filtering variants by genetic distance of variant",
			"Selecting/filtering variants by genotyping rate of variant",
			"Selecting indels only", "Selecting SNVs only", "Selecting autosome variants",
			"Selecting sex-chromosome variants", "Selecting variants of specific chromosome(s)",
			"END SELECT" });
		int N_item = ANS.N_value;
		if (N_item == 12) return;
		if (N_item <= 6) {
			ask(ASK_YN, "If you want apply this filter to select variants, select (y/Y)");
			bool B_sel = ANS.B_yes;
			if (N_item == 1) askPath(Xa_rng[0].S_q, NULL);
			else ask(ASK_TEXT, Xa_rng[N_item - 1].S_q);
			setOpt(B_sel ? Xa_rng[N_item - 1].S_inc : Xa_rng[N_item - 1].S_fil, ANS.S_text.c_str());
		} else if (N_item <= 10)
			setOpt(Sa_flag[N_item - 7], "1");
		else {
			ask(ASK_TEXT, "Give the list of chromosomes to be selected");
			setOpt("chr", ANS.S_text.c_str());
		}
	}
}

static void askAnalyses()
{
	while (true) {
		ask(ASK_CHOICE, "Select the analysis what you want to perform", { "Association analysis",
			"Association analysis with population stratification", "Family-based association",
			"Gene-level association analysis",
			"Gene-level association analysis with population stratification",
			"Family-based gene-level association analysis", "Correlation-related setting",
			"Apply filter before analysis", "END SELECT", "Gene-gene interaction analysis",
			"Export the dataset in another format" });
		switch (ANS.N_value) {
		case 1: _ask_scoretest(); break;
		/* stratification: principal components, given to the test as covariates */
		case 2: _ask_pca(); setOpt("pc2cov", "1"); _ask_scoretest(); break;
		/* the score test's polygenic model carries the family structure */
		case 3: _ask_cor(); _ask_scoretest(); break;
		case 4: _ask_gstest(); break;
		case 5: _ask_pca(); setOpt("pc2cov", "1"); _ask_gstest(); break;
		case 6: _ask_cor(); _ask_gstest(); break;
		case 7: _ask_cor(); break;
		case 8: _ask_filter(); break;
		/* after END SELECT, so that the numbers of the items before it
		 * (and answers kept in a file) stay as they were */
		case 10: _ask_gxgtest(); break;
		case 11: _ask_recode(); break;
		default: return;
		}
	}
}

void interactiveExecution()
{
	askDataType();
	askCovariates();
	askFilters();
	askAnalyses();
	fflush(wizOut());
}

} // namespace PRAXEL
