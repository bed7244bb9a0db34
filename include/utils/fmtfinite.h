// Formatted text without "nan" or "inf": the tables written by hand (rows
// built with printf-style formats) write a floating-point value that is
// not finite as "NA", as the typed tables do.
//
// textHasNonFinite is the cheap test run on every formatted text (a scan
// for the letters of "nan" and "inf"); only a text that may hold one is
// formatted again, conversion by conversion, by appendFormatNA, which
// writes "NA" (padded to the conversion's width) for a NaN or infinite
// double and every other conversion as printf does, so that a text
// argument reading "nan" stays as it is.  Reentrant; allocates only into
// the caller's string.
#ifndef KORVAN_UTILS_FMTFINITE_H
#define KORVAN_UTILS_FMTFINITE_H

#include <cstdarg>
#include <cstddef>
#include <string>

namespace PRAXEL {

/* Whether S (N bytes) holds "nan" or "inf" in any case */
bool	textHasNonFinite(const char* S, size_t N);
/* Appends S_fmt formatted with H_args, non-finite doubles as "NA" */
void	appendFormatNA(std::string& S_out, const char* S_fmt, va_list H_args);

} // namespace PRAXEL

#endif
