// Packed genotypes for pair statistics of variants (LD, LD pruning).
//
// A pair statistic reads two whole variants, so the sample-major matrix is
// first copied once, variant by variant, into bit planes over the chosen
// samples: per variant one plane of "genotype 1", one of "genotype 2" and,
// only for a variant with a missing genotype among those samples, one of
// "not missing".  A pair's 3 x 3 genotype table (and with it r, the
// covariance and the haplotype likelihood) is then a handful of AND +
// popcount passes over N/64 words of each variant: no strided reads, no
// per-sample branches.
//
// Guarantees: the planes hold exactly the genotypes of the selected samples
// in data-row order; padding bits past the last sample are 0 in every plane.
// The packing runs on the pool (one cVariantBlock per thread), each thread
// packs its own variants, so the planes do not depend on the thread count.
// Cost: one pass over the genotypes (the matrix, or the packed genotypes
// through the variant blocks); memory 2 x N/8 bytes per variant (on huge
// pages, never cleared first: the packing writes every word), plus N/8 for
// each variant with a missing genotype.
#ifndef KORVAN_ANALYSES_LDPACK_H
#define KORVAN_ANALYSES_LDPACK_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PRAXEL {

class cIO;

/* Genotype table of a pair: [genotype at a][genotype at b] over the samples
 * genotyped at both */
struct xPairTable {
	uint32_t	n[3][3];
	uint32_t	N_tot;
};

class cLdPack
{
	uint32_t				N_samp;		/* selected samples */
	uint32_t				N_word;		/* 64-bit words per plane (multiple of 4) */
	uint32_t				N_vrt;
	uint64_t*				Na_planes;	/* per variant: ones, then twos */
	size_t					N_planeSz;	/* its bytes */
	std::vector<const uint64_t*>	Pa_nm;	/* "not missing" plane or NULL (none missing) */
	std::vector<std::vector<uint64_t>>	Na_nmStore;	/* per thread */
	std::vector<uint64_t>	Na_all;		/* every selected sample set */
	std::vector<uint32_t>	Na_cnt1, Na_cnt2, Na_cntN;	/* per variant over the selection */
	cIO*					Cp_IO;
	std::vector<uint32_t>	Na_sel;		/* selected data rows; empty: all */
	uint32_t				N_cap;		/* slots the planes hold */
	friend void packRange(int, uint32_t, uint32_t, void*);
	void		_select(const char* Ba_mask);
	void		_alloc(uint32_t N_slots);
	void		_fill(const uint32_t* Na_vrt, uint32_t N);
public:
	/* Packs every variant of the dataset over the samples whose byte in
	 * Ba_mask is non-zero (NULL: every sample); slot v is variant v */
	cLdPack(cIO* Cp_IO, const char* Ba_mask);
	/* Planes for up to N_slots variants at a time over the samples of
	 * Ba_mask, filled by repack(): a scan along the variants holds only
	 * its window of them */
	cLdPack(cIO* Cp_IO, const char* Ba_mask, uint32_t N_slots);
	/* Slot k (k < N) takes the dataset's variant Na_vrt[k]; what the slots
	 * held before is gone.  The planes are the ones the whole-dataset
	 * pack gives those variants */
	void		repack(const uint32_t* Na_vrt, uint32_t N);
	~cLdPack();
	cLdPack(const cLdPack&) = delete;
	cLdPack& operator=(const cLdPack&) = delete;

	uint32_t	samples() const { return N_samp; }
	uint32_t	capacity() const { return N_cap; }
	uint32_t	words() const { return N_word; }
	const uint64_t*	ones(uint32_t v) const { return Na_planes + (size_t)v * 2 * N_word; }
	const uint64_t*	twos(uint32_t v) const { return ones(v) + N_word; }
	/* NULL when the variant has no missing genotype */
	const uint64_t*	present(uint32_t v) const { return Pa_nm[v]; }
	/* Genotyped samples, ones and twos of the variant */
	uint32_t	count(uint32_t v) const { return Na_cntN[v]; }
	uint32_t	count1(uint32_t v) const { return Na_cnt1[v]; }
	uint32_t	count2(uint32_t v) const { return Na_cnt2[v]; }

	/* The genotype table of variants a and b */
	void		table(uint32_t a, uint32_t b, xPairTable& X_t) const;
	/* Covariance over the samples genotyped at both (divisor: their count
	 * l; 0 when l < 2) */
	double		cov(uint32_t a, uint32_t b) const;
	/* Ra_out[k] = cov(Na_a[k], b) for k < K, the same values, the pairs
	 * without a missing genotype four at a time */
	void		covBatch(const uint32_t* Na_a, uint32_t b, uint32_t K, double* Ra_out) const;
	/* Ra_out[k] = r of Na_a[k] and b over the samples genotyped at both
	 * (the value tableR() gives their table, the same bits), the pairs
	 * without a missing genotype four at a time */
	void		rBatch(const uint32_t* Na_a, uint32_t b, uint32_t K, double* Ra_out) const;
};

/* Genotype correlation r of a table; NaN without a sample or without
 * variation at either variant */
double	tableR(const xPairTable& X_t);

/* Lewontin's D' at the maximum of the haplotype likelihood of the table
 * (the fixed point the EM converges to, found directly); returns D' (never
 * negative; NaN for degenerate tables) and stores through Bp_conv whether
 * it was computed */
double	tableDprime(const xPairTable& X_t, char* Bp_conv = nullptr);
/* r of the table through Rp_r and its D' (1 without B_dp: a variant with
 * itself), the table's sums taken once; the values of tableR() and
 * tableDprime() */
double	tableRDprime(const xPairTable& X_t, double* Rp_r, bool B_dp);

} // namespace PRAXEL

#endif
