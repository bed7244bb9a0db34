// Tokenizers, text-to-real conversion and option-value loaders.
#include "utils/util.h"
#include "utils/message.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace PRAXEL {

static inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
static inline bool isWs(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/* Terminates the token at Sp and sets the next token's start: a blank-like
 * end skips the white space that follows, an end-like end has no next */
static inline void endToken(char* Sp, bool B_blankLike, char** Sp_next)
{
	*Sp = '\0';
	if (!B_blankLike) {
		*Sp_next = NULL;
		return;
	}
	// Steps over the terminator just written, then over white space. Text that ends in white space
	// therefore gives a NULL next pointer, not an empty last token.
	Sp++;
	while (isWs(*Sp)) Sp++;
	*Sp_next = *Sp ? Sp : NULL;
}

// Cuts one token out of the caller's buffer in place and moves *Sp_cur past leading white space to
// its start. A blank or tab lets the list go on, while a line break ends it: "a b\nc" gives "a",
// then "b" with a NULL next pointer.
char* _getString(char** Sp_cur, char** Sp_next, const char* S_func)
{
	if (!*Sp_cur)
		utilHalt(S_func ? S_func : "", "Null pointer given to make string in function [%s]",
			S_func ? S_func : "");
	char* Sp = *Sp_cur;
	while (isWs(*Sp)) Sp++;
	*Sp_cur = Sp;
	while (*Sp && !isWs(*Sp)) Sp++;
	endToken(Sp, isBlank(*Sp), Sp_next);
	return *Sp_cur;
}

// Unlike _getString, leading white space is not skipped, so two delimiters in a row give an empty
// token: "a,,b" yields "a", "" and "b". White space after a delimiter is dropped by endToken, so
// "a, b" yields "a" and "b".
char* _getStringDelim(char** Sp_cur, char** Sp_next, char C_delim, const char* S_func)
{
	if (!*Sp_cur)
		utilHalt(S_func ? S_func : "", "Null pointer given to make string in function [%s]",
			S_func ? S_func : "");
	char* Sp = *Sp_cur;
	for (;; Sp++) {
		char C = *Sp;
		// The second test keeps a zero delimiter from matching the terminator, which would send
		// endToken on past the end of the text.
		if (C == C_delim && C) {
			endToken(Sp, true, Sp_next);
			break;
		}
		if (isBlank(C)) {
			endToken(Sp, true, Sp_next);
			break;
		}
		if (!C || C == '\r' || C == '\n') {
			endToken(Sp, false, Sp_next);
			break;
		}
	}
	return *Sp_cur;
}

/*
 * Text to real
 */

static const double Ra_pow10[23] = {
	1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
	1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// Scans sign, digits, fraction and exponent by hand, then picks a fast exact path or strtod. Words
// such as "nan" are not numbers here: the result is 0 and *Sp_end stays on the first letter.
double qz_str2dbl(const char* S_text, char** Sp_end)
{
	const char* Sp = S_text;
	while (isBlank(*Sp)) Sp++;
	const char* Sp_num = Sp;
	double R_sign = 1.0;
	if (*Sp == '-') { R_sign = -1.0; Sp++; }
	else if (*Sp == '+') Sp++;

	/* The digits make an exact integer mantissa while it has at most 15
	 * significant digits; the common short forms then need one exact
	 * multiplication or division */
	uint64_t N_mant = 0;
	int N_sig = 0, N_fracDig = 0;
	for (; *Sp >= '0' && *Sp <= '9'; Sp++) {
		int d = *Sp - '0';
		// Leading zeros do not count as significant: 0.00123 has mantissa 123, three significant
		// digits and five fraction digits, and becomes 123 / 1e5.
		if (N_mant || d) N_sig++;
		N_mant = N_mant * 10 + (uint64_t)d;
		// Clearing the mantissa keeps it from overflowing 64 bits on long input. N_sig is past 15
		// by then, so the value comes from strtod.
		if (N_sig > 18) N_mant = 0;	/* no longer used */
	}
	if (*Sp == '.') {
		Sp++;
		for (; *Sp >= '0' && *Sp <= '9'; Sp++) {
			int d = *Sp - '0';
			if (N_mant || d) N_sig++;
			N_mant = N_mant * 10 + (uint64_t)d;
			if (N_sig > 18) N_mant = 0;
			N_fracDig++;
		}
	}
	int N_exp = 0;
	bool B_negExp = false;
	const char* Sp_mark = Sp;
	if (*Sp == 'e' || *Sp == 'E') {
		Sp++;
		if (*Sp == '-') { B_negExp = true; Sp++; }
		else if (*Sp == '+') Sp++;
		// Digits are still consumed once the number is large, so *Sp_end lands after the whole
		// exponent while N_exp stays within an int.
		for (; *Sp >= '0' && *Sp <= '9'; Sp++)
			if (N_exp < 100000) N_exp = N_exp * 10 + (*Sp - '0');
		// Larger exponents count as 308, so 1e400 reads as 1e308.
		if (N_exp > 308) N_exp = 308;
	}
	if (Sp_end) *Sp_end = (char*)Sp;

	/* Exact: a mantissa below 2^53 times one exact power of ten */
	int N_e10 = (B_negExp ? -N_exp : N_exp) - N_fracDig;
	// 1e22 is the largest power of ten that a double holds exactly. With both operands exact, the
	// result is rounded once: 1.25e3 has mantissa 125 and exponent 3 - 2 = 1, giving 125 * 10.
	if (N_sig <= 15 && N_e10 >= -22 && N_e10 <= 22) {
		double R_m = (double)N_mant;
		return R_sign * (N_e10 >= 0 ? R_m * Ra_pow10[N_e10] : R_m / Ra_pow10[-N_e10]);
	}
	/* Long mantissas and large exponents: the system's correctly rounded
	 * conversion of the same digits with the capped exponent */
	std::string S_num(Sp_num, Sp_mark - Sp_num);
	// Text without digits gets this far when its exponent alone is outside the table, as in "e50".
	if (S_num.find_first_of("0123456789") == std::string::npos) return 0.0;
	char S_exp[16];
	snprintf(S_exp, sizeof(S_exp), "e%c%d", B_negExp ? '-' : '+', N_exp);
	S_num += S_exp;
	return strtod(S_num.c_str(), NULL);
}

/*
 * Lists
 */

[[noreturn]] static void textArrayFail(size_t N_bytes, int N_line)
{
	// The message takes the size as an int, so larger sizes are shown as INT_MAX.
	utilHaltFormat("loadStringValues", FAIL_MEMALLOC_W_SYSMSG,
		(int)(N_bytes > INT_MAX ? INT_MAX : N_bytes), KORVAN_SRCNAME, N_line, strerror(ENOMEM));
}

// The caller owns the result. The pointer array comes from new[] and each text from strdup, which
// is why freeStringValues pairs delete[] with free.
static char** toTextArray(const std::vector<std::string>& Sa_in, uint32_t* Np_count)
{
	char** Sa_ret = new (std::nothrow) char*[Sa_in.size()];
	if (!Sa_ret) textArrayFail(Sa_in.size() * sizeof(char*), __LINE__);
	for (size_t i = 0; i < Sa_in.size(); i++) {
		Sa_ret[i] = strdup(Sa_in[i].c_str());
		if (!Sa_ret[i]) textArrayFail(Sa_in[i].size() + 1, __LINE__);
	}
	*Np_count = (uint32_t)Sa_in.size();
	return Sa_ret;
}

// Keeps empty fields: "a,,b" gives three, and "a," gives "a" and an empty one. Fields are not
// trimmed.
static std::vector<std::string> splitAt(const char* S_text, char C_sep)
{
	std::vector<std::string> Sa_ret;
	const char* Sp = S_text;
	for (;;) {
		const char* Sp_e = strchr(Sp, C_sep);
		// strchr finds the terminator when asked for a zero character, and the next search would
		// then start past the end. A zero separator therefore makes the whole text one field.
		if (!C_sep || !Sp_e) {
			Sa_ret.emplace_back(Sp);
			break;
		}
		Sa_ret.emplace_back(Sp, Sp_e - Sp);
		Sp = Sp_e + 1;
	}
	return Sa_ret;
}

static std::vector<std::string> splitWs(const char* S_text)
{
	std::vector<std::string> Sa_ret;
	// _getString writes terminators into its input, so it works on a copy and the caller's text
	// stays unchanged.
	std::string S_copy(S_text);
	char* a = &S_copy[0];
	char* b = a;
	// The body runs at least once, so text of nothing but white space gives one empty field. A
	// line break after a token ends the list, as described at _getString.
	while (b) {
		a = b;
		_getString(&a, &b, "loadStringValuesByWS");
		Sa_ret.emplace_back(a);
	}
	return Sa_ret;
}

char** loadStringValues(const char* S_text, uint32_t* Np_count)
{
	return loadStringValues2(S_text, Np_count, ',');
}

char** loadStringValues2(const char* S_text, uint32_t* Np_count, char C_sep)
{
	*Np_count = 0;
	// Null or empty text is no list at all: NULL with a count of 0, which freeStringValues
	// accepts.
	if (!S_text || !S_text[0]) return NULL;
	return toTextArray(splitAt(S_text, C_sep), Np_count);
}

char** loadStringValuesByWS(const char* S_text, uint32_t* Np_count)
{
	*Np_count = 0;
	if (!S_text || !S_text[0]) return NULL;
	return toTextArray(splitWs(S_text), Np_count);
}

// N_count must be the count the loader stored, since the array carries no end mark.
void freeStringValues(char** Sa_vals, uint32_t N_count)
{
	if (!Sa_vals) return;
	for (uint32_t i = 0; i < N_count; i++) free(Sa_vals[i]);
	delete[] Sa_vals;
}

/* A 16-byte aligned block of N values of T, rounded up to 16 bytes */
template <typename T>
static T* alignedArray(size_t N_sz, const char* S_func, int N_line)
{
	size_t N_bytes = N_sz * sizeof(T);
	// Rounds up to the next multiple of 16: three int32 values take 12 bytes and get 16, five take
	// 20 and get 32.
	size_t N_round = (N_bytes + 15) & ~(size_t)15;
	void* Vp = NULL;
	// An empty list still asks for 16 bytes, so a null pointer can be treated as failure. The
	// block is released with free().
	if (posix_memalign(&Vp, 16, N_round ? N_round : 16) || !Vp)
		utilHaltFormat(S_func, FAIL_MEMALLOC, (int)(N_bytes > INT_MAX ? INT_MAX : N_bytes),
			KORVAN_SRCNAME, N_line);
	return (T*)Vp;
}

/* A whole field as an int32; false for an empty field, trailing text or a
 * value out of range */
static bool fieldInt(const std::string& S_f, int32_t* Np_out)
{
	const char* Sp = S_f.c_str();
	while (isWs(*Sp)) Sp++;
	if (!*Sp) return false;
	char* Sp_end = NULL;
	// strtoll sets errno on a range error but does not clear it on success, so an old ERANGE would
	// reject a good field.
	errno = 0;
	long long N_v = strtoll(Sp, &Sp_end, 10);
	// White space is accepted before the number but not after it, so "7 " fails on the character
	// left over.
	if (Sp_end == Sp || *Sp_end || errno == ERANGE || N_v < INT32_MIN || N_v > INT32_MAX)
		return false;
	*Np_out = (int32_t)N_v;
	return true;
}

/* A whole field as a real; false for an empty field or trailing text */
static bool fieldReal(const std::string& S_f, double* Rp_out)
{
	char* Sp_end = NULL;
	const char* Sp = S_f.c_str();
	*Rp_out = qz_str2dbl(Sp, &Sp_end);
	/* At least one digit must have been read */
	bool B_digit = false;
	// qz_str2dbl consumes a lone "-" or "." and returns 0, so reaching the end of the field does
	// not prove that a number was there.
	for (const char* Sq = Sp; Sq < Sp_end; Sq++)
		if (*Sq >= '0' && *Sq <= '9') { B_digit = true; break; }
	return B_digit && !*Sp_end;
}

static int32_t* toInts(const std::vector<std::string>& Sa_f, uint32_t* Np_count,
	const char* S_func)
{
	int32_t* Na_ret = alignedArray<int32_t>(Sa_f.size(), S_func, __LINE__);
	// One bad field rejects the whole list: the block is freed and the result is NULL, with the
	// count still at the 0 set by the loader.
	for (size_t i = 0; i < Sa_f.size(); i++)
		if (!fieldInt(Sa_f[i], Na_ret + i)) {
			free(Na_ret);
			return NULL;
		}
	*Np_count = (uint32_t)Sa_f.size();
	return Na_ret;
}

static double* toReals(const std::vector<std::string>& Sa_f, uint32_t* Np_count,
	const char* S_func)
{
	double* Ra_ret = alignedArray<double>(Sa_f.size(), S_func, __LINE__);
	for (size_t i = 0; i < Sa_f.size(); i++)
		if (!fieldReal(Sa_f[i], Ra_ret + i)) {
			free(Ra_ret);
			return NULL;
		}
	*Np_count = (uint32_t)Sa_f.size();
	return Ra_ret;
}

int32_t* loadIntValues(const char* S_text, uint32_t* Np_count)
{
	*Np_count = 0;
	if (!S_text || !S_text[0]) return NULL;
	return toInts(splitAt(S_text, ','), Np_count, "loadIntValues");
}

int32_t* loadIntValuesByWS(const char* S_text, uint32_t* Np_count)
{
	*Np_count = 0;
	if (!S_text || !S_text[0]) return NULL;
	return toInts(splitWs(S_text), Np_count, "loadIntValuesByWS");
}

double* loadRealValues(const char* S_text, uint32_t* Np_count)
{
	*Np_count = 0;
	if (!S_text || !S_text[0]) return NULL;
	return toReals(splitAt(S_text, ','), Np_count, "loadRealValues");
}

double* loadRealValuesByWS(const char* S_text, uint32_t* Np_count)
{
	*Np_count = 0;
	if (!S_text || !S_text[0]) return NULL;
	return toReals(splitWs(S_text), Np_count, "loadRealValuesByWS");
}

// Adds to the caller's map without clearing it, and a repeated name keeps its last value:
// "a=1,b=2.5,a=3" leaves a at 3 and b at 2.5.
void loadGroupValues(const char* S_text, std::map<std::string, double>& Xm_out)
{
	if (!S_text || !S_text[0]) return;
	std::vector<std::string> Sa_f = splitAt(S_text, ',');
	for (size_t i = 0; i < Sa_f.size(); i++) {
		size_t N_eq = Sa_f[i].find('=');
		if (N_eq == std::string::npos)
			utilHalt("loadGroupValues", "[%d]th value [%s] does not have equal sign(=)!",
				(int)i + 1, Sa_f[i].c_str());
		std::string S_val = Sa_f[i].substr(N_eq + 1);
		char* Sp_end = NULL;
		const char* Sp_val = S_val.c_str();
		double R_v = strtod(Sp_val, &Sp_end);
		while (Sp_end && isWs(*Sp_end)) Sp_end++;
		if (Sp_end == Sp_val || *Sp_end)
			utilHalt("loadGroupValues", "[%d]th value [%s] does not have a number after "
				"equal sign(=)!", (int)i + 1, Sa_f[i].c_str());
		Xm_out[Sa_f[i].substr(0, N_eq)] = R_v;
	}
}

void loadFlags(const char* S_text, std::map<std::string, std::string>& Xm_out)
{
	if (!S_text || !S_text[0]) return;
	for (const std::string& S_f : splitAt(S_text, ',')) {
		size_t N_eq = S_f.find('=');
		// A name without an equal sign is stored with empty text, the same as "name=". The split
		// is at the first equal sign, so "k=1=2" maps k to "1=2".
		if (N_eq == std::string::npos)	Xm_out[S_f] = "";
		else							Xm_out[S_f.substr(0, N_eq)] = S_f.substr(N_eq + 1);
	}
}

// Tests by opening for reading, so a file that exists but may not be read by this process counts
// as absent.
bool fileExists(const char* S_path)
{
	if (!S_path) return false;
	FILE* H = fopen(S_path, "r");
	if (!H) return false;
	fclose(H);
	return true;
}

} // namespace PRAXEL
