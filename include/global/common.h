// Messages, the execution log, the run report and fatal errors.
//
// Every message of the program goes through the routines declared here: the
// ordinary notice, the diagnostic (--verbose) message, the tagged message
// (NOTE/OUTPUT/WARNING), the routed message and the two fatal routines;
// the lower layers' messages reach them through the hooks of
// utils/message.h, which connectUtils() installs.
// Messages written before the log file is opened are kept in a 1 MiB
// start-up buffer that becomes the head of the log.  Fatal errors print a
// framed block to standard error and to the log and end the process with
// status 1; they never return.  A fatal error raised on a worker thread
// stops every other thread's message output before it writes its block.
#ifndef KORVAN_GLOBAL_COMMON_H
#define KORVAN_GLOBAL_COMMON_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cmath>

#include "utils/base.h"

#define KORVAN_NAME      "KORVAN"
#define KORVAN_VERSION   "1.3.2"

namespace PRAXEL {

/* Message routes, see logSet() and __log() */
typedef enum _LOGTYPE {
	L_ALL     = 0,	/* standard error and the log */
	L_STDERR  = 1,	/* standard error only */
	L_LOG     = 2,	/* the log only; for logSet(): normal logging */
	L_LOGONLY = 3,	/* the log only, nothing when the log is stdout */
	L_NONE    = 4,	/* nothing; for logSet(): quiet mode */
} LOGTYPE;

/* Run report entries */
typedef enum _xRepType {
	REP_NONE = 0,
	REP_DATESTART,
	REP_DATEEND,
	REP_TOTEXECTIME,
	REP_RANDSEED,
	REP_CACT,
	REP_CORSTR,
	REP_OUTPREFIX,
	REP_WARNING,
	REP_EXECRES,
	REP_TOTNCORE,
	REP_USEDNCORE,
	REP_COUNT
} _xRepType;

/* One row of the error table */
struct xErrRow {
	int64_t		N_code;
	const char*	S_name;
	const char*	S_format;
};
/* Returns the row of the given code, or NULL */
const xErrRow* getErrRow(int N_code);
/* Number of rows in the error table */
size_t getErrRowCount();

/* Log configuration */
int		logSet(LOGTYPE L_route, const char* S_path);
int		logSet(LOGTYPE L_route, FILE* H_stream);
void	logEnd();
/* True when messages are silenced (quiet mode) */
bool	isQuiet();
/* Silences the console (or lets it speak again) without touching the log */
void	setQuiet(bool B_quiet);
/* Counters (messages ending in a carriage return) are shown on a terminal
 * only (-1, the default); 1 shows them wherever standard error goes, 0
 * nowhere (for tests that read them from a captured standard error) */
void	setCounterDisplay(int N_mode);
/* True when standard error is a terminal, the only place colour codes go */
bool	consoleColour();
/* Text held in the start-up buffer, or NULL when there is none */
const char* logBuffer();

/* Messages; return the count of characters written to the screen */
int __notice(char B_log, const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(3, 4);
int __verbose(char B_log, const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(3, 4);
int __output(const char* S_tag, int N_colour, char B_log, const char* S_func,
	const char* S_fmt, ...) KORVAN_PRINTF(5, 6);
int __log(LOGTYPE L_route, const char* S_fmt, ...) KORVAN_PRINTF(2, 3);

/* The same with their arguments as a list */
int __noticeV(char B_log, const char* S_func, const char* S_fmt, va_list H_args);
int __verboseV(char B_log, const char* S_func, const char* S_fmt, va_list H_args);
int __outputV(const char* S_tag, int N_colour, char B_log, const char* S_func,
	const char* S_fmt, va_list H_args);

/* Fatal errors: print the block, close the log, exit with status 1; the
 * codes are those of utils/base.h, the table of their names and messages
 * lives in common.cpp */
[[noreturn]] void __halt(const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
[[noreturn]] void __halt_format(const char* S_func, int N_code, ...);
/* __halt_format with a line after the message that says what to do
 * instead (S_hint, none when NULL or empty) */
[[noreturn]] void __halt_format_hint(const char* S_func, const char* S_hint, int N_code, ...);
[[noreturn]] void __halt_main(const char* S_errName, const char* S_func,
	const char* S_fmt, va_list H_args);
/* Where the calling thread is reading ("options file [x] line [3]"); a fatal
 * error raised meanwhile adds it to its message.  NULL or "" clears it */
void haltContext(const char* S_where);

/* One routine the fatal path runs just before the process ends, after the
 * error block is written (the output sinks remove their unfinished files
 * with it); it must not print nor halt.  NULL clears it */
void	setHaltHook(void (*Fp_hook)(void));
/* For a harness that runs many inputs in one process (the fuzz targets),
 * whose hook leaves the fatal path by throwing: releases what the fatal path
 * holds (its locks, the halting state, the reading context) so the next
 * input runs as in a fresh process.  Call it on the thread that halted */
void	haltResume();

/* Exclusive lock of the output prefix for one run: the file PREFIX.lock
 * beside the outputs, locked with flock() (so a file left by a killed run
 * does not block: the lock dies with its process) and removed when the run
 * ends, on the fatal path and on the signals the frame handles */
typedef enum _xOutLock {
	OUTLOCK_TAKEN	= 0,	/* the run holds the lock */
	OUTLOCK_HELD	= 1,	/* another process holds it */
	OUTLOCK_FAILED	= 2,	/* the lock file cannot be made or locked */
	OUTLOCK_FOREIGN	= 3,	/* the path is a file that is no lock file */
} _xOutLock;
/* Takes the lock file S_path; *Np_holder is the process that holds it
 * (OUTLOCK_HELD, 0 when unknown), *Np_err the reason (OUTLOCK_FAILED) */
_xOutLock	outputLockTake(const char* S_path, int* Np_holder, int* Np_err);
/* Removes the lock file and lets the lock go when this process took it;
 * async-signal-safe */
void		outputLockRelease();

/* Run report */
void report(_xRepType X_ent, const char* S_value);
void report(_xRepType X_ent, uint32_t N_value);
void report(_xRepType X_ent);
void reportEnd();
/* Value text of a run-report entry, or NULL when unset */
const char* getReport(_xRepType X_ent);

/* Empty results: a result table whose every row is NA, or a step that had
 * no sample or no variant to work on, is counted here by the code that
 * warns about it (the warning gives the reason and what to do); a run with
 * any such result ends with a completion line that says so instead of the
 * plain success line (exit status 0 still) */
void		noteEmptyResult();
uint32_t	emptyResultCount();
/* LOGwarn and noteEmptyResult together */
void		warnEmptyResult(const char* S_func, const char* S_fmt, ...) KORVAN_PRINTF(2, 3);

/* Files named: a sink that completes a file (it gets its final name)
 * gives its path here; a file that no [OUTPUT] line has named (by its
 * name, or with "***" for a part of it) is named by a line of its own
 * before the next message that is no [OUTPUT] line, or when the log
 * ends (outputNameUnnamed, which also names them at once) */
void	outputCompleted(const char* S_path);
void	outputNameUnnamed();

/* Lends the lower layers (utils/message.h, utils/pool.h, utils/host.h)
 * the frame's messages and fatal errors, its pool, its result files and
 * progress lines: once at start-up, before anything else runs (the
 * program's entry, the test programs) */
void	connectUtils();
/* The message part of connectUtils() */
void	connectUtilMessages();

/* Descriptor of the crash banner's contact address (may be empty) */
extern const char* S_contact;

} // namespace PRAXEL

/* Shorthands of the tagged messages the program uses */
#define LOGnote(func, ...)		PRAXEL::__output("NOTE", 32, 1, func, __VA_ARGS__)
#define LOGoutput(func, ...)	PRAXEL::__output("OUTPUT", 36, 1, func, __VA_ARGS__)
#define LOGwarn(func, ...)		PRAXEL::__output("WARNING", 31, 1, func, __VA_ARGS__)

#endif
