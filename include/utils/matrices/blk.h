// The block-diagonal matrix: one square block B of size b repeated k times
// along the diagonal, stored as the single block (always owned, b aligned
// rows of b values).  The logical size is n = b k.  A symmetric block is
// kept as its symmetric completion (lower triangle mirrored upwards).
#ifndef KORVAN_UTILS_MATRICES_BLK_H
#define KORVAN_UTILS_MATRICES_BLK_H

#include <cstdint>

#include "utils/matrix.h"

namespace PRAXEL {

class cBlkMatrix : public cMatrix
{
protected:
	char		B_sym;		/* the block is symmetric (lower triangle counts) */
	uint32_t	N_blk;		/* block size b */
	uint32_t	N_rep;		/* repeat count k */
public:
	/* Copies the block rows (or makes an uninitialised or random block) */
	void		init(double** Ra_blk, uint32_t N_blk, uint32_t N_rep, char B_sym, char B_rand);

	cBlkMatrix(double** Ra_blk, uint32_t N_blk, uint32_t N_rep, char B_sym);
	cBlkMatrix(uint32_t N_blk, uint32_t N_rep, char B_sym, char B_rand);
	cBlkMatrix(cBlkMatrix&& M_src);
	cBlkMatrix&	operator=(const cBlkMatrix& M_src);
	cBlkMatrix&	operator=(cBlkMatrix&& M_src);
	uint32_t	blk() const { return N_blk; }
	uint32_t	rep() const { return N_rep; }

	/* ---- the interface of cMatrix ---- */
	~cBlkMatrix();
	double		sum() const;
	bool		sym() const;
	void		rem();
	cBlkMatrix*	inv() const;
	cVector		sumR(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	cVector		sumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	void		file(const char* S_name, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
					uint32_t N_prec = 0) const;
	/* The whole matrix minus / plus x, the zeros between the blocks
	 * included: a new symmetric (symmetric block) or general matrix */
	cMatrix*	operator-(double R_val) const;
	cMatrix*	operator+(double R_val) const;
	cBlkMatrix*	operator*(double R_val) const;
	/* B v for v of n values, or of one value per block (each standing for
	 * b equal values) */
	cVector		operator*(const cVector& V_v) const;
	cBlkMatrix&	addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cBlkMatrix*	clone() const;
	cBlkMatrix*	sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cBlkMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const;

	/* ---- further operations ---- */
	/* B M as a new heap matrix */
	cStdMatrix*	operator*(const cStdMatrix& M_m) const;
	/* B M' */
	cStdMatrix	mt(const cStdMatrix& M_m) const;
	/* B - S as a new heap matrix (symmetric block only) */
	cSymMatrix*	operator-(const cSymMatrix& M_s) const;
	/* Does nothing */
	void		sub(const cSymMatrix& M_s);
};

} // namespace PRAXEL

#endif
