// The packed-panel engine behind the dense products (utils/matop.h) and the
// threaded row-split products (utils/thrprod.h).
//
// C += op(A) op(B) is computed with cache blocking: a KC x NC block of B is
// packed into NR-column panels, an MC x KC block of A into MR-row panels,
// and an MR x NR register kernel updates one tile of C per call; each A
// panel meets the B panels of a group of NB columns in turn.  Each
// kernel starts from the values already in C and adds the products of the
// block in increasing inner index, so every element of C is one running
// sum over k = 0, 1, ..., K-1 whatever the blocking, the tile sizes or the
// rows a caller asks for: results never depend on how the rows are split
// between threads.
//
// Kernel kinds (chosen once per process from the processor, see gemmKind):
//  - GEMM_BASE: SSE2, 4 x 6, a multiplication then an addition per term
//    (the plain loop "c += a * b" bit for bit);
//  - GEMM_AVX2: AVX2 with fused multiply-add, 6 x 8;
//  - GEMM_AVX512: AVX-512F with fused multiply-add, 8 x 24;
// results with few rows or columns take a kernel with fewer of them.
// The two fused kinds give the same bits (c = fma(a, b, c) in the same
// order); they differ from the base kind in the last bits.
#ifndef KORVAN_UTILS_GEMM_H
#define KORVAN_UTILS_GEMM_H

#include <cstddef>
#include <cstdint>

namespace PRAXEL {

enum eGemmKind { GEMM_BASE = 0, GEMM_AVX2 = 1, GEMM_AVX512 = 2 };

/* The kind the products use now: the best the processor runs, unless a
 * test forced another */
eGemmKind	gemmKind();
/* Whether this processor (and the operating system) runs the kind */
bool		gemmKindSupported(eGemmKind X_kind);
/* Test hook: makes the products use X_kind from now on (it must be
 * supported, else nothing changes) and returns the kind used before */
eGemmKind	gemmForceKind(eGemmKind X_kind);
/* "SSE2", "AVX2+FMA" or "AVX-512+FMA" */
const char*	gemmKindName(eGemmKind X_kind);

/* Operands of C += op(A) op(B) with op(A) m x k and op(B) k x n */
struct xGemmArg {
	double**	Ra_a;
	char		C_opA;		/* 'n': A[i][p]; 't': A is k x m, A[p][i]; 's': A is
							 * symmetric (lower-triangle rows) */
	double**	Ra_b;
	char		C_opB;		/* 'n': B[p][j]; 't': B is n x k, B[j][p]; 's': B is
							 * symmetric */
	uint32_t	N_m, N_n, N_k;
	double**	Ra_c;		/* result rows, holding their starting values */
	bool		B_lower;	/* only (i, j <= i) is computed and stored */
};

/* C += op(A) op(B) for the result rows [N_i0, N_i1) only (each thread of a
 * row-split product calls it for its own rows) */
void		gemmRows(const xGemmArg& X, uint32_t N_i0, uint32_t N_i1);
/* All rows */
inline void	gemmRun(const xGemmArg& X) { gemmRows(X, 0, X.N_m); }
/* Row-split products share one packing of op(B) between the threads: it
 * takes gemmPackedSizeB(X) doubles (64-byte aligned) and is made of
 * gemmPanelsB(X) column panels; gemmPackB packs the panels [N_q0, N_q1)
 * (threads may pack disjoint ranges at once), then gemmRowsPacked computes
 * result rows [N_i0, N_i1) from it.  The sums are those of gemmRows. */
uint32_t	gemmPanelsB(const xGemmArg& X);
size_t		gemmPackedSizeB(const xGemmArg& X);
/* A block for the shared packing (release with free()) */
double*		gemmPackedAlloc(const xGemmArg& X);
void		gemmPackB(const xGemmArg& X, uint32_t N_q0, uint32_t N_q1, double* Ra_packed);
void		gemmRowsPacked(const xGemmArg& X, uint32_t N_i0, uint32_t N_i1,
				const double* Ra_packed);

} // namespace PRAXEL

#endif
