// The regular-expression engine: recursive-descent compiler into a node
// store, and a matcher that walks the nodes without backtracking.
//
// Compilation errors unwind through a C++ exception private to this file and
// caught in trex_compile (no longjmp), so every pattern either compiles or
// returns an error text.  Sequences and alternatives are built and matched
// iteratively; only group nesting and chains of quantifiers recurse, and
// both are bounded at compile time so that no pattern can exhaust the stack.
#include "utils/regex.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace PRAXEL {

/* Node kinds; a literal character's kind is its code (0..255) */
enum {
	OP_GREEDY = 256,	/* quantifier: left node, right = min << 16 | max */
	OP_OR,				/* alternation: left, right alternatives */
	OP_EXPR,			/* capturing group: left sequence, right index */
	OP_NOCAPEXPR,		/* group without capture */
	OP_DOT,				/* any character */
	OP_CLASS,			/* class: left first item */
	OP_NCLASS,			/* negated class */
	OP_CCLASS,			/* class letter: left the letter */
	OP_RANGE,			/* range item: left first, right last character */
	OP_BOL,				/* start of text */
	OP_EOL,				/* end of text */
	OP_WB,				/* word boundary: left 'b' or 'B' */
};

static const int	N_noBound		= 0xFFFF;
static const int	N_maxNesting	= 256;
static const int	N_maxQuant		= 4096;

struct tagTRexNode {
	int type;
	int left;
	int right;
	int next;
};

struct TRex {
	const char*		_eol;
	const char*		_bol;
	const char*		_p;
	int				_first;
	std::vector<tagTRexNode> _nodes;
	int				_nsubexpr;
	std::vector<TRexMatch> _matches;
	int				_currsubexp;
	const char**	_error;
	int				_depth;		/* group nesting while compiling */
	int				_nquant;	/* quantifiers so far */
};

/* A compilation error: the text is one of the static error texts */
struct xTRexError {
	const char* S_text;
};

[[noreturn]] static void trex_error(const char* S_text)
{
	throw xTRexError{ S_text };
}

static inline unsigned char uc(char c) { return (unsigned char)c; }
static inline bool isPrint(char c) { return uc(c) >= 0x20 && uc(c) < 0x7f; }
static inline bool isSpace(int c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static int trex_newnode(TRex* exp, int N_type)
{
	tagTRexNode X = { N_type, -1, -1, -1 };
	if (N_type == OP_EXPR) X.right = exp->_nsubexpr++;
	exp->_nodes.push_back(X);
	return (int)exp->_nodes.size() - 1;
}

static void trex_expect(TRex* exp, char C)
{
	if (*exp->_p != C) trex_error("expected paren");
	exp->_p++;
}

/* An escape or a printable character inside a class or a pattern */
static int trex_charnode(TRex* exp, bool B_inClass)
{
	if (*exp->_p == '\\') {
		exp->_p++;
		char C = *exp->_p;
		switch (C) {
		case '\0': trex_error("letter expected");
		case 'n': exp->_p++; return trex_newnode(exp, '\n');
		case 't': exp->_p++; return trex_newnode(exp, '\t');
		case 'r': exp->_p++; return trex_newnode(exp, '\r');
		case 'f': exp->_p++; return trex_newnode(exp, '\f');
		case 'v': exp->_p++; return trex_newnode(exp, '\v');
		case 'a': case 'A': case 'w': case 'W': case 's': case 'S':
		case 'd': case 'D': case 'x': case 'X': case 'c': case 'C':
		case 'p': case 'P': case 'l': case 'u': {
			exp->_p++;
			int N = trex_newnode(exp, OP_CCLASS);
			exp->_nodes[N].left = C;
			return N;
		}
		case 'b': case 'B':
			if (!B_inClass) {
				exp->_p++;
				int N = trex_newnode(exp, OP_WB);
				exp->_nodes[N].left = C;
				return N;
			}
			/* inside a class: the letter itself */
			[[fallthrough]];
		default:
			exp->_p++;
			return trex_newnode(exp, uc(C));
		}
	}
	if (!isPrint(*exp->_p)) trex_error("letter expected");
	return trex_newnode(exp, uc(*exp->_p++));
}

/* The last character of a range */
static int trex_escapechar(TRex* exp)
{
	if (*exp->_p == '\\') {
		exp->_p++;
		switch (*exp->_p) {
		case '\0': trex_error("letter expected");
		case 'v': exp->_p++; return '\v';
		case 'n': exp->_p++; return '\n';
		case 't': exp->_p++; return '\t';
		case 'r': exp->_p++; return '\r';
		case 'f': exp->_p++; return '\f';
		default: return uc(*exp->_p++);
		}
	}
	if (!isPrint(*exp->_p)) trex_error("letter expected");
	return uc(*exp->_p++);
}

/* Items of a class up to (not including) the closing "]"; returns the
 * first item of their chain */
static int trex_class(TRex* exp)
{
	int N_first = -1, N_last = -1;
	auto append = [&](int N) {
		if (N_last == -1) N_first = N;
		else exp->_nodes[N_last].next = N;
		N_last = N;
	};
	int N_pending = -1;
	if (*exp->_p == '-') {
		append(trex_newnode(exp, '-'));
		exp->_p++;
	}
	while (*exp->_p != ']') {
		if (*exp->_p == '-' && N_pending != -1) {
			exp->_p++;
			const tagTRexNode& X_first = exp->_nodes[N_pending];
			if (X_first.type == OP_CCLASS)
				trex_error("cannot use character classes in ranges");
			int N_lo = X_first.type;
			int N_hi = trex_escapechar(exp);
			if (N_hi < N_lo) trex_error("invalid range");
			/* The pending literal becomes the range node */
			tagTRexNode& X_r = exp->_nodes[N_pending];
			X_r.type	= OP_RANGE;
			X_r.left	= N_lo;
			X_r.right	= N_hi;
			append(N_pending);
			N_pending = -1;
			continue;
		}
		if (N_pending != -1) append(N_pending);
		N_pending = trex_charnode(exp, true);
	}
	if (N_pending != -1) append(N_pending);
	return N_first;
}

static int trex_parsenumber(TRex* exp)
{
	int N_ret = *exp->_p++ - '0';
	int N_digits = 1;
	while (*exp->_p >= '0' && *exp->_p <= '9') {
		if (++N_digits > 9) trex_error("overflow in numeric constant");
		N_ret = N_ret * 10 + (*exp->_p++ - '0');
	}
	return N_ret;
}

static int trex_list(TRex* exp);

/* One atom with its optional quantifier */
static int trex_atom(TRex* exp)
{
	int N_ret = -1;
	switch (*exp->_p) {
	case '(': {
		exp->_p++;
		int N_grp;
		if (*exp->_p == '?') {
			exp->_p++;
			trex_expect(exp, ':');
			N_grp = trex_newnode(exp, OP_NOCAPEXPR);
		} else
			N_grp = trex_newnode(exp, OP_EXPR);
		if (++exp->_depth > N_maxNesting) trex_error("pattern too complex");
		int N_in = trex_list(exp);
		exp->_depth--;
		exp->_nodes[N_grp].left = N_in;
		trex_expect(exp, ')');
		N_ret = N_grp;
		break;
	}
	case '[': {
		exp->_p++;
		int N_cls;
		if (*exp->_p == '^') {
			exp->_p++;
			N_cls = trex_newnode(exp, OP_NCLASS);
		} else
			N_cls = trex_newnode(exp, OP_CLASS);
		if (*exp->_p == ']') trex_error("empty class");
		int N_items = trex_class(exp);
		exp->_nodes[N_cls].left = N_items;
		exp->_p++;	/* the closing "]" */
		N_ret = N_cls;
		break;
	}
	case '$': exp->_p++; N_ret = trex_newnode(exp, OP_EOL); break;
	case '.': exp->_p++; N_ret = trex_newnode(exp, OP_DOT); break;
	default: N_ret = trex_charnode(exp, false); break;
	}

	int N_min = 0, N_max = 0;
	bool B_quant = true;
	switch (*exp->_p) {
	case '*': N_min = 0; N_max = N_noBound; exp->_p++; break;
	case '+': N_min = 1; N_max = N_noBound; exp->_p++; break;
	case '?': N_min = 0; N_max = 1; exp->_p++; break;
	case '{':
		exp->_p++;
		if (!(*exp->_p >= '0' && *exp->_p <= '9')) trex_error("number expected");
		N_min = trex_parsenumber(exp) & 0xFFFF;
		if (*exp->_p == '}') {
			N_max = N_min;
			exp->_p++;
		} else if (*exp->_p == ',') {
			exp->_p++;
			N_max = N_noBound;
			if (*exp->_p >= '0' && *exp->_p <= '9') N_max = trex_parsenumber(exp) & 0xFFFF;
			trex_expect(exp, '}');
		} else
			trex_error(", or } expected");
		break;
	default: B_quant = false; break;
	}
	if (B_quant) {
		if (++exp->_nquant > N_maxQuant) trex_error("pattern too complex");
		int N_q = trex_newnode(exp, OP_GREEDY);
		exp->_nodes[N_q].left	= N_ret;
		exp->_nodes[N_q].right	= (N_min << 16) | N_max;
		N_ret = N_q;
	}
	return N_ret;
}

/* A sequence of atoms, ended by the end of the pattern, ")", "|", "*" or
 * "+" */
static int trex_element(TRex* exp)
{
	int N_first = -1, N_prev = -1;
	for (;;) {
		int N_atom = trex_atom(exp);
		if (N_prev == -1) N_first = N_atom;
		else exp->_nodes[N_prev].next = N_atom;
		N_prev = N_atom;
		char C = *exp->_p;
		if (C == '\0' || C == ')' || C == '|' || C == '*' || C == '+') break;
	}
	return N_first;
}

/* Alternatives: "x|y|z" is x or (y or z); "^" may open each of them */
static int trex_list(TRex* exp)
{
	int N_firstOr = -1, N_lastOr = -1;
	for (;;) {
		int N_alt = -1;
		if (*exp->_p == '^') {
			exp->_p++;
			N_alt = trex_newnode(exp, OP_BOL);
		}
		int N_seq = trex_element(exp);
		if (N_alt != -1) exp->_nodes[N_alt].next = N_seq;
		else N_alt = N_seq;
		if (*exp->_p != '|') {
			if (N_lastOr == -1) return N_alt;
			exp->_nodes[N_lastOr].right = N_alt;
			return N_firstOr;
		}
		exp->_p++;
		int N_or = trex_newnode(exp, OP_OR);
		exp->_nodes[N_or].left = N_alt;
		if (N_lastOr == -1) N_firstOr = N_or;
		else exp->_nodes[N_lastOr].right = N_or;
		N_lastOr = N_or;
	}
}

TRex* trex_compile(const char* S_pattern, const char** Sp_error)
{
	if (!S_pattern) {
		if (Sp_error) *Sp_error = "letter expected";
		return nullptr;
	}
	TRex* exp = new (std::nothrow) TRex();
	if (!exp) {
		if (Sp_error) *Sp_error = "out of memory";
		return nullptr;
	}
	exp->_eol = exp->_bol = nullptr;
	exp->_p			= S_pattern;
	exp->_nsubexpr	= 0;
	exp->_currsubexp = 0;
	exp->_error		= Sp_error;
	exp->_depth		= 0;
	exp->_nquant	= 0;
	try {
		exp->_nodes.reserve(strlen(S_pattern) + 1);
		exp->_first = trex_newnode(exp, OP_EXPR);
		int N_res = trex_list(exp);
		exp->_nodes[exp->_first].left = N_res;
		if (*exp->_p) trex_error("unexpected character");
		exp->_matches.assign(exp->_nsubexpr, TRexMatch{ nullptr, 0 });
	} catch (const xTRexError& X) {
		if (Sp_error) *Sp_error = X.S_text;
		delete exp;
		return nullptr;
	} catch (const std::bad_alloc&) {
		if (Sp_error) *Sp_error = "out of memory";
		delete exp;
		return nullptr;
	}
	return exp;
}

void trex_free(TRex* X_exp)
{
	delete X_exp;
}

/*
 * Matching
 */

static bool trex_matchcclass(int C_cls, unsigned char c)
{
	bool B_ascii = c < 128;
	bool B_alpha = B_ascii && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
	bool B_digit = c >= '0' && c <= '9';
	bool B_space = isSpace(c);
	bool B_cntrl = c < 0x20 || c == 0x7f;
	bool B_punct = c > 0x20 && c < 0x7f && !B_alpha && !B_digit;
	bool B_xdig  = B_digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
	switch (C_cls) {
	case 'a': return B_alpha;
	case 'A': return !B_alpha;
	case 'w': return B_alpha || B_digit || c == '_';
	case 'W': return !(B_alpha || B_digit || c == '_');
	case 's': return B_space;
	case 'S': return !B_space;
	case 'd': return B_digit;
	case 'D': return !B_digit;
	case 'x': return B_xdig;
	case 'X': return !B_xdig;
	case 'c': return B_cntrl;
	case 'C': return !B_cntrl;
	case 'p': return B_punct;
	case 'P': return !B_punct;
	case 'l': return c >= 'a' && c <= 'z';
	case 'u': return c >= 'A' && c <= 'Z';
	default: return false;
	}
}

static bool trex_matchclass(TRex* exp, int N_item, unsigned char c)
{
	for (; N_item != -1; N_item = exp->_nodes[N_item].next) {
		const tagTRexNode& X = exp->_nodes[N_item];
		switch (X.type) {
		case OP_RANGE:	if (c >= X.left && c <= X.right) return true; break;
		case OP_CCLASS:	if (trex_matchcclass(X.left, c)) return true; break;
		default:		if (c == X.type) return true; break;
		}
	}
	return false;
}

/* White space at a position; the end of the text is not white space */
static inline bool wsAt(TRex* exp, const char* Sp)
{
	return Sp < exp->_eol && isSpace(uc(*Sp));
}

static const char* trex_matchnode(TRex* exp, const tagTRexNode* node, const char* str,
	const tagTRexNode* next);

/* The nodes of a sequence in turn, each without continuation */
static const char* matchAlternative(TRex* exp, int N_node, const char* str)
{
	while (str) {
		const tagTRexNode* X = &exp->_nodes[N_node];
		str = trex_matchnode(exp, X, str, nullptr);
		if (X->next == -1) return str;
		N_node = X->next;
	}
	return nullptr;
}

static inline bool withinBounds(int N_cnt, int N_min, int N_max)
{
	return N_cnt >= N_min && (N_max == N_noBound || N_cnt <= N_max);
}

static const char* trex_matchnode(TRex* exp, const tagTRexNode* node, const char* str,
	const tagTRexNode* next)
{
	switch (node->type) {
	case OP_GREEDY: {
		int N_min = (node->right >> 16) & 0xFFFF, N_max = node->right & 0xFFFF;
		int N_cnt = 0;
		const tagTRexNode* X_stop = node->next != -1 ? &exp->_nodes[node->next] : next;
		const char* s = str;
		const char* good = str;
		while (N_cnt == N_noBound || N_cnt < N_max) {
			const char* Sp_prev = s;
			if (!(s = trex_matchnode(exp, &exp->_nodes[node->left], s, X_stop))) break;
			N_cnt++;
			good = s;
			if (X_stop && (X_stop->type != OP_GREEDY || ((X_stop->right >> 16) & 0xFFFF) != 0)) {
				const tagTRexNode* X_gnext = nullptr;
				if (X_stop->next != -1)					X_gnext = &exp->_nodes[X_stop->next];
				else if (next && next->next != -1)	X_gnext = &exp->_nodes[next->next];
				if (trex_matchnode(exp, X_stop, s, X_gnext) && withinBounds(N_cnt, N_min, N_max))
					break;
			}
			if (s >= exp->_eol) break;
			/* A repetition that consumed nothing would repeat identically
			 * up to the bound: settle its count at once */
			if (s == Sp_prev) {
				if (N_cnt < N_min) N_cnt = N_min;
				if (N_max != N_noBound && N_cnt > N_max) N_cnt = N_max;
				break;
			}
		}
		return withinBounds(N_cnt, N_min, N_max) ? good : nullptr;
	}
	case OP_OR:
		for (;;) {
			const char* Sp = matchAlternative(exp, node->left, str);
			if (Sp) return Sp;
			const tagTRexNode* X_r = &exp->_nodes[node->right];
			/* "a|b|c" is a|(b|c): walk the chain instead of recursing */
			if (X_r->type == OP_OR && X_r->next == -1) {
				node = X_r;
				continue;
			}
			return matchAlternative(exp, node->right, str);
		}
	case OP_EXPR:
	case OP_NOCAPEXPR: {
		const tagTRexNode* n = &exp->_nodes[node->left];
		const char* cur = str;
		int N_cap = -1;
		if (node->type == OP_EXPR && node->right == exp->_currsubexp) {
			N_cap = exp->_currsubexp;
			exp->_matches[N_cap].begin = cur;
			exp->_currsubexp++;
		}
		int N_tempcap = exp->_currsubexp;
		for (;;) {
			const tagTRexNode* X_sub = n->next != -1 ? &exp->_nodes[n->next] : next;
			if (!(cur = trex_matchnode(exp, n, cur, X_sub))) {
				if (N_cap != -1) {
					exp->_matches[N_cap].begin	= nullptr;
					exp->_matches[N_cap].len	= 0;
				}
				return nullptr;
			}
			if (n->next == -1) break;
			n = &exp->_nodes[n->next];
		}
		exp->_currsubexp = N_tempcap;
		if (N_cap != -1) exp->_matches[N_cap].len = (int)(cur - exp->_matches[N_cap].begin);
		return cur;
	}
	case OP_WB: {
		bool B_bound;
		if (str == exp->_bol && !wsAt(exp, str))	B_bound = true;
		else if (str >= exp->_eol)
			B_bound = exp->_eol == exp->_bol || !isSpace(uc(exp->_eol[-1]));
		else										B_bound = wsAt(exp, str) != wsAt(exp, str + 1);
		return (B_bound == (node->left == 'b')) ? str : nullptr;
	}
	case OP_BOL: return str == exp->_bol ? str : nullptr;
	case OP_EOL: return str == exp->_eol ? str : nullptr;
	case OP_DOT: return str < exp->_eol ? str + 1 : nullptr;
	case OP_CLASS:
	case OP_NCLASS: {
		if (str >= exp->_eol) return nullptr;
		bool B_hit = trex_matchclass(exp, node->left, uc(*str));
		return B_hit == (node->type == OP_CLASS) ? str + 1 : nullptr;
	}
	case OP_CCLASS:
		if (str >= exp->_eol) return nullptr;
		return trex_matchcclass(node->left, uc(*str)) ? str + 1 : nullptr;
	default:
		if (str >= exp->_eol || uc(*str) != node->type) return nullptr;
		return str + 1;
	}
}

bool trex_match(TRex* exp, const char* S_text)
{
	exp->_bol = S_text;
	exp->_eol = S_text + strlen(S_text);
	exp->_currsubexp = 0;
	const char* Sp = trex_matchnode(exp, &exp->_nodes[exp->_first], S_text, nullptr);
	return Sp == exp->_eol;
}

bool trex_searchrange(TRex* exp, const char* Sp_textBegin, const char* Sp_textEnd,
	const char** Sp_begin, const char** Sp_end)
{
	if (Sp_textBegin >= Sp_textEnd) return false;
	exp->_bol = Sp_textBegin;
	exp->_eol = Sp_textEnd;
	for (const char* Sp_start = Sp_textBegin; Sp_start < Sp_textEnd; Sp_start++) {
		exp->_currsubexp = 0;
		const char* Sp = trex_matchnode(exp, &exp->_nodes[exp->_first], Sp_start, nullptr);
		if (Sp) {
			if (Sp_begin) *Sp_begin = Sp_start;
			if (Sp_end) *Sp_end = Sp;
			return true;
		}
	}
	return false;
}

bool trex_search(TRex* exp, const char* S_text, const char** Sp_begin, const char** Sp_end)
{
	return trex_searchrange(exp, S_text, S_text + strlen(S_text), Sp_begin, Sp_end);
}

int trex_getsubexpcount(TRex* exp)
{
	return exp->_nsubexpr;
}

int trex_getsubexp(TRex* exp, int N_idx, TRexMatch* X_out)
{
	if (N_idx < 0 || N_idx >= exp->_nsubexpr) return 0;
	*X_out = exp->_matches[N_idx];
	return 1;
}

} // namespace PRAXEL
