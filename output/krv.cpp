// Chunked container file (see krv.h).
#include "output/krv.h"
#include "global/common.h"
#include "input/stream.h"
#include "output/exporter.h"
#include "utils/memmgr.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace PRAXEL {

/* The kinds in table order: tag and header size */
static const struct { const char* S_tag; uint32_t N_hdr; } Xa_chunks[CK_NTYPE] = {
	{ "KRVD", 24 }, { "ICOR", 28 }, { "STRV", 16 }, { "MTRX", 24 }, { "GENO", 24 },
};

/* Deepest nesting the reader follows */
static const int KRV_MAXDEPTH = 64;

// No range check here: X_kind must lie below CK_NTYPE, and the table rows must stay in the order
// of the enum, since the kind is the index.
uint32_t krvHeaderSize(_xChunkType X_kind) { return Xa_chunks[X_kind].N_hdr; }
const char* krvTag(_xChunkType X_kind) { return Xa_chunks[X_kind].S_tag; }

// Reads the low byte first, whatever the byte order or alignment of the machine: 01 02 00 00 gives
// 513. The casts come before the shifts so that a high byte of 0x80 or more does not land in the
// sign bit of an int.
static uint32_t get32(const uint8_t* B)
{
	return (uint32_t)B[0] | ((uint32_t)B[1] << 8) | ((uint32_t)B[2] << 16) | ((uint32_t)B[3] << 24);
}

static void put32(uint8_t* B, uint32_t N)
{
	for (int k = 0; k < 4; k++) B[k] = (uint8_t)(N >> (8 * k));
}

static void append32(std::vector<uint8_t>& B, uint32_t N)
{
	uint8_t T[4];
	put32(T, N);
	B.insert(B.end(), T, T + 4);
}

// N_off is a byte offset, not a field number, and is not checked: four bytes from it must lie
// within krvHeaderSize() of the kind. Every kind has its child count at 4 and its payload size at
// 8; what follows from 12 depends on the kind.
uint32_t _xKrvData::header32(uint32_t N_off) const { return get32(Ba_header + N_off); }

int64_t _xKrvData::header64(uint32_t N_off) const
{
	return (int64_t)((uint64_t)get32(Ba_header + N_off) | ((uint64_t)get32(Ba_header + N_off + 4) << 32));
}

void _xKrvData::setHeader32(uint32_t N_off, uint32_t N_val) { put32(Ba_header + N_off, N_val); }

// The header is zeroed, so a field nobody sets is written as 0. The chunk starts without a payload
// of its own; whoever stores one that the destructor must free has to set B_ownPayload as well.
static _xKrvData* newChunk(_xChunkType X_kind)
{
	_xKrvData* Xp = new _xKrvData;
	Xp->X_type = X_kind;
	memcpy(Xp->S_tag, Xa_chunks[X_kind].S_tag, 5);
	Xp->Ba_header = new uint8_t[Xa_chunks[X_kind].N_hdr]();
	Xp->N_szPayload = 0;
	Xp->Vp_payload = NULL;
	Xp->N_child = 0;
	Xp->Xa_child = NULL;
	Xp->B_ownPayload = 0;
	return Xp;
}

// Stores the current time as 64 bits at offsets 16 to 23, low word first, so header64(16) reads it
// back. Two files with the same content can therefore differ in these bytes.
static void stampRoot(_xKrvData* Xp)
{
	Xp->setHeader32(0, 1);
	uint64_t N_t = (uint64_t)(int64_t)time(NULL);
	put32(Xp->Ba_header + 16, (uint32_t)N_t);
	put32(Xp->Ba_header + 20, (uint32_t)(N_t >> 32));
}

// Xp_parent takes ownership of Xp. The count in the header is raised together with N_child,
// because the reader learns from the header how many chunks follow.
static void appendChild(_xKrvData* Xp_parent, _xKrvData* Xp)
{
	_xKrvData** Xa = new _xKrvData*[Xp_parent->N_child + 1];
	for (uint32_t i = 0; i < Xp_parent->N_child; i++) Xa[i] = Xp_parent->Xa_child[i];
	Xa[Xp_parent->N_child] = Xp;
	delete[] Xp_parent->Xa_child;
	Xp_parent->Xa_child = Xa;
	Xp_parent->N_child++;
	Xp_parent->setHeader32(4, Xp_parent->header32(4) + 1);
}

// The variable arguments depend on the kind and must have exactly the types fetched below: four
// uint32_t for ICOR, an array and its count for STRV, a row array and rows, columns and element
// size for MTRX, none for KRVD. The returned chunk belongs to this one.
_xKrvData* _xKrvData::add(_xChunkType X_kind, ...)
{
	if (X_kind < 0 || X_kind >= CK_NTYPE) __halt("add", "SYSERR : chunk kind [%d] is not known", (int)X_kind);
	if (X_kind == CK_GENO) __halt("add", "SYSERR : [%s] does not have add function", Xa_chunks[X_kind].S_tag);
	_xKrvData* Xp = newChunk(X_kind);
	appendChild(this, Xp);
	va_list H_a;
	va_start(H_a, X_kind);
	Xp->setHeader32(0, 1);
	switch (X_kind) {
	case CK_KRVD:
		stampRoot(Xp);
		break;
	case CK_ICOR:
		// The four values go to offsets 12, 16, 20 and 24, which fills the 28-byte header to its
		// end.
		for (uint32_t k = 0; k < 4; k++) Xp->setHeader32(12 + 4 * k, va_arg(H_a, uint32_t));
		break;
	case CK_STRV: {
		const char** Sa_t = va_arg(H_a, const char**);
		uint32_t N_t = va_arg(H_a, uint32_t);
		/* the texts are written as one block separated by line feeds, so
		 * a text may not hold white space itself */
		uint32_t N_sz = 0;
		for (uint32_t i = 0; i < N_t; i++) {
			for (const char* p = Sa_t[i]; *p; p++)
				if (isspace((unsigned char)*p))
					__halt("add", "SYSERR : STRV text [%s] contains white space", Sa_t[i]);
			if (!*Sa_t[i]) __halt("add", "SYSERR : STRV text [%d] is empty", (int)i);
			// One byte more per text for its line feed: "ab" and "c" give 3 + 2 = 5, the length of
			// the block that _write() produces.
			N_sz += (uint32_t)strlen(Sa_t[i]) + 1;
		}
		// Only the pointer is kept and B_ownPayload stays 0, so the caller's texts must stay alive
		// and unchanged until the tree has been written. The same holds for the matrix below.
		Xp->Vp_payload = (void*)Sa_t;
		Xp->N_szPayload = N_sz;
		Xp->setHeader32(12, N_t);
		break;
	}
	case CK_MTRX: {
		double** Ra_m = va_arg(H_a, double**);
		// N_e is the size of an element in the file, 4 for float or 8 for double; the matrix in
		// memory holds doubles in both cases.
		uint32_t N_r = va_arg(H_a, uint32_t), N_c = va_arg(H_a, uint32_t), N_e = va_arg(H_a, uint32_t);
		Xp->Vp_payload = Ra_m;
		Xp->setHeader32(12, N_r);
		Xp->setHeader32(16, N_c);
		Xp->setHeader32(20, N_e);
		Xp->N_szPayload = N_r * N_c * N_e;
		break;
	}
	default:
		break;
	}
	va_end(H_a);
	return Xp;
}

// Children go first, then an owned payload, and the header last, because the row or text count
// needed to free the payload is read from it.
_xKrvData::~_xKrvData()
{
	for (uint32_t i = 0; i < N_child; i++) delete Xa_child[i];
	delete[] Xa_child;
	if (B_ownPayload && Vp_payload) {
		if (X_type == CK_MTRX) deallocMatrix((double**)Vp_payload, header32(12), (void*)1);
		else if (X_type == CK_STRV) {
			char** Sa = (char**)Vp_payload;
			// The reader makes the texts with strdup and their array with new[], hence the two
			// ways of freeing.
			for (uint32_t i = 0; i < header32(12); i++) free(Sa[i]);
			delete[] Sa;
		} else
			delete[] (uint8_t*)Vp_payload;
	}
	delete[] Ba_header;
}

/*
 * Writing
 */

cKrvWriter::cKrvWriter() : Xp_root(newChunk(CK_KRVD))
{
	stampRoot(Xp_root);
}

cKrvWriter::~cKrvWriter()
{
	delete Xp_root;
}

// Appends a chunk as tag, header, all children depth first, then its own payload. _read() depends
// on this order, so a change here needs the same change there.
void cKrvWriter::_write(std::vector<uint8_t>& B, const _xKrvData* Xp)
{
	B.insert(B.end(), Xp->S_tag, Xp->S_tag + 4);
	// Kept as an offset, not a pointer, since a growing vector may move its bytes. The size is
	// patched in the copy, so the tree itself is not changed.
	size_t N_hdr = B.size();
	B.insert(B.end(), Xp->Ba_header, Xp->Ba_header + Xa_chunks[Xp->X_type].N_hdr);
	/* the payload size in the header is written as 0, except for the
	 * texts, whose block length the reader needs */
	put32(&B[N_hdr + 8], Xp->X_type == CK_STRV ? Xp->N_szPayload : 0);
	for (uint32_t i = 0; i < Xp->N_child; i++) _write(B, Xp->Xa_child[i]);
	if (Xp->X_type == CK_MTRX && Xp->Vp_payload) {
		double** Ra = (double**)Xp->Vp_payload;
		uint32_t N_r = Xp->header32(12), N_c = Xp->header32(16), N_e = Xp->header32(20);
		for (uint32_t i = 0; i < N_r; i++)
			for (uint32_t j = 0; j < N_c; j++) {
				if (N_e == 4) {
					float F = (float)Ra[i][j];
					uint32_t N;
					// The bit pattern is copied and then written low byte first: 1.0 as a float
					// becomes 00 00 80 3F.
					memcpy(&N, &F, 4);
					append32(B, N);
				} else if (N_e == 8) {
					uint64_t N;
					memcpy(&N, &Ra[i][j], 8);
					append32(B, (uint32_t)N);
					append32(B, (uint32_t)(N >> 32));
				}
			}
	} else if (Xp->X_type == CK_STRV && Xp->Vp_payload) {
		const char** Sa = (const char**)Xp->Vp_payload;
		for (uint32_t i = 0; i < Xp->header32(12); i++) {
			B.insert(B.end(), Sa[i], Sa[i] + strlen(Sa[i]));
			B.push_back('\n');
		}
	} else if (Xp->Vp_payload && Xp->N_szPayload) {
		const uint8_t* Ba = (const uint8_t*)Xp->Vp_payload;
		B.insert(B.end(), Ba, Ba + Xp->N_szPayload);
	}
}

std::vector<uint8_t> cKrvWriter::bytes()
{
	std::vector<uint8_t> B;
	_write(B, Xp_root);
	return B;
}

void cKrvWriter::write(const char* S_suffix)
{
	std::vector<uint8_t> B = bytes();
	cPlainExporter* Cp = (cPlainExporter*)cExporter::summon(S_suffix, 0, EXPORT_BINARY);
	if (!B.empty()) Cp->write(B.data(), (uint32_t)B.size());
	// Deleting the sink closes the file and puts it under its final name.
	delete Cp;
}

/*
 * Reading
 */

void cKrvReader::_fail(size_t N_off, const char* S_fmt, ...)
{
	char S_why[256];
	va_list H_a;
	va_start(H_a, S_fmt);
	vsnprintf(S_why, sizeof(S_why), S_fmt, H_a);
	va_end(H_a);
	// Xp_root is still NULL while _read() runs, as the constructor sets it only on return; a tree
	// is freed here only when bytes follow the root. Callers free their own chunk first and count
	// on control not coming back.
	delete Xp_root;
	Xp_root = NULL;
	__halt("cKrvReader", "Failed to load KRV file [%s]: %s at offset %llu", S_path.c_str(), S_why,
		(unsigned long long)N_off);
}

// Reads one chunk and its subtree from N_at, which the whole recursion shares and which ends just
// past the chunk. The caller owns the result. Lengths are compared with N_len - N_at rather than
// added to N_at, so a huge declared size cannot wrap the sum.
_xKrvData* cKrvReader::_read(size_t& N_at, const _xKrvData* Xp_parent, int N_depth)
{
	const size_t N_start = N_at;
	if (N_depth > KRV_MAXDEPTH) _fail(N_start, "chunks nested deeper than %d", KRV_MAXDEPTH);
	if (N_len - N_at < 4) _fail(N_start, "chunk tag cut short");
	int N_kind = -1;
	for (int k = 0; k < CK_NTYPE; k++)
		if (!memcmp(Ba_buf + N_at, Xa_chunks[k].S_tag, 4)) { N_kind = k; break; }
	// Tested before the unknown tag, so a file of some other format is reported as having no KRVD
	// root.
	if (!Xp_parent && N_kind != CK_KRVD) _fail(N_start, "the root chunk is not KRVD");
	if (N_kind < 0) {
		char S_t[5];
		for (int k = 0; k < 4; k++) S_t[k] = isprint(Ba_buf[N_at + k]) ? (char)Ba_buf[N_at + k] : '?';
		S_t[4] = '\0';
		_fail(N_start, "unknown chunk tag [%s]", S_t);
	}
	N_at += 4;
	_xChunkType X_k = (_xChunkType)N_kind;
	uint32_t N_hdr = Xa_chunks[X_k].N_hdr;
	if (N_len - N_at < N_hdr) _fail(N_start, "%s header cut short", Xa_chunks[X_k].S_tag);
	_xKrvData* Xp = newChunk(X_k);
	memcpy(Xp->Ba_header, Ba_buf + N_at, N_hdr);
	N_at += N_hdr;
	uint32_t N_kids = Xp->header32(4);
	Xp->N_szPayload = Xp->header32(8);
	/* every child takes at least a tag and the smallest header */
	if ((uint64_t)N_kids * 20 > N_len - N_at) {
		delete Xp;
		_fail(N_start, "%s declares %u children, more than the file holds", Xa_chunks[X_k].S_tag, N_kids);
	}
	Xp->Xa_child = N_kids ? new _xKrvData*[N_kids]() : NULL;
	for (uint32_t i = 0; i < N_kids; i++) {
		/* a failing child ends the run; the partial tree goes with it */
		Xp->Xa_child[i] = _read(N_at, Xp, N_depth + 1);
		Xp->N_child = i + 1;
	}
	Xp->N_child = N_kids;
	size_t N_payAt = N_at;
	// Taken from the static table, not from the chunk, because the message is built after the
	// chunk is deleted.
	const char* S_tag = Xa_chunks[X_k].S_tag;
	auto need = [&](uint64_t N_bytes, const char* S_what) {
		if (N_bytes > N_len - N_at) {
			delete Xp;
			_fail(N_payAt, "%s %s of %llu bytes runs past the end of the file", S_tag, S_what,
				(unsigned long long)N_bytes);
		}
	};
	switch (X_k) {
	case CK_MTRX: {
		uint32_t N_r = Xp->header32(12), N_c = Xp->header32(16), N_e = Xp->header32(20);
		if (N_e != 4 && N_e != 8) {
			delete Xp;
			_fail(N_start, "MTRX element size %u is neither 4 nor 8", N_e);
		}
		// The size comes from the dimensions, as the writer leaves the header's payload size at 0:
		// 2 rows of 3 columns at 4 bytes need 24.
		need((uint64_t)N_r * N_c * N_e, "matrix");
		double** Ra = _sseMatrix(N_r, N_c ? N_c : 1);
		for (uint32_t i = 0; i < N_r; i++)
			for (uint32_t j = 0; j < N_c; j++) {
				if (N_e == 4) {
					uint32_t N = get32(Ba_buf + N_at);
					float F;
					memcpy(&F, &N, 4);
					Ra[i][j] = F;
				} else {
					uint64_t N = (uint64_t)get32(Ba_buf + N_at) | ((uint64_t)get32(Ba_buf + N_at + 4) << 32);
					memcpy(&Ra[i][j], &N, 8);
				}
				N_at += N_e;
			}
		Xp->Vp_payload = Ra;
		Xp->B_ownPayload = 1;
		// This counts bytes in the file, not in memory, where 4-byte elements have been widened to
		// double.
		Xp->N_szPayload = N_r * N_c * N_e;
		break;
	}
	case CK_STRV: {
		need(Xp->N_szPayload, "text block");
		uint32_t N_want = Xp->header32(12);
		std::vector<std::string> Sa;
		const char* p = (const char*)Ba_buf + N_at;
		const char* e = p + Xp->N_szPayload;
		// Any run of white space separates texts, so "ab\nc\n" gives two. An empty text or one
		// with a blank inside would change the count compared below, which is why add() refuses
		// both.
		while (p < e) {
			while (p < e && isspace((unsigned char)*p)) p++;
			const char* q = p;
			while (q < e && !isspace((unsigned char)*q)) q++;
			if (q > p) Sa.emplace_back(p, (size_t)(q - p));
			p = q;
		}
		if (Sa.size() != N_want) {
			delete Xp;
			_fail(N_payAt, "STRV holds %u texts where its header counts %u", (unsigned)Sa.size(), N_want);
		}
		char** Sa_out = new char*[N_want ? N_want : 1];
		for (uint32_t i = 0; i < N_want; i++) Sa_out[i] = strdup(Sa[i].c_str());
		Xp->Vp_payload = Sa_out;
		Xp->B_ownPayload = 1;
		N_at += Xp->N_szPayload;
		break;
	}
	case CK_GENO: {
		uint32_t N_a = Xp->header32(12), N_b = Xp->header32(16);
		bool B_orient = Xp->Ba_header[20] != 0;
		uint64_t N_rows = B_orient ? N_a : N_b, N_cols = B_orient ? N_b : N_a;
		// Genotypes are checked for length and skipped; no payload is kept. Rows are padded to a
		// multiple of 4 bytes: with N_a = 10, N_b = 5 and a nonzero orientation byte, 10 rows of 8
		// bytes make 80.
		need(N_rows * ((N_cols + 3) / 4 * 4), "genotype rows");
		N_at += (size_t)(N_rows * ((N_cols + 3) / 4 * 4));
		break;
	}
	default:
		need(Xp->N_szPayload, "payload");
		if (Xp->N_szPayload) {
			uint8_t* Ba = new uint8_t[Xp->N_szPayload];
			memcpy(Ba, Ba_buf + N_at, Xp->N_szPayload);
			Xp->Vp_payload = Ba;
			Xp->B_ownPayload = 1;
		}
		N_at += Xp->N_szPayload;
		break;
	}
	return Xp;
}

cKrvReader::cKrvReader(const char* S_in) : Xp_root(NULL), S_path(S_in ? S_in : ""), Ba_buf(NULL), N_len(0)
{
	cStrFile C_f(S_in, "Container file", 0, 1);
	std::vector<uint8_t> Ba;
	uint8_t Ba_chunk[65536];
	int64_t N_r;
	while ((N_r = C_f.read(Ba_chunk, sizeof(Ba_chunk))) > 0) Ba.insert(Ba.end(), Ba_chunk, Ba_chunk + N_r);
	// Points into the local vector, so it is valid only during this constructor and is reset at
	// the end. Payloads kept in the tree are copies.
	Ba_buf = Ba.data();
	N_len = Ba.size();
	size_t N_at = 0;
	Xp_root = _read(N_at, NULL, 0);
	if (N_at != N_len) _fail(N_at, "%llu bytes follow the root chunk", (unsigned long long)(N_len - N_at));
	Ba_buf = NULL;
}

cKrvReader::~cKrvReader()
{
	delete Xp_root;
}

/*
 * Checksummed blocks
 */

uint8_t cs(const uint8_t* Ba_buf, size_t N_len)
{
	uint8_t N = 0;
	// XOR of all bytes: 0F and F0 give FF, and an empty block gives 0. A single flipped bit
	// changes the result; swapped bytes do not.
	for (size_t i = 0; i < N_len; i++) N ^= Ba_buf[i];
	return N;
}

uint8_t* load_BINV(cStream& C_in, size_t N)
{
	uint8_t* Ba = new uint8_t[N + 1];
	// The block is N data bytes followed by their checksum. The length is tested first, so the
	// checksum is never computed over a partly filled buffer. On success the caller gets all N + 1
	// bytes and frees them with delete[]; a short read or a mismatch gives NULL.
	if (C_in.read(Ba, N + 1) != (int64_t)(N + 1) || cs(Ba, N) != Ba[N]) {
		delete[] Ba;
		return NULL;
	}
	return Ba;
}

} // namespace PRAXEL
