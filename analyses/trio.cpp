// Unphased trios: transmission counts, pseudo-haplotypes and genotype
// shuffles (see analyses/trio.h).
#include "analyses/trio.h"
#include "global/common.h"
#include "global/io.h"
#include "utils/random.h"

#include <cstdlib>
#include <cstring>

namespace PRAXEL {

// Maps a uniform draw u linearly onto the range: u = 0.25 with limits 0 and 2 gives 0.5.
double _xRandRange::draw() const
{
	return R_low + qzUnifrand() * (R_high - R_low);
}

// Infers the allele that the missing parent passed on from the known parent's code N_g and the
// child's code N_c. For (0, 1) the known parent can only give 0, so the other gave 1. (1, 1) fits
// both alleles and is the one case that uses a random draw; (0, 2) and (2, 0) are impossible and
// give -1.
int guessMissing(int N_g, int N_c, const _xRandRange& X_r)
{
	switch (N_g * 3 + N_c) {
	case 0: return 0;				/* (0, 0) */
	case 1: return 1;				/* (0, 1) */
	case 3: return 0;				/* (1, 0) */
	case 4: return X_r.draw() < 0.5 ? 1 : 0;
	case 5: return 1;				/* (1, 2) */
	case 7: return 0;				/* (2, 1) */
	case 8: return 1;				/* (2, 2) */
	default: break;
	}
	return -1;
}

/* Both parents typed: by f * 9 + m * 3 + c, whether the position is
 * cleared, the untransmitted alleles H0 and H1, the U and T increments and
 * whether the child carries a de novo allele */
struct xTab1 { char B_clear; int8_t H0, H1, U, T; char B_dn; };
// The row order must follow the index f * 9 + m * 3 + c. Codes 1, 1, 0 give 12: both parents
// passed on 0, so both untransmitted alleles are 1 and U grows by 2. The increments 101 and 102
// occur just in the rows with the de novo flag, and int8_t caps an increment at 127.
static const xTab1 Xa_tab1[27] = {
	{ 0, 0, 0, 0, 0, 0 },	/* 0 0 0 */
	{ 0, 0, 0, 0, 101, 1 },	/* 0 0 1 */
	{ 1, 0, 0, 0, 0, 0 },	/* 0 0 2 */
	{ 0, 0, 1, 1, 0, 0 },	/* 0 1 0 */
	{ 0, 0, 0, 0, 1, 0 },	/* 0 1 1 */
	{ 0, 0, 0, 0, 102, 1 },	/* 0 1 2 */
	{ 1, 0, 0, 0, 0, 0 },	/* 0 2 0 */
	{ 0, 0, 1, 0, 0, 0 },	/* 0 2 1 */
	{ 0, 0, 1, 0, 101, 1 },	/* 0 2 2 */
	{ 0, 1, 0, 1, 0, 0 },	/* 1 0 0 */
	{ 0, 0, 0, 0, 1, 0 },	/* 1 0 1 */
	{ 0, 0, 0, 0, 102, 1 },	/* 1 0 2 */
	{ 0, 1, 1, 2, 0, 0 },	/* 1 1 0 */
	{ 0, 1, 0, 1, 1, 0 },	/* 1 1 1 */
	{ 0, 0, 0, 0, 2, 0 },	/* 1 1 2 */
	{ 1, 0, 0, 0, 0, 0 },	/* 1 2 0 */
	{ 0, 1, 1, 1, 0, 0 },	/* 1 2 1 */
	{ 0, 0, 1, 0, 1, 0 },	/* 1 2 2 */
	{ 1, 0, 0, 0, 0, 0 },	/* 2 0 0 */
	{ 0, 1, 0, 0, 0, 0 },	/* 2 0 1 */
	{ 0, 1, 0, 0, 101, 1 },	/* 2 0 2 */
	{ 1, 0, 0, 0, 0, 0 },	/* 2 1 0 */
	{ 0, 1, 1, 1, 0, 0 },	/* 2 1 1 */
	{ 0, 1, 0, 0, 1, 0 },	/* 2 1 2 */
	{ 1, 0, 0, 0, 0, 0 },	/* 2 2 0 */
	{ 1, 0, 0, 0, 0, 0 },	/* 2 2 1 */
	{ 0, 1, 1, 0, 0, 0 },	/* 2 2 2 */
};

/* One position; the mask is set at j */
static inline void countOne(int f, int m, int c, double d, char& B_mask, double& U, double& T,
	double& H0, double& H1, char& B_dn)
{
	if (f >= 0 && m >= 0) {
		// A code outside 0 to 2 adds nothing but leaves the mask set, unlike the cleared rows of
		// the table.
		if (f > 2 || m > 2 || c < 0 || c > 2) return;
		const xTab1& X = Xa_tab1[f * 9 + m * 3 + c];
		if (X.B_clear) { B_mask = 0; return; }
		H0 = X.H0;
		H1 = X.H1;
		U += X.U;
		T += X.T;
		if (X.B_dn) B_dn = 1;
		return;
	}
	if (f == -9 && m == -9) { B_mask = 0; return; }
	if (f != -9 && m != -9) return;
	/* One parent missing: expectations given the known parent's code g,
	 * the child's code and the founder frequency d */
	int g = f == -9 ? m : f;
	if (g < 0 || g > 2 || c < 0 || c > 2) return;
	// Under Hardy-Weinberg proportions h is the chance that the missing parent is heterozygous, s
	// that it carries an allele 0 and R_carry that it carries an allele 1. For d = 0.1 these are
	// 0.18, 0.99 and 0.19.
	double h = 2.0 * d * (1.0 - d), r = (1.0 - d) * (1.0 - d), s = r + h;
	double R_carry = d * d + h;
	// Names exactly the cases 1, 5 and 8 below that read l; the condition and the switch have to
	// change together.
	bool B_useL = (g == 0 && c == 1) || (g >= 1 && c == 2);
	/* l = h / (d^2 + h) is not defined at d = 0: such a position cannot be
	 * counted */
	if (B_useL && R_carry == 0) { B_mask = 0; return; }
	double l = R_carry != 0 ? h / R_carry : 0;
	// In case 3 the known heterozygous parent passed on 0, which adds 1 to U, and the missing one
	// passed on 0 as well, being heterozygous with chance h / s: at d = 0.1 U grows by about 1.18.
	// H0 is not set in this branch and keeps the caller's -9.
	switch (g * 3 + c) {
	case 0: H1 = 0; U += h / s; break;
	case 1: H1 = 0; T += l; break;
	case 2: B_mask = 0; break;
	case 3: H1 = 1; U += h / s + 1; break;
	case 4: H1 = 0; U += R_carry; T += s; break;
	case 5: H1 = 0; T += l + 1; break;
	case 6: B_mask = 0; break;
	case 7: H1 = 1; U += h / s; break;
	case 8: H1 = 1; T += l; break;
	}
}

// Ba_mask is both input and output: positions are only ever cleared, never set again. The result
// is true when at least one position remains.
bool countTrioTable(const int8_t* Na_f, const int8_t* Na_m, const int8_t* Na_c,
	const double* Ra_maf, uint32_t N_vrt, char* Ba_mask, double* Ra_U, double* Ra_T,
	double* Ra_H0, double* Ra_H1, char* Ba_deNovo)
{
	bool B_any = false;
	for (uint32_t j = 0; j < N_vrt; j++) {
		// Results are reset before the mask is tested, so a masked position reads as zero counts
		// and -9 alleles, not as leftovers of an earlier call.
		Ra_U[j] = Ra_T[j] = 0;
		Ra_H0[j] = Ra_H1[j] = -9;
		Ba_deNovo[j] = 0;
		int f = Na_f[j], m = Na_m[j], c = Na_c[j];
		if (c < 0 || (f < 0 && m < 0)) Ba_mask[j] = 0;
		if (!Ba_mask[j]) continue;
		countOne(f, m, c, Ra_maf[j], Ba_mask[j], Ra_U[j], Ra_T[j], Ra_H0[j], Ra_H1[j], Ba_deNovo[j]);
		if (Ba_mask[j]) B_any = true;
	}
	return B_any;
}

/*
 * trio
 */

trio::trio() : N_pat(-1), N_mat(-1), N_chi(-1), Xp_gene(NULL), B_rawSum(false), B_pseudo(false),
	B_inform(false) {}

/* The allele pair of a known code into a[0], a[1]; false for another code */
static inline bool knownPair(int N_g, double* a0, double* a1)
{
	// A heterozygote is written as 0, 1 whatever its phase, so the order within a pair carries no
	// information.
	switch (N_g) {
	case 0: *a0 = 0; *a1 = 0; return true;
	case 1: *a0 = 0; *a1 = 1; return true;
	case 2: *a0 = 1; *a1 = 1; return true;
	}
	return false;
}

void trio::m_setUpPesudoGeno(const _xRandRange& X_r)
{
	uint32_t n = size();
	// Four rows of n alleles: 0 and 1 are the father's, 2 and 3 the mother's, and -9 is unknown.
	Ra_pseudo.assign(4 * (size_t)n, -9.0);
	double* R0 = Ra_pseudo.data();
	double *R1 = R0 + n, *R2 = R1 + n, *R3 = R2 + n;
	const int8_t *Na_f = codes(0), *Na_m = codes(1), *Na_c = codes(2);
	for (uint32_t j = 0; j < n; j++) {
		int f = Na_f[j], m = Na_m[j], c = Na_c[j];
		if (!Ba_mask[j] || (f < 0 && m < 0)) continue;	/* all four stay -9 */
		if (f < 0 || m < 0) {
			/* the missing parent's transmitted allele on a random one of
			 * its two rows, the other unknown */
			bool B_patMiss = f < 0;
			double* Ra_a = B_patMiss ? R0 : R2;
			double* Ra_b = B_patMiss ? R1 : R3;
			// The guess may use a draw before the one that picks the row, so reordering these
			// calls changes the results for a given random sequence.
			int u = guessMissing(B_patMiss ? m : f, c, X_r);
			if (u < 0) Ba_mask[j] = 0;
			else if (X_r.draw() < 0.5) Ra_a[j] = u;
			else Ra_b[j] = u;
			/* the known parent's pair is written even when the position
			 * was just cleared */
			if (B_patMiss ? !knownPair(m, &R2[j], &R3[j]) : !knownPair(f, &R0[j], &R1[j])) {
				R0[j] = R1[j] = R2[j] = R3[j] = -9;
				Ba_mask[j] = 0;
			}
			continue;
		}
		if (!knownPair(f, &R0[j], &R1[j]) || !knownPair(m, &R2[j], &R3[j])) {
			R0[j] = R1[j] = R2[j] = R3[j] = -9;
			Ba_mask[j] = 0;
		}
	}
}

void trio::m_GenoShuffle(const _xRandRange& X_r)
{
	uint32_t n = size();
	if (Ra_pseudo.size() != 4 * (size_t)n)
		__halt("m_GenoShuffle", "Error: pesudo genotype for shuffle is not set up properly.");
	// Rows 0 to 3 hold the parents' alleles and 4 and 5 the child's. Working on a copy leaves
	// Ra_pseudo unchanged, so each shuffle starts from the same alleles.
	Ra_work.resize(6 * (size_t)n);
	Ba_fill.resize(n);
	double* W = Ra_work.data();
	memcpy(W, Ra_pseudo.data(), sizeof(double) * 4 * n);
	memset(Ba_fill.data(), 0, n);
	const double* Ra_maf = Xp_gene->Ra_maf;
	for (uint32_t j = 0; j < n; j++) {
		if (!Ba_mask[j]) continue;
		double a[4] = { W[j], W[n + j], W[2 * n + j], W[3 * n + j] };
		// An unknown allele becomes 1 with the variant's allele frequency, and Ba_fill notes whose
		// it was: 1 for the father, 2 for the mother.
		for (int k = 0; k < 4; k++)
			if (a[k] < 0) {
				a[k] = Ra_maf[j] > X_r.draw() ? 1 : 0;
				Ba_fill[j] = k < 2 ? 1 : 2;
			}
		// A Fisher-Yates shuffle over all four alleles, so alleles move between the parents as
		// well as within them.
		for (int k = 1; k < 4; k++) {
			int r = rand() % (k + 1);
			double t = a[k]; a[k] = a[r]; a[r] = t;
		}
		W[j] = a[0]; W[n + j] = a[1]; W[2 * n + j] = a[2]; W[3 * n + j] = a[3];
	}
	/* The child: one of the father's rows and one of the mother's, in a
	 * random order */
	int N_first, N_second;
	// The rows are chosen once for the whole trio, so the child receives an unbroken row from each
	// parent.
	if (X_r.draw() < 0.5) {
		N_first = rand() % 2;
		N_second = 2 + rand() % 2;
	} else {
		N_first = 2 + rand() % 2;
		N_second = rand() % 2;
	}
	memcpy(W + 4 * (size_t)n, W + (size_t)N_first * n, sizeof(double) * n);
	memcpy(W + 5 * (size_t)n, W + (size_t)N_second * n, sizeof(double) * n);
	/* The filled parent goes back to missing */
	for (uint32_t j = 0; j < n; j++) {
		// This must follow the copies above: the child keeps an allele drawn from the filled
		// parent, while the count that comes next sees that parent as missing, as in the loaded
		// data.
		if (Ba_fill[j] == 1) W[j] = W[n + j] = -9;
		else if (Ba_fill[j] == 2) W[2 * n + j] = W[3 * n + j] = -9;
	}
}

void trio::shuffle(const char* S_method, const _xRandRange& X_r, shuffleOutput& X_out)
{
	if (!B_inform) __halt("shuffle", "Error: can't shuffle on non-informative trio.");
	if (strcmp(S_method, "GenoShuffle"))
		__halt("shuffle", "Error: invalid shuffle method.");
	// The pseudo-haplotypes are built at the first shuffle after a load and reused, so their
	// random guesses stay fixed until loadCodes clears the flag.
	if (!B_pseudo) {
		m_setUpPesudoGeno(X_r);
		B_pseudo = true;
	}
	m_GenoShuffle(X_r);
	uint32_t n = size();
	Na_shuf.resize(3 * (size_t)n);
	// The count clears mask positions, so it works on a copy; otherwise positions would be lost
	// from one shuffle to the next.
	Ba_shufMask.assign(Ba_mask.begin(), Ba_mask.end());
	Ba_shufDeNovo.resize(n);
	const double* W = Ra_work.data();
	for (int p = 0; p < 3; p++) {
		// Person p owns rows 2p and 2p + 1 in the order father, mother, child. Two alleles sum to
		// a code, and one unknown allele makes the code -9.
		const double* Ra_a = W + 2 * p * (size_t)n;
		const double* Ra_b = Ra_a + n;
		int8_t* Na_g = Na_shuf.data() + p * (size_t)n;
		for (uint32_t j = 0; j < n; j++)
			Na_g[j] = Ra_a[j] < 0 || Ra_b[j] < 0 ? -9 : (int8_t)(Ra_a[j] + Ra_b[j]);
	}
	countTrioTable(Na_shuf.data(), Na_shuf.data() + n, Na_shuf.data() + 2 * (size_t)n, Xp_gene->Ra_maf, n,
		Ba_shufMask.data(), X_out.Ra_U, X_out.Ra_T, X_out.Ra_H0, X_out.Ra_H1, Ba_shufDeNovo.data());
}

/*
 * unPhasedTrio
 */

void unPhasedTrio::loadCodes(const xTrioGene* Xp_g, const char* Ba_vrtMask, bool B_raw,
	const int8_t* Na_f, const int8_t* Na_m, const int8_t* Na_c)
{
	// Only the pointer is kept, so the gene and its frequencies must outlive the trio.
	Xp_gene = Xp_g;
	uint32_t n = Xp_g->N_vrt;
	B_rawSum = B_raw;
	Ba_mask.assign(Ba_vrtMask, Ba_vrtMask + n);
	Na_codes.resize(3 * (size_t)n);
	memcpy(Na_codes.data(), Na_f, n);
	memcpy(Na_codes.data() + n, Na_m, n);
	memcpy(Na_codes.data() + 2 * (size_t)n, Na_c, n);
	B_pseudo = false;
	B_inform = true;
	tdtTableCount();
}

void unPhasedTrio::load(const xTrioGene* Xp_g, const char* Ba_vrtMask, bool B_raw,
	int32_t N_f, int32_t N_m, int32_t N_c, const uint8_t* const* Na_tile)
{
	N_pat = N_f;
	N_mat = N_m;
	N_chi = N_c;
	uint32_t n = Xp_g->N_vrt;
	// Na_shuf serves as scratch space for decoding; loadCodes copies from it into Na_codes, and a
	// later shuffle may overwrite it.
	Na_shuf.resize(3 * (size_t)n);
	int32_t Na_row[3] = { N_f, N_m, N_c };
	for (int p = 0; p < 3; p++)
		for (uint32_t j = 0; j < n; j++) {
			// A negative row number stands for an absent person, who gets a missing code at every
			// variant.
			uint8_t g = Na_row[p] < 0 ? KORVAN_MISGENO : Na_tile[j][Na_row[p]];
			Na_shuf[p * (size_t)n + j] = g > 2 ? -9 : (int8_t)g;
		}
	loadCodes(Xp_g, Ba_vrtMask, B_raw, Na_shuf.data(), Na_shuf.data() + n, Na_shuf.data() + 2 * (size_t)n);
}

// Counts the loaded codes and narrows Ba_mask in place, so later shuffles skip the cleared
// positions. Ra_tab holds n values of U followed by n of T, and Ra_unTr holds H0 and then H1. With
// no countable position B_inform turns false and shuffle halts.
void unPhasedTrio::tdtTableCount()
{
	uint32_t n = size();
	Ra_tab.resize(2 * (size_t)n);
	Ra_unTr.resize(2 * (size_t)n);
	Ba_deNovo.resize(n);
	B_inform = countTrioTable(codes(0), codes(1), codes(2), Xp_gene->Ra_maf, n, Ba_mask.data(),
		Ra_tab.data(), Ra_tab.data() + n, Ra_unTr.data(), Ra_unTr.data() + n, Ba_deNovo.data());
}

} // namespace PRAXEL
