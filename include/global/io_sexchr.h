// Sex chromosomes and the mitochondrion in the quality-control tables.
//
// Who carries which copies (PLINK's rules): on X a male carries one copy
// (his calls are coded 0/2) and a female or a sample of unknown sex two;
// on Y a male carries one copy and nobody else any; on MT everyone carries
// one; XY (the pseudo-autosomal region) and the autosomes are diploid in
// everyone.  A heterozygous call where only one copy is carried is no call
// for the allele counts.  A dataset without any male (sexes unknown, as a
// VCF read without a .fam) has no known carrier of Y: its allele counts
// then take Y's calls as coded.  The helpers below give the chromosome's kind and
// the code counts the allele counts, the Hardy-Weinberg table and the
// missingness tables are made of; they read the matrix or the packed
// genotypes, whichever the dataset holds.
#ifndef KORVAN_GLOBAL_IO_SEXCHR_H
#define KORVAN_GLOBAL_IO_SEXCHR_H

#include <cstdint>
#include <vector>

namespace PRAXEL {

class cIO;
struct _xMaf;

/* Kind of a chromosome code by the species layout */
enum xChrKind { CHRK_DIPLOID = 0, CHRK_X = 1, CHRK_Y = 2, CHRK_MT = 3 };
int		chrKindOf(int32_t N_chr);
/* Whether any variant of the dataset lies on X, Y or MT */
bool	hasSexChr(cIO* Cp_IO);

/* Code counts (0, 1, 2, missing) of the variants [N_s, N_e) over the rows
 * with Ba_row[i] != 0 (every row when null), into Na_cnt[4 (j - N_s) + c],
 * overwritten.  The calling thread does the work */
void	chrRowCounts(cIO* Cp_IO, const char* Ba_row, uint32_t N_s, uint32_t N_e, uint32_t* Na_cnt);

/* Sex classes of the rows: 1 for a male, else 0 */
std::vector<char>	maleRows(cIO* Cp_IO);

/* Missing calls on Y of every row that is not a male's (0 for a male):
 * Y is no part of such a sample's calls.  Returns the number of Y
 * variants; Na_miss gets one count per row (all 0 without a Y variant) */
uint32_t	nonmaleYMissing(cIO* Cp_IO, std::vector<uint32_t>& Na_miss);

/* The frequency table's copies on X and Y as PLINK counts them (a male
 * one copy on X and Y, a heterozygous male call none, nobody else any on
 * Y): per variant Ra_cp[4 j ...] = counted-allele copies and copies
 * observed among the founders, then among everyone, from the records Xa_m
 * and the males' codes; -1 as the founders' copies of any other variant.
 * Empty without genotypes, with predefined frequencies (--maf) or without
 * a variant on X or Y */
void	sexChrCopies(cIO* Cp_IO, const _xMaf* Xa_m, std::vector<double>& Ra_cp);

/* Missing calls of row i at the listed variants (read off the matrix row
 * or the packed fields) */
uint32_t	rowMissingAt(cIO* Cp_IO, uint32_t i, const std::vector<uint32_t>& Na_vrt);

/* Missing calls of the males at every Y variant (Na_miss, one per variant,
 * 0 off Y): on Y only the males are counted.  Returns the number of males */
uint32_t	maleYMissing(cIO* Cp_IO, std::vector<uint32_t>& Na_miss);

/* The Y cells of the samples that are not male, none of their calls:
 * returns how many there are (such samples x Y variants) and sets N_miss
 * to how many of them are missing.  The dataset's genotyping rate leaves
 * both out, as the missingness tables do */
uint64_t	nonmaleYCells(cIO* Cp_IO, uint64_t& N_miss);

/* The calls of the dataset's genotyping rate and those present: every
 * sample's calls, a non-male's Y left out, so that the figures are those
 * of the missingness tables (their NMISS summed over the variants or over
 * the samples) */
void	genotypingCalls(cIO* Cp_IO, long long& N_present, long long& N_calls);

/* The genotyping-rate test of one sample with N_miss missing calls among
 * its K calls (a non-male's Y left out of both): SRATE_NOCALL when, with
 * B_allMiss and without --nodata, every call is missing; SRATE_RANGE when
 * its rate 1 - N_miss / K lies in --filgind's range or outside
 * --incgind's; else SRATE_KEPT (0).  A sample without a call (K 0) is
 * never judged */
enum xSampleRate { SRATE_KEPT = 0, SRATE_NOCALL = 1, SRATE_RANGE = 2 };
int		sampleRateExcluded(uint32_t N_miss, uint32_t K, bool B_allMiss);

} // namespace PRAXEL

#endif
