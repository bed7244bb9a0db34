// The explore shell (--explore): a small command shell on the final
// dataset, between the data step and the analyses (global/explore.cpp).
//
// Commands come from one table; several rows may share a name and are
// tried in turn until one accepts its arguments and succeeds.  Every
// command only prints (to the given output stream); none reads or writes a
// file.  Errors are shown after the command and never end the run; the
// shell ends at "exit" or at the end of its input.
#ifndef KORVAN_GLOBAL_EXPLORE_H
#define KORVAN_GLOBAL_EXPLORE_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cIO;
struct _xItrtCmdDef;

/* One parsed argument */
struct _xParam {
	int32_t		N_value;	/* for a 'p' argument */
	std::string	S_value;	/* for an 's' argument */
};

/* The data block the explore handlers receive */
struct _xItrtData_EXPL {
	cIO*							Cp_IO;
	std::map<std::string, uint32_t>	Xm_vrtIdx;	/* name -> 0-based position (last wins) */
	size_t							N_maxIID;
	size_t							N_maxVrtName;
	FILE*							H_out;		/* where command output goes */
};

typedef int (*fnItrtCmd)(const _xItrtCmdDef* Xp_def, std::vector<_xParam>& Xa_par,
	void* Vp_data);

/* One command row */
struct _xItrtCmdDef {
	char		S_name[64];
	char		S_argType[8];	/* p positive integer, s text without blanks */
	int32_t		N_id;
	fnItrtCmd	H_fn;			/* 0 on success */
	char		S_argHelp[256];	/* one description per argument, comma-separated */
	char		S_help[256];
};

/* Name of an argument type letter */
const char* getArgType(char C_type);

/* Runs the explore shell on the final dataset, reading commands from H_in
 * and printing to H_out (the prompt goes to standard error) */
void interactiveExplore(cIO* Cp_IO, FILE* H_in = stdin, FILE* H_out = stdout);
/* The command loop for any table; Vp_data's output stream is H_out */
void interactiveShell(const _xItrtCmdDef* Xa_cmd, size_t N_cmd, void* Vp_data,
	FILE* H_in, FILE* H_out);
/* Reads the row's arguments from the argument text (NULL: none given) */
bool extractArgs(const char* S_args, const _xItrtCmdDef* Xp_def, std::vector<_xParam>& Xa_par);

/* Error state of the shell */
void itrtSetError(int N_level, const char* S_fmt, ...) __attribute__((format(printf, 2, 3)));
void itrtClearError();
const char* itrtGetError();
void itrtSysErr(const char* S_fmt, ...) __attribute__((format(printf, 1, 2)));
void itrtMsg(const char* S_fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace PRAXEL

#endif
