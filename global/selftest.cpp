// Developer self-tests: checks and timings run at the end of start-up when
// --testmatrix, --testmatfunc, --testmatclass or --testfunc is given.
//
// --testmatrix compares the dense, symmetric and sparse matrix kernels
// with each other on random matrices (1000 x 1000 for the sparse forms,
// then sizes 1000 to 5000) and prints each kernel's time and the squared
// Frobenius distance between results that must agree (close to 0).  The
// output prefix carries the size while the checks of that size run (the
// --verbose matrix files are named by it) and is put back afterwards, so
// the run's later files keep the prefix the user gave.  At the largest
// size one pass holds about ten 5000 x 5000 matrices (2 GB): a developer
// check, never run by the test suite.
//
// --testfunc exercises the frame's services: the condition language, float
// conversions, input streams with home-folder paths and the list splitter.
#include "global/selftest.h"
#include "global/common.h"
#include "global/option.h"
#include "utils/instream.h"
#include "output/krv.h"
#include "utils/chol.h"
#include "utils/ftp.h"
#include "utils/logic.h"
#include "utils/matop.h"
#include "utils/matrices/sps.h"
#include "utils/matrices/std.h"
#include "utils/matrices/sym.h"
#include "utils/outsink.h"
#include "utils/matwriter.h"
#include "utils/memmgr.h"
#include "utils/pvalue.h"
#include "utils/random.h"
#include "utils/reshape.h"
#include "utils/timer.h"
#include "utils/util.h"
#include "utils/vecop.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <string>

namespace PRAXEL {

static void* const Vp_aligned = (void*)1;	/* deallocMatrix flag: free() */

/* The full n x n form of a lower-triangle matrix */
static double** symFull(double** Ra_s, uint32_t N)
{
	double** Ra_f = _sseMatrix(N, N);
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j <= i; j++) Ra_f[i][j] = Ra_f[j][i] = Ra_s[i][j];
	return Ra_f;
}

static double** transposeOf(double** Ra_m, uint32_t N_r, uint32_t N_c)
{
	double** Ra_t = _sseMatrix(N_c, N_r);
	for (uint32_t i = 0; i < N_r; i++)
		for (uint32_t j = 0; j < N_c; j++) Ra_t[j][i] = Ra_m[i][j];
	return Ra_t;
}

/* The lower triangle of a square matrix as symmetric storage */
static double** lowerOf(double** Ra_m, uint32_t N)
{
	double** Ra_s = _sseSymMat(N);
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j <= i; j++) Ra_s[i][j] = Ra_m[i][j];
	return Ra_s;
}

/* Squared distance over the lower triangles of two square matrices */
static double lowerDist(double** Ra_a, double** Ra_b, uint32_t N)
{
	double R = 0;
	for (uint32_t i = 0; i < N; i++)
		for (uint32_t j = 0; j <= i; j++) R += (Ra_a[i][j] - Ra_b[i][j]) * (Ra_a[i][j] - Ra_b[i][j]);
	return R;
}

static void release(double**& Ra_m, uint32_t N_row)
{
	deallocMatrix(Ra_m, N_row, Vp_aligned);
	Ra_m = NULL;
}

namespace {

/* Prints timings and distances and collects the distances */
struct xReporter {
	bool						B_print;
	std::vector<xSelfCheck>&	Xa_out;
	cTimer						C_t;

	void start() { C_t.start(); }
	const char* elapsed() { return C_t.getReadable(); }
	void time(const char* S_fmt)
	{
		const char* S_el = elapsed();
		if (B_print) __notice(1, "test_matrix", S_fmt, S_el);
	}
	void diff(const char* S_label, const char* S_fmt, double R_dist, double R_scale)
	{
		Xa_out.push_back({ S_label, R_dist, R_scale });
		if (B_print) __notice(1, "test_matrix", S_fmt, R_dist);
	}
	/* the squared Frobenius distance of two N x N results, scaled by the
	 * squared norm of the reference */
	void diffSquare(const char* S_label, const char* S_fmt, double** Ra_test, double** Ra_ref, uint32_t N)
	{
		diff(S_label, S_fmt, compMMfrobenius(Ra_test, N, N, Ra_ref, N, N), normFrobenius(Ra_ref, N, N));
	}
};

void exportIf(const char* S_name, double** Ra_m, uint32_t N_r, uint32_t N_c)
{
	if (OPT_ENABLED(verbose)) exportMatrix(openSink(S_name), Ra_m, N_r, N_c);
}

} // namespace

/* Sparse against dense: full density and 5% density */
std::vector<xSelfCheck> sparseChecks(uint32_t N, bool B_print)
{
	std::vector<xSelfCheck> Xa;
	xReporter X{ B_print, Xa, {} };
	for (int N_pass = 0; N_pass < 2; N_pass++) {
		double** Ra_g = N_pass ? sseMrand01(N, N, 0.05) : sseMrand(N, N);
		cStdMatrix M_g(N, N, Ra_g, MATDEALLOC_NONE);
		cSpsMatrix M_sps(M_g);
		cStdMatrix M_f(M_sps);
		X.start();
		{
			cStdMatrix M_again(M_sps);
			cStdMatrix M_p = M_g * M_again;
		}
		X.time(N_pass ? "Sparse(spar) %s\n" : "Sparse(full) %s\n");
		X.start();
		{
			cStdMatrix M_p = M_g * M_f;
		}
		X.time(N_pass ? "Non-sparse(spar %s\n" : "Non-sparse(full) %s\n");
		double R_d = compMMfrobenius(Ra_g, N, N, M_f.get(), N, N);
		X.diff(N_pass ? "sparse" : "full sparse", N_pass ? " Diff sparse : %g\n" :
			" Diff full sparse : %g\n", R_d, normFrobenius(Ra_g, N, N));
		release(Ra_g, N);
	}
	return Xa;
}

std::vector<xSelfCheck> matrixChecks(uint32_t N, bool B_print)
{
	std::vector<xSelfCheck> Xa;
	xReporter X{ B_print, Xa, {} };
	double** M1 = sseMrand(N, N);
	double** M2 = sseMrand(N, N);
	double** S1 = sseSrand(N);
	double** S2 = sseSrand(N);
	exportIf("m1", M1, N, N);
	exportIf("m2", M2, N, N);

	X.start();
	double** T = transposeOf(M2, N, N);
	X.time("\ttime(M')           %s\n");

	X.start();
	double** R = sseMpM(M1, N, N, M2, N, N);
	X.time("\ttime(M1\241\277M2)       %s\n");
	exportIf("MM", R, N, N);
	release(R, N);

	X.start();
	double** R_mts = sseMtS(M2, N, N, S1, N);
	X.time("\ttime(M'\241\277S)        %s\n");
	X.start();
	R = sseMpS(T, N, N, S1, N);
	X.time("\ttrans-MS %s\n");
	X.diffSquare("MtS-MS", "\tMtS-MS diff %g\n", R_mts, R, N);
	release(R, N);
	release(R_mts, N);

	/* trace of M1 S M1' with S the lower triangle of M2: two ways */
	double** S_m2 = lowerOf(M2, N);
	X.start();
	double** R_msm = sseMSMt(M1, N, N, S_m2, N);
	double R_trInd = 0;
	for (uint32_t i = 0; i < N; i++) R_trInd += R_msm[i][i];
	X.time("\ttrMSMt(indir)      %s\n");
	release(R_msm, N);
	X.start();
	double R_trDir;
	{
		cStdMatrix M_m1(N, N, M1, MATDEALLOC_NONE);
		cSymMatrix M_s(S_m2, N, 1);
		R_trDir = M_m1.trMSMt(M_s);
	}
	const char* S_el = X.elapsed();
	double R_trDiff = std::fabs(R_trDir - R_trInd);
	Xa.push_back({ "trMSMt", R_trDiff * R_trDiff, R_trInd * R_trInd });
	if (B_print) __notice(1, "test_matrix", "\ttrMSMt(dir)\t   %s, diff %g\n", S_el, R_trDiff);
	release(S_m2, N);

	X.start();
	double** R_aat = sseMpMt(M2, N, N);
	X.time("\ttime(A\241\277A')        %s\n");
	X.start();
	R = sym_sseMpM(M2, N, N, T, N, N);
	X.time("\ttime(sym(A\241\277B'))   %s\n");
	X.diff("AA'-AB'", "\tdiff(AA', AB')   = %g\n", lowerDist(R_aat, R, N), normFrobenius(R_aat, N, N));
	release(R, N);
	release(R_aat, N);

	/* inverse of the symmetric M1 M1' */
	{
		double** R_mmt = sym_sseMpMt(M1, N, N);
		if (OPT_ENABLED(verbose)) exportSymMat(openSink("evMMt"), R_mmt, N);
		cSymMatrix M_mmt(R_mmt, N);
		X.start();
		cSymMatrix* Mp_inv = M_mmt.inv();
		X.time("\ttime(S^-1)         %s\n");
		delete Mp_inv;
	}

	X.start();
	double** R_mmt = sseMpMt(M1, N, N, M2, N, N);
	X.time("\ttime(A\241\277B')        %s\n");
	exportIf("MMt", R_mmt, N, N);
	R = sseMpM(M1, N, N, T, N, N);
	X.diffSquare("MM-MMt", "\tdiff(MM,MMt)     = %g\n", R_mmt, R, N);
	release(R, N);
	release(R_mmt, N);

	double** F1 = symFull(S1, N);
	double** F2 = symFull(S2, N);
	X.start();
	double** R_sm = sseSpM(S1, N, M2, N, N);
	X.time("\ttime(S\241\277M)         %s\n");
	R = sseMpM(F1, N, N, M2, N, N);
	exportIf("SM", R_sm, N, N);
	exportIf("SMtrue", R, N, N);
	X.diffSquare("MM-SM", "\tdiff(MM,SM)      = %g\n", R_sm, R, N);
	release(R, N);

	X.start();
	R = sseSpMt(S1, N, M2, N, N);
	X.time("\ttime(S\241\277M')        %s\n");
	double** R_true = sseSpM(S1, N, T, N, N);
	exportIf("SMt", R, N, N);
	exportIf("SMttrue", R_true, N, N);
	X.diffSquare("SM-SMt", "\tdiff(SM,SMt)     = %g\n", R, R_true, N);
	release(R, N);
	release(R_true, N);
	release(R_sm, N);

	X.start();
	R = sseMpS(M1, N, N, S2, N);
	X.time("\ttime(M\241\277S)         %s\n");
	R_true = sseMpM(M1, N, N, F2, N, N);
	exportIf("MS", R, N, N);
	exportIf("MStrue", R_true, N, N);
	X.diffSquare("MS-MMt", "\tdiff(MS,MMt)     = %g\n", R, R_true, N);
	release(R, N);
	release(R_true, N);

	X.start();
	R = sseSpS(S1, N, S2, N);
	X.time("\ttime(S1\241\277S2)       %s\n");
	R_true = sseMpM(F1, N, N, F2, N, N);
	exportIf("SS", R, N, N);
	exportIf("SStrue", R_true, N, N);
	if (OPT_ENABLED(verbose)) {
		exportSymMat(openSink("s1"), S1, N);
		exportSymMat(openSink("s2"), S2, N);
	}
	X.diffSquare("SS-MMt", "\tdiff(SS,MMt)     = %g\n", R, R_true, N);
	release(R, N);
	release(R_true, N);

	X.start();
	double** R_self = sseSpS(S1, N);
	X.time("\ttime(S\241\277S')        %s\n");
	R_true = sseSpS(S1, N, S1, N);
	exportIf("SS11true", R_true, N, N);
	if (OPT_ENABLED(verbose)) exportSymMat(openSink("SS11"), R_self, N);
	X.diff("selfSS-SS", "\tdiff(selfSS,SS)  = %g\n", compSMfrobenius(R_self, N, R_true, N, N),
		normFrobenius(R_true, N, N));
	release(R_true, N);
	release(R_self, N);

	release(F1, N);
	release(F2, N);
	release(T, N);
	release(M1, N);
	release(M2, N);
	release(S1, N);
	release(S2, N);
	return Xa;
}

/* R repetitions of the six products; mean milliseconds of each */
static void matrixRepeats(uint32_t N, int N_rep)
{
	double Ra_ms[6] = { 0, 0, 0, 0, 0, 0 };
	cTimer C_t;
	for (int r = 0; r < N_rep; r++) {
		double** M1 = sseMrand(N, N);
		double** M2 = sseMrand(N, N);
		double** S1 = sseSrand(N);
		double** S2 = sseSrand(N);
		double** R;
		C_t.start(); R = sseMpM(M1, N, N, M2, N, N); Ra_ms[0] += C_t.get(); release(R, N);
		C_t.start(); R = sseMpMt(M1, N, N, M2, N, N); Ra_ms[1] += C_t.get(); release(R, N);
		C_t.start(); R = sseSpM(S1, N, M2, N, N); Ra_ms[2] += C_t.get(); release(R, N);
		C_t.start(); R = sseSpMt(S1, N, M2, N, N); Ra_ms[3] += C_t.get(); release(R, N);
		C_t.start(); R = sseMpS(M1, N, N, S2, N); Ra_ms[4] += C_t.get(); release(R, N);
		C_t.start(); R = sseSpS(S1, N, S2, N); Ra_ms[5] += C_t.get(); release(R, N);
		release(M1, N);
		release(M2, N);
		release(S1, N);
		release(S2, N);
	}
	static const char* Sa_fmt[6] = { "\tMM\t%lf ms\n", "\tMMt\t%lf ms\n", "\tSM\t%lf ms\n",
		"\tSMt\t%lf ms\n", "\tMS\t%lf ms\n", "\tSS\t%lf ms\n" };
	for (int k = 0; k < 6; k++) __notice(1, "test_matrix", Sa_fmt[k], Ra_ms[k] / N_rep);
}

/* Sets the output prefix (the option's text and its member) */
static void setOutPrefix(const std::string& S_prefix)
{
	OPTION()->assign("out", S_prefix.c_str(), 1);
	OPT_STRING(out) = Xa_defOption[OPTION()->findOption("out")].S_value;
}

void test_matrix()
{
	test_matrix({ 1000, 2000, 3000, 4000, 5000 }, 1000);
}

void test_matrix(const std::vector<uint32_t>& Na_sizes, uint32_t N_sparse)
{
	__notice(1, "test_matrix", "test_matrix() start\n");
	std::string S_prefix = OPT_STRING(out);
	sparseChecks(N_sparse, true);
	int N_rep = 1;
	if (OPTION()->isAssigned("nperm")) N_rep = OPT_NUMBER(nperm);
	else {
		OPTION()->assign("nperm", "1", 1);
		OPT_NUMBER(nperm) = 1;
	}
	if (N_rep < 1) N_rep = 1;
	for (uint32_t N : Na_sizes) {
		setOutPrefix(S_prefix + "_" + std::to_string(N));
		__notice(1, "test_matrix", " --- SIZE %d ---\n", (int)N);
		if (N_rep == 1) matrixChecks(N, true);
		else matrixRepeats(N, N_rep);
	}
	setOutPrefix(S_prefix);
	__notice(1, "test_matrix", "test_matrix() end\n");
}

void test_matrix_function()
{
	__notice(1, "test_matrix_function", "t-distribution x %g df %g : %g\n", 2.0, 1.0, pT(2.0, 1.0));
	__halt("test_matrix_function", "--testmatfunc cannot performed without R functionality");
}

void test_matrix_class()
{
	__halt("test_matrix_class", "--testmatclass cannot performed without R functionality");
}

void char2double() {}

/* Sizes of the conversion checks */
static const uint32_t Na_convSizes[] = { 1, 3, 5, 7, 9, 10, 11, 12, 15, 20, 25, 30, 32, 33, 35,
	1000, 9999, 9876540 };

void test_function()
{
	/* One retrieval from the reference server (the host is a setting); a
	 * failure is reported by the client and the checks go on */
	{
		xFtpSettings X_set = ftpSettings();
		cFtp C_ftp;
		C_ftp.DoOpen(X_set.S_host.c_str());
		std::string S_login = "user " + ftpAnonymousLogin(X_set);
		C_ftp.DoLogin(S_login.c_str());
		C_ftp.DoCD("cd snp/organisms/human_9606/rs_fasta");
		C_ftp.DoBinary();
		C_ftp.DoGet("rs_chAltOnly.fas.gz");
		C_ftp.DoClose();
	}

	/* The condition language */
	_xOperation* Xp_op = parse("3 != 3");
	_xOperand* Xp_res = understand(Xp_op);
	__notice(1, "test_function", "%s\n", Xp_res->toString());
	remOperand(Xp_res);
	remOperation(Xp_op);

	/* Bytes to floats */
	cTimer C_t;
	for (uint32_t N : Na_convSizes) {
		__notice(1, "test_function", "Testing size [%d]...\n", (int)N);
		std::vector<unsigned char> Ba(N);
		for (uint32_t i = 0; i < N; i++) Ba[i] = (unsigned char)qzAdvrand(128);
		std::vector<float> Fa(N);
		C_t.start();
		for (uint32_t i = 0; i < N; i++) Fa[i] = (float)Ba[i];
		__notice(1, "test_function", "non-SSE %s\n", C_t.getReadable());
		C_t.start();
		__notice(1, "test_function", "SSE %s\n", C_t.getReadable());
	}

	/* Doubles to floats, one by one and two at a time */
	for (uint32_t N : Na_convSizes) {
		__notice(1, "test_function", "Testing size [%d]...\n", (int)N);
		double* Ra = _sseVector(N);
		for (uint32_t i = 0; i < N; i++) Ra[i] = qzUnifrand();
		std::vector<float> Fa_one(N), Fa_two(N + 2);
		C_t.start();
		for (uint32_t i = 0; i < N; i++) Fa_one[i] = (float)Ra[i];
		__notice(1, "test_function", "non-SSE %s\n", C_t.getReadable());
		C_t.start();
		uint32_t i = 0;
		for (; i + 1 < N; i += 2) {
			__m128 X_f = _mm_cvtpd_ps(_mm_load_pd(Ra + i));
			_mm_storel_pi((__m64*)(Fa_two.data() + i), X_f);
		}
		for (; i < N; i++) Fa_two[i] = (float)Ra[i];
		__notice(1, "test_function", "SSE %s\n", C_t.getReadable());
		bool B_same = !memcmp(Fa_one.data(), Fa_two.data(), sizeof(float) * N);
		free(Ra);
		if (!B_same) __halt("test_function", "Validation failed at size [%d]", (int)N);
	}

	/* Input streams on paths in home folders, opened without halting */
	uint32_t N_item = 0;
	char** Sa_item = loadStringValues("~/a,~bin/aa,~wkekf", &N_item);
	for (uint32_t k = 0; k < N_item; k++) {
		cInFile C_f(Sa_item[k], "Self-test input", 1);
		printf("Open [%s] [%s]\n", Sa_item[k], C_f.getPath() ? C_f.getPath() : "");
		free(Sa_item[k]);
	}
	delete[] Sa_item;
	fflush(stdout);

	/* Pairwise and plain sums */
	double** Ra_m = sseMrand(1, 100);
	double R_pair[2] = { 0, 0 }, R_one = 0;
	for (uint32_t j = 0; j + 1 < 100; j += 2) {
		R_pair[0] += Ra_m[0][j];
		R_pair[1] += Ra_m[0][j + 1];
	}
	for (uint32_t j = 0; j < 100; j++) R_one += Ra_m[0][j];
	__notice(1, "test_function", "SSE diff = %g\n", std::fabs(R_pair[0] + R_pair[1] - R_one));
	release(Ra_m, 1);

	/* A container file: an ICOR chunk holding a 100 x 100 matrix of 4-byte
	 * reals, written to the output prefix with the suffix "hoho" */
	{
		cKrvWriter C_krv;
		_xKrvData* Xp_cor = C_krv.root()->add(CK_ICOR, 0u, 100u, 100u, 0u);
		double** Ra_mat = sseMrand(100, 100);
		Xp_cor->add(CK_MTRX, Ra_mat, 100u, 100u, 4u);
		C_krv.write("hoho");
		release(Ra_mat, 100);
	}

	/* The list splitter */
	Sa_item = loadStringValues("a,b,c,d,e", &N_item);
	static const char* Sa_want[5] = { "a", "b", "c", "d", "e" };
	bool B_ok = N_item == 5;
	for (uint32_t k = 0; k < N_item; k++) {
		if (B_ok && strcmp(Sa_item[k], Sa_want[k])) B_ok = false;
		free(Sa_item[k]);
	}
	delete[] Sa_item;
	if (!B_ok) __halt("test_function", "loadStringValues() failed");
}

int test()
{
	if (OPT_ENABLED(testmatrix)) test_matrix();
	if (OPT_ENABLED(testmatfunc)) test_matrix_function();
	if (OPT_ENABLED(testmatclass)) test_matrix_class();
	if (OPT_ENABLED(testfunc)) test_function();
	return 0;
}

} // namespace PRAXEL
