// The option names of PLINK 1.9/2, GEMMA and GCTA that KORVAN spells
// otherwise, each with the KORVAN option that does its job.
//
// One table (plinknames.cpp) holds the mapping, one row per PLINK name (or
// per name and value where the value picks the KORVAN option, as the
// format of --recode and --export does); docs/from-plink.md lists the same
// rows.  An unknown option name that the table holds is answered with the
// KORVAN form, built from the values given after it, instead of the names
// nearest in spelling.  The look-up costs a scan of the table and is made
// only on the way to a fatal error.
#ifndef KORVAN_GLOBAL_PLINKNAMES_H
#define KORVAN_GLOBAL_PLINKNAMES_H

#include <cstddef>
#include <string>

namespace PRAXEL {

/* One peer option name and its KORVAN form */
struct xPlinkName {
	const char*	S_prog;		/* the program: "PLINK", "GEMMA" or "GCTA" */
	const char*	S_name;		/* its option without hyphens ("indep-pairwise") */
	const char*	S_word;		/* the value that picks this row ("vcf" of --recode vcf), or NULL */
	int			N_vals;		/* values the form reads (the word counted) */
	char		C_kind;		/* what they are: 't' any text, 'n' numbers, 'p' numbers in
							 * [0, 1] (a frequency, a rate, a p-value), 'c' a count (>= 0) */
	bool		B_known;	/* KORVAN has an option of this name: the row answers only
							 * values of its kind */
	const char*	S_example;	/* values of the peer's, for the form when none fit */
	const char*	S_korvan;	/* the KORVAN form: $1, $2, $3 the values, $r 1 minus the
							 * first; "" when KORVAN needs no option */
	const char*	S_note;		/* what the reader needs beside it (the same $ forms), or NULL */
	const char*	S_page;		/* the docs page of the KORVAN option */
	const char*	S_section;	/* its section there, or NULL (the page's option table) */
};

/* The rows of the table, N_rows of them */
const xPlinkName* plinkNames(size_t& N_rows);

/* The peer's text of a row and its KORVAN form, both with the row's
 * example values ("--indep-pairwise 50 5 0.2", "--prunepw 50,5,0.2"): the
 * forms docs/from-plink.md lists */
void plinkExample(const xPlinkName& X_row, std::string& S_peer, std::string& S_korvan);

/* The KORVAN form of a peer option as a sentence for an error message
 * ("PLINK's --extract snps.txt is --selvariant snps.txt in KORVAN (...)"),
 * or "" when the table holds no such name.  S_tok is the option as given,
 * with its hyphens; Sa_val the tokens after it (N_val of them), of which
 * those up to the next option name are its values */
std::string plinkNameHint(const char* S_tok, const char* const* Sa_val, size_t N_val);

} // namespace PRAXEL

#endif
