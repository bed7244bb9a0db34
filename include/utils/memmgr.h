// Aligned numeric storage.
//
// Every numeric vector is a plain array of doubles whose first value is
// 16-byte aligned and whose block is rounded up to a multiple of 16 bytes (an
// odd count of doubles carries one spare, never-read double).  A matrix is an
// array of row pointers (allocated with new[]), each row its own aligned
// block.  A symmetric matrix keeps its lower triangle: row i holds i+1 values,
// elements (i,0)..(i,i).  The storage records neither size nor shape; the
// caller keeps the counts and releases aligned vectors with free() and
// matrices with deallocMatrix().  No routine returns null: a failed
// allocation halts with error 40 (row-pointer array) or 41 (aligned block),
// naming the size, the source file and the line.
#ifndef KORVAN_UTILS_MEMMGR_H
#define KORVAN_UTILS_MEMMGR_H

#include <cstdint>
#include <cstdlib>

namespace PRAXEL {

/* Aligned vectors (release with free) */
double*		_sseVector(uint32_t N_sz);
double*		_sseVector(uint32_t N_sz, const double* Ra_src);
double*		_dblVector(uint32_t N_sz);
double*		_sseEmptyVec(uint32_t N_sz);

/* Row-pointer matrices with aligned rows (release with deallocMatrix and a
 * non-null flag); a null source leaves the values undefined */
double**	_sseMatrix(uint32_t N_row, uint32_t N_col, double** Ra_src = NULL);
double**	_dblMatrix(uint32_t N_row, uint32_t N_col, double** Ra_src = NULL);
uint32_t**	_sseUmatrix(uint32_t N_row, uint32_t N_col, uint32_t** Na_src = NULL);
double**	_sseEmptyMatrix(uint32_t N_row, uint32_t N_col);

/* Lower-triangle symmetric matrices: row i holds i+1 values */
double**	_sseSymMat(uint32_t N_sz, double** Ra_src = NULL);
double**	_sseEmptySymMat(uint32_t N_sz);

/* Plain (unaligned, uncleared) matrix; release with deallocMatrix and a null
 * flag */
double**	allocateMatrix(uint32_t N_row, uint32_t N_col);

/* Releases every non-null row (free() when Vp_flag is non-null, delete[]
 * otherwise), sets it to null, then deletes the row-pointer array.  A null
 * matrix is ignored. */
void		deallocMatrix(double** Ra_mat, uint32_t N_row, void* Vp_flag);
void		deallocMatrix(float** Ra_mat, uint32_t N_row, void* Vp_flag);
void		deallocMatrix(uint32_t** Na_mat, uint32_t N_row, void* Vp_flag);
void		deallocMatrix(uint16_t** Na_mat, uint32_t N_row, void* Vp_flag);

/* Hands the pages of freed blocks back to the system.  The rows of a
 * matrix are blocks below the allocator's mapping threshold: once freed
 * they stay resident until reused, so a large matrix freed before a phase
 * whose work space is mapped afresh (a decomposition) would still count;
 * call this after freeing such matrices.  Does so only when at least
 * N_least bytes (by default 256 MiB) lie free (a page given back costs a
 * fault when it is used again); costs a walk over the free blocks, nothing
 * on allocators without the service */
void		returnFreedMemory(size_t N_least = (size_t)256 << 20);

/* Number of values an aligned row of N_sz doubles physically holds (N_sz
 * rounded up to an even count) */
inline uint32_t sseAlignedCount(uint32_t N_sz) { return (N_sz + 1) & ~1u; }

} // namespace PRAXEL

#endif
