// BGZF blocks compressed on the pool (see output/bgzf.h).
#include "output/bgzf.h"
#include "global/common.h"
#include "global/io_block.h"
#include "global/worker.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <zlib.h>

namespace PRAXEL {

namespace {

/* Deflate level of every block.  On genotype text level 4 takes a quarter
 * of the time of zlib's default 6 for a file about 17% larger (measured on
 * a 368 x 54,051 VCF: 8.06 MB against 6.86 MB, 1.3 s against 5.5 s of
 * processor time) */
const int N_BGZF_LEVEL = 4;

struct xBgzfJob {
	const char*		Sp_in;		/* the batch's input */
	size_t			N_bytes;	/* its length */
	unsigned char*	Na_out;
	uint32_t*		Na_len;
	void**			Vp_z;		/* deflate state per thread */
	uint32_t		N_blk;
	std::atomic<uint32_t>	N_next;	/* next block to take */
};

/* One block: the gzip header with the BC field, the raw deflate stream of
 * the input, its CRC-32 and length */
void bgzfBlock(z_stream* Xp_z, const char* Sp, size_t N, unsigned char* Na_out, uint32_t* Np_len)
{
	if (deflateReset(Xp_z) != Z_OK) __halt("cBgzfWriter", "zlib failed to start a BGZF block");
	Xp_z->next_in = (Bytef*)Sp;
	Xp_z->avail_in = (uInt)N;
	Xp_z->next_out = Na_out + 18;
	Xp_z->avail_out = (uInt)(cBgzfWriter::N_MAXOUT - 26);
	if (deflate(Xp_z, Z_FINISH) != Z_STREAM_END)
		__halt("cBgzfWriter", "zlib failed to compress a BGZF block of [%d] bytes", (int)N);
	size_t N_c = Xp_z->total_out;
	size_t N_tot = N_c + 26;
	static const unsigned char Na_hdr[16] = { 31, 139, 8, 4, 0, 0, 0, 0, 0, 255, 6, 0, 'B', 'C', 2, 0 };
	memcpy(Na_out, Na_hdr, 16);
	Na_out[16] = (unsigned char)((N_tot - 1) & 255);
	Na_out[17] = (unsigned char)((N_tot - 1) >> 8);
	uint32_t N_crc = (uint32_t)crc32(crc32(0L, Z_NULL, 0), (const Bytef*)Sp, (uInt)N);
	unsigned char* q = Na_out + 18 + N_c;
	for (int i = 0; i < 4; i++) q[i] = (unsigned char)(N_crc >> (8 * i));
	for (int i = 0; i < 4; i++) q[4 + i] = (unsigned char)((uint32_t)N >> (8 * i));
	*Np_len = (uint32_t)N_tot;
}

/* One range per thread; each thread takes the next block not yet taken
 * until none is left, so that a thread slowed down by the machine's other
 * work holds up the batch by one block at most.  Every block has its own
 * output slot: the order of taking does not show in the file */
void bgzfRange(int N_thr, uint32_t, uint32_t, void* Vp)
{
	xBgzfJob& X = *(xBgzfJob*)Vp;
	/* the thread's own deflate state, made at its first block */
	z_stream*& Xp_z = *(z_stream**)&X.Vp_z[N_thr];
	if (!Xp_z) {
		Xp_z = new z_stream;
		memset(Xp_z, 0, sizeof(*Xp_z));
		if (deflateInit2(Xp_z, N_BGZF_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
			__halt("cBgzfWriter", "zlib failed to start a BGZF block");
	}
	for (uint32_t b; (b = X.N_next.fetch_add(1, std::memory_order_relaxed)) < X.N_blk;) {
		size_t N_off = (size_t)b * cBgzfWriter::N_BLOCK;
		size_t N = std::min(cBgzfWriter::N_BLOCK, X.N_bytes - N_off);
		bgzfBlock(Xp_z, X.Sp_in + N_off, N, X.Na_out + (size_t)b * cBgzfWriter::N_MAXOUT, X.Na_len + b);
	}
}

} // namespace

cBgzfWriter::cBgzfWriter(cExporter* Cp, size_t N_batchBlocks) : Cp_sink(Cp),
	N_batch(std::max<size_t>(1, N_batchBlocks)), B_staged(false), N_off(0), N_staged(0)
{
	/* The default batch: eight blocks a thread (every thread busy, each
	 * taking blocks as it is free), 128 at most; the run holds one batch of
	 * input and of output, about 1 MB a thread */
	if (N_batchBlocks == N_BATCH)
		N_batch = std::min<size_t>(N_BATCH, 8 * (size_t)std::max(1, WORKER()->getThreadCount()));
	S_buf.reserve(N_batch * N_BLOCK + N_BLOCK);
}

cBgzfWriter::~cBgzfWriter()
{
	for (void* Vp : Vp_z)
		if (Vp) {
			deflateEnd((z_stream*)Vp);
			delete (z_stream*)Vp;
		}
}

void cBgzfWriter::_slots(size_t N_blk)
{
	if (Na_out.size() < N_blk * N_MAXOUT) Na_out.resize(N_blk * N_MAXOUT);
	if (Na_len.size() < N_blk) Na_len.resize(N_blk);
	size_t N_thr = (size_t)std::max(1, WORKER()->getThreadCount());
	if (Vp_z.size() < N_thr) Vp_z.resize(N_thr, NULL);
}

void cBgzfWriter::_flush(size_t N_blk, size_t N_bytes)
{
	if (!N_blk) return;
	_slots(N_blk);
	size_t N_thr = (size_t)std::max(1, WORKER()->getThreadCount());
	xBgzfJob X = { S_buf.data(), N_bytes, Na_out.data(), Na_len.data(), Vp_z.data(), (uint32_t)N_blk, { 0 } };
	runRanges((uint32_t)std::min(N_blk, N_thr), bgzfRange, &X);
	for (size_t b = 0; b < N_blk; b++) Cp_sink->write(Na_out.data() + b * N_MAXOUT, Na_len[b]);
	S_buf.erase(0, N_bytes);
}

void cBgzfWriter::write(const void* Vp, size_t N)
{
	S_buf.append((const char*)Vp, N);
	if (B_staged || S_buf.size() < N_batch * N_BLOCK) return;
	size_t N_blk = S_buf.size() / N_BLOCK;
	_flush(N_blk, N_blk * N_BLOCK);
}

void cBgzfWriter::beginStaged()
{
	B_staged = true;
}

size_t cBgzfWriter::stage()
{
	N_staged = B_staged ? (S_buf.size() - N_off) / N_BLOCK : 0;
	if (N_staged) _slots(N_staged);
	return N_staged;
}

void cBgzfWriter::compressStaged(int N_thr, size_t N_b)
{
	/* the thread's own deflate state, made at its first block */
	z_stream*& Xp_z = *(z_stream**)&Vp_z[(size_t)N_thr];
	if (!Xp_z) {
		Xp_z = new z_stream;
		memset(Xp_z, 0, sizeof(*Xp_z));
		if (deflateInit2(Xp_z, N_BGZF_LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
			__halt("cBgzfWriter", "zlib failed to start a BGZF block");
	}
	bgzfBlock(Xp_z, S_buf.data() + N_off + N_b * N_BLOCK, N_BLOCK, Na_out.data() + N_b * N_MAXOUT, Na_len.data() + N_b);
}

void cBgzfWriter::commit()
{
	for (size_t b = 0; b < N_staged; b++) Cp_sink->write(Na_out.data() + b * N_MAXOUT, Na_len[b]);
	N_off += N_staged * N_BLOCK;
	N_staged = 0;
	/* the written bytes leave the buffer once they are most of it */
	if (N_off && N_off >= S_buf.size() / 2) {
		S_buf.erase(0, N_off);
		N_off = 0;
	}
}

void cBgzfWriter::finish()
{
	if (N_off) S_buf.erase(0, N_off);
	N_off = 0;
	N_staged = 0;
	B_staged = false;
	size_t N_blk = (S_buf.size() + N_BLOCK - 1) / N_BLOCK;
	_flush(N_blk, S_buf.size());
	static const unsigned char Na_eof[28] = { 31, 139, 8, 4, 0, 0, 0, 0, 0, 255, 6, 0, 66, 67, 2, 0,
		27, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
	Cp_sink->write(Na_eof, 28);
}

} // namespace PRAXEL
