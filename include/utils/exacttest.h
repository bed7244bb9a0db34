// Exact tests on 2x2 tables and combinations of p-values.
//
// fisher: two-sided Fisher exact test (Langsrud's scan with a relative
// tolerance of 1e-8 for ties with the observed table).  test2x2_PEDCMC:
// Pearson chi-square statistic when every expected count is at least 5,
// else the Fisher p-value, *which telling which.  metaFisher, metaStouffer,
// metaKost: Fisher's, Stouffer's and Kost and McDermott's combined p-values.
//
// The hypergeometric evaluation state of fisher lives in a per-call record,
// so all routines are reentrant.  A negative cell count is fatal (through
// the program's fatal-error routine, which is safe on worker threads).
#ifndef KORVAN_UTILS_EXACTTEST_H
#define KORVAN_UTILS_EXACTTEST_H

namespace PRAXEL {

/* Hypergeometric evaluation state of one fisher() call */
struct xHyperState {
	int		x, R, C, N;
	double	R_prob;
};

/* ln k! (0 for k <= 1) by the Lanczos series */
double	lnfact(int k);
/* ln of the binomial coefficient n over k */
double	lnbico(int n, int k);
/* Probability of the 2x2 table with first cell x and margins R, C, N;
 * new margins (R, C, N not all 0) reset the state and compute directly,
 * otherwise the one-step recurrence from the stored cell is used */
double	hyperProb(xHyperState* X_st, int x, int R, int C, int N);

/* Two-sided exact p-value of the table [a b; c d] */
double	fisher(int a, int b, int c, int d);
/* fisher() as a p-value cell (utils/pvalue.h): below the smallest double
 * the logarithm of the hypergeometric sum, over every table of the
 * margins (O(min(R, C)) terms, taken only there) */
double	fisherCell(int a, int b, int c, int d);
/* Chi-square statistic (*which = 0) or Fisher p-value (*which = 1) */
double	test2x2_PEDCMC(unsigned int a, unsigned int b, unsigned int c,
	unsigned int d, char yates, unsigned int* which);
/* Combined p-values of n tests */
double	metaFisher(unsigned int n, double* p);
double	metaStouffer(unsigned int n, double* p, double* w);
double	metaKost(unsigned int n, double* p, double** r);

} // namespace PRAXEL

#endif
