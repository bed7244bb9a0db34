// Vector kernels against naive loops on awkward sizes.  Element-wise kernels
// must equal the plain loop exactly; reductions must equal the two-lane sum
// (even and odd positions of the paired part, then the tail) exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "utils/vecop.h"
#include "utils/memmgr.h"
#include "utils/sort.h"

using namespace PRAXEL;

namespace {

// Zero tests the empty call, 1 a tail without pairs, even sizes pairs without a tail, and the
// larger odd sizes both.
const uint32_t Na_sizes[] = { 0, 1, 2, 3, 4, 7, 10, 33, 1001 };

// Owns its buffer and frees it on destruction. Do not copy one: the implicit copy would share the
// pointer and free it twice.
struct Vec {
	uint32_t n;
	double* p;
	// The generator is passed by reference, so successive vectors continue one sequence and
	// differ, while the fixed seeds in the tests keep runs repeatable.
	Vec(uint32_t n_, std::mt19937& g, double lo = -3.0, double hi = 3.0)
		: n(n_), p(_sseVector(n_)) {
		std::uniform_real_distribution<double> u(lo, hi);
		for (uint32_t i = 0; i < n; i++) p[i] = u(g);
	}
	~Vec() { free(p); }
};

/* Two-lane sum of f(i) */
double lane2(uint32_t n, const std::function<double(uint32_t)>& f)
{
	double e = 0, o = 0;
	// Clearing the lowest bit rounds down to an even count: 7 becomes 6, which is also the index
	// of the tail element.
	uint32_t m = n & ~1u;
	for (uint32_t i = 0; i < m; i += 2) { e += f(i); o += f(i + 1); }
	// The lanes are joined before the tail is added. Floating-point addition depends on order, so
	// another order could differ in the last bits and break the exact comparisons. For 1 to 5 the
	// lanes are 4 and 6, joined to 10, then 15.
	double s = e + o;
	if (n & 1) s += f(m);
	return s;
}

// One shape for all kernels: two sources, a destination and a count. The lambdas in the table
// adapt each kernel's own argument order to it.
typedef std::function<void(const double*, const double*, double*, uint32_t)> fnKernel;
typedef std::function<double(double, double)> fnElem;

} // namespace

TEST(VecOp, ElementWiseEqualsPlainLoop)
{
	const double x = 1.7, c = -0.3;
	// Each row pairs a kernel call with its formula for one element; kernels with one source
	// ignore the second. The formula has to round as the kernel does, so (a + b) * x must not be
	// rewritten as a * x + b * x.
	struct Case { const char* name; fnKernel k; fnElem f; } cases[] = {
		{ "VaV", [&](const double* a, const double* b, double* o, uint32_t n) { sseVaV(a, b, o, n, x); },
			[&](double a, double b) { return (a + b) * x; } },
		{ "VaV/none", [](const double* a, const double* b, double* o, uint32_t n) { sseVaV(a, b, o, n); },
			[](double a, double b) { return a + b; } },
		{ "VsV", [&](const double* a, const double* b, double* o, uint32_t n) { sseVsV(a, b, o, n, x); },
			[&](double a, double b) { return (a - b) * x; } },
		{ "VpV", [&](const double* a, const double* b, double* o, uint32_t n) { sseVpV(a, b, o, n, x); },
			[&](double a, double b) { return a * b * x; } },
		{ "VdV", [](const double* a, const double* b, double* o, uint32_t n) { sseVdV(a, b, o, n); },
			[](double a, double b) { return a / b; } },
		{ "AVaV", [&](const double* a, const double* b, double* o, uint32_t n) { sseAVaV(a, b, o, n, x); },
			[&](double a, double b) { return (std::fabs(a) + b) * x; } },
		{ "AVdV", [](const double* a, const double* b, double* o, uint32_t n) { sseAVdV(a, b, o, n); },
			[](double a, double b) { return std::fabs(a) / b; } },
		{ "VsVsq", [](const double* a, const double* b, double* o, uint32_t n) { sseVsVsq(a, b, o, n); },
			[](double a, double b) { return (a - b) * (a - b); } },
		{ "VsVC", [&](const double* a, const double* b, double* o, uint32_t n) { sseVsVC(a, b, o, n, c); },
			[&](double a, double b) { return a - b * c; } },
		{ "VpVsqrt", [](const double* a, const double* b, double* o, uint32_t n) { sseVpVsqrt(a, b, o, n); },
			[](double a, double b) { return a * std::sqrt(b); } },
		{ "VaC", [&](const double* a, const double*, double* o, uint32_t n) { sseVaC(a, c, o, n); },
			[&](double a, double) { return a + c; } },
		{ "VsC", [&](const double* a, const double*, double* o, uint32_t n) { sseVsC(a, c, o, n, x); },
			[&](double a, double) { return (a - c) * x; } },
		{ "VpC", [&](const double* a, const double*, double* o, uint32_t n) { sseVpC(a, c, o, n); },
			[&](double a, double) { return a * c; } },
		{ "VpC+x", [&](const double* a, const double*, double* o, uint32_t n) { sseVpC(a, c, o, n, x); },
			[&](double a, double) { return a * c + x; } },
		{ "VpCadd", [&](const double* a, const double* b, double* o, uint32_t n) {
				// This kernel adds to what the destination already holds, so b is copied there
				// first and appears as the starting term of the formula.
				for (uint32_t i = 0; i < n; i++) o[i] = b[i];
				sseVpCadd(a, c, o, n, x); },
			[&](double a, double b) { return b + a * c + x; } },
		{ "Vsquare", [&](const double* a, const double*, double* o, uint32_t n) { sseVsquare(a, n, o, x); },
			[&](double a, double) { return a * a * x; } },
		{ "Vsquare/w", [](const double* a, const double* b, double* o, uint32_t n) { sseVsquare(a, n, o, b); },
			[](double a, double b) { return a * a * b; } },
		{ "Vcube", [](const double* a, const double*, double* o, uint32_t n) { sseVcube(a, n, o); },
			[](double a, double) { return a * a * a; } },
		{ "Vsqrt", [](const double* a, const double*, double* o, uint32_t n) { sseVsqrt((double*)a, n, o); },
			[](double a, double) { return std::sqrt(a); } },
		{ "Vabsqrt", [](const double* a, const double*, double* o, uint32_t n) { sseVabsqrt((double*)a, n, o); },
			[](double a, double) { return std::sqrt(std::fabs(a)); } },
		{ "Vinv", [](const double* a, const double*, double* o, uint32_t n) { sseVinv((double*)a, n, o); },
			[](double a, double) { return 1.0 / a; } },
		{ "Vp1p", [](const double* a, const double*, double* o, uint32_t n) { sseVp1p(a, n, o); },
			[](double a, double) { return a * (1.0 - a); } },
		{ "Vneg", [&](const double* a, const double*, double* o, uint32_t n) { sseVneg((double*)a, n, o, x); },
			[&](double a, double) { return x - a; } },
		{ "Vneg/nan", [](const double* a, const double*, double* o, uint32_t n) { sseVneg((double*)a, n, o); },
			[](double a, double) { return -a; } },
		{ "VnegMul", [&](const double* a, const double*, double* o, uint32_t n) { sseVnegMul(x, (double*)a, n, o); },
			[&](double a, double) { return -a * x; } },
		{ "VectorSub", [](const double* a, const double* b, double* o, uint32_t n) { sseVectorSub(n, (double*)a, b, o); },
			[](double a, double b) { return a - b; } },
		{ "VectorMulC", [&](const double* a, const double*, double* o, uint32_t n) { sseVectorMul(n, (double*)a, c, o); },
			[&](double a, double) { return a * c; } },
		{ "VectorDiv", [](const double* a, const double* b, double* o, uint32_t n) { sseVectorDiv(n, (double*)a, b, o); },
			[](double a, double b) { return a / b; } },
	};
	std::mt19937 g(3);
	for (const Case& C : cases)
		for (uint32_t n : Na_sizes) {
			// Both ranges are positive, which keeps the square roots real and the divisors away
			// from zero. A NaN would fail the check even when both sides agree, since NaN is not
			// equal to itself.
			Vec a(n, g, 0.1, 3.0), b(n, g, 0.5, 2.0);
			double* o = _sseVector(n);
			C.k(a.p, b.p, o, n);
			// ASSERT leaves the test at the first mismatch, and the name and size tell which row
			// of the table failed.
			for (uint32_t i = 0; i < n; i++) ASSERT_EQ(o[i], C.f(a.p[i], b.p[i])) << C.name << " n=" << n;
			/* In place into the first source (VpCadd accumulates into its
			 * destination, so it has no such form) */
			if (std::string(C.name) == "VpCadd") { free(o); continue; }
			// The kernel overwrites this copy, so the original a stays intact.
			double* a2 = _sseVector(n, a.p);
			C.k(a2, b.p, a2, n);
			// o has already been checked against the formula, so it serves as the reference here
			// and is freed only afterwards.
			for (uint32_t i = 0; i < n; i++) ASSERT_EQ(a2[i], o[i]) << C.name << " in place";
			free(o);
			free(a2);
		}
}

TEST(VecOp, NullDestinationWorksInPlace)
{
	std::mt19937 g(4);
	Vec a(7, g, 0.5, 2.0), b(7, g, 0.5, 2.0);
	// t is changed in place, while a.p keeps the inputs needed for the expected values.
	double* t = _sseVector(7, a.p);
	sseVsqrt(t, 7);
	for (int i = 0; i < 7; i++) EXPECT_EQ(t[i], std::sqrt(a.p[i]));
	// The second kernel works on the roots left by the first, so the expected value is sqrt(a) -
	// b.
	sseVectorSub(7, t, b.p);
	for (int i = 0; i < 7; i++) EXPECT_EQ(t[i], std::sqrt(a.p[i]) - b.p[i]);
	free(t);
}

TEST(VecOp, ScalarDivisionUsesReciprocalOnPairs)
{
	double a[5] = { 1, 2, 3, 4, 5 }, o[5];
	sseVectorDiv(5, a, 3.0, o);
	// Paired elements are multiplied by the rounded reciprocal, the fifth is truly divided. The
	// two ways can round differently, so each part needs its own expected expression.
	for (int i = 0; i < 4; i++) EXPECT_EQ(o[i], a[i] * (1.0 / 3.0));
	EXPECT_EQ(o[4], 5.0 / 3.0);
}

TEST(VecOp, ReductionsUseTwoLaneOrder)
{
	std::mt19937 g(5);
	for (uint32_t n : Na_sizes) {
		// The default range of -3 to 3 mixes signs, so absolute values and squares differ from
		// plain sums.
		Vec a(n, g), b(n, g), c(n, g);
		double* A = a.p; double* B = b.p; double* C = c.p;
		// No sum of squares is negative, so -1 would show that the kernel had not written its
		// result, even for size 0.
		double ss = -1;
		EXPECT_EQ(sseVsum(A, n, &ss), lane2(n, [&](uint32_t i) { return A[i]; }));
		EXPECT_EQ(ss, lane2(n, [&](uint32_t i) { return A[i] * A[i]; }));
		EXPECT_EQ(sseVasum(A, n, &ss), lane2(n, [&](uint32_t i) { return std::fabs(A[i]); }));
		EXPECT_EQ(sseVsqsum(A, n, 0.5), lane2(n, [&](uint32_t i) { return (A[i] + 0.5) * (A[i] + 0.5); }));
		// NaN as the offset means no offset: the plain squares are summed.
		EXPECT_EQ(sseVsqsum(A, n, KORVAN_NAN), lane2(n, [&](uint32_t i) { return A[i] * A[i]; }));
		// The factor is applied once to the finished sum; multiplying inside the lanes could round
		// differently.
		EXPECT_EQ(sseVaVsum(A, B, n, 2.0), lane2(n, [&](uint32_t i) { return A[i] + B[i]; }) * 2.0);
		EXPECT_EQ(sseVsVsum(A, B, n), lane2(n, [&](uint32_t i) { return A[i] - B[i]; }));
		// The 1 asks for squared differences, and the 3.0 again scales the finished sum.
		EXPECT_EQ(sseVsVsum(A, B, n, 1, 3.0),
			lane2(n, [&](uint32_t i) { return (A[i] - B[i]) * (A[i] - B[i]); }) * 3.0);
		EXPECT_EQ(sseVsCsum(A, 0.25, n), lane2(n, [&](uint32_t i) { return A[i] - 0.25; }));
		EXPECT_EQ(sseVsCsum(A, 0.25, n, 1),
			lane2(n, [&](uint32_t i) { return (A[i] - 0.25) * (A[i] - 0.25); }));
		EXPECT_EQ(sseVV(A, n, B), lane2(n, [&](uint32_t i) { return A[i] * B[i]; }));
		// Without a second vector the first is multiplied by itself.
		EXPECT_EQ(sseVV(A, n, NULL, 2.0), lane2(n, [&](uint32_t i) { return A[i] * A[i]; }) * 2.0);
		EXPECT_EQ(sseVVV(A, B, C, n), lane2(n, [&](uint32_t i) { return A[i] * B[i] * C[i]; }));
		// This overwrites the random values of c, so it has to come after the triple product. The
		// sum of squares is that of the written results, not of the inputs.
		sseVpC(A, 1.5, C, n, &ss);
		EXPECT_EQ(ss, lane2(n, [&](uint32_t i) { return C[i] * C[i]; }));
		/* Sequential kernels */
		double lg = 0, la = 0, pr = 1;
		// These kernels run straight from first to last, without lanes. For size 0 the sums stay 0
		// and the product 1.
		for (uint32_t i = 0; i < n; i++) {
			lg += std::log(A[i]); la += std::log(std::fabs(A[i])); pr *= A[i];
		}
		// A negative element makes the logarithm NaN, which never equals itself, so that case is
		// tested apart.
		EXPECT_TRUE(std::isnan(lg) ? std::isnan(sseVlogsum(A, n)) : sseVlogsum(A, n) == lg);
		EXPECT_EQ(sseVlogasum(A, n), la);
		EXPECT_EQ(sseVprod(A, n), pr);
	}
}

TEST(VecOp, VarianceAndStandardisation)
{
	// One value leaves n - 1 = 0 degrees of freedom, and the result is NaN.
	EXPECT_TRUE(std::isnan(sseVvar((const double[]){ 4.0 }, 1)));
	double a[5] = { 1, 2, 3, 4, 10 }, m = 0;
	// The mean is 20 / 5 = 4 and the squared deviations are 9 + 4 + 1 + 0 + 36 = 50; divided by n
	// - 1 = 4 that gives 12.5.
	EXPECT_DOUBLE_EQ(sseVvar(a, 5, &m), 12.5);
	EXPECT_DOUBLE_EQ(m, 4.0);
	// sseVse is the plain square root of the variance, with no division by the root of n.
	EXPECT_DOUBLE_EQ(sseVse(a, 5), std::sqrt(12.5));
	// The array is overwritten, so the two checks below see the standardised values, with mean 0
	// and variance 1 up to rounding.
	sseVstdize(a, 5);
	EXPECT_NEAR(sseVsum(a, 5), 0.0, 1e-12);
	EXPECT_NEAR(sseVvar(a, 5), 1.0, 1e-12);
	// A null pointer is accepted with a count of 0, giving the neutral element of each operation:
	// 0 for the sum, 1 for the product.
	EXPECT_EQ(sseVsum(NULL, 0), 0.0);
	EXPECT_EQ(sseVprod(NULL, 0), 1.0);
}

TEST(VecOp, OuterProductsAndRepetition)
{
	std::mt19937 g(6);
	for (uint32_t n : { 1u, 2u, 5u }) {
		// b is two longer than a, so N is rectangular and swapped dimensions would show. Q is
		// given one length only and uses just the first n elements of b.
		Vec a(n, g), b(n + 2, g);
		double** M = sseVtV(a.p, n, 2.0);
		double** N = sseVtV(a.p, n, b.p, n + 2);
		double** Q = sseVtV(a.p, n, b.p, 3.0);
		for (uint32_t i = 0; i < n; i++) {
			for (uint32_t j = 0; j < n; j++) {
				// The scale is applied to the row element first; the grouping is kept because the
				// comparison is exact.
				EXPECT_EQ(M[i][j], a.p[j] * (a.p[i] * 2.0));
				EXPECT_EQ(Q[i][j], a.p[i] * b.p[j] * 3.0);
			}
			for (uint32_t j = 0; j < n + 2; j++) EXPECT_EQ(N[i][j], a.p[i] * b.p[j]);
		}
		deallocMatrix(M, n, (void*)1); deallocMatrix(N, n, (void*)1); deallocMatrix(Q, n, (void*)1);
		double* R = sseVrep(a.p, n, 3);
		for (uint32_t i = 0; i < 3 * n; i++) EXPECT_EQ(R[i], a.p[i % n]);
		free(R);
	}
	double v[3] = { 7, 8, 9 };
	// Each count says how often its element appears: 7 twice, 8 not at all, 9 once. The counts
	// must add up to the last argument.
	double* R = vectorRepeat(v, std::vector<int>{ 2, 0, 1 }, 3);
	EXPECT_EQ(R[0], 7); EXPECT_EQ(R[1], 7); EXPECT_EQ(R[2], 9);
	free(R);
	// A std::map runs in key order, so "a" with two entries comes before "b" with one, whatever
	// the order written here. Hence 7, 7, 8.
	std::map<std::string, std::vector<std::string> > G = { { "b", { "x" } }, { "a", { "y", "z" } } };
	R = vectorRepeat(v, G, 3);
	EXPECT_EQ(R[0], 7); EXPECT_EQ(R[1], 7); EXPECT_EQ(R[2], 8);
	free(R);
	// The size in the message is the total of the counts, 1 + 1 = 2, which falls short of 3.
	EXPECT_EXIT(vectorRepeat(v, std::vector<int>{ 1, 1 }, 3), ::testing::ExitedWithCode(1),
		"Repeated size\\[2\\] != expected size\\[3\\]");
	// Here the total is 4, more than the 3 expected, and this is reported with a different
	// message.
	EXPECT_EXIT(vectorRepeat(v, std::vector<int>{ 2, 2 }, 3), ::testing::ExitedWithCode(1),
		"This function have an error");
}

TEST(VecOp, RunningMaxima)
{
	double v[5] = { 3, 1, 4, 1, 5 };
	double* R = vectorCummax(v, 5, NULL);
	double e1[5] = { 3, 3, 4, 4, 5 };
	for (int i = 0; i < 5; i++) EXPECT_EQ(R[i], e1[i]);
	free(R);
	xRealSort X[5];
	// The index field makes the visiting order run from the last element to the first. The 5 is
	// then met first, so the running maximum is 5 at each position.
	for (uint32_t i = 0; i < 5; i++) { X[i].i = 4 - i; X[i].V = 0; }
	R = vectorCummax2(v, 5, X);
	for (int i = 0; i < 5; i++) EXPECT_EQ(R[i], 5.0);
	free(R);
	R = vectorCummax(v, 5, X);
	double e2[5] = { 5, 5, 5, 5, 5 };
	for (int i = 0; i < 5; i++) EXPECT_EQ(R[i], e2[i]);
	free(R);
	// A leading NaN stays the maximum to the end, since comparing 2 or 1 with it is false.
	double w[3] = { KORVAN_NAN, 2, 1 };
	R = vectorCummax(w, 3, NULL);
	EXPECT_TRUE(std::isnan(R[0]) && std::isnan(R[1]) && std::isnan(R[2]));
	free(R);
}

TEST(VecOp, PermuteInitAndRandomMatrices)
{
	double a[4] = { 10, 20, 30, 40 };
	// Index 0 appears twice and 1 not at all. Each element takes the old value at its index: a[1]
	// must still get 10 although a[0] has become 40.
	uint32_t idx[4] = { 3, 0, 0, 2 };
	sseVpermSelf(a, 4, idx);
	EXPECT_EQ(a[0], 40); EXPECT_EQ(a[1], 10); EXPECT_EQ(a[2], 10); EXPECT_EQ(a[3], 30);
	sseVinit(a, 3, 2.5);
	// The unchanged 30 shows that the fill stops at the given count.
	EXPECT_EQ(a[2], 2.5); EXPECT_EQ(a[3], 30);
	sseVset0(a, 4);
	EXPECT_EQ(a[3], 0);
	double** M = sseMrand(3, 5);
	for (int i = 0; i < 3; i++)
		for (int j = 0; j < 5; j++) {
			EXPECT_GE(M[i][j], 0.0); EXPECT_LT(M[i][j], 100.0);
			/* k / 1000 for an integer k: times 1000 it is k up to the
			 * rounding of the quotient (65114 / 1000 * 1000 is not 65114) */
			EXPECT_NEAR(std::round(M[i][j] * 1000), M[i][j] * 1000, 1e-9);
		}
	// -1 lies outside the random range, so an element left unfilled could not pass for a filled
	// one. The last corner is the one checked.
	sseMinit(M, 3, 5, -1.0);
	EXPECT_EQ(M[2][4], -1.0);
	deallocMatrix(M, 3, (void*)1);
	// For 0.0 the test asks only that entries be 0 or 1; for 1.0 the outcome is fixed and each
	// entry must be 1.
	M = sseMrand01(4, 4, 0.0);
	double** N = sseMrand01(4, 4, 1.0);
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++) {
			EXPECT_TRUE(M[i][j] == 0.0 || M[i][j] == 1.0);
			EXPECT_EQ(N[i][j], 1.0);
		}
	deallocMatrix(M, 4, (void*)1);
	deallocMatrix(N, 4, (void*)1);
}
