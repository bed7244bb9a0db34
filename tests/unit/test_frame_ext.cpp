// Extensions (--ext) and the R script runner: an extension's initialisation
// code runs once and the object is closed again; a name that does not load
// stops the run naming it; a bare name is never searched for along the
// library path; the R runner passes the script path as one argument (no
// command interpreter) and reports the script's failure.
#include <gtest/gtest.h>
#include "global/extension.h"
#include "global/option.h"
#include "childrun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

using namespace PRAXEL;

namespace {

std::string slurp(const std::string& S_path)
{
	std::ifstream H(S_path);
	std::stringstream X;
	X << H.rdbuf();
	return X.str();
}

struct ScratchDir {
	std::string S;
	ScratchDir()
	{
		char S_t[] = "/tmp/korvan_extXXXXXX";
		S = mkdtemp(S_t) ? S_t : "";
	}
	~ScratchDir() { if (system(("rm -rf '" + S + "'").c_str())) {} }
};

TEST(Extension, PathOfAnElement)
{
	const struct { const char* S_in; const char* S_out; } Xa[] = {
		{ "x.so", "./x.so" },				/* bare name: the current folder */
		{ "lib/x.so", "lib/x.so" },
		{ "/opt/x.so", "/opt/x.so" },
		{ "x.so[a=1,b]", "./x.so" },		/* option part names no file */
		{ "/opt/x.so[]", "/opt/x.so" },
		{ "x[1.so", "./x[1.so" },			/* no closing bracket at the end */
	};
	for (auto& X : Xa) EXPECT_EQ(extensionPath(X.S_in), X.S_out) << X.S_in;
}

TEST(Extension, LoadsRunsInitialisationOnceAndCloses)
{
	ScratchDir X_dir;
	std::string S_mark = X_dir.S + "/mark";
	xChildResult X = runChild([&]() {
		setenv("KORVAN_TESTEXT_MARK", S_mark.c_str(), 1);
		doKORVANext(KORVAN_TESTEXT);
		doKORVANext((std::string(KORVAN_TESTEXT) + "[opt=1]").c_str());
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	/* each load ran the constructor once and each close the destructor */
	EXPECT_EQ(slurp(S_mark), "load\nunload\nload\nunload\n");
}

TEST(Extension, FailuresNameTheElement)
{
	ScratchDir X_dir;
	std::string S_text = X_dir.S + "/notelf.so";
	{ std::ofstream H(S_text); H << "not a shared object\n"; }
	/* a bare name of a system library is looked for in the current folder
	 * only, so it does not load */
	const char* Sa_bad[] = { "nosuch.so", S_text.c_str(), "libz.so.1", "" };
	for (const char* S : Sa_bad) {
		xChildResult X = runChild([&]() {
			if (chdir(X_dir.S.c_str())) _exit(9);
			doKORVANext(S);
		});
		EXPECT_EQ(X.N_status, 1) << S;
		EXPECT_NE(X.S_err.find(std::string("External load failed [") + S + "]"),
			std::string::npos) << X.S_err;
	}
}

/* A stand-in Rscript that records its arguments and prints some lines */
void writeRscript(const std::string& S_dir, int N_rc)
{
	std::string S_path = S_dir + "/Rscript";
	std::ofstream H(S_path);
	H << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << S_dir << "/args\"\n"
	  << "i=0; while [ $i -lt 2000 ]; do echo \"line $i of output\"; i=$((i+1)); done\n"
	  << "exit " << N_rc << "\n";
	H.close();
	chmod(S_path.c_str(), 0755);
}

TEST(Extension, LaunchRRunsScriptWithoutShell)
{
	ScratchDir X_dir;
	writeRscript(X_dir.S, 0);
	std::string S_script = X_dir.S + "/a b;touch " + X_dir.S + "/pwned";
	xChildResult X = runChild([&]() {
		OPTION()->assign("rpath", X_dir.S.c_str(), 1);
		OPT_STRING(rpath) = (char*)X_dir.S.c_str();
		launchR(S_script.c_str());
	});
	EXPECT_EQ(X.N_status, 0) << X.S_err;
	EXPECT_EQ(slurp(X_dir.S + "/args"), "1\n" + S_script + "\n");
	struct stat X_st;
	EXPECT_NE(stat((X_dir.S + "/pwned").c_str(), &X_st), 0);
}

TEST(Extension, LaunchRFailures)
{
	ScratchDir X_dir;
	writeRscript(X_dir.S, 3);
	const struct { std::string S_rpath; const char* S_msg; } Xa[] = {
		{ X_dir.S, "An error from R [Return code : 3]" },
		{ X_dir.S + "/none", "Failed to launch" },
	};
	for (auto& C : Xa) {
		xChildResult X = runChild([&]() {
			OPTION()->assign("rpath", C.S_rpath.c_str(), 1);
			OPT_STRING(rpath) = (char*)C.S_rpath.c_str();
			launchR("script.R");
		});
		EXPECT_EQ(X.N_status, 1);
		EXPECT_NE(X.S_err.find(C.S_msg), std::string::npos) << X.S_err;
	}
	EXPECT_NE(R(), nullptr);
	EXPECT_EQ(R()->state(), 0);
}

} // namespace
