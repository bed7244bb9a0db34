// Regular expressions for name patterns (--regex, --selgene/--remgene,
// the explore shell), on the standard library's engine with the ECMAScript
// grammar: a pattern selects exactly the names it matches.
//
// Syntax: literals, ".", "[...]" and "[^...]" with ranges and the classes
// "[[:alpha:]]" and alike, the escapes "\d \D \w \W \s \S \b \B \t \n \r
// \f \v \xHH \uHHHH \cX" and "\" before any non-letter, "^", "$", "(...)",
// "(?:...)", "(?=...)", "(?!...)", "|", and the quantifiers "* + ? {n}
// {n,} {n,m}", each also lazy with a "?" after it.  Not accepted: a
// backslash before another letter, back references, an empty pattern, and
// patterns too large to match in bounded time and stack.
//
// Compilation errors come back as texts, never as a crash.  A compiled
// pattern holds the captures of its last match: one thread at a time.
#ifndef KORVAN_UTILS_REGEX_H
#define KORVAN_UTILS_REGEX_H

namespace PRAXEL {

struct TRex;

/* One capture: start of the captured text and its length */
struct TRexMatch {
	const char*	begin;
	int			len;
};

/* A new compiled pattern, or null with *Sp_error (when given) set to a
 * static error text */
TRex*	trex_compile(const char* S_pattern, const char** Sp_error);
void	trex_free(TRex* X_exp);
/* Whether the pattern matches the whole text */
bool	trex_match(TRex* X_exp, const char* S_text);
/* First match inside the text: its start and one past its end */
bool	trex_search(TRex* X_exp, const char* S_text, const char** Sp_begin = nullptr,
			const char** Sp_end = nullptr);
bool	trex_searchrange(TRex* X_exp, const char* Sp_textBegin, const char* Sp_textEnd,
			const char** Sp_begin = nullptr, const char** Sp_end = nullptr);
/* Number of capture groups, the whole pattern being group 0 */
int		trex_getsubexpcount(TRex* X_exp);
/* Copies the record of group N_idx; 1 when 0 <= N_idx < count, else 0 */
int		trex_getsubexp(TRex* X_exp, int N_idx, TRexMatch* X_out);

} // namespace PRAXEL

#endif
