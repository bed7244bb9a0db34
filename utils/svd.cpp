// Singular value decomposition (Golub-Reinsch), the symmetric pseudo-inverse
// built on it, the one-column decomposition and transposition.
//
// The decomposition follows the published routine step by step, for any
// m x n matrix (the square forms are the case m = n); its O(m n^2) loops are
// arranged to walk rows: a reflection applied to columns is done as one pass
// that sums scaled rows and one that adds them back (each column sum still
// accumulates over the rows in the same order, so the arithmetic is
// unchanged), and the QR sweeps' rotations are queued and applied to the
// transposed factors row-wise (utils/rotqueue.h).  The row products of the
// right-hand reflections use the row primitives of utils/rowops.h.  Cost: about
// 4 m n^2 flops for the bidiagonalisation and the accumulations, plus 6 (m + n)
// flops per rotation.  Memory: one n-long work row and the transposes of U and
// V (in place when m = n, one n x m copy of U otherwise).
#include "utils/svd.h"
#include "utils/memmgr.h"
#include "utils/rotqueue.h"
#include "utils/rowops.h"
#include "utils/matprod.h"
#include "utils/message.h"

#include <cmath>
#include <cstring>
#include <cstdio>

namespace PRAXEL {

static const double R_EPS = 2.220446049250313e-16;	/* 2^-52 */

double pythag(double R_a, double R_b)
{
	double R_absa = fabs(R_a), R_absb = fabs(R_b);
	if (R_absa > R_absb) {
		double R_r = R_absb / R_absa;
		return R_absa * sqrt(1.0 + R_r * R_r);
	}
	if (R_absb == 0.0) return 0.0;
	double R_r = R_absa / R_absb;
	return R_absb * sqrt(1.0 + R_r * R_r);
}

static inline double signOf(double R_a, double R_b)
{
	return R_b >= 0.0 ? fabs(R_a) : -fabs(R_a);
}

/* Golub-Reinsch decomposition of an m x n matrix with the work row given.
 * a: m rows of n (becomes U), w: n values, v: n rows of n, rv1: n values.
 * Returns 1 on success.  Compiled for the baseline and for AVX2 (the same
 * bits). */
KORVAN_ROWOP int svdCoreBody(double** a, int m, int n, double* w, double** v, double* rv1)
{
	int flag, i, its, j, k, l = 0, nm = 0;
	double anorm, c, f, g, h, s, scale, x, y, z;
	double* Ra_t = _sseVector((uint32_t)n);	/* column sums of one reflection */

	/* Householder reduction to bidiagonal form */
	g = scale = anorm = 0.0;
	for (i = 0; i < n; i++) {
		l = i + 1;
		rv1[i] = scale * g;
		g = s = scale = 0.0;
		if (i < m) {
			for (k = i; k < m; k++) scale += fabs(a[k][i]);
			if (scale != 0.0) {
				for (k = i; k < m; k++) {
					a[k][i] /= scale;
					s += a[k][i] * a[k][i];
				}
				f = a[i][i];
				g = -signOf(sqrt(s), f);
				h = f * g - s;
				a[i][i] = f - g;
				if (l < n) {
					/* t_j = sum_k a[k][i] a[k][j], then a[k][j] += (t_j / h) a[k][i] */
					const int N_len = n - l;
					memset(Ra_t + l, 0, sizeof(double) * N_len);
					for (k = i; k < m; k++) {
						const double R_aki = a[k][i];
						const double* Ra_r = a[k] + l;
						double* Ra_tt = Ra_t + l;
						for (j = 0; j < N_len; j++) Ra_tt[j] += R_aki * Ra_r[j];
					}
					for (j = l; j < n; j++) Ra_t[j] /= h;
					for (k = i; k < m; k++) {
						const double R_aki = a[k][i];
						double* Ra_r = a[k] + l;
						const double* Ra_tt = Ra_t + l;
						for (j = 0; j < N_len; j++) Ra_r[j] += Ra_tt[j] * R_aki;
					}
				}
				for (k = i; k < m; k++) a[k][i] *= scale;
			}
		}
		w[i] = scale * g;
		g = s = scale = 0.0;
		if (i < m && i != n - 1) {
			for (k = l; k < n; k++) scale += fabs(a[i][k]);
			if (scale != 0.0) {
				for (k = l; k < n; k++) {
					a[i][k] /= scale;
					s += a[i][k] * a[i][k];
				}
				f = a[i][l];
				g = -signOf(sqrt(s), f);
				h = f * g - s;
				a[i][l] = f - g;
				for (k = l; k < n; k++) rv1[k] = a[i][k] / h;
				const double* Ra_ai = a[i];
				for (j = l; j < m; j++) {
					double* Ra_aj = a[j];
					s = rowDot(Ra_aj + l, Ra_ai + l, (uint32_t)(n - l));
					rowAxpy(Ra_aj + l, rv1 + l, s, (uint32_t)(n - l));
				}
				for (k = l; k < n; k++) a[i][k] *= scale;
			}
		}
		double R_cand = fabs(w[i]) + fabs(rv1[i]);
		if (R_cand > anorm) anorm = R_cand;
	}

	/* Accumulation of the right-hand transformations */
	for (i = n - 1; i >= 0; i--) {
		if (i < n - 1) {
			if (g != 0.0) {
				for (j = l; j < n; j++)
					v[j][i] = (a[i][j] / a[i][l]) / g;
				/* t_j = sum_k a[i][k] v[k][j], then v[k][j] += t_j v[k][i] */
				const int N_len = n - l;
				memset(Ra_t + l, 0, sizeof(double) * N_len);
				for (k = l; k < n; k++) {
					const double R_aik = a[i][k];
					const double* Ra_r = v[k] + l;
					double* Ra_tt = Ra_t + l;
					for (j = 0; j < N_len; j++) Ra_tt[j] += R_aik * Ra_r[j];
				}
				for (k = l; k < n; k++) {
					const double R_vki = v[k][i];
					double* Ra_r = v[k] + l;
					const double* Ra_tt = Ra_t + l;
					for (j = 0; j < N_len; j++) Ra_r[j] += Ra_tt[j] * R_vki;
				}
			}
			for (j = l; j < n; j++) v[i][j] = v[j][i] = 0.0;
		}
		v[i][i] = 1.0;
		g = rv1[i];
		l = i;
	}

	/* Accumulation of the left-hand transformations */
	for (i = (m < n ? m : n) - 1; i >= 0; i--) {
		l = i + 1;
		g = w[i];
		for (j = l; j < n; j++) a[i][j] = 0.0;
		if (g != 0.0) {
			g = 1.0 / g;
			if (l < n) {
				/* t_j = sum_{k >= l} a[k][i] a[k][j]; a[k][j] += (t_j / a[i][i]) g a[k][i] */
				const int N_len = n - l;
				memset(Ra_t + l, 0, sizeof(double) * N_len);
				for (k = l; k < m; k++) {
					const double R_aki = a[k][i];
					const double* Ra_r = a[k] + l;
					double* Ra_tt = Ra_t + l;
					for (j = 0; j < N_len; j++) Ra_tt[j] += R_aki * Ra_r[j];
				}
				for (j = l; j < n; j++) Ra_t[j] = (Ra_t[j] / a[i][i]) * g;
				for (k = i; k < m; k++) {
					const double R_aki = a[k][i];
					double* Ra_r = a[k] + l;
					const double* Ra_tt = Ra_t + l;
					for (j = 0; j < N_len; j++) Ra_r[j] += Ra_tt[j] * R_aki;
				}
			}
			for (j = i; j < m; j++) a[j][i] *= g;
		} else
			for (j = i; j < m; j++) a[j][i] = 0.0;
		++a[i][i];
	}
	free(Ra_t);

	/* Diagonalisation of the bidiagonal form.  The rotations act on
	 * columns of U and V; they are queued on the transposes, whose rows are
	 * those columns, and applied row-wise.  A square U turns in place; a
	 * rectangular one through an n x m copy. */
	const bool B_sq = m == n;
	double** Ra_ut = a;
	if (B_sq) transposeSelf(a, (uint32_t)n, (uint32_t)n);
	else Ra_ut = transpose(a, (uint32_t)m, (uint32_t)n);
	transposeSelf(v, (uint32_t)n, (uint32_t)n);
	int N_ret = 1;
	{
		cRotQueue C_qu(Ra_ut, (uint32_t)m), C_qv(v, (uint32_t)n);
		for (k = n - 1; k >= 0 && N_ret; k--) {
			for (its = 1; its <= 30; its++) {
				flag = 1;
				for (l = k; l >= 0; l--) {
					nm = l - 1;
					if ((double)(fabs(rv1[l]) + anorm) == anorm) {
						flag = 0;
						break;
					}
					if ((double)(fabs(w[nm]) + anorm) == anorm) break;
				}
				if (flag) {
					c = 0.0;
					s = 1.0;
					for (i = l; i <= k; i++) {
						f = s * rv1[i];
						rv1[i] = c * rv1[i];
						if ((double)(fabs(f) + anorm) == anorm) break;
						g = w[i];
						h = pythag(f, g);
						w[i] = h;
						h = 1.0 / h;
						c = g * h;
						s = -f * h;
						/* columns nm and i of U: y c + z s, z c - y s */
						C_qu.push((uint32_t)nm, (uint32_t)i, c, s);
					}
				}
				z = w[k];
				if (l == k) {
					if (z < 0.0) {
						w[k] = -z;
						C_qv.negate((uint32_t)k);
					}
					break;
				}
				if (its == 30) { N_ret = 0; break; }
				x = w[l];
				nm = k - 1;
				y = w[nm];
				g = rv1[nm];
				h = rv1[k];
				f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
				g = pythag(f, 1.0);
				f = ((x - z) * (x + z) + h * ((y / (f + signOf(g, f))) - h)) / x;
				c = s = 1.0;
				for (j = l; j <= nm; j++) {
					i = j + 1;
					g = rv1[i];
					y = w[i];
					h = s * g;
					g = c * g;
					z = pythag(f, h);
					rv1[j] = z;
					c = f / z;
					s = h / z;
					f = x * c + g * s;
					g = g * c - x * s;
					h = y * s;
					y *= c;
					C_qv.push((uint32_t)j, (uint32_t)i, c, s);
					z = pythag(f, h);
					w[j] = z;
					if (z != 0.0) {
						z = 1.0 / z;
						c = f * z;
						s = h * z;
					}
					f = c * g + s * y;
					x = c * y - s * g;
					C_qu.push((uint32_t)j, (uint32_t)i, c, s);
				}
				rv1[l] = 0.0;
				rv1[k] = f;
				w[k] = x;
			}
		}
		/* the queues flush as they go out of scope */
	}
	if (B_sq) transposeSelf(a, (uint32_t)n, (uint32_t)n);
	else {
		for (i = 0; i < m; i++)
			for (j = 0; j < n; j++) a[i][j] = Ra_ut[j][i];
		deallocMatrix(Ra_ut, (uint32_t)n, (void*)1);
	}
	transposeSelf(v, (uint32_t)n, (uint32_t)n);
	return N_ret;
}

static int svdCoreBase(double** a, int m, int n, double* w, double** v, double* rv1)
{
	return svdCoreBody(a, m, n, w, v, rv1);
}

__attribute__((target("avx2")))
static int svdCoreAvx2(double** a, int m, int n, double* w, double** v, double* rv1)
{
	return svdCoreBody(a, m, n, w, v, rv1);
}

static int svdCore(double** a, int m, int n, double* w, double** v, double* rv1)
{
	return rowopsAvx2() ? svdCoreAvx2(a, m, n, w, v, rv1) : svdCoreBase(a, m, n, w, v, rv1);
}

bool SingularValueDecomposition(double** Ra_A, int N_m, int N_n, double* Ra_w, double** Ra_V)
{
	if (N_m <= 0 || N_n <= 0) return true;
	double* Ra_rv1 = _sseVector((uint32_t)N_n);
	int N_ret = svdCore(Ra_A, N_m, N_n, Ra_w, Ra_V, Ra_rv1);
	free(Ra_rv1);
	return N_ret != 0;
}

bool SingularValueDecomposition(double** Ra_A, int N_sz, double* Ra_w, double** Ra_V)
{
	return SingularValueDecomposition(Ra_A, N_sz, N_sz, Ra_w, Ra_V);
}

int SVDcmp(double** Ra_A, double* Ra_w, double** Ra_V, int N_sz)
{
	if (N_sz == 0)
		utilHalt("SVDcmp", "Internal problem in SVD function (no observations left?)");
	return SingularValueDecomposition(Ra_A, N_sz, Ra_w, Ra_V) ? 1 : 0;
}

int SVDcmp2(double** Ra_A, double* Ra_w, double** Ra_V, int N_sz)
{
	/* The work vector lives in a fixed buffer of 11 values */
	double Ra_rv1[11];
	if (N_sz == 0)
		utilHalt("SVDcmp2", "Internal problem in SVD function (no observations left?)");
	if (N_sz > 11)
		utilHalt("SVDcmp2", "SVDcmp2 supports orders up to 11, [%d] given", N_sz);
	return svdCore(Ra_A, N_sz, N_sz, Ra_w, Ra_V, Ra_rv1);
}

/* Rounds to the nearest single-precision value: the one-column routine was
 * written for float arrays and keeps their roundings */
static inline double toFloat(double R_v) { return (double)(float)R_v; }

int dsvd(double* Ra_x, int N_sz, double* Rp_w)
{
	if (N_sz < 1) {
		fprintf(stderr, "#rows must be > #cols \n");
		return 0;
	}
	double R_scale = 0.0, R_g = 0.0;
	for (int k = 0; k < N_sz; k++) R_scale += fabs(Ra_x[k]);
	if (R_scale != 0.0) {
		double R_s = 0.0;
		for (int k = 0; k < N_sz; k++) {
			Ra_x[k] = toFloat(Ra_x[k] / R_scale);
			R_s += Ra_x[k] * Ra_x[k];
		}
		double R_f = Ra_x[0];
		R_g = R_f >= 0.0 ? -sqrt(R_s) : sqrt(R_s);
		Ra_x[0] = toFloat(R_f - R_g);
		for (int k = 0; k < N_sz; k++) Ra_x[k] = toFloat(Ra_x[k] * R_scale);
	}
	double R_w = toFloat(R_scale * R_g);
	*Rp_w = R_w;
	if (R_w != 0.0) {
		double R_inv = 1.0 / R_w;
		for (int k = 0; k < N_sz; k++) Ra_x[k] = toFloat(Ra_x[k] * R_inv);
	} else
		for (int k = 0; k < N_sz; k++) Ra_x[k] = 0.0;
	Ra_x[0] += 1.0;
	return 1;
}

bool SVDinverse(double** Ra_A, uint32_t N_sz, double*** Rp_out, uint32_t* Np_rank)
{
	double**	Ra_U	= _sseMatrix(N_sz, N_sz, Ra_A);
	double**	Ra_V	= _sseMatrix(N_sz, N_sz);
	double*		Ra_w	= _sseVector(N_sz);
	bool		B_ok	= SingularValueDecomposition(Ra_U, (int)N_sz, Ra_w, Ra_V);

	double R_max = 0.0;
	for (uint32_t i = 0; i < N_sz; i++)
		if (Ra_w[i] > R_max) R_max = Ra_w[i];
	uint32_t N_rank = 0;
	const double R_thr = R_max * R_EPS;
	/* a zero singular value is never inverted (the pseudo-inverse of the
	 * zero matrix is zero, not infinite) */
	for (uint32_t i = 0; i < N_sz; i++) {
		if (Ra_w[i] < R_thr || Ra_w[i] == 0.0) Ra_w[i] = 0.0;
		else { Ra_w[i] = 1.0 / Ra_w[i]; N_rank++; }
	}
	if (Np_rank) *Np_rank = N_rank;
	/* (U diag(q)) V' */
	*Rp_out = sseMDMt(Ra_U, N_sz, N_sz, Ra_w, Ra_V, N_sz, N_sz);
	deallocMatrix(Ra_U, N_sz, (void*)1);
	deallocMatrix(Ra_V, N_sz, (void*)1);
	free(Ra_w);
	return B_ok;
}

double** transpose(double** Ra_M, uint32_t N_row, uint32_t N_col)
{
	double** Ra_ret = _sseMatrix(N_col, N_row);
	/* tiles of 32 x 32 keep both sides in the first-level cache */
	const uint32_t N_T = 32;
	for (uint32_t i0 = 0; i0 < N_row; i0 += N_T) {
		uint32_t i1 = i0 + N_T < N_row ? i0 + N_T : N_row;
		for (uint32_t j0 = 0; j0 < N_col; j0 += N_T) {
			uint32_t j1 = j0 + N_T < N_col ? j0 + N_T : N_col;
			for (uint32_t i = i0; i < i1; i++)
				for (uint32_t j = j0; j < j1; j++)
					Ra_ret[j][i] = Ra_M[i][j];
		}
	}
	return Ra_ret;
}

void transposeSelf(double** Ra_M, uint32_t N_row, uint32_t N_col)
{
	if (N_row != N_col)
		utilHalt("transposeSelf", "Can't do self-transpose[%d x %d]", N_row, N_col);
	const uint32_t N_T = 32;
	for (uint32_t i0 = 0; i0 < N_row; i0 += N_T) {
		uint32_t i1 = i0 + N_T < N_row ? i0 + N_T : N_row;
		for (uint32_t j0 = 0; j0 <= i0; j0 += N_T) {
			uint32_t j1 = j0 + N_T < N_row ? j0 + N_T : N_row;
			for (uint32_t i = i0; i < i1; i++) {
				uint32_t je = j1 < i ? j1 : i;
				for (uint32_t j = j0; j < je; j++) {
					double R_t = Ra_M[i][j];
					Ra_M[i][j] = Ra_M[j][i];
					Ra_M[j][i] = R_t;
				}
			}
		}
	}
}

} // namespace PRAXEL
