// Principal components of the sample relatedness (see analyses/pca.h).
#include "analyses/pca.h"
#include "analyses/corr.h"
#include "analyses/famstr.h"
#include "analyses/ppp.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "global/progress.h"
#include "global/worker.h"
#include "output/exporter.h"
#include "utils/eigen.h"
#include "utils/gemm.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/bytesum.h"
#include "utils/timer.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace PRAXEL {

/*
 * Leading eigenpairs: block Krylov iteration with Rayleigh-Ritz
 */

/* a . b over n values: eight running sums (independent chains, so the
 * additions overlap), combined in a fixed order: the same bits on every
 * thread count */
static inline double dot8(const double* a, const double* b, uint32_t n)
{
	double s[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
	uint32_t t = 0;
	for (; t + 8 <= n; t += 8)
		for (int k = 0; k < 8; k++) s[k] += a[t + k] * b[t + k];
	for (int k = 0; t < n; t++, k++) s[k] += a[t] * b[t];
	return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

namespace {

/* C (rows [0, m), zeroed here) = op(A) op(B) of the packed-panel engine,
 * result rows over the pool: every element is one running sum whatever the
 * split, so the bits do not depend on the thread count */
void poolGemm(xGemmArg X, bool B_pool)
{
	for (uint32_t i = 0; i < X.N_m; i++) memset(X.Ra_c[i], 0, sizeof(double) * X.N_n);
	if (!B_pool) { gemmRun(X); return; }
	runRanges(X.N_m, [](int, uint32_t s, uint32_t e, void* Vp) {
		gemmRows(*(xGemmArg*)Vp, s, e);
	}, &X);
}

/* C (zeroed here) = A' B for A and B of N_k rows (op 't' and 'n'), the
 * long inner dimension being the samples: over the pool in fixed pieces of
 * the inner rows, each piece's sums a product of its own (packing only its
 * rows of A and B), the pieces then added in order, so the bits depend on
 * the sample count alone, not on the threads */
struct xInnerJob {
	const xGemmArg*			Xp;
	uint32_t				N_piece;
	std::vector<double**>	Ra_part;
};

void poolGemmInner(xGemmArg X, bool B_pool)
{
	if (!B_pool || X.C_opA != 't' || X.C_opB != 'n') {
		poolGemm(X, B_pool);
		return;
	}
	for (uint32_t i = 0; i < X.N_m; i++) memset(X.Ra_c[i], 0, sizeof(double) * X.N_n);
	/* pieces of at least 2,048 samples, at most 64 of them */
	xInnerJob J;
	J.Xp = &X;
	J.N_piece = std::max<uint32_t>(2048, (X.N_k + 63) / 64);
	uint32_t N_pc = (X.N_k + J.N_piece - 1) / J.N_piece;
	J.Ra_part.resize(N_pc);
	for (double**& Ra : J.Ra_part) Ra = _sseEmptyMatrix(X.N_m, X.N_n);
	runRanges(N_pc, [](int, uint32_t s, uint32_t e, void* Vp) {
		xInnerJob& J = *(xInnerJob*)Vp;
		for (uint32_t q = s; q < e; q++) {
			xGemmArg Y = *J.Xp;
			uint32_t p0 = q * J.N_piece;
			Y.N_k = std::min(J.Xp->N_k - p0, J.N_piece);
			Y.Ra_a = J.Xp->Ra_a + p0;
			Y.Ra_b = J.Xp->Ra_b + p0;
			Y.Ra_c = J.Ra_part[q];
			gemmRun(Y);
		}
	}, &J);
	runRanges(X.N_m, [](int, uint32_t s, uint32_t e, void* Vp) {
		xInnerJob& J = *(xInnerJob*)Vp;
		for (uint32_t i = s; i < e; i++)
			for (double** Ra : J.Ra_part)
				for (uint32_t c = 0; c < J.Xp->N_n; c++) J.Xp->Ra_c[i][c] += Ra[i][c];
	}, &J);
	for (double** Ra : J.Ra_part) deallocMatrix(Ra, X.N_m, (void*)1);
}

/* A deterministic start that no eigenvector is orthogonal to in general
 * (an all-ones start never reaches contrasts of equal-sized groups): a
 * hash of the row and the column, uniform in [-0.5, 0.5) */
double startValue(uint32_t i, uint32_t c)
{
	uint64_t z = ((uint64_t)i << 32 | c) + 0x9e3779b97f4a7c15ULL;
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
	z ^= z >> 31;
	return (double)(z >> 11) * (1.0 / 9007199254740992.0) - 0.5;
}

/* The Krylov basis Q (n x S, orthonormal columns) and W = A Q, kept as n
 * rows of S values so that every product of the iteration is one call of
 * the packed-panel engine */
struct xKrylov {
	uint32_t	n, S, b;
	double**	Q;
	double**	W;
	std::vector<double*> Qa_off, Wa_off;	/* rows shifted to a column */
	double**	H;		/* S x S work: projections and the Ritz problem */
	double**	G;		/* n x b work: Ritz vectors */
	double**	GW;		/* n x b work: A times the Ritz vectors */
	bool		B_pool;

	xKrylov(uint32_t N_n, uint32_t N_S, uint32_t N_b, bool B_p) : n(N_n), S(N_S), b(N_b), Qa_off(N_n),
		Wa_off(N_n), B_pool(B_p)
	{
		Q = _sseEmptyMatrix(n, S);
		W = _sseEmptyMatrix(n, S);
		G = _sseEmptyMatrix(n, b);
		GW = _sseEmptyMatrix(n, b);
		H = _sseEmptyMatrix(S, S);
	}
	~xKrylov()
	{
		deallocMatrix(Q, n, (void*)1);
		deallocMatrix(W, n, (void*)1);
		deallocMatrix(G, n, (void*)1);
		deallocMatrix(GW, n, (void*)1);
		deallocMatrix(H, S, (void*)1);
	}
	double** colsOf(double** M, std::vector<double*>& Xa_r, uint32_t c0)
	{
		for (uint32_t i = 0; i < n; i++) Xa_r[i] = M[i] + c0;
		return Xa_r.data();
	}
	/* W[:, c0..c0+N_c) = A Q[:, c0..c0+N_c) */
	void multiply(const xSymOp& X_op, uint32_t c0, uint32_t N_c)
	{
		std::vector<double*> Xa_q(n);
		X_op.H_apply(X_op.Vp, colsOf(Q, Xa_q, c0), colsOf(W, Wa_off, c0), N_c);
	}
	/* Orthogonalises the columns [c0, c0 + N_c) of Q against the first c0
	 * (classical Gram-Schmidt twice, which keeps them orthogonal to the
	 * rounding), then among themselves (modified Gram-Schmidt twice); a
	 * column that keeps less than 1e-10 of the length it had before any
	 * projection is dependent and dropped (measured after the projections
	 * on the first c0 alone, what is left of a column inside the basis
	 * would be its rounding, which normalised is no direction orthogonal to
	 * the basis).  Returns the number of columns kept (moved to the front) */
	uint32_t orthogonalise(uint32_t c0, uint32_t N_c)
	{
		std::vector<double> Ra_len0(N_c, 0.0);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t c = 0; c < N_c; c++) Ra_len0[c] += Q[i][c0 + c] * Q[i][c0 + c];
		for (int pass = 0; pass < 2 && c0; pass++) {
			/* H = Q[:, :c0]' V, then V -= Q[:, :c0] H */
			xGemmArg X = { Q, 't', colsOf(Q, Qa_off, c0), 'n', c0, N_c, n, H, false };
			poolGemmInner(X, B_pool);
			for (uint32_t r = 0; r < c0; r++)
				for (uint32_t c = 0; c < N_c; c++) H[r][c] = -H[r][c];
			std::vector<double*> Xa_v(n);
			xGemmArg Y = { Q, 'n', H, 'n', n, N_c, c0, colsOf(Q, Xa_v, c0), false };
			/* adds to V: no clearing */
			if (B_pool)
				runRanges(n, [](int, uint32_t s, uint32_t e, void* Vp) { gemmRows(*(xGemmArg*)Vp, s, e); }, &Y);
			else
				gemmRun(Y);
		}
		/* Among themselves on a contiguous copy of the block */
		std::vector<double> Ra_v((size_t)N_c * n);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t c = 0; c < N_c; c++) Ra_v[(size_t)c * n + i] = Q[i][c0 + c];
		uint32_t N_keep = 0;
		for (uint32_t c = 0; c < N_c; c++) {
			double* v = Ra_v.data() + (size_t)c * n;
			double R_before = Ra_len0[c];
			for (int pass = 0; pass < 2; pass++)
				for (uint32_t d = 0; d < N_keep; d++) {
					const double* u = Ra_v.data() + (size_t)d * n;
					double s = dot8(u, v, n);
					for (uint32_t i = 0; i < n; i++) v[i] -= s * u[i];
				}
			double R_after = dot8(v, v, n);
			if (!(R_after > 1e-20 * R_before) || R_after == 0.0) continue;
			double R_inv = 1.0 / sqrt(R_after);
			double* w = Ra_v.data() + (size_t)N_keep * n;
			for (uint32_t i = 0; i < n; i++) w[i] = v[i] * R_inv;
			N_keep++;
		}
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t c = 0; c < N_keep; c++) Q[i][c0 + c] = Ra_v[(size_t)c * n + i];
		return N_keep;
	}
};

/* The products of a matrix held in full rows */
struct xFullOp {
	double**	Ra_A;
	uint32_t	n;
	bool		B_pool;
};

void fullApply(void* Vp, double** Ra_in, double** Ra_out, uint32_t N_c)
{
	xFullOp& X = *(xFullOp*)Vp;
	xGemmArg X_g = { X.Ra_A, 'n', Ra_in, 'n', X.n, N_c, X.n, Ra_out, false };
	poolGemm(X_g, X.B_pool);
}

double** fullMatrix(void* Vp)
{
	return ((xFullOp*)Vp)->Ra_A;
}

} // namespace

double** powerMethod(double** Ra_A, double* Ra_eval, uint32_t n, int& N_k, double R_tol, double R_trace,
	double R_prop)
{
	xFullOp X_full = { Ra_A, n, n >= 256 };
	xSymOp X_op = { fullApply, fullMatrix, &X_full };
	return powerMethodOp(X_op, Ra_eval, n, N_k, R_tol, R_trace, R_prop);
}

double** powerMethodOp(const xSymOp& X_op, double* Ra_eval, uint32_t n, int& N_k, double R_tol, double R_trace,
	double R_prop)
{
	bool B_prop = N_k < 0;
	uint32_t N_want = B_prop ? std::min<uint32_t>(n, 10) : (uint32_t)std::min<int64_t>(std::max(N_k, 0), n);
	if (!n || !N_want) {
		N_k = 0;
		return new double*[1];
	}
	bool B_pool = n >= 256;
	uint64_t N_prod = 0;
	std::vector<double> Ra_theta, Ra_res;
	std::vector<double*> Ra_vec;
	uint32_t N_got = 0, N_iter = 0;
	bool B_conv = false;
	cTimer C_t;
	C_t.start();
	/* The start block of every round: the Ritz vectors of the round before
	 * (proportion mode asks for more components in later rounds) */
	std::vector<std::vector<double>> Ra_start;
	/* The basis would span the whole space: the exact decomposition */
	bool B_exact = false;
	for (;;) {
		/* A block of b >= 2k vectors (the Ritz values beyond the k wanted
		 * speed the convergence of the k-th and show its gap) and a basis of
		 * ten blocks before each restart: on spectra without separated
		 * components a deeper basis needs fewer products in all (five
		 * blocks took 1.7 times the products of ten, three blocks three
		 * times, on 5,000 samples without structure) */
		uint32_t b = std::min<uint32_t>(n, std::max<uint32_t>(2 * N_want, N_want + 10));
		uint32_t S = std::min<uint32_t>(n, std::max<uint32_t>(10 * b, b + 40));
		/* A basis as wide as the matrix is its whole space: the products
		 * of its blocks cost more than the matrix itself, and the
		 * decomposition of the matrix is exact */
		if (S >= n) {
			B_exact = true;
			break;
		}
		xKrylov K(n, S, b, B_pool);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t c = 0; c < b; c++)
				K.Q[i][c] = c < Ra_start.size() ? Ra_start[c][i] : startValue(i, c);
		uint32_t N_q = K.orthogonalise(0, b);
		K.multiply(X_op, 0, N_q);
		uint32_t N_blk = N_q;
		bool B_inv = false;
		/* A residual tolerance the rounding can reach */
		double R_floor = 0.0;
		const uint32_t N_maxRound = 400;
		B_conv = false;
		/* Progress: how far the worst wanted residual has come down (on a
		 * log scale, on which it falls about evenly by round) towards the
		 * tolerance */
		cProgress C_prog("powerMethod", NULL, 1000);
		double R_first = -1.0;
		for (uint32_t N_round = 0; N_round < N_maxRound && !B_conv; N_round++) {
			/* Grow the basis: the next block is A times the last one */
			uint32_t N_last = N_q - N_blk;
			while (N_q < S && N_blk) {
				uint32_t N_c = std::min(N_blk, S - N_q);
				for (uint32_t i = 0; i < n; i++)
					memcpy(K.Q[i] + N_q, K.W[i] + N_last, sizeof(double) * N_c);
				uint32_t N_new = K.orthogonalise(N_q, N_c);
				if (!N_new) { B_inv = true; break; }	/* an invariant subspace: nothing new */
				K.multiply(X_op, N_q, N_new);
				N_prod += N_new;
				N_last = N_q;
				N_q += N_new;
				N_blk = N_new;
			}
			N_iter++;
			/* Rayleigh-Ritz: T = Q' A Q, symmetric up to the rounding */
			xGemmArg X_t = { K.Q, 't', K.W, 'n', N_q, N_q, n, K.H, false };
			poolGemmInner(X_t, B_pool);
			double** Ra_T = _sseSymMat(N_q);
			for (uint32_t r = 0; r < N_q; r++)
				for (uint32_t c = 0; c <= r; c++) Ra_T[r][c] = 0.5 * (K.H[r][c] + K.H[c][r]);
			double** Ra_U = NULL;
			double* Ra_th = EIGENDECOMPOSITION(Ra_T, (int)N_q, &Ra_U, 0, 0);
			deallocMatrix(Ra_T, N_q, (void*)1);
			uint32_t N_r = std::min(b, N_q);
			/* Ritz vectors G = Q U, A G = W U (U one vector per row) */
			xGemmArg X_g = { K.Q, 'n', Ra_U, 't', n, N_r, N_q, K.G, false };
			poolGemm(X_g, B_pool);
			xGemmArg X_w = { K.W, 'n', Ra_U, 't', n, N_r, N_q, K.GW, false };
			poolGemm(X_w, B_pool);
			R_floor = 64.0 * 2.220446049250313e-16 * fabs(Ra_th[0]) * sqrt((double)n);
			Ra_res.assign(N_r, 0.0);
			for (uint32_t i = 0; i < n; i++)
				for (uint32_t c = 0; c < N_r; c++) {
					double d = K.GW[i][c] - Ra_th[c] * K.G[i][c];
					Ra_res[c] += d * d;
				}
			for (double& r : Ra_res) r = sqrt(r);
			Ra_theta.assign(Ra_th, Ra_th + N_r);
			free(Ra_th);
			deallocMatrix(Ra_U, N_q, (void*)1);
			/* Every wanted component converged, or the basis spans it all */
			uint32_t N_w = std::min(N_want, N_r);
			B_conv = N_q == n || B_inv;
			double R_worst = 0.0;
			for (uint32_t c = 0; c < N_w; c++) R_worst = std::max(R_worst, Ra_res[c] / std::max(R_tol, R_floor));
			if (!B_conv) B_conv = R_worst <= 1.0;
			if (R_first < 0.0) R_first = R_worst;
			if (B_conv) C_prog.set(1000);
			else if (R_first > 1.0 && R_worst < R_first)
				C_prog.set((uint64_t)(1000.0 * log(R_first / R_worst) / log(R_first)));
			/* Restart from the Ritz vectors and their products */
			for (uint32_t i = 0; i < n; i++) {
				memcpy(K.Q[i], K.G[i], sizeof(double) * N_r);
				memcpy(K.W[i], K.GW[i], sizeof(double) * N_r);
			}
			N_q = N_blk = N_r;
			if (N_r == n) B_conv = true;
		}
		/* Keep the wanted Ritz vectors */
		N_got = std::min(N_want, (uint32_t)Ra_theta.size());
		for (double* v : Ra_vec) free(v);
		Ra_vec.clear();
		Ra_start.assign(Ra_theta.size(), std::vector<double>(n));
		for (uint32_t c = 0; c < Ra_theta.size(); c++)
			for (uint32_t i = 0; i < n; i++) Ra_start[c][i] = K.Q[i][c];
		for (uint32_t c = 0; c < N_got; c++) Ra_vec.push_back(_sseVector(n, Ra_start[c].data()));
		if (!B_prop || !B_conv) break;
		/* Proportion mode: as many components as reach the threshold */
		double R_s = 0.0;
		uint32_t N_reach = 0;
		while (N_reach < N_got && !(R_s >= R_prop)) R_s += 100.0 * Ra_theta[N_reach++] / R_trace;
		if (R_s >= R_prop || N_got == n) {
			for (uint32_t c = N_reach; c < N_got; c++) free(Ra_vec[c]);
			Ra_vec.resize(N_reach);
			N_got = N_reach;
			break;
		}
		N_want = std::min(n, 2 * N_want);
	}

	if (B_exact || !B_conv) {
		/* The matrix is small beside the basis, or the iteration did not
		 * converge in its rounds: the exact decomposition gives the
		 * components (in proportion mode as many as reach the threshold) */
		if (!B_exact)
			LOGnote("powerMethod", "The iteration did not converge in [%d] rounds (largest residual [%g]), "
				"the exact decomposition is used instead\n", (int)N_iter, Ra_res.empty() ? 0.0 :
				*std::max_element(Ra_res.begin(), Ra_res.begin() + std::min<size_t>(N_got, Ra_res.size())));
		double** Ra_A = X_op.H_full(X_op.Vp);
		double** Ra_low = _sseSymMat(n);
		for (uint32_t i = 0; i < n; i++) memcpy(Ra_low[i], Ra_A[i], sizeof(double) * (i + 1));
		double** Ra_V = NULL;
		double* Ra_e = EIGENDECOMPOSITION(Ra_low, (int)n, &Ra_V, 0, 0);
		deallocMatrix(Ra_low, n, (void*)1);
		if (B_prop) {
			double R_s = 0.0;
			N_got = 0;
			while (N_got < n && !(R_s >= R_prop)) R_s += 100.0 * Ra_e[N_got++] / R_trace;
		} else
			N_got = N_want;
		for (double* v : Ra_vec) free(v);
		Ra_vec.clear();
		Ra_theta.assign(Ra_e, Ra_e + n);
		for (uint32_t c = 0; c < N_got; c++) Ra_vec.push_back(_sseVector(n, Ra_V[c]));
		deallocMatrix(Ra_V, n, (void*)1);
		free(Ra_e);
		/* Their residuals |A v - lambda v|, from one product */
		Ra_res.assign(N_got, 0.0);
		if (N_got) {
			double** Ra_in = _sseMatrix(n, N_got);
			double** Ra_out = _sseEmptyMatrix(n, N_got);
			for (uint32_t i = 0; i < n; i++)
				for (uint32_t c = 0; c < N_got; c++) Ra_in[i][c] = Ra_vec[c][i];
			X_op.H_apply(X_op.Vp, Ra_in, Ra_out, N_got);
			for (uint32_t i = 0; i < n; i++)
				for (uint32_t c = 0; c < N_got; c++) {
					double d = Ra_out[i][c] - Ra_theta[c] * Ra_in[i][c];
					Ra_res[c] += d * d;
				}
			for (double& r : Ra_res) r = sqrt(r);
			deallocMatrix(Ra_in, n, (void*)1);
			deallocMatrix(Ra_out, n, (void*)1);
		}
		B_conv = true;
	}

	/* Components whose eigenvalue lies within 1% of a neighbour's are not
	 * separated: their axes are not determined one by one */
	int N_close0 = -1, N_close1 = -1;
	for (uint32_t c = 0; c < N_got; c++) {
		double R_gap = KORVAN_INF;
		if (c > 0) R_gap = Ra_theta[c - 1] - Ra_theta[c];
		if (c + 1 < Ra_theta.size()) R_gap = std::min(R_gap, Ra_theta[c] - Ra_theta[c + 1]);
		if (R_gap < 0.01 * fabs(Ra_theta[c])) {
			if (N_close0 < 0) N_close0 = (int)c;
			N_close1 = (int)c;
		}
	}
	double R_total = 0.0;
	for (uint32_t c = 0; c < N_got; c++) {
		double R_pct = R_trace != 0.0 ? 100.0 * Ra_theta[c] / R_trace : KORVAN_NAN;
		if (Ra_eval) Ra_eval[c] = Ra_theta[c];
		R_total += R_pct;
		if (OPT_ENABLED(verbose))
			__notice(1, "powerMethod", "Component %d : e.value=%g (%g%%), residual=%g\n", (int)c + 1,
				Ra_theta[c], R_pct, c < Ra_res.size() ? Ra_res[c] : 0.0);
	}
	if (B_exact)
		__notice(1, "powerMethod", "[%d] PCs explained [%g%%] of entire variance (exact decomposition of the %d x %d "
			"matrix, %s)\n", (int)N_got, R_total, (int)n, (int)n, C_t.getReadable());
	else
		__notice(1, "powerMethod", "[%d] PCs explained [%g%%] of entire variance (converged in %d rounds, %d products "
			"with the matrix, %s)\n", (int)N_got, R_total, (int)N_iter, (int)N_prod, C_t.getReadable());
	if (N_close0 >= 0)
		LOGwarn("powerMethod", "The eigenvalues of PC%d to PC%d lie within 1%% of their neighbours: the "
			"spectrum does not separate these components, so their axes are not determined one by one "
			"(any rotation among them fits as well) and can differ between runs and tools; they show no "
			"structure of their own\n", N_close0 + 1, N_close1 + 1);
	N_k = (int)N_got;
	double** Ra_out = new double*[N_got ? N_got : 1];
	for (uint32_t c = 0; c < N_got; c++) Ra_out[c] = Ra_vec[c];
	return Ra_out;
}

/*
 * The PCA sample set
 */

cPcaAnalysisV2::cPcaAnalysisV2(cIO* Cp_inpIO, cPPPAnalysisV2* Cp_inpPPP, cFamStrAnalysis* Cp_inpFamStr)
	: cAnalysis(Cp_inpIO), Cp_anaPPP(Cp_inpPPP), Cp_anaFamStr(Cp_inpFamStr), N_pca(0), Ra_rel(NULL)
{
	if (!Cp_anaPPP) __halt("cPcaAnalysisV2", "SYSERR: PPP analysis required priorly!");
	if (!Cp_anaFamStr) __halt_format("cPcaAnalysisV2", SYST_NULL_FAMSTRUCT);
	_buildRows();
}

cPcaAnalysisV2::~cPcaAnalysisV2()
{
	if (Ra_rel) deallocMatrix(Ra_rel, N_pca, (void*)1);
}

static inline bool hasData(const xSample* Xp)
{
	return Xp && Xp->B_isMissing == 0 && Xp->N_idx >= 0;
}

static inline bool isFounderRec(const xSample* Xp)
{
	return !Xp->Xp_pat && !Xp->Xp_mat;
}

/* A PCA row of a sample's own genotypes */
void cPcaAnalysisV2::_addDataRow(xSample* Xp)
{
	xPcaRow X_r;
	X_r.N_kind = ROW_DATA;
	X_r.N_idx = Xp->N_idx;
	X_r.Ra_imp = NULL;
	X_r.Xp_samp = Xp;
	X_r.Xp_pat = X_r.Xp_mat = NULL;
	Xa_rows.push_back(X_r);
	Sa_FID.push_back(Xp->S_FIID);
	Sa_IID.push_back(Xp->S_IID);
}

void cPcaAnalysisV2::_buildRows()
{
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	/* --cor: the rows of the loaded matrix are the samples in data order */
	if (OPTION()->isAssigned("cor")) {
		for (xSample* Xp : Xa_s) {
			_addDataRow(Xp);
		}
		N_pca = (uint32_t)Xa_rows.size();
		printf("%d final founders found\n", (int)N_pca);
		fflush(stdout);
		return;
	}

	/* Rows to add to the founders */
	uint32_t N_add = 0;
	std::vector<const xNucFamily*> Xa_virt;
	if (OPT_ENABLED(usemf)) {
		N_add = (uint32_t)Cp_anaPPP->getMissingFounder().size();
		__notice(1, "cPcaAnalysisV2", "%d missing parents by --usemf added to PC analysis due to missing parents\n",
			(int)N_add);
	} else if (!OPT_ENABLED(founderonly)) {
		uint32_t N_unusable = 0;
		for (auto& X_e : Cp_anaFamStr->getNucFamData()) {
			const xNucFamily& X_nf = X_e.second;
			/* A virtual sample stands for a founder parent without data */
			bool B_absent = (X_nf.Xp_pat && isFounderRec(X_nf.Xp_pat) && !hasData(X_nf.Xp_pat)) ||
				(X_nf.Xp_mat && isFounderRec(X_nf.Xp_mat) && !hasData(X_nf.Xp_mat));
			if (!B_absent) continue;
			bool B_kid = false;
			for (xSample* Xp_c : X_nf.Xp_childs) if (hasData(Xp_c)) B_kid = true;
			if (B_kid) Xa_virt.push_back(&X_nf);
			else {
				N_unusable++;
				__notice(1, "cPcaAnalysisV2", "Nuclear family from [%s,%s] from family [%s] does not have nonmissing child\n",
					X_nf.Xp_pat ? X_nf.Xp_pat->S_IID.c_str() : "", X_nf.Xp_mat ? X_nf.Xp_mat->S_IID.c_str() : "",
					X_nf.Xp_mat ? X_nf.Xp_mat->S_FIID.c_str() : "");
			}
		}
		N_add = (uint32_t)Xa_virt.size();
		__notice(1, "cPcaAnalysisV2", "%d virtual samples added to PC analysis due to missing parents\n", (int)N_add);
		if (N_unusable) __notice(1, "cPcaAnalysisV2", "%d unusable virtual samples found\n", (int)N_unusable);
	}

	/* Founders in data order */
	for (xSample* Xp : Xa_s) {
		if (!isFounderRec(Xp)) continue;
		_addDataRow(Xp);
	}
	uint32_t N_f = (uint32_t)Xa_rows.size();
	printf("%d final founders found\n", (int)(N_f + N_add));
	fflush(stdout);
	if (N_f != Cp_IO->sizeFounder())
		__halt("cPcaAnalysisV2", "N_founder[%d] in cIO and re-counted number of parents[%d] is not match, maybe system bug?",
			(int)Cp_IO->sizeFounder(), (int)N_f);

	if (OPT_ENABLED(usemf)) {
		double** Ra_imp = Cp_anaPPP->getImputedRows();
		std::map<std::string, int32_t>& Xm_idx = Cp_anaPPP->getImputedIndex();
		for (auto& X_m : Cp_anaPPP->getMissingFounder()) {
			auto X_i = Xm_idx.find(X_m.first);
			if (!Ra_imp || X_i == Xm_idx.end())
				__halt("cPcaAnalysisV2", "SYSERR : Missing founder [%s] has no imputed genotypes", X_m.first.c_str());
			xPcaRow X_r;
			X_r.N_kind = ROW_IMPUTED;
			X_r.N_idx = -1;
			X_r.Ra_imp = Ra_imp[X_i->second];
			X_r.Xp_samp = X_m.second;
			X_r.Xp_pat = X_r.Xp_mat = NULL;
			Xa_rows.push_back(X_r);
			Sa_FID.push_back("MF");
			Sa_IID.push_back(X_m.first);
		}
	}
	for (const xNucFamily* Xp_nf : Xa_virt) {
		xPcaRow X_r;
		X_r.N_kind = ROW_VIRTUAL;
		X_r.N_idx = -1;
		X_r.Ra_imp = NULL;
		X_r.Xp_samp = NULL;
		X_r.Xp_pat = Xp_nf->Xp_pat;
		X_r.Xp_mat = Xp_nf->Xp_mat;
		X_r.Xa_kids = Xp_nf->Xp_childs;
		for (xSample* Xp_c : Xp_nf->Xp_childs) if (hasData(Xp_c)) X_r.Na_kidIdx.push_back((uint32_t)Xp_c->N_idx);
		Xa_rows.push_back(X_r);
		Sa_FID.push_back("MF");
		Sa_IID.push_back((X_r.Xp_pat ? X_r.Xp_pat->S_IID : std::string()) + "," +
			(X_r.Xp_mat ? X_r.Xp_mat->S_IID : std::string()));
	}
	N_pca = (uint32_t)Xa_rows.size();
	if (N_pca != N_f + N_add)
		__halt("cPcaAnalysisV2", "N_finalFounder[%d] in cIO and re-counted number of founder-array-included[%d] is not match, maybe system bug?",
			(int)(N_f + N_add), (int)N_pca);
}

/*
 * Standardised values of the PCA rows, T (usable variants x rows), one tile
 * of consecutive usable variants at a time.  The relatedness R = T' T / M
 * (M usable variants) is either built from the tiles, or never made: its
 * products R V = T' (T V) / M are taken tile by tile
 */

/* The tiles of T: each load fills one on the pool, every pool thread
 * decoding the genotype codes of its own variants through a variant block
 * of its own */
struct xStdTiles {
	uint32_t		N_n;		/* PCA rows */
	const double*	Ra_p;
	const double*	Ra_sd;
	float**			Fa_dos;		/* dosages, or null: genotype codes */
	/* The packed genotypes, read straight when every PCA row is the data
	 * row of the same number (else null: the codes of variant blocks) */
	const xPackedGeno*	Xp_pk;
	std::vector<uint32_t>	Na_use;	/* the usable variants in order */
	/* Row sources */
	std::vector<int>			Na_kind;
	std::vector<int32_t>		Na_idx;
	std::vector<const double*>	Ra_imp;
	std::vector<const std::vector<uint32_t>*>	Na_kids;
	uint32_t		N_cap;		/* variants per tile */
	double**		Ra_tile;	/* N_cap rows of the N_n values (padded to 8) */
	std::vector<cVariantBlock*>	Cpa_blk;	/* one per pool thread, codes only */
	uint32_t		N_t0, N_tn;	/* the tile holds Na_use[N_t0, N_t0 + N_tn) */
	/* With the packed genotypes, made by the first product: their fields
	 * again in blocks of 32 bytes a row, the block's rows one after the
	 * other (Na_vs: rows of usable variants over 128 samples a block, as
	 * they are packed; Na_sv: rows of samples over 128 usable variants a
	 * block, four a byte in Na_use order, missing past the last), and
	 * whether each usable variant has a missing call */
	uint8_t*		Na_vs;
	uint8_t*		Na_sv;
	std::vector<char>	Ba_miss;

	xStdTiles() : N_n(0), Ra_p(NULL), Ra_sd(NULL), Fa_dos(NULL), Xp_pk(NULL), N_cap(0), Ra_tile(NULL), N_t0(0), N_tn(0),
		Na_vs(NULL), Na_sv(NULL) {}
	~xStdTiles()
	{
		for (cVariantBlock* Cp : Cpa_blk) delete Cp;
		if (Xp_pk) Xp_pk->N_users.fetch_sub(1);
		if (Ra_tile) deallocMatrix(Ra_tile, N_cap, (void*)1);
		free(Na_vs);
		free(Na_sv);
	}
	uint32_t	tiles() const { return (uint32_t)((Na_use.size() + N_cap - 1) / N_cap); }
	/* Makes tile N_tile the current one (select: without filling it) */
	void		select(uint32_t N_tile);
	void		load(uint32_t N_tile);
};

namespace {

/* Variants of a code block per pool thread: 64 rows of the samples' codes */
const uint32_t PCA_THRBLOCK = 64;

/* Standardised value of genotype x (missing: 0, the mean) */
inline double stdValue(double x, double p, double sd)
{
	if (x == -9.0 || !(sd > 0.0)) return 0.0;
	return (x - 2.0 * p) / sd;
}

/* Row Ra_out of variant j, from its codes Na_g (null for dosages) */
inline void stdRow(const xStdTiles& X, uint32_t j, const uint8_t* Na_g, double* Ra_out)
{
	double p = X.Ra_p[j], sd = X.Ra_sd[j];
	double Ra_tab[256];
	for (int g = 0; g < 256; g++) Ra_tab[g] = 0.0;
	for (int g = 0; g < 3; g++) Ra_tab[g] = stdValue(g, p, sd);
	for (uint32_t r = 0; r < X.N_n; r++) {
		int32_t N_i = X.Na_idx[r];
		switch (X.Na_kind[r]) {
		case 0:
			Ra_out[r] = Na_g ? Ra_tab[Na_g[N_i]] : stdValue(X.Fa_dos[N_i][j], p, sd);
			break;
		case 1:
			Ra_out[r] = stdValue(X.Ra_imp[r][j], p, sd);
			break;
		default: {
			/* Mean of the children's standardised values */
			const std::vector<uint32_t>& Na_c = *X.Na_kids[r];
			double R_s = 0.0;
			for (uint32_t c : Na_c) R_s += Na_g ? Ra_tab[Na_g[c]] : stdValue(X.Fa_dos[c][j], p, sd);
			Ra_out[r] = Na_c.empty() ? 0.0 : R_s / (double)Na_c.size();
		}
		}
	}
}

/* The four values of variant j's 2-bit fields: 00 two copies of the
 * counted allele (none when swapped), 01 missing, 10 one, 11 none (two
 * when swapped) */
inline void fieldValues(const xStdTiles& X, uint32_t j, double Ra_f[4])
{
	double p = X.Ra_p[j], sd = X.Ra_sd[j];
	bool B_sw = X.Xp_pk->Ba_swap[j] != 0;
	Ra_f[0] = stdValue(B_sw ? 0 : 2, p, sd);
	Ra_f[1] = 0.0;
	Ra_f[2] = stdValue(1, p, sd);
	Ra_f[3] = stdValue(B_sw ? 2 : 0, p, sd);
}

/* Row Ra_out of variant j from the packed fields: two samples a step by a
 * table of the 16 pairs of fields (the values of stdRow, bit for bit) */
inline void stdRowPacked(const xStdTiles& X, uint32_t j, double* Ra_out)
{
	const xPackedGeno& P = *X.Xp_pk;
	double Ra_f[4];
	fieldValues(X, j, Ra_f);
	alignas(16) double Ra_pair[16][2];
	for (int f = 0; f < 16; f++) {
		Ra_pair[f][0] = Ra_f[f & 3];
		Ra_pair[f][1] = Ra_f[f >> 2];
	}
	const uint8_t* Na_b = P.Na + (size_t)j * P.N_blk;
	size_t N_full = X.N_n / 4;
	for (size_t k = 0; k < N_full; k++) {
		memcpy(Ra_out + 4 * k, Ra_pair[Na_b[k] & 15], 16);
		memcpy(Ra_out + 4 * k + 2, Ra_pair[Na_b[k] >> 4], 16);
	}
	for (uint32_t r = (uint32_t)(4 * N_full); r < X.N_n; r++) Ra_out[r] = Ra_f[(Na_b[N_full] >> (2 * (r & 3))) & 3];
}

/* Fills tile rows [s, e): runs of variants that fit one code block are
 * decoded at once */
void tileFill(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	xStdTiles& X = *(xStdTiles*)Vp;
	if (X.Xp_pk) {
		for (uint32_t t = s; t < e; t++) stdRowPacked(X, X.Na_use[X.N_t0 + t], X.Ra_tile[t]);
		return;
	}
	cVariantBlock* Cp_b = X.Fa_dos ? NULL : X.Cpa_blk[N_thr];
	const uint32_t* Na_u = X.Na_use.data() + X.N_t0;
	for (uint32_t t = s; t < e;) {
		uint32_t N_v0 = Na_u[t], t1 = t + 1;
		if (Cp_b) {
			while (t1 < e && Na_u[t1] - N_v0 < Cp_b->capacity()) t1++;
			Cp_b->load(N_v0, Na_u[t1 - 1] - N_v0 + 1);
		} else
			t1 = e;
		for (; t < t1; t++) stdRow(X, Na_u[t], Cp_b ? Cp_b->codes(Na_u[t] - N_v0) : NULL, X.Ra_tile[t]);
	}
}

} // namespace

void xStdTiles::select(uint32_t N_tile)
{
	N_t0 = N_tile * N_cap;
	N_tn = std::min<uint32_t>(N_cap, (uint32_t)Na_use.size() - N_t0);
}

void xStdTiles::load(uint32_t N_tile)
{
	select(N_tile);
	runRanges(N_tn, tileFill, this);
}

namespace {

/* Row of the lower triangle where a thread's share u of n starts: equal
 * areas, so the threads do equal work */
inline uint32_t triRow(uint32_t u, uint32_t n)
{
	if (u >= n) return n;
	return (uint32_t)llround((double)n * sqrt((double)u / (double)n));
}

/* The lower triangle of R += T' T for the rows of a thread's share */
struct xRelSum {
	xStdTiles*	Xp_t;
	double**	Ra_c;
	uint32_t	M;
};

void relProduct(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xRelSum& X = *(xRelSum*)Vp;
	uint32_t n = X.Xp_t->N_n, i0 = triRow(s, n), i1 = triRow(e, n);
	if (i0 >= i1 || !X.Xp_t->N_tn) return;
	xGemmArg A = { X.Xp_t->Ra_tile, 't', X.Xp_t->Ra_tile, 'n', n, n, X.Xp_t->N_tn, X.Ra_c, true };
	gemmRows(A, i0, i1);
}

/* Sums to means, and the upper triangle mirrored, for the rows of a
 * thread's share (each writes its own lower rows and their mirror cells,
 * which no other share touches) */
void relMean(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xRelSum& X = *(xRelSum*)Vp;
	uint32_t n = X.Xp_t->N_n, i0 = triRow(s, n), i1 = triRow(e, n);
	for (uint32_t i = i0; i < i1; i++)
		for (uint32_t j = 0; j <= i; j++) {
			double R_v = X.M ? X.Ra_c[i][j] / (double)X.M : 0.0;
			X.Ra_c[i][j] = R_v;
			X.Ra_c[j][i] = R_v;
		}
}

/* Products with R = T' T / M without R: out = T' (T V) / M */
struct xRelOp {
	xStdTiles*	Xp_t;
	double**	Ra_y;		/* N_cap rows of N_ycol values: T V of a tile */
	uint32_t	N_ycol;
	uint32_t	M;
	cPcaAnalysisV2*	Cp_pca;	/* makes R for the exact decomposition */
	/* The current product */
	double**	Ra_in;
	double**	Ra_out;
	uint32_t	N_c;
	xGemmArg	X_y, X_z;
	const double*	Ra_vPack;	/* V packed once for every tile */
	/* Straight from the packed genotypes: T V of every usable variant */
	double**	Ra_yAll;
	double**	Ra_outPad;	/* T' Y with the padded columns */
	uint32_t	N_yAllCol;
};

/* The blocks an operator made for its products */
void relOpRelease(xRelOp& X)
{
	if (X.Ra_y) deallocMatrix(X.Ra_y, X.Xp_t->N_cap, (void*)1);
	if (X.Ra_yAll) deallocMatrix(X.Ra_yAll, X.M, (void*)1);
	if (X.Ra_outPad) deallocMatrix(X.Ra_outPad, X.Xp_t->N_n, (void*)1);
	X.Ra_y = X.Ra_yAll = X.Ra_outPad = NULL;
	X.N_yAllCol = 0;
}

void relOpClear(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xRelOp& X = *(xRelOp*)Vp;
	for (uint32_t i = s; i < e; i++) memset(X.Ra_out[i], 0, sizeof(double) * X.N_c);
}

/* The tile rows [s, e), then their rows of T V (one pool job: a thread
 * multiplies the rows it has just filled) */
void relOpTV(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	xRelOp& X = *(xRelOp*)Vp;
	tileFill(N_thr, s, e, X.Xp_t);
	for (uint32_t t = s; t < e; t++) memset(X.Ra_y[t], 0, sizeof(double) * X.N_c);
	gemmRowsPacked(X.X_y, s, e, X.Ra_vPack);
}

void relOpTtY(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	gemmRows(((xRelOp*)Vp)->X_z, s, e);
}

void relOpScale(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xRelOp& X = *(xRelOp*)Vp;
	double R_m = (double)X.M;
	for (uint32_t i = s; i < e; i++)
		for (uint32_t c = 0; c < X.N_c; c++) X.Ra_out[i][c] /= R_m;
}

/*
 * Products with T straight from the packed genotypes, by tables of bytes.
 * A byte holds four 2-bit fields, so a sum over its four items takes one
 * of 256 rows of values: a table of 256 rows per quad of items, built once
 * by each thread (from the 16 rows of each of its two pairs: row c is the
 * low pair's row c & 15 plus the high pair's row c >> 4), turns the sum of
 * a row of C over every item into one row addition per quad.
 *  - T V: row j of C is variant j, the items are the samples, read from
 *    the packed genotypes as they are (variant by variant).  The tables
 *    hold sums of the rows of V weighted by the allele count of each field
 *    (2, 0, 1, 0 for 00, missing, 10, 11), the same for every variant; the
 *    count's sign, the centring and the scale of variant j then apply to
 *    that sum: (A - 2p S) / sd, or ((2 - 2p) S - A) / sd where the counted
 *    allele is the other one, S the sum of V over the samples with a call.
 *  - T' Y: row i of C is sample i, the items are the usable variants, read
 *    from the fields transposed sample by sample.  The tables hold the
 *    standardised values of each field times the variant's row of Y.
 * Every row of C is one running sum over the quads in order (each quad's
 * row a fixed sum of its four items), so the bits do not depend on the
 * threads or the blocking; they are not those of the tiles' products.
 */

/* Columns of C padded to whole vectors of four */
inline uint32_t padCols(uint32_t N_c)
{
	return (N_c + 3) & ~3u;
}

/* Bytes of a row in a block of the re-laid fields: 32 quads of items */
const uint32_t PCA_SEG = 32;

/* Columns of C a table holds at most (the widest row sums' kernel) */
const uint32_t PCA_SLICE = 32;

/* Bytes for the tables of a block: a third of the second-level cache */
size_t l2Budget()
{
	static const size_t N_b = [] {
		long N = sysconf(_SC_LEVEL2_CACHE_SIZE);
		if (N < ((long)256 << 10) || N > ((long)64 << 20)) N = (long)512 << 10;
		return (size_t)N / 3;
	}();
	return N_b;
}

/* The re-laid fields, and which variants have a missing call */
struct xLayJob {
	xStdTiles*	Xp_t;
};

/* Na_vs: the variant rows cut into the blocks */
void layVariants(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xStdTiles& X = *((xLayJob*)Vp)->Xp_t;
	const xPackedGeno& P = *X.Xp_pk;
	size_t M = X.Na_use.size();
	for (uint32_t u = s; u < e; u++) {
		const uint8_t* Na_b = P.Na + (size_t)X.Na_use[u] * P.N_blk;
		for (size_t b = 0, o = 0; o < P.N_blk; b++, o += PCA_SEG) {
			uint8_t* Na_d = X.Na_vs + (b * M + u) * PCA_SEG;
			size_t N_n = std::min<size_t>(PCA_SEG, P.N_blk - o);
			memcpy(Na_d, Na_b + o, N_n);
			if (N_n < PCA_SEG) memset(Na_d + N_n, 0, PCA_SEG - N_n);
		}
		uint32_t Na_cnt[4];
		packedVariantCounts(P, NULL, X.Na_use[u], X.Na_use[u] + 1, Na_cnt);
		X.Ba_miss[u] = Na_cnt[3] != 0;
	}
}

/* Na_sv: the fields transposed, 256 samples x 32 groups of four variants
 * (one block's bytes) at a time */
void laySamples(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xStdTiles& X = *((xLayJob*)Vp)->Xp_t;
	const xPackedGeno& P = *X.Xp_pk;
	uint32_t M = (uint32_t)X.Na_use.size(), n = X.N_n;
	uint32_t N_grp = (M + 3) / 4, N_blk = (N_grp + PCA_SEG - 1) / PCA_SEG;
	const uint32_t N_sb = 256;
	uint32_t s0 = s * N_sb, s1 = std::min<uint32_t>(n, e * N_sb);
	for (uint32_t i0 = s0; i0 < s1; i0 += N_sb) {
		uint32_t i1 = std::min(s1, i0 + N_sb);
		for (uint32_t b = 0; b < N_blk; b++) {
			uint8_t* Na_blk = X.Na_sv + (size_t)b * n * PCA_SEG;
			for (uint32_t o = 0; o < PCA_SEG; o++) {
				uint32_t g = b * PCA_SEG + o;
				const uint8_t* Na_v[4];
				for (uint32_t k = 0; k < 4; k++) {
					uint32_t u = 4 * g + k;
					Na_v[k] = u < M ? P.Na + (size_t)X.Na_use[u] * P.N_blk : NULL;
				}
				for (uint32_t i = i0; i < i1; i++) {
					uint32_t N_b = 0, N_sh = 2 * (i & 3);
					for (uint32_t k = 0; k < 4; k++) {
						uint32_t f = Na_v[k] ? (Na_v[k][i >> 2] >> N_sh) & 3 : 1;
						N_b |= f << (2 * k);
					}
					Na_blk[(size_t)i * PCA_SEG + o] = (uint8_t)N_b;
				}
			}
		}
	}
}

/* A block of N_bytes on a 64-byte boundary (the layouts, the tables of a
 * pass); released by free */
uint8_t* layAlloc(size_t N_bytes)
{
	N_bytes = std::max<size_t>(64, N_bytes);
	void* Vp = NULL;
	if (posix_memalign(&Vp, 64, N_bytes) != 0 || !Vp)
		__halt_format("layAlloc", FAIL_MEMALLOC, (int)std::min<size_t>(INT32_MAX, N_bytes), KORVAN_SRCNAME, __LINE__);
	return (uint8_t*)Vp;
}

void prepareLayouts(xStdTiles& X)
{
	if (X.Na_vs) return;
	const xPackedGeno& P = *X.Xp_pk;
	uint32_t M = (uint32_t)X.Na_use.size();
	size_t N_vb = (P.N_blk + PCA_SEG - 1) / PCA_SEG;
	size_t N_sb = ((size_t)(M + 3) / 4 + PCA_SEG - 1) / PCA_SEG;
	X.Na_vs = layAlloc(N_vb * M * PCA_SEG);
	X.Na_sv = layAlloc(N_sb * X.N_n * PCA_SEG);
	X.Ba_miss.assign(M, 0);
	xLayJob J = { &X };
	runRanges(M, layVariants, &J);
	runRanges((X.N_n + 255) / 256, laySamples, &J);
}

/* One pass: C's rows [0, N_rows) from rows of bytes (those of row r in
 * block b at Na_lay + (b N_rows + r) PCA_SEG), N_pairs pairs of items each;
 * the pairs' tables of columns [N_c0, N_c0 + N_w) built by H_tab for
 * blocks of quads */
struct xBytePass;
typedef void (*tPairTables)(const xBytePass& X, uint32_t N_p0, uint32_t N_p1, uint32_t N_c0, uint32_t N_w,
	double* Ra_tab);

struct xBytePass {
	const xStdTiles*	Xp_t;
	uint32_t			N_rows, N_pairs, N_c, N_cp;
	const uint8_t*		Na_lay;
	double**			Ra_src;		/* the items' rows (V or Y) */
	uint32_t			N_items;
	double**			Ra_c;		/* result rows of N_cp values */
	tPairTables			H_tab;
	uint32_t			N_qb;		/* quads (bytes) per block of tables: divides PCA_SEG */
	uint32_t			N_chunk;	/* rows a thread takes at a time */
	std::atomic<uint32_t>	N_next;
	bool				B_counts;	/* T V: finish each row from its counted sum */
	const double*		Ra_tot;		/* T V: V summed over every sample */
};

/* T V: the pairs are samples 2p, 2p + 1, weighted by the allele count;
 * columns [N_c0, N_c0 + N_w) */
void countTables(const xBytePass& X, uint32_t N_p0, uint32_t N_p1, uint32_t N_c0, uint32_t N_w, double* Ra_tab)
{
	static const double Ra_cnt[4] = { 2.0, 0.0, 1.0, 0.0 };
	uint32_t N_c = X.N_c > N_c0 ? std::min(N_w, X.N_c - N_c0) : 0;
	for (uint32_t p = N_p0; p < N_p1; p++) {
		uint32_t i1 = 2 * p, i2 = i1 + 1;
		pairTable(i1 < X.N_items ? X.Ra_src[i1] + N_c0 : NULL, Ra_cnt,
			i2 < X.N_items ? X.Ra_src[i2] + N_c0 : NULL, Ra_cnt, N_c, N_w, Ra_tab + (size_t)(p - N_p0) * 16 * N_w);
	}
}

/* T' Y: the pairs are usable variants 2p, 2p + 1, by their field values;
 * columns [N_c0, N_c0 + N_w) */
void valueTables(const xBytePass& X, uint32_t N_p0, uint32_t N_p1, uint32_t N_c0, uint32_t N_w, double* Ra_tab)
{
	const xStdTiles& T = *X.Xp_t;
	for (uint32_t p = N_p0; p < N_p1; p++) {
		uint32_t u1 = 2 * p, u2 = u1 + 1;
		double Ra_v1[4] = { 0, 0, 0, 0 }, Ra_v2[4] = { 0, 0, 0, 0 };
		if (u1 < X.N_items) fieldValues(T, T.Na_use[u1], Ra_v1);
		if (u2 < X.N_items) fieldValues(T, T.Na_use[u2], Ra_v2);
		pairTable(u1 < X.N_items ? X.Ra_src[u1] + N_c0 : NULL, Ra_v1, u2 < X.N_items ? X.Ra_src[u2] + N_c0 : NULL,
			Ra_v2, N_w, N_w, Ra_tab + (size_t)(p - N_p0) * 16 * N_w);
	}
}

/* T V's row j from its counted sum A (in place): the sum S of V over the
 * samples with a call is the total less the samples without one */
void countsToRow(const xBytePass& X, uint32_t u, double* Ra_row, double* Ra_miss)
{
	const xStdTiles& T = *X.Xp_t;
	const xPackedGeno& P = *T.Xp_pk;
	uint32_t j = T.Na_use[u];
	double p = T.Ra_p[j], sd = T.Ra_sd[j];
	if (!(sd > 0.0)) {
		for (uint32_t c = 0; c < X.N_cp; c++) Ra_row[c] = 0.0;
		return;
	}
	for (uint32_t c = 0; c < X.N_c; c++) Ra_miss[c] = 0.0;
	if (T.Ba_miss[u]) {
		const uint8_t* Na_b = P.Na + (size_t)j * P.N_blk;
		for (uint32_t i = 0; i < T.N_n; i++)
			if (((Na_b[i >> 2] >> (2 * (i & 3))) & 3) == 1)
				for (uint32_t c = 0; c < X.N_c; c++) Ra_miss[c] += X.Ra_src[i][c];
	}
	bool B_sw = P.Ba_swap[j] != 0;
	for (uint32_t c = 0; c < X.N_c; c++) {
		double S = X.Ra_tot[c] - Ra_miss[c];
		Ra_row[c] = B_sw ? ((2.0 - 2.0 * p) * S - Ra_row[c]) / sd : (Ra_row[c] - 2.0 * p * S) / sd;
	}
	for (uint32_t c = X.N_c; c < X.N_cp; c++) Ra_row[c] = 0.0;
}

void bytePassRun(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr; (void)s; (void)e;
	xBytePass& X = *(xBytePass*)Vp;
	uint32_t N_wMax = std::min(PCA_SLICE, X.N_cp);
	/* the quads' tables of a block, their pairs' tables and a table of zeros
	 * for a pair past the last */
	size_t N_tab = (size_t)X.N_qb * 256 * N_wMax, N_pair = (size_t)2 * X.N_qb * 16 * N_wMax;
	size_t N_all = N_tab + N_pair + 16 * N_wMax + X.N_cp;
	double* Ra_tab = (double*)layAlloc(sizeof(double) * N_all);
	double* Ra_pair = Ra_tab + N_tab;
	double* Ra_zero = Ra_pair + N_pair;
	double* Ra_miss = Ra_zero + 16 * N_wMax;
	memset(Ra_zero, 0, sizeof(double) * 16 * N_wMax);
	uint32_t N_quads = (X.N_pairs + 1) / 2;
	for (;;) {
		uint32_t r0 = X.N_next.fetch_add(1, std::memory_order_relaxed) * X.N_chunk;
		if (r0 >= X.N_rows) break;
		uint32_t r1 = std::min(X.N_rows, r0 + X.N_chunk);
		for (uint32_t r = r0; r < r1; r++) memset(X.Ra_c[r], 0, sizeof(double) * X.N_cp);
		for (uint32_t q0 = 0; q0 < N_quads; q0 += X.N_qb) {
			uint32_t q1 = std::min(N_quads, q0 + X.N_qb);
			uint32_t p0 = 2 * q0, p1 = std::min(X.N_pairs, 2 * q1);
			const uint8_t* Na_seg = X.Na_lay + ((size_t)(q0 / PCA_SEG) * X.N_rows + r0) * PCA_SEG + q0 % PCA_SEG;
			for (uint32_t c0 = 0; c0 < X.N_cp; c0 += PCA_SLICE) {
				uint32_t N_w = std::min(PCA_SLICE, X.N_cp - c0);
				X.H_tab(X, p0, p1, c0, N_w, Ra_pair);
				for (uint32_t q = q0; q < q1; q++) {
					uint32_t p = 2 * q - p0;
					const double* Ra_hi = 2 * q + 1 < p1 ? Ra_pair + (size_t)(p + 1) * 16 * N_w : Ra_zero;
					byteTable(Ra_pair + (size_t)p * 16 * N_w, Ra_hi, N_w, Ra_tab + (size_t)(q - q0) * 256 * N_w);
				}
				byteSumRows(Na_seg, PCA_SEG, r1 - r0, q1 - q0, Ra_tab, N_w, X.Ra_c + r0, c0);
			}
		}
		if (X.B_counts)
			for (uint32_t r = r0; r < r1; r++) countsToRow(X, r, X.Ra_c[r], Ra_miss);
	}
	free(Ra_tab);
}

void bytePass(xBytePass& X)
{
	/* The tables of a block within about a third of the second-level cache
	 * (the rows of C pass beside them), a block of the layout or a part of
	 * it */
	uint32_t N_w = std::min(PCA_SLICE, X.N_cp);
	X.N_qb = PCA_SEG;
	while (X.N_qb > 1 && (size_t)X.N_qb * 256 * N_w * sizeof(double) > l2Budget()) X.N_qb /= 2;
	int N_thr = std::max(1, WORKER()->getThreadCount());
	/* A chunk per thread: each chunk builds every table of the pass once */
	X.N_chunk = std::max<uint32_t>(64, X.N_rows / (uint32_t)N_thr + 1);
	X.N_next.store(0);
	runRanges((uint32_t)N_thr, bytePassRun, &X);
}

/* out = T' (T V) / M from the packed genotypes */
struct xScaleOut {
	double**	Ra_from;
	double**	Ra_to;
	uint32_t	N_c;
	double		R_m;
};

void relOpApplyCodes(xRelOp& X, double** Ra_in, double** Ra_out, uint32_t N_c)
{
	xStdTiles& T = *X.Xp_t;
	uint32_t n = T.N_n, M = (uint32_t)T.Na_use.size();
	if (!M) {
		for (uint32_t i = 0; i < n; i++) memset(Ra_out[i], 0, sizeof(double) * N_c);
		return;
	}
	prepareLayouts(T);
	uint32_t N_cp = padCols(N_c);
	if (N_cp > X.N_yAllCol) {
		relOpRelease(X);
		X.N_yAllCol = N_cp;
		X.Ra_yAll = _sseEmptyMatrix(M, N_cp);
		X.Ra_outPad = _sseEmptyMatrix(n, N_cp);
	}
	/* V summed over every sample, in sample order */
	std::vector<double> Ra_tot(N_c, 0.0);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t c = 0; c < N_c; c++) Ra_tot[c] += Ra_in[i][c];
	xBytePass X_y;
	X_y.Xp_t = &T; X_y.N_rows = M; X_y.N_pairs = (n + 1) / 2; X_y.N_c = N_c; X_y.N_cp = N_cp;
	X_y.Na_lay = T.Na_vs;
	X_y.Ra_src = Ra_in; X_y.N_items = n; X_y.Ra_c = X.Ra_yAll; X_y.H_tab = countTables;
	X_y.B_counts = true; X_y.Ra_tot = Ra_tot.data();
	bytePass(X_y);
	xBytePass X_z;
	X_z.Xp_t = &T; X_z.N_rows = n; X_z.N_pairs = (M + 1) / 2; X_z.N_c = N_c; X_z.N_cp = N_cp;
	X_z.Na_lay = T.Na_sv;
	X_z.Ra_src = X.Ra_yAll; X_z.N_items = M; X_z.Ra_c = X.Ra_outPad; X_z.H_tab = valueTables;
	X_z.B_counts = false; X_z.Ra_tot = NULL;
	bytePass(X_z);
	/* The real columns, divided by M as relOpScale does */
	xScaleOut X_s = { X.Ra_outPad, Ra_out, N_c, (double)X.M };
	runRanges(n, [](int, uint32_t s, uint32_t e, void* Vp) {
		xScaleOut& S = *(xScaleOut*)Vp;
		for (uint32_t i = s; i < e; i++)
			for (uint32_t c = 0; c < S.N_c; c++) S.Ra_to[i][c] = S.Ra_from[i][c] / S.R_m;
	}, &X_s);
}

/* Every sum is one running sum in a fixed order (over the samples for
 * T V, over the variants for T' Y), whatever the split between threads or
 * the tile size */
void relOpApply(void* Vp, double** Ra_in, double** Ra_out, uint32_t N_c)
{
	xRelOp& X = *(xRelOp*)Vp;
	xStdTiles& T = *X.Xp_t;
	uint32_t n = T.N_n;
	if (T.Xp_pk) {
		relOpApplyCodes(X, Ra_in, Ra_out, N_c);
		return;
	}
	if (N_c > X.N_ycol) {
		if (X.Ra_y) deallocMatrix(X.Ra_y, T.N_cap, (void*)1);
		X.N_ycol = N_c;
		X.Ra_y = _sseEmptyMatrix(T.N_cap, N_c);
	}
	X.Ra_in = Ra_in;
	X.Ra_out = Ra_out;
	X.N_c = N_c;
	runRanges(n, relOpClear, &X);
	X.X_y = { T.Ra_tile, 'n', Ra_in, 'n', T.N_cap, N_c, n, X.Ra_y, false };
	double* Ra_pack = gemmPackedAlloc(X.X_y);
	gemmPackB(X.X_y, 0, gemmPanelsB(X.X_y), Ra_pack);
	X.Ra_vPack = Ra_pack;
	for (uint32_t N_tile = 0; N_tile < T.tiles(); N_tile++) {
		T.select(N_tile);
		X.X_y.N_m = T.N_tn;
		runRanges(T.N_tn, relOpTV, &X);
		X.X_z = { T.Ra_tile, 't', X.Ra_y, 'n', n, N_c, T.N_tn, Ra_out, false };
		runRanges(n, relOpTtY, &X);
	}
	free(Ra_pack);
	runRanges(n, relOpScale, &X);
}

double** relOpFull(void* Vp)
{
	return ((xRelOp*)Vp)->Cp_pca->relatedness();
}

/* Sum of squares of each tile row, in sample order */
struct xSqJob {
	xStdTiles*	Xp_t;
	double*		Ra_ss;		/* one per usable variant */
};

void tileSquares(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	xSqJob& X = *(xSqJob*)Vp;
	tileFill(N_thr, s, e, X.Xp_t);
	for (uint32_t t = s; t < e; t++) {
		const double* Ra_r = X.Xp_t->Ra_tile[t];
		X.Ra_ss[X.Xp_t->N_t0 + t] = dot8(Ra_r, Ra_r, X.Xp_t->N_n);
	}
}

/* The same from the packed genotypes, a row at a time in a buffer of the
 * thread's own */
void packedSquares(int N_thr, uint32_t s, uint32_t e, void* Vp)
{
	(void)N_thr;
	xSqJob& X = *(xSqJob*)Vp;
	const xStdTiles& T = *X.Xp_t;
	double* Ra_r = _sseVector((uint32_t)(((size_t)T.N_n + 7) & ~(size_t)7));
	for (uint32_t t = s; t < e; t++) {
		stdRowPacked(T, T.Na_use[t], Ra_r);
		X.Ra_ss[t] = dot8(Ra_r, Ra_r, T.N_n);
	}
	free(Ra_r);
}

} // namespace

uint32_t cPcaAnalysisV2::_usableVariants()
{
	uint32_t N_v = Cp_IO->sizeVariant();
	const uint8_t* Ba_mark = Cp_anaPPP->getPPPmaskByte();
	if (!Ba_mark || !Cp_anaPPP->getPPP() || !Cp_anaPPP->getPPPsqrt())
		__halt("cPcaAnalysisV2", "SYSERR: Standardised genotypes need the founder allele frequencies");
	Na_use.clear();
	for (uint32_t j = 0; j < N_v; j++) if (Ba_mark[j]) Na_use.push_back(j);
	uint32_t M = (uint32_t)Na_use.size();
	Cp_anaPPP->noteVariantUse("cPcaAnalysisV2", "The PCA's relatedness matrix", N_v);
	if (!M && !OPT_ENABLED(kinship)) {
		/* Every later reader of --indep sees it (indepInEffect) */
		setIndepImplied("no variant can enter the empirical relatedness matrix (it takes the autosomal variants whose MAF lies in the range of --cormaf)");
	}
	if (M < 10000) {
		if (OPT_ENABLED(ibs))
			LOGwarn("cPcaAnalysisV2", "Too small number of variants will be incorporated to IBS estimation, it is recommended to extend the range of --cormaf (%d variants included)\n", (int)M);
		else if (!OPT_ENABLED(kinship))
			LOGwarn("cPcaAnalysisV2", "Too small number of variants will be incorporated to empirical correlation estimation, it is recommended to extend the range of --cormaf (%d variants included)\n", (int)M);
	}
	return M;
}

void cPcaAnalysisV2::_initTiles(xStdTiles& X, uint32_t N_cap, bool B_tile)
{
	X.N_n = N_pca;
	X.Ra_p = Cp_anaPPP->getPPP();
	X.Ra_sd = Cp_anaPPP->getPPPsqrt();
	/* Genotype calls (a matrix or packed) are read through variant blocks;
	 * asking for the matrix itself would make it out of packed ones */
	bool B_calls = Cp_IO->hasGenotypes();
	X.Fa_dos = B_calls ? NULL : Cp_IO->getDosage();
	if (!B_calls && !X.Fa_dos) __halt("cPcaAnalysisV2", "SYSERR: The dataset holds no genotypes");
	for (xPcaRow& X_r : Xa_rows) {
		X.Na_kind.push_back(X_r.N_kind == ROW_DATA ? 0 : X_r.N_kind == ROW_IMPUTED ? 1 : 2);
		X.Na_idx.push_back(X_r.N_idx);
		X.Ra_imp.push_back(X_r.Ra_imp);
		X.Na_kids.push_back(&X_r.Na_kidIdx);
	}
	X.N_cap = std::max<uint32_t>(1, N_cap);
	const xPackedGeno* Xp_pk = B_calls ? Cp_IO->getPacked() : NULL;
	bool B_same = Xp_pk && Xp_pk->N_samp == N_pca && Xp_pk->N_vrt == Cp_IO->sizeVariant();
	for (uint32_t r = 0; B_same && r < N_pca; r++)
		B_same = Xa_rows[r].N_kind == ROW_DATA && Xa_rows[r].N_idx == (int32_t)r;
	/* Products straight from the packed genotypes need no tile */
	if (B_tile || !B_same) X.Ra_tile = _sseEmptyMatrix(X.N_cap, (uint32_t)(((size_t)N_pca + 7) & ~(size_t)7));
	if (B_same) {
		/* read under the tiles: the store is not released */
		X.Xp_pk = Xp_pk;
		Xp_pk->N_users.fetch_add(1);
	}
	else if (B_calls) {
		int N_thr = std::max(1, WORKER()->getThreadCount());
		for (int i = 0; i < N_thr; i++) X.Cpa_blk.push_back(new cVariantBlock(Cp_IO, PCA_THRBLOCK));
	}
}

double** cPcaAnalysisV2::relatedness()
{
	if (Ra_rel) return Ra_rel;
	xStdTiles X;
	X.Na_use = Na_use;
	uint32_t M = (uint32_t)Na_use.size();
	uint32_t n = N_pca;
	_initTiles(X, std::max<uint32_t>(64, std::min<uint32_t>(1024, blockSizeFor(n, 8))));
	xRelSum X_s = { &X, emptyMatrixOnPool(n, n), M };
	cProgress C_prog("cPcaAnalysisV2", "variants", M);
	for (uint32_t N_tile = 0; N_tile < X.tiles(); N_tile++) {
		X.load(N_tile);
		runRanges(n, relProduct, &X_s);
		C_prog.set(X.N_t0 + X.N_tn);
	}
	runRanges(n, relMean, &X_s);
	Ra_rel = X_s.Ra_c;
	return Ra_rel;
}

/*
 * Scores of every sample
 */

void cPcaAnalysisV2::_fill(double** Ra_sc, double** Ra_mds, uint32_t N_k)
{
	typedef std::vector<double> vRow;
	/* Scores by sample: rows of samples with data and scratch rows of
	 * samples without, each a pair (PC, MDS) */
	std::map<const xSample*, std::pair<vRow, vRow>> Xm_sc;
	auto X_row = [&](uint32_t j) {
		return std::make_pair(vRow(Ra_sc[j], Ra_sc[j] + N_k), vRow(Ra_mds[j], Ra_mds[j] + N_k));
	};
	/* A virtual sample with one parent in the data stands for the other one:
	 * its scores are 2 v - p once that parent has scores p */
	struct xDefer { const xSample* Xp_absent; const xSample* Xp_known; uint32_t N_row; };
	std::vector<xDefer> Xa_defer;
	uint32_t N_filled = 0;
	for (uint32_t j = 0; j < N_pca; j++) {
		xPcaRow& X_r = Xa_rows[j];
		if (X_r.N_kind != ROW_VIRTUAL) {
			Xm_sc[X_r.Xp_samp] = X_row(j);
			if (hasData(X_r.Xp_samp)) N_filled++;
			if (OPT_ENABLED(verbose))
				__notice(0, "_stepFullPCmatrix", "%s [%d->%d] filled\n", X_r.Xp_samp->S_IID.c_str(), (int)j,
					(int)X_r.Xp_samp->N_idx);
			continue;
		}
		bool B_pat = hasData(X_r.Xp_pat), B_mat = hasData(X_r.Xp_mat);
		if (!B_pat && !B_mat) {
			for (xSample* Xp_c : X_r.Xa_kids) {
				Xm_sc[Xp_c] = X_row(j);
				if (hasData(Xp_c)) N_filled++;
			}
		} else
			Xa_defer.push_back({ B_mat ? X_r.Xp_pat : X_r.Xp_mat, B_mat ? X_r.Xp_mat : X_r.Xp_pat, j });
	}
	__notice(1, "_stepFullPCmatrix", "Initial filling status [%d filled]\n", (int)N_filled);

	/* Passes down the pedigree: a sample gets the mean of its parents' scores */
	std::map<std::string, xSample>& Xm_reg = Cp_IO->getSampleReg();
	for (int N_pass = 1;; N_pass++) {
		uint32_t N_new = 0;
		bool B_any = false;
		for (xDefer& X_d : Xa_defer) {
			if (!X_d.Xp_absent || Xm_sc.count(X_d.Xp_absent)) continue;
			auto X_k = Xm_sc.find(X_d.Xp_known);
			if (X_k == Xm_sc.end()) continue;
			std::pair<vRow, vRow> X_v = X_row(X_d.N_row);
			for (uint32_t c = 0; c < N_k; c++) {
				X_v.first[c] = 2.0 * X_v.first[c] - X_k->second.first[c];
				X_v.second[c] = 2.0 * X_v.second[c] - X_k->second.second[c];
			}
			Xm_sc[X_d.Xp_absent] = X_v;
			B_any = true;
		}
		std::vector<const xSample*> Xa_new;
		for (auto& X_e : Xm_reg) {
			const xSample* Xp = &X_e.second;
			if (!Xp->Xp_pat || !Xp->Xp_mat || Xm_sc.count(Xp)) continue;
			auto X_f = Xm_sc.find(Xp->Xp_pat), X_m = Xm_sc.find(Xp->Xp_mat);
			if (X_f == Xm_sc.end() || X_m == Xm_sc.end()) continue;
			Xa_new.push_back(Xp);
		}
		/* Parents first, then their children in the next pass */
		for (const xSample* Xp : Xa_new) {
			const std::pair<vRow, vRow>& F = Xm_sc[Xp->Xp_pat];
			const std::pair<vRow, vRow>& Mo = Xm_sc[Xp->Xp_mat];
			std::pair<vRow, vRow> X_v{ vRow(N_k), vRow(N_k) };
			for (uint32_t c = 0; c < N_k; c++) {
				X_v.first[c] = (F.first[c] + Mo.first[c]) / 2.0;
				X_v.second[c] = (F.second[c] + Mo.second[c]) / 2.0;
			}
			Xm_sc[Xp] = X_v;
			if (OPT_ENABLED(verbose))
				__notice(0, "_stepFullPCmatrix", " > %s filled [at %d]\n", Xp->S_IID.c_str(), (int)Xp->N_idx);
			if (hasData(Xp)) N_new++;
		}
		if (Xa_new.empty() && !B_any) break;
		__notice(1, "_stepFullPCmatrix", "Filling loop %d\n", N_pass);
		__notice(1, "_stepFullPCmatrix", "%d filled\n", (int)N_new);
	}

	/* The score rows of the samples in data order (NaN: no score) */
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (size_t i = 0; i < Xa_s.size(); i++) {
		auto X_e = Xm_sc.find(Xa_s[i]);
		for (uint32_t c = 0; c < N_k; c++) {
			Ra_sc[N_pca + i][c] = X_e == Xm_sc.end() ? KORVAN_NAN : X_e->second.first[c];
			Ra_mds[N_pca + i][c] = X_e == Xm_sc.end() ? KORVAN_NAN : X_e->second.second[c];
		}
	}
}

static void writeScores(cIO* Cp_IO, const char* S_name, const char* S_col, double** Ra_sc, uint32_t N_k,
	const char* S_desc)
{
	LOGoutput("cPcaAnalysisV2", "%s of every sample are exported to [%s.%s]\n", S_desc, outputPrefix(), S_name);
	cExporter* Cp_e = cExporter::summon(S_name);
	Cp_e->put("FID\tIID");
	for (uint32_t c = 1; c <= N_k; c++) Cp_e->fmt("\t%s%d", S_col, (int)c);
	Cp_e->put("\n");
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	for (size_t i = 0; i < Xa_s.size(); i++) {
		Cp_e->fmt("%s\t%s", Xa_s[i]->S_FIID.c_str(), Xa_s[i]->S_IID.c_str());
		for (uint32_t c = 0; c < N_k; c++) {
			if (std::isnan(Ra_sc[i][c])) Cp_e->put("\tNA");
			else Cp_e->fmt("\t%g", Ra_sc[i][c]);
		}
		Cp_e->put("\n");
	}
	delete Cp_e;
}

void cPcaAnalysisV2::run()
{
	/* Estimators the PCA rows cannot feed */
	if (OPT_ENABLED(medcor)) __halt_format("cPcaAnalysisV2", CANT_EXCL_OPT, "--pca", "--medcor");
	if (OPT_ENABLED(ktau)) __halt_format("cPcaAnalysisV2", CANT_EXCL_OPT, "--pca", "--ktau");
	int N_k = OPTION()->isAssigned("npc") ? OPT_NUMBER(npc) : 5;
	if (N_k < 1) __halt("cPcaAnalysisV2", "Invalid --npc value [%d], at least one component is needed", N_k);
	bool B_prop = OPTION()->isAssigned("proppc");
	double R_prop = B_prop ? OPT_REAL(proppc) : KORVAN_NAN;
	if (B_prop && !(R_prop > 0.0 && R_prop <= 1.0))
		__halt("cPcaAnalysisV2", "Invalid --proppc value [%g], must be a proportion in (0,1]", R_prop);

	cTimer C_t;
	C_t.start();
	__notice(1, "cPcaAnalysisV2", "[STEP1] Correlation calculation...\n");
	uint32_t n = N_pca;
	if (OPTION()->isAssigned("cor")) {
		cAnalysis* Cp_cor = getCorrelation(Cp_IO);
		cCorrAnalysis* Cp_c = dynamic_cast<cCorrAnalysis*>(Cp_cor);
		if (Cp_c && Cp_c->size() != n)
			__halt("cPcaAnalysisV2", "SYSERR : Relatedness matrix size [%d] does not match the sample size [%d]",
				(int)Cp_c->size(), (int)n);
		double** Ra_sh = getFullCorMat(Cp_cor);
		__notice(1, "cPcaAnalysisV2", "Use previously computed correlation 'as is'\n");
		/* A copy: the shared matrix is read by later analyses */
		struct xCopy { double** Ra_to; double** Ra_from; uint32_t n; } X_cp = { _sseMatrix(n, n), Ra_sh, n };
		runRanges(n, [](int, uint32_t s, uint32_t e, void* Vp) {
			xCopy& C = *(xCopy*)Vp;
			for (uint32_t i = s; i < e; i++) memcpy(C.Ra_to[i], C.Ra_from[i], sizeof(double) * C.n);
		}, &X_cp);
		Ra_rel = X_cp.Ra_to;
	}
	/* The leading components need only products with the relatedness:
	 * without --fullpca (all of them) and --verbose (which writes it) the
	 * matrix is never made */
	bool B_free = !Ra_rel && !OPT_ENABLED(fullpca) && !OPT_ENABLED(verbose);
	xStdTiles X_t;
	double R_trace = 0.0;
	if (!Ra_rel) {
		uint32_t M = _usableVariants();
		if (B_free) {
			X_t.Na_use = Na_use;
			/* Tiles of about 256 MiB: every tile is two pool jobs (each
			 * waits for its slowest thread) and a pass over the products'
			 * columns, and a tile never fits the caches anyway */
			uint32_t N_cap = (uint32_t)std::min<size_t>(2048, std::max<size_t>(64, ((size_t)256 << 20) /
				(8 * ((size_t)n + 8)) / 16 * 16));
			_initTiles(X_t, N_cap, false);
			/* The trace: the sum of squares of every variant's row */
			std::vector<double> Ra_ss(M);
			xSqJob X_sq = { &X_t, Ra_ss.data() };
			if (X_t.Xp_pk)
				runRanges(M, packedSquares, &X_sq);
			else
				for (uint32_t N_tile = 0; N_tile < X_t.tiles(); N_tile++) {
					X_t.select(N_tile);
					runRanges(X_t.N_tn, tileSquares, &X_sq);
				}
			for (double R_s : Ra_ss) R_trace += R_s;
			if (M) R_trace /= (double)M;
		} else
			relatedness();
	}
	__notice(1, "cPcaAnalysisV2", "%s taken\n", C_t.getReadable());
	if (OPT_ENABLED(verbose)) exportMatrix(cExporter::summon("fcv"), Ra_rel, n, n);

	if (!B_free)
		for (uint32_t i = 0; i < n; i++) R_trace += Ra_rel[i][i];
	if (R_trace == 0.0) {
		if (OPTION()->isAssigned("cor"))
			__halt("cPcaAnalysisV2", "Cannot proceed anymore : the relatedness matrix of [--cor %s] is zero on its "
				"diagonal, no principal component can be found in it", OPT_STRING(cor));
		uint32_t N_all = Cp_IO->sizeVariant();
		uint32_t N_nonAuto = Cp_anaPPP ? Cp_anaPPP->getExcludedNonAutoCount() : 0;
		uint32_t N_out = Cp_anaPPP ? Cp_anaPPP->getExcludedCount() - N_nonAuto : 0;
		__halt("cPcaAnalysisV2", "Cannot proceed anymore : the relatedness matrix of the PCA is zero, no variant "
			"entered it: of the [%u] variants, [%u] are on the sex chromosomes or the mitochondria, which the "
			"matrix never uses, and [%u] have a MAF outside the range of --cormaf; the PCA needs autosomal "
			"variants (or a matrix given with --cor)", N_all, N_nonAuto, N_out);
	}
	if ((uint32_t)N_k > n) {
		__notice(1, "cPcaAnalysisV2", "# of PC adjusted from %d to %d by # of pca-included sample size\n", N_k, (int)n);
		N_k = (int)n;
	}

	/* Eigenpairs: k unit eigenvectors as rows, their eigenvalues */
	double** Ra_ev = NULL;
	std::vector<double> Ra_eval(n, 0.0);
	C_t.start();
	if (OPT_ENABLED(fullpca)) {
		double** Ra_low = _sseSymMat(n);
		for (uint32_t i = 0; i < n; i++) memcpy(Ra_low[i], Ra_rel[i], sizeof(double) * (i + 1));
		double** Ra_V = NULL;
		double* Ra_e = EIGENDECOMPOSITION(Ra_low, (int)n, &Ra_V, 0, 0);
		deallocMatrix(Ra_low, n, (void*)1);
		if (OPT_ENABLED(verbose)) {
			cExporter* Cp_e = cExporter::summon("pp2");
			Cp_e->put("IDX\tEIGENVALUE\n");
			for (uint32_t i = 0; i < n; i++) Cp_e->fmt("%d\t%g\n", (int)i + 1, Ra_e[i]);
			delete Cp_e;
		}
		if (B_prop) {
			/* As few components as reach the proportion of the trace */
			double R_s = 0.0;
			N_k = 0;
			while ((uint32_t)N_k < n && R_s < R_prop * R_trace) R_s += Ra_e[N_k++];
			if (!N_k) N_k = 1;
		}
		double R_pct = 0.0;
		for (int c = 0; c < N_k; c++) {
			Ra_eval[c] = Ra_e[c];
			R_pct += 100.0 * Ra_e[c] / R_trace;
		}
		__notice(1, "cPcaAnalysisV2", "[%d] PCs explained [%g%%] of entire variance (full decomposition)\n", N_k, R_pct);
		Ra_ev = new double*[N_k];
		for (int c = 0; c < N_k; c++) Ra_ev[c] = _sseVector(n, Ra_V[c]);
		deallocMatrix(Ra_V, n, (void*)1);
		free(Ra_e);
	} else {
		int N_ask = B_prop ? -1 : N_k;
		xRelOp X_op = { &X_t, NULL, 0, (uint32_t)X_t.Na_use.size(), this, NULL, NULL, 0, {}, {}, NULL, NULL, NULL, 0 };
		xSymOp X_sym = { relOpApply, relOpFull, &X_op };
		if (B_free)
			Ra_ev = powerMethodOp(X_sym, Ra_eval.data(), n, N_ask, 1e-4, R_trace,
				B_prop ? 100.0 * R_prop : KORVAN_NAN);
		else
			Ra_ev = powerMethod(Ra_rel, Ra_eval.data(), n, N_ask, 1e-4, R_trace, B_prop ? 100.0 * R_prop : KORVAN_NAN);
		relOpRelease(X_op);
		N_k = N_ask;
		if (OPT_ENABLED(verbose)) exportMatrix(cExporter::summon("fev"), Ra_ev, (uint32_t)N_k, n);
	}
	__notice(1, "cPcaAnalysisV2", "%s taken\n", C_t.getReadable());
	uint32_t k = (uint32_t)N_k;

	/* Scores R v of the PCA rows, then (rows n..) of every sample */
	C_t.start();
	__notice(1, "cPcaAnalysisV2", "[STEP6] PC score calculation...\n");
	uint32_t N_s = Cp_IO->sizeSample();
	double** Ra_sc = _sseEmptyMatrix(n + N_s, k ? k : 1);
	double** Ra_mds = _sseEmptyMatrix(n + N_s, k ? k : 1);
	if (Ra_rel) {
		struct xJob { double** R; double** V; double** S; uint32_t n, k; } X_j = { Ra_rel, Ra_ev, Ra_sc, n, k };
		runRanges(n, [](int, uint32_t s, uint32_t e, void* Vp) {
			xJob& J = *(xJob*)Vp;
			for (uint32_t i = s; i < e; i++)
				for (uint32_t c = 0; c < J.k; c++) J.S[i][c] = dot8(J.R[i], J.V[c], J.n);
		}, &X_j);
	} else if (k) {
		/* R V by the tiles, the eigenvectors as columns */
		double** Ra_vt = _sseMatrix(n, k);
		for (uint32_t i = 0; i < n; i++)
			for (uint32_t c = 0; c < k; c++) Ra_vt[i][c] = Ra_ev[c][i];
		xRelOp X_op = { &X_t, NULL, 0, (uint32_t)X_t.Na_use.size(), this, NULL, NULL, 0, {}, {}, NULL, NULL, NULL, 0 };
		relOpApply(&X_op, Ra_vt, Ra_sc, k);
		relOpRelease(X_op);
		deallocMatrix(Ra_vt, n, (void*)1);
	}
	/* Principal coordinates of the relatedness as a Gram matrix */
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t c = 0; c < k; c++)
			Ra_mds[i][c] = sqrt(Ra_eval[c] > 0.0 ? Ra_eval[c] : 0.0) * Ra_ev[c][i];
	__notice(1, "cPcaAnalysisV2", "%s taken\n", C_t.getReadable());
	if (OPT_ENABLED(verbose)) {
		__notice(1, "cPcaAnalysisV2", "Export PC score by --verbose\n");
		cExporter* Cp_e = cExporter::summon("pca");
		Cp_e->put("FID\tIID");
		for (uint32_t c = 1; c <= k; c++) Cp_e->fmt("\tPC%d", (int)c);
		Cp_e->put("\n");
		for (uint32_t i = 0; i < n; i++) {
			Cp_e->fmt("%s\t%s", Sa_FID[i].c_str(), Sa_IID[i].c_str());
			for (uint32_t c = 0; c < k; c++) Cp_e->fmt("\t%g", Ra_sc[i][c]);
			Cp_e->put("\n");
		}
		delete Cp_e;
	}

	_fill(Ra_sc, Ra_mds, k);
	writeScores(Cp_IO, "pca.res", "PC", Ra_sc + n, k, "Principal component scores");
	if (OPT_ENABLED(mds)) writeScores(Cp_IO, "mds.res", "MDS", Ra_mds + n, k, "Multidimensional scaling coordinates");

	/* --pc2cov: the scores become covariates PC1..PCk, missing where a
	 * sample has none */
	if (OPT_ENABLED(pc2cov)) {
		std::vector<std::string> Sa_names;
		std::vector<double*> Ra_rows;
		for (uint32_t c = 0; c < k; c++) {
			char S_n[32];
			snprintf(S_n, sizeof(S_n), "PC%d", (int)c + 1);
			Sa_names.push_back(S_n);
			double* Ra_r = _sseVector(N_s ? N_s : 1);
			for (uint32_t i = 0; i < N_s; i++)
				Ra_r[i] = std::isnan(Ra_sc[n + i][c]) ? KORVAN_NA_REAL : Ra_sc[n + i][c];
			Ra_rows.push_back(Ra_r);
		}
		Cp_IO->appendCovariates(Sa_names, Ra_rows);
	}
	deallocMatrix(Ra_sc, n + N_s, (void*)1);
	deallocMatrix(Ra_mds, n + N_s, (void*)1);
	deallocMatrix(Ra_ev, k, (void*)1);
}

} // namespace PRAXEL
