// Pairwise similarity kernels (see relkern.h).
#include "analyses/relkern.h"
#include "global/common.h"
#include "global/io.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace PRAXEL {

// Iterative selection: after each partition the pivot sits at its final rank s, and only the side
// holding rank N_k is searched further. Needs N_m of at least 1, since N_m - 1 is unsigned, and
// N_k below N_m; the callers here return early on an empty array. For {5, 1, 4, 2} and N_k = 1 the
// pivot is 2, the array becomes {1, 2, 4, 5} and s = 1 ends the search with 2.
double quickselect(double* Ra, uint32_t N_m, uint32_t N_k)
{
	uint32_t lo = 0, hi = N_m - 1;
	while (hi > lo) {
		/* Median of three as the pivot, moved to hi */
		uint32_t mid = lo + (hi - lo) / 2;
		if (Ra[mid] < Ra[lo]) std::swap(Ra[mid], Ra[lo]);
		if (Ra[hi] < Ra[lo]) std::swap(Ra[hi], Ra[lo]);
		// Ra[lo] already holds the smallest of the three, so the smaller of the other two is the
		// median, and it must end up at hi, where the partition expects it.
		if (Ra[mid] < Ra[hi]) std::swap(Ra[mid], Ra[hi]);
		double R_piv = Ra[hi];
		uint32_t s = lo;
		for (uint32_t i = lo; i < hi; i++)
			if (Ra[i] < R_piv) std::swap(Ra[i], Ra[s++]);
		std::swap(Ra[s], Ra[hi]);
		if (s == N_k) return Ra[s];
		// Here s > N_k >= lo, so s is at least 1 and s - 1 cannot wrap.
		if (N_k < s) hi = s - 1;
		else lo = s + 1;
	}
	return Ra[lo];
}

double quickmedian(double* Ra, uint32_t N_m)
{
	// For an even count this takes the lower middle value without averaging: four values give rank
	// 1, the second smallest.
	return quickselect(Ra, N_m, (N_m - 1) / 2);
}

static inline bool usableF(float x, float y, const int32_t* Na_mark, uint32_t k, bool B_miss)
{
	if (Na_mark && !Na_mark[k]) return false;
	// The test is for exactly -9, so other negative values, common in standardised rows, stay
	// usable.
	return !B_miss || (x != -9.0f && y != -9.0f);
}

static inline bool usableG(uint8_t x, uint8_t y, const uint8_t* Ba_mark, uint32_t k)
{
	if (Ba_mark && !Ba_mark[k]) return false;
	return x != KORVAN_MISGENO && y != KORVAN_MISGENO;
}

double corMeanF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark, bool B_miss,
	uint32_t* Np_cnt)
{
	double R_s = 0.0;
	uint32_t m = 0;
	for (uint32_t k = 0; k < L; k++) {
		if (!usableF(Fx[k], Fy[k], Na_mark, k, B_miss)) continue;
		R_s += (double)Fx[k] * (double)Fy[k];
		m++;
	}
	if (Np_cnt) *Np_cnt = m;
	return m ? R_s / (double)m : 0.0;
}

double corMedianF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark, bool B_miss,
	double* Ra_buf, uint32_t* Np_cnt, const uint8_t* Nx, const uint8_t* Ny)
{
	// Stays empty when the caller brings a buffer, so repeated calls can avoid an allocation.
	std::vector<double> Ra_own;
	if (!Ra_buf) {
		Ra_own.resize(L ? L : 1);
		Ra_buf = Ra_own.data();
	}
	uint32_t m = 0;
	for (uint32_t k = 0; k < L; k++)
		if (usableF(Fx[k], Fy[k], Na_mark, k, B_miss) &&
			(!Nx || (Nx[k] != KORVAN_MISGENO && Ny[k] != KORVAN_MISGENO)))
			Ra_buf[m++] = (double)Fx[k] * (double)Fy[k];
	if (Np_cnt) *Np_cnt = m;
	// quickmedian() reorders the buffer, so the products no longer match their positions
	// afterwards.
	return m ? quickmedian(Ra_buf, m) : 0.0;
}

double corPearsonG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark, uint32_t* Np_cnt)
{
	/* Integer sums are exact; the quotient is taken in double precision */
	int64_t Sx = 0, Sy = 0, Sxx = 0, Syy = 0, Sxy = 0, m = 0;
	for (uint32_t k = 0; k < L; k++) {
		if (!usableG(Nx[k], Ny[k], Ba_mark, k)) continue;
		int x = Nx[k], y = Ny[k];
		Sx += x; Sy += y; Sxx += x * x; Syy += y * y; Sxy += x * y;
		m++;
	}
	if (Np_cnt) *Np_cnt = (uint32_t)m;
	if (!m) return 0.0;
	double R_num = (double)(m * Sxy - Sx * Sy);
	// A row that is constant over the usable positions makes both the numerator and its own factor
	// 0, and the result is then 0 / 0, not a number, unlike the 0 given when no position is
	// usable.
	return R_num / (sqrt((double)(m * Sxx - Sx * Sx)) * sqrt((double)(m * Syy - Sy * Sy)));
}

double corPearsonF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark, bool B_miss,
	uint32_t* Np_cnt)
{
	double Sx = 0, Sy = 0, Sxx = 0, Syy = 0, Sxy = 0;
	uint32_t m = 0;
	for (uint32_t k = 0; k < L; k++) {
		if (!usableF(Fx[k], Fy[k], Na_mark, k, B_miss)) continue;
		double x = Fx[k], y = Fy[k];
		Sx += x; Sy += y; Sxx += x * x; Syy += y * y; Sxy += x * y;
		m++;
	}
	if (Np_cnt) *Np_cnt = m;
	if (!m) return 0.0;
	double M = (double)m;
	return (M * Sxy - Sx * Sy) / (sqrt(M * Sxx - Sx * Sx) * sqrt(M * Syy - Sy * Sy));
}

/* tau-b from the pair counts: concordant C, discordant D, Q pairs, ties */
static inline double tauB(double C, double D, double Q, double Tx, double Ty)
{
	// Each factor is the number of pairs not tied in one row; when either is 0 there is no ranking
	// to compare and the result is not a number. Three positions (0,0), (1,1), (2,1) give C = 2, D
	// = 0, Q = 3, Tx = 0, Ty = 1, hence 2 / sqrt(3 * 2) = 0.816.
	double R_d = (Q - Tx) * (Q - Ty);
	return R_d > 0 ? (C - D) / sqrt(R_d) : KORVAN_NAN;
}

double corTauG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark, uint32_t* Np_cnt)
{
	/* Codes take three values, so every pair of positions is classified by
	 * the 3 x 3 table of (x, y) at its two ends */
	uint64_t Na_t[3][3] = { { 0 } };
	for (uint32_t k = 0; k < L; k++) {
		if (!usableG(Nx[k], Ny[k], Ba_mark, k)) continue;
		if (Nx[k] > 2 || Ny[k] > 2) continue;
		Na_t[Nx[k]][Ny[k]]++;
	}
	double m = 0, C = 0, D = 0, Tx = 0, Ty = 0;
	double Ra_rx[3] = { 0, 0, 0 }, Ra_ry[3] = { 0, 0, 0 };
	for (int a = 0; a < 3; a++)
		for (int b = 0; b < 3; b++) {
			double t = (double)Na_t[a][b];
			m += t; Ra_rx[a] += t; Ra_ry[b] += t;
			// Only cells with a larger x are visited, so an unordered pair of positions is counted
			// once; equal y adds to neither C nor D.
			for (int a2 = a + 1; a2 < 3; a2++)
				for (int b2 = 0; b2 < 3; b2++) {
					if (b2 > b) C += t * (double)Na_t[a2][b2];
					else if (b2 < b) D += t * (double)Na_t[a2][b2];
				}
		}
	for (int a = 0; a < 3; a++) {
		// A group of r equal values holds r (r - 1) / 2 tied pairs.
		Tx += Ra_rx[a] * (Ra_rx[a] - 1) / 2;
		Ty += Ra_ry[a] * (Ra_ry[a] - 1) / 2;
	}
	double Q = m * (m - 1) / 2;
	if (Np_cnt) *Np_cnt = (uint32_t)Q;
	return tauB(C, D, Q, Tx, Ty);
}

double corTauF(const float* Fx, const float* Fy, uint32_t L, const int32_t* Na_mark, uint32_t* Np_cnt)
{
	std::vector<uint32_t> Na_pos;
	Na_pos.reserve(L);
	for (uint32_t k = 0; k < L; k++)
		if (!Na_mark || Na_mark[k]) Na_pos.push_back(k);
	double C = 0, D = 0, Tx = 0, Ty = 0;
	size_t m = Na_pos.size();
	for (size_t a = 0; a < m; a++) {
		float x1 = Fx[Na_pos[a]], y1 = Fy[Na_pos[a]];
		for (size_t b = a + 1; b < m; b++) {
			float x2 = Fx[Na_pos[b]], y2 = Fy[Na_pos[b]];
			bool tx = x1 == x2, ty = y1 == y2;
			// A pair tied in both rows counts in both Tx and Ty, as the marginal sums of corTauG()
			// also do.
			Tx += tx; Ty += ty;
			if (tx || ty) continue;
			if ((x1 < x2) == (y1 < y2)) C++;
			else D++;
		}
	}
	double Q = (double)m * ((double)m - 1) / 2;
	if (Np_cnt) *Np_cnt = (uint32_t)Q;
	return tauB(C, D, Q, Tx, Ty);
}

double ibsG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark, uint32_t* Np_cnt)
{
	uint32_t Na_c[3] = { 0, 0, 0 };
	for (uint32_t k = 0; k < L; k++) {
		if (!usableG(Nx[k], Ny[k], Ba_mark, k)) continue;
		int d = abs((int)Nx[k] - (int)Ny[k]);
		if (d > 2) continue;
		// Indexed by the shared state: equal codes go to 2, codes 0 and 2 go to 0. Differences 0,
		// 0, 1, 2 give counts 1, 1, 2 and the result (0.5 + 2) / 4 = 0.625.
		Na_c[2 - d]++;
	}
	uint32_t m = Na_c[0] + Na_c[1] + Na_c[2];
	if (Np_cnt) *Np_cnt = m;
	return m ? (0.5 * Na_c[1] + Na_c[2]) / (double)m : 0.0;
}

double hammingG(const uint8_t* Nx, const uint8_t* Ny, uint32_t L, const uint8_t* Ba_mark, uint32_t* Np_cnt)
{
	uint32_t m = 0, N_diff = 0;
	for (uint32_t k = 0; k < L; k++) {
		if (!usableG(Nx[k], Ny[k], Ba_mark, k)) continue;
		m++;
		N_diff += Nx[k] != Ny[k];
	}
	if (Np_cnt) *Np_cnt = m;
	return m ? (double)N_diff / (double)m : 0.0;
}

} // namespace PRAXEL
