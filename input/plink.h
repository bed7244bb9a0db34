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
struct xUnplaced;
struct xNegPos;

/* Whether the .bed decode takes its AVX2 path where the processor has one
 * (the default) or the SSE2 path, which gives the same matrix: for tests
 * of both */
void	setBedDecodeAvx2(bool B_on);
/* Whether a .bim of a plain file is read on the pool (the default) or by
 * the serial reader, which reads every other .bim, and the pool's block
 * of text (0: its own size): for tests that the two read alike */
void	setBimPoolRead(bool B_on, size_t N_block = 0);
/* Whether the last .bim the pool began to read was read by it to the end */
bool	bimPoolReadTaken();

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
	/* The .bim of a plain file read on the pool threads; false (nothing
	 * read, nothing changed) when the serial reader must read it */
	bool		_loadBED_BIMpool(const char* S_path, uint32_t& N_lines, uint32_t& N_kept, int& B_alleles,
		xUnplaced& X_unplaced, xNegPos& X_negPos);
	void		_loadBED_FAM(const char* S_path);
	uint64_t	loadBED_single(cStrFile& C_bed, const char* S_path, char B_vrtMajor,
		uint32_t* Na_missCnt, std::vector<char>& Ba_sampFlt,
		std::vector<char>& Ba_vrtFlt, uint32_t N_fileVrt, uint32_t N_fileSamp);
	void		_sampleTest(xSample* Xp_s, uint32_t N_idx, uint32_t N_miss);
	/* The kept Y variants (for the genotyping rate of the samples that are
	 * not male), listed for N_yFor variants */
	std::vector<uint32_t>		Na_yVrt;
	int64_t						N_yFor = -1;
	/* The packed genotypes' load: the missing counts from the mapped
	 * blocks; false (nothing kept) when a sample has no genotype and the
	 * run cannot remove it (B_blocks 0: the tables alone).  With selected
	 * samples or variants (Na_sRow, Na_vCol: file index -> kept one, -1
	 * left out) the kept ones are repacked out of the mapping */
	bool		_loadPacked(const uint8_t* Na_first, size_t N_blk, uint32_t* Na_missCnt,
		const std::vector<int32_t>& Na_sRow, const std::vector<int32_t>& Na_vCol, bool B_blocks);
	/* The same for a whole file kept: the file mapped as the store, the
	 * counts made from large reads of it into one reused buffer; false,
	 * nothing kept, when the file is no regular file beginning with Na_hdr
	 * (then streamed) or a sample has no genotype as above */
	/* With Na_vCol (file variant -> kept one, -1 left out) the store is a
	 * view of the kept variants in the mapping, and only they are read */
	bool		_readPacked(const char* S_path, const uint8_t* Na_hdr, size_t N_blk, uint64_t N_expect,
		uint32_t* Na_missCnt, bool B_blocks, const std::vector<int32_t>* Na_vCol = NULL);
	/* The end of both: the missing counts from the per-variant counts Na_v
	 * (4 a variant, taken by the store when it is kept) and, when given,
	 * the samples' ones Na_sMiss (else counted from the store), and the
	 * store kept (else deleted) */
	bool		_keepPacked(xPackedGeno* Xp, std::vector<uint32_t>& Na_v, uint32_t* Na_missCnt,
		bool B_blocks, const std::vector<uint32_t>* Na_sMiss = NULL);
	/* Text filesets (input/ped.cpp, input/tped.cpp, input/lgen.cpp) and
	 * their allele-coding detection and conversion (input/pedconv.cpp) */
	uint16_t**	Na_pairs = nullptr;	/* allele pairs, one row per kept sample */
	char		C_misAllele = '-';	/* missing allele character, '-' for none */
	std::vector<xSample*>	Xa_lineSamp;	/* record of every sample line */
	std::string	S_txtPath;		/* genotype file named in messages */
	uint32_t	N_txtLine0 = 0;	/* file lines before the first sample line */
	/* LGEN: (row, variant, line) of each pair that may be half missing */
	std::vector<uint32_t>	Na_lgenCand;
	/* File line of the genotype of a sample row and variant */
	uint64_t	_pairLine(uint32_t N_samp, uint32_t N_vrt);
	const char*	_loadPED_head(char* S_line, uint32_t N_line, uint32_t N_samp, double* Ra_phe);
	void		_loadPED(const char* S_path);
	void		_loadPED_countVariant(const char* S_path, char B_raw, const char* S_line);
	int			_loadPED_SNVmain(char* S_line, uint32_t N_line, uint32_t N_samp, char B_raw,
		double* Ra_phe, std::vector<char>& Ba_sampFlt, std::vector<char>& Ba_vrtFlt,
		char* Ba_seen, void* Vp_allMiss);
	int			_loadPED_INDELmain(char* S_line, uint32_t N_line, uint32_t N_samp, char B_raw,
		double* Ra_phe, std::vector<char>& Ba_sampFlt, std::vector<char>& Ba_vrtFlt,
		char* Ba_seen, void* Vp_allMiss);
	void		_loadPED_asAdditive(char* Ba_seen);
	void		_excludeMultiAllelic(const char* S_file, bool B_ped);
	/* Coding, conversion, multi-allelic exclusion and sample test */
	void		_convertPairs(char* Ba_seen, const char* S_exclFile, bool B_ped);
	void		_loadLGEN(const char* S_path);
	void		_loadTPED(const char* S_path);
	friend int	calcMAFv2(int N_idx, void* Vp_shared, void* Vp_data, void* Vp_res);
public:
	cPlinkIO(const char* S_path, _xFileType X_inpType, char B_inDry, const xReaderArgs* Xp_args = NULL);
	~cPlinkIO() {}
	const char* getFormat() { return "io.plink"; }
};

/* Splits the leading identifier columns of a sample line into FID and IID;
 * returns the cursor after the IID (NULL when nothing follows) */
char* loadFIDIID(char* S_line, std::string& S_FID, std::string& S_IID, bool B_nofid);

} // namespace PRAXEL

#endif
