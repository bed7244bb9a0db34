// The general dense matrix.
//
// Storage: r row pointers to 16-byte aligned rows of c doubles (rounded up to
// an even count), rows allocated separately.  The public ownership mode says
// what the matrix releases (rem and the destructor):
//   MATDEALLOC_ALL  (0) the rows and the row-pointer array
//   MATDEALLOC_PTR  (1) only the pointer array (a row view of another matrix)
//   MATDEALLOC_NONE (2) nothing
// Adopting, moving and viewing copy no values.  A moved-from matrix keeps its
// pointer and sizes as a mode-2 view, readable while the new owner lives.
// Copy assignment makes an owned deep copy (to look at another matrix's rows
// without copying, build cStdMatrix(r, c, M.get(), MATDEALLOC_NONE)).
//
// Results: operators between matrices, the named products and statistics
// return values that own their storage; the virtual scalar operators, inv,
// clone, subset and transposeNew return heap matrices that the caller
// deletes.  A product that is symmetric by construction is a cSymMatrix.
// Size conditions that fail halt "Incorrect dimension" (cMatrix::raise).
#ifndef KORVAN_UTILS_MATRICES_STD_H
#define KORVAN_UTILS_MATRICES_STD_H

#include <cstdint>
#include <vector>

#include "utils/matrix.h"

namespace PRAXEL {

/* Ownership modes of cStdMatrix */
typedef enum _xMatDealloc {
	MATDEALLOC_ALL	= 0,
	MATDEALLOC_PTR	= 1,
	MATDEALLOC_NONE	= 2,
} _xMatDealloc;

/* Option bits of cStdMatrix::init */
typedef enum _xMatOpt {
	MATOPT_NONE			= 0,
	MATOPT_PTRONLY		= 1,	/* ownership mode 1 (precedes the next bit) */
	MATOPT_NODEALLOC	= 2,	/* ownership mode 2 */
	MATOPT_TRANSPOSE	= 4,	/* copy the passed rows, transposed */
	MATOPT_RAND			= 8,	/* rand() % 1000 - 500 in every element */
	MATOPT_FILL			= 16,	/* the fill value in every element */
} _xMatOpt;
inline _xMatOpt operator|(_xMatOpt A, _xMatOpt B)
{
	return (_xMatOpt)((int)A | (int)B);
}

class cStdMatrix : public cMatrix
{
public:
	int32_t		N_dealloc;	/* ownership mode (_xMatDealloc) */

	/* Releases owned storage, then builds the matrix as the option bits say
	 * (transpose, ownership, random or constant fill) */
	void		init(_xMatOpt X_opt, uint32_t N_row, uint32_t N_col, double R_fill = 0.0,
					double** Ra_data = NULL);
	/* Adopts the data under mode 0, or makes a zero-filled matrix */
	void		init(uint32_t N_row, uint32_t N_col, double** Ra_data = NULL);

	cStdMatrix();
	/* Zero-filled, or random-filled when B_rand is set */
	cStdMatrix(uint32_t N_row, uint32_t N_col, char B_rand = 0);
	/* Every element R_val */
	cStdMatrix(uint32_t N_row, uint32_t N_col, double R_val);
	/* Adopts the rows without copying under the given mode; null rows give a
	 * zero-filled matrix owned under mode 0 */
	cStdMatrix(uint32_t N_row, uint32_t N_col, double** Ra_data,
		_xMatDealloc X_dealloc = MATDEALLOC_ALL);
	cStdMatrix(_xMatOpt X_opt, uint32_t N_row, uint32_t N_col, double** Ra_data = NULL);
	/* Takes rows, sizes and mode; the source becomes a mode-2 view */
	cStdMatrix(cStdMatrix&& M_src);
	/* Dense copy of a compressed-row sparse matrix */
	cStdMatrix(const cSpsMatrix& M_sps);

	/* Releases this storage, takes the source's; the source becomes a view */
	cStdMatrix&	operator=(cStdMatrix&& M_src);
	/* Owned deep copy of the other matrix */
	cStdMatrix&	operator=(const cStdMatrix& M_src);

	/* ---- the interface of cMatrix ---- */
	~cStdMatrix();
	double		sum() const;
	bool		sym() const;
	void		rem();
	/* Sweep-operator inverse; square only */
	cStdMatrix*	inv() const;
	cVector		sumR(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	cVector		sumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	void		file(const char* S_name, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec = 0) const;
	void		file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
					uint32_t N_prec = 0) const;
	cStdMatrix*	operator-(double R_val) const;
	cStdMatrix*	operator+(double R_val) const;
	cStdMatrix*	operator*(double R_val) const;
	/* M v */
	cVector		operator*(const cVector& V_v) const;
	cStdMatrix&	addDiag(double R_val);
	void		setR(const char* S_name) const;
	double		tr() const;
	cVector		diag() const;
	cStdMatrix*	clone() const;
	cStdMatrix*	sqrt() const;
	double		mean() const;
	cVector		eigen(cStdMatrix& M_vecs) const;
	cVector		eigen() const;
	cStdMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const;

	/* ---- in place, returning this matrix ---- */
	cStdMatrix&	operator+=(const cStdMatrix& M_a);
	cStdMatrix&	operator+=(const cSymMatrix& M_s);
	cStdMatrix&	operator+=(const cDiagMatrix& M_d);
	cStdMatrix&	operator+=(const cBlkMatrix& M_b);
	cStdMatrix&	operator+=(double R_val);
	cStdMatrix&	operator-=(const cStdMatrix& M_a);
	cStdMatrix&	operator-=(const cSymMatrix& M_s);
	cStdMatrix&	operator-=(const cDiagMatrix& M_d);
	cStdMatrix&	operator-=(const cBlkMatrix& M_b);
	cStdMatrix&	operator-=(double R_val);
	cStdMatrix&	operator*=(const cStdMatrix& M_b);
	cStdMatrix&	operator*=(const cSymMatrix& M_s);
	cStdMatrix&	operator*=(const cDiagMatrix& M_d);
	cStdMatrix&	operator*=(const cBlkMatrix& M_b);
	cStdMatrix&	operator*=(double R_val);

	/* ---- new general matrices by value ---- */
	cStdMatrix	operator-(const cStdMatrix& M_a) const;
	cStdMatrix	operator*(const cStdMatrix& M_b) const;
	cStdMatrix	operator*(const cSymMatrix& M_s) const;
	cStdMatrix	operator*(const cDiagMatrix& M_d) const;
	cStdMatrix	operator*(const cBlkMatrix& M_b) const;
	cStdMatrix	transpose() const;
	cStdMatrix*	transposeNew() const;

	/* ---- named products ---- */
	/* M B M' (B square) */
	cSymMatrix	MMt(const cStdMatrix& M_b) const;
	/* M S M' */
	cSymMatrix	MMt(const cSymMatrix& M_s) const;
	/* M D M' */
	cSymMatrix	MMt(const cDiagMatrix& M_d) const;
	/* M B M' for a block-diagonal B */
	cSymMatrix	MMt(const cBlkMatrix& M_b) const;
	/* M diag(w) M' as a new heap matrix */
	cSymMatrix*	MMt(const cVector& V_w) const;
	/* Dispatch on the kind tag: general, symmetric, block-diagonal, identity
	 * (M M'); any other kind halts "Incorrect matrix type" */
	cSymMatrix	MMt(const cMatrix& M_x) const;
	/* M D B' */
	cStdMatrix	MMt(const cDiagMatrix& M_d, const cStdMatrix& M_b) const;
	/* M S C' */
	cStdMatrix	MMt(const cSymMatrix& M_s, const cStdMatrix& M_c) const;
	/* M S P */
	cStdMatrix	MMt(const cSymMatrix& M_s, const cSpsMatrix& M_p) const;
	/* M B C' */
	cStdMatrix	MMt(const cStdMatrix& M_b, const cStdMatrix& M_c) const;
	/* M M' */
	cSymMatrix	Mt() const;
	/* M B' */
	cStdMatrix	Mt(const cStdMatrix& M_b) const;
	/* Lower triangle of M B', for products known to be symmetric */
	cSymMatrix	Mts(const cStdMatrix& M_b) const;
	/* Lower triangle of M B, for products known to be symmetric */
	cSymMatrix	Ms(const cStdMatrix& M_b) const;
	/* M'B */
	cStdMatrix	tM(const cStdMatrix& M_b) const;
	/* M'S */
	cStdMatrix	tM(const cSymMatrix& M_s) const;
	/* M'D */
	cStdMatrix	tM(const cDiagMatrix& M_d) const;
	/* M'M times x unless x is 0 */
	cSymMatrix	tM(double R_mul) const;
	/* M'v */
	cVector		tV(const cVector& V_v) const;
	cVector		tV(const double* Ra_v, uint32_t N_sz) const;
	/* M (x) B */
	cStdMatrix	krnk(const cStdMatrix& M_b) const;
	/* M D v */
	cVector		MV(const cDiagMatrix& M_d, const cVector& V_v) const;
	/* (M S) v */
	cVector		MV(const cSymMatrix& M_s, const cVector& V_v) const;
	/* M B v as an r x 1 matrix */
	cStdMatrix	MV(const cStdMatrix& M_b, const cVector& V_v) const;
	/* tr(M S M') */
	double		trMSMt(const cSymMatrix& M_s) const;
	/* tr(M' S M) */
	double		trMtSM(const cSymMatrix& M_s) const;
	/* diag(M' S M) */
	cVector		diag(const cSymMatrix& M_s) const;
	/* diag(M D M') */
	cVector		diag(const cDiagMatrix& M_d) const;
	/* Least squares: flag 1 (M'M)^-1 M'B, else (MM')^-1 M B */
	cStdMatrix	mldivide(const cStdMatrix& M_b, char B_trans) const;
	cVector		mldivide(const cVector& V_v, char B_trans) const;
	/* I - M'(MM')^-1 M */
	cSymMatrix	proj() const;
	/* Sum of squared elements (no square root) */
	double		normF() const;
	/* Sum of squared differences with B (no square root) */
	double		normF(const cStdMatrix& M_b) const;

	/* ---- statistics ---- */
	cVector		meanR() const;
	cVector		meanC() const;
	cSymMatrix	covR() const;
	cVector		rSS() const;
	cVector		diag2() const;
	double		tr2() const;
	double		ssum() const;
	cVector		asumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const;
	cStdMatrix	acDiv(const cVector& V_v) const;
	cStdMatrix&	normalize(double R_mul);
	cStdMatrix	log1exp() const;
	double		trcLess(double R_thr, uint32_t N_startCol);
	double		getMin(uint32_t* Np_row = NULL, uint32_t* Np_col = NULL) const;
	double		getMax(uint32_t* Np_row = NULL, uint32_t* Np_col = NULL) const;

	/* ---- rows and columns ---- */
	double*		operator[](uint32_t N_idx) const;
	cVector		r2v(int N_idx) const;
	cVector		r2v_ptr(int N_idx) const;
	void		setRow(uint32_t N_idx, double R_val);
	void		setCol(uint32_t N_idx, double R_val);
	void		addCol(uint32_t N_idx, double R_val);
	cStdMatrix	subR(const cVector& V_v) const;
	cStdMatrix	rDiv(const cVector& V_v) const;
	cStdMatrix	subI() const;
	cStdMatrix&	subIself();
	cVector		vectorize() const;
	cVector		vec() const;
	cStdMatrix	rmerge(const cStdMatrix& M_b) const;
	cStdMatrix	bmerge(const cStdMatrix& M_b) const;
	cStdMatrix	rRepeat(uint32_t N_rep) const;
	cStdMatrix	divide(const uint32_t* Na_idx, uint32_t N_cnt, cStdMatrix* Mp_rest = NULL) const;
	cStdMatrix	divideCol(const uint32_t* Na_idx, uint32_t N_cnt, cStdMatrix* Mp_rest = NULL) const;
	cStdMatrix	ssRow(const std::vector<uint32_t>& Na_rows) const;
	cStdMatrix	subsetPtr(uint32_t N_start, uint32_t N_end) const;
	cStdMatrix	subsetPtr(const std::vector<uint32_t>& Na_rows) const;
	cStdMatrix	subsetCol(const std::vector<uint32_t>& Na_cols) const;
	void		getR(const char* S_name) const;
};

/* ---- statistics kernels on raw rows ---- */
double**	sseMcovCol(double** Ra_m, uint32_t N_row, uint32_t N_col);
double**	sseMcovRow(double** Ra_m, uint32_t N_row, uint32_t N_col,
				char B_noMissCheck = 0, char B_symStore = 0);
double**	sym_sseCovRow(double** Ra_m, uint32_t N_row, uint32_t N_col,
				char B_noMissCheck = 0);
double**	sseMcorRow(double** Ra_m, uint32_t N_row, uint32_t N_col);
double*		sseMsumCol(double** Ra_m, uint32_t N_row, uint32_t N_col);
double**	sseMsubsetRect(double** Ra_m, uint32_t N_sz, const char* Ba_mask,
				char B_sel, uint32_t N_cnt);
double**	sseMsubsetRect(double** Ra_m, uint32_t N_sz, const std::vector<char>& Ba_mask,
				char B_sel, uint32_t N_cnt);

} // namespace PRAXEL

#endif
