// One-dimensional minimisation (Brent's golden-section search with
// parabolic interpolation, as R's optimize) and ranks of absolute values
// with a choice of tie rule.
//
// Brent_fmin keeps its state on the stack: reentrant as long as f is.
// sseVarank returns a new 16-byte aligned vector (release with free()).
#ifndef KORVAN_UTILS_MINIMIZE_H
#define KORVAN_UTILS_MINIMIZE_H

#include <cstdint>

namespace PRAXEL {

/* Rank given to every member of a group of equal values */
typedef enum _xRankTie {
	RTIE_MIN = 0,	/* the lowest rank of the group */
	RTIE_AVG = 1,	/* the average rank */
	RTIE_MAX = 2,	/* the highest rank */
} _xRankTie;

/* Abscissa of the minimum of f on [ax, bx] to the absolute tolerance tol;
 * info is handed to every call of f */
double	Brent_fmin(double ax, double bx, double (*f)(double, void*), void* info,
	double tol);
/* 1-based ascending ranks of |x[i]|, in input positions */
double*	sseVarank(const double* x, uint32_t n, _xRankTie tie);

} // namespace PRAXEL

#endif
