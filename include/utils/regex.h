// Regular expressions for name patterns (--regex lists of samples, families
// and variants, --selgene/--remgene, the explore shell's searches): a small
// engine of this program's own, with its own dialect (not ECMAScript nor
// POSIX).  docs/selection-qc.md describes it for users.
//
// Dialect, read from left to right:
// - "|" separates alternatives and binds loosest; "^" at the very start of
//   an alternative (of the pattern or of a group) is the start of the text,
//   elsewhere a literal; "$" is the end of the text anywhere.
// - Atoms: "(...)" a group, "(?:...)" a group without capture, "." any
//   character, "[...]" and "[^...]" classes (items: printable characters,
//   escapes, ranges such as a-z; "-" first is literal; no "[:name:]"
//   classes), "\" escapes, and any other printable character, also "*",
//   "+", "?", "{", "}", "|", ")" and "]" where an atom is expected.
// - Escapes: \t \n \r \f \v; the class letters \a (letters) \w (letters,
//   digits, "_") \s (white space) \d (digits) \x (hexadecimal digits) \c
//   (control characters) \p (punctuation) \l (lower case) \u (upper case)
//   and their complements \A \W \S \D \X \C \P (POSIX locale, ASCII: bytes
//   above 127 belong to no class); \b and \B a white-space boundary and its
//   absence (inside a class the letters b and B); "\" before any other
//   character is that character.
// - Quantifiers after an atom: * + ? {n} {n,} {n,m}, counts of at most 9
//   digits and 65535 (65535 as an upper count means no bound).  One
//   quantifier applies: "?" or "{" right after one is a literal atom, "*"
//   or "+" right after one is refused.
// A name matches when any way of matching the pattern succeeds; the
// matcher never backtracks (its time grows with the name's length times
// the pattern's size), so no pattern is refused as too complex.
//
// Compilation errors come back as one of nine static texts: "expected
// paren", "empty class", "invalid range", "letter expected", "number
// expected", "overflow in numeric constant", ", or } expected", "unexpected
// character", "cannot use character classes in ranges".  A compiled pattern
// holds the text being matched and its captures: one thread at a time.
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
/* First match inside the text: the leftmost start at which the pattern
 * matches (the text's end is never a start, so an empty text holds no
 * match) and, from there, the longest match; its start and one past its
 * end are stored through the pointers given */
bool	trex_search(TRex* X_exp, const char* S_text, const char** Sp_begin = nullptr,
			const char** Sp_end = nullptr);
/* As trex_search over [Sp_textBegin, Sp_textEnd), whose start is the start
 * of the text for "^" */
bool	trex_searchrange(TRex* X_exp, const char* Sp_textBegin, const char* Sp_textEnd,
			const char** Sp_begin = nullptr, const char** Sp_end = nullptr);
/* Number of capture groups, the whole pattern being group 0 */
int		trex_getsubexpcount(TRex* X_exp);
/* Copies the record of group N_idx of the last match (null start and
 * length 0 when it has none); 1 when 0 <= N_idx < count, else 0 */
int		trex_getsubexp(TRex* X_exp, int N_idx, TRexMatch* X_out);

} // namespace PRAXEL

#endif
