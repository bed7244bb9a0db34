// A small non-backtracking regular-expression engine for name patterns
// (--regex, --selgene/--remgene, the explore shell).
//
// Syntax: literals, ".", "[...]", "[^...]" with ranges and class letters,
// "\t \n \r \f \v", class letters "\a \A \w \W \s \S \d \D \x \X \c \C
// \p \P \l \u", "\b \B" word boundaries, "^" (start of an alternative),
// "$", "(...)", "(?:...)", "|", and the quantifiers "* + ? {n} {n,} {n,m}".
// A quantifier stops repeating as soon as what follows it can match, and no
// earlier choice is ever revisited.
//
// Compilation errors come back as texts, never as a crash: every pattern,
// however malformed or deep, either compiles or yields an error text.  A
// compiled pattern holds its match state: one thread at a time.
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
