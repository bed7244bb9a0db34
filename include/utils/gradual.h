// Arithmetic on non-negative values carried scaled by 2^900 that gives,
// bit for bit, the values plain double arithmetic gives with gradual
// underflow, without ever working on a subnormal number.
//
// A value x is held as x * 2^900.  Products of such a value by numbers
// that are not scaled, and quotients by them, are normal doubles as long as
// the plain values (operands, intermediate products, results) stay within
// [2^-1074, 2^120]: scaling by a power of two is exact, so where the plain
// result is normal the scaled one is that result scaled.  A product of a
// value on the subnormal grid by an integer is a multiple of that grid, so
// it is exact in both forms wherever the plain product is subnormal.
// Where the plain result would be subnormal it is a multiple of 2^-1074
// rounded to nearest, ties to even; the scaled result is rounded onto the
// same grid (scaled: multiples of 2^-174).  The scaled quotient has been
// rounded to 53 bits first; the midpoints of the grid are doubles there,
// so that first rounding changes the outcome only when it lands exactly
// on a midpoint, and then the sign of the exact remainder (fma) says which
// way the true quotient lies (std::fma is exact with or without the
// processor's instruction; it is taken on midpoints only).  Sums of
// scaled values need nothing: the plain sum of two multiples of 2^-1074
// below 2^-1021 is exact, and so is the scaled one; above, both round the
// same way.  Comparisons are unchanged by the scale.
//
// Why: the hardware takes a slow microcode path for every operation with
// a subnormal input or result (about a hundred cycles each), which far
// tails of probability distributions reach routinely.
#ifndef KORVAN_UTILS_GRADUAL_H
#define KORVAN_UTILS_GRADUAL_H

#include <cmath>

namespace PRAXEL {

/* The scale and, scaled, the smallest normal double (below it a plain
 * result is subnormal) and the grid of the subnormals and its half */
constexpr double R_GRADSCALE = 0x1p900;
constexpr double R_GRADNORMAL = 0x1p-122;	/* 2^-1022 scaled */
constexpr double R_GRADGRID = 0x1p-174;		/* 2^-1074 scaled */
constexpr double R_GRADHALF = 0x1p-175;

/* x (scaled, 0 <= x < R_GRADNORMAL, exact) rounded onto the grid, ties to
 * even: x + 2^52 grid lies in [2^52, 2^53) grid, where the doubles are the
 * grid points, so the addition rounds and the subtraction is exact */
inline double gradOnGrid(double x)
{
	return (x + R_GRADNORMAL) - R_GRADNORMAL;
}

/* Scaled quotient of the scaled R_num (>= 0) by the plain R_den (> 0),
 * rounded where the plain quotient is subnormal */
inline double gradDivide(double R_num, double R_den)
{
	double R_q = R_num / R_den;
	if (R_q >= R_GRADNORMAL) return R_q;
	double R_r = gradOnGrid(R_q);
	double R_d = R_q - R_r;
	/* R_q on a midpoint: the exact quotient lies on the side of the sign
	 * of the exact remainder R_num - R_q R_den (an fma is exact here: the
	 * remainder of a rounded quotient is a double) */
	if (R_d == R_GRADHALF || R_d == -R_GRADHALF) {
		double R_rem = std::fma(-R_q, R_den, R_num);
		if (R_rem > 0) R_r = R_q + R_GRADHALF;
		else if (R_rem < 0) R_r = R_q - R_GRADHALF;
	}
	return R_r;
}

/* Scaled product of the scaled R_x by the plain power of two R_pow2 */
inline double gradScale(double R_x, double R_pow2)
{
	double R_y = R_x * R_pow2;
	return R_y >= R_GRADNORMAL ? R_y : gradOnGrid(R_y);
}

} // namespace PRAXEL

#endif
