// Missing-genotype imputation (--impute): a variant-major matrix of real
// genotypes in which every missing genotype is replaced by an estimate.
//
// The dataset's genotype bytes are never changed; the imputer keeps its own
// matrix, one aligned row of doubles per kept variant (one value per kept
// sample, data-row order), read by the analyses through
// cIO::getImputeGeno().  The codes count the allele whose founders'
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
//    the numbers of the whole product at the cost of the groups.
//
// Both run per variant on the worker pool (each thread writes only the
// rows of its own variants), so the matrix does not depend on the thread
// count.  Cost: frequency, one pass; relatedness, one inversion of the
// observed block per variant with a missing genotype (cubic in the
// observed samples; family-sized blocks under --kinship).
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
	void		_makeGroups();
	[[noreturn]] void _failInverse(uint32_t N_v, uint32_t N_group);
public:
	cCorImpute(cIO* Cp_IO, double** Ra_cor) : cImpute(Cp_IO), Ra_cor(Ra_cor), N_mode(0) {}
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
