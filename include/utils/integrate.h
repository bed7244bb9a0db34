// One-dimensional adaptive quadrature: QUADPACK's DQAGS (21-point
// Gauss-Kronrod rule, bisection, Wynn's epsilon extrapolation) on a finite
// interval and DQAGI (15-point rule on the range mapped to (0, 1]) on a
// half-line or the whole line, in the form and with the constants of R's
// integrate(): the integrand is evaluated for a vector of abscissae at once.
//
// integrate() returns a new[]-allocated result record (value, error
// estimate, limit and error code, the code's text in S_intgMessage[]); the
// caller frees it with delete[].  Invalid parameters, code 6, any non-zero
// code under haltOnAnyError, and an integrand value of plus infinity end the
// run through utilHalt.  Work arrays live for one call; the evaluation buffer
// belongs to the argument record, so integrations on different records are
// independent.
#ifndef KORVAN_UTILS_INTEGRATE_H
#define KORVAN_UTILS_INTEGRATE_H

namespace PRAXEL {

struct _xIntgInp;

/* Replaces x[0..n-1] by the integrand's values at those abscissae */
typedef void (*intgFunc)(double* Ra_x, int N_n, _xIntgInp* Xp_inp);

/* Argument record, owned by the caller */
struct _xIntgInp {
	intgFunc	integrand;
	double		lower;
	double		upper;
	int			limit;		/* maximum number of subintervals */
	double		epsabs;
	double		epsrel;
	double*		buffer;		/* evaluation buffer (owned, null at start) */
	void*		data;		/* the integrand's parameters */
	_xIntgInp() : integrand(nullptr), lower(0), upper(0), limit(100),
		epsabs(0), epsrel(0), buffer(nullptr), data(nullptr) {}
	~_xIntgInp() { delete[] buffer; buffer = nullptr; }
	_xIntgInp(const _xIntgInp&) = delete;
	_xIntgInp& operator=(const _xIntgInp&) = delete;
};

/* Result record, allocated with new[] */
struct _xIntgRes {
	double	value;
	double	abserr;
	int		limit;
	int		ier;
};

/* Messages of the error codes 0..6 */
extern const char* const S_intgMessage[7];

/* Integrates over [lower, upper] (either bound may be infinite) */
_xIntgRes*	integrate(_xIntgInp* Xp_inp, char B_haltOnAnyError);
_xIntgRes*	call_dqags(_xIntgInp* Xp_inp);
/* inf: 1 [bound, +inf), -1 (-inf, bound], 2 the whole line */
_xIntgRes*	call_dqagi(_xIntgInp* Xp_inp, int N_inf, double R_bound);

_xIntgRes*	DQAGS(_xIntgInp* Xp_inp, double* result, double* abserr, int* neval,
	int* ier, int* limit, int* lenw, int* last, int* iwork, double* work);
_xIntgRes*	DQAGI(_xIntgInp* Xp_inp, double* bound, int* inf, double* result,
	double* abserr, int* neval, int* ier, int* limit, int* lenw, int* last,
	int* iwork, double* work);

void	DQAGSE(_xIntgInp* Xp_inp, double* a, double* b, double* epsabs,
	double* epsrel, int* limit, double* result, double* abserr, int* neval,
	int* ier, double* alist, double* blist, double* rlist, double* elist,
	int* iord, int* last);
void	DQAGIE(_xIntgInp* Xp_inp, double* bound, int* inf, double* epsabs,
	double* epsrel, int* limit, double* result, double* abserr, int* neval,
	int* ier, double* alist, double* blist, double* rlist, double* elist,
	int* iord, int* last);
void	DQK21(_xIntgInp* Xp_inp, double* a, double* b, double* result,
	double* abserr, double* resabs, double* resasc);
void	DQK15I(_xIntgInp* Xp_inp, double* boun, int* inf, double* a, double* b,
	double* result, double* abserr, double* resabs, double* resasc);
void	DQPSRT(int* limit, int* last, int* maxerr, double* ermax, double* elist,
	int* iord, int* nrmax);
void	DQELG(int* n, double* epstab, double* result, double* abserr,
	double* res3la, int* nres);

/* Evaluation bridge between the integrators and the caller's integrand */
void	Rintfn(double* Ra_x, int N_n, _xIntgInp* Xp_inp);

} // namespace PRAXEL

#endif
