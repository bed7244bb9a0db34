// Sample-variable files: header scan, selection, the two reading passes and
// the interpretation of the values (see input/sampvar.h).
//
// Invariants while loading: the dataset is not resized yet, so a sample's
// data row (xSample::N_idx) is its position in Xa_sample and its column in
// every per-sample matrix; the value table holds, per data row and column
// index, a pointer into a kept line buffer or null when the sample has no
// line in the file of that column.  Only the samples the loader filters
// out are marked (Ba_filtSamp); nothing is removed here.
#include "input/sampvar.h"
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "input/stream.h"
#include "utils/outsink.h"
#include "utils/logic.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/svd.h"
#include "utils/util.h"
#include "utils/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

namespace PRAXEL {

const char* const Sa_svSpecialLabel[SV_NSPECIAL] = {
	"Proband", "Twin", "Population group", "Sample-wise weight",
};

/* Columns per file: the code of a column is file x 10000 + ordinal */
static const uint32_t SV_FILECODE = 10000;

int32_t xSampVarScan::colIdx(const std::string& S_name) const
{
	auto X_it = Xm_cols.find(S_name);
	if (X_it == Xm_cols.end()) return -1;
	return (int32_t)(Na_colStart[X_it->second / SV_FILECODE] + X_it->second % SV_FILECODE);
}

int xSampVarScan::specialOf(int32_t N_col) const
{
	if (N_col < 0) return -1;
	uint32_t N_f = Na_colFile[N_col];
	uint32_t N_code = N_f * SV_FILECODE + ((uint32_t)N_col - Na_colStart[N_f]);
	for (int k = 0; k < SV_NSPECIAL; k++)
		if (Na_special[k] && (uint32_t)(Na_special[k] - 1) == N_code) return k;
	return -1;
}

static inline bool isBlankTab(char C) { return C == ' ' || C == '\t'; }
static inline bool isWsChar(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

void svSplitLine(char* S_line, char& B_comma, std::vector<char*>& Sa_fields)
{
	Sa_fields.clear();
	if (!B_comma) {
		/* Does a second field follow the first one?  Looked at without
		 * touching the line, as the tokenizer would split it */
		char* Sp = S_line;
		while (isWsChar(*Sp)) Sp++;
		while (*Sp && !isWsChar(*Sp)) Sp++;
		bool B_alone = true;
		if (isBlankTab(*Sp)) {
			while (isWsChar(*Sp)) Sp++;
			B_alone = *Sp == '\0';
		}
		if (B_alone) B_comma = 1;
	}
	char* Sp_cur = S_line;
	char* Sp_next = NULL;
	if (B_comma) {
		while (isBlankTab(*Sp_cur)) Sp_cur++;
		while (Sp_cur) {
			_getStringDelim(&Sp_cur, &Sp_next, ',', "loadSampVar");
			Sa_fields.push_back(Sp_cur);
			Sp_cur = Sp_next;
		}
	} else {
		while (Sp_cur) {
			_getString(&Sp_cur, &Sp_next, "loadSampVar");
			Sa_fields.push_back(Sp_cur);
			Sp_cur = Sp_next;
		}
	}
}

bool svIsNumber(const char* S_text, double* Rp_val)
{
	if (!S_text || !*S_text) return false;
	char* Sp_end = NULL;
	double R_v = qz_str2dbl(S_text, &Sp_end);
	if (!Sp_end || *Sp_end || Sp_end == S_text || !logicHasMantissa(S_text, Sp_end)) return false;
	/* The fast conversion caps exponents at 308: a value beyond the range
	 * of a real number is no number (rather than 1e308), one below it is
	 * the system's correctly rounded value */
	if (R_v != 0.0 && (fabs(R_v) > 1e300 || fabs(R_v) < 1e-300)) {
		R_v = strtod(S_text, NULL);
		if (!std::isfinite(R_v)) return false;
	}
	if (Rp_val) *Rp_val = R_v;
	return true;
}

/* The option's text when it is given, else the fallback */
static const char* optText(const char* S_name, const char* S_val, const char* S_def)
{
	return (OPTION()->isAssigned(S_name) && S_val) ? S_val : S_def;
}

/* Fields of a comma list as texts (empty fields kept) */
static std::vector<std::string> commaList(const char* S_text)
{
	std::vector<std::string> Sa_out;
	uint32_t N = 0;
	char** Sa = loadStringValues(S_text, &N);
	for (uint32_t i = 0; i < N; i++) {
		Sa_out.push_back(Sa[i]);
		free(Sa[i]);
	}
	delete[] Sa;
	return Sa_out;
}

/*
 * Header scan
 */

cStrFile** _loadSampVar_check(cIO* Cp_IO, xSampVarScan& X)
{
	const char* S_func = "_loadSampVar_check";
	/* Files */
	X.Sa_files = commaList(OPTION()->isAssigned("sampvar") ? OPT_STRING(sampvar) : NULL);
	if (X.Sa_files.empty())
		__halt(S_func, "SYSERR : There is no file to load for sample variable!");

	/* Names of the special columns */
	if (OPTION()->isAssigned("fst") && OPTION()->isAssigned("popuniq"))
		__halt_format(S_func, CANT_EXCL_OPT, "--fst", "--popuniq");
	X.Sa_specName[SV_PROBAND] = optText("probandcol", OPT_STRING(probandcol), "PROBAND");
	X.Sa_specName[SV_TWIN] = optText("twincol", OPT_STRING(twincol), "TWIN");
	if (OPTION()->isAssigned("fst") && OPT_STRING(fst)) X.Sa_specName[SV_POPGRP] = OPT_STRING(fst);
	else if (OPTION()->isAssigned("popuniq") && OPT_STRING(popuniq))
		X.Sa_specName[SV_POPGRP] = OPT_STRING(popuniq);
	else X.Sa_specName[SV_POPGRP] = "POP_GROUP";
	/* The weight column exists only when --sampleweight named no readable
	 * weight file (the finalisation then left the weights empty) */
	X.Sa_specName[SV_WEIGHT].clear();
	if (OPTION()->isAssigned("sampleweight") && OPT_STRING(sampleweight) &&
		!Cp_IO->V_sampWeight.size()) {
		cStrFile C_w(OPT_STRING(sampleweight), "Sample weighting file", 1);
		if (C_w.isFailed()) X.Sa_specName[SV_WEIGHT] = OPT_STRING(sampleweight);
	}

	/* Selection items, the special table and the flags */
	X.B_pname = OPTION()->isAssigned("pname");
	X.Sa_pname = commaList(X.B_pname ? OPT_STRING(pname) : NULL);
	X.Xa_cov.clear();
	if (OPTION()->isAssigned("cname"))
		for (const std::string& S : commaList(OPT_STRING(cname))) {
			xSvCovar X_c;
			X_c.S_name = S;
			X.Xa_cov.push_back(X_c);
		}
	if (OPTION()->isAssigned("fname"))
		for (const std::string& S : commaList(OPT_STRING(fname))) {
			xSvCovar X_c;
			X_c.S_name = S;
			X_c.N_type = SVCOV_FACTOR;
			X.Xa_cov.push_back(X_c);
		}
	for (int k = 0; k < SV_NSPECIAL; k++) X.Na_special[k] = 0;
	std::map<std::string, std::string> Xm_flag;
	if (OPTION()->isAssigned("sampvarflag")) loadFlags(OPT_STRING(sampvarflag), Xm_flag);
	X.B_nofid = Xm_flag.count("nofid") != 0;
	X.S_fidName = "FID";
	X.S_iidName = "IID";
	if (Xm_flag.count("fid")) {
		if (X.B_nofid) LOGwarn(S_func, "Flag 'nofid' ignores flag 'fid'\n");
		else X.S_fidName = Xm_flag["fid"];
	}
	if (Xm_flag.count("iid")) X.S_iidName = Xm_flag["iid"];
	X.B_header = !OPT_ENABLED(nosampvarhdr);

	/* Every file's first line */
	uint32_t N_file = (uint32_t)X.Sa_files.size();
	cStrFile** Cp_f = new cStrFile*[N_file];
	X.Na_varCnt.assign(N_file, 0);
	X.Na_colStart.assign(N_file, 0);
	X.Ba_comma.assign(N_file, 0);
	uint32_t N_vName = 0;	/* last V number given */
	std::vector<char*> Sa_fld;
	for (uint32_t f = 0; f < N_file; f++) {
		const char* S_path = X.Sa_files[f].c_str();
		Cp_f[f] = new cStrFile(S_path, "Sample-wise variable file");
		char* S_buf = NULL;
		uint32_t N_sz = 0;
		if (!Cp_f[f]->gets(&S_buf, &N_sz))
			__halt_format(S_func, INVL_FILE_GENERAL, "Sample variable file", S_path,
				"Failed to read the first line, maybe file is empty?");
		svSplitLine(S_buf, X.Ba_comma[f], Sa_fld);
		if (Sa_fld.size() < 2)
			__halt_format(S_func, INVL_FILE_GENERAL, "Sample variable file", S_path,
				"At least three columns are required at the first row");
		/* Identifier columns: FID and IID, or IID alone under nofid */
		uint32_t N_id = X.B_nofid ? 1 : 2;
		if (Sa_fld.size() <= N_id)
			__halt_format(S_func, INVL_FILE_GENERAL, "Sample variable file", S_path,
				"No sample variable found in this file");
		X.Na_colStart[f] = (uint32_t)X.Sa_cols.size();
		uint32_t N_var = (uint32_t)Sa_fld.size() - N_id;
		if (N_var > SV_FILECODE)
			__halt(S_func, "Sample variable file [%s] has [%d] variable columns, at most [%d] are allowed",
				S_path, (int)N_var, (int)SV_FILECODE);
		if (X.B_header) {
			bool B_ok = X.B_nofid ? X.S_iidName == Sa_fld[0]
				: (X.S_fidName == Sa_fld[0] && X.S_iidName == Sa_fld[1]);
			if (!B_ok)
				__halt_format(S_func, INVL_FILE_GENERAL, "Sample variable file", S_path,
					"No column(s) found for Family ID and Individual ID");
			for (uint32_t j = 0; j < N_var; j++) {
				const char* S_col = Sa_fld[N_id + j];
				auto X_it = X.Xm_cols.find(S_col);
				if (X_it != X.Xm_cols.end())
					__halt(S_func, "Column [%s] is duplicated: Existing in [%s]", S_col, S_path);
				X.Xm_cols[S_col] = f * SV_FILECODE + j;
				X.Sa_cols.push_back(S_col);
				X.Na_colFile.push_back(f);
			}
		} else {
			__notice(1, S_func, "--nosampvarhdr found, assume there is no header...\n");
			uint32_t N_first = N_vName + 1;
			for (uint32_t j = 0; j < N_var; j++) {
				std::string S_col = "V" + std::to_string(++N_vName);
				X.Xm_cols[S_col] = f * SV_FILECODE + j;
				X.Sa_cols.push_back(S_col);
				X.Na_colFile.push_back(f);
			}
			Cp_f[f]->rewind();
			if (N_var == 1)
				__notice(1, S_func, "In sample variable file [%s], [V%d] found\n", S_path, (int)N_first);
			else
				__notice(1, S_func, "In sample variable file [%s], [V%d] to [V%d] found\n", S_path,
					(int)N_first, (int)N_vName);
		}
		X.Na_varCnt[f] = N_var;
		free(S_buf);
		__notice(1, S_func, "Sample variable file [%s] loaded\n", S_path);
	}

	/* Special columns */
	for (int k = 0; k < SV_NSPECIAL; k++) {
		if (X.Sa_specName[k].empty()) continue;
		auto X_it = X.Xm_cols.find(X.Sa_specName[k]);
		if (X_it == X.Xm_cols.end()) continue;
		X.Na_special[k] = (int32_t)X_it->second + 1;
		__notice(1, S_func, "%s column '%s' found in the alternative phenotype file's %d th column\n",
			Sa_svSpecialLabel[k], X.Sa_specName[k].c_str(), X.Na_special[k]);
		if (k == SV_PROBAND) Cp_IO->B_probandAvail = 1;
	}
	return Cp_f;
}

/*
 * The loader
 */

struct xRangeMsg;

class cSampVarLoader
{
	cIO*			Cp_IO;
	xSampVarScan	X;
	cStrFile**		Cp_files;
	uint32_t		N_col;
	uint32_t		N_row;		/* data rows: the dataset's sample count */
	const char*		S_misPheno;
	/* Value table: N_row x N_col text pointers */
	std::vector<const char*>	Sa_val;
	/* Data-line number of each sample in each file (0: no line) */
	std::vector<std::vector<uint32_t>>	Na_line;
	std::vector<char*>		Sa_keep;	/* line buffers holding values */
	/* Selection marks per column: 1-based phenotype row / list position */
	std::vector<int32_t>	Na_phenoSel;
	std::vector<int32_t>	Na_covSel;
	std::vector<int32_t>	Na_phenoCol;	/* column of each phenotype row */
	double**		Ra_cov;			/* one row per descriptor */
	uint32_t		N_cov;
	double**		Ra_phe;
	char*			Ba_cont;

	const char*		val(uint32_t N_r, int32_t N_c) const { return Sa_val[(size_t)N_r * N_col + N_c]; }
	bool			isMissing(const char* S_v) const { return !S_v || !strcmp(S_v, S_misPheno); }
	/* A covariate is missing also where it reads "NA" or the number of the
	 * missing code: neither may become a factor level (nor decide the
	 * covariate's type) */
	bool			isCovMissing(const char* S_v) const {
		double R_v;
		return isMissing(S_v) || !strcmp(S_v, "NA") || (svIsNumber(S_v, &R_v) && R_v == KORVAN_NA_REAL);
	}
	const char*		pathOf(int32_t N_c) const { return X.Sa_files[X.Na_colFile[N_c]].c_str(); }
	uint32_t		lineOf(uint32_t N_r, int32_t N_c) const { return Na_line[X.Na_colFile[N_c]][N_r]; }
	/* Logs where a value that is about to stop the run was read */
	void			noteAt(uint32_t N_r, int32_t N_c, const char* S_v) const;
	void			filter(uint32_t N_r);
	xSample*		rowSample(uint32_t N_r) const { return Cp_IO->Xa_sample[N_r]; }
	bool			hasData(uint32_t N_r) const {
		const xSample* Xp = Cp_IO->Xa_sample[N_r];
		return !Xp->B_isMissing && Xp->N_idx == (int32_t)N_r;
	}
	/* The value of a derived term's column as a number; false when missing */
	bool			termValue(uint32_t N_r, int32_t N_c, const xSvCovar& X_t, double* Rp_v) const;

	std::set<std::string>	Sh_freeIID;	/* IIDs of file lines no sample matched */
	std::vector<int32_t> rangeCols(const std::string& S_it, size_t N_dash, const xRangeMsg& X_m);
	void			selectPheno();
	std::string		columnList() const;
	void			selectCovar();
	void			applyBaseline();
	void			passMatch();
	void			passValues();
	void			applyCondition(const _xOperation& X_cond, const char* S_opt, bool B_filtTrue);
	void			checkSwitches();
	void			interpret();
	void			finishCovariates();
	void			buildGxE();
	void			readIds(std::vector<char*>& Sa_fld, const char** Sp_fid, const char** Sp_iid);
	/* IID alone -> sample, for files without a FID column (NULL for an IID
	 * that several samples with data share) */
	std::map<std::string, xSample*>	Xm_byIID;
	bool			B_byIIDmade = false;
	xSample*		lookup(const char* S_fid, const char* S_iid, const char* S_path);
public:
	explicit cSampVarLoader(cIO* Cp_inp) : Cp_IO(Cp_inp), Cp_files(NULL), N_col(0), N_row(0),
		S_misPheno("-9"), Ra_cov(NULL), N_cov(0), Ra_phe(NULL), Ba_cont(NULL) {}
	~cSampVarLoader();
	void			run();
};

cSampVarLoader::~cSampVarLoader()
{
	for (char* S : Sa_keep) free(S);
	if (Cp_files) {
		for (size_t f = 0; f < X.Sa_files.size(); f++) delete Cp_files[f];
		delete[] Cp_files;
	}
	if (Ra_cov) deallocMatrix(Ra_cov, N_cov, (void*)1);
}

void cSampVarLoader::noteAt(uint32_t N_r, int32_t N_c, const char* S_v) const
{
	__notice(1, "loadSampVar", "Value [%s] read from sample variable file [%s], data line [%d], column [%s]\n",
		S_v ? S_v : "", pathOf(N_c), (int)lineOf(N_r, N_c), X.Sa_cols[N_c].c_str());
}

void cSampVarLoader::filter(uint32_t N_r)
{
	if (Cp_IO->Ba_filtSamp[N_r]) return;
	Cp_IO->Ba_filtSamp[N_r] = 1;
	Cp_IO->N_filtSample++;
}

/* Messages of a range item, by what it selects */
struct xRangeMsg {
	const char*	S_empty;	/* an empty side */
	const char*	S_first;	/* first side is no column */
	const char*	S_second;	/* second side is no column */
	const char*	S_what;		/* "Phenotype" or "Covariate" */
};
static const xRangeMsg X_phenoRange = {
	"Phenotype [%s-%s] was not found on sample variable file",
	"Phenotype [%s-%s] recognized ranged type, but first one is does not exists",
	"Phenotype [%s-%s] recognized ranged type, but second one is does not exists",
	"Phenotype",
};
static const xRangeMsg X_covRange = {
	"Covariate [%s-%s] was not found on altpheno file",
	"Covariate [%s-%s] recognized ranged type, but first one does not exists",
	"Covariate [%s-%s] recognized ranged type, but second one does not exists",
	"Covariate",
};

/* Columns of a range item A-B split at N_dash, from A to B in column order
 * (counting down when B comes first); both ends in one file */
std::vector<int32_t> cSampVarLoader::rangeCols(const std::string& S_it, size_t N_dash, const xRangeMsg& X_m)
{
	std::string S_a = S_it.substr(0, N_dash), S_b = S_it.substr(N_dash + 1);
	if (S_a.empty() || S_b.empty()) __halt("loadSampVar", X_m.S_empty, S_a.c_str(), S_b.c_str());
	int32_t N_a = X.colIdx(S_a), N_b = X.colIdx(S_b);
	if (N_a < 0) __halt("loadSampVar", X_m.S_first, S_a.c_str(), S_b.c_str());
	if (N_b < 0) __halt("loadSampVar", X_m.S_second, S_a.c_str(), S_b.c_str());
	if (X.Na_colFile[N_a] != X.Na_colFile[N_b])
		__halt("loadSampVar", "Phenotype [%s] in [%s] but [%s] in [%s], both file must be match!", S_a.c_str(),
			pathOf(N_a), S_b.c_str(), pathOf(N_b));
	std::vector<int32_t> Na_out;
	std::string S_list;
	int N_step = N_a <= N_b ? 1 : -1;
	for (int32_t c = N_a;; c += N_step) {
		Na_out.push_back(c);
		S_list += X.Sa_cols[c];
		if (c == N_b) break;
		S_list += ",";
	}
	__notice(1, "loadSampVar", "%s [%s-%s] will include [%s]\n", X_m.S_what, S_a.c_str(), S_b.c_str(),
		S_list.c_str());
	return Na_out;
}

/* Phenotype selection (--pname) */
void cSampVarLoader::selectPheno()
{
	Na_phenoSel.assign(N_col, 0);
	if (!X.B_pname) return;
	auto H_add = [&](int32_t N_c) {
		if (Na_phenoSel[N_c])
			__halt("loadSampVar", "Column [%s] in [%s] assigned twice in --pname!", X.Sa_cols[N_c].c_str(),
				pathOf(N_c));
		Na_phenoCol.push_back(N_c);
		Na_phenoSel[N_c] = (int32_t)Na_phenoCol.size();
	};
	if (X.Sa_pname.size() == 1 && X.Sa_pname[0] == "*") {
		for (uint32_t c = 0; c < N_col; c++)
			if (X.specialOf((int32_t)c) < 0) H_add((int32_t)c);
		return;
	}
	for (const std::string& S_it : X.Sa_pname) {
		int32_t N_c = X.colIdx(S_it);
		if (N_c >= 0) { H_add(N_c); continue; }
		size_t N_dash = S_it.find('-');
		if (N_dash != std::string::npos) {
			for (int32_t c : rangeCols(S_it, N_dash, X_phenoRange)) H_add(c);
			continue;
		}
		if (S_it.find('+') != std::string::npos) {
			/* Accepted, selecting nothing */
			LOGwarn("loadSampVar", "Phenotype item [%s] names no column, nothing is selected by it\n",
				S_it.c_str());
			continue;
		}
		__halt("loadSampVar", "Phenotype [%s] was not found on altpheno file\n%s", S_it.c_str(),
			columnList().c_str());
	}
}

/* What the sample variable files hold, for a name that is no column of
 * them: the files and their variable columns (the first 30) */
std::string cSampVarLoader::columnList() const
{
	std::string S_files, S_cols;
	for (const std::string& S_f : X.Sa_files) S_files += (S_files.empty() ? "" : ", ") + S_f;
	uint32_t N_n = 0;
	for (uint32_t c = 0; c < N_col; c++) {
		if (X.specialOf((int32_t)c) >= 0) continue;
		if (N_n++ == 30) { S_cols += ", ..."; break; }
		S_cols += (S_cols.empty() ? "" : ", ") + X.Sa_cols[c];
	}
	return "The columns of [" + S_files + "] are: " + (S_cols.empty() ? "(none)" : S_cols) +
		" (names are matched with their letter case)";
}

/* Covariate selection (--cname, --fname): expands the list into its descriptors and gives them
 * their rows */
void cSampVarLoader::selectCovar()
{
	Na_covSel.assign(N_col, 0);
	std::vector<xSvCovar> Xa_in;
	Xa_in.swap(X.Xa_cov);
	std::vector<xSvCovar>& Xa_out = X.Xa_cov;
	auto H_plain = [&](int32_t N_c, uint32_t N_type, bool B_item) {
		if (Na_covSel[N_c])
			__halt("loadSampVar", "Column [%s] in alternative phenotype assigned twice in --cname!",
				X.Sa_cols[N_c].c_str());
		xSvCovar X_c;
		X_c.N_type = N_type;
		X_c.S_name = X.Sa_cols[N_c];
		X_c.N_col = N_c;
		X_c.S_path = pathOf(N_c);
		X_c.B_fromItem = B_item;
		Xa_out.push_back(X_c);
		Na_covSel[N_c] = (int32_t)Xa_out.size();
	};
	auto H_notFound = [&](const std::string& S) {
		__halt("loadSampVar", "Covariate [%s] was not found on alternative phenotype list\n%s", S.c_str(),
			columnList().c_str());
	};
	bool B_all = OPTION()->isAssigned("cname") && OPT_STRING(cname) && !strcmp(OPT_STRING(cname), "*");
	if (B_all) {
		/* Every ordinary column; --fname items then mark their columns as
		 * factors */
		for (uint32_t c = 0; c < N_col; c++)
			if (X.specialOf((int32_t)c) < 0) H_plain((int32_t)c, SVCOV_UNKNOWN, true);
	}
	for (const xSvCovar& X_in : Xa_in) {
		const std::string& S_it = X_in.S_name;
		bool B_factor = X_in.N_type == SVCOV_FACTOR;
		if (B_all && !B_factor) continue;	/* the "*" item itself */
		int32_t N_c = X.colIdx(S_it);
		if (N_c >= 0) {
			if (B_all && B_factor && Na_covSel[N_c]) {
				Xa_out[Na_covSel[N_c] - 1].N_type = SVCOV_FACTOR;
				continue;
			}
			H_plain(N_c, X_in.N_type, true);
			continue;
		}
		size_t N_pos;
		if ((N_pos = S_it.find('-')) != std::string::npos) {
			for (int32_t c : rangeCols(S_it, N_pos, X_covRange)) {
				if (B_all && B_factor && Na_covSel[c]) Xa_out[Na_covSel[c] - 1].N_type = SVCOV_FACTOR;
				else H_plain(c, X_in.N_type, false);
			}
			continue;
		}
		xSvCovar X_t;
		X_t.S_name = S_it;
		X_t.N_type = SVCOV_REAL;
		X_t.B_fromItem = true;
		if ((N_pos = S_it.find('^')) != std::string::npos) {
			double R_k;
			if (!svIsNumber(S_it.c_str() + N_pos + 1, &R_k)) H_notFound(S_it);
			X_t.N_col = X.colIdx(S_it.substr(0, N_pos));
			/* A power of a text that is no column stops the run here */
			if (X_t.N_col < 0) H_notFound(S_it);
			X_t.R_exp = R_k;
		} else if ((N_pos = S_it.find('*')) != std::string::npos) {
			X_t.N_col = X.colIdx(S_it.substr(0, N_pos));
			if (X_t.N_col < 0) H_notFound(S_it);
			X_t.N_partner = X.colIdx(S_it.substr(N_pos + 1));
			if (X_t.N_partner < 0) H_notFound(S_it);
		} else if (S_it[0] == '!') {
			X_t.N_col = X.colIdx(S_it.substr(1));
			if (X_t.N_col < 0) H_notFound(S_it);
			X_t.N_partner = -2;
		} else if (S_it == "SEX") {
			X_t.N_type = X_in.N_type;
			X_t.B_sex = true;
		} else
			H_notFound(S_it);
		if (X_t.N_col >= 0) X_t.S_path = pathOf(X_t.N_col);
		Xa_out.push_back(X_t);
	}

	/* Rows: plain descriptors in list order, then the derived terms */
	int32_t N_r = 0;
	for (xSvCovar& X_c : Xa_out) if (X_c.isPlain()) X_c.N_row = N_r++;
	for (xSvCovar& X_c : Xa_out) if (!X_c.isPlain()) X_c.N_row = N_r++;
	for (int B_derived = 0; B_derived < 2; B_derived++)
		for (xSvCovar& X_c : Xa_out)
			if (X_c.isPlain() == !B_derived)
				__notice(1, "loadSampVar", "Covariate [%s] stored in [%d]th column\n", X_c.S_name.c_str(),
					X_c.N_row + 1);
}

/* --baseline: COLUMN=LEVEL items onto the covariate descriptors */
void cSampVarLoader::applyBaseline()
{
	if (!OPTION()->isAssigned("baseline") || !OPT_STRING(baseline)) return;
	for (const std::string& S_it : commaList(OPT_STRING(baseline))) {
		size_t N_eq = S_it.find('=');
		if (N_eq == std::string::npos)
			__halt("loadSampVar", "--baseline error, should formatted as column=baseline_value");
		std::string S_col = S_it.substr(0, N_eq);
		xSvCovar* Xp = NULL;
		for (xSvCovar& X_c : X.Xa_cov) if (X_c.S_name == S_col) { Xp = &X_c; break; }
		if (!Xp) __halt("loadSampVar", "--baseline error, column [%s] is not assigned in --cname", S_col.c_str());
		Xp->B_baseline = true;
		Xp->S_baseline = S_it.substr(N_eq + 1);
	}
}

void cSampVarLoader::readIds(std::vector<char*>& Sa_fld, const char** Sp_fid, const char** Sp_iid)
{
	if (X.B_nofid) {
		*Sp_fid = "NA";
		*Sp_iid = Sa_fld[0];
	} else {
		*Sp_fid = Sa_fld[0];
		*Sp_iid = Sa_fld[1];
	}
}

/* The sample of a line: by FID and IID, or by the IID alone when the file
 * has no FID column; an IID that samples with data in several families
 * share cannot be matched without the FID */
xSample* cSampVarLoader::lookup(const char* S_fid, const char* S_iid, const char* S_path)
{
	if (!X.B_nofid) return Cp_IO->findSample(S_fid, S_iid);
	if (!B_byIIDmade) {
		B_byIIDmade = true;
		for (auto& X_e : Cp_IO->Xm_sampleReg) {
			xSample* Xp = &X_e.second;
			bool B_data = !Xp->B_isMissing && Xp->N_idx >= 0;
			auto X_it = Xm_byIID.find(Xp->S_IID);
			if (X_it == Xm_byIID.end()) Xm_byIID.emplace(Xp->S_IID, Xp);
			else if (B_data) {
				xSample* Xp_o = X_it->second;
				/* A second sample with data: the IID is ambiguous */
				X_it->second = Xp_o && (Xp_o->B_isMissing || Xp_o->N_idx < 0) ? Xp : NULL;
			}
		}
	}
	auto X_it = Xm_byIID.find(S_iid);
	if (X_it == Xm_byIID.end()) return NULL;
	if (!X_it->second)
		__halt("loadSampVar",
			"Sample [%s] in [%s] names samples of several families, the file needs its FID column (flag 'nofid' given)",
			S_iid, S_path);
	return X_it->second;
}

/* First pass: every line is matched to a sample of the dataset */
void cSampVarLoader::passMatch()
{
	std::vector<char> Ba_found(N_row, 0);
	std::vector<char> Ba_inFile(N_row, 0);
	uint32_t N_found = 0, N_notice = 0;
	std::vector<char*> Sa_fld;
	char* S_buf = NULL;
	uint32_t N_sz = 0;
	for (size_t f = 0; f < X.Sa_files.size(); f++) {
		const char* S_path = X.Sa_files[f].c_str();
		std::fill(Ba_inFile.begin(), Ba_inFile.end(), 0);
		uint32_t N_line = 0;
		while (Cp_files[f]->gets(&S_buf, &N_sz)) {
			N_line++;
			svSplitLine(S_buf, X.Ba_comma[f], Sa_fld);
			if (Sa_fld.size() < (X.B_nofid ? 1u : 2u) || (Sa_fld.size() == 1 && !Sa_fld[0][0]))
				__halt_format("loadSampVar", INVL_FILE_INCMPL, "Sample variable file", S_path, (int)N_line);
			const char *S_fid, *S_iid;
			readIds(Sa_fld, &S_fid, &S_iid);
			xSample* Xp_found = lookup(S_fid, S_iid, S_path);
			if (!Xp_found) {
				/* kept to tell FIDs that differ from the dataset's */
				if (!X.B_nofid) Sh_freeIID.insert(S_iid);
				if (N_notice++ < 9)
					__notice(1, "loadSampVar", "Sample [%s::%s] in [%s] is not exists in the dataset\n", S_fid,
						S_iid, S_path);
				continue;
			}
			xSample& X_s = *Xp_found;
			if (X_s.B_isMissing || X_s.N_idx < 0 || (uint32_t)X_s.N_idx >= N_row) continue;
			if (Ba_inFile[X_s.N_idx])
				__halt("loadSampVar", "Sample [%s::%s] in [%s] is duplicated!", X_s.S_FIID.c_str(),
					X_s.S_IID.c_str(), S_path);
			Ba_inFile[X_s.N_idx] = 1;
			if (!Ba_found[X_s.N_idx]) {
				Ba_found[X_s.N_idx] = 1;
				N_found++;
			}
		}
	}
	free(S_buf);
	Cp_IO->N_sampVarSample = N_found;
	uint32_t N_data = 0;
	for (uint32_t r = 0; r < N_row; r++) N_data += hasData(r);
	if (N_found == N_data) return;

	/* Every sample with data must appear in some file */
	cSink* Cp_miss = openSink("sampvar.missing.lst");
	uint32_t N_lack = 0, N_byIID = 0;
	for (uint32_t r = 0; r < N_row; r++) {
		if (Ba_found[r] || !hasData(r)) continue;
		xSample* Xp = rowSample(r);
		/* the first few by name, all of them in the list */
		if (N_lack < 9)
			__notice(1, "loadSampVar", "Sample [%s::%s] does not exists in sample variable file\n",
				Xp->S_FIID.c_str(), Xp->S_IID.c_str());
		Cp_miss->fmt("%s\t%s\n", Xp->S_FIID.c_str(), Xp->S_IID.c_str());
		N_lack++;
		N_byIID += Sh_freeIID.count(Xp->S_IID) ? 1 : 0;
	}
	delete Cp_miss;
	if (N_lack > 9)
		__notice(1, "loadSampVar", "... and [%u] more samples that the sample variable file lacks\n", N_lack - 9);
	/* No sample matched with its FID, yet the IIDs match: the file's
	 * family identifiers are not the dataset's */
	if (!N_found && N_byIID)
		__halt("loadSampVar", "No sample of the dataset is in the sample variable file with its FID and IID, "
			"but [%u] of the [%u] samples are there with their IID alone: the FIDs of [%s] differ from "
			"those of the dataset; --ignorefid matches the samples by their IIDs", N_byIID, N_lack,
			X.Sa_files.size() == 1 ? X.Sa_files[0].c_str() : "the files");
	/* The list is what --remsamp takes: say so, so that the way on is plain */
	__halt("loadSampVar", "[%d] samples are lacked in sample variable file; they are listed in [%s.sampvar.missing.lst], "
		"which [--remsamp %s.sampvar.missing.lst] leaves out of the run", (int)N_lack, OPT_STRING(out), OPT_STRING(out));
}

/* Second pass: each sample's values as text */
void cSampVarLoader::passValues()
{
	Sa_val.assign((size_t)N_row * N_col, NULL);
	Na_line.assign(X.Sa_files.size(), std::vector<uint32_t>(N_row, 0));
	uint32_t N_notice = 0;
	std::vector<char*> Sa_fld;
	for (size_t f = 0; f < X.Sa_files.size(); f++) {
		const char* S_path = X.Sa_files[f].c_str();
		cStrFile* Cp = Cp_files[f];
		Cp->rewind();
		char* S_buf = NULL;
		uint32_t N_sz = 0;
		if (X.B_header && !Cp->gets(&S_buf, &N_sz))
			__halt_format("loadSampVar", INVL_FILE_GENERAL, "Sample variable file", S_path,
				"Failed to read the first line, maybe file is empty?");
		uint32_t N_id = X.B_nofid ? 1 : 2;
		uint32_t N_var = X.Na_varCnt[f], N_start = X.Na_colStart[f];
		uint32_t N_line = 0;
		/* The values point into their line: each line read is copied into
		 * a block of at least 64 KiB, kept with the values (one allocation
		 * per block, not a line buffer each); a line that gives no values
		 * leaves its room to the next one */
		const size_t N_blkMin = (size_t)64 << 10;
		char* Sa_blk = NULL;
		size_t N_bPos = 0, N_bCap = 0;
		while (Cp->gets(&S_buf, &N_sz)) {
			N_line++;
			size_t N_l = strlen(S_buf) + 1;
			if (N_bCap - N_bPos < N_l) {
				N_bCap = std::max(N_blkMin, N_l);
				Sa_blk = (char*)malloc(N_bCap);
				if (!Sa_blk)
					__halt_format("loadSampVar", FAIL_MEMALLOC, (int)std::min<size_t>(N_bCap, INT32_MAX),
						KORVAN_SRCNAME, __LINE__);
				Sa_keep.push_back(Sa_blk);
				N_bPos = 0;
			}
			char* S_ln = Sa_blk + N_bPos;
			memcpy(S_ln, S_buf, N_l);
			svSplitLine(S_ln, X.Ba_comma[f], Sa_fld);
			if (Sa_fld.size() < N_id || (Sa_fld.size() == 1 && !Sa_fld[0][0]))
				__halt_format("loadSampVar", INVL_FILE_INCMPL, "Sample variable file", S_path, (int)N_line);
			const char *S_fid, *S_iid;
			readIds(Sa_fld, &S_fid, &S_iid);
			xSample* Xp_found = lookup(S_fid, S_iid, S_path);
			if (!Xp_found) {
				/* kept to tell FIDs that differ from the dataset's */
				if (!X.B_nofid) Sh_freeIID.insert(S_iid);
				if (N_notice++ < 9) {
					if (X.B_nofid) __notice(1, "loadSampVar", "IID [%s] not exists in the dataset\n", S_iid);
					else __notice(1, "loadSampVar", "[%s::%s] not exists in the dataset\n", S_fid, S_iid);
				}
				continue;
			}
			xSample& X_s = *Xp_found;
			if (X_s.B_isMissing || X_s.N_idx < 0 || (uint32_t)X_s.N_idx >= N_row) continue;
			uint32_t N_r = (uint32_t)X_s.N_idx;
			if (Sa_fld.size() < N_id + N_var)
				__halt_format("loadSampVar", INVL_FILE_INCMPL, "Sample variable file", S_path, (int)N_line);
			for (size_t k = N_id + N_var; k < Sa_fld.size(); k++)
				if (Sa_fld[k][0])
					__halt("loadSampVar", "[%s::%s] have invalid number of phenotypes in [%s] at line [%d]",
						X_s.S_FIID.c_str(), X_s.S_IID.c_str(), S_path, (int)N_line);
			for (uint32_t j = 0; j < N_var; j++)
				Sa_val[(size_t)N_r * N_col + N_start + j] = Sa_fld[N_id + j];
			Na_line[f][N_r] = N_line;
			N_bPos += N_l;
		}
		free(S_buf);
		delete Cp;
		Cp_files[f] = NULL;
	}
}

/* Names of the texts that stand unbound in a condition */
static void conditionNames(const _xOperation* Xp_op, std::vector<std::string>& Sa_out)
{
	if (!Xp_op) return;
	for (const _xOperand* Xp : { Xp_op->Xp_left, Xp_op->Xp_right }) {
		if (!Xp) continue;
		if (Xp->N_type == OPD_OPERATION) conditionNames(Xp->Xp_op, Sa_out);
		else if ((Xp->N_type == OPD_STRING || Xp->N_type == OPD_VARIABLE) && Xp->S_val)
			Sa_out.push_back(Xp->S_val);
	}
}

/* --filsample (B_filtTrue) or --incsample.  A
 * sample without a line for a column sees the missing-value text there. */
void cSampVarLoader::applyCondition(const _xOperation& X_cond, const char* S_opt, bool B_filtTrue)
{
	std::vector<std::string> Sa_names;
	conditionNames(&X_cond, Sa_names);
	std::vector<int32_t> Na_bind;
	for (uint32_t c = 0; c < N_col; c++)
		for (const std::string& S : Sa_names)
			if (!strcasecmp(S.c_str(), X.Sa_cols[c].c_str())) { Na_bind.push_back((int32_t)c); break; }
	for (uint32_t r = 0; r < N_row; r++) {
		_xOperation* Xp_cl = X_cond.clone();
		for (int32_t c : Na_bind) {
			const char* S_v = val(r, c);
			Xp_cl->assign(X.Sa_cols[c].c_str(), str2op(S_v ? S_v : S_misPheno));
		}
		_xOperand* Xp_res = understand(Xp_cl, true);
		if (Xp_res->N_type != OPD_LOGICAL) {
			xSample* Xp = rowSample(r);
			__halt("loadSampVar", "Result of [%s] is not logical for sample [%s::%s]", S_opt,
				Xp->S_FIID.c_str(), Xp->S_IID.c_str());
		}
		bool B_true = Xp_res->B_val != 0;
		remOperand(Xp_res);
		remOperation(Xp_cl, true);
		if (B_true == B_filtTrue) filter(r);
	}
}

/* The "!" terms need a two-valued 0/1 column */
void cSampVarLoader::checkSwitches()
{
	for (xSvCovar& X_t : X.Xa_cov) {
		if (X_t.N_partner != -2) continue;
		std::set<double> Xs_vals;
		for (uint32_t r = 0; r < N_row; r++) {
			const char* S_v = val(r, X_t.N_col);
			if (isCovMissing(S_v)) continue;
			double R_v;
			if (!svIsNumber(S_v, &R_v))
				__halt("loadSampVar", "Covariate [%s] needs a number, but [%s] found in sample variable file [%s] at data line [%d], column [%s]",
					X_t.S_name.c_str(), S_v, pathOf(X_t.N_col), (int)lineOf(r, X_t.N_col),
					X.Sa_cols[X_t.N_col].c_str());
			Xs_vals.insert(R_v);
		}
		if (Xs_vals.size() > 2)
			__halt("loadSampVar", "More than two value found for column [%s] in [%s], ! operator cannot be applied",
				X_t.S_name.c_str(), X_t.S_path.c_str());
		for (double R_v : Xs_vals)
			if (R_v != 0.0 && R_v != 1.0)
				__halt("loadSampVar", "Value [%g] found for column [%s] in [%s], ! operator needs the values 0 and 1",
					R_v, X_t.S_name.c_str(), X_t.S_path.c_str());
		X_t.R_low = 0.0;
		X_t.R_high = 1.0;
	}
}

bool cSampVarLoader::termValue(uint32_t N_r, int32_t N_c, const xSvCovar& X_t, double* Rp_v) const
{
	const char* S_v = val(N_r, N_c);
	if (isCovMissing(S_v)) return false;
	if (!svIsNumber(S_v, Rp_v))
		__halt("loadSampVar", "Covariate [%s] needs a number, but [%s] found in sample variable file [%s] at data line [%d], column [%s]",
			X_t.S_name.c_str(), S_v, pathOf(N_c), (int)lineOf(N_r, N_c), X.Sa_cols[N_c].c_str());
	return true;
}

/* Every sample's values: special columns, phenotypes, covariates and
 * derived terms */
void cSampVarLoader::interpret()
{
	int N_case = OPTION()->N_phenoCase, N_ctrl = OPTION()->N_phenoCtrl;
	bool B_filMis = OPT_ENABLED(filmispheno) != 0;
	bool B_filCase = OPT_ENABLED(filcase) != 0, B_filCtrl = OPT_ENABLED(filcontrol) != 0;
	bool B_verbose = OPT_ENABLED(verbose) != 0;

	/* Weights from the weight column */
	cVector& V_w = Cp_IO->V_sampWeight;
	if (OPTION()->isAssigned("sampleweight") && !V_w.size()) {
		double R_nan = KORVAN_NAN;
		V_w.init(N_row, NULL, &R_nan);
	}
	double* Ra_w = V_w.get();

	std::vector<int> Na_role(N_col);
	for (uint32_t c = 0; c < N_col; c++) Na_role[c] = X.specialOf((int32_t)c);
	std::map<std::string, int32_t> Xm_group;
	for (size_t g = 0; g < Cp_IO->Sa_popGroups.size(); g++) Xm_group[Cp_IO->Sa_popGroups[g]] = (int32_t)g;
	uint32_t N_maxTwin = 0;

	/* Row by row, column by column */
	for (uint32_t r = 0; r < N_row; r++) {
		if (!hasData(r)) continue;
		xSample* Xp_s = rowSample(r);
		const char* S_fid = Xp_s->S_FIID.c_str();
		const char* S_iid = Xp_s->S_IID.c_str();
		for (uint32_t c = 0; c < N_col; c++) {
			const char* S_v = val(r, (int32_t)c);
			int N_role = Na_role[c];
			if (N_role == SV_TWIN) {
				if (!S_v) __halt("loadSampVar", "Sample [%s::%s] does not have twin information!", S_fid, S_iid);
				bool B_ok = *S_v != '\0';
				uint32_t N_t = 0;
				for (const char* Sp = S_v; *Sp; Sp++) {
					if (*Sp < '0' || *Sp > '9') { B_ok = false; break; }
					if (N_t < (uint32_t)MAX_TWINS) N_t = N_t * 10 + (uint32_t)(*Sp - '0');
				}
				if (!B_ok) {
					noteAt(r, (int32_t)c, S_v);
					__halt("loadSampVar", "Sample [%s::%s] have invalid twin id [%s]", S_fid, S_iid, S_v);
				}
				if (N_t >= (uint32_t)MAX_TWINS) {
					noteAt(r, (int32_t)c, S_v);
					__halt("loadSampVar", "Too large twin ID >= %d!", MAX_TWINS);
				}
				Xp_s->N_grpTwin = (uint8_t)N_t;
				if (N_t > N_maxTwin) N_maxTwin = N_t;
			} else if (N_role == SV_PROBAND) {
				if (!S_v) __halt("loadSampVar", "Sample [%s::%s] does not have proband information!", S_fid, S_iid);
				if (strcmp(S_v, "0") && strcmp(S_v, "1")) {
					noteAt(r, (int32_t)c, S_v);
					__halt("loadSampVar", "Sample [%s::%s] have invalid proband status [%s] : should be 0 or 1",
						S_fid, S_iid, S_v);
				}
				Xp_s->B_isProband = S_v[0] == '1';
			} else if (N_role == SV_POPGRP) {
				if (!S_v)
					__halt("loadSampVar", "Sample [%s::%s] does not have sample group information!", S_fid, S_iid);
				auto X_it = Xm_group.find(S_v);
				if (X_it == Xm_group.end()) {
					X_it = Xm_group.emplace(S_v, (int32_t)Cp_IO->Sa_popGroups.size()).first;
					Cp_IO->Sa_popGroups.push_back(S_v);
					if (B_verbose) __verbose(1, "loadSampVar", "Group [%s] found\n", S_v);
				}
				Xp_s->N_grpPop = X_it->second;
			} else if (N_role == SV_WEIGHT) {
				if (!S_v) __halt("loadSampVar", "Sample [%s::%s] does not have sample-wise weight!", S_fid, S_iid);
				double R_w;
				/* A weight of 0 would give an infinite reciprocal */
				if (!svIsNumber(S_v, &R_w) || R_w == 0.0) {
					noteAt(r, (int32_t)c, S_v);
					__halt("loadSampVar",
						"Sample [%s::%s] have invalid sample weight [%s] defined in the column [%s], cannot be this value!",
						S_fid, S_iid, S_v, X.Sa_cols[c].c_str());
				}
				Ra_w[r] = 1.0 / R_w;
			}
			/* Phenotype */
			if (Na_phenoSel[c]) {
				uint32_t p = (uint32_t)Na_phenoSel[c] - 1;
				if (isMissing(S_v)) {
					Ra_phe[p][r] = KORVAN_NA_REAL;
					if (B_filMis) filter(r);
				} else {
					double R_v;
					if (!svIsNumber(S_v, &R_v)) {
						noteAt(r, (int32_t)c, S_v);
						/* Text without a digit is most often a missing-value
						 * code of another tool (NA, .): name the option */
						if (!strpbrk(S_v, "0123456789"))
							__halt("loadSampVar", "Phenotype [%s] have invalid value [%s]; if it marks a missing value, "
								"give it with [--mispheno %s]", X.Sa_cols[c].c_str(), S_v, S_v);
						__halt("loadSampVar", "Phenotype [%s] have invalid value [%s]", X.Sa_cols[c].c_str(), S_v);
					}
					if (R_v == N_case) { if (B_filCase) filter(r); }
					else if (R_v == N_ctrl) { if (B_filCtrl) filter(r); }
					else Ba_cont[p] = 1;
					Ra_phe[p][r] = R_v;
				}
			}
			/* Covariate */
			if (Na_covSel[c]) {
				xSvCovar& X_c = X.Xa_cov[Na_covSel[c] - 1];
				double* Ra_row = Ra_cov[X_c.N_row];
				if (isCovMissing(S_v)) {
					Ra_row[r] = KORVAN_NA_REAL;
					continue;
				}
				double R_v = 0;
				bool B_num = svIsNumber(S_v, &R_v);
				if (X_c.N_type == SVCOV_UNKNOWN) {
					X_c.N_type = B_num ? SVCOV_REAL : SVCOV_FACTOR;
					if (B_verbose)
						__verbose(1, "loadSampVar", "Covariate [%s] recognized as [%s]\n", X_c.S_name.c_str(),
							X_c.N_type == SVCOV_REAL ? "REAL NUMBER" : "FACTOR");
				}
				if (X_c.N_type == SVCOV_REAL) {
					if (X_c.B_baseline)
						__halt("loadSampVar",
							"Covariate [%s] recognized as real number, but --baseline has assigned to determine baseline value",
							X_c.S_name.c_str());
					if (!B_num) {
						noteAt(r, (int32_t)c, S_v);
						__halt("loadSampVar",
							"Covariate [%s] recognized as real number, but factor-like [%s] found for sample [%s::%s]",
							X_c.S_name.c_str(), S_v, S_fid, S_iid);
					}
					Ra_row[r] = R_v;
				} else {
					auto X_it = X_c.Xm_levels.emplace(S_v, (uint32_t)X_c.Xm_levels.size()).first;
					Ra_row[r] = (double)X_it->second;
				}
			}
		}
		/* Derived terms */
		for (xSvCovar& X_t : X.Xa_cov) {
			if (X_t.isPlain()) continue;
			for (int32_t N_c : { X_t.N_col, X_t.N_partner }) {
				if (N_c < 0 || !Na_covSel[N_c]) continue;
				const xSvCovar& X_f = X.Xa_cov[Na_covSel[N_c] - 1];
				if (X_f.N_type == SVCOV_FACTOR)
					__halt("loadSampVar", "Covariate [%s] is factor, so [%s] cannot be applied", X_f.S_name.c_str(),
						X_t.S_name.c_str());
			}
			double* Ra_row = Ra_cov[X_t.N_row];
			double R_x, R_y;
			if (!termValue(r, X_t.N_col, X_t, &R_x)) { Ra_row[r] = KORVAN_NA_REAL; continue; }
			if (X_t.N_partner >= 0) {
				if (!termValue(r, X_t.N_partner, X_t, &R_y)) { Ra_row[r] = KORVAN_NA_REAL; continue; }
				Ra_row[r] = R_x * R_y;
			} else if (X_t.N_partner == -2)
				Ra_row[r] = R_x == X_t.R_low ? 1.0 : 0.0;
			else
				Ra_row[r] = pow(R_x, X_t.R_exp);
		}
	}
	/* The largest twin group; the texts are no longer needed */
	Cp_IO->N_twin = N_maxTwin;
	for (char* S : Sa_keep) free(S);
	Sa_keep.clear();
	std::vector<const char*>().swap(Sa_val);
}

/* Covariate types, the sex covariate, factor coding */
void cSampVarLoader::finishCovariates()
{
	bool B_factor = false;
	for (xSvCovar& X_c : X.Xa_cov) {
		if (X_c.B_sex) {
			LOGnote("loadSampVar", "Covariate [SEX] will use internal value to [%d]\n", X_c.N_row + 1);
			X_c.N_type = SVCOV_REAL;
			double* Ra_row = Ra_cov[X_c.N_row];
			for (uint32_t r = 0; r < N_row; r++) {
				int N_sex = rowSample(r)->N_sex;
				Ra_row[r] = N_sex == 1 ? 0.0 : N_sex == 2 ? 1.0 : KORVAN_NA_REAL;
			}
		} else if (X_c.N_type == SVCOV_REAL)
			__notice(1, "loadSampVar", "Covariate [%s] have type [REAL NUMBER]\n", X_c.S_name.c_str());
		else if (X_c.N_type == SVCOV_FACTOR) {
			const char* S_base = X_c.B_baseline ? X_c.S_baseline.c_str()
				: X_c.Xm_levels.empty() ? "NA" : X_c.Xm_levels.begin()->first.c_str();
			__notice(1, "loadSampVar", "Covariate [%s] have type [FACTOR] with %d levels (Baseline %s)\n",
				X_c.S_name.c_str(), (int)X_c.Xm_levels.size(), S_base);
			B_factor = true;
		} else
			__halt("loadSampVar", "SYSERR: Covariate type [%d] for [%s] should be fixed at this point, retrieved data [%d] samples",
				(int)X_c.N_type, X_c.S_name.c_str(), (int)N_row);
	}

	std::vector<_xCovar>& Xa_info = Cp_IO->Xa_covInfo;
	Xa_info.clear();
	auto H_info = [&](const xSvCovar& X_c, const std::string& S_name, int32_t N_r) {
		_xCovar X_i;
		X_i.N_type = X_c.N_type;
		X_i.N_level = (uint32_t)X_c.Xm_levels.size();
		X_i.S_name = S_name;
		X_i.N_colIdx = X_c.N_col;
		X_i.N_rowIdx = N_r;
		if (X_c.B_baseline) X_i.S_baseline = X_c.S_baseline;
		X_i.R_work = X_c.R_exp;
		X_i.N_work = (uint32_t)X_c.N_partner;
		Xa_info.push_back(X_i);
	};
	if (!B_factor) {
		for (int B_derived = 0; B_derived < 2; B_derived++)
			for (const xSvCovar& X_c : X.Xa_cov)
				if (X_c.isPlain() == !B_derived) H_info(X_c, X_c.S_name, X_c.N_row);
		return;
	}

	/* Indicator coding: rows follow the list order */
	std::vector<double*> Ra_new;
	for (const xSvCovar& X_c : X.Xa_cov) {
		const double* Ra_src = Ra_cov[X_c.N_row];
		if (X_c.N_type != SVCOV_FACTOR) {
			double* Ra_r = _sseVector(N_row ? N_row : 1);
			memcpy(Ra_r, Ra_src, sizeof(double) * N_row);
			H_info(X_c, X_c.S_name, (int32_t)Ra_new.size());
			Ra_new.push_back(Ra_r);
			continue;
		}
		std::string S_base;
		if (X_c.B_baseline) {
			if (!X_c.Xm_levels.count(X_c.S_baseline))
				__halt("loadSampVar", "--baseline value [%s] for covariate column [%s] not found in the possible values of covariates",
					X_c.S_baseline.c_str(), X_c.S_name.c_str());
			S_base = X_c.S_baseline;
		} else if (!X_c.Xm_levels.empty())
			S_base = X_c.Xm_levels.begin()->first;
		/* Levels in text order (the map's order) */
		for (const auto& X_l : X_c.Xm_levels) {
			if (X_l.first == S_base) continue;
			double R_lv = (double)X_l.second;
			double* Ra_r = _sseVector(N_row ? N_row : 1);
			for (uint32_t r = 0; r < N_row; r++)
				Ra_r[r] = Ra_src[r] == KORVAN_NA_REAL ? KORVAN_NA_REAL : Ra_src[r] == R_lv ? 1.0 : 0.0;
			H_info(X_c, X_c.S_name + "=" + X_l.first, (int32_t)Ra_new.size());
			Ra_new.push_back(Ra_r);
		}
	}
	deallocMatrix(Ra_cov, N_cov, (void*)1);
	N_cov = (uint32_t)Ra_new.size();
	Ra_cov = new double*[N_cov ? N_cov : 1];
	for (uint32_t k = 0; k < N_cov; k++) Ra_cov[k] = Ra_new[k];
	__verbose(1, "setCovBuf", "Covariate buffer size [%d * %d]\n", (int)N_cov, (int)N_row);
	if (OPT_ENABLED(verbose) && N_cov && N_row) {
		vStr Sa_names;
		for (const _xCovar& X_i : Xa_info) Sa_names.push_back(X_i.S_name);
		double** Ra_t = transpose(Ra_cov, N_cov, N_row);
		exportMatrix(openSink("final.cov"), Ra_t, N_row, N_cov, &Sa_names);
		deallocMatrix(Ra_t, N_row, (void*)1);
		__verbose(1, "loadSampVar", "Final covariates matrix exported\n");
	}
}

/* The covariate rows of gene-environment terms */
void cSampVarLoader::buildGxE()
{
	std::vector<uint32_t> Na_rows;
	const std::vector<_xCovar>& Xa_info = Cp_IO->Xa_covInfo;
	if (OPTION()->isAssigned("gxecovs") && OPT_STRING(gxecovs)) {
		std::vector<char> Ba_in(N_cov, 0);
		auto H_row = [&](const std::string& S) -> int32_t {
			for (const _xCovar& X_i : Xa_info) if (X_i.S_name == S) return X_i.N_rowIdx;
			return -1;
		};
		auto H_add = [&](int32_t N_r) {
			if (Ba_in[N_r]) return;
			Ba_in[N_r] = 1;
			Na_rows.push_back((uint32_t)N_r);
		};
		for (const std::string& S_it : commaList(OPT_STRING(gxecovs))) {
			int32_t N_r = H_row(S_it);
			if (N_r >= 0) { H_add(N_r); continue; }
			size_t N_dash = S_it.find('-');
			int32_t N_a = -1, N_b = -1;
			if (N_dash != std::string::npos) {
				N_a = H_row(S_it.substr(0, N_dash));
				N_b = H_row(S_it.substr(N_dash + 1));
			}
			/* A range whose ends are not both covariates names nothing */
			if (N_a < 0 || N_b < 0)
				__halt("loadSampVar", "Column name [%s] in --gxecovs does not exists in the column names from --cname",
					S_it.c_str());
			int N_step = N_a <= N_b ? 1 : -1;
			for (int32_t k = N_a;; k += N_step) {
				H_add(k);
				if (k == N_b) break;
			}
		}
	} else if (OPT_ENABLED(gxe))
		for (uint32_t k = 0; k < N_cov; k++) Na_rows.push_back(k);
	else
		return;
	if (Cp_IO->Ra_gxe) delete[] Cp_IO->Ra_gxe;
	Cp_IO->N_gxe = (uint32_t)Na_rows.size();
	Cp_IO->Ia_gxeIdx = Na_rows;
	Cp_IO->Ra_gxe = new double*[Na_rows.size() ? Na_rows.size() : 1];
	for (size_t g = 0; g < Na_rows.size(); g++) Cp_IO->Ra_gxe[g] = Ra_cov[Na_rows[g]];
}

void cSampVarLoader::run()
{
	N_row = Cp_IO->N_sample;
	if (OPTION()->isAssigned("mispheno") && OPT_STRING(mispheno)) S_misPheno = OPT_STRING(mispheno);

	/* Header scan and selection */
	Cp_files = _loadSampVar_check(Cp_IO, X);
	N_col = (uint32_t)X.Sa_cols.size();
	selectPheno();
	selectCovar();
	applyBaseline();
	N_cov = (uint32_t)X.Xa_cov.size();
	Ra_cov = _sseMatrix(N_cov, N_row ? N_row : 1);
	for (uint32_t k = 0; k < N_cov; k++)
		for (uint32_t r = 0; r < N_row; r++) Ra_cov[k][r] = KORVAN_NA_REAL;
	__verbose(1, "setCovBuf", "Covariate buffer size [%d * %d]\n", (int)N_cov, (int)N_row);
	uint32_t N_phe = (uint32_t)Na_phenoCol.size();
	__notice(1, "loadSampVar", "%d phenotype(s) and %d covariate(s) selected\n", (int)N_phe, (int)N_cov);
	if (!N_phe) __notice(1, "loadSampVar", "No phenotypes were selected, original phenotype will be used\n");

	/* Reading passes; the phenotype matrix is replaced between them */
	passMatch();
	if (N_phe) {
		if (Cp_IO->Ra_pheno) deallocMatrix(Cp_IO->Ra_pheno, Cp_IO->N_pheno, (void*)1);
		if (Cp_IO->Ba_isContPheno) free(Cp_IO->Ba_isContPheno);
		Cp_IO->N_pheno = N_phe;
		Cp_IO->Ra_pheno = Ra_phe = _sseMatrix(N_phe, N_row ? N_row : 1);
		for (uint32_t p = 0; p < N_phe; p++)
			for (uint32_t r = 0; r < N_row; r++) Ra_phe[p][r] = KORVAN_NA_REAL;
		Cp_IO->Ba_isContPheno = Ba_cont = (char*)calloc(N_phe, 1);
		if (!Ba_cont) __halt_format("loadSampVar", FAIL_MEMALLOC, (int)N_phe, KORVAN_SRCNAME, __LINE__);
		for (uint32_t p = 0; p < N_phe; p++) {
			_xPheno X_p;
			X_p.S_name = X.Sa_cols[Na_phenoCol[p]];
			X_p.N_idx = 0;
			Cp_IO->Xa_phenoInfo.push_back(X_p);
		}
	}
	passValues();

	/* Interpretation */
	if (OPTION()->isAssigned("filsample"))
		applyCondition(OPT_EXPR(filsample), "--filsample", true);
	if (OPTION()->isAssigned("incsample"))
		applyCondition(OPT_EXPR(incsample), "--incsample", false);
	checkSwitches();
	interpret();
	if (N_phe)
		__notice(1, "loadSampVar", "%d*%d alternative phenotypes were retrieved\n", (int)N_row, (int)N_phe);
	finishCovariates();

	/* The covariates go to the dataset */
	if (Cp_IO->Ra_cov) deallocMatrix(Cp_IO->Ra_cov, Cp_IO->N_covar, (void*)1);
	Cp_IO->Ra_cov = Ra_cov;
	Cp_IO->N_covar = N_cov;
	buildGxE();
	Ra_cov = NULL;
	N_cov = 0;
	Cp_IO->Sv_sampVarNames = X.Sa_cols;
}

void loadSampVar(cIO* Cp_IO)
{
	if (!Cp_IO) __halt_format("loadSampVar", SYST_NULL_IO);
	cSampVarLoader C_l(Cp_IO);
	C_l.run();
}

} // namespace PRAXEL
