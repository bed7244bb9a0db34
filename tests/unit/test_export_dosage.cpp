// Exports of a dataset that holds dosages instead of genotype calls (no
// reader of dosage files yet, so the dataset is built here): PED and TPED
// round each dosage to the nearest genotype, RAW writes the value itself
// (additive) or the codes of the truncated dosage (dominant, recessive),
// and the writers of calls only refuse such a dataset.
//
// The dataset reads the options when it is made, so every case runs in a
// child process (childrun.h) in a temporary folder.
#include <gtest/gtest.h>
#include "global/io.h"
#include "global/option.h"
#include "global/common.h"
#include "utils/chrom.h"
#include "childrun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace PRAXEL;

namespace {

/* Three samples of one family; two variants (A/G and C/T); dosages per
 * sample: v1 0.49, 0.5, 1.5 and v2 1.7, -9 (missing), 2 */
class cDosIO : public cIO
{
public:
	explicit cDosIO(float R_bad = 0)
	{
		const char* Sa[] = { "s1", "s2", "s3" };
		for (const char* S : Sa) {
			xSample& X_s = Xm_sampleReg[sampleKey("F", S)];
			X_s.S_FIID = "F";
			X_s.S_IID = S;
			X_s.N_sex = 1;
			X_s.B_isMissing = 0;
			X_s.N_idx = (int32_t)Xa_sample.size();
			Xa_sample.push_back(&X_s);
			Xm_family["F"].S_FID = "F";
			Xm_family["F"].N_size++;
		}
		N_sample = 3;
		const char Sa_al[2][2] = { { 'A', 'G' }, { 'C', 'T' } };
		for (int j = 0; j < 2; j++) {
			xVariant X_v;
			X_v.N_chr = 1;
			X_v.S_name = "v" + std::to_string(j + 1);
			X_v.al1 = Sa_al[j][0];
			X_v.al2 = Sa_al[j][1];
			X_v.N_pos = 100 * (j + 1);
			Xa_vrt.push_back(X_v);
		}
		N_variant = 2;
		Ba_chrSeen.assign(getChrLayout().N_chr + 1, 0);
		Ba_chrSeen[0] = 1;
		const float Ra_d[3][2] = { { 0.49f, 1.7f }, { 0.5f, -9.0f }, { R_bad ? R_bad : 1.5f, 2.0f } };
		Fa_dosage = new float*[3];
		for (int i = 0; i < 3; i++) {
			Fa_dosage[i] = (float*)malloc(2 * sizeof(float));
			for (int j = 0; j < 2; j++) Fa_dosage[i][j] = Ra_d[i][j];
		}
	}
	const char* getFormat() { return "test.dosage"; }
};

std::string slurp(const char* S_path)
{
	std::ifstream X_f(S_path);
	std::stringstream X_s;
	X_s << X_f.rdbuf();
	return X_s.str();
}

/* Runs H in a child in a fresh folder after parsing the arguments;
 * returns the child's result and, through S_dir, the folder */
xChildResult runIn(const std::vector<std::string>& Sv_args, void (*H)(), std::string& S_dir)
{
	char S_tmp[] = "/tmp/korvan_dos_XXXXXX";
	S_dir = mkdtemp(S_tmp) ? S_tmp : "";
	std::string S_d = S_dir;
	return runChild([&]() {
		if (chdir(S_d.c_str())) _exit(9);
		parseKorvanArgs({ "--quiet", "--out", "d" }, Sv_args);
		H();
	});
}

void clean(const std::string& S_dir)
{
	std::string S_rm = "rm -rf " + S_dir;
	if (system(S_rm.c_str())) {}
}

TEST(DosageExport, PedAndTpedRoundToTheNearestGenotype)
{
	std::string S_dir;
	xChildResult X = runIn({}, []() {
		cDosIO C;
		exportPED(&C);
		exportTPED(&C);
	}, S_dir);
	ASSERT_EQ(X.N_status, 0) << X.S_err;
	/* v1: 0.49 -> 0, 0.5 -> 1, 1.5 -> 2; v2: 1.7 -> 2, missing, 2; a PED
	 * heterozygote of letters allele 2 first, the TPED one of dosages too */
	EXPECT_EQ(slurp((S_dir + "/d.ped").c_str()),
		"F s1 0 0 1 -9  A A  T T\nF s2 0 0 1 -9  G A  0 0\nF s3 0 0 1 -9  G G  T T\n");
	EXPECT_EQ(slurp((S_dir + "/d.map").c_str()), "1 v1 0 100\n1 v2 0 200\n");
	EXPECT_EQ(slurp((S_dir + "/d.tped").c_str()), "1\tv1\t0\t100  A A  G A  G G\n1\tv2\t0\t200  T T  0 0  T T\n");
	clean(S_dir);
}

TEST(DosageExport, RawWritesValuesOrTruncatedCodes)
{
	struct xCase { const char* S_opt; const char* S_want; } Xa[] = {
		{ "--makeraw", "F s1 0 0 1 -9 0.49 1.7\nF s2 0 0 1 -9 0.5 NA\nF s3 0 0 1 -9 1.5 2\n" },
		{ "--makedom", "F s1 0 0 1 -9 0 1\nF s2 0 0 1 -9 0 NA\nF s3 0 0 1 -9 1 1\n" },
		{ "--makerec", "F s1 0 0 1 -9 0 0\nF s2 0 0 1 -9 0 NA\nF s3 0 0 1 -9 0 1\n" },
	};
	for (const xCase& X_c : Xa) {
		std::string S_dir;
		static const char* S_mode;
		S_mode = X_c.S_opt;
		xChildResult X = runIn({ X_c.S_opt, "--outnoheader" }, []() {
			cDosIO C;
			C.exportRAW(!strcmp(S_mode, "--makeraw") ? 0 : !strcmp(S_mode, "--makedom") ? 1 : 2);
		}, S_dir);
		ASSERT_EQ(X.N_status, 0) << X_c.S_opt << "\n" << X.S_err;
		EXPECT_EQ(slurp((S_dir + "/d.raw").c_str()), X_c.S_want) << X_c.S_opt;
		clean(S_dir);
	}
}

TEST(DosageExport, RefusalsLeaveNoFile)
{
	struct xCase { void (*H)(); const char* S_msg; const char* S_file; } Xa[] = {
		{ []() { cDosIO C(-0.1f); exportPED(&C); }, "Dosage [v1] of sample [s3] have invalid value [-0.1]", "d.ped" },
		{ []() { cDosIO C(2.01f); exportTPED(&C); }, "Dosage [v1] of sample [s3] have invalid value [2.01]", "d.tped" },
		{ []() { cDosIO C; C.exportRAW(3); }, "--makemdr cannot be used to export non-genotype data!", "d.raw" },
		{ []() { cDosIO C; C.exportLGEN(); }, "--makelgen exports genotype calls only", "d.lgen" },
		{ []() { cDosIO C; C.exportGEN(); }, "--makegen exports genotype calls only", "d.gen" },
		{ []() { cDosIO C; C.exportBGEN(0); }, "--makebgen exports genotype calls only", "d.bgen" },
		{ []() { cDosIO C; C.exportBeagle(); }, "--makebeagle exports genotype calls only", "d.bgl" },
		{ []() { cDosIO C; C.exportMerlin(); }, "--makemerlin exports genotype calls only", "d.ped" },
	};
	for (const xCase& X_c : Xa) {
		std::string S_dir;
		xChildResult X = runIn({}, X_c.H, S_dir);
		EXPECT_EQ(X.N_status, 1) << X_c.S_msg << "\n" << X.S_err;
		EXPECT_NE(X.S_err.find(X_c.S_msg), std::string::npos) << X.S_err;
		std::ifstream X_f(S_dir + "/" + X_c.S_file);
		EXPECT_FALSE(X_f.good()) << X_c.S_file << " left behind";
		clean(S_dir);
	}
}

} // namespace
