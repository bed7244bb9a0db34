// Packed genotypes: the quality-control tables of a run that does nothing
// else, counted straight from a mapped variant-major .bed.
//
// A run whose only work is the frequency, Hardy-Weinberg, missingness and
// inbreeding tables (packedTablesAllowed: an allow-list of options, every
// other option takes the ordinary path) does not decode the .bed into the
// one-byte matrix.  The reader keeps the file mapped instead, and the
// tables count the two-bit fields of the mapping on the pool: per variant
// with popcounts over 32 samples a word, per sample with 8-bit vector
// counters over the variants.  A cell means what the matrix cell would
// hold: the field read through the variant's swap flag (00 two copies of
// the counted allele, or none when swapped; 10 one; 11 none, or two when
// swapped; 01 missing).  Flipping a variant (getMAF) exchanges its codes 0
// and 2, which is toggling its swap flag, so the flag always gives the
// matrix's current codes.  Every table is made from integer counts, or
// from sums in variant order (inbreeding), exactly as from the matrix: the
// files are the same bytes.
//
// Cost: one read of the mapping per counting pass (a quarter of the
// matrix's bytes); nothing the size of the matrix is allocated.
//
// Runs whose every genotype reader goes through the variant blocks
// (packedBlocksAllowed: --regression and the like, see io_packed.cpp)
// keep the packed genotypes too: cVariantBlock decodes each block from
// them on demand, so the run holds a quarter of a byte per genotype
// instead of a byte.  Such runs select samples and variants: the reader's
// selections and the finalisation's removals repack the kept samples and
// variants into a buffer of their own (packedSubset), in the order the
// matrix would hold them, so every cell still means what the matrix cell
// would hold.
//
// A run with no analysis at all (input, selections, filters, output
// prefix) keeps the genotypes packed as well.  Whatever still asks for the
// one-byte matrix (cIO::getGenotype()) gets it: the first call decodes the
// packed store into the matrix the byte path would have built (same rows,
// same codes after swaps, flips and selections, zero padding), on the
// pool; the store is released then unless a variant block or a pool job
// may still read it, in which case both stay and hold the same codes.
#ifndef KORVAN_GLOBAL_IO_PACKED_H
#define KORVAN_GLOBAL_IO_PACKED_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace PRAXEL {

/* Three counts a variant (the fields 01, 10 and 11 over every row of the
 * store, or any three counts of at most N_rows), held in 16 bits each where
 * the store has fewer than 65,536 rows and in 32 otherwise: 6 bytes a
 * variant for most filesets instead of 12 */
class xFieldCounts
{
	std::vector<uint16_t>	Na16;
	std::vector<uint32_t>	Na32;
	bool					B_wide = false;
public:
	bool	empty() const { return Na16.empty() && Na32.empty(); }
	/* Empty, its memory given back */
	void	clear() { std::vector<uint16_t>().swap(Na16); std::vector<uint32_t>().swap(Na32); }
	/* N_vrt variants of counts of at most N_rows, all 0 */
	void	init(size_t N_vrt, uint32_t N_rows) {
		clear();
		B_wide = N_rows > 0xFFFF;
		if (B_wide) Na32.assign(3 * N_vrt, 0);
		else Na16.assign(3 * N_vrt, 0);
	}
	/* The same width as X, for N_vrt variants */
	void	initLike(const xFieldCounts& X, size_t N_vrt) { init(N_vrt, X.B_wide ? 0x10000 : 0); }
	void	set(size_t v, uint32_t F0, uint32_t F1, uint32_t F2) {
		if (B_wide) { uint32_t* P = &Na32[3 * v]; P[0] = F0; P[1] = F1; P[2] = F2; }
		else { uint16_t* P = &Na16[3 * v]; P[0] = (uint16_t)F0; P[1] = (uint16_t)F1; P[2] = (uint16_t)F2; }
	}
	void	get(size_t v, uint32_t* F) const {
		if (B_wide) { const uint32_t* P = &Na32[3 * v]; F[0] = P[0]; F[1] = P[1]; F[2] = P[2]; }
		else { const uint16_t* P = &Na16[3 * v]; F[0] = P[0]; F[1] = P[1]; F[2] = P[2]; }
	}
	/* Variant v of X (of the same width) as variant k */
	void	copyFrom(size_t k, const xFieldCounts& X, size_t v) {
		uint32_t F[3];
		X.get(v, F);
		set(k, F[0], F[1], F[2]);
	}
	void	swap(xFieldCounts& X) { Na16.swap(X.Na16); Na32.swap(X.Na32); std::swap(B_wide, X.B_wide); }
};

struct xPackedGeno {
	const uint8_t*		Na;			/* the first variant's bytes */
	size_t				N_blk;		/* bytes per variant, (N_samp + 3) / 4 */
	uint32_t			N_samp;
	uint32_t			N_vrt;
	std::vector<char>	Ba_swap;	/* per variant: codes 0 and 2 exchanged */
	/* Per variant over every sample, once counted (else empty): the fields
	 * 01, 10 and 11, which a swap does not change */
	xFieldCounts			Na_allFld;
	/* A view (a selection of variants, or their new order, over bytes kept
	 * as they are, the mapped file's most often): variant v is the one at
	 * Na + Na_vIdx[v] N_blk; empty, variant v is the one at Na + v N_blk.
	 * B_vInc: the index increases (a scan in variant order reads the bytes
	 * forwards, so their pages can be given back behind it) */
	std::vector<uint32_t>	Na_vIdx;
	bool				B_vInc;
	/* The bytes of variant v (its N_blk bytes, four samples a byte) */
	const uint8_t*	at(uint32_t v) const {
		return Na + (size_t)(Na_vIdx.empty() ? v : Na_vIdx[v]) * N_blk;
	}
	bool			isView() const { return !Na_vIdx.empty(); }
	void*				Vp_map;		/* the mapping, released by the destructor */
	size_t				N_map;
	/* The mapped file open for reading (-1: none), closed by the
	 * destructor: a copy of its bytes reads them through it (pread, or the
	 * kernel's copy), which costs none of the page faults of the mapping */
	int					N_fd;
	uint8_t*			Na_own;		/* or a repacked buffer (Na), freed by it */
	/* Variant blocks reading the store now (it is not released under them) */
	mutable std::atomic<uint32_t>	N_users;
	xPackedGeno() : Na(NULL), N_blk(0), N_samp(0), N_vrt(0), B_vInc(true), Vp_map(NULL), N_map(0), N_fd(-1), Na_own(NULL),
		N_users(0) {}
	~xPackedGeno();
	xPackedGeno(const xPackedGeno&) = delete;
	xPackedGeno& operator=(const xPackedGeno&) = delete;
};

/* Whether the options of this run allow the packed tables: at least one
 * of --freq, --hwe, --miss and --inbreed, and no option outside a short
 * list of those that change nothing the tables read (the output prefix,
 * threads, seed, verbosity, --remna) */
bool	packedTablesAllowed();
/* Whether every genotype reader of this run's options goes through the
 * variant blocks (an allow-list of analyses and of the options that
 * change nothing but the kept samples, variants and phenotypes), or the
 * run has no analysis at all */
bool	packedBlocksAllowed();
/* Test hook: false makes every run take the ordinary path (to compare the
 * two); true (the default) lets an allowed run take the packed one */
void	setPackedTables(bool B_on);
/* Whether a load of this process kept packed genotypes (for the tests) */
bool	packedTablesUsed();
void	notePackedTablesUsed();
/* Test hook: whether this process made a genotype matrix out of packed
 * genotypes (getGenotype() on a packed dataset) since the start or the
 * last setPackedTables() or resetGenotypeMatrixMade() */
bool	genotypeMatrixMade();
void	resetGenotypeMatrixMade();
void	noteGenotypeMatrixMade();

/* The codes of variant v (0, 1, 2 or KORVAN_MISGENO, through its swap
 * flag) of the N_samp samples into Na_out[0 .. N_samp); Na_out must hold
 * (N_samp + 3) / 4 * 4 bytes, the ones after N_samp are left 0 */
void	packedDecode(const xPackedGeno& X_p, uint32_t v, uint8_t* Na_out);
/* The sample-major matrix of X_p: row i (N_samp rows, each at least
 * N_vrt bytes, already zero) gets the codes of sample i, as packedDecode
 * reads them; on the pool, each thread over its own rows */
void	packedToRows(const xPackedGeno& X_p, uint8_t* const* Na_rows);
/* The same for the samples 4 k0 .. min(4 k1, N_samp) - 1 alone, into
 * Na_rows[r] (sample 4 k0 + r, at least N_vrt bytes each), on the calling
 * thread */
void	packedRowGroups(const xPackedGeno& X_p, uint32_t k0, uint32_t k1, uint8_t* const* Na_rows);
/* A store of N_s samples x N_v variants in a buffer of its own, its fields
 * not set and its swap flags cleared; S_who names the caller when the
 * memory cannot be had */
xPackedGeno*	packedNewStore(uint32_t N_s, uint32_t N_v, const char* S_who);

/* A packed store of its own holding, for the new variant k = 0 .. N_v - 1,
 * the fields of the variant Na_vrt[k] of X_src (its swap flag with it), the
 * new sample i taken from the sample Na_samp[i] (-1: a missing field), i =
 * 0 .. N_s - 1; on the pool.  The counts kept from the load are not copied.
 * B_mapped: X_src lies in a read-only file mapping that nothing reads
 * after this, whose pages are given back as the copy passes them (when
 * the new variants keep the file order), in steps of N_stepBytes of the
 * larger of the two stores.  With Na_cnt, the four counts of every new
 * variant (as packedVariantCounts gives them over every sample) are made
 * while its new bytes are in the cache */
xPackedGeno*	packedSubset(const xPackedGeno& X_src, const int32_t* Na_samp, uint32_t N_s,
	const uint32_t* Na_vrt, uint32_t N_v, bool B_mapped = false, size_t N_stepBytes = (size_t)16 << 20,
	uint32_t* Na_cnt = NULL);
/* Test hook: whether a selection of samples that keeps their order is
 * gathered a word of the source at a time (the default) or field by
 * field, as any other selection */
void			setSampleGatherPlan(bool B_on);

/* A store whose fields may be rewritten, holding what Xp holds (swap flags
 * too): Xp itself when its fields lie in a buffer of its own, else a copy
 * into one (Xp is deleted then; a mapped file is never written).  The
 * counts kept from the load are dropped: the caller rewrites fields */
xPackedGeno*	packedWritable(xPackedGeno* Xp);
/* Gives back to the system the whole pages of Xp's fields of the variants
 * [N_v0, N_v1) (N_v0 0: from the mapping's start) when they lie in a
 * read-only file mapping (a scan in file order that is past them): the
 * file stays in the page cache and a later read maps the same bytes
 * again.  Nothing for a store in memory of its own, or a null Xp */
void	releasePackedPages(const xPackedGeno* Xp, uint32_t N_v0, uint32_t N_v1);
/* For a scan of a thread's variants in increasing order over a store that
 * lies in a read-only file mapping: gives back the pages behind the scan
 * (releasePackedPages) every N_step variants it passes, so a pass over a
 * mapped .bed holds a few megabytes of it at a time, not the whole file.
 * Nothing for a store in memory of its own or a view whose index does not
 * increase */
class cPackedScan
{
	const xPackedGeno*	Xp;
	uint32_t			N_from;	/* first variant whose pages may be held */
	uint32_t			N_step;
public:
	/* (the steps of about 1 MiB of bytes) */
	cPackedScan(const xPackedGeno* Xp_inp, uint32_t N_v0)
		: Xp(Xp_inp), N_from(N_v0),
		N_step(Xp_inp && Xp_inp->N_blk ? (uint32_t)(((size_t)1 << 20) / Xp_inp->N_blk + 1) : 1024) {}
	/* The scan reads variant N_v next: the pages before it go back when a
	 * step has passed since the last release */
	void	pass(uint32_t N_v);
	/* The scan has read every variant before N_v */
	void	finish(uint32_t N_v);
};

/* A store of its own holding the variants of X_p in their order (a view's
 * variants gathered, its counts copied); B_release: nothing reads X_p
 * after this, and the pages of a mapped X_p are given back as the copy
 * passes them */
xPackedGeno*	packedCompact(const xPackedGeno& X_p, bool B_release);
/* X_p made a view of its variants Na_vrt[0 .. N_v) in that order (any
 * order, each at most once): no byte is copied, the index, the swap flags
 * and the counts kept from the load follow the variants */
void	packedSelectVariants(xPackedGeno& X_p, const uint32_t* Na_vrt, uint32_t N_v);

/* The two-bit field that reads as code N_code (0, 1, 2, anything else
 * missing) through a swap flag */
inline uint8_t	packedFieldOf(uint8_t N_code, bool B_swap)
{
	return N_code == 1 ? 2 : N_code == 0 ? (B_swap ? 0 : 3) : N_code == 2 ? (B_swap ? 3 : 0) : 1;
}

/* Counts of the codes 0, 1, 2 and missing of the variants [N_v0, N_v1)
 * over the rows with Ba_rowUse[i] != 0 (every row when null), into
 * Na_cnt[4 (v - N_v0) + code] (code 3 the missing ones); the calling
 * thread does the work, or none when every row is used and Na_allFld
 * holds the counts */
void	packedVariantCounts(const xPackedGeno& X_p, const char* Ba_rowUse, uint32_t N_v0,
	uint32_t N_v1, uint32_t* Na_cnt);
/* The counts over every row of every variant into Na_cnt[4 j + code], on
 * the pool (each thread its own variants) */
void	packedVariantCountsAll(const xPackedGeno& X_p, uint32_t* Na_cnt);
/* Fills Na_allFld from the counts over every row of every variant */
void	packedKeepAllCounts(xPackedGeno& X_p, const uint32_t* Na_cnt);
/* The same, the memory of the counts (4 per variant) given back */
void	packedKeepAllCounts(xPackedGeno& X_p, std::vector<uint32_t>&& Na_cnt);
/* Counts of the codes 0, 1, 2 and missing of every sample over the
 * variants with Na_vrtUse[j] != 0 (every variant when null), into
 * Na_cnt[4 i + code], on the pool (each thread its own samples) */
void	packedSampleCounts(const xPackedGeno& X_p, const uint8_t* Na_vrtUse, uint32_t* Na_cnt);
/* Test hook: the vector width in bytes (64, 32, or 8 for words)
 * packedVariantCounts works at; 0, the default, the widest the processor
 * has */
void	setVariantCountWidth(int N_bytes);
/* Test hook: the vector width in bytes (64, 32 or 16) packedSampleCounts
 * works at; 0, the default, the widest the processor has */
void	setSampleCountWidth(int N_bytes);
/* For the samples with Ba_row[i] != 0: Ra_sum[i] = the sum over the
 * variants in increasing order of Ra_t[j] where the sample's genotype is
 * not missing (from 0, one addition per term, as a row of the matrix adds
 * them); on the pool.  Other samples' entries are left as they are */
void	packedSampleSums(const xPackedGeno& X_p, const double* Ra_t, const char* Ba_row,
	double* Ra_sum);

} // namespace PRAXEL

#endif
