// The scaled arithmetic of far tails (utils/gradual.h) against the plain
// arithmetic with gradual underflow, bit for bit: quotients and products by
// powers of two whose plain result is subnormal, normal or on the border,
// exact ties on the subnormal grid, and quotients whose 53-bit rounding
// lands on a midpoint of that grid while the exact value lies to one side.
#include <gtest/gtest.h>
#include "utils/gradual.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using namespace PRAXEL;

namespace {

const double R_TINY = 0x1p-1074;	/* the least subnormal */

bool sameBits(double a, double b) { return memcmp(&a, &b, sizeof(double)) == 0; }

/* The scaled quotient against the plain one; tallies the quotients whose
 * scaled 53-bit rounding lies on a grid midpoint, by the exact value's side */
void checkDivide(double R_num, double R_den, int* Np_mid)
{
	double R_want = R_num / R_den;
	double R_got = gradDivide(std::ldexp(R_num, 900), R_den);
	ASSERT_TRUE(sameBits(R_got, std::ldexp(R_want, 900)) && sameBits(std::ldexp(R_got, -900), R_want))
		<< std::hexfloat << R_num << " / " << R_den << ": " << std::ldexp(R_got, -900) << " vs " << R_want;
	double R_q = std::ldexp(R_num, 900) / R_den;
	if (R_q < R_GRADNORMAL) {
		double R_d = R_q - gradOnGrid(R_q);
		if (R_d == R_GRADHALF || R_d == -R_GRADHALF) {
			double R_rem = std::fma(-R_q, R_den, std::ldexp(R_num, 900));
			Np_mid[R_rem < 0 ? 0 : R_rem > 0 ? 2 : 1]++;
		}
	}
}

} // namespace

TEST(GradualUnderflow, QuotientsMatchPlainArithmetic)
{
	int Na_mid[3] = { 0, 0, 0 };	/* midpoint with the exact value below, on it, above */
	struct xCase { double R_num, R_den; };
	const std::vector<xCase> Xa = {
		{ 9 * R_TINY, 6 },					/* 1.5 tiny: a tie, up to 2 (even) */
		{ 15 * R_TINY, 6 },					/* 2.5 tiny: a tie, down to 2 */
		{ R_TINY, 2 }, { R_TINY, 3 },		/* 0.5 and 1/3 tiny: to 0 */
		{ 3 * R_TINY, 2 },					/* 1.5: up to 2 */
		{ 0x1p-1000 * 3, 0x1p60 * 3 },		/* normal over normal: 2^-1060 exactly */
		{ 0x1.8p-1015 * 3, 0x1p60 * 3 },	/* a normal numerator, quotient 1.5 tiny */
		{ 0x1.4p-1015 * 3, 0x1p60 * 3 },	/* 1.25 tiny: down to 1 */
		{ 0x1p-1022 * 3, 3 },				/* the least normal exactly */
		{ std::nextafter(0x1p-1022 * 3, 0.0), 3 },	/* just below it: onto the grid */
		{ std::nextafter(0x1p-1021, 0.0), 2 },
		{ 0x1p-1021 * 7, 7 }, { 0x1p-1020, 3 }, { 0.0, 5 }, { 1.0, 3 },
	};
	for (const xCase& X : Xa) checkDivide(X.R_num, X.R_den, Na_mid);
	/* Exact ties (2j + 1) / 2 tiny, even and odd j, with small and large
	 * denominators */
	for (int64_t j = 0; j < 200; j++)
		for (int64_t d : { 1, 3, 7, 1001, 99991 }) {
			checkDivide((double)((2 * j + 1) * d) * R_TINY, (double)(2 * d), Na_mid);
			checkDivide((double)((2 * j + 1) * d) * 0x1p-1015, (double)d * 0x1p60, Na_mid);
		}
	/* Random numerators from normal to subnormal and integer denominators
	 * as the recurrences of the exact tests have them */
	std::mt19937_64 X_g(20261215u);
	std::uniform_real_distribution<double> X_m(1.0, 2.0);
	for (int r = 0; r < 300000; r++) {
		double R_num = std::ldexp(X_m(X_g), -1080 + (int)(X_g() % 100));
		double R_den = r % 2 ? (double)(1 + X_g() % 64) : (double)(1 + X_g() % ((uint64_t)1 << 40));
		checkDivide(R_num, R_den, Na_mid);
		if (HasFatalFailure()) return;
	}
	/* The hard cases were met: the first rounding on a midpoint with the
	 * exact value on either side, and exact ties */
	EXPECT_GT(Na_mid[0], 0);
	EXPECT_GT(Na_mid[1], 0);
	EXPECT_GT(Na_mid[2], 0);
}

TEST(GradualUnderflow, PowerOfTwoProductsMatchPlainArithmetic)
{
	std::mt19937_64 X_g(7u);
	std::uniform_real_distribution<double> X_m(1.0, 2.0);
	std::vector<double> Ra_x = { R_TINY, 3 * R_TINY, 0x1p-1022, 0x1.8p-1018, 0x1p-966, 1.0 };
	for (int r = 0; r < 100000; r++) Ra_x.push_back(std::ldexp(X_m(X_g), -1074 + (int)(X_g() % 120)));
	for (double R_x : Ra_x)
		for (double R_f : { 0x1p-56, 0x1p-1, 0.25 }) {
			double R_want = R_x * R_f, R_got = gradScale(std::ldexp(R_x, 900), R_f);
			ASSERT_TRUE(sameBits(std::ldexp(R_got, -900), R_want))
				<< std::hexfloat << R_x << " * " << R_f << ": " << std::ldexp(R_got, -900) << " vs " << R_want;
		}
}
