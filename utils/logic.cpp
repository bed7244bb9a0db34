// The condition-expression language: parser, evaluator, binding, copies.
//
// parse() is an operator-precedence (shunting-yard) conversion into postfix
// order followed by folding the postfix list into a tree; it alternates
// between expecting an operand and expecting an operator.  understand()
// evaluates a tree recursively and returns a new operand.  Numbers are
// doubles throughout, so integers up to 2^53 (any genomic position) are
// exact.  No function keeps mutable shared state.
#include "utils/logic.h"
#include "utils/message.h"
#include "utils/util.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace PRAXEL {

// Indexed by bit position: entry i names the type whose flag is 1 << i, so the order must follow
// the OPD_ flags. getType() and qzError() both rely on this.
const char* Sa_otName[6] = {
	"LOGICAL", "NUMERIC", "STRING", "VARIABLE", "OPERATION", "NA",
};

// One NA operand in static storage, shared by its users. It must not reach free(), which is why
// remOperand() and remSide() test for its address. understand() returns a fresh NA instead, so its
// result can be released like any other.
static _xOperand X_naOperand = { { 0 }, { 0 }, OPD_NA, NULL };
_xOperand* const X_NA = &X_naOperand;

/* Longest name the parser takes */
static const size_t N_MAXNAME = 127;

/*
 * Numbers
 */

bool logicHasMantissa(const char* S_s, const char* S_e)
{
	// Stops at the exponent letter so that its digits do not count: "e5" and "-" give false,
	// ".5e3" gives true.
	for (; S_s < S_e && *S_s != 'e' && *S_s != 'E'; S_s++)
		if (*S_s >= '0' && *S_s <= '9') return true;
	return false;
}

/*
 * Operands
 */

static _xOperand* newOperand(uint32_t N_type)
{
	// No constructor runs, so operands are released with free(), and the text and bound pointers
	// start out NULL.
	_xOperand* Xp = (_xOperand*)calloc(1, sizeof(_xOperand));
	if (!Xp)
		utilHaltFormat("newOperand", FAIL_MEMALLOC_W_SYSMSG, (int)sizeof(_xOperand),
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	Xp->N_type = N_type;
	return Xp;
}

static char* dupText(const char* S_text)
{
	char* S = strdup(S_text);
	if (!S)
		utilHaltFormat("dupText", FAIL_MEMALLOC_W_SYSMSG, (int)strlen(S_text) + 1,
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	return S;
}

// Expects a single flag; with several set the lowest one names the type, and with none of the six
// the run halts.
const char* _xOperand::getType() const
{
	for (int i = 0; i < 6; i++)
		if (N_type & (1u << i)) return Sa_otName[i];
	utilHalt("getType", "Invalid operand type [%d]", (int)N_type);
}

// The result is S_buf itself: the next call on the same operand overwrites it, and the caller must
// not free it.
char* _xOperand::toString()
{
	switch (N_type) {
	case OPD_LOGICAL:	snprintf(S_buf, sizeof(S_buf), "%s", B_val ? "true" : "false"); break;
	case OPD_NUMERIC:	snprintf(S_buf, sizeof(S_buf), "%g", R_val); break;
	case OPD_OPERATION:	snprintf(S_buf, sizeof(S_buf), "<OPERATION>"); break;
	case OPD_NA:		snprintf(S_buf, sizeof(S_buf), "<N/A>"); break;
	default:			snprintf(S_buf, sizeof(S_buf), "< ??? >"); break;
	}
	return S_buf;
}

_xOperand* _xOperand::clone() const
{
	_xOperand* Xp = newOperand(N_type);
	switch (N_type) {
	case OPD_LOGICAL:	Xp->B_val = B_val; break;
	case OPD_NUMERIC:	Xp->R_val = R_val; break;
	case OPD_STRING:	Xp->S_val = dupText(S_val); break;
	case OPD_VARIABLE:
		Xp->S_val		= dupText(S_val);
		// The bound value is shared, not copied. Of a tree and its clones just one may therefore
		// release it, through remOperation() with B_bound set or through a new assign().
		Xp->Xp_bound	= Xp_bound;
		break;
	case OPD_OPERATION:	Xp->Xp_op = Xp_op->clone(); break;
	case OPD_NA:		break;
	default:
		free(Xp);
		utilHalt("clone", "Non-clonable operand type [%d]", (int)N_type);
	}
	return Xp;
}

// Frees the operand and its text. The subtree of an OPERATION and the value bound to a VARIABLE
// are left alone; remSide() deals with those before it calls here.
void remOperand(_xOperand* Xp_op)
{
	if (!Xp_op || Xp_op == X_NA) return;
	if ((Xp_op->N_type == OPD_STRING || Xp_op->N_type == OPD_VARIABLE) && Xp_op->S_val)
		free(Xp_op->S_val);
	free(Xp_op);
}

/* Frees one side of a node; bound values are collected, not freed */
static void remSide(_xOperand* Xp, std::vector<_xOperand*>* Xv_bound)
{
	if (!Xp || Xp == X_NA) return;
	if (Xp->N_type == OPD_OPERATION) {
		// The children go first, while the node that points to them still exists. remOperand()
		// below then frees just the operand that wrapped the node.
		_xOperation* Xp_sub = Xp->Xp_op;
		remSide(Xp_sub->Xp_left, Xv_bound);
		remSide(Xp_sub->Xp_right, Xv_bound);
		free(Xp_sub);
	} else if (Xp->N_type == OPD_VARIABLE && Xv_bound && Xp->Xp_bound &&
		Xp->Xp_bound != X_NA) {
		// assign() puts the same pointer at each occurrence of a name, so in "DP > 3 & DP < 9" two
		// variables hold one value. It is listed once here, or it would be freed twice.
		bool B_seen = false;
		for (_xOperand* Xp_b : *Xv_bound)
			if (Xp_b == Xp->Xp_bound) { B_seen = true; break; }
		if (!B_seen) Xv_bound->push_back(Xp->Xp_bound);
	}
	remOperand(Xp);
}

// With B_bound false the bound values stay with the caller; with it true they are freed once both
// sides have been walked. The node itself must come from the heap, as parse() and clone() return
// it.
void remOperation(_xOperation* Xp_op, bool B_bound)
{
	if (!Xp_op) return;
	std::vector<_xOperand*> Xv_bound;
	remSide(Xp_op->Xp_left, B_bound ? &Xv_bound : NULL);
	remSide(Xp_op->Xp_right, B_bound ? &Xv_bound : NULL);
	free(Xp_op);
	for (_xOperand* Xp_b : Xv_bound) remOperand(Xp_b);
}

// Overwrites type and value without releasing what Xp_op held, so pass an operand that owns no
// text. The first reading that fits wins: number, number with suffix, logical, text.
void str2op(const char* S_val, _xOperand* Xp_op)
{
	Xp_op->Xp_bound = NULL;
	/* the whole text is a number (the empty text reads as 0).  A text with
	 * no digit before its exponent (".", "-", "+", "e5") is no number and
	 * stays a STRING: "." is how VCF writes a missing value, and read as 0
	 * it would silently pass DP < 10; as a text it cannot be compared with
	 * a number, which stops the run with the type error instead */
	char* Sp_end = NULL;
	double R_v = qz_str2dbl(S_val, &Sp_end);
	if (!*Sp_end && (!S_val[0] || logicHasMantissa(S_val, Sp_end))) {
		Xp_op->N_type	= OPD_NUMERIC;
		Xp_op->R_val	= R_v;
		return;
	}
	/* a whole number followed by K, M or G */
	const char* Sp = S_val;
	// Only a minus is passed over here, so "+10K" stays text.
	if (*Sp == '-') Sp++;
	const char* Sp_dig = Sp;
	while (*Sp >= '0' && *Sp <= '9') Sp++;
	// Needs at least one digit and exactly one character after the digits. "10K" gives 10 * 1e3 =
	// 10000, while "1.5K" stops at the dot with more than one character left and becomes text.
	if (Sp > Sp_dig && *Sp && !Sp[1]) {
		double R_mul = 0.0;
		switch (*Sp) {
		case 'K': case 'k': R_mul = 1e3; break;
		case 'M': case 'm': R_mul = 1e6; break;
		case 'G': case 'g': R_mul = 1e9; break;
		}
		// Zero marks a letter that is no suffix, as in "10X", which falls through to text.
		if (R_mul != 0.0) {
			Xp_op->N_type	= OPD_NUMERIC;
			Xp_op->R_val	= qz_str2dbl(S_val) * R_mul;
			return;
		}
	}
	/* logical constants */
	if (!strcasecmp(S_val, "true") || !strcasecmp(S_val, "false")) {
		Xp_op->N_type	= OPD_LOGICAL;
		Xp_op->B_val	= !strcasecmp(S_val, "true");
		return;
	}
	/* text */
	Xp_op->N_type	= OPD_STRING;
	Xp_op->S_val	= dupText(S_val);
}

// The caller owns the result and releases it with remOperand().
_xOperand* str2op(const char* S_val)
{
	_xOperand* Xp = newOperand(OPD_NA);
	str2op(S_val, Xp);
	return Xp;
}

[[noreturn]] void qzError(const _xOperand* Xp_op, uint32_t N_types)
{
	std::string S_req;
	for (int i = 0; i < 6; i++)
		if (N_types & (1u << i)) {
			// Several flags may be set: LOGICAL and NUMERIC together read "LOGICAL or NUMERIC".
			if (!S_req.empty()) S_req += " or ";
			S_req += Sa_otName[i];
		}
	utilHalt("qzError", "Right value requires %s, but [%s]", S_req.c_str(),
		Xp_op->getType());
}

char* getOperatorName(_xOperator X_op)
{
	(void)X_op;
	/* written once here, only read afterwards */
	static char S_name[64] = "unknown operator";
	return S_name;
}

_xOperand* fetch(_xOperand* Xp_op)
{
	(void)Xp_op;
	return NULL;
}

/*
 * Parsing
 */

static int opPriority(_xOperator X_op)
{
	// A higher number binds tighter: "DP + 1 > 3 & GQ > 20" groups as [[DP + 1] > 3] & [GQ > 20].
	// AND and OR share a level, so a mix of them groups from left to right unless brackets say
	// otherwise.
	switch (X_op) {
	case OP_ADD: case OP_SUB:	return 3;
	case OP_MUL: case OP_DIV:	return 4;
	case OP_POW:				return 5;
	case OP_AND: case OP_OR:	return 1;
	case OP_EQ: case OP_NE: case OP_GT: case OP_GE: case OP_LT: case OP_LE:
		return 2;
	// Lower than the operators above, so the popping loop in parseTree() stops at an open bracket
	// by itself.
	case OP_GROUP:				return 0;
	default:
		utilHalt("parse", "Failed to find priority of operator [%d]", (int)X_op);
	}
}

/* One item of the postfix list: an operand, or an operator */
struct xPostfix {
	// NULL marks the item as an operator. For an operand, X_op holds OP_NEGATION as a filler that
	// the fold does not read.
	_xOperand*	Xp_opd;
	_xOperator	X_op;
};

/* Reads one operator at Sp; returns its length, 0 when Sp must be passed
 * over (a stray A or O) */
static size_t readOperator(const char* Sp, _xOperator& X_op)
{
	char C = Sp[0], C2 = Sp[1];
	switch (C) {
	case '+': X_op = OP_ADD; return 1;
	case '-': X_op = OP_SUB; return 1;
	case '*': X_op = OP_MUL; return 1;
	case '/': X_op = OP_DIV; return 1;
	case '^': X_op = OP_POW; return 1;
	// One character is the whole operator; the second one of "&&" arrives where an operand is
	// expected and halts the parse.
	case '&': X_op = OP_AND; return 1;
	case '|': X_op = OP_OR; return 1;
	case '>':
		if (C2 == '=') { X_op = OP_GE; return 2; }
		X_op = OP_GT; return 1;
	case '<':
		if (C2 == '=') { X_op = OP_LE; return 2; }
		X_op = OP_LT; return 1;
	case '!':
		if (C2 == '=') { X_op = OP_NE; return 2; }
		utilHalt("parse", "Negation operator(!) is not supported");
	case '=':
		if (C2 == '=') { X_op = OP_EQ; return 2; }
		// "=>" and "=<" are accepted as other spellings of ">=" and "<=".
		if (C2 == '>') { X_op = OP_GE; return 2; }
		if (C2 == '<') { X_op = OP_LE; return 2; }
		utilHalt("parse", "Assignment operator(=) is not supported");
	case 'A': case 'a':
		// Sp[2] is read only once Sp[1] is known to be a letter, so the scan cannot run past the
		// terminator. No word end is required: "3 AND5" reads as 3 AND 5.
		if ((C2 == 'N' || C2 == 'n') && (Sp[2] == 'D' || Sp[2] == 'd')) {
			X_op = OP_AND; return 3;
		}
		return 0;
	case 'O': case 'o':
		if (C2 == 'R' || C2 == 'r') { X_op = OP_OR; return 2; }
		return 0;
	}
	utilHalt("parse", "Unexpected character '%c(%d)'", C, (int)C);
}

/* The whole parse; B_digits allows digits in names after the first char */
static _xOperation* parseTree(const char* S_expr, bool B_digits)
{
	// Xv_out collects the postfix order; Xv_stack holds open brackets and the operators whose
	// right side is not complete yet.
	std::vector<xPostfix>	Xv_out;
	std::vector<_xOperator>	Xv_stack;
	const char*	Sp = S_expr;
	bool		B_operand = true;

	for (;;) {
		while (*Sp == ' ' || *Sp == '\t') Sp++;
		if (!*Sp) break;
		if (B_operand) {
			char C = *Sp;
			if (C == '[') {
				// B_operand stays true because an operand must follow the bracket, which is also
				// why "[]" halts.
				Xv_stack.push_back(OP_GROUP);
				Sp++;
			} else if (C == '+' || C == '-' || C == '.' || (C >= '0' && C <= '9')) {
				char* Sp_end = NULL;
				// In operand position a sign belongs to the number, so "DP > -3" compares with -3,
				// while the minus in "5-3" is met in operator position and subtracts. A sign
				// before a name, as in "-DP", halts.
				double R_v = qz_str2dbl(Sp, &Sp_end);
				if (Sp_end == Sp || !logicHasMantissa(Sp, Sp_end))
					utilHalt("parse", "Unexpected character [%c] found", C);
				_xOperand* Xp = newOperand(OPD_NUMERIC);
				Xp->R_val = R_v;
				Xv_out.push_back({ Xp, OP_NEGATION });
				Sp = Sp_end;
				B_operand = false;
			} else if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_') {
				char S_name[N_MAXNAME + 1];
				size_t N_len = 0;
				// With B_digits false, "AF2 > 1" ends the name at AF and then halts at the 2,
				// which is no operator.
				while ((*Sp >= 'a' && *Sp <= 'z') || (*Sp >= 'A' && *Sp <= 'Z') ||
					*Sp == '_' || (B_digits && *Sp >= '0' && *Sp <= '9')) {
					if (N_len == N_MAXNAME)
						utilHalt("parse", "Too long string literal!");
					S_name[N_len++] = *Sp++;
				}
				S_name[N_len] = '\0';
				_xOperand* Xp;
				if (!strcasecmp(S_name, "true") || !strcasecmp(S_name, "false")) {
					Xp = newOperand(OPD_LOGICAL);
					Xp->B_val = !strcasecmp(S_name, "true");
				} else {
					// Names and text constants look alike here. assign() later turns the names it
					// is given into variables and the rest stay text, so with SEX bound, "SEX ==
					// male" compares its value with the text "male".
					Xp = newOperand(OPD_STRING);
					Xp->S_val = dupText(S_name);
				}
				Xv_out.push_back({ Xp, OP_NEGATION });
				B_operand = false;
			} else
				utilHalt("parse", "Unexpected character '%c(%d)'", C, (int)C);
			continue;
		}
		/* operator position */
		if (*Sp == ']') {
			// Moves the operators of this group to the output. B_operand stays false, as the
			// closed group counts as one finished operand.
			while (!Xv_stack.empty() && Xv_stack.back() != OP_GROUP) {
				Xv_out.push_back({ NULL, Xv_stack.back() });
				Xv_stack.pop_back();
			}
			if (Xv_stack.empty())
				utilHalt("parse", "Surplus closing brace ']' found");
			Xv_stack.pop_back();
			Sp++;
			continue;
		}
		_xOperator X_op = OP_NEGATION;
		size_t N_len = readOperator(Sp, X_op);
		// An operator is still awaited after the skip, so "DP A > 3" reads as "DP > 3".
		if (!N_len) { Sp++; continue; }
		Sp += N_len;
		int N_pri = opPriority(X_op);
		// Equal priority pops too, which groups from the left: "8 - 3 - 2" is [8 - 3] - 2 = 3, and
		// "2 ^ 3 ^ 2" is 64. In "2 + 3 * 4" the waiting + has 3 against 4 and stays, so the
		// product is folded first and the value is 14.
		while (!Xv_stack.empty() && opPriority(Xv_stack.back()) >= N_pri) {
			Xv_out.push_back({ NULL, Xv_stack.back() });
			Xv_stack.pop_back();
		}
		Xv_stack.push_back(X_op);
		B_operand = true;
	}
	// True here for an empty text and after a trailing operator.
	if (B_operand)
		utilHalt("parse", "Condition [%s] is incomplete, an operand is expected at its end",
			S_expr);
	while (!Xv_stack.empty()) {
		if (Xv_stack.back() == OP_GROUP)
			utilHalt("parse", "Unclosed brace found");
		Xv_out.push_back({ NULL, Xv_stack.back() });
		Xv_stack.pop_back();
	}

	/* fold the postfix list */
	std::vector<_xOperand*> Xv_opd;
	for (const xPostfix& X : Xv_out) {
		if (X.Xp_opd) { Xv_opd.push_back(X.Xp_opd); continue; }
		if (Xv_opd.size() < 2)
			utilHalt("parse", "Unexpected operand!");
		_xOperation* Xp_node = (_xOperation*)calloc(1, sizeof(_xOperation));
		if (!Xp_node)
			utilHaltFormat("parse", FAIL_MEMALLOC_W_SYSMSG, (int)sizeof(_xOperation),
				KORVAN_SRCNAME, __LINE__, strerror(errno));
		// The right side was pushed last and so comes off first: for the postfix "8 3 -" right is
		// 3 and left is 8. The order matters for -, /, ^ and the ordering comparisons.
		Xp_node->Xp_right	= Xv_opd.back(); Xv_opd.pop_back();
		Xp_node->Xp_left	= Xv_opd.back(); Xv_opd.pop_back();
		Xp_node->X_op		= X.X_op;
		_xOperand* Xp = newOperand(OPD_OPERATION);
		Xp->Xp_op = Xp_node;
		Xv_opd.push_back(Xp);
	}
	if (Xv_opd.size() != 1)
		utilHalt("parse", "Unexpected operand!");
	// A lone "DP" or "5" ends here, because the caller receives a node and not an operand.
	if (Xv_opd[0]->N_type != OPD_OPERATION)
		utilHalt("parse", "Condition [%s] has no operator", S_expr);
	_xOperation* Xp_root = Xv_opd[0]->Xp_op;
	// Frees the wrapper only; the node under it passes to the caller.
	free(Xv_opd[0]);
	return Xp_root;
}

// Names may hold digits after the first character. The caller owns the tree and frees it with
// remOperation().
_xOperation* parse(const char* S_expr, uint32_t N_unused)
{
	(void)N_unused;
	_xOperation* Xp_root = parseTree(S_expr, true);
	Xp_root->print(0);
	return Xp_root;
}

// Fills this node instead of returning a new one, and takes no digits in names. Operands it held
// before are overwritten without release, so call it on a node that has none. Errors halt, so the
// result is 1 whenever it returns.
int _xOperation::parse(const char* S_expr, uint32_t N_unused)
{
	(void)N_unused;
	_xOperation* Xp_root = parseTree(S_expr, false);
	*this = *Xp_root;
	// The children now belong to this node, so just the emptied shell is freed; remOperation()
	// would destroy them.
	free(Xp_root);
	return 1;
}

/*
 * Binding, copies, printing
 */

static void bindSide(_xOperand* Xp, const char* S_name, _xOperand* Xp_val,
	std::vector<_xOperand*>& Xv_released, bool& B_bound)
{
	if (!Xp) return;
	if (Xp->N_type == OPD_OPERATION) {
		bindSide(Xp->Xp_op->Xp_left, S_name, Xp_val, Xv_released, B_bound);
		bindSide(Xp->Xp_op->Xp_right, S_name, Xp_val, Xv_released, B_bound);
		return;
	}
	if ((Xp->N_type != OPD_STRING && Xp->N_type != OPD_VARIABLE) ||
		strcasecmp(Xp->S_val, S_name))
		return;
	_xOperand* Xp_old = Xp->N_type == OPD_VARIABLE ? Xp->Xp_bound : NULL;
	// Binding the same pointer again must not free it, and X_NA is not on the heap.
	if (Xp_old && Xp_old != Xp_val && Xp_old != X_NA) {
		/* the same old value may sit at several occurrences: release once */
		bool B_done = false;
		for (_xOperand* Xp_r : Xv_released)
			if (Xp_r == Xp_old) { B_done = true; break; }
		if (!B_done) {
			// Once released, the address in this list is only compared, not followed.
			Xv_released.push_back(Xp_old);
			remOperand(Xp_old);
		}
	}
	// S_val keeps the name, so a later assign() finds the same place again.
	Xp->N_type		= OPD_VARIABLE;
	Xp->Xp_bound	= Xp_val;
	B_bound			= true;
}

// Takes over Xp_val and matches names without regard to case. The value it replaces is freed even
// if another name holds the same pointer, so give each name a value of its own.
void _xOperation::assign(const char* S_name, _xOperand* Xp_val)
{
	std::vector<_xOperand*> Xv_released;
	bool B_bound = false;
	bindSide(Xp_left, S_name, Xp_val, Xv_released, B_bound);
	bindSide(Xp_right, S_name, Xp_val, Xv_released, B_bound);
	/* a value for a name the tree does not hold has no owner: release it */
	if (!B_bound) remOperand(Xp_val);
}

_xOperation* _xOperation::clone() const
{
	_xOperation* Xp = (_xOperation*)calloc(1, sizeof(_xOperation));
	if (!Xp)
		utilHaltFormat("clone", FAIL_MEMALLOC_W_SYSMSG, (int)sizeof(_xOperation),
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	Xp->Xp_left		= Xp_left ? Xp_left->clone() : NULL;
	Xp->Xp_right	= Xp_right ? Xp_right->clone() : NULL;
	Xp->X_op		= X_op;
	return Xp;
}

static const char* opLine(_xOperator X_op)
{
	switch (X_op) {
	case OP_ADD: return "OP : +\n";
	case OP_SUB: return "OP : -\n";
	case OP_MUL: return "OP : *\n";
	case OP_DIV: return "OP : /\n";
	case OP_POW: return "OP : ^\n";
	case OP_EQ: return "OP : ==\n";
	case OP_NE: return "OP : !=\n";
	case OP_GT: return "OP : >\n";
	case OP_GE: return "OP : >=\n";
	case OP_LT: return "OP : <\n";
	case OP_LE: return "OP : <=\n";
	default: return "OP : Invalid\n";
	}
}

static void printIndent(int N_depth)
{
	for (int i = 0; i < N_depth; i++) utilNotice(1, NULL, "    ");
}

static void printValue(const _xOperand* Xp, int N_depth)
{
	switch (Xp->N_type) {
	case OPD_LOGICAL:	utilNotice(1, NULL, " (%s)\n", Xp->B_val ? "true" : "false"); break;
	case OPD_NUMERIC:	utilNotice(1, NULL, " (%g)\n", Xp->R_val); break;
	case OPD_STRING:	utilNotice(1, NULL, " (%s)\n", Xp->S_val); break;
	case OPD_VARIABLE:	utilNotice(1, NULL, " (Variable %s)\n", Xp->S_val); break;
	case OPD_OPERATION:
		utilNotice(1, NULL, "\n");
		Xp->Xp_op->print(N_depth + 1);
		break;
	case OPD_NA:		utilNotice(1, NULL, " <N/A>"); break;
	default:			utilNotice(1, NULL, " (Invalid type)\n"); break;
	}
}

void _xOperation::print(int N_depth) const
{
	if (Xp_left) {
		printIndent(N_depth);
		utilNotice(1, "print", "LEFT : %s ", Xp_left->getType());
		printValue(Xp_left, N_depth);
	}
	printIndent(N_depth);
	utilNotice(1, "print", "%s", opLine(X_op));
	if (Xp_right) {
		printIndent(N_depth);
		utilNotice(1, "print", "RGHT : %s ", Xp_right->getType());
		printValue(Xp_right, N_depth);
	}
}

/*
 * Evaluation
 */

/* An operand made ready for an operator: a sub-expression evaluated (owned
 * temporary), a variable replaced by its bound value */
struct xResolved {
	// NULL when the side is missing or the variable is bound to nothing; understand() tests for
	// that.
	_xOperand*	Xp;
	// True just for the result of a sub-expression. Constants and bound values belong to the tree,
	// and freeing them would break the next evaluation.
	bool		B_owned;
	xResolved(const _xOperand* Xp_in) : Xp(NULL), B_owned(false)
	{
		if (!Xp_in) return;
		if (Xp_in->N_type == OPD_OPERATION) {
			Xp = understand(Xp_in->Xp_op);
			B_owned = true;
		} else if (Xp_in->N_type == OPD_VARIABLE)
			Xp = Xp_in->Xp_bound;
		else
			Xp = const_cast<_xOperand*>(Xp_in);
	}
	~xResolved() { if (B_owned) remOperand(Xp); }
};

static inline bool isNumLike(const _xOperand* Xp)
{
	return Xp->N_type == OPD_LOGICAL || Xp->N_type == OPD_NUMERIC;
}

static inline double numValue(const _xOperand* Xp)
{
	// A true counts as 1, so "[DP > 3] + [GQ > 20]" gives the number of conditions met.
	return Xp->N_type == OPD_LOGICAL ? (double)Xp->B_val : Xp->R_val;
}

/* Applies a comparison to a three-way order value (NaN: unordered) */
static bool compareValues(_xOperator X_op, double R_l, double R_r)
{
	switch (X_op) {
	case OP_EQ: return R_l == R_r;
	case OP_NE: return R_l != R_r;
	case OP_GT: return R_l > R_r;
	case OP_GE: return R_l >= R_r;
	case OP_LT: return R_l < R_r;
	default:    return R_l <= R_r;	/* OP_LE */
	}
}

static _xOperand* newLogical(bool B_v)
{
	_xOperand* Xp = newOperand(OPD_LOGICAL);
	Xp->B_val = B_v ? 1 : 0;
	return Xp;
}

// The result is new and belongs to the caller. The tree is not changed, so it can be evaluated
// again after each assign().
_xOperand* understand(const _xOperation* Xp_op, bool B_unused)
{
	(void)B_unused;
	// Both sides are evaluated before the operator is looked at. AND and OR do not stop early: a
	// type error on the right halts even when the left already settles the result.
	xResolved X_l(Xp_op->Xp_left);
	xResolved X_r(Xp_op->Xp_right);
	_xOperand* Xp_l = X_l.Xp;
	_xOperand* Xp_r = X_r.Xp;
	if (!Xp_l)
		utilHalt("understand", "First operator of left-value is NULL");

	switch (Xp_op->X_op) {
	case OP_NEGATION:
		if (Xp_op->Xp_right)
			utilHalt("understand", "Right-value have two operators for NEGATION");
		if (Xp_l->N_type != OPD_LOGICAL) qzError(Xp_l, OPD_LOGICAL);
		return newLogical(!Xp_l->B_val);

	case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_POW:
	case OP_AND: case OP_OR: {
		// NA is neither logical nor numeric, so it halts here, also when it is the result of a
		// comparison inside an AND or OR.
		if (!isNumLike(Xp_l)) qzError(Xp_l, OPD_LOGICAL | OPD_NUMERIC);
		if (!Xp_r) utilHalt("understand", "Second operator of right-value is NULL");
		if (!isNumLike(Xp_r)) qzError(Xp_r, OPD_LOGICAL | OPD_NUMERIC);
		double R_a = numValue(Xp_l), R_b = numValue(Xp_r);
		if (Xp_op->X_op == OP_AND)
			return newLogical(R_a != 0.0 && R_b != 0.0);	/* NaN counts as non-zero */
		if (Xp_op->X_op == OP_OR)
			return newLogical(R_a != 0.0 || R_b != 0.0);
		_xOperand* Xp = newOperand(OPD_NUMERIC);
		switch (Xp_op->X_op) {
		case OP_ADD: Xp->R_val = R_a + R_b; break;
		case OP_SUB: Xp->R_val = R_a - R_b; break;
		case OP_MUL: Xp->R_val = R_a * R_b; break;
		case OP_DIV: Xp->R_val = R_a / R_b; break;	/* IEEE: inf or NaN on 0 */
		default:     Xp->R_val = pow(R_a, R_b); break;
		}
		return Xp;
	}

	case OP_EQ: case OP_NE: case OP_GT: case OP_GE: case OP_LT: case OP_LE: {
		if (!Xp_r) utilHalt("understand", "Second operator of right-value is NULL");
		uint32_t N_lt = Xp_l->N_type, N_rt = Xp_r->N_type;
		const uint32_t N_plain = OPD_LOGICAL | OPD_NUMERIC | OPD_STRING;
		// An NA on one side makes the comparison itself NA, neither true nor false.
		if ((N_lt == OPD_NA && N_rt != OPD_NA) || ((N_lt & N_plain) && N_rt == OPD_NA))
			return newOperand(OPD_NA);
		// Two NA count as equal: ==, >= and <= give true, the other three false.
		if (N_lt == OPD_NA && N_rt == OPD_NA)
			return newLogical(Xp_op->X_op == OP_EQ || Xp_op->X_op == OP_GE ||
				Xp_op->X_op == OP_LE);
		if (N_lt == OPD_NUMERIC && N_rt == OPD_NUMERIC)
			return newLogical(compareValues(Xp_op->X_op, Xp_l->R_val, Xp_r->R_val));
		// The number is reduced to 0 or 1 first: "5 == true" compares 1 with 1 and is true, and "5
		// > true" is false for the same reason.
		if (isNumLike(Xp_l) && isNumLike(Xp_r)) {
			/* LOGICAL against LOGICAL, or a number turned into 0/1 */
			double R_a = N_lt == OPD_LOGICAL ? Xp_l->B_val : (Xp_l->R_val != 0.0);
			double R_b = N_rt == OPD_LOGICAL ? Xp_r->B_val : (Xp_r->R_val != 0.0);
			return newLogical(compareValues(Xp_op->X_op, R_a, R_b));
		}
		// The sign of strcasecmp() set against 0 gives the order: "abc" against "ABD" is negative,
		// so < is true.
		if (N_lt == OPD_STRING && N_rt == OPD_STRING)
			return newLogical(compareValues(Xp_op->X_op,
				(double)strcasecmp(Xp_l->S_val, Xp_r->S_val), 0.0));
		if (N_lt & N_plain)
			utilHalt("understand", "Incomparable two operand, between [%s] and [%s]",
				Xp_l->getType(), Xp_r->getType());
		utilHalt("understand", "Incompatible type assigned");
	}

	default:
		utilHaltFormat("understand", INVL_OPERATOR, getOperatorName(Xp_op->X_op),
			"general operation");
	}
}

} // namespace PRAXEL
