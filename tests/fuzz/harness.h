// Shared part of the fuzz targets: runs one input in the fuzzer's process
// and turns the fatal-error path into a return.
//
// A malformed input must end in the fatal-error report (status 1 in the
// program).  Here the halt hook throws once the report is written; the
// harness catches it, releases what the fatal path holds (haltResume) and
// puts the option state back, so the next input starts as a fresh run.
// Console output is left to libFuzzer's -close_fd_mask (run.sh sets it):
// sanitizer reports still reach the fuzzer's own copy of stderr.
// Anything else (a sanitizer report, a signal, an exception of another kind,
// a hang) is a finding.  Objects of a halted run are abandoned, not freed:
// the program ends there, so leak checking belongs to inputs that complete.
#ifndef KORVAN_TESTS_FUZZ_HARNESS_H
#define KORVAN_TESTS_FUZZ_HARNESS_H

#include "global/common.h"
#include "global/option.h"

#include "output/exporter.h"

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

/* The lower layers get the frame's messages, pool and files before any
 * input, as the program's entry gives them */
inline const bool B_utilsConnected = [] {
	PRAXEL::connectUtils();
	return true;
}();

struct xHalted {};

inline void throwOnHalt() { throw xHalted(); }

inline void removeScratch();

/* Scratch folder of this process (inputs are written there; removed at
 * exit).  It lies in memory (/dev/shm) where the machine has it: every
 * input rewrites a file there, and on a disk each truncation waits for the
 * device */
inline const std::string& scratch()
{
	static std::string S_dir;
	if (S_dir.empty()) {
		const char* S_base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
		std::string S_tmpl = std::string(S_base) + "/korvan_fuzz.XXXXXX";
		if (!mkdtemp(&S_tmpl[0])) abort();
		S_dir = S_tmpl;
		atexit(removeScratch);
	}
	return S_dir;
}

inline void writeFile(const std::string& S_path, const uint8_t* Ba_data, size_t N_len)
{
	FILE* H = fopen(S_path.c_str(), "wb");
	if (!H) abort();
	if (N_len && fwrite(Ba_data, 1, N_len, H) != N_len) abort();
	fclose(H);
}

/* Removes what a run left in the scratch folder except the inputs (in.*):
 * a halted run's unfinished outputs stay, as the exporter's own halt hook
 * (which removes them) is replaced by the harness's */
inline void sweepScratch()
{
	DIR* H = opendir(scratch().c_str());
	if (!H) return;
	while (dirent* X = readdir(H)) {
		if (!strcmp(X->d_name, ".") || !strcmp(X->d_name, "..") || !strncmp(X->d_name, "in.", 3)) continue;
		unlink((scratch() + "/" + X->d_name).c_str());
	}
	closedir(H);
}

inline void removeScratch()
{
	DIR* H = opendir(scratch().c_str());
	if (!H) return;
	while (dirent* X = readdir(H))
		if (strcmp(X->d_name, ".") && strcmp(X->d_name, ".."))
			unlink((scratch() + "/" + X->d_name).c_str());
	closedir(H);
	rmdir(scratch().c_str());
}

/* The exporter installs its halt hook with its first file; one file is
 * written before any input so that the harness's hook comes after it */
inline void settleExporterHook()
{
	static bool B_done = false;
	if (B_done) return;
	B_done = true;
	delete PRAXEL::cExporter::summonPath((scratch() + "/o.settle").c_str());
	sweepScratch();
}

/* The option state before any parse: every input starts from it */
inline PRAXEL::cOption::xState& pristine()
{
	static PRAXEL::cOption::xState X_state = PRAXEL::OPTION()->save();
	return X_state;
}

/* Parses the arguments as the program's command line would */
inline void parseArgs(const std::vector<std::string>& Sv_args)
{
	/* the option object keeps pointers into the argument texts until the
	 * run ends (runGuarded clears it) */
	static std::vector<std::string> Sv;
	Sv.assign(1, "korvan");
	Sv.insert(Sv.end(), Sv_args.begin(), Sv_args.end());
	std::vector<char*> Sa_argv;
	for (std::string& S : Sv) Sa_argv.push_back(&S[0]);
	Sa_argv.push_back(NULL);
	PRAXEL::OPTION()->init((int)Sv.size(), Sa_argv.data());
}

/* A fixed command line, parsed once: a target whose arguments do not come
 * from the input starts each input from the parsed state instead of parsing
 * again (the parse is under test in the options-file target only) */
struct xBase {
	std::vector<std::string>	Sv_args;
	PRAXEL::cOption::xState		X_state;
	bool						B_set = false;
	uint32_t					N_since = 0;	/* inputs since the last parse */
};
inline xBase& base()
{
	static xBase X;
	return X;
}

inline void parseBase()
{
	xBase& X = base();
	PRAXEL::OPTION()->clear();
	PRAXEL::OPTION()->restore(pristine());
	PRAXEL::setHaltHook(throwOnHalt);
	try {
		parseArgs(X.Sv_args);
	} catch (const xHalted&) {
		fprintf(stderr, "the fixed command line of this target does not parse\n");
		abort();
	}
	X.X_state = PRAXEL::OPTION()->save();
	X.B_set = true;
	X.N_since = 0;
}

inline void setBaseArgs(const std::vector<std::string>& Sv_args)
{
	pristine();
	base().Sv_args = Sv_args;
	parseBase();
}

/* Puts the option state back for the next input: the parsed fixed command
 * line, or the state before any parse.  Texts a run assigned are kept by the
 * option object until clear(), so the fixed line is parsed again from a
 * cleared state now and then */
inline void resetOptions()
{
	xBase& X = base();
	if (!X.B_set) {
		PRAXEL::OPTION()->clear();
		PRAXEL::OPTION()->restore(pristine());
		return;
	}
	if (++X.N_since < 1024) PRAXEL::OPTION()->restore(X.X_state);
	else parseBase();
}

/* Runs one input; returns false when it ended in the fatal-error path */
inline bool runGuarded(const std::function<void()>& H_fn,
	const std::function<void()>& H_afterHalt = NULL)
{
	pristine();
	settleExporterHook();
	PRAXEL::setHaltHook(throwOnHalt);
	bool B_ok = true;
	try {
		H_fn();
	} catch (const xHalted&) {
		PRAXEL::haltResume();
		/* the exporter's own hook did not run: its list of unfinished
		 * files forgets the halted run's (their files go with the sweep) */
		PRAXEL::cExporter::abandonAll();
		if (H_afterHalt) H_afterHalt();
		B_ok = false;
	}
	resetOptions();
	sweepScratch();
	return B_ok;
}

} // namespace fuzz

#endif
