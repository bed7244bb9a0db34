// Simulated datasets: pedigrees with genotypes dropped down by Mendelian
// transmission (--sim, cSimFamIO) and unrelated trios of random genotypes
// (--simtrio, cSimTrioIO), plus the gene-dropping order both the simulator
// and the power calculation use.
//
// cSimFamIO takes its pedigree from --fam or a built-in template (single,
// trio, ten-member three-generation family), replicated --nsim times; every
// variant's founder genotypes are Binomial(2, MAF) and each child receives
// one allele of each parent at random, level by level.  A draw whose
// founders carry the counted allele at a frequency above 0.5, or in which
// no sample carries it, is drawn again.  MAFs come from --simfreq, --mafvar
// (a file or a range) or a multiple of 1/(2N).  With --nsig S the first S
// variants (MAF --sigmaf) act on the simulated traits: each of the
// --randpheno traits is
//     y = sum_s beta (g_s - 2 p) + u + e,
// u polygenic with covariance h' K (K twice the kinship, h' = h - S v,
// v = 2 beta^2 p (1 - p), h = --heri), dropped down the pedigree like the
// genotypes, and e independent with variance 1 - h, so that the trait has
// variance 1 and heritability h.  --nageno blanks genotypes at random.
//
// Every variant draws from its own generator, seeded by --seed and its
// index, so the data do not depend on the thread count.  Cost: one pass of
// N bytes per variant draw; the pool spreads the variants.
#ifndef KORVAN_INPUT_SIM_H
#define KORVAN_INPUT_SIM_H

#include "global/io.h"

#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

/* Gene-dropping order: level 0 the founders, each further level the
 * members whose parents both stand in earlier levels (families in FID
 * order).  *Nap_pat / *Nap_mat receive new arrays (delete[]) of the
 * father's and mother's index of every placed non-founder, indexed like
 * the samples (registry size entries).  B_sim: only samples with data are
 * indexed (by their data index); otherwise samples without data take
 * indices from the sample count up, recorded in Xp_names (IID -> index).
 * Leaves every placed member's visit mark at its level + 1 */
std::vector<std::vector<int>>	_buildPropagatePath(cIO* Cp_IO, uint32_t** Nap_pat, uint32_t** Nap_mat,
	std::map<std::string, int>* Xp_names, char B_sim);

/* Dataset holders shared by the two simulators: pedigree lines registered
 * and placed as a FAM file's would be, and the variant records */
class cSimIO : public cIO
{
protected:
	std::vector<std::string>	Sa_lines;
	std::vector<std::string>	Sa_keys;	/* registry key of each line */
	void		_registerLines();
	void		_placeLines();
	void		_makeVariants(uint32_t N_vrt);
};

class cSimFamIO : public cSimIO
{
	std::vector<std::vector<int>>	Xa_levels;
	uint32_t*			Na_pat;
	uint32_t*			Na_mat;
	std::vector<double>	Ra_maf;
	void		_readPedigree(const char* S_path);
	void		_chooseMAF();
	void		_simulate();
	void		_simTraits();
	void		_blank();
public:
	cSimFamIO(const char* S_path, char B_inDry);
	~cSimFamIO();
	const char*	getFormat() { return "sim.fam"; }
};

class cSimTrioIO : public cSimIO
{
public:
	cSimTrioIO(uint32_t N_trio, uint32_t N_vrt);
	~cSimTrioIO() {}
	const char*	getFormat() { return "sim.trio"; }
};

/* Child genotype from the parents' genotypes (0, 1, 2) and two uniform
 * draws in [0, 1); -1 for a parental value outside 0..2 */
inline int transmit(int N_pat, int N_mat, double R_u1, double R_u2)
{
	if (N_pat < 0 || N_pat > 2 || N_mat < 0 || N_mat > 2) return -1;
	/* A heterozygous parent passes the counted allele with probability 1/2 */
	int a = N_pat == 2 ? 1 : N_pat == 1 ? (R_u1 < 0.5) : 0;
	int b = N_mat == 2 ? 1 : N_mat == 1 ? (R_u2 < 0.5) : 0;
	return a + b;
}

} // namespace PRAXEL

#endif
