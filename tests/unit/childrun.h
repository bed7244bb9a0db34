// Runs a piece of code in a forked child process and collects what it
// writes to standard error and its exit status.  The option object is a
// process-wide singleton that parses once, so every parse under test runs in
// a child of its own; the test binary itself never parses.
#ifndef KORVAN_TESTS_CHILDRUN_H
#define KORVAN_TESTS_CHILDRUN_H

#include "global/option.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct xChildResult {
	int			N_status;	/* exit status, or -1 when killed by a signal */
	std::string	S_err;		/* standard error, colour codes removed */
};

inline std::string stripColour(const std::string& S_in)
{
	std::string S_out;
	for (size_t i = 0; i < S_in.size(); i++) {
		if (S_in[i] == '\033' && i + 1 < S_in.size() && S_in[i + 1] == '[') {
			i += 2;
			while (i < S_in.size() && S_in[i] != 'm') i++;
			continue;
		}
		S_out += S_in[i];
	}
	return S_out;
}

/* Runs H_fn in a child; the child exits with 0 when H_fn returns */
inline xChildResult runChild(const std::function<void()>& H_fn)
{
	int Na_pipe[2];
	xChildResult X_res = { -1, "" };
	if (pipe(Na_pipe) != 0) return X_res;
	fflush(stdout);
	fflush(stderr);
	pid_t N_pid = fork();
	if (N_pid == 0) {
		close(Na_pipe[0]);
		dup2(Na_pipe[1], 2);
		close(Na_pipe[1]);
		H_fn();
		fflush(stderr);
		fflush(stdout);
		_exit(0);
	}
	close(Na_pipe[1]);
	char S_buf[4096];
	ssize_t N_r;
	while ((N_r = read(Na_pipe[0], S_buf, sizeof(S_buf))) > 0)
		X_res.S_err.append(S_buf, (size_t)N_r);
	close(Na_pipe[0]);
	int N_wait = 0;
	waitpid(N_pid, &N_wait, 0);
	X_res.N_status = WIFEXITED(N_wait) ? WEXITSTATUS(N_wait) : -1;
	X_res.S_err = stripColour(X_res.S_err);
	return X_res;
}

/* A scratch folder for the files of one test (a run's --out prefix goes
 * there, never into the working folder); removed with its content when the
 * object goes */
struct xScratch {
	std::string	S_dir;
	xScratch()
	{
		const char* S_base = getenv("TEST_TMPDIR");
		std::string S_tmpl = std::string(S_base && S_base[0] ? S_base : "/tmp/") + "korvan_scratchXXXXXX";
		if (mkdtemp(&S_tmpl[0])) S_dir = S_tmpl;
	}
	~xScratch()
	{
		if (S_dir.empty()) return;
		std::string S_cmd = "rm -rf '" + S_dir + "'";
		if (system(S_cmd.c_str())) {}
	}
	/* The output prefix inside the folder */
	std::string prefix() const { return S_dir + "/res"; }
};

/* Parses "korvan", the leading arguments and the given ones on the option
 * singleton (run it in a child: the singleton parses once per process) */
inline void parseKorvanArgs(const std::vector<std::string>& Sv_lead,
	const std::vector<std::string>& Sv_args)
{
	/* The option object keeps pointers into the argument texts */
	static std::vector<std::string> Sv_keep;
	Sv_keep = { "/opt/x/korvan" };
	Sv_keep.insert(Sv_keep.end(), Sv_lead.begin(), Sv_lead.end());
	Sv_keep.insert(Sv_keep.end(), Sv_args.begin(), Sv_args.end());
	std::vector<char*> Sa_argv;
	for (std::string& S : Sv_keep) Sa_argv.push_back(&S[0]);
	Sa_argv.push_back(NULL);
	PRAXEL::OPTION()->init((int)Sv_keep.size(), Sa_argv.data());
}

#endif
