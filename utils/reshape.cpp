// Cutting, copying, searching and rearranging raw row-pointer matrices, and
// the family-blocked eigendecomposition.
//
// Costs: every function is one pass over the elements it reads or writes;
// famEIGENDECOMPOSITION costs the sum of the cubes of the family sizes plus
// n^2 for the eigenvector layout.
#include "utils/reshape.h"
#include "utils/memmgr.h"
#include "utils/sort.h"
#include "utils/eigen.h"
#include "utils/message.h"

#include <cstdlib>
#include <cstring>
#include <cmath>

namespace PRAXEL {

void sseMset0(double** Ra_mat, uint32_t N_row, uint32_t N_col)
{
	for (uint32_t i = 0; i < N_row; i++)
		memset(Ra_mat[i], 0, sizeof(double) * N_col);
}

void sseSinit(double** Ra_sym, uint32_t N_sz, double R_val)
{
	for (uint32_t i = 0; i < N_sz; i++) {
		double* Ra_r = Ra_sym[i];
		for (uint32_t j = 0; j <= i; j++) Ra_r[j] = R_val;
	}
}

/* Row-major scan that moves only on a strictly better value */
template <bool B_max>
static double _scanExtreme(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	uint32_t* Np_row, uint32_t* Np_col)
{
	uint32_t N_r = 0, N_c = 0;
	double R_best = (N_row && N_col) ? Ra_mat[0][0] : KORVAN_NAN;
	for (uint32_t i = 0; i < N_row; i++)
		for (uint32_t j = 0; j < N_col; j++) {
			double R_v = Ra_mat[i][j];
			if (B_max ? (R_v > R_best) : (R_v < R_best)) {
				R_best = R_v;
				N_r = i;
				N_c = j;
			}
		}
	if (Np_row) *Np_row = N_r;
	if (Np_col) *Np_col = N_c;
	return R_best;
}

double sseMmin(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	uint32_t* Np_row, uint32_t* Np_col)
{
	return _scanExtreme<false>(Ra_mat, N_row, N_col, Np_row, Np_col);
}

double sseMmax(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	uint32_t* Np_row, uint32_t* Np_col)
{
	return _scanExtreme<true>(Ra_mat, N_row, N_col, Np_row, Np_col);
}

double** sseMsubset(double** Ra_mat, uint32_t N_sRow, uint32_t N_nRow,
	uint32_t N_sCol, uint32_t N_nCol)
{
	double** Ra_ret = _sseMatrix(N_nRow, N_nCol);
	for (uint32_t i = 0; i < N_nRow; i++)
		memcpy(Ra_ret[i], Ra_mat[N_sRow + i] + N_sCol, sizeof(double) * N_nCol);
	return Ra_ret;
}

double** sseMsubset(double** Ra_mat, uint32_t N_sz, const uint32_t* Na_idx,
	uint32_t N_idx)
{
	if (N_idx == (uint32_t)-1) N_idx = N_sz;
	double** Ra_ret = _sseMatrix(N_idx, N_idx);
	for (uint32_t i = 0; i < N_idx; i++) {
		const double* Ra_src = Ra_mat[Na_idx[i]];
		double* Ra_dst = Ra_ret[i];
		for (uint32_t j = 0; j < N_idx; j++) Ra_dst[j] = Ra_src[Na_idx[j]];
	}
	return Ra_ret;
}

double** sseMsubset(double** Ra_mat, uint32_t N_sz, const std::vector<int>& Na_idx)
{
	(void)N_sz;
	std::vector<uint32_t> Na_u(Na_idx.begin(), Na_idx.end());
	return sseMsubset(Ra_mat, (uint32_t)Na_u.size(), Na_u.data(), (uint32_t)Na_u.size());
}

double** sseSsubset(double** Ra_sym, uint32_t N_start, uint32_t N_cnt)
{
	double** Ra_ret = _sseSymMat(N_cnt);
	for (uint32_t i = 0; i < N_cnt; i++)
		memcpy(Ra_ret[i], Ra_sym[N_start + i] + N_start, sizeof(double) * (i + 1));
	return Ra_ret;
}

double** sseSsubset(double** Ra_sym, uint32_t N_sz, const std::vector<int>& Na_idx)
{
	(void)N_sz;
	uint32_t N_cnt = (uint32_t)Na_idx.size();
	double** Ra_ret = _sseEmptyMatrix(N_cnt, N_cnt);
	for (uint32_t i = 0; i < N_cnt; i++) {
		const double* Ra_src = Ra_sym[Na_idx[i]];
		for (uint32_t j = 0; j <= i; j++) Ra_ret[i][j] = Ra_src[Na_idx[j]];
	}
	return Ra_ret;
}

double** sseSubremMatrix(double** Ra_mat, uint32_t N_sz, uint32_t N_first,
	int N_last)
{
	uint32_t N_end = N_last < 0 ? N_first : (uint32_t)N_last;	/* inclusive */
	uint32_t N_rem = N_end - N_first + 1;
	uint32_t N_new = N_sz - N_rem;
	double** Ra_ret = _sseMatrix(N_new, N_new);
	for (uint32_t i = 0, I = 0; i < N_sz; i++) {
		if (i >= N_first && i <= N_end) continue;
		const double* Ra_src = Ra_mat[i];
		double* Ra_dst = Ra_ret[I++];
		memcpy(Ra_dst, Ra_src, sizeof(double) * N_first);
		memcpy(Ra_dst + N_first, Ra_src + N_end + 1,
			sizeof(double) * (N_sz - N_end - 1));
	}
	return Ra_ret;
}

double** sseShuffleMatrix(double** Ra_mat, uint32_t N_sz, uint32_t N_cnt,
	char B_noReplace)
{
	std::vector<uint32_t> Na_list(N_sz), Na_pick(N_cnt);
	for (uint32_t i = 0; i < N_sz; i++) Na_list[i] = i;
	for (uint32_t i = 0; i < N_cnt; i++) {
		if (B_noReplace) {
			uint32_t N_at = (uint32_t)rand() % (uint32_t)Na_list.size();
			Na_pick[i] = Na_list[N_at];
			Na_list.erase(Na_list.begin() + N_at);
		} else
			Na_pick[i] = Na_list[(uint32_t)rand() % N_sz];
	}
	return sseMsubset(Ra_mat, N_sz, Na_pick.data(), N_cnt);
}

/* Common walk of the split functions: for a selected row, its selected
 * columns up to the diagonal go to the selected block and the columns of
 * the other kind (whole row) to the cross block; for an unselected row its
 * unselected columns up to the diagonal go to the unselected block.  With
 * B_crossUnsel the cross block is built from the unselected rows instead. */
static void _splitWalk(double** Ra_mat, uint32_t N_sz, const char* Ba_sel,
	uint32_t N_sel, double** Ra_sel, double** Ra_unsel, double** Ra_cross,
	bool B_crossUnsel)
{
	uint32_t N_is = 0, N_iu = 0;
	for (uint32_t i = 0; i < N_sz; i++) {
		const double* Ra_r = Ra_mat[i];
		bool B_s = Ba_sel[i] != 0;
		if (Ra_cross && B_s != B_crossUnsel) {
			double* Ra_dst = Ra_cross[B_s ? N_is : N_iu];
			uint32_t N_k = 0;
			for (uint32_t j = 0; j < N_sz; j++)
				if ((Ba_sel[j] != 0) != B_s) Ra_dst[N_k++] = Ra_r[j];
		}
		if (B_s) {
			if (Ra_sel) {
				double* Ra_dst = Ra_sel[N_is];
				uint32_t N_k = 0;
				for (uint32_t j = 0; j <= i; j++)
					if (Ba_sel[j]) Ra_dst[N_k++] = Ra_r[j];
			}
			N_is++;
		} else {
			if (Ra_unsel) {
				double* Ra_dst = Ra_unsel[N_iu];
				uint32_t N_k = 0;
				for (uint32_t j = 0; j <= i; j++)
					if (!Ba_sel[j]) Ra_dst[N_k++] = Ra_r[j];
			}
			N_iu++;
		}
	}
	(void)N_sel;
}

double** sseSplitMatrix(double** Ra_mat, uint32_t N_sz, const char* Ba_sel,
	uint32_t N_sel, double*** Rp_cross, double*** Rp_unsel)
{
	double** Ra_sel = _sseSymMat(N_sel);
	double** Ra_cross = Rp_cross ? _sseMatrix(N_sel, N_sz - N_sel) : NULL;
	double** Ra_unsel = Rp_unsel ? _sseSymMat(N_sz - N_sel) : NULL;
	_splitWalk(Ra_mat, N_sz, Ba_sel, N_sel, Ra_sel, Ra_unsel, Ra_cross, false);
	if (Rp_cross) *Rp_cross = Ra_cross;
	if (Rp_unsel) *Rp_unsel = Ra_unsel;
	return Ra_sel;
}

double** sseSplitMatrixV2(double** Ra_mat, uint32_t N_sz, const char* Ba_sel,
	uint32_t N_sel, double*** Rp_cross)
{
	double** Ra_unsel = _sseSymMat(N_sz - N_sel);
	double** Ra_cross = Rp_cross ? _sseMatrix(N_sel, N_sz - N_sel) : NULL;
	_splitWalk(Ra_mat, N_sz, Ba_sel, N_sel, NULL, Ra_unsel, Ra_cross, false);
	if (Rp_cross) *Rp_cross = Ra_cross;
	return Ra_unsel;
}

double** sseSplitMatrix2(double** Ra_mat, uint32_t N_sz, const char* Ba_sel,
	uint32_t N_sel, double*** Rp_cross, double*** Rp_sel)
{
	double** Ra_unsel = _sseSymMat(N_sz - N_sel);
	double** Ra_cross = Rp_cross ? _sseMatrix(N_sz - N_sel, N_sel) : NULL;
	double** Ra_sel = Rp_sel ? _sseSymMat(N_sel) : NULL;
	_splitWalk(Ra_mat, N_sz, Ba_sel, N_sel, Ra_sel, Ra_unsel, Ra_cross, true);
	if (Rp_cross) *Rp_cross = Ra_cross;
	if (Rp_sel) *Rp_sel = Ra_sel;
	return Ra_unsel;
}

void sseMsdmeanC(double** Ra_mat, uint32_t N_row, uint32_t N_col,
	double** Rp_mean, double** Rp_sd)
{
	double* Ra_mean = _sseEmptyVec(N_col);
	double* Ra_sd = _sseEmptyVec(N_col);
	for (uint32_t i = 0; i < N_row; i++) {
		const double* Ra_r = Ra_mat[i];
		for (uint32_t j = 0; j < N_col; j++) Ra_mean[j] += Ra_r[j];
	}
	double R_inv = 1.0 / (double)N_row;
	for (uint32_t j = 0; j < N_col; j++) Ra_mean[j] *= R_inv;
	for (uint32_t i = 0; i < N_row; i++) {
		const double* Ra_r = Ra_mat[i];
		for (uint32_t j = 0; j < N_col; j++) {
			double R_d = Ra_r[j] - Ra_mean[j];
			Ra_sd[j] += R_d * R_d;
		}
	}
	double R_invDf = 1.0 / ((double)N_row - 1.0);
	for (uint32_t j = 0; j < N_col; j++) Ra_sd[j] = sqrt(Ra_sd[j] * R_invDf);
	*Rp_mean = Ra_mean;
	*Rp_sd = Ra_sd;
}

double** sseSrand(uint32_t N_sz)
{
	double** Ra_ret = _sseSymMat(N_sz);
	for (uint32_t i = 0; i < N_sz; i++)
		for (uint32_t j = 0; j <= i; j++)
			Ra_ret[i][j] = (double)(rand() % 100000) / 1000.0;
	return Ra_ret;
}

/* Row indices of each group, groups in order of first appearance; rows
 * whose code equals N_skip belong to no group */
template <typename T>
static std::vector<std::vector<uint32_t>> _groupRows(const T* Na_code,
	uint32_t N_sz, bool B_hasSkip, T N_skip)
{
	std::vector<std::vector<uint32_t>> Na_grp;
	std::vector<char> Ba_done(N_sz, 0);
	for (uint32_t i = 0; i < N_sz; i++) {
		if (Ba_done[i] || (B_hasSkip && Na_code[i] == N_skip)) continue;
		std::vector<uint32_t> Na_mem;
		for (uint32_t j = i; j < N_sz; j++)
			if (!Ba_done[j] && Na_code[j] == Na_code[i]) {
				Ba_done[j] = 1;
				Na_mem.push_back(j);
			}
		Na_grp.push_back(Na_mem);
	}
	return Na_grp;
}

/* Lower-triangle block of the rows and columns listed (ascending) */
static double** _symBlock(double** Ra_sym, const std::vector<uint32_t>& Na_idx)
{
	uint32_t N_m = (uint32_t)Na_idx.size();
	double** Ra_blk = _sseSymMat(N_m);
	for (uint32_t j = 0; j < N_m; j++) {
		const double* Ra_src = Ra_sym[Na_idx[j]];
		for (uint32_t l = 0; l <= j; l++) Ra_blk[j][l] = Ra_src[Na_idx[l]];
	}
	return Ra_blk;
}

double** sseSwalk(double** Ra_sym, uint32_t N_sz, const int16_t* Na_code,
	fnSwalk H_func)
{
	double** Ra_ret = _sseEmptySymMat(N_sz);
	std::vector<std::vector<uint32_t>> Na_grp = _groupRows<int16_t>(Na_code,
		N_sz, true, (int16_t)-1);
	for (auto& Na_idx : Na_grp) {
		uint32_t N_m = (uint32_t)Na_idx.size();
		double** Ra_blk = _symBlock(Ra_sym, Na_idx);
		double** Ra_res = H_func(Ra_blk, N_m);
		for (uint32_t j = 0; j < N_m; j++)
			for (uint32_t l = 0; l <= j; l++)
				Ra_ret[Na_idx[j]][Na_idx[l]] = Ra_res[j][l];
		if (Ra_res != Ra_blk) deallocMatrix(Ra_res, N_m, (void*)1);
		deallocMatrix(Ra_blk, N_m, (void*)1);
	}
	return Ra_ret;
}

double* famEIGENDECOMPOSITION(double** Ra_sym, uint32_t N_sz,
	const uint32_t* Na_fam, double*** Rp_vec, char B_trans)
{
	std::vector<std::vector<uint32_t>> Na_grp = _groupRows<uint32_t>(Na_fam,
		N_sz, false, 0);
	uint32_t N_grp = (uint32_t)Na_grp.size();

	/* Eigenvalues of every group, appended group after group; for each
	 * array position the group and the index of its eigenvector */
	double* Ra_val = _sseVector(N_sz);
	std::vector<uint32_t> Na_posGrp(N_sz), Na_posEv(N_sz);
	std::vector<double**> Ra_gVec(N_grp, (double**)NULL);
	uint32_t N_pos = 0;
	for (uint32_t g = 0; g < N_grp; g++) {
		uint32_t N_m = (uint32_t)Na_grp[g].size();
		double** Ra_blk = _symBlock(Ra_sym, Na_grp[g]);
		double* Ra_gVal = EIGENDECOMPOSITION(Ra_blk, (int)N_m,
			Rp_vec ? &Ra_gVec[g] : NULL, B_trans, 1);
		deallocMatrix(Ra_blk, N_m, (void*)1);
		for (uint32_t e = 0; e < N_m; e++, N_pos++) {
			Ra_val[N_pos] = Ra_gVal[e];
			Na_posGrp[N_pos] = g;
			Na_posEv[N_pos] = e;
		}
		free(Ra_gVal);
	}

	/* Ascending order of all eigenvalues */
	xRealSort* Xa_sort = buildRealSort(Ra_val, N_sz);
	qsort(Xa_sort, N_sz, sizeof(xRealSort), sort_real);
	for (uint32_t k = 0; k < N_sz; k++) Ra_val[k] = Xa_sort[k].V;

	if (Rp_vec) {
		/* Eigenvector k is written in the rows' own coordinates: component
		 * j of a group's vector lands at the row of the group's member j,
		 * so the result is an eigenvector of the whole matrix whatever the
		 * order of the rows and families */
		double** Ra_vec = _sseEmptyMatrix(N_sz, N_sz);
		for (uint32_t k = 0; k < N_sz; k++) {
			uint32_t N_p = Xa_sort[k].i;
			uint32_t g = Na_posGrp[N_p], e = Na_posEv[N_p];
			const std::vector<uint32_t>& Na_idx = Na_grp[g];
			double** Ra_g = Ra_gVec[g];
			for (uint32_t j = 0; j < Na_idx.size(); j++) {
				double R_v = B_trans ? Ra_g[j][e] : Ra_g[e][j];
				if (B_trans) Ra_vec[Na_idx[j]][k] = R_v;
				else Ra_vec[k][Na_idx[j]] = R_v;
			}
		}
		for (uint32_t g = 0; g < N_grp; g++)
			deallocMatrix(Ra_gVec[g], (uint32_t)Na_grp[g].size(), (void*)1);
		*Rp_vec = Ra_vec;
	}
	delete[] Xa_sort;
	return Ra_val;
}

} // namespace PRAXEL
