// The sparse matrix in compressed-row form.
//
// Every traversal walks the rows in order: row i holds the stored values
// from the end of row i-1 (0 for row 0) up to its own end offset.  Sums,
// products and conversions cost O(nnz) plus the size of the dense operand
// or result; the dense-to-sparse constructors scan every element once.
#include "utils/matrices/sps.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/diag.h"
#include "utils/matrices/idt.h"
#include "utils/matrices/constmat.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/vecop.h"
#include "utils/message.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PRAXEL {

/* 16-byte aligned array of n 32-bit values (released with free) */
static uint32_t* _u32(uint32_t N_sz, int N_line)
{
	// Rounds the byte count up to a multiple of 16: 5 values need 20 bytes, and (20 + 15) & ~15
	// gives 32. The cast to size_t comes first so that a large N_sz does not wrap in 32 bits.
	size_t N_bytes = ((size_t)N_sz * sizeof(uint32_t) + 15) & ~(size_t)15;
	void* Vp_ret = NULL;
	// A request for no values still takes 16 bytes, so an empty matrix gets pointers that rem()
	// can free like the others.
	if (posix_memalign(&Vp_ret, 16, N_bytes ? N_bytes : 16))
		utilHaltFormat("cSpsMatrix::init", FAIL_MEMALLOC, (int)N_bytes, KORVAN_SRCNAME,
			N_line);
	return (uint32_t*)Vp_ret;
}

// Sets the shape and allocates the arrays but leaves their contents unset; the caller must fill
// the row ends, column indexes and values before reading. rem() runs first and frees whatever the
// pointers hold, which is why the constructors set them to NULL before calling here. With N_n = 0,
// Ra_data stays NULL, so readers test N_nnz before touching Ra_data[0].
void cSpsMatrix::init(uint32_t N_r, uint32_t N_c, uint32_t N_n)
{
	rem();
	N_type		= MATTYPE_SPS;
	N_row		= N_r;
	N_col		= N_c;
	N_nnz		= N_n;
	B_noFree	= 0;
	Na_rowEnd	= _u32(N_r, __LINE__);
	Na_colIdx	= _u32(N_n, __LINE__);
	Ra_data		= N_n ? _sseMatrix(1, N_n) : NULL;
}

/* Builds the arrays from the collected entries */
static void _fill(cSpsMatrix& M_s, const std::vector<double>& Ra_v,
	const std::vector<uint32_t>& Na_c, const std::vector<uint32_t>& Na_e)
{
	// The vectors must have the sizes that were given to init(). The empty tests matter most here:
	// a matrix without stored values has no Ra_data[0] to take.
	if (!Ra_v.empty()) memcpy(M_s.get()[0], Ra_v.data(), sizeof(double) * Ra_v.size());
	if (!Na_c.empty())
		memcpy((uint32_t*)M_s.getColIdxs(), Na_c.data(), sizeof(uint32_t) * Na_c.size());
	if (!Na_e.empty())
		memcpy((uint32_t*)M_s.getRowEnds(), Na_e.data(), sizeof(uint32_t) * Na_e.size());
}

cSpsMatrix::cSpsMatrix(uint32_t N_r, uint32_t N_c, uint32_t N_n)
	: cMatrix(), B_noFree(0), Na_rowEnd(NULL), Na_colIdx(NULL), N_nnz(0)
{
	init(N_r, N_c, N_n);
}

cSpsMatrix::cSpsMatrix(const cStdMatrix& M_m)
	: cMatrix(), B_noFree(0), Na_rowEnd(NULL), Na_colIdx(NULL), N_nnz(0)
{
	uint32_t N_r = M_m.row(), N_c = M_m.col();
	std::vector<double> Ra_v;
	std::vector<uint32_t> Na_c, Na_e(N_r);
	// Row ends are running counts of stored values. The rows (0 3), (0 0), (5 0) give values 3 5,
	// columns 1 0 and row ends 1 1 2; an empty row repeats the end before it.
	for (uint32_t i = 0; i < N_r; i++) {
		const double* Ra_r = M_m.get()[i];
		for (uint32_t j = 0; j < N_c; j++)
			if (Ra_r[j] != 0.0) {	/* NaN is stored */
				Ra_v.push_back(Ra_r[j]);
				Na_c.push_back(j);
			}
		Na_e[i] = (uint32_t)Ra_v.size();
	}
	init(N_r, N_c, (uint32_t)Ra_v.size());
	_fill(*this, Ra_v, Na_c, Na_e);
	// The element count is formed in double because N_r * N_c can exceed 32 bits. For an empty
	// matrix the ratio is 0 / 0, a NaN, which compares false and gives no warning.
	if ((double)N_nnz / ((double)N_r * (double)N_c) > 0.1)
		utilWarn("cSpsMatrix", "A sparse matrix over 10%% filled was made\n");
}

/* Both triangles are stored, so the sparse matrix is S itself; the fill is
 * judged on the distinct (lower-triangle) elements */
cSpsMatrix::cSpsMatrix(const cSymMatrix& M_s)
	: cMatrix(), B_noFree(0), Na_rowEnd(NULL), Na_colIdx(NULL), N_nnz(0)
{
	uint32_t N_n = M_s.row();
	double** Ra_s = M_s.get();
	std::vector<double> Ra_v;
	std::vector<uint32_t> Na_c, Na_e(N_n);
	uint64_t N_lower = 0;
	for (uint32_t i = 0; i < N_n; i++) {
		for (uint32_t j = 0; j < N_n; j++) {
			// The symmetric matrix is read through its lower triangle, so an element right of the
			// diagonal comes from its mirror: (1,4) is read as Ra_s[4][1].
			double R_x = j <= i ? Ra_s[i][j] : Ra_s[j][i];
			if (R_x != 0.0) {
				Ra_v.push_back(R_x);
				Na_c.push_back(j);
				if (j <= i) N_lower++;
			}
		}
		Na_e[i] = (uint32_t)Ra_v.size();
	}
	init(N_n, N_n, (uint32_t)Ra_v.size());
	_fill(*this, Ra_v, Na_c, Na_e);
	// Order n has n (n + 1) / 2 distinct elements. For n = 3 that is 6, so a single non-zero one
	// already gives 0.17 and the warning.
	if ((double)N_lower / ((double)N_n * (N_n + 1) / 2.0) > 0.1)
		utilWarn("cSpsMatrix", "A symmetric sparse matrix over 10%% filled was made\n");
}

cSpsMatrix::cSpsMatrix(const cDiagMatrix& M_d)
	: cMatrix(), B_noFree(0), Na_rowEnd(NULL), Na_colIdx(NULL), N_nnz(0)
{
	uint32_t N_n = M_d.row();
	std::vector<double> Ra_v;
	std::vector<uint32_t> Na_c, Na_e(N_n);
	// The diagonal lies in one row of values. Zeros are dropped here too: the diagonal 4 0 7 gives
	// values 4 7, columns 0 2 and row ends 1 1 2.
	for (uint32_t i = 0; i < N_n; i++) {
		double R_x = M_d.get()[0][i];
		if (R_x != 0.0) {
			Ra_v.push_back(R_x);
			Na_c.push_back(i);
		}
		Na_e[i] = (uint32_t)Ra_v.size();
	}
	init(N_n, N_n, (uint32_t)Ra_v.size());
	_fill(*this, Ra_v, Na_c, Na_e);
}

/* Deep copy of the structure, with the source's or the given values */
static void _copy(cSpsMatrix& M_dst, const cSpsMatrix& M_src, const double* Ra_vals)
{
	// init() releases the arrays of M_dst before the source is read, so the two must be different
	// matrices. Ra_vals, when given, must hold M_src.size() values in the source's storage order.
	M_dst.init(M_src.row(), M_src.col(), M_src.size());
	memcpy((uint32_t*)M_dst.getRowEnds(), M_src.getRowEnds(), sizeof(uint32_t) * M_src.row());
	memcpy((uint32_t*)M_dst.getColIdxs(), M_src.getColIdxs(), sizeof(uint32_t) * M_src.size());
	if (M_src.size())
		memcpy(M_dst.get()[0], Ra_vals ? Ra_vals : M_src.get()[0],
			sizeof(double) * M_src.size());
}

cSpsMatrix::cSpsMatrix(const cSpsMatrix& M_src)
	: cMatrix(), B_noFree(0), Na_rowEnd(NULL), Na_colIdx(NULL), N_nnz(0)
{
	_copy(*this, M_src, NULL);
}

cSpsMatrix::cSpsMatrix(const cSpsMatrix& M_src, const double* Ra_vals)
	: cMatrix(), B_noFree(0), Na_rowEnd(NULL), Na_colIdx(NULL), N_nnz(0)
{
	_copy(*this, M_src, Ra_vals);
}

/* The arrays change hands: the source keeps reading them but no longer
 * releases them */
cSpsMatrix::cSpsMatrix(cSpsMatrix&& M_src)
	: cMatrix(), B_noFree(M_src.B_noFree), Na_rowEnd(M_src.Na_rowEnd),
	Na_colIdx(M_src.Na_colIdx), N_nnz(M_src.N_nnz)
{
	// B_noFree travels with the arrays, so moving from a matrix that does not own them gives
	// another that does not. The source can be read only as long as this object keeps the arrays.
	N_type	= MATTYPE_SPS;
	Ra_data	= M_src.Ra_data;
	N_row	= M_src.N_row;
	N_col	= M_src.N_col;
	M_src.B_noFree = 1;
}

/* New values over the source's structure: a copy, the source unchanged */
cSpsMatrix::cSpsMatrix(cSpsMatrix&& M_src, const double* Ra_vals)
	: cMatrix(), B_noFree(0), Na_rowEnd(NULL), Na_colIdx(NULL), N_nnz(0)
{
	_copy(*this, M_src, Ra_vals);
}

cSpsMatrix::~cSpsMatrix()
{
	rem();
}

double cSpsMatrix::sum() const
{
	return N_nnz ? sseVsum(Ra_data[0], N_nnz) : 0.0;
}

// Answers for the kind, not the values: a matrix built from a cSymMatrix also gives false, since
// both its triangles are stored.
bool cSpsMatrix::sym() const { return false; }

void cSpsMatrix::rem()
{
	// Arrays marked B_noFree belong to another object and are just forgotten. The flag returns to
	// 0 at the end so that a following init() owns what it allocates, and a second rem() finds
	// only null pointers.
	if (!B_noFree) {
		if (Ra_data) deallocMatrix(Ra_data, 1, (void*)1);
		free(Na_rowEnd);
		free(Na_colIdx);
	}
	Ra_data		= NULL;
	Na_rowEnd	= NULL;
	Na_colIdx	= NULL;
	N_row = N_col = N_nnz = 0;
	B_noFree	= 0;
}

cMatrix* cSpsMatrix::inv() const
{
	utilHalt("cSpsMatrix::inv", "This operation is not supported!");
}

cVector cSpsMatrix::sumR(double* Rp_total, double R_scale) const
{
	cVector V_ret(N_row);
	double* Ra_r = V_ret.get();
	const double* Ra_v = N_nnz ? Ra_data[0] : NULL;
	// k is not reset between rows: it runs once through the stored values, and each row stops it
	// at its own end.
	for (uint32_t i = 0, k = 0; i < N_row; i++)
		for (; k < Na_rowEnd[i]; k++) Ra_r[i] += Ra_v[k];
	// A NaN scale means no scaling. The total is taken after this step, so it is the sum of the
	// scaled values.
	if (!std::isnan(R_scale)) sseVectorMul(N_row, Ra_r, R_scale);
	if (Rp_total) *Rp_total = sseVsum(Ra_r, N_row);
	return V_ret;
}

cVector cSpsMatrix::sumC(double* Rp_total, double R_scale) const
{
	cVector V_ret(N_col);
	double* Ra_r = V_ret.get();
	// Column sums need no row ends; the column index of a value alone tells where it is added.
	for (uint32_t k = 0; k < N_nnz; k++) Ra_r[Na_colIdx[k]] += Ra_data[0][k];
	if (!std::isnan(R_scale)) sseVectorMul(N_col, Ra_r, R_scale);
	if (Rp_total) *Rp_total = sseVsum(Ra_r, N_col);
	return V_ret;
}

void cSpsMatrix::file(const char* S_name, uint32_t N_prec) const
{
	exportSpsMat(openResult(S_name), N_nnz ? Ra_data[0] : NULL, N_row, N_col, Na_rowEnd, Na_colIdx,
		NULL, N_prec);
}

void cSpsMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec) const
{
	exportSpsMat(openResult(S_name), N_nnz ? Ra_data[0] : NULL, N_row, N_col, Na_rowEnd, Na_colIdx,
		Sa_colNames, N_prec);
}

void cSpsMatrix::file(const char*, const vStr*, const vStr*, uint32_t) const
{
	utilHalt("cSpsMatrix::file", "This should not be called");
}

cMatrix* cSpsMatrix::operator-(double) const
{
	utilHalt("cSpsMatrix::operator-", "This operation is not supported!");
}

cMatrix* cSpsMatrix::operator+(double) const
{
	utilHalt("cSpsMatrix::operator+", "This operation is not supported!");
}

cSpsMatrix* cSpsMatrix::operator*(double R_val) const
{
	// The copy supplies the structure and its values are then overwritten. Multiplying by 0
	// therefore keeps N_nnz and stores zeros.
	cSpsMatrix* Mp_ret = new cSpsMatrix(*this);
	if (N_nnz) sseVpC(Ra_data[0], R_val, Mp_ret->get()[0], N_nnz);
	return Mp_ret;
}

cVector cSpsMatrix::operator*(const cVector& V_v) const
{
	if (V_v.size() != N_col) raise(MATERR_DIM);
	cVector V_ret(N_row);
	const double* Ra_x = V_v.get();
	for (uint32_t i = 0, k = 0; i < N_row; i++) {
		double R_s = 0.0;
		// Only stored values are multiplied, so an element of V_v facing an unstored zero has no
		// effect on the row, even when it is NaN.
		for (; k < Na_rowEnd[i]; k++) R_s += Ra_data[0][k] * Ra_x[Na_colIdx[k]];
		V_ret.get()[i] = R_s;
	}
	return V_ret;
}

cSpsMatrix& cSpsMatrix::addDiag(double)
{
	utilHalt("cSpsMatrix::addDiag", "This function is still not supported!");
}

void cSpsMatrix::setR(const char*) const
{
	utilHalt("cSpsMatrix::setR", "This operation is not supported!");
}

double cSpsMatrix::tr() const
{
	double R_t = 0.0;
	for (uint32_t i = 0, k = 0; i < N_row; i++)
		for (; k < Na_rowEnd[i]; k++)
			if (Na_colIdx[k] == i) R_t += Ra_data[0][k];
	return R_t;
}

cVector cSpsMatrix::diag() const
{
	cVector V_ret(N_row);
	for (uint32_t i = 0, k = 0; i < N_row; i++)
		for (; k < Na_rowEnd[i]; k++)
			if (Na_colIdx[k] == i) V_ret.get()[i] = Ra_data[0][k];
	return V_ret;
}

cSpsMatrix* cSpsMatrix::clone() const { return new cSpsMatrix(*this); }

cMatrix* cSpsMatrix::sqrt() const
{
	utilHalt("cSpsMatrix::sqrt", "This operation is not supported!");
}

/* The mean over every element, the zeros that are not stored included */
double cSpsMatrix::mean() const
{
	return sum() / ((double)N_row * (double)N_col);
}

cVector cSpsMatrix::eigen(cStdMatrix&) const
{
	utilHalt("cSpsMatrix::eigen", "This operation is not supported!");
}

cVector cSpsMatrix::eigen() const
{
	utilHalt("cSpsMatrix::eigen", "This operation is not supported!");
}

cSpsMatrix* cSpsMatrix::subset(const char* Ba_mask, uint32_t N_mode) const
{
	if (N_row != N_col) utilHalt("cSpsMatrix::subset", "subset() requires square matrix");
	/* New position of every kept column */
	std::vector<int64_t> Na_pos(N_col, -1);
	uint32_t N_keep = 0;
	// Columns 0 and 2 kept out of 3 give positions 0 -1 1. The type is signed and 64 bits wide so
	// that -1 cannot clash with a position. The matrix is square, so the same map serves the rows.
	for (uint32_t j = 0; j < N_col; j++)
		if (maskKeeps(Ba_mask[j], N_mode)) Na_pos[j] = N_keep++;
	std::vector<double> Ra_v;
	std::vector<uint32_t> Na_c, Na_e;
	for (uint32_t i = 0, k = 0; i < N_row; i++) {
		uint32_t N_end = Na_rowEnd[i];
		if (Na_pos[i] < 0) {
			// The values of a dropped row must be stepped over, or they would be counted into the
			// next kept row.
			k = N_end;
			continue;
		}
		for (; k < N_end; k++)
			if (Na_pos[Na_colIdx[k]] >= 0) {
				Ra_v.push_back(Ra_data[0][k]);
				Na_c.push_back((uint32_t)Na_pos[Na_colIdx[k]]);
			}
		// One end is added per kept row, also when nothing in it survives, so Na_e reaches the
		// N_keep entries the new matrix needs.
		Na_e.push_back((uint32_t)Ra_v.size());
	}
	cSpsMatrix* Mp_ret = new cSpsMatrix(N_keep, N_keep, (uint32_t)Ra_v.size());
	_fill(*Mp_ret, Ra_v, Na_c, Na_e);
	return Mp_ret;
}

cStdMatrix cSpsMatrix::toStd() const
{
	return cStdMatrix(*this);
}

cStdMatrix cSpsMatrix::operator*(const cStdMatrix& M_m) const
{
	if (M_m.row() != N_col) raise(MATERR_DIM);
	uint32_t N_c = M_m.col();
	// Each stored value v at (i, c) adds v times row c of M_m to row i of the result. The rows are
	// accumulated, so they have to start at zero; the result then takes them over.
	double** Ra_r = _sseEmptyMatrix(N_row, N_c);
	for (uint32_t i = 0, k = 0; i < N_row; i++)
		for (; k < Na_rowEnd[i]; k++)
			sseVpCadd(M_m.get()[Na_colIdx[k]], Ra_data[0][k], Ra_r[i], N_c);
	return cStdMatrix(N_row, N_c, Ra_r, MATDEALLOC_ALL);
}

cSpsMatrix cSpsMatrix::operator*(const cDiagMatrix& M_d) const
{
	if (M_d.row() != N_col) raise(MATERR_DIM);
	cSpsMatrix M_ret(*this);
	// M D multiplies column c by the c-th diagonal value and leaves the structure as it is.
	// Without columns there are no stored values, so the null pointer is not read.
	const double* Ra_d = N_col ? M_d.get()[0] : NULL;
	for (uint32_t k = 0; k < N_nnz; k++) M_ret.get()[0][k] *= Ra_d[Na_colIdx[k]];
	return M_ret;
}

cSpsMatrix cSpsMatrix::operator*(const cIdtMatrix& M_i) const
{
	if (M_i.row() != N_col) raise(MATERR_DIM);
	return cSpsMatrix(*this);
}

} // namespace PRAXEL
