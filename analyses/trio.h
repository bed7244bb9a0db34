// Parent-child trios of the rare-variant family tests (--rvtdt, --fbskat).
//
// A trio is one child with its father and mother, for one gene: it counts
// per variant the minor alleles that its heterozygous parents transmitted
// (T) and did not transmit (U), which untransmitted allele each parent
// kept, and it makes randomly shuffled copies of those counts for the
// permutation tests.  Genotypes are unphased codes 0, 1, 2 of the counted
// allele (the one whose founder frequency is at most 0.5) or -9 missing.
//
// Counting rules (countTrioTable): with both parents typed the codes give
// the transmissions directly; a child allele neither parent can give is a
// de novo allele, marked by adding 100 to T (101, or 102 with an allele
// from a heterozygous parent); a pattern that contradicts inheritance in
// another way clears the position for the trio.  With one parent missing
// the counts are the expectations given the known parent, the child and
// the founder frequency d of the variant.
//
// Random draws: uniform draws come from the program's Mersenne Twister
// (qzUnifrand) through a _xRandRange, integer draws from the C library's
// rand(), in a fixed order, so that a --seed repeats a run.  The pseudo-
// haplotypes of a trio are drawn once, at its first shuffle of the gene,
// and reused by every later shuffle.
//
// Cost: counting is one pass over the gene's variants; a shuffle is one
// pass, three rand() draws per counted variant and three per trio, and
// writes into caller-given rows and the trio's own scratch (allocated at
// the first shuffle, reused): nothing is allocated per shuffle.
#ifndef KORVAN_ANALYSES_TRIO_H
#define KORVAN_ANALYSES_TRIO_H

#include <cstdint>
#include <vector>

namespace PRAXEL {

/* Uniform draws low + u (high - low), u from qzUnifrand */
struct _xRandRange {
	double	R_low;
	double	R_high;
	double	draw() const;
};

/* The gene a trio belongs to: its variants and their founder allele
 * frequencies by position (not owned by the trio) */
struct xTrioGene {
	uint32_t		N_vrt;
	const uint32_t*	Na_vrt;		/* dataset variant indices */
	const double*	Ra_maf;		/* founder frequency of position j */
};

/* Where a shuffle writes the shuffled trio's counts: U, T, the father's
 * and the mother's untransmitted allele, n values each */
struct shuffleOutput {
	double*	Ra_U;
	double*	Ra_T;
	double*	Ra_H0;
	double*	Ra_H1;
};

/* Allele (0 or 1) a missing parent transmitted, from the known parent's
 * code g and the child's code c; -1 when the pair is inconsistent.  A
 * heterozygous pair (1, 1) takes one draw: 1 below 0.5, else 0 */
int		guessMissing(int N_g, int N_c, const _xRandRange& X_r);

/* Counts the trio of codes Na_f, Na_m, Na_c (-9 missing) at n positions
 * into U, T (zeroed first), H0, H1 (-9 first) and the de novo flags
 * (zeroed first); clears Ba_mask where the child or both parents are
 * missing and where the codes contradict inheritance.  Ra_maf gives d of
 * each position.  Returns whether a position is still set */
bool	countTrioTable(const int8_t* Na_f, const int8_t* Na_m, const int8_t* Na_c,
	const double* Ra_maf, uint32_t N_vrt, char* Ba_mask, double* Ra_U, double* Ra_T,
	double* Ra_H0, double* Ra_H1, char* Ba_deNovo);

class trio
{
protected:
	int32_t				N_pat, N_mat, N_chi;	/* data rows, -1 none */
	const xTrioGene*	Xp_gene;
	std::vector<int8_t>	Na_codes;	/* rows father, mother, child (3 x n) */
	std::vector<char>	Ba_mask;	/* trio mask */
	bool				B_rawSum;
	std::vector<double>	Ra_unTr;	/* untransmitted alleles: H0, H1 */
	std::vector<double>	Ra_tab;		/* transmission table: U, T */
	std::vector<char>	Ba_deNovo;
	bool				B_pseudo;	/* pseudo-haplotypes set up */
	bool				B_inform;
	std::vector<double>	Ra_pseudo;	/* father's two alleles, mother's two */
	/* Shuffle scratch, kept for the trio's life */
	std::vector<double>	Ra_work;	/* six allele rows */
	std::vector<int8_t>	Na_shuf;	/* shuffled codes, 3 x n */
	std::vector<char>	Ba_shufMask;
	std::vector<char>	Ba_fill;
	std::vector<char>	Ba_shufDeNovo;

	void	m_setUpPesudoGeno(const _xRandRange& X_r);
	void	m_GenoShuffle(const _xRandRange& X_r);
public:
	trio();
	virtual void	load() {}
	virtual ~trio() {}
	virtual void	tdtTableCount() {}
	/* Shuffled copy of the counts into X_out ("GenoShuffle") */
	virtual void	shuffle(const char* S_method, const _xRandRange& X_r, shuffleOutput& X_out);

	uint32_t		size() const { return Xp_gene ? Xp_gene->N_vrt : 0; }
	bool			isInformative() const { return B_inform; }
	const char*		mask() const { return Ba_mask.data(); }
	const double*	untransmitted() const { return Ra_tab.data(); }
	const double*	transmitted() const { return Ra_tab.data() + size(); }
	const double*	untransAllele(int N_parent) const { return Ra_unTr.data() + N_parent * size(); }
	const char*		deNovo() const { return Ba_deNovo.data(); }
	/* Codes of the father (0), the mother (1) or the child (2) */
	const int8_t*	codes(int N_who) const { return Na_codes.data() + N_who * size(); }
	int32_t			childRow() const { return N_chi; }
	/* The pseudo-haplotype rows (4 x n), once set up */
	const double*	pseudo() const { return Ra_pseudo.data(); }
	/* The six allele rows of the last shuffle */
	const double*	shuffleRows() const { return Ra_work.data(); }
};

class unPhasedTrio : public trio
{
public:
	using trio::load;
	/* Sets the trio up from the codes of the gene tile (Na_tile[j] holds
	 * the codes of position j by data row, KORVAN_MISGENO missing; a row of
	 * -1 is missing everywhere) and counts it */
	void	load(const xTrioGene* Xp_g, const char* Ba_vrtMask, bool B_raw,
		int32_t N_f, int32_t N_m, int32_t N_c, const uint8_t* const* Na_tile);
	/* The same from given codes (3 rows of n, -9 missing) */
	void	loadCodes(const xTrioGene* Xp_g, const char* Ba_vrtMask, bool B_raw,
		const int8_t* Na_f, const int8_t* Na_m, const int8_t* Na_c);
	void	tdtTableCount();
};

} // namespace PRAXEL

#endif
