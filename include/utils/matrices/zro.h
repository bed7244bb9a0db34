// The n x n zero matrix: holds only its size.  The non-const get() makes
// zero-filled storage on its first call and keeps it.
#ifndef KORVAN_UTILS_MATRICES_ZRO_H
#define KORVAN_UTILS_MATRICES_ZRO_H

#include <cstdint>

#include "utils/matrix.h"
#include "utils/matrices/sym.h"

namespace PRAXEL {

class cZroMatrix : public cMatrix
{
public:
	cZroMatrix();
	cZroMatrix(uint32_t N_sz);
	cZroMatrix(cZroMatrix&& M_src);
	void		_init(uint32_t N_sz);

	/* ---- the interface of cMatrix ---- */
	~cZroMatrix();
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
	cSymMatrix*	operator-(double R_val) const;
	cSymMatrix*	operator+(double R_val) const;
	cZroMatrix*	operator*(double R_val) const;
	cVector		operator*(const cVector& V_v) const;
	cZroMatrix&	addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cZroMatrix*	clone() const;
	cZroMatrix*	sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cZroMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const;
};

} // namespace PRAXEL

#endif
