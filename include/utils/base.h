// What every layer of the program shares from the bottom: printf-format
// checking, the missing value and numeric constants, the codes of the
// error table and the source name that allocation errors print.
//
// The codes are only the enumeration: their names and message formats
// (include/global/errtable.inc) belong to the program frame, which prints
// them (global/common.h).
#ifndef KORVAN_UTILS_BASE_H
#define KORVAN_UTILS_BASE_H

#include <limits>

#if defined(__GNUC__)
#  define KORVAN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#  define KORVAN_PRINTF(fmt, args)
#endif

namespace PRAXEL {

/* Shared missing value and numeric constants */
const double KORVAN_NA_REAL = -9.0;
const double KORVAN_NAN     = std::numeric_limits<double>::quiet_NaN();
const double KORVAN_INF     = std::numeric_limits<double>::infinity();
const double KORVAN_PI      = 3.14159265358979323846264338327950288;

inline bool isMissingReal(double v) { return v == KORVAN_NA_REAL; }

/* Error codes of the error table; one line per code */
typedef enum _xErrType {
#include "utils/errcodes.inc"
} _xErrType;

/* Path of a source file without its extension, relative to the source
 * tree, as printed by the allocation-failure errors */
const char* srcName(const char* S_file);

} // namespace PRAXEL

#define KORVAN_SRCNAME PRAXEL::srcName(__FILE__)

#endif
