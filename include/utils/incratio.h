// Incomplete gamma and beta ratios, log-gamma and the machine constants.
//
// gratio: regularised incomplete gamma ratio P(a,x) and Q(a,x) (DiDonato and
// Morris, ACM TOMS 654).  bratio: regularised incomplete beta ratio I_x(a,b)
// and its complement (DiDonato and Morris, ACM TOMS 708).  alngam: ln Gamma
// for x > 0; Xgamm: Gamma(a); spmpar/ipmpar: IEEE double machine constants.
//
// Every routine is reentrant: all working values live on the caller's stack,
// the coefficient tables are read-only, nothing is printed and nothing is
// allocated.  Arguments are passed by address (spmpar takes its selector by
// value).
//
// Errors: gratio writes ans = 2 and leaves qans unwritten for a < 0, x < 0,
// a = x = 0 or an undeterminable ratio; a NaN argument gives NaN in both.
// bratio reports ierr 1..7 with w = w1 = 0; a NaN argument gives NaN in both
// with ierr 0.
#ifndef KORVAN_UTILS_INCRATIO_H
#define KORVAN_UTILS_INCRATIO_H

namespace PRAXEL {

/* ans = P(a, x), qans = Q(a, x); ind selects the accuracy (0: 5e-15,
 * 1: 5e-7, otherwise 5e-4) */
void	gratio(double* a, double* x, double* ans, double* qans, int* ind);
/* w = I_x(a, b), w1 = 1 - w; y = 1 - x supplied by the caller */
void	bratio(double* a, double* b, double* x, double* y, double* w,
	double* w1, int* ierr);
/* ln Gamma(x) for x > 0 */
double	alngam(double* x);
/* Gamma(a); 0 when |a| >= 1000 or when the value cannot be represented */
double	Xgamm(double* a);
/* 1: machine epsilon 2^-52, 2: smallest normal 2^-1022, 3+: largest double */
double	spmpar(int i);
/* Integer machine parameters 1..10 (base, digits, largest integer, ...) */
int		ipmpar(int* i);

} // namespace PRAXEL

#endif
