// The general dense matrix: construction and the three ownership modes, the
// matrix interface, in-place and element-wise operators with every kind, and
// the products that give a general matrix.  The named products of
// std_prod.cpp and the statistics and row and column operations complete the
// kind.
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/blk.h"
#include "utils/matrices/sps.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"
#include "utils/inverse.h"
#include "utils/matwriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* The values of a diagonal matrix (null when it is empty) */
static inline const double* diagValues(const cDiagMatrix& M_d)
{
	// Callers loop over the order of the matrix, so for an empty one the null pointer is not read.
	return M_d.row() ? M_d.get()[0] : NULL;
}

static void* const ALIGNED_ROWS = (void*)1;

/* ================================================================ storage */

void cStdMatrix::init(_xMatOpt X_opt, uint32_t N_r, uint32_t N_c, double R_fill,
	double** Ra_src)
{
	// The old storage goes first, so Ra_src must not be the storage this matrix itself owns.
	rem();
	N_type = MATTYPE_STD;
	if ((X_opt & MATOPT_TRANSPOSE) && !Ra_src)
		utilHaltFormat("init", SYST_NULL_DATA, "matrix to be transposed");
	// MATOPT_PTRONLY wins over MATOPT_NODEALLOC when both bits are set; with neither, the matrix
	// takes over Ra_src and later frees its rows as well.
	N_dealloc = (X_opt & MATOPT_PTRONLY) ? MATDEALLOC_PTR :
		(X_opt & MATOPT_NODEALLOC) ? MATDEALLOC_NONE : MATDEALLOC_ALL;
	// Random values go only into storage made here, so asking for them together with source data
	// is an error.
	if (Ra_src && (X_opt & MATOPT_RAND)) raise(MATERR_RANDDATA);

	double** Ra_new;
	uint32_t N_rr = N_r, N_cc = N_c;
	if (!Ra_src)
		Ra_new = _sseEmptyMatrix(N_r, N_c);
	else if (X_opt & MATOPT_TRANSPOSE) {
		// N_r and N_c describe the source, so the shape is swapped here. A 2 x 3 source gives a 3
		// x 2 matrix whose element (2,1) is the source's (1,2). The source is copied and stays
		// with the caller.
		N_rr = N_c; N_cc = N_r;
		Ra_new = _sseMatrix(N_rr, N_cc);
		for (uint32_t i = 0; i < N_rr; i++)
			for (uint32_t j = 0; j < N_cc; j++) Ra_new[i][j] = Ra_src[j][i];
	} else
		Ra_new = Ra_src;
	/* Storage made here is always ours, whatever the bits asked */
	if (Ra_new != Ra_src) N_dealloc = MATDEALLOC_ALL;
	__init(Ra_new, N_rr, N_cc, 1);

	if (X_opt & MATOPT_RAND) {
		// Whole numbers from -500 to 499, drawn from rand() and so dependent on its seed. This
		// branch goes before the fill, so MATOPT_FILL has no effect when both bits are set.
		for (uint32_t i = 0; i < N_rr; i++)
			for (uint32_t j = 0; j < N_cc; j++) Ra_data[i][j] = (double)(rand() % 1000 - 500);
	} else if (X_opt & MATOPT_FILL)
		sseMinit(Ra_data, N_rr, N_cc, R_fill);
}

void cStdMatrix::init(uint32_t N_r, uint32_t N_c, double** Ra_src)
{
	init(MATOPT_NONE, N_r, N_c, 0.0, Ra_src);
}

cStdMatrix::cStdMatrix() : N_dealloc(MATDEALLOC_ALL)
{
	N_type = MATTYPE_STD;
}

// The type of the third argument picks the constructor: a char switches random values on or off,
// while a double is the value given to the elements.
cStdMatrix::cStdMatrix(uint32_t N_r, uint32_t N_c, char B_rand) : N_dealloc(MATDEALLOC_ALL)
{
	init(B_rand ? MATOPT_RAND : MATOPT_NONE, N_r, N_c);
}

cStdMatrix::cStdMatrix(uint32_t N_r, uint32_t N_c, double R_val) : N_dealloc(MATDEALLOC_ALL)
{
	init(MATOPT_FILL, N_r, N_c, R_val);
}

cStdMatrix::cStdMatrix(uint32_t N_r, uint32_t N_c, double** Ra_src, _xMatDealloc X_dealloc)
	: N_dealloc(MATDEALLOC_ALL)
{
	// Turns the ownership mode into the option bits init() understands. With a null Ra_src the
	// mode does not matter, because init() makes the storage and owns it.
	_xMatOpt X_opt = X_dealloc == MATDEALLOC_PTR ? MATOPT_PTRONLY :
		X_dealloc == MATDEALLOC_NONE ? MATOPT_NODEALLOC : MATOPT_NONE;
	init(X_opt, N_r, N_c, 0.0, Ra_src);
}

cStdMatrix::cStdMatrix(_xMatOpt X_opt, uint32_t N_r, uint32_t N_c, double** Ra_src)
	: N_dealloc(MATDEALLOC_ALL)
{
	init(X_opt, N_r, N_c, 0.0, Ra_src);
}

cStdMatrix::cStdMatrix(cStdMatrix&& M_src) : N_dealloc(M_src.N_dealloc)
{
	N_type = MATTYPE_STD;
	/* An empty source gives an empty matrix (results travel by value, and an
	 * empty result must move like any other) */
	__init(M_src.Ra_data, M_src.N_row, M_src.N_col, 1);
	// The source still points at the rows, so it must give up ownership, or its destructor would
	// free them under the new matrix.
	M_src.N_dealloc = MATDEALLOC_NONE;
}

cStdMatrix::cStdMatrix(const cSpsMatrix& M_sps) : N_dealloc(MATDEALLOC_ALL)
{
	N_type = MATTYPE_STD;
	uint32_t N_r = M_sps.row(), N_c = M_sps.col();
	// The storage has to start at zero, since the loop writes just the stored values. q runs on
	// from row to row and is stopped by each row end.
	double** Ra_new = _sseEmptyMatrix(N_r, N_c);
	double** Ra_v = M_sps.get();
	const uint32_t* Na_end = M_sps.getRowEnds();
	const uint32_t* Na_col = M_sps.getColIdxs();
	for (uint32_t i = 0, q = 0; i < N_r; i++)
		for (; q < Na_end[i]; q++) Ra_new[i][Na_col[q]] = Ra_v[0][q];
	__init(Ra_new, N_r, N_c, 1);
}

cStdMatrix& cStdMatrix::operator=(cStdMatrix&& M_src)
{
	// Without this test rem() would free the very rows that are about to be taken over.
	if (&M_src == this) return *this;
	rem();
	__init(M_src.Ra_data, M_src.N_row, M_src.N_col, 1);
	// Has to follow rem(), which resets the mode to MATDEALLOC_ALL. A matrix that does not own its
	// rows passes that state on.
	N_dealloc = M_src.N_dealloc;
	M_src.N_dealloc = MATDEALLOC_NONE;
	return *this;
}

cStdMatrix& cStdMatrix::operator=(const cStdMatrix& M_src)
{
	/* An owned deep copy; made before the old storage goes, so assigning a
	 * matrix to itself keeps it */
	double** Ra_new = _sseMatrix(M_src.N_row, M_src.N_col, M_src.Ra_data);
	// The shape is saved before rem(): when a matrix is assigned to itself, rem() also sets
	// M_src.N_row and M_src.N_col to 0.
	uint32_t N_r = M_src.N_row, N_c = M_src.N_col;
	rem();
	__init(Ra_new, N_r, N_c, 1);
	N_dealloc = MATDEALLOC_ALL;
	return *this;
}

cStdMatrix::~cStdMatrix()
{
	rem();
}

void cStdMatrix::rem()
{
	// MATDEALLOC_ALL frees the rows and the array of row pointers, MATDEALLOC_PTR just the pointer
	// array, whose rows belong to someone else, and MATDEALLOC_NONE nothing. deallocMatrix needs
	// the old N_row, so the shape is cleared afterwards.
	if (Ra_data) {
		if (N_dealloc == MATDEALLOC_ALL) deallocMatrix(Ra_data, N_row, ALIGNED_ROWS);
		else if (N_dealloc == MATDEALLOC_PTR) delete[] Ra_data;
	}
	Ra_data = NULL;
	N_row = N_col = 0;
	N_dealloc = MATDEALLOC_ALL;
}

/* A new owned result of the same shape */
static cStdMatrix* newOwned(uint32_t N_r, uint32_t N_c, double** Ra_rows)
{
	return new cStdMatrix(N_r, N_c, Ra_rows);
}

/* ============================================================ interface */

double cStdMatrix::sum() const
{
	return sseMsum(Ra_data, N_col, N_row);
}

bool cStdMatrix::sym() const
{
	// Answers for the kind and does not look at the values, so a general matrix that happens to be
	// symmetric also gives false.
	return false;
}

cStdMatrix* cStdMatrix::inv() const
{
	if (!sqr()) raise(MATERR_DIM);
	double** Ra_inv = SO_invMatrix(Ra_data, N_row);
	/* A singular matrix has no inverse; a zero matrix in its place would
	 * silently corrupt every result built on it */
	if (!Ra_inv) utilHalt("inv", "Singular matrix cannot be inverted");
	return newOwned(N_row, N_row, Ra_inv);
}

cVector cStdMatrix::sumR(double* Rp_total, double R_scale) const
{
	double R_tot = 0.0;
	double* Ra_s = sseMsumR(Ra_data, N_row, N_col, Rp_total ? &R_tot : NULL);
	// A NaN scale means no scaling. Otherwise the total is scaled along with the sums: the rows (1
	// 2), (3 4) with scale 0.5 give 1.5 and 3.5 and a total of 5.
	if (!std::isnan(R_scale)) { sseVectorMul(N_row, Ra_s, R_scale); R_tot *= R_scale; }
	if (Rp_total) *Rp_total = R_tot;
	return cVector(Ra_s, N_row);
}

cVector cStdMatrix::sumC(double* Rp_total, double R_scale) const
{
	double R_tot = 0.0;
	double* Ra_s = sseMsumC(Ra_data, N_row, N_col, Rp_total ? &R_tot : NULL);
	// Same rule as in sumR(): the columns of (1 2), (3 4) with scale 0.5 give 2 and 3, and the
	// total is again 5.
	if (!std::isnan(R_scale)) { sseVectorMul(N_col, Ra_s, R_scale); R_tot *= R_scale; }
	if (Rp_total) *Rp_total = R_tot;
	return cVector(Ra_s, N_col);
}

void cStdMatrix::file(const char* S_name, uint32_t N_prec) const
{
	exportMatrix(openResult(S_name), Ra_data, N_row, N_col, NULL, NULL, N_prec, NULL);
}

void cStdMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec) const
{
	exportMatrix(openResult(S_name), Ra_data, N_row, N_col, Sa_colNames, NULL, N_prec, NULL);
}

void cStdMatrix::file(const char* S_name, const vStr* Sa_colNames, const vStr* Sa_rowNames,
	uint32_t N_prec) const
{
	exportMatrix(openResult(S_name), Ra_data, N_row, N_col, Sa_colNames, Sa_rowNames, N_prec, NULL);
}

cStdMatrix* cStdMatrix::operator-(double R_val) const
{
	// The result goes into new storage and this matrix is unchanged. The caller receives a heap
	// object and has to delete it.
	double** Ra_r = _sseMatrix(N_row, N_col);
	sseMsC(Ra_data, R_val, Ra_r, N_row, N_col);
	return newOwned(N_row, N_col, Ra_r);
}

cStdMatrix* cStdMatrix::operator+(double R_val) const
{
	double** Ra_r = _sseMatrix(N_row, N_col);
	sseMaC(Ra_data, N_row, N_col, R_val, Ra_r);
	return newOwned(N_row, N_col, Ra_r);
}

cStdMatrix* cStdMatrix::operator*(double R_val) const
{
	double** Ra_r = _sseMatrix(N_row, N_col);
	sseMpC(Ra_data, R_val, Ra_r, N_row, N_col);
	return newOwned(N_row, N_col, Ra_r);
}

cVector cStdMatrix::operator*(const cVector& V_v) const
{
	if (N_col != V_v.size()) raise(MATERR_DIM);
	return cVector(sseMpV(Ra_data, N_row, N_col, V_v.get()), N_row);
}

cStdMatrix& cStdMatrix::addDiag(double R_val)
{
	// A non-square matrix is accepted and its leading diagonal is used: for 2 x 3 these are the
	// elements (0,0) and (1,1).
	uint32_t N_min = N_row < N_col ? N_row : N_col;
	for (uint32_t i = 0; i < N_min; i++) Ra_data[i][i] += R_val;
	return *this;
}

void cStdMatrix::setR(const char* /*S_name*/) const
{
	utilHalt("setR", "USE_R is required");
}

double cStdMatrix::tr() const
{
	if (!sqr()) utilHalt("tr", "Cannot get trace of non-square matrix");
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_row; i++) R_s += Ra_data[i][i];
	return R_s;
}

cVector cStdMatrix::diag() const
{
	if (!sqr()) utilHalt("diag", "Cannot get trace of non-square matrix");
	double* Ra_d = _sseVector(N_row);
	for (uint32_t i = 0; i < N_row; i++) Ra_d[i] = Ra_data[i][i];
	return cVector(Ra_d, N_row);
}

cStdMatrix* cStdMatrix::clone() const
{
	// The values are copied into new rows, so the clone owns its storage even when this matrix
	// only refers to someone else's.
	return newOwned(N_row, N_col, _sseMatrix(N_row, N_col, Ra_data));
}

cStdMatrix* cStdMatrix::sqrt() const
{
	utilHalt("sqrt", "SYSERR : Unsupported feature [Square root of normal matrix] called");
}

double cStdMatrix::mean() const
{
	// The count is formed in double because the 32-bit product can wrap: 70000 x 70000 is 4.9e9,
	// above the limit of about 4.29e9.
	return sum() / ((double)N_row * (double)N_col);
}

cVector cStdMatrix::eigen(cStdMatrix& /*M_vecs*/) const
{
	if (!sqr()) utilHalt("eigen", "SYSERR: Non-square matrix eigen() called");
	utilHalt("eigen", "Eigendecomposition failed");
}

cVector cStdMatrix::eigen() const
{
	if (!sqr()) utilHalt("eigen", "SYSERR: Non-square matrix eigen() called");
	utilHalt("eigen", "Eigendecomposition failed");
}

cStdMatrix* cStdMatrix::subset(const char* Ba_mask, uint32_t N_mode) const
{
	if (!sqr()) raise(MATERR_DIM);
	std::vector<uint32_t> Na_keep;
	for (uint32_t i = 0; i < N_row; i++)
		if ((N_mode == 1) == (Ba_mask[i] != 0)) Na_keep.push_back(i);
	uint32_t N_k = (uint32_t)Na_keep.size();
	double** Ra_r = _sseMatrix(N_k, N_k);
	// The same list selects rows and columns, so kept positions 0 and 2 give a 2 x 2 result whose
	// element (0,1) is the old (0,2). The original order is kept.
	for (uint32_t i = 0; i < N_k; i++)
		for (uint32_t j = 0; j < N_k; j++) Ra_r[i][j] = Ra_data[Na_keep[i]][Na_keep[j]];
	return newOwned(N_k, N_k, Ra_r);
}

/* ============================================================== in place */

cStdMatrix& cStdMatrix::operator+=(const cStdMatrix& M_a)
{
	if (N_row != M_a.N_row || N_col != M_a.N_col) raise(MATERR_DIM);
	// The sum is written back into the matrix's own rows. If they were passed in from outside,
	// whoever shares them sees the change.
	sseMaM(Ra_data, M_a.Ra_data, Ra_data, N_row, N_col);
	return *this;
}

cStdMatrix& cStdMatrix::operator+=(const cSymMatrix& M_s)
{
	if (!sqr() || N_row != M_s.row()) raise(MATERR_DIM);
	sseMaS(Ra_data, M_s.get(), Ra_data, N_row);
	return *this;
}

cStdMatrix& cStdMatrix::operator+=(const cDiagMatrix& M_d)
{
	if (!sqr() || N_row != M_d.row()) raise(MATERR_DIM);
	const double* Ra_d = diagValues(M_d);
	// Off-diagonal elements of M_d are zero, so just the N_row diagonal elements change.
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][i] += Ra_d[i];
	return *this;
}

/* Adds (sign 1) or subtracts (-1) the block at each of its diagonal
 * positions */
static void blkUpdate(double** Ra_m, const cBlkMatrix& M_b, double R_sign)
{
	uint32_t b = M_b.blk(), k = M_b.rep();
	double** Ra_b = M_b.get();
	// Copy r of the b x b block starts at row and column r b. With b = 2, r = 1 and i = 1 the
	// update touches row 3, columns 2 and 3. Elements outside the blocks face zeros and are left
	// alone, so the cost is k b b, not the full square. The caller checks that the order of Ra_m
	// is that of M_b.
	for (uint32_t r = 0; r < k; r++)
		for (uint32_t i = 0; i < b; i++)
			sseVpCadd(Ra_b[i], R_sign, Ra_m[r * b + i] + r * b, b);
}

cStdMatrix& cStdMatrix::operator+=(const cBlkMatrix& M_b)
{
	if (!sqr() || N_col != M_b.col()) raise(MATERR_DIM);
	blkUpdate(Ra_data, M_b, 1.0);
	return *this;
}

cStdMatrix& cStdMatrix::operator+=(double R_val)
{
	sseMaC(Ra_data, N_row, N_col, R_val);
	return *this;
}

cStdMatrix& cStdMatrix::operator-=(const cStdMatrix& M_a)
{
	if (N_row != M_a.N_row || N_col != M_a.N_col) raise(MATERR_DIM);
	sseMsM(Ra_data, M_a.Ra_data, Ra_data, N_row, N_col);
	return *this;
}

cStdMatrix& cStdMatrix::operator-=(const cSymMatrix& M_s)
{
	if (!sqr() || N_row != M_s.row()) raise(MATERR_DIM);
	sseMsS(Ra_data, M_s.get(), Ra_data, N_row);
	return *this;
}

cStdMatrix& cStdMatrix::operator-=(const cDiagMatrix& M_d)
{
	if (!sqr() || N_row != M_d.row()) raise(MATERR_DIM);
	const double* Ra_d = diagValues(M_d);
	for (uint32_t i = 0; i < N_row; i++) Ra_data[i][i] -= Ra_d[i];
	return *this;
}

cStdMatrix& cStdMatrix::operator-=(const cBlkMatrix& M_b)
{
	if (!sqr() || N_col != M_b.col()) raise(MATERR_DIM);
	blkUpdate(Ra_data, M_b, -1.0);
	return *this;
}

cStdMatrix& cStdMatrix::operator-=(double R_val)
{
	// Subtraction is done by adding the negated value in place.
	sseMaC(Ra_data, N_row, N_col, -R_val);
	return *this;
}

// The product is built in separate storage and then moved in, so M *= M reads the old values to
// the end. The column count becomes that of M_b. Unlike +=, this replaces the storage: a matrix
// over someone else's rows owns its own afterwards, and those rows keep their old values.
cStdMatrix& cStdMatrix::operator*=(const cStdMatrix& M_b)
{
	*this = (*this) * M_b;
	return *this;
}

cStdMatrix& cStdMatrix::operator*=(const cSymMatrix& M_s)
{
	*this = (*this) * M_s;
	return *this;
}

cStdMatrix& cStdMatrix::operator*=(const cDiagMatrix& M_d)
{
	// Stricter than the product itself: operator* with a diagonal matrix accepts any number of
	// rows, while the in-place form wants a square matrix.
	if (!sqr()) raise(MATERR_DIM);
	*this = (*this) * M_d;
	return *this;
}

cStdMatrix& cStdMatrix::operator*=(const cBlkMatrix& M_b)
{
	*this = (*this) * M_b;
	return *this;
}

cStdMatrix& cStdMatrix::operator*=(double R_val)
{
	// Scales the existing rows, so storage and ownership stay as they are, in contrast to the
	// matrix forms of *=.
	sseMpC(Ra_data, R_val, Ra_data, N_row, N_col);
	return *this;
}

/* ============================================================== by value */

cStdMatrix cStdMatrix::operator-(const cStdMatrix& M_a) const
{
	if (N_row != M_a.N_row || N_col != M_a.N_col) raise(MATERR_DIM);
	double** Ra_r = _sseMatrix(N_row, N_col);
	sseMsM(Ra_data, M_a.Ra_data, Ra_r, N_row, N_col);
	return cStdMatrix(N_row, N_col, Ra_r);
}

cStdMatrix cStdMatrix::operator*(const cStdMatrix& M_b) const
{
	// The inner dimensions must agree: 2 x 3 times 3 x 4 gives 2 x 4.
	if (N_col != M_b.N_row) raise(MATERR_DIM);
	return cStdMatrix(N_row, M_b.N_col,
		sseMpM(Ra_data, N_row, N_col, M_b.Ra_data, M_b.N_row, M_b.N_col));
}

cStdMatrix cStdMatrix::operator*(const cSymMatrix& M_s) const
{
	uint32_t n = M_s.row();
	if (N_col != n) raise(MATERR_DIM);
	/* M S as a row-accumulating product with the full symmetric matrix */
	double** Ra_full = sseSym2Mat(M_s.get(), n);
	double** Ra_r = sseMpM(Ra_data, N_row, N_col, Ra_full, n, n);
	// The expanded copy is a temporary of n x n values that no matrix object owns, so it is
	// released here, once the product no longer needs it.
	deallocMatrix(Ra_full, n, ALIGNED_ROWS);
	return cStdMatrix(N_row, n, Ra_r);
}

cStdMatrix cStdMatrix::operator*(const cDiagMatrix& M_d) const
{
	if (N_col != M_d.row()) raise(MATERR_DIM);
	// M D multiplies column j by the j-th diagonal value, so the shape stays N_row x N_col and the
	// matrix need not be square.
	return cStdMatrix(N_row, N_col, sseMpD(Ra_data, N_row, N_col, diagValues(M_d)));
}

cStdMatrix cStdMatrix::operator*(const cBlkMatrix& M_b) const
{
	if (N_row != M_b.row() || N_col != M_b.col()) raise(MATERR_DIM);
	return cStdMatrix(N_row, N_col, sseMpB(Ra_data, N_row, N_col, M_b.get(), M_b.blk(),
		M_b.rep()));
}

cStdMatrix cStdMatrix::transpose() const
{
	// init() halts when asked to transpose without data, so an empty matrix is answered here.
	if (!Ra_data) return cStdMatrix();
	return cStdMatrix(MATOPT_TRANSPOSE, N_row, N_col, Ra_data);
}

cStdMatrix* cStdMatrix::transposeNew() const
{
	// The same early answer as in transpose(), but on the heap; the caller has to delete the
	// result in either case.
	if (!Ra_data) return new cStdMatrix();
	return new cStdMatrix(MATOPT_TRANSPOSE, N_row, N_col, Ra_data);
}

} // namespace PRAXEL
