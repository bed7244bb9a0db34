// The sparse matrix in compressed-row form.
//
// Storage: the base row-pointer array holds one row, the nnz stored values in
// row order (null when nnz is 0); row-end offsets (r entries, entry i the
// number of values stored in rows 0..i) and column indices (nnz entries,
// ascending within a row) complete it.  With the do-not-free flag set the
// three arrays belong to another object.
#ifndef KORVAN_UTILS_MATRICES_SPS_H
#define KORVAN_UTILS_MATRICES_SPS_H

#include <cstdint>

#include "utils/matrix.h"

namespace PRAXEL {

class cSpsMatrix : public cMatrix
{
protected:
	char		B_noFree;
	uint32_t*	Na_rowEnd;
	uint32_t*	Na_colIdx;
	uint32_t	N_nnz;
public:
	/* Releases the arrays and allocates them for r rows and nnz values;
	 * contents are the caller's to fill */
	void		init(uint32_t N_row, uint32_t N_col, uint32_t N_nnz);

	cSpsMatrix(uint32_t N_row, uint32_t N_col, uint32_t N_nnz);
	cSpsMatrix(const cStdMatrix& M_m);
	/* S itself, both triangles (the fill warning counts the lower one) */
	cSpsMatrix(const cSymMatrix& M_s);
	cSpsMatrix(const cDiagMatrix& M_d);
	cSpsMatrix(const cSpsMatrix& M_src);
	/* The same structure with other values */
	cSpsMatrix(const cSpsMatrix& M_src, const double* Ra_vals);
	cSpsMatrix(cSpsMatrix&& M_src);
	cSpsMatrix(cSpsMatrix&& M_src, const double* Ra_vals);
	uint32_t	size() const { return N_nnz; }
	const uint32_t*	getRowEnds() const { return Na_rowEnd; }
	const uint32_t*	getColIdxs() const { return Na_colIdx; }
	void		setDontDealloc() { B_noFree = 1; }

	/* ---- the interface of cMatrix ---- */
	~cSpsMatrix();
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
	cMatrix*	operator-(double R_val) const;
	cMatrix*	operator+(double R_val) const;
	cSpsMatrix*	operator*(double R_val) const;
	cVector		operator*(const cVector& V_v) const;
	cSpsMatrix&	addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cSpsMatrix*	clone() const;
	cMatrix*	sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cSpsMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const;

	/* ---- further operations ---- */
	cStdMatrix	toStd() const;
	cStdMatrix	operator*(const cStdMatrix& M_m) const;
	cSpsMatrix	operator*(const cDiagMatrix& M_d) const;
	cSpsMatrix	operator*(const cIdtMatrix& M_i) const;
};

} // namespace PRAXEL

#endif
