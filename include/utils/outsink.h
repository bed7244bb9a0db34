// The output sink door: how the layers above utils/ that are not the
// writers themselves (the frame's tables, the readers' lists) open the
// files they write.
//
// The sinks live with the writers (output/exporter.h, cExporter, and the
// typed tables of output/tableexport.h); the program frame installs the
// hooks that make them (setSinkHooks, at start-up: connectUtils() of
// global/common.h).  A sink opened here is the writers' own, with every
// rule of theirs: named by the output prefix, a dot and a name (or by a
// whole path), written under a temporary name that becomes the final one
// only when the sink is deleted complete, refused when it names one of
// the run's inputs, and never silently short.
//
// Opening a file before the hooks are installed is a fatal error naming
// the file: no layer writes a file behind the frame's back.
#ifndef KORVAN_UTILS_OUTSINK_H
#define KORVAN_UTILS_OUTSINK_H

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/base.h"
#include "utils/host.h"

namespace PRAXEL {

/* Kinds of sink; the numbers are the writers' (output/exporter.h) */
typedef enum _xSinkKind {
	SINK_DEFAULT	= 0,	/* gzip under --gz, else plain text */
	SINK_TEXT		= 1,	/* plain text */
	SINK_BINARY		= 2,	/* plain binary */
	SINK_GZIP		= 3,	/* gzip, whatever --gz says */
} _xSinkKind;

/* A typed result table being written (the typed tables of the writers:
 * tab-separated, CSV, XML or JSON by --outformat); the file gets its name
 * when the table is deleted */
class cTableSink
{
public:
	virtual ~cTableSink() {}
	/* One whole record: N values, one per column, taken from *Hp_args */
	virtual void	writeList(uint32_t N_sz, va_list* Hp_args) = 0;
};

/* The frame's side: a new sink the caller owns, for prefix.S_name (with
 * B_path, S_name is the whole path), truncated unless B_append; a new
 * typed table (file name, type letters, description, variant flag,
 * column names); the run's input that a path names (see sinkInputOf); the
 * removal of every unfinished temporary file (async-signal-safe) */
struct xSinkHooks {
	cSink*		(*Fp_open)(const char* S_name, char B_append, int X_kind, char B_path);
	cTableSink*	(*Fp_table)(const char* S_fn, const char* S_types, const char* S_desc,
					char B_variant, const std::vector<std::string>& Sa_names);
	std::string	(*Fp_findInput)(const char* S_path, const char** Sp_opt);
	void		(*Fp_abandonSignalSafe)();
};
/* Installs the hooks (kept by pointer); NULL uninstalls them */
void		setSinkHooks(const xSinkHooks* Xp_hooks);
/* The hooks installed, NULL when none */
const xSinkHooks*	sinkHooks();

/* A new sink for prefix.S_name; fatal without a frame */
cSink*		openSink(const char* S_name, char B_append = 0, int X_kind = SINK_DEFAULT);
/* The same for a file named by its whole path (no output prefix) */
cSink*		openSinkPath(const char* S_path, char B_append = 0, int X_kind = SINK_TEXT);

/* The input of this run that S_path names, "" when none: a file the run
 * read, or the file named by a text option (*Sp_opt then the option's long
 * name, NULL otherwise); every file a sink writes is checked so.  Fatal
 * without a frame */
std::string	sinkInputOf(const char* S_path, const char** Sp_opt);
/* Removes every unfinished temporary file of the sinks of this process,
 * with async-signal-safe calls only (for the signal handlers); nothing
 * without a frame, which has made no sink */
void		abandonSinksSignalSafe();

/* A typed table opened through the door for the lifetime of the object:
 * file name, type letters, description (may be NULL), variant flag, count
 * n, then n column names (const char*) */
class cTable
{
	cTableSink*	Cp_tab;
public:
	cTable(const char* S_fn, const char* S_types, const char* S_desc, char B_variant,
		uint32_t N_sz, ...);
	~cTable() { delete Cp_tab; }
	cTable(const cTable&) = delete;
	cTable& operator=(const cTable&) = delete;
	/* One whole record: N values, one per column */
	void		write(uint32_t N_sz, ...);
};

} // namespace PRAXEL

#endif
