// Sex chromosomes and the mitochondrion in the quality-control tables: the
// chromosome kinds and the code counts by sex (see global/io_sexchr.h).
#include "global/io_sexchr.h"
#include "global/io.h"
#include "global/io_block.h"
#include "global/io_packed.h"
#include "global/option.h"
#include "utils/chrom.h"

#include <algorithm>
#include <cstring>

namespace PRAXEL {

// The autosome count is subtracted to give a 1-based position in the layout's letters: with 22
// autosomes and letters starting XY, 24 gives position 2, hence Y. Autosomes, numbers beyond the
// layout and letters other than X, Y and M all come back as CHRK_DIPLOID.
int chrKindOf(int32_t N_chr)
{
	const xChrLayout& X_l = getChrLayout();
	int32_t N_i = N_chr - X_l.N_auto;
	if (N_i < 1 || N_chr > X_l.N_chr || N_i > (int32_t)strlen(X_l.S_letters)) return CHRK_DIPLOID;
	switch (X_l.S_letters[N_i - 1]) {
	case 'X': return CHRK_X;
	case 'Y': return CHRK_Y;
	case 'M': return CHRK_MT;
	default: return CHRK_DIPLOID;
	}
}

bool hasSexChr(cIO* Cp_IO)
{
	for (const xVariant& X_v : Cp_IO->getVariant()) if (chrKindOf(X_v.N_chr)) return true;
	return false;
}

// Fills four counters per variant of [N_s, N_e): codes 0, 1 and 2, then missing. Ba_row selects
// samples by a nonzero entry, and NULL selects all of them. With neither a packed view nor
// genotype rows the counters stay zero, the missing one included.
void chrRowCounts(cIO* Cp_IO, const char* Ba_row, uint32_t N_s, uint32_t N_e, uint32_t* Na_cnt)
{
	size_t N_len = N_e - N_s;
	std::fill(Na_cnt, Na_cnt + 4 * N_len, 0u);
	if (N_e <= N_s) return;
	if (Cp_IO->getPackedView()) {
		packedVariantCounts(*Cp_IO->getPackedView(), Ba_row, N_s, N_e, Na_cnt);
		return;
	}
	uint8_t** Na_rows = Cp_IO->peekGenotype();
	if (!Na_rows) return;
	uint32_t N_rows = Cp_IO->sizeSample(), N_use = 0;
	for (uint32_t i = 0; i < N_rows; i++) N_use += !Ba_row || Ba_row[i];
	std::vector<uint32_t> Na_c3(3 * N_len, 0);
	countColumnCodes(Na_rows, N_rows, Ba_row, N_s, N_e, Na_c3.data());
	for (size_t j = 0; j < N_len; j++) {
		uint32_t* C = Na_cnt + 4 * j;
		for (int c = 0; c < 3; c++) C[c] = Na_c3[3 * j + c];
		// Missing is what remains of the selected rows: 10 rows with counts 4, 3 and 2 leave 1.
		C[3] = N_use - C[0] - C[1] - C[2];
	}
}

// Unknown sex gives 0 just as female does, so the callers' nonmales include samples of unknown
// sex.
std::vector<char> maleRows(cIO* Cp_IO)
{
	std::vector<xSample*>& Xa_s = Cp_IO->getSample();
	uint32_t N = Cp_IO->sizeSample();
	std::vector<char> Ba_m(N, 0);
	for (uint32_t i = 0; i < N && i < Xa_s.size(); i++) Ba_m[i] = Xa_s[i]->N_sex == 1;
	return Ba_m;
}

// Returns the number of Y variants, while Na_miss receives each nonmale's missing calls over them.
// A male's entry stays 0 because he is not counted, not because his calls are complete.
uint32_t nonmaleYMissing(cIO* Cp_IO, std::vector<uint32_t>& Na_miss)
{
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	uint32_t N_s = Cp_IO->sizeSample(), N_v = Cp_IO->sizeVariant();
	Na_miss.assign(N_s, 0);
	/* The span of the Y variants and a mask over it */
	uint32_t N_y = 0, N_lo = N_v, N_hi = 0;
	for (uint32_t j = 0; j < N_v && j < Xa_v.size(); j++)
		if (chrKindOf(Xa_v[j].N_chr) == CHRK_Y) {
			N_y++;
			N_lo = std::min(N_lo, j);
			N_hi = j + 1;
		}
	if (!N_y) return 0;
	// The span may enclose other chromosomes: Y at 5, 6 and 9 gives the span 5 to 10, and the zero
	// mask at 7 and 8 keeps those out of the counts.
	std::vector<uint8_t> Na_mask(N_v + 16, 0);
	for (uint32_t j = N_lo; j < N_hi; j++) if (chrKindOf(Xa_v[j].N_chr) == CHRK_Y) Na_mask[j] = 0xFF;
	std::vector<char> Ba_m = maleRows(Cp_IO);
	if (const xPackedGeno* Xp = Cp_IO->getPackedView()) {
		std::vector<uint32_t> Na_c(4 * (size_t)N_s, 0);
		packedSampleCounts(*Xp, Na_mask.data(), Na_c.data());
		for (uint32_t i = 0; i < N_s; i++) if (!Ba_m[i]) Na_miss[i] = Na_c[4 * (size_t)i + 3];
		return N_y;
	}
	uint8_t** Na_rows = Cp_IO->peekGenotype();
	for (uint32_t i = 0; Na_rows && i < N_s; i++) {
		if (Ba_m[i] || !Na_rows[i]) continue;
		uint32_t Na_c[4] = { 0, 0, 0, 0 };
		countCodesMasked(Na_rows[i] + N_lo, Na_mask.data() + N_lo, N_hi - N_lo, Na_c);
		Na_miss[i] = Na_c[3];
	}
	return N_y;
}

// Four values per variant: minor copies and total copies among founders, then the same two among
// all samples. Ra_cp is left empty when no variant needs the adjustment, so callers must test for
// that before indexing.
void sexChrCopies(cIO* Cp_IO, const _xMaf* Xa_m, std::vector<double>& Ra_cp)
{
	Ra_cp.clear();
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	uint32_t N_v = Cp_IO->sizeVariant(), N_s = Cp_IO->sizeSample();
	if (!Xa_m || !Cp_IO->hasGenotypes() || OPTION()->isAssigned("maf")) return;
	/* without a male nobody is known to carry Y: it keeps its records */
	std::vector<char> Ba_m = maleRows(Cp_IO);
	bool B_male = std::find(Ba_m.begin(), Ba_m.end(), 1) != Ba_m.end();
	auto isXY = [&](uint32_t j) {
		int k = chrKindOf(Xa_v[j].N_chr);
		return k == CHRK_X || (k == CHRK_Y && B_male);
	};
	bool B_any = false;
	for (uint32_t j = 0; j < N_v && !B_any; j++) B_any = isXY(j);
	if (!B_any) return;
	Ra_cp.assign(4 * (size_t)N_v, 0.0);
	// -1 in the founder total marks a variant that is not adjusted, which keeps it distinct from
	// an X or Y variant with 0 founder copies.
	for (uint32_t j = 0; j < N_v; j++) Ra_cp[4 * (size_t)j + 1] = -1;
	/* rows: founder males, males, founders */
	std::vector<char> Ba_fm(N_s), Ba_f(N_s);
	const char* Ba_isF = Cp_IO->getIsFounder();
	for (uint32_t i = 0; i < N_s; i++) {
		Ba_f[i] = Ba_isF[i] != 0;
		Ba_fm[i] = Ba_m[i] && Ba_f[i];
	}
	const char* Ba_rows[3] = { Ba_fm.data(), Ba_m.data(), Ba_f.data() };
	std::vector<uint32_t> Na_c[3];
	/* runs of consecutive X and Y variants counted together */
	for (uint32_t j = 0; j < N_v;) {
		// A run may mix X and Y, so the kind is tested again for each variant below.
		if (!isXY(j)) { j++; continue; }
		uint32_t N_e = j + 1;
		while (N_e < N_v && isXY(N_e)) N_e++;
		for (int q = 0; q < 3; q++) {
			Na_c[q].resize(4 * (size_t)(N_e - j));
			chrRowCounts(Cp_IO, Ba_rows[q], j, N_e, Na_c[q].data());
		}
		for (uint32_t k = j; k < N_e; k++) {
			const uint32_t* FM = &Na_c[0][4 * (size_t)(k - j)];
			const uint32_t* M = &Na_c[1][4 * (size_t)(k - j)];
			const uint32_t* F = &Na_c[2][4 * (size_t)(k - j)];
			double* C = &Ra_cp[4 * (size_t)k];
			if (chrKindOf(Xa_v[k].N_chr) == CHRK_X) {
				/* the calls as coded, less a copy per male homozygote and
				 * both copies of a male heterozygote */
				C[0] = (double)Xa_m[k].N_fmac - FM[1] - FM[2];
				// Two copies per called founder, less one for a male homozygote and two for a male
				// heterozygote. Females coded 1 and 0 with males coded 2, 1 and 0 give 10 - 1 - 2
				// - 1 = 6: four female copies and one from each homozygous male.
				C[1] = 2.0 * ((double)F[0] + F[1] + F[2]) - FM[0] - 2.0 * FM[1] - FM[2];
				C[2] = (double)Xa_m[k].N_mac - M[1] - M[2];
				C[3] = (double)Xa_m[k].N_allele - M[0] - 2.0 * M[1] - M[2];
			} else {
				// On Y only homozygous males count, with one copy each: male counts 6, 1 and 3
				// give 3 minor copies of 9.
				C[0] = FM[2];
				C[1] = (double)FM[0] + FM[2];
				C[2] = M[2];
				C[3] = (double)M[0] + M[2];
			}
		}
		j = N_e;
	}
}

// Unpacked rows are preferred to the packed view, where four samples share a byte, lowest bits
// first: sample 6 is in byte 1, shifted by 4.
uint32_t rowMissingAt(cIO* Cp_IO, uint32_t i, const std::vector<uint32_t>& Na_vrt)
{
	uint32_t N_miss = 0;
	uint8_t** Na_rows = Cp_IO->peekGenotype();
	if (Na_rows && Na_rows[i]) {
		for (uint32_t j : Na_vrt) N_miss += Na_rows[i][j] == KORVAN_MISGENO;
	} else if (const xPackedGeno* Xp = Cp_IO->getPackedView()) {
		/* the two-bit field 01 is a missing call, whatever the swap */
		for (uint32_t j : Na_vrt)
			N_miss += ((Xp->at(j)[i / 4] >> (2 * (i & 3))) & 3) == 1;
	}
	return N_miss;
}

// Unlike nonmaleYMissing(), this counts per variant and returns the number of males, the
// denominator for those counts. Variants off Y keep 0.
uint32_t maleYMissing(cIO* Cp_IO, std::vector<uint32_t>& Na_miss)
{
	std::vector<xVariant>& Xa_v = Cp_IO->getVariant();
	uint32_t N_v = Cp_IO->sizeVariant();
	Na_miss.assign(N_v, 0);
	std::vector<char> Ba_m = maleRows(Cp_IO);
	uint32_t N_male = 0;
	for (char B : Ba_m) N_male += B != 0;
	/* runs of consecutive Y variants counted together */
	std::vector<uint32_t> Na_c;
	for (uint32_t j = 0; j < N_v && j < Xa_v.size();) {
		if (chrKindOf(Xa_v[j].N_chr) != CHRK_Y) { j++; continue; }
		uint32_t N_e = j + 1;
		while (N_e < N_v && N_e < Xa_v.size() && chrKindOf(Xa_v[N_e].N_chr) == CHRK_Y) N_e++;
		Na_c.resize(4 * (size_t)(N_e - j));
		chrRowCounts(Cp_IO, Ba_m.data(), j, N_e, Na_c.data());
		for (uint32_t k = j; k < N_e; k++) Na_miss[k] = Na_c[4 * (size_t)(k - j) + 3];
		j = N_e;
	}
	return N_male;
}

uint64_t nonmaleYCells(cIO* Cp_IO, uint64_t& N_miss)
{
	N_miss = 0;
	/* (without genotype codes there is no Y call to tell) */
	if (!Cp_IO->hasGenotypes()) return 0;
	std::vector<uint32_t> Na_y;
	uint32_t N_y = nonmaleYMissing(Cp_IO, Na_y);
	if (!N_y) return 0;
	std::vector<char> Ba_m = maleRows(Cp_IO);
	// Held in 64 bits so that the product with N_y below cannot wrap at 32.
	uint64_t N_non = 0;
	for (size_t i = 0; i < Ba_m.size(); i++)
		if (!Ba_m[i]) { N_non++; N_miss += Na_y[i]; }
	return N_non * N_y;
}

// Nonmale Y cells leave both totals: 10 samples by 100 variants, with 4 nonmales and 5 Y variants,
// give 980 calls. If 18 of 30 missing calls lie in those cells, 12 remain and 968 are present.
void genotypingCalls(cIO* Cp_IO, long long& N_present, long long& N_calls)
{
	uint64_t N_yMiss = 0;
	uint64_t N_yCells = nonmaleYCells(Cp_IO, N_yMiss);
	// The min() stops the unsigned difference from wrapping below zero.
	uint64_t N_miss = Cp_IO->sizeMissGeno() - std::min<uint64_t>(Cp_IO->sizeMissGeno(), N_yMiss);
	N_calls = (long long)((uint64_t)Cp_IO->sizeSample() * Cp_IO->sizeVariant() - N_yCells);
	N_present = N_calls - (long long)N_miss;
}

int sampleRateExcluded(uint32_t N_miss, uint32_t K, bool B_allMiss)
{
	// No variants means no rate, and returning here also avoids dividing by zero.
	if (!K) return SRATE_KEPT;
	if (B_allMiss && N_miss >= K && !OPT_ENABLED(nodata)) return SRATE_NOCALL;
	double R_rate = 1.0 - (double)N_miss / (double)K;
	// --filgind drops rates inside its range and, when given, decides alone; --incgind drops those
	// outside. 5 missing of 100 is tested as 0.95.
	if (OPTION()->isAssigned("filgind")) return isInRange(OPT_RANGE(filgind), R_rate) ? SRATE_RANGE : SRATE_KEPT;
	return OPTION()->isAssigned("incgind") && !isInRange(OPT_RANGE(incgind), R_rate) ? SRATE_RANGE : SRATE_KEPT;
}

} // namespace PRAXEL
