// Input streams: the one way the readers open and read their files.
//
// A stream reads a plain file, a gzip-compressed file (told by its first two
// bytes 0x1f 0x8b, never by its name; concatenated members such as bgzip
// output are read through) or, for the path ".", standard input (plain or
// gzip).  A leading "~/" or "~user/" names a home directory.
//
// Reading is buffered: the stream fills a 256 KiB block per system call and
// serves lines and binary reads from it.  Lines:
//   - gets(buf, size) returns one whole line (newline kept) in the caller's
//     buffer.  A line that does not fit is never split into records: it is a
//     fatal error naming the file, the line and the buffer size.
//   - gets(&buf, &size) returns one whole line of any length, growing the
//     caller's malloc'd buffer as needed (the caller frees it).
//   - ugets() returns a new buffer holding the next line without its newline,
//     of any length; null at the end and at an empty line.
// Every way of reading lines refuses a line that holds a zero byte (no text
// line does) as soon as its block is read, and a line longer than the
// stream's bound: N_DEFAULT_MAXLINE (1 GiB) unless the reader sets its own
// (setLineLimit), so a device or a stream without line ends is never read
// into memory without end; both stop the run naming the file and the line.
// Streams are not shared between threads.
#ifndef KORVAN_INPUT_STREAM_H
#define KORVAN_INPUT_STREAM_H

#include <cstdint>
#include <cstdio>
#include <cstddef>

#include "utils/instream.h"

namespace PRAXEL {

/* The default bound of a text line (see above) */
extern const size_t N_DEFAULT_MAXLINE;

/* A stream is the cInStream of the input door (utils/instream.h): the
 * frame opens a cStrFile for the layers that read through the door */
class cStream : public cInStream
{
protected:
	const char*	S_desc;		/* role of the file, not copied */
	char*		S_name;		/* name used in messages */
	char*		S_path;		/* resolved path; null when closed */
	void*		H_handle;	/* FILE*, gzFile or (network kind) socket */
	char		B_gzip;		/* 1 when reading through the decompressor */
	char		B_failed;	/* 1 when the last constructor open failed */
	char		B_binary;	/* 1 when opened in binary mode */
public:
	cStream();
	virtual ~cStream();
	virtual int			open(const char* S_path, const char* S_desc = NULL,
							char B_noHalt = 0, char B_binary = 0) = 0;
	virtual int			close() override = 0;
	virtual int			end() override = 0;
	virtual char*		gets(char* S_buf, uint32_t N_sz) override = 0;
	virtual int64_t		tell() = 0;
	virtual int64_t		seek(uint64_t N_offset, int N_origin) = 0;
	virtual int64_t		read(void* Vp_buf, size_t N_bytes) override = 0;
	virtual int64_t		read(unsigned char* Ba_buf, size_t N_bytes) = 0;
	virtual int64_t		read(char* Sa_buf, size_t N_bytes) = 0;
	virtual int64_t		read(uint32_t* Na_buf, size_t N_items) = 0;
	virtual int64_t		read(double* Ra_buf, size_t N_items) = 0;
	virtual int			rewind() override = 0;
	virtual const char*	getName() override;
	using cInStream::gets;

	bool		isFailed() const override { return B_failed != 0; }
	bool		isGzip() const override { return B_gzip != 0; }
	const char*	getPath() const override { return S_path; }
	const char*	getDesc() const { return S_desc; }
};

class cStrFile : public cStream
{
	/* Read-ahead block: bytes [N_bufPos, N_bufLen) are not consumed yet */
	char*		Sa_buf;
	size_t		N_bufPos;
	size_t		N_bufLen;
	int64_t		N_srcPos;	/* data position just after the block */
	char		B_srcEnd;	/* the source has no more data */
	char		B_atEnd;	/* a read went past the end (as feof) */
	char		B_stdin;
	char		B_seekable;
	int			N_fd;		/* descriptor read by read(2), -1 if none */
	FILE*		H_ext;		/* a caller's FILE read by fread, or null */
	void*		Xp_z;		/* decompressor state in gzip mode */
	char*		Sa_in;		/* compressed bytes waiting for inflate */
	char		B_inEnd;	/* no more compressed bytes */
	char		B_inMember;	/* inside a gzip member */
	char		B_err;		/* a read or decompression error was seen */
	char*		Sa_line;	/* line scratch of gets(buf, size) */
	size_t		N_lineCap;
	uint64_t	N_line;		/* lines consumed so far */
	size_t		N_lastLen;	/* bytes of the line gets() returned last */
	size_t		N_maxLine;	/* longest line accepted, 0 for any length */

	int64_t		_rawRead(char* Sp_dst, size_t N_max);
	bool		_needIn(size_t N_want);
	bool		_startGzip();
	[[noreturn]] void _corrupt(const char* S_func);

	bool		_fill();
	int64_t		_readBytes(char* Sp_dst, size_t N_bytes);
	/* Appends the rest of the current line (newline included when present)
	 * to *Sp_buf at N_off, growing it; returns the new length, or -1 when
	 * the input ended before any byte */
	int64_t		_line(char** Sp_buf, size_t* Np_cap, size_t N_off);
	bool		_passLine(const char* S_line);
	void		_reset(int64_t N_pos);
public:
	cStrFile();
	explicit cStrFile(FILE* H_fp);
	cStrFile(const char* S_path, const char* S_desc = NULL, char B_noHalt = 0,
		char B_binary = 0);
	~cStrFile();

	int			open(const char* S_path, const char* S_desc = NULL,
					char B_noHalt = 0, char B_binary = 0) override;
	int			close() override;
	int			end() override;
	char*		gets(char* S_buf, uint32_t N_sz) override;
	int64_t		tell() override;
	int64_t		seek(uint64_t N_offset, int N_origin) override;
	int64_t		read(void* Vp_buf, size_t N_bytes) override;
	int64_t		read(unsigned char* Ba_buf, size_t N_bytes) override;
	int64_t		read(char* Sa_buf, size_t N_bytes) override;
	int64_t		read(uint32_t* Na_buf, size_t N_items) override;
	int64_t		read(double* Ra_buf, size_t N_items) override;
	int			rewind() override;

	int			isEnd() { return end(); }
	/* A whole line of any length into a malloc'd buffer (freed by the
	 * caller), without its newline; null at the end and at an empty line */
	char*		ugets(char B_unused = 0) override;
	int64_t		read(float* Ra_buf, size_t N_items);
	/* A whole line of any length, newline kept, in *Sp_buf (malloc'd or
	 * null, grown with realloc, *Np_sz its capacity); null at the end.
	 * Honours --passemptyline as gets() does. */
	char*		gets(char** Sp_buf, uint32_t* Np_sz) override;
	/* Number of lines consumed so far (the current line's number) */
	uint64_t	lineNo() const override { return N_line; }
	/* Bytes of the line gets() returned last, its newline included: more
	 * than its strlen() when the line holds a zero byte */
	size_t		lastLength() const override { return N_lastLen; }
	/* Longest line the stream then accepts (N_DEFAULT_MAXLINE until set;
	 * 0: any length): a longer one stops the run naming the file and the
	 * line, so that a device or a file without line ends is never read
	 * into memory without end */
	void		setLineLimit(size_t N_bytes) override { N_maxLine = N_bytes; }
};

/* A TCP connection to an "http://host[:port]/..." address; connects on
 * open and implements no reading */
class cNetFile : public cStream
{
	int			N_sock;
public:
	cNetFile(const char* S_url, const char* S_desc = NULL);
	~cNetFile();
	int			open(const char* S_url, const char* S_desc = NULL,
					char B_noHalt = 0, char B_binary = 0) override;
	int			close() override;
	int			end() override { return 1; }
	char*		gets(char*, uint32_t) override { return NULL; }
	int64_t		tell() override { return 0; }
	int64_t		seek(uint64_t, int) override { return 0; }
	int64_t		read(void*, size_t) override { return 0; }
	int64_t		read(unsigned char*, size_t) override { return 0; }
	int64_t		read(char*, size_t) override { return 0; }
	int64_t		read(uint32_t*, size_t) override { return 0; }
	int64_t		read(double*, size_t) override { return 0; }
	int			rewind() override { return 0; }
	char*		gets(char**, uint32_t*) override { return NULL; }
	char*		ugets(char = 0) override { return NULL; }
	uint64_t	lineNo() const override { return 0; }
	size_t		lastLength() const override { return 0; }
	void		setLineLimit(size_t) override {}
};

/* For a reader that reads its file twice (a second open or a rewind): a
 * path that names no regular file (a FIFO, a device) stops the run with
 * the rewind message before anything is read, since a second open of a
 * FIFO waits for a writer that never comes.  "." and paths that do not
 * exist are left to the open */
void	refuseUnrewindable(const char* S_path);

} // namespace PRAXEL

#endif
