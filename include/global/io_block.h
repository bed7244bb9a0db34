// Variant blocks: the way analyses read genotypes.
//
// The dataset keeps its genotype matrix sample-major (one row of one-byte
// codes per kept sample, see io.h), so one variant is a column read with a
// stride of a whole row: a cache miss per sample.  A per-variant statistic
// therefore never walks a column of the matrix.  It reads a variant block:
// a tile of B consecutive kept variants x all kept samples, transposed once
// from the sample-major matrix into variant-major rows, so that each
// variant's genotypes are one contiguous, aligned run of bytes (and, when
// asked, of doubles), and a block of variants is a B x N matrix ready for a
// matrix product (tile times a sample vector, tile times tile transposed).
//
// Using it from a thread function: make one cVariantBlock per thread and
// job (it allocates its tile once, sized for B variants), then load the
// blocks of the thread's own variant range one after another:
//
//     int thrStat(int N_idx, void* Vp_shared, void* Vp_slot, void* Vp_res) {
//         cIO* Cp_IO = ...;                    // from the shared data
//         uint32_t* Np = (uint32_t*)Vp_slot;   // {first, end} variant
//         cVariantBlock C_b(Cp_IO, KORVAN_VBLOCK);
//         for (uint32_t v = Np[0]; v < Np[1]; v += C_b.capacity()) {
//             C_b.load(v, std::min(C_b.capacity(), Np[1] - v));
//             for (uint32_t k = 0; k < C_b.size(); k++) {
//                 const uint8_t* Na_g = C_b.codes(k);   // variant v + k
//                 ... Na_g[0 .. sizeSample()) ...
//             }
//         }
//     }
//
// driven by runRanges(N_variant, ...) below or by forAllVariant_equal: each
// thread writes only the results of its own variants, so the results do not
// depend on the thread count.  Per-sample statistics read the matrix rows
// themselves (already contiguous) over sample ranges, with the same helpers.
//
// Choosing B: KORVAN_VBLOCK (256) for byte codes: a block reads 256
// consecutive bytes (four cache lines) of each sample row, which the
// hardware prefetches well, and the tile (256 x N bytes) stays in the
// second-level cache up to a few thousand samples and in the last-level
// cache beyond.  With doubles (8 bytes a cell) take blockSizeFor(N, 8):
// the largest multiple of 16 variants whose tile fits about 2 MiB (never
// fewer than 16 variants).
//
// What the tile holds: codes(k) is the row of variant first()+k: N bytes,
// one per kept sample in data-row order, 0/1/2 (count of the counted
// allele) or KORVAN_MISGENO (247) for a missing genotype, exactly the
// matrix cells.  Rows start on 64-byte boundaries, stride() bytes apart;
// the padding bytes after the N-th are 0 and are not genotypes.
//
// Centring and standardisation (values(k), after centre()): with p the
// given frequency of the counted allele of the variant (for example
// getMAF()[v].R_maf), a genotype g becomes g - 2p (centred) or
// (g - 2p) / sqrt(2p(1 - p)) (standardised); a missing genotype becomes 0,
// the value of the mean.  A variant with p = 0 or p = 1 has no spread: its
// standardised values are all 0.  Rows of doubles start on 64-byte
// boundaries, dstride() doubles apart, the padding is 0.0, and rows() gives
// row pointers for the matrix kernels.
//
// Packed genotypes (a run whose every genotype reader goes through the
// blocks, see io_packed.h): the dataset holds no matrix, and load()
// decodes each variant of the block from the packed store instead (one
// table lookup per four samples), into the same tile.
//
// Cost: load() reads B x N bytes once (16 x 16 byte transposes in vector
// registers) and writes the tile once; centre() one pass over the tile with
// a four-entry table per variant.  Memory: B x N bytes, plus 8 B x N bytes
// once centre() has been called.
#ifndef KORVAN_GLOBAL_IO_BLOCK_H
#define KORVAN_GLOBAL_IO_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace PRAXEL {

class cIO;
struct xPackedGeno;

/* Default block size for byte codes */
const uint32_t KORVAN_VBLOCK = 256;
/* Variants of a table whose rows are formatted on the pool and written
 * before the next chunk's: the rows held do not grow with the variants */
const uint32_t KORVAN_ROWCHUNK = 16384;

/* Largest multiple of 16 variants whose tile of N_samp cells of N_cellSz
 * bytes fits about 2 MiB (at least 16) */
uint32_t	blockSizeFor(uint32_t N_samp, uint32_t N_cellSz);

class cVariantBlock
{
	uint8_t**	Na_rows;	/* the sample-major matrix */
	const xPackedGeno*	Xp_pk;	/* or the packed genotypes */
	const uint32_t*	Na_pkRow;	/* their sample of each tile row, or NULL:
								 * every sample in order */
	uint8_t*	Na_pkTmp;	/* one decoded variant before the gather */
	uint32_t	N_samp;
	uint32_t	N_vrt;		/* variants of the matrix */
	uint32_t	N_cap;		/* B */
	uint32_t	N_first;
	uint32_t	N_cnt;
	size_t		N_stride;	/* bytes between code rows */
	size_t		N_dstride;	/* doubles between value rows */
	uint8_t*	Na_tile;
	double*		Ra_tile;	/* made by the first centre() */
	double**	Ra_rows;
	bool		B_stream;	/* give back the mapped pages behind the loads */
	uint32_t	N_relFrom;	/* first variant whose pages may be held */
public:
	/* A tile for up to N_cap variants of the dataset's current matrix, or
	 * of its packed genotypes when it keeps them */
	cVariantBlock(cIO* Cp_IO, uint32_t N_cap = KORVAN_VBLOCK);
	/* The same over a bare sample-major matrix of N_samp rows of N_vrt
	 * variants (rows laid out as in the dataset: genoRowSize(N_vrt) bytes) */
	cVariantBlock(uint8_t** Na_mat, uint32_t N_samp, uint32_t N_vrt,
		uint32_t N_cap = KORVAN_VBLOCK);
	/* The same over packed genotypes, tile row r holding their sample
	 * Na_row[r] (N_rows rows; Na_row is kept, not copied) */
	cVariantBlock(const xPackedGeno* Xp_packed, const uint32_t* Na_row, uint32_t N_rows,
		uint32_t N_cap = KORVAN_VBLOCK);
	~cVariantBlock();
	cVariantBlock(const cVariantBlock&) = delete;
	cVariantBlock& operator=(const cVariantBlock&) = delete;

	/* Fills the tile with variants [N_v0, N_v0 + N_b), N_b <= capacity() */
	void		load(uint32_t N_v0, uint32_t N_b);
	/* For a one-pass reader, whose blocks follow one another in variant
	 * order and are each read once: the pages of a mapped .bed (the packed
	 * genotypes of a run that keeps them) behind the loads are given back
	 * every few megabytes, so the pass holds a few megabytes of the file
	 * instead of all of it.  A reader that goes over the variants again
	 * does not ask for it (the pages would be read in anew each time) */
	void		streamPages() { B_stream = true; }
	/* Ends a streamed pass: the pages it read and has not given back yet go
	 * back, and the next load starts a pass of its own (a job that reads its
	 * variants a chunk at a time, each thread a range of each chunk, makes
	 * one pass per range).  The destructor ends the pass too */
	void		endPass();
	/* Fills the values of the loaded variants: centred (B_std 0) or
	 * standardised (B_std 1) with Ra_freq[first() + k] as p of row k */
	void		centre(const double* Ra_freq, char B_std);

	uint32_t	capacity() const { return N_cap; }
	uint32_t	first() const { return N_first; }
	uint32_t	size() const { return N_cnt; }
	uint32_t	samples() const { return N_samp; }
	size_t		stride() const { return N_stride; }
	size_t		dstride() const { return N_dstride; }
	const uint8_t*	codes(uint32_t k) const { return Na_tile + N_stride * k; }
	const double*	values(uint32_t k) const { return Ra_tile + N_dstride * k; }
	/* Row pointers of the values (size() rows of samples() doubles) */
	double**	rows() { return Ra_rows; }
};

/* Counts of the codes 0, 1, 2 and KORVAN_MISGENO among N bytes, into
 * Na_cnt[0..3] (added to what is there); other bytes are not counted.
 * Vector compares, horizontal sums every 255 vectors */
void		countCodes(const uint8_t* Na_g, size_t N, uint32_t* Na_cnt);
/* The same over the bytes whose mask byte is 0xFF (mask bytes 0 or 0xFF) */
void		countCodesMasked(const uint8_t* Na_g, const uint8_t* Na_mask, size_t N,
	uint32_t* Na_cnt);

/* Counts of the codes 0, 1 and 2 of the columns (variants) [N_v0, N_v1)
 * of a sample-major matrix of N_rows rows, over the rows i with
 * Ba_rowUse[i] != 0 (every row when Ba_rowUse is null), added to
 * Na_cnt[3 (v - N_v0) + code]: the rows are read as they lie, with 8-bit
 * vector counters per column, without a transposition into blocks.  For a
 * statistic that needs only the counts of each variant */
void		countColumnCodes(uint8_t* const* Na_rows, uint32_t N_rows, const char* Ba_rowUse,
	uint32_t N_v0, uint32_t N_v1, uint32_t* Na_cnt);

/* Work on a range of items for runRanges: (thread index, first, end
 * exclusive, data) */
typedef void (*fnRange)(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp_data);
/* Splits [0, N) into one contiguous range per pool thread (in thread
 * order, as forAllVariant_equal does) and runs H_fn on each; on the main
 * thread alone when the pool is not started or N is small */
void		runRanges(uint32_t N, fnRange H_fn, void* Vp_data);
/* A zero-filled matrix of 64-byte aligned rows (as _sseEmptyMatrix, freed
 * by deallocMatrix with a non-null flag) whose rows are cleared on the
 * pool: the pages of an n x n matrix are touched by every thread, not one */
double**	emptyMatrixOnPool(uint32_t N_row, uint32_t N_col);

/* Appends printf-formatted text to S_out: the rows of a table formatted by
 * the pool threads, each into its own text, are written by the main
 * thread in thread order, so the file is the same for any thread count */
void		appendf(std::string& S_out, const char* S_fmt, ...)
	__attribute__((format(printf, 2, 3)));

struct xVariant;
/* Appends the leading columns of a per-variant row (CHR, VARIANT, POS, ALT
 * and, with B_anno, ANNOT), as the table writer writes them */
void		appendVariantCols(std::string& S_out, const xVariant& X_v, bool B_anno, bool B_indel);

} // namespace PRAXEL

#endif
