// Dense Cholesky kernels on rows of a lower triangle (see utils/chol.h):
// the factor by rows (plain, envelope, and going on past failed pivots),
// the columns of the inverse factor, the inverse L^-T L^-1, the two
// triangular solves, and the blocked factor whose panels and trailing
// products may run on a caller's runner.
//
// Every sum runs as a chain of subtractions (or additions) over its index in
// increasing order, one operation at a time, so each element has the bits
// of the plain loop whatever the routine's layout.  Nothing here halts or
// allocates, except the blocked factor's panel copy and packing.
#include "utils/chol.h"
#include "utils/gemm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace PRAXEL {

namespace {

/* Whether pivot d of a row whose diagonal entry was a fails the rule */
inline bool pivotFails(double d, double a, const xCholRule& X)
{
	if (!(d > 0.0) || !(d > X.R_abs)) return true;
	if (X.R_rel != 0.0 && !(d > X.R_rel * a)) return true;
	return X.B_finite && !std::isfinite(d);
}

} // namespace

void chol(double* Ra_A, uint32_t n)
{
	std::vector<double*> Ra_r(n);
	for (uint32_t i = 0; i < n; i++) Ra_r[i] = Ra_A + (size_t)i * n;
	chol(Ra_r.data(), n);
}

uint32_t cholRows(xRows A, uint32_t n, const xCholRule& X_rule, uint32_t* Na_first, double* Ra_piv)
{
	for (uint32_t i = 0; i < n; i++) {
		double* Li = A[i];
		uint32_t f = 0;
		if (Na_first) {
			while (f < i && Li[f] == 0.0) f++;
			Na_first[i] = f;
		}
		for (uint32_t j = f; j < i; j++) {
			const double* Lj = A[j];
			double s = Li[j];
			uint32_t k0 = Na_first ? std::max(f, Na_first[j]) : 0;
			for (uint32_t k = k0; k < j; k++) s -= Li[k] * Lj[k];
			Li[j] = s / Lj[j];
		}
		double a = Li[i], d = a;
		for (uint32_t k = f; k < i; k++) d -= Li[k] * Li[k];
		if (Ra_piv) Ra_piv[i] = d;
		if (pivotFails(d, a, X_rule)) return i;
		Li[i] = std::sqrt(d);
	}
	return n;
}

uint32_t cholRowsKept(xRows A, uint32_t n, const xCholRule& X_rule, char* Ba_drop, double* Rp_logdet)
{
	uint32_t N_drop = 0;
	double R_ld = 0.0;
	for (uint32_t i = 0; i < n; i++) {
		double* Li = A[i];
		Ba_drop[i] = 0;
		/* the columns left out hold 0 in every row: their products would
		 * subtract +0, so leaving them out changes no bit */
		for (uint32_t j = 0; j < i; j++) {
			if (Ba_drop[j]) { Li[j] = 0.0; continue; }
			const double* Lj = A[j];
			double s = Li[j];
			for (uint32_t k = 0; k < j; k++)
				if (!Ba_drop[k]) s -= Li[k] * Lj[k];
			Li[j] = s / Lj[j];
		}
		double a = Li[i], d = a;
		for (uint32_t k = 0; k < i; k++)
			if (!Ba_drop[k]) d -= Li[k] * Li[k];
		if (pivotFails(d, a, X_rule)) {
			for (uint32_t k = 0; k <= i; k++) Li[k] = 0.0;
			Ba_drop[i] = 1;
			N_drop++;
			continue;
		}
		Li[i] = std::sqrt(d);
		R_ld += std::log(d);
	}
	if (Rp_logdet) *Rp_logdet = R_ld;
	return N_drop;
}

double cholLogDet(xRows L, uint32_t n)
{
	double R_ld = 0.0;
	for (uint32_t j = 0; j < n; j++) R_ld += 2.0 * std::log(L[j][j]);
	return R_ld;
}

void cholInvColumn(xRows L, uint32_t n, uint32_t c, double* y, const uint32_t* Na_first, const char* Ba_drop)
{
	for (uint32_t i = c; i < n; i++) {
		if (Ba_drop && (Ba_drop[i] || Ba_drop[c])) { y[i] = 0.0; continue; }
		const double* Li = L[i];
		double v = i == c ? 1.0 : 0.0;
		uint32_t k0 = Na_first ? std::max(Na_first[i], c) : c;
		for (uint32_t k = k0; k < i; k++) v -= Li[k] * y[k];
		y[i] = v / Li[i];
	}
}

void cholInverse(xRows L, uint32_t n, xRows Y, xRows Ra_out, const uint32_t* Na_first, const char* Ba_drop)
{
	for (uint32_t c = 0; c < n; c++) cholInvColumn(L, n, c, Y[c], Na_first, Ba_drop);
	for (uint32_t a = 0; a < n; a++) {
		const double* Ya = Y[a];
		double* Oa = Ra_out[a];
		for (uint32_t b = 0; b <= a; b++) {
			const double* Yb = Y[b];
			double s = 0.0;
			for (uint32_t i = a; i < n; i++) s += Ya[i] * Yb[i];
			Oa[b] = Ra_out[b][a] = s;
		}
	}
}

bool invPosDef(xRows A, uint32_t n, xRows Y, xRows Ra_out, const xCholRule& X_rule, uint32_t* Na_first)
{
	if (cholRows(A, n, X_rule, Na_first) != n) return false;
	cholInverse(A, n, Y, Ra_out, Na_first);
	return true;
}

uint32_t invKept(xRows A, uint32_t n, xRows Y, xRows Ra_out, const xCholRule& X_rule, char* Ba_drop,
	double* Rp_logdet)
{
	uint32_t N_drop = cholRowsKept(A, n, X_rule, Ba_drop, Rp_logdet);
	cholInverse(A, n, Y, Ra_out, 0, Ba_drop);
	return N_drop;
}

void cholInverseOverL(xRows L, uint32_t n, xRows Ra_out, const char* Ba_drop, bool B_recip)
{
	/* row j of M reads the rows of M above it and row j of L */
	for (uint32_t j = 0; j < n; j++) {
		double* Lj = L[j];
		if (Ba_drop && Ba_drop[j]) {
			for (uint32_t l = 0; l <= j; l++) Lj[l] = 0.0;
			continue;
		}
		const double R_d = Lj[j], R_inv = 1.0 / R_d;
		for (uint32_t l = 0; l < j; l++) {
			if (Ba_drop && Ba_drop[l]) { Lj[l] = 0.0; continue; }
			double v = 0.0;
			for (uint32_t k = l; k < j; k++) v -= Lj[k] * L[k][l];
			Lj[l] = B_recip ? v * R_inv : v / R_d;
		}
		Lj[j] = R_inv;
	}
	for (uint32_t a = 0; a < n; a++)
		for (uint32_t b = 0; b <= a; b++) {
			double s = 0.0;
			for (uint32_t k = a; k < n; k++) s += L[k][a] * L[k][b];
			Ra_out[a][b] = Ra_out[b][a] = s;
		}
}

uint32_t rankInverse(const double* A, uint32_t p, double R_tol, double* Ra_inv, char* Ba_red, double* Ra_work)
{
	/* Ra_work: the scales 1 / sqrt(A_jj), then the scaled matrix (p x p,
	 * row-major), its factor, and M = L^-1 */
	double* s = Ra_work;
	double* L = Ra_work + p;
	for (uint32_t j = 0; j < p; j++) {
		double R_d = A[(size_t)j * p + j];
		s[j] = R_d > 0.0 ? 1.0 / std::sqrt(R_d) : 0.0;
	}
	for (uint32_t j = 0; j < p; j++) {
		double* Lj = L + (size_t)j * p;
		for (uint32_t k = 0; k < j; k++) Lj[k] = A[(size_t)j * p + k] * s[j] * s[k];
		Lj[j] = s[j] == 0.0 ? 0.0 : 1.0;
	}
	xCholRule X_rule;
	X_rule.R_abs = R_tol;
	uint32_t N_drop = cholRowsKept(xRows(L, p), p, X_rule, Ba_red);
	cholInverseOverL(xRows(L, p), p, xRows(Ra_inv, p), Ba_red, true);
	for (uint32_t j = 0; j < p; j++)
		for (uint32_t l = 0; l <= j; l++) {
			double v = Ra_inv[(size_t)j * p + l] * s[j] * s[l];
			Ra_inv[(size_t)j * p + l] = Ra_inv[(size_t)l * p + j] = v;
		}
	return p - N_drop;
}

void triInverseByColumns(xRows T, uint32_t w)
{
	for (uint32_t c = w; c-- > 0;) {
		double* Tc = T[c];
		Tc[c] = 1.0 / Tc[c];
		const double R_m = -Tc[c];
		/* x = T x for the inverted block below and right of c, from the
		 * bottom (each x_i reads x_p, p <= i, not yet replaced) */
		for (uint32_t i = w; i-- > c + 1;) {
			double* Ti = T[i];
			double s = 0;
			for (uint32_t p = c + 1; p <= i; p++) s += Ti[p] * T[p][c];
			Ti[c] = s;
		}
		for (uint32_t i = c + 1; i < w; i++) T[i][c] *= R_m;
	}
}

void triGramInPlace(xRows M, uint32_t w, double* o)
{
	/* row r of the result reads the rows of M from r on only, not yet
	 * replaced */
	for (uint32_t r = 0; r < w; r++) {
		for (uint32_t c = 0; c <= r; c++) {
			double s = 0;
			for (uint32_t t = r; t < w; t++) s += M[t][r] * M[t][c];
			o[c] = s;
		}
		double* Mr = M[r];
		for (uint32_t c = 0; c <= r; c++) Mr[c] = o[c];
	}
}

void cholForward(xRows L, uint32_t n, double* x, const uint32_t* Na_first, uint32_t N_from)
{
	for (uint32_t i = N_from; i < n; i++) {
		const double* Li = L[i];
		double v = x[i];
		uint32_t k0 = Na_first ? std::max(Na_first[i], N_from) : N_from;
		for (uint32_t k = k0; k < i; k++) v -= Li[k] * x[k];
		x[i] = v / Li[i];
	}
}

void cholBackward(xRows L, uint32_t n, double* x, bool B_axpy)
{
	if (B_axpy) {
		for (uint32_t i = n; i-- > 0;) {
			const double* Li = L[i];
			x[i] /= Li[i];
			const double R_x = x[i];
			for (uint32_t k = 0; k < i; k++) x[k] -= Li[k] * R_x;
		}
		return;
	}
	for (uint32_t i = n; i-- > 0;) {
		double v = x[i];
		for (uint32_t k = i + 1; k < n; k++) v -= L[k][i] * x[k];
		x[i] = v / L[i][i];
	}
}

/* ------------------------------------------------------------------ */
/* The blocked factor */

namespace {

/* The panel rows [s, e) (counted from k1) solved against the diagonal
 * block [k0, k1) */
struct xCholPanel {
	double**	A;
	uint32_t	k0, k1;
	bool		B_recip;
};

void cholPanelRows(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	const xCholPanel& P = *(const xCholPanel*)Vp;
	double** A = P.A;
	for (uint32_t i = N_s + P.k1; i < N_e + P.k1; i++) {
		double* x = A[i];
		for (uint32_t j = P.k0; j < P.k1; j++) {
			const double* Lj = A[j];
			double t = x[j];
			for (uint32_t p = P.k0; p < j; p++) t -= Lj[p] * x[p];
			x[j] = P.B_recip ? t * (1.0 / Lj[j]) : t / Lj[j];
		}
	}
}

struct xCholProduct {
	const xGemmArg*	Xp;
	double*			Ra_pk;
};

void cholPackRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	const xCholProduct& P = *(const xCholProduct*)Vp;
	if (N_s < N_e) gemmPackB(*P.Xp, N_s, N_e, P.Ra_pk);
}

void cholRowsRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	const xCholProduct& P = *(const xCholProduct*)Vp;
	if (N_s < N_e) gemmRowsPacked(*P.Xp, N_s, N_e, P.Ra_pk);
}

void runOn(fnCholRunner H_run, uint32_t N, fnCholChunk H_fn, void* Vp)
{
	if (H_run) H_run(N, H_fn, Vp);
	else H_fn(0, 0, N, Vp);
}

} // namespace

bool cholBlocked(double** A, uint32_t n, uint32_t N_nb, bool B_recip, fnCholRunner H_run)
{
	if (!N_nb) N_nb = 1;
	xCholRule X_rule;
	X_rule.B_finite = true;
	std::vector<double*> Ra_blk(std::min(n, N_nb)), Ra_neg, Ra_pan, Ra_c;
	std::vector<double> Ra_n;
	for (uint32_t k0 = 0; k0 < n; k0 += N_nb) {
		uint32_t k1 = std::min(n, k0 + N_nb), w = k1 - k0;
		for (uint32_t r = 0; r < w; r++) Ra_blk[r] = A[k0 + r] + k0;
		if (cholRows(xRows(Ra_blk.data()), w, X_rule) != w) return false;
		if (k1 == n) break;
		uint32_t m = n - k1;
		xCholPanel P = { A, k0, k1, B_recip };
		runOn(H_run, m, cholPanelRows, &P);
		/* A[k1.., k1..] -= P P' (lower part), P the panel */
		Ra_n.resize((size_t)m * w);
		Ra_neg.resize(m);
		Ra_pan.resize(m);
		Ra_c.resize(m);
		for (uint32_t i = 0; i < m; i++) {
			double* Ni = Ra_n.data() + (size_t)i * w;
			for (uint32_t p = 0; p < w; p++) Ni[p] = -A[k1 + i][k0 + p];
			Ra_neg[i] = Ni;
			Ra_pan[i] = A[k1 + i] + k0;
			Ra_c[i] = A[k1 + i] + k1;
		}
		xGemmArg X = { Ra_neg.data(), 'n', Ra_pan.data(), 't', m, m, w, Ra_c.data(), true };
		xCholProduct C = { &X, gemmPackedAlloc(X) };
		if (!C.Ra_pk) return false;
		runOn(H_run, gemmPanelsB(X), cholPackRange, &C);
		runOn(H_run, X.N_m, cholRowsRange, &C);
		free(C.Ra_pk);
	}
	return true;
}

/* ------------------------------------------------------------------ */
/* The blocked inverse */

namespace {

/* C += op(A) op(B) by result rows from one shared packing of op(B) */
void productByRows(const xGemmArg& X, fnCholRunner H_run)
{
	if (!X.N_m || !X.N_n || !X.N_k) return;
	xCholProduct C = { &X, gemmPackedAlloc(X) };
	runOn(H_run, gemmPanelsB(X), cholPackRange, &C);
	runOn(H_run, X.N_m, cholRowsRange, &C);
	free(C.Ra_pk);
}

/* C += op(A) B (op(B) 'n', not lower) by result columns, each range packing
 * its own blocks of B */
void colsRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	if (N_s >= N_e) return;
	const xGemmArg& X = *(const xGemmArg*)Vp;
	std::vector<double*> Ra_b(X.N_k), Ra_c(X.N_m);
	for (uint32_t p = 0; p < X.N_k; p++) Ra_b[p] = X.Ra_b[p] + N_s;
	for (uint32_t i = 0; i < X.N_m; i++) Ra_c[i] = X.Ra_c[i] + N_s;
	xGemmArg Y = X;
	Y.Ra_b = Ra_b.data();
	Y.Ra_c = Ra_c.data();
	Y.N_n = N_e - N_s;
	gemmRun(Y);
}

void productByCols(const xGemmArg& X, fnCholRunner H_run)
{
	if (!X.N_m || !X.N_n || !X.N_k) return;
	runOn(H_run, X.N_n, colsRange, (void*)&X);
}

/* Rows [s, e) of the block below the diagonal of the triangular inverse:
 * row r of A[j1..n)[j0, j1) becomes minus its product with the trailing
 * inverse (in Ra_c) times the inverse of the diagonal block (Ra_d, w x w
 * lower) */
struct xTriPanel {
	double**		Ra_A;
	const double*	Ra_c;	/* m x w */
	const double*	Ra_d;	/* w x w, lower */
	uint32_t		N_j0, N_j1;
};

void triPanelRange(int, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	const xTriPanel& T = *(const xTriPanel*)Vp_data;
	uint32_t w = T.N_j1 - T.N_j0;
	for (uint32_t r = N_s; r < N_e; r++) {
		const double* c = T.Ra_c + (size_t)r * w;
		double* o = T.Ra_A[T.N_j1 + r] + T.N_j0;
		for (uint32_t q = 0; q < w; q++) {
			double s = 0;
			for (uint32_t p = q; p < w; p++) s += c[p] * T.Ra_d[(size_t)p * w + q];
			o[q] = -s;
		}
	}
}

/* Columns [s, e) of A[i0..i1)[0, i0) become M_ii' times themselves (M_ii
 * the diagonal block at i0, lower): row r is the sum over the block's
 * rows t >= r, so ascending rows may be overwritten in place */
struct xLauumRows {
	double**	Ra_A;
	uint32_t	N_i0, N_i1;
};

void lauumRowsRange(int, uint32_t N_s, uint32_t N_e, void* Vp_data)
{
	const xLauumRows& L = *(const xLauumRows*)Vp_data;
	double** A = L.Ra_A;
	for (uint32_t r = L.N_i0; r < L.N_i1; r++) {
		double R_d = A[r][r];
		double* o = A[r];
		for (uint32_t c = N_s; c < N_e; c++) o[c] *= R_d;
		for (uint32_t t = r + 1; t < L.N_i1; t++) {
			double R_l = A[t][r];
			const double* a = A[t];
			for (uint32_t c = N_s; c < N_e; c++) o[c] += R_l * a[c];
		}
	}
}

} // namespace

void cholInverseBlocked(double** A, uint32_t N, uint32_t B, fnCholRunner H_run)
{
	if (!N) return;
	if (!B) B = 1;
	std::vector<double> Ra_d((size_t)B * B), Ra_c, Ra_p;
	std::vector<double*> Ra_a, Ra_o, Ra_pb, Ra_blk(B);

	/* M = L^-1 by column blocks from the last: below the diagonal block j
	 * lies -L22^-1 L21 L11^-1, L22^-1 (the trailing part, done before it)
	 * times the panel, then times the diagonal block's inverse.  The part
	 * above the diagonal is 0, so the trailing inverse enters the product
	 * as full rows */
	for (uint32_t j0 = (N - 1) / B * B;; j0 -= B) {
		uint32_t j1 = std::min(N, j0 + B), w = j1 - j0, m = N - j1;
		double* D = Ra_d.data();
		/* the diagonal block's inverse, column by column from the last */
		std::fill(Ra_d.begin(), Ra_d.end(), 0.0);
		for (uint32_t a = 0; a < w; a++)
			for (uint32_t b = 0; b <= a; b++) D[(size_t)a * w + b] = A[j0 + a][j0 + b];
		triInverseByColumns(xRows(D, w), w);
		if (m) {
			/* C = L22^-1 P (m x w), P = A[j1..n)[j0, j1) */
			Ra_c.assign((size_t)m * w, 0.0);
			Ra_p.resize((size_t)m * w);
			for (uint32_t i = 0; i < m; i++)
				for (uint32_t q = 0; q < w; q++) Ra_p[(size_t)i * w + q] = A[j1 + i][j0 + q];
			Ra_a.resize(m);
			Ra_pb.resize(m);
			Ra_o.resize(m);
			for (uint32_t i = 0; i < m; i++) {
				Ra_a[i] = A[j1 + i] + j1;
				Ra_pb[i] = Ra_p.data() + (size_t)i * w;
				Ra_o[i] = Ra_c.data() + (size_t)i * w;
			}
			xGemmArg X = { Ra_a.data(), 'n', Ra_pb.data(), 'n', m, w, m, Ra_o.data(), false };
			productByRows(X, H_run);
			xTriPanel T = { A, Ra_c.data(), D, j0, j1 };
			runOn(H_run, m, triPanelRange, &T);
		}
		for (uint32_t a = 0; a < w; a++)
			for (uint32_t b = 0; b <= a; b++) A[j0 + a][j0 + b] = D[(size_t)a * w + b];
		if (!j0) break;
	}
	std::vector<double>().swap(Ra_c);
	std::vector<double>().swap(Ra_p);

	/* A^-1 = M' M (lower part) by row blocks from the first: row block i
	 * of the result reads the rows of M from i on only, which are not yet
	 * replaced */
	for (uint32_t i0 = 0; i0 < N; i0 += B) {
		uint32_t i1 = std::min(N, i0 + B), w = i1 - i0, m = N - i1;
		/* A[i0..i1)[0, i0) = M_ii' A[i0..i1)[0, i0) */
		if (i0) {
			xLauumRows L = { A, i0, i1 };
			runOn(H_run, i0, lauumRowsRange, &L);
		}
		/* the diagonal block: M_ii' M_ii (lower), a row at a time */
		for (uint32_t r = 0; r < w; r++) Ra_blk[r] = A[i0 + r] + i0;
		triGramInPlace(xRows(Ra_blk.data()), w, Ra_d.data());
		if (!m) break;
		/* + M[i1..n)[i0, i1)' M[i1..n)[0, i1) */
		Ra_a.resize(m);
		Ra_pb.resize(m);
		Ra_o.resize(w);
		for (uint32_t p = 0; p < m; p++) {
			Ra_a[p] = A[i1 + p] + i0;
			Ra_pb[p] = A[i1 + p];
		}
		if (i0) {
			for (uint32_t r = 0; r < w; r++) Ra_o[r] = A[i0 + r];
			xGemmArg X = { Ra_a.data(), 't', Ra_pb.data(), 'n', w, i0, m, Ra_o.data(), false };
			productByCols(X, H_run);
		}
		for (uint32_t r = 0; r < w; r++) Ra_o[r] = A[i0 + r] + i0;
		xGemmArg X = { Ra_a.data(), 't', Ra_a.data(), 'n', w, w, m, Ra_o.data(), true };
		productByRows(X, H_run);
	}
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j < i; j++) A[j][i] = A[i][j];
}

/* Row pointers of the N x N row-major block Ra_A */
static std::vector<double*> denseRows(double* Ra_A, uint32_t N)
{
	std::vector<double*> Ra_r(N);
	for (uint32_t i = 0; i < N; i++) Ra_r[i] = Ra_A + (size_t)i * N;
	return Ra_r;
}

bool cholDenseInPlace(double* Ra_A, uint32_t N, uint32_t N_nb, fnCholRunner H_run)
{
	std::vector<double*> Ra_r = denseRows(Ra_A, N);
	double** A = Ra_r.data();
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = i + 1; j < N; j++) A[i][j] = 0;
	return cholBlocked(A, N, N_nb, false, H_run);
}

void cholDenseInverseInPlace(double* Ra_A, uint32_t N, uint32_t N_nb, fnCholRunner H_run)
{
	std::vector<double*> Ra_r = denseRows(Ra_A, N);
	cholInverseBlocked(Ra_r.data(), N, N_nb, H_run);
}

} // namespace PRAXEL
