// BGZF stream over a binary sink: the text cut into blocks of 65,280 input
// bytes (the last one shorter), each an independent gzip member with the
// "BC" extra field giving its size, closed by the empty end block; gzip
// and zlib read it as one stream, and htslib-based tools index it.
//
// The blocks are compressed on the worker pool a batch at a time (eight
// blocks a thread, 128 at most: about 0.5 MB of input a thread), each
// thread with its own deflate state, into one output slot per block, and
// written in block order.  The cut depends only on the stream's bytes and
// every block is deflated alone at level 4, so the file is the same for
// any thread count and batch.  Holds one batch of input and of output
// (about 1 MB a thread).  Write from one thread, outside a pool job
// (inside one the batch is compressed on the calling thread).
#ifndef KORVAN_OUTPUT_BGZF_H
#define KORVAN_OUTPUT_BGZF_H

#include "output/exporter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cBgzfWriter
{
	cExporter*					Cp_sink;
	std::string					S_buf;		/* input not yet compressed */
	std::vector<unsigned char>	Na_out;		/* one output slot per block of a batch */
	std::vector<uint32_t>		Na_len;		/* bytes of each slot */
	std::vector<void*>			Vp_z;		/* deflate states, one per thread */
	size_t						N_batch;	/* blocks per batch */
	/* Staged writing: S_buf's bytes before N_off are written; N_staged
	 * whole blocks after it are the batch of the next pool job */
	bool						B_staged;
	size_t						N_off;
	size_t						N_staged;
	/* Compresses the first N_blk blocks of S_buf (the last may be short)
	 * and writes them in order */
	void	_flush(size_t N_blk, size_t N_bytes);
	/* The slots and deflate states of a batch of N_blk blocks */
	void	_slots(size_t N_blk);
public:
	/* Input bytes per block and blocks per batch */
	static constexpr size_t N_BLOCK = 65280;
	static constexpr size_t N_BATCH = 128;
	/* Most bytes of one compressed block, header and trailer included */
	static constexpr size_t N_MAXOUT = 65536;

	/* N_batchBlocks: blocks compressed together (at least 1); the file
	 * does not depend on it */
	explicit cBgzfWriter(cExporter* Cp, size_t N_batchBlocks = N_BATCH);
	~cBgzfWriter();
	void	write(const void* Vp, size_t N);
	/* The rest and the end block */
	void	finish();

	/* Staged writing, for a writer that compresses on the pool beside
	 * other work of its own jobs: write() then only takes the bytes; stage()
	 * (main thread, between jobs) makes the whole blocks taken so far the
	 * batch and returns their count; compressStaged(t, b) compresses block
	 * b of it on pool thread t (any thread, any order); commit() (main
	 * thread, after the job) writes them in order.  The same blocks, so the
	 * same file, as write() alone; finish() ends the staging */
	void	beginStaged();
	size_t	stage();
	void	compressStaged(int N_thr, size_t N_b);
	void	commit();
};

} // namespace PRAXEL

#endif
