// Progress line of a long step (global/progress.h).
#include "global/progress.h"
#include "global/common.h"
#include "global/worker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <time.h>
#include <unistd.h>

namespace PRAXEL {

/* The step whose line is shown */
static std::atomic<cProgress*> Cp_current(nullptr);

static const int64_t N_firstUs = 1000000;	/* nothing in the first second */
static const int64_t N_everyUs = 250000;	/* then at most four lines a second */
static const int64_t N_plainUs = 60000000;	/* a plain line at least every minute */
static const uint64_t N_NEVER = ~(uint64_t)0;

static int64_t nowUs()
{
	struct timespec X_ts;
	clock_gettime(CLOCK_MONOTONIC, &X_ts);
	return (int64_t)X_ts.tv_sec * 1000000 + X_ts.tv_nsec / 1000;
}

/* Standard error is a terminal: the line is rewritten in place */
static bool onTerminal()
{
	static const bool B_tty = isatty(2) != 0;
	return B_tty;
}

bool progressPlain()
{
	return !onTerminal() && !isQuiet();
}

/* The count at which the share done reaches the next tenth after N_now */
static uint64_t nextTenth(uint64_t N_now, uint64_t N_total)
{
	if (!N_total) return N_NEVER;
	uint64_t N_t = (uint64_t)((long double)N_now * 10 / (long double)N_total) + 1;
	if (N_t >= 10) return N_NEVER;
	uint64_t N_at = (uint64_t)ceill((long double)N_total * (long double)N_t / 10);
	return N_at > N_now ? N_at : N_now + 1;
}

cProgress::cProgress(const char* S_f, const char* S_u, uint64_t N_t) :
	S_func(S_f), S_unit(S_u), N_total(N_t), N_done(0), N_nextUs(0), N_nextCnt(N_NEVER), N_startUs(nowUs()),
	B_shown(false), B_active(false), B_plain(false), B_printing(false), Cp_outer(NULL)
{
	/* a step begun inside a pool job (many may run at once) counts but
	 * never shows: only steps the main thread begins take the line */
	B_active = !WORKER()->running();
	B_plain = !onTerminal();
	if (B_plain) {
		/* a line at each tenth done (after the first second) and at
		 * least once a minute */
		N_nextUs.store(N_startUs + N_plainUs, std::memory_order_relaxed);
		N_nextCnt.store(nextTenth(0, N_total), std::memory_order_relaxed);
	} else
		N_nextUs.store(N_startUs + N_firstUs, std::memory_order_relaxed);
	if (B_active) Cp_outer = Cp_current.exchange(this);
}

cProgress::~cProgress()
{
	if (!B_active) return;
	cProgress* Cp_me = this;
	Cp_current.compare_exchange_strong(Cp_me, Cp_outer);
	if (B_shown && !B_plain) __log(L_STDERR, "\r\033[K");
}

void cProgress::total(uint64_t N)
{
	N_total = N;
	if (B_plain) N_nextCnt.store(nextTenth(N_done.load(std::memory_order_relaxed), N), std::memory_order_relaxed);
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

/* Whether a line is due: on a terminal when its time has come, elsewhere
 * also when the count reached the next tenth after the first second */
bool cProgress::_due(uint64_t N_now, int64_t N_us) const
{
	if (N_us >= N_nextUs.load(std::memory_order_relaxed)) return true;
	return N_now >= N_nextCnt.load(std::memory_order_relaxed) && N_us >= N_startUs + N_firstUs;
}

void cProgress::_show(uint64_t N_now, int64_t N_us)
{
	if (Cp_current.load(std::memory_order_relaxed) != this || isQuiet()) return;
	if (!B_plain) {
		int64_t N_due = N_nextUs.load(std::memory_order_relaxed);
		if (N_us < N_due) return;
		/* one thread writes the line that is due */
		if (!N_nextUs.compare_exchange_strong(N_due, N_us + N_everyUs)) return;
	} else {
		/* one thread writes the line that is due, then sets the next
		 * tenth and minute from the count it wrote */
		bool B_free = false;
		if (!B_printing.compare_exchange_strong(B_free, true)) return;
		if (_due(N_now, N_us)) {
			N_nextUs.store(N_us + N_plainUs, std::memory_order_relaxed);
			N_nextCnt.store(nextTenth(N_now, N_total), std::memory_order_relaxed);
			_write(N_now, N_us);
		}
		B_printing.store(false);
		return;
	}
	_write(N_now, N_us);
}

void cProgress::_write(uint64_t N_now, int64_t N_us)
{
	if (!N_total || N_now >= N_total) return;
	double R_f = (double)N_now / (double)N_total;
	char S_left[64];
	formatLeft(S_left, R_f, (double)(N_us - N_startUs) / 1e6);
	if (!B_plain) B_shown = true;
	/* a terminal's line is rewritten in place; a file or a pipe gets
	 * whole lines, with no carriage return */
	const char* S_head = B_plain ? "" : "\r";
	const char* S_end = B_plain ? "\n" : "\033[K";
	if (S_unit)
		__log(L_STDERR, "%s[%s] %llu/%llu %s (%.1f%%)%s%s%s", S_head, S_func, (unsigned long long)N_now,
			(unsigned long long)N_total, S_unit, 100.0 * R_f, S_left[0] ? ", " : "", S_left, S_end);
	else
		__log(L_STDERR, "%s[%s] %.1f%% done%s%s%s", S_head, S_func, 100.0 * R_f, S_left[0] ? ", " : "",
			S_left, S_end);
}

void cProgress::add(uint64_t N)
{
	uint64_t N_now = N_done.fetch_add(N, std::memory_order_relaxed) + N;
	int64_t N_us = nowUs();
	if (_due(N_now, N_us)) _show(N_now, N_us);
}

void cProgress::set(uint64_t N_now)
{
	uint64_t N_old = N_done.load(std::memory_order_relaxed);
	while (N_now > N_old && !N_done.compare_exchange_weak(N_old, N_now, std::memory_order_relaxed)) {}
	int64_t N_us = nowUs();
	uint64_t N_cur = N_done.load(std::memory_order_relaxed);
	if (_due(N_cur, N_us)) _show(N_cur, N_us);
}

/*
 * Counters: messages that end in a carriage return ("[300/1000] variants
 * exported...\r") are rewritten in place on a terminal.  Elsewhere each
 * call site's counter (its format) is paced like a step: a plain line when
 * its count reaches the next tenth of its total, after its first second,
 * or a minute after its last line; a counter with no total ("%d entries
 * loaded\r") only by the minute.  The count and total are the first
 * "N/M" of the text.  A call site's counter starts again when its total
 * changes or its count falls below half the highest one (the loop runs
 * once more).
 */
namespace {

struct xCounterSlot {
	const char*	S_fmt;
	uint64_t	N_total;
	uint64_t	N_last;
	uint64_t	N_next;		/* count of the next line, N_NEVER without a total */
	int64_t		N_startUs;
	int64_t		N_lastUs;
	int64_t		N_usedUs;	/* for the slot's reuse: the oldest goes */
};

std::mutex		M_counter;
xCounterSlot	Xa_counter[8];

/* The first "N/M" of a text (digits on both sides of the slash) */
bool countAndTotal(const char* S_text, uint64_t* Np_n, uint64_t* Np_m)
{
	for (const char* p = strchr(S_text, '/'); p; p = strchr(p + 1, '/')) {
		if (p == S_text || p[-1] < '0' || p[-1] > '9' || p[1] < '0' || p[1] > '9') continue;
		const char* q = p;
		while (q > S_text && q[-1] >= '0' && q[-1] <= '9') q--;
		*Np_n = strtoull(q, NULL, 10);
		*Np_m = strtoull(p + 1, NULL, 10);
		return true;
	}
	return false;
}

} // namespace

bool progressCounterDue(const char* S_fmt, const char* S_text, char* S_tail, size_t N_tail)
{
	S_tail[0] = '\0';
	uint64_t n = 0, m = 0;
	bool B_total = countAndTotal(S_text, &n, &m) && m > 0;
	int64_t N_us = nowUs();
	std::unique_lock<std::mutex> X_lock(M_counter, std::try_to_lock);
	/* another thread's counter is being paced: this one waits its turn */
	if (!X_lock.owns_lock()) return false;
	xCounterSlot* Xp = NULL;
	for (xCounterSlot& X : Xa_counter)
		if (X.S_fmt == S_fmt) { Xp = &X; break; }
	/* a count far below the last one is the loop run again; counts that
	 * threads read of each other's counters may step back a little */
	bool B_new = !Xp || (B_total ? m != Xp->N_total || n < Xp->N_last / 2 : Xp->N_total != 0);
	if (!Xp) {
		Xp = &Xa_counter[0];
		for (xCounterSlot& X : Xa_counter)
			if (!X.S_fmt || X.N_usedUs < Xp->N_usedUs) Xp = &X;
	}
	Xp->N_usedUs = N_us;
	if (B_new) {
		*Xp = { S_fmt, B_total ? m : 0, n, B_total ? nextTenth(n, m) : N_NEVER, N_us, N_us, N_us };
		return false;
	}
	if (n > Xp->N_last) Xp->N_last = n;
	bool B_due = N_us >= Xp->N_lastUs + N_plainUs ||
		(B_total && n >= Xp->N_next && n < m && N_us >= Xp->N_startUs + N_firstUs);
	if (!B_due) return false;
	Xp->N_lastUs = N_us;
	if (B_total) {
		Xp->N_next = nextTenth(n, m);
		double R_f = (double)n / (double)m;
		char S_left[64];
		cProgress::formatLeft(S_left, R_f, (double)(N_us - Xp->N_startUs) / 1e6);
		snprintf(S_tail, N_tail, " (%.1f%%%s%s)", 100.0 * R_f, S_left[0] ? ", " : "", S_left);
	}
	return true;
}

} // namespace PRAXEL
