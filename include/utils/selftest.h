// Developer self-tests run at start-up (--testfunc, --testmatrix, ...).
#ifndef KORVAN_UTILS_SELFTEST_H
#define KORVAN_UTILS_SELFTEST_H

namespace PRAXEL {

/* Runs the requested self-tests; non-zero means the run stops */
int test();

} // namespace PRAXEL

#endif
