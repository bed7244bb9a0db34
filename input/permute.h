// Permuters: sources of permuted phenotypes for permutation p-values.
//
// Three kinds, chosen by the options through cPermuter::summon():
//   --nperm N      cSimplePermuter: N random permutations of the samples
//                  (the system library's rand(), seeded by --seed); every
//                  phenotype and covariate row of a sample moves together;
//   --seqperm F    cSeqPermuter: one permutation per non-empty line of F,
//                  each line the 0-based sample index for every position;
//   --permfile F   cFilePermuter: one line of permuted phenotype values per
//                  permutation, under a header line of the samples' IIDs
//                  (any order; the values are put back into the dataset's
//                  sample order); covariates are not permuted.
// Both files are read through the input streams (plain, gzip or "." for
// standard input) and checked in full before the permuter is built.
//
// Worker threads may share one permuter: every fetch() and fetchAgain()
// holds the permuter's mutex for the whole request, so permutations are
// handed out in the order the threads take the lock.  The caller's
// phenotype and covariate rows are read, never written, and must outlive
// the permuter.
#ifndef KORVAN_INPUT_PERMUTE_H
#define KORVAN_INPUT_PERMUTE_H

#include <cstdint>
#include <pthread.h>
#include <string>
#include <vector>

namespace PRAXEL {

class cIO;
class cVector;
class cStdMatrix;
class cStrFile;

class cPermuter
{
protected:
	pthread_mutex_t	H_lock;
	uint32_t		N_sample;	/* length of every phenotype and covariate row */
	uint32_t		N_pheno;	/* phenotype rows (1 for the values-file kind) */
	uint32_t		N_cov;		/* covariate rows */
	uint32_t		N_fetched;	/* permutations handed out by fetch() */
	double**		Ra_pheno;	/* the caller's phenotype rows */
	double**		Ra_cov;		/* the caller's covariate rows */

	cPermuter(uint32_t N_sample, uint32_t N_pheno, double** Ra_pheno,
		uint32_t N_cov, double** Ra_cov);
	/* Whether get() writes the covariate rows */
	virtual bool	_permutesCov() const { return true; }
	/* Halts unless the buffers of a request hold the expected sizes */
	void			_checkBuf(uint32_t N_phenoRow, uint32_t N_phenoLen,
						const cStdMatrix& M_cov);
public:
	virtual ~cPermuter();

	/* Whether no permutation is left (the file kinds read their next line
	 * here, so isEnd() and get() go in pairs) */
	virtual bool	isEnd() = 0;
	/* The next permutation of a single phenotype (N values) and of the
	 * covariates (C rows of N) */
	virtual void	get(double* Ra_outPheno, double** Ra_outCov) = 0;
	/* The same for all P phenotype rows */
	virtual void	get(double** Ra_outPheno, double** Ra_outCov) = 0;
	/* An extra permutation, not counted */
	virtual void	getAgain(double* Ra_outPheno, double** Ra_outCov) = 0;
	virtual void	getAgain(double** Ra_outPheno, double** Ra_outCov) = 0;

	/* Under the lock: false when none is left, else the next permutation
	 * into the buffers (pheno: N values or P x N, cov: C x N) */
	bool			fetch(cVector& V_pheno, cStdMatrix& M_cov);
	bool			fetch(cStdMatrix& M_pheno, cStdMatrix& M_cov);
	/* Under the lock: an extra permutation (not counted, isEnd() not asked) */
	void			fetchAgain(cVector& V_pheno, cStdMatrix& M_cov);
	void			fetchAgain(cStdMatrix& M_pheno, cStdMatrix& M_cov);

	void			setSize(uint32_t N_samp, uint32_t N_c) { N_sample = N_samp; N_cov = N_c; }
	uint32_t		getSize() const { return N_sample; }
	uint32_t		getSizeCov() const { return N_cov; }
	uint32_t		getFetched() const { return N_fetched; }

	/* Checks the options and the file they name and builds the permuter
	 * (owned by the caller).  Ba_excluded has one byte per dataset sample,
	 * indexed by its data index, non-zero for a sample left out (null: none
	 * left out) */
	static cPermuter* summon(cIO* Cp_IO, double** Ra_pheno, uint32_t N_pheno,
		uint32_t N_sample, double** Ra_cov, uint32_t N_cov, const char* Ba_excluded);
};

/* Random permutations, --nperm of them (limit 0: the value of --nperm) */
class cSimplePermuter : public cPermuter
{
	double**	Ra_wPheno;	/* working copies, P x N and C x N */
	double**	Ra_wCov;
	uint32_t	N_limit;
	double**	Ra_ownPheno;	/* the one-row array of the single form */
	void		_permute(double** Ra_outPheno, double** Ra_outCov);
public:
	cSimplePermuter(double* Ra_pheno, uint32_t N_sample, double** Ra_cov,
		uint32_t N_cov, uint32_t N_limit = 0);
	cSimplePermuter(double** Ra_pheno, uint32_t N_pheno, uint32_t N_sample,
		double** Ra_cov, uint32_t N_cov, uint32_t N_limit = 0);
	~cSimplePermuter();
	bool	isEnd();
	void	get(double* Ra_outPheno, double** Ra_outCov);
	void	get(double** Ra_outPheno, double** Ra_outCov);
	void	getAgain(double* Ra_outPheno, double** Ra_outCov);
	void	getAgain(double** Ra_outPheno, double** Ra_outCov);
};

/* Shared line reading of the two file kinds */
class cLinePermuter : public cPermuter
{
protected:
	char*		S_buf;		/* the current line */
	cStrFile*	Cp_file;
	uint32_t	N_line;		/* lines read by isEnd() */
	cLinePermuter(uint32_t N_sample, uint32_t N_pheno, double** Ra_pheno,
		uint32_t N_cov, double** Ra_cov);
	void		_open(const char* S_path, const char* S_desc);
public:
	/* Line buffer size of both file kinds */
	static const uint32_t N_szBuf = 1048576;
	~cLinePermuter();
	bool	isEnd();
};

/* Permutations as lines of 0-based sample indices */
class cSeqPermuter : public cLinePermuter
{
	double**	Ra_ownPheno;	/* the one-row array of the single form */
	void		_apply(double** Ra_outPheno, double** Ra_outCov);
public:
	cSeqPermuter(double* Ra_pheno, uint32_t N_sample, double** Ra_cov,
		uint32_t N_cov, const char* S_path);
	cSeqPermuter(double** Ra_pheno, uint32_t N_pheno, uint32_t N_sample,
		double** Ra_cov, uint32_t N_cov, const char* S_path);
	~cSeqPermuter();
	void	get(double* Ra_outPheno, double** Ra_outCov);
	void	get(double** Ra_outPheno, double** Ra_outCov);
	void	getAgain(double* Ra_outPheno, double** Ra_outCov);
	void	getAgain(double** Ra_outPheno, double** Ra_outCov);
};

/* Permuted phenotype values under a header of IIDs */
class cFilePermuter : public cLinePermuter
{
	std::vector<uint32_t>	Na_col;	/* file column of each kept sample */
	bool	_permutesCov() const { return false; }
public:
	cFilePermuter(cIO* Cp_IO, double** Ra_cov, uint32_t N_cov, const char* S_path,
		const char* Ba_excluded);
	void	get(double* Ra_outPheno, double** Ra_outCov);
	void	get(double** Ra_outPheno, double** Ra_outCov);
	void	getAgain(double* Ra_outPheno, double** Ra_outCov);
	void	getAgain(double** Ra_outPheno, double** Ra_outCov);
};

} // namespace PRAXEL

#endif
