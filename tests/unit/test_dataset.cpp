// The dataset object's services that the readers rely on: companion file
// names, the variant position filter, the allele-pair decoder, the sample
// lists and the per-chromosome variant map.  Each case parses its options
// in a child process (the option object parses once per process).
#include <gtest/gtest.h>
#include "childrun.h"
#include "global/io.h"
#include "global/option.h"
#include "global/variantmap.h"
#include "utils/chrom.h"

#include <cstring>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

void parseArgs(const std::vector<std::string>& Sv_args)
{
	/* the process id keeps concurrent runs of this binary apart */
	parseKorvanArgs({ "--out", "/tmp/korvan_unit_dataset_" + std::to_string(getpid()) }, Sv_args);
}

int N_miss = 0;
#define CHK(cond) do { if (!(cond)) { fprintf(stderr, "CHECK FAILED (line %d): %s\n", __LINE__, #cond); \
	N_miss++; } } while (0)

/* A dataset without a reader, for the services under test */
class cTestIO : public cIO
{
public:
	const char* getFormat() { return "test"; }
	void addVariant(int N_chr, const char* S_name, uint32_t N_pos) {
		xVariant X;
		X.N_chr = N_chr;
		X.S_name = S_name;
		X.N_pos = N_pos;
		Xa_vrt.push_back(X);
		N_variant = (uint32_t)Xa_vrt.size();
	}
	std::vector<char>& chrSeen() { return Ba_chrSeen; }
};

/* Runs the checks in a child with the given options */
std::string inChild(const std::vector<std::string>& Sv_args, const std::function<void()>& H_fn,
	int N_status = 0)
{
	xChildResult X = runChild([&] {
		parseArgs(Sv_args);
		H_fn();
		if (N_miss) _exit(3);
	});
	EXPECT_EQ(X.N_status, N_status) << X.S_err;
	return X.S_err;
}

TEST(Dataset, CompanionNames)
{
	struct { const char* S_in; const char* S_ext; int N_cnt; const char* S_out; } Xa[] = {
		{ "data.bed", "bim", 1, "data.bim" },
		{ "data.bed.gz", "bim", 1, "data.bim" },
		{ "data.BED.GZ", "fam", 1, "data.fam" },
		{ "dir.v1/data.bed", "fam", 1, "dir.v1/data.fam" },
		{ "dir.v1/data", "fam", 1, "dir.v1/data.fam" },
		{ "a.b.c", "x", 2, "a.x" },
		{ "noext", "bim", 1, "noext.bim" },
	};
	for (auto& X : Xa) {
		char S_buf[256];
		otherExt(X.S_in, X.S_ext, S_buf, sizeof(S_buf), X.N_cnt);
		EXPECT_STREQ(S_buf, X.S_out) << X.S_in;
	}
}

TEST(Dataset, SafeNameComponents)
{
	EXPECT_TRUE(isSafeNameComponent("FAM_1"));
	EXPECT_TRUE(isSafeNameComponent("F.1"));
	EXPECT_FALSE(isSafeNameComponent(""));
	EXPECT_FALSE(isSafeNameComponent("../x"));
	EXPECT_FALSE(isSafeNameComponent(".."));
	EXPECT_FALSE(isSafeNameComponent("a/b"));
	EXPECT_FALSE(isSafeNameComponent("a\\b"));
	EXPECT_FALSE(isSafeNameComponent("a\nb"));
}

TEST(Dataset, PositionFilter)
{
	/* --incrange: a variant on a chromosome without ranges is left out */
	inChild({ "--incrange", "1[100,200]" }, [] {
		cTestIO C;
		xVariant X;
		X.N_chr = 1; X.N_pos = 150; CHK(C._filterVariantPosition(X) == 0);
		X.N_pos = 201; CHK(C._filterVariantPosition(X) == 1);
		X.N_pos = 100; CHK(C._filterVariantPosition(X) == 0);
		X.N_chr = 2; X.N_pos = 150; CHK(C._filterVariantPosition(X) == 1);
		X.N_chr = -1; CHK(C._filterVariantPosition(X) == 1);
	});
	/* --filrange keeps it; two inline ranges */
	inChild({ "--filrange", "1[100,200],2[5,5]" }, [] {
		cTestIO C;
		xVariant X;
		X.N_chr = 3; X.N_pos = 150; CHK(C._filterVariantPosition(X) == 0);
		X.N_chr = 2; X.N_pos = 5; CHK(C._filterVariantPosition(X) == 1);
		X.N_chr = 1; X.N_pos = 99; CHK(C._filterVariantPosition(X) == 0);
	});
	/* --chr: code 0 and unselected codes are left out; kept variants mark
	 * their chromosome as present */
	inChild({ "--chr", "1-3,X" }, [] {
		cTestIO C;
		xVariant X;
		X.N_chr = 0; CHK(C._filterVariantPosition(X) == 1);
		X.N_chr = 4; CHK(C._filterVariantPosition(X) == 1);
		X.N_chr = 23; CHK(C._filterVariantPosition(X) == 0);
		X.N_chr = 2; CHK(C._filterVariantPosition(X) == 0);
		CHK(C.chrSeen()[1] == 1);
		CHK(C.chrSeen()[22] == 1);
		CHK(C.chrSeen()[3] == 0);
	});
	/* a reversed range selects nothing and is no error */
	inChild({ "--chr", "5-2" }, [] {
		cTestIO C;
		xVariant X;
		for (int c = 1; c <= 26; c++) { X.N_chr = c; CHK(C._filterVariantPosition(X) == 1); }
	});
	/* an invalid name stops the run */
	std::string S = inChild({ "--chr", "1,Q" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("[Q] is invalid chromosome definition"), std::string::npos) << S;
	S = inChild({ "--chr", "1", "--sexonly" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("[Autosome selection with --chr] is not allowed with [--sexonly] option"),
		std::string::npos) << S;
	S = inChild({ "--chr", "X", "--autoonly" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("[Non-autosome selection with --chr] is not allowed with [--autoonly] option"),
		std::string::npos) << S;
	/* a range item that is not a pair, and a bad separator */
	S = inChild({ "--filrange", "1[200,100]" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("Invalid value [1[200,100]] for --filrange"), std::string::npos) << S;
	S = inChild({ "--filrange", "1[100,200];2[1,2]" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("Unexpected character [;](59) found in [10]th character in --filrange"),
		std::string::npos) << S;
}

TEST(Dataset, AlleleDecoding)
{
	inChild({}, [] {
		cTestIO C;
		xVariant X;
		X.S_name = "v";
		char S_line[] = "A C G T 0 A 0 0";
		char* p = S_line;
		char* Sp_next = NULL;
		CHK(C.getDiploid(X, p, &Sp_next) == 1);		/* A becomes allele 1, C allele 2 */
		CHK(X.al1 == 'A' && X.al2 == 'C');
		CHK(C.getDiploid(X, Sp_next, &Sp_next) == -4);	/* G T: third allele */
		CHK(X.B_multi == 1);
		CHK(C.getDiploid(X, Sp_next, &Sp_next) == -3);	/* 0 A */
		CHK(C.getDiploid(X, Sp_next, &Sp_next) == -9);	/* 0 0 */
		CHK(Sp_next == NULL);
		CHK(C.getDiploid(X, NULL, &Sp_next) == -1);
		char S_two[] = "AC C";
		xVariant Y;
		CHK(C.getDiploid(Y, S_two, &Sp_next) == -2);
	});
	inChild({ "--sepallele", "/" }, [] {
		cTestIO C;
		xVariant X;
		char S_line[] = "A/G G/G";
		char* Sp_next = NULL;
		CHK(C.getDiploid(X, S_line, &Sp_next) == 1);
		CHK(C.getDiploid(X, Sp_next, &Sp_next) == 2);
	});
	inChild({ "--1234" }, [] {
		cTestIO C;
		xVariant X;
		char S_line[] = "1 2 2 2";
		char* Sp_next = NULL;
		CHK(C.getDiploid(X, S_line, &Sp_next) == 1);
		CHK(C.getDiploid(X, Sp_next, &Sp_next) == 2);
		CHK(X.al1 == 'A' && X.al2 == 'C');
	});
	std::string S = inChild({ "--acgt", "AAGT" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("C[A] duplicates A in --acgt"), std::string::npos) << S;
	S = inChild({ "--acgt", "ACGTT" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("Invalid --acgt definition, must be 4 ascii characters!"), std::string::npos) << S;
	/* --flip without a value reads T as A, G as C, C as G, A as T */
	inChild({ "--flip" }, [] {
		cTestIO C;
		xVariant X;
		char S_line[] = "T G";
		char* Sp_next = NULL;
		CHK(C.getDiploid(X, S_line, &Sp_next) == 1);
		CHK(X.al1 == 'A' && X.al2 == 'C');
	});
}

TEST(Dataset, SampleLists)
{
	/* an inline IID is used up by the first sample read with it: a later
	 * sample of another family with that IID is left alone */
	inChild({ "--remsamp", "I1,I2" }, [] {
		cTestIO C;
		CHK(C.isSampleFiltered("F1", "I1", 1) == 1);
		CHK(C.isSampleFiltered("F2", "I1", 1) == 0);
		CHK(C.isSampleFiltered("F3", "I1", 1) == 0);
		CHK(C.isSampleFiltered("F2", "I3", 1) == 0);
		CHK(C.isSampleFiltered("F2", "I2", 1) == 1);
	});
	inChild({ "--selsamp", "I1" }, [] {
		cTestIO C;
		CHK(C.isSampleFiltered("F2", "I1", 1) == 0);
		CHK(C.isSampleFiltered("F1", "I1", 1) == 1);
	});
	/* a file entry names one FID and IID */
	inChild({ "--remsamp", KORVAN_TEST_DATA "/bad/remsamp.lst" }, [] {
		cTestIO C;
		CHK(C.isSampleFiltered("F1", "1", 1) == 1);
		CHK(C.isSampleFiltered("F2", "1", 1) == 0);
		CHK(C.isSampleFiltered("F2", "2", 1) == 1);
	});
	inChild({ "--selfam", "F1" }, [] {
		cTestIO C;
		CHK(C.isSampleFiltered("F1", "I1", 1) == 0);
		CHK(C.isSampleFiltered("F1", "I2", 1) == 0);
		CHK(C.isSampleFiltered("F2", "I3", 1) == 1);
	});
	inChild({ "--regex", "--remsamp", "I[0-9]+x" }, [] {
		cTestIO C;
		CHK(C.isSampleFiltered("F", "I12x", 1) == 1);
		CHK(C.isSampleFiltered("F", "I12xy", 1) == 0);
	});
	std::string S = inChild({ "--remfam", "F1", "--selsamp", "I1" }, [] { cTestIO C; }, 1);
	EXPECT_NE(S.find("[--remfam] option and [--indsel] option are mutually exclusive!"),
		std::string::npos) << S;
}

TEST(Dataset, VariantMap)
{
	inChild({}, [] {
		cTestIO C;
		C.addVariant(1, "a", 300);
		C.addVariant(1, "b", 100);
		C.addVariant(1, "c", 200);
		C.addVariant(-1, "u", 5);
		C.addVariant(2, "d", 50);
		C.addVariant(2, "e", 50);
		cVariantMap M(&C);
		uint32_t* Na_cnt = NULL;
		uint32_t** Na_map = M.getVariantPosMap(&Na_cnt);
		CHK(M.sizeSlot() == 27);
		CHK(Na_cnt[1] == 3);
		CHK(Na_map[1][0] == 1 && Na_map[1][1] == 2 && Na_map[1][2] == 0);
		/* unknown chromosome in slot 0 */
		CHK(Na_cnt[0] == 1 && Na_map[0][0] == 3);
		/* equal positions: the later one comes first */
		CHK(Na_cnt[2] == 2 && Na_map[2][0] == 5 && Na_map[2][1] == 4);
		CHK(Na_cnt[3] == 0);
	});
}

} // namespace
