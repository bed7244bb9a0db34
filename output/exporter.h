// Output sinks: one open file named by the output prefix, a dot and a name.
//
// A sink is plain text, plain binary or gzip-compressed; cExporter::summon()
// picks the kind by number (kind 0 follows --gz).  No extension is added for
// the gzip kind: the name alone decides the file name.  Writes are buffered
// and appended in call order; a failed write or close is a fatal error, so
// a result file is never silently short.  A sink takes no lock: one thread
// writes to it at a time.  Deleting a sink closes its file.
#ifndef KORVAN_OUTPUT_EXPORTER_H
#define KORVAN_OUTPUT_EXPORTER_H

#include "global/common.h"

#include <cstdint>
#include <cstdio>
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

class cExporter
{
protected:
	char	S_fn[KORVAN_EXPORT_NAMELEN + 1];
	/* Makes the file name from the output prefix, a dot and S_name */
	void	_makeName(const char* S_name, char* S_out, const char* S_func);
public:
	cExporter() { S_fn[0] = '\0'; }
	virtual ~cExporter() {}
	/* Closes the file and opens prefix.S_name for writing instead; the
	 * recorded file name stays */
	virtual void		open(const char* S_name) = 0;
	/* printf-style formatted text */
	virtual void		fmt(const char* S_fmt, ...) KORVAN_PRINTF(2, 3) = 0;
	/* The text unchanged, no newline added */
	virtual void		put(const char* S_text) = 0;
	/* The text N_rep times */
	virtual void		put(const char* S_text, uint32_t N_rep) = 0;
	/* The bytes unchanged; returns the count written */
	virtual uint32_t	write(const void* Vp_data, uint32_t N_len) = 0;
	/* One line "FID\tIID\tvalue\n" per sample of the dataset, in its sample
	 * order; Ra_val holds one value per sample */
	virtual void		sampleWise(cIO* Cp_IO, const double* Ra_val);

	/* The file name (prefix.name) */
	const char*			getFileName() const { return S_fn; }

	/* New sink of the given kind for prefix.S_name, truncated unless
	 * B_append is set; the caller owns it */
	static cExporter*	summon(const char* S_name, char B_append = 0,
		int X_type = EXPORT_DEFAULT);
};

/* Plain file, text or binary */
class cPlainExporter : public cExporter
{
	FILE*	H_fp;
	void	_check(const char* S_func);
public:
	cPlainExporter(const char* S_name, char B_append, char B_binary);
	~cPlainExporter();
	void		open(const char* S_name);
	void		fmt(const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
	void		put(const char* S_text);
	void		put(const char* S_text, uint32_t N_rep);
	uint32_t	write(const void* Vp_data, uint32_t N_len);
};

/* gzip-compressed file; appending adds a gzip member */
class cGzipExporter : public cExporter
{
	gzFile	H_gz;
	void	_write(const void* Vp_data, size_t N_len);
public:
	cGzipExporter(const char* S_name, char B_append);
	~cGzipExporter();
	void		open(const char* S_name);
	void		fmt(const char* S_fmt, ...) KORVAN_PRINTF(2, 3);
	void		put(const char* S_text);
	void		put(const char* S_text, uint32_t N_rep);
	uint32_t	write(const void* Vp_data, uint32_t N_len);
};

} // namespace PRAXEL

#endif
