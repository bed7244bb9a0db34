// Engine of the exact linear mixed model (y = Wb + g + e, Var(g) = sig2g K,
// Var(e) = sig2 I), in the eigenbasis of K = U' diag(d) U: for a variance
// ratio lambda = sig2g / sig2, H = lambda K + I is diagonal with inverse
// weights h_i = 1 / (lambda d_i + 1).  The likelihoods and the tests need
// the quadratic forms a'Pb, a'PPb, a'PPPb of the projection
// P = H^-1 - H^-1 W (W' H^-1 W)^-1 W' H^-1 and the traces of P and PP; they
// are computed here by projecting out one fixed effect at a time.
//
// Two forms:
//  - the table form (CalcUab, CalcPab, CalcPPab, CalcPPPab; the likelihood
//    routines on a FUNC_PARAM block, CalcLambda, CalcRLWald, CalcRLScore):
//    items 1..c are the rotated fixed-effect rows, c+1 the tested variable
//    x, c+2 the phenotype y; the product table holds every pair's
//    element-wise product once, so one evaluation at a lambda costs one
//    weighted sum over the n samples per pair plus O((c+2)^3) recursions
//    and never touches the eigenvectors;
//  - the memoised form (getRcsv on an _xGemma state, driven by test()):
//    computes only the quantities asked for, level by level, each at most
//    once per variance ratio (NaN marks "not yet computed"; level-0 sums
//    cached by text key), with an indented trace of the recursion when the
//    state's trace flag is 0.
//
// Nothing here keeps state between calls: each thread owns its block,
// tables and state, and every routine is reentrant.  A zero pivot (a row
// that is a combination of earlier rows) is not guarded: the values become
// infinite or NaN and travel on to the caller, which reports the test as
// failed.
#ifndef KORVAN_ANALYSES_GEMMA_ENGINE_H
#define KORVAN_ANALYSES_GEMMA_ENGINE_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace PRAXEL {

class cVector;
class cStdMatrix;

/*
 * Table form
 */

/* Index (0-based) of the unordered pair of items a, b (1-based, 1..c+2);
 * halts "error in GetabIndex." outside that range */
uint32_t	GetabIndex(uint32_t N_a, uint32_t N_b, uint32_t N_c);
/* (c+2)(c+3)/2 */
inline uint32_t	pairCount(uint32_t N_c) { return (N_c + 2) * (N_c + 3) / 2; }

/* Every pair row not involving item c+1: item a times item b (W rows c x n,
 * y n values) */
void	CalcUab(const cStdMatrix& M_W, const cVector& V_y, cStdMatrix& M_Uab);
/* The c+2 pair rows (c+1, b): x times item b */
void	CalcUab(const cStdMatrix& M_W, const cVector& V_y, const cVector& V_x, cStdMatrix& M_Uab);
/* Levels 0..c+1 of the P table (weights h), the PP table (weights h^2;
 * reads P) and the PPP table (weights h^3; reads P and PP).  Mode 0 and a
 * zero pair-value vector are the only form: both are ignored */
void	CalcPab(uint32_t N_c, uint64_t N_mode, const cVector& V_w, const cStdMatrix& M_Uab,
			const cVector& V_ab, double** Ra_Pab);
void	CalcPPab(uint32_t N_c, uint64_t N_mode, const cVector& V_w, const cStdMatrix& M_Uab,
			const cVector& V_ab, double** Ra_Pab, double** Ra_PPab);
void	CalcPPPab(uint32_t N_c, uint64_t N_mode, const cVector& V_w, const cStdMatrix& M_Uab,
			const cVector& V_ab, double** Ra_Pab, double** Ra_PPab, double** Ra_PPPab);

/* The argument block of the likelihood routines */
struct FUNC_PARAM {
	uint8_t			calc_null;	/* 1: the tested variable is not in the model */
	uint32_t		ni_test;	/* n */
	uint32_t		n_cvt;		/* c, fixed-effect rows with the intercept */
	cVector*		eval;		/* eigenvalues d */
	cStdMatrix*		Uab;		/* product table */
	cVector*		ab;			/* pair values (zeros) */
	uint64_t		e_mode;		/* 0 */
	double**		Pab;
	double**		Iab;		/* P table with unit weights */
	double**		PPab;
	double**		PPPab;
	/* Which of the tables already hold the values at R_lam (0: none, 1:
	 * P, 2: P and PP, 3: all three) and whether Iab is filled; a caller
	 * that changes the product table calls femmaBlockReset() */
	int				N_have;
	double			R_lam;
	uint8_t			B_iab;
	double			R_tr1, R_tr2;	/* sum h, sum h^2 at R_lam */
	double*			Ra_h;		/* work: n weights (and their powers) */
};

/* New c+2 x (c+2)(c+3)/2 work table (deallocMatrix with a non-null flag) */
double**	femmaTable(uint32_t N_c);
/* Forgets what the block's tables hold (after the product table changed) */
void		femmaBlockReset(FUNC_PARAM& X_p);
/* Fills the block's tables at lambda up to the given power (1 P, 2 PP, 3
 * PPP) from one pass over the product table */
void		femmaEval(FUNC_PARAM& X_p, double R_lam, int N_pow);

double	LogL_f(double R_l, void* Vp_params);
double	LogRL_f(double R_l, void* Vp_params);
double	LogL_dev1(double R_l, void* Vp_params);
double	LogRL_dev1(double R_l, void* Vp_params);
double	LogL_dev2(double R_l, void* Vp_params);
double	LogRL_dev2(double R_l, void* Vp_params);

/* Null-model fit: the product table of the rotated design (c x n) and
 * phenotype, then the block form with the null flag set */
void	CalcLambda(char C_func, const cVector& V_eval, const cStdMatrix& M_UtW, const cVector& V_Uty,
			double R_lmin, double R_lmax, uint32_t N_region, double& R_lambda, double& R_logf);
/* The same, and the variance components at the fitted ratio: sig2 (ve) =
 * y'Py / (n - c) for the restricted likelihood, y'Py / n for the
 * likelihood, and sig2g (vg) = lambda sig2 */
void	CalcLambda(char C_func, const cVector& V_eval, const cStdMatrix& M_UtW, const cVector& V_Uty,
			double R_lmin, double R_lmax, uint32_t N_region, double& R_lambda, double& R_logf,
			double* Rp_vg, double* Rp_ve);
/* The lambda in [l_min, l_max] maximising the log-likelihood ('L', 'l') or
 * the restricted one ('R', 'r'), and the maximised value */
void	CalcLambda(char C_func, FUNC_PARAM& X_p, double R_lmin, double R_lmax, uint32_t N_region,
			double& R_lambda, double& R_logf);
/* Wald and score tests of item c+1 at lambda (levels c and c+1) */
void	CalcRLWald(double R_l, FUNC_PARAM& X_p, double& R_beta, double& R_se, double& R_p, double& R_F);
void	CalcRLScore(double R_l, FUNC_PARAM& X_p, double& R_beta, double& R_se, double& R_p, double& R_F);

/*
 * Memoised form
 */

struct _xGemma;
typedef double (*fnGemma0)(uint32_t N_a, uint32_t N_c, _xGemma* Xp_g);
typedef double (*fnGemmaN)(uint32_t N_a, uint32_t N_k, uint32_t N_c, const char* S_name,
	uint32_t N_depth, _xGemma* Xp_g);

/* Level -1: no row projected out */
const uint32_t	GEMMA_NOLEVEL = 0xffffffffu;

struct _xGemma {
	/* Cascading store: per quantity one R x R matrix per level (NaN: not
	 * computed yet); set by each evaluation */
	std::map<std::string, std::vector<std::vector<double>>>*	Xp_store;
	/* Level-0 cache by text key; set by each evaluation */
	std::map<std::string, double>*	Xp_cache0;
	/* Quantity name to its level-0 and level-N functions */
	std::map<std::string, std::pair<fnGemma0, fnGemmaN>>	Xm_fn;
	cVector*		Vp_h;		/* weights, recomputed by each evaluation */
	cVector*		Vp_y;
	cVector*		Vp_y2;
	cVector*		Vp_d;		/* eigenvalues */
	cStdMatrix*		Mp_W;		/* rotated design, tested variable last */
	uint32_t		N_trace;	/* 0 traces, 2 silent */
	uint32_t		N_R;		/* rows of the design */
	/* Results of the last evaluation */
	double			R_dev1, R_step, R_Pyy, R_PPyy, R_trP, R_Pxx, R_Pxy, R_P0yy, R_logdet;
	/* Likelihood kind of test(): 1 maximum likelihood, 0 restricted */
	uint8_t			B_ml;
};

/* Fills the quantity table with its eleven entries */
void	femmaFillQuantities(_xGemma& X_g);
/* The named quantity for rows (a, c) at level k (GEMMA_NOLEVEL: -1) */
double	getRcsv(uint32_t N_a, uint32_t N_k, uint32_t N_c, const char* S_name, uint32_t N_depth,
			_xGemma* Xp_g);
/* One evaluation at lambda: returns the first derivative of the (restricted
 * unless B_ml) log-likelihood of the full model; leaves the Newton step and
 * the statistics' ingredients in the state */
double	test(double R_lambda, _xGemma* Xp_g);

} // namespace PRAXEL

#endif
