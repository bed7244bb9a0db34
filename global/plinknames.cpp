// The option names of PLINK 1.9/2, GEMMA and GCTA and the KORVAN option
// that does the job of each; see global/plinknames.h.
//
// Each row was checked by running both programs on the test fixtures:
// the same variants or samples kept, the same genotypes exported, the same
// statistics to the peer's printed digits (or, where the two define a
// figure otherwise, the note says so and names the page that explains it).
#include "global/plinknames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace PRAXEL {

/* Pages of the documentation the rows point to */
#define SELQC	"docs/selection-qc.md"
// These page macros serve the table alone. They are undefined right after it, so their short names
// cannot clash with anything further down.
#define INPUT	"docs/input.md"
#define ASSOC	"docs/association.md"
#define RELAT	"docs/relatedness.md"
#define LDPG	"docs/marker-ld.md"
#define EXPRT	"docs/exports.md"
#define SEXCH	"docs/sex-chromosomes.md"
#define RUNPG	"docs/running.md"

/* A row whose value picks the row (S_word) comes before the row of the
 * same name without one, which answers every other value */
static const xPlinkName Xa_names[] = {
	/* filters: PLINK names the threshold, KORVAN the range removed */
	{ "PLINK", "maf", NULL, 1, 'p', true, "0.01", "--filmaf \"<$1\"", NULL, SELQC, "From PLINK" },
	{ "PLINK", "max-maf", NULL, 1, 'p', false, "0.1", "--filmaf \">$1\"", NULL, SELQC, "From PLINK" },
	{ "PLINK", "mac", NULL, 1, 'c', false, "5", "--filmac \"<$1\"", NULL, SELQC, "From PLINK" },
	{ "PLINK", "max-mac", NULL, 1, 'c', false, "10", "--filmac \">$1\"", NULL, SELQC, "From PLINK" },
	{ "PLINK", "hwe", NULL, 1, 'p', true, "1e-6", "--filhwe \"<$1\"", NULL, SELQC, "From PLINK" },
	{ "PLINK", "geno", NULL, 1, 'p', false, "0.05", "--filgvar \"<$r\"",
		"a genotyping rate, 1 minus PLINK's missing rate", SELQC, "From PLINK" },
	{ "PLINK", "mind", NULL, 1, 'p', false, "0.05", "--filgind \"<$r\"",
		"a genotyping rate, 1 minus PLINK's missing rate", SELQC, "From PLINK" },
	/* variant and sample selection */
	{ "PLINK", "extract", "range", 2, 't', false, "range ranges.txt", "--incrange $2",
		"a file of three columns CHR START END, both ends included", SELQC, "Ranges and filters" },
	{ "PLINK", "extract", NULL, 1, 't', false, "snps.txt", "--selvariant $1",
		"a file of variant names, one a line, or names joined by commas", SELQC, "Ranges and filters" },
	{ "PLINK", "exclude", "range", 2, 't', false, "range ranges.txt", "--filrange $2",
		"a file of three columns CHR START END, both ends included", SELQC, "Ranges and filters" },
	{ "PLINK", "exclude", NULL, 1, 't', false, "snps.txt", "--remvariant $1",
		"a file of variant names, one a line, or names joined by commas", SELQC, "Ranges and filters" },
	{ "PLINK", "keep", NULL, 1, 't', false, "samples.txt", "--selsamp $1",
		"a file of FID and IID lines, or IIDs joined by commas", SELQC, "Sample lists: a file or inline IIDs" },
	{ "PLINK", "remove", NULL, 1, 't', false, "samples.txt", "--remsamp $1",
		"a file of FID and IID lines, or IIDs joined by commas", SELQC, "Sample lists: a file or inline IIDs" },
	{ "PLINK", "keep-fam", NULL, 1, 't', false, "families.txt", "--selfam $1",
		"a file of family IDs, one a line, or IDs joined by commas", SELQC, "Ranges and filters" },
	{ "PLINK", "remove-fam", NULL, 1, 't', false, "families.txt", "--remfam $1",
		"a file of family IDs, one a line, or IDs joined by commas", SELQC, "Ranges and filters" },
	{ "PLINK", "autosome", NULL, 0, 't', false, "", "--autoonly", NULL, SELQC, "Ranges and filters" },
	{ "PLINK", "snps-only", NULL, 0, 't', false, "", "--snvonly",
		"the variants whose two alleles are single bases", SELQC, "Ranges and filters" },
	{ "PLINK", "filter-cases", NULL, 0, 't', false, "", "--filcontrol",
		"it removes the controls, so the cases are kept", SELQC, "Ranges and filters" },
	{ "PLINK", "filter-controls", NULL, 0, 't', false, "", "--filcase",
		"it removes the cases, so the controls are kept", SELQC, "Ranges and filters" },
	{ "PLINK", "prune", NULL, 0, 't', false, "", "--filmispheno",
		"it removes the samples whose phenotype is missing", SELQC, "Ranges and filters" },
	{ "PLINK", "nonfounders", NULL, 0, 't', false, "", "--freq all or --hwe all",
		"the tables of every sample; without all they count the founders, as PLINK does", SELQC,
		"Defaults of the selection options" },
	/* input and its layout */
	{ "GEMMA", "bfile", NULL, 1, 't', false, "data", "--bed $1", NULL, INPUT, NULL },
	{ "PLINK", "covar", NULL, 1, 't', false, "covar.txt", "--sampvar $1",
		"its covariates named with --cname; with a phenotype file, --sampvar pheno.txt,$1", INPUT,
		"Sample-variable files (`--sampvar`)" },
	{ "PLINK", "covar-name", NULL, 1, 't', false, "AGE,SEX", "--cname $1",
		"column names of the --sampvar files, joined by commas", INPUT, "Sample-variable files (`--sampvar`)" },
	{ "PLINK", "pheno-name", NULL, 1, 't', false, "BMI", "--pname $1",
		"column names of the --sampvar files, joined by commas", INPUT, "Sample-variable files (`--sampvar`)" },
	{ "PLINK", "mpheno", NULL, 1, 'c', false, "2", "--pname V$1",
		"V1, V2, ... name the columns after FID and IID of a file without a header, read with "
		"--nosampvarhdr; a file with a header names them there", INPUT, "Sample-variable files (`--sampvar`)" },
	{ "PLINK", "1", NULL, 0, 't', false, "", "--1case",
		"a case/control phenotype coded 1 case, 0 control", INPUT, NULL },
	{ "PLINK", "allow-no-sex", NULL, 0, 't', false, "", "",
		"a sample of unknown sex keeps its phenotype; the run lists such samples in PREFIX.miss.sex.lst",
		INPUT, NULL },
	{ "PLINK", "no-sex", NULL, 0, 't', false, "", "--nosex", "a .fam without the sex column", INPUT, NULL },
	{ "PLINK", "no-parents", NULL, 0, 't', false, "", "--noparent",
		"a .fam without the father and mother columns", INPUT, NULL },
	{ "PLINK", "no-fid", NULL, 0, 't', false, "", "--nofid", "a .fam without the FID column", INPUT, NULL },
	{ "PLINK", "no-pheno", NULL, 0, 't', false, "", "--nopheno", "a .fam without the phenotype column", INPUT,
		NULL },
	{ "PLINK", "missing-genotype", NULL, 1, 't', false, "N", "--misgeno $1", NULL, INPUT, NULL },
	{ "PLINK", "missing-phenotype", NULL, 1, 't', false, "-99", "--mispheno $1", NULL, INPUT, NULL },
	{ "PLINK", "bmerge", NULL, 1, 't', false, "more", "--merge $1.bed",
		"the .bed named with its extension, its .bim and .fam beside it", INPUT, NULL },
	{ "PLINK", "merge-list", NULL, 1, 't', false, "list.txt", "--merge $1",
		"a file of filesets, one a line, each named with its extension (more.bed)", INPUT, NULL },
	{ "PLINK", "chr-set", NULL, 1, 't', false, "19", "--species NAME",
		"human, mouse (19 autosomes), rat (20), rabbit (21), sheep (26), cow (29), horse (31), dog (38), "
		"pig (18) or rice (12)", INPUT, "Defaults of the input options" },
	{ "PLINK", "mouse", NULL, 0, 't', false, "", "--species mouse", NULL, INPUT, "Defaults of the input options" },
	{ "PLINK", "cow", NULL, 0, 't', false, "", "--species cow", NULL, INPUT, "Defaults of the input options" },
	{ "PLINK", "dog", NULL, 0, 't', false, "", "--species dog", NULL, INPUT, "Defaults of the input options" },
	{ "PLINK", "horse", NULL, 0, 't', false, "", "--species horse", NULL, INPUT, "Defaults of the input options" },
	{ "PLINK", "sheep", NULL, 0, 't', false, "", "--species sheep", NULL, INPUT, "Defaults of the input options" },
	{ "PLINK", "rice", NULL, 0, 't', false, "", "--species rice", NULL, INPUT, "Defaults of the input options" },
	{ "PLINK", "threads", NULL, 1, 'c', false, "8", "--thread $1", NULL, RUNPG, "Frame options" },
	{ "PLINK", "silent", NULL, 0, 't', false, "", "--quiet", NULL, RUNPG, "Frame options" },
	/* quality-control tables */
	{ "PLINK", "hardy", NULL, 0, 't', false, "", "--hwe",
		"PREFIX.founders.hwe, the founders; --hwe all: every sample", SELQC, "Columns of the quality-control tables" },
	{ "PLINK", "frqx", NULL, 0, 't', false, "", "--hwe",
		"the genotype counts of the founders in the GENO column of PREFIX.founders.hwe", SELQC,
		"Columns of the quality-control tables" },
	{ "PLINK", "geno-counts", NULL, 0, 't', false, "", "--hwe all",
		"the genotype counts of every sample in the GENO column of PREFIX.all.hwe", SELQC,
		"Columns of the quality-control tables" },
	{ "PLINK", "missing", NULL, 0, 't', false, "", "--miss",
		"PREFIX.variant.miss.lst and PREFIX.sample.miss.lst", SELQC, "Columns of the quality-control tables" },
	{ "PLINK", "test-missing", NULL, 0, 't', false, "", "--mistest", NULL, SELQC,
		"Columns of the quality-control tables" },
	{ "PLINK", "check-sex", NULL, 0, 't', false, "", "--inbreed --x",
		"F over the X variants in PREFIX.inbreed.coef.res, PLINK's F; no sex is assigned", SEXCH,
		"Quality-control tables and filters" },
	/* LD */
	{ "PLINK", "indep-pairwise", NULL, 3, 'n', false, "50 5 0.2", "--prunepw $1,$2,$3",
		"its values joined by commas; PREFIX.prune.in.lst lists the kept variants, which the run goes on with",
		LDPG, "Which variant of a pair pruning drops" },
	{ "PLINK", "r2", NULL, 0, 't', false, "", "--ld",
		"r, r2 and D' in PREFIX.ld.res; PLINK's window of 10 variants is --ldbin 9, without a window every "
		"pair is formed", LDPG, "Pair counts" },
	{ "PLINK", "r", NULL, 0, 't', false, "", "--ld",
		"r, r2 and D' in PREFIX.ld.res; PLINK's window of 10 variants is --ldbin 9, without a window every "
		"pair is formed", LDPG, "Pair counts" },
	/* relatedness */
	{ "PLINK", "make-rel", NULL, 0, 't', false, "", "--makecor",
		"the square matrix PREFIX.empi.cor under an IID header, standardised as docs/peers.md sets beside "
		"plink2's", RELAT, NULL },
	{ "PLINK", "make-grm-bin", NULL, 0, 't', false, "", "--makecor gcta",
		"PREFIX.grm.bin, .grm.N.bin and .grm.id", RELAT, NULL },
	{ "GCTA", "make-grm", NULL, 0, 't', false, "", "--makecor gcta",
		"PREFIX.grm.bin, .grm.N.bin and .grm.id", RELAT, NULL },
	{ "PLINK", "genome", NULL, 0, 't', false, "", "--makecor pair",
		"each pair's genomic relatedness, twice the kinship, where PLINK estimates PI_HAT from IBD; "
		"--ibs gives PLINK's IBS similarity DST", RELAT, NULL },
	{ "GEMMA", "gk", NULL, 1, 'n', false, "1", "--makecor",
		"KORVAN's own standardised matrix; --cor reads GEMMA's cXX.txt", RELAT,
		"The matrices of GEMMA, BOLT-LMM, REGENIE and EMMAX" },
	{ "GCTA", "reml", NULL, 0, 't', false, "", "--heritability",
		"REML under the matrix of --cor, which reads a GCTA GRM as --cor PREFIX.grm", RELAT, NULL },
	/* association */
	{ "PLINK", "linear", NULL, 0, 't', false, "", "--regression",
		"least squares of a continuous phenotype; with --avail a sample without a call is left out of the "
		"variant's fit, as PLINK does, else it is given 2 x the frequency", ASSOC, NULL },
	{ "PLINK", "glm", NULL, 0, 't', false, "", "--regression",
		"least squares of a continuous phenotype, logistic of a case/control one; with --avail a sample "
		"without a call is left out of the variant's fit, as PLINK does", ASSOC, NULL },
	{ "PLINK", "assoc", NULL, 0, 't', false, "", "--trend",
		"P_ABT is PLINK's allelic test of a case/control phenotype; a quantitative one: --regression", ASSOC,
		NULL },
	{ "GEMMA", "lmm", NULL, 1, 'n', false, "4", "--gemma",
		"the Wald, likelihood-ratio and score tests at once, GEMMA's -lmm 4; GEMMA's -k FILE is --cor FILE",
		ASSOC, NULL },
	/* exports: the format picks the option */
	{ "PLINK", "recode", "transpose", 1, 't', false, "transpose", "--maketped", NULL, EXPRT, NULL },
	{ "PLINK", "recode", "lgen", 1, 't', false, "lgen", "--makelgen", NULL, EXPRT, NULL },
	{ "PLINK", "recode", "A", 1, 't', false, "A", "--makeraw",
		"it counts the allele of the .bim's fifth column, which PLINK counts only with its "
		"keep-allele-order", EXPRT, NULL },
	{ "PLINK", "recode", "vcf", 1, 't', false, "vcf", "--makevcf", "the IIDs name the samples", EXPRT, NULL },
	{ "PLINK", "recode", "vcf-iid", 1, 't', false, "vcf-iid", "--makevcf", "the IIDs name the samples", EXPRT,
		NULL },
	{ "PLINK", "recode", "oxford", 1, 't', false, "oxford", "--makegen", NULL, EXPRT, NULL },
	{ "PLINK", "recode", "beagle", 1, 't', false, "beagle", "--makebeagle", NULL, EXPRT, NULL },
	{ "PLINK", "recode", NULL, 0, 't', false, "", "--makeped",
		"the .ped and .map; by PLINK's format: transpose --maketped, lgen --makelgen, A --makeraw, "
		"vcf --makevcf, oxford --makegen, beagle --makebeagle", EXPRT, NULL },
	{ "PLINK", "export", "ped", 1, 't', false, "ped", "--makeped", NULL, EXPRT, NULL },
	{ "PLINK", "export", "tped", 1, 't', false, "tped", "--maketped", NULL, EXPRT, NULL },
	{ "PLINK", "export", "lgen", 1, 't', false, "lgen", "--makelgen", NULL, EXPRT, NULL },
	{ "PLINK", "export", "A", 1, 't', false, "A", "--makeraw",
		"it counts the allele of the .bim's fifth column", EXPRT, NULL },
	{ "PLINK", "export", "vcf", 1, 't', false, "vcf", "--makevcf", "the IIDs name the samples", EXPRT, NULL },
	{ "PLINK", "export", "bcf", 1, 't', false, "bcf", "--makebcf", "the IIDs name the samples", EXPRT, NULL },
	{ "PLINK", "export", "oxford", 1, 't', false, "oxford", "--makegen", NULL, EXPRT, NULL },
	{ "PLINK", "export", "bgen-1.1", 1, 't', false, "bgen-1.1", "--makebgen", NULL, EXPRT, NULL },
	{ "PLINK", "export", "ind-major-bed", 1, 't', false, "ind-major-bed", "--makebed --sampmajor", NULL, EXPRT,
		NULL },
	{ "PLINK", "export", NULL, 0, 't', false, "", "an export option",
		"by PLINK's format: ped --makeped, tped --maketped, lgen --makelgen, A --makeraw, vcf --makevcf, "
		"bcf --makebcf, oxford --makegen, bgen-1.1 --makebgen, ind-major-bed --makebed --sampmajor", EXPRT,
		NULL },
};

#undef SELQC
#undef INPUT
#undef ASSOC
#undef RELAT
#undef LDPG
#undef EXPRT
#undef SEXCH
#undef RUNPG

// Hands out the static table itself, not a copy, and writes its length to N_rows. The rows live as
// long as the program, so a caller may keep the pointer and must not free it. Their order carries
// meaning, since plinkNameHint answers with the first row that matches.
const xPlinkName* plinkNames(size_t& N_rows)
{
	// The division gives the row count because Xa_names is still an array here; on a pointer it
	// would give a wrong number. A row added to the table is counted without further change.
	N_rows = sizeof(Xa_names) / sizeof(Xa_names[0]);
	return Xa_names;
}

/* Whether a token is a number and nothing else */
static bool bareNumber(const char* S, double* Rp_v)
{
	// strtod must not be given a null pointer, and an empty text holds no number, so both are
	// refused first.
	if (!S || !*S) return false;
	char* Sp_end = NULL;
	double R_v = strtod(S, &Sp_end);
	// Sp_end still at S means that nothing was converted, and a character left at Sp_end means
	// that text follows the number. So "1e-6" and "-99" pass, while "50kb" stops at the k and
	// fails.
	if (Sp_end == S || *Sp_end) return false;
	// The value is written on success alone, and a caller that just wants the yes or no passes
	// NULL.
	if (Rp_v) *Rp_v = R_v;
	return true;
}

/* Whether value V fits kind C of a row */
static bool fitsKind(char C, const std::string& V)
{
	// bareNumber comes first in each condition below, so a range is tested on a value that was
	// really read. This start value is never compared.
	double R_v = 0.0;
	switch (C) {
	// Any number fits, a negative one too.
	case 'n': return bareNumber(V.c_str(), &R_v);
	// A proportion, with both ends allowed: 0 and 1 fit, 5 does not. A NaN, which strtod can read,
	// fails the comparisons and so is refused.
	case 'p': return bareNumber(V.c_str(), &R_v) && R_v >= 0.0 && R_v <= 1.0;
	// A number from zero upwards, without an upper limit.
	case 'c': return bareNumber(V.c_str(), &R_v) && R_v >= 0.0;
	// The rows use 't' for this case: free text, such as a file name or a list, that just has to
	// be there.
	default:  return !V.empty();
	}
}

/* The words of a space-separated example */
static std::vector<std::string> splitWords(const char* S)
{
	// S must not be NULL; rows without values carry an empty example, which gives an empty vector.
	std::vector<std::string> Sa;
	std::string S_cur;
	for (const char* p = S; ; p++) {
		// The closing zero byte is handled like a space, so the last word is stored by the same
		// code as the others before the loop ends. "50 5 0.2" gives three words.
		if (!*p || *p == ' ') {
			// Spaces in a row, or at either end, would otherwise add empty words and shift the
			// positions that $1 to $3 refer to.
			if (!S_cur.empty()) Sa.push_back(S_cur);
			S_cur.clear();
			if (!*p) break;
		} else S_cur += *p;
	}
	return Sa;
}

/* A row's text with $1, $2, $3 replaced by the values and $r by 1 minus
 * the first */
static std::string expand(const char* S_fmt, const std::vector<std::string>& Sa_v)
{
	// Walks the format once, left to right. Inserted values are not scanned again, so a $ inside a
	// user's file name stays as typed.
	std::string S;
	for (const char* p = S_fmt; *p; p++) {
		// A $ that ends the text has no character after it to choose a value, so it is copied like
		// any other character.
		if (*p != '$' || !p[1]) { S += *p; continue; }
		// This moves p onto the character after the $, so the loop's own step then goes past the
		// whole placeholder.
		char C = *++p;
		if (C >= '1' && C <= '3') {
			size_t k = (size_t)(C - '1');
			// A placeholder without a value expands to nothing instead of reading past the end of
			// the vector.
			if (k < Sa_v.size()) S += Sa_v[k];
		} else if (C == 'r' && !Sa_v.empty()) {
			char S_b[64];
			// Turns a missing rate into a genotyping rate: --geno 0.05 gives 0.95 and so --filgvar
			// "<0.95". Ten significant digits keep binary rounding noise out of the text, and %g
			// drops trailing zeros.
			snprintf(S_b, sizeof(S_b), "%.10g", 1.0 - strtod(Sa_v[0].c_str(), NULL));
			S += S_b;
		} else {
			// Any other character after the $, or $r without a value, leaves both characters as
			// they stood.
			S += '$';
			S += C;
		}
	}
	return S;
}

/* The peer's spelling of a row's name: GEMMA's options take one hyphen */
static std::string peerName(const xPlinkName& X)
{
	// strcmp returns nonzero when the names differ, so GEMMA gets "-lmm" and the other programs
	// get the form "--maf".
	return std::string(strcmp(X.S_prog, "GEMMA") ? "--" : "-") + X.S_name;
}

// The option as the user of the other program would type it, such as "--indep-pairwise 50 5 0.2".
// It stops at the shorter of N_vals and the values given, so a short list is no error here.
static std::string peerText(const xPlinkName& X, const std::vector<std::string>& Sa_v)
{
	std::string S = peerName(X);
	for (int k = 0; k < X.N_vals && k < (int)Sa_v.size(); k++) S += " " + Sa_v[(size_t)k];
	return S;
}

// Fills both texts from one split of the row's example, so the two commands always show the same
// values. The maf row gives "--maf 0.01" and --filmaf "<0.01". In a row with a word, the example
// starts with that word, which makes it $1 and the file name $2.
void plinkExample(const xPlinkName& X_row, std::string& S_peer, std::string& S_korvan)
{
	std::vector<std::string> Sa_v = splitWords(X_row.S_example);
	S_peer = peerText(X_row, Sa_v);
	S_korvan = expand(X_row.S_korvan, Sa_v);
}

// Builds a one-sentence hint for an option token that belongs to another program, or returns an
// empty string if there is nothing to say. Sa_val holds the N_val tokens that follow it. The table
// is searched in order: a row must match by name, then by its word if it has one, and the first
// that does settles the answer.
std::string plinkNameHint(const char* S_tok, const char* const* Sa_val, size_t N_val)
{
	// A token without a leading hyphen is no option name, so it gets no hint.
	if (!S_tok || S_tok[0] != '-') return "";
	const char* S_name = S_tok;
	while (*S_name == '-') S_name++;
	/* "-1" is a number more likely than PLINK's --1 */
	bool B_one = S_name - S_tok == 1;
	// A token made of hyphens alone leaves no name to look up. "-1" ends here, while "--1" goes on
	// to the row named 1.
	if (!*S_name || (B_one && (*S_name >= '0' && *S_name <= '9'))) return "";
	/* its values: the tokens up to the next option name (a negative
	 * number is a value) */
	std::vector<std::string> Sa_given;
	// The limit of 8 bounds the work on a long command line. It leaves room for modifiers before a
	// format word, as no row takes more than three values.
	for (size_t i = 0; i < N_val && Sa_given.size() < 8; i++) {
		const char* S = Sa_val[i];
		if (!S) break;
		// "--missing-phenotype -99" keeps -99 as its value, while a token such as "--out" ends the
		// list.
		if (S[0] == '-' && !bareNumber(S, NULL)) break;
		Sa_given.push_back(S);
	}
	for (const xPlinkName& X : Xa_names) {
		// Case is ignored, and the number of hyphens was dropped above, so "-maf" and "--MAF" find
		// the same row.
		if (strcasecmp(S_name, X.S_name)) continue;
		std::vector<std::string> Sa_v;
		if (X.S_word) {
			/* a format word may stand among the modifiers; a word that
			 * leads further values stands first */
			size_t N_at = Sa_given.size();
			// A row with N_vals 1 takes nothing but its word, so "--recode tab transpose" finds
			// transpose in second place. The range rows take a file after the word, so there it
			// must come first; otherwise a file called range, later in the list, would pick the
			// row.
			for (size_t k = 0; k < Sa_given.size(); k++)
				if (!strcasecmp(Sa_given[k].c_str(), X.S_word) && (X.N_vals == 1 || k == 0)) { N_at = k; break; }
			// N_at still at the size means that the word was not found. The search goes on to the
			// next row of this name, in the end the one without a word.
			if (N_at == Sa_given.size()) continue;
			// The table's spelling is stored, not the user's, so "VCF" is shown as "vcf".
			Sa_v.push_back(X.S_word);
			// N_vals counts the word itself: "range ranges.txt" has N_vals 2, so one more token is
			// taken. Tokens before the word are left out of the hint.
			for (size_t k = N_at + 1; (int)Sa_v.size() < X.N_vals && k < Sa_given.size(); k++)
				Sa_v.push_back(Sa_given[k]);
		} else
			for (int k = 0; k < X.N_vals && k < (int)Sa_given.size(); k++) Sa_v.push_back(Sa_given[(size_t)k]);
		// Too few values is a misfit as well, for example --max-maf with nothing after it. Extra
		// tokens were already cut off above.
		bool B_fit = (int)Sa_v.size() == X.N_vals;
		// Checking starts after the word, which is not a value of the row's kind. The loop stops
		// at the first value that does not fit.
		for (size_t k = X.S_word ? 1 : 0; B_fit && k < Sa_v.size(); k++) B_fit = fitsKind(X.C_kind, Sa_v[k]);
		/* KORVAN's own option of this name read the value otherwise */
		if (!B_fit && X.B_known) return "";
		// The row's example replaces the whole list, so the hint never mixes the user's values
		// with sample ones. "--max-maf 5" is no proportion, so the hint shows --max-maf 0.1 and
		// --filmaf ">0.1".
		if (!B_fit) Sa_v = splitWords(X.S_example);
		// With "--max-maf 0.2" the result reads: PLINK's --max-maf 0.2 is --filmaf ">0.2" in
		// KORVAN (docs/selection-qc.md, "From PLINK").
		std::string S_ret = std::string(X.S_prog) + "'s " + peerText(X, Sa_v);
		// An empty S_korvan marks an option whose effect needs no counterpart, as in the
		// allow-no-sex row; both branches leave a bracket open for the note and the page.
		if (X.S_korvan[0]) S_ret += " is " + expand(X.S_korvan, Sa_v) + " in KORVAN (";
		else S_ret += " needs no option in KORVAN (";
		// Notes go through expand too, because one may hold a placeholder: the covar note shows
		// --sampvar pheno.txt,$1 with the user's own file name.
		if (X.S_note) S_ret += expand(X.S_note, Sa_v) + "; ";
		S_ret += X.S_page;
		// Rows that point to a page as a whole have NULL here, which must not be appended to a
		// string.
		if (X.S_section) S_ret += std::string(", \"") + X.S_section + "\"";
		// Closes the bracket and ends the search, so later rows of the same name are not looked
		// at.
		return S_ret + ")";
	}
	// No row matched the name, or those that did asked for a word that was not given.
	return "";
}

} // namespace PRAXEL
