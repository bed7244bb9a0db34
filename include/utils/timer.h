// Wall-clock stopwatch with short readable forms of the elapsed time.
//
// A stopwatch measures from its last start(); every reading (get,
// getReadable) measures from that same start.  The run's own stopwatch `t`
// is started first thing in main() and read by every fatal-error report.
#ifndef KORVAN_UTILS_TIMER_H
#define KORVAN_UTILS_TIMER_H

#include <cstdint>

namespace PRAXEL {

class cTimer
{
	char	S_readable[256];
	int64_t	N_startSec, N_startUsec;
	int64_t	N_stopSec, N_stopUsec;
	double	R_elapsed;
public:
	/* Records the current time of day as the start */
	void		start();
	/* Elapsed milliseconds since start() */
	double		get();
	/* As get(), formatted: "%gmsec.", "%gsec." or "%dmin.%gsec." */
	char*		getReadable();
	/* Formats the given milliseconds into one process-wide buffer
	 * ("%g msec.", "%g sec.", "%d min. %g sec."); main thread only */
	static char* fmt(double R_ms);
	/* Formats R_ms into S_buf (at least 64 bytes) in the readable form,
	 * with or without blanks before the units */
	static void	format(char* S_buf, double R_ms, bool B_blank);
};

/* The run's stopwatch */
extern cTimer t;

} // namespace PRAXEL

#endif
