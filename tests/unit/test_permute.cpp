// Permuters: the random sequence for a fixed seed, permutations read from a
// sequence file and from a values file, the option checks and the file
// errors, and one permuter shared by worker threads.
#include <gtest/gtest.h>

#include "input/permute.h"
#include "global/io.h"
#include "global/option.h"
#include "global/common.h"
#include "utils/vector.h"
#include "utils/matrices/std.h"
#include "utils/memmgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace PRAXEL;

namespace {

/* A dataset holding only its samples */
class cSampleIO : public cIO
{
	// Owns the samples. Xa_sample receives pointers to these elements, so the vector must not be
	// resized once they are taken.
	std::vector<xSample> Xa_own;
public:
	explicit cSampleIO(const std::vector<std::string>& Sa_iid)
	{
		Xa_own.resize(Sa_iid.size());
		/* "FID/IID", or an IID alone in family "F" + IID */
		for (size_t i = 0; i < Sa_iid.size(); i++) {
			size_t N_sl = Sa_iid[i].find('/');
			Xa_own[i].S_IID = N_sl == std::string::npos ? Sa_iid[i] : Sa_iid[i].substr(N_sl + 1);
			Xa_own[i].S_FIID = N_sl == std::string::npos ? "F" + Sa_iid[i] : Sa_iid[i].substr(0, N_sl);
			Xa_own[i].N_idx = (int32_t)i;
		}
		// The pointers are taken in a second loop, after the vector has its final size and the
		// names are filled in. Xa_sample follows the order of the list, which is also the order of
		// N_idx.
		for (auto& X : Xa_own) Xa_sample.push_back(&X);
		N_sample = (uint32_t)Sa_iid.size();
	}
	const char* getFormat() { return "test"; }
};

// The first call creates a temporary directory and the static string keeps it for the later calls
// of the process. Opening with "w" empties an existing file, so a second call with the same name
// replaces the earlier text under the same path.
std::string writeFile(const std::string& S_name, const std::string& S_text)
{
	static std::string S_dir;
	if (S_dir.empty()) {
		char S_tmpl[] = "/tmp/korvan_permXXXXXX";
		S_dir = mkdtemp(S_tmpl);
	}
	std::string S_path = S_dir + "/" + S_name;
	FILE* H = fopen(S_path.c_str(), "w");
	fputs(S_text.c_str(), H);
	fclose(H);
	return S_path;
}

/* Sets exactly one of the three permutation options */
class Permute : public ::testing::Test
{
protected:
	// Backs the char pointers that useSeq and useValues put into the options, so it has to live as
	// long as the options are read. Both helpers write to it, and the latest call decides its
	// content.
	std::string S_path;
	void TearDown() override
	{
		// The options are reached through OPTION() and outlive a fixture. Without this reset the
		// next test would start with two options assigned, or with a pointer into the S_path of a
		// destroyed fixture.
		OPTION()->setUnassigned("nperm");
		OPTION()->setUnassigned("seqperm");
		OPTION()->setUnassigned("permfile");
		OPTION()->S_seqperm = NULL;
		OPTION()->S_permfile = NULL;
	}
	void useNperm(int N)
	{
		OPTION()->assign("nperm", std::to_string(N).c_str(), 1);
		OPTION()->N_nperm = N;
	}
	void useSeq(const std::string& S_text)
	{
		S_path = writeFile("seq.txt", S_text);
		OPTION()->assign("seqperm", S_path.c_str(), 1);
		OPTION()->S_seqperm = (char*)S_path.c_str();
	}
	void useValues(const std::string& S_text)
	{
		S_path = writeFile("val.txt", S_text);
		OPTION()->assign("permfile", S_path.c_str(), 1);
		OPTION()->S_permfile = (char*)S_path.c_str();
	}
};

/* The random permutation the permuters draw: output position i takes the
 * j-th of the remaining m samples, j = rand() % m */
std::vector<uint32_t> refPermutation(uint32_t N)
{
	std::vector<uint32_t> Na_left(N), Na_ret;
	for (uint32_t i = 0; i < N; i++) Na_left[i] = i;
	// Example for N = 3 with draws 4, 1, 5: 4 % 3 = 1 takes sample 1 and leaves {0, 2}; 1 % 2 = 1
	// takes 2; 5 % 1 = 0 takes 0, giving 1 2 0. The last position also uses up a draw although
	// only one sample is left, so a permutation costs exactly N calls of rand(). The erase keeps
	// the remaining samples in order, on which the meaning of j depends.
	for (uint32_t i = 0; i < N; i++) {
		uint32_t j = (uint32_t)rand() % (uint32_t)Na_left.size();
		Na_ret.push_back(Na_left[j]);
		Na_left.erase(Na_left.begin() + j);
	}
	return Na_ret;
}

// Rows whose values tell where they came from: row k, column i holds R_base + 100 * k + i, so with
// base 0 the value 103 is row 1, sample 3. Ra points into the rows of this same object, which must
// outlive any permuter built on get().
struct xRows {
	std::vector<std::vector<double>> Xa;
	std::vector<double*> Ra;
	xRows(uint32_t N_row, uint32_t N_col, double R_base)
	{
		Xa.assign(N_row, std::vector<double>(N_col));
		for (uint32_t k = 0; k < N_row; k++)
			for (uint32_t i = 0; i < N_col; i++) Xa[k][i] = R_base + 100 * k + i;
		for (auto& R : Xa) Ra.push_back(R.data());
	}
	double** get() { return Ra.empty() ? NULL : Ra.data(); }
};

} // namespace

TEST_F(Permute, RandomSequenceForAFixedSeed)
{
	const uint32_t N = 7;
	xRows P(2, N, 0.0), C(3, N, 1000.0);
	useNperm(5);
	cSampleIO C_io({ "a", "b", "c", "d", "e", "f", "g" });
	cPermuter* Cp = cPermuter::summon(&C_io, P.get(), 2, N, C.get(), 3, NULL);
	cStdMatrix M_p(2, N), M_c(3, N);

	// The expected permutations use up the same rand() stream as the permuter, so the seed is set
	// again before the first fetch. Six are drawn for five counted fetches because fetchAgain
	// takes one as well.
	srand(2024);
	std::vector<std::vector<uint32_t>> Na_exp;
	for (int k = 0; k < 6; k++) Na_exp.push_back(refPermutation(N));
	srand(2024);
	for (int k = 0; k < 5; k++) {
		ASSERT_TRUE(Cp->fetch(M_p, M_c));
		// After the third fetch the next permutation in the stream is entry 3, and fetchAgain must
		// deliver it. Erasing it shifts the rest, so that k = 3 is compared with the fifth
		// permutation drawn and k = 4 with the sixth.
		if (k == 2) {
			/* an extra permutation between two counted ones */
			cStdMatrix M_x(2, N), M_y(3, N);
			Cp->fetchAgain(M_x, M_y);
			for (uint32_t i = 0; i < N; i++)
				EXPECT_EQ(M_x.get()[1][i], P.Xa[1][Na_exp[3][i]]);
			Na_exp.erase(Na_exp.begin() + 3);
		}
		const std::vector<uint32_t>& Na_s = Na_exp[k];
		for (uint32_t i = 0; i < N; i++) {
			/* every phenotype and covariate row moves with its sample */
			for (int r = 0; r < 2; r++) EXPECT_EQ(M_p.get()[r][i], P.Xa[r][Na_s[i]]);
			for (int r = 0; r < 3; r++) EXPECT_EQ(M_c.get()[r][i], C.Xa[r][Na_s[i]]);
		}
	}
	// The limit of 5 holds for counted fetches only: the extra permutation neither shortened the
	// run nor appears in getFetched().
	EXPECT_FALSE(Cp->fetch(M_p, M_c));
	EXPECT_EQ(Cp->getFetched(), 5u);
	/* The caller's rows are untouched */
	EXPECT_EQ(P.Xa[1][3], 103.0);
	delete Cp;

	/* The same seed repeats the sequence */
	std::vector<double> Ra_a, Ra_b;
	for (int N_run = 0; N_run < 2; N_run++) {
		srand(99);
		cSimplePermuter X(P.get()[0], N, NULL, 0, 3);
		cVector V(N);
		cStdMatrix E;
		while (X.fetch(V, E))
			for (uint32_t i = 0; i < N; i++) (N_run ? Ra_b : Ra_a).push_back(V.get()[i]);
	}
	// The size check keeps the comparison below from passing on two empty sequences: 3
	// permutations of 7 samples give 21 values.
	EXPECT_EQ(Ra_a.size(), 3u * N);
	EXPECT_EQ(Ra_a, Ra_b);
	/* A single-phenotype request over two phenotypes halts */
	cSimplePermuter X2(P.get(), 2, N, NULL, 0, 1);
	cVector V(N);
	cStdMatrix E;
	EXPECT_EXIT(X2.fetch(V, E), ::testing::ExitedWithCode(1),
		"Have multiple phenotypes but single permutation asked");
}

TEST_F(Permute, OptionChecks)
{
	cSampleIO C_io({ "a", "b" });
	xRows P(1, 2, 0.0);
	EXPECT_EXIT(cPermuter::summon(&C_io, P.get(), 1, 2, NULL, 0, NULL),
		::testing::ExitedWithCode(1), "One of --nperm, --seqperm, --permfile is required!");
	// Both helpers leave their option assigned, which is what triggers the exclusivity check.
	useNperm(3);
	useSeq("0 1\n");
	EXPECT_EXIT(cPermuter::summon(&C_io, P.get(), 1, 2, NULL, 0, NULL),
		::testing::ExitedWithCode(1), "--nperm, --seqperm, --permfile are mutually exclusive!");
}

TEST_F(Permute, SequenceFile)
{
	const uint32_t N = 3;
	xRows P(2, N, 0.0), C(1, N, 50.0);
	cSampleIO C_io({ "a", "b", "c" });
	useSeq("2 0 1\n0 0 1\n\n1 2 0\n");
	::testing::internal::CaptureStderr();
	cPermuter* Cp = cPermuter::summon(&C_io, P.get(), 2, N, C.get(), 1, NULL);
	std::string S_err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(S_err.find("External permutation sequence file [" + S_path + "] loaded, [3] permutations"),
		std::string::npos) << S_err;
	cStdMatrix M_p(2, N), M_c(1, N);
	ASSERT_TRUE(Cp->fetch(M_p, M_c));
	// Output position i takes the sample named at place i of the line. For "2 0 1", position 0
	// gets sample 2: 2 in phenotype row 0 and 50 + 2 = 52 in the covariates. Position 2 gets
	// sample 1, which is 100 + 1 = 101 in row 1.
	EXPECT_EQ(M_p.get()[0][0], 2.0);
	EXPECT_EQ(M_p.get()[0][1], 0.0);
	EXPECT_EQ(M_p.get()[1][2], 101.0);
	EXPECT_EQ(M_c.get()[0][0], 52.0);
	/* fetchAgain changes nothing and counts nothing */
	cStdMatrix M_q(2, N, 7.0), M_d(1, N, 7.0);
	Cp->fetchAgain(M_q, M_d);
	EXPECT_EQ(M_q.get()[1][1], 7.0);
	ASSERT_TRUE(Cp->fetch(M_p, M_c));	/* repeated indices are accepted */
	EXPECT_EQ(M_p.get()[0][1], 0.0);
	EXPECT_EQ(M_p.get()[0][2], 1.0);
	/* the empty line 3 counts in summon's numbering but ends the permuter */
	EXPECT_EXIT(Cp->fetch(M_p, M_c), ::testing::ExitedWithCode(1),
		"SYSERR: EOF check of permutation sequence file incomplete");
	delete Cp;

	// Malformed lines are reported by summon itself, before any fetch. The messages are matched as
	// regular expressions, hence the escaped brackets.
	struct { const char* text; const char* msg; } Xa_bad[] = {
		{ "0 1 2\n0 1\n", "Number of sample should be \\[3\\], but \\[2\\] in line \\[2\\]" },
		{ "0 1 x\n", "Invalid value \\[x\\] in line \\[1\\] of Permutation sequence file" },
	};
	for (auto& X : Xa_bad) {
		useSeq(X.text);
		EXPECT_EXIT(cPermuter::summon(&C_io, P.get(), 2, N, C.get(), 1, NULL),
			::testing::ExitedWithCode(1), X.msg);
	}
	/* An index at or above N, or below 0, when the permuter reaches it */
	useSeq("0 1 2\n0 3 1\n");
	// summon accepts this file, since both lines hold three integers; the range is checked only
	// when fetch reaches the line. The reported position counts from 1. EXPECT_EXIT runs its
	// statement in a child process, so Cp is still there to be deleted here.
	Cp = cPermuter::summon(&C_io, P.get(), 2, N, C.get(), 1, NULL);
	ASSERT_TRUE(Cp->fetch(M_p, M_c));
	EXPECT_EXIT(Cp->fetch(M_p, M_c), ::testing::ExitedWithCode(1),
		"\\[2\\]th sample index \\[3\\] in line \\[2\\] exceeds # of samples \\[3\\]");
	delete Cp;
	useSeq("2 -1 0\n");
	Cp = cPermuter::summon(&C_io, P.get(), 2, N, C.get(), 1, NULL);
	EXPECT_EXIT(Cp->fetch(M_p, M_c), ::testing::ExitedWithCode(1),
		"\\[2\\]th sample index \\[-1\\] in line \\[1\\] exceeds # of samples \\[3\\]");
	delete Cp;
	EXPECT_EXIT(cSeqPermuter(P.get(), 2, N, NULL, 0, NULL), ::testing::ExitedWithCode(1),
		"SYSERR: Pre-sequence permutation requires permutation sequence file!");
	EXPECT_EXIT(cSeqPermuter(P.get(), 2, N, NULL, 0, "/nonexistent/seq"),
		::testing::ExitedWithCode(1), "Failed to open \\[Sequence permutation file\\]");
}

TEST_F(Permute, ValuesFileInDatasetOrder)
{
	cSampleIO C_io({ "s1", "s2", "s3", "s4" });
	/* The header lists the samples in another order; s3 is left out */
	const char Ba_excl[4] = { 0, 0, 1, 0 };
	xRows C(1, 3, 0.0);
	useValues("s4 s2 s1\n4.5 2.5 1.5\n40 20 10\n");
	::testing::internal::CaptureStderr();
	// No phenotype rows are passed because the values come from the file. The sample count is 3,
	// the four samples of the dataset less the excluded s3, and the header must name just those.
	cPermuter* Cp = cPermuter::summon(&C_io, NULL, 1, 3, C.get(), 1, Ba_excl);
	std::string S_err = ::testing::internal::GetCapturedStderr();
	EXPECT_NE(S_err.find("loaded, [2] permutations"), std::string::npos) << S_err;
	EXPECT_NE(S_err.find("File-based permutation does not support covariate permutation!"),
		std::string::npos);
	EXPECT_EQ(Cp->getSize(), 3u);
	cVector V(3);
	cStdMatrix M_c(1, 3, -1.0);
	ASSERT_TRUE(Cp->fetch(V, M_c));
	// The columns are put back into dataset order s1, s2, s4, so the line "4.5 2.5 1.5" under the
	// header "s4 s2 s1" arrives as 1.5, 2.5, 4.5.
	EXPECT_EQ(V.get()[0], 1.5);
	EXPECT_EQ(V.get()[1], 2.5);
	EXPECT_EQ(V.get()[2], 4.5);
	EXPECT_EQ(M_c.get()[0][0], -1.0);	/* covariates unchanged */
	cStdMatrix M_p(1, 3);
	// The vector and matrix forms of fetch advance through the same file: this call gets the
	// second line, 10 20 40 in dataset order, and the next one finds no more.
	ASSERT_TRUE(Cp->fetch(M_p, M_c));
	EXPECT_EQ(M_p.get()[0][2], 40.0);
	EXPECT_FALSE(Cp->fetch(M_p, M_c));
	delete Cp;
}

TEST_F(Permute, ValuesFileErrors)
{
	cSampleIO C_io({ "s1", "s2", "s3" });
	struct { const char* text; const char* msg; } Xa_case[] = {
		{ "", "No data is found in permutation values file!" },
		/* an IID not in the dataset: the lines hold more than N values */
		{ "s1 s2 s3 zz\n1 2 3 4\n",
			"Line \\[2\\] of permutation values file contains \\[4\\] samples \\(expected \\[3\\] samples\\)" },
		{ "s1 s2 s3\n1 2 3\n1 2\n",
			"Line \\[3\\] of permutation values file contains \\[2\\] samples" },
		{ "s2\n1\n", "Sample IID \\[s1\\] does not exist in permutation values file!.*"
			"Sample IID \\[s3\\] does not exist.*\\[2\\] samples in the dataset does not exist "
			"in permutation values file, can't proceed!" },
		{ "s1 s2 s3\n1 NA 3\n", "Invalid value \\[NA\\] in line \\[2\\]" },
	};
	for (auto& X : Xa_case) {
		useValues(X.text);
		EXPECT_EXIT(cPermuter::summon(&C_io, NULL, 1, 3, NULL, 0, NULL),
			::testing::ExitedWithCode(1), X.msg) << X.text;
	}
	/* Families that number their members alike: the header cannot tell
	 * their samples apart */
	cSampleIO C_fam({ "A/1", "A/2", "B/1" });
	useValues("1 2\n1 2\n");
	EXPECT_EXIT(cPermuter::summon(&C_fam, NULL, 1, 3, NULL, 0, NULL), ::testing::ExitedWithCode(1),
		"Samples \\[A::1\\] and \\[B::1\\] share their IID, the permutation values file cannot tell them apart");
	/* A short line met by a permuter built without summon's check is
	 * reported there, with its line in the file */
	useValues("s1 s2 s3\n1 2\n");
	// Building the permuter directly succeeds even with the short line in the file; the error
	// comes from the fetch that reads it.
	cFilePermuter X_q(&C_io, NULL, 0, S_path.c_str(), NULL);
	cVector V(3);
	cStdMatrix E;
	EXPECT_EXIT(X_q.fetch(V, E), ::testing::ExitedWithCode(1),
		"Line \\[2\\] of permutation values file contains \\[2\\] samples");
	EXPECT_EXIT(cFilePermuter(&C_io, NULL, 0, NULL, NULL), ::testing::ExitedWithCode(1),
		"SYSERR: Pre-sequence permutation requires permutation sequence file!");
}

TEST_F(Permute, WorkerThreadsShareOnePermuterUnderItsLock)
{
	const uint32_t N = 6, N_perm = 200;
	xRows P(1, N, 0.0);
	cSimplePermuter X(P.get(), 1, N, NULL, 0, N_perm);
	// One result vector per thread, so the workers share nothing but the permuter and need no lock
	// of their own. The vectors are read only after the joins.
	std::vector<std::vector<double>> Xa_got(4);
	std::vector<std::thread> Xa_thr;
	// t is captured by value because the loop goes on changing it while the threads run.
	for (int t = 0; t < 4; t++)
		Xa_thr.emplace_back([&, t]() {
			cStdMatrix M(1, N), E;
			while (X.fetch(M, E))
				Xa_got[t].insert(Xa_got[t].end(), M.get()[0], M.get()[0] + N);
		});
	for (auto& T : Xa_thr) T.join();
	size_t N_total = 0;
	for (auto& G : Xa_got) {
		N_total += G.size() / N;
		for (size_t k = 0; k < G.size(); k += N) {
			// The row holds 0 to 5, so each fetched block must sort back to exactly these. A block
			// mixed from two permutations could repeat one value and miss another.
			std::vector<double> Ra_s(G.begin() + k, G.begin() + k + N);
			std::sort(Ra_s.begin(), Ra_s.end());
			for (uint32_t i = 0; i < N; i++) ASSERT_EQ(Ra_s[i], (double)i);
		}
	}
	// Which thread gets how many permutations is left open; only the sum is fixed. A permutation
	// handed out beyond the limit, or one lost between threads, would change it.
	EXPECT_EQ(N_total, N_perm);
	EXPECT_EQ(X.getFetched(), N_perm);
}
