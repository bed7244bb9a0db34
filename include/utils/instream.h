// The input stream door: how the frame's own files are read (its option
// and list files, the tables a filter or a weighting names) and, through
// the reference-data cache, the files a reader hands over.
//
// The layers above utils/ read through cInStream, never through the
// stream classes themselves: the buffered line stream lives with the
// readers (input/stream.h, cStrFile), and the program frame installs the
// hook that opens one (setStreamHooks, at start-up: connectUtils() of
// global/common.h).  What a stream reads, the door keeps: a plain file, a
// gzip-compressed file (told by its content, not its name) or, for the
// path ".", standard input; whole lines of any length up to the stream's
// bound; the end; a rewind.  The rules of lines (a line that does not
// fit, a zero byte, the bound) are the stream's (input/stream.h).
//
// Opening a file before the hook is installed is a fatal error naming the
// file: no layer reads a file behind the frame's back.
#ifndef KORVAN_UTILS_INSTREAM_H
#define KORVAN_UTILS_INSTREAM_H

#include <cstddef>
#include <cstdint>

#include "utils/base.h"

namespace PRAXEL {

/* A file open for reading */
class cInStream
{
public:
	virtual ~cInStream() {}
	virtual int			close() = 0;
	/* Nonzero once a read went past the end */
	virtual int			end() = 0;
	/* One whole line, newline kept, in the caller's buffer; null at the end */
	virtual char*		gets(char* S_buf, uint32_t N_sz) = 0;
	/* One whole line of any length, newline kept, in *Sp_buf (malloc'd or
	 * null, grown with realloc, *Np_sz its capacity); null at the end */
	virtual char*		gets(char** Sp_buf, uint32_t* Np_sz) = 0;
	/* A new malloc'd line without its newline; null at the end and at an
	 * empty line */
	virtual char*		ugets(char B_unused = 0) = 0;
	/* Up to N_bytes bytes; returns the count read */
	virtual int64_t		read(void* Vp_buf, size_t N_bytes) = 0;
	/* Back to the first byte */
	virtual int			rewind() = 0;
	/* The name used in messages */
	virtual const char*	getName() = 0;
	/* The open failed (a stream opened without halting) */
	virtual bool		isFailed() const = 0;
	virtual bool		isGzip() const = 0;
	/* The resolved path, null when closed */
	virtual const char*	getPath() const = 0;
	/* Lines consumed so far (the current line's number) */
	virtual uint64_t	lineNo() const = 0;
	/* Bytes of the line gets() returned last, its newline included */
	virtual size_t		lastLength() const = 0;
	/* Longest line then accepted (0: any length) */
	virtual void		setLineLimit(size_t N_bytes) = 0;
};

/* The frame's side: a new stream over S_path (S_desc its role in
 * messages; B_noHalt: a failed open sets the failed flag instead of
 * halting; B_binary: binary reads), owned by the caller */
struct xStreamHooks {
	cInStream*	(*Fp_open)(const char* S_path, const char* S_desc, char B_noHalt, char B_binary);
};
/* Installs the hooks (kept by pointer); NULL uninstalls them */
void		setStreamHooks(const xStreamHooks* Xp_hooks);
/* The hooks installed, NULL when none */
const xStreamHooks*	streamHooks();
/* A new stream the caller owns; fatal without a frame */
cInStream*	openStream(const char* S_path, const char* S_desc = NULL, char B_noHalt = 0,
	char B_binary = 0);

/* A stream opened through the door for the lifetime of the object, read
 * as the stream it holds */
class cInFile : public cInStream
{
	cInStream*	Cp_in;
public:
	explicit cInFile(const char* S_path, const char* S_desc = NULL, char B_noHalt = 0,
		char B_binary = 0) : Cp_in(openStream(S_path, S_desc, B_noHalt, B_binary)) {}
	~cInFile() { delete Cp_in; }
	cInFile(const cInFile&) = delete;
	cInFile& operator=(const cInFile&) = delete;

	int			close() override { return Cp_in->close(); }
	int			end() override { return Cp_in->end(); }
	char*		gets(char* S_buf, uint32_t N_sz) override { return Cp_in->gets(S_buf, N_sz); }
	char*		gets(char** Sp_buf, uint32_t* Np_sz) override { return Cp_in->gets(Sp_buf, Np_sz); }
	char*		ugets(char B_unused = 0) override { return Cp_in->ugets(B_unused); }
	int64_t		read(void* Vp_buf, size_t N_bytes) override { return Cp_in->read(Vp_buf, N_bytes); }
	int			rewind() override { return Cp_in->rewind(); }
	const char*	getName() override { return Cp_in->getName(); }
	bool		isFailed() const override { return Cp_in->isFailed(); }
	bool		isGzip() const override { return Cp_in->isGzip(); }
	const char*	getPath() const override { return Cp_in->getPath(); }
	uint64_t	lineNo() const override { return Cp_in->lineNo(); }
	size_t		lastLength() const override { return Cp_in->lastLength(); }
	void		setLineLimit(size_t N_bytes) override { Cp_in->setLineLimit(N_bytes); }
};

} // namespace PRAXEL

#endif
