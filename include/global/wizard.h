// The question wizard (--interactive): asks on standard output and reads
// standard input which data to read, which covariates and filters to apply
// and which analyses to run, and turns every answer into an option
// assignment exactly as if the option had been typed (global/wizard.cpp).
#ifndef KORVAN_GLOBAL_WIZARD_H
#define KORVAN_GLOBAL_WIZARD_H

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace PRAXEL {

/* Kinds of question */
typedef enum _askType {
	ASK_CHOICE	= 0,	/* one of numbered items: ANS.N_value 1..items */
	ASK_YN		= 1,	/* ANS.B_yes */
	ASK_TEXT	= 2,	/* ANS.S_text, any text (also empty) */
	ASK_INT		= 3,	/* ANS.N_value */
	ASK_INTBLANK= 4,	/* ANS.N_value, -1 for a blank answer */
} _askType;

/* The answer of the last question; each question overwrites it */
struct xAnswer {
	int32_t		N_value;
	uint8_t		B_yes;
	std::string	S_text;		/* the answer without trailing tabs, CR and LF */
};
extern xAnswer ANS;

/* Streams the wizard talks through (standard input and output unless a
 * test sets others) */
void wizardStreams(FILE* H_in, FILE* H_out);

/* Shows the question box until the answer is valid; the answer is left in
 * ANS.  The end of input ends the process with status 1 */
void ask(_askType X_type, const char* S_question, std::initializer_list<const char*> Sa_items);
void ask(_askType X_type, const char* S_question);

/* True when the path (or the path, "." and the extension) opens for
 * reading; otherwise a notice names the path */
bool isPathValid(const char* S_path, const char* S_ext);

/* The wizard */
void interactiveExecution();

/* The dialogues of the analysis menu */
void _ask_gstest();
void _ask_gxgtest();
void _ask_pca();
void _ask_recode();
void _ask_cor();
void _ask_scoretest();
void _ask_filter();

} // namespace PRAXEL

#endif
