// Eigendecomposition of a relationship matrix with a cache on disk
// (--makeev writes one, --ev reads one), shared by the analyses that fit
// models on the relatedness (the null polygenic model, multi-phenotype QLS,
// the exact mixed model).
//
// A cache is three files under its prefix: "%s.eigen.vect" (one
// eigenvector per line), "%s.eigen.val" (one line of eigenvalues), both in
// exponent form with 17 significant digits so that a cached run computes
// exactly what the run that made the cache did, and "%s.eigen.fp", the
// fingerprint of the matrix and the samples the decomposition came from
// (order, a 64-bit FNV-1a hash of the matrix values, and one of the sample
// identifiers).  The value and vector files stay plain numeric matrices
// for any other reader.  A cache of the right shape is taken only when its
// fingerprint matches; a mismatch, or a cache without fingerprint, stops
// the run with a clear error instead of giving results of other data.
#ifndef KORVAN_ANALYSES_EIGENCACHE_H
#define KORVAN_ANALYSES_EIGENCACHE_H

#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

/* Eigenvectors (a new n x n matrix, one per row, deallocMatrix with a
 * non-null flag) and eigenvalues (a new aligned array, free()) of the
 * symmetric Ra_sym (lower-triangle rows); with family indexes (one per row)
 * by family blocks.  Sa_ids names the samples of the rows (may be NULL).
 * With B_spend the matrix (n rows of _sseMatrix storage) is the caller's to
 * give away: it is freed here, by the decomposition as soon as it is
 * copied into its work rows, so that it is not held beside them (a failed
 * decomposition then halts without writing the matrix out).  With Rp_raw,
 * a decomposition of the whole matrix made here also gives the eigenvalues
 * before their cut to 0 (eigenDecompRaw); a cached or family-wise one sets
 * it to NULL */
void		getEigenPhi(double** Ra_sym, uint32_t N_sz, double*** Rp_vec, double** Rp_val,
				const uint32_t* Na_fam = NULL, const std::vector<std::string>* Sa_ids = NULL,
				bool B_spend = false, double** Rp_raw = NULL);
/* One WARNING a run, when the eigenvalues before their cut to 0 (N_sz of
 * them, may be NULL) of the matrix given with --cor hold negative ones
 * beyond rounding: their count and the least, and that they are taken as 0 */
void		warnNegativeEigen(const double* Ra_raw, uint32_t N_sz);
/* The fingerprint text of a matrix and its samples ("order", "matrix",
 * "samples" lines) */
std::string	eigenFingerprint(double** Ra_sym, uint32_t N_sz, const std::vector<std::string>* Sa_ids);

} // namespace PRAXEL

#endif
