// LD pruning in sliding windows (see analyses/ldprune.h).
#include "analyses/ldprune.h"
#include "analyses/ldpack.h"
#include "global/common.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "output/exporter.h"
#include "utils/chol.h"
#include "utils/chrom.h"
#include "utils/matrices/sym.h"
#include "utils/util.h"

#include <immintrin.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace PRAXEL {

/* A whole base-10 integer field */
static bool wholeField(const char* S, int32_t* Np)
{
	if (!S || !*S) return false;
	errno = 0;
	char* Sp_end = NULL;
	long N = strtol(S, &Sp_end, 10);
	if (*Sp_end || errno || N < INT32_MIN || N > INT32_MAX) return false;
	*Np = (int32_t)N;
	return true;
}

bool parsePruneArg(const char* S_arg, char B_pw, int32_t* Np_win, int32_t* Np_step, double* Rp_thr, double* Rp_given)
{
	uint32_t N_f = 0;
	char** Sa_f = loadStringValues(S_arg, &N_f);
	bool B_ok = N_f == 3;
	if (B_ok) B_ok = wholeField(Sa_f[0], Np_win) && wholeField(Sa_f[1], Np_step) &&
		*Np_win >= 1 && *Np_step >= 1;
	if (B_ok) {
		char* Sp_end = NULL;
		errno = 0;
		double R = strtod(Sa_f[2], &Sp_end);
		B_ok = *Sa_f[2] && !*Sp_end && !errno && std::isfinite(R);
		if (B_ok && B_pw) B_ok = R >= 0 && R <= 1;
		if (B_ok) *Rp_thr = B_pw ? sqrt(R) : R;
		if (B_ok && Rp_given) *Rp_given = R;
	}
	freeStringValues(Sa_f, N_f);
	return B_ok;
}

static uint32_t N_pruneSlots = 0;

void setPruneChunkSlots(uint32_t N_slots)
{
	N_pruneSlots = N_slots;
}

cLdPruneAnalysis::cLdPruneAnalysis(cIO* Cp_inpIO) : cAnalysis(Cp_inpIO), N_win(0), N_step(0),
	R_thr(0), R_r2(0), B_vif(0), N_hitWords(0), Cp_pack(NULL), N_slot0(0), N_relDone(0)
{
	cOption* Cp_o = OPTION();
	bool B_v = Cp_o->isAssigned("prunevif"), B_p = Cp_o->isAssigned("prunepw");
	if (B_v && B_p) __halt_format("cLdPruneAnalysis", CANT_EXCL_OPT, "--prunevif", "--prunepw");
	B_vif = B_v ? 1 : 0;
	const char* S_arg = B_v ? OPT_STRING(prunevif) : OPT_STRING(prunepw);
	if (!parsePruneArg(S_arg, !B_vif, &N_win, &N_step, &R_thr, &R_r2))
		__halt("cLdPruneAnalysis", B_vif ? "Argument [%s] is not valid for --prunevif" :
			"Argument [%s] is not valid for --prunepw", S_arg ? S_arg : "");
	int N_chr = getChrLayout().N_chr;
	Xa_chr.assign(N_chr + 1, {});
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	for (uint32_t j = 0; j < Cp_IO->sizeVariant(); j++) {
		int c = Xa_v[j].N_chr;
		if (c >= 1 && c <= N_chr) Xa_chr[c].push_back({ j, Xa_v[j].N_pos });
	}
	/* Windows follow the positions, whatever the order of the variant
	 * lines (a merged or concatenated fileset); equal positions in dataset
	 * order */
	for (std::vector<xUintSort>& L : Xa_chr)
		std::stable_sort(L.begin(), L.end(), [](const xUintSort& a, const xUintSort& b) { return a.N_pos < b.N_pos; });
}

cSymMatrix* cLdPruneAnalysis::calcSetCovarianceMatrix(const std::vector<uint32_t>& Na_idx)
{
	uint32_t k = (uint32_t)Na_idx.size();
	cLdPack C_pack(Cp_IO, Cp_IO->getIsFounder(), std::max<uint32_t>(k, 1));
	C_pack.repack(Na_idx.data(), k);
	cSymMatrix* Mp = new cSymMatrix(k);
	double** R = Mp->get();
	for (uint32_t i = 0; i < k; i++)
		for (uint32_t j = 0; j <= i; j++) R[i][j] = C_pack.cov(i, j);
	return Mp;
}

char* cLdPruneAnalysis::vif_prune(cSymMatrix& M_cov, double R_lim, const std::vector<uint32_t>& Na_idx)
{
	uint32_t k = (uint32_t)Na_idx.size();
	double** C = M_cov.get();
	_xMaf* Xa_maf = Cp_IO->getMAF();
	char* Ba_keep = new char[k];
	memset(Ba_keep, 1, k);
	/* Correlations, lower triangle */
	std::vector<double> R((size_t)k * (k + 1) / 2);
	auto at = [&](uint32_t i, uint32_t j) -> double& { return R[(size_t)i * (i + 1) / 2 + j]; };
	uint32_t N_left = k;
	for (uint32_t i = 0; i < k; i++)
		for (uint32_t j = 0; j <= i; j++) at(i, j) = C[i][j] / sqrt(C[i][i] * C[j][j]);
	for (uint32_t i = 0; i < k; i++)
		if (at(i, i) == 0 || std::isnan(at(i, i))) { Ba_keep[i] = 0; N_left--; }
	double b = B_vif ? 0.999999 : R_lim;
	for (bool B_any = true; B_any; ) {
		B_any = false;
		for (uint32_t i = 1; i < k; i++) {
			if (!Ba_keep[i]) continue;
			for (uint32_t j = 0; j < i; j++) {
				if (!Ba_keep[j]) continue;
				double r = fabs(at(i, j));
				if (!(r <= b)) {
					double fi = Xa_maf[Na_idx[i]].R_maf, fj = Xa_maf[Na_idx[j]].R_maf;
					if (fi < fj) Ba_keep[i] = 0;
					else Ba_keep[j] = 0;
					N_left--;
					B_any = true;
					break;
				}
			}
		}
	}
	if (!B_vif) return Ba_keep;
	while (N_left >= 2) {
		std::vector<uint32_t> Na_on;
		for (uint32_t i = 0; i < k; i++) if (Ba_keep[i]) Na_on.push_back(i);
		uint32_t m = (uint32_t)Na_on.size();
		/* Diagonal of the inverse: by Cholesky when the matrix is clearly
		 * positive definite (then it equals the generalised inverse), else
		 * by the generalised inverse itself */
		std::vector<double> Ra_vif, L((size_t)m * m), x(m);
		for (uint32_t i = 0; i < m; i++)
			for (uint32_t j = 0; j <= i; j++) L[(size_t)i * m + j] = at(Na_on[i], Na_on[j]);
		xCholRule X_rule;
		X_rule.R_rel = 1e-10;
		bool B_chol = cholRows(xRows(L.data(), m), m, X_rule) == m;
		/* inv(R)_ii: the squares of column i of inv(L) */
		for (uint32_t i = 0; B_chol && i < m; i++) {
			cholInvColumn(xRows(L.data(), m), m, i, x.data());
			double q = 0;
			for (uint32_t t = i; t < m; t++) q += x[t] * x[t];
			Ra_vif.push_back(q);
		}
		if (!B_chol) {
			cSymMatrix M_sub(m);
			double** S = M_sub.get();
			for (uint32_t i = 0; i < m; i++)
				for (uint32_t j = 0; j <= i; j++) S[i][j] = at(Na_on[i], Na_on[j]);
			cSymMatrix* Mp_inv = M_sub.ginv();
			if (!Mp_inv->row()) { delete Mp_inv; break; }
			double** V = Mp_inv->get();
			Ra_vif.assign(m, 0);
			for (uint32_t i = 0; i < m; i++) Ra_vif[i] = V[i][i];
			delete Mp_inv;
		}
		double R_max = 0;
		uint32_t N_max = 0;
		for (uint32_t i = 0; i < m; i++)
			if (Ra_vif[i] > R_max) { R_max = Ra_vif[i]; N_max = i; }
		if (!(R_max > R_lim)) break;
		Ba_keep[Na_on[N_max]] = 0;
		N_left--;
	}
	return Ba_keep;
}

struct xBandJob {
	cLdPruneAnalysis*				Cp_an;
	const std::vector<xUintSort>*	Xp_list;
	uint32_t						N_off;		/* list entry of the range's item 0 */
};

/* Covariances of entries [N_s, N_e) (after N_off) of a chromosome list
 * with the W - 1 entries after each, and their variances; the pack holds
 * entry i in slot i - N_slot0 */
void bandRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xBandJob& X = *(xBandJob*)Vp;
	cLdPruneAnalysis& A = *X.Cp_an;
	uint32_t n = (uint32_t)X.Xp_list->size(), D = (uint32_t)A.N_win - 1, o = A.N_slot0;
	for (uint32_t i = N_s + X.N_off; i < N_e + X.N_off; i++) {
		A.Ra_var[i] = A.Cp_pack->cov(i - o, i - o);
		for (uint32_t d = 1; d <= D && i + d < n; d++)
			A.Ra_band[(size_t)i * D + d - 1] = A.Cp_pack->cov(i - o, i + d - o);
	}
}

/* Variances of entries [N_s, N_e) (after N_off) of a chromosome list */
void varRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	xBandJob& X = *(xBandJob*)Vp;
	cLdPruneAnalysis& A = *X.Cp_an;
	uint32_t o = A.N_slot0;
	for (uint32_t i = N_s + X.N_off; i < N_e + X.N_off; i++) A.Ra_var[i] = A.Cp_pack->cov(i - o, i - o);
}

/* Bits k of Na_bits (k < K) for the partners k whose correlation Ra_r[k]
 * squared is above the limit R_r2 (an undefined r, NaN, is not); four at
 * a time, the operations of the scalar form */
__attribute__((target("avx2")))
static void hitBitsAvx2(const double* Ra_r, uint32_t K, double R_r2, uint64_t* Na_bits)
{
	const __m256d X_t = _mm256_set1_pd(R_r2);
	uint32_t k = 0;
	for (; k + 4 <= K; k += 4) {
		__m256d X_r = _mm256_loadu_pd(Ra_r + k);
		/* ordered ">": a NaN fails it, as in the scalar test */
		__m256d X_out = _mm256_cmp_pd(_mm256_mul_pd(X_r, X_r), X_t, _CMP_GT_OQ);
		uint64_t N_out = (uint64_t)(_mm256_movemask_pd(X_out) & 15);
		Na_bits[k >> 6] |= N_out << (k & 63);
	}
	for (; k < K; k++)
		if (Ra_r[k] * Ra_r[k] > R_r2) Na_bits[k >> 6] |= (uint64_t)1 << (k & 63);
}

static void hitBitsScalar(const double* Ra_r, uint32_t K, double R_r2, uint64_t* Na_bits)
{
	for (uint32_t k = 0; k < K; k++)
		if (Ra_r[k] * Ra_r[k] > R_r2) Na_bits[k >> 6] |= (uint64_t)1 << (k & 63);
}

/* The pairwise test of entries [N_s, N_e) of a chromosome list with the
 * W - 1 entries before each: r over the founders genotyped at both, the
 * r of the LD table (--ld) */
void hitRange(int, uint32_t N_s, uint32_t N_e, void* Vp)
{
	static void (*const H_bits)(const double*, uint32_t, double, uint64_t*) =
		__builtin_cpu_supports("avx2") ? hitBitsAvx2 : hitBitsScalar;
	xBandJob& X = *(xBandJob*)Vp;
	cLdPruneAnalysis& A = *X.Cp_an;
	uint32_t D = (uint32_t)A.N_win - 1, N_hw = A.N_hitWords, o = A.N_slot0;
	/* partner d + 1 at k = d: its slot in the pack, the pair's r */
	std::vector<uint32_t> Na_a(D + 1);
	std::vector<double> Ra_r(D + 1);
	for (uint32_t i = N_s + X.N_off; i < N_e + X.N_off; i++) {
		uint64_t* Np_h = A.Na_hit.data() + (size_t)i * N_hw;
		for (uint32_t w = 0; w < N_hw; w++) Np_h[w] = 0;
		uint32_t K = std::min(D, i);
		for (uint32_t k = 0; k < K; k++) Na_a[k] = i - 1 - k - o;
		A.Cp_pack->rBatch(Na_a.data(), i - o, K, Ra_r.data());
		H_bits(Ra_r.data(), K, A.R_r2, Np_h);
	}
}

void cLdPruneAnalysis::_band(const std::vector<xUintSort>& Xa_list, cLdPack& C_pack, uint32_t N_laterMin)
{
	uint32_t n = (uint32_t)Xa_list.size();
	/* The least dataset index from each entry on (and of the chromosomes
	 * after this one): the mapped genotype pages below it are read no
	 * more */
	std::vector<uint32_t> Na_suf(n + 1, N_laterMin);
	for (uint32_t i = n; i-- > 0; ) Na_suf[i] = std::min(Na_suf[i + 1], Xa_list[i].N_idx);
	uint32_t D = (uint32_t)std::min<int64_t>((int64_t)N_win - 1, (int64_t)n);
	Ra_var.assign(n, 0.0);
	int32_t N_keep = N_win;
	N_win = (int32_t)D + 1;
	if (B_vif) Ra_band.assign((size_t)n * D + 1, 0.0);
	else {
		N_hitWords = (D + 63) / 64;
		if (!N_hitWords) N_hitWords = 1;
		Na_hit.resize((size_t)n * N_hitWords);
	}
	/* The list in chunks: the pack holds a chunk and the D entries before
	 * it (the pairwise test looks back) or after it (the band looks
	 * forward), so a chromosome of any length costs one chunk of planes;
	 * every entry's figures are computed as on the whole list */
	uint32_t N_chunk = C_pack.capacity() - D;
	std::vector<uint32_t> Na_list;
	Na_list.reserve(C_pack.capacity());
	Cp_pack = &C_pack;
	for (uint32_t c0 = 0; c0 < n; c0 += N_chunk) {
		uint32_t c1 = std::min(n, c0 + N_chunk);
		uint32_t p0 = B_vif ? c0 : (c0 >= D ? c0 - D : 0);
		uint32_t p1 = B_vif ? std::min(n, c1 + D) : c1;
		Na_list.clear();
		for (uint32_t i = p0; i < p1; i++) Na_list.push_back(Xa_list[i].N_idx);
		C_pack.repack(Na_list.data(), p1 - p0);
		N_slot0 = p0;
		xBandJob X = { this, &Xa_list, c0 };
		if (B_vif) runRanges(c1 - c0, bandRange, &X);
		else {
			runRanges(c1 - c0, varRange, &X);
			runRanges(c1 - c0, hitRange, &X);
		}
		/* the mapped pages no entry from this chunk's first on reads, each
		 * given back once */
		if (Na_suf[p0] > N_relDone && Na_suf[p0] != UINT32_MAX) {
			releasePackedPages(Cp_IO->getPacked(), N_relDone, Na_suf[p0]);
			N_relDone = Na_suf[p0];
		}
	}
	Cp_pack = NULL;
	N_win = N_keep;
}

void cLdPruneAnalysis::_pairwiseWindow(const std::vector<uint32_t>& Na_pos, const std::vector<uint32_t>& Na_idx,
	std::vector<char>& Ba_keep, std::vector<char>& Ba_w)
{
	uint32_t k = (uint32_t)Na_pos.size();
	_xMaf* Xa_maf = Cp_IO->getMAF();
	/* (the variants without variation are gone before any window) */
	Ba_w.assign(k, 1);
	/* Pair by pair, each later entry against the earlier ones, until a
	 * whole pass removes nothing: the first pair over the limit loses its
	 * variant of smaller minor-allele frequency (the earlier on a tie) */
	for (bool B_any = true; B_any; ) {
		B_any = false;
		for (uint32_t i = 1; i < k; i++) {
			if (!Ba_w[i]) continue;
			const uint64_t* Np_h = Na_hit.data() + (size_t)Na_pos[i] * N_hitWords;
			bool B_some = false;
			for (uint32_t w = 0; w < N_hitWords; w++) if (Np_h[w]) B_some = true;
			if (!B_some) continue;
			for (uint32_t j = 0; j < i; j++) {
				if (!Ba_w[j]) continue;
				uint32_t d = Na_pos[i] - Na_pos[j];
				if (!((Np_h[(d - 1) >> 6] >> ((d - 1) & 63)) & 1)) continue;
				double fi = Xa_maf[Na_idx[i]].R_maf, fj = Xa_maf[Na_idx[j]].R_maf;
				if (fi < fj) Ba_w[i] = 0;
				else Ba_w[j] = 0;
				B_any = true;
				break;
			}
		}
	}
	for (uint32_t a = 0; a < k; a++) if (!Ba_w[a]) Ba_keep[Na_idx[a]] = 0;
}

void cLdPruneAnalysis::run()
{
	__notice(1, "cLdPruneAnalysis::run", "Performing LD-based pruning...\n");
	cExporter* Cp_in = cExporter::summon("prune.in.lst");
	cExporter* Cp_out = cExporter::summon("prune.out.lst");
	LOGoutput("cLdPruneAnalysis::run", "Writing pruned-in SNPs to [%s.prune.in.lst]\n", OPT_STRING(out));
	LOGoutput("cLdPruneAnalysis::run", "Writing pruned-out SNPs to [%s.prune.out.lst]\n", OPT_STRING(out));
	uint32_t N_vrt = Cp_IO->sizeVariant();
	std::vector<char> Ba_keep(N_vrt, 1);
	/* Planes for a chunk of a chromosome at a time: 16 MiB of them, at
	 * least four windows' worth, no more than the dataset's variants */
	uint32_t N_wd = (uint32_t)std::max<int64_t>(1, (int64_t)N_win - 1);
	uint32_t N_bytes = (uint32_t)((Cp_IO->sizeSample() + 255) / 256 * 64);
	uint64_t N_want = N_pruneSlots ? N_pruneSlots : ((uint64_t)16 << 20) / std::max<uint32_t>(1, N_bytes);
	uint32_t N_slots = (uint32_t)std::min<uint64_t>(std::max<uint64_t>(N_want, (uint64_t)4 * N_wd + 16),
		(uint64_t)std::max<uint32_t>(1, Cp_IO->sizeVariant()) + N_wd);
	cLdPack C_pack(Cp_IO, Cp_IO->getIsFounder(), N_slots);
	/* Progress over the variants of all chromosomes, window by window */
	uint64_t N_total = 0, N_base = 0;
	for (size_t c = 1; c < Xa_chr.size(); c++) N_total += Xa_chr[c].size();
	/* The least dataset index of the chromosomes after each */
	std::vector<uint32_t> Na_laterMin(Xa_chr.size() + 1, UINT32_MAX);
	for (size_t c = Xa_chr.size(); c-- > 1; ) {
		Na_laterMin[c] = Na_laterMin[c + 1];
		for (const xUintSort& X : Xa_chr[c]) Na_laterMin[c] = std::min(Na_laterMin[c], X.N_idx);
	}
	for (size_t c = 1; c < Xa_chr.size(); c++) {
		const std::vector<xUintSort>& L = Xa_chr[c];
		uint32_t n = (uint32_t)L.size();
		N_base += n;
		if (!n) continue;
		_band(L, C_pack, Na_laterMin[c + 1]);
		/* A variant without variation among the founders (or genotyped in
		 * fewer than two) goes, whatever the windows: with a window of one
		 * variant, or a step longer than the window, it would share none */
		for (uint32_t i = 0; i < n; i++)
			if (!(Ra_var[i] > 0.0)) Ba_keep[L[i].N_idx] = 0;
		if (n < 2) continue;
		uint32_t D = (uint32_t)std::min<int64_t>((int64_t)N_win - 1, (int64_t)n);
		std::vector<uint32_t> Na_pos, Na_idx;
		std::vector<char> Ba_win;
		for (uint32_t s = 0; s < n; s += (uint32_t)N_step) {
			if ((s / (uint32_t)N_step) % 256 == 0)
				__notice(0, NULL, "[%llu/%llu] variants pruned...\r", (unsigned long long)(N_base - n + s),
					(unsigned long long)N_total);
			uint32_t e = (uint32_t)std::min<int64_t>((int64_t)s + N_win - 1, (int64_t)n - 1);
			Na_pos.clear();
			Na_idx.clear();
			for (uint32_t i = s; i <= e; i++)
				if (Ba_keep[L[i].N_idx]) { Na_pos.push_back(i); Na_idx.push_back(L[i].N_idx); }
			uint32_t k = (uint32_t)Na_pos.size();
			if (k < 2) continue;
			if (OPT_ENABLED(verbose))
				__verbose(0, "cLdPruneAnalysis::run", "Pruning SNPs [%d] to [%d] of [%d]\r", (int)s + 1,
					(int)e + 1, (int)n);
			if (!B_vif) {
				_pairwiseWindow(Na_pos, Na_idx, Ba_keep, Ba_win);
				continue;
			}
			cSymMatrix M_cov(k);
			double** C = M_cov.get();
			for (uint32_t a = 0; a < k; a++) {
				C[a][a] = Ra_var[Na_pos[a]];
				for (uint32_t b = 0; b < a; b++) {
					uint32_t d = Na_pos[a] - Na_pos[b];
					C[a][b] = d <= D ? Ra_band[(size_t)Na_pos[b] * D + d - 1] : 0.0;
				}
			}
			char* Ba_w = vif_prune(M_cov, R_thr, Na_idx);
			for (uint32_t a = 0; a < k; a++) if (!Ba_w[a]) Ba_keep[Na_idx[a]] = 0;
			delete[] Ba_w;
		}
	}
	__notice(1, NULL, "%llu/%llu variants pruned\n", (unsigned long long)N_total, (unsigned long long)N_total);
	Ra_band.clear();
	Ra_var.clear();
	Na_hit.clear();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	uint32_t N_out = 0;
	/* each list is written whenever it passes 1 MiB */
	std::string S_in, S_out;
	S_in.reserve((1u << 20) + 4096);
	S_out.reserve((1u << 20) + 4096);
	for (uint32_t j = 0; j < N_vrt; j++) {
		std::string& S = Ba_keep[j] ? S_in : S_out;
		if (!Ba_keep[j]) N_out++;
		S += Xa_v[j].S_name;
		S += '\n';
		if (S.size() > (1u << 20)) { (Ba_keep[j] ? Cp_in : Cp_out)->put(S.c_str()); S.clear(); }
	}
	if (!S_in.empty()) Cp_in->put(S_in.c_str());
	if (!S_out.empty()) Cp_out->put(S_out.c_str());
	Cp_in->close();
	Cp_out->close();
	delete Cp_in;
	delete Cp_out;
	__notice(1, "cLdPruneAnalysis::run", "[%d] variants pruned out and [%d] remaining\n", (int)N_out,
		(int)(N_vrt - N_out));
}

} // namespace PRAXEL
