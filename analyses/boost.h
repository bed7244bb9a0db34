// BOOST pair screen, log-linear interaction fit and quick epistasis test
// (--boost, --quickepi) on the first phenotype (1 case, 0 control, -9
// missing).
//
// Every variant gets its marginal association statistic (ASSOC, the
// likelihood-ratio G statistic of its 3 x 2 genotype-by-status table).
// Every pair (a, b), a < b, gets its 3 x 3 x 2 genotype-by-genotype-by-
// status table from bit planes of cases and of controls (cLdPack: AND +
// popcount, four passes per status when neither variant has a missing
// call); the screening statistic compares the table with the Kirkwood
// superposition approximation built from the table's own two-way margins
// and is an upper bound of the log-linear statistic.  Pairs whose
// screening statistic exceeds --thrboost are refitted by iterative
// proportional fitting of [X1 X2][X1 Y][X2 Y]; those whose log-linear
// statistic exceeds it too are written with the allele-pair odds-ratio
// z statistic.  --quickepi adds that z (as |z|) for every pair.
//
// A sample missing in the phenotype or at either variant of a pair is in
// no cell of that pair's table, and every total is the table's own total.
//
// Threads: the pairs are cut into contiguous ranges of first variants of
// about equal pair counts; each pool thread screens its own range into its
// own lists, and the main thread joins the lists in range order, so files
// are the same for every thread count.  Cost per pair: the popcounts, 18
// cells of k ln k table look-ups and one logarithm; no walk over samples.
#ifndef KORVAN_ANALYSES_BOOST_H
#define KORVAN_ANALYSES_BOOST_H

#include "global/analysis.h"

#include <cstdint>
#include <vector>

namespace PRAXEL {

/* Cells of a pair's table: index (3 g1 + g2) * 2 + y, y 0 case, 1 control */
const int BOOST_CELLS = 18;

/* ASSOC of one variant: Na_m[g] cases and Na_m[3 + g] controls with
 * genotype g; 0 for an empty table */
/* Test hook: the pairs of one round of the screen's tables (0, the
 * default), so that a small fixture is written in many rounds */
void	setEpiRoundPairs(uint64_t N_pairs);
double	boostMarginal(const uint32_t* Na_m);
/* Screening statistic of a pair's table against the Kirkwood approximation
 * of its margins; Ra_klk[k] = k ln k for k up to the table's total.
 * -inf or NaN when no approximation exists */
double	boostScreen(const uint32_t* Na_n, const double* Ra_klk);
/* Log-linear statistic of [X1 X2][X1 Y][X2 Y] fitted by iterative
 * proportional fitting (stops when the summed change is at most 0.001) */
double	boostLogLinear(const uint32_t* Na_n);
/* Signed allele-pair odds-ratio z: (ln OR(case) - ln OR(control)) /
 * sqrt(v(case) + v(control)); NaN when an allele-pair count is 0 */
double	boostOddsZ(const uint32_t* Na_n);
/* k ln k for k = 0 .. N_max */
std::vector<double>	boostKlnK(uint32_t N_max);

class cBoostAnalysis : public cAnalysis
{
public:
	cBoostAnalysis(cIO* Cp_inpIO);
	~cBoostAnalysis() {}
	void	run();
};

} // namespace PRAXEL

#endif
