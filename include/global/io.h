// The dataset object: base of every genotype reader.
//
// Start-up form: the interface that the frame uses; the dataset model and
// its readers fill it in.
#ifndef KORVAN_GLOBAL_IO_H
#define KORVAN_GLOBAL_IO_H

#include <cstdint>
#include <string>
#include <vector>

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

/* One sample (the fields the frame reads) */
struct xSample {
	std::string		S_FIID;			/* family identifier */
	std::string		S_IID;			/* individual identifier */
	int8_t			N_sex;			/* 1 male, 2 female, -9 unknown */
	int32_t			N_idx;			/* data row, -1 none */
	xSample() : N_sex(-9), N_idx(-1) {}
};

/* One variant */
struct xVariant {
	int32_t			N_chr;			/* chromosome code, -1 unknown */
	std::string		S_name;
	char			al1;			/* first allele, 0 none */
	char			al2;			/* second (counted) allele, 0 none */
	uint8_t			B_multi;		/* a third allele was seen */
	std::string		S_indel1;		/* full first allele (--indel), empty none */
	std::string		S_indel2;		/* full second allele (--indel) */
	std::string		S_anno;			/* gene annotation, empty none */
	uint32_t		N_pos;
	uint32_t		N_nmiss;		/* missing genotypes */
	double			R_hweP;
	double			R_gDist;
	xVariant() : N_chr(-1), al1(0), al2(0), B_multi(0), N_pos(0), N_nmiss(0),
		R_hweP(-1), R_gDist(0) {}
};

class cIO
{
protected:
	uint32_t				N_sample;
	uint32_t				N_variant;
	std::vector<xSample*>	Xa_sample;
	std::vector<xVariant>	Xa_vrt;
public:
	cIO() : N_sample(0), N_variant(0) {}
	virtual ~cIO() {}
	uint32_t	sizeSample() const { return N_sample; }
	uint32_t	sizeVariant() const { return N_variant; }
	std::vector<xVariant>&	getVariant() { return Xa_vrt; }
	std::vector<xSample*>&	getSample() { return Xa_sample; }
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
