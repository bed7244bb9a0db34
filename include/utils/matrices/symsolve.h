// Inverses and solves through the symmetric inverse (cSymMatrix::inv, the
// LU inverse of utils/inverse.h with its pseudo-inverse fallback) for
// callers holding full row-major storage or matrix objects.  Nothing here
// halts: a failed inverse is an empty result.
#ifndef KORVAN_UTILS_MATRICES_SYMSOLVE_H
#define KORVAN_UTILS_MATRICES_SYMSOLVE_H

#include <cstdint>
#include <vector>

#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"

namespace PRAXEL {

/* Inverse of the symmetric N x N matrix (row-major, full; the lower
 * triangle read) as full rows; empty on failure.  Rp_spent, when given, is
 * the input itself, handed over: its storage goes as soon as its lower
 * triangle is taken, and the triangle goes before the full result is
 * made, so that at most the input, the triangle and the inverse's work are
 * alive together; the freed memory of an order of 1024 or more goes back
 * to the system */
std::vector<double>	invSymFull(const double* Ra_A, uint32_t N_sz, std::vector<double>* Rp_spent = 0);

/* The same, NaN-filled (N x N) when an entry is not finite or the inverse
 * fails */
std::vector<double>	invSymFullOrNaN(const std::vector<double>& Ra_A, uint32_t N_sz);

/* x = (A A)^-1 (A b) for a symmetric A; empty when the inverse fails */
cVector		mldivide(const cSymMatrix& M_a, const cVector& V_b);
cStdMatrix	mldivide(const cSymMatrix& M_a, const cStdMatrix& M_b);

} // namespace PRAXEL

#endif
