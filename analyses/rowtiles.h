// Sample rows of packed genotypes decoded a tile of rows at a time: the
// pair kernels of the empirical relatedness (corr.cpp), the empirical
// pairs of the hybrid kinship (pddt.cpp) and the file of the standardised
// matrix read these tiles instead of the one-byte matrix or the samples x
// variants float matrix.
//
// A tile holds the genotype codes of its rows, as the matrix rows hold
// them, and, with a standardisation, the rows of the dataset's
// standardised matrix: (x - 2p) / sd in single precision at the usable
// variants, 0 at the others and at a missing code of incomplete data, the
// same float values normalize() gives.  Tiles are decoded on the pool,
// each thread its own rows; the pairs of a tile run on the pool in units
// of a row and its mirror row, each unit writing only its own pairs, so
// results do not depend on the thread count.
//
// Memory: one tile, or two when the pairs' rows take more than one, of a
// budget of 64 MiB of codes (16 MiB of codes and standardised values
// together; setPackedRowTileBytes for tests).
#ifndef KORVAN_ANALYSES_ROWTILES_H
#define KORVAN_ANALYSES_ROWTILES_H

#include "global/io_block.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PRAXEL {

class cIO;
class cPPPAnalysisV2;
struct xPackedGeno;

/* Test hook: bytes of one tile (0: the defaults above), to test many
 * tiles on small data */
void	setPackedRowTileBytes(size_t N_bytes);

/* The standardisation of the standardised matrix */
struct xStdRows {
	const double*	Ra_p;		/* founder allele frequencies */
	const double*	Ra_sd;		/* genotype standard deviations */
	const uint8_t*	Ba_m;		/* usable variants (non-zero) */
	bool			B_full;		/* no missing code in the data */
};

/* The standardisation of Cp_ppp's frequencies (fatal without them).  The
 * first call of a run stands for the making of the standardised matrix:
 * it gives that notice and, under --makenrm, writes its file from tiles
 * of the rows in data order, formatted as the matrix's writer does */
xStdRows	packedStandardisation(cIO* Cp_IO, cPPPAnalysisV2* Cp_ppp);

/* Pair kernel: row c against the rows [max(c, i0), i1), all held */
typedef void (*fnRowPairs)(void* Vp, uint32_t c, uint32_t i0, uint32_t i1, int N_thr);

/* Every pair (row, the same or a later row) of the N_n rows whose data rows
 * are Na_data, each once, by H_pair; while a row's tile is held Na_rows[r]
 * points at its codes and, with Xp_std, (*Fa_rows)[r] at its standardised
 * values.  B_notice gives the relatedness' progress notices */
void	packedRowPairs(const xPackedGeno& X_pk, const uint32_t* Na_data, uint32_t N_n,
			const xStdRows* Xp_std, std::vector<const uint8_t*>& Na_rows, std::vector<const float*>* Fa_rows,
			fnRowPairs H_pair, void* Vp, bool B_notice);

/* Each tile of the same rows in turn, then H_rows over its rows (absolute
 * row numbers) on the pool */
void	packedRowTiles(const xPackedGeno& X_pk, const uint32_t* Na_data, uint32_t N_n,
			const xStdRows* Xp_std, std::vector<const uint8_t*>& Na_rows, std::vector<const float*>* Fa_rows,
			fnRange H_rows, void* Vp, bool B_notice);

} // namespace PRAXEL

#endif
