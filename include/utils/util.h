// Tokenizers, the fast text-to-real conversion and the loaders of option
// values (comma or whitespace lists, name=value lists).
//
// Tokenizers work in place on a line they may modify (they write NUL bytes):
//
//     char* a = line, *b;
//     _getString(&a, &b, "reader");   // a: first token, b: the rest or null
//     a = b;
//     _getString(&a, &b, "reader");   // a null cursor is a fatal error
//
// List loaders return new storage the caller owns: text arrays (free each
// text, delete[] the array), aligned int32 and double arrays (free).  A
// numeric list with a field that is not wholly a number, an empty field
// included, gives a null result and a count of 0.
#ifndef KORVAN_UTILS_UTIL_H
#define KORVAN_UTILS_UTIL_H

#include <cstdint>
#include <map>
#include <string>

namespace PRAXEL {

/* One whitespace-separated token: *Sp_cur is set to the token's start and
 * the token is terminated; *Sp_next is the next token's start, or null when
 * the line has no further token (the token ended at CR, LF or the end).
 * Returns *Sp_cur.  A null *Sp_cur is fatal, naming S_func. */
char*	_getString(char** Sp_cur, char** Sp_next, const char* S_func = "");
/* As _getString, but the token starts at the cursor (an empty field gives an
 * empty token) and also ends at C_delim */
char*	_getStringDelim(char** Sp_cur, char** Sp_next, char C_delim,
			const char* S_func = "");

/* Decimal text to real: blanks and tabs, sign, digits, ".", fraction, "e"
 * or "E" with sign and exponent (capped at 308).  No inf, NaN or hex form.
 * *Sp_end (when given) is the first character not used; text without
 * digits gives 0. */
double	qz_str2dbl(const char* S_text, char** Sp_end = NULL);

/* Fields split at every comma (loadStringValues2: at C_sep); empty fields
 * count; nothing is trimmed.  Null or empty text: null, count 0. */
char**	loadStringValues(const char* S_text, uint32_t* Np_count);
char**	loadStringValues2(const char* S_text, uint32_t* Np_count, char C_sep);
/* Whitespace-separated tokens; white space only gives one empty text */
char**	loadStringValuesByWS(const char* S_text, uint32_t* Np_count);
/* Releases an array the three loaders above gave (null is fine): the texts
 * come from malloc, the array from new[] */
void	freeStringValues(char** Sa_vals, uint32_t N_count);

/* Comma-separated / whitespace-separated signed 32-bit integers (base 10,
 * optional leading white space and sign) */
int32_t* loadIntValues(const char* S_text, uint32_t* Np_count);
int32_t* loadIntValuesByWS(const char* S_text, uint32_t* Np_count);
/* Comma-separated / whitespace-separated reals (qz_str2dbl) */
double*	loadRealValues(const char* S_text, uint32_t* Np_count);
double*	loadRealValuesByWS(const char* S_text, uint32_t* Np_count);

/* "name=real,name=real,...": sets each entry (the last of a repeated name
 * wins); a field without "=" or whose value is not a number is fatal */
void	loadGroupValues(const char* S_text, std::map<std::string, double>& Xm_out);
/* "name=text,name,...": a field without "=" maps to the empty text */
void	loadFlags(const char* S_text, std::map<std::string, std::string>& Xm_out);

/* Whether the path can be opened for reading */
bool	fileExists(const char* S_path);

} // namespace PRAXEL

#endif
