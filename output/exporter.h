// Output sinks: one open file named by the output prefix, a dot and a name.
// A sink is the cSink of the lower layers (utils/host.h): their writers
// fill the sinks the callers open.
//
// A sink is plain text, plain binary or gzip-compressed; cExporter::summon()
// picks the kind by number (kind 0 follows --gz).  No extension is added for
// the gzip kind: the name alone decides the file name.  Writes are buffered
// and appended in call order; a failed write or close is a fatal error, so
// a result file is never silently short.  A sink takes no lock: one thread
// writes to it at a time.
//
// Data safety, for every sink:
//  - a path that names one of the run's input files (same device and inode,
//    through any link or spelling) is refused before anything is opened;
//  - the data go to a temporary file beside the final one ("<name>.tmp.<pid>
//    .<n>", created exclusively) that is renamed over the final name only
//    when the sink is closed without error (deleting the sink, or open() of
//    the next file).  A killed run therefore leaves at most a temporary
//    file, never a half-written file under a final name;
//  - a fatal error removes every unfinished temporary file of the process
//    (the fatal path calls the sinks' hook); nothing is renamed then; so
//    do SIGTERM, SIGINT, SIGHUP and a crash (the handlers of the program
//    frame); a signal that cannot be caught (SIGKILL) or that keeps its
//    default action (SIGXFSZ of a file-size limit) can leave one behind;
//  - an appending sink copies the existing file into its temporary file and
//    appends there, so the old content survives a failed or killed run;
//  - a path that exists and is no regular file (a device, a FIFO, or a link
//    to one) is written in place: there is nothing to rename over.
#ifndef KORVAN_OUTPUT_EXPORTER_H
#define KORVAN_OUTPUT_EXPORTER_H

#include "global/common.h"
#include "utils/host.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

namespace PRAXEL {

class cIO;

/* Kind numbers of cExporter::summon() */
typedef enum _xExportType {
	EXPORT_DEFAULT	= 0,	/* gzip under --gz, else plain text */
	EXPORT_TEXT		= 1,	/* plain text */
	EXPORT_BINARY	= 2,	/* plain binary */
	EXPORT_GZIP		= 3,	/* gzip, whatever --gz says */
	EXPORT_BGZF		= 4,	/* not available: a warning, then plain text */
} _xExportType;

/* Longest file name a sink takes (prefix, dot and name) */
const size_t KORVAN_EXPORT_NAMELEN = 511;

/* The prefix of the files named by the output prefix: --out ("res" when
 * the options were never read), or the one a step gives the files it
 * writes while it runs (cPrefixScope) */
const char*	outputPrefix();
/* For its lifetime, the files named by the output prefix (the sinks below,
 * the result tables and the messages that name them) take S_prefix in
 * place of --out, which is left as it is; the prefix before comes back
 * when the scope ends, however it ends.  Made and ended on the main
 * thread, around jobs that write under it */
class cPrefixScope
{
	const char*	S_before;
	std::string	S_own;
public:
	explicit cPrefixScope(const std::string& S_prefix);
	~cPrefixScope();
	cPrefixScope(const cPrefixScope&) = delete;
	cPrefixScope& operator=(const cPrefixScope&) = delete;
};

class cExporter : public cSink
{
protected:
	char	S_fn[KORVAN_EXPORT_NAMELEN + 1];
	/* Final path and temporary path of the file being written; the
	 * temporary one is empty when the file is written in place */
	char	S_final[KORVAN_EXPORT_NAMELEN + 1];
	char	S_tmp[KORVAN_EXPORT_NAMELEN + 64];
	/* Makes the file name from the output prefix, a dot and S_name; with
	 * B_path, S_name is the whole file name */
	void	_makeName(const char* S_name, char* S_out, const char* S_func, char B_path = 0);
	/* Starts the file S_path: checks it against the inputs, creates its
	 * temporary file (with the old content when appending) and returns a
	 * descriptor open for writing; halts under S_func on failure */
	int		_begin(const char* S_path, char B_append, const char* S_func);
	/* Puts the finished file under its final name */
	void	_commit();
	/* Closes the stream, halting on any write error; does nothing when
	 * closed already */
	virtual void		_closeStream() = 0;

	/* Watch of a result table: a text file whose first line is a tab-
	 * separated header naming p-value columns ("P" or "P_..."); its rows
	 * are scanned only until one holds a p-value that is not NA.  A table
	 * whose every row is NA (or, under --remna, that keeps no row) gives a
	 * WARNING when the file is complete and counts as an empty result
	 * (noteEmptyResult(), global/common.h) */
	enum { WATCH_HEAD, WATCH_ROWS, WATCH_OFF };
	uint8_t				N_wState = WATCH_OFF;
	char				B_wBinary = 0;
	std::string			S_wHead;
	std::vector<char>	Ba_wP;		/* per column: a p-value column */
	uint32_t			N_wCol = 0;	/* column of the next byte */
	uint8_t				N_wNa = 0;	/* bytes of the cell matching "NA"; 3 other */
	uint8_t				B_wCell = 0;	/* the cell holds a byte */
	uint64_t			N_wRows = 0;
	void				_watchStart(char B_append) { N_wState = B_append || B_wBinary ? WATCH_OFF : WATCH_HEAD;
		S_wHead.clear(); Ba_wP.clear(); N_wCol = 0; N_wNa = 0; B_wCell = 0; N_wRows = 0; }
	void				_watch(const char* p, size_t N_len) { if (N_wState != WATCH_OFF) _watchFeed(p, N_len); }
	void				_watchFeed(const char* p, size_t N_len);
	/* The warning of a complete table whose rows are all NA */
	void				_watchEnd();
public:
	cExporter() { S_fn[0] = S_final[0] = S_tmp[0] = '\0'; }
	/* Derived sinks close and commit in their own destructors */
	virtual ~cExporter() {}
	/* Finishes the current file (it gets its final name) and opens
	 * prefix.S_name for writing instead, never appending; the recorded file
	 * name stays */
	virtual void		open(const char* S_name) = 0;
	/* Closes the file and checks that every byte reached it (halting
	 * otherwise) without giving it its final name yet: a writer of several
	 * files that belong together closes them all first, then deletes the
	 * sinks, so that a failure leaves none of them in place.  Writing after
	 * close() is an error */
	void				close() { _closeStream(); }
	/* printf-style formatted text */
	virtual void		fmt(const char* S_fmt, ...) KORVAN_PRINTF(2, 3) = 0;
	/* The text unchanged, no newline added */
	virtual void		put(const char* S_text) = 0;
	/* The text N_rep times */
	virtual void		put(const char* S_text, uint32_t N_rep) = 0;
	/* The bytes unchanged; returns the count written */
	virtual uint32_t	write(const void* Vp_data, uint32_t N_len) = 0;
	/* The N_len bytes of the open file N_fdIn from its offset N_off,
	 * appended as write() would append them, read by pread; a plain file
	 * has the kernel copy them (no pass through this process's memory)
	 * where it can.  False when N_fdIn ends or fails before them (the
	 * caller halts); a failed write halts here */
	virtual bool		copyFrom(int N_fdIn, uint64_t N_off, uint64_t N_len);
	/* One line "FID\tIID\tvalue\n" per sample of the dataset, in its sample
	 * order; Ra_val holds one value per sample */
	virtual void		sampleWise(cIO* Cp_IO, const double* Ra_val);

	/* The file name (prefix.name) */
	const char*			getFileName() const { return S_fn; }

	/* New sink of the given kind for prefix.S_name, truncated unless
	 * B_append is set; the caller owns it */
	static cExporter*	summon(const char* S_name, char B_append = 0,
		int X_type = EXPORT_DEFAULT);
	/* The same for a file named by its whole path (no output prefix) */
	static cExporter*	summonPath(const char* S_path, char B_append = 0,
		int X_type = EXPORT_TEXT);

	/* The input of this run that S_path names, "" when none: a file the run
	 * read (same device and inode), or the file named by a text option (a
	 * file the run may read later), *Sp_opt then being the option's long
	 * name (NULL otherwise).  Every file the run writes is checked so */
	static std::string	findInput(const char* S_path, const char** Sp_opt);
	/* Removes every unfinished temporary file of this process.  Uses only
	 * async-signal-safe calls: for the signal handlers, which then end the
	 * process */
	static void			abandonAllSignalSafe();
	/* The same, and the list forgets them (the fatal path's hook; a harness
	 * that runs many inputs in one process calls it after a halted one) */
	static void			abandonAll();
};

/* Plain file, text or binary */
class cPlainExporter : public cExporter
{
	FILE*	H_fp;
	void	_check(const char* S_func);
	void	_start(const char* S_path, char B_append, const char* S_func);
	void	_closeStream();
public:
	/* B_path: S_name is the whole path, not a name under the prefix */
	cPlainExporter(const char* S_name, char B_append, char B_binary, char B_path = 0);
	~cPlainExporter();
	void		open(const char* S_name);
	void		fmt(const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
	void		put(const char* S_text);
	void		put(const char* S_text, uint32_t N_rep);
	uint32_t	write(const void* Vp_data, uint32_t N_len);
	bool		copyFrom(int N_fdIn, uint64_t N_off, uint64_t N_len);
};

/* gzip-compressed file; appending adds a gzip member */
class cGzipExporter : public cExporter
{
	gzFile	H_gz;
	void	_write(const void* Vp_data, size_t N_len);
	void	_start(const char* S_path, char B_append, const char* S_func);
	void	_closeStream();
public:
	cGzipExporter(const char* S_name, char B_append, char B_path = 0);
	~cGzipExporter();
	void		open(const char* S_name);
	void		fmt(const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
	void		put(const char* S_text);
	void		put(const char* S_text, uint32_t N_rep);
	uint32_t	write(const void* Vp_data, uint32_t N_len);
};

} // namespace PRAXEL

#endif
