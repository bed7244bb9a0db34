// Dense matrix kernels: element-wise arithmetic, products with symmetric,
// diagonal and block-diagonal operands, and row and column reductions.  The
// large general products are in gemm.cpp.  Rows are walked contiguously
// so the compiler pairs the loads and stores; sums go through the two-lane
// vector kernels (vecop.cpp), so their order is fixed.
#include "utils/matop.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* A column count of (uint32_t)-1 means square */
static inline uint32_t sqCol(uint32_t N_row, uint32_t N_col)
{
	return N_col == (uint32_t)-1 ? N_row : N_col;
}

/* Element (i, j) of lower-triangle storage */
static inline double symAt(double** S, uint32_t i, uint32_t j)
{
	// Rows hold only columns 0 to i, so an upper element must come from its mirror: (1, 3) is read
	// as S[3][1], since S[1][3] lies outside the stored triangle.
	return j <= i ? S[i][j] : S[j][i];
}

/* Full row i of a symmetric matrix of order n into Ra_out */
static void symRow(double** S, uint32_t n, uint32_t i, double* Ra_out)
{
	// The i + 1 stored values are contiguous and can be copied at once. The rest of the row is
	// column i of the later rows: for n = 4 and i = 1 that is S[1][0..1], then S[2][1] and
	// S[3][1].
	memcpy(Ra_out, S[i], sizeof(double) * (i + 1));
	for (uint32_t k = i + 1; k < n; k++) Ra_out[k] = S[k][i];
}

/* ================================================================ element-wise */

void sseMaC(double** M, uint32_t r, uint32_t c, double x, double** O, uint32_t ro, uint32_t co)
{
	if (!O) {
		// Without O the result overwrites M from its first element, so a destination offset has no
		// meaning and a nonzero one halts.
		if (ro || co) utilHalt("sseMaC", "ERR");
		for (uint32_t i = 0; i < r; i++) sseVaC(M[i], x, M[i], c);
		return;
	}
	// The offsets move only the destination; M is read from its own (0, 0).
	for (uint32_t i = 0; i < r; i++) sseVaC(M[i], x, O[ro + i] + co, c);
}

/* Shared body of the element-wise binary kernels' block forms: element
 * (i, j) of the destination block reads A at the same block position when
 * the destination is A, else at (i, j) */
template <typename F>
static void blockBinary(double** A, double** B, double** O, uint32_t ro, uint32_t co,
	uint32_t r, uint32_t c, F f)
{
	// The test compares the row tables themselves. B is read at (i, j) in either case, so when O
	// is B both offsets must be 0; otherwise elements of B would be overwritten before they are
	// read.
	bool B_inA = O == A;
	for (uint32_t i = 0; i < r; i++) {
		const double* Ra_a = B_inA ? A[ro + i] + co : A[i];
		const double* Ra_b = B[i];
		double* Ra_o = O[ro + i] + co;
		for (uint32_t j = 0; j < c; j++) Ra_o[j] = f(Ra_a[j], Ra_b[j]);
	}
}

void sseMaM(double** A, double** B, double** O, uint32_t r, uint32_t c, double x)
{
	// A c of (uint32_t)-1 passes through unchanged, because the block form resolves it.
	sseMaM(A, B, O, 0, 0, r, c, x);
}

void sseMaM(double** A, double** B, double** O, uint32_t ro, uint32_t co, uint32_t r,
	uint32_t c, double x)
{
	c = sqCol(r, c);
	// An x of 0 selects the plain sum and does not multiply by zero: a = 3 and b = 4 give 14 for x
	// = 2, but 7 for x = 0. Choosing the lambda here keeps the test out of the element loop.
	if (x != 0.0) blockBinary(A, B, O, ro, co, r, c, [x](double a, double b) { return (a + b) * x; });
	else blockBinary(A, B, O, ro, co, r, c, [](double a, double b) { return a + b; });
}

void sseMsM(double** A, double** B, double** O, uint32_t r, uint32_t c, double x)
{
	sseMsM(A, B, O, 0, 0, r, c, x);
}

void sseMsM(double** A, double** B, double** O, uint32_t ro, uint32_t co, uint32_t r,
	uint32_t c, double x)
{
	c = sqCol(r, c);
	// As in sseMaM, 0 stands for no factor, so this kernel cannot be used to clear a block.
	if (x != 0.0) blockBinary(A, B, O, ro, co, r, c, [x](double a, double b) { return (a - b) * x; });
	else blockBinary(A, B, O, ro, co, r, c, [](double a, double b) { return a - b; });
}

void sseMsMsq(double** A, double** B, double** O, uint32_t r, uint32_t c)
{
	sseMsMsq(A, B, O, 0, 0, r, c);
}

void sseMsMsq(double** A, double** B, double** O, uint32_t ro, uint32_t co, uint32_t r,
	uint32_t c)
{
	c = sqCol(r, c);
	blockBinary(A, B, O, ro, co, r, c, [](double a, double b) { double d = a - b; return d * d; });
}

void sseMsVsq(double** M, const double* v, double** O, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	for (uint32_t i = 0; i < r; i++) {
		// v holds one value per row, so it needs r entries, and the same value is subtracted
		// across the whole of row i.
		const double R_v = v[i];
		const double* Ra_m = M[i];
		double* Ra_o = O[i];
		for (uint32_t j = 0; j < c; j++) { double d = Ra_m[j] - R_v; Ra_o[j] = d * d; }
	}
}

void sseMp1p(double** M, double** O, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	for (uint32_t i = 0; i < r; i++) sseVp1p(M[i], c, O[i]);
}

void sseMpC(double** M, double x, double** O, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	for (uint32_t i = 0; i < r; i++) sseVectorMul(c, M[i], x, O[i]);
}

void sseMsC(double** M, double x, double** O, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	for (uint32_t i = 0; i < r; i++) sseVectorSub(c, M[i], x, O[i]);
}

void sseSpC(double** S, double x, double** O, uint32_t n)
{
	// Only the i + 1 stored values of each row are touched, so S and O can both be in
	// lower-triangle storage.
	for (uint32_t i = 0; i < n; i++) sseVectorMul(i + 1, S[i], x, O[i]);
}

void sseMaS(double** M, double** S, double** O, uint32_t n)
{
	/* Row by row: row i of the result needs column i of the later rows of S,
	 * never rows of M other than i, so O may be M */
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) O[i][j] = M[i][j] + symAt(S, i, j);
}

void sseMsS(double** M, double** S, double** O, uint32_t n)
{
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) O[i][j] = M[i][j] - symAt(S, i, j);
}

void sseSsM(double** S, double** M, double** O, uint32_t n, uint32_t c, double x)
{
	// The difference with a symmetric matrix exists only for an n x n operand, so c may be n or
	// the square marker and nothing else.
	if (c != (uint32_t)-1 && c != n) utilHalt("sseSsM", "SsM must be square");
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) {
			// M need not be symmetric, so the whole square is written and O needs full rows.
			// Element (i, j) is the only one of M read for this result, which lets O be M.
			double R_v = symAt(S, i, j) - M[i][j];
			O[i][j] = x != 0.0 ? R_v * x : R_v;
		}
}

void sseSsS(double** A, double** B, double** O, uint32_t n, double x)
{
	// An x of 0 is replaced by KORVAN_NAN before the call, so sseVsV does not receive a literal
	// zero factor.
	for (uint32_t i = 0; i < n; i++) sseVsV(A[i], B[i], O[i], i + 1, x != 0.0 ? x : KORVAN_NAN);
}

void sseMaVtV(double** M, const double* v, const double* w, uint32_t r, uint32_t c)
{
	// Adds the outer product v w' to M in place: row i gains v[i] times w. v needs r values and w
	// needs c, and c must be the real count since the square marker is not resolved here.
	for (uint32_t i = 0; i < r; i++) sseVpCadd(w, v[i], M[i], c);
}

void sseMsVtV(double** M, const double* v, const double* w, uint32_t r, uint32_t c)
{
	for (uint32_t i = 0; i < r; i++) sseVpCadd(w, -v[i], M[i], c);
}

double** sseSsq(double** S, uint32_t n)
{
	double** Ra_ret = _sseSymMat(n);
	for (uint32_t i = 0; i < n; i++) sseVsquare(S[i], i + 1, Ra_ret[i]);
	return Ra_ret;
}

double** sseMsq(double** M, uint32_t r, uint32_t c)
{
	double** Ra_ret = _sseMatrix(r, c);
	for (uint32_t i = 0; i < r; i++) sseVsquare(M[i], c, Ra_ret[i]);
	return Ra_ret;
}

double** sseMpD(double** M, uint32_t r, uint32_t c, const double* d)
{
	double** Ra_ret = _sseMatrix(r, c);
	for (uint32_t i = 0; i < r; i++) sseVpV(M[i], d, Ra_ret[i], c);
	return Ra_ret;
}

double** sseSpD(double** S, uint32_t n, const double* d)
{
	// The result needs full storage although S is symmetric: element (i, j) is scaled by d[j] but
	// (j, i) by d[i], so the product is symmetric only in special cases.
	double** Ra_ret = _sseMatrix(n, n);
	for (uint32_t i = 0; i < n; i++) {
		symRow(S, n, i, Ra_ret[i]);
		sseVpV(Ra_ret[i], d, Ra_ret[i], n);
	}
	return Ra_ret;
}

/* ================================================== symmetric products */

double** sseStS(double** L, uint32_t n)
{
	// The rows are built up by additions over k, so they must start at zero.
	double** Ra_ret = _sseEmptySymMat(n);
	/* (L'L)(i, j) = sum over k >= i of L[k][i] L[k][j], k ascending */
	for (uint32_t k = 0; k < n; k++) {
		const double* Ra_lk = L[k];
		// Row k of L has entries only up to column k, hence i <= k, and row i of the result keeps
		// only i + 1 values. For L with rows (1) and (2, 3), k = 0 puts 1 in (0, 0); k = 1 then
		// adds 4 there and (6, 9) to row 1, giving (5) and (6, 9).
		for (uint32_t i = 0; i <= k; i++) sseVpCadd(Ra_lk, Ra_lk[i], Ra_ret[i], i + 1);
	}
	return Ra_ret;
}

double** sseSkS(double** A, uint32_t na, double** B, uint32_t nb)
{
	uint32_t N_sz = na * nb;
	double** Ra_ret = _sseSymMat(N_sz);
	for (uint32_t i = 0; i < na; i++)
		for (uint32_t k = 0; k < nb; k++) {
			// Kronecker product: element (i * nb + k, j * nb + l) is A(i, j) times B(k, l), so
			// this row belongs to block row i and row k of B.
			double* Ra_r = Ra_ret[i * nb + k];
			for (uint32_t j = 0; j <= i; j++) {
				double R_a = symAt(A, i, j);
				// Blocks left of the diagonal are written in full, while the diagonal block stops
				// at l = k to stay inside the stored triangle. With nb = 2, row 2 (i = 1, k = 0)
				// gets columns 0 and 1 from j = 0 and only column 2 from j = 1.
				uint32_t N_lEnd = j < i ? nb : k + 1;
				for (uint32_t l = 0; l < N_lEnd; l++) Ra_r[j * nb + l] = R_a * symAt(B, k, l);
			}
		}
	return Ra_ret;
}

double** sseSpDpSt(double** S, uint32_t n, const double* d)
{
	// S is expanded first so that both operands of each dot product are contiguous rows.
	double** Ra_full = sseSym2Mat(S, n);
	double** Ra_ret = _sseSymMat(n);
	double* Ra_t = _sseVector(n);
	for (uint32_t i = 0; i < n; i++) {
		/* Row i of S D, then its products with the columns j <= i of S */
		sseVpV(Ra_full[i], d, Ra_t, n);
		// Row j of the full matrix serves as column j because S is symmetric. S D S is symmetric
		// too, so j <= i is enough.
		for (uint32_t j = 0; j <= i; j++) Ra_ret[i][j] = sseVV(Ra_t, n, Ra_full[j]);
	}
	free(Ra_t);
	deallocMatrix(Ra_full, n, (void*)1);
	return Ra_ret;
}

double** sseSym2Mat(double** S, uint32_t n)
{
	double** Ra_ret = _sseMatrix(n, n);
	for (uint32_t i = 0; i < n; i++) symRow(S, n, i, Ra_ret[i]);
	return Ra_ret;
}

/* ================================================ block-diagonal products */

/* Column sums of the n x n block (new array) */
static double* blkColSums(double** B, uint32_t n)
{
	double* Ra_ret = _sseEmptyVec(n);
	for (uint32_t k = 0; k < n; k++) sseVaV(Ra_ret, B[k], Ra_ret, n);
	return Ra_ret;
}

/* Row sums of the n x n block (new array) */
static double* blkRowSums(double** B, uint32_t n)
{
	double* Ra_ret = _sseVector(n);
	for (uint32_t k = 0; k < n; k++) Ra_ret[k] = sseVsum(B[k], n);
	return Ra_ret;
}

double** sseSpB(double** S, uint32_t n, double** B, uint32_t blk, uint32_t rep)
{
	// The right operand is B repeated rep times down the diagonal, so its order blk * rep must
	// match S.
	if (n != blk * rep)
		utilHalt("sseSpB", "Size of first matrix[%d] should be dimension of second block "
			"matrix[%d] times repeatition[%d]", (int)n, (int)blk, (int)rep);
	double** Ra_ret = _sseEmptyMatrix(n, n);
	double* Ra_row = _sseVector(n);
	for (uint32_t i = 0; i < n; i++) {
		symRow(S, n, i, Ra_row);
		for (uint32_t b = 0; b < rep; b++) {
			// Everything outside the diagonal blocks is zero, so columns of block b depend only on
			// the same columns of S's row. With blk = 2 and b = 1, result columns 2 and 3 use
			// entries 2 and 3.
			double* Ra_o = Ra_ret[i] + b * blk;
			for (uint32_t k = 0; k < blk; k++) sseVpCadd(B[k], Ra_row[b * blk + k], Ra_o, blk);
		}
	}
	free(Ra_row);
	return Ra_ret;
}

double** sseMpB(double** M, uint32_t r, uint32_t c, double** B, uint32_t n, uint32_t rep)
{
	uint32_t N_sz = n * rep;
	// Ordinary product with one column of M per row of the block-diagonal matrix. When n is 1 this
	// test and the next agree, and this branch is taken.
	if (c == N_sz) {
		double** Ra_ret = _sseEmptyMatrix(r, N_sz);
		for (uint32_t i = 0; i < r; i++)
			for (uint32_t b = 0; b < rep; b++) {
				double* Ra_o = Ra_ret[i] + b * n;
				for (uint32_t k = 0; k < n; k++) sseVpCadd(B[k], M[i][b * n + k], Ra_o, n);
			}
		return Ra_ret;
	}
	// Here each column of M stands for n equal columns, so the product reduces to M[i][b] times
	// the column sums of B. For B with rows (1, 2) and (3, 4) the sums are 4 and 6, and a value of
	// 5 gives 20 and 30, the same as 5 * 1 + 5 * 3 and 5 * 2 + 5 * 4.
	if (c == rep) {
		double* Ra_cs = blkColSums(B, n);
		double** Ra_ret = _sseMatrix(r, N_sz);
		for (uint32_t i = 0; i < r; i++)
			for (uint32_t b = 0; b < rep; b++)
				sseVectorMul(n, Ra_cs, M[i][b], Ra_ret[i] + b * n);
		free(Ra_cs);
		return Ra_ret;
	}
	// No value is returned after this call, so utilHalt must not return to the caller.
	utilHalt("sseMpB", "Column of first matrix[%d] should be dimension of second block "
		"matrix[%d] times repeatition[%d]", (int)c, (int)n, (int)rep);
}

double** sseMpBt(double** M, uint32_t r, uint32_t c, double** B, uint32_t n, uint32_t rep)
{
	uint32_t N_sz = n * rep;
	// Unlike sseMpB, there is no shortened form with c equal to rep; M must have all n * rep
	// columns.
	if (c != N_sz)
		utilHalt("sseMpBt", "Column of first matrix[%d] should be dimension of second block "
			"matrix[%d] times repeatition[%d]", (int)c, (int)n, (int)rep);
	double** Ra_ret = _sseMatrix(r, N_sz);
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t b = 0; b < rep; b++)
			for (uint32_t l = 0; l < n; l++)
				Ra_ret[i][b * n + l] = sseVV(M[i] + b * n, n, B[l]);
	return Ra_ret;
}

double** sseBpM(double** B, uint32_t n, uint32_t rep, double** M, uint32_t rM, uint32_t cM)
{
	uint32_t N_sz = n * rep;
	if (rM == N_sz) {
		double** Ra_ret = _sseEmptyMatrix(N_sz, cM);
		for (uint32_t b = 0; b < rep; b++)
			for (uint32_t k = 0; k < n; k++)
				for (uint32_t l = 0; l < n; l++)
					sseVpCadd(M[b * n + l], B[k][l], Ra_ret[b * n + k], cM);
		return Ra_ret;
	}
	// Each row of M stands for n equal rows, so row k of B acts through its sum alone. With B rows
	// (1, 2) and (3, 4), a value of 5 in M becomes 15 and 35.
	if (rM == rep) {
		double* Ra_rs = blkRowSums(B, n);
		double** Ra_ret = _sseMatrix(N_sz, cM);
		for (uint32_t b = 0; b < rep; b++)
			for (uint32_t k = 0; k < n; k++)
				sseVectorMul(cM, M[b], Ra_rs[k], Ra_ret[b * n + k]);
		free(Ra_rs);
		return Ra_ret;
	}
	utilHalt("sseBpM", "Incompatible dimension");
}

double** sseBpMt(double** B, uint32_t n, uint32_t rep, double** M, uint32_t rM, uint32_t cM)
{
	uint32_t N_sz = n * rep;
	// The rows of M are the columns of M', so each element is a dot product of a row of B with
	// block b of row j, and no transpose is built.
	if (cM == N_sz) {
		double** Ra_ret = _sseMatrix(N_sz, rM);
		for (uint32_t b = 0; b < rep; b++)
			for (uint32_t k = 0; k < n; k++)
				for (uint32_t j = 0; j < rM; j++)
					Ra_ret[b * n + k][j] = sseVV(B[k], n, M[j] + b * n);
		return Ra_ret;
	}
	if (cM == rep) {
		double* Ra_rs = blkRowSums(B, n);
		double** Ra_ret = _sseMatrix(N_sz, rM);
		for (uint32_t b = 0; b < rep; b++)
			for (uint32_t k = 0; k < n; k++)
				for (uint32_t j = 0; j < rM; j++)
					Ra_ret[b * n + k][j] = M[j][b] * Ra_rs[k];
		free(Ra_rs);
		return Ra_ret;
	}
	utilHalt("sseBpMt", "Incompatible dimension");
}

/* ================================================================== reductions */

double sseTrSS(double** S, uint32_t n)
{
	double R_off = 0.0, R_diag = 0.0;
	for (uint32_t i = 0; i < n; i++) {
		R_off += sseVV(S[i], i, NULL);
		R_diag += S[i][i] * S[i][i];
	}
	return 2.0 * R_off + R_diag;
}

double sseTrSS(double** A, uint32_t n, double** B)
{
	double R_off = 0.0, R_diag = 0.0;
	for (uint32_t i = 0; i < n; i++) {
		// Each off-diagonal pair occurs twice in tr(A B) but is stored once, so it is doubled at
		// the end. For A with rows (1) and (2, 3) and B with rows (4) and (5, 6), the off part is
		// 10 and the diagonal 4 + 18, giving 42.
		R_off += sseVV(A[i], i, B[i]);
		R_diag += A[i][i] * B[i][i];
	}
	return 2.0 * R_off + R_diag;
}

double* sseMsumR(double** M, uint32_t r, uint32_t c, double* Rp_total)
{
	c = sqCol(r, c);
	double* Ra_ret = _sseVector(r);
	for (uint32_t i = 0; i < r; i++) Ra_ret[i] = sseVsum(M[i], c);
	if (Rp_total) *Rp_total = sseVsum(Ra_ret, r);
	return Ra_ret;
}

double* sseSsumR(double** S, uint32_t n, double* Rp_total)
{
	// Zeros are needed because an entry receives further additions from every later row. For S
	// with rows (1) and (2, 3), entry 0 is 1 after the first row and becomes 3 when row 1 adds its
	// 2.
	double* Ra_ret = _sseEmptyVec(n);
	for (uint32_t i = 0; i < n; i++) {
		/* Row i gives its stored part to row i and its off-diagonal part to the
		 * rows j < i (column i of the upper triangle) */
		Ra_ret[i] += sseVsum(S[i], i + 1);
		sseVaV(Ra_ret, S[i], Ra_ret, i);
	}
	if (Rp_total) *Rp_total = sseVsum(Ra_ret, n);
	return Ra_ret;
}

double* sseBsumR(double** B, uint32_t n, uint32_t N_size, double* Rp_total)
{
	double* Ra_rs = blkRowSums(B, n);
	double* Ra_ret = _sseVector(N_size);
	for (uint32_t i = 0; i < N_size; i++) Ra_ret[i] = Ra_rs[i % n];
	// The division is integral, so N_size must be a multiple of n, and n nonzero, for the total to
	// match the returned values. With n = 2 and N_size = 6 the block's sum counts three times.
	if (Rp_total) *Rp_total = (double)(N_size / n) * sseVsum(Ra_rs, n);
	free(Ra_rs);
	return Ra_ret;
}

double* sseMssR(double** M, uint32_t r, uint32_t c, double* Rp_total)
{
	c = sqCol(r, c);
	double* Ra_ret = _sseVector(r);
	for (uint32_t i = 0; i < r; i++) Ra_ret[i] = sseVV(M[i], c);
	if (Rp_total) *Rp_total = sseVsum(Ra_ret, r);
	return Ra_ret;
}

double* sseMsumC(double** M, uint32_t r, uint32_t c, double* Rp_total)
{
	double* Ra_ret;
	// With no rows there is no M[0] to start from, so the sums are zeros. c must be the real
	// column count here; sseMmeanC resolves the square marker before it calls.
	if (r == 0) Ra_ret = _sseEmptyVec(c);
	else {
		Ra_ret = _sseVector(c, M[0]);
		for (uint32_t i = 1; i < r; i++) sseVaV(Ra_ret, M[i], Ra_ret, c);
	}
	if (Rp_total) *Rp_total = sseVsum(Ra_ret, c);
	return Ra_ret;
}

double* sseMasumC(double** M, uint32_t r, uint32_t c, double* Rp_total)
{
	double* Ra_ret = _sseEmptyVec(c);
	for (uint32_t i = 0; i < r; i++) sseAVaV(M[i], Ra_ret, Ra_ret, c);
	if (Rp_total) *Rp_total = sseVsum(Ra_ret, c);
	return Ra_ret;
}

double* sseBsumC(double** B, uint32_t n, uint32_t N_size, double* Rp_total)
{
	double* Ra_cs = sseMsumC(B, n, n);
	double* Ra_ret = _sseVector(N_size);
	for (uint32_t i = 0; i < N_size; i++) Ra_ret[i] = Ra_cs[i % n];
	if (Rp_total) *Rp_total = (double)(N_size / n) * sseVsum(Ra_cs, n);
	free(Ra_cs);
	return Ra_ret;
}

double* sseMmeanR(double** M, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	double* Ra_ret = _sseVector(r);
	for (uint32_t i = 0; i < r; i++) Ra_ret[i] = sseVsum(M[i], c) / (double)c;
	return Ra_ret;
}

double* sseSmeanR(double** S, uint32_t n)
{
	double* Ra_ret = sseSsumR(S, n);
	for (uint32_t i = 0; i < n; i++) Ra_ret[i] /= (double)n;
	return Ra_ret;
}

double* sseMmeanRavail(double** M, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	double* Ra_ret = _sseVector(r);
	for (uint32_t i = 0; i < r; i++) {
		double R_s = 0.0;
		for (uint32_t j = 0; j < c; j++)
			if (M[i][j] != KORVAN_NA_REAL) R_s += M[i][j];
		Ra_ret[i] = R_s / (double)c;
	}
	return Ra_ret;
}

double* sseMmeanC(double** M, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	double* Ra_ret = sseMsumC(M, r, c);
	sseVectorMul(c, Ra_ret, 1.0 / (double)r);
	return Ra_ret;
}

double* sseMmeanCavail(double** M, uint32_t r, uint32_t c)
{
	c = sqCol(r, c);
	double* Ra_ret = _sseEmptyVec(c);
	// The trailing parentheses zero the counters, which are only ever incremented below.
	uint32_t* Na_cnt = new uint32_t[c]();
	for (uint32_t i = 0; i < r; i++)
		for (uint32_t j = 0; j < c; j++)
			if (M[i][j] != KORVAN_NA_REAL) { Ra_ret[j] += M[i][j]; Na_cnt[j]++; }
	// Each column is divided by its own number of available values: 2, KORVAN_NA_REAL, 4 gives 6 /
	// 2 = 3. A column with none gets KORVAN_NAN explicitly.
	for (uint32_t j = 0; j < c; j++)
		Ra_ret[j] = Na_cnt[j] ? Ra_ret[j] / (double)Na_cnt[j] : KORVAN_NAN;
	delete[] Na_cnt;
	return Ra_ret;
}

double sseMsum(double** M, uint32_t c, uint32_t r)
{
	// The column count comes first and the row count second, the reverse of the other reductions,
	// so swapped arguments compile without complaint.
	if (r == (uint32_t)-1) r = c;
	double R_s = 0.0;
	for (uint32_t i = 0; i < r; i++) R_s += sseVsum(M[i], c);
	return R_s;
}

double sseMsqsum(double** M, uint32_t c, uint32_t r)
{
	if (r == (uint32_t)-1) r = c;
	double R_s = 0.0;
	for (uint32_t i = 0; i < r; i++) R_s += sseVV(M[i], c);
	return R_s;
}

double sseBsum(double** B, uint32_t n, uint32_t rep)
{
	return (double)rep * sseMsum(B, n, n);
}

double sseSsum(double** S, uint32_t n)
{
	double R_off = 0.0, R_diag = 0.0;
	for (uint32_t i = 0; i < n; i++) {
		// The strict lower part is summed apart from the diagonal because it counts twice in the
		// full matrix. Rows (1) and (2, 3) give 2 * 2 + 4 = 8.
		R_off += sseVsum(S[i], i);
		R_diag += S[i][i];
	}
	return 2.0 * R_off + R_diag;
}

} // namespace PRAXEL
