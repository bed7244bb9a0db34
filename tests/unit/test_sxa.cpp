// The sample selection's set variance and its search state.
//
// Oracles: SV(S) = tr(K_SR K_RR^-1 K_RS) with K_RR^-1 by Gauss-Jordan
// elimination written here (family by family for the --kinship form); the
// change of SV by adding or removing one or two samples, or by exchanging
// a member for an outside sample, against two such evaluations, along a run
// of more additions and removals than the search makes between two rebuilds
// of its inverse; the effective sample size
// against the eigenvalues of the system's eigensolver (values below 2^-52
// of the largest as 0); and var(x_i | others) = 1 / (K^-1)_ii.
#include <gtest/gtest.h>
#include "analyses/design.h"
#include "utils/eigen.h"
#include "utils/memmgr.h"
#include "childrun.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

typedef std::vector<std::vector<double>> xMat;

/* Rows of a matrix for cSetVariance (full storage) */
struct xRows {
	std::vector<double*> Ra;
	explicit xRows(xMat& M) { for (auto& r : M) Ra.push_back(r.data()); }
	double** get() { return Ra.data(); }
};

/* G G' / m + d I: positive definite with dense off-diagonal elements */
xMat denseK(uint32_t n, uint32_t m, double d, unsigned seed)
{
	std::mt19937 H(seed);
	std::normal_distribution<double> Z;
	xMat G(n, std::vector<double>(m)), K(n, std::vector<double>(n, 0.0));
	for (auto& r : G)
		for (double& v : r) v = Z(H);
	for (uint32_t i = 0; i < n; i++)
		for (uint32_t j = 0; j < n; j++) {
			for (uint32_t k = 0; k < m; k++) K[i][j] += G[i][k] * G[j][k] / m;
			if (i == j) K[i][j] += d;
		}
	return K;
}

/* Inverse by Gauss-Jordan elimination with partial pivoting */
xMat gjInverse(xMat A)
{
	size_t n = A.size();
	xMat B(n, std::vector<double>(n, 0.0));
	for (size_t i = 0; i < n; i++) B[i][i] = 1;
	for (size_t c = 0; c < n; c++) {
		size_t p = c;
		for (size_t r = c + 1; r < n; r++)
			if (fabs(A[r][c]) > fabs(A[p][c])) p = r;
		std::swap(A[c], A[p]);
		std::swap(B[c], B[p]);
		double d = A[c][c];
		for (size_t k = 0; k < n; k++) {
			A[c][k] /= d;
			B[c][k] /= d;
		}
		for (size_t r = 0; r < n; r++) {
			if (r == c) continue;
			double f = A[r][c];
			for (size_t k = 0; k < n; k++) {
				A[r][k] -= f * A[c][k];
				B[r][k] -= f * B[c][k];
			}
		}
	}
	return B;
}

/* tr(K_SR W K_RS), W the inverse of K_RR or, with families, of its
 * family-block-diagonal part */
double svOracle(const xMat& K, const std::vector<char>& B, const std::vector<int32_t>& F)
{
	std::vector<uint32_t> S, R;
	for (uint32_t i = 0; i < K.size(); i++) (B[i] ? S : R).push_back(i);
	xMat A(R.size(), std::vector<double>(R.size()));
	for (size_t a = 0; a < R.size(); a++)
		for (size_t b = 0; b < R.size(); b++)
			A[a][b] = (F.empty() || F[R[a]] == F[R[b]]) ? K[R[a]][R[b]] : 0.0;
	xMat W = R.empty() ? xMat() : gjInverse(A);
	double t = 0;
	for (uint32_t s : S)
		for (size_t a = 0; a < R.size(); a++)
			for (size_t b = 0; b < R.size(); b++) t += K[s][R[a]] * W[a][b] * K[R[b]][s];
	return t;
}

std::vector<char> maskOf(uint32_t n, const std::vector<uint32_t>& Na)
{
	std::vector<char> B(n, 0);
	for (uint32_t r : Na) B[r] = 1;
	return B;
}

/* Three families of 4, 3 and 3 samples with pedigree-like blocks, in
 * interleaved rows, plus small relatedness between families (for the
 * plain form) */
void familyK(xMat& K, std::vector<int32_t>& F, bool B_cross)
{
	F = { 0, 1, 0, 2, 1, 0, 2, 1, 0, 2 };
	xMat D = denseK(10, 6, 0.4, 7);
	K.assign(10, std::vector<double>(10, 0.0));
	for (uint32_t i = 0; i < 10; i++)
		for (uint32_t j = 0; j < 10; j++)
			K[i][j] = F[i] == F[j] ? D[i][j] : (B_cross ? 0.01 * D[i][j] : 0.0);
}

TEST(SampleSelection, SetVarianceByDefinition)
{
	struct xCase {
		const char*	S_name;
		int			N_kind;		/* 0 dense, 1 families, 2 families with cross entries, 3 identity */
		bool		B_kin;		/* complement inverted family by family */
	};
	const xCase Xa[] = {
		{ "dense", 0, false }, { "families", 1, false }, { "families, --kinship", 1, true },
		{ "cross-family, --kinship", 2, true }, { "identity", 3, false },
	};
	const std::vector<std::vector<uint32_t>> Sets = { {}, { 0 }, { 2, 7 }, { 1, 3, 4, 8 }, { 0, 1, 2, 3, 4, 5, 6, 7, 8 },
		{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } };
	for (const xCase& X : Xa) {
		xMat K;
		std::vector<int32_t> F;
		if (X.N_kind == 0) K = denseK(10, 14, 0.1, 3);
		else if (X.N_kind == 3) {
			K.assign(10, std::vector<double>(10, 0.0));
			for (uint32_t i = 0; i < 10; i++) K[i][i] = 1;
		} else familyK(K, F, X.N_kind == 2);
		std::vector<int32_t> F_use = X.B_kin ? F : std::vector<int32_t>();
		xRows H(K);
		cSetVariance C(H.get(), 10, F_use);
		ASSERT_TRUE(C.invert()) << X.S_name;
		EXPECT_EQ(C.crossFamily(), X.N_kind == 2 && X.B_kin) << X.S_name;
		xSvScratch W;
		for (auto& S : Sets) {
			std::vector<char> B = maskOf(10, S);
			double R_o = svOracle(K, B, F_use);
			EXPECT_NEAR(C.direct(B.data(), W), R_o, 1e-11 * (1 + R_o)) << X.S_name << ", " << S.size() << " members";
		}
		/* conditional variance = 1 / (K^-1)_ii = K_ii - SV({i}) */
		if (!X.B_kin) {
			for (uint32_t i = 0; i < 10; i++) {
				std::vector<char> B = maskOf(10, { i });
				EXPECT_NEAR(1.0 / C.pRow(i)[i], K[i][i] - C.direct(B.data(), W), 1e-12) << X.S_name << " row " << i;
			}
		}
		/* identity: every SV is exactly 0 */
		if (X.N_kind == 3) {
			for (auto& S : Sets) EXPECT_EQ(C.direct(maskOf(10, S).data(), W), 0.0);
		}
	}
}

TEST(SampleSelection, SearchDeltasMatchDefinition)
{
	/* dense and pedigree-like relatedness */
	for (int N_kind = 0; N_kind < 2; N_kind++) {
		xMat K;
		std::vector<int32_t> F;
		if (N_kind) familyK(K, F, false);
		else K = denseK(10, 12, 0.2, 11);
		const uint32_t N = 10;
		xRows H(K);
		cSetVariance C(H.get(), N, std::vector<int32_t>());
		ASSERT_TRUE(C.invert());
		cSetSearch X(C);
		xSvScratch W;
		X.reset({ 4 });
		std::vector<double> dA, dR, G, Uc, Pc;
		/* 40 steps (the inverse is rebuilt every 32 updates): grow to 7,
		 * shrink to 2, and so on, checking every delta on the way */
		for (int N_step = 0; N_step < 40; N_step++) {
			const std::vector<uint32_t> S = X.members();
			uint32_t a = (uint32_t)S.size();
			std::vector<char> B = maskOf(N, S);
			double R_sv = C.direct(B.data(), W);
			X.addDeltas(dA);
			std::vector<uint32_t> O;
			for (uint32_t j = 0; j < N; j++) {
				if (X.has(j)) {
					EXPECT_TRUE(std::isnan(dA[j]));
					continue;
				}
				O.push_back(j);
				B[j] = 1;
				EXPECT_NEAR(dA[j], C.direct(B.data(), W) - R_sv, 1e-10) << "add " << j << " step " << N_step;
				B[j] = 0;
			}
			X.remDeltas(dR);
			for (uint32_t k = 0; k < a; k++) {
				B[S[k]] = 0;
				EXPECT_NEAR(dR[k], C.direct(B.data(), W) - R_sv, 1e-10) << "remove " << k << " step " << N_step;
				B[S[k]] = 1;
			}
			X.gram(G);
			for (uint32_t k = 0; k < a; k++)
				for (uint32_t l = k + 1; l < a; l++) {
					B[S[k]] = B[S[l]] = 0;
					EXPECT_NEAR(X.remPairDelta(k, l, G), C.direct(B.data(), W) - R_sv, 1e-10) << "pair removal";
					B[S[k]] = B[S[l]] = 1;
				}
			X.packOutside(O, Uc, Pc);
			for (uint32_t x = 0; x < O.size(); x++)
				for (uint32_t y = x + 1; y < O.size(); y++) {
					B[O[x]] = B[O[y]] = 1;
					EXPECT_NEAR(X.addPairDelta(O, x, y, Uc, Pc), C.direct(B.data(), W) - R_sv, 1e-10) << "pair addition";
					B[O[x]] = B[O[y]] = 0;
				}
			/* exchanging member k for row j */
			std::vector<double> dS;
			X.swapDeltas(dS, G);
			ASSERT_EQ(dS.size(), (size_t)a * N);
			for (uint32_t k = 0; k < a; k++)
				for (uint32_t j = 0; j < N; j++) {
					if (X.has(j)) {
						EXPECT_TRUE(std::isnan(dS[(size_t)k * N + j]));
						continue;
					}
					B[S[k]] = 0;
					B[j] = 1;
					EXPECT_NEAR(dS[(size_t)k * N + j], C.direct(B.data(), W) - R_sv, 1e-10)
						<< "swap " << k << " for " << j << " step " << N_step;
					B[S[k]] = 1;
					B[j] = 0;
				}
			bool B_grow = (N_step / 5) % 2 == 0;
			if (B_grow && a < N - 1) X.add(O[(N_step * 3) % O.size()]);
			else if (a > 2) X.remove((N_step * 5) % a);
			else X.add(O[0]);
		}
	}
}

TEST(SampleSelection, EffectiveSize)
{
	xMat K = denseK(8, 5, 0.05, 21);
	xRows H(K);
	cSetVariance C(H.get(), 8, std::vector<int32_t>());
	const std::vector<std::vector<uint32_t>> Sets = { { 0, 1 }, { 2, 4, 5 }, { 0, 1, 2, 3, 4, 5, 6, 7 } };
	for (auto& S : Sets) {
		uint32_t m = (uint32_t)S.size();
		double** A = _sseSymMat(m);
		for (uint32_t i = 0; i < m; i++)
			for (uint32_t j = 0; j <= i; j++) A[i][j] = K[S[i]][S[j]];
		double* e = EIGENDECOMPOSITION(A, (int)m);
		double R_mu = 0, R_v = 0;
		for (uint32_t i = 0; i < m; i++) R_mu += e[i] / m;
		for (uint32_t i = 0; i < m; i++) R_v += (e[i] - R_mu) * (e[i] - R_mu) / (m - 1);
		EXPECT_NEAR(C.effSize(S.data(), m), 1 + (m - 1) * (1 - R_v / m), 1e-12) << m << " samples";
		free(e);
		deallocMatrix(A, m, (void*)1);
	}
	/* one sample counts once (the variance of one eigenvalue is 0/0) */
	uint32_t N_one = 3;
	EXPECT_EQ(C.effSize(&N_one, 1), 1.0);
	/* unrelated samples count fully, identical ones once */
	xMat I(5, std::vector<double>(5, 0.0)), J(5, std::vector<double>(5, 1.0));
	for (uint32_t i = 0; i < 5; i++) I[i][i] = 1;
	xRows HI(I), HJ(J);
	std::vector<uint32_t> All = { 0, 1, 2, 3, 4 };
	EXPECT_EQ(cSetVariance(HI.get(), 5, std::vector<int32_t>()).effSize(All.data(), 5), 5.0);
	EXPECT_NEAR(cSetVariance(HJ.get(), 5, std::vector<int32_t>()).effSize(All.data(), 5), 1.0, 1e-12);
	/* a matrix that is not positive definite is refused */
	EXPECT_FALSE(cSetVariance(HJ.get(), 5, std::vector<int32_t>()).invert());
}

TEST(SampleSelection, True2idx)
{
	const char B[6] = { 0, 1, 1, 0, 1, 0 };
	uint32_t* Na = true2idx(B, 6, 3);
	EXPECT_EQ(Na[0], 1u);
	EXPECT_EQ(Na[1], 2u);
	EXPECT_EQ(Na[2], 4u);
	delete[] Na;
	struct xCase { uint32_t N_expect; const char* S_msg; };
	const xCase Xa[] = { { 2, "Expectation[2] overflow!" }, { 4, "Expectation[4] underflow[3]!" } };
	for (const xCase& X : Xa) {
		xChildResult R = runChild([&]() {
			parseKorvanArgs({ "--quiet" }, {});
			true2idx(B, 6, X.N_expect);
		});
		EXPECT_EQ(R.N_status, 1);
		EXPECT_NE(R.S_err.find(X.S_msg), std::string::npos) << R.S_err;
	}
}

} // namespace
