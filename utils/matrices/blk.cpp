// The block-diagonal matrix: one b x b block repeated k times.
//
// Operations work on the single block and scale by k where a whole-matrix
// quantity is asked for, so they cost b^2 (sums, traces) or b^3 (inverse,
// square root) whatever k is; products with an n-row or n-column matrix go
// block by block through the block kernels.  A symmetric block is kept as
// its symmetric completion (the lower triangle mirrored upwards), so every
// element of the block is always defined.
#include "utils/matrices/blk.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/matwriter.h"
#include "utils/inverse.h"
#include "utils/eigen.h"
#include "utils/memmgr.h"
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/message.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* Upper triangle of a symmetric block taken from its lower triangle */
static void _mirror(double** Ra_b, uint32_t N_b)
{
	for (uint32_t i = 0; i < N_b; i++)
		for (uint32_t j = 0; j < i; j++) Ra_b[j][i] = Ra_b[i][j];
}

void cBlkMatrix::init(double** Ra_blk, uint32_t N_blk, uint32_t N_rep, char B_sym,
	char B_rand)
{
	if (Ra_blk && B_rand) raise(MATERR_RANDDATA);
	rem();
	N_type		= MATTYPE_BLK;
	this->N_rep	= N_rep;
	this->N_blk	= N_blk;
	this->B_sym	= B_sym;
	Ra_data		= _sseMatrix(N_blk, N_blk, Ra_blk);
	N_row = N_col = N_blk * N_rep;
	if (B_rand)
		for (uint32_t i = 0; i < N_blk; i++)
			for (uint32_t j = 0; j < (B_sym ? i + 1 : N_blk); j++)
				Ra_data[i][j] = (double)(rand() % 1000 - 500);
	if (B_sym && (Ra_blk || B_rand)) _mirror(Ra_data, N_blk);
}

cBlkMatrix::cBlkMatrix(double** Ra_blk, uint32_t N_blk, uint32_t N_rep, char B_sym)
	: cMatrix(), B_sym(0), N_blk(0), N_rep(0)
{
	init(Ra_blk, N_blk, N_rep, B_sym, 0);
}

cBlkMatrix::cBlkMatrix(uint32_t N_blk, uint32_t N_rep, char B_sym, char B_rand)
	: cMatrix(), B_sym(0), N_blk(0), N_rep(0)
{
	init(NULL, N_blk, N_rep, B_sym, B_rand);
}

cBlkMatrix::cBlkMatrix(cBlkMatrix&& M_src) : cMatrix(), B_sym(0), N_blk(0), N_rep(0)
{
	init(M_src.Ra_data, M_src.N_blk, M_src.N_rep, M_src.B_sym, 0);
}

cBlkMatrix& cBlkMatrix::operator=(const cBlkMatrix& M_src)
{
	if (&M_src != this) init(M_src.Ra_data, M_src.N_blk, M_src.N_rep, M_src.B_sym, 0);
	return *this;
}

cBlkMatrix& cBlkMatrix::operator=(cBlkMatrix&& M_src)
{
	if (&M_src != this) init(M_src.Ra_data, M_src.N_blk, M_src.N_rep, M_src.B_sym, 0);
	return *this;
}

cBlkMatrix::~cBlkMatrix()
{
	rem();
}

double cBlkMatrix::sum() const
{
	return sseBsum(Ra_data, N_blk, N_rep);
}

bool cBlkMatrix::sym() const { return B_sym != 0; }

void cBlkMatrix::rem()
{
	if (Ra_data) deallocMatrix(Ra_data, N_blk, (void*)1);
	Ra_data = NULL;
	N_row = N_col = N_blk = N_rep = 0;
}

cBlkMatrix* cBlkMatrix::inv() const
{
	double** Ra_inv = B_sym ? invSymMat(Ra_data, N_blk, 0) : SO_invMatrix(Ra_data, N_blk);
	if (!Ra_inv) utilHalt("cBlkMatrix::inv", "Block of the block-diagonal matrix is singular");
	cBlkMatrix* Mp_ret = new cBlkMatrix(Ra_inv, N_blk, N_rep, B_sym);
	deallocMatrix(Ra_inv, N_blk, (void*)1);
	return Mp_ret;
}

/* Block sums of the given kernel, scaled unless the scale is NaN */
static cVector _blkSums(double* Ra_sums, uint32_t N_n, double R_scale)
{
	cVector V_ret(Ra_sums, N_n, 0);
	if (!std::isnan(R_scale)) sseVectorMul(N_n, V_ret.get(), R_scale);
	return V_ret;
}

cVector cBlkMatrix::sumR(double* Rp_total, double R_scale) const
{
	return _blkSums(sseBsumR(Ra_data, N_blk, N_row, Rp_total), N_row, R_scale);
}

cVector cBlkMatrix::sumC(double* Rp_total, double R_scale) const
{
	return _blkSums(sseBsumC(Ra_data, N_blk, N_row, Rp_total), N_row, R_scale);
}

void cBlkMatrix::file(const char* S_name, uint32_t N_prec) const
{
	exportBlkMat(openResult(S_name), Ra_data, N_blk, N_rep, N_prec);
}

void cBlkMatrix::file(const char* S_name, const vStr* Sa_colNames, uint32_t N_prec) const
{
	exportBlkMat(openResult(S_name), Ra_data, N_blk, N_rep, Sa_colNames, N_prec);
}

void cBlkMatrix::file(const char*, const vStr*, const vStr*, uint32_t) const
{
	utilHalt("cBlkMatrix::file", "This should not be called");
}

/* The whole n x n matrix plus x: x is added to every element, the zeros
 * between the blocks included, so the result is no longer block-diagonal */
static cMatrix* _fullPlus(double** Ra_b, uint32_t N_b, uint32_t N_k, char B_sym,
	double R_x)
{
	uint32_t N_n = N_b * N_k;
	if (B_sym) {
		double** Ra_r = _sseSymMat(N_n);
		for (uint32_t i = 0; i < N_n; i++) {
			uint32_t N_bi = i / N_b, N_oi = i % N_b;
			for (uint32_t j = 0; j <= i; j++)
				Ra_r[i][j] = R_x + (j / N_b == N_bi ? Ra_b[N_oi][j % N_b] : 0.0);
		}
		return new cSymMatrix(Ra_r, N_n, 0);
	}
	double** Ra_r = _sseMatrix(N_n, N_n);
	for (uint32_t i = 0; i < N_n; i++) {
		uint32_t N_bi = i / N_b, N_oi = i % N_b;
		for (uint32_t j = 0; j < N_n; j++)
			Ra_r[i][j] = R_x + (j / N_b == N_bi ? Ra_b[N_oi][j % N_b] : 0.0);
	}
	return new cStdMatrix(N_n, N_n, Ra_r, MATDEALLOC_ALL);
}

cMatrix* cBlkMatrix::operator-(double R_val) const
{
	return _fullPlus(Ra_data, N_blk, N_rep, B_sym, -R_val);
}

cMatrix* cBlkMatrix::operator+(double R_val) const
{
	return _fullPlus(Ra_data, N_blk, N_rep, B_sym, R_val);
}

cBlkMatrix* cBlkMatrix::operator*(double R_val) const
{
	cBlkMatrix* Mp_ret = new cBlkMatrix(Ra_data, N_blk, N_rep, B_sym);
	for (uint32_t i = 0; i < N_blk; i++)
		sseVpC(Mp_ret->Ra_data[i], R_val, Mp_ret->Ra_data[i], N_blk);
	return Mp_ret;
}

/* B v for v of n values (block by block), or for v holding one value per
 * block, standing for the vector that repeats each value b times */
cVector cBlkMatrix::operator*(const cVector& V_v) const
{
	uint32_t N_v = V_v.size();
	const double* Ra_v = V_v.get();
	cVector V_ret(N_row);
	double* Ra_r = V_ret.get();
	if (N_v == N_row) {
		for (uint32_t k = 0; k < N_rep; k++)
			for (uint32_t j = 0; j < N_blk; j++)
			{
				/* plain loop: the segment need not be 16-byte aligned */
				const double* Ra_seg = Ra_v + (size_t)k * N_blk;
				double R_s = 0.0;
				for (uint32_t l = 0; l < N_blk; l++) R_s += Ra_data[j][l] * Ra_seg[l];
				Ra_r[k * N_blk + j] = R_s;
			}
	} else if (N_v * N_blk == N_row) {
		std::vector<double> Ra_rs(N_blk);
		for (uint32_t j = 0; j < N_blk; j++) Ra_rs[j] = sseVsum(Ra_data[j], N_blk);
		for (uint32_t k = 0; k < N_rep; k++)
			for (uint32_t j = 0; j < N_blk; j++)
				Ra_r[k * N_blk + j] = Ra_v[k] * Ra_rs[j];
	} else
		raise(MATERR_DIM);
	return V_ret;
}

cBlkMatrix& cBlkMatrix::addDiag(double)
{
	utilHalt("cBlkMatrix::addDiag", "This function is still not supported!");
}

void cBlkMatrix::setR(const char*) const
{
	utilHalt("cBlkMatrix::setR", "USE_R is required");
}

double cBlkMatrix::tr() const
{
	double R_t = 0.0;
	for (uint32_t i = 0; i < N_blk; i++) R_t += Ra_data[i][i];
	return R_t * (double)N_rep;
}

cVector cBlkMatrix::diag() const
{
	cVector V_ret(N_row);
	for (uint32_t k = 0; k < N_rep; k++)
		for (uint32_t i = 0; i < N_blk; i++) V_ret.get()[k * N_blk + i] = Ra_data[i][i];
	return V_ret;
}

cBlkMatrix* cBlkMatrix::clone() const
{
	return new cBlkMatrix(Ra_data, N_blk, N_rep, B_sym);
}

cBlkMatrix* cBlkMatrix::sqrt() const
{
	if (!B_sym)
		utilHalt("cBlkMatrix::sqrt", "SYSERR : Unsupported feature [Square root of block "
			"matrix with nonsymmetric matrix] called");
	double** Ra_sq = sqrtMatrix(Ra_data, N_blk);
	cBlkMatrix* Mp_ret = new cBlkMatrix(Ra_sq, N_blk, N_rep, B_sym);
	deallocMatrix(Ra_sq, N_blk, (void*)1);
	return Mp_ret;
}

double cBlkMatrix::mean() const
{
	return sum() / ((double)N_row * (double)N_col);
}

cVector cBlkMatrix::eigen(cStdMatrix&) const
{
	utilHaltFormat("cBlkMatrix::eigen", SYST_NULL_IMPLEMENT,
		"Eigendecomposition of block-diagonal matrix");
}

cVector cBlkMatrix::eigen() const
{
	utilHaltFormat("cBlkMatrix::eigen", SYST_NULL_IMPLEMENT,
		"Eigendecomposition of block-diagonal matrix");
}

cBlkMatrix* cBlkMatrix::subset(const char*, uint32_t) const
{
	utilHaltFormat("cBlkMatrix::subset", SYST_NULL_IMPLEMENT,
		"Subsetting of block-diagonal matrix");
}

cStdMatrix* cBlkMatrix::operator*(const cStdMatrix& M_m) const
{
	if (M_m.row() != N_row) raise(MATERR_DIM);
	double** Ra_r = sseBpM(Ra_data, N_blk, N_rep, M_m.get(), M_m.row(), M_m.col());
	return new cStdMatrix(N_row, M_m.col(), Ra_r, MATDEALLOC_ALL);
}

cStdMatrix cBlkMatrix::mt(const cStdMatrix& M_m) const
{
	if (M_m.col() != N_row && M_m.col() != N_rep) raise(MATERR_DIM);
	double** Ra_r = sseBpMt(Ra_data, N_blk, N_rep, M_m.get(), M_m.row(), M_m.col());
	return cStdMatrix(N_row, M_m.row(), Ra_r, MATDEALLOC_ALL);
}

cSymMatrix* cBlkMatrix::operator-(const cSymMatrix& M_s) const
{
	if (!B_sym) utilHalt("cBlkMatrix::operator-", "Still not supported");
	if (M_s.row() != N_row) raise(MATERR_DIM);
	double** Ra_s = M_s.get();
	double** Ra_r = _sseSymMat(N_row);
	for (uint32_t i = 0; i < N_row; i++) {
		uint32_t N_bi = i / N_blk, N_oi = i % N_blk;
		for (uint32_t j = 0; j <= i; j++)
			Ra_r[i][j] = (j / N_blk == N_bi ? Ra_data[N_oi][j % N_blk] : 0.0) - Ra_s[i][j];
	}
	return new cSymMatrix(Ra_r, N_row, 0);
}

void cBlkMatrix::sub(const cSymMatrix&) {}

} // namespace PRAXEL
