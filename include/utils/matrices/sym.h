// The symmetric matrix, held as its lower triangle.
//
// Storage: n row pointers, row i holding the i+1 values of columns 0..i
// (utils/memmgr.h _sseSymMat); element (i, j) with j > i is read as (j, i).
// Any row array whose row i has at least i+1 values serves (full square rows
// are adopted where an operation produces them).  The do-not-free flag says
// the rows belong to someone else.  The empty matrix (row() == 0) is the
// failure result of the inverses.  The kernels on raw lower-triangle storage
// and the generalised inverse are declared at the end.
#ifndef KORVAN_UTILS_MATRICES_SYM_H
#define KORVAN_UTILS_MATRICES_SYM_H

#include <cstdint>

#include "utils/matrix.h"

namespace PRAXEL {

class cSymMatrix : public cMatrix
{
protected:
	uint8_t		B_noFree;	/* non-zero: the rows are not ours to release */
public:
	cSymMatrix();
	/* Takes the rows and size; the source is marked do-not-free */
	cSymMatrix(cSymMatrix&& M_src);
	/* Copies a packed lower triangle (row 0, then row 1's two values, ...) */
	cSymMatrix(const double* Ra_packed, uint32_t N_sz);
	/* d on the diagonal, o elsewhere (o NaN: 0) */
	cSymMatrix(double R_diag, double R_off, uint32_t N_sz);
	/* Every element x (NaN: the zero matrix) */
	cSymMatrix(double R_val, uint32_t N_sz);
	/* Adopts the rows without copying */
	cSymMatrix(double** Ra_rows, uint32_t N_sz, char B_noFree = 0);
	/* Zero matrix, or random-filled when B_rand is set */
	cSymMatrix(uint32_t N_sz, char B_rand = 0);
	~cSymMatrix();

	/* The general initialiser (see sym.cpp) */
	void		init(double** Ra_rows, double R_fill, uint32_t N_sz, char B_rand = 0,
					char B_noFree = 0);
	void		init(uint32_t N_sz);
	void		init(double** Ra_rows, uint32_t N_sz);
	void		init(const double* Ra_packed, uint32_t N_sz);
	void		init(const cSymMatrix& M_src);
	cSymMatrix&	operator=(const cSymMatrix& M_src);
	cSymMatrix&	operator=(cSymMatrix&& M_src);
	/* View (do-not-free) of the i+1 stored values of row i */
	cVector		r2v_ptr(int N_idx) const;

	/* ---- the interface of cMatrix ---- */
	double		sum() const;
	bool		sym() const;
	void		rem();
	cSymMatrix*	inv() const;
	cVector		sumR(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	cVector		sumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	void		file(const char* S_name, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
					uint32_t N_prec = 0) const;
	cSymMatrix*	operator-(double R_val) const;
	cSymMatrix*	operator+(double R_val) const;
	cSymMatrix*	operator*(double R_val) const;
	cVector		operator*(const cVector& V_v) const;
	cSymMatrix&	addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cSymMatrix*	clone() const;
	cSymMatrix*	sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cSymMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const;

	/* ---- arithmetic and products ---- */
	cSymMatrix&	operator*=(double R_val);
	cSymMatrix&	operator+=(double R_val);
	cSymMatrix&	operator-=(double R_val);
	cSymMatrix&	operator/=(double R_val);
	cSymMatrix&	operator+=(const cSymMatrix& M_s);
	cSymMatrix&	operator-=(const cSymMatrix& M_s);
	cSymMatrix&	operator+=(const cIdtMatrix& M_i);
	cSymMatrix	operator+(const cSymMatrix& M_s) const;
	cSymMatrix	operator-(const cSymMatrix& M_s) const;
	cSymMatrix	operator+(const cDiagMatrix& M_d) const;
	cSymMatrix	operator-(const cIdtMatrix& M_i) const;
	cStdMatrix	operator-(const cStdMatrix& M_m) const;
	cStdMatrix	operator*(const cStdMatrix& M_m) const;
	cStdMatrix	operator*(const cSymMatrix& M_s) const;
	cStdMatrix	operator*(const cDiagMatrix& M_d) const;
	cStdMatrix	operator*(const cBlkMatrix& M_b) const;
	/* S M' */
	cStdMatrix	mt(const cStdMatrix& M_m) const;
	/* S B S */
	cSymMatrix	MMt(const cSymMatrix& M_b) const;
	/* S S' */
	cSymMatrix	Mt() const;
	/* L'L of the stored lower triangle */
	cSymMatrix	tM() const;
	cSymMatrix*	krnk(const cSymMatrix& M_t) const;
	cSymMatrix*	krnk(const cIdtMatrix& M_i) const;
	double		tr2() const;
	double		tr(const cSymMatrix& M_t) const;
	double		normF() const;
	double		normF(const cSymMatrix& M_t) const;
	double		normF(const cStdMatrix& M_m) const;
	cVector		diagInv2vec() const;
	cVector		meanR() const;
	void		setDiag(double R_val);
	cSymMatrix&	neg();
	void		subIself();
	cSymMatrix	subI(double R_mul) const;
	double		det() const;
	double		detL() const;

	/* ---- inverses (new heap matrices; the empty matrix on failure) ---- */
	cSymMatrix*	inv(double* Rp_logDet, char* Bp_usedGinv = NULL, char B_haltOnFail = 0) const;
	cSymMatrix*	inv(char& B_usedGinv) const;
	cSymMatrix*	invOnly() const;
	cSymMatrix*	ginv(double* Rp_logDet = NULL) const;
	cSymMatrix	einv(cSymMatrix* Mp_invSqrt = NULL) const;
	/* From a given eigendecomposition (vectors as the columns of V) */
	cSymMatrix*	inv(double** Ra_vecs, double* Ra_vals, uint32_t N_sz) const;
	cSymMatrix*	sqrt(double** Ra_vecs, double* Ra_vals, uint32_t N_sz) const;
};

/* ---- kernels on lower-triangle storage ---- */
/* S v (masked when a mask is given); into Ra_out when given */
double*		sseVpS(const double* Ra_v, uint32_t N_szV, double** Ra_s, uint32_t N_sz,
				const double* Ra_mask = NULL, double* Ra_out = NULL);
double*		sseVpS(const double* Ra_v, uint32_t N_sz, double** Ra_s, const double* Ra_mask);
/* The first k elements of S v into Ra_out */
double*		sseVpS(const double* Ra_v, uint32_t N_szV, double** Ra_s, uint32_t N_sz,
				uint32_t N_first, double* Ra_out);
double*		sseSpV(double** Ra_s, uint32_t N_sz, const double* Ra_v);
/* A B, full n x n */
double**	sseSpS(double** Ra_a, uint32_t N_szA, double** Ra_b, uint32_t N_szB);
/* S S, lower triangle */
double**	sseSpS(double** Ra_s, uint32_t N_sz);
double**	sseMpS(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s, uint32_t N_sz);
/* M S M', lower triangle */
double**	sseMSMt(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s, uint32_t N_sz);
/* A B A, full */
double**	sseSSS(double** Ra_a, uint32_t N_szA, double** Ra_b, uint32_t N_szB);
double**	sseSpM(double** Ra_s, uint32_t N_sz, double** Ra_m, uint32_t N_row, uint32_t N_col);
double**	sseSpMt(double** Ra_s, uint32_t N_sz, double** Ra_m, uint32_t N_row, uint32_t N_col);
/* Lower triangle of M S */
double**	sym_sseMS(double** Ra_m, uint32_t N_row, uint32_t N_col, double** Ra_s, uint32_t N_sz);
double**	sseSsubsetRect(double** Ra_s, uint32_t N_sz, const char* Ba_mask, char B_val,
				uint32_t N_cnt);
/* Generalised inverse of a symmetric matrix in full storage */
bool		symSVDinverse(double** Ra_a, uint32_t N_sz, double*** Rp_out, uint32_t* Np_rank);
bool		symSVDinverse(double** Ra_a, uint32_t N_sz, double*** Rp_out, double* Rp_logDet);

} // namespace PRAXEL

#endif
