// The condition-expression language: tree shapes, evaluation with bindings,
// value texts, copies, printing and every fatal error.
#include <gtest/gtest.h>
#include "utils/logic.h"
#include "global/common.h"
#include "childrun.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace PRAXEL;

namespace {

// Checks the condition language from text to result: parse builds a tree, clone copies it, assign
// binds values to names on the copy, and understand evaluates it to an operand that the caller
// releases. The helpers turn trees and results into plain strings, so tests can compare them with
// tables of expected texts. Parsing and evaluation errors end the process, so the tables run in a
// child process and report through its exit status and stderr. Values are bound before understand
// is called, and the result, the clone and the stored tree are each released separately.
std::string opText(_xOperator X)
{
	switch (X) {
	case OP_ADD: return "+"; case OP_SUB: return "-"; case OP_MUL: return "*";
	case OP_DIV: return "/"; case OP_POW: return "^"; case OP_AND: return "AND";
	case OP_OR: return "OR"; case OP_EQ: return "=="; case OP_NE: return "!=";
	case OP_GT: return ">"; case OP_GE: return ">="; case OP_LT: return "<";
	case OP_LE: return "<="; default: return "?";
	}
}

// Declared ahead because showOperand and showTree call each other: a nested operation is an
// operand of its parent.
std::string showTree(const _xOperation* Xp);

// An unbound name is still a STRING and shows bare, while a bound one has become a VARIABLE and
// shows with a leading $. That prefix is how the copy test tells a bound tree from an unbound one.
std::string showOperand(const _xOperand* Xp)
{
	char S[64];
	switch (Xp->N_type) {
	case OPD_LOGICAL: return Xp->B_val ? "T" : "F";
	// %g keeps six significant digits and drops trailing zeros, so .5e1 shows as 5. Larger or
	// finer constants in a shape row would be rounded here.
	case OPD_NUMERIC: snprintf(S, sizeof(S), "%g", Xp->R_val); return S;
	case OPD_STRING: return Xp->S_val;
	case OPD_VARIABLE: return std::string("$") + Xp->S_val;
	case OPD_OPERATION: return showTree(Xp->Xp_op);
	default: return "NA";
	}
}

/* (left op right) with every node bracketed */
std::string showTree(const _xOperation* Xp)
{
	return "(" + showOperand(Xp->Xp_left) + " " + opText(Xp->X_op) + " " +
		showOperand(Xp->Xp_right) + ")";
}

/* The printable result of evaluating S_expr with the given bindings;
 * a value text of "NA" binds X_NA */
std::string evaluate(const char* S_expr,
	const std::vector<std::pair<const char*, const char*>>& Xv_bind)
{
	// Bindings go to a clone, so the parsed tree stays free of values, as it must when one
	// condition serves many records.
	_xOperation* Xp_stored = parse(S_expr);
	_xOperation* Xp = Xp_stored->clone();
	for (auto& X : Xv_bind)
		Xp->assign(X.first, strcmp(X.second, "NA") ? str2op(X.second) : X_NA);
	_xOperand* Xp_res = understand(Xp);
	// The text is copied into a std::string before remOperand, as the operand may not be read
	// afterwards. NA is handled here because toString on X_NA gives <N/A>, not the NA used in the
	// tables.
	std::string S_res = Xp_res->N_type == OPD_NA ? "NA" : Xp_res->toString();
	remOperand(Xp_res);
	remOperation(Xp);
	remOperation(Xp_stored);
	return S_res;
}

// Passes only if H ends the child with status 1 and S_text occurs somewhere in its stderr. An H
// that returns normally gives status 0 and fails the check.
void expectFatal(const std::function<void()>& H, const char* S_text, const char* S_what)
{
	xChildResult X_r = runChild(H);
	EXPECT_EQ(X_r.N_status, 1) << S_what << "\n" << X_r.S_err;
	EXPECT_NE(X_r.S_err.find(S_text), std::string::npos)
		<< S_what << " lacks: " << S_text << "\n" << X_r.S_err;
}

} // namespace

TEST(Condition, TreeShapes)
{
	// The rows fix the grouping rules. Equal operators group from the left, even ^, and AND and OR
	// share one level, so a|b&c becomes ((a OR b) AND c). A minus after an operator is a sign, but
	// after an operand it subtracts, as in x -5 > 0. Keywords match in any case, yet truex stays a
	// name.
	struct { const char* S_expr; const char* S_tree; } Xa[] = {
		{ "QUAL >= 30", "(QUAL >= 30)" },
		{ "QUAL => 30", "(QUAL >= 30)" },
		{ "DP =< 3", "(DP <= 3)" },
		{ "a + b * c ^ d", "(a + (b * (c ^ d)))" },
		{ "a - b - c", "((a - b) - c)" },
		{ "2 ^ 3 ^ 2", "((2 ^ 3) ^ 2)" },
		{ "[a > 1] AND [b < 2]", "((a > 1) AND (b < 2))" },
		{ "a > 1 and b < 2 or c == 3", "(((a > 1) AND (b < 2)) OR (c == 3))" },
		{ "[a + b] * c", "((a + b) * c)" },
		{ "x > -5", "(x > -5)" },
		{ "x -5 > 0", "((x - 5) > 0)" },
		{ "x > .5e1", "(x > 5)" },
		{ "a ANDb", "(a AND b)" },
		{ "a|b&c", "((a OR b) AND c)" },
		{ "x != y", "(x != y)" },
		{ "true == TRUE", "(T == T)" },
		{ "False != truex", "(F != truex)" },
		{ "\tDP > 10   ", "(DP > 10)" },
		{ "GQ_2 > 1", "(GQ_2 > 1)" },
	};
	// The whole table runs in one child, so a fatal parse error fails this test without ending the
	// test program.
	xChildResult X_r = runChild([&]() {
		int N_bad = 0;
		for (auto& c : Xa) {
			_xOperation* Xp = parse(c.S_expr);
			std::string S = showTree(Xp);
			if (S != c.S_tree) {
				fprintf(stderr, "SHAPE [%s] gave %s, expected %s\n", c.S_expr, S.c_str(),
					c.S_tree);
				N_bad++;
			}
			remOperation(Xp);
		}
		// Status 3 marks wrong shapes and stays distinct from the 1 of a fatal error. _exit skips
		// the normal exit handlers, and the messages survive because stderr is unbuffered.
		_exit(N_bad ? 3 : 0);
	});
	EXPECT_EQ(X_r.N_status, 0) << X_r.S_err;
}

TEST(Condition, EvaluationWithBindings)
{
	// Names and strings compare without regard to case. NA equals NA, but ordering NA against a
	// number gives NA. Against a logical, a number counts as true when nonzero, so true == 7
	// holds, and NaN counts as true in AND. Bindings apply in order and the last wins: with x
	// bound to 9 and then 4, x < 5 is true.
	struct { const char* S_expr; std::vector<std::pair<const char*, const char*>> Xv;
		const char* S_res; } Xa[] = {
		{ "FILTER == pass", { { "FILTER", "PASS" } }, "true" },
		{ "filter == PASS", { { "FILTER", "pass" } }, "true" },
		{ "FILTER != PASS", { { "FILTER", "q10" } }, "true" },
		{ "DP > 10", { { "DP", "NA" } }, "NA" },
		{ "10 < DP", { { "DP", "NA" } }, "NA" },
		{ "DP == DP", { { "DP", "NA" } }, "true" },
		{ "DP != DP", { { "DP", "NA" } }, "false" },
		{ "DP >= DP", { { "DP", "NA" } }, "true" },
		{ "DP > 10 AND GQ > 20", { { "DP", "12" }, { "GQ", "30" } }, "true" },
		{ "[DP > 10] AND [GQ > 20]", { { "DP", "12" }, { "GQ", "3" } }, "false" },
		{ "DP > 10 OR GQ > 20", { { "DP", "1" }, { "GQ", "30" } }, "true" },
		{ "5 > false", {}, "true" },
		{ "false < 5", {}, "true" },
		{ "true == 7", {}, "true" },
		{ "0 == false", {}, "true" },
		{ "3 / 0", {}, "inf" },
		{ "[0 / 0] AND 1", {}, "true" },
		{ "[0 / 0] == [0 / 0]", {}, "false" },
		{ "[0 / 0] != 1", {}, "true" },
		{ "2 ^ 3 ^ 2", {}, "64" },
		{ "1 + 2 * 3 ^ 2", {}, "19" },
		{ "a - b - c", { { "a", "1" }, { "b", "2" }, { "c", "3" } }, "-4" },
		{ "true + true", {}, "2" },
		{ "x + 1 == 3", { { "x", "2" } }, "true" },
		{ "x == 2000", { { "x", "2k" } }, "true" },
		{ "x == 3000000000", { { "x", "3G" } }, "true" },
		{ "x == 1000000", { { "X", "1m" } }, "true" },
		{ "t == TRUE", { { "t", "True" } }, "true" },
		{ "s == abc", { { "s", "1.5M" } }, "false" },
		{ "name == NAME", {}, "true" },
		{ "abc < abd", {}, "true" },
		{ "x == y", { { "x", "" } , { "y", "0" } }, "true" },
		/* positions above 2^24 stay distinct */
		{ "POS == 16777217", { { "POS", "16777216" } }, "false" },
		{ "POS > 16777216", { { "POS", "16777217" } }, "true" },
		{ "POS - 123456789", { { "POS", "123456790" } }, "1" },
		/* the same value bound at several occurrences, then bound again */
		{ "x > 1 AND x < 5 AND x != 3", { { "x", "9" }, { "x", "4" } }, "true" },
		{ "x == y", { { "x", "NA" }, { "x", "2" }, { "y", "2" } }, "true" },
	};
	xChildResult X_r = runChild([&]() {
		int N_bad = 0;
		for (auto& c : Xa) {
			std::string S = evaluate(c.S_expr, c.Xv);
			if (S != c.S_res) {
				fprintf(stderr, "EVAL [%s] gave %s, expected %s\n", c.S_expr, S.c_str(),
					c.S_res);
				N_bad++;
			}
		}
		_exit(N_bad ? 3 : 0);
	});
	EXPECT_EQ(X_r.N_status, 0) << X_r.S_err;
}

TEST(Condition, ValueTexts)
{
	// R_val also carries the expected logical value as 1 or 0, and is ignored for strings. The k,
	// M and G suffixes work on whole numbers only, so 2k is 2000 while 1.5M and 2kb stay strings.
	struct { const char* S_val; uint32_t N_type; double R_val; } Xa[] = {
		{ "2k", OPD_NUMERIC, 2000 }, { "3G", OPD_NUMERIC, 3e9 }, { "4M", OPD_NUMERIC, 4e6 },
		{ "-2k", OPD_NUMERIC, -2000 }, { "12", OPD_NUMERIC, 12 }, { "-1.5e2", OPD_NUMERIC, -150 },
		{ "", OPD_NUMERIC, 0 }, { "1.5M", OPD_STRING, 0 }, { "2kb", OPD_STRING, 0 },
		{ "True", OPD_LOGICAL, 1 }, { "FALSE", OPD_LOGICAL, 0 }, { "PASS", OPD_STRING, 0 },
		{ ".", OPD_STRING, 0 }, { "-", OPD_STRING, 0 }, { "e5", OPD_STRING, 0 },
		{ "16777217", OPD_NUMERIC, 16777217 },
	};
	for (auto& c : Xa) {
		_xOperand* Xp = str2op(c.S_val);
		EXPECT_EQ(Xp->N_type, c.N_type) << c.S_val;
		// Exact comparison is sound here because each expected number is a whole number that a
		// double holds exactly.
		if (c.N_type == OPD_NUMERIC) { EXPECT_EQ(Xp->R_val, c.R_val) << c.S_val; }
		if (c.N_type == OPD_LOGICAL) { EXPECT_EQ(Xp->B_val, (uint8_t)c.R_val) << c.S_val; }
		if (c.N_type == OPD_STRING) { EXPECT_STREQ(Xp->S_val, c.S_val); }
		EXPECT_EQ(Xp->Xp_bound, nullptr);
		remOperand(Xp);
	}
	/* printable forms and type names */
	_xOperand* Xp = str2op("2.5");
	EXPECT_STREQ(Xp->toString(), "2.5");
	EXPECT_STREQ(Xp->getType(), "NUMERIC");
	remOperand(Xp);
	Xp = str2op("true");
	EXPECT_STREQ(Xp->toString(), "true");
	EXPECT_STREQ(Xp->getType(), "LOGICAL");
	remOperand(Xp);
	Xp = str2op("txt");
	// A string operand has no printable form, so a condition that evaluated to a string could not
	// be checked by its text through evaluate.
	EXPECT_STREQ(Xp->toString(), "< ??? >");
	remOperand(Xp);
	EXPECT_STREQ(X_NA->getType(), "NA");
	EXPECT_STREQ(X_NA->toString(), "<N/A>");
	EXPECT_STREQ(getOperatorName(OP_ADD), "unknown operator");
	EXPECT_EQ(fetch(X_NA), nullptr);
	remOperand(X_NA);	/* left alone */
	remOperand(NULL);
	// X_NA is one shared object bound into many trees, so it has to remain usable after
	// remOperand.
	EXPECT_STREQ(X_NA->getType(), "NA");
}

TEST(Condition, CopiesAndMemberParse)
{
	xChildResult X_r = runChild([]() {
		int N_bad = 0;
		_xOperation* Xp = parse("[a > 1] AND b == c");
		_xOperation* Xp_c = Xp->clone();
		if (showTree(Xp_c) != showTree(Xp)) N_bad++;
		_xOperand* Xp_v = str2op("5");
		// The name is given as A but binds a, since names match in any case.
		Xp_c->assign("A", Xp_v);
		/* the stored tree is untouched by bindings on its clone */
		if (showTree(Xp) != "((a > 1) AND (b == c))") N_bad++;
		if (showTree(Xp_c) != "(($a > 1) AND (b == c))") N_bad++;
		/* a clone of a bound tree shares the bound value */
		_xOperation* Xp_cc = Xp_c->clone();
		// Follows the left operation of AND to its left operand, a, and compares pointers: the
		// second clone holds the same value object, not a copy.
		if (Xp_cc->Xp_left->Xp_op->Xp_left->Xp_bound != Xp_v) N_bad++;
		// False leaves the bound value alive, because Xp_c still points to it. Xp_c is released
		// next and takes the value with it.
		remOperation(Xp_cc, false);
		remOperation(Xp_c);
		remOperation(Xp);
		_xOperation X_m;
		X_m.parse("ab_c >= 2");
		if (showTree(&X_m) != "(ab_c >= 2)") N_bad++;
		_exit(N_bad ? 3 : 0);
	});
	EXPECT_EQ(X_r.N_status, 0) << X_r.S_err;
	/* names of the member parser take no digits */
	expectFatal([]() { _xOperation X; X.parse("ab1 > 1"); }, "Unexpected character '1(49)'",
		"member parse");
}

/* A reader binds every field of a record, also those the condition does not
 * name; the tree releases those values (a leak checker reports any left) */
TEST(Condition, ValueForAbsentNameIsReleased)
{
	_xOperation* Xp_stored = parse("AF > 0.5");
	_xOperation* Xp = Xp_stored->clone();
	// DP does not occur in the condition, so this value has no operand to hang on, yet the tree
	// takes ownership of it. The second DP binding is the shared X_NA, which must survive the
	// release.
	Xp->assign("DP", str2op("9"));
	Xp->assign("DP", X_NA);
	Xp->assign("AF", str2op("0.7"));
	_xOperand* Xp_res = understand(Xp);
	EXPECT_EQ(Xp_res->N_type, (uint32_t)OPD_LOGICAL);
	// AF is bound to 0.7, and 0.7 > 0.5 is true; the DP bindings have no effect on the result.
	EXPECT_TRUE(Xp_res->B_val);
	remOperand(Xp_res);
	remOperation(Xp, true);
	remOperation(Xp_stored);
}

TEST(Condition, Printing)
{
	xChildResult X_r = runChild([]() {
		_xOperation* Xp = parse("[DP > 10] AND FILTER == true");
		_xOperation* Xp_c = Xp->clone();
		Xp_c->assign("filter", X_NA);
		Xp_c->print(0);
	});
	EXPECT_EQ(X_r.N_status, 0);
	const char* S_expected =
		"[print] LEFT : OPERATION \n"
		"    [print] LEFT : STRING  (DP)\n"
		"    [print] OP : >\n"
		"    [print] RGHT : NUMERIC  (10)\n"
		"[print] OP : Invalid\n"
		"[print] RGHT : OPERATION \n"
		"    [print] LEFT : STRING  (FILTER)\n"
		"    [print] OP : ==\n"
		"    [print] RGHT : LOGICAL  (true)\n";
	// The tree with FILTER still unbound must open the output at offset 0, although the only print
	// call here is on the bound clone. The VARIABLE line is therefore searched for separately,
	// anywhere in the output.
	EXPECT_EQ(X_r.S_err.find(S_expected), 0u) << X_r.S_err;
	EXPECT_NE(X_r.S_err.find("    [print] LEFT : VARIABLE  (Variable FILTER)\n"),
		std::string::npos) << X_r.S_err;
}

TEST(Condition, FatalErrors)
{
	// The two lengths sit on either side of the name limit: 127 characters parse, 128 are fatal.
	std::string S_127(127, 'n'), S_128(128, 'n');
	struct { std::string S_expr; const char* S_text; } Xa[] = {
		{ "x = 5", "Assignment operator(=) is not supported" },
		{ "x ! y", "Negation operator(!) is not supported" },
		{ "!x", "Unexpected character '!(33)'" },
		{ "x & & y", "Unexpected character '&(38)'" },
		{ "x > 1 # 2", "Unexpected character '#(35)'" },
		{ "[x > 1", "Unclosed brace found" },
		{ "x > 1]", "Surplus closing brace ']' found" },
		{ S_128 + " > 1", "Too long string literal!" },
		{ "x > -", "Unexpected character [-] found" },
		{ "", "HALTED in [parse]" },
		{ "   ", "HALTED in [parse]" },
		{ "x >", "HALTED in [parse]" },
		{ "x", "HALTED in [parse]" },
		{ "[x]", "HALTED in [parse]" },
	};
	for (auto& c : Xa)
		expectFatal([&]() { parse(c.S_expr.c_str()); }, c.S_text, c.S_expr.c_str());
	// The accepted length also runs in a child, so a wrong rejection shows up as a nonzero status
	// instead of stopping the remaining checks.
	xChildResult X_ok = runChild([&]() { remOperation(parse((S_127 + " > 1").c_str())); });
	EXPECT_EQ(X_ok.N_status, 0) << X_ok.S_err;

	// These conditions parse, and fail only in evaluation, once the bound values are known. In the
	// first row DP > 10 yields NA, which AND refuses as an operand.
	struct { const char* S_expr; std::vector<std::pair<const char*, const char*>> Xv;
		const char* S_text; } Xe[] = {
		{ "[DP > 10] AND [GQ > 20]", { { "DP", "NA" }, { "GQ", "30" } },
			"Right value requires LOGICAL or NUMERIC, but [NA]" },
		{ "FILTER > 3", { { "FILTER", "PASS" } },
			"Incomparable two operand, between [STRING] and [NUMERIC]" },
		{ "3 < FILTER", { { "FILTER", "PASS" } },
			"Incomparable two operand, between [NUMERIC] and [STRING]" },
		{ "x + 1", { { "x", "abc" } }, "Right value requires LOGICAL or NUMERIC, but [STRING]" },
		{ "1 OR x", { { "x", "abc" } }, "HALTED in [qzError]" },
	};
	for (auto& c : Xe)
		expectFatal([&]() { evaluate(c.S_expr, c.Xv); }, c.S_text, c.S_expr);

	expectFatal([]() {
		_xOperation* Xp = parse("a > 1");
		// The parser cannot produce this code, so it is written into a finished tree to reach the
		// evaluator's fallback error.
		Xp->X_op = (_xOperator)99;
		understand(Xp);
	}, "Incompatible operator [unknown operator] was assigned in general operation action",
		"operator code");
	expectFatal([]() {
		_xOperation* Xp = parse("a > 1");
		Xp->X_op = OP_NEGATION;
		understand(Xp);
	}, "Right-value have two operators for NEGATION", "negation with two sides");
	expectFatal([]() {
		// Negation takes its operand on the left and needs the right side NULL; here the operand
		// has the wrong type.
		_xOperation X = { str2op("2"), NULL, OP_NEGATION };
		understand(&X);
	}, "Right value requires LOGICAL, but [NUMERIC]", "negation of a number");
	expectFatal([]() {
		_xOperand X = {};
		X.N_type = 0;
		X.getType();
	}, "Invalid operand type [0]", "type name");
	expectFatal([]() {
		_xOperand X = {};
		X.N_type = 64;
		X.clone();
	}, "Non-clonable operand type [64]", "clone");
	/* a bound value that is itself a variable cannot be compared */
	expectFatal([]() {
		_xOperation* Xp = parse("a == 1");
		_xOperand* Xp_var = str2op("q");
		// Relabels a string operand as a variable, since str2op gives q the type STRING.
		Xp_var->N_type = OPD_VARIABLE;
		Xp->assign("a", Xp_var);
		understand(Xp);
	}, "Incompatible type assigned", "variable bound to a variable");

	/* negation of a logical value, built by hand */
	_xOperation X_not = { str2op("true"), NULL, OP_NEGATION };
	_xOperand* Xp_r = understand(&X_not);
	EXPECT_EQ(Xp_r->N_type, (uint32_t)OPD_LOGICAL);
	EXPECT_EQ(Xp_r->B_val, 0);
	remOperand(Xp_r);
	// The node is a local variable, so only its operand is released, not the operation. The result
	// of understand is a separate operand, released above.
	remOperand(X_not.Xp_left);
}
