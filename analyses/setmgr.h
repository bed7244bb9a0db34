// Gene and gene-set definitions: file-based (--set, --geneset) or by
// position (--setconsec, --setrandom), their summaries (--genesummary,
// --gmapsummary) and exports (--makeset).
//
// A gene is a named list of dataset variant indices; a gene set a named
// list of gene names.  The manager owns both maps; analyses read them
// through the getters for as long as the manager lives.  Definition files
// are text (plain or gzip-compressed), read line by line through the input
// stream without a length limit (a zero byte stops the run); tokens are
// separated by blanks, tabs, carriage returns and line feeds.  Blank lines
// are skipped in every gene definition form.  Everything runs on the main
// thread before the analyses start.
#ifndef KORVAN_ANALYSES_SETMGR_H
#define KORVAN_ANALYSES_SETMGR_H

#include "global/analysis.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace PRAXEL {

class cVariantMap;
class cStrFile;

/* Gene name to the indices of its variants in dataset order */
typedef std::map<std::string, std::vector<uint32_t>> mGeneDef;
/* Gene-set name to its gene names */
typedef std::map<std::string, std::vector<std::string>> mGeneSetDef;

class cSetManagerAnalysis : public cAnalysis
{
	cVariantMap*	Cp_vrtMap;
	mGeneDef		Xm_gene;
	mGeneSetDef		Xm_gset;
	std::map<std::string, int32_t>	Xm_gsetSize;
	std::vector<cStrFile*>		Ha_set;
	cStrFile*					H_map;
	std::vector<std::string>	Sa_setPath;

	/* Readers of the definition forms; each returns the lines it read */
	int		_readPairedOrList(cStrFile* H_f, const char* S_path, bool B_detect);
	int		_readList(cStrFile* H_f, const char* S_path);
	int		_readPaired(cStrFile* H_f, const char* S_path);
	/* -1 when a line is no range line (the caller reads the file again
	 * in another form) */
	int		_readRanged(cStrFile* H_f, const char* S_path);
	int		_readPlink(cStrFile* H_f, const char* S_path);
	int		_readRefSeq(cStrFile* H_f, const char* S_path);
	void	_readFile(uint32_t N_file);
	void	_pruneAndSelect();
	void	_buildConsecSets();
	void	_readMapping();
	void	_buildConsec(uint32_t** Na_map, uint32_t* Na_cnt, uint32_t N_slot);
	void	_buildRandom(uint32_t** Na_map, uint32_t* Na_cnt, uint32_t N_slot);

	/* Name-to-indices look-up of the dataset's variants, built per file */
	std::unordered_map<std::string, std::vector<uint32_t>>	Xm_vrtIdx;
	void	_buildVariantIndex();
	/* Adds the variants named S_vrt to gene S_gene; counts repeats */
	void	_mapVariant(const std::string& S_gene, const char* S_vrt, int& N_ignored);
public:
	/* File-based definitions (--set, --geneset) */
	explicit cSetManagerAnalysis(cIO* Cp_inpIO);
	/* Position-based sets (--setconsec, --setrandom), built at once */
	cSetManagerAnalysis(cIO* Cp_inpIO, cVariantMap* Cp_inpVrtMap);
	~cSetManagerAnalysis();
	/* Reads the definitions, prunes and selects genes, builds gene sets */
	void		run();
	/* The gene map; the caller may prune it */
	mGeneDef&	getGeneDef() { return Xm_gene; }
	mGeneSetDef&	getGeneSetDef() { return Xm_gset; }
	/* Per set read from the mapping file: how many genes the file listed */
	std::map<std::string, int32_t>&	getGeneSetOrigSize() { return Xm_gsetSize; }
	/* --genesummary / --gmapsummary lists */
	void		summary();
	/* --makeset: the loaded definitions */
	void		exportSet();
};

} // namespace PRAXEL

#endif
