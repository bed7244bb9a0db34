// Progress of a long step, with an estimate of the time left.
//
// A step that runs for more than a moment (the relatedness matrix, an
// eigendecomposition, the iterations of a fit, the per-variant and the
// per-gene tests) counts its work in units of its own choice (variants,
// genes, floating-point operations) against a known total.  While the step
// runs, the count, the share done and the time left (elapsed time times the
// work left over the work done) are shown on standard error, only after the
// step has run for a second (a short step shows nothing) and never when
// the run is quiet:
//  - on a terminal, one line rewritten in place at most four times a
//    second, cleared when the step ends;
//  - on a file or a pipe (a cluster job's output), whole lines with no
//    carriage return: one when the share done reaches each next tenth, and
//    one at least every minute however little was done.
// The log never receives them, so the log and every output file are the
// same whatever the thread count or the machine's speed; a step that wants
// a closing line in the log writes it with its own message.  The counters
// of the message routines (texts that end in a carriage return) are paced
// the same way off a terminal (progressCounterDue).
//
// Threads: add() may be called from any thread (an atomic add; the thread
// whose call finds the line due writes it, under the message lock).  One
// line is shown at a time: a step started inside another takes the line
// over, and the outer one shows again once the inner one has ended.  A step
// begun on a pool thread inside a running job counts but never shows.
// Cost: add() is one atomic add, one read of the monotonic clock and two
// compares.  The lower layers count their steps through the face of
// utils/host.h (cProgressLine), whose lines the frame makes of this class.
#ifndef KORVAN_GLOBAL_PROGRESS_H
#define KORVAN_GLOBAL_PROGRESS_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "utils/host.h"

namespace PRAXEL {

class cProgress final : public cProgressLine
{
	const char*				S_func;
	const char*				S_unit;		/* NULL: the share only */
	uint64_t				N_total;
	std::atomic<uint64_t>	N_done;
	std::atomic<int64_t>	N_nextUs;	/* when the line is due next */
	std::atomic<uint64_t>	N_nextCnt;	/* off a terminal: the count of the next tenth */
	int64_t					N_startUs;
	bool					B_shown;
	bool					B_active;	/* begun outside a pool job */
	bool					B_plain;	/* standard error is no terminal */
	std::atomic<bool>		B_printing;	/* off a terminal: a thread writes a line */
	cProgress*				Cp_outer;
	bool	_due(uint64_t N_now, int64_t N_us) const;
	void	_show(uint64_t N_now, int64_t N_us);
	/* Writes the line of count N_now (the thread that found it due) */
	void	_write(uint64_t N_now, int64_t N_us);
public:
	/* A step of N_total units (of the plural S_unit, "variants"; NULL when
	 * the units are no count a user knows, such as operations); the clock
	 * starts here */
	cProgress(const char* S_func, const char* S_unit, uint64_t N_total);
	/* Clears the line if one was shown */
	~cProgress();
	cProgress(const cProgress&) = delete;
	cProgress& operator=(const cProgress&) = delete;
	/* N more units done (any thread) */
	void	add(uint64_t N) override;
	/* The count of units done, when the caller keeps it (any thread; a
	 * smaller count than the last one is ignored) */
	void	set(uint64_t N_now) override;
	/* A new total, for steps whose work is known better as they go */
	void	total(uint64_t N);
	/* Seconds since the start */
	double	elapsed() const;
	/* Formats the time left of a step at share R_f done after R_sec
	 * seconds into S_buf (64 bytes): "about 2 min. 10 sec. left"; empty
	 * below a share of 0.001 (no estimate yet) */
	static void	formatLeft(char* S_buf, double R_f, double R_sec);
};

/* Whether progress is written as whole lines: standard error is no
 * terminal and the run is not quiet */
bool	progressPlain();
/* Off a terminal: whether the counter S_text (the formatted text of a
 * message that ends in a carriage return, from the call site of format
 * S_fmt) is due as a line of its own, by the rules of the steps above with
 * the first "N/M" of the text as count and total; S_tail (N_tail bytes)
 * then gets " (24.7%, about 1 min. 2 sec. left)" when there is a total.
 * Any thread */
bool	progressCounterDue(const char* S_fmt, const char* S_text, char* S_tail, size_t N_tail);

} // namespace PRAXEL

#endif
