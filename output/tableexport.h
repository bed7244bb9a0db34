// Typed result tables: a file of records with named, typed columns, written
// as tab-separated text (the default), CSV, XML or JSON by --outformat.
//
// Column types, by letter, with the value each takes and its missing value:
//   i  int32_t   (-1 missing)      u  uint32_t (never missing)
//   z  int64_t   (-1 missing)      r  double   (not finite: missing)
//   s  text      (never missing)   p  p-value cell (utils/pvalue.h; not
//                                     finite: missing)
// A p column writes a p-value as "%g" does, and one below the smallest
// double (held as its logarithm) with the same six digits and its decimal
// exponent: 6.03797e-774.
// A table made with the variant flag begins with CHR, VARIANT, POS, ALT and,
// under --annogene, ANNOT; writeVariant() fills them from a variant record.
//
// The structured forms are well-formed for any content: CSV fields follow
// RFC 4180 (texts in double quotes, inner quotes doubled), JSON is standard
// JSON (double-quoted and escaped names and texts, no trailing commas,
// missing values as null), XML texts are entity-escaped, element names are
// reduced to XML name characters, and bytes that are not UTF-8 or are not
// allowed in XML are replaced by U+FFFD.  The tabular form writes texts as
// they are.  A table takes no lock: one thread writes it at a time.  The
// file takes its name only when the table is destroyed complete (the sink
// writes under a temporary name, output/exporter.h).
#ifndef KORVAN_OUTPUT_TABLEEXPORT_H
#define KORVAN_OUTPUT_TABLEEXPORT_H

#include "output/exporter.h"
#include "global/option.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace PRAXEL {

class cIO;
struct xVariant;

/* Output forms of a table */
typedef enum _xTableFormat {
	TABLE_TABULAR	= 0,
	TABLE_XML		= 1,
	TABLE_JSON		= 2,
	TABLE_CSV		= 3,
} _xTableFormat;

class cTableExporter
{
	int				N_outType;
	std::string		S_types;
	cExporter*		Cp_exporter;
	std::vector<std::string>	Sa_headers;
	int				N_col;
	int				N_pos;
	/* Element names of the XML form, one per column */
	std::vector<std::string>	Sa_xmlNames;
	/* JSON: 1 until the first record has been started */
	char			B_firstRec;
	/* Scratch text of the escapers, reused for every value */
	std::string		S_esc;
	/* --annogene and --indel, read once at construction: writeVariant runs
	 * once per row and an option lookup by name scans the whole table */
	char			B_optAnno;
	char			B_optIndel;

	void	_addVariantColumns();
	void	_addColumns(const char* S_fn, const char* S_types, const char* S_desc,
		char B_variant, size_t N_names, const char* const* Sa_names);
	void	_init(const char* S_fn, const char* S_desc);
	void	_recordStart();
	void	_recordEnd();
	void	_separator(int N_colIdx);
	void	_value(int N_colIdx, va_list* Hp_args, const char* S_func);
	void	_text(int N_colIdx, const char* S_val);
	void	_number(int N_colIdx, const char* S_num);
	void	_missing(int N_colIdx, char C_csvQuote);
	void	_member(int N_colIdx);
	void	_memberEnd(int N_colIdx);
public:
	/* File name, type letters, description (may be NULL), variant flag,
	 * count n, then n column names (const char*) */
	cTableExporter(const char* S_fn, const char* S_types, const char* S_desc,
		char B_variant, uint32_t N_sz, ...);
	cTableExporter(const char* S_fn, const std::vector<std::string>& Sa_names,
		const char* S_types, const char* S_desc, char B_variant);
	cTableExporter(const char* S_fn, const char** Sa_names, uint32_t N_sz,
		const char* S_types, const char* S_desc, char B_variant);
	cTableExporter(const char* S_fn, const char* S_types, const char* S_desc,
		char B_variant, const std::vector<std::string>& Sa_names);
	/* Writes the end of the file and closes it */
	~cTableExporter();

	/* One whole record: N values, one per column (variant columns too) */
	void	write(uint32_t N_sz, ...);
	/* The same, the values taken from *Hp_args */
	void	writeList(uint32_t N_sz, va_list* Hp_args);
	/* One whole record of a variant table: the variant columns from the
	 * record, then one value per column of the caller */
	void	writeVariant(const xVariant* Xp_vrt, ...);
	/* The next N columns of the current record */
	void	put(uint32_t N_sz, ...);
	/* Ends a record built with put() */
	void	next();
	/* Whole records of the tabular form, formatted by the caller as put()
	 * would write them (values joined by tabs, reals "%g", p columns as
	 * pvalText(), missing and non-finite values "NA", a newline after
	 * each); only for a tabular table between records, so that threads can
	 * format rows that one thread then writes */
	void	putTabular(const std::string& S_rows);
	void	putTabular(const char* S_rows, size_t N_len);
	/* Whether the table is written in the tabular form (putTabular's) */
	bool	isTabular() const { return N_outType == TABLE_TABULAR; }
	/* One record (FID, IID, value) per sample of the dataset */
	void	sampleWise(cIO* Cp_IO, const double* Ra_val);

	int		getColumnCount() const { return N_col; }
	int		getFormat() const { return N_outType; }

	/* Row filter of the per-variant tables: false when --remna is given and
	 * the p-value is missing (NaN), or when --pvalrange is given and the
	 * p-value does not lie in the range (a missing p-value lies in no
	 * range).  Reads the options at each call: a table filters its rows
	 * with an xRowFilter made once */
	static bool	keepRow(double R_pval);
};

/* isInRange for a p-value cell (utils/pvalue.h): a p-value below the
 * smallest double, held as its logarithm, is compared on the log scale */
bool	pvalInRange(const xOptRange& X_range, double R_pval);

/* The row filter of cTableExporter::keepRow with --remna and --pvalrange
 * read once, when it is made */
struct xRowFilter {
	bool		B_remna;
	bool		B_range;
	xOptRange	X_range;
	xRowFilter();
	/* R_pval is a p-value cell (a logarithm below DBL_MIN) */
	bool		keep(double R_pval) const;
};

} // namespace PRAXEL

#endif
