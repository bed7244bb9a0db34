// Regular expressions for name patterns on the standard library's engine
// (ECMAScript grammar), behind the small TRex interface.
//
// A pattern selects exactly what it matches: repetitions backtrack, and
// alternatives are all tried.  Before the standard compiler sees a pattern
// a scan here refuses what it would take silently with another meaning or
// could not bound: a backslash before a letter that is no escape of the
// grammar (the standard compiler reads "\a" as the letter a), back
// references, and patterns whose automaton would be too large.  Matching
// runs the automaton breadth-first (the library's polynomial mode), so its
// time is bounded by the pattern's size times the text's length and no
// pattern backtracks exponentially; the size bound keeps the recursion of
// the library's epsilon closure within a thread's stack.  No exception
// leaves this file: compilation errors come back as static texts.
#include "utils/regex.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <regex>
#include <string>
#include <vector>

namespace PRAXEL {

/* Limits of an accepted pattern */
static const size_t		N_maxLength		= 8192;		/* characters */
static const int		N_maxNesting	= 128;		/* open groups */
static const uint64_t	N_maxStates		= 10000;	/* estimated automaton size */

/* Matching runs without captures (a breadth-first state carries a copy of
 * every capture, which would make a pattern of many groups slow); the
 * captures are worked out on request by matching the last call's match
 * again, exactly over its extent, with them */
struct TRex {
	std::regex				X_re;		/* without captures */
	std::regex				X_reCap;	/* with them */
	std::cmatch				X_m;		/* scratch of the calls */
	std::cmatch				X_mCap;		/* captures of the last match, once asked for */
	const char*				Sp_mb;		/* extent of the last call's match */
	const char*				Sp_me;
	std::regex_constants::match_flag_type	X_mf;	/* context of that extent */
	bool					B_found;	/* the last call matched */
	bool					B_cap;		/* X_mCap is current */
	int						N_sub;		/* capture groups, the whole match counted */
	TRex() : Sp_mb(NULL), Sp_me(NULL), X_mf(std::regex_constants::match_default), B_found(false),
		B_cap(false), N_sub(1) {}
};

/* The letters that may follow a backslash: the grammar's escapes (class
 * letters, word boundaries, control characters, hexadecimal and Unicode
 * codes); any other letter or a digit (a back reference) is refused */
static bool escapeLetterOk(char C)
{
	return C && strchr("dDwWsSbBtnrfvxuc0", C) != NULL;
}

/* Whether [:name:] names a character class of the classic locale */
static bool className(const char* S, size_t N)
{
	static const char* Sa[] = { "alnum", "alpha", "blank", "cntrl", "digit", "graph", "lower", "print",
		"punct", "space", "upper", "xdigit", "d", "w", "s" };
	for (const char* S_c : Sa)
		if (strlen(S_c) == N && !memcmp(S_c, S, N)) return true;
	return false;
}

/* Estimated automaton size of a pattern, or an error text.  Each atom
 * counts 1; a group its contents plus 2; a quantifier {n,m} copies its atom
 * max(n, m) times (the library's compiler does), "*", "+" and "?" add one
 * state; an alternation one per "|" */
static const char* scanPattern(const char* S, size_t N_len)
{
	if (N_len > N_maxLength) return "pattern too complex";
	struct xFrame { uint64_t N_sum, N_last; };
	std::vector<xFrame> Xa_st(1, xFrame{ 0, 0 });
	auto atom = [&](uint64_t N_sz) {
		xFrame& F = Xa_st.back();
		F.N_last = N_sz;
		F.N_sum += N_sz;
	};
	auto capped = [](uint64_t N) { return N > ((uint64_t)1 << 40) ? ((uint64_t)1 << 40) : N; };
	for (size_t i = 0; i < N_len; i++) {
		char C = S[i];
		if (C == '\\') {
			if (i + 1 >= N_len) return "trailing backslash";
			char D = S[++i];
			if ((D >= '1' && D <= '9') || D == 'k') return "back references are not supported";
			if (((D >= 'a' && D <= 'z') || (D >= 'A' && D <= 'Z')) && !escapeLetterOk(D))
				return "a backslash before this letter is no escape (use a bracket class such as [[:alpha:]])";
			atom(1);
		} else if (C == '[') {
			/* A class is one atom; it ends at the first "]" outside an
			 * escape and a [: :] name ("[]" is the empty class) */
			size_t j = i + 1;
			if (j < N_len && S[j] == '^') j++;
			for (; j < N_len && S[j] != ']'; j++) {
				if (S[j] == '\\') {
					if (j + 1 >= N_len) return "trailing backslash";
					char D = S[++j];
					if (((D >= 'a' && D <= 'z') || (D >= 'A' && D <= 'Z')) && !escapeLetterOk(D))
						return "a backslash before this letter is no escape (use a bracket class such as [[:alpha:]])";
				} else if (S[j] == '[' && j + 1 < N_len && (S[j + 1] == ':' || S[j + 1] == '.' || S[j + 1] == '=')) {
					const char* Sp_e = strstr(S + j + 2, S[j + 1] == ':' ? ":]" : S[j + 1] == '.' ? ".]" : "=]");
					if (!Sp_e || (size_t)(Sp_e - S) >= N_len) return "unmatched [";
					if (S[j + 1] == ':' && !className(S + j + 2, (size_t)(Sp_e - (S + j + 2))))
						return "invalid character class";
					j = (size_t)(Sp_e - S) + 1;
				}
			}
			if (j >= N_len) return "unmatched [";
			i = j;
			atom(1);
		} else if (C == '(') {
			if ((int)Xa_st.size() > N_maxNesting) return "pattern too complex";
			Xa_st.push_back(xFrame{ 0, 0 });
		} else if (C == ')') {
			if (Xa_st.size() < 2) return "unmatched parenthesis";
			uint64_t N_in = Xa_st.back().N_sum;
			Xa_st.pop_back();
			atom(capped(N_in + 2));
		} else if (C == '|') {
			Xa_st.back().N_sum += 1;
			Xa_st.back().N_last = 0;
		} else if (C == '*' || C == '+' || C == '?') {
			Xa_st.back().N_sum += 1;
		} else if (C == '{') {
			/* {n}, {n,} or {n,m}; anything else is left to the compiler */
			size_t j = i + 1, N_dig = 0;
			uint64_t N_a = 0, N_b = 0;
			bool B_a = false, B_b = false, B_comma = false;
			while (j < N_len && S[j] >= '0' && S[j] <= '9') { N_a = capped(N_a * 10 + (uint64_t)(S[j] - '0')); B_a = true; j++; N_dig++; }
			/* The library reads a count into a long without a bound: a count
			 * of more than 9 digits is refused here, closed or not */
			if (N_dig > 9) return "invalid repetition count";
			if (j < N_len && S[j] == ',') {
				B_comma = true;
				j++;
				N_dig = 0;
				while (j < N_len && S[j] >= '0' && S[j] <= '9') { N_b = capped(N_b * 10 + (uint64_t)(S[j] - '0')); B_b = true; j++; N_dig++; }
				if (N_dig > 9) return "invalid repetition count";
			}
			if (!B_a || j >= N_len || S[j] != '}') continue;
			uint64_t N_rep = B_comma ? (B_b ? (N_b > N_a ? N_b : N_a) : N_a + 1) : N_a;
			xFrame& F = Xa_st.back();
			uint64_t N_add = capped(F.N_last * (N_rep ? N_rep : 1));
			F.N_sum = capped(F.N_sum - F.N_last + N_add + 1);
			F.N_last = N_add;
			i = j;
		} else
			atom(1);
		if (Xa_st.back().N_sum > N_maxStates) return "pattern too complex";
	}
	uint64_t N_tot = 0;
	for (const xFrame& F : Xa_st) N_tot = capped(N_tot + F.N_sum);
	if (N_tot > N_maxStates) return "pattern too complex";
	return NULL;
}

/* Text of a standard compilation error */
static const char* errorText(std::regex_constants::error_type X_code)
{
	namespace rc = std::regex_constants;
	switch (X_code) {
	case rc::error_collate:		return "invalid collating element";
	case rc::error_ctype:		return "invalid character class";
	case rc::error_escape:		return "invalid escape";
	case rc::error_backref:		return "back references are not supported";
	case rc::error_brack:		return "unmatched [";
	case rc::error_paren:		return "unmatched parenthesis";
	case rc::error_brace:		return "unmatched brace";
	case rc::error_badbrace:	return "invalid repetition count";
	case rc::error_range:		return "invalid range";
	case rc::error_space:		return "pattern too complex";
	case rc::error_badrepeat:	return "nothing to repeat";
	case rc::error_complexity:	return "pattern too complex";
	case rc::error_stack:		return "pattern too complex";
	default:					return "invalid pattern";
	}
}

TRex* trex_compile(const char* S_pattern, const char** Sp_error)
{
	if (Sp_error) *Sp_error = NULL;
	if (!S_pattern) {
		if (Sp_error) *Sp_error = "no pattern";
		return NULL;
	}
	/* An empty pattern (an empty list entry, most likely) would select only
	 * empty names */
	size_t N_len = strlen(S_pattern);
	const char* S_err = N_len ? scanPattern(S_pattern, N_len) : "empty pattern";
	if (S_err) {
		if (Sp_error) *Sp_error = S_err;
		return NULL;
	}
	TRex* X = new (std::nothrow) TRex;
	if (!X) {
		if (Sp_error) *Sp_error = "out of memory";
		return NULL;
	}
	try {
		std::regex_constants::syntax_option_type X_flags = std::regex::ECMAScript;
#ifdef __GLIBCXX__
		/* Breadth-first matching: time bounded by pattern size x text length */
		X_flags |= std::regex_constants::__polynomial;
#endif
		X->X_reCap.assign(S_pattern, N_len, X_flags);
		X->N_sub = (int)X->X_reCap.mark_count() + 1;
		X->X_re.assign(S_pattern, N_len, X_flags | std::regex::nosubs);
	} catch (const std::regex_error& X_e) {
		delete X;
		if (Sp_error) *Sp_error = errorText(X_e.code());
		return NULL;
	} catch (...) {
		delete X;
		if (Sp_error) *Sp_error = "pattern too complex";
		return NULL;
	}
	return X;
}

void trex_free(TRex* X_exp)
{
	delete X_exp;
}

/* Exact match of [Sp_b, Sp_e) in its context; false also when the library
 * fails (only an allocation can) */
static bool exactMatch(const std::regex& X_re, std::cmatch& X_m, const char* Sp_b, const char* Sp_e,
	std::regex_constants::match_flag_type X_mf)
{
	try {
		return std::regex_match(Sp_b, Sp_e, X_m, X_re, X_mf);
	} catch (...) {
		return false;
	}
}

bool trex_match(TRex* X_exp, const char* S_text)
{
	if (!X_exp || !S_text) return false;
	X_exp->B_cap = false;
	X_exp->Sp_mb = S_text;
	X_exp->Sp_me = S_text + strlen(S_text);
	X_exp->X_mf = std::regex_constants::match_default;
	X_exp->B_found = exactMatch(X_exp->X_re, X_exp->X_m, X_exp->Sp_mb, X_exp->Sp_me, X_exp->X_mf);
	return X_exp->B_found;
}

/* A search finds the leftmost start of a match and, from there, the
 * longest match (the rule of POSIX searches; the breadth-first matcher
 * would otherwise report an end of its own choosing).  The end is found
 * by exact matches of ever shorter extents, each told what lies around it */
bool trex_searchrange(TRex* X_exp, const char* Sp_textBegin, const char* Sp_textEnd,
	const char** Sp_begin, const char** Sp_end)
{
	if (!X_exp || !Sp_textBegin || !Sp_textEnd || Sp_textEnd < Sp_textBegin) return false;
	namespace rc = std::regex_constants;
	X_exp->B_cap = false;
	X_exp->B_found = false;
	bool B;
	try {
		B = std::regex_search(Sp_textBegin, Sp_textEnd, X_exp->X_m, X_exp->X_re);
	} catch (...) {
		B = false;
	}
	if (!B) return false;
	const char* Sp_s = X_exp->X_m[0].first;
	const char* Sp_f = X_exp->X_m[0].second;
	rc::match_flag_type X_pre = Sp_s != Sp_textBegin ? rc::match_prev_avail : rc::match_default;
	rc::match_flag_type X_mf = X_pre | (Sp_f != Sp_textEnd ? rc::match_not_eol | rc::match_not_eow : rc::match_default);
	for (const char* Sp_q = Sp_textEnd; Sp_q > Sp_f; Sp_q--) {
		rc::match_flag_type X_f = X_pre | (Sp_q != Sp_textEnd ? rc::match_not_eol | rc::match_not_eow : rc::match_default);
		if (exactMatch(X_exp->X_re, X_exp->X_m, Sp_s, Sp_q, X_f)) {
			Sp_f = Sp_q;
			X_mf = X_f;
			break;
		}
	}
	X_exp->Sp_mb = Sp_s;
	X_exp->Sp_me = Sp_f;
	X_exp->X_mf = X_mf;
	X_exp->B_found = true;
	if (Sp_begin) *Sp_begin = Sp_s;
	if (Sp_end) *Sp_end = Sp_f;
	return true;
}

bool trex_search(TRex* X_exp, const char* S_text, const char** Sp_begin, const char** Sp_end)
{
	if (!S_text) return false;
	return trex_searchrange(X_exp, S_text, S_text + strlen(S_text), Sp_begin, Sp_end);
}

int trex_getsubexpcount(TRex* X_exp)
{
	return X_exp ? X_exp->N_sub : 0;
}

int trex_getsubexp(TRex* X_exp, int N_idx, TRexMatch* X_out)
{
	if (!X_exp || N_idx < 0 || N_idx >= X_exp->N_sub || !X_out) return 0;
	X_out->begin = NULL;
	X_out->len = 0;
	if (!X_exp->B_found) return 1;
	if (!X_exp->B_cap) {
		if (!exactMatch(X_exp->X_reCap, X_exp->X_mCap, X_exp->Sp_mb, X_exp->Sp_me, X_exp->X_mf))
			X_exp->X_mCap = std::cmatch();
		X_exp->B_cap = true;
	}
	/* Groups the last match did not enter are empty */
	const std::cmatch& M = X_exp->X_mCap;
	if ((size_t)N_idx < M.size() && M[N_idx].matched) {
		X_out->begin = M[N_idx].first;
		X_out->len = (int)M[N_idx].length();
	}
	return 1;
}

} // namespace PRAXEL
