// The run's stages: start-up, dataset set-up, release and wrap-up, and the
// crash handlers.  These are global functions (outside the namespace).
#ifndef KORVAN_GLOBAL_KORVAN_H
#define KORVAN_GLOBAL_KORVAN_H

#include <csignal>

namespace PRAXEL {
class cIO;
class cTimer;
/* 1 when the processor reports SSSE3 (left 0 under --nosysfeat) */
extern unsigned char G;
/* Folder of the running executable, ending with '/' */
extern char S_exePath[512];
}

void			qzInit(int N_argc, char* Sa_argv[]);
PRAXEL::cIO*	qzInitData();
void			qzUninit(PRAXEL::cIO* Cp_IO);
void			qzWrapup(PRAXEL::cTimer& t);
void			handler(int N_sig, siginfo_t* Xp_info, void* Vp_ctx);
void			handler2(int N_sig, siginfo_t* Xp_info, void* Vp_ctx);
void			SignalHandler(int N_sig);
void			SignalHandler2(int N_sig);
int				checkSIMD();
/* Makes a failed operator new stop the run through the fatal-error routine
 * (error 40) instead of throwing std::bad_alloc; korvanMain installs it */
void			installNewHandler();
/* The whole run as main() performs it; returns the exit status */
int				korvanMain(int N_argc, char* Sa_argv[]);

#endif
