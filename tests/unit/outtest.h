// Helpers shared by the output-sink and result-table tests: a scratch
// folder used as the output prefix, option settings restored after each
// test, and whole-file readers for plain and gzip files.
#ifndef KORVAN_TESTS_OUTTEST_H
#define KORVAN_TESTS_OUTTEST_H

#include <gtest/gtest.h>
#include "global/option.h"
#include "global/io.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include <zlib.h>

namespace outtest {

/* Whole content of a plain file ("" when it cannot be read) */
inline std::string readFile(const std::string& S_path)
{
	std::string S_all;
	FILE* H = fopen(S_path.c_str(), "rb");
	if (!H) return S_all;
	char S_buf[65536];
	size_t N;
	while ((N = fread(S_buf, 1, sizeof(S_buf), H)) > 0) S_all.append(S_buf, N);
	fclose(H);
	return S_all;
}

/* Decompressed content of a gzip file through zlib (all members) */
inline std::string readGz(const std::string& S_path)
{
	std::string S_all;
	gzFile H = gzopen(S_path.c_str(), "rb");
	if (!H) return S_all;
	char S_buf[65536];
	int N;
	while ((N = gzread(H, S_buf, sizeof(S_buf))) > 0) S_all.append(S_buf, N);
	gzclose(H);
	return S_all;
}

inline bool isGzip(const std::string& S_raw)
{
	return S_raw.size() >= 2 && (unsigned char)S_raw[0] == 0x1f &&
		(unsigned char)S_raw[1] == 0x8b;
}

/* Captured standard error without colour and underline codes */
inline std::string plainStderr()
{
	std::string S_in = testing::internal::GetCapturedStderr(), S_out;
	for (size_t i = 0; i < S_in.size(); i++) {
		if (S_in[i] == '\x1b') {
			while (i < S_in.size() && S_in[i] != 'm') i++;
			continue;
		}
		S_out += S_in[i];
	}
	return S_out;
}

/* A dataset holding only samples and variants */
class cRecordIO : public PRAXEL::cIO
{
public:
	std::vector<PRAXEL::xSample> Xa_own;
	cRecordIO() {}
	void addSample(const char* S_fid, const char* S_iid)
	{
		PRAXEL::xSample X;
		X.S_FIID = S_fid;
		X.S_IID = S_iid;
		Xa_own.push_back(X);
		Xa_sample.clear();
		for (size_t i = 0; i < Xa_own.size(); i++) {
			Xa_own[i].N_idx = (int32_t)i;
			Xa_sample.push_back(&Xa_own[i]);
		}
		N_sample = (uint32_t)Xa_sample.size();
	}
	void addVariant(const PRAXEL::xVariant& X)
	{
		Xa_vrt.push_back(X);
		N_variant = (uint32_t)Xa_vrt.size();
	}
	const char* getFormat() { return "test.records"; }
};

/*
 * Fixture: the output prefix is <scratch folder>/res; the options a test
 * changes are put back afterwards.
 */
class OutputTest : public ::testing::Test
{
	char*		S_oldOut;
	std::string	S_dirHold;
protected:
	std::string	S_dir;
	std::string	S_prefix;

	void SetUp() override
	{
		char S_tmpl[] = "/tmp/korvan_outXXXXXX";
		ASSERT_NE(mkdtemp(S_tmpl), nullptr);
		S_dir = S_tmpl;
		S_prefix = S_dir + "/res";
		S_oldOut = OPT_STRING(out);
		S_dirHold = S_prefix;
		OPT_STRING(out) = &S_dirHold[0];
	}
	void TearDown() override
	{
		OPT_STRING(out) = S_oldOut;
		setOpt("gz", NULL);
		setOpt("outformat", NULL);
		setOpt("annogene", NULL);
		setOpt("indel", NULL);
		setOpt("remna", NULL);
		setOpt("verbose", NULL);
		unsetRange();
		std::string S_cmd = "rm -rf '" + S_dir + "'";
		if (system(S_cmd.c_str())) {}
	}
	/* Path of prefix.name */
	std::string path(const std::string& S_name) const { return S_prefix + "." + S_name; }

	/* Sets (S_val non-NULL) or unsets an option and its typed member */
	void setOpt(const char* S_name, const char* S_val)
	{
		PRAXEL::cOption* Cp = PRAXEL::OPTION();
		/* Texts the typed members point to; a deque never moves them */
		static std::deque<std::string> Sa_keep;
		if (!S_val) {
			Cp->setUnassigned(S_name);
			if (!strcmp(S_name, "gz")) OPT_ENABLED(gz) = 0;
			else if (!strcmp(S_name, "indel")) OPT_ENABLED(indel) = 0;
			else if (!strcmp(S_name, "remna")) OPT_ENABLED(remna) = 0;
			else if (!strcmp(S_name, "verbose")) OPT_ENABLED(verbose) = 0;
			else if (!strcmp(S_name, "outformat")) OPT_STRING(outformat) = NULL;
			else if (!strcmp(S_name, "annogene")) OPT_STRING(annogene) = NULL;
			return;
		}
		Cp->assign(S_name, S_val, 1);
		Sa_keep.push_back(S_val);
		char* Sp = &Sa_keep.back()[0];
		if (!strcmp(S_name, "gz")) OPT_ENABLED(gz) = 1;
		else if (!strcmp(S_name, "indel")) OPT_ENABLED(indel) = 1;
		else if (!strcmp(S_name, "remna")) OPT_ENABLED(remna) = 1;
		else if (!strcmp(S_name, "verbose")) OPT_ENABLED(verbose) = 1;
		else if (!strcmp(S_name, "outformat")) OPT_STRING(outformat) = Sp;
		else if (!strcmp(S_name, "annogene")) OPT_STRING(annogene) = Sp;
	}
	/* --pvalrange: the range member and the assigned state */
	bool setRange(const char* S_text, PRAXEL::xOptRange X_r)
	{
		if (PRAXEL::OPTION()->findOption("pvalrange", 1) == 0xffffffff) return false;
		PRAXEL::OPTION()->assign("pvalrange", S_text, 1);
		OPT_RANGE(pvalrange) = X_r;
		return true;
	}
	void unsetRange()
	{
		if (PRAXEL::OPTION()->findOption("pvalrange", 1) != 0xffffffff)
			PRAXEL::OPTION()->setUnassigned("pvalrange");
	}
};

} // namespace outtest

#endif
