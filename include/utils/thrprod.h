// Matrix products split by rows over the worker pool, their plain-loop and
// three-factor relatives, the row distributors they use, and a few helpers.
//
// The threaded products give every thread a contiguous block of result rows
// (or one row per pass for the plain-loop and three-factor variants); each
// thread reads the operands, writes only its own rows, and the result is the
// same whatever the thread count.  Results are new storage owned by the
// caller: aligned rows (release with deallocMatrix and a non-null flag) for
// the sse* products, rows from new[] (release with a null flag) for the
// mult* ones.
#ifndef KORVAN_UTILS_THRPROD_H
#define KORVAN_UTILS_THRPROD_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cMatrix;

/* Shared data of every threaded product */
struct xThrMatJob {
	double**	Ra_res;			/* result rows, written by the threads */
	uint32_t	N_mat;			/* number of operands, 2 or 3 */
	double**	Ra_mat[3];		/* the operands A, B, C */
	uint32_t	Na_dim[3][2];	/* (rows, columns) of each operand */
};

/* Work slot of forAllRow_array_equal: a contiguous block of rows */
struct xThrRowBlock {
	uint32_t	N_start;
	uint32_t	N_end;		/* exclusive */
	uint32_t	N_done;		/* rows done so far */
};

/* A B; with --thread 1 exactly sseMpM */
double**	sseThrRowMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB);
/* S T of two lower-triangle symmetric matrices, full n x n; with --thread 1
 * exactly sseSpS */
double**	sseThrRowSS(double** Ra_S, uint32_t N_n, double** Ra_T, uint32_t N_m);
/* A B' (B null: A A') */
double**	sseThrRowMMt(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB);
/* Plain-loop threaded A B, rows from new[] */
double**	multThrRowMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB);
/* A B C, rows from new[] (multMMM) or aligned (mult3MatrixSSE*); with
 * B_debug 1 the operands and the result are written as ma1..ma3, maR */
double**	multMMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC, char B_debug = 0);
double**	mult3MatrixSSE(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC, char B_debug = 0);
double**	mult3MatrixSSE2(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC);
/* Single-thread plain loops, rows from new[] */
double**	multMM(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB);
double**	multMMt(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB);
double**	_mult2Matrix(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB);
double**	_mult3Matrix(double** Ra_A, uint32_t N_rA, uint32_t N_cA,
	double** Ra_B, uint32_t N_rB, uint32_t N_cB,
	double** Ra_C, uint32_t N_rC, uint32_t N_cC);

/* Thread functions (shared data: xThrMatJob) */
int	thr_multMM_arraySSE_equal(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
int	thr_multSS_arraySSE_equal(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
int	thr_multMMt_arraySSE_equal(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
int	thr_mult2Matrix_array(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
int	thr_mult2Matrix_arraySSE(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
int	thr_mult3Matrix_array(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
int	thr_mult3Matrix_arraySSE_AB_C(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);

/* Distributors: contiguous row blocks (slot xThrRowBlock), and one row per
 * thread and pass with progress notices (slot: one uint32_t) */
int	forAllRow_array_equal(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);
int	forAllRow_array(int N_mode, int N_thread, void* Vp_thrData,
	uint32_t N_szData, void* Vp_shareData, uint32_t* Na_waitQueue);

/* Notice of how far M is from the identity: the sum of the magnitudes of
 * the smallest and largest element of M - I, and the two */
void		getIdentityError(double** Ra_mat, uint32_t N_sz);

/* Golub-Reinsch singular value decomposition of an m x n matrix: M becomes
 * U (m x n), w receives the n singular values, V the n x n right vectors
 * (V[j][k] component j of vector k).  Returns false when a value did not
 * converge in 30 iterations. */
bool		svdcmp(double** Ra_mat, int N_m, int N_n, std::vector<double>& Ra_w,
	std::vector<std::vector<double>>& Ra_v);

/* Process-wide map from a name to a matrix; the map never owns the
 * matrices */
class cSharedMatrix
{
	std::map<std::string, cMatrix*> X_map;
public:
	~cSharedMatrix() { X_map.clear(); }
	void		set(const char* S_name, cMatrix* Cp_mat) { X_map[S_name] = Cp_mat; }
	cMatrix*	get(const char* S_name) {
		auto X_it = X_map.find(S_name);
		return X_it == X_map.end() ? NULL : X_it->second;
	}
	void		rem(const char* S_name) { X_map.erase(S_name); }
	size_t		size() const { return X_map.size(); }
};
extern cSharedMatrix Y;
cSharedMatrix& S();

} // namespace PRAXEL

#endif
