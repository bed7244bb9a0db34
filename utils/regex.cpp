// Regular expressions of name patterns: the compiler of the dialect that
// include/utils/regex.h describes, and a matcher that never backtracks.
//
// Compiling reads the pattern once, left to right, into a store of nodes
// (literals, classes, groups, alternations, quantifiers, anchors); an
// explicit stack of open groups stands for the recursion of the grammar,
// so the nesting depth of a pattern is bounded only by memory.  The nodes
// are then turned into a short program over sets of text positions.
//
// Matching runs that program once on the set of start positions: every
// instruction maps the set of positions where the pattern so far can end
// to the set where it can end after the instruction (a character class
// keeps the positions whose character it holds and moves them one on, an
// anchor keeps the positions where it holds, an alternation takes the
// union of its alternatives).  A position set is a bit set of the text's
// positions, one machine word for a name shorter than 64 characters.  A
// name matches when the end of the text is in the final set: every way of
// matching is followed at once, and none is ever revisited.
//
// A repetition of a single character class is two word operations (its
// open end by a carry through the runs of matching characters).  Any other
// repetition iterates its body on the positions not yet reached, so each
// iteration adds one position or ends it: at most length + 1 iterations,
// whatever its count (a count above the text's length reaches the same
// positions as length + 1).  A repetition inside another one would thus
// multiply their iterations: it is instead evaluated once per text into a
// table of the positions it reaches from each position (its body run once
// from each start, then the count by powers of that relation), and read
// from the table each time the enclosing body runs.  Time per name is thus
// the pattern's size times the name's length, and memory a few tables of
// (length + 1)^2 bits at most.
//
// Captures are worked out only when asked for: from the match found, one
// way of matching is chosen (each element as long as the rest still
// matches; each repetition as many long iterations as it can) and each
// group records the first text it covers, in the order of the groups.
#include "utils/regex.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace PRAXEL {

/* Node kinds: a literal character's kind is its code; the others follow */
enum {
	OP_GREEDY = 256,	/* quantifier: left the node, right min << 16 | max */
	OP_OR,				/* alternation: left and right the alternatives */
	OP_EXPR,			/* group: left its sequence, right its capture index */
	OP_NOCAPEXPR,		/* group without capture */
	OP_DOT,				/* any character */
	OP_CLASS,			/* class: left the first item */
	OP_NCLASS,			/* negated class */
	OP_CCLASS,			/* class letter: left the letter */
	OP_RANGE,			/* range inside a class: left and right its ends */
	OP_BOL,				/* start of text */
	OP_EOL,				/* end of text */
	OP_WB				/* word boundary: left the letter b or B */
};

/* Upper count meaning no bound */
static const int N_noBound = 0xFFFF;

struct tagTRexNode {
	int32_t	type;
	int32_t	left;
	int32_t	right;
	int32_t	next;	/* next node of the same sequence, -1 at its end */
};

/* Instructions of the matching program; each maps the position set R */
enum {
	I_SET,		/* R = positions after a character of set N_arg */
	I_BOL,		/* R restricted to the start of the text */
	I_EOL,		/* ... to its end */
	I_WB,		/* ... to the boundaries */
	I_NWB,		/* ... to the other positions */
	I_ALT,		/* opens an alternation (N_jump: its next marker) */
	I_ALTNEXT,	/* ends one alternative, begins the next */
	I_ALTEND,	/* ends the last alternative */
	I_REPSET,	/* repetition of the single-character set N_arg; its body
				 * follows, for the captures only, up to N_jump */
	I_REP,		/* repetition of the body up to N_jump, iterated in place */
	I_REPROW	/* repetition read from its table (inside another one) */
};

struct xInstr {
	int32_t	N_op;
	int32_t	N_arg;		/* set of I_SET/I_REPSET, repetition of I_REP/I_REPROW */
	int32_t	N_min;
	int32_t	N_max;		/* N_noBound: no bound */
	int32_t	N_jump;
};

/* A repetition evaluated from its table: body rows, then reached rows */
struct xRowRep {
	size_t		N_off;		/* of its tables in Xa_rowStore, in (L + 1) * W words */
	uint32_t	N_stamp;	/* text the tables hold, 0 none */
};

/* Frames of the program's run: an alternation, a repetition iterated in
 * place, a table being filled */
enum { F_ALT, F_REP, F_CALL };
struct xFrame {
	int32_t	N_kind;
	int32_t	N_pc;		/* instruction that opened it */
	int32_t	N_mark;		/* F_ALT: next marker; else end of the body */
	int32_t	N_phase;	/* F_REP: 1 while below the minimum, then 2 */
	int32_t	N_k;		/* F_REP: iterations done; F_CALL: start being filled */
	int32_t	N_cap;		/* F_REP: iterations of the first phase */
	int32_t	N_steps;	/* F_REP: iterations left in the second, -1 no bound */
	size_t	N_bits;		/* offset of its sets in Xa_arena */
};

/* Parser state of one open group */
struct xParseFrame {
	int32_t	N_group;	/* its group node */
	int32_t	N_result;	/* alternation built so far, -1 none */
	int32_t	N_pendingOr;	/* alternation node whose right side is still open */
	int32_t	N_seqHead;	/* sequence being read */
	int32_t	N_seqTail;
};

struct TRex {
	/* The compiled pattern */
	const char*		_eol;		/* end of the text being matched */
	const char*		_bol;		/* start of the text being matched */
	const char*		_p;			/* position in the pattern while compiling */
	int32_t			_first;		/* first node: the root group, node 0 */
	tagTRexNode*	_nodes;
	int32_t			_nallocated;
	int32_t			_nsize;
	int32_t			_nsubexpr;	/* capture groups, the whole pattern counted */
	TRexMatch*		_matches;
	int32_t			_currsubexp;	/* next capture group expected */
	jmp_buf			_jmpbuf;
	const char**	_error;

	/* Compiler scratch */
	std::vector<xParseFrame>	Xa_parse;

	/* The program */
	std::vector<xInstr>		Xa_prog;
	std::vector<uint64_t>	Xa_sets;		/* 4 words (256 bits) per character set */
	std::vector<int32_t>	Na_begin;		/* per node: its block of the program */
	std::vector<int32_t>	Na_end;
	std::vector<int32_t>	Na_altOff;		/* per alternation node: its alternatives in Na_alts */
	std::vector<int32_t>	Na_altCnt;
	std::vector<int32_t>	Na_alts;
	std::vector<xRowRep>	Xa_rowRep;
	int32_t					N_depth;		/* most frames a run holds */
	bool					B_tables;		/* I_REPROW reads tables for this text */
	bool					B_wb;			/* the program tests boundaries */

	/* The text being matched and the state of the matcher */
	uint32_t				N_stamp;		/* of the text, for the caches below */
	int32_t					N_len;			/* L: positions 0 .. L */
	int32_t					N_words;		/* W: words per position set */
	std::vector<uint64_t>	Xa_R;			/* the running set */
	std::vector<uint64_t>	Xa_mask;		/* per set: positions of its characters */
	std::vector<uint32_t>	Na_maskStamp;
	std::vector<uint64_t>	Xa_wb;			/* boundary positions */
	uint32_t				N_wbStamp;
	std::vector<xFrame>		Xa_frames;
	std::vector<uint64_t>	Xa_arena;		/* sets of the frames */
	std::vector<uint64_t>	Xa_rowStore;	/* tables of the I_REPROW repetitions */
	std::vector<uint64_t>	Xa_rel;			/* three relations of scratch */

	/* The last match: found, its extent (once known), captures worked out */
	bool					B_found;
	bool					B_extent;
	int32_t					N_mb, N_me;
	bool					B_caps;
	/* Capture scratch: block rows (block -> its rows), layers */
	std::unordered_map<uint64_t, size_t>	Xm_block;
	std::vector<uint64_t>	Xa_blockRows;
	std::vector<char>		Ba_blockDone;
	std::vector<uint64_t>	Xa_layers;
};

/*
 * Character classification of the POSIX locale (ASCII)
 */

static inline bool isPrintable(int c) { return c >= 0x20 && c <= 0x7e; }
static inline bool isSpaceChar(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static inline bool isDigitChar(int c) { return c >= '0' && c <= '9'; }
static inline bool isLowerChar(int c) { return c >= 'a' && c <= 'z'; }
static inline bool isUpperChar(int c) { return c >= 'A' && c <= 'Z'; }
static inline bool isAlphaChar(int c) { return isLowerChar(c) || isUpperChar(c); }

/* Whether byte c belongs to the class of letter N_cls */
static bool trex_matchcclass(int N_cls, int c)
{
	switch (N_cls) {
	case 'a': return isAlphaChar(c);
	case 'A': return !isAlphaChar(c);
	case 'w': return isAlphaChar(c) || isDigitChar(c) || c == '_';
	case 'W': return !(isAlphaChar(c) || isDigitChar(c) || c == '_');
	case 's': return isSpaceChar(c);
	case 'S': return !isSpaceChar(c);
	case 'd': return isDigitChar(c);
	case 'D': return !isDigitChar(c);
	case 'x': return isDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
	case 'X': return !(isDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
	case 'c': return c < 0x20 || c == 0x7f;
	case 'C': return !(c < 0x20 || c == 0x7f);
	case 'p': return isPrintable(c) && c != ' ' && !isAlphaChar(c) && !isDigitChar(c);
	case 'P': return !(isPrintable(c) && c != ' ' && !isAlphaChar(c) && !isDigitChar(c));
	case 'l': return isLowerChar(c);
	case 'u': return isUpperChar(c);
	}
	return false;
}

/*
 * Compiler
 */

static void trex_error(TRex* X, const char* S_err)
{
	if (X->_error) *X->_error = S_err;
	longjmp(X->_jmpbuf, -1);
}

static int trex_newnode(TRex* X, int N_type)
{
	tagTRexNode n;
	n.type = N_type;
	n.left = n.right = n.next = -1;
	if (N_type == OP_EXPR) n.right = X->_nsubexpr++;
	if (X->_nallocated < X->_nsize + 1) {
		int N_new = X->_nallocated ? X->_nallocated * 2 : 1;
		tagTRexNode* Xp = (tagTRexNode*)realloc(X->_nodes, (size_t)N_new * sizeof(tagTRexNode));
		if (!Xp) trex_error(X, "out of memory");
		X->_nodes = Xp;
		X->_nallocated = N_new;
	}
	X->_nodes[X->_nsize++] = n;
	return X->_nsize - 1;
}

/* A required character: the ":" of "(?:", a closing ")" or "}" */
static void trex_expect(TRex* X, int c)
{
	if (*X->_p != c) trex_error(X, "expected paren");
	X->_p++;
}

/* The control character of an escape letter, or -1 */
static int escapeControl(int c)
{
	switch (c) {
	case 't': return '\t';
	case 'n': return '\n';
	case 'r': return '\r';
	case 'f': return '\f';
	case 'v': return '\v';
	}
	return -1;
}

/* An escape or a printable character; inside a class \b and \B are the
 * letters */
static int trex_charnode(TRex* X, bool B_class)
{
	int c = (unsigned char)*X->_p;
	if (c == '\\') {
		X->_p++;
		c = (unsigned char)*X->_p;
		/* A backslash that ends the pattern escapes nothing */
		if (!c) trex_error(X, "letter expected");
		X->_p++;
		int N_ctl = escapeControl(c);
		if (N_ctl >= 0) return trex_newnode(X, N_ctl);
		if (strchr("aAwWsSdDxXcCpPlu", c)) {
			int n = trex_newnode(X, OP_CCLASS);
			X->_nodes[n].left = c;
			return n;
		}
		if ((c == 'b' || c == 'B') && !B_class) {
			int n = trex_newnode(X, OP_WB);
			X->_nodes[n].left = c;
			return n;
		}
		return trex_newnode(X, c);
	}
	if (!isPrintable(c)) trex_error(X, "letter expected");
	X->_p++;
	return trex_newnode(X, c);
}

/* Items of a class after "[" or "[^", up to and with its "]" */
static void trex_class(TRex* X, int N_class)
{
	if (*X->_p == ']') trex_error(X, "empty class");
	int N_first = -1, N_tail = -1;
	auto chain = [X, N_class, &N_tail](int n) {
		if (N_tail < 0) X->_nodes[N_class].left = n;
		else X->_nodes[N_tail].next = n;
		N_tail = n;
	};
	while (*X->_p != ']' && X->_p != X->_eol) {
		if (*X->_p == '-' && N_first != -1) {
			X->_p++;
			if (X->_nodes[N_first].type == OP_CCLASS)
				trex_error(X, "cannot use character classes in ranges");
			/* The last character: an escape or a printable character */
			int c = (unsigned char)*X->_p;
			if (c == '\\') {
				X->_p++;
				c = (unsigned char)*X->_p;
				if (!c) trex_error(X, "letter expected");
				int N_ctl = escapeControl(c);
				if (N_ctl >= 0) c = N_ctl;
			} else if (!isPrintable(c))
				trex_error(X, "letter expected");
			X->_p++;
			int N_lo = X->_nodes[N_first].type;
			if (N_lo > c) trex_error(X, "invalid range");
			/* The first item becomes the range */
			X->_nodes[N_first].type = OP_RANGE;
			X->_nodes[N_first].left = N_lo;
			X->_nodes[N_first].right = c;
			chain(N_first);
			N_first = -1;
		} else {
			if (N_first != -1) chain(N_first);
			N_first = trex_charnode(X, true);
		}
	}
	if (N_first != -1) chain(N_first);
	/* The pattern ended inside the class */
	if (*X->_p != ']') trex_error(X, "letter expected");
	X->_p++;
}

/* A count: at most 9 digits and 65535 */
static int trex_parsenumber(TRex* X)
{
	long N_ret = *X->_p - '0';
	int N_digits = 1;
	X->_p++;
	while (isDigitChar((unsigned char)*X->_p)) {
		if (++N_digits > 9) trex_error(X, "overflow in numeric constant");
		N_ret = N_ret * 10 + (*X->_p - '0');
		X->_p++;
	}
	/* A count is held in 16 bits: a larger one is refused rather than
	 * taken modulo 65536 (a{65538} would mean a{2}) */
	if (N_ret > 0xFFFF) trex_error(X, "overflow in numeric constant");
	return (int)N_ret;
}

/* The quantifier after atom n, if any: the node that stands for both */
static int trex_quantifier(TRex* X, int n)
{
	int N_min, N_max;
	switch (*X->_p) {
	case '*': N_min = 0; N_max = N_noBound; X->_p++; break;
	case '+': N_min = 1; N_max = N_noBound; X->_p++; break;
	case '?': N_min = 0; N_max = 1; X->_p++; break;
	case '{':
		X->_p++;
		if (!isDigitChar((unsigned char)*X->_p)) trex_error(X, "number expected");
		N_min = trex_parsenumber(X);
		if (*X->_p == '}') {
			N_max = N_min;
			X->_p++;
		} else if (*X->_p == ',') {
			X->_p++;
			N_max = N_noBound;
			if (isDigitChar((unsigned char)*X->_p)) N_max = trex_parsenumber(X);
			trex_expect(X, '}');
		} else
			trex_error(X, ", or } expected");
		break;
	default:
		return n;
	}
	int g = trex_newnode(X, OP_GREEDY);
	X->_nodes[g].left = n;
	X->_nodes[g].right = (N_min << 16) | N_max;
	return g;
}

/* One atom and its quantifier; -1 when the atom is a group that was opened
 * (its contents follow on the stack of open groups) */
static int trex_element(TRex* X)
{
	int n;
	switch (*X->_p) {
	case '(': {
		X->_p++;
		if (*X->_p == '?') {
			X->_p++;
			trex_expect(X, ':');
			n = trex_newnode(X, OP_NOCAPEXPR);
		} else
			n = trex_newnode(X, OP_EXPR);
		X->Xa_parse.push_back(xParseFrame{ n, -1, -1, -1, -1 });
		return -1;
	}
	case '[':
		X->_p++;
		if (*X->_p == '^') {
			X->_p++;
			n = trex_newnode(X, OP_NCLASS);
		} else
			n = trex_newnode(X, OP_CLASS);
		trex_class(X, n);
		break;
	case '$': X->_p++; n = trex_newnode(X, OP_EOL); break;
	case '.': X->_p++; n = trex_newnode(X, OP_DOT); break;
	default: n = trex_charnode(X, false); break;
	}
	return trex_quantifier(X, n);
}

/* Start of an alternative: an optional "^" */
static void beginAlternative(TRex* X)
{
	xParseFrame& F = X->Xa_parse.back();
	F.N_seqHead = F.N_seqTail = -1;
	if (*X->_p == '^') {
		X->_p++;
		int n = trex_newnode(X, OP_BOL);
		X->Xa_parse.back().N_seqHead = X->Xa_parse.back().N_seqTail = n;
	}
}

/* The whole pattern: alternations of sequences of atoms, groups holding
 * alternations of their own.  Each open group is a frame; a sequence goes
 * on with another atom unless the end of the pattern, ")", "|", "*" or "+"
 * follows; "|" begins the next alternative; the end of an alternation
 * closes its group (which then takes its quantifier) or the pattern */
static int trex_list(TRex* X)
{
	X->Xa_parse.clear();
	X->Xa_parse.push_back(xParseFrame{ 0, -1, -1, -1, -1 });
	beginAlternative(X);
	for (;;) {
		int n = trex_element(X);
		if (n < 0) {
			beginAlternative(X);
			continue;
		}
		for (;;) {
			xParseFrame* F = &X->Xa_parse.back();
			if (F->N_seqTail < 0) F->N_seqHead = n;
			else X->_nodes[F->N_seqTail].next = n;
			F->N_seqTail = n;
			int c = *X->_p;
			if (c != 0 && c != ')' && c != '|' && c != '*' && c != '+') break;
			if (c == '|') {
				X->_p++;
				int o = trex_newnode(X, OP_OR);
				F = &X->Xa_parse.back();
				X->_nodes[o].left = F->N_seqHead;
				if (F->N_pendingOr < 0) F->N_result = o;
				else X->_nodes[F->N_pendingOr].right = o;
				F->N_pendingOr = o;
				beginAlternative(X);
				break;
			}
			/* End of the alternation */
			if (F->N_pendingOr < 0) F->N_result = F->N_seqHead;
			else X->_nodes[F->N_pendingOr].right = F->N_seqHead;
			if (X->Xa_parse.size() == 1) return F->N_result;
			int g = F->N_group;
			X->_nodes[g].left = F->N_result;
			X->Xa_parse.pop_back();
			trex_expect(X, ')');
			n = trex_quantifier(X, g);
		}
	}
}

/*
 * The program
 */

/* Character set of a consuming node into 4 words, false for other nodes */
static bool nodeSet(const TRex* X, int n, uint64_t Na_set[4])
{
	memset(Na_set, 0, 4 * sizeof(uint64_t));
	const tagTRexNode& N = X->_nodes[n];
	auto put = [&Na_set](int c) { Na_set[c >> 6] |= (uint64_t)1 << (c & 63); };
	if (N.type < 256) {
		put(N.type);
		return true;
	}
	switch (N.type) {
	case OP_DOT:
		memset(Na_set, 0xff, 4 * sizeof(uint64_t));
		return true;
	case OP_CCLASS:
		for (int c = 0; c < 256; c++) if (trex_matchcclass(N.left, c)) put(c);
		return true;
	case OP_CLASS:
	case OP_NCLASS:
		for (int i = N.left; i >= 0; i = X->_nodes[i].next) {
			const tagTRexNode& I = X->_nodes[i];
			if (I.type == OP_RANGE) for (int c = I.left; c <= I.right; c++) put(c);
			else if (I.type == OP_CCLASS) {
				for (int c = 0; c < 256; c++) if (trex_matchcclass(I.left, c)) put(c);
			} else put(I.type);
		}
		if (N.type == OP_NCLASS) for (int w = 0; w < 4; w++) Na_set[w] = ~Na_set[w];
		return true;
	}
	return false;
}

/* Index of a character set, shared by equal sets */
static int setIndex(TRex* X, const uint64_t Na_set[4])
{
	size_t N = X->Xa_sets.size() / 4;
	for (size_t s = 0; s < N; s++)
		if (!memcmp(&X->Xa_sets[4 * s], Na_set, 4 * sizeof(uint64_t))) return (int)s;
	X->Xa_sets.insert(X->Xa_sets.end(), Na_set, Na_set + 4);
	return (int)N;
}

/* The set of one character that node n always consumes (a class, a group
 * or an alternation of such), or -1 */
static int singleSet(TRex* X, int n)
{
	uint64_t Na_all[4] = { 0, 0, 0, 0 }, Na_one[4];
	std::vector<int> Na_st(1, n);
	while (!Na_st.empty()) {
		int m = Na_st.back();
		Na_st.pop_back();
		const tagTRexNode& N = X->_nodes[m];
		if (nodeSet(X, m, Na_one)) {
			for (int w = 0; w < 4; w++) Na_all[w] |= Na_one[w];
			continue;
		}
		if (N.type == OP_EXPR || N.type == OP_NOCAPEXPR) {
			if (X->_nodes[N.left].next != -1) return -1;
			Na_st.push_back(N.left);
		} else if (N.type == OP_OR) {
			if (X->_nodes[N.left].next != -1 || X->_nodes[N.right].next != -1) return -1;
			Na_st.push_back(N.left);
			Na_st.push_back(N.right);
		} else
			return -1;
	}
	return setIndex(X, Na_all);
}

static int emit(TRex* X, int N_op, int N_arg = 0, int N_min = 0, int N_max = 0)
{
	X->Xa_prog.push_back(xInstr{ N_op, N_arg, N_min, N_max, -1 });
	return (int)X->Xa_prog.size() - 1;
}

/* The program of the node tree, by an explicit stack of tasks */
static void buildProgram(TRex* X)
{
	enum { T_SEQ, T_NODE, T_END, T_ALTNEXT, T_ALTEND, T_PATCH };
	struct xTask { int N_kind, N_arg; };
	std::vector<xTask> Xa_task;
	X->Na_begin.assign((size_t)X->_nsize, -1);
	X->Na_end.assign((size_t)X->_nsize, -1);
	X->Na_altOff.assign((size_t)X->_nsize, 0);
	X->Na_altCnt.assign((size_t)X->_nsize, 0);
	int N_inRep = 0;	/* general repetitions open around the current node */
	Xa_task.push_back(xTask{ T_NODE, 0 });
	while (!Xa_task.empty()) {
		xTask T = Xa_task.back();
		Xa_task.pop_back();
		int n = T.N_arg;
		int pc = (int)X->Xa_prog.size();
		switch (T.N_kind) {
		case T_SEQ:
			if (n < 0) break;
			Xa_task.push_back(xTask{ T_SEQ, X->_nodes[n].next });
			Xa_task.push_back(xTask{ T_NODE, n });
			break;
		case T_END:
			X->Na_end[n] = pc;
			break;
		case T_ALTNEXT:
			emit(X, I_ALTNEXT);
			break;
		case T_ALTEND:
			emit(X, I_ALTEND);
			break;
		case T_PATCH: {
			xInstr& I = X->Xa_prog[n];
			I.N_jump = pc;
			if (I.N_op != I_REPSET) N_inRep--;
			break;
		}
		case T_NODE: {
			const tagTRexNode N = X->_nodes[n];
			X->Na_begin[n] = pc;
			Xa_task.push_back(xTask{ T_END, n });
			uint64_t Na_set[4];
			if (nodeSet(X, n, Na_set)) {
				emit(X, I_SET, setIndex(X, Na_set));
				break;
			}
			switch (N.type) {
			case OP_BOL: emit(X, I_BOL); break;
			case OP_EOL: emit(X, I_EOL); break;
			case OP_WB: emit(X, N.left == 'b' ? I_WB : I_NWB); X->B_wb = true; break;
			case OP_EXPR:
			case OP_NOCAPEXPR:
				Xa_task.push_back(xTask{ T_SEQ, N.left });
				break;
			case OP_OR: {
				/* a|b|c is one alternation of three */
				emit(X, I_ALT);
				X->Na_altOff[n] = (int)X->Na_alts.size();
				X->Na_alts.push_back(N.left);
				int r = N.right;
				while (X->_nodes[r].type == OP_OR && X->_nodes[r].next == -1) {
					X->Na_alts.push_back(X->_nodes[r].left);
					r = X->_nodes[r].right;
				}
				X->Na_alts.push_back(r);
				int N_off = X->Na_altOff[n], N_cnt = (int)X->Na_alts.size() - N_off;
				X->Na_altCnt[n] = N_cnt;
				Xa_task.push_back(xTask{ T_ALTEND, 0 });
				for (int i = N_cnt - 1; i >= 1; i--) {
					Xa_task.push_back(xTask{ T_SEQ, X->Na_alts[(size_t)(N_off + i)] });
					Xa_task.push_back(xTask{ T_ALTNEXT, 0 });
				}
				Xa_task.push_back(xTask{ T_SEQ, X->Na_alts[(size_t)N_off] });
				break;
			}
			case OP_GREEDY: {
				int N_min = (N.right >> 16) & 0xFFFF, N_max = N.right & 0xFFFF;
				int s = singleSet(X, N.left);
				int N_at;
				if (s >= 0)
					N_at = emit(X, I_REPSET, s, N_min, N_max);
				else if (N_inRep) {
					N_at = emit(X, I_REPROW, (int)X->Xa_rowRep.size(), N_min, N_max);
					X->Xa_rowRep.push_back(xRowRep{ 0, 0 });
				} else
					N_at = emit(X, I_REP, 0, N_min, N_max);
				if (s < 0) N_inRep++;
				Xa_task.push_back(xTask{ T_PATCH, N_at });
				Xa_task.push_back(xTask{ T_NODE, N.left });
				break;
			}
			}
			break;
		}
		}
	}
	/* Link each alternation's markers: I_ALT -> I_ALTNEXT ... -> I_ALTEND */
	std::vector<int> Na_open;
	int N_d = 0, N_maxD = 0;
	std::vector<int> Na_diff(X->Xa_prog.size() + 1, 0);
	for (size_t pc = 0; pc < X->Xa_prog.size(); pc++) {
		xInstr& I = X->Xa_prog[pc];
		if (I.N_op == I_ALT) Na_open.push_back((int)pc);
		else if (I.N_op == I_ALTNEXT || I.N_op == I_ALTEND) {
			X->Xa_prog[(size_t)Na_open.back()].N_jump = (int)pc;
			if (I.N_op == I_ALTNEXT) Na_open.back() = (int)pc;
			else Na_open.pop_back();
		}
		/* A frame lives over an alternation or a repetition's body */
		if (I.N_op == I_ALT) Na_diff[pc]++;
		else if (I.N_op == I_ALTEND) Na_diff[pc + 1]--;
		else if (I.N_op == I_REPSET || I.N_op == I_REP || I.N_op == I_REPROW) {
			Na_diff[pc]++;
			Na_diff[(size_t)I.N_jump]--;
		}
	}
	for (size_t pc = 0; pc <= X->Xa_prog.size(); pc++) {
		N_d += Na_diff[pc];
		if (N_d > N_maxD) N_maxD = N_d;
	}
	X->N_depth = N_maxD + 1;
}

/*
 * Position sets of W words
 */

static inline void bsClear(uint64_t* A, int W) { memset(A, 0, (size_t)W * sizeof(uint64_t)); }
static inline void bsCopy(uint64_t* A, const uint64_t* B, int W) { memcpy(A, B, (size_t)W * sizeof(uint64_t)); }
static inline bool bsEmpty(const uint64_t* A, int W)
{
	for (int w = 0; w < W; w++) if (A[w]) return false;
	return true;
}
static inline bool bsEqual(const uint64_t* A, const uint64_t* B, int W)
{
	return !memcmp(A, B, (size_t)W * sizeof(uint64_t));
}
static inline void bsOr(uint64_t* A, const uint64_t* B, int W) { for (int w = 0; w < W; w++) A[w] |= B[w]; }
static inline void bsAnd(uint64_t* A, const uint64_t* B, int W) { for (int w = 0; w < W; w++) A[w] &= B[w]; }
static inline void bsAndNot(uint64_t* A, const uint64_t* B, int W) { for (int w = 0; w < W; w++) A[w] &= ~B[w]; }
static inline bool bsTest(const uint64_t* A, int p) { return (A[p >> 6] >> (p & 63)) & 1; }
static inline void bsSet(uint64_t* A, int p) { A[p >> 6] |= (uint64_t)1 << (p & 63); }
/* Positions a .. b, both included */
static void bsRange(uint64_t* A, int W, int a, int b)
{
	bsClear(A, W);
	for (int p = a; p <= b; p++) bsSet(A, p);
}
/* Highest position of a non-empty set */
static int bsHighest(const uint64_t* A, int W)
{
	for (int w = W - 1; w >= 0; w--)
		if (A[w]) return w * 64 + 63 - __builtin_clzll(A[w]);
	return -1;
}
/* A = (A & M) moved one position on */
static inline void bsStep(uint64_t* A, const uint64_t* M, int W)
{
	uint64_t N_carry = 0;
	for (int w = 0; w < W; w++) {
		uint64_t v = A[w] & M[w];
		A[w] = (v << 1) | N_carry;
		N_carry = v >> 63;
	}
}
/* Every position reached from A by any number of characters of M: a start
 * in a run of M reaches the run's positions after it and the one after the
 * run's end, which a carry through the run finds */
static inline void bsRun(uint64_t* A, const uint64_t* M, int W)
{
	uint64_t N_carry = 0;
	for (int w = 0; w < W; w++) {
		uint64_t x = A[w] & M[w];
		uint64_t s = M[w] + x;
		uint64_t c1 = s < M[w];
		uint64_t s2 = s + N_carry;
		uint64_t c2 = s2 < s;
		N_carry = c1 | c2;
		A[w] |= s2 ^ M[w];
	}
}

/*
 * Matching
 */

/* Positions of the characters of set s in the text */
static const uint64_t* setMask(TRex* X, int s)
{
	int W = X->N_words;
	uint64_t* M = &X->Xa_mask[(size_t)s * (size_t)W];
	if (X->Na_maskStamp[(size_t)s] != X->N_stamp) {
		X->Na_maskStamp[(size_t)s] = X->N_stamp;
		bsClear(M, W);
		const uint64_t* Na_set = &X->Xa_sets[4 * (size_t)s];
		const unsigned char* Sp = (const unsigned char*)X->_bol;
		for (int p = 0; p < X->N_len; p++)
			if ((Na_set[Sp[p] >> 6] >> (Sp[p] & 63)) & 1) bsSet(M, p);
	}
	return M;
}

/* Boundaries: position p is one at the start when the character there is
 * no white space, at the end when the text is empty or its last character
 * is no white space, elsewhere when one of the characters at p and after
 * it is white space and the other is not (the end counting as no white
 * space) */
static const uint64_t* boundaryMask(TRex* X)
{
	int W = X->N_words, L = X->N_len;
	uint64_t* M = &X->Xa_wb[0];
	if (X->N_wbStamp != X->N_stamp) {
		X->N_wbStamp = X->N_stamp;
		bsClear(M, W);
		const unsigned char* Sp = (const unsigned char*)X->_bol;
		auto sp = [Sp, L](int i) { return i < L && isSpaceChar(Sp[i]); };
		for (int p = 0; p <= L; p++) {
			bool B;
			if (p == 0 && !sp(0)) B = true;
			else if (p == L) B = L == 0 || !isSpaceChar(Sp[L - 1]);
			else B = sp(p) != sp(p + 1);
			if (B) bsSet(M, p);
		}
	}
	return M;
}

/* Sets the text [Sp_b, Sp_e) up for matching */
static void setText(TRex* X, const char* Sp_b, const char* Sp_e)
{
	X->_bol = Sp_b;
	X->_eol = Sp_e;
	X->N_len = (int)(Sp_e - Sp_b);
	X->N_words = X->N_len / 64 + 1;
	if (++X->N_stamp == 0) {
		/* The stamps wrapped: forget every cache */
		std::fill(X->Na_maskStamp.begin(), X->Na_maskStamp.end(), 0);
		for (xRowRep& Rr : X->Xa_rowRep) Rr.N_stamp = 0;
		X->N_wbStamp = 0;
		X->N_stamp = 1;
	}
	size_t W = (size_t)X->N_words, N_pos = (size_t)X->N_len + 1;
	if (X->Xa_R.size() < W) X->Xa_R.resize(W);
	if (X->Xa_mask.size() < W * X->Na_maskStamp.size()) X->Xa_mask.resize(W * X->Na_maskStamp.size());
	if (X->B_wb && X->Xa_wb.size() < W) X->Xa_wb.resize(W);
	if (X->Xa_arena.size() < 2 * W * (size_t)X->N_depth) X->Xa_arena.resize(2 * W * (size_t)X->N_depth);
	if (!X->Xa_rowRep.empty()) {
		size_t N_tab = N_pos * W;
		/* The tables take (L + 1)^2 bits each: past 64 MB in all, the
		 * repetitions iterate in place instead (more time, no memory) */
		X->B_tables = 2 * N_tab * X->Xa_rowRep.size() <= ((size_t)8 << 20);
		if (X->B_tables) {
			if (X->Xa_rowStore.size() < 2 * N_tab * X->Xa_rowRep.size())
				X->Xa_rowStore.resize(2 * N_tab * X->Xa_rowRep.size());
			if (X->Xa_rel.size() < 3 * N_tab) X->Xa_rel.resize(3 * N_tab);
			for (size_t r = 0; r < X->Xa_rowRep.size(); r++) X->Xa_rowRep[r].N_off = 2 * r * N_tab;
		}
	}
	X->B_found = X->B_extent = X->B_caps = false;
}

/* C = A o B over relations of L + 1 rows: C[p] = union of B[j], j in A[p] */
static void relCompose(const uint64_t* A, const uint64_t* B, uint64_t* C, int L, int W)
{
	for (int p = 0; p <= L; p++) {
		uint64_t* Cp = C + (size_t)p * W;
		const uint64_t* Ap = A + (size_t)p * W;
		bsClear(Cp, W);
		for (int w = 0; w < W; w++)
			for (uint64_t v = Ap[w]; v; v &= v - 1) {
				int j = w * 64 + __builtin_ctzll(v);
				bsOr(Cp, B + (size_t)j * W, W);
			}
	}
}

/* Out = Base^e by squaring (Base is overwritten); Out, Base and Tmp are
 * relations of scratch */
static void relPower(uint64_t* Base, uint64_t* Out, uint64_t* Tmp, int e, int L, int W)
{
	size_t N = (size_t)(L + 1) * W;
	memset(Out, 0, N * sizeof(uint64_t));
	for (int p = 0; p <= L; p++) bsSet(Out + (size_t)p * W, p);
	while (e > 0) {
		if (e & 1) {
			relCompose(Out, Base, Tmp, L, W);
			memcpy(Out, Tmp, N * sizeof(uint64_t));
		}
		e >>= 1;
		if (e) {
			relCompose(Base, Base, Tmp, L, W);
			memcpy(Base, Tmp, N * sizeof(uint64_t));
		}
	}
}

/* The positions a tabled repetition reaches from each position, from its
 * body's rows: the minimum by powers of the body relation, then the rest */
static void buildRowTable(TRex* X, const xInstr& I)
{
	int L = X->N_len, W = X->N_words;
	size_t N = (size_t)(L + 1) * W;
	xRowRep& Rr = X->Xa_rowRep[(size_t)I.N_arg];
	uint64_t* Body = &X->Xa_rowStore[Rr.N_off];
	uint64_t* Res = Body + N;
	uint64_t *T1 = &X->Xa_rel[0], *T2 = T1 + N, *T3 = T2 + N;
	int N_min = I.N_min < L + 1 ? I.N_min : L + 1;
	/* T2 = Body^min */
	memcpy(T1, Body, N * sizeof(uint64_t));
	relPower(T1, T2, T3, N_min, L, W);
	if (I.N_max != N_noBound && I.N_max == I.N_min) {
		memcpy(Res, T2, N * sizeof(uint64_t));
		return;
	}
	if (I.N_max == N_noBound) {
		/* T1 = any number of iterations: its own position and those of the
		 * positions after it that one iteration reaches */
		for (int p = L; p >= 0; p--) {
			uint64_t* Cp = T1 + (size_t)p * W;
			bsClear(Cp, W);
			bsSet(Cp, p);
			const uint64_t* Bp = Body + (size_t)p * W;
			for (int w = 0; w < W; w++)
				for (uint64_t v = Bp[w]; v; v &= v - 1) {
					int j = w * 64 + __builtin_ctzll(v);
					if (j > p) bsOr(Cp, T1 + (size_t)j * W, W);
				}
		}
	} else {
		/* T1 = (identity or Body)^(max - min) */
		int N_d = I.N_max - I.N_min;
		if (N_d > L + 1) N_d = L + 1;
		memcpy(Res, Body, N * sizeof(uint64_t));
		for (int p = 0; p <= L; p++) bsSet(Res + (size_t)p * W, p);
		relPower(Res, T1, T3, N_d, L, W);
	}
	relCompose(T2, T1, Res, L, W);
}

/* Frame sets */
static inline uint64_t* frameBits(TRex* X, const xFrame& F) { return &X->Xa_arena[F.N_bits]; }

/* Runs the program's block [N_begin, N_end) on the set in Xa_R, leaving
 * there the set of positions where the block can end */
static void trex_run(TRex* X, int N_begin, int N_end)
{
	const int W = X->N_words, L = X->N_len;
	uint64_t* R = &X->Xa_R[0];
	std::vector<xFrame>& Xa_f = X->Xa_frames;
	const size_t N_base = Xa_f.size();
	const xInstr* Xa_p = &X->Xa_prog[0];
	int pc = N_begin;
	auto push = [&](int N_kind, int N_at, int N_mark) -> xFrame& {
		xFrame F;
		F.N_kind = N_kind;
		F.N_pc = N_at;
		F.N_mark = N_mark;
		F.N_phase = F.N_k = F.N_cap = F.N_steps = 0;
		F.N_bits = Xa_f.size() * 2 * (size_t)W;
		Xa_f.push_back(F);
		return Xa_f.back();
	};
	for (;;) {
		if (Xa_f.size() > N_base) {
			xFrame& F = Xa_f.back();
			/* The end of a repetition's body or of a table's row */
			if (F.N_kind != F_ALT && pc == F.N_mark) {
				uint64_t* B = frameBits(X, F);
				const xInstr& I = Xa_p[F.N_pc];
				if (F.N_kind == F_CALL) {
					xRowRep& Rr = X->Xa_rowRep[(size_t)I.N_arg];
					bsCopy(&X->Xa_rowStore[Rr.N_off + (size_t)F.N_k * W], R, W);
					if (++F.N_k <= L) {
						bsClear(R, W);
						bsSet(R, F.N_k);
						pc = F.N_pc + 1;
						continue;
					}
					buildRowTable(X, I);
					Rr.N_stamp = X->N_stamp;
					bsCopy(R, B, W);
					pc = F.N_pc;
					Xa_f.pop_back();
					continue;
				}
				if (F.N_phase == 1) {
					/* S_k from S_(k-1): empty stays empty, a fixed point
					 * stays; S_(L+1) is every later S_k */
					F.N_k++;
					if (bsEmpty(R, W)) {
						Xa_f.pop_back();
						continue;
					}
					bool B_fixed = bsEqual(R, B, W);
					if (F.N_k < F.N_cap && !B_fixed) {
						bsCopy(B, R, W);
						pc = F.N_pc + 1;
						continue;
					}
					if (F.N_steps == 0) {
						Xa_f.pop_back();
						continue;
					}
					F.N_phase = 2;
					bsCopy(B, R, W);
					pc = F.N_pc + 1;
					continue;
				}
				/* Phase 2: the positions not reached before are the next
				 * frontier */
				bsAndNot(R, B, W);
				if (bsEmpty(R, W) || (F.N_steps > 0 && --F.N_steps == 0)) {
					bsOr(B, R, W);
					bsCopy(R, B, W);
					Xa_f.pop_back();
					continue;
				}
				bsOr(B, R, W);
				pc = F.N_pc + 1;
				continue;
			}
			/* Nothing to carry on: go to where the set can change */
			if (bsEmpty(R, W)) {
				int N_to = F.N_mark;
				if (pc != N_to) {
					pc = N_to;
					continue;
				}
			}
		} else if (pc == N_end || bsEmpty(R, W))
			return;
		const xInstr& I = Xa_p[pc];
		switch (I.N_op) {
		case I_SET:
			bsStep(R, setMask(X, I.N_arg), W);
			break;
		case I_BOL: {
			bool B = bsTest(R, 0);
			bsClear(R, W);
			if (B) bsSet(R, 0);
			break;
		}
		case I_EOL: {
			bool B = bsTest(R, L);
			bsClear(R, W);
			if (B) bsSet(R, L);
			break;
		}
		case I_WB:
			bsAnd(R, boundaryMask(X), W);
			break;
		case I_NWB:
			bsAndNot(R, boundaryMask(X), W);
			break;
		case I_ALT: {
			xFrame& F = push(F_ALT, pc, I.N_jump);
			bsCopy(frameBits(X, F), R, W);
			bsClear(frameBits(X, F) + W, W);
			break;
		}
		case I_ALTNEXT: {
			xFrame& F = Xa_f.back();
			uint64_t* B = frameBits(X, F);
			bsOr(B + W, R, W);
			bsCopy(R, B, W);
			F.N_mark = I.N_jump;
			break;
		}
		case I_ALTEND: {
			xFrame& F = Xa_f.back();
			bsOr(R, frameBits(X, F) + W, W);
			Xa_f.pop_back();
			break;
		}
		case I_REPSET: {
			if (I.N_max != N_noBound && I.N_max < I.N_min) {
				bsClear(R, W);
				pc = I.N_jump;
				continue;
			}
			const uint64_t* M = setMask(X, I.N_arg);
			int N_cap = I.N_min < L + 1 ? I.N_min : L + 1;
			for (int k = 0; k < N_cap && !bsEmpty(R, W); k++) bsStep(R, M, W);
			if (I.N_max == N_noBound)
				bsRun(R, M, W);
			else if (I.N_max > I.N_min && !bsEmpty(R, W)) {
				/* Up to max - min more, each from the positions new after
				 * the one before */
				uint64_t* B = &X->Xa_arena[Xa_f.size() * 2 * (size_t)W];
				uint64_t* Fr = B + W;
				bsCopy(B, R, W);
				bsCopy(Fr, R, W);
				for (int k = I.N_max - I.N_min; k > 0; k--) {
					bsStep(Fr, M, W);
					bsAndNot(Fr, B, W);
					if (bsEmpty(Fr, W)) break;
					bsOr(B, Fr, W);
				}
				bsCopy(R, B, W);
			}
			pc = I.N_jump;
			continue;
		}
		case I_REPROW:
			if (X->B_tables) {
				if (I.N_max != N_noBound && I.N_max < I.N_min) {
					bsClear(R, W);
					pc = I.N_jump;
					continue;
				}
				xRowRep& Rr = X->Xa_rowRep[(size_t)I.N_arg];
				if (Rr.N_stamp != X->N_stamp) {
					/* Fill its table first: the body run from each position */
					xFrame& F = push(F_CALL, pc, I.N_jump);
					bsCopy(frameBits(X, F), R, W);
					F.N_k = 0;
					bsClear(R, W);
					bsSet(R, 0);
					break;
				}
				const uint64_t* Res = &X->Xa_rowStore[Rr.N_off + (size_t)(L + 1) * W];
				uint64_t* T = &X->Xa_arena[Xa_f.size() * 2 * (size_t)W];
				bsClear(T, W);
				for (int w = 0; w < W; w++)
					for (uint64_t v = R[w]; v; v &= v - 1)
						bsOr(T, Res + (size_t)(w * 64 + __builtin_ctzll(v)) * W, W);
				bsCopy(R, T, W);
				pc = I.N_jump;
				continue;
			}
			[[fallthrough]];
		case I_REP: {
			if (I.N_max != N_noBound && I.N_max < I.N_min) {
				bsClear(R, W);
				pc = I.N_jump;
				continue;
			}
			int N_cap = I.N_min < L + 1 ? I.N_min : L + 1;
			int N_steps = I.N_max == N_noBound ? -1 : I.N_max - I.N_min;
			if (N_cap == 0 && N_steps == 0) {
				pc = I.N_jump;
				continue;
			}
			xFrame& F = push(F_REP, pc, I.N_jump);
			F.N_phase = N_cap > 0 ? 1 : 2;
			F.N_cap = N_cap;
			F.N_steps = N_steps;
			bsCopy(frameBits(X, F), R, W);
			break;
		}
		}
		pc++;
	}
}

/* The whole program from the set in Xa_R */
static inline void runAll(TRex* X)
{
	trex_run(X, 0, (int)X->Xa_prog.size());
}

/*
 * Captures: one way of matching the match found
 */

/* Where block [a, b) can end from position p (computed once per match) */
static const uint64_t* blockRow(TRex* X, int a, int b, int p)
{
	int W = X->N_words, L = X->N_len;
	uint64_t N_key = ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
	auto it = X->Xm_block.find(N_key);
	size_t N_off;
	if (it == X->Xm_block.end()) {
		N_off = X->Xa_blockRows.size();
		X->Xa_blockRows.resize(N_off + (size_t)(L + 1) * W);
		X->Ba_blockDone.resize(X->Ba_blockDone.size() + (size_t)(L + 1), 0);
		X->Xm_block.emplace(N_key, N_off);
	} else
		N_off = it->second;
	size_t N_row = N_off / (size_t)W + (size_t)p;
	if (!X->Ba_blockDone[N_row]) {
		bsClear(&X->Xa_R[0], W);
		bsSet(&X->Xa_R[0], p);
		trex_run(X, a, b);
		bsCopy(&X->Xa_blockRows[N_off + (size_t)p * W], &X->Xa_R[0], W);
		X->Ba_blockDone[N_row] = 1;
	}
	return &X->Xa_blockRows[N_off + (size_t)p * W];
}

/* The last node of the sequence that goes on from n */
static int lastOf(const TRex* X, int n)
{
	while (X->_nodes[n].next != -1) n = X->_nodes[n].next;
	return n;
}

/* Records the groups of the match [N_mb, N_me) */
static void deriveCaptures(TRex* X)
{
	int W = X->N_words, L = X->N_len;
	X->Xm_block.clear();
	X->Xa_blockRows.clear();
	X->Ba_blockDone.clear();
	memset(X->_matches, 0, (size_t)X->_nsubexpr * sizeof(TRexMatch));
	X->_currsubexp = 0;
	enum { D_SEQ, D_NODE };
	struct xTask { int N_kind, n, p, q; };
	std::vector<xTask> Xa_task;
	std::vector<xTask> Xa_list;
	std::vector<uint64_t> Na_j((size_t)W);
	Xa_task.push_back(xTask{ D_NODE, 0, X->N_mb, X->N_me });
	while (!Xa_task.empty()) {
		xTask T = Xa_task.back();
		Xa_task.pop_back();
		if (T.N_kind == D_SEQ) {
			/* Each element as long as the rest can still end at q */
			Xa_list.clear();
			int N_last = lastOf(X, T.n), N_end = X->Na_end[N_last];
			int N_cur = T.p;
			for (int e = T.n; e != -1; e = X->_nodes[e].next) {
				int N_nx = X->_nodes[e].next, j = T.q;
				if (N_nx != -1) {
					/* (a copy: the rows below may move the store) */
					const uint64_t* J = blockRow(X, X->Na_begin[e], X->Na_end[e], N_cur);
					Na_j.assign(J, J + W);
					for (j = T.q; j >= N_cur; j--)
						if (bsTest(Na_j.data(), j) && bsTest(blockRow(X, X->Na_begin[N_nx], N_end, j), T.q)) break;
					if (j < N_cur) return;	/* no way: cannot happen after a match */
				}
				Xa_list.push_back(xTask{ D_NODE, e, N_cur, j });
				N_cur = j;
			}
			for (size_t i = Xa_list.size(); i-- > 0;) Xa_task.push_back(Xa_list[i]);
			continue;
		}
		const tagTRexNode& N = X->_nodes[T.n];
		switch (N.type) {
		case OP_EXPR:
			/* Groups record in their order, each the first text it covers */
			if (N.right == X->_currsubexp) {
				X->_matches[N.right].begin = X->_bol + T.p;
				X->_matches[N.right].len = T.q - T.p;
				X->_currsubexp++;
			}
			Xa_task.push_back(xTask{ D_SEQ, N.left, T.p, T.q });
			break;
		case OP_NOCAPEXPR:
			Xa_task.push_back(xTask{ D_SEQ, N.left, T.p, T.q });
			break;
		case OP_OR: {
			int N_off = X->Na_altOff[T.n], N_cnt = X->Na_altCnt[T.n];
			for (int i = 0; i < N_cnt; i++) {
				int a = X->Na_alts[(size_t)(N_off + i)];
				if (i == N_cnt - 1 || bsTest(blockRow(X, X->Na_begin[a], X->Na_end[lastOf(X, a)], T.p), T.q)) {
					Xa_task.push_back(xTask{ D_SEQ, a, T.p, T.q });
					break;
				}
			}
			break;
		}
		case OP_GREEDY: {
			int N_min = (N.right >> 16) & 0xFFFF, N_max = N.right & 0xFFFF;
			int b = N.left, Bb = X->Na_begin[b], Be = X->Na_end[b];
			int p = T.p, q = T.q;
			/* Layers: A_t, the positions of [p, q] from which exactly t
			 * iterations end at q; from L + 1 on they no longer change */
			int N_tMax = N_max == N_noBound ? L + 1 : (N_max < L + 1 ? N_max : L + 1);
			X->Xa_layers.assign((size_t)(N_tMax + 1) * W, 0);
			bsSet(&X->Xa_layers[0], q);
			int N_stable = N_tMax;
			for (int t = 1; t <= N_tMax; t++) {
				uint64_t* A = &X->Xa_layers[(size_t)t * W];
				const uint64_t* Ap = A - W;
				for (int x = p; x <= q; x++) {
					const uint64_t* Rx = blockRow(X, Bb, Be, x);
					for (int w = 0; w < W; w++)
						if (Rx[w] & Ap[w]) { bsSet(A, x); break; }
				}
				if (bsEqual(A, Ap, W)) { N_stable = t - 1; break; }
			}
			auto layer = [&](int t) { return &X->Xa_layers[(size_t)(t < N_stable ? t : N_stable) * W]; };
			std::vector<uint64_t> U((size_t)W), C((size_t)W);
			Xa_list.clear();
			int i = 0, x = p, N_lastEmpty = -1;
			for (;;) {
				int lo = N_min - i > 0 ? N_min - i : 0;
				if (lo == 0 && x == q) break;
				int nlo = lo > 0 ? lo - 1 : 0;
				long nhi = N_max == N_noBound ? (long)N_tMax : (long)N_max - i - 1;
				if (nhi > N_stable) nhi = N_stable > nlo ? N_stable : nlo;
				/* U: the positions from which nlo .. nhi iterations end at q */
				bsClear(U.data(), W);
				for (long t = nlo; t <= nhi; t++) bsOr(U.data(), layer((int)t), W);
				bsCopy(C.data(), blockRow(X, Bb, Be, x), W);
				bsAnd(C.data(), U.data(), W);
				int y = bsHighest(C.data(), W);
				if (y < x) break;	/* no way: cannot happen after a match */
				if (y == x) {
					/* An empty iteration; the text covered is the same for
					 * the ones that follow it here */
					if (N_lastEmpty != x) Xa_list.push_back(xTask{ D_NODE, b, x, x });
					N_lastEmpty = x;
					i++;
					if (N_min - i > L + 2) i = N_min - (L + 2);
				} else {
					Xa_list.push_back(xTask{ D_NODE, b, x, y });
					x = y;
					i++;
				}
			}
			for (size_t k = Xa_list.size(); k-- > 0;) Xa_task.push_back(Xa_list[k]);
			break;
		}
		default:
			break;
		}
	}
}

/*
 * Interface
 */

TRex* trex_compile(const char* S_pattern, const char** Sp_error)
{
	if (Sp_error) *Sp_error = NULL;
	if (!S_pattern) {
		if (Sp_error) *Sp_error = "letter expected";
		return NULL;
	}
	TRex* X = new (std::nothrow) TRex();
	if (!X) {
		if (Sp_error) *Sp_error = "out of memory";
		return NULL;
	}
	X->_eol = X->_bol = NULL;
	X->_p = S_pattern;
	size_t N_len = strlen(S_pattern);
	X->_nallocated = N_len < 0x7fffffff ? (int)N_len : 0x7fffffff;
	X->_nodes = X->_nallocated ? (tagTRexNode*)malloc((size_t)X->_nallocated * sizeof(tagTRexNode)) : NULL;
	X->_nsize = 0;
	X->_nsubexpr = 0;
	X->_matches = NULL;
	X->_currsubexp = 0;
	X->_error = Sp_error;
	X->N_depth = 1;
	X->B_tables = false;
	X->B_wb = false;
	X->N_stamp = 0;
	X->N_wbStamp = 0;
	X->N_len = 0;
	X->N_words = 1;
	X->B_found = X->B_extent = X->B_caps = false;
	X->N_mb = X->N_me = 0;
	if (N_len && !X->_nodes) {
		delete X;
		if (Sp_error) *Sp_error = "out of memory";
		return NULL;
	}
	/* The end of the pattern, for the class reader */
	const char* Sp_end = S_pattern + N_len;
	if (setjmp(X->_jmpbuf) == 0) {
		X->_first = trex_newnode(X, OP_EXPR);
		X->_eol = Sp_end;
		int N_res = trex_list(X);
		X->_nodes[X->_first].left = N_res;
		if (*X->_p) trex_error(X, "unexpected character");
		X->_matches = (TRexMatch*)calloc((size_t)X->_nsubexpr, sizeof(TRexMatch));
		if (!X->_matches) trex_error(X, "out of memory");
	} else {
		free(X->_nodes);
		free(X->_matches);
		delete X;
		return NULL;
	}
	X->_eol = X->_bol = NULL;
	X->Xa_parse.clear();
	X->Xa_parse.shrink_to_fit();
	buildProgram(X);
	X->Na_maskStamp.assign(X->Xa_sets.size() / 4, 0);
	X->Xa_frames.reserve((size_t)X->N_depth);
	return X;
}

void trex_free(TRex* X_exp)
{
	if (!X_exp) return;
	free(X_exp->_nodes);
	free(X_exp->_matches);
	delete X_exp;
}

bool trex_match(TRex* X_exp, const char* S_text)
{
	if (!X_exp || !S_text) return false;
	setText(X_exp, S_text, S_text + strlen(S_text));
	bsClear(&X_exp->Xa_R[0], X_exp->N_words);
	bsSet(&X_exp->Xa_R[0], 0);
	runAll(X_exp);
	X_exp->B_found = bsTest(&X_exp->Xa_R[0], X_exp->N_len);
	X_exp->B_extent = X_exp->B_found;
	X_exp->N_mb = 0;
	X_exp->N_me = X_exp->N_len;
	return X_exp->B_found;
}

/* The leftmost start of the match found and its longest end */
static void searchExtent(TRex* X)
{
	int W = X->N_words, L = X->N_len;
	uint64_t* R = &X->Xa_R[0];
	/* Whether a match starts at or before m rises with m: the first m by
	 * halving */
	int lo = 0, hi = L - 1;
	while (lo < hi) {
		int m = lo + (hi - lo) / 2;
		bsRange(R, W, 0, m);
		runAll(X);
		if (bsEmpty(R, W)) lo = m + 1;
		else hi = m;
	}
	bsClear(R, W);
	bsSet(R, lo);
	runAll(X);
	X->N_mb = lo;
	X->N_me = bsHighest(R, W);
	X->B_extent = true;
}

bool trex_searchrange(TRex* X_exp, const char* Sp_textBegin, const char* Sp_textEnd,
	const char** Sp_begin, const char** Sp_end)
{
	if (!X_exp || !Sp_textBegin || !Sp_textEnd || Sp_textEnd < Sp_textBegin) return false;
	setText(X_exp, Sp_textBegin, Sp_textEnd);
	/* An empty range holds no start */
	if (X_exp->N_len == 0) return false;
	bsRange(&X_exp->Xa_R[0], X_exp->N_words, 0, X_exp->N_len - 1);
	runAll(X_exp);
	if (bsEmpty(&X_exp->Xa_R[0], X_exp->N_words)) return false;
	X_exp->B_found = true;
	if (Sp_begin || Sp_end) {
		searchExtent(X_exp);
		if (Sp_begin) *Sp_begin = Sp_textBegin + X_exp->N_mb;
		if (Sp_end) *Sp_end = Sp_textBegin + X_exp->N_me;
	}
	return true;
}

bool trex_search(TRex* X_exp, const char* S_text, const char** Sp_begin, const char** Sp_end)
{
	if (!S_text) return false;
	return trex_searchrange(X_exp, S_text, S_text + strlen(S_text), Sp_begin, Sp_end);
}

int trex_getsubexpcount(TRex* X_exp)
{
	return X_exp ? X_exp->_nsubexpr : 0;
}

int trex_getsubexp(TRex* X_exp, int N_idx, TRexMatch* X_out)
{
	if (!X_exp || N_idx < 0 || N_idx >= X_exp->_nsubexpr || !X_out) return 0;
	if (X_exp->B_found && !X_exp->B_caps) {
		if (!X_exp->B_extent) searchExtent(X_exp);
		deriveCaptures(X_exp);
		X_exp->B_caps = true;
	}
	if (X_exp->B_found) *X_out = X_exp->_matches[N_idx];
	else {
		X_out->begin = NULL;
		X_out->len = 0;
	}
	return 1;
}

} // namespace PRAXEL
