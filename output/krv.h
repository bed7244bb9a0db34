// Chunked container file: a binary tree of typed chunks, each a four-letter
// tag, a fixed-size header by kind, its child chunks and a payload.  The
// writer builds the tree in memory and writes it to an output file named
// by the output prefix; the reader loads such a file back into a tree.
//
// Layout (all integers little-endian): tag (4 bytes), header (24, 28, 16,
// 24 or 24 bytes by kind; it begins with version 1, the child count and
// the payload size), each child in full, then the payload.  One KRVD root
// per file.
//
// Reading checks every length against the bytes that are there: a chunk
// whose tag is unknown, whose header, children or payload would run past
// the end of the file, whose texts do not match their count, or a file
// with bytes after its root, is a fatal error naming the file and the
// chunk's offset; nothing is ever read past the loaded bytes.  The format
// itself carries no checksums; blocks stored with their XOR checksum are
// read with load_BINV.
#ifndef KORVAN_OUTPUT_KRV_H
#define KORVAN_OUTPUT_KRV_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cStream;

typedef enum _xChunkType {
	CK_KRVD	= 0,	/* root */
	CK_ICOR	= 1,	/* four 32-bit values */
	CK_STRV	= 2,	/* texts */
	CK_MTRX	= 3,	/* a matrix of doubles, stored as 4- or 8-byte reals */
	CK_GENO	= 4,	/* genotype rows (read and skipped) */
	CK_NTYPE
} _xChunkType;

struct _xKrvData {
	_xChunkType	X_type;
	char		S_tag[5];
	uint8_t*	Ba_header;		/* owned, the kind's header size */
	uint32_t	N_szPayload;	/* bytes */
	void*		Vp_payload;		/* matrix rows (MTRX), texts (STRV), bytes */
	uint32_t	N_child;
	_xKrvData**	Xa_child;		/* owned, in insertion order */
	char		B_ownPayload;	/* the payload was loaded and is freed here */

	/* Adds a chunk of the kind under this one; the kind's arguments follow:
	 * KRVD none; ICOR four uint32_t; STRV (const char** texts, uint32_t
	 * count); MTRX (double** rows, uint32_t rows, uint32_t cols, uint32_t
	 * element size 4 or 8).  GENO has no add function (fatal) */
	_xKrvData*	add(_xChunkType X_kind, ...);
	uint32_t	header32(uint32_t N_off) const;
	int64_t		header64(uint32_t N_off) const;
	void		setHeader32(uint32_t N_off, uint32_t N_val);
	~_xKrvData();
};

/* Header size and tag of each kind */
uint32_t	krvHeaderSize(_xChunkType X_kind);
const char*	krvTag(_xChunkType X_kind);

class cKrvWriter
{
	_xKrvData*	Xp_root;
	void		_write(std::vector<uint8_t>& Ba_out, const _xKrvData* Xp);
public:
	cKrvWriter();
	~cKrvWriter();
	cKrvWriter(const cKrvWriter&) = delete;
	cKrvWriter& operator=(const cKrvWriter&) = delete;
	_xKrvData*	root() { return Xp_root; }
	/* The bytes of the whole tree */
	std::vector<uint8_t>	bytes();
	/* Writes prefix.S_suffix (binary, temporary name until complete) */
	void		write(const char* S_suffix);
};

class cKrvReader
{
	_xKrvData*	Xp_root;
	std::string	S_path;
	const uint8_t*	Ba_buf;
	size_t		N_len;
	_xKrvData*	_read(size_t& N_at, const _xKrvData* Xp_parent, int N_depth);
	[[noreturn]] void _fail(size_t N_off, const char* S_fmt, ...) __attribute__((format(printf, 3, 4)));
public:
	/* Loads the file (a file that cannot be opened stops the run) */
	explicit cKrvReader(const char* S_path);
	~cKrvReader();
	cKrvReader(const cKrvReader&) = delete;
	cKrvReader& operator=(const cKrvReader&) = delete;
	_xKrvData*	root() { return Xp_root; }
};

/* XOR of the bytes (0 for none) */
uint8_t		cs(const uint8_t* Ba_buf, size_t N_len);
/* Reads n + 1 bytes; returns the first n (new[]) when the last equals
 * their XOR, else NULL (also when fewer bytes were there) */
uint8_t*	load_BINV(cStream& C_in, size_t N);

} // namespace PRAXEL

#endif
