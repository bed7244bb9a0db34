// Tiles of sample rows decoded from packed genotypes (see rowtiles.h).
#include "analyses/rowtiles.h"
#include "analyses/ppp.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "global/progress.h"
#include "output/export_common.h"
#include "output/exporter.h"
#include "utils/matwriter.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace PRAXEL {

namespace {

size_t N_pkTileBytes = 0;

/* One row of the standardised matrix from its codes */
inline void standardiseRow(const xStdRows& S, const uint8_t* Na_r, uint32_t N_v, float* Fa_row)
{
	for (uint32_t j = 0; j < N_v; j++) {
		uint8_t x = Na_r[j];
		Fa_row[j] = !S.Ba_m[j] || (!S.B_full && x == KORVAN_MISGENO) ? 0.0f :
			(float)(((double)x - 2.0 * S.Ra_p[j]) / S.Ra_sd[j]);
	}
}

/* The tile buffers of one pass over the rows and the job the pool runs on
 * the current tile */
struct xTiles {
	const xPackedGeno*	Xp_pk;
	const uint32_t*		Na_data;	/* data row of each row */
	const xStdRows*		Xp_std;		/* or NULL: codes only */
	uint32_t			N_n;
	size_t				N_stride;	/* bytes of a row's codes */
	size_t				N_fstride;	/* floats of a row's standardised values */
	uint32_t			N_tile;		/* rows of a tile */
	std::vector<uint8_t>	Na_buf[2];
	std::vector<float>		Fa_buf[2];
	/* the tile being decoded or paired */
	uint8_t*			Na_cur;
	float*				Fa_cur;
	uint32_t			N_r0;		/* its first row */
	uint32_t			N_rows;		/* its rows */
	uint32_t			N_i0, N_i1;	/* the partner rows of its pairs */
	fnRowPairs			H_pair;
	fnRange				H_rows;
	void*				Vp;

	xTiles(const xPackedGeno& X_pk, const uint32_t* Na_inpData, uint32_t N_inpN, const xStdRows* Xp_inpStd,
		bool B_pairs)
		: Xp_pk(&X_pk), Na_data(Na_inpData), Xp_std(Xp_inpStd), N_n(N_inpN),
		N_stride(((size_t)X_pk.N_vrt + 63) & ~(size_t)63),
		N_fstride(Xp_inpStd ? (((size_t)X_pk.N_vrt + 15) & ~(size_t)15) : 0), N_tile(1),
		Na_cur(NULL), Fa_cur(NULL), N_r0(0), N_rows(0), N_i0(0), N_i1(0), H_pair(NULL), H_rows(NULL), Vp(NULL)
	{
		/* the kernels of standardised values spend far longer on a pair
		 * than on decoding a row: their tiles are smaller */
		const size_t N_budget = N_pkTileBytes ? N_pkTileBytes : (size_t)(Xp_std ? 16 : 64) << 20;
		const size_t N_rowBytes = N_stride + N_fstride * sizeof(float);
		N_tile = (uint32_t)std::max<size_t>(1, std::min<size_t>(N_n, N_budget / (N_rowBytes ? N_rowBytes : 64)));
		/* a second tile only when the rows take more than one */
		const int N_bufs = B_pairs && N_tile < N_n ? 2 : 1;
		for (int k = 0; k < N_bufs; k++) {
			Na_buf[k].resize(N_stride * N_tile);
			Fa_buf[k].resize(N_fstride * N_tile);
		}
	}
	/* Rows [r0, r1) into buffer k, on the pool; their pointers set */
	void decode(uint32_t r0, uint32_t r1, int k, std::vector<const uint8_t*>& Na_rows,
		std::vector<const float*>* Fa_rows);
};

void decodeRange(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	(void)N_thr;
	xTiles& T = *(xTiles*)Vp;
	packedSampleRows(*T.Xp_pk, T.Na_data + T.N_r0 + N_s, N_e - N_s, T.Na_cur + T.N_stride * N_s, T.N_stride);
	if (!T.Xp_std) return;
	for (uint32_t r = N_s; r < N_e; r++)
		standardiseRow(*T.Xp_std, T.Na_cur + T.N_stride * r, T.Xp_pk->N_vrt, T.Fa_cur + T.N_fstride * r);
}

void xTiles::decode(uint32_t r0, uint32_t r1, int k, std::vector<const uint8_t*>& Na_rows,
	std::vector<const float*>* Fa_rows)
{
	Na_cur = Na_buf[k].data();
	Fa_cur = Fa_buf[k].data();
	N_r0 = r0;
	runRanges(r1 - r0, decodeRange, this);
	for (uint32_t r = r0; r < r1; r++) {
		Na_rows[r] = Na_cur + N_stride * (r - r0);
		if (Fa_rows) (*Fa_rows)[r] = Fa_cur + N_fstride * (r - r0);
	}
}

/* Units [N_s, N_e) of a tile of N_rows rows: unit u is its rows u and
 * N_rows - 1 - u, whose pairs with the later rows of a diagonal tile take
 * as long together as any other unit's, so that the threads' equal ranges
 * of units are equal work */
void pairUnits(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xTiles& T = *(xTiles*)Vp;
	for (uint32_t u = N_s; u < N_e; u++) {
		T.H_pair(T.Vp, T.N_r0 + u, T.N_i0, T.N_i1, N_thr);
		uint32_t N_twin = T.N_rows - 1 - u;
		if (N_twin != u) T.H_pair(T.Vp, T.N_r0 + N_twin, T.N_i0, T.N_i1, N_thr);
	}
}

void tileRows(int N_thr, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xTiles& T = *(xTiles*)Vp;
	T.H_rows(N_thr, T.N_r0 + N_s, T.N_r0 + N_e, T.Vp);
}

} // namespace

void setPackedRowTileBytes(size_t N_bytes) { N_pkTileBytes = N_bytes; }

/* Each tile's rows are paired with themselves and then with every later
 * tile, decoded in turn into the second buffer, so every pair (row, later
 * row) is computed once, by the same kernel over the same values as from
 * the matrices; cost: one decoding of the later rows per tile besides the
 * pairs themselves */
void packedRowPairs(const xPackedGeno& X_pk, const uint32_t* Na_data, uint32_t N_n, const xStdRows* Xp_std,
	std::vector<const uint8_t*>& Na_rows, std::vector<const float*>* Fa_rows, fnRowPairs H_pair, void* Vp,
	bool B_notice)
{
	xTiles T(X_pk, Na_data, N_n, Xp_std, true);
	/* the pairs (a, b), a <= b, of the rows a before c: c n - c (c - 1) / 2 */
	auto pairsBefore = [N_n](uint64_t c) { return c * N_n - c * (c - 1) / 2; };
	std::unique_ptr<cProgress> Cp_prog(B_notice ? new cProgress("forAllSample_corr", NULL, pairsBefore(N_n)) : NULL);
	for (uint32_t c0 = 0; c0 < N_n; c0 += T.N_tile) {
		uint32_t c1 = std::min(N_n, c0 + T.N_tile);
		T.decode(c0, c1, 0, Na_rows, Fa_rows);
		for (uint32_t i0 = c0; i0 < N_n; i0 += T.N_tile) {
			uint32_t i1 = std::min(N_n, i0 + T.N_tile);
			if (i0 != c0) T.decode(i0, i1, 1, Na_rows, Fa_rows);
			T.N_i0 = i0;
			T.N_i1 = i1;
			T.N_r0 = c0;
			T.N_rows = c1 - c0;
			T.H_pair = H_pair;
			T.Vp = Vp;
			runRanges((c1 - c0 + 1) / 2, pairUnits, &T);
			const uint64_t r = c1 - c0;
			if (Cp_prog) Cp_prog->set(pairsBefore(c0) + r * (i1 - c0) - r * (r - 1) / 2);
		}
	}
	if (B_notice) __notice(1, "forAllSample_corr", "%d/%d samples processed\n", (int)N_n, (int)N_n);
}

void packedRowTiles(const xPackedGeno& X_pk, const uint32_t* Na_data, uint32_t N_n, const xStdRows* Xp_std,
	std::vector<const uint8_t*>& Na_rows, std::vector<const float*>* Fa_rows, fnRange H_rows, void* Vp,
	bool B_notice)
{
	xTiles T(X_pk, Na_data, N_n, Xp_std, false);
	std::unique_ptr<cProgress> Cp_prog(B_notice ? new cProgress("forAllSample_corr", "samples", N_n) : NULL);
	for (uint32_t c0 = 0; c0 < N_n; c0 += T.N_tile) {
		uint32_t c1 = std::min(N_n, c0 + T.N_tile);
		T.decode(c0, c1, 0, Na_rows, Fa_rows);
		T.N_r0 = c0;
		T.H_rows = H_rows;
		T.Vp = Vp;
		runRanges(c1 - c0, tileRows, &T);
		if (Cp_prog) Cp_prog->set(c1);
	}
	if (B_notice) __notice(1, "forAllSample_corr", "%d/%d samples processed\n", (int)N_n, (int)N_n);
}

xStdRows packedStandardisation(cIO* Cp_IO, cPPPAnalysisV2* Cp_ppp)
{
	if (!Cp_ppp) __halt("getData", "SYSERR: PPP analysis required priorly!");
	xStdRows X_std = { Cp_ppp->getPPP(), Cp_ppp->getPPPsqrt(), Cp_ppp->getPPPmaskByte(), Cp_IO->isFullGeno() != 0 };
	if (!X_std.Ra_p || !X_std.Ba_m)
		__halt("normalize", "SYSERR: Standardised genotypes need the founder allele frequencies");
	if (!Cp_ppp->noteStandardised()) return X_std;
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	__notice(1, "normalize", "%d/%d samples were normalized\n", (int)N_s, (int)N_s);
	const xPackedGeno* Xp_pk = Cp_IO->getPacked();
	if (!OPT_ENABLED(makenrm) || !Xp_pk) return X_std;
	/* the file of the standardised matrix, its rows in data order made a
	 * tile at a time as the writer asks for them */
	std::vector<uint32_t> Na_data(N_s);
	for (uint32_t r = 0; r < N_s; r++) Na_data[r] = r;
	std::vector<const uint8_t*> Na_rows(N_s);
	std::vector<const float*> Fa_rows(N_s);
	xTiles T(*Xp_pk, Na_data.data(), N_s, &X_std, false);
	uint32_t N_end = 0;
	exportMatrix(cExporter::summon("nrm"), N_s, N_v, 20, [&](uint32_t i) {
		if (i >= N_end) {
			N_end = std::min(N_s, i + T.N_tile);
			T.decode(i, N_end, 0, Na_rows, &Fa_rows);
		}
		return Fa_rows[i];
	});
	return X_std;
}

} // namespace PRAXEL
