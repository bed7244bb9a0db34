// Messages and fatal errors of the lower layers (utils/message.h): each
// routine hands its text to the hook the frame installed, or to the plain
// default when there is none.
#include "utils/message.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace PRAXEL {

static std::atomic<const xMessageHooks*> Xp_hooks(nullptr);

void setMessageHooks(const xMessageHooks* Xp)
{
	Xp_hooks.store(Xp);
}

/* Default of a message: notices and warnings on standard error */
static int sayPlain(_xMsgKind X_kind, const char* S_func, const char* S_fmt, va_list H_args)
{
	if (X_kind == MSG_VERBOSE) return 0;
	if (S_func) fprintf(stderr, "[%s] ", S_func);
	if (X_kind == MSG_WARNING) fprintf(stderr, "[WARNING] ");
	else if (X_kind == MSG_OUTPUT) fprintf(stderr, "[OUTPUT] ");
	return vfprintf(stderr, S_fmt, H_args);
}

static int say(_xMsgKind X_kind, char B_log, const char* S_func, const char* S_fmt,
	va_list H_args)
{
	const xMessageHooks* Xp = Xp_hooks.load();
	if (Xp && Xp->Fp_say) return Xp->Fp_say(X_kind, B_log, S_func, S_fmt, H_args);
	return sayPlain(X_kind, S_func, S_fmt, H_args);
}

int utilNotice(char B_log, const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = say(MSG_NOTICE, B_log, S_func, S_fmt, H_args);
	va_end(H_args);
	return N_ret;
}

int utilVerbose(char B_log, const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = say(MSG_VERBOSE, B_log, S_func, S_fmt, H_args);
	va_end(H_args);
	return N_ret;
}

int utilWarn(const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = say(MSG_WARNING, 1, S_func, S_fmt, H_args);
	va_end(H_args);
	return N_ret;
}

int utilOutput(const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	int N_ret = say(MSG_OUTPUT, 1, S_func, S_fmt, H_args);
	va_end(H_args);
	return N_ret;
}

/* The end of every fatal path: a hook that returned, or the default */
[[noreturn]] static void haltEnd()
{
	fflush(NULL);
	_exit(1);
}

void utilHalt(const char* S_func, const char* S_fmt, ...)
{
	va_list H_args;
	va_start(H_args, S_fmt);
	const xMessageHooks* Xp = Xp_hooks.load();
	if (Xp && Xp->Fp_halt) Xp->Fp_halt(S_func, S_fmt, H_args);
	else {
		fprintf(stderr, " *** HALTED in [%s]\n", S_func ? S_func : "");
		vfprintf(stderr, S_fmt ? S_fmt : "", H_args);
		fputc('\n', stderr);
	}
	va_end(H_args);
	haltEnd();
}

void utilHaltFormat(const char* S_func, int N_code, ...)
{
	va_list H_args;
	va_start(H_args, N_code);
	const xMessageHooks* Xp = Xp_hooks.load();
	if (Xp && Xp->Fp_haltFormat) Xp->Fp_haltFormat(S_func, N_code, H_args);
	else fprintf(stderr, " *** HALTED in [%s], error code [%d]\n", S_func ? S_func : "", N_code);
	va_end(H_args);
	haltEnd();
}

const char* srcName(const char* S_file)
{
	static thread_local char S_name[256];
	const char* Sp_dot = strrchr(S_file, '.');
	size_t N_len = Sp_dot ? (size_t)(Sp_dot - S_file) : strlen(S_file);
	if (N_len >= sizeof(S_name)) N_len = sizeof(S_name) - 1;
	memcpy(S_name, S_file, N_len);
	S_name[N_len] = '\0';
	return S_name;
}

} // namespace PRAXEL
