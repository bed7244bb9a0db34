// Cholesky factorisation and determinants by its pivots, the reassembly
// L diag(d) L', squared Frobenius norms and distances, principal
// sub-matrices and rows, and products with compressed-row sparse matrices
// (see utils/chol.h).
//
// The factorisation works by columns as the published routine choldc does;
// every inner product runs along two rows of the lower triangle.  Cost:
// n^3 / 3 flops.
#include "utils/chol.h"
#include "utils/memmgr.h"
#include "utils/rowops.h"
#include "utils/matprod.h"
#include "utils/matwriter.h"
#include "utils/sort.h"
#include "utils/message.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace PRAXEL {

/* Columns of the factor in place: below the diagonal of A, the square roots
 * of the pivots into Ra_root.  Returns the column whose pivot was not
 * positive, or n on success; Ra_piv, when given, receives the pivots. */
static uint32_t cholColumns(double** a, uint32_t n, double* Ra_root, double* Ra_piv)
{
	// Before step i, the first i entries of rows i and below already hold factor values, so both
	// inner products read finished columns. Only the strict lower triangle is written. The
	// diagonal and the upper triangle of A keep their input values.
	for (uint32_t i = 0; i < n; i++) {
		// For A = [4 2; 2 5], the first pivot is 4 with root 2, so a[1][0] becomes 1. The second
		// pivot is then 5 - 1 = 4, and the pivots multiply to the determinant, 16.
		double R_p = a[i][i] - rowDot(a[i], a[i], i);
		if (Ra_piv) Ra_piv[i] = R_p;
		// Written as a negation so that a NaN pivot fails too. The failing pivot is already in
		// Ra_piv, but its root is not set.
		if (!(R_p > 0.0)) return i;
		double R_l = sqrt(R_p);
		Ra_root[i] = R_l;
		for (uint32_t j = i + 1; j < n; j++)
			a[j][i] = (a[j][i] - rowDot(a[i], a[j], i)) / R_l;
	}
	return n;
}

void chol(double** Ra_A, uint32_t N_sz)
{
	double* Ra_root = _sseVector(N_sz);
	if (cholColumns(Ra_A, N_sz, Ra_root, NULL) != N_sz) {
		free(Ra_root);
		// The exported matrix is partly overwritten: columns left of the failed pivot hold factor
		// values below the diagonal.
		exportMatrix(openResult("chol.fail.mat"), Ra_A, N_sz, N_sz);
		utilHalt("chol", "choldc failed");
	}
	// The roots go onto the diagonal only now, and the upper triangle is zeroed so that full rows
	// can be read as L, as sseLDLt does.
	for (uint32_t i = 0; i < N_sz; i++) {
		Ra_A[i][i] = Ra_root[i];
		memset(Ra_A[i] + i + 1, 0, sizeof(double) * (N_sz - i - 1));
	}
	free(Ra_root);
}

// Destroys the strict lower triangle of A. A bad first pivot goes to utilHalt, while a later one
// gives KORVAN_NAN.
double detCholesky(double** Ra_A, uint32_t N_sz)
{
	if (N_sz == 0) return 1.0;
	// Nothing is subtracted from the first pivot, so A[0][0] can be tested before any work.
	if (!(Ra_A[0][0] > 0.0)) utilHalt("detCholesky", "choldc failed");
	if (N_sz == 1) return Ra_A[0][0];
	double* Ra_root = _sseVector(N_sz);
	double* Ra_piv = _sseVector(N_sz);
	uint32_t N_stop = cholColumns(Ra_A, N_sz, Ra_root, Ra_piv);
	double R_det = 1.0;
	for (uint32_t i = 0; i < N_stop; i++) {
		R_det *= Ra_piv[i];
		// Pivots before N_stop are positive, so this is true only once the running product reaches
		// infinity, even if later pivots would be small.
		if (R_det > DBL_MAX) {
			free(Ra_root); free(Ra_piv);
			utilHalt("detCholesky", "Too large determinant for det()");
		}
	}
	free(Ra_root);
	free(Ra_piv);
	return N_stop == N_sz ? R_det : KORVAN_NAN;
}

// Returns the logarithm of the determinant, not the determinant. Summing logs avoids the overflow
// that detCholesky tests for.
double determinantCholesky(double** Ra_A, uint32_t N_sz)
{
	double* Ra_root = _sseVector(N_sz);
	double* Ra_piv = _sseVector(N_sz);
	uint32_t N_stop = cholColumns(Ra_A, N_sz, Ra_root, Ra_piv);
	if (N_stop != N_sz) {
		free(Ra_root); free(Ra_piv);
		utilHalt("determinantCholesky", "choldc failed");
	}
	double R_log = 0.0;
	for (uint32_t i = 0; i < N_sz; i++) R_log += log(Ra_piv[i]);
	free(Ra_root);
	free(Ra_piv);
	return R_log;
}

// Ra_out must not share storage with Ra_L, because both triangles are written while rows of L are
// still being read.
void sseLDLt(double** Ra_L, uint32_t N_sz, const double* Ra_d, double** Ra_out)
{
	double* Ra_t = _sseVector(N_sz);
	for (uint32_t i = 0; i < N_sz; i++) {
		const double* Ra_li = Ra_L[i];
		// With L = [1 0; 0.5 1] and d = (4, 4), row 1 gives t = (2, 4), and its products with the
		// rows of L are 2 and 5.
		for (uint32_t k = 0; k <= i; k++) Ra_t[k] = Ra_d[k] * Ra_li[k];
		/* row j of L read up to i: the zeros above its diagonal take part */
		for (uint32_t j = 0; j <= i; j++)
			Ra_out[i][j] = Ra_out[j][i] = rowDot(Ra_t, Ra_L[j], i + 1);
	}
	free(Ra_t);
}

/* ------------------------------------------------------------------ */

double normFrobenius(double** Ra_M, uint32_t N_row, uint32_t N_col)
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_row; i++) R_s += rowDot(Ra_M[i], Ra_M[i], N_col);
	return R_s;
}

// Reads only the lower triangle and counts each off-diagonal square twice: [4 2; 2 5] gives 2*4 +
// 16 + 25 = 49. The result is the squared norm, with no root taken.
double normFrobenius(double** Ra_S, uint32_t N_sz)
{
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_sz; i++)
		R_s += 2.0 * rowDot(Ra_S[i], Ra_S[i], i) + Ra_S[i][i] * Ra_S[i][i];
	return R_s;
}

static void frobDim(const char* S_func, uint32_t N_r, uint32_t N_c, uint32_t N_r2, uint32_t N_c2)
{
	utilHalt(S_func, "Dimension mismatch [%d*%d] and [%d*%d]", N_r, N_c, N_r2, N_c2);
}

double compMMfrobenius(double** Ra_a, uint32_t N_r, uint32_t N_c, double** Ra_b, uint32_t N_r2,
	uint32_t N_c2)
{
	if (N_r != N_r2 || N_c != N_c2) frobDim("compMMfrobenius", N_r, N_c, N_r2, N_c2);
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_r; i++)
		for (uint32_t j = 0; j < N_c; j++) {
			double R_d = Ra_a[i][j] - Ra_b[i][j];
			R_s += R_d * R_d;
		}
	return R_s;
}

double compSMfrobenius(double** Ra_s, uint32_t N_sz, double** Ra_m, uint32_t N_r, uint32_t N_c)
{
	if (N_r != N_sz || N_c != N_sz) frobDim("compSMfrobenius", N_sz, N_sz, N_r, N_c);
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t j = 0; j < N_sz; j++) {
			// Ra_s needs only its lower triangle filled, whereas Ra_m is read in full.
			double R_d = (j <= i ? Ra_s[i][j] : Ra_s[j][i]) - Ra_m[i][j];
			R_s += R_d * R_d;
		}
	return R_s;
}

double compSSfrobenius(double** Ra_a, uint32_t N_sz, double** Ra_b, uint32_t N_sz2)
{
	if (N_sz != N_sz2) frobDim("compSSfrobenius", N_sz, N_sz, N_sz2, N_sz2);
	double R_s = 0.0;
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double R_d = Ra_a[i][j] - Ra_b[i][j];
			R_s += (j < i ? 2.0 : 1.0) * R_d * R_d;
		}
	return R_s;
}

/* ------------------------------------------------------------------ */

double** sseSymSbsMatrix(double** Ra_s, uint32_t N_sz, const uint32_t* Na_idx, uint32_t N_cnt)
{
	// The value -1 asks for N_sz entries, but Na_idx is still read and must hold that many.
	if (N_cnt == (uint32_t)-1) N_cnt = N_sz;
	double** Ra_ret = _sseSymMat(N_cnt);
	for (uint32_t i = 0; i < N_cnt; i++)
		for (uint32_t j = 0; j <= i; j++) {
			/* element (idx_i, idx_j), read from the stored triangle */
			uint32_t a = Na_idx[i], b = Na_idx[j];
			// The indices may come in any order or repeat. For the list (2, 0), result element (1,
			// 0) is read from Ra_s[2][0].
			Ra_ret[i][j] = a >= b ? Ra_s[a][b] : Ra_s[b][a];
		}
	return Ra_ret;
}

double* sseRowMatrix(double** Ra_m, uint32_t N_col, uint32_t N_row, uint32_t N_skip)
{
	// N_row is the index of the wanted row, not a row count.
	const double* Ra_r = Ra_m[N_row];
	if (N_skip == (uint32_t)-1 || N_skip >= N_col) return _sseVector(N_col, Ra_r);
	double* Ra_ret = _sseVector(N_col - 1);
	memcpy(Ra_ret, Ra_r, sizeof(double) * N_skip);
	// With N_col = 5 and N_skip = 2, entries 0 and 1 are copied first, then 3 and 4. Skipping the
	// last column makes this copy empty.
	memcpy(Ra_ret + N_skip, Ra_r + N_skip + 1, sizeof(double) * (N_col - N_skip - 1));
	return Ra_ret;
}

/* ------------------------------------------------------------------ */

double** multMPt(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_val,
	uint32_t N_rowP, uint32_t N_colP, const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx)
{
	if (N_col != N_colP)
		utilHalt("multMPt", "Column size of first matrix [%d] is not match with column size of "
			"second sparase matrix [%d]", N_col, N_colP);
	double** Ra_ret = _sseEmptyMatrix(N_row, N_rowP);
	for (uint32_t j = 0; j < N_row; j++) {
		const double* Ra_mj = Ra_m[j];
		// Na_rowEnd holds the end of each row with no leading 0, so N_beg takes the old row's end
		// before i advances. Ends 2, 2, 5 give row 0 values 0 to 1, an empty row 1, and row 2
		// values 2 to 4.
		for (uint32_t i = 0, N_beg = 0; i < N_rowP; N_beg = Na_rowEnd[i++]) {
			double R_s = 0.0;
			for (uint32_t k = N_beg; k < Na_rowEnd[i]; k++) R_s += Ra_mj[Na_colIdx[k]] * Ra_val[k];
			Ra_ret[j][i] = R_s;
		}
	}
	return Ra_ret;
}

double** multMtP(double** Ra_m, uint32_t N_row, uint32_t N_col, const double* Ra_val,
	uint32_t N_rowP, uint32_t N_colP, const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx)
{
	if (N_row != N_rowP)
		utilHalt("multMtP", "Row size of first matrix [%d] is not match with row size of second "
			"sparase matrix [%d]", N_row, N_rowP);
	double** Ra_ret = _sseEmptyMatrix(N_col, N_colP);
	for (uint32_t i = 0, N_beg = 0; i < N_rowP; N_beg = Na_rowEnd[i++]) {
		const double* Ra_mi = Ra_m[i];
		for (uint32_t k = N_beg; k < Na_rowEnd[i]; k++) {
			uint32_t q = Na_colIdx[k];
			double R_p = Ra_val[k];
			// Forms M'P by scattering: each stored value adds a multiple of row i of M to column
			// q. This accumulation relies on the result starting at zero.
			for (uint32_t j = 0; j < N_col; j++) Ra_ret[j][q] += Ra_mi[j] * R_p;
		}
	}
	return Ra_ret;
}

double sseVpPpV(const double* Ra_v, uint32_t N_sz, const double* Ra_val, uint32_t N_colP,
	const uint32_t* Na_rowEnd, const uint32_t* Na_colIdx, const double* Ra_w,
	const double* Ra_mask)
{
	// Without Ra_w the result is the quadratic form v'Pv.
	if (!Ra_w) Ra_w = Ra_v;
	double* Ra_t = sseVpP(Ra_v, N_sz, Ra_val, N_colP, Na_rowEnd, Na_colIdx, Ra_mask);
	/* P is square in every use; never read past the Pc values of t */
	uint32_t N_len = N_colP < N_sz ? N_colP : N_sz;
	double R_ret = Ra_mask ? sseVVsel(Ra_mask, Ra_t, N_len, Ra_w) : multVV(Ra_t, N_len, Ra_w);
	free(Ra_t);
	return R_ret;
}

double** sseVarCovRow(double**, uint32_t N_sz, uint32_t)
{
	return _sseMatrix(N_sz, N_sz);
}

} // namespace PRAXEL
