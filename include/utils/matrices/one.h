// The r x c matrix of ones: holds only its size.  The non-const get() makes
// storage of ones on its first call and keeps it.  Trace, diagonal, square
// root and eigendecomposition are those of a square J; a non-square one
// halts there.
#ifndef KORVAN_UTILS_MATRICES_ONE_H
#define KORVAN_UTILS_MATRICES_ONE_H

#include <cstdint>

#include "utils/matrix.h"
#include "utils/matrices/sym.h"

namespace PRAXEL {

class cOneMatrix : public cMatrix
{
public:
	cOneMatrix();
	cOneMatrix(uint32_t N_row, uint32_t N_col);
	cOneMatrix(cOneMatrix&& M_src);
	void		_init(uint32_t N_row, uint32_t N_col);

	/* ---- the interface of cMatrix ---- */
	~cOneMatrix();
	using cMatrix::get;
	double**	get();
	double		sum() const;
	bool		sym() const;
	void		rem();
	cMatrix*	inv() const;
	cVector		sumR(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	cVector		sumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	void		file(const char* S_name, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
					uint32_t N_prec = 0) const;
	/* J - x, J + x, x J: symmetric when square, else general */
	cMatrix*	operator-(double R_val) const;
	cMatrix*	operator+(double R_val) const;
	cMatrix*	operator*(double R_val) const;
	cVector		operator*(const cVector& V_v) const;
	cOneMatrix&	addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cOneMatrix*	clone() const;
	cMatrix*	sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cOneMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const;
};

} // namespace PRAXEL

#endif
