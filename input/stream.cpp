// Input streams over plain files, gzip files and standard input.
//
// The source is read with read(2) in 256 KiB blocks (fread for a wrapped
// FILE); in gzip mode the blocks go through inflate, member after member, so
// bgzip output and concatenated gzip files read as one stream.  Lines and
// binary reads are served from the decoded block; a line never costs more
// than one scan of its bytes and a copy.  A corrupt or truncated gzip input
// is a fatal error for line reads and a negative result for binary reads; it
// is never taken for a shorter file.
#include "input/stream.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/filesafe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PRAXEL {

static const size_t	N_blockSz	= 256 * 1024;
/* Longest text line any reader accepts unless it sets its own bound: far
 * beyond a line of any real input (a VCF record of 500,000 samples with
 * rich FORMAT fields is tens of MB, a .ped line of 10 million variants
 * 40 MB), so that only a stream without line ends (a device, a binary
 * file) reaches it, after at most this much memory */
const size_t		N_DEFAULT_MAXLINE	= (size_t)1 << 30;
static const char*	S_stdinName	= "<<STANDARD INPUT>>";

/*
 * cStream
 */

cStream::cStream() : S_desc(NULL), S_name(NULL), S_path(NULL), H_handle(NULL),
	B_gzip(0), B_failed(1), B_binary(0)
{
}

cStream::~cStream()
{
	free(S_name);
	free(S_path);
}

const char* cStream::getName()
{
	return S_name ? S_name : "";
}

/* Expands a leading "~/", "~user/" or "~user"; false when the user is not
 * known */
static bool resolvePath(const char* S_in, std::string& S_out)
{
	if (S_in[0] != '~') {
		S_out = S_in;
		return true;
	}
	const char* Sp_slash = strchr(S_in + 1, '/');
	size_t N_user = Sp_slash ? (size_t)(Sp_slash - S_in - 1) : strlen(S_in + 1);
	struct passwd* X_pw = NULL;
	if (N_user == 0)
		X_pw = getpwuid(getuid());
	else if (N_user <= 255) {
		std::string S_user(S_in + 1, N_user);
		X_pw = getpwnam(S_user.c_str());
	}
	if (!X_pw || !X_pw->pw_dir) {
		S_out.clear();
		return false;
	}
	S_out = X_pw->pw_dir;
	if (Sp_slash) S_out += Sp_slash;
	return true;
}

/*
 * cStrFile
 */

cStrFile::cStrFile() : Sa_buf(NULL), N_bufPos(0), N_bufLen(0), N_srcPos(0),
	B_srcEnd(0), B_atEnd(0), B_stdin(0), B_seekable(0), N_fd(-1), H_ext(NULL),
	Xp_z(NULL), Sa_in(NULL), B_inEnd(0), B_inMember(0), B_err(0), Sa_line(NULL),
	N_lineCap(0), N_line(0), N_lastLen(0), N_maxLine(N_DEFAULT_MAXLINE)
{
}

cStrFile::cStrFile(FILE* H_fp) : cStrFile()
{
	H_ext		= H_fp;
	H_handle	= H_fp;
	Sa_buf		= (char*)malloc(N_blockSz);
	if (!Sa_buf)
		__halt_format("cStrFile", FAIL_MEMALLOC, (int)N_blockSz, KORVAN_SRCNAME, __LINE__);
	B_failed	= H_fp ? 0 : 1;
	B_seekable	= H_fp && ftello(H_fp) >= 0;
}

cStrFile::cStrFile(const char* S_inPath, const char* S_inDesc, char B_noHalt,
	char B_inBinary) : cStrFile()
{
	B_failed = (char)open(S_inPath, S_inDesc, B_noHalt, B_inBinary);
}

cStrFile::~cStrFile()
{
	close();
	free(Sa_buf);
	free(Sa_in);
	free(Sa_line);
}

int64_t cStrFile::_rawRead(char* Sp_dst, size_t N_max)
{
	if (H_ext) {
		size_t N_got = fread(Sp_dst, 1, N_max, H_ext);
		if (N_got == 0 && ferror(H_ext)) return -1;
		return (int64_t)N_got;
	}
	if (N_fd < 0) return 0;
	for (;;) {
		ssize_t N_got = ::read(N_fd, Sp_dst, N_max);
		if (N_got >= 0) return N_got;
		if (errno != EINTR) return -1;
	}
}

/* Makes at least N_want compressed bytes available when the input has
 * them; false when it has fewer */
bool cStrFile::_needIn(size_t N_want)
{
	z_stream* X_z = (z_stream*)Xp_z;
	if (X_z->avail_in >= N_want) return true;
	if (X_z->avail_in && X_z->next_in != (Bytef*)Sa_in)
		memmove(Sa_in, X_z->next_in, X_z->avail_in);
	X_z->next_in = (Bytef*)Sa_in;
	while (X_z->avail_in < N_want && !B_inEnd) {
		int64_t N_got = _rawRead(Sa_in + X_z->avail_in, N_blockSz - X_z->avail_in);
		if (N_got < 0) { B_err = 1; B_inEnd = 1; }
		else if (N_got == 0) B_inEnd = 1;
		else X_z->avail_in += (uInt)N_got;
	}
	return X_z->avail_in >= N_want;
}

bool cStrFile::_startGzip()
{
	z_stream* X_z = (z_stream*)Xp_z;
	if (!X_z) {
		X_z = (z_stream*)calloc(1, sizeof(z_stream));
		if (!X_z) return false;
		if (inflateInit2(X_z, 15 + 16) != Z_OK) {
			free(X_z);
			return false;
		}
		Xp_z = X_z;
	} else if (inflateReset(X_z) != Z_OK)
		return false;
	B_inMember = 1;
	return true;
}

void cStrFile::_corrupt(const char* S_func)
{
	if (B_gzip)
		__halt(S_func, "GZIP library error : [%s] is corrupted or truncated after [%lld] "
			"decompressed bytes", getName(), (long long)N_srcPos);
	__halt(S_func, "Failed to read [%s] after [%lld] bytes", getName(), (long long)N_srcPos);
}

/* Refills the decoded block; false at the end of the data */
bool cStrFile::_fill()
{
	N_bufPos = N_bufLen = 0;
	if (B_srcEnd) return false;
	if (!B_gzip) {
		int64_t N_got = _rawRead(Sa_buf, N_blockSz);
		if (N_got <= 0) {
			if (N_got < 0) B_err = 1;
			B_srcEnd = 1;
			return false;
		}
		N_bufLen	= (size_t)N_got;
		N_srcPos	+= N_got;
		return true;
	}
	z_stream* X_z = (z_stream*)Xp_z;
	while (N_bufLen == 0 && !B_srcEnd) {
		if (!_needIn(1)) {
			/* Input over: clean only between members */
			if (B_inMember) B_err = 1;
			B_srcEnd = 1;
			break;
		}
		X_z->next_out	= (Bytef*)Sa_buf;
		X_z->avail_out	= (uInt)N_blockSz;
		int N_ret = inflate(X_z, Z_NO_FLUSH);
		N_bufLen = N_blockSz - X_z->avail_out;
		if (N_ret == Z_STREAM_END) {
			B_inMember = 0;
			/* Another member follows only when its signature does;
			 * anything else after the last member is ignored */
			if (_needIn(2) && (uint8_t)X_z->next_in[0] == 0x1f &&
				(uint8_t)X_z->next_in[1] == 0x8b) {
				if (!_startGzip()) { B_err = 1; B_srcEnd = 1; }
			} else
				B_srcEnd = 1;
		} else if (N_ret == Z_BUF_ERROR && X_z->avail_in == 0)
			continue;
		else if (N_ret != Z_OK) {
			B_err		= 1;
			B_srcEnd	= 1;
		}
	}
	N_srcPos += N_bufLen;
	return N_bufLen > 0;
}

int cStrFile::open(const char* S_inPath, const char* S_inDesc, char B_noHalt,
	char B_inBinary)
{
	if (!S_inPath) __halt("open", "SYSERR : Empty path value");
	close();

	std::string S_res;
	bool B_known = resolvePath(S_inPath, S_res);
	S_path		= strdup(S_res.c_str());
	S_desc		= S_inDesc;
	B_binary	= B_inBinary;
	B_stdin		= !strcmp(S_inPath, ".");
	free(S_name);
	S_name		= strdup(B_stdin ? S_stdinName : S_res.c_str());
	N_bufPos = N_bufLen = 0;
	N_srcPos = 0;
	B_srcEnd = B_atEnd = B_err = B_inEnd = B_inMember = 0;
	B_gzip		= 0;
	N_line		= 0;

	bool B_ok = B_known && S_path[0];
	if (B_ok) {
		if (B_stdin)
			N_fd = STDIN_FILENO;
		else {
			N_fd = ::open(S_path, O_RDONLY | O_CLOEXEC);
			struct stat X_st;
			if (N_fd >= 0 && (fstat(N_fd, &X_st) || S_ISDIR(X_st.st_mode))) {
				::close(N_fd);
				N_fd = -1;
			}
			/* Outputs must never replace what the run reads */
			if (N_fd >= 0) noteInputFile(S_path, X_st.st_dev, X_st.st_ino);
		}
		B_ok = N_fd >= 0;
	}
	if (B_ok && !Sa_buf) B_ok = (Sa_buf = (char*)malloc(N_blockSz)) != NULL;
	if (B_ok) {
		B_seekable = lseek(N_fd, 0, SEEK_CUR) >= 0;
		/* Look at the first two bytes without losing them: they stay in
		 * the block and are either the first data or the decompressor's
		 * first input */
		size_t N_have = 0;
		while (N_have < 2) {
			int64_t N_got = _rawRead(Sa_buf + N_have, N_blockSz - N_have);
			if (N_got <= 0) {
				if (N_got < 0) B_ok = false;
				break;
			}
			N_have += (size_t)N_got;
		}
		if (B_ok && N_have >= 2 && (uint8_t)Sa_buf[0] == 0x1f &&
			(uint8_t)Sa_buf[1] == 0x8b) {
			if (!Sa_in) Sa_in = (char*)malloc(N_blockSz);
			B_ok = Sa_in && _startGzip();
			if (B_ok) {
				memcpy(Sa_in, Sa_buf, N_have);
				z_stream* X_z	= (z_stream*)Xp_z;
				X_z->next_in	= (Bytef*)Sa_in;
				X_z->avail_in	= (uInt)N_have;
				B_gzip			= 1;
			}
		} else if (B_ok) {
			N_bufLen	= N_have;
			N_srcPos	= (int64_t)N_have;
			if (N_have < 2) B_srcEnd = 1;
		}
	}
	if (!B_ok) {
		if (N_fd >= 0 && !B_stdin) ::close(N_fd);
		N_fd = -1;
		free(S_path);
		S_path = NULL;
		if (B_noHalt) return 1;
		const char* S_shown = B_stdin ? S_stdinName : (S_res.empty() ? S_inPath : S_res.c_str());
		if (S_desc) __halt_format("open", FAIL_OPEN_FILEWITHDESC, S_desc, S_shown);
		__halt_format("open", FAIL_OPEN_FILE, S_shown);
	}
	H_handle	= B_gzip ? Xp_z : (void*)Sa_buf;
	B_failed	= 0;
	return 0;
}

int cStrFile::close()
{
	free(S_path);
	S_path = NULL;
	int N_ret = 0;
	if (H_ext) {
		N_ret = fclose(H_ext);
		H_ext = NULL;
	}
	if (N_fd >= 0) {
		if (!B_stdin) N_ret = ::close(N_fd);
		N_fd = -1;
	}
	if (Xp_z) {
		inflateEnd((z_stream*)Xp_z);
		free(Xp_z);
		Xp_z = NULL;
	}
	H_handle = NULL;
	N_bufPos = N_bufLen = 0;
	B_srcEnd = 1;
	B_gzip = 0;
	return N_ret;
}

int cStrFile::end()
{
	return B_atEnd;
}

int64_t cStrFile::_line(char** Sp_buf, size_t* Np_cap, size_t N_off)
{
	size_t N_len = N_off;
	bool B_any = false;
	for (;;) {
		if (N_bufPos == N_bufLen && !_fill()) {
			if (B_err) _corrupt("gets");
			B_atEnd = 1;
			break;
		}
		const char* Sp_beg	= Sa_buf + N_bufPos;
		size_t N_avail		= N_bufLen - N_bufPos;
		const char* Sp_nl	= (const char*)memchr(Sp_beg, '\n', N_avail);
		size_t N_take		= Sp_nl ? (size_t)(Sp_nl - Sp_beg) + 1 : N_avail;
		/* No text line holds a zero byte: every reader works on C strings,
		 * to which it would be a blank or the line's end (a name cut short,
		 * a field lost without a word), so the line is refused here, once
		 * for every reader, naming the file and the line; seen in each
		 * block, so that a device of zeros stops at its first block */
		if (memchr(Sp_beg, '\0', N_take))
			__halt_format("gets", INVL_FILE_INVALID, S_desc ? S_desc : "Input", getName(),
				"a zero byte, which no text line holds", (int)(N_line + 1));
		if (N_maxLine && N_len - N_off + N_take > N_maxLine)
			__halt("gets", "Line [%llu] of [%s] is longer than [%zu] bytes: not a text file of lines",
				(unsigned long long)(N_line + 1), getName(), N_maxLine);
		if (N_len + N_take + 1 > *Np_cap) {
			size_t N_new = *Np_cap ? *Np_cap : 1024;
			while (N_len + N_take + 1 > N_new) N_new *= 2;
			/* never beyond what the bound lets a line hold */
			if (N_maxLine && N_new > N_off + N_maxLine + 1 && N_len + N_take + 1 <= N_off + N_maxLine + 1)
				N_new = N_off + N_maxLine + 1;
			char* Sp_new = (char*)realloc(*Sp_buf, N_new);
			if (!Sp_new)
				__halt_format("gets", FAIL_MEMALLOC, (int)(N_new > 0x7fffffff ?
					0x7fffffff : N_new), KORVAN_SRCNAME, __LINE__);
			*Sp_buf	= Sp_new;
			*Np_cap	= N_new;
		}
		memcpy(*Sp_buf + N_len, Sp_beg, N_take);
		N_len		+= N_take;
		N_bufPos	+= N_take;
		B_any		= true;
		if (Sp_nl) break;
	}
	if (!B_any) return -1;
	(*Sp_buf)[N_len] = '\0';
	N_line++;
	return (int64_t)N_len;
}

/* True when --passemptyline skips this line */
bool cStrFile::_passLine(const char* S_line)
{
	char C = S_line[0];
	return (C == ' ' || C == '\t' || C == '\r' || C == '\n') &&
		OPTION()->isAssigned("passemptyline");
}

char* cStrFile::gets(char** Sp_buf, uint32_t* Np_sz)
{
	size_t N_cap = *Sp_buf ? *Np_sz : 0;
	for (;;) {
		int64_t N_len = _line(Sp_buf, &N_cap, 0);
		if (N_cap > 0xffffffffu)
			__halt("gets", "Line [%llu] of [%s] is longer than 4 GiB",
				(unsigned long long)N_line, getName());
		*Np_sz = (uint32_t)N_cap;
		if (N_len < 0) { N_lastLen = 0; return NULL; }
		N_lastLen = (size_t)N_len;
		if (!_passLine(*Sp_buf)) break;
	}
	char C = (*Sp_buf)[0];
	if (!C || C == '\r' || C == '\n') __verbose(0, "gets", "Unclear end found\n");
	return *Sp_buf;
}

char* cStrFile::gets(char* S_buf, uint32_t N_sz)
{
	if (N_sz == 0) __halt("gets", "SYSERR : Zero-sized line buffer given");
	int64_t N_len;
	for (;;) {
		N_len = _line(&Sa_line, &N_lineCap, 0);
		if (N_len < 0) { N_lastLen = 0; return NULL; }
		if (!_passLine(Sa_line)) break;
	}
	N_lastLen = (size_t)N_len;
	/* The whole line must fit; a line whose text fills the buffer exactly
	 * is returned without its newline rather than split */
	size_t N_keep = (size_t)N_len;
	if (N_keep > N_sz - 1 && N_keep - 1 == N_sz - 1 && Sa_line[N_keep - 1] == '\n')
		N_keep--;
	if (N_keep > N_sz - 1)
		__halt("gets", "Line [%llu] of [%s] has [%lld] characters, more than this "
			"reader's line limit of [%u]", (unsigned long long)N_line, getName(),
			(long long)N_len, N_sz - 1);
	memcpy(S_buf, Sa_line, N_keep);
	S_buf[N_keep] = '\0';
	if (!S_buf[0] || S_buf[0] == '\r' || S_buf[0] == '\n')
		__verbose(0, "gets", "Unclear end found\n");
	return S_buf;
}

char* cStrFile::ugets(char /*B_unused*/)
{
	char* S_ret = NULL;
	size_t N_cap = 0;
	int64_t N_len = _line(&S_ret, &N_cap, 0);
	if (N_len < 0) {
		free(S_ret);
		return NULL;
	}
	if (N_len && S_ret[N_len - 1] == '\n') S_ret[--N_len] = '\0';
	if (!N_len || S_ret[0] == '\r' || S_ret[0] == '\n') {
		free(S_ret);
		return NULL;
	}
	return S_ret;
}

int64_t cStrFile::_readBytes(char* Sp_dst, size_t N_bytes)
{
	size_t N_done = 0;
	while (N_done < N_bytes) {
		if (N_bufPos == N_bufLen) {
			/* Large plain reads go straight to the caller's memory */
			if (!B_gzip && !B_srcEnd && N_bytes - N_done >= N_blockSz) {
				int64_t N_got = _rawRead(Sp_dst + N_done, N_bytes - N_done);
				if (N_got > 0) {
					N_done		+= (size_t)N_got;
					N_srcPos	+= N_got;
					continue;
				}
				if (N_got < 0) B_err = 1;
				B_srcEnd = 1;
			}
			if (!_fill()) {
				B_atEnd = 1;
				if (B_err) return -1;
				break;
			}
		}
		size_t N_take = N_bufLen - N_bufPos;
		if (N_take > N_bytes - N_done) N_take = N_bytes - N_done;
		memcpy(Sp_dst + N_done, Sa_buf + N_bufPos, N_take);
		N_bufPos	+= N_take;
		N_done		+= N_take;
	}
	return (int64_t)N_done;
}

int64_t cStrFile::read(void* Vp_buf, size_t N_bytes)
{
	return _readBytes((char*)Vp_buf, N_bytes);
}

int64_t cStrFile::read(unsigned char* Ba_buf, size_t N_bytes)
{
	return _readBytes((char*)Ba_buf, N_bytes);
}

int64_t cStrFile::read(char* Sa_dst, size_t N_bytes)
{
	return _readBytes(Sa_dst, N_bytes);
}

int64_t cStrFile::read(uint32_t* Na_buf, size_t N_items)
{
	int64_t N_got = _readBytes((char*)Na_buf, N_items * sizeof(uint32_t));
	return N_got < 0 ? N_got : N_got / (int64_t)sizeof(uint32_t);
}

int64_t cStrFile::read(double* Ra_buf, size_t N_items)
{
	int64_t N_got = _readBytes((char*)Ra_buf, N_items * sizeof(double));
	return N_got < 0 ? N_got : N_got / (int64_t)sizeof(double);
}

int64_t cStrFile::read(float* Ra_buf, size_t N_items)
{
	int64_t N_got = _readBytes((char*)Ra_buf, N_items * sizeof(float));
	return N_got < 0 ? N_got : N_got / (int64_t)sizeof(float);
}

int64_t cStrFile::tell()
{
	return N_srcPos - (int64_t)(N_bufLen - N_bufPos);
}

/* Empties the block; the next read starts at data position N_pos */
void cStrFile::_reset(int64_t N_pos)
{
	N_bufPos = N_bufLen = 0;
	N_srcPos	= N_pos;
	B_srcEnd	= 0;
	B_atEnd		= 0;
}

int64_t cStrFile::seek(uint64_t N_offset, int N_origin)
{
	/* A failed seek names the file and the whole offset asked for */
	auto fail = [&]() {
		char S_why[96];
		snprintf(S_why, sizeof(S_why), "seeking byte [%llu] failed", (unsigned long long)N_offset);
		__halt_format("seek", INVL_FILE_GENERAL, S_desc ? S_desc : "Input", S_name ? S_name : "", S_why);
	};
	int64_t N_off	= (int64_t)N_offset;
	int64_t N_cur	= tell();
	int64_t N_tgt	= -1;
	if (N_origin == SEEK_SET)		N_tgt = N_off;
	else if (N_origin == SEEK_CUR)	N_tgt = N_cur + N_off;
	else if (N_origin == SEEK_END && !B_gzip && B_seekable && !H_ext) {
		off_t N_end = lseek(N_fd, 0, SEEK_END);
		if (N_end >= 0) N_tgt = (int64_t)N_end + N_off;
	}
	if (N_tgt < 0 || (N_fd < 0 && !H_ext))
		fail();

	int64_t N_blockStart = N_srcPos - (int64_t)N_bufLen;
	if (N_tgt >= N_blockStart && N_tgt <= N_srcPos && N_bufLen) {
		/* Inside the block: no system call */
		N_bufPos	= (size_t)(N_tgt - N_blockStart);
		B_atEnd		= 0;
	} else if (!B_gzip) {
		bool B_ok = H_ext ? fseeko(H_ext, (off_t)N_tgt, SEEK_SET) == 0 :
			lseek(N_fd, (off_t)N_tgt, SEEK_SET) >= 0;
		if (!B_ok) fail();
		_reset(N_tgt);
	} else {
		/* Decompressed data: restart when going back, then skip forward */
		if (N_tgt < N_cur) {
			if (!B_seekable || lseek(N_fd, 0, SEEK_SET) < 0 || !_startGzip())
				fail();
			((z_stream*)Xp_z)->avail_in = 0;
			B_inEnd = 0;
			_reset(0);
			N_cur = 0;
		}
		while (N_cur < N_tgt) {
			if (N_bufPos == N_bufLen && !_fill()) {
				if (B_err) _corrupt("seek");
				fail();
			}
			size_t N_take = N_bufLen - N_bufPos;
			if ((int64_t)N_take > N_tgt - N_cur) N_take = (size_t)(N_tgt - N_cur);
			N_bufPos	+= N_take;
			N_cur		+= (int64_t)N_take;
		}
		B_atEnd = 0;
	}
	N_line = 0;
	return B_gzip ? tell() : 0;
}

int cStrFile::rewind()
{
	if (B_stdin) __halt("rewind", "Input from STDIN does not supports rewind()");
	/* The first block still held (a reader that looked at the first bytes
	 * only): back to its start without a system call, so that a FIFO or a
	 * pipe read this far can be read on from its first byte */
	if (N_bufLen && N_srcPos == (int64_t)N_bufLen && !B_err) {
		N_bufPos	= 0;
		B_atEnd		= 0;
		N_line		= 0;
		return 0;
	}
	if (B_gzip) {
		if (!B_seekable)
			__halt("rewind", "Input from [%s] does not support rewind()", getName());
		if (lseek(N_fd, 0, SEEK_SET) < 0 || !_startGzip())
			__halt("rewind", "GZIP library error : REWIND of [%s] failed", getName());
		((z_stream*)Xp_z)->avail_in = 0;
		B_inEnd = 0;
	} else {
		bool B_ok = H_ext ? fseeko(H_ext, 0, SEEK_SET) == 0 :
			(N_fd >= 0 && lseek(N_fd, 0, SEEK_SET) >= 0);
		if (!B_ok) __halt("rewind", "Input from [%s] does not support rewind()", getName());
	}
	_reset(0);
	B_err	= 0;
	N_line	= 0;
	return 0;
}

void refuseUnrewindable(const char* S_path)
{
	struct stat X_st;
	if (!S_path || !strcmp(S_path, ".") || stat(S_path, &X_st) != 0) return;
	if (!S_ISREG(X_st.st_mode) && !S_ISDIR(X_st.st_mode))
		__halt("rewind", "Input from [%s] does not support rewind()", S_path);
}

/*
 * cNetFile
 */

cNetFile::cNetFile(const char* S_url, const char* S_inDesc) : N_sock(-1)
{
	B_failed = (char)open(S_url, S_inDesc);
}

cNetFile::~cNetFile()
{
	close();
}

int cNetFile::open(const char* S_url, const char* S_inDesc, char /*B_noHalt*/,
	char B_inBinary)
{
	if (!S_url) __halt("open", "SYSERR : Empty path value");
	close();
	S_desc		= S_inDesc;
	B_binary	= B_inBinary;
	if (strncmp(S_url, "http://", 7))
		__halt_format("open", INVL_URLFORMAT, S_url);
	const char* Sp_host	= S_url + 7;
	const char* Sp_end	= strchr(Sp_host, '/');
	std::string S_host	= Sp_end ? std::string(Sp_host, Sp_end - Sp_host) : Sp_host;
	if (S_host.empty())
		__halt("open", "No host URL was found on given url [%s]", S_url);
	int N_port = 80;
	size_t N_colon = S_host.find(':');
	if (N_colon != std::string::npos) {
		N_port = atoi(S_host.c_str() + N_colon + 1);
		S_host.resize(N_colon);
	}
	S_path = strdup(S_url);
	free(S_name);
	S_name = strdup(S_url);

	N_sock = socket(AF_INET, SOCK_STREAM, 0);
	if (N_sock < 0) __halt_format("open", FAIL_SOCKCREATE, S_url);
	struct sockaddr_in X_addr;
	memset(&X_addr, 0, sizeof(X_addr));
	X_addr.sin_family		= AF_INET;
	X_addr.sin_port			= htons((uint16_t)N_port);
	X_addr.sin_addr.s_addr	= inet_addr(S_host.c_str());
	if (connect(N_sock, (struct sockaddr*)&X_addr, sizeof(X_addr)) < 0)
		__halt_format("open", FAIL_SOCKCONN, S_url);
	H_handle = &N_sock;
	return 0;
}

int cNetFile::close()
{
	free(S_path);
	S_path = NULL;
	H_handle = NULL;
	if (N_sock < 0) return 0;
	int N_ret = ::close(N_sock) ? 1 : 0;
	N_sock = -1;
	return N_ret;
}

} // namespace PRAXEL
