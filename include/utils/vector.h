// Dense real vectors and their special kinds.
//
// cVector owns one 16-byte aligned array of doubles (utils/memmgr.h) unless
// its do-not-free flag is set, in which case the buffer belongs to someone
// else and the vector never releases it.  Element-wise arithmetic and
// reductions run on the vector kernels (utils/vecop.h); products with
// matrices pass the buffer to the matrix kernels as a one-row matrix, so no
// copy is made.
//
// Ownership: an owning vector releases its buffer exactly once (destructor,
// rem(), init(), the assignments, divide()'s rest).  Copy construction is not
// available: use clone() for a copy and std::move() to hand a buffer over.  A
// moved-from vector keeps its pointer and size (it still reads the same
// elements) but is marked do-not-free.  Every operation that produces a
// vector returns a new owning vector by value; matrix results are cStdMatrix
// or cSymMatrix values over new storage that they own.
//
// Optional trailing arguments: a scale or addend of KORVAN_NAN counts as not
// given, an optional output pointer as not given when null.  Size mismatches
// are fatal (error 137 naming the operation, or 136 where noted).
//
// cValVector (n copies of one value), cUnitVector (n ones), cSpsVector
// (stored values with indices) and cMask (selection mask whose elements are 0
// or all bits set) share the storage layout; they have no virtual operations
// and hide the cVector operations they redefine.
#ifndef KORVAN_UTILS_VECTOR_H
#define KORVAN_UTILS_VECTOR_H

#include <cstdint>
#include <cstddef>

#include "utils/message.h"

namespace PRAXEL {

struct xRealSort;
class cMatrix;
class cStdMatrix;
class cSymMatrix;
class cDiagMatrix;
class cBlkMatrix;
class cIdtMatrix;
class cZroMatrix;
class cOneMatrix;
class cSpsMatrix;

class cVector
{
protected:
	uint8_t		B_noFree;	/* non-zero: the buffer is not ours to release */
	uint32_t	N_sz;		/* element count */
	double*		Ra_buf;		/* the elements; null for an empty vector */

	/* Releases the buffer when owned and clears the pointer */
	void		_release();
public:
	/* Empty: size 0, no buffer, flag clear */
	cVector();
	/* Takes flag, buffer and size of src; src is marked do-not-free */
	cVector(cVector&& X_src);
	/* Each element of src repeated k times in a row */
	cVector(const cVector& V_src, uint32_t N_rep);
	/* Wraps Ra_data without copying (flag = B_noFree); a null Ra_data gives a
	 * new zero-filled buffer of n */
	explicit cVector(double* Ra_data, uint32_t N_sz, char B_noFree = 0);
	/* n elements equal to x */
	explicit cVector(double R_val, uint32_t N_sz);
	/* n zeros; with B_rand set each element is rand() % 1000 - 500 */
	explicit cVector(uint32_t N_sz, char B_rand = 0);
	/* Element i is the value of sort record i */
	explicit cVector(const xRealSort* Xa_recs, uint32_t N_sz);
	cVector(const cVector&) = delete;
	~cVector();

	/* Releases the old buffer (if owned), sets size n and the flag; adopts
	 * Ra_data when given, else a zero-filled buffer that is then set to
	 * *Rp_fill when given, else randomised when B_rand is set */
	void		init(uint32_t N_sz, double* Ra_data = NULL, double* Rp_fill = NULL,
					char B_rand = 0, char B_noFree = 0);
	double*		get() const { return Ra_buf; }
	uint32_t	size() const { return N_sz; }
	/* Releases the buffer (if owned) and clears the pointer; size stays */
	void		rem();
	void		set0();
	void		set(double R_val);
	/* The first n elements (n = 0: all); n above the size halts */
	cVector		clone(uint32_t N_len = 0) const;
	/* The len elements from start; start + len above the size halts */
	cVector		subset(uint32_t N_start, uint32_t N_len) const;
	/* 1 x n copy */
	cStdMatrix	toMt() const;
	/* Writes the vector as one line through the matrix writer */
	void		file(const char* S_name) const;
	void		fmtfile(const char* S_fmt, ...) const KORVAN_PRINTF(2, 3);
	/* Owned copy (made before the old buffer is released) */
	cVector&	operator=(const cVector& V_src);
	/* Takes over src's buffer and flag; src is then marked do-not-free; a src
	 * without a buffer gives a zero-filled buffer of its size */
	cVector&	operator=(cVector&& V_src);

	/* ---- in place ---- */
	cVector&	operator+=(double R_val);
	cVector&	operator+=(uint32_t N_val);
	cVector&	operator+=(const cVector& V_w);
	void		operator-=(double R_val);
	void		operator-=(const cVector& V_w);
	void		operator*=(double R_val);
	void		operator*=(const cVector& V_w);
	/* Pairs multiplied by 1/x, a trailing odd element divided by x */
	void		operator/=(double R_val);
	void		operator/=(const cVector& V_w);
	/* v = w - v (error 136) */
	cVector&	subFrom(const cVector& V_w);
	/* v = x - v; x NaN: v = -v */
	cVector&	neg(double R_val = KORVAN_NAN);
	/* v = 1 / v */
	cVector&	inv();
	/* min(v, x) / max(v, x); a NaN element becomes x */
	void		minSelf(double R_val);
	void		maxSelf(double R_val);
	/* v = sqrt(|v|); the argument has no effect */
	void		selfSqrt(char B_unused = 0);
	/* v = v x + y; y NaN: v x */
	void		mul(double R_mul, double R_add);
	/* Overwrites the listed (complement: the unlisted) elements, in
	 * ascending index order, from Ra_vals */
	void		replace(const uint32_t* Na_idx, uint32_t N_cnt, const double* Ra_vals,
					char B_complement = 0);
	/* In place pseudo-inverse of the column (one-column SVD) */
	void		pinv();
	cVector&	operator*=(const cDiagMatrix& M_d);
	cVector&	operator*=(const cIdtMatrix& M_i);
	/* v = v'P; P must be square */
	cVector&	operator*=(const cSpsMatrix& M_p);

	/* ---- into a given vector ---- */
	void		mul(double R_mul, cVector& V_out) const;
	void		mul(double R_mul, double R_add, cVector& V_out) const;
	void		sub(const cVector& V_w, cVector& V_out) const;

	/* ---- new vectors ---- */
	cVector		operator+(double R_val) const;
	cVector		operator+(const cVector& V_w) const;
	cVector		operator-(double R_val) const;
	cVector		operator-(const cVector& V_w) const;
	cVector		operator*(double R_val) const;
	cVector		operator*(const cVector& V_w) const;
	cVector		operator/(double R_val) const;
	cVector		operator/(const cVector& V_w) const;
	cVector		sq() const;
	/* v^2 w (size of v, no test) */
	cVector		sq(const cVector& V_w) const;
	cVector		cb() const;
	cVector		sqrt() const;
	cVector		exp() const;
	cVector		log1exp() const;
	cVector		logit() const;
	cVector		p1p() const;
	cVector		p21p2() const;
	/* Kronecker product: element i m + j is v[i] w[j] */
	cVector		krnk(const cVector& V_w) const;
	/* Random permutation (rand()) */
	cVector		permute() const;
	/* Element i is v[idx[i]] */
	cVector		permute(const uint32_t* Na_idx) const;
	cVector		reorder(const uint32_t* Na_idx) const;
	/* The k listed elements in ascending index order; the others go to
	 * *Vp_rest when given */
	cVector		divide(const uint32_t* Na_idx, uint32_t N_cnt, cVector* Vp_rest = NULL) const;
	/* v'M */
	cVector		operator*(const cStdMatrix& M_m) const;
	/* M v */
	cVector		Mt(const cStdMatrix& M_m) const;
	cVector		operator*(const cSymMatrix& M_s) const;
	cVector		operator*(const cDiagMatrix& M_d) const;
	cVector		operator*(const cIdtMatrix& M_i) const;
	cVector		operator*(const cSpsMatrix& M_p) const;

	/* ---- new matrices ---- */
	/* v v' (times x unless NaN) */
	cSymMatrix	tV(double R_mul = KORVAN_NAN) const;
	/* v w' (times x unless NaN) */
	cStdMatrix	tV(const cVector& V_w, double R_mul = KORVAN_NAN) const;
	/* Column j of M times v[j] */
	cStdMatrix	colP(const cStdMatrix& M_m) const;
	/* Kronecker product of the column v with M */
	cStdMatrix	krnkV(const cStdMatrix& M_m) const;

	/* ---- reductions ---- */
	/* sum(v); the optional Rp_ss receives sum(v^2) */
	double		sum(double* Rp_ss = NULL) const;
	double		sum(const double* Ra_p, uint32_t N_len) const;
	double		sum(const cVector& V_w) const;
	double		mean() const;
	double		ss() const;
	double		asum(double* Rp_ss = NULL) const;
	/* sum |v - w| */
	double		asum(const cVector& V_w) const;
	/* sum ||v| - |w|| */
	double		aasum(const cVector& V_w) const;
	/* sum (v - w) */
	double		ssum(const cVector& V_w) const;
	/* sum(v w) n / sum(w) (error 136) */
	double		wMean(const double* Ra_w, uint32_t N_len) const;
	/* sum over the first n of v^2 w */
	double		V2(const double* Ra_w, uint32_t N_len) const;
	/* sum over the first n of v p q */
	double		VV(const double* Ra_p, const double* Ra_q, uint32_t N_len) const;
	/* 1 when some element is below 0 (NaN does not count) */
	int			isAnyNeg() const;

	/* ---- quadratic and bilinear forms ---- */
	/* v'M w for a full n x n row-pointer matrix; w null: v'M v */
	double		qf(double** Ra_m, uint32_t N_len, const double* Ra_w = NULL) const;
	double		qf(const cStdMatrix& M_m) const;
	double		qf(const cStdMatrix& M_m, const cVector& V_w) const;
	double		qf(const cSymMatrix& M_s) const;
	double		qf(const cSymMatrix& M_s, const cVector& V_w) const;
	double		qf(const cSpsMatrix& M_p) const;
	double		qf(const cIdtMatrix& M_i) const;
	double		qf(const cIdtMatrix& M_i, const cVector& V_w) const;
	double		qf(const cDiagMatrix& M_d) const;
	double		qf(const cDiagMatrix& M_d, const cVector& V_w) const;
	double		qf(const cBlkMatrix& M_b) const;
	double		qf(const cBlkMatrix& M_b, const cVector& V_w) const;
};

/* n copies of one value; the buffer exists only once get() made it */
class cValVector : public cVector
{
protected:
	double		R_val;
public:
	cValVector(uint32_t N_sz, double R_val);
	cValVector(cValVector&& X_src);
	~cValVector();

	void		init(uint32_t N_sz, double* Ra_data = NULL, double* Rp_fill = NULL,
					char B_rand = 0, char B_noFree = 0);
	/* Materialises (once) and returns the n values */
	double*		get();
	double		val() const { return R_val; }
	cValVector	clone() const;
	cValVector	subset(uint32_t N_start, uint32_t N_len) const;
	cStdMatrix	toMt() const;
	void		file(const char* S_name) const;

	/* Refused: "This command cannot be done!" */
	void		set0();
	cValVector&	operator=(const cVector& V_src);
	cValVector&	operator=(cVector&& V_src);
	cValVector&	operator+=(double R_val);
	cValVector&	operator+=(uint32_t N_val);
	cValVector&	operator+=(const cVector& V_w);
	void		operator-=(double R_val);
	void		operator-=(const cVector& V_w);
	void		operator*=(double R_val);
	void		operator*=(const cVector& V_w);
	void		operator/=(double R_val);
	void		operator/=(const cVector& V_w);
	cValVector&	operator*=(const cDiagMatrix& M_d);
	cValVector&	operator*=(const cIdtMatrix& M_i);
	void		sub(const cVector& V_w, cVector& V_out) const;
	cValVector&	neg(double R_val = KORVAN_NAN);

	/* Constant results */
	cValVector&	inv();
	cValVector	operator+(double R_y) const;
	cValVector	operator-(double R_y) const;
	cValVector	operator*(double R_y) const;
	cValVector	operator/(double R_y) const;
	cValVector	sq() const;
	cValVector	cb() const;
	cValVector	sqrt() const;
	cValVector	p1p() const;
	cValVector	operator*(const cIdtMatrix& M_i) const;

	/* Element-wise results */
	cVector		operator+(const cVector& V_w) const;
	cVector		operator-(const cVector& V_w) const;
	cVector		operator*(const cVector& V_w) const;
	cVector		operator/(const cVector& V_w) const;
	cVector		operator*(const cDiagMatrix& M_d) const;
	cVector		operator*(const cStdMatrix& M_m) const;
	cVector		operator*(const cSymMatrix& M_s) const;
	cVector		Mt(const cStdMatrix& M_m) const;

	/* Sums and forms */
	double		sum(double* Rp_ss = NULL) const;
	double		ss() const;
	double		sum(const double* Ra_p, uint32_t N_len) const;
	double		sum(const cVector& V_w) const;
	double		qf(double** Ra_m, uint32_t N_len) const;
	double		qf(double** Ra_m, uint32_t N_len, const double* Ra_w) const;
	double		qf(const cStdMatrix& M_m) const;
	double		qf(const cSymMatrix& M_s) const;
	double		qf(const cDiagMatrix& M_d) const;
	double		qf(const cBlkMatrix& M_b) const;
	double		qf(const cSpsMatrix& M_p) const;
	double		qf(const cIdtMatrix& M_i) const;
	double		qf(const cStdMatrix& M_m, const cVector& V_w) const;
	double		qf(const cSymMatrix& M_s, const cVector& V_w) const;
	double		qf(const cBlkMatrix& M_b, const cVector& V_w) const;
	double		qf(const cSpsMatrix& M_p, const cVector& V_w) const;
	double		qf(const cIdtMatrix& M_i, const cVector& V_w) const;
	double		qf(const cDiagMatrix& M_d, const cVector& V_w) const;

	/* Outer products */
	cSymMatrix	tV(double R_y = KORVAN_NAN) const;
	cStdMatrix	tV(const cVector& V_w, double R_y = KORVAN_NAN) const;
};

/* n ones; holds no buffer (get() returns null) */
class cUnitVector : public cVector
{
public:
	cUnitVector(uint32_t N_sz);
	cUnitVector(cUnitVector&& X_src);

	void		init(uint32_t N_sz, double* Ra_data = NULL, double* Rp_fill = NULL,
					char B_rand = 0, char B_noFree = 0);
	double*		get() const { return NULL; }
	cUnitVector	clone() const;
	cUnitVector	subset(uint32_t N_start, uint32_t N_len) const;
	cStdMatrix	toMt() const;
	void		file(const char* S_name) const;

	/* Refused: "This command cannot be done!" */
	void		set0();
	cUnitVector& operator=(const cVector& V_src);
	cUnitVector& operator=(cVector&& V_src);
	cUnitVector& operator+=(double R_val);
	cUnitVector& operator+=(uint32_t N_val);
	cUnitVector& operator+=(const cVector& V_w);
	void		operator-=(double R_val);
	void		operator-=(const cVector& V_w);
	void		operator*=(double R_val);
	void		operator*=(const cVector& V_w);
	void		operator/=(double R_val);
	void		operator/=(const cVector& V_w);
	cUnitVector& operator*=(const cDiagMatrix& M_d);
	void		sub(const cVector& V_w, cVector& V_out) const;
	cUnitVector& neg(double R_val = KORVAN_NAN);

	/* Accepted: no change */
	cUnitVector& operator*=(const cIdtMatrix& M_i);
	cUnitVector& inv();

	/* Constant results */
	cValVector	operator+(double R_y) const;
	cValVector	operator-(double R_y) const;
	cValVector	operator*(double R_y) const;
	cValVector	operator/(double R_y) const;
	cUnitVector	sq() const;
	cUnitVector	cb() const;
	cUnitVector	sqrt() const;
	cVector		p1p() const;
	cUnitVector	operator*(const cIdtMatrix& M_i) const;

	/* Element-wise results */
	cVector		operator+(const cVector& V_w) const;
	cVector		operator-(const cVector& V_w) const;
	cVector		operator*(const cVector& V_w) const;
	cVector		operator/(const cVector& V_w) const;
	cVector		operator*(const cDiagMatrix& M_d) const;
	cVector		operator*(const cStdMatrix& M_m) const;
	cVector		operator*(const cSymMatrix& M_s) const;
	cVector		Mt(const cStdMatrix& M_m) const;

	/* Sums and forms */
	double		sum(double* Rp_ss = NULL) const;
	double		ss() const;
	double		sum(const double* Ra_p, uint32_t N_len) const;
	double		sum(const cVector& V_w) const;
	double		qf(double** Ra_m, uint32_t N_len) const;
	double		qf(double** Ra_m, uint32_t N_len, const double* Ra_w) const;
	double		qf(const cStdMatrix& M_m) const;
	double		qf(const cSymMatrix& M_s) const;
	double		qf(const cDiagMatrix& M_d) const;
	double		qf(const cBlkMatrix& M_b) const;
	double		qf(const cSpsMatrix& M_p) const;
	double		qf(const cIdtMatrix& M_i) const;
	double		qf(const cStdMatrix& M_m, const cVector& V_w) const;
	double		qf(const cSymMatrix& M_s, const cVector& V_w) const;
	double		qf(const cBlkMatrix& M_b, const cVector& V_w) const;
	double		qf(const cSpsMatrix& M_p, const cVector& V_w) const;
	double		qf(const cIdtMatrix& M_i, const cVector& V_w) const;
	double		qf(const cDiagMatrix& M_d, const cVector& V_w) const;

	/* Outer products */
	cSymMatrix	tV(double R_y = KORVAN_NAN) const;
	cStdMatrix	tV(const cVector& V_w, double R_y = KORVAN_NAN) const;
};

/* Sparse vector: count stored values at the given indices of a vector of
 * size n; the values are released like a cVector buffer, the index array
 * stays the caller's unless the vector made it (p1p) */
class cSpsVector : public cVector
{
protected:
	uint32_t	N_cnt;		/* number of stored values */
	uint32_t*	Na_idx;		/* position of each stored value */
	char		B_ownIdx;	/* the index array was made here */
public:
	cSpsVector(double* Ra_vals, uint32_t N_sz, uint32_t N_cnt, uint32_t* Na_idx);
	cSpsVector(cSpsVector&& X_src);
	~cSpsVector();

	double*		get() const { return Ra_buf; }
	double		sum(double* Rp_ss = NULL) const;
	double		sum(const double* Ra_p, uint32_t N_len) const;
	double		sum(const cVector& V_w) const;
	void		set0();
	cSpsVector	p1p() const;
};

/* Selection mask: each element 0 (left out) or all bits set (taken); a mask
 * shorter than the vectors by a whole factor governs runs of elements */
class cMask : public cVector
{
public:
	cMask();
	cMask(uint32_t N_sz, char B_take);
	/* Each element of src repeated k times */
	cMask(const cMask& X_src, uint32_t N_rep);
	cMask(cMask&& X_src);

	/* Allocates n elements when there is no storage yet, then sets every
	 * element selected (B_take) or cleared */
	void		init(uint32_t N_sz, char B_take);
	void		file(const char* S_name) const;
	/* sum a b over the selected positions (error 141 on sizes) */
	double		vv(const cVector& V_a, const cVector& V_b) const;
	double		vv(const cVector& V_a) const;
	/* Masked quadratic forms; sizes must agree, else "ERR" */
	double		qf(const cVector& V_v, const cSymMatrix& M_s) const;
	double		qf(const cVector& V_v, const cSymMatrix& M_s, const cVector& V_w) const;
	double		qf(const cVector& V_v, const cIdtMatrix& M_i) const;
	double		qf(const cVector& V_v, const cIdtMatrix& M_i, const cVector& V_w) const;
};

} // namespace PRAXEL

#endif
