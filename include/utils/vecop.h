// Vector kernels: element-wise arithmetic, reductions and outer products on
// plain arrays of doubles.
//
// Arrays start on a 16-byte boundary (the aligned allocator of
// utils/memmgr.h) and counts are unsigned 32-bit.  Every kernel walks the even
// part of the count two doubles at a time and finishes an odd count with one
// scalar step.  Reductions keep two partial sums, one over the even and one
// over the odd positions of the paired part, add them and then add the tail
// element: the summation order is fixed and never depends on threads.
//
// A destination may be one of the sources (each kernel reads element i of its
// sources before writing element i).  A trailing double documented as
// "NaN = none" is optional: KORVAN_NAN means the argument is not given.  A
// trailing pointer documented as optional receives a second result when it
// is not null.  Kernels that return new storage allocate it with the aligned
// allocator; the caller releases an array with free() and a matrix with
// deallocMatrix(..., non-null flag).  No kernel checks sizes; none keeps
// state, so all but sseMrand/sseMrand01 (which draw from rand()) may run on
// many worker threads at once.
#ifndef KORVAN_UTILS_VECOP_H
#define KORVAN_UTILS_VECOP_H

#include <cstdint>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "utils/message.h"

namespace PRAXEL {

struct xRealSort;

/* ---- element-wise (out may equal a source) ---- */
/* out = (a + b) x */
void	sseVaV(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz,
			double R_mul = KORVAN_NAN);
/* out = (a - b) x */
void	sseVsV(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz,
			double R_mul = KORVAN_NAN);
/* out = a b x */
void	sseVpV(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz,
			double R_mul = KORVAN_NAN);
/* out = a / b x */
void	sseVdV(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz,
			double R_mul = KORVAN_NAN);
/* out = (|a| + b) x */
void	sseAVaV(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz,
			double R_mul = KORVAN_NAN);
/* out = |a| / b */
void	sseAVdV(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz);
/* out = (a - b)^2 */
void	sseVsVsq(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz);
/* out = a - b c (c always applied) */
void	sseVsVC(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz,
			double R_c);
/* out = a sqrt(b) */
void	sseVpVsqrt(const double* Ra_a, const double* Ra_b, double* Ra_out, uint32_t N_sz);
/* out = a + c */
void	sseVaC(const double* Ra_a, double R_c, double* Ra_out, uint32_t N_sz);
/* out = (a - c) x */
void	sseVsC(const double* Ra_a, double R_c, double* Ra_out, uint32_t N_sz,
			double R_mul = KORVAN_NAN);
/* out = a c; the optional Rp_ss receives sum(out^2) */
void	sseVpC(const double* Ra_a, double R_c, double* Ra_out, uint32_t N_sz,
			double* Rp_ss = NULL);
/* out = a c + x (x: NaN = none, an addend) */
void	sseVpC(const double* Ra_a, double R_c, double* Ra_out, uint32_t N_sz,
			double R_add);
/* out = out + a c + x (x: NaN = none, an addend) */
void	sseVpCadd(const double* Ra_a, double R_c, double* Ra_out, uint32_t N_sz,
			double R_add = KORVAN_NAN);
/* out = a^2 x */
void	sseVsquare(const double* Ra_a, uint32_t N_sz, double* Ra_out,
			double R_mul = KORVAN_NAN);
/* out = a^2 w for a weight array w */
void	sseVsquare(const double* Ra_a, uint32_t N_sz, double* Ra_out,
			const double* Ra_w);
/* out = a^3 */
void	sseVcube(const double* Ra_a, uint32_t N_sz, double* Ra_out);
/* out = sqrt(a) (NaN for a negative value); out null: in place */
void	sseVsqrt(double* Ra_a, uint32_t N_sz, double* Ra_out = NULL);
/* out = sqrt(|a|); out null: in place */
void	sseVabsqrt(double* Ra_a, uint32_t N_sz, double* Ra_out = NULL);
/* out = 1 / a; out null: in place */
void	sseVinv(double* Ra_a, uint32_t N_sz, double* Ra_out = NULL);
/* out = p(1 - p); with B_sq set, p^2 (1 - p)^2 */
void	sseVp1p(const double* Ra_p, uint32_t N_sz, double* Ra_out, char B_sq = 0);
/* out = x - v; x NaN: out = -v; out null: in place */
void	sseVneg(double* Ra_v, uint32_t N_sz, double* Ra_out = NULL,
			double R_x = KORVAN_NAN);
/* out = -v x; out null: in place */
void	sseVnegMul(double R_x, double* Ra_v, uint32_t N_sz, double* Ra_out = NULL);

/* Older count-first group; a null destination works in place on a */
void	sseVectorSub(uint32_t N_sz, double* Ra_a, const double* Ra_b, double* Ra_out = NULL);
void	sseVectorSub(uint32_t N_sz, double* Ra_a, double R_c, double* Ra_out = NULL);
void	sseVectorMul(uint32_t N_sz, double* Ra_a, const double* Ra_b, double* Ra_out = NULL);
void	sseVectorMul(uint32_t N_sz, double* Ra_a, double R_c, double* Ra_out = NULL);
void	sseVectorDiv(uint32_t N_sz, double* Ra_a, const double* Ra_b, double* Ra_out = NULL);
/* Pairs are multiplied by the reciprocal 1/c, a trailing odd element is
 * divided by c */
void	sseVectorDiv(uint32_t N_sz, double* Ra_a, double R_c, double* Ra_out = NULL);

/* a[i] = x */
void	sseVinit(double* Ra_a, uint32_t N_sz, double R_x);
/* a[i] = 0 */
void	sseVset0(double* Ra_a, uint32_t N_sz);
/* In place: a[i] becomes the old a[idx[i]] (through a temporary copy) */
void	sseVpermSelf(double* Ra_a, uint32_t N_sz, const uint32_t* Na_idx);
/* Every element of an r x c row-pointer matrix set to x */
void	sseMinit(double** Ra_mat, uint32_t N_row, uint32_t N_col, double R_x);
/* Standardises a in place: (a - mean) / sd, sd with divisor n - 1 */
void	sseVstdize(double* Ra_a, uint32_t N_sz);

/* ---- reductions ---- */
/* sum(a); the optional Rp_ss receives sum(a^2) */
double	sseVsum(const double* Ra_a, uint32_t N_sz, double* Rp_ss = NULL);
/* sum(|a|); the optional Rp_ss receives sum(a^2) */
double	sseVasum(const double* Ra_a, uint32_t N_sz, double* Rp_ss = NULL);
/* sum((a + x)^2), x: NaN = none */
double	sseVsqsum(const double* Ra_a, uint32_t N_sz, double R_add = KORVAN_NAN);
/* Sample variance (divisor n - 1); the optional Rp_mean receives the mean */
double	sseVvar(const double* Ra_a, uint32_t N_sz, double* Rp_mean = NULL);
/* Sample standard deviation; the optional Rp_mean receives the mean */
double	sseVse(const double* Ra_a, uint32_t N_sz, double* Rp_mean = NULL);
/* sum(log a), one element at a time */
double	sseVlogsum(const double* Ra_a, uint32_t N_sz);
/* sum(log |a|), one element at a time */
double	sseVlogasum(const double* Ra_a, uint32_t N_sz);
/* prod(a), 1 for n = 0, one element at a time */
double	sseVprod(const double* Ra_a, uint32_t N_sz);
/* sum(a + b) x */
double	sseVaVsum(const double* Ra_a, const double* Ra_b, uint32_t N_sz,
			double R_mul = KORVAN_NAN);
/* sum(a - b) x, or with B_sq set sum((a - b)^2) x */
double	sseVsVsum(const double* Ra_a, const double* Ra_b, uint32_t N_sz,
			char B_sq = 0, double R_mul = KORVAN_NAN);
/* sum(a - c), or with B_sq set sum((a - c)^2) */
double	sseVsCsum(const double* Ra_a, double R_c, uint32_t N_sz, char B_sq = 0);
/* sum(a b) x; b null: b = a */
double	sseVV(const double* Ra_a, uint32_t N_sz, const double* Ra_b = NULL,
			double R_mul = KORVAN_NAN);
/* sum(a b c) */
double	sseVVV(const double* Ra_a, const double* Ra_b, const double* Ra_c, uint32_t N_sz);

/* ---- new storage ---- */
/* n x n matrix a a': element (i, j) = a[j] (a[i] x) */
double**	sseVtV(const double* Ra_a, uint32_t N_sz, double R_mul = KORVAN_NAN);
/* n x m matrix: element (i, j) = a[i] b[j] x */
double**	sseVtV(const double* Ra_a, uint32_t N_sz, const double* Ra_b, uint32_t N_szB,
				double R_mul = KORVAN_NAN);
/* The same with m = n */
double**	sseVtV(const double* Ra_a, uint32_t N_sz, const double* Ra_b, double R_mul);
/* n k values: k consecutive copies of the n values */
double*		sseVrep(const double* Ra_a, uint32_t N_sz, uint32_t N_rep);
/* r x c test values (rand() mod 100000) / 1000, row by row */
double**	sseMrand(uint32_t N_row, uint32_t N_col);
/* r x c 0/1 values: 1 when (rand() mod 1000) / 999 <= p */
double**	sseMrand01(uint32_t N_row, uint32_t N_col, double R_p);
/* a[j] repeated counts[j] times, j in list order; N_sz values in total */
double*		vectorRepeat(const double* Ra_a, const std::vector<int>& Na_counts,
				uint32_t N_sz);
/* a[j] repeated (member count of the j-th group) times, groups in key order */
double*		vectorRepeat(const double* Ra_a,
				const std::map<std::string, std::vector<std::string> >& Xm_groups,
				uint32_t N_sz);
/* Running maxima in visiting order; a null order is the natural order */
double*		vectorCummax(const double* Ra_a, uint32_t N_sz, const xRealSort* Xa_order);
/* Running maxima placed back at the visited positions */
double*		vectorCummax2(const double* Ra_a, uint32_t N_sz, const xRealSort* Xa_order);

} // namespace PRAXEL

#endif
