// The matrix interface shared by every matrix kind.
//
// cMatrix holds what all kinds share: a kind tag, the row-pointer storage of
// utils/memmgr.h (shaped by the kind), and the logical row and column counts.
// The virtual operations below are implemented by every kind in this order:
//   - scalar operators, inv, clone, sqrt and subset return a new heap matrix
//     that the caller deletes;
//   - vector results (sumR, sumC, diag, eigen, matrix times vector) are
//     cVector values owning their storage;
//   - operators between two matrices are not virtual: each kind declares them
//     per partner kind and returns the result by value;
//   - in-place operators return the left operand itself.
// Dimension and kind errors go through cMatrix::raise and are fatal; nothing
// is reported through return values.
//
// Kinds: cStdMatrix (utils/matrices/std.h), cSymMatrix (sym.h), cDiagMatrix
// (diag.h), cBlkMatrix (blk.h), cIdtMatrix (idt.h), cZroMatrix (zro.h),
// cOneMatrix (one.h), cSpsMatrix (sps.h).  Inside the member functions of a
// kind, call the library's square root as ::sqrt (the member sqrt hides it).
#ifndef KORVAN_UTILS_MATRIX_H
#define KORVAN_UTILS_MATRIX_H

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "utils/message.h"
#include "utils/vector.h"

namespace PRAXEL {

/* A list of names (column or row names of the matrix writers) */
typedef std::vector<std::string> vStr;

/* Kind tags; the general-matrix product with any kind dispatches on them */
typedef enum _xMatType {
	MATTYPE_STD		= 0,
	MATTYPE_SYM		= 1,
	MATTYPE_BLK		= 2,
	MATTYPE_IDT		= 4,
	MATTYPE_DIAG	= 5,
	MATTYPE_ZRO		= 6,
	MATTYPE_ONE		= 7,
	MATTYPE_SPS		= 8,
} _xMatType;

/* Error kinds of cMatrix::raise */
typedef enum _xMatErr {
	MATERR_DIM		= 0,	/* "Incorrect dimension" */
	MATERR_TYPE		= 1,	/* "Incorrect matrix type" */
	MATERR_RANDDATA	= 2,	/* random fill asked with given storage */
} xMatErr;

class cMatrix
{
protected:
	int32_t		N_type;		/* kind tag (_xMatType) */
	double**	Ra_data;	/* row-pointer storage, shaped by the kind */
	uint32_t	N_row;
	uint32_t	N_col;

	/* Stores storage and size; a null storage halts (error 116, "Matrix
	 * data") unless B_allowNull is set */
	void		__init(double** Ra_data, uint32_t N_row, uint32_t N_col,
					char B_allowNull = 0);
public:
	cMatrix();
	cMatrix(const cMatrix&) = delete;

	uint32_t	row() const { return N_row; }
	uint32_t	col() const { return N_col; }
	/* The kind tag */
	int32_t		kind() const { return N_type; }
	bool		sqr() const { return N_row == N_col; }
	bool		sane() const { return N_row != 0 && N_col != 0; }
	/* Halts: "Incorrect dimension" (0), "Incorrect matrix type" (1), "Invalid
	 * error code" (any other value) */
	[[noreturn]] static void raise(xMatErr X_err);
	/* Formats the file name (below 256 characters) and calls file(name, 0) */
	void		fmtfile(const char* S_fmt, ...) const KORVAN_PRINTF(2, 3);

	/* 0, 1 */ virtual ~cMatrix();
	/* 2 */	virtual double**	get() const;
	/* 3 */	virtual double		sum() const = 0;
	/* 4 */	virtual bool		sym() const = 0;
	/* 5 */	virtual void		rem() = 0;
	/* 6 */	virtual cMatrix*	inv() const = 0;
	/* 7 */	virtual cVector		sumR(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const = 0;
	/* 8 */	virtual cVector		sumC(double* Rp_total = NULL, double R_scale = KORVAN_NAN) const = 0;
	/* 9 */	virtual void		file(const char* S_name, uint32_t N_prec = 0) const = 0;
	/* 10 */virtual void		file(const char* S_name, const vStr* Sa_colNames,
									uint32_t N_prec = 0) const = 0;
	/* 11 */virtual void		file(const char* S_name, const vStr* Sa_colNames,
									const vStr* Sa_rowNames, uint32_t N_prec = 0) const = 0;
	/* 12 */virtual cMatrix*	operator-(double R_val) const = 0;
	/* 13 */virtual cMatrix*	operator+(double R_val) const = 0;
	/* 14 */virtual cMatrix*	operator*(double R_val) const = 0;
	/* 15 */virtual cVector		operator*(const cVector& V_v) const = 0;
	/* 16 */virtual cMatrix&	addDiag(double R_val) = 0;
	/* 17 */virtual void		setR(const char* S_name) const = 0;
	/* 18 */virtual double		tr() const = 0;
	/* 19 */virtual cVector		diag() const = 0;
	/* 20 */virtual cMatrix*	clone() const = 0;
	/* 21 */virtual cMatrix*	sqrt() const = 0;
	/* 22 */virtual double		mean() const = 0;
	/* 23 */virtual cVector		eigen(cStdMatrix& M_vecs) const = 0;
	/* 24 */virtual cVector		eigen() const = 0;
	/* 25 */virtual cMatrix*	subset(const char* Ba_mask, uint32_t N_mode) const = 0;
	/* 26 (identity, zero and ones kinds only): non-const get(), which makes
	 * full storage on its first call, is declared by those kinds */
};

} // namespace PRAXEL

#endif
