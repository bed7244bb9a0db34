// Cutting, copying, filling, searching and rearranging raw row-pointer
// matrices, and the eigendecomposition of a matrix that is block-diagonal by
// family.
//
// Storage shapes are those of utils/memmgr.h: full rows of aligned doubles,
// or lower-triangle rows (row i holds i+1 values) for symmetric matrices.
// Every function that returns a matrix or an array returns new storage owned
// by the caller (matrices released with deallocMatrix and a non-null flag,
// arrays with free) unless a comment says otherwise.  Within every block a
// function extracts, rows and columns keep the order they have in the source.
#ifndef KORVAN_UTILS_RESHAPE_H
#define KORVAN_UTILS_RESHAPE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PRAXEL {

/* Every element of an r x c matrix set to 0 */
void		sseMset0(double** Ra_mat, uint32_t N_row, uint32_t N_col);
/* Every stored element of a lower-triangle matrix set to x */
void		sseSinit(double** Ra_sym, uint32_t N_sz, double R_val);

/* Smallest / largest element; the first occurrence in row-major order wins;
 * the optional outputs receive its row and column */
double		sseMmin(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	uint32_t* Np_row = NULL, uint32_t* Np_col = NULL);
double		sseMmax(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	uint32_t* Np_row = NULL, uint32_t* Np_col = NULL);

/* Copy of the block of N_nRow rows from N_sRow and N_nCol columns from
 * N_sCol */
double**	sseMsubset(double** Ra_mat, uint32_t N_sRow, uint32_t N_nRow,
	uint32_t N_sCol, uint32_t N_nCol);
/* k x k matrix of element (i, j) = M[idx i][idx j]; N_sz is not used */
double**	sseMsubset(double** Ra_mat, uint32_t N_sz, const std::vector<int>& Na_idx);
/* The same for N_idx indices; N_idx = (uint32_t)-1 means N_sz */
double**	sseMsubset(double** Ra_mat, uint32_t N_sz, const uint32_t* Na_idx,
	uint32_t N_idx);

/* Lower-triangle k x k diagonal block of rows/columns start..start+k-1 */
double**	sseSsubset(double** Ra_sym, uint32_t N_start, uint32_t N_cnt);
/* k full rows whose (i, j <= i) hold S(idx i, idx j); the indices must
 * ascend; N_sz is not used */
double**	sseSsubset(double** Ra_sym, uint32_t N_sz, const std::vector<int>& Na_idx);

/* Full square matrix without rows and columns first..last (inclusive);
 * last = -1 removes row and column first only */
double**	sseSubremMatrix(double** Ra_mat, uint32_t N_sz, uint32_t N_first,
	int N_last = -1);
/* k x k matrix M[s_i][s_j] of rand()-drawn indices; with B_noReplace the
 * indices are drawn without replacement (k <= n) */
double**	sseShuffleMatrix(double** Ra_mat, uint32_t N_sz, uint32_t N_cnt,
	char B_noReplace);

/* Split of a full symmetric matrix by a selection of one byte per row (s
 * selected rows).  sseSplitMatrix returns the selected block (lower
 * triangle s x s); *Rp_cross gets the s x (n-s) block of selected rows by
 * unselected columns and *Rp_unsel the lower-triangle unselected block.
 * Either output may be null. */
double**	sseSplitMatrix(double** Ra_mat, uint32_t N_sz, const char* Ba_sel,
	uint32_t N_sel, double*** Rp_cross, double*** Rp_unsel);
/* Returns the unselected block; *Rp_cross as above */
double**	sseSplitMatrixV2(double** Ra_mat, uint32_t N_sz, const char* Ba_sel,
	uint32_t N_sel, double*** Rp_cross);
/* Returns the unselected block; *Rp_cross gets the (n-s) x s block of
 * unselected rows by selected columns, *Rp_sel the selected block */
double**	sseSplitMatrix2(double** Ra_mat, uint32_t N_sz, const char* Ba_sel,
	uint32_t N_sel, double*** Rp_cross, double*** Rp_sel);

/* Column means and sample standard deviations (divisor r - 1) */
void		sseMsdmeanC(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	double** Rp_mean, double** Rp_sd);

/* Lower-triangle n x n matrix of (rand() % 100000) / 1000 values */
double**	sseSrand(uint32_t N_sz);

/* A block function of sseSwalk: gets a group's lower-triangle block and its
 * order, returns a new lower-triangle matrix of that order (released by
 * sseSwalk) */
typedef double** (*fnSwalk)(double** Ra_blk, uint32_t N_sz);
/* Zero-filled lower-triangle n x n matrix assembled from the function's
 * result on each group's block; rows with code -1 are skipped */
double**	sseSwalk(double** Ra_sym, uint32_t N_sz, const int16_t* Na_code,
	fnSwalk H_func);

/* Eigendecomposition of a symmetric matrix (lower triangle read) that is
 * block-diagonal by family: one family index per row.  Returns the n
 * eigenvalues in ascending order; with Rp_vec, *Rp_vec receives a new n x n
 * matrix whose row k (column k when B_trans is set) is the eigenvector of
 * the k-th eigenvalue in the rows' own coordinates, whatever the order of
 * the rows and families. */
double*		famEIGENDECOMPOSITION(double** Ra_sym, uint32_t N_sz,
	const uint32_t* Na_fam, double*** Rp_vec, char B_trans);

} // namespace PRAXEL

#endif
