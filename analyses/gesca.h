// GeSCA fit: generalized structured component analysis with ridge penalties
// on the free weights (lambda_W) and path coefficients (lambda_B), fitted by
// alternating least squares (a Gauss-Seidel sweep over the component
// weights, then loadings without ridge, then paths), and its result record.
//
// do_GeSCA never writes its inputs, keeps no state between calls, starts
// from equally weighted components (no random draw, so a fit depends on its
// data alone) and appends all results of one fit to the record in one hold
// of H_permInsertSync, so concurrent fits are safe and entry i of every list
// belongs to the same fit.
#ifndef KORVAN_ANALYSES_GESCA_H
#define KORVAN_ANALYSES_GESCA_H

#include <mutex>
#include <vector>

#include "utils/matrices/std.h"

namespace PRAXEL {

/* Results of a sequence of fits, seven parallel lists */
struct _xGeSCAres
{
	std::vector<float>	fit;
	std::vector<float>	afit;
	std::vector<float*>	weights;	/* nW free weights in pattern order */
	std::vector<float*>	paths;		/* free paths in path-pattern order */
	std::vector<float*>	loadings;	/* J values, free loadings then zeros */
	std::vector<float*>	manifestR2;	/* J values, only with --verbose 1 */
	std::vector<float*>	latentR2;	/* nB values, only with --verbose 1 */
	~_xGeSCAres();
};

/* The one mutex of the pathway models' shared result lists */
extern std::mutex H_permInsertSync;

/* Fits one model; returns the number of sweeps (>= 1) */
unsigned do_GeSCA(char B_formative, unsigned N_quiet, double R_lamB, double R_lamW,
	const cStdMatrix& M_Z, const cStdMatrix& M_W0, const cStdMatrix& M_B0,
	const cStdMatrix& M_C0, const std::vector<std::vector<int>>& Na_wPat,
	const std::vector<int>& Na_bPat, const std::vector<std::vector<int>>& Na_cPat,
	_xGeSCAres* Xp_res, unsigned N_J, unsigned N_n);

} // namespace PRAXEL

#endif
