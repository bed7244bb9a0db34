// Inverses and solves through the symmetric inverse (see
// utils/matrices/symsolve.h).
#include "utils/matrices/symsolve.h"
#include "utils/memmgr.h"

#include <cmath>
#include <limits>

namespace PRAXEL {

// Bridges full row-major arrays and the triangular matrix: the lower triangle is copied in,
// inverted, and mirrored out to both halves. An empty vector reports failure, which the NaN
// variant turns into a matrix of NaN. The mldivide overloads solve through the same inverse.
std::vector<double> invSymFull(const double* Ra_a, uint32_t N, std::vector<double>* Rp_spent)
{
	cSymMatrix* Mp_inv;
	{
		cSymMatrix M_a(N);
		double** Ra_l = M_a.get();
		for (uint32_t i = 0; i < N; i++)
			for (uint32_t j = 0; j <= i; j++) Ra_l[i][j] = Ra_a[(size_t)i * N + j];
		// This must follow the copy, since Ra_a may point into the spent vector; its memory is
		// free before the inversion allocates.
		if (Rp_spent) std::vector<double>().swap(*Rp_spent);
		Mp_inv = M_a.inv();
	}
	std::vector<double> Ra_out;
	if (Mp_inv && Mp_inv->row() == N) {
		Ra_out.resize((size_t)N * N);
		double** Ra_i = Mp_inv->get();
		for (uint32_t i = 0; i < N; i++)
			for (uint32_t j = 0; j <= i; j++) Ra_out[(size_t)i * N + j] = Ra_out[(size_t)j * N + i] = Ra_i[i][j];
	}
	delete Mp_inv;
	/* the triangles' rows are resident until reused: large ones go back */
	if (N >= 1024) returnFreedMemory();
	return Ra_out;
}

std::vector<double> invSymFullOrNaN(const std::vector<double>& Ra_a, uint32_t N)
{
	const double R_nan = std::numeric_limits<double>::quiet_NaN();
	// Non-finite input never reaches the inversion, so it cannot trigger the fallback to the
	// generalised inverse.
	for (double v : Ra_a)
		if (!std::isfinite(v)) return std::vector<double>((size_t)N * N, R_nan);
	std::vector<double> Ra_i = invSymFull(Ra_a.data(), N);
	if (Ra_i.empty()) Ra_i.assign((size_t)N * N, R_nan);
	return Ra_i;
}

namespace {

template <typename T>
T solveNormal(const cSymMatrix& M_a, const T& X_b)
{
	// Solves A A x = A b. For A = 2 and b = 6: 4, 12, then x = 3.
	cSymMatrix M_aa = M_a.Mt();
	cSymMatrix* Mp_inv = M_aa.inv();
	if (!Mp_inv || Mp_inv->row() == 0) {
		delete Mp_inv;
		return T();
	}
	T X_ab = M_a * X_b;
	T X_x = *Mp_inv * X_ab;
	delete Mp_inv;
	return X_x;
}

} // namespace

cVector mldivide(const cSymMatrix& M_a, const cVector& V_b)
{
	return solveNormal(M_a, V_b);
}

cStdMatrix mldivide(const cSymMatrix& M_a, const cStdMatrix& M_b)
{
	return solveNormal(M_a, M_b);
}

} // namespace PRAXEL
