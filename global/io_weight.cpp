// Per-variant weights (--weight files, inverse standard deviations, beta
// densities of the minor-allele frequency), variant variable files, BLUP
// adjustment of the phenotypes and variance-component estimate files.
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/instream.h"
#include "utils/stat.h"
#include "utils/util.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace PRAXEL {

/* The next blank- or tab-separated token of *Sp (NULL at the end of the
 * line); the token is terminated in place */
static char* nextTok(char** Sp)
{
	char* p = *Sp;
	while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
	// On a blank rest the cursor stays on the terminator, so further calls keep returning NULL.
	if (!*p) { *Sp = p; return NULL; }
	char* S_t = p;
	while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') p++;
	// The cursor moves past the separator only if there is one, so it never runs beyond the end of
	// the line: "ab cd" gives "ab" and leaves the cursor at 'c'.
	if (*p) *p++ = '\0';
	*Sp = p;
	return S_t;
}

// The array comes back uninitialised and is released with free(); the caller has to fill all N_sz
// entries.
static double* allocWeights(uint32_t N_sz)
{
	// At least one element is requested, so that even without variants the pointer is not NULL,
	// which getWeight() takes for "not built yet".
	size_t N_b = sizeof(double) * (N_sz ? N_sz : 1);
	// aligned_alloc() wants a size that is a multiple of the alignment: 3 weights take 24 bytes,
	// rounded up to 32.
	N_b = (N_b + 15) & ~(size_t)15;
	double* Ra = (double*)aligned_alloc(16, N_b);
	if (!Ra) __halt_format("getWeight", FAIL_MEMALLOC, (int)N_b, KORVAN_SRCNAME, __LINE__);
	return Ra;
}

/* The run's variant weighting: which of the four weight options the
 * command line gives, settled once before the steps run, so that what one
 * step reads (FB-SKAT's beta shapes, taken at their default) counts for
 * no later step as a given option */
static xWeighting X_weighting;
static bool B_weightingSettled = false;

void settleWeighting()
{
	// These two options have an on/off value, so being assigned is not enough: one that is given
	// but switched off does not count.
	X_weighting.B_no = OPTION()->isAssigned("noweight") && OPT_ENABLED(noweight);
	X_weighting.B_maf = OPTION()->isAssigned("mafweight") && OPT_ENABLED(mafweight);
	X_weighting.B_beta = OPTION()->isAssigned("betaweight");
	X_weighting.B_file = OPTION()->isAssigned("weight");
	const char* S_val = X_weighting.B_beta ? OPT_STRING(betaweight) : NULL;
	if (!S_val || !S_val[0]) S_val = OPTION()->getDefVal("betaweight");
	X_weighting.S_betaShapes = S_val ? S_val : "";
	B_weightingSettled = true;
}

// After this the next runWeighting() reads the options afresh.
void clearWeighting()
{
	X_weighting = xWeighting();
	B_weightingSettled = false;
}

// The result refers to the shared record itself, so a later settling or clearing shows through a
// reference that is still held.
const xWeighting& runWeighting()
{
	if (!B_weightingSettled) settleWeighting();
	return X_weighting;
}

eWeighting weightingOf(const xWeighting& X, const char* S_func)
{
	// The flags add up as 0 or 1, so --noweight with --weight makes 2 and stops the run. Past this
	// check at most one flag is set, and the order of the tests below does not matter; with none
	// set the beta weighting applies.
	if ((int)X.B_no + (int)X.B_maf + (int)X.B_beta + (int)X.B_file > 1)
		__halt(S_func, "Only one weight-related option can be applied! [%s%s%s%sassigned]",
			X.B_no ? "--noweight" : "", X.B_maf ? "--mafweight" : "", X.B_beta ? "--betaweight" : "",
			X.B_file ? "--weight" : "");
	if (X.B_file) return WEIGHTING_FILE;
	if (X.B_maf) return WEIGHTING_MAF;
	if (X.B_no) return WEIGHTING_NONE;
	return WEIGHTING_BETA;
}

eWeighting weightingInEffect(const char* S_func)
{
	return weightingOf(runWeighting(), S_func);
}

// False also when the beta weighting is in effect merely as the default; weightingInEffect() tells
// which weighting applies.
bool betaWeightGiven()
{
	return runWeighting().B_beta;
}

void betaShapesOf(const char* S_val, const char* S_func, double* Rp_a, double* Rp_b)
{
	uint32_t N_v = 0;
	double* Ra_ab = loadRealValues(S_val, &N_v);
	if (N_v != 2) {
		free(Ra_ab);
		__halt(S_func, "--betaweight should take 2 real values!");
	}
	*Rp_a = Ra_ab[0];
	*Rp_b = Ra_ab[1];
	free(Ra_ab);
}

// The shapes come from the option as it stands at the call, not from the S_betaShapes text settled
// earlier; a missing or empty value falls back to the default.
void betaWeightShapes(const char* S_func, double* Rp_a, double* Rp_b)
{
	const char* S_val = OPTION()->isAssigned("betaweight") ? OPT_STRING(betaweight) : NULL;
	if (!S_val || !S_val[0]) S_val = OPTION()->getDefVal("betaweight");
	betaShapesOf(S_val, S_func, Rp_a, Rp_b);
}

// Builds the weights on the first call and hands out the same array afterwards. The object keeps
// ownership, so callers must not free it. NULL means that no weights apply.
double* cIO::getWeight(cAnalysis* Cp_ppp)
{
	// This comes before the weighting is looked up, so with --expression conflicting weight
	// options are not reported here.
	if (OPTION()->isAssigned("expression")) {
		if (Ra_vrtWeight) { free(Ra_vrtWeight); Ra_vrtWeight = NULL; }
		return NULL;
	}
	// Asked before the cached array is returned, so a conflict between weight options stops the
	// run even when weights exist.
	eWeighting X_w = weightingInEffect("getWeight");
	if (Ra_vrtWeight) return Ra_vrtWeight;
	if (X_w == WEIGHTING_FILE) {
		_loadVariantWeight();
		return Ra_vrtWeight;
	}
	/* The genotype standard deviations come with the founder
	 * allele-frequency analysis */
	if (X_w == WEIGHTING_MAF) {
		// Only this weighting needs the analysis; the others accept a NULL argument.
		if (!Cp_ppp) __halt("getWeight", "SYSERR: PPP analysis required priorly!");
		const double* Ra_sd = pppGetSD(Cp_ppp);
		Ra_vrtWeight = allocWeights(N_variant);
		// The less a genotype varies, the more it weighs: a standard deviation of 0.5 gives weight
		// 2.
		for (uint32_t j = 0; j < N_variant; j++) Ra_vrtWeight[j] = 1.0 / Ra_sd[j];
		return Ra_vrtWeight;
	}
	if (X_w == WEIGHTING_NONE) return NULL;
	double R_a, R_b;
	betaWeightShapes("getWeight", &R_a, &R_b);
	_xMaf* Xa_m = getMAF();
	Ra_vrtWeight = allocWeights(N_variant);
	// With shapes 1 and 25, for example, a frequency of 0 gives weight 25 and 0.05 gives about
	// 7.3, so rare variants dominate. Without frequencies every weight is NaN.
	for (uint32_t j = 0; j < N_variant; j++)
		Ra_vrtWeight[j] = Xa_m ? dbeta(Xa_m[j].R_maf, R_a, R_b, 0) : KORVAN_NAN;
	return Ra_vrtWeight;
}

// The file may name variants outside the dataset and list them in any order, but it has to give a
// weight for each variant of the dataset.
void cIO::_loadVariantWeight()
{
	if (!OPTION()->isAssigned("weight")) return;
	const char* S_path = OPT_STRING(weight);
	cInFile C_f(S_path, "Variant-wise weight file");
	if (Ra_vrtWeight) free(Ra_vrtWeight);
	Ra_vrtWeight = allocWeights(N_variant);
	std::unordered_map<std::string, uint32_t> Xm_idx;
	// emplace() keeps the first index of a repeated name. A dataset with two variants of one name
	// therefore cannot reach a full match count and is refused at the end.
	for (uint32_t j = 0; j < N_variant; j++) Xm_idx.emplace(Xa_vrt[j].S_name, j);
	char S_buf[2048];
	int N_line = 0, N_match = 0;
	/* A variant named twice counts once (the last weight wins), so that a
	 * file naming one variant twice and another not at all is refused */
	std::vector<char> Ba_got(N_variant, 0);
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		N_line++;
		if (N_line % 10000 == 0) __notice(0, "_loadVariantWeight", "%d lines retrieved\r", N_line);
		char* p = S_buf;
		char* S_name = nextTok(&p);
		// A blank line is an error too, not skipped.
		if (!S_name) __halt("_loadVariantWeight", "Invalid line formatting in line %d", N_line);
		while (*p == ' ' || *p == '\t') p++;
		if (!*p || *p == '\r' || *p == '\n')
			__halt("_loadVariantWeight", "Invalid line formatting in line %d", N_line);
		/* The weight is the whole second field, a finite number (a text was
		 * read as weight 0, 1e999 as an infinite weight) */
		char* Sp_end = NULL;
		// strtod() stops at the first character it cannot use, so the character there decides:
		// "1.5abc" is refused, while "1.5 note" passes and the later columns are ignored.
		double R_w = strtod(p, &Sp_end);
		if (Sp_end == p || (*Sp_end && *Sp_end != ' ' && *Sp_end != '\t' && *Sp_end != '\r' && *Sp_end != '\n') ||
			!std::isfinite(R_w)) {
			std::string S_w(p, strcspn(p, " \t\r\n"));
			__halt("_loadVariantWeight", "Invalid weight value [%s] in line [%d] of variant weight file [%s]",
				S_w.c_str(), N_line, S_path);
		}
		auto X_it = Xm_idx.find(S_name);
		// Unknown variants are passed over only after their weight was checked, so a malformed
		// weight stops the run even on such a line.
		if (X_it == Xm_idx.end()) continue;
		Ra_vrtWeight[X_it->second] = R_w;
		if (!Ba_got[X_it->second]) { Ba_got[X_it->second] = 1; N_match++; }
	}
	LOGnote("_loadVariantWeight", "%d lines retrieved from weight definiton file\n", N_line);
	// Equality also proves that every entry of the array was written, which matters because
	// allocation leaves them unset.
	if ((uint32_t)N_match != N_variant)
		__halt("_loadVariantWeight", "# of matched weights in the file[%d] is not match with the number of "
			"variants in current dataset[%d]", N_match, (int)N_variant);
}

/* The next line of a variant variable file, NULL at its end; a byte no
 * text holds (a control character, a zero byte) means the file is no
 * table of variables (binary data, a wrong path) and stops the run */
static char* variantVarLine(cInStream& C_f, char** Sp_buf, uint32_t* Np_sz, const char* S_path)
{
	char* S = C_f.gets(Sp_buf, Np_sz);
	if (!S) return NULL;
	// The length comes from the reader, not from strlen(), which would end at a zero byte and miss
	// it.
	for (size_t i = 0, N = C_f.lastLength(); i < N; i++) {
		// Unsigned, because bytes from 0x80 up (UTF-8 text) could be negative as plain char and
		// pass for control characters.
		unsigned char C = (unsigned char)S[i];
		if (C < 0x20 && C != '\t' && C != '\r' && C != '\n')
			__halt("_loadVariantVar", "Line [%d] of variant variable file [%s] holds the control character "
				"[0x%02x]: not a text file", (int)C_f.lineNo(), S_path, (int)C);
	}
	return S;
}

void cIO::_loadVariantVar(std::vector<std::string>& Sa_names)
{
	if (!OPTION()->isAssigned("variantvar")) return;
	uint32_t N_files = 0;
	char** Sa_paths = loadStringValues(OPT_STRING(variantvar), &N_files);
	// One set serves all files, so a header may occur only once across them.
	std::unordered_set<std::string> Xs_seen;
	std::vector<char> Ba_found(Sa_names.size(), 0);
	std::unordered_map<std::string, uint32_t> Xm_idx;
	for (uint32_t j = 0; j < N_variant; j++) Xm_idx.emplace(Xa_vrt[j].S_name, j);
	char* S_buf = NULL;
	uint32_t N_bufSz = 0;
	for (uint32_t f = 0; f < N_files; f++) {
		cInFile C_f(Sa_paths[f], "Variant variable file");
		if (!variantVarLine(C_f, &S_buf, &N_bufSz, Sa_paths[f]))
			__halt("_loadVariantVar", "Given variant variable file [%s] is invalid!", Sa_paths[f]);
		// nextTok() cuts the line up in place and the tokens point into S_buf, so they must be
		// used before the next line is read.
		char* p = S_buf;
		for (char* S_t = nextTok(&p); S_t; S_t = nextTok(&p)) {
			if (!Xs_seen.insert(S_t).second)
				__halt("_loadVariantVar", "Header [%s] in variant variable file [%s] is duplicated!", S_t,
					Sa_paths[f]);
			for (size_t k = 0; k < Sa_names.size(); k++) if (Sa_names[k] == S_t) Ba_found[k] = 1;
		}
	}
	// Checked after all headers are read, since a required variable may stand in any of the files.
	for (size_t k = 0; k < Sa_names.size(); k++)
		if (!Ba_found[k]) __halt("_loadVariantVar", "Required variant variable [%s] is not found!",
			Sa_names[k].c_str());
	/* The finalisation asks for no variable, so the lines are only
	 * looked up */
	for (uint32_t f = 0; f < N_files; f++) {
		cInFile C_f(Sa_paths[f], "Variant variable file");
		variantVarLine(C_f, &S_buf, &N_bufSz, Sa_paths[f]);
		// Reading on still matters: variantVarLine() stops the run at a control character in any
		// data line.
		while (variantVarLine(C_f, &S_buf, &N_bufSz, Sa_paths[f])) {
			char* p = S_buf;
			char* S_v = nextTok(&p);
			if (S_v) (void)Xm_idx.count(S_v);
		}
	}
	free(S_buf);
	// The strings are released with free() but the array holding them with delete[]; the two must
	// not be swapped.
	for (uint32_t f = 0; f < N_files; f++) free(Sa_paths[f]);
	delete[] Sa_paths;
}

// Subtracts from each phenotype the two values the file gives for it. The phenotypes are changed
// in place, so a second pass over the same data would subtract twice.
void cIO::_loadBlup()
{
	const char* S_path = OPT_STRING(blup);
	cInFile C_f(S_path, "Phenotype BLUP file");
	char S_buf[4096];
	if (!C_f.gets(S_buf, sizeof(S_buf))) __halt("_loadBlup", "Can't read blup file header!");
	char* p = S_buf;
	char* S_fid = nextTok(&p);
	char* S_iid = S_fid ? nextTok(&p) : NULL;
	if (!S_iid) __halt("_loadBlup", "Given blup file have less two columns in the first row");
	std::vector<std::string> Sa_fld;
	for (char* S_t = nextTok(&p); S_t; S_t = nextTok(&p)) Sa_fld.push_back(S_t);
	if (Sa_fld.empty()) __halt("_loadBlup", "Given blup file have no field");
	if (strcmp(S_fid, "FID") || strcmp(S_iid, "IID"))
		__halt("_loadBlup", "First two columns of BLUP file should be 'FID' and 'IID'");
	if (Sa_fld.size() % 2) __halt("_loadBlup", "# of BLUP fields[%d] cannot be odd", (int)Sa_fld.size());
	// Two columns belong to each phenotype, so a header with FID, IID and four more fields
	// describes 2 phenotypes.
	uint32_t N_pair = (uint32_t)Sa_fld.size() / 2;
	LOGnote("_loadBlup", "%d fields were found in blup file\n", (int)N_pair);
	if (N_pair != N_pheno)
		__halt("_loadBlup", "# of fields[%d] does not match with # of phenotypes[%d]", (int)N_pair, (int)N_pheno);
	/* Phenotype of every pair */
	std::vector<int> Na_bind(N_pair, -1);
	// Pairs are bound by the header of their first column, so their order in the file is free; the
	// second header is not looked at. As the counts are equal and each phenotype takes at most one
	// pair, all pairs being bound means that no phenotype is left over.
	for (uint32_t ph = 0; ph < N_pheno; ph++) {
		std::string S_want = "BLUP_" + (ph < Xa_phenoInfo.size() ? Xa_phenoInfo[ph].S_name : std::string());
		for (uint32_t k = 0; k < N_pair; k++)
			if (Na_bind[k] < 0 && Sa_fld[2 * k] == S_want) { Na_bind[k] = (int)ph; break; }
	}
	for (uint32_t k = 0; k < N_pair; k++)
		if (Na_bind[k] < 0)
			__halt("_loadBlup", "BLUP column [%s] failed to matching, is there proper phenotype?",
				Sa_fld[2 * k].c_str());
	// This pass only counts lines for the log; the file is then rewound and its header skipped
	// again.
	int N_lines = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) N_lines++;
	LOGnote("_loadBlup", "%d samples were found at BLUP file\n", N_lines);
	C_f.rewind();
	if (!C_f.gets(S_buf, sizeof(S_buf))) __halt("_loadBlup", "Can't read phenotype header!");
	std::vector<char> Ba_has(N_sample, 0);
	for (int N_l = 1; C_f.gets(S_buf, sizeof(S_buf)); N_l++) {
		p = S_buf;
		char* S_f = nextTok(&p);
		char* S_i = S_f ? nextTok(&p) : NULL;
		if (!S_i) __halt("_loadBlup", "%d th line have insufficient data", N_l);
		char* q = p;
		while (*q == ' ' || *q == '\t') q++;
		if (!*q || *q == '\r' || *q == '\n') __halt("_loadBlup", "%d th line have no phenotype data", N_l);
		xSample* Xp_found = findSample(S_f, S_i);
		if (!Xp_found) __halt("_loadBlup", "%s::%s is not exist in the data", S_f, S_i);
		xSample& X_s = *Xp_found;
		// A sample that is known but has no index in the current data is skipped, whereas one not
		// found at all stops the run.
		if (X_s.N_idx < 0 || (uint32_t)X_s.N_idx >= N_sample) continue;
		for (uint32_t k = 0; k < N_pair; k++) {
			char* S_u = nextTok(&p);
			char* S_v = S_u ? nextTok(&p) : NULL;
			if (!S_v) __halt("_loadBlup", "%d th line have insufficient data", N_l);
			double& R_y = Ra_pheno[Na_bind[k]][X_s.N_idx];
			// The test has to precede the subtraction, which would turn the missing-value marker
			// into an ordinary-looking number.
			if (R_y == KORVAN_NA_REAL)
				__halt("_loadBlup", "BLUP for sample [%s] assigned, but its phenotype [%s] seems to NA", S_i,
					Xa_phenoInfo[Na_bind[k]].S_name.c_str());
			// A phenotype of 10 with the pair 1.5 and 0.5 becomes 8.
			R_y -= qz_str2dbl(S_u) + qz_str2dbl(S_v);
		}
		Ba_has[X_s.N_idx] = 1;
	}
	int N_excl = 0;
	for (uint32_t i = 0; i < N_sample; i++) {
		if (Ba_has[i]) continue;
		bool B_all = true;
		for (uint32_t ph = 0; ph < N_pheno; ph++) if (Ra_pheno[ph][i] == KORVAN_NA_REAL) B_all = false;
		if (!B_all) continue;
		LOGnote("_loadBlup", "Sample [%s:%s] excluded from the subsequent analyses\n",
			Xa_sample[i]->S_FIID.c_str(), Xa_sample[i]->S_IID.c_str());
		// Marking all phenotypes as missing is what takes the sample out; the arrays keep their
		// size and the other samples their index.
		for (uint32_t ph = 0; ph < N_pheno; ph++) Ra_pheno[ph][i] = KORVAN_NA_REAL;
		N_excl++;
	}
	if (N_excl)
		LOGnote("_loadBlup", "[%d] samples were additionally excluded excluded from subsequent analyses because "
			"those samples does not have BLUP\n", N_excl);
	LOGnote("_loadBlup", "BLUP for [%d] phenotypes with [%d] samples retrieved\n", (int)N_pheno, N_lines);
	// Renaming has to wait until the columns are bound, because binding compares the headers with
	// the original names.
	for (_xPheno& X_p : Xa_phenoInfo) X_p.S_name += "-BLUP";
	B_blupLoaded = 1;
}

// Fills Ra_out[phenotype][row]; the caller provides N_pheno arrays with room for 2 * N_fixed + 8
// values each.
void loadEstimates(const char* S_path, double** Ra_out, uint32_t N_pheno, uint32_t N_fixed)
{
	// With 3 fixed effects, 14 rows are expected.
	uint32_t N_exp = 2 * N_fixed + 8;
	cInFile C_f(S_path);
	char S_buf[4096];
	// Requires exactly one value per phenotype after the row name. The header goes through it with
	// B_store false, to be counted without being stored.
	auto columns = [&](char* p, bool B_store, uint32_t N_row) {
		uint32_t N_col = 0;
		for (char* S_t = nextTok(&p); S_t; S_t = nextTok(&p)) {
			// Tested before storing, so a surplus column never indexes past Ra_out.
			if (N_col >= N_pheno) __halt("loadEstimates", "# of column more than # of phenotype[%d]", (int)N_pheno);
			if (B_store) Ra_out[N_col][N_row] = qz_str2dbl(S_t);
			N_col++;
		}
		if (N_col < N_pheno)
			__halt("loadEstimates", "# of column[%d] less than # of phenotype[%d]", (int)N_col, (int)N_pheno);
	};
	char* p = C_f.gets(S_buf, sizeof(S_buf)) ? S_buf : NULL;
	char* S_first = p ? nextTok(&p) : NULL;
	if (!S_first || strcmp(S_first, "ESTNAME")) __halt("loadEstimates", "Invalid poly.est, must start with 'ESTNAME'!");
	columns(p, false, 0);
	// The line after the header is read and dropped; rows are counted from the one after it.
	C_f.gets(S_buf, sizeof(S_buf));
	uint32_t N_i = 0;
	while (C_f.gets(S_buf, sizeof(S_buf))) {
		p = S_buf;
		char* S_name = nextTok(&p);
		// Once all rows are in, a further named line stops the run, while blank lines at the end
		// are tolerated.
		if (N_i == N_exp && S_name && S_name[0])
			__halt("loadEstimates", "Too much number of estimates were found [%d expected], maybe the covariates "
				"are different? [%s]", (int)N_exp, S_name);
		if (N_i >= N_exp) continue;
		// nextTok() has moved p past the row name. The name does not decide where values go: rows
		// are stored by position, so their order in the file matters.
		columns(p, true, N_i);
		N_i++;
	}
	if (N_i < N_exp)
		__halt("loadEstimates", "Too less number of estimates were retrieved [%d expected, %d retrieved]",
			(int)N_exp, (int)N_i);
}

} // namespace PRAXEL
