// The dataset object: base of every genotype reader.
//
// Start-up form: the interface that the frame uses; the dataset model and
// its readers fill it in.
#ifndef KORVAN_GLOBAL_IO_H
#define KORVAN_GLOBAL_IO_H

#include <cstdint>

namespace PRAXEL {

/* Input kinds */
typedef enum _xFileType {
	FT_NONE		= 0,
	FT_PED		= 1,
	FT_BED		= 2,
	FT_RAW		= 3,
	FT_LGEN		= 4,
	FT_TPED		= 5,
	FT_VCF		= 6,
	FT_BCF		= 7,
	FT_DOSAGE	= 8,
	FT_EXPR		= 9,
	FT_SIMFAM	= 10,
	FT_PLINK	= 14,
	FT_META		= 15,
} _xFileType;

class cIO
{
public:
	cIO() {}
	virtual ~cIO() {}
	virtual const char* getFormat() = 0;
	/* Makes the dataset of the given input kind with its input loaded;
	 * the caller owns it */
	static cIO* summon(_xFileType X_type, const char* S_path, char B_flag);
};

/* Dataset set-up: builds the dataset from the first input option given, or
 * returns NULL when there is none */
cIO* qzInitDataImpl();

} // namespace PRAXEL

#endif
