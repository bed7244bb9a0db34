// The output sink door (utils/outsink.h).
#include "utils/outsink.h"
#include "utils/message.h"

#include <atomic>

namespace PRAXEL {

// Forwards sink opening, the input check, table output and the emergency abandon to a table of
// function pointers held in one atomic pointer. setSinkHooks has to run first: opening, checking
// and table creation halt the program when a hook they need is null. Only the pointer is stored,
// so the hook table must stay alive as long as it is installed.
static std::atomic<const xSinkHooks*> Xp_sink(nullptr);

void setSinkHooks(const xSinkHooks* Xp)
{
	Xp_sink.store(Xp);
}

const xSinkHooks* sinkHooks()
{
	return Xp_sink.load();
}

/* The installed hooks; fatal without them */
static const xSinkHooks* installed(const char* S_func, const char* S_name)
{
	const xSinkHooks* Xp = Xp_sink.load();
	// Both pointers are checked whichever one the caller wants, so a table without Fp_table stops
	// openSink too.
	if (!Xp || !Xp->Fp_open || !Xp->Fp_table)
		utilHalt(S_func, "No output sink is installed to write [%s]: the program frame "
			"installs it at start-up", S_name ? S_name : "(null)");
	return Xp;
}

cSink* openSink(const char* S_name, char B_append, int X_kind)
{
	return installed("openSink", S_name)->Fp_open(S_name, B_append, X_kind, 0);
}

cSink* openSinkPath(const char* S_path, char B_append, int X_kind)
{
	return installed("openSinkPath", S_path)->Fp_open(S_path, B_append, X_kind, 1);
}

std::string sinkInputOf(const char* S_path, const char** Sp_opt)
{
	const xSinkHooks* Xp = Xp_sink.load();
	if (!Xp || !Xp->Fp_findInput)
		utilHalt("sinkInputOf", "No output sink is installed to check [%s]: the program frame "
			"installs it at start-up", S_path ? S_path : "(null)");
	return Xp->Fp_findInput(S_path, Sp_opt);
}

void abandonSinksSignalSafe()
{
	const xSinkHooks* Xp = Xp_sink.load();
	// A missing hook is skipped here and not fatal, so the call does nothing before installation.
	if (Xp && Xp->Fp_abandonSignalSafe) Xp->Fp_abandonSignalSafe();
}

cTable::cTable(const char* S_fn, const char* S_types, const char* S_desc, char B_variant,
	uint32_t N_sz, ...)
{
	const xSinkHooks* Xp = installed("cTable", S_fn);
	std::vector<std::string> Sa_names(N_sz);
	va_list H_args;
	va_start(H_args, N_sz);
	// The caller must pass at least N_sz C strings; fewer, or another type, is undefined
	// behaviour.
	for (uint32_t i = 0; i < N_sz; i++) Sa_names[i] = va_arg(H_args, const char*);
	va_end(H_args);
	Cp_tab = Xp->Fp_table(S_fn, S_types, S_desc, B_variant, Sa_names);
}

void cTable::write(uint32_t N_sz, ...)
{
	va_list H_args;
	va_start(H_args, N_sz);
	Cp_tab->writeList(N_sz, &H_args);
	va_end(H_args);
}

} // namespace PRAXEL
