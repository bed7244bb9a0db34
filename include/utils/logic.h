// The condition-expression language.
//
// A condition such as  QUAL >= 30 AND [DP > 10 OR FILTER == pass]  is parsed
// once into a tree of _xOperation nodes (parse); a reader clones the stored
// tree for every record, binds the record's values to the names in it
// (_xOperation::assign), evaluates it (understand) and frees the result and
// the clone.  Names to which nothing is bound keep their own text and
// compare as that text (case ignored).
//
// Numbers are held and computed in double precision, so positions and counts
// above 2^24 keep their exact value and compare correctly.
//
// Ownership: a tree owns its nodes, operands and texts.  A value bound to a
// name belongs to the tree it is bound in: binding a new value to the same
// name releases the old one (once, however often the name occurs), a value
// given for a name the tree does not hold is released at once, and
// remOperation releases the bound values with the tree unless asked not to.
// A clone shares the bound values of its source, so free at most one of two
// bound trees with their bound values.  X_NA, the shared missing value, is
// never freed.
//
// Every error is fatal (utilHalt).  Nothing here keeps mutable shared state;
// evaluation may run on any thread.
#ifndef KORVAN_UTILS_LOGIC_H
#define KORVAN_UTILS_LOGIC_H

#include <cstdint>

namespace PRAXEL {

/* Operand type bits; exactly one is set in an operand */
typedef enum _xOperandType {
	OPD_LOGICAL		= 1,
	OPD_NUMERIC		= 2,
	OPD_STRING		= 4,	/* text; also every name to which nothing is bound */
	OPD_VARIABLE	= 8,	/* a name bound to a value */
	OPD_OPERATION	= 16,	/* a sub-expression */
	OPD_NA			= 32,	/* missing value */
} _xOperandType;

/* Type names, indexed by the bit position of the type */
extern const char* Sa_otName[6];

typedef enum _xOperator : int {
	OP_NEGATION	= 1,	/* not produced by the parser */
	OP_ADD		= 2,	/* + */
	OP_SUB		= 3,	/* - */
	OP_MUL		= 4,	/* * */
	OP_DIV		= 5,	/* / */
	OP_POW		= 6,	/* ^ */
	OP_AND		= 7,	/* & or AND */
	OP_OR		= 8,	/* | or OR */
	OP_EQ		= 9,	/* == */
	OP_NE		= 10,	/* != */
	OP_GT		= 11,	/* > */
	OP_GE		= 12,	/* >= or => */
	OP_LT		= 13,	/* < */
	OP_LE		= 14,	/* <= or =< */
	OP_GROUP	= 15,	/* [ (parser only) */
} _xOperator;

struct _xOperation;

struct _xOperand {
	char		S_buf[64];		/* printable form made by toString() */
	union {
		uint8_t			B_val;	/* LOGICAL */
		double			R_val;	/* NUMERIC */
		char*			S_val;	/* STRING, VARIABLE (the name) */
		_xOperation*	Xp_op;	/* OPERATION (owned) */
	};
	uint32_t	N_type;			/* one _xOperandType bit */
	_xOperand*	Xp_bound;		/* VARIABLE: the value it stands for */

	/* Printable form: "true"/"false", "%g", "<OPERATION>", "<N/A>", "< ??? >" */
	char*		toString();
	/* Name of the type ("LOGICAL" ... "NA"); fatal for an unknown type */
	const char*	getType() const;
	/* Deep copy; a VARIABLE's copy shares the bound value */
	_xOperand*	clone() const;
};

/* One node: left and right operand (owned; right absent only for NEGATION) */
struct _xOperation {
	_xOperand*	Xp_left;
	_xOperand*	Xp_right;
	_xOperator	X_op;

	/* Parses S_expr into this node (its root); prints nothing; returns 1.
	 * Names here are letters and underscores only. */
	int				parse(const char* S_expr, uint32_t N_unused = 0);
	/* Binds Xp_val to every occurrence of S_name (case ignored); the tree
	 * takes Xp_val over, and releases it at once when S_name is not in it */
	void			assign(const char* S_name, _xOperand* Xp_val);
	/* Deep copy of the tree */
	_xOperation*	clone() const;
	/* Prints the tree through the notice routine (terminal and log) */
	void			print(int N_depth) const;
};

/* The one missing-value operand; never freed */
extern _xOperand* const X_NA;

/* Parses S_expr into a new tree (caller owns it) and prints it */
_xOperation*	parse(const char* S_expr, uint32_t N_unused = 0);
/* Evaluates a tree; returns a new LOGICAL, NUMERIC or NA operand */
_xOperand*		understand(const _xOperation* Xp_op, bool B_unused = false);
/* Fills Xp_op from a value text (number, K/M/G number, true/false, text) */
void			str2op(const char* S_val, _xOperand* Xp_op);
_xOperand*		str2op(const char* S_val);
/* Frees one operand and its text; not a bound value, not a sub-expression */
void			remOperand(_xOperand* Xp_op);
/* Frees a whole tree: nodes, operands, texts and, when B_bound is set,
 * the values bound in it (each once, never X_NA) */
void			remOperation(_xOperation* Xp_op, bool B_bound = true);
/* The fatal type error of evaluation */
[[noreturn]] void qzError(const _xOperand* Xp_op, uint32_t N_types);
/* Always "unknown operator" */
char*			getOperatorName(_xOperator X_op);
/* Always NULL */
_xOperand*		fetch(_xOperand* Xp_op);

/* True when [S_s, S_e) holds a digit before any exponent mark: text that
 * qz_str2dbl consumed without a digit ("-", ".", "e5") is no number */
bool			logicHasMantissa(const char* S_s, const char* S_e);

} // namespace PRAXEL

#endif
