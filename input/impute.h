// Missing-genotype imputation (--impute): a variant-major matrix of real
// genotypes in which every missing genotype is replaced by an estimate.
//
// The dataset's genotype bytes are never changed; the imputer keeps its own
// matrix, one aligned row of doubles per kept variant (one value per kept
// sample, data-row order), read by the analyses through
// cIO::getImputeGeno(); a dataset of dosages starts from its dosages.  The codes count the allele whose founders'
// frequency is R_maf of cIO::getMAF() (the founders' minor allele).
//
// Two rules:
//  - frequency (every sample a founder): a missing genotype becomes its
//    expectation c p, p the founders' allele frequency and c the sample's
//    copies of the chromosome (2; on X 1 for a male, 2 for a female, 0 for
//    unknown sex; on a chromosome named Y... 1 for a male, 0 otherwise);
//  - relatedness (any non-founder): the conditional expectation given the
//    observed genotypes of the same variant under the relatedness matrix R,
//    x_m = 2p + R_mo R_oo^-1 (x_o - 2p), values below 1e-10 in magnitude
//    stored as 0.  Under --kinship R_oo^-1 is the inverse of the observed
//    family blocks.  Where R is 0 between groups of samples (families of
//    the pedigree kinship, blocks of a loaded matrix), R_oo^-1 is block-
//    diagonal and R_mo is 0 across groups, so only the groups with a
//    missing genotype are worked on, each with its own observed block:
//    the numbers of the whole product at the cost of the groups.  In a
//    group of 8 or more samples whose block of R has a Cholesky inverse P,
//    a variant with k missing and at least k observed members takes the
//    partitioned-inverse form x_m = 2p - P_mm^-1 P_mo (x_o - 2p): one k x k
//    inverse instead of one of the observed block (the same value; the
//    observed-block form serves where P_mm cannot be inverted).
//
// Both run per variant on the worker pool (each thread writes only the
// rows of its own variants), so the matrix does not depend on the thread
// count.  Cost: frequency, one pass; relatedness, the inverse of each
// group's block once (cubic in the group size), then per variant and
// group with a missing genotype a k x k inverse and k products over the
// group (k missing), or for small groups one inverse of the observed block.
#ifndef KORVAN_INPUT_IMPUTE_H
#define KORVAN_INPUT_IMPUTE_H

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cIO;

class cImpute
{
protected:
	double**	Ra_geno;	/* variants x samples */
	uint32_t	N_row;		/* its variant count */
	cIO*		Cp_IO;
	char		B_source;	/* 0: initial values from the genotype bytes */
public:
	/* Copies the genotypes of the dataset (-9 for missing) */
	explicit cImpute(cIO* Cp_IO);
	virtual ~cImpute();
	cImpute(const cImpute&) = delete;
	cImpute& operator=(const cImpute&) = delete;
	/* Fills the missing entries in place */
	virtual void	impute() = 0;
	double**		get() { return Ra_geno; }
	cIO*			getIO() { return Cp_IO; }
};

/* The frequency rule */
class cMAFimpute : public cImpute
{
public:
	explicit cMAFimpute(cIO* Cp_IO) : cImpute(Cp_IO) {}
	void	impute() override;
};

/* The relatedness rule; Ra_cor: samples x samples with full rows, adopted
 * without copying and never freed here */
class cCorImpute : public cImpute
{
	double**	Ra_cor;
	/* Groups of data rows (data-row order): 0 one group, the whole matrix;
	 * 1 groups without relatedness between them, each imputed on its own;
	 * 2 (--kinship with a loaded matrix related across families) families
	 * whose observed blocks are inverted apart, the products over all */
	int									N_mode;
	std::vector<std::vector<uint32_t>>	Na_groups;
	/* Per group (NULL for a small or singular one): the inverse of its
	 * block of R, full rows indexed by the position within the group */
	std::vector<double**>				Ra_prec;
	std::vector<uint32_t>				Na_pos;		/* position of a data row in its group */
	void		_makeGroups();
	void		_makePrecisions();
	bool		_fillByPrecision(uint32_t N_g, struct xImputeScratch& X_s, uint32_t N_o, uint32_t N_k,
					double R_2p, double* Ra_x);
	[[noreturn]] void _failInverse(uint32_t N_v, uint32_t N_group);
public:
	cCorImpute(cIO* Cp_IO, double** Ra_cor) : cImpute(Cp_IO), Ra_cor(Ra_cor), N_mode(0) {}
	~cCorImpute() override;
	void		impute() override;
	double**	getCor() { return Ra_cor; }
	/* Imputes variant N_v with the given scratch space (see impute.cpp);
	 * returns 1 when the variant had a missing genotype */
	int			imputeVariant(uint32_t N_v, struct xImputeScratch& X_s);
};

/* Thread function of the relatedness rule: shared {dataset, imputer}; slot
 * uint32 {first variant, end variant, count imputed} (forVariant_equal) */
int doCorImpute(int N_idx, void* Vp_shared, void* Vp_slot, void* Vp_res);

/* Releases an imputer kept by the dataset (NULL: nothing) */
void imputerRelease(void* Cp_impute);

} // namespace PRAXEL

#endif
