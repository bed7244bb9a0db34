// Cumulative distribution functions with parameter inversion: central and
// noncentral chi-square, normal and Student's t, in the interface of the
// classic DCDFLIB library (every argument by address; WHICH selects the
// parameter to compute, STATUS and BOUND report the outcome).
//
// WHICH 1 computes P (lower tail) and Q (upper tail); the other modes solve
// for one parameter by a bracketing search and a zero finder driven by
// reverse communication.  The search state lives in an xCdfSearch record on
// the caller's stack, so every routine is reentrant.
//
// STATUS: 0 computed; -1 WHICH out of range; -2..-6 the argument in that
// position is out of range (BOUND the violated limit); 1/2 the answer lies
// below/above the search bound (BOUND that bound); 3 P + Q != 1; 10 the
// incomplete gamma ratio could not be determined (chi-square routines; also
// reported in WHICH 1, where Q and, for cdfchn, P are then set to NaN).
#ifndef KORVAN_UTILS_CDFLIB_H
#define KORVAN_UTILS_CDFLIB_H

namespace PRAXEL {

/* State of one inversion: settings, bracketing search and zero finder */
struct xCdfSearch {
	/* settings (dstinv) */
	double	sm, big, absstp, relstp, stpmul, abstol, reltol;
	/* bracketing search (dinvr) */
	int		N_resume;
	double	xsave, fsmall, fbig, step, xlb, xub, yy;
	int		qincr, qup, qbdd, qlim, qcond;
	int		qdum1, qdum2;
	double	xlo, xhi;
	/* zero finder (dstzr/dzror) */
	int		N_zresume;
	double	xxlo, xxhi, zabstol, zreltol;
	double	a, b, c, d, fa, fb, fc, fd, fda, fdb, m, mb, w, p, q, tol;
	int		ext, first, qrzero;
};

/* Public routines */
void	cdfchi(int* which, double* p, double* q, double* x, double* df,
	int* status, double* bound);
void	cdfchn(int* which, double* p, double* q, double* x, double* df,
	double* pnonc, int* status, double* bound);
void	cdfnor(int* which, double* p, double* q, double* x, double* mean,
	double* sd, int* status, double* bound);
void	cdft(int* which, double* p, double* q, double* t, double* df,
	int* status, double* bound);

/* Distribution values beneath them */
/* Noncentral chi-square (x > 0, pnonc > 1e-10); returns 0, or 10 when the
 * incomplete gamma ratio failed (cum and ccum then NaN) */
int		cumchn(double* x, double* df, double* pnonc, double* cum, double* ccum);
void	cumchi(double* x, double* df, double* cum, double* ccum);
void	cumgam(double* x, double* a, double* cum, double* ccum);
void	cumt(double* t, double* df, double* cum, double* ccum);
void	cumbet(double* x, double* y, double* a, double* b, double* cum,
	double* ccum);
void	cumnor(double* arg, double* result, double* ccum);
/* Standard normal quantile of the smaller of P and Q, signed */
double	dinvnr(double* p, double* q);
double	stvaln(double* p);
double	devlpl(const double a[], int* n, double* x);
double	dt1(double* p, double* q, double* df);

/* Reverse-communication search */
void	dstinv(xCdfSearch* X_s, double* zsmall, double* zbig, double* zabsst,
	double* zrelst, double* zstpmu, double* zabsto, double* zrelto);
void	dinvr(xCdfSearch* X_s, int* status, double* x, double* fx, int* qleft,
	int* qhi);
void	dstzr(xCdfSearch* X_s, double* zxlo, double* zxhi, double* zabstl,
	double* zreltl);
void	dzror(xCdfSearch* X_s, int* status, double* x, double* fx, double* xlo,
	double* xhi, int* qleft, int* qhi);

} // namespace PRAXEL

#endif
