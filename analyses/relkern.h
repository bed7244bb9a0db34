// Pairwise similarity kernels of two sample rows: the per-pair estimators of
// the empirical relatedness other than its default product estimator (mean
// and median of products of standardised genotypes, Pearson correlation,
// Kendall's tau-b, identity by state, Hamming proportion).
//
// Every kernel compares row x and row y over the usable positions: those
// whose mark is not 0 (every position without marks) and, in the forms that
// test for missing values, where neither value is missing (genotype code
// KORVAN_MISGENO, float value -9).  Each returns its estimate and, through
// Np_cnt when given, the number of units behind it (positions, or position
// pairs for Kendall's tau).  No position usable: 0 with count 0, except
// Kendall's tau (not a number).  Kernels keep no state and allocate only
// where noted, so they may run on any number of threads at once.
//
// Cost: one pass over the rows, except the float Kendall's tau (quadratic
// in the row length; the genotype form counts a 3 x 3 table in one pass).
#ifndef KORVAN_ANALYSES_RELKERN_H
#define KORVAN_ANALYSES_RELKERN_H

#include <cstdint>

namespace PRAXEL {

/* k-th smallest of Ra[0 .. m) (k from 0), in place (the array is reordered) */
double	quickselect(double* Ra, uint32_t N_m, uint32_t N_k);
/* Lower median: rank (m - 1) / 2 */
double	quickmedian(double* Ra, uint32_t N_m);

/* Mean of products of two float rows; lane marks (0 excluded) or null;
 * B_miss tests for -9 */
double	corMeanF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark,
			bool B_miss, uint32_t* Np_cnt);
/* Median of products; Ra_buf holds L doubles (allocated for the call when
 * null).  Standardised rows hold 0 at a missing genotype: the genotype rows
 * Nx, Ny (or null) tell which positions are missing */
double	corMedianF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark,
			bool B_miss, double* Ra_buf, uint32_t* Np_cnt, const uint8_t* Nx = nullptr,
			const uint8_t* Ny = nullptr);
/* Pearson correlation of genotype codes; byte marks or null */
double	corPearsonG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark,
			uint32_t* Np_cnt);
/* Pearson correlation of float rows (standardised values or dosages) */
double	corPearsonF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark,
			bool B_miss, uint32_t* Np_cnt);
/* Kendall's tau-b of genotype codes (missing codes skipped) */
double	corTauG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark,
			uint32_t* Np_cnt);
/* Kendall's tau-b of float rows (no missing test) */
double	corTauF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark,
			uint32_t* Np_cnt);
/* Identity by state: (c1 / 2 + c2) / (c0 + c1 + c2), state 2 - |x - y| */
double	ibsG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark,
			uint32_t* Np_cnt);
/* Proportion of usable positions where the codes differ */
double	hammingG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark,
			uint32_t* Np_cnt);

} // namespace PRAXEL

#endif
