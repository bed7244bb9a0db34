// Selection masks (cMask) and sparse vectors (cSpsVector).
//
// A mask element is a double whose bits are all zero (left out) or all one
// (taken); the masked sums AND each product with its mask element, so a
// cleared element contributes exactly 0.  A mask shorter than the vectors by
// a whole factor k is expanded on the fly so that each of its elements
// governs a run of k consecutive vector elements.
#include "utils/vector.h"
#include "utils/vecop.h"
#include "utils/memmgr.h"
#include "utils/matprod.h"
#include "utils/matrices/sym.h"
#include "utils/matrices/idt.h"
#include "utils/host.h"
#include "utils/message.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace PRAXEL {

/* The selected bit pattern: every bit set */
static inline double _maskOn()
{
	double R_v;
	uint64_t N_all = ~(uint64_t)0;
	memcpy(&R_v, &N_all, sizeof(R_v));
	return R_v;
}

static inline void _fillMask(double* Ra_m, uint32_t N_sz, char B_take)
{
	memset(Ra_m, B_take ? 0xff : 0x00, sizeof(double) * N_sz);
}

/*
 * cMask
 */

cMask::cMask() : cVector() {}

cMask::cMask(uint32_t N_sz, char B_take) : cVector()
{
	this->N_sz = N_sz;
	Ra_buf = _sseVector(N_sz);
	_fillMask(Ra_buf, N_sz, B_take);
}

cMask::cMask(const cMask& X_src, uint32_t N_rep) : cVector()
{
	uint32_t N_src = X_src.size();
	N_sz = N_src * N_rep;
	Ra_buf = _sseVector(N_sz);
	const double* Ra_s = X_src.get();
	double R_on = _maskOn();
	for (uint32_t i = 0, k = 0; i < N_src; i++) {
		/* A NaN or any non-zero value selects */
		double R_v = Ra_s[i] != 0.0 || Ra_s[i] != Ra_s[i] ? R_on : 0.0;
		for (uint32_t j = 0; j < N_rep; j++) Ra_buf[k++] = R_v;
	}
}

cMask::cMask(cMask&& X_src) : cVector()
{
	B_noFree	= X_src.B_noFree;
	N_sz		= X_src.N_sz;
	Ra_buf		= X_src.Ra_buf;
	X_src.B_noFree = 1;
}

void cMask::init(uint32_t N_sz, char B_take)
{
	if (!Ra_buf) {
		this->N_sz = N_sz;
		Ra_buf = _sseVector(N_sz);
		B_noFree = 0;
	}
	_fillMask(Ra_buf, this->N_sz, B_take);
}

void cMask::file(const char* S_name) const
{
	cSink* Cp_exp = openResult(S_name);
	if (!Cp_exp) return;
	for (uint32_t i = 0; i < N_sz; i++)
		Cp_exp->fmt("%g\t", Ra_buf[i] != 0.0 || Ra_buf[i] != Ra_buf[i] ? 1.0 : 0.0);
	delete Cp_exp;
}

double cMask::vv(const cVector& V_a, const cVector& V_b) const
{
	uint32_t N_n = V_a.size();
	if (N_sz == N_n && V_b.size() == N_n)
		return sseVVsel(Ra_buf, V_a.get(), N_n, V_b.get());
	/* An empty mask governs nothing: the multiple test would divide by 0 */
	if (N_sz && V_b.size() == N_n && N_n % N_sz == 0 && N_n != N_sz) {
		cMask X_exp(*this, N_n / N_sz);
		return sseVVsel(X_exp.get(), V_a.get(), N_n, V_b.get());
	}
	utilHaltFormat("cMask::vv", SYST_INVL_SAMEORMULTSZ, "Source mask size", (int)N_sz,
		"target vector", (int)N_n);
}

double cMask::vv(const cVector& V_a) const { return vv(V_a, V_a); }

static void _chkQf(uint32_t N_mask, const cMatrix& M_m, uint32_t N_v, uint32_t N_w)
{
	if (!M_m.sqr() || M_m.row() != N_mask || N_v != N_mask || N_w != N_mask)
		utilHalt("cMask::qf", "ERR");
}

double cMask::qf(const cVector& V_v, const cSymMatrix& M_s) const
{
	_chkQf(N_sz, M_s, V_v.size(), V_v.size());
	return sseVpSpV(V_v.get(), M_s.get(), N_sz, NULL, Ra_buf);
}

double cMask::qf(const cVector& V_v, const cSymMatrix& M_s, const cVector& V_w) const
{
	_chkQf(N_sz, M_s, V_v.size(), V_w.size());
	return sseVpSpV(V_v.get(), M_s.get(), N_sz, V_w.get(), Ra_buf);
}

double cMask::qf(const cVector& V_v, const cIdtMatrix& M_i) const
{
	_chkQf(N_sz, M_i, V_v.size(), V_v.size());
	return sseVVsel(Ra_buf, V_v.get(), N_sz, NULL);
}

double cMask::qf(const cVector& V_v, const cIdtMatrix& M_i, const cVector& V_w) const
{
	_chkQf(N_sz, M_i, V_v.size(), V_w.size());
	return sseVVsel(Ra_buf, V_v.get(), N_sz, V_w.get());
}

/*
 * cSpsVector
 */

cSpsVector::cSpsVector(double* Ra_vals, uint32_t N_sz, uint32_t N_cnt, uint32_t* Na_idx)
	: cVector(), N_cnt(N_cnt), Na_idx(Na_idx), B_ownIdx(0)
{
	this->N_sz = N_sz;
	Ra_buf = Ra_vals;
}

cSpsVector::cSpsVector(cSpsVector&& X_src) : cVector(), N_cnt(X_src.N_cnt),
	Na_idx(X_src.Na_idx), B_ownIdx(X_src.B_ownIdx)
{
	B_noFree	= X_src.B_noFree;
	N_sz		= X_src.N_sz;
	Ra_buf		= X_src.Ra_buf;
	X_src.B_noFree = 1;
	X_src.B_ownIdx = 0;
}

cSpsVector::~cSpsVector()
{
	if (B_ownIdx) delete[] Na_idx;
	Na_idx = NULL;
}

double cSpsVector::sum(double* Rp_ss) const
{
	return sseVsum(Ra_buf, N_cnt, Rp_ss);
}

double cSpsVector::sum(const double* Ra_p, uint32_t N_len) const
{
	if (N_len != N_sz)
		utilHaltFormat("cSpsVector::sum", SYST_INVL_DIM_MSG, "vector-vector sum",
			(int)N_sz, (int)N_len);
	double R_s = 0.0;
	for (uint32_t k = 0; k < N_cnt; k++) R_s += Ra_buf[k] * Ra_p[Na_idx[k]];
	return R_s;
}

double cSpsVector::sum(const cVector& V_w) const { return sum(V_w.get(), V_w.size()); }

void cSpsVector::set0()
{
	if (Ra_buf) sseVset0(Ra_buf, N_cnt);
}

cSpsVector cSpsVector::p1p() const
{
	double* Ra_v = _sseVector(N_cnt);
	sseVp1p(Ra_buf, N_cnt, Ra_v);
	uint32_t* Na_cp = new (std::nothrow) uint32_t[N_cnt ? N_cnt : 1];
	if (!Na_cp)
		utilHaltFormat("cSpsVector::p1p", FAIL_MEMALLOC_W_SYSMSG,
			(int)(sizeof(uint32_t) * N_cnt), KORVAN_SRCNAME, __LINE__, strerror(errno));
	memcpy(Na_cp, Na_idx, sizeof(uint32_t) * N_cnt);
	cSpsVector X_ret(Ra_v, N_sz, N_cnt, Na_cp);
	X_ret.B_ownIdx = 1;
	return X_ret;
}

} // namespace PRAXEL
