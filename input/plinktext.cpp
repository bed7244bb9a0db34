// Field scanners and the --varresize choice shared by the PLINK text
// readers.
#include "input/plinktext.h"
#include "global/common.h"
#include "global/io.h"
#include "global/option.h"
#include "utils/chrom.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace PRAXEL {

void plinkZeroByte(cStrFile& C_f)
{
	__halt_format("cPlinkLines", INVL_FILE_INVALID, C_f.getDesc() ? C_f.getDesc() : "Input", C_f.getName(),
		"a zero byte, which no text line holds", (int)C_f.lineNo());
}

// Runs of separators count as one, so "A,,B" with C_sep ',' has two fields, and leading or
// trailing ones add none.
size_t plinkCountFields(const char* p, size_t N_max, char C_sep)
{
	size_t N = 0;
	for (;;) {
		while (isFieldSep(*p) || (C_sep && *p == C_sep)) p++;
		if (!*p) return N;
		// N is at least 1 here, so an N_max of 0 never matches and the whole line is counted. Any
		// other N_max ends the scan once that many fields are found, without reading the rest of a
		// long line.
		if (++N == N_max) return N;
		while (*p && !isFieldSep(*p) && (!C_sep || *p != C_sep)) p++;
	}
}

bool plinkSkipFields(const char*& p, size_t N)
{
	for (size_t i = 0; i < N; i++) {
		p = skipSep(p);
		if (!*p) return false;
		p = fieldEnd(p);
	}
	// A line that ends right after the Nth field still gives true, with the cursor on the
	// terminating zero. False means that one of the N fields itself was lacking.
	p = skipSep(p);
	return true;
}

bool plinkTakeField(const char*& p, std::string& S_out)
{
	p = skipSep(p);
	if (!*p) { S_out.clear(); return false; }
	const char* e = fieldEnd(p);
	S_out.assign(p, e - p);
	p = skipSep(e);
	return true;
}

bool plinkTakeField(const char*& p, xArenaText& S_out)
{
	p = skipSep(p);
	if (!*p) { S_out.clear(); return false; }
	const char* e = fieldEnd(p);
	S_out.assign(p, (size_t)(e - p));
	p = skipSep(e);
	return true;
}

size_t plinkPedigreeColumns(const cIO::xPedColumns& X_cols, bool B_pheno)
{
	// One identifier column without a family column or with --sepid, otherwise two. With every
	// column present and B_pheno set the sum is 2 + 2 + 1 + 1 = 6.
	size_t N = (X_cols.B_nofid || OPTION()->isAssigned("sepid")) ? 1 : 2;
	if (!X_cols.B_noparent) N += 2;
	if (!X_cols.B_nosex) N++;
	if (B_pheno && !X_cols.B_nopheno) N++;
	return N;
}

std::vector<char> plinkVarResize(uint32_t N_lines, const char* S_func)
{
	std::vector<char> Ba_chosen;
	if (!OPTION()->isAssigned("varresize") || OPT_REAL(varresize) <= 0) return Ba_chosen;
	double R_x = OPT_REAL(varresize);
	// From 1 up the option is a number of variants, below 1 a share of the lines rounded to the
	// nearest: 0.25 of 10 lines is 2.5 + 0.5, so 3.
	uint32_t N_want = R_x >= 1 ? (uint32_t)R_x : (uint32_t)(R_x * N_lines + 0.5);
	// This also catches N_lines 0, which would otherwise reach the modulo below as a division by
	// zero.
	if (N_want >= N_lines) {
		__notice(1, S_func, "Dataset will not be resized, [%d] variants wanted from [%d]\n",
			(int)N_want, (int)N_lines);
		return Ba_chosen;
	}
	Ba_chosen.assign(N_lines, 0);
	for (uint32_t k = 0; k < N_want; k++) {
		uint32_t N_d;
		// A line already chosen is drawn again, so exactly N_want distinct lines get marked.
		// N_want is below N_lines here, so a free line remains at every draw.
		do N_d = (uint32_t)rand() % N_lines; while (Ba_chosen[N_d]);
		Ba_chosen[N_d] = 1;
	}
	return Ba_chosen;
}

// Reads on through the caller's reader, whose single buffer is reused: the line the caller got
// before must not be used afterwards.
bool plinkRestBlank(cPlinkLines& C_rd)
{
	const char* S;
	while ((S = C_rd.next()))
		if (!isBlankLine(S)) return false;
	return true;
}

void plinkWhere(const char* S_func, const char* S_kind, const char* S_path, uint64_t N_line)
{
	__notice(1, S_func, "Fault in %s [%s] at line [%llu]\n", S_kind, S_path,
		(unsigned long long)N_line);
}

std::string plinkCompanion(const char* S_path, const char* S_given, const char* S_ext)
{
	if (S_given) return S_given;
	std::vector<char> S_buf(strlen(S_path) + strlen(S_ext) + 16);
	otherExt(S_path, S_ext, S_buf.data(), S_buf.size());
	return S_buf.data();
}

bool tryChromText(const char* S_chr, uint64_t N_line, xUnplaced& X_tally, int& N_chr, const char** Sp_why)
{
	/* The same text as on the line before: the same code (its checks were
	 * passed then), counted again when unplaced */
	if (X_tally.B_last && X_tally.S_last == S_chr) {
		if (X_tally.N_last == -1) X_tally.N_cnt++;
		N_chr = X_tally.N_last;
		return true;
	}
	// A refused text returns before the tally is touched, so the remembered text is one that
	// passed the check.
	if (!isChrText(S_chr, Sp_why)) return false;
	N_chr = getChr(S_chr);
	// The increment runs only for code -1, and only the first such line stores its text and
	// number. Two lines "0" in a row, if unplaced, give a count of 2: one from here, one from the
	// repeat branch above.
	if (N_chr == -1 && !X_tally.N_cnt++) {
		X_tally.S_first = S_chr;
		X_tally.N_line = N_line;
	}
	X_tally.S_last = S_chr;
	X_tally.N_last = N_chr;
	X_tally.B_last = true;
	return true;
}

int readChromText(const char* S_func, const char* S_kind, const char* S_path, const char* S_chr,
	uint64_t N_line, xUnplaced& X_tally)
{
	const char* S_why = NULL;
	int N_chr = -1;
	if (!tryChromText(S_chr, N_line, X_tally, N_chr, &S_why)) {
		__notice(1, S_func, "Chromosome [%s] %s\n", S_chr, S_why);
		__halt_format(S_func, INVL_FILE_INVALID_DESC, S_kind, S_path, "chromosome", S_chr, (int)N_line);
	}
	return N_chr;
}

void reportUnplaced(const char* S_func, const xUnplaced& X_tally)
{
	if (!X_tally.N_cnt) return;
	LOGwarn(S_func,
		"[%d] variants have a chromosome this species does not know (first [%s] in line [%d]), they are kept as unplaced\n",
		(int)X_tally.N_cnt, X_tally.S_first.c_str(), (int)X_tally.N_line);
}

void haltNoVariant(const char* S_func, const char* S_kind, const char* S_path, const char* S_why)
{
	__halt(S_func, "[%s] file [%s] holds no variant (%s), there is nothing to analyse", S_kind, S_path, S_why);
}

void haltNoSample(const char* S_func, const char* S_kind, const char* S_path, const char* S_why)
{
	__halt(S_func, "[%s] file [%s] holds no sample (%s), there is nothing to analyse", S_kind, S_path, S_why);
}

bool isFiniteReal(const char* S_num)
{
	// Only overflow and the like are detected: a text with no number at all converts to 0 and
	// passes as finite.
	return std::isfinite(strtod(S_num, NULL));
}

/* A plain decimal ("0", "-1.25", "0.086424": sign, digits, point, digits)
 * of at most 15 significant digits and 22 decimals read exactly: its
 * digits and the power of ten are exact doubles, so their quotient is the
 * correctly rounded value, the one strtod gives.  False for any other text,
 * which strtod then reads */
static bool plainDecimal(const char* p, double* Rp)
{
	static const double Ra_p10[23] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
		1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
	bool B_neg = *p == '-';
	if (*p == '-' || *p == '+') p++;
	uint64_t N_m = 0;
	int N_sig = 0, N_dec = 0, N_dig = 0;
	bool B_point = false;
	for (;; p++) {
		if (*p >= '0' && *p <= '9') {
			N_dig++;
			if (B_point) N_dec++;
			// Leading zeros are not significant digits: "0.086424" has N_sig 5 and N_dec 6, and is
			// read as 86424 / 10^6.
			if (N_m || *p != '0') N_sig++;
			N_m = N_m * 10 + (uint64_t)(*p - '0');
			// Tested at every digit, which keeps N_m far from overflowing 64 bits and N_dec within
			// the table of powers.
			if (N_sig > 15 || N_dec > 22) return false;
		} else if (*p == '.' && !B_point) B_point = true;
		else break;
	}
	// An empty text, a lone sign or point, and any trailing character such as the exponent in
	// "1e-3" are left to strtod.
	if (*p || !N_dig) return false;
	double R = (double)N_m / Ra_p10[N_dec];
	*Rp = B_neg ? -R : R;
	return true;
}

bool readTextGdist(const char* S_gd, double* Rp_gd)
{
	if (plainDecimal(S_gd, Rp_gd)) return true;
	char* Sp_end = NULL;
	double R = strtod(S_gd, &Sp_end);
	// Refuses a text with no number, one with characters after the number, and infinity or NaN;
	// *Rp_gd is then left unwritten.
	if (Sp_end == S_gd || *Sp_end || !std::isfinite(R)) return false;
	*Rp_gd = R;
	return true;
}

double parseTextGdist(const char* S_func, const char* S_kind, const char* S_path, const char* S_gd,
	uint64_t N_line)
{
	double R = 0;
	if (!readTextGdist(S_gd, &R))
		__halt_format(S_func, INVL_FILE_INVALID_DESC, S_kind, S_path, "genetic distance", S_gd, (int)N_line);
	return R;
}

std::string plinkShow(const char* p, size_t N_len)
{
	// 61 characters and the three dots make 64, so a shortened text is never longer than one shown
	// whole.
	if (N_len > 64) return std::string(p, 61) + "...";
	return std::string(p, N_len);
}

int64_t readTextPos(const char* S_pos)
{
	const char* p = S_pos[0] == '-' ? S_pos + 1 : S_pos;
	// An empty text and a lone "-" have no digit and end as -2.
	bool B_ok = *p != '\0';
	uint64_t N_p = 0;
	for (; *p; p++) {
		if (!isdigit((unsigned char)*p)) { B_ok = false; break; }
		/* past 2^31 - 1 the value only has to stay too large */
		if (N_p <= INT32_MAX) N_p = N_p * 10 + (uint64_t)(*p - '0');
	}
	// "-9" gives -1, while "-0" falls through and is position 0. A negative number of any size
	// gives -1, since the range test comes after this one.
	if (B_ok && S_pos[0] == '-' && N_p) return -1;
	// 2147483647 is the last position accepted; 2147483648 gives -2, as does "+5", because a plus
	// sign is no digit.
	if (!B_ok || N_p > INT32_MAX) return -2;
	return (int64_t)N_p;
}

int64_t parseTextPos(const char* S_func, const char* S_kind, const char* S_path, const char* S_pos,
	const std::string& S_name, uint64_t N_line, xNegPos& X_tally)
{
	int64_t N_p = readTextPos(S_pos);
	if (N_p == -1) {
		if (!X_tally.N_cnt++) X_tally.S_first = S_name;
		return -1;
	}
	// Only -2 is left here, as -1 has returned above.
	if (N_p < 0) {
		plinkWhere(S_func, S_kind, S_path, N_line);
		__halt_format(S_func, INVL_VARIANTPOS, S_name.c_str(), S_pos);
	}
	return N_p;
}

void reportNegativePos(const char* S_func, const char* S_kind, const char* S_path, const xNegPos& X_tally)
{
	if (!X_tally.N_cnt) return;
	__notice(1, S_func, "[%u] variants of %s [%s] have a negative position (the first [%s]) and are left out, "
		"as PLINK leaves them out\n", X_tally.N_cnt, S_kind, S_path, X_tally.S_first.c_str());
}

} // namespace PRAXEL
