// Chromosome coding: chromosome texts of input files to the program's codes
// and back, by the layout of the species chosen with --species.
//
// A layout has a number of codes, a number of autosomes A and the letters of
// the other chromosomes in code order: codes 1..A are the autosomes, code
// A+i the chromosome of the i-th letter, -1 no chromosome.  Letters and the
// names written: X "X", Z "XY" (pseudo-autosomal), Y "Y", M "MT", C "CH".
// The human layout follows PLINK's numbering, which every .bim/.map file
// uses: X 23, Y 24, XY 25, MT 26.
#ifndef KORVAN_UTILS_CHROM_H
#define KORVAN_UTILS_CHROM_H

#include <cstdint>

namespace PRAXEL {

struct xChrLayout {
	int32_t	N_chr;			/* number of chromosome codes */
	int32_t	N_auto;			/* number of autosomes */
	char	S_letters[8];	/* other chromosomes, in code order */
};

/* Layout of a species name (letter case ignored; null is human); false and
 * an empty layout when the name is not known */
bool	chrLayoutOf(const char* S_species, xChrLayout& X_out);
/* The layout in force; the first call takes it from --species */
const xChrLayout& getChrLayout();
/* Replaces the layout in force (start-up, tests); false for an unknown
 * name, which leaves an empty layout (no text maps to a code) */
bool	setChrLayout(const char* S_species);

/* Chromosome code of a text ("chr" prefix dropped), or -1: a number or a
 * chromosome name counts only when it is the whole text ("7_random",
 * "Y_random" and "Mito" are no code) */
int		getChr(const char* S_chr);
/* Whether a text can name a chromosome or contig at all: false for a
 * whole number beyond the layout's codes, for a number of another form
 * ("17.5", "1e3") and for text no sequence format accepts as a reference
 * name (empty, blanks or control characters, quotes, brackets, comma,
 * backslash, a leading '*' or '='); contig names, "0" (unplaced) and
 * negative whole numbers are true although getChr gives -1 for them.
 * With Sp_why, a false answer also gives the reason as a phrase */
bool	isChrText(const char* S_chr, const char** Sp_why = nullptr);
/* Name of a code; "Un" for 0, negative and unknown codes */
const char* getChrName2(int N_chr);
/* The chromosome as an exported dataset writes it: the code (or the
 * name) of a chromosome of the layout, 0 (PLINK's unplaced code) for an
 * unplaced variant or a contig, which the PLINK and VCF readers of the
 * field all read back */
int		getChrOutCode(int N_chr);
const char* getChrOutName(int N_chr);
/* Autosome number of a short text, or -1; a text of three or more
 * characters reports "Invalid chromosome definition" and ends the run */
int		getChrAuto(const char* S_chr);
/* The code itself when it is an autosome, else -1 */
int		getChrAuto(int N_chr);

/* Complement bases: A-T, C-G, N-N, every other character 0 */
extern const char Ta_compBase[256];
/* Writes S_seq[N_from..N_to] to S_out when N_from < N_to, else the
 * complements of S_seq[N_from], S_seq[N_from-1], ..., S_seq[N_to]; returns 1 */
int		getPartialSeq(const char* S_seq, int N_from, int N_to, char* S_out);

} // namespace PRAXEL

#endif
