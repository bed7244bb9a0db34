// Stopwatch: microsecond time of day, milliseconds as doubles.
#include "utils/timer.h"
#include <cmath>
#include <cstdio>
#include <sys/time.h>

namespace PRAXEL {

cTimer t;

// Shared by the calls to fmt(), so a returned text holds until the next one overwrites it.
static char S_fmtBuf[64];

void cTimer::start()
{
	struct timeval X_tv;
	gettimeofday(&X_tv, NULL);
	N_startSec	= X_tv.tv_sec;
	N_startUsec	= X_tv.tv_usec;
}

double cTimer::get()
{
	struct timeval X_tv;
	gettimeofday(&X_tv, NULL);
	N_stopSec	= X_tv.tv_sec;
	N_stopUsec	= X_tv.tv_usec;
	// The microsecond difference may be negative and then takes back part of the seconds: from 5 s
	// 900000 us to 6 s 100000 us gives 1000 - 800 = 200 ms.
	R_elapsed	= (double)(N_stopSec - N_startSec) * 1000.0 +
		(double)(N_stopUsec - N_startUsec) / 1000.0;
	return R_elapsed;
}

void cTimer::format(char* S_buf, double R_ms, bool B_blank)
{
	if (R_ms < 1000.0)
		snprintf(S_buf, 64, B_blank ? "%g msec." : "%gmsec.", R_ms);
	else if (R_ms < 60000.0)
		snprintf(S_buf, 64, B_blank ? "%g sec." : "%gsec.", R_ms / 1000.0);
	else {
		// Whole minutes come off first: 125000 ms gives 2, and the remaining 5000 ms print as 5
		// sec.
		int N_min = (int)floor(R_ms / 60000.0);
		snprintf(S_buf, 64, B_blank ? "%d min. %g sec." : "%dmin.%gsec.",
			N_min, (R_ms - 60000.0 * N_min) / 1000.0);
	}
}

char* cTimer::getReadable()
{
	format(S_readable, get(), false);
	return S_readable;
}

char* cTimer::fmt(double R_ms)
{
	format(S_fmtBuf, R_ms, true);
	return S_fmtBuf;
}

} // namespace PRAXEL
