// Reader of the PLINK family of genotype filesets.
//
// Constructing a cPlinkIO loads a whole fileset into the dataset object:
// variants first (.bim), then the samples in two passes (.fam: every line
// registered, then the kept samples placed in data order with founder flags
// and the first phenotype), then the buffers, then the genotypes (.bed),
// then the per-sample genotyping-rate test.  What the selections exclude
// never enters the genotype matrix.
//
// The binary fileset is read in large blocks and decoded through lookup
// tables, four genotypes per byte; in variant-major mode a tile of variants
// is transposed at a time so that every write to a sample row is
// contiguous.
#ifndef KORVAN_INPUT_PLINK_H
#define KORVAN_INPUT_PLINK_H

#include "global/io.h"

namespace PRAXEL {

class cStrFile;

class cPlinkIO : public cIO
{
	_xFileType	X_type;
	/* Registry key of every .fam line, in file order */
	std::vector<std::string>	Sa_famKey;
	/* Kept variants whose only allele is in the fifth .bim column: their
	 * two-bit codes count the other way round */
	std::vector<char>			Ba_swapCode;

	void		init(const char* S_path);
	void		_loadBED(const char* S_path);
	void		_loadBED_BIM(const char* S_path);
	void		_loadBED_FAM(const char* S_path);
	uint64_t	loadBED_single(cStrFile& C_bed, const char* S_path, char B_vrtMajor,
		uint32_t* Na_missCnt, std::vector<char>& Ba_sampFlt,
		std::vector<char>& Ba_vrtFlt, uint32_t N_fileVrt, uint32_t N_fileSamp);
	void		_sampleTest(xSample* Xp_s, uint32_t N_idx, uint32_t N_miss);
	void		_loadPED(const char* S_path);
	void		_loadLGEN(const char* S_path);
	void		_loadTPED(const char* S_path);
public:
	cPlinkIO(const char* S_path, _xFileType X_inpType, char B_inDry);
	~cPlinkIO() {}
	const char* getFormat() { return "io.plink"; }
};

/* Splits the leading identifier columns of a sample line into FID and IID;
 * returns the cursor after the IID (NULL when nothing follows) */
char* loadFIDIID(char* S_line, std::string& S_FID, std::string& S_IID);

} // namespace PRAXEL

#endif
