// Developer self-tests run at the end of start-up (--testmatrix,
// --testmatfunc, --testmatclass, --testfunc), global/selftest.cpp.
#ifndef KORVAN_GLOBAL_SELFTEST_H
#define KORVAN_GLOBAL_SELFTEST_H

#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

/* Runs the requested self-tests in their fixed order; returns 0 (a failed
 * check stops the run itself) */
int test();

/* The matrix kernels and classes on random matrices of sizes 1000 to 5000:
 * timings and the distances between results that must agree */
void test_matrix();
/* The same on the given sizes, the sparse forms on N_sparse x N_sparse */
void test_matrix(const std::vector<uint32_t>& Na_sizes, uint32_t N_sparse);
/* The matrix checks of one size, as test_matrix runs them; returns each
 * "diff" label with its squared Frobenius distance (or trace difference)
 * and, in Ra_scale, the squared Frobenius norm of the compared result */
struct xSelfCheck {
	std::string	S_label;
	double		R_dist;
	double		R_scale;
};
std::vector<xSelfCheck> matrixChecks(uint32_t N_sz, bool B_print);
/* Sparse against dense copies, full and 5% density */
std::vector<xSelfCheck> sparseChecks(uint32_t N_sz, bool B_print);
/* The t-distribution probability line, then the fatal error */
void test_matrix_function();
void test_matrix_class();
/* The services of the frame: condition language, conversions, streams,
 * loaders */
void test_function();
void char2double();

} // namespace PRAXEL

#endif
