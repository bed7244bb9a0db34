// Brent's one-dimensional minimiser in the form of R's optimize, and ranks
// of absolute values with the lowest, average or highest rank for ties.
//
// Brent_fmin: golden-section steps with parabolic interpolation, stopping
// when the bracket is within 2 (sqrt(eps)|x| + tol/3) of the best point.
// Like R's optimize it replaces a non-finite function value by the largest
// double, so that a NaN from f can neither stall the search (a NaN
// abscissa never meets the stopping rule) nor be taken as the minimum.
// sseVarank: O(n log n) sort of (index, |value|) records, then one pass
// over the groups of equal values.
#include "utils/minimize.h"
#include "utils/memmgr.h"
#include "utils/sort.h"
#include "utils/message.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace PRAXEL {

static inline double finiteOrMax(double v)
{
	return std::isfinite(v) ? v : DBL_MAX;
}

double Brent_fmin(double ax, double bx, double (*f)(double, void*), void* info,
	double tol)
{
	const double c = (3. - sqrt(5.)) * .5;
	double a, b, d, e, p, q, r, u, v, w, x, t2, fu, fv, fw, fx, xm, eps, tol1,
		tol3;

	if (std::isnan(ax) || std::isnan(bx) || std::isnan(tol)) return KORVAN_NAN;
	eps = sqrt(DBL_EPSILON);
	a = ax;
	b = bx;
	v = a + c * (b - a);
	w = v;
	x = v;
	d = 0.;
	e = 0.;
	fx = finiteOrMax((*f)(x, info));
	fv = fx;
	fw = fx;
	tol3 = tol / 3.;

	for (;;) {
		xm = (a + b) * .5;
		tol1 = eps * fabs(x) + tol3;
		t2 = tol1 * 2.;
		if (fabs(x - xm) <= t2 - (b - a) * .5) break;
		p = 0.;
		q = 0.;
		r = 0.;
		if (fabs(e) > tol1) {
			/* fit a parabola */
			r = (x - w) * (fx - fv);
			q = (x - v) * (fx - fw);
			p = (x - v) * q - (x - w) * r;
			q = (q - r) * 2.;
			if (q > 0.) p = -p;
			else q = -q;
			r = e;
			e = d;
		}
		if (fabs(p) >= fabs(q * .5 * r) || p <= q * (a - x) || p >= q * (b - x)) {
			/* golden-section step */
			if (x < xm) e = b - x;
			else e = a - x;
			d = c * e;
		} else {
			/* parabolic step, not too close to the ends */
			d = p / q;
			u = x + d;
			if (u - a < t2 || b - u < t2) {
				d = tol1;
				if (x >= xm) d = -d;
			}
		}
		/* not too close to x */
		if (fabs(d) >= tol1) u = x + d;
		else if (d > 0.) u = x + tol1;
		else u = x - tol1;
		fu = finiteOrMax((*f)(u, info));
		if (fu <= fx) {
			if (u < x) b = x;
			else a = x;
			v = w;
			w = x;
			x = u;
			fv = fw;
			fw = fx;
			fx = fu;
		} else {
			if (u < x) a = u;
			else b = u;
			if (fu <= fw || w == x) {
				v = w;
				fv = fw;
				w = u;
				fw = fu;
			} else if (fu <= fv || v == x || v == w) {
				v = u;
				fv = fu;
			}
		}
	}
	return x;
}

double* sseVarank(const double* x, uint32_t n, _xRankTie tie)
{
	double* Ra_rank = _sseVector(n);
	if (n == 0) return Ra_rank;
	xRealSort* Xa_rec = buildArealSort(x, n);
	/* ascending, NaN last: a strict weak order for std::sort */
	std::sort(Xa_rec, Xa_rec + n, [](const xRealSort& l, const xRealSort& r) {
		if (std::isnan(l.V)) return false;
		if (std::isnan(r.V)) return true;
		return l.V < r.V;
	});
	uint32_t k = 0;
	while (k < n) {
		uint32_t l = 1;
		while (k + l < n && Xa_rec[k + l].V == Xa_rec[k].V) l++;
		double R_rank;
		if (l == 1)
			R_rank = (double)k + 1.0;
		else {
			double K = (double)k, L = (double)l;
			switch (tie) {
			case RTIE_MIN: R_rank = K + 1.0; break;
			case RTIE_AVG: R_rank = ((K + L) * (K + L + 1.0) - K * (K + 1.0)) / 2.0 / L; break;
			case RTIE_MAX: R_rank = K + L; break;
			default:
				delete[] Xa_rec;
				free(Ra_rank);
				utilHalt("sseVarank", "Invalid rank tie method");
			}
		}
		for (uint32_t i = k; i < k + l; i++) Ra_rank[Xa_rec[i].i] = R_rank;
		k += l;
	}
	delete[] Xa_rec;
	return Ra_rank;
}

} // namespace PRAXEL
