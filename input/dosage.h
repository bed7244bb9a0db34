// Reader of real-valued inputs: allele dosages (--dosage) and expression
// matrices (--expression).
//
// The layout is told by the first line: a BEAGLE dosage table (first field
// "marker", with an optional r-squared companion ".r2" that --incqual and
// --filqual filter on), a raw table with PLINK leading columns (first field
// FID or IID), a minimac file (second field "DOSE", with the variants of its
// ".info" companion) or a plain matrix of variants by samples.  The dataset
// then holds the dosage matrix (one float row per kept sample, -9 missing)
// instead of genotype bytes.
//
// Guarantees: dosages keep four decimals (the 16-bit fixed point of the
// format's readers) and a value outside -3.2767..3.2767 is refused with the
// file and line, never wrapped; a value that is no number is refused; an
// alternative FAM file (variant-per-row layouts) is matched to the sample
// columns by identifier, a column it lacks is an error, and a sample named
// twice is refused.  Cost: one pass over the file (two for the raw layout).
#ifndef KORVAN_INPUT_DOSAGE_H
#define KORVAN_INPUT_DOSAGE_H

#include "global/io.h"
#include "input/vcf.h"

#include <map>
#include <string>
#include <vector>

namespace PRAXEL {

class cDosageIO : public cFamColumnsIO
{
	int			N_layout;		/* 0 BEAGLE, 1 minimac, 4 raw, 5 plain */
	bool		B_expr;			/* --expression */
	std::string	S_path;
	const char*	S_role;			/* "Dosage" or "Expression" */
	char		C_sep;			/* --sep, or 0 */
	double		R_min, R_max;	/* range of the dosages read */

	void		_init(const char* S_inPath);
	void		_exportDosageDist(double R_lo, double R_hi);
	/* A value text into V; false for a missing value; halts for text that
	 * is no number and for a dosage out of range */
	bool		_value(const char* S_v, float& V, uint64_t N_line, const char* S_vrt);
public:
	cDosageIO(const char* S_inPath, char B_inDry);
	~cDosageIO() {}
	const char*	getFormat() { return "io.dosage"; }
};

} // namespace PRAXEL

#endif
