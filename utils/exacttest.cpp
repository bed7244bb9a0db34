// Fisher's exact test of 2x2 tables, the PEDCMC 2x2 test and the Fisher,
// Stouffer and Kost-McDermott combinations of p-values.
//
// fisher scans the hypergeometric distribution of the first cell from both
// ends towards the observed table, summing the probabilities below 1 - 1e-8
// times the observed one and counting ties (within 1e-8) once per side.
// Cost: O(number of tables with the margins); no allocation.
#include "utils/exacttest.h"
#include "utils/pvalue.h"
#include "utils/stat.h"
#include "utils/message.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace PRAXEL {

static double lngammLanczos(double z)
{
	double x = 0;
	x += 0.1659470187408462e-06 / (z + 7);
	x += 0.9934937113930748e-05 / (z + 6);
	x -= 0.1385710331296526 / (z + 5);
	x += 12.50734324009056 / (z + 4);
	x -= 176.6150291498386 / (z + 3);
	x += 771.3234287757674 / (z + 2);
	x -= 1259.139216722289 / (z + 1);
	x += 676.5203681218835 / z;
	x += 0.9999999999995183;
	return log(x) - 5.581061466795328 - z + (z - 0.5) * log(z + 6.5);
}

double lnfact(int k)
{
	if (k <= 1) return 0.0;
	return lngammLanczos((double)k + 1.0);
}

double lnbico(int n, int k)
{
	return lnfact(n) - lnfact(k) - lnfact(n - k);
}

static double hyperDirect(int x, int R, int C, int N)
{
	return exp(lnbico(R, x) + lnbico(N - R, C - x) - lnbico(N, C));
}

double hyperProb(xHyperState* S, int x, int R, int C, int N)
{
	if (R | C | N) {
		/* new margins */
		S->x = x;
		S->R = R;
		S->C = C;
		S->N = N;
	} else {
		if (x % 10 != 0) {
			if (x == S->x + 1) {
				S->R_prob *= ((double)(S->R - S->x) / (double)x) *
					((double)(S->C - S->x) / (double)(x + S->N - S->R - S->C));
				S->x = x;
				return S->R_prob;
			}
			if (x == S->x - 1) {
				S->R_prob *= ((double)S->x / (double)(S->R - x)) *
					((double)(S->x + S->N - S->R - S->C) / (double)(S->C - x));
				S->x = x;
				return S->R_prob;
			}
		}
		S->x = x;
	}
	S->R_prob = hyperDirect(S->x, S->R, S->C, S->N);
	return S->R_prob;
}

/* Langsrud's scan from both ends of the support, for tables whose observed
 * probability is too small to be scaled against the mode's */
static double fisherScan(int a, int R, int C, int N, int lo, int hi)
{
	xHyperState S = { 0, 0, 0, 0, 0.0 };

	double P0 = hyperProb(&S, a, R, C, N);
	double R_low = 0.99999999 * P0, R_tie = 1.00000001 * P0;
	double R_left = 0.0, R_right = 0.0, p;
	int x = lo;
	p = hyperProb(&S, x, 0, 0, 0);
	while (p < R_low) {
		R_left += p;
		p = hyperProb(&S, ++x, 0, 0, 0);
	}
	if (p < R_tie) R_left += p;
	x = hi;
	p = hyperProb(&S, x, 0, 0, 0);
	while (p < R_low) {
		R_right += p;
		p = hyperProb(&S, --x, 0, 0, 0);
	}
	if (p < R_tie) R_right += p;
	double R_sum = R_left + R_right;
	return R_sum > 1.0 ? 1.0 : R_sum;
}

/* The terms of the table's hypergeometric distribution are walked from the
 * mode outwards, scaled by the mode's probability, until they fall below
 * 1e-17 of the observed one: a table of thousands of samples costs a few
 * hundred steps instead of a scan over its whole support.  Terms within a
 * relative 1e-8 of the observed probability count as ties */
double fisher(int a, int b, int c, int d)
{
	if (a < 0 || b < 0 || c < 0 || d < 0)
		utilHalt("fisher", "Invalid cell value for Fisher's exact test [%d,%d ; %d,%d]!",
			a, b, c, d);
	int R = a + b, C = a + c, N = a + b + c + d;
	int hi = C < R ? C : R;
	int lo = R + C - N;
	if (lo < 0) lo = 0;
	if (lo == hi) return 1.0;
	double R_mode = floor(((double)R + 1) * ((double)C + 1) / ((double)N + 2));
	int m = (int)R_mode;
	if (m < lo) m = lo;
	if (m > hi) m = hi;
	/* log P(x) up to the common normaliser */
	auto lnP = [&](int x) { return lnbico(C, x) + lnbico(N - C, R - x); };
	double R_obs = exp(lnP(a) - lnP(m));
	if (!(R_obs > 1e-280)) return fisherScan(a, R, C, N, lo, hi);
	double R_tie = R_obs * 1.00000001, R_stop = R_obs * 1e-17;
	double R_tot = 1.0, R_in = 1.0 <= R_tie ? 1.0 : 0.0;
	double t = 1.0;
	double D = (double)N - R - C;
	for (int x = m; x > lo; x--) {
		t *= (double)x * (D + x) / (((double)R - x + 1) * ((double)C - x + 1));
		R_tot += t;
		if (t < R_tie) R_in += t;
		if (t < R_stop) break;
	}
	t = 1.0;
	for (int x = m; x < hi; x++) {
		t *= ((double)R - x) * ((double)C - x) / (((double)x + 1) * (D + x + 1));
		R_tot += t;
		if (t < R_tie) R_in += t;
		if (t < R_stop) break;
	}
	double R_p = R_in / R_tot;
	return R_p > 1.0 ? 1.0 : R_p;
}

double fisherCell(int a, int b, int c, int d)
{
	double R_p = fisher(a, b, c, d);
	if (!(R_p < DBL_MIN)) return R_p;
	/* log p = log sum_{P(x) <= P(a)} P(x) - log sum_x P(x), each sum
	 * scaled by its largest term (the observed table's and the mode's) */
	int R = a + b, C = a + c, N = a + b + c + d;
	int hi = C < R ? C : R;
	int lo = R + C - N;
	if (lo < 0) lo = 0;
	auto lnP = [&](int x) { return lnbico(C, x) + lnbico(N - C, R - x); };
	double R_obs = lnP(a), R_tie = R_obs + log1p(1e-8), R_max = R_obs;
	for (int x = lo; x <= hi; x++) R_max = std::max(R_max, lnP(x));
	double R_in = 0, R_tot = 0;
	for (int x = lo; x <= hi; x++) {
		double R_l = lnP(x);
		R_tot += exp(R_l - R_max);
		if (R_l <= R_tie) R_in += exp(R_l - R_obs);
	}
	return pvalCell(R_obs + log(R_in) - R_max - log(R_tot));
}

double test2x2_PEDCMC(unsigned int a, unsigned int b, unsigned int c,
	unsigned int d, char yates, unsigned int* which)
{
	double N = (double)a + b + c + d, R = (double)a + b, C = (double)a + c,
		R2 = (double)c + d, C2 = (double)b + d;
	double E[4] = { R * C / N, R * C2 / N, R2 * C / N, R2 * C2 / N };
	double O[4] = { (double)a, (double)b, (double)c, (double)d };
	for (int i = 0; i < 4; i++)
		if (E[i] < 5.0) {
			*which = 1;
			return fisher((int)a, (int)b, (int)c, (int)d);
		}
	*which = 0;
	double k = yates ? 0.5 : 0.0, R_stat = 0.0;
	for (int i = 0; i < 4; i++) {
		double R_dev = fabs(O[i] - E[i]) - k;
		R_stat += R_dev * R_dev / E[i];
	}
	return R_stat;
}

double metaFisher(unsigned int n, double* p)
{
	double T = 0.0;
	for (unsigned int i = 0; i < n; i++) T += log(p[i]);
	return PVchisq(-2.0 * T, 2.0 * n);
}

double metaStouffer(unsigned int n, double* p, double* w)
{
	double R_num = 0.0, R_den = 0.0;
	for (unsigned int i = 0; i < n; i++) {
		double z = qnorm(p[i], 0, 1, 0, 0);
		if (w) {
			R_num += w[i] * z;
			R_den += w[i] * w[i];
		} else
			R_num += z;
	}
	double Z = R_num / sqrt(w ? R_den : (double)n);
	return pnorm(Z, 0, 1, 0, 0);
}

double metaKost(unsigned int n, double* p, double** r)
{
	double S = 0.0, T = 0.0;
	for (unsigned int j = 1; j < n; j++)
		for (unsigned int k = 0; k < j; k++) {
			double v = r[j][k];
			S += 3.263 * v + 0.71 * v * v + 0.027 * v * v * v;
		}
	double E = 2.0 * n, V = 4.0 * n + 2.0 * S, c = V / (2.0 * E), f = 2.0 * E * E / V;
	for (unsigned int i = 0; i < n; i++) T += log(p[i]);
	T = -2.0 * T;
	return PVchisq(T / c, f);
}

} // namespace PRAXEL
