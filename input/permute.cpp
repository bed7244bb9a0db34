// Permuters: random, sequence-file and values-file sources of permuted
// phenotypes, each behind its own mutex.
//
// Costs: a random permutation takes N draws of rand() and, per draw, moves
// the rest of every working row down by one (O(N^2) per permutation, as the
// fixed draw order requires); the file kinds hold one line at a time and
// summon() reads each file once beforehand to check it.
#include "input/permute.h"
#include "input/stream.h"
#include "global/io.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/vector.h"
#include "utils/matrices/std.h"
#include "utils/memmgr.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

namespace PRAXEL {

// Names of the two file kinds for messages, used by the checking pass in summon() as well as by
// the permuters, so a bad token is reported in the same words in both.
static const char* S_descSeq	= "Permutation sequence file";
static const char* S_descVal	= "Permutation values file";

/* Locks the permuter's mutex for one request */
class cPermLock
{
	// Not owned: the mutex belongs to the permuter and must outlive this object. Unlocking in the
	// destructor covers the early return of fetch() when no permutation is left.
	pthread_mutex_t* Hp_lock;
public:
	explicit cPermLock(pthread_mutex_t* Hp) : Hp_lock(Hp) { pthread_mutex_lock(Hp_lock); }
	~cPermLock() { pthread_mutex_unlock(Hp_lock); }
};

/*
 * Line parsing: whitespace-separated numbers; a token that is not a number
 * is reported with its file and line
 */

static bool _isWS(char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

/* Calls H_tok(text, end) for every token of the line; returns their count */
template <typename F>
static uint32_t _tokens(const char* S_line, F H_tok)
{
	// The count includes every token handed to the callback; a blank line gives 0 and no callback.
	uint32_t N_cnt = 0;
	const char* p = S_line;
	for (;;) {
		while (*p && _isWS(*p)) p++;
		// Reached after the blanks are skipped, so the line end and trailing blanks do not make an
		// empty last token.
		if (!*p) break;
		const char* S_end = p;
		while (*S_end && !_isWS(*S_end)) S_end++;
		// The token is the half-open range [p, S_end) inside the line. It has no terminator of its
		// own, so a callback must respect the end pointer.
		H_tok(p, S_end);
		N_cnt++;
		p = S_end;
	}
	return N_cnt;
}

[[noreturn]] static void _badToken(const char* S_func, const char* S_desc,
	const char* S_tok, const char* S_end, uint32_t N_line)
{
	// Copied because the token runs on into the rest of the line and the message needs a
	// terminated string.
	std::string S_t(S_tok, S_end);
	__halt(S_func, "Invalid value [%s] in line [%d] of %s", S_t.c_str(), (int)N_line,
		S_desc);
}

static std::vector<long> _wholeNumbers(const char* S_func, const char* S_desc,
	const char* S_line, uint32_t N_line)
{
	std::vector<long> Na_ret;
	_tokens(S_line, [&](const char* p, const char* S_end) {
		char* S_stop = NULL;
		// strtol() sets errno on overflow but does not clear it on success; a value left by an
		// earlier call would make a good number look bad.
		errno = 0;
		long N_v = strtol(p, &S_stop, 10);
		// The whole token must be consumed: for "1.5" the conversion stops at the point, one
		// character in, and the token is refused. A non-zero errno catches numbers too large for a
		// long.
		if (S_stop != S_end || errno) _badToken(S_func, S_desc, p, S_end, N_line);
		Na_ret.push_back(N_v);
	});
	return Na_ret;
}

static std::vector<double> _realNumbers(const char* S_func, const char* S_desc,
	const char* S_line, uint32_t N_line)
{
	std::vector<double> Ra_ret;
	_tokens(S_line, [&](const char* p, const char* S_end) {
		char* S_stop = NULL;
		double R_v = strtod(p, &S_stop);
		// Only complete consumption is tested, so the forms strtod() knows pass, such as "1e-3"
		// and "nan", while "1.2x" halts.
		if (S_stop != S_end) _badToken(S_func, S_desc, p, S_end, N_line);
		Ra_ret.push_back(R_v);
	});
	return Ra_ret;
}

static bool _isEmptyLine(const char* S_line)
{
	// Judges by the first character alone: a line of blanks is not empty here, and its zero
	// numbers then fail the count check of the caller.
	return S_line[0] == '\0' || S_line[0] == '\n' || S_line[0] == '\r';
}

static char* _lineBuf(const char* S_func)
{
	// The caller owns the buffer and frees it with delete[]. The nothrow form returns null on
	// failure, which lets the program report it through its own message.
	char* S_ret = new (std::nothrow) char[cLinePermuter::N_szBuf];
	if (!S_ret)
		__halt_format(S_func, FAIL_MEMALLOC_W_SYSMSG, (int)cLinePermuter::N_szBuf,
			KORVAN_SRCNAME, __LINE__, strerror(errno));
	return S_ret;
}

/* The dataset's samples that take part, in data order */
static std::vector<xSample*> _keptSamples(cIO* Cp_IO, const char* Ba_excluded)
{
	// Both summon() and cFilePermuter build their sample list here, so the checked list and the
	// one used later agree in content and order.
	std::vector<xSample*> Xa_ret;
	for (xSample* Xp_s : Cp_IO->getSample())
		if (!Ba_excluded || !Ba_excluded[Xp_s->N_idx]) Xa_ret.push_back(Xp_s);
	return Xa_ret;
}

/* Reads the header of a values file and maps every kept sample to the
 * column of its IID (the later column when an IID occurs twice); halts
 * when the header is missing or a sample has no column */
static std::vector<uint32_t> _columnTable(cStrFile& C_file, char* S_buf,
	const std::vector<xSample*>& Xa_samp, const char* S_func)
{
	// Consumes the header line, so the next gets() on the file returns the first line of values.
	if (!C_file.gets(S_buf, cLinePermuter::N_szBuf))
		__halt(S_func, "No data is found in permutation values file!");
	std::map<std::string, uint32_t> Xm_col;
	uint32_t N_c = 0;
	_tokens(S_buf, [&](const char* p, const char* S_end) {
		// The column number advances for every token, repeated or not, which keeps later columns
		// aligned. A header "A B A" gives A column 2 and B column 1.
		Xm_col[std::string(p, S_end)] = N_c++;
	});
	std::vector<uint32_t> Na_col(Xa_samp.size());
	uint32_t N_miss = 0;
	/* The header names IIDs alone: samples of several families that share
	 * an IID would all read one column */
	std::map<std::string, size_t> Xm_seen;
	for (size_t i = 0; i < Xa_samp.size(); i++) {
		// emplace() leaves an existing entry alone and returns it, so on a repeat
		// X_in.first->second is the index of the earlier sample, needed for the message.
		auto X_in = Xm_seen.emplace(Xa_samp[i]->S_IID, i);
		if (!X_in.second)
			__halt(S_func, "Samples [%s::%s] and [%s::%s] share their IID, the permutation values file cannot tell them apart",
				Xa_samp[X_in.first->second]->S_FIID.c_str(), Xa_samp[i]->S_IID.c_str(),
				Xa_samp[i]->S_FIID.c_str(), Xa_samp[i]->S_IID.c_str());
	}
	for (size_t i = 0; i < Xa_samp.size(); i++) {
		auto X_it = Xm_col.find(Xa_samp[i]->S_IID);
		if (X_it == Xm_col.end()) {
			// A missing sample only warns here; the halt waits until the loop is over, so one run
			// names all the missing samples.
			LOGwarn(S_func, "Sample IID [%s] does not exist in permutation values file!\n",
				Xa_samp[i]->S_IID.c_str());
			N_miss++;
		} else
			Na_col[i] = X_it->second;
	}
	if (N_miss)
		__halt(S_func, "[%d] samples in the dataset does not exist in permutation values "
			"file, can't proceed!", (int)N_miss);
	return Na_col;
}

static void _valuesLineCount(const char* S_func, uint32_t N_lineInFile,
	uint32_t N_found, uint32_t N_sample)
{
	if (N_found != N_sample)
		__halt(S_func, "Line [%d] of permutation values file contains [%d] samples "
			"(expected [%d] samples)", (int)N_lineInFile, (int)N_found, (int)N_sample);
}

/*
 * cPermuter
 */

cPermuter::cPermuter(uint32_t N_samp, uint32_t N_p, double** Ra_p, uint32_t N_c,
	double** Ra_c) : N_sample(N_samp), N_pheno(N_p), N_cov(N_c), N_fetched(0),
	Ra_pheno(Ra_p), Ra_cov(Ra_c)
{
	pthread_mutex_init(&H_lock, NULL);
}

cPermuter::~cPermuter()
{
	pthread_mutex_destroy(&H_lock);
}

// The row length must be exact but spare rows are allowed: with 2 phenotypes of 100 samples, a 3 x
// 100 buffer passes and a 2 x 101 one halts. The covariate buffer is not looked at when there are
// no covariates or the permuter does not write them.
void cPermuter::_checkBuf(uint32_t N_phenoRow, uint32_t N_phenoLen,
	const cStdMatrix& M_cov)
{
	if (N_phenoLen != N_sample)
		__halt_format("cPermuter::fetch", SYST_INVL_DIM_MSG, "Permuted phenotype buffer",
			(int)N_sample, (int)N_phenoLen);
	if (N_phenoRow < N_pheno)
		__halt_format("cPermuter::fetch", SYST_INVL_DIM_MSG, "Permuted phenotype buffer",
			(int)N_pheno, (int)N_phenoRow);
	if (N_cov && _permutesCov() && (M_cov.row() < N_cov || M_cov.col() != N_sample))
		__halt_format("cPermuter::fetch", SYST_INVL_DIM_MSG, "Permuted covariate buffer",
			(int)N_cov, (int)M_cov.row());
}

/* The vector forms serve one phenotype row: a permuter over several rows
 * refuses them in get() with its own message */
bool cPermuter::fetch(cVector& V_pheno, cStdMatrix& M_cov)
{
	// A vector has no row count, so the permuter's own is passed and only the length is really
	// tested.
	_checkBuf(N_pheno, V_pheno.size(), M_cov);
	// Held over isEnd() and get() together: the file kinds leave the line in a shared buffer
	// between the two calls, and another thread's isEnd() would replace it.
	cPermLock X_lock(&H_lock);
	if (isEnd()) return false;
	get(V_pheno.get(), M_cov.get());
	// Counted under the lock and after get(); cSimplePermuter::isEnd() compares this count with
	// its limit.
	N_fetched++;
	return true;
}

bool cPermuter::fetch(cStdMatrix& M_pheno, cStdMatrix& M_cov)
{
	_checkBuf(M_pheno.row(), M_pheno.col(), M_cov);
	cPermLock X_lock(&H_lock);
	if (isEnd()) return false;
	get(M_pheno.get(), M_cov.get());
	N_fetched++;
	return true;
}

// Leaves N_fetched alone, so an extra permutation does not use up the limit. With the file kinds
// getAgain() does nothing and the buffers keep what they held.
void cPermuter::fetchAgain(cVector& V_pheno, cStdMatrix& M_cov)
{
	_checkBuf(N_pheno, V_pheno.size(), M_cov);
	cPermLock X_lock(&H_lock);
	getAgain(V_pheno.get(), M_cov.get());
}

void cPermuter::fetchAgain(cStdMatrix& M_pheno, cStdMatrix& M_cov)
{
	_checkBuf(M_pheno.row(), M_pheno.col(), M_cov);
	cPermLock X_lock(&H_lock);
	getAgain(M_pheno.get(), M_cov.get());
}

cPermuter* cPermuter::summon(cIO* Cp_IO, double** Ra_pheno, uint32_t N_pheno,
	uint32_t N_sample, double** Ra_cov, uint32_t N_cov, const char* Ba_excluded)
{
	cOption* Cp_opt = OPTION();
	bool B_nperm = Cp_opt->isAssigned("nperm");
	bool B_seq = Cp_opt->isAssigned("seqperm");
	bool B_val = Cp_opt->isAssigned("permfile");
	int N_given = (int)B_nperm + (int)B_seq + (int)B_val;
	if (N_given > 1)
		__halt("summon", "--nperm, --seqperm, --permfile are mutually exclusive!");
	if (N_given == 0)
		__halt("summon", "One of --nperm, --seqperm, --permfile is required!");

	if (B_val) {
		const char* S_path = OPT_STRING(permfile);
		std::vector<xSample*> Xa_samp = _keptSamples(Cp_IO, Ba_excluded);
		uint32_t N_kept = (uint32_t)Xa_samp.size();
		char* S_buf = _lineBuf("summon");
		cStrFile C_file(S_path, S_descVal);
		// The returned table is dropped: the call is made for its checks and to step past the
		// header. cFilePermuter builds its own table later.
		_columnTable(C_file, S_buf, Xa_samp, "summon");
		uint32_t N_line = 1, N_perm = 0;
		while (C_file.gets(S_buf, cLinePermuter::N_szBuf)) {
			N_line++;
			std::vector<double> Ra_v = _realNumbers("summon", S_descVal, S_buf, N_line);
			_valuesLineCount("summon", N_line, (uint32_t)Ra_v.size(), N_kept);
			N_perm++;
		}
		LOGnote("summon", "External permutation values file [%s] loaded, [%d] permutations\n",
			S_path, (int)N_perm);
		// This pass only checks and counts; the permuter built below opens the path again and
		// reads from the top.
		C_file.close();
		delete[] S_buf;
		return new cFilePermuter(Cp_IO, Ra_cov, N_cov, S_path, Ba_excluded);
	}
	if (B_seq) {
		const char* S_path = OPT_STRING(seqperm);
		char* S_buf = _lineBuf("summon");
		cStrFile C_file(S_path, S_descSeq);
		uint32_t N_line = 0, N_perm = 0;
		while (C_file.gets(S_buf, cLinePermuter::N_szBuf)) {
			// Counted before empty lines are skipped, so messages give the line's true place in
			// the file.
			N_line++;
			if (_isEmptyLine(S_buf)) continue;
			std::vector<long> Na_v = _wholeNumbers("summon", S_descSeq, S_buf, N_line);
			if (Na_v.size() != N_sample)
				__halt("summon", "Number of sample should be [%d], but [%d] in line [%d]",
					(int)N_sample, (int)Na_v.size(), (int)N_line);
			N_perm++;
		}
		LOGnote("summon", "External permutation sequence file [%s] loaded, [%d] permutations\n",
			S_path, (int)N_perm);
		C_file.close();
		delete[] S_buf;
		return new cSeqPermuter(Ra_pheno, N_pheno, N_sample, Ra_cov, N_cov, S_path);
	}
	return new cSimplePermuter(Ra_pheno, N_pheno, N_sample, Ra_cov, N_cov,
		(uint32_t)OPT_NUMBER(nperm));
}

/*
 * cSimplePermuter
 */

/* One-entry row array of the single-phenotype constructors */
static double** _oneRow(double* Ra_row, const char* S_func)
{
	// The array holds one pointer and not the values; the object that keeps it in Ra_ownPheno
	// frees it.
	double** Ra_ret = new (std::nothrow) double*[1];
	if (!Ra_ret)
		__halt_format(S_func, FAIL_MEMALLOC_W_SYSMSG, (int)sizeof(double*), KORVAN_SRCNAME,
			__LINE__, strerror(errno));
	Ra_ret[0] = Ra_row;
	return Ra_ret;
}

cSimplePermuter::cSimplePermuter(double* Ra_p, uint32_t N_samp, double** Ra_c,
	uint32_t N_c, uint32_t N_lim)
	: cSimplePermuter(_oneRow(Ra_p, "cSimplePermuter"), 1, N_samp, Ra_c, N_c, N_lim)
{
	// Runs after the delegated constructor has set this to null. Only this form allocated the row
	// array, so only here is it marked for deletion; in the other form the array is the caller's.
	Ra_ownPheno = Ra_pheno;
}

cSimplePermuter::cSimplePermuter(double** Ra_p, uint32_t N_p, uint32_t N_samp,
	double** Ra_c, uint32_t N_c, uint32_t N_lim)
	: cPermuter(N_samp, N_p, Ra_p, N_c, Ra_c), Ra_wPheno(NULL), Ra_wCov(NULL),
	N_limit(N_lim ? N_lim : (uint32_t)OPT_NUMBER(nperm)), Ra_ownPheno(NULL)
{
	Ra_wPheno = _sseMatrix(N_pheno, N_sample);
	// Stays null without covariates; the loops over N_cov then never touch it.
	Ra_wCov = N_cov ? _sseMatrix(N_cov, N_sample) : NULL;
}

cSimplePermuter::~cSimplePermuter()
{
	deallocMatrix(Ra_wPheno, N_pheno, (void*)1);
	if (Ra_wCov) deallocMatrix(Ra_wCov, N_cov, (void*)1);
	delete[] Ra_ownPheno;
}

bool cSimplePermuter::isEnd()
{
	// Only fetch() advances the count, so direct calls of get() are not limited. With a limit of
	// 3, fetch() succeeds at counts 0, 1 and 2.
	return N_fetched >= N_limit;
}

/* Output position i takes the j-th of the m samples not placed yet, j =
 * rand() mod m, for every row at once */
void cSimplePermuter::_permute(double** Ra_outPheno, double** Ra_outCov)
{
	// Refilled on every call because drawing uses the copies up. Each permutation thus starts from
	// the caller's order and not from the previous result.
	for (uint32_t k = 0; k < N_pheno; k++)
		memcpy(Ra_wPheno[k], Ra_pheno[k], sizeof(double) * N_sample);
	for (uint32_t k = 0; k < N_cov; k++)
		memcpy(Ra_wCov[k], Ra_cov[k], sizeof(double) * N_sample);
	uint32_t N_m = N_sample;
	for (uint32_t i = 0; i < N_sample; i++, N_m--) {
		// Trace for the row a b c d: m is 4 and rand() gives 6, so j = 2 takes c and leaves a b d;
		// then m is 3 and rand() gives 4, so j = 1 takes b. The divisor runs from N_sample down to
		// 1 and is never 0.
		uint32_t j = (uint32_t)rand() % N_m;
		// Bytes behind the taken entry; 0 when j is the last one. Closing the gap keeps the
		// remaining order: filling it with the last entry would be quicker but would give other
		// permutations for the same seed.
		size_t N_tail = sizeof(double) * (N_m - j - 1);
		// One j serves all rows, which keeps a sample's phenotypes and covariates together.
		for (uint32_t k = 0; k < N_pheno; k++) {
			Ra_outPheno[k][i] = Ra_wPheno[k][j];
			memmove(Ra_wPheno[k] + j, Ra_wPheno[k] + j + 1, N_tail);
		}
		for (uint32_t k = 0; k < N_cov; k++) {
			Ra_outCov[k][i] = Ra_wCov[k][j];
			memmove(Ra_wCov[k] + j, Ra_wCov[k] + j + 1, N_tail);
		}
	}
}

static void _singleOnly(uint32_t N_pheno)
{
	if (N_pheno != 1)
		__halt("get", "Have multiple phenotypes but single permutation asked");
}

void cSimplePermuter::get(double* Ra_outPheno, double** Ra_outCov)
{
	_singleOnly(N_pheno);
	// The address of the parameter serves as a one-row array, valid because the check above
	// ensures a single phenotype.
	_permute(&Ra_outPheno, Ra_outCov);
}

void cSimplePermuter::get(double** Ra_outPheno, double** Ra_outCov)
{
	_permute(Ra_outPheno, Ra_outCov);
}

// Draws a fresh permutation rather than repeating the last, and so moves the rand() sequence on
// for whatever is drawn later.
void cSimplePermuter::getAgain(double* Ra_outPheno, double** Ra_outCov)
{
	_permute(&Ra_outPheno, Ra_outCov);
}

void cSimplePermuter::getAgain(double** Ra_outPheno, double** Ra_outCov)
{
	_permute(Ra_outPheno, Ra_outCov);
}

/*
 * cLinePermuter
 */

cLinePermuter::cLinePermuter(uint32_t N_samp, uint32_t N_p, double** Ra_p, uint32_t N_c,
	double** Ra_c) : cPermuter(N_samp, N_p, Ra_p, N_c, Ra_c), S_buf(NULL), Cp_file(NULL),
	N_line(0)
{
}

void cLinePermuter::_open(const char* S_path, const char* S_desc)
{
	if (!S_path)
		__halt("cPermuter", "SYSERR: Pre-sequence permutation requires permutation "
			"sequence file!");
	Cp_file = new cStrFile(S_path, S_desc);
	S_buf = _lineBuf("cPermuter");
	// An empty buffer marks that no line has been read yet; _apply() halts on it instead of
	// parsing uninitialised memory.
	S_buf[0] = '\0';
	N_line = 0;
}

cLinePermuter::~cLinePermuter()
{
	delete Cp_file;
	delete[] S_buf;
}

bool cLinePermuter::isEnd()
{
	// Advanced before the read, so while get() runs it is the number of the line in the buffer,
	// counted from the first line isEnd() read.
	N_line++;
	if (!Cp_file->gets(S_buf, N_szBuf)) {
		// Clears the last line, so that a get() after the end cannot hand out the same permutation
		// again.
		S_buf[0] = '\0';
		return true;
	}
	return false;
}

/*
 * cSeqPermuter
 */

cSeqPermuter::cSeqPermuter(double* Ra_p, uint32_t N_samp, double** Ra_c, uint32_t N_c,
	const char* S_path)
	: cSeqPermuter(_oneRow(Ra_p, "cSeqPermuter"), 1, N_samp, Ra_c, N_c, S_path)
{
	Ra_ownPheno = Ra_pheno;
}

cSeqPermuter::cSeqPermuter(double** Ra_p, uint32_t N_p, uint32_t N_samp, double** Ra_c,
	uint32_t N_c, const char* S_path)
	: cLinePermuter(N_samp, N_p, Ra_p, N_c, Ra_c), Ra_ownPheno(NULL)
{
	_open(S_path, "Sequence permutation file");
}

cSeqPermuter::~cSeqPermuter()
{
	delete[] Ra_ownPheno;
}

/* Position i of every output row takes element s_i of the caller's row */
void cSeqPermuter::_apply(double** Ra_outPheno, double** Ra_outCov)
{
	if (_isEmptyLine(S_buf))
		__halt("get", "SYSERR: EOF check of permutation sequence file incomplete");
	std::vector<long> Na_s = _wholeNumbers("get", S_descSeq, S_buf, N_line);
	if (Na_s.size() != N_sample)
		__halt("get", "Number of sample should be [%d], but [%d] in line [%d]",
			(int)N_sample, (int)Na_s.size(), (int)N_line);
	/* A negative index is out of range as much as one too large */
	for (uint32_t i = 0; i < N_sample; i++)
		if (Na_s[i] < 0 || Na_s[i] >= (long)N_sample)
			__halt("get", "[%d]th sample index [%d] in line [%d] exceeds # of samples [%d]",
				(int)(i + 1), (int)Na_s[i], (int)N_line, (int)N_sample);
	// With the line "2 0 1" the row a b c becomes c a b: the index names the source and the loop
	// position the target. Phenotypes and covariates use the same index.
	for (uint32_t i = 0; i < N_sample; i++) {
		uint32_t s = (uint32_t)Na_s[i];
		for (uint32_t k = 0; k < N_pheno; k++) Ra_outPheno[k][i] = Ra_pheno[k][s];
		for (uint32_t k = 0; k < N_cov; k++) Ra_outCov[k][i] = Ra_cov[k][s];
	}
}

void cSeqPermuter::get(double* Ra_outPheno, double** Ra_outCov)
{
	_singleOnly(N_pheno);
	_apply(&Ra_outPheno, Ra_outCov);
}

void cSeqPermuter::get(double** Ra_outPheno, double** Ra_outCov)
{
	_apply(Ra_outPheno, Ra_outCov);
}

// No line is read and the output is left untouched: an extra permutation would take a line from
// the counted ones.
void cSeqPermuter::getAgain(double*, double**) {}
void cSeqPermuter::getAgain(double**, double**) {}

/*
 * cFilePermuter
 */

cFilePermuter::cFilePermuter(cIO* Cp_IO, double** Ra_c, uint32_t N_c, const char* S_path,
	const char* Ba_excluded)
	: cLinePermuter(0, 1, NULL, N_c, Ra_c)
{
	if (!S_path)
		__halt("cFilePermuter", "SYSERR: Pre-sequence permutation requires permutation "
			"sequence file!");
	if (N_cov) LOGwarn("cFilePermuter", "File-based permutation does not support covariate "
		"permutation!\n");
	_open(S_path, S_descVal);
	std::vector<xSample*> Xa_samp = _keptSamples(Cp_IO, Ba_excluded);
	// The base was built with 0 samples, as the kept number is known only now; fetch() checks its
	// buffers against this value.
	N_sample = (uint32_t)Xa_samp.size();
	// Reads the header through the permuter's own stream, so the first isEnd() gets the first line
	// of values. It needs the stream and buffer made by _open().
	Na_col = _columnTable(*Cp_file, S_buf, Xa_samp, "cFilePermuter");
	// Removes the header text, which get() would otherwise try to parse as numbers if called
	// before isEnd().
	S_buf[0] = '\0';
}

void cFilePermuter::get(double* Ra_outPheno, double**)
{
	/* The header is line 1 of the file */
	std::vector<double> Ra_v = _realNumbers("get", S_descVal, S_buf, N_line + 1);
	_valuesLineCount("get", N_line + 1, (uint32_t)Ra_v.size(), N_sample);
	// Turns file order into dataset order. With the header "B A" and samples A, B the table is 1,
	// 0, so the line "5 7" gives 7 for A and 5 for B.
	for (uint32_t i = 0; i < N_sample; i++) Ra_outPheno[i] = Ra_v[Na_col[i]];
}

// The file holds one phenotype, so only row 0 is written and further rows of the buffer keep their
// contents.
void cFilePermuter::get(double** Ra_outPheno, double** Ra_outCov)
{
	get(Ra_outPheno[0], Ra_outCov);
}

// Leaves the buffers as they are and reads nothing, so the lines of the file stay reserved for
// fetch().
void cFilePermuter::getAgain(double*, double**) {}
void cFilePermuter::getAgain(double**, double**) {}

} // namespace PRAXEL
