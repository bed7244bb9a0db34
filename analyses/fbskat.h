// Family-based SKAT of one gene on parent-child trios (--fbskat).
//
// Each phenotyped child's genotypes are centred on their expectation given
// the parents' genotypes (E[f][m] = (f + m) / 2), weighted by a beta
// density of the parental allele frequency q_j = (P_j + 1) / (4 N_j + 1)
// (P_j the parents' allele sum and N_j the trios counted at variant j),
// or by the run's other weighting (--noweight, --mafweight, --weight),
// and combined with the centred phenotype into one squared score
// T = (sum_t (y_t - mu) sum_k w_k Z[t][k])^2.  Its null distribution comes
// from R rounds of random per-trio signs (rand(), +1 or -1); the mean M,
// variance V and fourth central moment Q of the R values give the scaled
// chi-square 2 T M / V on 2 M^2 / V degrees of freedom (SKAT) and the
// kurtosis-matched statistic (T - M) sqrt(2d) / sqrt(V) + d on d =
// 12 / (Q / V^2 - 3) degrees of freedom (burden).
//
// A trio whose child has no phenotype takes no part; a trio with a missing
// code at a variant is left out at that variant.  mu is the case share,
// 0.05 when every child is a case.  Cost: one pass over trios x variants,
// then R x trios multiply-adds; main thread only (the draws come from the
// C library's generator, in trio order, round by round).
#ifndef KORVAN_ANALYSES_FBSKAT_H
#define KORVAN_ANALYSES_FBSKAT_H

#include "global/weighting.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cExporter;

/* Mendelian probability of the child's code c given the parents' f, m */
double	expected_geno_offspring(int N_c, int N_f, int N_m);
/* E[f][m] = sum_c c P(c | f, m) for f, m in 0..2; the rest of the 10 x 10
 * table is 0 */
void	fillExpectedOffspring(double Ra_E[10][10]);

/* One trio as FB-SKAT reads it: the codes of father, mother and child
 * (n each, -9 missing) and the child's phenotype (-9 missing) */
struct xFbTrio {
	const int8_t*	Na_f;
	const int8_t*	Na_m;
	const int8_t*	Na_c;
	double			R_y;
};

/* What the statistic was formed from, for checks */
struct xFbskatDetail {
	std::vector<double>		Ra_q;		/* q of every position */
	std::vector<uint32_t>	Na_kept;	/* kept positions */
	std::vector<double>		Ra_w;		/* their weights */
	double	R_mu, R_T, R_M, R_V, R_Q;
	uint32_t N_trio;
	xFbskatDetail() : R_mu(0), R_T(0), R_M(0), R_V(0), R_Q(0), N_trio(0) {}
};

/* The beta-weight shapes of the weighting's --betaweight text ("1,25" when
 * not given); halts unless the text holds exactly two reals */
void	fbskatShapes(const xWeighting& X_weighting, double* Rp_a, double* Rp_b);

/* FB-SKAT values of one gene into the map: "FBSKAT1".."FBSKAT4" (nothing
 * when no column is kept; NaN when the null variance is below 1e-6).
 * N_perm null rounds; the weight of a kept position is Ra_posW of it (the
 * run's weighting other than the beta density: weight 1, 1/sd of the
 * founder genotype, a file's weights), or with Ra_posW NULL the beta
 * density of shapes a and b at its parental frequency q */
void	fbskatValues(const std::vector<xFbTrio>& Xa_t, uint32_t N_vrt, const double Ra_E[10][10],
	double R_a, double R_b, uint32_t N_perm, std::map<std::string, double>& Xm_stat,
	xFbskatDetail* Xp_det = NULL, const double* Ra_posW = NULL);

/* The row values after GENE, SZSET, NMARKER: the four statistics and
 * P_FBSKAT, P_FBBURDEN ("\t%g" or "\tNA"), and the line end */
void	writeFbskatValues(cExporter* Cp_out, const std::map<std::string, double>& Xm_stat);
/* P_FBSKAT or P_FBBURDEN: the chi-square tail of a statistic on df, NaN
 * unless both are finite and not negative */
double	fbskatPvalue(double R_stat, double R_df);

} // namespace PRAXEL

#endif
