// Progress line of a long step (global/progress.h).
#include "global/progress.h"
#include "global/common.h"
#include "global/worker.h"

#include <cmath>
#include <cstdio>
#include <time.h>
#include <unistd.h>

namespace PRAXEL {

/* The step whose line is shown */
static std::atomic<cProgress*> Cp_current(nullptr);

static const int64_t N_firstUs = 1000000;	/* nothing in the first second */
static const int64_t N_everyUs = 250000;	/* then at most four lines a second */

static int64_t nowUs()
{
	struct timespec X_ts;
	clock_gettime(CLOCK_MONOTONIC, &X_ts);
	return (int64_t)X_ts.tv_sec * 1000000 + X_ts.tv_nsec / 1000;
}

/* Standard error is a terminal and the run is not quiet */
static bool lineWanted()
{
	static const bool B_tty = isatty(2) != 0;
	return B_tty && !isQuiet();
}

cProgress::cProgress(const char* S_f, const char* S_u, uint64_t N_t) :
	S_func(S_f), S_unit(S_u), N_total(N_t), N_done(0), N_nextUs(0), N_startUs(nowUs()),
	B_shown(false), B_active(false), Cp_outer(NULL)
{
	N_nextUs.store(N_startUs + N_firstUs, std::memory_order_relaxed);
	/* a step begun inside a pool job (many may run at once) counts but
	 * never shows: only steps the main thread begins take the line */
	B_active = !WORKER()->running();
	if (B_active) Cp_outer = Cp_current.exchange(this);
}

cProgress::~cProgress()
{
	if (!B_active) return;
	cProgress* Cp_me = this;
	Cp_current.compare_exchange_strong(Cp_me, Cp_outer);
	if (B_shown) __log(L_STDERR, "\r\033[K");
}

double cProgress::elapsed() const
{
	return (double)(nowUs() - N_startUs) / 1e6;
}

void cProgress::formatLeft(char* S_buf, double R_f, double R_sec)
{
	S_buf[0] = '\0';
	if (!(R_f >= 0.001) || !(R_sec >= 0.0)) return;
	double R_left = R_f >= 1.0 ? 0.0 : R_sec * (1.0 - R_f) / R_f;
	/* whole seconds; minutes and hours once they count */
	int64_t N_s = (int64_t)llround(R_left);
	if (N_s >= 3600)
		snprintf(S_buf, 64, "about %d h %d min. left", (int)(N_s / 3600), (int)(N_s % 3600 / 60));
	else if (N_s >= 60)
		snprintf(S_buf, 64, "about %d min. %d sec. left", (int)(N_s / 60), (int)(N_s % 60));
	else
		snprintf(S_buf, 64, "about %d sec. left", (int)N_s);
}

void cProgress::_show(uint64_t N_now, int64_t N_us)
{
	if (Cp_current.load(std::memory_order_relaxed) != this || !lineWanted()) return;
	int64_t N_due = N_nextUs.load(std::memory_order_relaxed);
	if (N_us < N_due) return;
	/* one thread writes the line that is due */
	if (!N_nextUs.compare_exchange_strong(N_due, N_us + N_everyUs)) return;
	if (!N_total || N_now >= N_total) return;
	double R_f = (double)N_now / (double)N_total;
	char S_left[64];
	formatLeft(S_left, R_f, (double)(N_us - N_startUs) / 1e6);
	B_shown = true;
	if (S_unit)
		__log(L_STDERR, "\r[%s] %llu/%llu %s (%.1f%%)%s%s\033[K", S_func, (unsigned long long)N_now,
			(unsigned long long)N_total, S_unit, 100.0 * R_f, S_left[0] ? ", " : "", S_left);
	else
		__log(L_STDERR, "\r[%s] %.1f%% done%s%s\033[K", S_func, 100.0 * R_f, S_left[0] ? ", " : "",
			S_left);
}

void cProgress::add(uint64_t N)
{
	uint64_t N_now = N_done.fetch_add(N, std::memory_order_relaxed) + N;
	int64_t N_us = nowUs();
	if (N_us >= N_nextUs.load(std::memory_order_relaxed)) _show(N_now, N_us);
}

void cProgress::set(uint64_t N_now)
{
	uint64_t N_old = N_done.load(std::memory_order_relaxed);
	while (N_now > N_old && !N_done.compare_exchange_weak(N_old, N_now, std::memory_order_relaxed)) {}
	int64_t N_us = nowUs();
	if (N_us >= N_nextUs.load(std::memory_order_relaxed))
		_show(N_done.load(std::memory_order_relaxed), N_us);
}

} // namespace PRAXEL
