// Sample-variable files: phenotypes, covariates and per-sample attributes.
//
// A sample-variable file (--sampvar, several joined by commas) is a text
// table, one line per sample: FID and IID (IID alone under the flag nofid),
// then one field per variable column; a header line names the columns
// unless --nosampvarhdr says there is none (the columns are then V1, V2, ...
// numbered on across the files).  Fields are split at blanks and tabs; a
// file whose line has a lone first field is read as comma-separated from
// that line on.
//
// loadSampVar runs once inside the dataset finalisation, before the
// resize.  It scans every header (_loadSampVar_check), selects phenotypes
// (--pname) and covariates (--cname, --fname, with ranges A-B, powers X^k,
// products X*Y, the switch !X and SEX), matches every line to a sample of
// the dataset (first pass; a data sample in no file stops the run after
// "sampvar.missing.lst" is written), takes each sample's values as text
// (second pass, pointing into the kept line buffers), and interprets them:
// phenotypes with --mispheno and the case/control filters, real or factor
// covariates with indicator coding against --baseline, the proband, twin,
// population-group and sample-weight columns, --filsample/--incsample and
// the GxE rows.  Every failure halts, naming what was wrong.
//
// Cost: each file is read twice; one pointer per sample and column is
// kept, the values are never copied.  Main thread only.
#ifndef KORVAN_INPUT_SAMPVAR_H
#define KORVAN_INPUT_SAMPVAR_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cIO;
class cStrFile;

/* Special columns, in table order */
enum {
	SV_PROBAND	= 0,
	SV_TWIN		= 1,
	SV_POPGRP	= 2,
	SV_WEIGHT	= 3,
	SV_NSPECIAL	= 4,
};

/* Largest twin group is MAX_TWINS - 1 */
const int MAX_TWINS = 128;

/* Covariate kinds */
enum {
	SVCOV_UNKNOWN	= 0,
	SVCOV_REAL		= 1,
	SVCOV_FACTOR	= 2,
};

/* One covariate of the selection list: a column, a derived term (power,
 * product, switch) or the sex covariate */
struct xSvCovar {
	uint32_t		N_type;		/* SVCOV_* */
	std::string		S_name;		/* column name, or the term as written */
	int32_t			N_col;		/* column index feeding it; -1 none (SEX) */
	int32_t			N_row;		/* covariate row; -1 until assigned */
	bool			B_baseline;	/* a --baseline level is given */
	std::string		S_baseline;
	double			R_exp;		/* none; else the power */
	int32_t			N_partner;	/* -1 none; second column of a product;
								 * -2 the "!" switch */
	std::string		S_path;		/* file holding the column */
	double			R_low;		/* the values the switch turns over */
	double			R_high;
	bool			B_sex;		/* the sex covariate */
	bool			B_fromItem;	/* made from a --cname/--fname item by name */
	/* Factor levels: text to index, in order of first appearance */
	std::map<std::string, uint32_t>	Xm_levels;

	xSvCovar() : N_type(SVCOV_UNKNOWN), N_col(-1), N_row(-1), B_baseline(false),
		R_exp(1.0), N_partner(-1), R_low(0), R_high(1), B_sex(false),
		B_fromItem(false) {}
	bool isPlain() const { return R_exp == 1.0 && N_partner == -1; }
};

/* What the header scan learns about the files */
struct xSampVarScan {
	std::vector<std::string>		Sa_files;
	/* Column registry: name to code (file number x 10000 + ordinal) */
	std::map<std::string, uint32_t>	Xm_cols;
	/* Column list: names in registration order (position = column index) */
	std::vector<std::string>		Sa_cols;
	std::vector<uint32_t>			Na_colFile;	/* file of each column */
	std::vector<uint32_t>			Na_varCnt;	/* variable columns per file */
	std::vector<uint32_t>			Na_colStart;/* first column index per file */
	std::vector<char>				Ba_comma;	/* per file: comma-separated */
	/* Special columns: code + 1, or 0 when absent; their names ("" = none) */
	int32_t							Na_special[SV_NSPECIAL];
	std::string						Sa_specName[SV_NSPECIAL];
	bool							B_header;
	bool							B_nofid;
	std::string						S_fidName;
	std::string						S_iidName;
	/* Selection: --pname items and the covariate list (--cname items, then
	 * --fname items) */
	bool							B_pname;
	std::vector<std::string>		Sa_pname;
	std::vector<xSvCovar>			Xa_cov;

	xSampVarScan() : B_header(true), B_nofid(false), B_pname(false) {
		for (int i = 0; i < SV_NSPECIAL; i++) Na_special[i] = 0;
	}
	/* Column index of a name, -1 when it is no column */
	int32_t colIdx(const std::string& S_name) const;
	/* Special role of a column index (SV_*), -1 for an ordinary column */
	int specialOf(int32_t N_col) const;
};

/* Labels of the special columns in messages */
extern const char* const Sa_svSpecialLabel[SV_NSPECIAL];

/* Splits one line in place into its fields.  B_comma is the file's
 * separator state: while it is 0, a line whose first field stands alone is
 * split again with the comma as a further separator and B_comma becomes 1
 * for the rest of the file. */
void	svSplitLine(char* S_line, char& B_comma, std::vector<char*>& Sa_fields);

/* True when the whole text is a decimal number; its value in *Rp_val */
bool	svIsNumber(const char* S_text, double* Rp_val = NULL);

/* Scans the first line of every file: fills the registry, the column list,
 * the special table and the selection descriptors; returns a new array of
 * one open stream per file, each positioned at its first data line (the
 * caller deletes the streams and the array) */
cStrFile**	_loadSampVar_check(cIO* Cp_IO, xSampVarScan& X_scan);

/* Loads phenotypes, covariates and the special columns into the dataset */
void	loadSampVar(cIO* Cp_IO);

} // namespace PRAXEL

#endif
