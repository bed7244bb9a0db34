// Study-design sample selection (--sxa): which of the dataset's related
// samples to drop when only --nsamp of them can be kept, judged on the
// samples x samples relatedness matrix K alone (no genotypes, no
// phenotypes).
//
// The set variance of a set S of samples, R its complement, is
//   SV(S) = tr(K_SR K_RR^-1 K_RS),
// the part of the members' variance the samples outside the set explain;
// under --kinship K_RR^-1 is the inverse of the family-block-diagonal part
// of K_RR.  The analysis ranks the samples by their conditional variance
// given all others, searches step-wise for a removal set of N - --nsamp
// samples with a small set variance, compares with the set variance of
// random sets and reports effective sample sizes.
//
// Search.  SV grows with the set, so every decision compares sets of one
// size.  From every sample as a start the set grows by the addition giving
// the smallest SV up to the target size T; after each addition members are
// dropped (and barred from coming back) while the smaller set beats the
// best set of its size met so far from that start; at T members, the best
// exchange of a member for an outside sample follows while one lowers SV.
// The best set of size T over all starts is reported; a start that ran out
// of samples leaves a smaller set, completed to T by its best one or two
// additions (or, should none reach T, by random completion).
//
// Cost.  K must be positive definite; its inverse P = K^-1 is taken once.
// A search step scores every candidate addition from the bordered inverse
// M = (P_SS)^-1 and U = M P_S. (SV(S) = tr(K_SS) - tr(M)): an addition or
// removal costs O(|S| N) instead of a fresh inverse per candidate, every
// exchange of a member for an outside row O(|S|^2 N) together, and
// every decision compares changes of SV, so equal values stay equal.
// Reported set variances are evaluated by the definition (a Cholesky
// factor of K_RR that skips the zeros before each row's first non-zero
// entry, cheap for pedigree relatedness).  Starts, post-finding
// candidates and random sets are spread over the worker pool; random rows
// are drawn on the main thread in a fixed order, so the results do not
// depend on the thread count.
//
// Ties.  Two set variances closer than 1e-9 times the largest diagonal
// element of K count as equal (rounding of mathematically equal values
// must not choose a different set); among equal values the first wins, and
// samples with equal conditional variances rank by data row.
#ifndef KORVAN_ANALYSES_DESIGN_H
#define KORVAN_ANALYSES_DESIGN_H

#include "global/analysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cIO;

/* Scratch of one definition-based evaluation (one per thread) */
struct xSvScratch {
	std::vector<uint32_t>	Na_r, Na_s, Na_first;
	std::vector<double>		Ra_L, Ra_x;
};

/* The relatedness matrix of a selection and its inverse */
class cSetVariance
{
	double**				Ra_K;		/* N x N full rows, not owned */
	uint32_t				N;
	std::vector<int32_t>	Na_fam;		/* family per row (--kinship), or empty */
	std::vector<double>		Ra_P;		/* K^-1, N x N by row */
	double					R_tol;
public:
	/* Na_fam: a family index per row when the complement is inverted family
	 * by family, else empty */
	cSetVariance(double** Ra_inpK, uint32_t N_sz, const std::vector<int32_t>& Na_inpFam);
	/* Takes K^-1; false when K is not positive definite */
	bool			invert();
	/* SV of the rows whose mask byte is 1, by the definition; NaN when the
	 * complement's block cannot be factored */
	double			direct(const char* Ba_mask, xSvScratch& X_w) const;
	/* Effective sample size of the listed rows: 1 + (m - 1)(1 - v/m), v the
	 * sample variance of the eigenvalues of their block of K (from its
	 * trace and Frobenius norm: K is positive definite); 1 for one row */
	double			effSize(const uint32_t* Na_rows, uint32_t N_m) const;
	/* The first family (by the index given per row) whose block of K is
	 * not positive definite, or -1 */
	int32_t			singularFamily(const std::vector<int32_t>& Na_famOf) const;
	/* True when K has a non-zero element between two families */
	bool			crossFamily() const;

	uint32_t		size() const { return N; }
	double			k(uint32_t i, uint32_t j) const { return Ra_K[i][j]; }
	const double*	pRow(uint32_t i) const { return Ra_P.data() + (size_t)i * N; }
	double			tol() const { return R_tol; }
	/* a is smaller than b beyond the tie tolerance */
	bool			less(double a, double b) const { return a < b - R_tol; }
};

/* An ordered set S with M = (P_SS)^-1 and U = M P_S. kept up to date: the
 * change of SV by adding one or two rows or removing one or two members */
class cSetSearch
{
	const cSetVariance&		X;
	uint32_t				N;
	std::vector<uint32_t>	Na_set;
	std::vector<char>		Ba_in;
	std::vector<std::vector<double>>	Ra_M, Ra_U, Ra_spare;
	std::vector<double>		Ra_s, Ra_q, Ra_u, Ra_r, Ra_dA, Ra_dR, Ra_W;
	uint32_t				N_upd;

	std::vector<double>		_newRow();
	void					_dropRow(std::vector<std::vector<double>>& Ra, uint32_t k);
public:
	explicit cSetSearch(const cSetVariance& X_sv);
	/* S becomes the listed rows, M and U are built afresh */
	void					reset(const std::vector<uint32_t>& Na_rows);
	/* dSV of S + {j} for every row j (NaN for members), into Ra_out */
	void					addDeltas(std::vector<double>& Ra_out);
	/* dSV of S without member k (position), for every member */
	void					remDeltas(std::vector<double>& Ra_out) const;
	/* dSV of S without the members at positions k < l */
	double					remPairDelta(uint32_t k, uint32_t l, const std::vector<double>& Ra_G) const;
	/* Gram matrix M M (|S| x |S| by row) for remPairDelta */
	void					gram(std::vector<double>& Ra_G) const;
	/* Columns of U and of P_S. for the rows outside S (ascending), packed
	 * one row of |S| values each, for addPairDelta */
	void					packOutside(const std::vector<uint32_t>& Na_out, std::vector<double>& Ra_Uc,
								std::vector<double>& Ra_Pc) const;
	/* dSV of S + {O_a, O_b} (positions in the packed outside rows), given
	 * the single-row quantities of addDeltas' last call */
	double					addPairDelta(const std::vector<uint32_t>& Na_out, uint32_t a, uint32_t b,
								const std::vector<double>& Ra_Uc, const std::vector<double>& Ra_Pc) const;
	/* dSV of exchanging member k (position) for row j, every member k and
	 * row j, into Ra_out (|S| x N by member; NaN for rows in S), from
	 * addDeltas' single-row quantities (it calls addDeltas) and the Gram
	 * matrix M M (gram) */
	void					swapDeltas(std::vector<double>& Ra_out, const std::vector<double>& Ra_G);
	void					add(uint32_t j);
	void					remove(uint32_t k);

	const std::vector<uint32_t>&	members() const { return Na_set; }
	bool					has(uint32_t j) const { return Ba_in[j] != 0; }
};

/* SV of the a samples marked in the mask (the definition; --kinship takes
 * the complement family by family); with Rp_eff, the effective sample size
 * of the complement */
double		MVNcondvarV2(cIO* Cp_IO, double** Ra_K, uint32_t N, const char* Ba_mask, uint32_t N_a,
				double* Rp_eff = NULL);
/* New array of the rows whose mask byte is set, in row order; halts when
 * their count differs from N_expect */
uint32_t*	true2idx(const char* Ba_mask, uint32_t N, uint32_t N_expect);

class cStudyAnalysis : public cAnalysis
{
	cAnalysis*	Cp_anaCorr;

	/* Mean SV of 1000 random sets of c samples; the mean effective size of
	 * their complements through Rp_eff */
	double		_exp(uint32_t c, const cSetVariance& X_sv, const std::vector<uint32_t>& Na_sorted,
					double* Rp_eff);
	/* Step-wise removal set of T samples; returns its SV */
	double		_stepwise(std::vector<uint32_t>& Na_best, uint32_t T, const cSetVariance& X_sv,
					const std::vector<uint32_t>& Na_sorted, const double* Ra_condVar);
public:
	cStudyAnalysis(cIO* Cp_inpIO, cAnalysis* Cp_inpCorr);
	~cStudyAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
