// placeholder
#include "input/plink.h"
#include "global/common.h"
namespace PRAXEL {
void cPlinkIO::_loadTPED(const char*) { __halt_format("init", NULL_FEATURE, "--tped"); }
void cPlinkIO::_loadLGEN(const char*) { __halt_format("init", NULL_FEATURE, "--lgen"); }
}
