// Reader of dosage and expression inputs; see input/dosage.h for the
// layouts and what the reader guarantees.
//
// Values are gathered in one float buffer (variant-major for the
// variant-per-row layouts, sample-major for the others) and copied once
// into the aligned rows of the dosage matrix.  Samples that a selection or
// the genotyping-rate test leaves out never get a row.
#include "input/dosage.h"
#include "input/plink.h"
#include "input/plinktext.h"
#include "input/stream.h"
#include "input/vcf.h"
#include "global/common.h"
#include "global/io_sexchr.h"
#include "global/option.h"
#include "utils/outsink.h"
#include "utils/memmgr.h"
#include "utils/regex.h"
#include "utils/util.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace PRAXEL {

/* The dosage reader keeps four decimals of values within this bound, the
 * range of its 16-bit fixed point */
static const double R_DOSMAX = 3.2767;

// Construction does the whole load: once the dry flag is stored, _init reads and checks the file,
// so a constructed object already holds its samples, variants and dosage matrix.
cDosageIO::cDosageIO(const char* S_inPath, char B_inDry) : cFamColumnsIO()
{
	B_dry = B_inDry;
	_init(S_inPath);
}

/* Fields of a line at runs of blanks and tabs and, with C_sep, at that
 * character (two in a row make an empty field) */
static void splitLine(const char* p, char C_sep, std::vector<std::string>& Sa_f)
{
	// Traced with C_sep ',': "a,,b" gives "a", "", "b" and "a," gives "a", "". With C_sep 0 the
	// blanks and tabs are the sole separators and no empty field can arise. A blank line gives no
	// field at all.
	Sa_f.clear();
	for (;;) {
		while (*p == ' ' || *p == '\t') p++;
		if (!*p) return;
		const char* e = p;
		while (*e && *e != ' ' && *e != '\t' && (!C_sep || *e != C_sep)) e++;
		Sa_f.emplace_back(p, (size_t)(e - p));
		// A separator directly followed by another is left for the next turn, where the field scan
		// stops at once and adds the empty field. A separator at the end of the line adds its
		// empty field here, since the next turn would just return.
		if (C_sep && *e == C_sep) {
			p = e + 1;
			while (*p == ' ' || *p == '\t') p++;
			if (!*p || *p == C_sep) { if (*p == C_sep) continue; Sa_f.emplace_back(); return; }
			continue;
		}
		p = e;
	}
}

// Both kinds of layout pass their values through here. On a false return V is not set, so the
// caller has to store KORVAN_NA_REAL itself.
bool cDosageIO::_value(const char* S_v, float& V, uint64_t N_line, const char* S_vrt)
{
	if (!strcasecmp(S_v, "NA")) return false;
	char* Sp_e = NULL;
	// strtod also accepts "inf" and "nan", which is why the test below asks for a finite result as
	// well as for the whole text to be consumed.
	double R = strtod(S_v, &Sp_e);
	/* An expression value is kept as a float: one beyond its range would
	 * turn infinite there */
	if (Sp_e == S_v || *Sp_e || !std::isfinite(R) || (B_expr && !std::isfinite((float)R)))
		__halt_format("cDosageIO", INVL_FILE_INVALID_DESC, "Dosage file", S_path.c_str(), "value", S_v, (int)N_line);
	// Expression values skip the bound and the four-decimal rounding, and leave R_min and R_max at
	// their starting values.
	if (B_expr) { V = (float)R; return true; }
	// The bound is what fits the fixed point: 3.2767 x 10,000 = 32767, the largest signed 16-bit
	// number.
	if (R < -R_DOSMAX || R > R_DOSMAX) {
		__notice(1, "cDosageIO", "Dosage file [%s] line [%d] has value [%s], outside [-3.2767, 3.2767]\n",
			S_path.c_str(), (int)N_line, S_v);
		__halt("cDosageIO", "Invalid dosage value found in variant [%s] at line %d", S_vrt, (int)N_line);
	}
	/* Four decimals, as the 16-bit fixed point keeps them */
	int32_t N_fix = (int32_t)(R * 10000.0 + 0.5);
	V = (float)(N_fix / 10000.0);
	// The range follows the rounded value, the one that is stored, so the bins later derived from
	// R_min and R_max cover every dosage in the matrix.
	if (V < R_min) R_min = V;
	if (V > R_max) R_max = V;
	return true;
}

// Loads the file in four stages: tell the layout from the first line, build the samples and
// variants, gather the values in Ra_val, then copy them into Fa_dosage. Variant-per-row files are
// read in one pass. Sample-per-row files are read again after the samples are registered, because
// a row can be kept or dropped only once its missing values are counted.
void cDosageIO::_init(const char* S_inPath)
{
	S_path = S_inPath;
	B_expr = !OPTION()->isAssigned("dosage");
	S_role = B_expr ? "Expression" : "Dosage";
	// 5, the plain matrix, stands unless the first line matches one of the tests below.
	N_layout = 5;
	// Starting values with minimum above maximum: R_min > R_max stays true until a dosage is read,
	// and the --dsgdist step relies on that to see that there is nothing to count.
	R_min = 999999;
	R_max = -999999;
	C_sep = OPTION()->isAssigned("sep") && OPT_STRING(sep) ? OPT_STRING(sep)[0] : 0;
	if (C_sep) __notice(1, "_init", "Data field delimiter is set to [%c]\n", C_sep);
	cStrFile C_in(S_inPath, "Dosage file");
	cPlinkLines C_rd(C_in);
	bool B_fam = X_comp.B_fam;
	if (B_fam) _loadAltFam();
	else {
		__notice(1, "_init", "Alternative FAM file is not assigned, sex-related option will be ignored\n");
		if (OPT_ENABLED(filnosex)) __notice(1, NULL, "    --nosex ignored\n");
		if (OPT_ENABLED(filmale)) __notice(1, NULL, "    --filmale ignored\n");
		if (OPT_ENABLED(filfemale)) __notice(1, NULL, "    --filfemale ignored\n");
	}

	char* S_ln = C_rd.next();
	if (!S_ln) __halt("_init", "Failed to read file, maybe the empty file?");
	std::vector<std::string> Sa_h;
	splitLine(S_ln, C_sep, Sa_h);
	if (Sa_h.empty()) __halt("_init", "Failed to read file, maybe the empty file?");
	// The tests are tried in order, ignoring case, and the first match wins. The DOSE test looks
	// at the second field, as a minimac file has no header and its first line is already a sample.
	if (!strcasecmp(Sa_h[0].c_str(), "marker")) N_layout = 0;
	else if (Sa_h.size() > 1 && !strcasecmp(Sa_h[1].c_str(), "DOSE")) N_layout = 1;
	else if (!strcasecmp(Sa_h[0].c_str(), "FID") || !strcasecmp(Sa_h[0].c_str(), "IID")) N_layout = 4;
	if (N_layout == 0) __notice(1, "_init", "%s file [%s] seems BEAGLE format\n", S_role, S_inPath);
	if (N_layout == 1) __notice(1, "_init", "%s file [%s] seems minimac format\n", S_role, S_inPath);
	if (N_layout == 4) __notice(1, "_init", "%s file [%s] seems raw format\n", S_role, S_inPath);
	bool B_vrtRow = N_layout == 0 || N_layout == 5;
	// A FAM file is matched to sample names in the header line, which only the variant-per-row
	// layouts have.
	if (B_fam && !B_vrtRow)
		__halt("_init", "%s file [%s] lists its samples on its own lines, an alternative FAM file (--fam) cannot be used with it",
			S_role, S_inPath);

	std::vector<float> Ra_val;		/* gathered values */
	std::vector<uint32_t> Na_sampMiss;
	uint32_t N_fileVrt = 0;

	if (B_vrtRow) {
		/* r-squared companion of a BEAGLE table */
		std::map<std::string, int64_t> Xm_r2;
		if (N_layout == 0) {
			// The spare 16 bytes leave room for the companion's extension.
			std::vector<char> S_b(S_path.size() + 16);
			otherExt(S_inPath, "r2", S_b.data(), S_b.size());
			cStrFile C_r2(S_b.data(), "r^2 file of BEAGLE", 1);
			// A second companion name is tried when the first cannot be opened. If neither opens,
			// Xm_r2 stays empty and the r-squared options filter nothing.
			if (C_r2.isFailed()) {
				otherExt(S_inPath, "r2", S_b.data(), S_b.size(), 2);
				C_r2.open(S_b.data(), "r^2 file of BEAGLE", 1);
			}
			if (!C_r2.isFailed()) {
				cPlinkLines C_rr(C_r2);
				char* S;
				uint32_t N_l = 0;
				std::vector<std::string> Sa_f;
				while ((S = C_rr.next())) {
					N_l++;
					// The companion is split at blanks and tabs whatever --sep says; that option
					// applies to the main table.
					splitLine(S, 0, Sa_f);
					if (Sa_f.empty()) continue;
					char* Sp_e = NULL;
					double R = Sa_f.size() > 1 ? strtod(Sa_f[1].c_str(), &Sp_e) : 0;
					/* kept in fixed point (x 100,000, 64 bits): an infinite
					 * value or one beyond that range has no such value */
					if (Sa_f.size() < 2 || Sp_e == Sa_f[1].c_str() || *Sp_e || std::isinf(R) || fabs(R) > 1e12)
						__halt("_init", "Invalid BEAGLE r^2 format found at variant [%s] from line [%d]", Sa_f[0].c_str(),
							(int)N_l);
					// Example: 0.987654 is kept as 98765 and read back as 0.98765. A NaN gets no
					// entry, so the variant is later treated like one the companion does not list.
					if (!std::isnan(R)) Xm_r2[Sa_f[0]] = (int64_t)(R * 100000);
				}
			}
		}
		/* Sample columns */
		size_t N_lead = N_layout == 0 ? 3 : 1;
		// Maps each sample column of the file to its matrix row, or to -1 for a sample left out.
		// It has one entry per column, so column positions in the variant lines still match.
		std::vector<int32_t> Na_colRow;
		std::map<const xSample*, uint32_t> Xm_used;
		std::string S_what = std::string(S_role) + " file [" + S_path + "]";
		for (size_t c = N_lead; c < Sa_h.size(); c++) {
			const std::string& S_id = Sa_h[c];
			xSample* Xp_s = NULL;
			if (B_fam) {
				Xp_s = _famColumn(S_id.c_str(), S_what.c_str());
				if (!Xp_s) __halt("_init", "Sample [%s] does not exists in the assigned FAM file", S_id.c_str());
				// Keyed by the sample itself rather than by the header text, so two different
				// spellings that lead to the same FAM sample are caught too. The stored number is
				// the 1-based column, for the message.
				auto X_u = Xm_used.emplace(Xp_s, (uint32_t)(c - N_lead + 1));
				if (!X_u.second)
					__halt("_init", "Columns [%d] and [%d] of %s are the same sample [%s:%s] of the alternative FAM file",
						(int)X_u.first->second, (int)(c - N_lead + 1), S_what.c_str(), Xp_s->S_FIID.c_str(),
						Xp_s->S_IID.c_str());
			} else {
				/* IID as FID and IID, no parents, sex unknown */
				std::string S_line;
				// Builds the pedigree line that a FAM file would have supplied. With the usual
				// columns, a header field "S1" becomes "S1 S1 0 0 0 -9", tab-separated.
				if (!X_pedCols.B_nofid && !OPTION()->isAssigned("sepid")) S_line = S_id + "\t";
				S_line += S_id;
				if (!X_pedCols.B_noparent) S_line += "\t0\t0";
				if (!X_pedCols.B_nosex) S_line += "\t0";
				S_line += "\t-9";
				Xp_s = _loadRealTimeFamData(&S_line[0], (uint32_t)(c - N_lead));
				N_sampOrig++;
			}
			// A sample left out keeps its place in the column map but gets no row; the value loop
			// skips it by the -1.
			if (Xp_s->B_isMissing) { Na_colRow.push_back(-1); Xp_s->N_idx = -1; continue; }
			Xp_s->N_idx = (int32_t)Xa_sample.size();
			Na_colRow.push_back(Xp_s->N_idx);
			Xa_sample.push_back(Xp_s);
		}
		uint32_t N_cols = (uint32_t)Na_colRow.size();
		N_sample = (uint32_t)Xa_sample.size();
		if (B_fam) {
			_leaveUnmatched(Xm_used);
			__notice(1, "_init", "FAM have [%d] samples but actual data have [%d] matched samples,so # of samples now adjusted\n",
				(int)N_sampOrig, (int)N_sample);
			_registMissingFounder();
			_placeFamSamples();
		} else {
			_registMissingFounder();
			_initMemories(1);
			// No parents are known without a FAM file, so every kept sample counts as a founder.
			N_founder = N_sample;
			for (uint32_t i = 0; i < N_sample; i++) Ba_isFounder[i] = 1;
		}
		Na_sampMiss.assign(N_sample, 0);

		/* One variant a line */
		bool B_incQ = OPTION()->isAssigned("incqual"), B_filQ = OPTION()->isAssigned("filqual");
		uint64_t N_line = 1;
		std::vector<std::string> Sa_f;
		std::vector<float> Ra_row(N_sample);
		while ((S_ln = C_rd.next())) {
			N_line++;
			// Blank lines are accepted only as the tail of the file; one followed by more data
			// halts, as it would otherwise hide a damaged table.
			if (isBlankLine(S_ln)) {
				if (plinkRestBlank(C_rd)) break;
				__halt_format("_init", INVL_FILE_INVALID, "Dosage file", S_inPath, "empty line", (int)N_line);
			}
			splitLine(S_ln, C_sep, Sa_f);
			N_fileVrt++;
			xVariant X_v;
			X_v.S_name = Sa_f[0];
			if (N_layout == 0) {
				if (Sa_f.size() < 3)
					__halt_format("_init", INVL_FILE_INVALID, "Dosage file", S_inPath, "no allele columns", (int)N_line);
				// Just the first character of each allele field is kept.
				X_v.al1 = Sa_f[1][0];
				X_v.al2 = Sa_f[2][0];
			} else {
				X_v.al1 = '0';
				X_v.al2 = '1';
			}
			/* Selection by name and by r-squared */
			bool B_out = false;
			if (N_vrtListMode) {
				// A name counts as listed when it is in the exact list or matches one of the
				// patterns. Mode 1 drops the listed variants, mode 2 drops those not listed.
				bool B_listed = Sh_vrtList.count(X_v.S_name) != 0;
				for (TRex* Xp : Xa_vrtRegex) if (trex_match(Xp, X_v.S_name.c_str())) B_listed = true;
				if ((N_vrtListMode == 1 && B_listed) || (N_vrtListMode == 2 && !B_listed)) B_out = true;
			}
			if (!B_out && !Xm_r2.empty() && (B_incQ || B_filQ)) {
				auto X_it = Xm_r2.find(X_v.S_name);
				// A variant that the companion lacks is judged as r-squared 0: --incqual drops it
				// unless its range holds 0, and --filqual drops it if its range does.
				double R_r2 = X_it == Xm_r2.end() ? 0 : X_it->second / 100000.0;
				if (B_incQ && !isInRange(OPT_RANGE(incqual), R_r2)) B_out = true;
				if (B_filQ && isInRange(OPT_RANGE(filqual), R_r2)) B_out = true;
			}
			// A deselected variant leaves before its values are looked at, so neither its number
			// of fields nor their text is checked.
			if (B_out) { Ba_filtVrt.push_back(1); continue; }
			Ba_filtVrt.push_back(0);
			// Cannot wrap below zero: a BEAGLE line was checked for three fields above, and a line
			// that is not blank has at least the one name field.
			size_t N_vals = Sa_f.size() - N_lead;
			if (N_vals > N_cols)
				__halt("_init", "Variant [%s] at line [%d] have more than [%d] samples, which does not match with the # of samples defined in header section",
					X_v.S_name.c_str(), (int)N_line, (int)N_cols);
			if (N_vals < N_cols)
				__halt("_init", "Number of samples[%d] for variant [%s] at [%d] line does not match with the # of samples defined in header section",
					(int)N_vals, X_v.S_name.c_str(), (int)N_line);
			for (uint32_t c = 0; c < N_cols; c++) {
				int32_t r = Na_colRow[c];
				if (r < 0) continue;
				float V;
				if (!_value(Sa_f[N_lead + c].c_str(), V, N_line, X_v.S_name.c_str())) {
					V = (float)KORVAN_NA_REAL;
					X_v.N_nmiss++;
					Na_sampMiss[r]++;
					N_missGeno++;
				}
				Ra_row[r] = V;
			}
			// Appends one variant's row, so sample i of kept variant j sits at j * N_sample + i.
			// With 3 samples, sample 1 of variant 2 is at 7.
			Ra_val.insert(Ra_val.end(), Ra_row.begin(), Ra_row.end());
			Xa_vrt.push_back(std::move(X_v));
			N_variant++;
			if (N_variant % 1000 == 0)
				__notice(0, NULL, "[%d] variants detected, [%d] variants retrieve...\r", (int)N_fileVrt, (int)N_variant);
		}
		if (!N_fileVrt) haltNoVariant("_init", "Dosage file", S_inPath, "no variant line follows its header line [1]");
		for (uint32_t i = 0; i < N_sample; i++)
			if (Na_sampMiss[i]) { Xa_sample[i]->N_missGeno = Na_sampMiss[i]; Xa_sample[i]->B_isComplete = -1; }
	} else {
		/* Sample-per-row layouts: the variants first */
		size_t N_lead = 0;
		std::vector<char> Ba_keep;		/* per variant column */
		/* The missing-value text of a raw table: --misgeno, "NA" for its
		 * default or when not given */
		const char* S_misRaw = OPT_STRING(misgeno);
		if (N_layout == 4) {
			const char* S_def = OPTION()->getDefVal("misgeno");
			if (!OPTION()->isAssigned("misgeno") || !OPT_STRING(misgeno) ||
				(S_def && !strcmp(OPT_STRING(misgeno), S_def))) S_misRaw = "NA";
			static const char* Sa_lead[6] = { "FID", "IID", "PAT", "MAT", "SEX", "PHENOTYPE" };
			bool Ba_has[6] = { false, false, false, false, false, false };
			// Takes the known leading names in whatever order they come and stops at the first
			// other name, which starts the variants. "FID IID SEX PHENOTYPE rs1" gives N_lead 4
			// and marks the parent columns as absent.
			for (; N_lead < Sa_h.size(); N_lead++) {
				int k = -1;
				for (int q = 0; q < 6; q++) if (!strcasecmp(Sa_h[N_lead].c_str(), Sa_lead[q])) k = q;
				if (k < 0) break;
				Ba_has[k] = true;
			}
			/* a column the header lacks is one the sample lines lack */
			if (!Ba_has[1]) __halt("_init", "No IID column found for raw dosage file!");
			if (Ba_has[2] != Ba_has[3]) __halt("_init", "Column PAT and MAT should exist or not exist simultaneously!");
			if (!strcasecmp(Sa_h[0].c_str(), "IID")) X_pedCols.B_nofid = true;
			if (!Ba_has[4]) X_pedCols.B_nosex = true;
			if (!Ba_has[5]) X_pedCols.B_nopheno = true;
			if (!Ba_has[2]) X_pedCols.B_noparent = true;
			for (size_t c = N_lead; c < Sa_h.size(); c++) {
				xVariant X_v;
				X_v.S_name = Sa_h[c];
				X_v.al1 = '0';
				X_v.al2 = '1';
				N_fileVrt++;
				// Ba_keep has one entry per variant column of the file, while Xa_vrt holds the
				// kept ones only. The value pass needs both to step from file columns to matrix
				// columns.
				bool B_out = _filterVariantPosition(X_v) != 0;
				Ba_keep.push_back(B_out ? 0 : 1);
				Ba_filtVrt.push_back(B_out ? 1 : 0);
				if (!B_out) { Xa_vrt.push_back(X_v); N_variant++; }
			}
			if (!N_fileVrt) haltNoVariant("_init", "Dosage file", S_inPath, "its header line names no variant column");
		} else {
			/* minimac: the variants of the ".info" companion (first column,
			 * then the two alleles); every line of the file is a sample */
			N_lead = 2;
			std::vector<char> S_b(S_path.size() + 16);
			otherExt(S_inPath, "info", S_b.data(), S_b.size());
			cStrFile C_info(S_b.data(), "minimac info file", 1);
			if (C_info.isFailed())
				__halt("_init", "minimac %s file [%s] needs its variant file [%s]", S_role, S_inPath, S_b.data());
			cPlinkLines C_ir(C_info);
			std::vector<std::string> Sa_f;
			char* S;
			uint32_t N_l = 0;
			while ((S = C_ir.next())) {
				// The first line is skipped and still counted, so N_l is the true line number in
				// the message below.
				if (!N_l++) continue;		/* header */
				splitLine(S, 0, Sa_f);
				if (Sa_f.empty()) continue;
				if (Sa_f.size() < 3)
					__halt_format("_init", INVL_FILE_INVALID, "minimac info", S_b.data(), "too few columns", (int)N_l);
				xVariant X_v;
				X_v.S_name = Sa_f[0];
				X_v.al1 = Sa_f[1][0];
				X_v.al2 = Sa_f[2][0];
				N_fileVrt++;
				bool B_out = _filterVariantPosition(X_v) != 0;
				Ba_keep.push_back(B_out ? 0 : 1);
				Ba_filtVrt.push_back(B_out ? 1 : 0);
				if (!B_out) { Xa_vrt.push_back(X_v); N_variant++; }
			}
			if (!N_fileVrt) haltNoVariant("_init", "minimac info", S_b.data(), "no variant line follows its header line [1]");
			// The first line was consumed to tell the layout, but in a minimac file it is a
			// sample, so reading starts over.
			C_in.rewind();
		}
		/* Registration pass: the leading columns of every line */
		std::vector<xSample*> Xa_line;
		// Counts the sample lines, and every later pass relies on this count. It is also the index
		// of a line in Xa_line, whether its sample is kept or not.
		uint32_t N_l = 0;
		while ((S_ln = C_rd.next())) {
			if (isBlankLine(S_ln)) {
				if (plinkRestBlank(C_rd)) break;
				__halt_format("_init", INVL_FILE_INVALID, "Dosage file", S_inPath, "empty line",
					(int)(N_l + (N_layout == 4 ? 2 : 1)));
			}
			if (N_layout == 4) Xa_line.push_back(_loadRealTimeFamData(S_ln, N_l, S_inPath, N_l + 2));
			else {
				/* "FID->IID" */
				std::string S_id(S_ln, strcspn(S_ln, " \t"));
				size_t N_a = S_id.find("->");
				// "F1->S1" becomes FID F1 and IID S1; a name without the arrow, such as "S1",
				// serves as both.
				std::string S_line = N_a == std::string::npos ? S_id + "\t" + S_id :
					S_id.substr(0, N_a) + "\t" + S_id.substr(N_a + 2);
				// Without a FID column the text up to the first tab is cut, leaving the IID alone.
				if (X_pedCols.B_nofid) S_line = S_line.substr(S_line.find('\t') + 1);
				if (!X_pedCols.B_noparent) S_line += "\t0\t0";
				if (!X_pedCols.B_nosex) S_line += "\t0";
				Xa_line.push_back(_loadRealTimeFamData(&S_line[0], N_l));
			}
			N_l++;
		}
		N_sampOrig = N_l;
		// Back to the first sample line for the values; a raw table has its header to step over
		// first.
		C_in.rewind();
		if (N_layout == 4) C_rd.next();
		_registMissingFounder();
		/* Value pass: one row per sample line, kept or not */
		uint32_t N_kv = N_variant;
		// Room for every sample line, including those dropped later: the genotyping-rate test
		// needs a row's missing count, which is known only after the row is read.
		std::vector<float> Ra_all((size_t)N_l * N_kv);
		std::vector<uint32_t> Na_miss(N_l, 0);
		const char* S_mis = N_layout == 4 ? S_misRaw : "NA";
		std::vector<std::string> Sa_f;
		for (uint32_t l = 0; l < N_l; l++) {
			S_ln = C_rd.next();
			uint64_t N_fl = (uint64_t)l + (N_layout == 4 ? 2 : 1);
			splitLine(S_ln, 0, Sa_f);
			// Counts the phenotype column among the leading ones, whereas the call with false
			// further down gives the position of that column.
			size_t N_skip = N_layout == 4 ? plinkPedigreeColumns(X_pedCols, true) : N_lead;
			xSample* Xp_s = Xa_line[l];
			// The field count is compared with all variants of the file, not just the kept ones,
			// since the line still carries the deselected columns.
			if (Sa_f.size() > N_skip + N_fileVrt)
				__halt("_init", B_expr ? "Input expression file [%s] line [%d] have more data than defined! (expected [%d] expressions)" :
					"Input dosage file [%s] line [%d] have more data than defined! (expected [%d] variants)",
					S_inPath, (int)N_fl, (int)N_fileVrt);
			if (Sa_f.size() < N_skip + N_fileVrt)
				__halt_format("_init", INVL_NVRTOFSAMPLE, Xp_s->S_FIID.c_str(), Xp_s->S_IID.c_str(), (int)N_fileVrt,
					(int)N_kv, (int)(Sa_f.size() > N_skip ? Sa_f.size() - N_skip : 0), (int)N_kv);
			float* Ra_r = Ra_all.data() + (size_t)l * N_kv;
			// c walks the variant columns of the file and k the kept ones. With Ba_keep {1, 0, 1},
			// column 2 of the file lands in slot 1 of the row.
			uint32_t k = 0;
			for (uint32_t c = 0; c < N_fileVrt; c++) {
				if (!Ba_keep[c]) continue;
				const std::string& S_v = Sa_f[N_skip + c];
				float V;
				bool B_have;
				// Raw dosage tables take whole numbers written in digits only: "2" passes, "1.5"
				// or "-1" halts. The missing text is tested first because it need not be made of
				// digits.
				if (N_layout == 4 && !B_expr) {
					B_have = S_v != S_mis && strcasecmp(S_v.c_str(), "NA");
					if (B_have) {
						bool B_num = !S_v.empty();
						for (char C : S_v) if (!isdigit((unsigned char)C)) B_num = false;
						if (!B_num)
							__halt("_init", "%s file [%s] looks like RAW format, but non-numeric character [%s] found in line [%d]!",
								S_role, S_inPath, S_v.c_str(), (int)l);
						B_have = _value(S_v.c_str(), V, N_fl, Xa_vrt[k].S_name.c_str());
						/* more than two copies: counted as missing for the
						 * genotyping rate, kept by value */
						if (V > 2) Na_miss[l]++;
					}
				} else
					B_have = _value(S_v.c_str(), V, N_fl, Xa_vrt[k].S_name.c_str());
				// Missing values are stored as a marker that the later loops compare with after
				// the same cast to float.
				if (!B_have) { V = (float)KORVAN_NA_REAL; Na_miss[l]++; }
				Ra_r[k++] = V;
			}
		}
		/* Kept samples: selections, then the genotyping-rate test */
		std::vector<uint32_t> Na_rows;
		for (uint32_t l = 0; l < N_l; l++) {
			xSample* Xp_s = Xa_line[l];
			if (Xp_s->B_isMissing) { Xp_s->N_idx = -1; continue; }
			/* (these layouts name their variants only: none lies on Y) */
			int N_why = sampleRateExcluded(Na_miss[l], N_kv, true);
			// Only exclusions by a range enter this counter; a sample dropped for another reason
			// is just marked as missing.
			if (N_why == SRATE_RANGE) N_filtGind++;
			if (N_why) { Xp_s->B_isMissing = 1; Xp_s->N_idx = -1; continue; }
			Xp_s->N_idx = (int32_t)Xa_sample.size();
			Xa_sample.push_back(Xp_s);
			Na_rows.push_back(l);
		}
		N_sample = (uint32_t)Xa_sample.size();
		// Has to follow the final N_sample and precede the loop below, which fills Ba_isFounder
		// and Ra_pheno by kept row.
		_initMemories(1);
		N_founder = 0;
		int N_case = OPTION()->N_phenoCase, N_ctrl = OPTION()->N_phenoCtrl;
		const char* S_misPh = OPT_STRING(mispheno) ? OPT_STRING(mispheno) : "-9";
		// The lines are read once more for the phenotypes, because their place in Ra_pheno is the
		// kept row, which is known only now.
		C_in.rewind();
		if (N_layout == 4) C_rd.next();
		size_t N_r = 0;
		for (uint32_t l = 0; l < N_l; l++) {
			S_ln = C_rd.next();
			// Na_rows is ascending, so one cursor is enough: a line that is not the next kept one
			// is skipped, and N_r moves on only after a kept line.
			if (N_r >= Na_rows.size() || Na_rows[N_r] != l) continue;
			xSample* Xp_s = Xa_sample[N_r];
			if (!Xp_s->Xp_pat && !Xp_s->Xp_mat) { Ba_isFounder[N_r] = 1; N_founder++; }
			/* Phenotype: the column after the pedigree columns */
			double& R_p = Ra_pheno[0][N_r];
			R_p = KORVAN_NA_REAL;
			if (N_layout == 4 && !X_pedCols.B_nopheno) {
				splitLine(S_ln, 0, Sa_f);
				const std::string& S_ph = Sa_f[plinkPedigreeColumns(X_pedCols, false)];
				char* Sp_e = NULL;
				double R_v = qz_str2dbl(S_ph.c_str(), &Sp_e);
				if (isMissingPhenoText(S_ph.c_str(), S_misPh))
					__notice(1, "_init", "Missing phenotype [%s] sample [%s:%s]\n", S_ph.c_str(), Xp_s->S_FIID.c_str(),
						Xp_s->S_IID.c_str());
				else if (*Sp_e || S_ph.empty() || !isFiniteReal(S_ph.c_str()))
					__halt("_init", "Phenotype [%s] for sample [%s] looks invalid", S_ph.c_str(), Xp_s->S_FIID.c_str());
				else {
					R_p = R_v;
					// A single value that is neither the case nor the control code makes the whole
					// phenotype continuous.
					if (R_v != N_case && R_v != N_ctrl) Ba_isContPheno[0] = 1;
				}
			}
			// Recounted from the stored values, so dosages above 2, which counted as missing for
			// the genotyping-rate test, do not count as missing here.
			uint32_t N_m = 0;
			const float* Ra_r = Ra_all.data() + (size_t)l * N_kv;
			for (uint32_t j = 0; j < N_kv; j++)
				if (Ra_r[j] == (float)KORVAN_NA_REAL) { N_m++; Xa_vrt[j].N_nmiss++; }
			Xp_s->N_missGeno = N_m;
			if (N_m) Xp_s->B_isComplete = -1;
			N_missGeno += N_m;
			N_r++;
		}
		/* Kept rows only, sample-major */
		Ra_val.resize((size_t)N_sample * N_kv);
		/* no variant kept: both buffers are empty (no address to move) */
		for (uint32_t i = 0; N_kv && i < N_sample; i++)
			memmove(Ra_val.data() + (size_t)i * N_kv, Ra_all.data() + (size_t)Na_rows[i] * N_kv, N_kv * sizeof(float));
	}
	__notice(1, "_init", "[%d] samples and [%d] variants found in dosage data\n", (int)N_sampOrig, (int)N_fileVrt);
	// The original count covers every variant in the file, while N_variant holds only those that
	// passed the selections.
	N_variantOrig = N_fileVrt;

	/* The dosage matrix */
	Fa_dosage = new float*[N_sample ? N_sample : 1];
	// Rounds the row up to whole groups of four floats, matching the 16-byte alignment: 5 variants
	// take 8 floats, or 32 bytes. The padding is not set, so only the first N_variant entries have
	// a meaning.
	size_t N_rowSz = (((size_t)N_variant + 3) & ~(size_t)3) * sizeof(float);
	for (uint32_t i = 0; i < N_sample; i++) {
		void* Vp = NULL;
		if (posix_memalign(&Vp, 16, N_rowSz ? N_rowSz : 16))
			__halt_format("_init", FAIL_MEMALLOC, (int)N_rowSz, "input/dosage", __LINE__);
		Fa_dosage[i] = (float*)Vp;
		// The variant-major buffer is transposed here; the sample-major one already has the order
		// of the matrix and is copied row by row.
		if (B_vrtRow)
			for (uint32_t j = 0; j < N_variant; j++) Fa_dosage[i][j] = Ra_val[(size_t)j * N_sample + i];
		else if (N_variant)	/* none: Ra_val is empty (no address to copy from) */
			memcpy(Fa_dosage[i], Ra_val.data() + (size_t)i * N_variant, (size_t)N_variant * sizeof(float));
	}
	// Swapping with an empty vector frees the memory at once, which clear() would not do.
	std::vector<float>().swap(Ra_val);
	Ba_filtSamp.assign(N_sample, 0);
	// Replaces the flags gathered per file variant. From here on the vector is indexed by kept
	// variant, and none of those is filtered yet.
	Ba_filtVrt.assign(N_variant, 0);
	/* The variant-per-row layouts know a sample's missing values only at
	 * the end: the genotyping-rate filters flag it here and the
	 * finalisation removes it (their variants name no chromosome, so none
	 * lies on Y).  A sample whose every value is missing stays unless a
	 * range removes it */
	if (B_vrtRow && (OPTION()->isAssigned("filgind") || OPTION()->isAssigned("incgind"))) {
		uint32_t N_out = 0;
		for (uint32_t i = 0; i < N_sample; i++)
			if (sampleRateExcluded(Xa_sample[i]->N_missGeno, N_variant, false)) {
				Ba_filtSamp[i] = 1;
				N_filtSample++;
				N_filtGind++;
				N_out++;
			}
		__notice(1, "_init", "%d samples filtered by genotyping rate filtering\n", (int)N_out);
	}
	B_fullGeno = N_missGeno == 0;
	__notice(1, "_init", "[%d] variants converted and loaded into memory\n", (int)N_variant);
	if (!B_expr) __notice(1, "_init", "Range of dosage value : %g ~ %g\n", R_min, R_max);
	// Samples with a missing value were set to -1 during loading; the others get 0 here.
	for (xSample* Xp_s : Xa_sample) if (Xp_s->B_isComplete != -1) Xp_s->B_isComplete = 0;
	// The file had no phenotype column, so the matrix is released and its pointer and count are
	// reset together, leaving no reference to freed memory.
	if (X_pedCols.B_nopheno && Ra_pheno) {
		deallocMatrix(Ra_pheno, N_pheno, (void*)1);
		Ra_pheno = NULL;
		N_pheno = 0;
	}
	if (OPT_ENABLED(dsgdist)) {
		if (B_expr || R_min > R_max)
			LOGwarn("_init", "--dsgdist needs dosage values, none to count\n");
		else
			_exportDosageDist(R_min, R_max);
	}
}

/* Bin of a value at a resolution of 0.001 (x 1,000 + 0.5, truncated),
 * from its four-decimal fixed point so that no float rounding moves a
 * value that lies on a bin's edge */
static inline int64_t dsgBin(double R)
{
	// Example: 0.1235 held as a float is not exact, but rounds back to 1235, and (1235 + 5) / 10
	// gives bin 124; 0.1234 gives 1239 / 10 = 123.
	int64_t N_fix = (int64_t)llrint(R * 10000.0);
	return (N_fix + 5) / 10;
}

// Counts the values of Fa_dosage in bins of 0.001 and writes one row per sample and one total per
// bin. The caller must pass a range that covers every stored dosage, since bin indexes are not
// checked.
void cDosageIO::_exportDosageDist(double R_lo, double R_hi)
{
	const char* S_out = OPT_STRING(out);
	__notice(1, "_exportDosageDist", "Dosage distribution info will be exported to\n");
	__notice(1, NULL, "   [%s.entire.dist.dsg] that contains entire distribution\n", S_out);
	__notice(1, NULL, "   [%s.sample.dist.dsg] that contains sample-wise distribution\n", S_out);
	int64_t N_lo = dsgBin(R_lo), N_hi = dsgBin(R_hi);
	// Both ends are included: a range of 0 to 2 gives bins 0 to 2000, so 2001 of them.
	size_t N_bins = (size_t)(N_hi - N_lo + 1);
	std::vector<uint64_t> Na_all(N_bins, 0);
	std::vector<uint32_t> Na_one(N_bins, 0);
	cSink* Cp_s = openSink("sample.dist.dsg");
	LOGoutput("_exportDosageDist", "Sample-wise dosage value distribution is exported to [%s.sample.dist.dsg]\n", S_out);
	for (size_t b = 0; b < N_bins; b++)
		Cp_s->fmt(b + 1 < N_bins ? "%g\t" : "%g\n", (double)(N_lo + (int64_t)b) / 1000.0);
	for (uint32_t i = 0; i < N_sample; i++) {
		// The per-sample counts start again for each row, while Na_all keeps adding up over all
		// samples.
		std::fill(Na_one.begin(), Na_one.end(), 0);
		for (uint32_t j = 0; j < N_variant; j++) {
			float V = Fa_dosage[i][j];
			// The missing marker lies below the lowest bin and would give an index outside the
			// arrays.
			if (V == (float)KORVAN_NA_REAL) continue;
			size_t b = (size_t)(dsgBin(V) - N_lo);
			Na_one[b]++;
			Na_all[b]++;
		}
		Cp_s->fmt("%s:%s", Xa_sample[i]->S_FIID.c_str(), Xa_sample[i]->S_IID.c_str());
		for (size_t b = 0; b < N_bins; b++) Cp_s->fmt("\t%d", (int)Na_one[b]);
		Cp_s->put("\n");
		if (i % 10 == 0) __notice(0, NULL, "%d/%d samples computed...\r", (int)i, (int)N_sample);
	}
	__notice(1, "_exportDosageDist", "Dosage distribution has successfully calculated!\n");
	cSink* Cp_e = openSink("entire.dist.dsg");
	LOGoutput("_exportDosageDist", "Entire dosage value distribution is exported to [%s.entire.dist.dsg]\n", S_out);
	for (size_t b = 0; b < N_bins; b++)
		Cp_e->fmt("%g\t%d\n", (double)(N_lo + (int64_t)b) / 1000.0, (int)Na_all[b]);
	Cp_s->close();
	Cp_e->close();
	delete Cp_s;
	delete Cp_e;
}

} // namespace PRAXEL
