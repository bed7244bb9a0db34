// Extensions (--ext), the R connection placeholder, the plotting hooks and
// the R script runner (global/extension.cpp).
#ifndef KORVAN_GLOBAL_EXTENSION_H
#define KORVAN_GLOBAL_EXTENSION_H

#include <string>

namespace PRAXEL {

class cIO;

/* Loads the shared object of one --ext element (its initialisation code
 * runs), then closes it; a load failure is fatal */
void doKORVANext(const char* S_path);
/* The file one --ext element names: the text before a trailing "[...]",
 * a bare name taken in the current folder ("x.so" -> "./x.so") */
std::string extensionPath(const char* S_elem);

/* The connection to R: a placeholder that holds one state byte */
class cRconn
{
	unsigned char	B_state;
public:
	cRconn() : B_state(0) {}
	~cRconn() {}
	void	init() {}
	unsigned char state() const { return B_state; }
};
cRconn* R();

/* Plotting hooks: they do nothing */
void qqVariant(const char* S_title, const char* S_name, double** Ra_pv, cIO* Cp_IO);
void mhtVariant(const char* S_title, const char* S_name, double** Ra_pv, int** Na_pos,
	cIO* Cp_IO);
void hist(const char* S_title, const char* S_xlab, const char* S_ylab, const double* Ra_val,
	unsigned int N_val);

/* Runs the R script with Rscript (from --rpath when given) to completion;
 * its output is discarded, a failure to start it or a non-zero status is
 * fatal */
void launchR(const char* S_script);

} // namespace PRAXEL

#endif
