// The n x n identity matrix: holds only its size.  The non-const get() makes
// explicit storage (ones on the diagonal) on its first call and keeps it.
#ifndef KORVAN_UTILS_MATRICES_IDT_H
#define KORVAN_UTILS_MATRICES_IDT_H

#include <cstdint>

#include "utils/matrix.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/zro.h"

namespace PRAXEL {

class cIdtMatrix : public cMatrix
{
public:
	cIdtMatrix(uint32_t N_sz);
	cIdtMatrix(cIdtMatrix&& M_src);
	cIdtMatrix&	operator=(const cIdtMatrix& M_src);
	cIdtMatrix&	operator=(cIdtMatrix&& M_src);
	void		_init(uint32_t N_sz);

	/* ---- the interface of cMatrix ---- */
	~cIdtMatrix();
	using cMatrix::get;
	double**	get();
	double		sum() const;
	bool		sym() const;
	void		rem();
	cIdtMatrix*	inv() const;
	cVector		sumR(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	cVector		sumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	void		file(const char* S_name, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
					uint32_t N_prec = 0) const;
	cSymMatrix*	operator-(double R_val) const;
	cSymMatrix*	operator+(double R_val) const;
	cDiagMatrix* operator*(double R_val) const;
	cVector		operator*(const cVector& V_v) const;
	cIdtMatrix&	addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cIdtMatrix*	clone() const;
	cIdtMatrix*	sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cIdtMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const;

	/* ---- further operations ---- */
	cSymMatrix	operator-(const cSymMatrix& M_s) const;
	cZroMatrix	operator-(const cIdtMatrix& M_i) const;
	/* A new heap copy of S */
	cSymMatrix*	operator*(const cSymMatrix& M_s) const;
	/* I M' = M' as a new heap matrix (M has n columns) */
	cStdMatrix*	mt(const cStdMatrix& M_m) const;
	/* I (x) D */
	cDiagMatrix	krnk(const cDiagMatrix& M_d) const;
	/* [I | M] */
	cStdMatrix	rmerge(const cStdMatrix& M_m) const;
	/* I stacked above M */
	cStdMatrix	bmerge(const cStdMatrix& M_m) const;
	double		normF(const cStdMatrix& M_m) const;
	double		normF(const cSymMatrix& M_s) const;
	/* Does nothing */
	void		sub(const cSymMatrix& M_s);
};

} // namespace PRAXEL

#endif
