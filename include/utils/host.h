// What the lower layers take from the program that runs them: the few
// settings they read, the result files they write and the progress lines
// of their long steps.
//
// utils/ reads no option, opens no output sink and writes nothing to the
// console itself.  The program frame fills the settings record once the
// options are parsed, and installs its hooks at start-up
// (global/common.h, connectUtils()).  Without a frame (a tool that links
// this layer alone) the defaults hold: no species (the human layout), no
// result file (a dump is skipped) and no progress line.  Whether a job
// runs on the pool is the pool's own answer (usePool, utils/pool.h).
#ifndef KORVAN_UTILS_HOST_H
#define KORVAN_UTILS_HOST_H

#include <cstdint>
#include <string>

#include "utils/base.h"

namespace PRAXEL {

/* The settings this layer reads */
struct xUtilSettings {
	/* --species when it was given (the chromosome layout, utils/chrom.h) */
	bool		B_species	= false;
	std::string	S_species;
};
const xUtilSettings&	utilSettings();
void					setUtilSettings(const xUtilSettings& X_settings);

/* A file being written: text or bytes in call order; deleting the sink
 * finishes the file (it gets its name) */
class cSink
{
public:
	virtual ~cSink() {}
	/* printf-style formatted text */
	virtual void		fmt(const char* S_fmt, ...) KORVAN_PRINTF(2, 3) = 0;
	/* The text unchanged, no newline added; the text N_rep times */
	virtual void		put(const char* S_text) = 0;
	virtual void		put(const char* S_text, uint32_t N_rep) = 0;
	/* The bytes unchanged; returns the count written */
	virtual uint32_t	write(const void* Vp_data, uint32_t N_len) = 0;
	/* The file's name */
	virtual const char*	getFileName() const = 0;
	/* Closes the file and checks that every byte reached it (a failure is
	 * fatal), without giving it its name yet; writing after it is an
	 * error.  A sink with nothing to check does nothing */
	virtual void		close() {}
};

/* Progress of a long step: units done of a known total, shown as the
 * program shows progress (any thread may count) */
class cProgressLine
{
public:
	virtual ~cProgressLine() {}
	/* N more units done */
	virtual void	add(uint64_t N) = 0;
	/* The count of units done (a smaller count than the last is ignored) */
	virtual void	set(uint64_t N_now) = 0;
};

/* The frame's side: a result file named by the output prefix, a dot and
 * S_name (a new sink the caller owns), and the progress line of a step of
 * N_total units (of the plural S_unit, NULL when the units are no count a
 * user knows; a new line the caller owns) */
struct xHostHooks {
	cSink*			(*Fp_result)(const char* S_name);
	cProgressLine*	(*Fp_progress)(const char* S_func, const char* S_unit, uint64_t N_total);
};
/* Installs the hooks (kept by pointer); NULL goes back to none */
void			setHostHooks(const xHostHooks* Xp_hooks);
/* A new result file, NULL without a frame */
cSink*			openResult(const char* S_name);
/* A new progress line, NULL without a frame */
cProgressLine*	beginProgress(const char* S_func, const char* S_unit, uint64_t N_total);

} // namespace PRAXEL

#endif
