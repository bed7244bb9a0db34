// Messages and fatal errors of the lower layers.
//
// utils/ does not know where its messages go: it says what it has to say
// through the routines declared here, and the program frame, which keeps
// the console, the log and the fatal block (global/common.h), installs the
// three hooks that take the text (setMessageHooks, at start-up).  The
// routines mirror the frame's own: a notice (__notice), a diagnostic that
// only --verbose shows (__verbose), a warning and an OUTPUT announcement
// (LOGwarn, LOGoutput), and the two fatal errors, with a free text
// (__halt) or with a code of the error table and its arguments
// (__halt_format).  B_log asks for the log as well as the console.
//
// Without a frame (a tool that links this layer alone) notices and
// warnings go plainly to standard error, diagnostics nowhere, and a fatal
// error prints its function and text (a coded one: its code) to standard
// error and ends the process with status 1.  The fatal routines never
// return; a hook that does return ends the process in the same way.
#ifndef KORVAN_UTILS_MESSAGE_H
#define KORVAN_UTILS_MESSAGE_H

#include <cstdarg>

#include "utils/base.h"

namespace PRAXEL {

/* Kinds of message */
typedef enum _xMsgKind {
	MSG_NOTICE	= 0,	/* plain notice */
	MSG_VERBOSE	= 1,	/* diagnostic, --verbose only */
	MSG_WARNING	= 2,	/* tagged WARNING */
	MSG_OUTPUT	= 3,	/* tagged OUTPUT: a file was written */
} _xMsgKind;

/* The frame's side: a message (returns the count of characters written to
 * the screen), and the two fatal errors, which must not return */
struct xMessageHooks {
	int		(*Fp_say)(_xMsgKind X_kind, char B_log, const char* S_func,
				const char* S_fmt, va_list H_args);
	void	(*Fp_halt)(const char* S_func, const char* S_fmt, va_list H_args);
	void	(*Fp_haltFormat)(const char* S_func, int N_code, va_list H_args);
};
/* Installs the hooks (kept by pointer); NULL goes back to the defaults */
void	setMessageHooks(const xMessageHooks* Xp_hooks);

int		utilNotice(char B_log, const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(3, 4);
int		utilVerbose(char B_log, const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(3, 4);
/* Both logged */
int		utilWarn(const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
int		utilOutput(const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
[[noreturn]] void utilHalt(const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
[[noreturn]] void utilHaltFormat(const char* S_func, int N_code, ...);

} // namespace PRAXEL

#endif
