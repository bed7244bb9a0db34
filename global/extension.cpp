// Points of contact with code outside the program: extensions named by
// --ext, the (empty) R connection, the plotting hooks and the R script
// runner.
//
// An extension is a shared object whose own initialisation code is its
// whole effect: it is loaded, its constructors run, and it is closed again;
// no symbol is looked up in it.  Only a name given on the command line
// reaches this file (the option parser passes over --ext in configuration
// and --runas files).  A name without a slash is taken as a file in the
// current folder, never searched for along the library path, so the object
// loaded is exactly the file the user named.  An element may carry a
// bracketed option part ("x.so[a=1]"); it names no file and is not part of
// the path.
//
// The R connection and the three plotting hooks do nothing: they keep their
// places in the interfaces.  launchR runs Rscript directly (no command
// interpreter sees the script path) and discards its output.
#include "global/analysis.h"
#include "global/common.h"
#include "global/extension.h"
#include "global/option.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace PRAXEL {

/* The path part of one --ext element */
std::string extensionPath(const char* S_elem)
{
	std::string S_path(S_elem);
	size_t N_open = S_path.find('[');
	if (N_open != std::string::npos && S_path.back() == ']')
		S_path.erase(N_open);
	/* dlopen searches the library path for a bare name: anchor it here */
	if (!S_path.empty() && S_path.find('/') == std::string::npos)
		S_path = "./" + S_path;
	return S_path;
}

void doKORVANext(const char* S_path)
{
	std::string S_file = extensionPath(S_path);
	void* Hp_lib = S_file.empty() ? NULL : dlopen(S_file.c_str(), RTLD_LAZY | RTLD_LOCAL);
	if (!Hp_lib) {
		const char* S_why = dlerror();
		if (S_why) LOGnote("doKORVANext", "%s\n", S_why);
		__halt("doKORVANext", "External load failed [%s]", S_path);
	}
	dlclose(Hp_lib);
}

/*
 * The R connection placeholder
 */

cRconn X_R;

cRconn* R()
{
	return &X_R;
}

/*
 * Plotting hooks: empty
 */

void qqVariant(const char* S_title, const char* S_name, double** Ra_pv, cIO* Cp_IO)
{
	(void)S_title; (void)S_name; (void)Ra_pv; (void)Cp_IO;
}

void mhtVariant(const char* S_title, const char* S_name, double** Ra_pv, int** Na_pos,
	cIO* Cp_IO)
{
	(void)S_title; (void)S_name; (void)Ra_pv; (void)Na_pos; (void)Cp_IO;
}

void hist(const char* S_title, const char* S_xlab, const char* S_ylab, const double* Ra_val,
	unsigned int N_val)
{
	(void)S_title; (void)S_xlab; (void)S_ylab; (void)Ra_val; (void)N_val;
}

/*
 * The R script runner
 */

void launchR(const char* S_script)
{
	/* Rscript in the --rpath folder, or found on PATH without one */
	std::string S_prog = "Rscript";
	const char* S_rpath = OPTION()->isAssigned("rpath") ? OPT_STRING(rpath) : NULL;
	if (S_rpath && S_rpath[0]) {
		S_prog = S_rpath;
		if (S_prog.back() != '/') S_prog += '/';
		S_prog += "Rscript";
	}

	int Na_pipe[2];
	if (pipe(Na_pipe) != 0) {
		fprintf(stderr, "Failed to launch %s\n", strerror(errno));
		__halt("launchR", "See above error message");
	}
	posix_spawn_file_actions_t X_act;
	posix_spawn_file_actions_init(&X_act);
	posix_spawn_file_actions_addclose(&X_act, Na_pipe[0]);
	posix_spawn_file_actions_adddup2(&X_act, Na_pipe[1], 1);
	posix_spawn_file_actions_addclose(&X_act, Na_pipe[1]);
	char* Sa_argv[] = { (char*)S_prog.c_str(), (char*)S_script, NULL };
	pid_t N_pid = 0;
	int N_err = S_rpath && S_rpath[0]
		? posix_spawn(&N_pid, S_prog.c_str(), &X_act, NULL, Sa_argv, environ)
		: posix_spawnp(&N_pid, S_prog.c_str(), &X_act, NULL, Sa_argv, environ);
	posix_spawn_file_actions_destroy(&X_act);
	close(Na_pipe[1]);
	if (N_err) {
		close(Na_pipe[0]);
		fprintf(stderr, "Failed to launch %s\n", strerror(N_err));
		__halt("launchR", "See above error message");
	}

	/* Read and discard what it prints */
	FILE* Hp_out = fdopen(Na_pipe[0], "r");
	char S_line[512];
	if (Hp_out) {
		while (fgets(S_line, sizeof(S_line), Hp_out)) {}
		fclose(Hp_out);
	} else
		close(Na_pipe[0]);

	int N_wait = 0;
	while (waitpid(N_pid, &N_wait, 0) < 0 && errno == EINTR) {}
	/* A program that could not be executed ends with status 127 */
	int N_rc = WIFEXITED(N_wait) ? WEXITSTATUS(N_wait) : 128 + WTERMSIG(N_wait);
	if (N_rc == 127 && WIFEXITED(N_wait)) {
		fprintf(stderr, "Failed to launch %s\n", strerror(ENOENT));
		__halt("launchR", "See above error message");
	}
	if (N_rc) __halt("launchR", "An error from R [Return code : %d]", N_rc);
}

} // namespace PRAXEL
