// The diagonal matrix, stored as its n diagonal values.
//
// Adding or subtracting a scalar changes the diagonal values only (the
// variance-component fits rely on it); every other operation is the
// mathematical one.
//
// Storage: a one-row array holding the n values, either made by the matrix
// (aligned, utils/memmgr.h) or a new one-element pointer array wrapping a
// caller's buffer.  With the do-not-free flag set only that pointer array is
// released and the values stay with their owner.  Products keep the simplest
// kind that holds the result: diagonal times diagonal stays diagonal, a
// diagonal sandwich around a symmetric matrix stays symmetric, a product with
// a general matrix is general.
#ifndef KORVAN_UTILS_MATRICES_DIAG_H
#define KORVAN_UTILS_MATRICES_DIAG_H

#include <cstdint>

#include "utils/matrix.h"

namespace PRAXEL {

class cDiagMatrix : public cMatrix
{
protected:
	char		B_noFree;	/* the values belong to someone else */
public:
	/* The common step of every constructor (see diag.cpp) */
	void		init(uint32_t N_sz, double* Ra_buf, char B_rand, char B_noFree);
	/* Deep copy */
	void		init(const cDiagMatrix& M_src);

	cDiagMatrix();
	/* n values all equal to R_val */
	cDiagMatrix(double R_val, uint32_t N_sz);
	/* Wraps the buffer; null gives own storage, not initialised */
	cDiagMatrix(uint32_t N_sz, double* Ra_buf, char B_noFree = 0);
	/* Owned copy of the values of v */
	cDiagMatrix(const cVector& V_v);
	/* Own storage, not initialised, or random-filled */
	cDiagMatrix(uint32_t N_sz, char B_rand = 0);
	cDiagMatrix(const cDiagMatrix& M_src);
	cDiagMatrix(cDiagMatrix&& M_src);
	cDiagMatrix& operator=(cDiagMatrix&& M_src);
	cDiagMatrix& operator=(const cDiagMatrix& M_src);

	/* ---- the interface of cMatrix ---- */
	~cDiagMatrix();
	double		sum() const;
	bool		sym() const;
	void		rem();
	cDiagMatrix* inv() const;
	cVector		sumR(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	cVector		sumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	void		file(const char* S_name, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
					uint32_t N_prec = 0) const;
	cDiagMatrix* operator-(double R_val) const;
	cDiagMatrix* operator+(double R_val) const;
	cDiagMatrix* operator*(double R_val) const;
	cVector		operator*(const cVector& V_v) const;
	cDiagMatrix& addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cDiagMatrix* clone() const;
	cDiagMatrix* sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cDiagMatrix* subset(const char* Ba_mask, uint32_t N_mode) const;

	/* ---- further operations ---- */
	/* D M */
	cStdMatrix	operator*(const cStdMatrix& M_m) const;
	/* D M' */
	cStdMatrix	mt(const cStdMatrix& M_m) const;
	/* D S in full storage (not symmetric unless D is a multiple of I) */
	cStdMatrix	operator*(const cSymMatrix& M_s) const;
	cDiagMatrix	operator*(const cDiagMatrix& M_e) const;
	cDiagMatrix& operator*=(const cDiagMatrix& M_e);
	cDiagMatrix& operator*=(double R_val);
	cDiagMatrix& operator+=(double R_val);
	cDiagMatrix& operator+=(const cDiagMatrix& M_e);
	cDiagMatrix	operator+(const cDiagMatrix& M_e) const;
	cSymMatrix	operator-(const cSymMatrix& M_s) const;
	/* D S D */
	cSymMatrix	MMt(const cSymMatrix& M_s) const;
	/* D E D */
	cDiagMatrix	MMt(const cDiagMatrix& M_e) const;
	/* D E v */
	cVector		MV(const cDiagMatrix& M_e, const cVector& V_v) const;
	/* tr(D S D) */
	double		trMMt(const cSymMatrix& M_s) const;
	/* D (x) I_m */
	cDiagMatrix	krnk(const cIdtMatrix& M_i) const;
	/* d / (d + k) */
	cDiagMatrix	v_kv(double R_k) const;
	/* 1/d, 0 where d is exactly 0 */
	cDiagMatrix	inv2() const;
	/* The count values from start */
	cDiagMatrix	subset(uint32_t N_start, uint32_t N_cnt) const;
	double		Lsum() const;
	double		detL() const;
	double		prod() const;
	double		tr2() const;
	uint32_t	nn0() const;
};

/* v / (v + k) into Ra_out, or in place when it is null */
void		sseV_kV(double* Ra_v, uint32_t N_sz, double R_k, double* Ra_out = NULL);
/* New lower-triangle n x n matrix d_i d_j S_ij; n != m halts */
double**	sseDSDt(const double* Ra_d, uint32_t N_sz, double** Ra_s, uint32_t N_szS);

} // namespace PRAXEL

#endif
