// Writers of one list of values to a result file of its own.
//
// Every writer takes over a sink the caller opened (a result file:
// openSink() of utils/outsink.h, cExporter::summon() of output/, or
// openResult() of utils/host.h), announces the file with an OUTPUT
// message (also logged), writes the values on one line (the list of
// strings one per line) and deletes the sink, which only then puts the
// file under its name.  A null sink writes nothing.
#ifndef KORVAN_UTILS_VECWRITER_H
#define KORVAN_UTILS_VECWRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "utils/host.h"

namespace PRAXEL {

/* Each value "%d\t", then a line end */
void	exportVector(cSink* Cp_out, const std::vector<int>& Na_vals);
/* Each value "%g\t", then a line end */
void	exportVector(cSink* Cp_out, const std::vector<float>& Fa_vals);
/* Each string on its own line; the notice shows N_cnt as given */
void	exportVector(cSink* Cp_out, const std::vector<std::string>& Sa_vals,
			uint32_t N_cnt);
/* n values, "%g\t" for N_prec 0, else exponent form with N_prec decimals;
 * a null array halts (error 116, "Exported vector") */
void	exportVector(cSink* Cp_out, const double* Ra_vals, uint32_t N_sz,
			uint32_t N_prec = 0);
void	exportVector(cSink* Cp_out, const float* Fa_vals, uint32_t N_sz,
			uint32_t N_prec = 0);
/* n times "1.0\t", then a line end */
void	exportUnitVector(cSink* Cp_out, uint32_t N_sz);
/* The value formatted once and written n times, then a line end */
void	exportValVector(cSink* Cp_out, double R_val, uint32_t N_sz,
			uint32_t N_prec = 0);

} // namespace PRAXEL

#endif
